/*
 * Polls the health of the REST service and paints the result as a coloured badge with a glyph, a
 * tooltip and a dialog of actions. Showing the badge starts a timer and an immediate
 * _checkStatus(), which turns the HTTP status into a BackendState, stores it through
 * setBackendState() and then signals it. A click or an activating key runs _showActions(), which
 * awaits the dialog and passes on to _performRestart() or _checkStatus() by the dialog's code.
 * These coroutines can outlive the badge, so each keeps a QPointer to it and tests that before
 * using members after a wait. The two waits belong to the file, not to a badge.
 */
#include "widgets/frame/backend_status_indicator.h"

#include "core/controllers/top_bar_controller.h"
#include "core/network/api_constants.h"
#include "core/network/custom_http_client.h"
#include "core/network/reply_reading.h"
#include "core/services/backend_service.h"
#include "core/utils/dialog_await.h"
#include "core/utils/fire_and_forget.h"
#include "core/views/flash_bar.h"
#include "widgets/buttons/focusable_button.h"
#include "widgets/focus_helper.h"
#include "widgets/responsive.h"
#include "widgets/rounded_frame.h"
#include "widgets/styles.h"

#include <QCoroNetworkReply>
#include <QCoroTimer>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Shared by all badges and read when a request is armed or a settling pause begins, so a new value
// does not alter a wait already running.
std::chrono::milliseconds g_healthCheckTimeout{4000};
std::chrono::milliseconds g_restartSettleWait{2000};

constexpr QRgb kUnknownGrey = 0xFF9E9E9E;

// The state a health reply stands for: 0 means no reply at all.
BackendState stateForStatus(int status)
{
    // Only an exact 200 counts as running. A 503 gives issue, while 404, 204 and the 0 for no
    // reply all end as stopped.
    if (status == 200)
        return BackendState::running;
    if (status >= 500)
        return BackendState::issue;
    return BackendState::stopped;
}

} // namespace

// The message is chosen once, from the state handed in; a health check that finishes while the
// dialog is open changes the badge but not this text. Each button ends the dialog through done()
// with its own code, which _showActions() reads after the wait.
BackendActionsDialog::BackendActionsDialog(BackendState state, QWidget *context) : OverlayDialog(context)
{
    const QSizeF area = areaSize();
    const double W = area.width();
    const double H = area.height();

    auto *card = new RoundedFrame;
    card->setObjectName(QStringLiteral("backendActionsCard"));
    card->setFill(Qt::white);
    card->setRadius(12);
    card->setMinimumWidth(360);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(16);

    m_title = new QLabel(QStringLiteral("Backend Service"), card);
    m_title->setObjectName(QStringLiteral("backendActionsTitle"));
    Styles::getBodyStyleResponsive(20, Qt::black, true).applyTo(m_title);
    column->addWidget(m_title);

    m_message = new QLabel(messageFor(state), card);
    m_message->setObjectName(QStringLiteral("backendActionsMessage"));
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    Styles::getBodyStyleResponsive(15, Qt::black, false).applyTo(m_message);
    column->addWidget(m_message);

    const QColor teal(AppColors::teal);
    m_close = new FocusableButton(W, H, teal, [this] { done(Closed); }, QStringLiteral("Close"), false, card);
    m_close->setObjectName(QStringLiteral("backendCloseAction"));
    m_restart = new FocusableButton(W, H, teal, [this] { done(Restart); }, QStringLiteral("Restart"), false, card);
    m_restart->setObjectName(QStringLiteral("backendRestartAction"));
    m_ping = new FocusableButton(W, H, teal, [this] { done(Ping); }, QStringLiteral("Ping"), false, card);
    m_ping->setObjectName(QStringLiteral("backendPingAction"));
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    buttons->addWidget(m_close);
    buttons->addWidget(m_restart);
    buttons->addWidget(m_ping);
    column->addLayout(buttons);

    setCard(card);
    setWindowTitle(QStringLiteral("Backend Service"));
    // Tab follows the order of the row: Close, Restart, Ping.
    setTabOrder(m_close, m_restart);
    setTabOrder(m_restart, m_ping);
    // Enter on opening only closes: a restart is never one stray key away.
    FocusHelper::requestFocusSafely(m_close);
}

// Before the first check has finished the state is unknown, and the dialog then speaks as it does
// for stopped. The switch has no default, so compilers that check enum switches can point out a
// new state without a case.
QString BackendActionsDialog::messageFor(BackendState state)
{
    switch (state) {
    case BackendState::running:
        return QStringLiteral("Backend is running");
    case BackendState::issue:
        return QStringLiteral("Backend appears to have an issue. You can restart it.");
    case BackendState::stopped:
    case BackendState::unknown:
        break;
    }
    return QStringLiteral("Backend is stopped. You can start it now.");
}

QString BackendActionsDialog::title() const
{
    return m_title->text();
}

QString BackendActionsDialog::message() const
{
    return m_message->text();
}

