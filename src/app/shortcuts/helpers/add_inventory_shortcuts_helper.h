#pragma once

#include "shortcuts/models/key_events.h"

#include <QList>
#include <QVariantMap>
#include <functional>

class QKeyEvent;

// The one key of the add-inventory screen ("add_inventory"): the move to the
// first empty row. Every other key passes on to the global listener.
class AddInventoryShortcutsHelper {
public:
    AddInventoryShortcutsHelper() = delete;

    static KeyEventResult handleAddInventoryShortcuts(const QKeyEvent *event,
                                                      const std::function<void()> &onMoveToFirstRow);

    // {"keys", "description"} of each "add_inventory" binding in template order.
    static QList<QVariantMap> getAddInventoryShortcuts();
};
