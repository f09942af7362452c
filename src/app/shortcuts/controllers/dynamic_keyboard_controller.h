#pragma once

#include <QString>
#include <qnamespace.h>
#include <optional>

class QKeyEvent;

// Whether one key event is the key combination a template binds to an
// action. Nothing is cached: the text is parsed anew at every test, so a
// newly loaded template applies at the next key.
class DynamicKeyboardController {
public:
    DynamicKeyboardController() = delete;

    // False unless the event is a key-down or key-repeat event and the
    // module's action has a binding that matches it.
    static bool isShortcutPressed(const QKeyEvent *event, const QString &module, const QString &action);
    // Parses "ctrl+shift+s"-style text and matches it against the event.
    static bool _parseKeyCombination(const QKeyEvent *event, const QString &combination);
    // The key one word names (any case), or none.
    static std::optional<Qt::Key> _parseKey(const QString &word);
};