// The state is still unknown here, so the first tooltip is "Backend: Unknown" until a check
// finishes or showFixedState() is called.
BackendStatusIndicator::BackendStatusIndicator(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("backendStatusIndicator"));
    setFixedSize(kDiameter, kDiameter);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setToolTip(tooltipFor(m_backendState));
}

QString BackendStatusIndicator::tooltipFor(BackendState state)
{
    switch (state) {
    case BackendState::running:
        return QStringLiteral("Backend: Running");
    case BackendState::stopped:
        return QStringLiteral("Backend: Stopped - start available");
    case BackendState::issue:
        return QStringLiteral("Backend: Issue - restart recommended");
    case BackendState::unknown:
        break;
    }
    return QStringLiteral("Backend: Unknown");
}

// The return after the switch serves unknown and also gives a defined colour for a value outside
// the enum; tooltipFor() and iconFor() are built the same way.
QColor BackendStatusIndicator::colorFor(BackendState state)
{
    switch (state) {
    case BackendState::running:
        return QColor(AppColors::darkGreen);
    case BackendState::stopped:
        return QColor(AppColors::red);
    case BackendState::issue:
        return QColor(AppColors::orange);
    case BackendState::unknown:
        break;
    }
    return QColor(kUnknownGrey);
}

AppIcons::Kind BackendStatusIndicator::iconFor(BackendState state)
{
    switch (state) {
    case BackendState::running:
        return AppIcons::Kind::CheckCircle;
    case BackendState::stopped:
        return AppIcons::Kind::Power;
    case BackendState::issue:
        return AppIcons::Kind::ErrorMark;
    case BackendState::unknown:
        break;
    }
    return AppIcons::Kind::Help;
}

// There is no way back to checking, as nothing sets m_checks to true again. Called before the
// first show, it makes showEvent() return before creating the timer, so healthCheckTimer() stays
// null.
void BackendStatusIndicator::showFixedState(BackendState state)
{
    m_checks = false;
    if (m_healthCheckTimer)
        m_healthCheckTimer->stop();
    setBackendState(state);
}

std::chrono::milliseconds BackendStatusIndicator::healthCheckTimeout()
{
    return g_healthCheckTimeout;
}

std::chrono::milliseconds BackendStatusIndicator::restartSettleWait()
{
    return g_restartSettleWait;
}

// Applies to every badge in the process until it is called again, so a test that shortens the
// waits also shortens them for the tests that run after it.
void BackendStatusIndicator::setWaitsForTesting(std::chrono::milliseconds healthCheckTimeout,
                                                std::chrono::milliseconds restartSettleWait)
{
    g_healthCheckTimeout = healthCheckTimeout;
    g_restartSettleWait = restartSettleWait;
}

// Tooltip, colour and glyph all derive from the state, so changes go through here to keep them in
// step; update() only schedules the repaint.
void BackendStatusIndicator::setBackendState(BackendState state)
{
    m_backendState = state;
    setToolTip(tooltipFor(state));
    update();
}

// Reads what it needs from the reply into locals, releases the reply, and only then looks at the
// badge. For example, a 200 completed within the bound gives running, a refused connection has no
// status and gives stopped, and a 200 still trickling when the bound cuts it off gives stopped
// too.
QCoro::Task<void> BackendStatusIndicator::_checkStatus()
{
    QPointer<BackendStatusIndicator> self(this);
    // Plain on purpose: no session headers and no response policy, so a sick
    // service can never log the user out from here.
    QNetworkRequest request{QUrl(ApiConstants::URL() + QStringLiteral("healthCheck/"))};
    QNetworkReply *reply = CustomHttpClient::network()->get(request);
    // A whole-request bound: a server that trickles bytes is no healthier.
    ReplyReading::armTimeout(reply, g_healthCheckTimeout);
    co_await qCoro(reply).waitForFinished();
    // Cut off in time, even after its headers, it counts as no reply.
    const bool cutOff = reply->error() == QNetworkReply::OperationCanceledError;
    // Invalid when no HTTP response arrived. It has to be read while the reply is still there.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Released before the test of self, so the reply is freed even when the badge has gone in the
    // meantime.
    reply->deleteLater();
    if (!self)
        co_return;
    const BackendState state = stateForStatus(status.isValid() && !cutOff ? status.toInt() : 0);
    // The state is stored before the signal, so a slot that asks backendState() gets the new
    // value. Nothing touches the badge after the signal.
    self->setBackendState(state);
    Q_EMIT self->statusChecked(state);
}

// Closing by Escape gives an empty code and the Close button gives Closed; neither equals Restart
// or Ping, so both simply end the task.
QCoro::Task<void> BackendStatusIndicator::_showActions()
{
    QPointer<BackendStatusIndicator> self(this);
    auto *dialog = new BackendActionsDialog(m_backendState, this);
    // The dialog may be destroyed while it is awaited, for instance together with its parent; the
    // guard prevents a deleteLater() on a dangling pointer.
    QPointer<BackendActionsDialog> guard(dialog);
    const std::optional<int> code = co_await awaitDialog(dialog);
    if (guard)
        guard->deleteLater();
    if (code == BackendActionsDialog::Restart) {
        if (self)
            co_await self->_performRestart();
    } else if (code == BackendActionsDialog::Ping) {
        if (self)
            co_await self->_checkStatus();
        // Whatever the outcome: the badge itself shows it.
        showSuccessFlashBar(self.data(), QStringLiteral("Backend pinged"));
    }
}

