#pragma once

#include "core/views/context_stateful.h"

#include <QCoroTask>
#include <QList>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class RaisedButton;

// Second step of a password reset: the code mailed to the address, with a resend
// once the countdown has run out.
class OTPScreen : public ContextStateful {
    Q_OBJECT
public:
    static constexpr int kCodeLength = 6;
    static constexpr int kFirstWaitSeconds = 30;
    static constexpr int kLaterWaitSeconds = 35;

    explicit OTPScreen(const QString &email, QWidget *parent = nullptr);

    QString email() const { return m_email; }
    QString code() const;
    int countdown() const { return m_countdown; }
    QTimer *countdownTimer() const { return m_timer; }
    const QList<QLineEdit *> &codeBoxes() const { return m_boxes; }
    QPushButton *resendLink() const { return m_resend; }
    RaisedButton *validateButton() const { return m_validate; }
    // The link's colour: light grey while the countdown runs, darker at 0.
    QColor resendColor() const;

    // One second of the countdown.
    void tick();
    void resend();

protected:
    void buildView() override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCoro::Task<void> sendAgain();
    // Spreads digits over the boxes from the given one.
    void spreadDigits(int fromBox, const QString &text);
    void clearCode();
    void openPasswordStep();

    QString m_email;
    int m_countdown = kFirstWaitSeconds;
    QTimer *m_timer = nullptr;
    QList<QLineEdit *> m_boxes;
    QPushButton *m_resend = nullptr;
    RaisedButton *m_validate = nullptr;
    bool m_spreading = false;
};
