#pragma once

#include "core/calculations/common_batching_logic.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

class SalesTabBase;
struct SalesGridData;
struct SalesMultipleBatchGridData;
struct SalesInventoryItemData;

// Spreads a bill row's packs and loose units over the SKU's batches: first
// the batches the clerk chose for that SKU in the tab, then first expiry first
// out, breaking packs where loose stock runs short. Keeps no state of its own;
// works on the tab and row it is given (the row keeps its batches converted
// for the allocation until they change).
class SmartBatchingSystem {
public:
    static SmartBatchingSystem &instance();

    // Shortfall in units: 0 when allocated, otherwise the units still missing.
    qint64 handleQuantityChange(SalesTabBase &tab, SalesGridData &row, qint64 bulk, qint64 loose);
    bool handleSingleBatchChange(SalesTabBase &tab, SalesGridData &row, const QString &inventoryID);
    bool handleMultiBatchQuantityChange(SalesTabBase &tab, SalesGridData &row,
                                        std::shared_ptr<SalesMultipleBatchGridData> batchRow, qint64 bulk,
                                        qint64 loose);
    bool handleMultiBatchChange(SalesTabBase &tab, SalesGridData &row,
                                std::shared_ptr<SalesMultipleBatchGridData> batchRow, const QString &inventoryID);
    // True when bulk * pack + loose units were allocated and the batch rows rebuilt.
    bool runUserPreferencesFirstApproach(SalesTabBase &tab, SalesGridData &row, qint64 bulk, qint64 loose);

    void storeUserPreference(SalesTabBase &tab, const QString &skuID, const QString &inventoryID,
                             const QString &batchNo, qint64 bulk, qint64 loose);
    void storeUserPreferenceRespectingCurrentQuantity(SalesTabBase &tab, const QString &skuID,
                                                      const QString &inventoryID,
                                                      const QList<SalesInventoryItemData> &inventory,
                                                      const SalesGridData &row,
                                                      std::optional<qint64> specificBulk = std::nullopt,
                                                      std::optional<qint64> specificLoose = std::nullopt);
    void storeUserPreferenceWithMaxAvailable(SalesTabBase &tab, const QString &skuID, const QString &inventoryID,
                                             const QList<SalesInventoryItemData> &inventory);
    void clearUserPreference(SalesTabBase &tab, const QString &skuID, const QString &inventoryID);
    void markUserMadeChanges(SalesTabBase &tab, const QString &skuID);
    bool hasUserMadeChanges(const SalesTabBase &tab, const QString &skuID) const;

    // Building blocks, open for the tests.
    // Pack size used by the allocation: a pack text whose size rounds below 1
    // counts as a pack of one unit.
    static qint64 packSizeOf(const SalesGridData &row);
    static QList<Batch> convertInventoryToBatches(const QList<SalesInventoryItemData> &inventory);
    // Expiry of a batch from its "dd/MM/yyyy" (or ISO, or yyyy-MM-dd) text;
    // 1 January 2100 when empty or unreadable.
    static QDateTime parseExpiryDate(const QString &text);
    // Units taken from one preferred batch: the least of the preferred,
    // available and required units, as whole packs and loose units.
    struct Allocation {
        qint64 bulk = 0;
        qint64 loose = 0;
    };
    static Allocation calculateBreakAndAllocate(qint64 preferredBulk, qint64 preferredLoose, qint64 availableBulk,
                                                qint64 availableLoose, qint64 requiredBulk, qint64 requiredLoose,
                                                qint64 packSize);
    static void createChildRowsFromResults(SalesGridData &row, const QList<BatchSelectionResult> &results);
    static bool isInventoryAlreadyUsed(const SalesGridData &row, const QString &inventoryID);

private:
    SmartBatchingSystem() = default;
    static void createChildRows(SalesGridData &row, const PreparedSelection &selection);
};
