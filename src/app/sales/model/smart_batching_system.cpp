/*
 * Covers a row's need in units from its sellable batches and turns the outcome into the row's
 * batch rows. The handlers for a batch choice or a batch-row quantity first update the preferences
 * in the tab, since runUserPreferencesFirstApproach reads them from there. That run takes the
 * preferred batches, fills the rest from the others and, if the total still falls short, starts
 * again on all batches without preferences. Positions in the row's prepared batches link each
 * result to its stock record. The run rebuilds the batch rows only when the need is covered in
 * full.
 */
#include "sales/model/smart_batching_system.h"

#include "core/logging/logger.h"
#include "core/utils/rounding.h"
#include "sales/controllers/common_sales_controller.h"
#include "sales/model/sales_grid_data.h"
#include "sales/model/sales_tab_base.h"

#include <QStringList>
#include <algorithm>
#include <exception>

namespace {

const QString kTag = QStringLiteral("SMART_BATCHING: ");

void log(const QString &message)
{
    Logger::writeLog(kTag + message);
}

QString n(qint64 value)
{
    return QString::number(value);
}

qint64 wholeOf(const QString &text)
{
    return CommonSalesController::convertToInt(text);
}

// At most this many entries of a list of batches or results are logged one
// by one; the rest are counted in one line. Large SKUs would otherwise write
// thousands of lines per edit and crowd everything else out of the log.
constexpr qsizetype kListedEntries = 10;

// The line callback runs only for the entries that are listed, so no text is built for the others.
// With 25 results ten lines are written, then one saying 15 more are not listed.
template <typename Item, typename Line>
void logEach(const QList<Item> &items, Line line, const QString &what)
{
    for (qsizetype i = 0; i < items.size() && i < kListedEntries; ++i)
        log(line(items[i]));
    if (items.size() > kListedEntries)
        log(n(items.size() - kListedEntries) + QStringLiteral(" more ") + what + QStringLiteral(" not listed"));
}

QString resultLine(const QString &what, const BatchSelectionResult &r)
{
    return what + QStringLiteral(" result InventoryID ") + r.inventoryId + QStringLiteral(", Batch ") + r.batchNo
        + QStringLiteral(": ") + n(r.quantity) + QStringLiteral(" bulk, ") + n(r.quantityLoose)
        + QStringLiteral(" loose");
}

// Brings packs and loose units to one measure, so allocations can be compared whatever packs were
// broken: with a pack of 10, results of 2 bulk 5 loose and 0 bulk 7 loose make 32 units.
qint64 unitsOf(const QList<BatchSelectionResult> &results, qint64 packSize)
{
    qint64 units = 0;
    for (const BatchSelectionResult &r : results)
        units += packSize * r.quantity + r.quantityLoose;
    return units;
}

const SalesInventoryItemData *findByInventoryID(const QList<SalesInventoryItemData> &inventory, const QString &id)
{
    for (const SalesInventoryItemData &item : inventory) {
        if (item.inventoryID == id)
            return &item;
    }
    return nullptr;
}

// previousBatchNo holds a batch number while preferences are keyed by inventory ID; this lookup
// leads from one to the other. If a number occurs twice, the first entry in list order counts.
const SalesInventoryItemData *findByBatchNo(const QList<SalesInventoryItemData> &inventory, const QString &batchNo)
{
    for (const SalesInventoryItemData &item : inventory) {
        if (item.batchNo == batchNo)
            return &item;
    }
    return nullptr;
}

// Returns a reference into the tab's map or to one shared empty object, which is static so that it
// outlives the call. Looking up with constFind adds no entry for a SKU without preferences.
const SkuBatchPreferences &preferencesOf(const SalesTabBase &tab, const QString &skuID)
{
    static const SkuBatchPreferences none;
    const auto it = tab.userBatchPreferences.constFind(skuID);
    return it != tab.userBatchPreferences.cend() ? it.value() : none;
}

// Phase 1: the clerk's batches in the order first stored, whatever their
// expiry, each limited by its stock and by what the row still needs.
PreparedSelection allocateUserPreferenceBatches(const SkuBatchPreferences &preferences,
                                                const PreparedBatches &prepared, qint64 packSize,
                                                qint64 &remainingBulk, qint64 &remainingLoose)
{
    PreparedSelection chosen;
    for (const QString &inventoryID : preferences.keys()) {
        const BatchPreference &pref = *preferences.find(inventoryID);
        log(QStringLiteral("Checking user preference InventoryID ") + inventoryID + QStringLiteral(", Batch ")
            + pref.batchNo + QStringLiteral(": ") + n(pref.specificBulk) + QStringLiteral(" bulk, ")
            + n(pref.specificLoose) + QStringLiteral(" loose"));
        // The position is also the index in the row's sellableBatches; it is recorded beside the
        // result so that createChildRows need not search again.
        const qsizetype position = prepared.indexOf(inventoryID);
        if (position < 0) {
            log(QStringLiteral("Preferred InventoryID ") + inventoryID + QStringLiteral(" not among sellable batches"));
            continue;
        }
        // 0 and 0 is the clerk's refusal of a batch: it gives nothing here, and phase 2 leaves the
        // batch out as well.
        if (pref.specificBulk == 0 && pref.specificLoose == 0) {
            log(QStringLiteral("User preference for InventoryID ") + inventoryID
                + QStringLiteral(" is 0, skipping this batch"));
            continue;
        }
        const Batch &batch = prepared.batches()[position];
        const SmartBatchingSystem::Allocation given = SmartBatchingSystem::calculateBreakAndAllocate(
            pref.specificBulk, pref.specificLoose, batch.quantityBulk, batch.quantityLoose, remainingBulk,
            remainingLoose, packSize);
        // Nothing was given because the batch has no stock or the need is already met; once the
        // need is 0, the remaining preferences all end here.
        if (given.bulk == 0 && given.loose == 0)
            continue;
        chosen.results.append(BatchSelectionResult{inventoryID, batch.batchNo, given.bulk, given.loose});
        chosen.positions.append(position);

        // The rest is worked out in units and split again, because what was given need not match
        // the packs and loose units asked for. With a pack of 10 and 3 bulk 0 loose needed, giving
        // 1 bulk 8 loose leaves 30 - 18 = 12 units, so 1 bulk 2 loose.
        const qint64 remaining = remainingLoose + packSize * remainingBulk - given.loose - packSize * given.bulk;
        if (packSize < 1) {
            remainingBulk = 0;
            remainingLoose = remaining;
        } else {
            remainingBulk = remaining / packSize;
            remainingLoose = remaining % packSize;
        }
        log(QStringLiteral("Allocated user preference InventoryID ") + inventoryID + QStringLiteral(", Batch ")
            + batch.batchNo + QStringLiteral(": ") + n(given.bulk) + QStringLiteral(" bulk, ") + n(given.loose)
            + QStringLiteral(" loose | Remaining: ") + n(remainingBulk) + QStringLiteral(" bulk, ")
            + n(remainingLoose) + QStringLiteral(" loose"));
    }
    return chosen;
}

} // namespace

