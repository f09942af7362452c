/*
 * Gives key events that no other widget accepted to the application-wide navigation shortcuts. The
 * wrapper widget receives them as an outer parent and passes presses and releases to
 * GlobalKeyboardService, which drops the releases and calls the navigation helper with the
 * navigator's current page. The wrapper also takes the focus when nothing holds it, so that keys
 * have somewhere to arrive. Until initialize has run, events are ignored.
 */
#include "shortcuts/services/global_keyboard_service.h"

#include "core/logging/logger.h"
#include "core/navigation/navigator.h"
#include "shortcuts/helpers/global_navigation_shortcuts_helper.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWindow>
#include <QVBoxLayout>
#include <exception>

namespace {
struct Holder {
    // Turns null when the navigator is destroyed, after which events are ignored although
    // initialized stays true.
    QPointer<Navigator> navigatorKey;
    bool initialized = false;
};

Holder &holder()
{
    static Holder h;
    return h;
}
} // namespace

void GlobalKeyboardService::initialize(Navigator *navigatorKey)
{
    Holder &h = holder();
    if (h.initialized)
        return;
    h.initialized = true;
    h.navigatorKey = navigatorKey;
    Logger::writeLog(QStringLiteral("GLOBAL_KEYBOARD_SERVICE: Initialized successfully"));
}

bool GlobalKeyboardService::isInitialized()
{
    return holder().initialized;
}

Navigator *GlobalKeyboardService::navigatorKey()
{
    return holder().navigatorKey.data();
}

KeyEventResult GlobalKeyboardService::handleGlobalKeyboardEvent(const QKeyEvent *event)
{
    try {
        if (!isKeyDownOrRepeat(event))
            return KeyEventResult::ignored;
        Navigator *navigator = navigatorKey();
        QWidget *context = navigator ? navigator->currentPage() : nullptr;
        if (!isInitialized() || !context)
            return KeyEventResult::ignored;
        if (GlobalNavigationShortcutsHelper::handleGlobalNavigationShortcuts(event, context)
            == KeyEventResult::handled) {
            Logger::writeLog(QStringLiteral("GLOBAL_KEYBOARD_SERVICE: Global shortcut handled, preventing system sound"));
            return KeyEventResult::handled;
        }
    } catch (const std::exception &error) {
        Logger::writeLog(QStringLiteral("GLOBAL_KEYBOARD_SERVICE: Error handling global keyboard event: ")
                         + QString::fromUtf8(error.what()));
    }
    // A caught error ends here too, so the key counts as not handled.
    return KeyEventResult::ignored;
}

void GlobalKeyboardService::resetForTesting()
{
    // Clears the flag as well as the navigator, so the next initialize call takes effect again.
    holder() = Holder();
}

GlobalKeyboardWrapper::GlobalKeyboardWrapper(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("globalKeyboardWrapper"));
    // Only code gives it the focus (setFocus ignores the policy): a click on
    // a spot without a control, or Tab, leaves the focus where it is.
    setFocusPolicy(Qt::NoFocus);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Without a QApplication the cast gives null and no focus signals are connected.
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance())) {
        connect(app, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
            if (!now)
                takeFocusSoonIfFree();
        });
        // Covers a window that becomes active with no focused widget, where focusChanged may have
        // nothing to report.
        connect(app, &QGuiApplication::focusWindowChanged, this, [this] { takeFocusSoonIfFree(); });
    }
    // After the first turn of the event loop, when the first page has settled.
    takeFocusSoonIfFree();
}

void GlobalKeyboardWrapper::setChild(QWidget *child)
{
    layout()->addWidget(child);
}

void GlobalKeyboardWrapper::keyPressEvent(QKeyEvent *event)
{
    handle(event);
}

void GlobalKeyboardWrapper::keyReleaseEvent(QKeyEvent *event)
{
    handle(event);
}

void GlobalKeyboardWrapper::handle(QKeyEvent *event)
{
    // Accepted, a handled key goes no further and the platform plays no sound.
    if (GlobalKeyboardService::handleGlobalKeyboardEvent(event) == KeyEventResult::handled)
        event->accept();
    else
        event->ignore();
}

void GlobalKeyboardWrapper::takeFocusSoonIfFree()
{
    // Runs once control is back in the event loop; with this as receiver, Qt drops the call if the
    // wrapper is destroyed first.
    QTimer::singleShot(0, this, &GlobalKeyboardWrapper::takeFocusIfFree);
}

void GlobalKeyboardWrapper::takeFocusIfFree()
{
    QWidget *top = window();
    // Checked when the timer fires, because the focus may have found a widget since. Several
    // pending calls do no harm: once one has taken the focus, the others return here.
    if (!isVisible() || !top->isActiveWindow() || QApplication::focusWidget())
        return;
    setFocus(Qt::OtherFocusReason);
}
