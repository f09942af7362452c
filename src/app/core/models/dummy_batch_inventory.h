#pragma once

#include <QJsonObject>
#include <QString>

// One row of a negative-inventory adjustment: negative stock of an item that
// earlier sales left open, set against a batch being brought in now.
struct DummyBatchInventory {
    QString salesID;
    QString skuID;
    QString batchNo;
    QString medicineName;
    QString userID;
    QString pack;
    qint64 quantityToAdjust = 0; // packs still negative
    qint64 tabletsToAdjust = 0;  // loose units still negative
    qint64 boughtQuantity = 0;   // packs being brought in now
    // Packs and loose units to settle now, as typed in the adjustment dialog.
    QString bulkAdjustController;
    QString looseAdjustController;

    // Pack size of the row (SKUUtils::packInt of pack).
    qint64 packInt() const;

    // A row from a negative-inventory record of the server ("skuID",
    // "medicineName", "salesID", "userID", "quantityToAdjust",
    // "tabletsToAdjust"; empty or 0 when absent) and the stock coming in; the
    // incoming quantity is rounded to whole packs.
    static DummyBatchInventory fromNegativeInventoryRecord(const QJsonObject &record, const QString &batchNo,
                                                           const QString &pack, double incomingQuantity);

    bool operator==(const DummyBatchInventory &other) const = default;
};
