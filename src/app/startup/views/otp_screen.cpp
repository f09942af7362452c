/*
 * Takes the six-digit code in six one-digit boxes and passes it on, with the address, to the
 * password screen. Typed digits are handled in eventFilter, while pasted text reaches the boxes'
 * textEdited handler, which strips and spreads it. A one-second timer runs m_countdown down to 0;
 * only then does resend clear the boxes, start a longer wait and request another mail. The code
 * itself is not checked here: it travels on and is sent together with the new password.
 */
#include "startup/views/otp_screen.h"

#include "core/logging/logger.h"
#include "core/navigation/global_key_service.h"
#include "core/navigation/navigator.h"
#include "core/navigation/screen_factory.h"
#include "core/utils/fire_and_forget.h"
#include "core/views/flash_bar.h"
#include "startup/services/login_services.h"
#include "startup/views/email_screen.h"
#include "widgets/buttons/raised_button.h"
#include "widgets/focus_helper.h"
#include "widgets/styles.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>

// Argument 0 is the address, as emailScreen pushes it; a missing argument gives an empty one.
static const ScreenRegistration otpRegistration(QStringLiteral("OTPScreen"), [](const QVariantList &args) {
    return new OTPScreen(args.value(0).toString());
});

namespace {
const QColor kResendWaiting(0xBD, 0xBD, 0xBD);
const QColor kResendReady(0x61, 0x61, 0x61);
} // namespace

OTPScreen::OTPScreen(const QString &email, QWidget *parent) : ContextStateful(parent), m_email(email)
{
    setObjectName(QStringLiteral("OTPScreen"));
    QVBoxLayout *column = buildPasswordResetFrame(this);
    QWidget *form = column->parentWidget();

    column->addWidget(new QLabel(QStringLiteral("OTP"), form));
    auto *boxRow = new QHBoxLayout;
    for (int i = 0; i < kCodeLength; ++i) {
        auto *box = new QLineEdit(form);
        box->setObjectName(QStringLiteral("otpBox%1").arg(i));
        // Room for a pasted code with spaces: it arrives whole and is spread over the boxes.
        box->setMaxLength(32);
        box->setInputMethodHints(Qt::ImhDigitsOnly);
        box->setAlignment(Qt::AlignCenter);
        box->setFixedWidth(44);
        box->installEventFilter(this);
        // textEdited reports the user's edits and not setText, so the corrections made here do not
        // call the handler again. Pasting "123 456" into an empty box leaves "123456", which is
        // spread; "4a" leaves the single digit "4", which is written back.
        connect(box, &QLineEdit::textEdited, this, [this, i](const QString &text) {
            if (m_spreading)
                return;
            QString digits = text;
            digits.remove(QRegularExpression(QStringLiteral("[^0-9]")));
            if (digits.size() > 1)
                spreadDigits(i, digits);
            else if (digits != text)
                m_boxes[i]->setText(digits);
        });
        boxRow->addWidget(box);
        m_boxes.append(box);
    }
    column->addLayout(boxRow);

    m_validate = new RaisedButton(QStringLiteral("Validate"), form);
    m_validate->setObjectName(QStringLiteral("validateButton"));
    m_validate->setBackground(QColor::fromRgba(AppColors::grey));
    m_validate->setAction([this] { openPasswordStep(); });
    column->addWidget(m_validate);

    auto *resendRow = new QHBoxLayout;
    resendRow->addWidget(new QLabel(QStringLiteral("Didn’t get the code?"), form));
    m_resend = new QPushButton(QStringLiteral("Resend"), form);
    m_resend->setObjectName(QStringLiteral("resendLink"));
    m_resend->setFlat(true);
    m_resend->setCursor(Qt::PointingHandCursor);
    m_resend->setAutoDefault(true); // Enter presses it while it has the focus, as Space does
    connect(m_resend, &QPushButton::clicked, this, &OTPScreen::resend);
    resendRow->addWidget(m_resend);
    resendRow->addStretch();
    column->addLayout(resendRow);

    // Tab runs through the boxes in reading order, then to Validate and Resend.
    for (int i = 1; i < kCodeLength; ++i)
        setTabOrder(m_boxes[i - 1], m_boxes[i]);
    setTabOrder(m_boxes.last(), m_validate);
    setTabOrder(m_validate, m_resend);

    m_timer = new QTimer(this);
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &OTPScreen::tick);
    m_timer->start();
    build();
}

// Joins the boxes in order; an empty box adds nothing, so the result can be shorter than
// kCodeLength.
QString OTPScreen::code() const
{
    QString out;
    for (const QLineEdit *box : m_boxes)
        out += box->text();
    return out;
}

QColor OTPScreen::resendColor() const
{
    return m_countdown == 0 ? kResendReady : kResendWaiting;
}

void OTPScreen::tick()
{
    // A page taken off the stack keeps no clock running until it is deleted.
    if (!GlobalKeyService::isMounted(QPointer<QWidget>(this))) {
        m_timer->stop();
        return;
    }
    // From 30, the thirtieth tick reaches 0 and the link turns dark; the tick after it finds 0 and
    // stops the timer.
    if (m_countdown != 0)
        --m_countdown;
    else
        m_timer->stop();
    build();
}

