/*
 * Splits the quantity of a sales row over the stock batches of its SKU and writes the split as
 * child rows. Edits arrive through the handle methods. When the clerk picks a batch or changes a
 * child row, the choice is first stored in the tab as a preference, by SKU and inventory ID,
 * because the allocation reads it from there. The allocation fills from preferred batches, tops up
 * from the others and, if that falls short, starts again without preferences. Sums are compared in
 * loose units. A stored preference of 0 bulk and 0 loose means the batch is refused, which differs
 * from having no preference.
 */
#include "core/calculations/smart_batching_system.h"

#include "core/calculations/number_text.h"
#include "core/logging/logger.h"
#include "core/utils/rounding.h"
#include "sales/controllers/common_sales_controller.h"
#include "sales/model/sales_grid_data.h"
#include "sales/model/sales_tab_base.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QTimeZone>
#include <algorithm>
#include <cstdlib>
#include <exception>

namespace {

const QString kTag = QStringLiteral("SMART_BATCHING: ");
const QString kSalesTag = QStringLiteral("SALES      | ");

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

// Local midnight of a day. Making a local date-time asks the system for the
// zone's offset, which is slow where the zone is read from disk each time;
// batches of a SKU share few distinct expiry days, so each is made once.
QDateTime localMidnight(const QDate &day)
{
    // One cache per thread, so no lock is needed. It is emptied when it reaches 4096 days, which
    // bounds its memory at the price of making the dates again.
    thread_local QHash<qint64, QDateTime> cache;
    const qint64 key = day.toJulianDay();
    if (const auto it = cache.constFind(key); it != cache.cend())
        return it.value();
    if (cache.size() >= 4096)
        cache.clear();
    return cache.insert(key, QDateTime(day, QTime(0, 0))).value();
}

// Stands in for an expiry that is empty or unreadable, so that such a batch counts as expiring
// later than one dated before 2100 and does not push ahead of it.
QDateTime farFuture()
{
    return localMidnight(QDate(2100, 1, 1));
}

// At most this many entries of a list of batches or results are logged one
// by one; the rest are counted in one line. Large SKUs would otherwise write
// thousands of lines per edit and crowd everything else out of the log.
constexpr qsizetype kListedEntries = 10;

// Calls line only for the entries it lists: 25 batches give 10 lines and then "15 more batches not
// listed".
template <typename Item, typename Line>
void logEach(const QList<Item> &items, Line line, const QString &what)
{
    for (qsizetype i = 0; i < items.size() && i < kListedEntries; ++i)
        log(line(items[i]));
    if (items.size() > kListedEntries)
        log(n(items.size() - kListedEntries) + QStringLiteral(" more ") + what + QStringLiteral(" not listed"));
}

// Total in loose units, the measure in which results are compared with the need: with a pack of
// 10, results of 2 bulk 3 loose and 1 bulk 0 loose give 23 + 10 = 33.
qint64 unitsOf(const QList<BatchSelectionResult> &results, qint64 packSize)
{
    qint64 units = 0;
    for (const BatchSelectionResult &r : results)
        units += packSize * r.quantity + r.quantityLoose;
    return units;
}

// The pointer leads into the given list and holds only while that list is alive and unchanged. The
// first match wins, and nullptr means there is none.
const SalesInventoryItemData *findByInventoryID(const QList<SalesInventoryItemData> &inventory, const QString &id)
{
    for (const SalesInventoryItemData &item : inventory) {
        if (item.inventoryID == id)
            return &item;
    }
    return nullptr;
}

// Used to get from a remembered batch number back to an inventory ID. Where several items share a
// batch number, the first in the list is taken.
const SalesInventoryItemData *findByBatchNo(const QList<SalesInventoryItemData> &inventory, const QString &batchNo)
{
    for (const SalesInventoryItemData &item : inventory) {
        if (item.batchNo == batchNo)
            return &item;
    }
    return nullptr;
}

// Dates as the server and the sales records write them, read like an ISO 8601
// date or date-time ("2026-03-25", "20260325", "2026-03-25T10:00:00Z").
std::optional<QDateTime> parseIsoDate(const QString &text)
{
    // Groups 1 to 3 are the date, 4 to 6 the time, 7 the fraction of a second, 8 the whole zone
    // part, and 9 to 11 its sign, hours and minutes. Groups that did not take part read as empty,
    // and toInt turns them into 0, so a missing time becomes midnight.
    static const QRegularExpression iso(QStringLiteral(
        "^([+-]?\\d{4,6})-?(\\d\\d)-?(\\d\\d)(?:[ T](\\d\\d)(?::?(\\d\\d)(?::?(\\d\\d)(?:[.,](\\d+))?)?)?"
        "( ?[zZ]| ?([-+])(\\d\\d)(?::?(\\d\\d))?)?)?$"));
    const auto m = iso.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid())
        return std::nullopt;
    // Brought to exactly three digits, since QTime takes milliseconds: ".5" becomes 500 and
    // ".123456" becomes 123. Without the padding ".5" would be read as 5 ms.
    QString fraction = m.captured(7).left(3);
    while (!fraction.isEmpty() && fraction.size() < 3)
        fraction += QLatin1Char('0');
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), fraction.toInt());
    if (!time.isValid())
        return std::nullopt;
    // A text without a zone is taken as local time. Plain dates go through the cache of
    // localMidnight.
    if (m.captured(8).isEmpty())
        return time == QTime(0, 0) ? localMidnight(date) : QDateTime(date, time);
    // "Z" has no sign group and keeps the offset 0. "+05:30" gives 5 * 3600 + 30 * 60 = 19800
    // seconds, and "-05:30" the same below zero.
    int offset = 0;
    if (!m.captured(9).isEmpty()) {
        offset = (m.captured(10).toInt() * 3600 + m.captured(11).toInt() * 60) * (m.captured(9) == QLatin1String("-") ? -1 : 1);
    }
    // Converted to local time so that it stands beside the local dates of the other branches. The
    // calendar day can change: 20:00Z is 01:30 of the next day at +05:30.
    return QDateTime(date, time, QTimeZone(offset)).toLocalTime();
}

} // namespace