SmartBatchingSystem &SmartBatchingSystem::instance()
{
    static SmartBatchingSystem _instance;
    return _instance;
}

qint64 SmartBatchingSystem::packSizeOf(const SalesGridData &row)
{
    return std::max<qint64>(CommonSalesController::getPackIntValue(row.pack), 1);
}

QDateTime SmartBatchingSystem::parseExpiryDate(const QString &text)
{
    return SalesInventoryItemData::parseExpiryDate(text);
}

// Keeps the order and the count of the inventory, one batch per item, so an index means the same
// item in both lists.
QList<Batch> SmartBatchingSystem::convertInventoryToBatches(const QList<SalesInventoryItemData> &inventory)
{
    QList<Batch> batches;
    batches.reserve(inventory.size());
    for (const SalesInventoryItemData &item : inventory)
        batches.append(item.toBatch());
    return batches;
}

// All amounts become units first, so a pack may be broken to serve a loose need. With a pack of
// 10, preferred 2 bulk 5 loose (25), available 1 bulk 8 loose (18) and required 3 bulk (30) give
// 18 units, returned as 1 bulk 8 loose.
SmartBatchingSystem::Allocation SmartBatchingSystem::calculateBreakAndAllocate(
    qint64 preferredBulk, qint64 preferredLoose, qint64 availableBulk, qint64 availableLoose, qint64 requiredBulk,
    qint64 requiredLoose, qint64 packSize)
{
    const qint64 preferred = packSize * preferredBulk + preferredLoose;
    const qint64 available = availableLoose + availableBulk * packSize;
    const qint64 required = requiredLoose + requiredBulk * packSize;
    if (preferred < 1 || available < 1 || required < 1)
        return {};
    const qint64 take = std::min({preferred, available, required});
    // Direct callers may pass a pack size of 0; packs then count for nothing, the result is all
    // loose and the division below is not reached.
    if (packSize < 1)
        return {0, take};
    return {take / packSize, take % packSize};
}

