/*
 * Declares the sign-in screen and exposes its widgets through getters, keeping private what
 * belongs to the view alone, such as the eye's setting and whether the message was shown. Model
 * changes are rendered in buildView, key presses on several widgets pass through eventFilter, and
 * showEvent starts the message dialog.
 */
#pragma once

#include "core/views/context_stateful.h"

#include <QCoroTask>
#include <QPointer>

class BackendStatusIndicator;
class OverlayDialog;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class RaisedButton;

// Sign-in by mobile number and password. The form's state lives in the
// sign-in controller's model; this screen renders it and forwards input.
class PhoneNumberScreen : public ContextStateful {
    Q_OBJECT
public:
    PhoneNumberScreen(bool showMessage, const QString &message, QWidget *parent = nullptr);

    QLineEdit *phoneField() const { return m_phone; }
    QLabel *phoneError() const { return m_phoneError; }
    QLineEdit *passwordField() const { return m_password; }
    QToolButton *eyeButton() const { return m_eye; }
    QPushButton *forgotPasswordButton() const { return m_forgot; }
    QPushButton *loginButton() const;
    QPushButton *registerButton() const;
    QCheckBox *rememberBox() const { return m_remember; }
    QLabel *statusLabel() const { return m_status; }
    BackendStatusIndicator *backendStatus() const { return m_backendStatus; }
    // Reports the eye's setting, not what is on screen: buildView keeps a remembered password
    // masked even when this is true.
    bool passwordVisible() const { return m_passwordVisible; }
    // The message dialog while it is open.
    OverlayDialog *messageDialog() const;

    // The registration page: BRIVANA_REGISTER_URL, else the base address + "register/".
    static QString registrationUrl();

protected:
    void buildView() override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool validateForm();
    void submit();
    void toggleEye();
    void forgetRememberedPassword();
    void openRegistration();
    void openForgotPassword();
    QCoro::Task<void> showMessageDialog(QString message);

    bool m_showMessage;
    QString m_message;
    bool m_messageShown = false;
    bool m_passwordVisible = false;
    bool m_loginFocused = false;
    bool m_registerFocused = false;
    // The plain widget pointers from here on do not own anything; Qt's parent-child tree deletes
    // the widgets with the screen.
    QLabel *m_appIcon = nullptr;
    QLineEdit *m_phone = nullptr;
    QLabel *m_phoneError = nullptr;
    QLineEdit *m_password = nullptr;
    QToolButton *m_eye = nullptr;
    QPushButton *m_forgot = nullptr;
    QLabel *m_status = nullptr;
    RaisedButton *m_login = nullptr;
    RaisedButton *m_register = nullptr;
    QCheckBox *m_remember = nullptr;
    BackendStatusIndicator *m_backendStatus = nullptr;
    // A QPointer because the dialog is created and deleted during the screen's life, and then this
    // must read as null.
    QPointer<OverlayDialog> m_dialog;
};
