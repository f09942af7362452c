#pragma once

#include "sales/model/sales_inventory_item_data.h"

#include <QString>

// One batch row under an item row. Cell texts are plain data here; the grid
// binds its editors to them.
struct SalesMultipleBatchGridData {
    QString originalExpiryDate; // "dd/MM/yyyy"
    bool isDiscountBased = true;
    double amount = 0.0;
    QString batchNo;
    QString expiry;
    QString quantityBulk;
    QString quantityLoose;
    QString mrp;
    QString discount;
    QString gst;
    QString sellRate;
    // Batch number the batch cell held before the last batch change.
    QString previousBatchNo;
    SalesInventoryItemData batchInventory;

    bool operator==(const SalesMultipleBatchGridData &other) const = default;
};
