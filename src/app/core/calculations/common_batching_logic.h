#pragma once

#include "core/calculations/insertion_ordered_map.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

// One batch offered for allocation.
struct Batch {
    QString inventoryID;
    QString batchNo;
    qint64 quantityBulk = 0;  // packs in stock
    qint64 quantityLoose = 0; // loose units in stock
    QDateTime expiryDateTime;

    Batch clone() const { return *this; }
    bool operator==(const Batch &other) const = default;
};

// What is taken from one batch: whole packs, and loose units (cut from broken
// packs or standing in for packs included).
struct BatchSelectionResult {
    QString inventoryId;
    QString batchNo;
    qint64 quantity = 0;
    qint64 quantityLoose = 0;

    QJsonObject toJson() const;
    bool operator==(const BatchSelectionResult &other) const = default;
};

using BatchSelection = InsertionOrderedMap<QString, BatchSelectionResult>;

// Adds packs and loose units to the result of an inventory ID, creating it on
// the first call; a batch number given on later calls is ignored.
void addToSelection(BatchSelection &selection, const QString &inventoryId, const QString &batchNo,
                    qint64 loose = 0, qint64 packed = 0);

// First-expiry-first-out allocation of packs and loose units over the batches
// of one SKU. Expired batches (expiry not after CalculationClock::now()) and
// empty ones are never used; the input is not changed. The result may fall
// short of the request: the caller compares packs * packSize + loose.
// A pack size below 1 counts as 1 (a pack of one unit).
QList<BatchSelectionResult> selectSmartBatches(const QList<Batch> &batches, qint64 packSize, qint64 looseWanted,
                                               qint64 packsWanted);
