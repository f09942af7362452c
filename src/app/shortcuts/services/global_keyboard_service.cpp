#include "shortcuts/services/global_keyboard_service.h"

#include "core/logging/logger.h"
#include "core/navigation/navigator.h"

#include <QEvent>
#include <QKeyEvent>

namespace {
QPointer<Navigator> &key()
{
    static QPointer<Navigator> k;
    return k;
}
bool &initialized()
{
    static bool done = false;
    return done;
}
} // namespace

void GlobalKeyboardService::initialize(Navigator *navigatorKey)
{
    if (initialized())
        return;
    initialized() = true;
    key() = navigatorKey;
    Logger::writeLog(QStringLiteral("GLOBAL_KEYBOARD_SERVICE: Initialized successfully"), true);
}

bool GlobalKeyboardService::isInitialized()
{
    return initialized();
}

bool GlobalKeyboardService::handleKeyEvent(QKeyEvent *event)
{
    // The navigation actions come with the store's shortcut template.
    Q_UNUSED(event)
    return false;
}

GlobalKeyboardWrapper::GlobalKeyboardWrapper(QObject *parent) : QObject(parent) {}

bool GlobalKeyboardWrapper::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && GlobalKeyboardService::handleKeyEvent(static_cast<QKeyEvent *>(event)))
        return true;
    return QObject::eventFilter(watched, event);
}
