/*
 * Turns the batch records of inventory replies into rows sorted by expiry, and wraps them with a
 * month and totals as card entries. InventoryExpiry::fromSummary hands a summary's records to
 * rowsOf, which does the heavy work in parallel slices: it reads the dates, derives the order from
 * them and then builds each row in its final place. Reading the fields of a record is left to
 * InventoryModel. The slices share no locks, so each one writes to elements of its own and reads
 * shared tables that are complete before it starts.
 */
#include "inventory/home/models/inventory_home_model.h"

#include "core/calculations/number_text.h"
#include "core/utils/parallel_slices.h"
#include "core/utils/value_parsing.h"

#include <QJsonValue>
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <algorithm>
#include <limits>
#include <utility>
#include <vector>
#include <stdexcept>
#include <string>

namespace InventoryHome {


// Compares with a default entry, so a card whose month is "all" is not empty even when it has no
// rows.
bool InventoryExpiry::isEmpty() const
{
    return *this == InventoryExpiry();
}

InventoryExpiry InventoryExpiry::fromSummary(const InventoryItem &summary)
{
    InventoryExpiry entry;
    entry.month = summary.month;
    entry.totalValue = summary.totalValue;
    entry.totalSkus = summary.totalQuantity;
    entry.inventoryList = rowsOf(summary.inventoryDetails);
    return entry;
}

void InventoryHomeModel::clear()
{
    inventoryExpiryList.clear();
    inventoryData.clear();
    summaryItems.fill(std::nullopt);
    totalInventoryValue = 0;
    expiredInventoryValue = 0;
    expiringThisMonthValue = 0;
    slowMovingInventoryValue = 0;
    pendingRequests = 0;
}

InventoryExpiry InventoryHomeModel::cardEntry(qsizetype position) const
{
    return position >= 0 && position < inventoryData.size() ? inventoryData.at(position) : InventoryExpiry();
}

QString inventoryStatusName(qint64 code)
{
    return InventoryModel::statusName(code);
}

QJsonObject setResponseDataToInventoryModel(const QJsonObject &record)
{
    return InventoryModel::rowMapOf(record);
}

namespace {

// The largest key, so rows without expiry sort after every dated one.
constexpr qint64 kNoExpiry = std::numeric_limits<qint64>::max();
// rowsOf also divides a slice's start by this to find the slice's own storage, so slices have to
// begin at multiples of it.
constexpr qsizetype kSlice = 4096;

// Every expiry is a local midnight, so its day orders it; comparing local date-times would
// ask the time zone on every comparison.
qint64 expiryKey(const InventoryModel &row)
{
    return row.expiry ? row.expiry->date().toJulianDay() : kNoExpiry;
}

// The positions of the rows in expiry order, ties in their order.
std::vector<qsizetype> expiryOrder(const std::vector<qint64> &keys)
{
    std::vector<qsizetype> order(keys.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = qsizetype(i);
    // Positions are sorted instead of rows, which are costly to move. The stable sort is what
    // keeps rows of equal expiry in their given order.
    std::stable_sort(order.begin(), order.end(), [&keys](qsizetype a, qsizetype b) { return keys[size_t(a)] < keys[size_t(b)]; });
    return order;
}

// Slices of the rows on the pool's threads (the caller is already off the UI thread).
template <class Read>
void inSlices(qsizetype count, Read read)
{
    inParallelSlices(count, kSlice, read);
}

} // namespace

// Keys are taken once per row before the sort. The rows are then moved out of the old list, which
// holds emptied rows until it is replaced at the end.
void sortByExpiry(QList<InventoryModel> &rows)
{
    std::vector<qint64> keys;
    keys.reserve(size_t(rows.size()));
    for (const InventoryModel &row : std::as_const(rows))
        keys.push_back(expiryKey(row));
    const std::vector<qsizetype> order = expiryOrder(keys);
    QList<InventoryModel> sorted;
    sorted.reserve(rows.size());
    for (qsizetype from : order)
        sorted.append(std::move(rows[from]));
    rows = std::move(sorted);
}

// The order is settled from the dates before any row exists, so rows are written once and never
// moved. Throws std::runtime_error when a record is refused.
QList<InventoryModel> rowsOf(const QJsonArray &records)
{
    // A reply holds every batch of the store. First each record's two dates are read, in
    // slices: their days give the expiry order, and the local midnight of each day is made
    // once. Then each row is read in slices straight into its place.
    const qsizetype count = records.size();
    // Rounds up: 4096 records make one slice, 4097 make two and none make zero.
    const qsizetype sliceCount = (count + kSlice - 1) / kSlice;
    // The rows' room is laid out meanwhile: that many fresh rows take a while.
    const auto makeRoom = [count] { return QList<InventoryModel>(count); };
    QFuture<QList<InventoryModel>> room;
    if (sliceCount > 1)
        room = QtConcurrent::run(makeRoom);
    // Like kNoExpiry, a marker far outside the days quickDate can yield, so neither is mistaken
    // for a date.
    constexpr qint64 kOther = std::numeric_limits<qint64>::min(); // a text read the slow way
    std::vector<qint64> expiryDays(size_t(count), kNoExpiry);
    std::vector<qint64> purchaseDays(size_t(count), kNoExpiry);
    std::vector<std::vector<qint64>> sliceDays(static_cast<size_t>(sliceCount));
    // Gives the day number or one of the two markers, and notes each real day in the slice's list
    // for the midnight table.
    const auto dayOf = [](const QJsonValue &value, std::vector<qint64> &days) {
        if (!value.isString())
            return kNoExpiry;
        const QString text = value.toString();
        if (text.isEmpty())
            return kNoExpiry;
        const std::optional<QDate> date = InventoryModel::quickDate(text);
        if (!date)
            return kOther;
        // The text has the usual shape but names no real day, such as 2027-02-30; it counts as no
        // date and is not tried again the slow way.
        if (!date->isValid())
            return kNoExpiry;
        days.push_back(date->toJulianDay());
        return days.back();
    };
    inSlices(count, [&](qsizetype from, qsizetype to) {
        std::vector<qint64> &days = sliceDays[size_t(from / kSlice)];
        for (qsizetype i = from; i < to; ++i) {
            const QJsonObject record = records.at(i).toObject();
            expiryDays[size_t(i)] = dayOf(record.value(QLatin1String("expDate")), days);
            purchaseDays[size_t(i)] = dayOf(record.value(QLatin1String("purchaseDate")), days);
        }
        // Repeated days are dropped within the slice first, which keeps the merged list short.
        std::sort(days.begin(), days.end());
        days.erase(std::unique(days.begin(), days.end()), days.end());
    });
    std::vector<qint64> allDays;
    for (std::vector<qint64> &days : sliceDays) {
        allDays.insert(allDays.end(), days.begin(), days.end());
        std::vector<qint64>().swap(days);
    }
    std::sort(allDays.begin(), allDays.end());
    allDays.erase(std::unique(allDays.begin(), allDays.end()), allDays.end());
    std::vector<QDateTime> made(allDays.size());
    inSlices(qsizetype(allDays.size()), [&](qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to; ++i)
            made[size_t(i)] = QDateTime(QDate::fromJulianDay(allDays[size_t(i)]), QTime(0, 0));
    });
    // Filled on this thread alone; the slices below just look values up, which needs no lock.
    QHash<qint64, QDateTime> midnights;
    midnights.reserve(qsizetype(allDays.size()));
    for (size_t i = 0; i < allDays.size(); ++i)
        midnights.insert(allDays[i], made[i]);

