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

void sortByExpiry(QList<InventoryModel> &rows)
{
    // Keys first: comparing local date-times asks the time zone on every comparison. Every
    // expiry is a local midnight, so its day orders it.
    constexpr qint64 kNoExpiry = std::numeric_limits<qint64>::max();
    std::vector<std::pair<qint64, qsizetype>> keys;
    keys.reserve(size_t(rows.size()));
    for (qsizetype i = 0; i < rows.size(); ++i)
        keys.emplace_back(rows.at(i).expiry ? rows.at(i).expiry->date().toJulianDay() : kNoExpiry, i);
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<InventoryModel> sorted;
    sorted.reserve(rows.size());
    for (const auto &key : keys)
        sorted.append(std::move(rows[key.second]));
    rows = std::move(sorted);
}

QList<InventoryModel> rowsOf(const QJsonArray &records)
{
    // A reply holds every batch of the store: slices are read on the pool's threads (the
    // caller is already off the UI thread), each with its own cache of dates.
    constexpr qsizetype kSlice = 4096;
    struct Slice {
        qsizetype from = 0;
        qsizetype to = 0;
        QList<InventoryModel> rows;
        QString error;
    };
    QList<Slice> slices;
    for (qsizetype from = 0; from < records.size(); from += kSlice)
        slices.append(Slice{from, std::min(records.size(), from + kSlice), {}, {}});
    const auto read = [&records](Slice &slice) {
        InventoryModel::DateCache dates;
        slice.rows.reserve(slice.to - slice.from);
        try {
            for (qsizetype i = slice.from; i < slice.to; ++i)
                slice.rows.append(InventoryModel::fromBatchRecord(records.at(i).toObject(), &dates));
        } catch (const std::exception &error) {
            slice.error = QString::fromUtf8(error.what());
        }
    };
    if (slices.size() > 1)
        QtConcurrent::blockingMap(slices, read);
    else
        for (Slice &slice : slices)
            read(slice);
    QList<InventoryModel> rows;
    rows.reserve(records.size());
    for (Slice &slice : slices) {
        if (!slice.error.isEmpty())
            throw std::runtime_error(slice.error.toStdString());
        rows.append(std::move(slice.rows));
    }
    sortByExpiry(rows);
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
