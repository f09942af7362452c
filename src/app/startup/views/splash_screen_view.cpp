/*
 * Shows an icon, the version and a growing status text, all driven by a shared controller. The
 * constructor stores the start-up arguments and subscribes to the controller; each change signal
 * calls build, which copies the whole status text again. The first show event queues the
 * controller's init with the stored arguments, so the sequence begins after the window appears and
 * not during construction.
 */
#include "startup/views/splash_screen_view.h"

#include "core/navigation/screen_factory.h"
#include "core/state/shared_states.h"
#include "startup/controllers/splash_screen_controller.h"
#include "startup/views/app_icon_pixmap.h"
#include "widgets/responsive.h"

#include <QLabel>
#include <QPointer>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

// The arguments are read by position: flag, message, store ID. A missing one becomes false or an
// empty text.
static const ScreenRegistration splashRegistration(QStringLiteral("SplashScreenView"), [](const QVariantList &args) {
    return new SplashScreenView(args.value(0).toBool(), args.value(1).toString(), args.value(2).toString());
});

SplashScreenView::SplashScreenView(bool showMessage, const QString &message, const QString &storeIDToSwitch,
                                   QWidget *parent)
    : ContextStateful(parent), m_showMessage(showMessage), m_message(message), m_storeID(storeIDToSwitch)
{
    setObjectName(QStringLiteral("SplashScreenView"));
    auto *layout = new QVBoxLayout(this);
    layout->addStretch();
    m_icon = new QLabel(this);
    m_icon->setObjectName(QStringLiteral("splashIcon"));
    m_icon->setFixedSize(200, 200);
    m_icon->setAlignment(Qt::AlignCenter);
    // Rendered for the screen's pixel ratio: at a ratio of 2 the 200 by 200 label needs 400 by 400
    // pixels to look sharp.
    m_icon->setPixmap(appIconPixmap(QSize(200, 200), devicePixelRatioF()));
    layout->addWidget(m_icon, 0, Qt::AlignHCenter);
    m_version = new QLabel(QStringLiteral("v") + QStringLiteral(BRIVANA_APP_VERSION), this);
    m_version->setStyleSheet(QStringLiteral("color: grey; font-size: 14px;"));
    layout->addWidget(m_version, 0, Qt::AlignHCenter);
    m_status = new QTextEdit(this);
    m_status->setObjectName(QStringLiteral("splashStatus"));
    m_status->setReadOnly(true);
    m_status->setFixedSize(400, 300);
    m_status->setStyleSheet(
        QStringLiteral("QTextEdit { border: 1px solid grey; border-radius: 8px; padding: 16px; font-size: 16px; }"));
    layout->addWidget(m_status, 0, Qt::AlignHCenter);
    layout->addStretch();

    // The controller is shared and not owned by this view; with this view as the receiver, Qt
    // drops the connection when the view is destroyed.
    connect(SharedStates::get<SplashScreenController>(), &ChangeNotifier::changed, this, [this] { build(); });
    build();
}

QPixmap SplashScreenView::icon() const
{
    return m_icon->pixmap();
}

QString SplashScreenView::statusText() const
{
    return m_status->toPlainText();
}

void SplashScreenView::buildView()
{
    Responsive::init(window());
    // setPlainText replaces the document and puts the cursor back at the start, so it has to be
    // moved again after each refresh.
    m_status->setPlainText(SharedStates::get<SplashScreenController>()->model.statusText);
    m_status->moveCursor(QTextCursor::End); // the newest line in view
}

void SplashScreenView::showEvent(QShowEvent *event)
{
    ContextStateful::showEvent(event);
    // Showing the view again must not start the sequence a second time.
    if (m_started)
        return;
    m_started = true;
    // After the first frame, like every start-up.
    QPointer<SplashScreenView> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            SharedStates::get<SplashScreenController>()->init(self, self->m_storeID, self->m_showMessage, self->m_message);
    });
}
