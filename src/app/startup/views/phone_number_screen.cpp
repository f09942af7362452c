#include "startup/views/phone_number_screen.h"

#include "core/navigation/screen_factory.h"
#include "core/state/shared_states.h"
#include "core/utils/fire_and_forget.h"
#include "startup/controllers/login_view_controller.h"
#include "startup/controllers/splash_screen_controller.h"
#include "widgets/frame/backend_status_indicator.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>

static const ScreenRegistration phoneRegistration(QStringLiteral("PhoneNumberScreen"), [](const QVariantList &args) {
    return new PhoneNumberScreen(args.value(0).toBool(), args.value(1).toString());
});

PhoneNumberScreen::PhoneNumberScreen(bool showMessage, const QString &message, QWidget *parent)
    : ContextStateful(parent), m_showMessage(showMessage), m_message(message)
{
    setObjectName(QStringLiteral("PhoneNumberScreen"));
    auto *controller = SharedStates::get<LoginViewController>();
    controller->resetModel();

    auto *outer = new QVBoxLayout(this);
    outer->addStretch();
    auto *box = new QWidget(this);
    box->setFixedWidth(420);
    auto *form = new QFormLayout(box);
    auto *title = new QLabel(QStringLiteral("Log in to Brivana"), box);
    title->setStyleSheet(QStringLiteral("font-size: 22px; font-weight: bold;"));
    form->addRow(title);
    m_phone = new QLineEdit(box);
    m_phone->setObjectName(QStringLiteral("phoneField"));
    m_phone->setPlaceholderText(QStringLiteral("10 digit mobile number"));
    m_phone->setMaxLength(10);
    m_phone->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,10}")), m_phone));
    form->addRow(QStringLiteral("+91"), m_phone);
    m_password = new QLineEdit(box);
    m_password->setObjectName(QStringLiteral("passwordField"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setPlaceholderText(QStringLiteral("Password"));
    form->addRow(QStringLiteral("Password"), m_password);
    m_remember = new QCheckBox(QStringLiteral("Remember Password"), box);
    form->addRow(m_remember);
    m_login = new QPushButton(QStringLiteral("Log in"), box);
    m_login->setObjectName(QStringLiteral("loginButton"));
    m_login->setDefault(true);
    form->addRow(m_login);
    m_status = new QLabel(box);
    m_status->setObjectName(QStringLiteral("loginStatus"));
    m_status->setWordWrap(true);
    form->addRow(m_status);
    outer->addWidget(box, 0, Qt::AlignHCenter);
    outer->addStretch();
    // The REST service's health before anyone signs in; placed in resizeEvent.
    m_backendStatus = new BackendStatusIndicator(this);

    connect(m_login, &QPushButton::clicked, this, &PhoneNumberScreen::submit);
    connect(m_phone, &QLineEdit::returnPressed, this, [this] { m_password->setFocus(); });
    connect(m_password, &QLineEdit::returnPressed, this, &PhoneNumberScreen::submit);
    connect(controller, &ChangeNotifier::changed, this, [this] { build(); });

    const UserData &user = SharedStates::get<SplashScreenController>()->userData;
    if (user.phoneNumber.startsWith(QStringLiteral("+91")))
        m_phone->setText(user.phoneNumber.mid(3));
    build();
}

void PhoneNumberScreen::resizeEvent(QResizeEvent *event)
{
    ContextStateful::resizeEvent(event);
    // Top right corner, 10 from the top and right edges.
    m_backendStatus->move(width() - 10 - m_backendStatus->width(), 10);
    m_backendStatus->raise();
}

void PhoneNumberScreen::buildView()
{
    const LoginViewModel &m = SharedStates::get<LoginViewController>()->model;
    m_status->setText(m.statusText);
    m_status->setVisible(!m.statusText.isEmpty());
    m_login->setEnabled(!m.busy);
    m_login->setText(m.busy ? QStringLiteral("Logging in...") : QStringLiteral("Log in"));
}

void PhoneNumberScreen::submit()
{
    auto *controller = SharedStates::get<LoginViewController>();
    if (controller->model.busy)
        return;
    controller->model.phone = m_phone->text().trimmed();
    controller->model.password = m_password->text();
    controller->model.rememberPassword = m_remember->isChecked();
    fireAndForget(controller->submitToLoginWeb(this, &SharedStates::get<SplashScreenController>()->userData),
                  QStringLiteral("sign-in"));
}

void PhoneNumberScreen::showEvent(QShowEvent *event)
{
    ContextStateful::showEvent(event);
    if (m_phone->text().isEmpty())
        m_phone->setFocus();
    else
        m_password->setFocus();
    if (!m_showMessage || m_messageShown)
        return;
    m_messageShown = true;
    QPointer<PhoneNumberScreen> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        auto *box = new QMessageBox(QMessageBox::Information, QStringLiteral("Brivana"), self->m_message,
                                    QMessageBox::Ok, self);
        box->setObjectName(QStringLiteral("signInMessage"));
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    });
}