void OTPScreen::resend()
{
    if (m_countdown != 0) {
        Logger::writeLog(QStringLiteral("Time not up"));
        return;
    }
    // The timer may have stopped at 0 or still be waiting for its last tick; start() covers both,
    // as it restarts a running timer with a full second.
    m_timer->start();
    clearCode();
    // Set before the request goes out, so a second click is refused at once. The wait of 35
    // seconds also applies when the request fails.
    m_countdown = kLaterWaitSeconds;
    build();
    fireAndForget(sendAgain(), QStringLiteral("resend OTP"));
}

QCoro::Task<void> OTPScreen::sendAgain()
{
    QPointer<OTPScreen> self(this);
    const std::optional<QJsonValue> reply = co_await LoginServices::verifyEmailAndSendOtp(m_email, this);
    // The page may have been closed during the await, so self is tested before anything is shown
    // on it.
    if (!self || !GlobalKeyService::isMounted(QPointer<QWidget>(self.data()))) {
        Logger::writeLog(QStringLiteral("STARTUP    | OTP reply for a closed code screen"));
        co_return;
    }
    if (!reply) {
        showWarningFlashBar(self, QStringLiteral("Error Occured"));
        co_return;
    }
    const QString message = reply->toObject().value(QStringLiteral("message")).toString();
    if (message == QLatin1String("OTP sent successfully"))
        showSuccessFlashBar(self, message);
    else
        showWarningFlashBar(self, message);
}

void OTPScreen::buildView()
{
    // Runs after each tick and resend, as the link's colour depends on m_countdown.
    m_resend->setStyleSheet(QStringLiteral("QPushButton { color: %1; text-decoration: underline; border: none; }"
                                           "QPushButton:focus { background: %2; }")
                                .arg(Styles::cssColor(resendColor()),
                                     Styles::cssColor(QColor::fromRgba(AppColors::focus))));
}

void OTPScreen::showEvent(QShowEvent *event)
{
    ContextStateful::showEvent(event);
    FocusHelper::requestFocusSafely(m_boxes.first());
}

// Expects digits only. "12" given to box 2 fills boxes 2 and 3 and puts the focus on box 4. "123"
// given to box 4 fills boxes 4 and 5 and drops the 3. Six digits or more start at box 0, and those
// past the sixth are dropped.
void OTPScreen::spreadDigits(int fromBox, const QString &text)
{
    const QString &digits = text;
    // A whole code goes in from the first box wherever it was pasted.
    int at = digits.size() >= kCodeLength ? 0 : fromBox;
    m_spreading = true;
    m_boxes[fromBox]->clear();
    for (const QChar digit : digits) {
        if (at >= kCodeLength)
            break;
        m_boxes[at++]->setText(QString(digit));
    }
    m_spreading = false;
    // After the last box is filled, at is 6, one past the end, so the focus is held at box 5.
    m_boxes[qMin(at, kCodeLength - 1)]->setFocus();
}

void OTPScreen::clearCode()
{
    for (QLineEdit *box : m_boxes)
        box->clear();
    m_boxes.first()->setFocus();
}

bool OTPScreen::eventFilter(QObject *watched, QEvent *event)
{
    // A watched object that is not a line edit casts to null, which is not in the list, so the
    // index is -1.
    const int index = m_boxes.indexOf(qobject_cast<QLineEdit *>(watched));
    if (index < 0 || event->type() != QEvent::KeyPress)
        return ContextStateful::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    QLineEdit *box = m_boxes[index];
    const QString text = key->text();
    // Ctrl, Alt and Meta combinations stay with the line edit, which keeps paste working. Shift
    // and keypad digits count as plain.
    const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    // isDigit also accepts digits of other scripts; the limit of 128 leaves only 0 to 9.
    if (plain && text.size() == 1 && text.front().isDigit() && text.front().unicode() < 128) {
        // A typed digit replaces the box's own and moves on.
        box->setText(text);
        if (index + 1 < kCodeLength)
            m_boxes[index + 1]->setFocus();
        // Consumed, or the line edit would insert the digit a second time.
        return true;
    }
    // Backspace in an empty box goes back and takes the digit there, as a single field would.
    if (key->key() == Qt::Key_Backspace && box->text().isEmpty() && index > 0) {
        QLineEdit *previous = m_boxes[index - 1];
        previous->clear();
        previous->setFocus();
        return true;
    }
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && plain) {
        m_validate->click();
        return true;
    }
    return ContextStateful::eventFilter(watched, event);
}

void OTPScreen::openPasswordStep()
{
    // The order, address then code, is the one in which PasswordSetupScreen's registration reads
    // its arguments.
    if (Navigator *navigator = GlobalKeyService::navigator())
        navigator->pushNamed(QStringLiteral("PasswordSetupScreen"), {m_email, code()});
}