// Reads the tab's preferences without changing them, so a fallback that ignores them leaves them
// in force for the next run. A need of 0 units counts as success and clears the batch rows, since
// 0 allocated covers 0 required.
bool SmartBatchingSystem::runUserPreferencesFirstApproach(SalesTabBase &tab, SalesGridData &row, qint64 bulk,
                                                          qint64 loose)
{
    log(QStringLiteral("Running User Preferences First approach for ") + n(bulk) + QStringLiteral(" bulk, ")
        + n(loose) + QStringLiteral(" loose"));
    const SkuBatchPreferences &preferences = preferencesOf(tab, row.skuID);
    log(QStringLiteral("User preferences for SKU ") + row.skuID + QStringLiteral(": ") + n(preferences.size()));

    // Converted once per change of the row's batches, in their order, so a
    // position stands for the same batch in both.
    const std::shared_ptr<const PreparedBatches> prepared = row.sellableBatches.prepared();
    const QList<Batch> &batches = prepared->batches();
    logEach(
        batches,
        [](const Batch &b) {
            return QStringLiteral("InventoryID ") + b.inventoryID + QStringLiteral(", Batch ") + b.batchNo
                + QStringLiteral(": qty=") + n(b.quantityBulk) + QStringLiteral(", loose=") + n(b.quantityLoose)
                + QStringLiteral(", expiry=") + b.expiryDateTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        },
        QStringLiteral("batches"));
    const qint64 packSize = packSizeOf(row);

    // Phase 1: the clerk's batches, whatever their expiry.
    qint64 remainingBulk = bulk;
    qint64 remainingLoose = loose;
    PreparedSelection chosen =
        allocateUserPreferenceBatches(preferences, *prepared, packSize, remainingBulk, remainingLoose);

    // Phase 2: the rest first expiry first out, leaving out the batches used
    // above and those the clerk refused (0 and 0).
    if (remainingBulk > 0 || remainingLoose > 0) {
        // A batch used in phase 1 is left out even if it has stock left, because the clerk's
        // figure is its limit. A preferred batch that gave nothing although its preference was
        // above 0 stays a candidate.
        QStringList excluded;
        for (const BatchSelectionResult &r : chosen.results)
            excluded.append(r.inventoryId);
        for (const QString &id : preferences.keys()) {
            const BatchPreference &pref = *preferences.find(id);
            if (pref.specificBulk == 0 && pref.specificLoose == 0)
                excluded.append(id);
        }
        log(QStringLiteral("Excluded InventoryIDs: ") + excluded.join(QStringLiteral(", ")));
        const std::vector<bool> leftOut = prepared->markedByInventoryID(excluded);
        qsizetype others = 0;
        for (qsizetype i = 0; i < batches.size(); ++i) {
            if (leftOut[static_cast<size_t>(i)])
                continue;
            if (++others <= kListedEntries)
                log(QStringLiteral("Systematic candidate InventoryID ") + batches[i].inventoryID
                    + QStringLiteral(", Batch ") + batches[i].batchNo);
        }
        if (others > kListedEntries)
            log(n(others - kListedEntries) + QStringLiteral(" more systematic candidates not listed"));
        if (others > 0) {
            log(QStringLiteral("Running systematic batching for remaining ") + n(remainingBulk)
                + QStringLiteral(" bulk, ") + n(remainingLoose) + QStringLiteral(" loose and pack ") + n(packSize));
            // selectPreparedBatches takes loose before bulk, the reverse of the methods in this
            // class; swapping the two would still compile.
            PreparedSelection systematic =
                selectPreparedBatches(*prepared, packSize, remainingLoose, remainingBulk, leftOut);
            logEach(
                systematic.results, [](const BatchSelectionResult &r) { return resultLine(QStringLiteral("Systematic"), r); },
                QStringLiteral("systematic results"));
            chosen.append(std::move(systematic));
        }
    }

    // Compared in units, not packs with packs and loose with loose, as broken packs shift amounts
    // between the two: with a pack of 10, 25 units may come as 1 bulk 8 loose plus 0 bulk 7 loose.
    const qint64 required = loose + bulk * packSize;
    const qint64 allocated = unitsOf(chosen.results, packSize);
    log(QStringLiteral("Tablet comparison - Required: ") + n(required) + QStringLiteral(" tablets, Allocated: ")
        + n(allocated) + QStringLiteral(" tablets"));
    if (allocated >= required) {
        createChildRows(row, chosen);
        log(QStringLiteral("Successfully allocated using User Preferences First approach"));
        return true;
    }

    log(QStringLiteral("User preferences insufficient, trying fallback systematic batching on ALL batches"));
    // Starts again from the full need with no batch left out. Take a pack of 10, 5 bulk needed and
    // a single batch of 5 packs preferred for 2: phase 1 gives 20 units, phase 2 has no other
    // batch, and this try can draw all 50 from that one batch.
    const PreparedSelection fallback = selectPreparedBatches(*prepared, packSize, loose, bulk);
    logEach(
        fallback.results, [](const BatchSelectionResult &r) { return resultLine(QStringLiteral("Fallback"), r); },
        QStringLiteral("fallback results"));
    const qint64 fallbackUnits = unitsOf(fallback.results, packSize);
    log(QStringLiteral("Fallback allocated ") + n(fallbackUnits) + QStringLiteral(" of ") + n(required)
        + QStringLiteral(" tablets"));
    // Leaving here keeps the row's earlier batch rows in place; handleQuantityChange counts them
    // when it works out the shortfall.
    if (fallbackUnits < required) {
        log(QStringLiteral("Even fallback systematic batching failed - insufficient inventory for bulk ") + n(bulk)
            + QStringLiteral(", loose ") + n(loose));
        return false;
    }
    createChildRows(row, fallback);
    log(QStringLiteral("Fallback systematic batching successful - ignoring user preferences"));
    return true;
}