// A failure can come as an "error" entry in the result or as an exception, and each has its own
// message. A result without "error" shows its "message", or "Backend action completed" when that
// is absent. All paths then reach the same pause and check, so the badge shows the real state even
// after a failed attempt.
QCoro::Task<void> BackendStatusIndicator::_performRestart()
{
    QPointer<BackendStatusIndicator> self(this);
    showSuccessFlashBar(this, QStringLiteral("Attempting to start/restart backend..."));
    try {
        const QMap<QString, QString> result = co_await BackendService::restartBackendService();
        if (result.contains(QStringLiteral("error")))
            showWarningFlashBar(self.data(),
                                QStringLiteral("Backend action failed: ") + result.value(QStringLiteral("error")));
        else
            showSuccessFlashBar(self.data(),
                                result.value(QStringLiteral("message"), QStringLiteral("Backend action completed")));
    } catch (const std::exception &) {
        showWarningFlashBar(self.data(), QStringLiteral("Failed to start/restart backend"));
    }
    // A fresh server needs a moment before it answers.
    co_await QCoro::sleepFor(g_restartSettleWait);
    // The badge may have gone during the pause. The check is started but not awaited, so this task
    // ends without waiting for the reply.
    if (self)
        fireAndForget(self->_checkStatus(), QStringLiteral("backend health check"));
}

// Event handlers cannot await, so the coroutine is started here and left to run on the event loop.
void BackendStatusIndicator::openActions()
{
    fireAndForget(_showActions(), QStringLiteral("backend actions"));
}

QSize BackendStatusIndicator::sizeHint() const
{
    return {kDiameter, kDiameter};
}

void BackendStatusIndicator::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // One pixel of inset keeps the smoothed edge inside the widget: 36 wide leaves a circle of 34.
    const QRectF circle = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.setPen(Qt::NoPen);
    p.setBrush(colorFor(m_backendState));
    p.drawEllipse(circle);
    if (hasFocus()) {
        // Keyboard focus as everywhere in the frame: the cyan focus colour.
        p.setBrush(Qt::NoBrush);
        // The pen is 2.5 wide and centred on its path, so an inset of half that, 1.25, puts the
        // ring's outer edge on the circle's edge.
        p.setPen(QPen(QColor(AppColors::focus), 2.5));
        p.drawEllipse(circle.adjusted(1.25, 1.25, -1.25, -1.25));
    }
    const QPixmap glyph = AppIcons::pixmap(iconFor(m_backendState), kGlyph, Qt::white, devicePixelRatioF());
    // Centres the glyph: (36 - 18) / 2 = 9 on both axes. The whole pixmap is then mapped onto the
    // 18 by 18 box, whatever its pixel size on a high-density screen.
    const QPointF corner((width() - kGlyph) / 2.0, (height() - kGlyph) / 2.0);
    p.drawPixmap(QRectF(corner, QSizeF(kGlyph, kGlyph)), glyph, QRectF(glyph.rect()));
}

void BackendStatusIndicator::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_pressed = true;
    event->accept();
}

void BackendStatusIndicator::mouseReleaseEvent(QMouseEvent *event)
{
    // A click needs the left press and its release both on the badge; dragging off before letting
    // go cancels it. The test uses the square rect(), so the corners outside the circle count as
    // well.
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    if (!click) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    openActions();
}

// A held key sends repeats, which go to the base class, so one long press opens the dialog once.
void BackendStatusIndicator::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (!event->isAutoRepeat()) {
            event->accept();
            openActions();
            return;
        }
        break;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

void BackendStatusIndicator::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A window coming back from the task bar is no new showing.
    if (event->spontaneous() || !m_checks)
        return;
    // Made at the first show that checks and kept for later ones; the badge owns it.
    if (!m_healthCheckTimer) {
        m_healthCheckTimer = new QTimer(this);
        connect(m_healthCheckTimer, &QTimer::timeout, this,
                [this] { fireAndForget(_checkStatus(), QStringLiteral("backend health check")); });
    }
    // Read again at each showing, so a changed interval takes effect the next time the badge is
    // shown.
    m_healthCheckTimer->setInterval(TopBarTimings::current().backendStatusInterval);
    m_healthCheckTimer->start();
    // The timer first fires after a full interval, so this check fills the gap.
    fireAndForget(_checkStatus(), QStringLiteral("backend health check"));
}

// Only a hide from within the program stops the timer; minimising the window is spontaneous and
// leaves the checks running, which matches the early return in showEvent().
void BackendStatusIndicator::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous() && m_healthCheckTimer)
        m_healthCheckTimer->stop();
}
