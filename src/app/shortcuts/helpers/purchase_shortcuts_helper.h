#pragma once

#include "shortcuts/models/key_events.h"

#include <QList>
#include <QVariantMap>
#include <functional>

class QKeyEvent;

// What the purchase invoice screen does for each of its keys. An unset
// callback does nothing, but its key still counts as handled.
struct PurchaseShortcutCallbacks {
    std::function<void()> onSaveDraft;
    std::function<void()> onSubmitPurchase;
    std::function<void()> onRefreshData;
    std::function<void()> onToggleSupplier;
    std::function<void()> onDeleteRow;
    std::function<void()> onPrintBill;
    std::function<void()> onMoveToFirstRow;
};

// The "purchase" module's keys of the purchase invoice screen.
class PurchaseShortcutsHelper {
public:
    PurchaseShortcutsHelper() = delete;

    static KeyEventResult handlePurchaseShortcuts(const QKeyEvent *event, const PurchaseShortcutCallbacks &callbacks);

    // {"keys", "description"} of each "purchase" binding in template order.
    static QList<QVariantMap> getPurchaseShortcuts();
};