// Looks up the positions that a plain list of results lacks, then joins the path of the
// allocation. An unknown ID gets a negative position, and createChildRows drops that result.
void SmartBatchingSystem::createChildRowsFromResults(SalesGridData &row, const QList<BatchSelectionResult> &results)
{
    const std::shared_ptr<const PreparedBatches> prepared = row.sellableBatches.prepared();
    PreparedSelection selection;
    selection.results = results;
    selection.positions.reserve(results.size());
    for (const BatchSelectionResult &r : results)
        selection.positions.append(prepared->indexOf(r.inventoryId));
    createChildRows(row, selection);
}

// Entry i of results belongs to entry i of positions, and the positions must come from the row's
// present sellableBatches, or a batch row would get another batch's expiry and MRP. The old batch
// rows are replaced as a whole, not merged.
void SmartBatchingSystem::createChildRows(SalesGridData &row, const PreparedSelection &selection)
{
    // Batches of a SKU mostly share their MRP; its text is made once for a run.
    double lastMrp = 0.0;
    QString lastMrpText;
    auto mrpText = [&](double mrp) {
        // The null test makes the first call produce a text even for an MRP of 0.0, which equals
        // the starting value of lastMrp.
        if (lastMrpText.isNull() || mrp != lastMrp) {
            lastMrp = mrp;
            lastMrpText = Rounding::toFixed(mrp, 2);
        }
        return lastMrpText;
    };

    row.multipleBatches.clear();
    row.multipleBatches.reserve(selection.results.size());
    for (qsizetype i = 0; i < selection.results.size(); ++i) {
        const BatchSelectionResult &r = selection.results[i];
        if (r.quantity <= 0 && r.quantityLoose <= 0)
            continue;
        const qsizetype position = selection.positions[i];
        if (position < 0) {
            log(QStringLiteral("InventoryID ") + r.inventoryId + QStringLiteral(" of a result not found, row dropped"));
            continue;
        }
        const SalesInventoryItemData &batch = row.sellableBatches[position];
        auto child = std::make_shared<SalesMultipleBatchGridData>();
        child->batchNo = r.batchNo;
        child->expiry = batch.expiry;
        child->originalExpiryDate = batch.originalExpiryDate;
        child->quantityBulk = n(r.quantity);
        child->quantityLoose = n(r.quantityLoose);
        child->mrp = mrpText(batch.mrp);
        child->gst = row.selectedItem.gst;
        // The stock record goes along because a later edit of this batch row reads its inventory
        // ID to store a preference, and isInventoryAlreadyUsed compares it.
        child->batchInventory = batch;
        row.multipleBatches.append(std::move(child));
    }
    row.hasMultipleBatches = row.multipleBatches.size() > 1;
    log(QStringLiteral("Created ") + n(row.multipleBatches.size()) + QStringLiteral(" child rows"));
}

