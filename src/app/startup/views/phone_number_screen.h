#pragma once

#include "core/views/context_stateful.h"

class BackendStatusIndicator;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Sign-in by 10-digit mobile number and password.
class PhoneNumberScreen : public ContextStateful {
    Q_OBJECT
public:
    PhoneNumberScreen(bool showMessage, const QString &message, QWidget *parent = nullptr);

    QLineEdit *phoneField() const { return m_phone; }
    QLineEdit *passwordField() const { return m_password; }
    QPushButton *loginButton() const { return m_login; }
    QLabel *statusLabel() const { return m_status; }
    BackendStatusIndicator *backendStatus() const { return m_backendStatus; }

protected:
    void buildView() override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void submit();
    bool m_showMessage;
    QString m_message;
    bool m_messageShown = false;
    QLineEdit *m_phone = nullptr;
    QLineEdit *m_password = nullptr;
    QCheckBox *m_remember = nullptr;
    QPushButton *m_login = nullptr;
    QLabel *m_status = nullptr;
    BackendStatusIndicator *m_backendStatus = nullptr;
};
