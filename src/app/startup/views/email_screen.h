#pragma once

#include "core/views/context_stateful.h"

#include <QCoroTask>

class QLabel;
class QLineEdit;
class QVBoxLayout;
class RaisedButton;

// The reset screens' page: the word mark on the left, a grey line, and the form's
// column on the right, which this returns.
QVBoxLayout *buildPasswordResetFrame(QWidget *screen);
// A field's validation message under it, hidden until set.
QLabel *makeFieldError(QWidget *parent);
void setFieldError(QLabel *label, const QString &text);

// First step of a password reset: the registered address, to which the server sends a code.
class emailScreen : public ContextStateful {
    Q_OBJECT
public:
    explicit emailScreen(QWidget *parent = nullptr);

    // Not empty and a match of the address pattern at its start (the end is not checked).
    static bool isValidEmail(const QString &text);

    QLineEdit *emailField() const { return m_email; }
    QLabel *emailError() const { return m_emailError; }
    RaisedButton *sendButton() const { return m_send; }
    bool isBusy() const { return m_busy; }

protected:
    void buildView() override;
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<void> sendOtp();
    QLineEdit *m_email = nullptr;
    QLabel *m_emailError = nullptr;
    RaisedButton *m_send = nullptr;
    bool m_busy = false;
};
