#pragma once

#include "shortcuts/models/key_events.h"

#include <QList>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <optional>

class QKeyEvent;

// The steps every screen's handler shares: its named actions tested in a
// fixed order, the template's tab bindings, the fixed Control+digit tab keys,
// and one error line for whatever goes wrong on the way.
class ScreenShortcutsHelper {
public:
    ScreenShortcutsHelper() = delete;

    // One named action of a module: its template name, the words of its log
    // line and what the screen does for it (may be unset).
    struct NamedAction {
        QString action;
        QString logName;
        std::function<void()> callback;
    };

    // `prefix` is the handler's log prefix, e.g. "SALES_SHORTCUTS: ".
    // Runs `steps` for a key-down or key-repeat event; anything thrown is
    // logged as prefix + "Error handling shortcuts: " + the error and the
    // event counts as ignored.
    static KeyEventResult guarded(const QKeyEvent *event, const QString &prefix, const std::function<bool()> &steps);

    // The first action whose binding matches: logs prefix + logName +
    // " shortcut triggered", calls its callback and answers true.
    static bool runNamedActions(const QKeyEvent *event, const QString &module, const QString &prefix,
                                const QList<NamedAction> &actions);

    // The template's "open_tab_" + N bindings, N from first to last.
    static bool runTabBindings(const QKeyEvent *event, const QString &module, const QString &prefix, int first,
                               int last, const std::function<void(int)> &openTab);

    // Control with a main-row digit from first to last, on key-down only.
    static bool runFixedTabKeys(const QKeyEvent *event, const QString &prefix, int first, int last,
                                const std::function<void(int)> &openTab);

    // A module whose only action is "move_to_first_row".
    static KeyEventResult handleMoveToFirstRow(const QKeyEvent *event, const QString &module, const QString &prefix,
                                               const std::function<void()> &onMoveToFirstRow);

    // The main-row digit of the event (Shift undone); none for other keys
    // and for keypad digits.
    static std::optional<int> mainRowDigit(const QKeyEvent *event);

    // The module's bindings in template order as {"keys", "description"}.
    static QList<QVariantMap> bindingList(const QString &module);
};
