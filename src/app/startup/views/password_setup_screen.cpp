/*
 * Takes the new password twice and sends it with the address and the one-time code from the
 * earlier steps. changePassword checks the fields, locks the form through m_busy and awaits the
 * server; success replaces the pages with a fresh sign-in screen, while a failure leaves the form
 * open for another try. The visibility flags and m_busy are the state behind the view: whoever
 * changes one calls build(), and buildView brings the widgets into line.
 */
#include "startup/views/password_setup_screen.h"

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
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

// Argument 0 is the address and argument 1 the code. Both are strings, so the compiler would not
// notice a swapped order.
static const ScreenRegistration passwordSetupRegistration(
    QStringLiteral("PasswordSetupScreen"),
    [](const QVariantList &args) { return new PasswordSetupScreen(args.value(0).toString(), args.value(1).toString()); });

namespace {
// An eye, crossed out while the text is hidden.
QIcon eyeIcon(bool open)
{
    QPixmap pixmap(24, 24);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x42, 0x42, 0x42), 2));
    QPainterPath lid;
    lid.moveTo(2, 12);
    // The two curves bend towards their control points without touching them: halfway, the upper
    // one is at y = 7 and the lower one at y = 17, which leaves room for the pupil of radius 3
    // around y = 12.
    lid.quadTo(12, 2, 22, 12);
    lid.quadTo(12, 22, 2, 12);
    painter.drawPath(lid);
    // Set after the lid is drawn, so that only the pupil is filled.
    painter.setBrush(QColor(0x42, 0x42, 0x42));
    painter.drawEllipse(QPointF(12, 12), 3, 3);
    if (!open)
        painter.drawLine(4, 20, 20, 4);
    return QIcon(pixmap);
}

QToolButton *eyeButton(QWidget *parent)
{
    auto *eye = new QToolButton(parent);
    eye->setAutoRaise(true);
    eye->setIconSize(QSize(20, 20));
    eye->setFocusPolicy(Qt::NoFocus); // Tab goes from field to field, then to the button
    return eye;
}

void addPasswordRow(QVBoxLayout *column, QLineEdit *field, QToolButton *eye)
{
    auto *row = new QHBoxLayout;
    // The stretch gives the field all the width the eye does not need.
    row->addWidget(field, 1);
    row->addWidget(eye);
    column->addLayout(row);
}
} // namespace

PasswordSetupScreen::PasswordSetupScreen(const QString &email, const QString &otp, QWidget *parent)
    : ContextStateful(parent), m_email(email), m_otp(otp)
{
    setObjectName(QStringLiteral("PasswordSetupScreen"));
    QVBoxLayout *column = buildPasswordResetFrame(this);
    QWidget *form = column->parentWidget();

    m_password = new QLineEdit(form);
    m_password->setObjectName(QStringLiteral("newPasswordField"));
    m_password->setPlaceholderText(QStringLiteral("New Password"));
    m_passwordEye = eyeButton(form);
    m_passwordEye->setObjectName(QStringLiteral("newPasswordEye"));
    addPasswordRow(column, m_password, m_passwordEye);
    m_passwordError = makeFieldError(form);
    column->addWidget(m_passwordError);

    m_confirmation = new QLineEdit(form);
    m_confirmation->setObjectName(QStringLiteral("confirmationField"));
    m_confirmation->setPlaceholderText(QStringLiteral("Confirm New Password"));
    m_confirmationEye = eyeButton(form);
    m_confirmationEye->setObjectName(QStringLiteral("confirmationEye"));
    addPasswordRow(column, m_confirmation, m_confirmationEye);
    m_confirmationError = makeFieldError(form);
    column->addWidget(m_confirmationError);

    m_change = new RaisedButton(QStringLiteral("Change Password"), form);
    m_change->setObjectName(QStringLiteral("changePasswordButton"));
    m_change->setBackground(QColor::fromRgba(AppColors::grey));
    column->addWidget(m_change);

    QPointer<PasswordSetupScreen> self(this);
    // Guarded for the same reason as on the e-mail screen: the action must do nothing once the
    // page is gone.
    m_change->setAction([self] {
        if (self)
            fireAndForget(self->changePassword(), QStringLiteral("change password"));
    });
    // Each eye flips its own flag, so one field can be readable while the other stays hidden.
    connect(m_passwordEye, &QToolButton::clicked, this, [this] {
        m_passwordVisible = !m_passwordVisible;
        build();
    });
    connect(m_confirmationEye, &QToolButton::clicked, this, [this] {
        m_confirmationVisible = !m_confirmationVisible;
        build();
    });
    // Enter in the first field only moves on; in the second it presses the button, so the form is
    // sent from there.
    connect(m_password, &QLineEdit::returnPressed, this, [this] { m_confirmation->setFocus(); });
    connect(m_confirmation, &QLineEdit::returnPressed, m_change, [this] { m_change->click(); });
    setTabOrder(m_password, m_confirmation);
    setTabOrder(m_confirmation, m_change);
    build();
}