    std::vector<qint64> keys(size_t(count), kNoExpiry);
    inSlices(count, [&](qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to; ++i) {
            const qint64 day = expiryDays[size_t(i)];
            if (day == kOther) {
                // The slow reading is the one the row itself will get. If it fails too, the key
                // stays kNoExpiry and the record sorts last.
                const std::optional<QDateTime> expiry =
                    InventoryModel::parseDate(records.at(i).toObject().value(QLatin1String("expDate")));
                if (expiry)
                    keys[size_t(i)] = expiry->date().toJulianDay();
            } else if (day != kNoExpiry) {
                keys[size_t(i)] = midnights.value(day).date().toJulianDay();
            }
        }
    });
    const std::vector<qsizetype> order = expiryOrder(keys);
    std::vector<qint64>().swap(keys);
    // The inverse of `order`: where each record's row goes. Keys 30, 10, 20 give order 1, 2, 0 and
    // place 2, 0, 1, so record 0 lands in the last row.
    std::vector<qsizetype> place(static_cast<size_t>(count));
    for (qsizetype at = 0; at < count; ++at)
        place[size_t(order[size_t(at)])] = at;
    // Waits for the worker if the room is not ready yet.
    QList<InventoryModel> rows = sliceCount > 1 ? room.takeResult() : makeRoom();
    // Taken once before the slices start. They write through the raw pointer to different
    // elements, so no thread goes through the list's own detach check.
    InventoryModel *const out = rows.data();
    // The first failing record's refusal, as a reading in order would meet it.
    std::vector<QString> errors(static_cast<size_t>(sliceCount));
    inSlices(count, [&](qsizetype from, qsizetype to) {
        // One cache per slice, because reading a record changes it.
        InventoryModel::ReadCache cache;
        const auto dateOf = [&](qsizetype i, const std::vector<qint64> &days, QLatin1String key) -> std::optional<QDateTime> {
            const qint64 day = days[size_t(i)];
            if (day == kNoExpiry)
                return std::nullopt;
            if (day == kOther)
                return InventoryModel::parseDate(records.at(i).toObject().value(key));
            return midnights.value(day);
        };
        try {
            for (qsizetype i = from; i < to; ++i)
                out[place[size_t(i)]] = InventoryModel::fromBatchRecord(
                    records.at(i).toObject(), cache, dateOf(i, purchaseDays, QLatin1String("purchaseDate")),
                    dateOf(i, expiryDays, QLatin1String("expDate")));
        } catch (const std::exception &error) {
            // An exception ends its slice at the first refused record and is kept as text, to be
            // thrown on the calling thread after the slices have finished.
            errors[size_t(from / kSlice)] = QString::fromUtf8(error.what());
        }
    });
    // Slices are in record order and each stopped at its first failure, so the first text found
    // belongs to the earliest refused record.
    for (const QString &error : errors)
        if (!error.isEmpty())
            throw std::runtime_error(error.toStdString());
    return rows;
}

// Both counts are fixed at "0", so an entry made from this by fromSummary shows "0" SKUs however
// many records it carries.
InventoryItem cardSummary(const QString &month, const QString &totalValue, const QJsonArray &details)
{
    InventoryItem item;
    item.month = month;
    item.totalValue = totalValue;
    item.totalQuantity = QStringLiteral("0");
    item.totalTablets = QStringLiteral("0");
    item.inventoryDetails = details;
    return item;
}

} // namespace InventoryHome
