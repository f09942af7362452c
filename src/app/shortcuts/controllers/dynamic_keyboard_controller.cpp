/*
 * Decides whether a key event matches the key text that the shortcut template binds to an action.
 * The binding is looked up through ShortcutManager, its text is split at the plus signs into
 * modifiers and one key word, and both are compared with the event. Modifiers must match exactly,
 * except for the AltGr case. Text that cannot be parsed is logged and matches nothing.
 */
#include "shortcuts/controllers/dynamic_keyboard_controller.h"

#include "core/logging/logger.h"
#include "core/platform/held_keys.h"
#include "shortcuts/models/key_events.h"
#include "shortcuts/services/shortcut_manager.h"

#include <QHash>
#include <QKeyEvent>
#include <exception>
#include <stdexcept>

namespace {
void log(const QString &line)
{
    Logger::writeLog(QStringLiteral("DYNAMIC_KEYBOARD: ") + line);
}

const QHash<QString, Qt::Key> &namedKeys()
{
    // Built once at the first call and kept, so _parseKey can compare iterators taken from two
    // separate calls. ENTER is the main block's Key_Return; no word names the keypad's Key_Enter.
    static const QHash<QString, Qt::Key> keys = [] {
        QHash<QString, Qt::Key> k{
            {QStringLiteral("ENTER"), Qt::Key_Return},   {QStringLiteral("SPACE"), Qt::Key_Space},
            {QStringLiteral("TAB"), Qt::Key_Tab},        {QStringLiteral("ESCAPE"), Qt::Key_Escape},
            {QStringLiteral("DELETE"), Qt::Key_Delete},  {QStringLiteral("BACKSPACE"), Qt::Key_Backspace},
            {QStringLiteral("INSERT"), Qt::Key_Insert},  {QStringLiteral("HOME"), Qt::Key_Home},
            {QStringLiteral("END"), Qt::Key_End},        {QStringLiteral("PAGEUP"), Qt::Key_PageUp},
            {QStringLiteral("PAGEDOWN"), Qt::Key_PageDown}, {QStringLiteral("UP"), Qt::Key_Up},
            {QStringLiteral("DOWN"), Qt::Key_Down},      {QStringLiteral("LEFT"), Qt::Key_Left},
            {QStringLiteral("RIGHT"), Qt::Key_Right},
        };
        for (int i = 0; i < 26; ++i)
            k.insert(QString(QChar(u'A' + i)), static_cast<Qt::Key>(Qt::Key_A + i));
        for (int i = 0; i < 10; ++i)
            k.insert(QString(QChar(u'0' + i)), static_cast<Qt::Key>(Qt::Key_0 + i));
        // F1 is the base, hence the minus one: F5 gives Qt::Key_F1 + 4, which is Qt::Key_F5.
        for (int i = 1; i <= 12; ++i)
            k.insert(QStringLiteral("F") + QString::number(i), static_cast<Qt::Key>(Qt::Key_F1 + i - 1));
        return k;
    }();
    return keys;
}
} // namespace

std::optional<Qt::Key> DynamicKeyboardController::_parseKey(const QString &word)
{
    // The table's words are upper case, so "Enter" and "enter" both find ENTER.
    const auto it = namedKeys().constFind(word.toUpper());
    if (it == namedKeys().cend())
        return std::nullopt;
    return *it;
}

bool DynamicKeyboardController::isShortcutPressed(const QKeyEvent *event, const QString &module,
                                                  const QString &action)
{
    if (!isKeyDownOrRepeat(event))
        return false;
    const std::optional<ShortcutConfig> binding = ShortcutManager::getShortcutForAction(module, action);
    if (!binding)
        return false;
    return _parseKeyCombination(event, binding->keyCombination);
}

bool DynamicKeyboardController::_parseKeyCombination(const QKeyEvent *event, const QString &combination)
{
    try {
        bool needsControl = false;
        bool needsShift = false;
        bool needsAlt = false;
        std::optional<Qt::Key> key;
        // For "ctrl+shift+s" this sets two flags and the key S. In "ctrl+a+b" the B replaces the
        // A. "ctrl++" leaves two empty words that name no key, so the plus key cannot be bound
        // this way.
        for (const QString &raw : combination.split(QLatin1Char('+'))) {
            const QString part = raw.trimmed();
            const QString lower = part.toLower();
            if (lower == QLatin1String("ctrl")) {
                needsControl = true;
            } else if (lower == QLatin1String("shift")) {
                needsShift = true;
            } else if (lower == QLatin1String("alt")) {
                needsAlt = true;
            } else {
                // The last key word decides, even when it names no key.
                key = _parseKey(part);
                if (!key)
                    log(QStringLiteral("Unknown key: ") + part);
            }
        }
        // Reached for text with modifiers only, such as "ctrl+shift", and for text whose last key
        // word is unknown.
        if (!key) {
            log(QStringLiteral("Invalid key combination: ") + combination);
            return false;
        }
        // Caught at the end of this method, so a null event ends as a log line and false.
        if (!event)
            throw std::invalid_argument("no key event");

        // Either Control, either Shift, either Alt, as the event reports them.
        const Qt::KeyboardModifiers modifiers = event->modifiers();
        const bool control = modifiers.testFlag(Qt::ControlModifier);
        const bool shift = modifiers.testFlag(Qt::ShiftModifier);
        const bool alt = modifiers.testFlag(Qt::AltModifier);
        // Extra modifiers count against a match: Ctrl+Shift+S does not trigger "ctrl+s".
        if (control != needsControl || shift != needsShift)
            return false;

        // Where AltGr arrives as Control with the right Alt, a Control binding
        // still matches it and Alt is disregarded.
        const HeldKeys::AltSides sides = HeldKeys::altSides(*event);
        // Control and Alt are both reported while the left Alt is not held. A real Control with
        // the left Alt is therefore not taken for AltGr.
        const bool altGrPattern = control && alt && !sides.left;
        const bool eventIsRightAlt = alt && HeldKeys::isRightAltKey(*event);
        const bool effectiveAlt = sides.left || sides.right || altGrPattern || eventIsRightAlt;
        // With "ctrl+s" bound, AltGr+S arriving as Control and Alt passes here and goes on to the
        // key test. Control with the left Alt and S has effectiveAlt set but no AltGr sign, so it
        // fails in the next branch. A binding that names Alt needs effectiveAlt to be true.
        if (effectiveAlt && !needsAlt && (altGrPattern || eventIsRightAlt)) {
            log(QStringLiteral("AltGr detected, treating as Alt key for shortcut: ") + combination);
        } else if (effectiveAlt != needsAlt) {
            return false;
        }
        // Keypad keys are other keys than the main block's and cannot be bound.
        if (modifiers.testFlag(Qt::KeypadModifier))
            return false;
        // Shift was compared above, so the key itself is taken without it: event->key() can name
        // the shifted symbol, such as Key_Exclam for Shift+1 on a US layout, which would not equal
        // the bound Key_1.
        return HeldKeys::unshiftedKey(*event) == *key;
    } catch (const std::exception &e) {
        log(QStringLiteral("Error parsing key combination ") + combination + QStringLiteral(": ")
            + QString::fromUtf8(e.what()));
        return false;
    }
}