SmartBatchingSystem &SmartBatchingSystem::instance()
{
    static SmartBatchingSystem _instance;
    return _instance;
}

// At least 1, so that a pack without a usable size is handled as single units and the divisions by
// the pack size in the allocation cannot divide by zero.
qint64 SmartBatchingSystem::packSizeOf(const SalesGridData &row)
{
    return std::max<qint64>(CommonSalesController::getPackIntValue(row.pack), 1);
}

// Gives a date for every text: what cannot be read ends at farFuture instead of failing, so one
// bad expiry does not stop the allocation. ISO texts are tried first, then day/month/year, then
// year-month-day.
QDateTime SmartBatchingSystem::parseExpiryDate(const QString &text)
{
    if (text.isEmpty())
        return farFuture();

    // Every edit of a row reads the expiry of all its batches again; readable
    // texts are remembered. Unreadable ones are read (and logged) each time.
    thread_local QHash<QString, QDateTime> known;
    if (const auto it = known.constFind(text); it != known.cend())
        return it.value();
    // Keeps only dates that were really read. The far future fallbacks bypass it, which is why an
    // unreadable text is logged again on the next call.
    auto remember = [&text](const QDateTime &date) {
        if (known.size() >= 4096)
            known.clear();
        known.insert(text, date);
        return date;
    };

    // An ISO text holds no "/".
    if (!text.contains(QLatin1Char('/'))) {
        if (const auto iso = parseIsoDate(text))
            return remember(*iso);
    }

    auto fromParts = [&](const QString &yearText, const QString &monthText, const QString &dayText) {
        const auto year = NumberText::toWhole(yearText);
        const auto month = NumberText::toWhole(monthText);
        const auto day = NumberText::toWhole(dayText);
        // The limits come before the casts to int, so a very long number is turned away instead of
        // being cut down to some other valid-looking date. A day missing from the calendar, as in
        // "31/02/2026", leaves the date invalid too.
        const QDate date = year && month && day && std::abs(*year) < 1000000 && std::abs(*month) < 100
                && std::abs(*day) < 100
            ? QDate(static_cast<int>(*year), static_cast<int>(*month), static_cast<int>(*day))
            : QDate();
        if (!date.isValid()) {
            Logger::writeLog(kSalesTag + QStringLiteral(" Error parsing expiry date '") + text + QStringLiteral("': ")
                             + QStringLiteral("not a date"));
            return farFuture();
        }
        return remember(localMidnight(date));
    };

    if (text.contains(QLatin1Char('/'))) {
        const QStringList parts = text.split(QLatin1Char('/'));
        // Day first: "25/03/2026" passes 2026, 03 and 25. With other than three parts, as in
        // "03/2026", control falls through to the far future below.
        if (parts.size() == 3)
            return fromParts(parts[2], parts[1], parts[0]);
    } else if (text.size() == 10 && text.contains(QLatin1Char('-'))) {
        // Reached only after the ISO reading has failed. "2026-02-31" has the right shape but no
        // such day, and "25-12-2026" puts 2026 in the place of the day; both end in the "not a
        // date" message.
        const QStringList parts = text.split(QLatin1Char('-'));
        if (parts.size() == 3)
            return fromParts(parts[0], parts[1], parts[2]);
    }
    Logger::writeLog(kSalesTag + QStringLiteral(" Could not parse expiry date '") + text
                     + QStringLiteral("', using far future fallback"));
    return farFuture();
}

