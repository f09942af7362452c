#pragma once

#include "core/calculations/insertion_ordered_map.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <vector>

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

class PreparedBatches;

// A selection over prepared batches: the results as selectSmartBatches gives
// them and, for each, the position of the first batch with its inventory ID.
struct PreparedSelection {
    QList<BatchSelectionResult> results;
    QList<qsizetype> positions;

    void append(PreparedSelection &&other);
};

// selectSmartBatches over prepared batches; the batches flagged in leftOut
// (one flag per position, or none at all) take no part.
PreparedSelection selectPreparedBatches(const PreparedBatches &batches, qint64 packSize, qint64 looseWanted,
                                        qint64 packsWanted, const std::vector<bool> &leftOut = {});

// Batches made ready for many allocations: the expiry of each batch as a
// number, the expiry order and the lookup by inventory ID are worked out
// once, so an allocation is a few passes over plain numbers. Immutable.
class PreparedBatches {
public:
    PreparedBatches() = default;
    explicit PreparedBatches(QList<Batch> batches);

    const QList<Batch> &batches() const { return m_batches; }
    qsizetype size() const { return m_batches.size(); }
    // Position of the first batch with this inventory ID; -1 when none.
    qsizetype indexOf(const QString &inventoryID) const;
    // One flag per position: set for the batches whose inventory ID is one of ids.
    std::vector<bool> markedByInventoryID(const QStringList &ids) const;

private:
    friend PreparedSelection selectPreparedBatches(const PreparedBatches &, qint64, qint64, qint64,
                                                   const std::vector<bool> &);
    enum class Keys { WallClock, Instant };
    PreparedBatches(QList<Batch> batches, Keys keys);
    // In m_byInventoryID, the first entry with this ID; the end when none.
    std::vector<qsizetype>::const_iterator firstWithInventoryID(const QString &inventoryID) const;

    QList<Batch> m_batches;
    Keys m_keys = Keys::WallClock;
    // Expiry of each batch: local wall-clock milliseconds counted from day
    // numbers when every expiry is a local time, else milliseconds since the
    // epoch; the lowest value for an invalid expiry.
    std::vector<qint64> m_expiryKey;
    // Positions, earliest expiry first; equal expiries keep their input order.
    std::vector<qsizetype> m_byExpiry;
    // Positions ordered by inventory ID, then position.
    std::vector<qsizetype> m_byInventoryID;
    // Position of the first batch with the same inventory ID as each batch.
    std::vector<qsizetype> m_first;
};