// Looks at every batch row of the row, including the one being edited, so choosing a batch row's
// present batch again also counts as used.
bool SmartBatchingSystem::isInventoryAlreadyUsed(const SalesGridData &row, const QString &inventoryID)
{
    return std::any_of(row.multipleBatches.cbegin(), row.multipleBatches.cend(), [&inventoryID](const auto &b) {
        return !b->batchInventory.inventoryID.isEmpty() && b->batchInventory.inventoryID == inventoryID;
    });
}

qint64 SmartBatchingSystem::handleQuantityChange(SalesTabBase &tab, SalesGridData &row, qint64 bulk, qint64 loose)
{
    log(QStringLiteral("===== STARTING QUANTITY CHANGE ====="));
    qint64 shortfall = 0;
    if (!runUserPreferencesFirstApproach(tab, row, bulk, loose)) {
        const qint64 packSize = packSizeOf(row);
        qint64 current = 0;
        for (const auto &b : row.multipleBatches)
            current += packSize * wholeOf(b->quantityBulk) + wholeOf(b->quantityLoose);
        const qint64 required = loose + bulk * packSize;
        shortfall = required - current;
        // The rows of an earlier allocation may cover more than the stock now
        // offers; a failed allocation is never reported as covered.
        if (shortfall <= 0) {
            // With 50 units needed, old rows covering 60 give -10; if the stock can now supply 35,
            // the shortfall becomes 15. The lower bound of 1 keeps a failed allocation apart from
            // 0, which means allocated.
            const PreparedSelection possible =
                selectPreparedBatches(*row.sellableBatches.prepared(), packSize, loose, bulk);
            shortfall = std::max<qint64>(1, required - unitsOf(possible.results, packSize));
        }
        log(QStringLiteral("Insufficient inventory - remaining: ") + n(shortfall) + QStringLiteral(" tablets"));
    }
    log(QStringLiteral("===== ENDING QUANTITY CHANGE ====="));
    return shortfall;
}

// Takes one of two paths: with a quantity in the row the choice is stored and the allocation run;
// without one, the batch details are only copied into the row and the batch's full stock is stored
// as the preference.
bool SmartBatchingSystem::handleSingleBatchChange(SalesTabBase &tab, SalesGridData &row, const QString &inventoryID)
{
    log(QStringLiteral("===== STARTING SINGLE BATCH CHANGE ====="));
    auto finish = [](bool result) {
        log(QStringLiteral("===== ENDING SINGLE BATCH CHANGE ====="));
        return result;
    };

    // The preference of the batch being replaced must go, or phase 1 would go on taking from it.
    // Choosing the same batch again keeps it.
    if (!row.previousBatchNo.isEmpty()) {
        const SalesInventoryItemData *old = findByBatchNo(row.sellableBatches, row.previousBatchNo);
        const QString oldID = old ? old->inventoryID : QString();
        if (!oldID.isEmpty() && oldID != inventoryID)
            clearUserPreference(tab, row.skuID, oldID);
    }
    // Saves the number now in the row for the next change; this has to follow the lookup above,
    // which needs the older value.
    row.previousBatchNo = row.batchNo;

    const qsizetype position = row.sellableBatches.prepared()->indexOf(inventoryID);
    if (position < 0) {
        log(QStringLiteral("Inventory ID ") + inventoryID + QStringLiteral(" not found in inventory"));
        return finish(false);
    }
    const SalesInventoryItemData &batch = row.sellableBatches[position];

    const qint64 bulk = wholeOf(row.quantityBulk);
    const qint64 loose = wholeOf(row.quantityLoose);
    if (bulk != 0 || loose != 0) {
        storeUserPreferenceRespectingCurrentQuantity(tab, row.skuID, inventoryID, row.sellableBatches, row);
        markUserMadeChanges(tab, row.skuID);
        return finish(runUserPreferencesFirstApproach(tab, row, bulk, loose));
    }

    log(QStringLiteral("No quantities entered, just updating batch information"));
    row.batchNo = batch.batchNo;
    row.expiry = batch.expiry;
    row.originalExpiryDate = batch.originalExpiryDate;
    row.mrp = Rounding::toFixed(batch.mrp, 2);
    if (!row.multipleBatches.isEmpty()) {
        const auto &first = row.multipleBatches.first();
        first->batchNo = batch.batchNo;
        first->expiry = batch.expiry;
        first->mrp = Rounding::toFixed(batch.mrp, 2);
    }
    // With no quantity to go by, the batch's whole sellable stock is stored, so a quantity entered
    // later draws on this batch up to that limit.
    storeUserPreferenceWithMaxAvailable(tab, row.skuID, inventoryID, row.sellableBatches);
    markUserMadeChanges(tab, row.skuID);
    return finish(true);
}