// Gives one batch per item, empty ones included, in the same order. The allocation relies on this:
// a position found in the inventory is used directly on the batches.
QList<Batch> SmartBatchingSystem::convertInventoryToBatches(const QList<SalesInventoryItemData> &inventory)
{
    QList<Batch> batches;
    batches.reserve(inventory.size());
    for (const SalesInventoryItemData &item : inventory) {
        // The allocation may take the available stock (the sellable stock,
        // raised again while a stored sale is edited).
        batches.append(Batch{item.inventoryID, item.batchNo, item.availableBulk, item.availableLoose,
                             parseExpiryDate(item.originalExpiryDate)});
    }
    return batches;
}

// Takes the smallest of wish, stock and need, all counted in loose units, and splits it into packs
// and rest. With a pack of 10, a wish of 1 bulk 5 loose (15), a stock of 2 bulk (20) and a need of
// 3 bulk 2 loose (32) give 15, so 1 bulk 5 loose. The 5 loose come from an opened pack, so the
// loose part may exceed the loose stock.
SmartBatchingSystem::Allocation SmartBatchingSystem::calculateBreakAndAllocate(
    qint64 preferredBulk, qint64 preferredLoose, qint64 availableBulk, qint64 availableLoose, qint64 requiredBulk,
    qint64 requiredLoose, qint64 packSize)
{
    const qint64 preferred = packSize * preferredBulk + preferredLoose;
    const qint64 available = availableLoose + availableBulk * packSize;
    const qint64 required = requiredLoose + requiredBulk * packSize;
    // Nothing is given when one of the three is zero or negative, so a negative quantity cannot
    // turn into a negative allocation.
    if (preferred < 1 || available < 1 || required < 1)
        return {};
    const qint64 take = std::min({preferred, available, required});
    // Without a pack size there is nothing to divide by, so the whole amount stays loose.
    if (packSize < 1)
        return {0, take};
    return {take / packSize, take % packSize};
}

SmartBatchingSystem::InventoryIndex
SmartBatchingSystem::indexByInventoryID(const QList<SalesInventoryItemData> &inventory)
{
    InventoryIndex index;
    index.reserve(inventory.size());
    // Runs backwards so that for a repeated inventory ID the first item is written last and wins,
    // the same one findByInventoryID returns.
    for (qsizetype i = inventory.size() - 1; i >= 0; --i)
        index[inventory[i].inventoryID] = i;
    return index;
}

