/*
 * Builds the sign-in form and keeps it in step with the model of the shared LoginViewController.
 * Typing writes into the model, and the controller's changed signal calls build() so that
 * buildView copies the model back into the widgets. submit gathers the fields into the model and
 * hands over to the controller, which can check the form through the formKey callback stored in
 * that model. The constructor resets the model before filling in remembered details, so a new
 * screen drops what an earlier one left. An optional message dialog opens once, after the first
 * show.
 */
#include "startup/views/phone_number_screen.h"

#include "core/logging/logger.h"
#include "core/navigation/global_key_service.h"
#include "core/navigation/navigator.h"
#include "core/navigation/screen_factory.h"
#include "core/network/api_constants.h"
#include "core/platform/platform_services.h"
#include "core/state/shared_states.h"
#include "core/utils/dialog_await.h"
#include "core/utils/fire_and_forget.h"
#include "startup/controllers/login_view_controller.h"
#include "startup/controllers/splash_screen_controller.h"
#include "startup/views/app_icon_pixmap.h"
#include "widgets/app_icons.h"
#include "widgets/buttons/common_button.h"
#include "widgets/buttons/enter_press.h"
#include "widgets/buttons/focusable_button.h"
#include "widgets/dialogs/overlay_dialog.h"
#include "widgets/focus_helper.h"
#include "widgets/frame/backend_status_indicator.h"
#include "widgets/styles.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

// QVariantList::value gives an invalid QVariant for a missing index, so opening the screen without
// arguments yields false and an empty string, which means no message.
static const ScreenRegistration phoneRegistration(QStringLiteral("PhoneNumberScreen"), [](const QVariantList &args) {
    return new PhoneNumberScreen(args.value(0).toBool(), args.value(1).toString());
});

namespace {
const QString kPhoneMessage = QStringLiteral("Please enter valid phone number");

LoginViewController *controller()
{
    return SharedStates::get<LoginViewController>();
}

QLabel *fieldTitle(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("color: black; font-weight: bold;"));
    return label;
}
} // namespace

QString PhoneNumberScreen::registrationUrl()
{
    // A variable that is set but empty counts as not set. The base address must end in a slash,
    // because the path is appended as it stands.
    if (const QByteArray env = qgetenv("BRIVANA_REGISTER_URL"); !env.isEmpty())
        return QString::fromUtf8(env);
    return ApiConstants::URL() + QStringLiteral("register/");
}

