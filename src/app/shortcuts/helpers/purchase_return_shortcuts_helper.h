#pragma once

#include "shortcuts/models/key_events.h"

#include <functional>

class QKeyEvent;

// The one key of the purchase return form ("purchase_return"): the move to the
// first empty row. Every other key passes on to the global listener.
class PurchaseReturnShortcutsHelper {
public:
    PurchaseReturnShortcutsHelper() = delete;

    static KeyEventResult handlePurchaseReturnShortcuts(const QKeyEvent *event,
                                                        const std::function<void()> &onMoveToFirstRow);
};