// Serves the stored preferences of the row's SKU one after the other and lowers remainingBulk and
// remainingLoose by what each batch gives; the caller goes on with what is left. batches must have
// the order of the list that byInventoryID was made from.
QList<BatchSelectionResult> SmartBatchingSystem::allocateUserPreferenceBatches(
    SalesTabBase &tab, const SalesGridData &row, const QList<Batch> &batches, const InventoryIndex &byInventoryID,
    qint64 packSize, qint64 &remainingBulk, qint64 &remainingLoose)
{
    QList<BatchSelectionResult> results;
    const SkuBatchPreferences preferences = tab.userBatchPreferences.value(row.skuID);
    if (preferences.isEmpty())
        return results;

    for (const QString &inventoryID : preferences.keys()) {
        const BatchPreference pref = preferences.value(inventoryID);
        log(QStringLiteral("Checking user preference InventoryID ") + inventoryID + QStringLiteral(", Batch ")
            + pref.batchNo + QStringLiteral(": ") + n(pref.specificBulk) + QStringLiteral(" bulk, ")
            + n(pref.specificLoose) + QStringLiteral(" loose"));
        const auto found = byInventoryID.constFind(inventoryID);
        // The preference stays stored and is only passed over, so it counts again if the batch is
        // sellable at a later allocation.
        if (found == byInventoryID.cend()) {
            log(QStringLiteral("Preferred InventoryID ") + inventoryID + QStringLiteral(" not among sellable batches"));
            continue;
        }
        if (pref.specificBulk == 0 && pref.specificLoose == 0) {
            log(QStringLiteral("User preference for InventoryID ") + inventoryID
                + QStringLiteral(" is 0, skipping this batch"));
            continue;
        }
        const Batch &batch = batches[found.value()];
        const Allocation given = calculateBreakAndAllocate(pref.specificBulk, pref.specificLoose, batch.quantityBulk,
                                                           batch.quantityLoose, remainingBulk, remainingLoose,
                                                           packSize);
        // Also the case once earlier preferences have met the whole need: the remaining need is 0,
        // and further batches give nothing.
        if (given.bulk == 0 && given.loose == 0)
            continue;
        results.append(BatchSelectionResult{inventoryID, batch.batchNo, given.bulk, given.loose});

        // Worked out in loose units and split again, because the parts may need a pack broken: 3
        // bulk 2 loose less 1 bulk 5 loose at a pack of 10 is 32 - 15 = 17, so 1 bulk 7 loose. It
        // cannot fall below 0, as no more than the need is given.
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
    return results;
}

// Returns true when the full quantity is covered and the child rows have been rebuilt. On false
// the row is left as it was, with the child rows it had on entry; handleQuantityChange counts on
// that.
bool SmartBatchingSystem::runUserPreferencesFirstApproach(SalesTabBase &tab, SalesGridData &row, qint64 bulk,
                                                          qint64 loose)
{
    log(QStringLiteral("Running User Preferences First approach for ") + n(bulk) + QStringLiteral(" bulk, ")
        + n(loose) + QStringLiteral(" loose"));
    const SkuBatchPreferences preferences = tab.userBatchPreferences.value(row.skuID);
    log(QStringLiteral("User preferences for SKU ") + row.skuID + QStringLiteral(": ") + n(preferences.size()));

    // The converted batches keep the order of the sellable batches, so one
    // index serves both.
    const QList<Batch> batches = convertInventoryToBatches(row.sellableBatches);
    const InventoryIndex index = indexByInventoryID(row.sellableBatches);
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
    // Phases 1 and 2 count down these copies. bulk and loose keep the full need for the comparison
    // and the fallback further down.
    qint64 remainingLoose = loose;
    QList<BatchSelectionResult> results =
        allocateUserPreferenceBatches(tab, row, batches, index, packSize, remainingBulk, remainingLoose);

    // Phase 2: the rest first expiry first out, leaving out the batches used
    // above and those the clerk refused (0 and 0).
    if (remainingBulk > 0 || remainingLoose > 0) {
        QSet<QString> excluded;
        for (const BatchSelectionResult &r : results)
            excluded.insert(r.inventoryId);
        for (const QString &id : preferences.keys()) {
            const BatchPreference pref = preferences.value(id);
            if (pref.specificBulk == 0 && pref.specificLoose == 0)
                excluded.insert(id);
        }
        log(QStringLiteral("Excluded InventoryIDs: ") + QStringList(excluded.begin(), excluded.end()).join(QStringLiteral(", ")));
        QList<Batch> others;
        for (const Batch &b : batches) {
            if (!excluded.contains(b.inventoryID))
                others.append(b);
        }
        logEach(
            others,
            [](const Batch &b) {
                return QStringLiteral("Systematic candidate InventoryID ") + b.inventoryID + QStringLiteral(", Batch ")
                    + b.batchNo;
            },
            QStringLiteral("systematic candidates"));
        if (!others.isEmpty()) {
            log(QStringLiteral("Running systematic batching for remaining ") + n(remainingBulk)
                + QStringLiteral(" bulk, ") + n(remainingLoose) + QStringLiteral(" loose and pack ") + n(packSize));
            // The loose quantity goes before the bulk one here, unlike in the other methods.
            // Swapped arguments would still compile, since both are qint64.
            const QList<BatchSelectionResult> systematic =
                selectSmartBatches(others, packSize, remainingLoose, remainingBulk);
            logEach(
                systematic,
                [](const BatchSelectionResult &r) {
                    return QStringLiteral("Systematic result InventoryID ") + r.inventoryId + QStringLiteral(", Batch ")
                        + r.batchNo + QStringLiteral(": ") + n(r.quantity) + QStringLiteral(" bulk, ")
                        + n(r.quantityLoose) + QStringLiteral(" loose");
                },
                QStringLiteral("systematic results"));
            results += systematic;
        }
    }

    const qint64 required = loose + bulk * packSize;
    const qint64 allocated = unitsOf(results, packSize);
    log(QStringLiteral("Tablet comparison - Required: ") + n(required) + QStringLiteral(" tablets, Allocated: ")
        + n(allocated) + QStringLiteral(" tablets"));
    // A need of 0 is covered by empty results: the child rows are then cleared and the call
    // succeeds.
    if (allocated >= required) {
        createChildRows(row, results, index);
        log(QStringLiteral("Successfully allocated using User Preferences First approach"));
        return true;
    }

    log(QStringLiteral("User preferences insufficient, trying fallback systematic batching on ALL batches"));
    // Can succeed where the two phases fell short, because phase 2 leaves batches out. If the
    // clerk wants 5 of the 20 units of one batch and another holds 20, a need of 30 gets only 25
    // above, while both batches together offer 40. Refused batches are used here as well. The
    // preferences themselves stay stored.
    const QList<BatchSelectionResult> fallback = selectSmartBatches(batches, packSize, loose, bulk);
    logEach(
        fallback,
        [](const BatchSelectionResult &r) {
            return QStringLiteral("Fallback result InventoryID ") + r.inventoryId + QStringLiteral(", Batch ")
                + r.batchNo + QStringLiteral(": ") + n(r.quantity) + QStringLiteral(" bulk, ") + n(r.quantityLoose)
                + QStringLiteral(" loose");
        },
        QStringLiteral("fallback results"));
    const qint64 fallbackUnits = unitsOf(fallback, packSize);
    log(QStringLiteral("Fallback allocated ") + n(fallbackUnits) + QStringLiteral(" of ") + n(required)
        + QStringLiteral(" tablets"));
    if (fallbackUnits < required) {
        log(QStringLiteral("Even fallback systematic batching failed - insufficient inventory for bulk ") + n(bulk)
            + QStringLiteral(", loose ") + n(loose));
        return false;
    }
    createChildRows(row, fallback, index);
    log(QStringLiteral("Fallback systematic batching successful - ignoring user preferences"));
    return true;
}

// For results that come without an index. The index is made from the row's current sellable
// batches, which createChildRows reads by position.
void SmartBatchingSystem::createChildRowsFromResults(SalesGridData &row, const QList<BatchSelectionResult> &results)
{
    createChildRows(row, results, indexByInventoryID(row.sellableBatches));
}

// Replaces all child rows by new objects, so a child row that a caller still holds no longer
// belongs to the row afterwards. byInventoryID must come from row.sellableBatches as it is now,
// because its positions are used without a further check.
void SmartBatchingSystem::createChildRows(SalesGridData &row, const QList<BatchSelectionResult> &results,
                                          const InventoryIndex &byInventoryID)
{
    // Batches of a SKU mostly share their MRP; its text is made once.
    QHash<double, QString> mrpTexts;
    auto mrpText = [&mrpTexts](double mrp) {
        auto it = mrpTexts.find(mrp);
        if (it == mrpTexts.end())
            it = mrpTexts.insert(mrp, Rounding::toFixed(mrp, 2));
        return it.value();
    };

    row.multipleBatches.clear();
    for (const BatchSelectionResult &r : results) {
        // A result without a positive quantity would only show as an empty child row.
        if (r.quantity <= 0 && r.quantityLoose <= 0)
            continue;
        const auto found = byInventoryID.constFind(r.inventoryId);
        if (found == byInventoryID.cend()) {
            log(QStringLiteral("InventoryID ") + r.inventoryId + QStringLiteral(" of a result not found, row dropped"));
            continue;
        }
        const SalesInventoryItemData &batch = row.sellableBatches[found.value()];
        auto child = std::make_shared<SalesMultipleBatchGridData>();
        child->batchNo = r.batchNo;
        child->expiry = batch.expiry;
        child->originalExpiryDate = batch.originalExpiryDate;
        child->quantityBulk = n(r.quantity);
        child->quantityLoose = n(r.quantityLoose);
        child->mrp = mrpText(batch.mrp);
        child->gst = row.selectedItem.gst;
        // Carries the inventory ID by which isInventoryAlreadyUsed and
        // handleMultiBatchQuantityChange later recognise the batch of this child row.
        child->batchInventory = batch;
        row.multipleBatches.append(child);
    }
    // A single batch is also kept as a child row, but the flag is set only from two rows on.
    row.hasMultipleBatches = row.multipleBatches.size() > 1;
    log(QStringLiteral("Created ") + n(row.multipleBatches.size()) + QStringLiteral(" child rows"));
}

// Looks at every child row, including the one being edited, so picking the batch a row already has
// counts as used. Child rows without an inventory ID never match.
bool SmartBatchingSystem::isInventoryAlreadyUsed(const SalesGridData &row, const QString &inventoryID)
{
    return std::any_of(row.multipleBatches.cbegin(), row.multipleBatches.cend(), [&inventoryID](const auto &b) {
        return !b->batchInventory.inventoryID.isEmpty() && b->batchInventory.inventoryID == inventoryID;
    });
}

// Returns the loose units that could not be covered, 0 on success. The stored preferences are
// applied but not changed.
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
        // The child rows are still those from before this call. If 50 units are needed and they
        // hold 30, 20 are reported as missing.
        shortfall = required - current;
        // The rows of an earlier allocation may cover more than the stock now
        // offers; a failed allocation is never reported as covered.
        if (shortfall <= 0) {
            // Old rows holding 60 against a need of 50 would give -10, so the shortfall is
            // measured on the present stock instead: if 45 can be selected, 5 are missing. The
            // minimum of 1 keeps the result apart from the 0 that means success.
            const QList<BatchSelectionResult> possible =
                selectSmartBatches(convertInventoryToBatches(row.sellableBatches), packSize, loose, bulk);
            shortfall = std::max<qint64>(1, required - unitsOf(possible, packSize));
        }
        log(QStringLiteral("Insufficient inventory - remaining: ") + n(shortfall) + QStringLiteral(" tablets"));
    }
    log(QStringLiteral("===== ENDING QUANTITY CHANGE ====="));
    return shortfall;
}

