#pragma once

#include "core/calculations/money.h"
#include "core/models/scroll_offset.h"
#include "sales/model/sales_inventory_item_data.h"
#include "widgets/focus_handle.h"

#include <QString>
#include <memory>

// One batch row under an item row. Cell texts are plain data here; the grid
// binds its editors to them and to the focus handles.
struct SalesMultipleBatchGridData {
    QString originalExpiryDate; // "dd/MM/yyyy"
    bool isDiscountBased = true;
    Money amount;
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
    // Pack and loose units of the batch in a loaded bill; 0 for a new row.
    int savedQuantityBulk = 0;
    int savedQuantityLoose = 0;
    FocusHandle quantityBulkFocus;
    FocusHandle quantityLooseFocus;
    FocusHandle mrpFocus;
    FocusHandle discountFocus;
    FocusHandle sellRateFocus;
    FocusHandle expiryFocus;
    FocusHandle batchSearchParentFocus;
    FocusHandle batchSearchTextFocus;
    SalesInventoryItemData batchInventory;
    ScrollOffset batchScrollController;

    // Unbinds every focus handle; the row is unusable afterwards.
    void dispose();
    // The cell texts, amount and pricing mode; the copy's stock batch is a new
    // empty one.
    std::shared_ptr<SalesMultipleBatchGridData> clone() const;
};