// The order of the steps matters: buildView dereferences the fields, the buttons and the status
// label, so they must exist before changed is connected and before build() runs.
PhoneNumberScreen::PhoneNumberScreen(bool showMessage, const QString &message, QWidget *parent)
    : ContextStateful(parent), m_showMessage(showMessage), m_message(message)
{
    setObjectName(QStringLiteral("PhoneNumberScreen"));
    setAutoFillBackground(true);
    QPalette page = palette();
    page.setColor(QPalette::Window, QColor(AppColors::pageGreen));
    setPalette(page);

    auto *outer = new QHBoxLayout(this);
    outer->addStretch();
    auto *panel = new QWidget(this);
    auto *panelRow = new QHBoxLayout(panel);
    m_appIcon = new QLabel(panel);
    m_appIcon->setObjectName(QStringLiteral("appIcon"));
    m_appIcon->setAlignment(Qt::AlignCenter);
    m_appIcon->setMinimumSize(1, 1);
    panelRow->addWidget(m_appIcon);
    auto *line = new QFrame(panel);
    line->setFrameShape(QFrame::VLine);
    line->setStyleSheet(QStringLiteral("color: #7F7F7F;"));
    panelRow->addWidget(line);

    auto *form = new QWidget(panel);
    form->setObjectName(QStringLiteral("signInForm"));
    // resizeEvent subtracts the same 380 when it sizes the icon, so the two numbers must change
    // together.
    form->setFixedWidth(380);
    auto *column = new QVBoxLayout(form);
    column->addWidget(fieldTitle(QStringLiteral("Phone No"), form));
    m_phone = new QLineEdit(form);
    m_phone->setObjectName(QStringLiteral("phoneField"));
    m_phone->setPlaceholderText(QStringLiteral("Phone No"));
    column->addWidget(m_phone);
    m_phoneError = new QLabel(kPhoneMessage, form);
    m_phoneError->setObjectName(QStringLiteral("phoneError"));
    m_phoneError->setStyleSheet(QStringLiteral("color: #C62828;"));
    // A hidden widget takes no room in the layout, so the rows below move down when validateForm
    // shows this one.
    m_phoneError->hide();
    column->addWidget(m_phoneError);

    column->addWidget(fieldTitle(QStringLiteral("Password"), form));
    auto *passwordRow = new QHBoxLayout;
    m_password = new QLineEdit(form);
    m_password->setObjectName(QStringLiteral("passwordField"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setPlaceholderText(QStringLiteral("Password"));
    passwordRow->addWidget(m_password);
    m_eye = new QToolButton(form);
    m_eye->setObjectName(QStringLiteral("passwordEye"));
    m_eye->setAutoRaise(true);
    // A tool button takes focus only by Tab unless told otherwise; this adds focus by mouse click.
    m_eye->setFocusPolicy(Qt::StrongFocus);
    passwordRow->addWidget(m_eye);
    column->addLayout(passwordRow);

    m_forgot = new QPushButton(QStringLiteral("Forgot Password?"), form);
    m_forgot->setObjectName(QStringLiteral("forgotPassword"));
    m_forgot->setFlat(true);
    m_forgot->setCursor(Qt::PointingHandCursor);
    m_forgot->setStyleSheet(QStringLiteral("QPushButton { color: #548235; border: none; }"
                                           "QPushButton:focus { color: black; text-decoration: underline; }"));
    column->addWidget(m_forgot, 0, Qt::AlignRight);

    m_status = new QLabel(form);
    m_status->setObjectName(QStringLiteral("loginStatus"));
    m_status->setWordWrap(true);
    m_status->setStyleSheet(QStringLiteral("color: red;"));
    column->addWidget(m_status);

    m_login = new FocusableButton(1000, 700, QColor(AppColors::grey), [this] { submit(); }, QStringLiteral("Log in"),
                                  false, form);
    m_login->setObjectName(QStringLiteral("loginButton"));
    // Both buttons stay enabled while a sign-in runs; presses are ignored meanwhile.
    m_login->setDisabledWhileLoading(false);
    m_login->setMinimumHeight(40);
    column->addWidget(m_login);
    // Child widgets are destroyed in the base class destructor, when this class's own members are
    // already gone. A focus change reported by the register button at that point finds self null
    // and writes nothing.
    QPointer<PhoneNumberScreen> self(this);
    m_register = commonButton(false, [this] { openRegistration(); },
                              [self](bool focused) {
                                  if (self)
                                      self->m_registerFocused = focused;
                              },
                              form);
    m_register->setObjectName(QStringLiteral("registerButton"));
    m_register->setMinimumHeight(40);
    column->addWidget(m_register);
    m_remember = new QCheckBox(QStringLiteral("Remember Password"), form);
    m_remember->setObjectName(QStringLiteral("rememberPassword"));
    column->addWidget(m_remember);
    column->addStretch();
    panelRow->addWidget(form);
    outer->addWidget(panel, 0, Qt::AlignVCenter);
    outer->addStretch();
    // The REST service's health before anyone signs in; placed in resizeEvent.
    m_backendStatus = new BackendStatusIndicator(this);

    // Top to bottom, as the form reads.
    QWidget::setTabOrder(m_phone, m_password);
    QWidget::setTabOrder(m_password, m_eye);
    QWidget::setTabOrder(m_eye, m_forgot);
    QWidget::setTabOrder(m_forgot, m_login);
    QWidget::setTabOrder(m_login, m_register);
    QWidget::setTabOrder(m_register, m_remember);
    // The casts give the braced list a single element type. Through the filter, Enter clicks the
    // eye and the forgotten-password link, while the check box gets a rule of its own.
    for (QWidget *w : {static_cast<QWidget *>(m_eye), static_cast<QWidget *>(m_forgot),
                       static_cast<QWidget *>(m_remember)})
        w->installEventFilter(this);
    m_password->installEventFilter(this);
    // Watched for focus changes only; eventFilter leaves this button's key presses alone.
    m_login->installEventFilter(this);

    connect(m_phone, &QLineEdit::textChanged, this, [](const QString &text) { controller()->model.phone = text; });
    // textEdited fires for the user's edits but not for setText or clear. With textChanged,
    // buildView filling in a remembered password would count as an edit and wipe it at once.
    connect(m_password, &QLineEdit::textEdited, this, [this](const QString &text) {
        // An edit that got past the key filter (a context-menu paste) still drops a remembered password.
        if (controller()->model.passwordFromPreferences) {
            // The field then holds a mix of the old password and the new text, so all of it is
            // thrown away, including what was just pasted. Returning here keeps that mix out of
            // the model.
            forgetRememberedPassword();
            return;
        }
        controller()->model.password = text;
    });
    connect(m_remember, &QCheckBox::toggled, this, [](bool on) { controller()->model.rememberPassword = on; });
    connect(m_eye, &QToolButton::clicked, this, &PhoneNumberScreen::toggleEye);
    connect(m_forgot, &QPushButton::clicked, this, &PhoneNumberScreen::openForgotPassword);
    connect(m_phone, &QLineEdit::returnPressed, this, [this] { m_password->setFocus(); });
    connect(m_password, &QLineEdit::returnPressed, this, &PhoneNumberScreen::submit);
    // The controller is shared and not owned by the screen. Passing this as the context ends the
    // connection when the screen is destroyed.
    connect(controller(), &ChangeNotifier::changed, this, [this] { build(); });

    // Opening: a fresh form, then what the machine remembers.
    LoginViewController *c = controller();
    c->resetModel();
    const UserData &user = SharedStates::get<SplashScreenController>()->userData;
    // A stored password takes the first branch, which leaves the filling to the controller.
    // Otherwise only the number is filled in, without its three-character prefix: "+911234567890"
    // becomes "1234567890". A stored number without "+91" is not copied.
    if (!user.password.isEmpty())
        c->decyptCreds(user);
    else if (user.phoneNumber.startsWith(QStringLiteral("+91")))
        c->model.phone = user.phoneNumber.mid(3);
    // The callback sits in a shared model and may outlive this screen, so it holds a QPointer.
    // Once the screen is gone the form counts as invalid.
    c->model.formKey = [self] { return self ? self->validateForm() : false; };
    // Filled before the first frame; the controller's own notice comes after it.
    build();
}

// Defined here because the header only forward declares RaisedButton, and the conversion to
// QPushButton needs the full type.
QPushButton *PhoneNumberScreen::loginButton() const
{
    return m_login;
}

QPushButton *PhoneNumberScreen::registerButton() const
{
    return m_register;
}

OverlayDialog *PhoneNumberScreen::messageDialog() const
{
    return m_dialog;
}

void PhoneNumberScreen::resizeEvent(QResizeEvent *event)
{
    ContextStateful::resizeEvent(event);
    // Top right corner, 10 from the top and right edges.
    m_backendStatus->move(width() - 10 - m_backendStatus->width(), 10);
    m_backendStatus->raise();
    // The icon takes 55% of the window each way, less what the form needs beside it.
    const QWidget *area = window() ? window() : this;
    const int side = std::max(1, std::min(int(area->width() * 0.55), int(area->height() * 0.55)));
    // Of the width, 380 goes to the form and 60 to the space around it. In an 800 by 800 window
    // side is 440 and the width left is 360, so room is 360; at 1000 by 800 the 440 fits. On a
    // width of 400 the remainder is -40, and the outer max keeps the pixmap size at 1.
    const int room = std::max(1, std::min(side, width() - 380 - 60));
    m_appIcon->setPixmap(appIconPixmap(QSize(room, room), devicePixelRatioF()));
    // The label can be taller than the square pixmap: in the 800 by 800 case it is 360 wide and
    // 440 high, and the centre alignment places the icon in the middle.
    m_appIcon->setFixedSize(room, std::max(1, std::min(side, height() - 20)));
}

void PhoneNumberScreen::buildView()
{
    const LoginViewModel &m = controller()->model;
    // The fields are the model's text controllers: bring them up to date without echoing back.
    if (m_phone->text() != m.phone)
        m_phone->setText(m.phone);
    if (m_password->text() != m.password)
        m_password->setText(m.password);
    if (m_remember->isChecked() != m.rememberPassword)
        m_remember->setChecked(m.rememberPassword);
    // Both conditions are needed: a remembered password stays masked even if the eye was switched
    // on earlier.
    const bool shown = m_passwordVisible && !m.passwordFromPreferences;
    m_password->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
    m_eye->setIcon(AppIcons::icon(shown ? AppIcons::Kind::Visibility : AppIcons::Kind::VisibilityOff, Qt::black));
    m_eye->setToolTip(m.passwordFromPreferences ? QStringLiteral("A remembered password is not shown")
                                                : (shown ? QStringLiteral("Hide password")
                                                         : QStringLiteral("Show password")));
    m_status->setText(m.statusText);
    m_status->setVisible(!m.statusText.isEmpty());
    m_login->setLoading(m.busy);
}

// Checks the text in the field, not the model's copy. Nothing else changes the error label after
// construction, so an error stays up until the next validation, even while the number is being
// corrected.
bool PhoneNumberScreen::validateForm()
{
    const bool valid = LoginViewController::validatePhoneNumber(m_phone->text());
    m_phoneError->setVisible(!valid);
    return valid;
}

void PhoneNumberScreen::submit()
{
    LoginViewController *c = controller();
    if (c->model.busy)
        return; // one sign-in at a time
    c->model.phone = m_phone->text();
    // For a remembered password the model's own value stands; only a typed one is taken from the
    // field.
    if (!c->model.passwordFromPreferences)
        c->model.password = m_password->text();
    c->model.rememberPassword = m_remember->isChecked();
    // Progress and outcome come back through the model and its changed signal. The task receives a
    // pointer to the shared user data, not a copy, so that object must stay in place until the
    // task ends.
    fireAndForget(c->submitToLoginWeb(this, &SharedStates::get<SplashScreenController>()->userData),
                  QStringLiteral("sign-in"));
}

void PhoneNumberScreen::toggleEye()
{
    // A password from the preferences is never revealed.
    if (controller()->model.passwordFromPreferences)
        return;
    m_passwordVisible = !m_passwordVisible;
    build();
}

void PhoneNumberScreen::forgetRememberedPassword()
{
    LoginViewModel &m = controller()->model;
    m.passwordFromPreferences = false;
    // The model has to be emptied along with the field, otherwise build() would put the old
    // password back. clear() does not emit textEdited, so the edit handler is not entered again.
    m.password.clear();
    m_password->clear();
    build();
}

// Returning true swallows the event, and returning false lets the watched widget handle it as
// usual.
bool PhoneNumberScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (watched == m_password) {
            // The first edit of a remembered password starts an empty field.
            const bool edits = !key->text().isEmpty() || key->key() == Qt::Key_Backspace
                               || key->key() == Qt::Key_Delete || key->matches(QKeySequence::Paste);
            // Enter carries text of its own and would pass as an edit, yet it has to submit the
            // remembered password rather than wipe it.
            const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
            if (edits && !enter && controller()->model.passwordFromPreferences)
                forgetRememberedPassword();
            // The field still gets the key. Typing "a" over a remembered password first empties
            // the field here, then the "a" lands in it. An arrow key carries no text, so it leaves
            // the password in place.
            return false;
        }
        // Enter on the box signs in, as it does in the password field; Space ticks it.
        if (watched == m_remember && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && !(key->modifiers() & ~Qt::KeypadModifier)) {
            // The modifier test ignores the keypad flag, so Enter on the numeric keypad counts
            // too, while Ctrl+Enter does not.
            submit();
            return true;
        }
        if (auto *button = qobject_cast<QAbstractButton *>(watched); button && watched != m_login) {
            if (clickOnPlainEnter(button, key))
                return true;
        }
    }
    if (watched == m_login && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        m_loginFocused = event->type() == QEvent::FocusIn;
    return ContextStateful::eventFilter(watched, event);
}

void PhoneNumberScreen::openRegistration()
{
    const QUrl url(registrationUrl());
    // A missing launcher and a failed open end the same way: a log entry, with the sign-in form
    // left as it was.
    if (UrlLauncher *urls = PlatformServices::urls(); !urls || !urls->openUrl(url))
        Logger::writeLog(QStringLiteral("SIGN_IN    | the registration page could not be opened: ") + url.toString());
}

void PhoneNumberScreen::openForgotPassword()
{
    // Above this screen; the reset's end replaces the whole stack.
    if (Navigator *nav = GlobalKeyService::navigator())
        nav->pushNamed(QStringLiteral("emailScreen"));
}

void PhoneNumberScreen::showEvent(QShowEvent *event)
{
    ContextStateful::showEvent(event);
    // Deferred: the page stack settles its own focus after showing a page.
    FocusHelper::requestFocusSafely(m_phone->text().isEmpty() ? m_phone : m_password);
    // showEvent runs again whenever the page is shown again, so the flag limits the message to
    // once per screen object.
    if (!m_showMessage || m_messageShown)
        return;
    m_messageShown = true;
    // Once the first frame is drawn.
    QPointer<PhoneNumberScreen> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            fireAndForget(self->showMessageDialog(self->m_message), QStringLiteral("sign-in message"));
    });
}