bool SmartBatchingSystem::handleSingleBatchChange(SalesTabBase &tab, SalesGridData &row, const QString &inventoryID)
{
    log(QStringLiteral("===== STARTING SINGLE BATCH CHANGE ====="));
    auto finish = [](bool result) {
        log(QStringLiteral("===== ENDING SINGLE BATCH CHANGE ====="));
        return result;
    };

    // The choice moves from the old batch to the new one. If the old preference stayed, phase 1
    // would go on filling from a batch the clerk has just replaced.
    if (!row.previousBatchNo.isEmpty()) {
        const SalesInventoryItemData *old = findByBatchNo(row.sellableBatches, row.previousBatchNo);
        const QString oldID = old ? old->inventoryID : QString();
        if (!oldID.isEmpty() && oldID != inventoryID)
            clearUserPreference(tab, row.skuID, oldID);
    }
    // Takes the batch number as it stands on entry; the branch without quantities overwrites
    // row.batchNo further down.
    row.previousBatchNo = row.batchNo;

    const SalesInventoryItemData *picked = findByInventoryID(row.sellableBatches, inventoryID);
    if (!picked) {
        log(QStringLiteral("Inventory ID ") + inventoryID + QStringLiteral(" not found in inventory"));
        return finish(false);
    }
    const SalesInventoryItemData batch = *picked;

    const qint64 bulk = wholeOf(row.quantityBulk);
    const qint64 loose = wholeOf(row.quantityLoose);
    // With a quantity the preference has to be stored before the allocation, which reads it from
    // the tab. Without one there is nothing to allocate, and only the details shown are updated.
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
    // No quantity limits the choice yet, so all the available stock of the batch is preferred. A
    // quantity typed later is then drawn from this batch first.
    storeUserPreferenceWithMaxAvailable(tab, row.skuID, inventoryID, row.sellableBatches);
    markUserMadeChanges(tab, row.skuID);
    return finish(true);
}