// batchRow is held by value, so the object outlives the clearing of multipleBatches even when it
// was one of those rows.
bool SmartBatchingSystem::handleMultiBatchQuantityChange(SalesTabBase &tab, SalesGridData &row,
                                                         std::shared_ptr<SalesMultipleBatchGridData> batchRow,
                                                         qint64 bulk, qint64 loose)
{
    log(QStringLiteral("===== STARTING MULTI-BATCH QUANTITY CHANGE ====="));
    if (batchRow && !batchRow->batchInventory.inventoryID.isEmpty()) {
        // Stored as typed; phase 1 limits it to the stock and to the need.
        storeUserPreference(tab, row.skuID, batchRow->batchInventory.inventoryID, batchRow->batchNo, bulk, loose);
    }
    markUserMadeChanges(tab, row.skuID);
    // The old rows go before the run, so a failed run leaves the row with none, whereas
    // handleQuantityChange keeps them.
    row.multipleBatches.clear();

    bool result = false;
    try {
        // The need is the whole row's quantity, not the figure typed for this batch: with 5 packs
        // on the row and 2 typed here, the other 3 are sought in other batches first.
        result = runUserPreferencesFirstApproach(tab, row, wholeOf(row.quantityBulk), wholeOf(row.quantityLoose));
    } catch (const std::exception &e) {
        log(QStringLiteral("Error in User Preferences First approach: ") + QString::fromUtf8(e.what()));
        result = false;
    }
    log(QStringLiteral("===== ENDING MULTI-BATCH QUANTITY CHANGE ====="));
    return result;
}

bool SmartBatchingSystem::handleMultiBatchChange(SalesTabBase &tab, SalesGridData &row,
                                                 std::shared_ptr<SalesMultipleBatchGridData> batchRow,
                                                 const QString &inventoryID)
{
    log(QStringLiteral("===== STARTING MULTI-BATCH CHANGE ====="));
    auto finish = [](bool result) {
        log(QStringLiteral("===== ENDING MULTI-BATCH CHANGE ====="));
        return result;
    };
    if (!batchRow)
        return finish(false);

    QString oldID;
    if (!batchRow->previousBatchNo.isEmpty()) {
        if (const SalesInventoryItemData *old = findByBatchNo(row.sellableBatches, batchRow->previousBatchNo))
            oldID = old->inventoryID;
    }
    // Tested before the old preference is cleared, so a choice turned down here leaves the
    // preferences as they were.
    if (isInventoryAlreadyUsed(row, inventoryID)) {
        log(QStringLiteral("Inventory ID ") + inventoryID + QStringLiteral(" already used in another row"));
        return finish(false);
    }
    if (!oldID.isEmpty() && oldID != inventoryID)
        clearUserPreference(tab, row.skuID, oldID);

    const qsizetype position = row.sellableBatches.prepared()->indexOf(inventoryID);
    if (position < 0) {
        log(QStringLiteral("Inventory ID ") + inventoryID + QStringLiteral(" not found in inventory"));
        return finish(false);
    }
    batchRow->previousBatchNo = batchRow->batchNo;
    batchRow->batchNo = row.sellableBatches[position].batchNo;

    storeUserPreferenceRespectingCurrentQuantity(tab, row.skuID, inventoryID, row.sellableBatches, row,
                                                 wholeOf(batchRow->quantityBulk), wholeOf(batchRow->quantityLoose));
    markUserMadeChanges(tab, row.skuID);
    return finish(runUserPreferencesFirstApproach(tab, row, wholeOf(row.quantityBulk), wholeOf(row.quantityLoose)));
}

