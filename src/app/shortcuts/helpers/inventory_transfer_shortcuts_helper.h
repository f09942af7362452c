#pragma once

#include "shortcuts/models/key_events.h"

#include <QList>
#include <QVariantMap>
#include <functional>

class QKeyEvent;

// The one key of the stock transfer screen ("inventory_transfer"): the move to the
// first empty row. Every other key passes on to the global listener.
class InventoryTransferShortcutsHelper {
public:
    InventoryTransferShortcutsHelper() = delete;

    static KeyEventResult handleInventoryTransferShortcuts(const QKeyEvent *event,
                                                           const std::function<void()> &onMoveToFirstRow);

    // {"keys", "description"} of each "inventory_transfer" binding in template order.
    static QList<QVariantMap> getInventoryTransferShortcuts();
};
