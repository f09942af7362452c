#include "inventory/home/models/inventory_home_model.h"

#include "core/calculations/number_text.h"
#include "core/utils/value_parsing.h"

#include <QJsonValue>
#include <QtConcurrent/QtConcurrentMap>
#include <exception>
#include <algorithm>
#include <limits>
#include <utility>
#include <vector>
#include <stdexcept>
#include <string>

namespace InventoryHome {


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

constexpr qint64 kNoExpiry = std::numeric_limits<qint64>::max();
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
    std::stable_sort(order.begin(), order.end(), [&keys](qsizetype a, qsizetype b) { return keys[size_t(a)] < keys[size_t(b)]; });
    return order;
}

// Runs read(from, to) over [0, count) in slices on the pool's threads (the caller is already
// off the UI thread).
template <class Read>
void inSlices(qsizetype count, Read read)
{
    QList<std::pair<qsizetype, qsizetype>> slices;
    for (qsizetype from = 0; from < count; from += kSlice)
        slices.append({from, std::min(count, from + kSlice)});
    const auto run = [&read](const std::pair<qsizetype, qsizetype> &slice) { read(slice.first, slice.second); };
    if (slices.size() > 1)
        QtConcurrent::blockingMap(slices, run);
    else
        for (const auto &slice : std::as_const(slices))
            run(slice);
}

} // namespace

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

QList<InventoryModel> rowsOf(const QJsonArray &records)
{
    // A reply holds every batch of the store. The expiry order comes first, from the
    // records' expiry dates alone; then each row is read in slices straight into its place,
    // each slice with its own cache of dates.
    const qsizetype count = records.size();
    std::vector<qint64> keys(size_t(count), kNoExpiry);
    inSlices(count, [&](qsizetype from, qsizetype to) {
        InventoryModel::DateCache dates;
        for (qsizetype i = from; i < to; ++i) {
            const std::optional<QDateTime> expiry =
                InventoryModel::parseDate(records.at(i).toObject().value(QLatin1String("expDate")), &dates);
            if (expiry)
                keys[size_t(i)] = expiry->date().toJulianDay();
        }
    });
    const std::vector<qsizetype> order = expiryOrder(keys);
    std::vector<qsizetype> place(static_cast<size_t>(count));
    for (qsizetype at = 0; at < count; ++at)
        place[size_t(order[size_t(at)])] = at;
    QList<InventoryModel> rows(count);
    InventoryModel *const out = rows.data();
    // The first failing record's refusal, as a reading in order would meet it.
    std::vector<QString> errors(size_t((count + kSlice - 1) / kSlice));
    inSlices(count, [&](qsizetype from, qsizetype to) {
        InventoryModel::DateCache dates;
        try {
            for (qsizetype i = from; i < to; ++i)
                out[place[size_t(i)]] = InventoryModel::fromBatchRecord(records.at(i).toObject(), &dates);
        } catch (const std::exception &error) {
            errors[size_t(from / kSlice)] = QString::fromUtf8(error.what());
        }
    });
    for (const QString &error : errors)
        if (!error.isEmpty())
            throw std::runtime_error(error.toStdString());
    return rows;
}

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
