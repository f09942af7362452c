/*
 * Declares a screen that keeps the email and code passed to its constructor and pairs two password
 * fields with their own error labels and eye buttons. The widgets are exposed through getters,
 * while changePassword runs as a private coroutine.
 */
#pragma once

#include "core/views/context_stateful.h"

#include <QCoroTask>

class QLabel;
class QLineEdit;
class QToolButton;
class RaisedButton;

// Last step of a password reset: the new password twice; the server checks the code.
class PasswordSetupScreen : public ContextStateful {
    Q_OBJECT
public:
    PasswordSetupScreen(const QString &email, const QString &otp, QWidget *parent = nullptr);

    QLineEdit *newPasswordField() const { return m_password; }
    QLineEdit *confirmationField() const { return m_confirmation; }
    QLabel *newPasswordError() const { return m_passwordError; }
    QLabel *confirmationError() const { return m_confirmationError; }
    QToolButton *newPasswordEye() const { return m_passwordEye; }
    QToolButton *confirmationEye() const { return m_confirmationEye; }
    RaisedButton *changeButton() const { return m_change; }
    bool isBusy() const { return m_busy; }

protected:
    void buildView() override;
    void showEvent(QShowEvent *event) override;

private:
    // The screen can be destroyed while this is suspended, so code after a co_await must check
    // that it still exists before using a member.
    QCoro::Task<void> changePassword();

    QString m_email;
    QString m_otp;
    QLineEdit *m_password = nullptr;
    QLineEdit *m_confirmation = nullptr;
    QLabel *m_passwordError = nullptr;
    QLabel *m_confirmationError = nullptr;
    QToolButton *m_passwordEye = nullptr;
    QToolButton *m_confirmationEye = nullptr;
    RaisedButton *m_change = nullptr;
    bool m_busy = false;
    // Separate flags let one field be shown while the other stays masked.
    bool m_passwordVisible = false;
    bool m_confirmationVisible = false;
};
