#pragma once

#include "inventory/home/models/inventory_home_model.h"

#include <functional>

class QWidget;

namespace InventoryHome {

// What a card opens the inventory table with: 0 a month of expiry, 1 current, 2 expired,
// 3 expiring this month, 4 slow moving.
enum class InventoryType { Month = 0, Current = 1, Expired = 2, ExpiringThisMonth = 3, SlowMoving = 4 };

// Pushes the inventory table of the entry's batches as a new page (no transition) and
// calls onClosed once that page is gone. The page, or null when there is no page stack.
QWidget *openInventoryTable(const InventoryExpiry &entry, InventoryType type, std::function<void()> onClosed);

} // namespace InventoryHome
