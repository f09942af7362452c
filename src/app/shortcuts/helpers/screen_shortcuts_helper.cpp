/*
 * Tests one key event against a screen's shortcuts and runs the callback of the first match. A
 * handler wraps its steps in guarded, which turns away releases and turns exceptions into a log
 * line; inside it, the run functions each answer true once they have matched, so a caller can
 * chain them and stop at the first true. Bindings come from the shortcut manager, apart from the
 * Control+digit keys, which are fixed here. Nothing is remembered from one event to the next.
 */
#include "shortcuts/helpers/screen_shortcuts_helper.h"

#include "core/logging/logger.h"
#include "core/platform/held_keys.h"
#include "shortcuts/controllers/dynamic_keyboard_controller.h"
#include "shortcuts/services/shortcut_manager.h"

#include <QKeyEvent>
#include <exception>

namespace {
void log(const QString &line)
{
    Logger::writeLog(line);
}

QString tabAction(int n)
{
    return QStringLiteral("open_tab_") + QString::number(n);
}
} // namespace

KeyEventResult ScreenShortcutsHelper::guarded(const QKeyEvent *event, const QString &prefix,
                                              const std::function<bool()> &steps)
{
    // A null event also ends here, because its kind is Other; steps can therefore use the event
    // without a null check.
    if (!isKeyDownOrRepeat(event))
        return KeyEventResult::ignored;
    QString error;
    try {
        return steps() ? KeyEventResult::handled : KeyEventResult::ignored;
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    } catch (...) {
        error = QStringLiteral("unknown error");
    }
    log(prefix + QStringLiteral("Error handling shortcuts: ") + error);
    return KeyEventResult::ignored;
}

bool ScreenShortcutsHelper::runNamedActions(const QKeyEvent *event, const QString &module, const QString &prefix,
                                            const QList<NamedAction> &actions)
{
    for (const NamedAction &named : actions) {
        // List order is priority: when two actions share a binding, the earlier one takes the key
        // and the later one is not tested.
        if (!DynamicKeyboardController::isShortcutPressed(event, module, named.action))
            continue;
        log(prefix + named.logName + QStringLiteral(" shortcut triggered"));
        // An unset callback still consumes the key: the match is logged and the answer is true, so
        // no later step sees the event.
        if (named.callback)
            named.callback();
        return true;
    }
    return false;
}

bool ScreenShortcutsHelper::runTabBindings(const QKeyEvent *event, const QString &module, const QString &prefix,
                                           int first, int last, const std::function<void(int)> &openTab)
{
    for (int n = first; n <= last; ++n) {
        const std::optional<ShortcutConfig> binding = ShortcutManager::getShortcutForAction(module, tabAction(n));
        // An action without a binding skips only its own number: with 1 to 3 and no open_tab_2,
        // tabs 1 and 3 still work. The empty test must come first, since the right side reads
        // through the optional.
        if (!binding || !DynamicKeyboardController::_parseKeyCombination(event, binding->keyCombination))
            continue;
        log(prefix + QStringLiteral("Open tab ") + QString::number(n)
            + QStringLiteral(" shortcut triggered via dynamic shortcut"));
        if (openTab)
            openTab(n);
        return true;
    }
    return false;
}

bool ScreenShortcutsHelper::runFixedTabKeys(const QKeyEvent *event, const QString &prefix, int first, int last,
                                            const std::function<void(int)> &openTab)
{
    // A held Control+digit switches once: repeats never reach the fixed keys.
    if (keyEventKind(event) != KeyEventKind::Down || !event->modifiers().testFlag(Qt::ControlModifier))
        return false;
    const std::optional<int> digit = mainRowDigit(event);
    if (!digit || *digit < first || *digit > last)
        return false;
    log(prefix + QStringLiteral("Open tab ") + QString::number(*digit)
        + QStringLiteral(" shortcut triggered via fallback"));
    if (openTab)
        openTab(*digit);
    return true;
}

KeyEventResult ScreenShortcutsHelper::handleMoveToFirstRow(const QKeyEvent *event, const QString &module,
                                                          const QString &prefix,
                                                          const std::function<void()> &onMoveToFirstRow)
{
    return guarded(event, prefix, [&] {
        return runNamedActions(event, module, prefix,
                               {{QStringLiteral("move_to_first_row"), QStringLiteral("Move to first row"),
                                 onMoveToFirstRow}});
    });
}

std::optional<int> ScreenShortcutsHelper::mainRowDigit(const QKeyEvent *event)
{
    // Qt gives keypad digits the same key codes as the main row, so this modifier is all that
    // tells them apart.
    if (!event || event->modifiers().testFlag(Qt::KeypadModifier))
        return std::nullopt;
    const Qt::Key key = HeldKeys::unshiftedKey(*event);
    if (key < Qt::Key_0 || key > Qt::Key_9)
        return std::nullopt;
    // Qt's digit codes are consecutive, so Key_7 - Key_0 gives 7.
    return key - Qt::Key_0;
}

QList<QVariantMap> ScreenShortcutsHelper::bindingList(const QString &module)
{
    QList<QVariantMap> list;
    for (const ShortcutConfig &config : ShortcutManager::getShortcutsForModule(module))
        list.append(QVariantMap{{QStringLiteral("keys"), config.keyCombination},
                                {QStringLiteral("description"), config.description}});
    return list;
}
