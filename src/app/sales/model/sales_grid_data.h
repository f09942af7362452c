#pragma once

#include "sales/model/sales_inventory_item_data.h"
#include "sales/model/sales_item_search_model.h"
#include "sales/model/sales_multiple_batch_grid_data.h"
#include "sales/model/sellable_batches.h"

#include <QList>
#include <QString>
#include <memory>

// One item row of a bill. Cell texts are plain data here; the grid binds its
// editors to them. Batch rows are shared objects so that a batch row handed to
// a handler stays valid while the row's list is rebuilt.
struct SalesGridData {
    QString itemName;
    QString skuID;
    QString pack;
    QString packController;
    QString batchNo; // "*" when the row sells from several batches
    // Batch number the batch cell held before the last batch change.
    QString previousBatchNo;
    QString expiry;
    QString quantityBulk;
    QString quantityLoose;
    QString mrp;
    QString discount;
    QString gst;
    QString originalExpiryDate; // "dd/MM/yyyy"
    QString sellRate;
    bool isDiscountBased = true;
    double rowAmount = 0.0;
    bool isReturnRow = false;
    bool isManualDiscount = false;
    bool isFromPastSale = false;
    QList<std::shared_ptr<SalesMultipleBatchGridData>> multipleBatches;
    bool hasMultipleBatches = false;
    bool isManualReturn = false;
    bool isManualBatching = false;
    // Batches offered for this row (with stock, plus the placeholder when added).
    SellableBatches sellableBatches;
    // Every batch loaded for the row's SKU.
    QList<SalesInventoryItemData> allBatches;
    SalesItemSearchModel selectedItem;
    bool isNegativeInventoryEnabled = false;
    bool isDroppedRow = false;
    bool isDuplicateSku = false;
    QString rowDraftID;
    QString paymentMode;
    bool isPastRow = false;
    bool isRowSubmitted = false;
    bool isAuxSale = false;
    double totalAmount = 0.0;
    double goodsValue = 0.0;
    double totalDiscountValue = 0.0;
    double totalAmountAux = 0.0;
    double goodsValueAux = 0.0;
    double totalDiscountValueAux = 0.0;
};
