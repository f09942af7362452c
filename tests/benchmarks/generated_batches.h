#pragma once

// One SKU with many batches, as the edit-by-SKU benchmarks load it with "All
// Inventory": forty suppliers, every thirteenth batch out of stock, every fifth
// without a margin, prices spread over 300 MRPs.
#include "inventory/models/inventory_item.h"

#include <QJsonObject>

namespace GeneratedBatches {

inline InventoryItem oneSkuSummary(int batches, bool sellsLoose)
{
    InventoryItem item;
    for (int i = 0; i < batches; ++i)
        item.inventoryDetails.append(QJsonObject{
            {QStringLiteral("inventoryID"), QStringLiteral("INV-%1").arg(i)},
            {QStringLiteral("batchNo"), QStringLiteral("B%1").arg(i)},
            {QStringLiteral("skuID"), QStringLiteral("SKU-1")},
            {QStringLiteral("quantity"), i % 13},
            {QStringLiteral("tablets"), i % 4},
            {QStringLiteral("inventoryStatus"), i % 3},
            {QStringLiteral("supplierName"), QStringLiteral("Supplier %1").arg(i % 40)},
            {QStringLiteral("supplierID"), QStringLiteral("SUP-%1").arg(i % 40)},
            {QStringLiteral("mrp"), 20.0 + i % 300},
            {QStringLiteral("effectivePurchasePrice"), 14.0},
            {QStringLiteral("margin"), i % 5 == 0 ? 0.0 : 30.0},
            {QStringLiteral("Reg_Bulk_S_Price"), QStringLiteral("19.00")},
            {QStringLiteral("sellLoose"), sellsLoose},
            {QStringLiteral("pack"), QStringLiteral("10 Tablets")},
            {QStringLiteral("expDate"), QStringLiteral("2030-01-31")},
            {QStringLiteral("purchaseDate"), QStringLiteral("2026-01-10")}});
    item.totalQuantity = QStringLiteral("12000");
    item.totalTablets = QStringLiteral("3000");
    return item;
}

} // namespace GeneratedBatches