bool SmartBatchingSystem::handleMultiBatchQuantityChange(SalesTabBase &tab, SalesGridData &row,
                                                         std::shared_ptr<SalesMultipleBatchGridData> batchRow,
                                                         qint64 bulk, qint64 loose)
{
    log(QStringLiteral("===== STARTING MULTI-BATCH QUANTITY CHANGE ====="));
    // Typing 0 and 0 stores a refusal, so phase 2 covers the need from other batches and passes
    // this one over.
    if (batchRow && !batchRow->batchInventory.inventoryID.isEmpty()) {
        // Stored as typed; phase 1 limits it to the stock and to the need.
        storeUserPreference(tab, row.skuID, batchRow->batchInventory.inventoryID, batchRow->batchNo, bulk, loose);
    }
    markUserMadeChanges(tab, row.skuID);
    // Cleared before the allocation, so if that fails no earlier child rows remain, unlike in
    // handleQuantityChange. batchRow is a shared pointer held by value and outlives this.
    row.multipleBatches.clear();

    bool result = false;
    try {
        // The need is the total of the whole row; the quantity typed for the one batch enters only
        // through its preference.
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
    // Checked before the old preference is cleared, so that a pick turned down here leaves the
    // stored preferences as they were.
    if (isInventoryAlreadyUsed(row, inventoryID)) {
        log(QStringLiteral("Inventory ID ") + inventoryID + QStringLiteral(" already used in another row"));
        return finish(false);
    }
    if (!oldID.isEmpty() && oldID != inventoryID)
        clearUserPreference(tab, row.skuID, oldID);

    const SalesInventoryItemData *picked = findByInventoryID(row.sellableBatches, inventoryID);
    if (!picked) {
        log(QStringLiteral("Inventory ID ") + inventoryID + QStringLiteral(" not found in inventory"));
        return finish(false);
    }
    // The number being replaced is remembered first; the next change of this child row uses it to
    // find the preference to clear.
    batchRow->previousBatchNo = batchRow->batchNo;
    batchRow->batchNo = picked->batchNo;

    // Passes the quantities of this child row, since the row's own are the total over all batches
    // and would make the preference too large.
    storeUserPreferenceRespectingCurrentQuantity(tab, row.skuID, inventoryID, row.sellableBatches, row,
                                                 wholeOf(batchRow->quantityBulk), wholeOf(batchRow->quantityLoose));
    markUserMadeChanges(tab, row.skuID);
    return finish(runUserPreferencesFirstApproach(tab, row, wholeOf(row.quantityBulk), wholeOf(row.quantityLoose)));
}

// One preference is kept per SKU and inventory ID, and storing again replaces it. The quantities
// are taken unchecked; calculateBreakAndAllocate limits them when they are used.
void SmartBatchingSystem::storeUserPreference(SalesTabBase &tab, const QString &skuID, const QString &inventoryID,
                                              const QString &batchNo, qint64 bulk, qint64 loose)
{
    tab.userBatchPreferences[skuID].insert(inventoryID, BatchPreference{batchNo, bulk, loose});
    log(QStringLiteral("Stored preference for SKU ") + skuID + QStringLiteral(", InventoryID ") + inventoryID
        + QStringLiteral(", Batch ") + batchNo + QStringLiteral(": ") + n(bulk) + QStringLiteral(" bulk, ") + n(loose)
        + QStringLiteral(" loose"));
}

// Stores the given quantities, or the row's where none are given, each part limited on its own: 3
// bulk 5 loose against a stock of 2 bulk 8 loose is stored as 2 bulk 5 loose.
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
    const SalesInventoryItemData batch = *found;
    const qint64 bulk = specificBulk.value_or(wholeOf(row.quantityBulk));
    const qint64 loose = specificLoose.value_or(wholeOf(row.quantityLoose));
    if (bulk > 0 || loose > 0) {
        storeUserPreference(tab, skuID, inventoryID, batch.batchNo, std::min(bulk, batch.availableBulk),
                            std::min(loose, batch.availableLoose));
    } else {
        // Without a positive quantity all the available stock is preferred. Storing the zeros
        // themselves would mark the batch as refused.
        storeUserPreference(tab, skuID, inventoryID, batch.batchNo, batch.availableBulk, batch.availableLoose);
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
    const SalesInventoryItemData batch = *found;
    storeUserPreference(tab, skuID, inventoryID, batch.batchNo, batch.availableBulk, batch.availableLoose);
}

// After this the batch is an ordinary candidate of phase 2 again, whereas storing 0 and 0 would
// keep it out.
void SmartBatchingSystem::clearUserPreference(SalesTabBase &tab, const QString &skuID, const QString &inventoryID)
{
    // Uses find, because the [] operator would add an empty entry for an SKU that has no
    // preferences.
    auto it = tab.userBatchPreferences.find(skuID);
    if (it != tab.userBatchPreferences.end())
        it->remove(inventoryID);
    log(QStringLiteral("Cleared preference for SKU ") + skuID + QStringLiteral(", InventoryID ") + inventoryID);
}

// Kept per SKU apart from the preferences, so clearUserPreference leaves the mark in place.
void SmartBatchingSystem::markUserMadeChanges(SalesTabBase &tab, const QString &skuID)
{
    tab.hasUserMadeChanges.insert(skuID, true);
}

bool SmartBatchingSystem::hasUserMadeChanges(const SalesTabBase &tab, const QString &skuID) const
{
    return tab.hasUserMadeChanges.value(skuID, false);
}
