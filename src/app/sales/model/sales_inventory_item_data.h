#pragma once

#include <QString>

// One inventory batch as offered to a sale. The default record (empty texts,
// zeros, not auxiliary) stands for a batch that was not found.
struct SalesInventoryItemData {
    QString inventoryID;
    QString batchNo;
    QString expiry;             // "MMM-yy"
    QString originalExpiryDate; // "dd/MM/yyyy"
    qint64 sellableBulk = 0;
    qint64 sellableLoose = 0;
    double mrp = 0.0;
    double regularBulkDiscount = 0.0;
    double regularLooseDiscount = 0.0;
    double premiumBulkDiscount = 0.0;
    double premiumLooseDiscount = 0.0;
    double regularBulkPrice = 0.0;
    double regularLoosePrice = 0.0;
    double premiumLoosePrice = 0.0;
    double premiumBulkPrice = 0.0;
    bool isAuxSale = false;
    double effectivePurchaseRate = 0.0;
    // What the batch allocation may take; equal to the sellable counts when
    // read, raised again for the batches of a stored sale being edited.
    qint64 availableBulk = 0;
    qint64 availableLoose = 0;

    bool operator==(const SalesInventoryItemData &other) const = default;
};
