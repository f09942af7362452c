#pragma once

#include <QStringList>

// The choice lists of the SKU upload grid.
namespace SkuConstants {
// "Active", "On hold", "Banned".
const QStringList &tradeList();
// "Nil", "0%", "5%", "12%", "18%", "28%".
const QStringList &gstList();
} // namespace SkuConstants