void SmartBatchingSystem::storeUserPreference(SalesTabBase &tab, const QString &skuID, const QString &inventoryID,
                                              const QString &batchNo, qint64 bulk, qint64 loose)
{
    tab.userBatchPreferences[skuID].insert(inventoryID, BatchPreference{batchNo, bulk, loose});
    log(QStringLiteral("Stored preference for SKU ") + skuID + QStringLiteral(", InventoryID ") + inventoryID
        + QStringLiteral(", Batch ") + batchNo + QStringLiteral(": ") + n(bulk) + QStringLiteral(" bulk, ") + n(loose)
        + QStringLiteral(" loose"));
}

// Packs and loose units are limited separately by the batch's sellable stock: 5 bulk 0 loose for a
// batch of 3 bulk 4 loose is stored as 3 bulk 0 loose. Quantities passed in take precedence over
// the row's own; when neither packs nor loose units are above 0, the whole sellable stock is
// stored.
void SmartBatchingSystem::storeUserPreferenceRespectingCurrentQuantity(
    SalesTabBase &tab, const QString &skuID, const QString &inventoryID, const QList<SalesInventoryItemData> &inventory,
    const SalesGridData &row, std::optional<qint64> specificBulk, std::optional<qint64> specificLoose)
{
    const SalesInventoryItemData *found = findByInventoryID(inventory, inventoryID);
    if (!found) {
        log(QStringLiteral("InventoryID ") + inventoryID + QStringLiteral(" not found in inventory, storing 0 preference"));
        storeUserPreference(tab, skuID, inventoryID, QString(), 0, 0);
        return;
    }
    const SalesInventoryItemData &batch = *found;
    const qint64 bulk = specificBulk.value_or(wholeOf(row.quantityBulk));
    const qint64 loose = specificLoose.value_or(wholeOf(row.quantityLoose));
    if (bulk > 0 || loose > 0) {
        storeUserPreference(tab, skuID, inventoryID, batch.batchNo, std::min(bulk, batch.sellableBulk),
                            std::min(loose, batch.sellableLoose));
    } else {
        storeUserPreference(tab, skuID, inventoryID, batch.batchNo, batch.sellableBulk, batch.sellableLoose);
    }
}

void SmartBatchingSystem::storeUserPreferenceWithMaxAvailable(SalesTabBase &tab, const QString &skuID,
                                                              const QString &inventoryID,
                                                              const QList<SalesInventoryItemData> &inventory)
{
    const SalesInventoryItemData *found = findByInventoryID(inventory, inventoryID);
    if (!found) {
        storeUserPreference(tab, skuID, inventoryID, QString(), 0, 0);
        return;
    }
    const SalesInventoryItemData &batch = *found;
    storeUserPreference(tab, skuID, inventoryID, batch.batchNo, batch.sellableBulk, batch.sellableLoose);
}

// Removes one batch only; the SKU's entry and its mark in hasUserMadeChanges stay. A SKU without
// preferences is no error.
void SmartBatchingSystem::clearUserPreference(SalesTabBase &tab, const QString &skuID, const QString &inventoryID)
{
    auto it = tab.userBatchPreferences.find(skuID);
    if (it != tab.userBatchPreferences.end())
        it->remove(inventoryID);
    log(QStringLiteral("Cleared preference for SKU ") + skuID + QStringLiteral(", InventoryID ") + inventoryID);
}

// The mark is kept per SKU in the tab; nothing in this class takes it back or lets it steer the
// allocation.
void SmartBatchingSystem::markUserMadeChanges(SalesTabBase &tab, const QString &skuID)
{
    tab.hasUserMadeChanges.insert(skuID, true);
}

bool SmartBatchingSystem::hasUserMadeChanges(const SalesTabBase &tab, const QString &skuID) const
{
    return tab.hasUserMadeChanges.value(skuID, false);
}