// Sets everything from the flags on each run and keeps no state of its own, so it can run at any
// time once the constructor has made the widgets.
void PasswordSetupScreen::buildView()
{
    m_password->setEchoMode(m_passwordVisible ? QLineEdit::Normal : QLineEdit::Password);
    m_confirmation->setEchoMode(m_confirmationVisible ? QLineEdit::Normal : QLineEdit::Password);
    m_passwordEye->setIcon(eyeIcon(m_passwordVisible));
    m_confirmationEye->setIcon(eyeIcon(m_confirmationVisible));
    m_change->setLoading(m_busy);
}

void PasswordSetupScreen::showEvent(QShowEvent *event)
{
    ContextStateful::showEvent(event);
    FocusHelper::requestFocusSafely(m_password);
}

QCoro::Task<void> PasswordSetupScreen::changePassword()
{
    // Keeps a second click or Enter from sending the change again while the first is under way.
    if (m_busy)
        co_return;
    const QString password = m_password->text();
    const QString confirmation = m_confirmation->text();
    const QString empty = QStringLiteral("Please enter password.");
    // Both fields are checked before returning, so two empty fields show two messages, and a field
    // filled since the last try loses its own.
    setFieldError(m_passwordError, password.isEmpty() ? empty : QString());
    setFieldError(m_confirmationError, confirmation.isEmpty() ? empty : QString());
    if (password.isEmpty() || confirmation.isEmpty())
        co_return;
    // Compared only when both are filled. The checks come before m_busy is set, so an early return
    // leaves the form usable.
    if (password != confirmation) {
        showWarningFlashBar(this, QStringLiteral("Passwords do not match"));
        co_return;
    }
    m_busy = true;
    build();
    QPointer<PasswordSetupScreen> self(this);
    // Local copies live in the coroutine's frame and so do not depend on the page during the
    // await.
    const QString email = m_email;
    const QString otp = m_otp;
    // The confirmation equals the password at this point, so either could be sent.
    const std::optional<QJsonValue> reply = co_await LoginServices::changePasswordService(email, confirmation, otp, this);
    // A closed page gets neither a message nor a change of screen, even when the server has
    // changed the password.
    if (!self || !GlobalKeyService::isMounted(QPointer<QWidget>(self.data()))) {
        Logger::writeLog(QStringLiteral("STARTUP    | Password reply for a closed password screen"));
        co_return;
    }
    // Reset ahead of both outcomes, so that the button works again after a failure.
    self->m_busy = false;
    self->build();
    const QString updated = QStringLiteral("Password updated succesfully");
    // Success is exactly this JSON text. An object, a different text or no reply at all falls
    // through to the warning at the end.
    if (reply && reply->isString() && reply->toString() == updated) {
        // Shown first, while this page is still on the stack; replaceAll then takes it off.
        showSuccessFlashBar(self, updated);
        // A fresh sign-in screen is the only page left; it opens without a message.
        if (Navigator *navigator = GlobalKeyService::navigator())
            navigator->replaceAll(ScreenFactory::create(QStringLiteral("PhoneNumberScreen"), {false, QString()}));
        co_return;
    }
    // One general message covers each failure, since the reply's own text is not shown to the
    // user.
    showWarningFlashBar(self, QStringLiteral("Error updating password"));
}