// The message is taken by value so that it lives in the coroutine's frame across the co_await; a
// reference could dangle by then.
QCoro::Task<void> PhoneNumberScreen::showMessageDialog(QString message)
{
    QPointer<PhoneNumberScreen> self(this);
    auto *card = new QWidget;
    card->setAutoFillBackground(true);
    QPalette white = card->palette();
    white.setColor(QPalette::Window, Qt::white);
    card->setPalette(white);
    auto *column = new QVBoxLayout(card);
    auto *title = new QLabel(message, card);
    title->setObjectName(QStringLiteral("messageTitle"));
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    title->setStyleSheet(QStringLiteral("color: black; font-weight: bold;"));
    column->addWidget(title);
    const QWidget *area = window() ? window() : this;
    // A quarter of the window's width but at least 200: a 1200-wide window gives 300, while a
    // 600-wide one would give 150 and gets 200.
    card->setFixedWidth(std::max(200, area->width() / 4));
    // The dialog may be destroyed while the coroutine waits, so both the OK handler and the
    // clean-up below test this pointer first.
    QPointer<OverlayDialog> dialog = new OverlayDialog(this, card);
    dialog->setObjectName(QStringLiteral("signInMessage"));
    dialog->setWindowTitle(message);
    dialog->setDismissOnOutsideClick(false);
    auto *ok = new FocusableButton(area->width(), area->height(), QColor(AppColors::grey), [dialog] {
        if (dialog)
            dialog->accept();
    }, QStringLiteral("OK"), false, card);
    ok->setObjectName(QStringLiteral("messageOk"));
    ok->setMinimumHeight(36);
    column->addWidget(ok);
    m_dialog = dialog;
    // With the button as the timer's context, the call is dropped if the button is destroyed
    // first, which is what allows the raw pointer to be captured.
    QTimer::singleShot(0, ok, [ok] { ok->setFocus(); });
    co_await awaitDialog(dialog);
    if (dialog)
        dialog->deleteLater();
    // The screen may have gone during the wait; no member may be touched before this check.
    if (!self)
        co_return;
    // deleteLater only queues the deletion, so without this messageDialog() would still return the
    // closed dialog for a while.
    m_dialog = nullptr;
    // The overlay was a window of its own; the form takes the keyboard back.
    if (QWidget *top = window())
        top->activateWindow();
    FocusHelper::requestFocusSafely(m_phone);
}
