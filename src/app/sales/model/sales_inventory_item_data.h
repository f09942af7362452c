#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

class QJsonObject;
struct Batch;

// One inventory batch as offered to a sale. The default record (empty texts,
// zeros, not auxiliary) stands for a batch that was not found.
struct SalesInventoryItemData {
    QString inventoryID;
    QString batchNo;
    QString expiry;             // "MMM-yy"
    QString originalExpiryDate; // "dd/MM/yyyy"
    // Stock the batch allocation may take, in packs and loose units: the
    // sellable stock, less what the other rows of the tab take.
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
    // What the batch allocation may take: the sellable counts when read,
    // raised again for the batches of a stored sale that is being edited.
    qint64 availableBulk = 0;
    qint64 availableLoose = 0;

    // A batch from an inventory batch record of the server: "inventoryID",
    // "batchID", "expDate" (written "MMM-yy" and "dd/MM/yyyy"),
    // "sellableInventory", "looseInventoryDetails"."sellableInventory", "mrp",
    // "effectivePurchaseRateIncFreeQty", "test" ("aux" for the auxiliary
    // stock), "priceDetails" (all four prices the MRP when it is empty) and
    // "discountDetails" (0 when absent).
    static SalesInventoryItemData fromJson(const QJsonObject &record);
    // The same reading, failing where a sale cannot trust the record: no
    // "expDate" that reads as an ISO date, or a "batchID" that is not text.
    static std::optional<SalesInventoryItemData> read(const QJsonObject &record);

    // The batch as the allocation takes it: its sellable stock and the
    // expiry read from originalExpiryDate.
    Batch toBatch() const;
    // Expiry of a batch from its "dd/MM/yyyy" (or ISO, or yyyy-MM-dd) text;
    // 1 January 2100, local time, when empty or unreadable (logged).
    static QDateTime parseExpiryDate(const QString &text);

    bool operator==(const SalesInventoryItemData &other) const = default;
};
