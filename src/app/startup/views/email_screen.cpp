/*
 * Asks for the registered e-mail address and has the server mail a one-time code to it, then opens
 * the code screen with that address. Pressing Enter or the button leads to sendOtp, which
 * validates the text, locks the form through m_busy, awaits the reply and reports it in a flash
 * bar. The page frame and the field error helpers are shared with the two later reset screens.
 */
#include "startup/views/email_screen.h"

#include "core/logging/logger.h"
#include "core/navigation/global_key_service.h"
#include "core/navigation/navigator.h"
#include "core/navigation/screen_factory.h"
#include "core/utils/fire_and_forget.h"
#include "core/views/flash_bar.h"
#include "startup/services/login_services.h"
#include "widgets/buttons/raised_button.h"
#include "widgets/focus_helper.h"
#include "widgets/styles.h"

#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QVBoxLayout>

// The name by which the navigator opens the page; it takes no arguments.
static const ScreenRegistration emailRegistration(QStringLiteral("emailScreen"),
                                                  [](const QVariantList &) { return new emailScreen; });

namespace {
// The word mark's own font when the application ships it, else a bold system font.
QFont wordMarkFont()
{
    QFont font = QFontDatabase::hasFamily(QStringLiteral("Brivana_name")) ? QFont(QStringLiteral("Brivana_name"))
                                                                         : QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(100);
    font.setBold(true);
    return font;
}
} // namespace

// Call it once for a screen that has no layout yet, as Qt refuses a second one. The returned
// column is installed on the 380 pixel wide form, so callers get the form from
// column->parentWidget() and use it as the parent of their fields.
QVBoxLayout *buildPasswordResetFrame(QWidget *screen)
{
    // A child widget does not paint its palette's window colour unless this is set.
    screen->setAutoFillBackground(true);
    QPalette palette = screen->palette();
    palette.setColor(QPalette::Window, QColor::fromRgba(AppColors::pageGreen));
    screen->setPalette(palette);

    auto *row = new QHBoxLayout(screen);
    auto *mark = new QLabel(QStringLiteral("Brivana"), screen);
    mark->setObjectName(QStringLiteral("wordMark"));
    mark->setFont(wordMarkFont());
    mark->setAlignment(Qt::AlignCenter);
    row->addWidget(mark, 1);

    auto *line = new QFrame(screen);
    line->setFrameShape(QFrame::VLine);
    line->setStyleSheet(QStringLiteral("color: %1;").arg(Styles::cssColor(QColor::fromRgba(AppColors::grey))));
    row->addWidget(line);

    auto *formHost = new QWidget(screen);
    auto *outer = new QVBoxLayout(formHost);
    // This stretch and the one below the form keep it vertically centred.
    outer->addStretch();
    auto *form = new QWidget(formHost);
    form->setFixedWidth(380);
    auto *column = new QVBoxLayout(form);
    column->setSpacing(8);
    outer->addWidget(form, 0, Qt::AlignHCenter);
    outer->addStretch();
    row->addWidget(formHost, 1);
    return column;
}

QLabel *makeFieldError(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(Styles::cssColor(QColor::fromRgba(AppColors::darkRed))));
    label->hide();
    return label;
}

// An empty text hides the label, so passing {} clears an earlier message.
void setFieldError(QLabel *label, const QString &text)
{
    label->setText(text);
    label->setVisible(!text.isEmpty());
}

emailScreen::emailScreen(QWidget *parent) : ContextStateful(parent)
{
    setObjectName(QStringLiteral("emailScreen"));
    QVBoxLayout *column = buildPasswordResetFrame(this);
    QWidget *form = column->parentWidget();

    column->addWidget(new QLabel(QStringLiteral("Email"), form));
    m_email = new QLineEdit(form);
    m_email->setObjectName(QStringLiteral("emailField"));
    m_email->setPlaceholderText(QStringLiteral("Enter your registered email"));
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    column->addWidget(m_email);
    m_emailError = makeFieldError(form);
    m_emailError->setObjectName(QStringLiteral("emailError"));
    column->addWidget(m_emailError);

    m_send = new RaisedButton(QStringLiteral("Send OTP"), form);
    m_send->setObjectName(QStringLiteral("sendOtpButton"));
    m_send->setBackground(QColor::fromRgba(AppColors::grey));
    column->addWidget(m_send);

    // The action may not assume that the page still exists, hence the guarded pointer instead of
    // this.
    QPointer<emailScreen> self(this);
    m_send->setAction([self] {
        if (self)
            fireAndForget(self->sendOtp(), QStringLiteral("send OTP"));
    });
    // Enter goes through the button's click, so both ways of sending run the same action.
    connect(m_email, &QLineEdit::returnPressed, m_send, [this] { m_send->click(); });
    setTabOrder(m_email, m_send);
    build();
}

bool emailScreen::isValidEmail(const QString &text)
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(^[a-zA-Z0-9.a-zA-Z0-9.!#$%&'*+-/=?^_`{|}~]+@[a-zA-Z0-9]+\.[a-zA-Z]+)"));
    return !text.isEmpty() && pattern.match(text).hasMatch();
}

void emailScreen::showEvent(QShowEvent *event)
{
    ContextStateful::showEvent(event);
    // The navigator focuses the page itself after showing it.
    FocusHelper::requestFocusSafely(m_email);
}

void emailScreen::buildView()
{
    m_send->setLoading(m_busy);
}

QCoro::Task<void> emailScreen::sendOtp()
{
    // A second click or Enter while a request is out ends here, so one press sends one mail.
    if (m_busy)
        co_return;
    // A copy, because the field can be edited during the await and the next screen must get the
    // address the code was sent to.
    const QString email = m_email->text();
    if (!isValidEmail(email)) {
        setFieldError(m_emailError, QStringLiteral("Please enter a valid email"));
        co_return;
    }
    setFieldError(m_emailError, {});
    m_busy = true;
    build();
    QPointer<emailScreen> self(this);
    const std::optional<QJsonValue> reply = co_await LoginServices::verifyEmailAndSendOtp(email, this);
    // The page can be deleted or taken off the stack while the request is out. No member is
    // touched after the await until this has passed, and from here on the page is reached through
    // self.
    if (!self || !GlobalKeyService::isMounted(QPointer<QWidget>(self.data()))) {
        Logger::writeLog(QStringLiteral("STARTUP    | OTP reply for a closed e-mail screen"));
        co_return;
    }
    // Unlocked before the reply is looked at, so the user can try again after any outcome.
    self->m_busy = false;
    self->build();
    if (!reply) {
        showWarningFlashBar(self, QStringLiteral("Error Occured"));
        co_return;
    }
    // A reply that is not an object yields an empty message and so counts as a failure.
    const QString message = reply->toObject().value(QStringLiteral("message")).toString();
    if (message == QLatin1String("OTP sent successfully")) {
        if (Navigator *navigator = GlobalKeyService::navigator())
            navigator->pushNamed(QStringLiteral("OTPScreen"), {email});
        showSuccessFlashBar(self, message);
    } else {
        showWarningFlashBar(self, message);
    }
}
