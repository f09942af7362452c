#include "inventory/home/models/inventory_home_model.h"

#include "core/calculations/number_text.h"
#include "core/utils/value_parsing.h"

#include <QJsonValue>
#include <algorithm>
#include <limits>
#include <utility>
#include <vector>
#include <stdexcept>
#include <string>

namespace InventoryHome {

namespace {

void copyText(QJsonObject &map, QLatin1String to, const QJsonObject &record, QLatin1String from)
{
    const QJsonValue value = record.value(from);
    if (!value.isUndefined())
        map.insert(to, NumberText::textOf(value));
}

void copyValue(QJsonObject &map, QLatin1String to, const QJsonObject &record, QLatin1String from,
               const QJsonValue &fallback = QJsonValue::Undefined)
{
    const QJsonValue value = record.value(from);
    if (!value.isUndefined())
        map.insert(to, value);
    else if (!fallback.isUndefined())
        map.insert(to, fallback);
}

// A whole number of a batch record; null passes as it is.
void copyWhole(QJsonObject &map, QLatin1String to, const QJsonObject &record, QLatin1String from,
               const QJsonValue &fallback = QJsonValue::Undefined)
{
    const QJsonValue value = record.value(from);
    if (!value.isUndefined() && !value.isNull() && !(value.isDouble() && NumberText::toWhole(value)))
        throw std::runtime_error("\"" + std::string(from.data(), size_t(from.size())) + "\" is not a whole number");
    copyValue(map, to, record, from, fallback);
}

} // namespace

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
    static const char *const kNames[] = {"Banned", "Sellable",       "Hold",     "Expired", "Lost",
                                         "Being Returned", "Returned", "Deleted", "Writeoff"};
    if (code < 0 || code > 8)
        return QStringLiteral("Unknown");
    return QString::fromLatin1(kNames[code]);
}

QJsonObject setResponseDataToInventoryModel(const QJsonObject &record)
{
    const QJsonValue status = record.value(QLatin1String("inventoryStatus"));
    const std::optional<qint64> statusCode = status.isDouble() ? NumberText::toWhole(status) : std::nullopt;
    if (!statusCode)
        throw std::runtime_error("\"inventoryStatus\" is missing or not a whole number");

    QJsonObject map;
    const QJsonValue aux = record.value(QLatin1String("aux"));
    map.insert(QLatin1String("isAux"), aux.isDouble() && aux.toDouble() == 1);
    copyValue(map, QLatin1String("purchaseDate"), record, QLatin1String("purchaseDate"), QString());
    copyValue(map, QLatin1String("expiry"), record, QLatin1String("expDate"), QString());
    copyText(map, QLatin1String("entityName"), record, QLatin1String("supplierName"));
    copyText(map, QLatin1String("supplierID"), record, QLatin1String("supplierID"));
    copyText(map, QLatin1String("medicine_name"), record, QLatin1String("skuName"));
    copyText(map, QLatin1String("skuID"), record, QLatin1String("skuID"));
    copyValue(map, QLatin1String("hsn"), record, QLatin1String("hsn"), QString());
    copyValue(map, QLatin1String("pack"), record, QLatin1String("pack"), QString());
    copyValue(map, QLatin1String("batch"), record, QLatin1String("batchNo"), QString());
    copyValue(map, QLatin1String("mrp"), record, QLatin1String("mrp"));
    copyWhole(map, QLatin1String("quantityBulk"), record, QLatin1String("quantity"));
    copyWhole(map, QLatin1String("quantityLoose"), record, QLatin1String("tablets"), 0);
    copyValue(map, QLatin1String("regLoosePrice"), record, QLatin1String("Reg_Loose_S_Price"), 0);
    copyValue(map, QLatin1String("regBulkPrice"), record, QLatin1String("Reg_Bulk_S_Price"), 0);
    copyValue(map, QLatin1String("preLoosePrice"), record, QLatin1String("Pre_Loose_S_Price"));
    copyValue(map, QLatin1String("preBulkPrice"), record, QLatin1String("Pre_Bulk_S_Price"), 0);
    copyValue(map, QLatin1String("regLooseDiscount"), record, QLatin1String("regLD"), 0);
    copyValue(map, QLatin1String("regBulkDiscount"), record, QLatin1String("regBD"), 0);
    copyValue(map, QLatin1String("preLooseDiscount"), record, QLatin1String("preLD"), 0);
    copyValue(map, QLatin1String("preBulkDiscount"), record, QLatin1String("preBD"), 0);
    map.insert(QLatin1String("status"), inventoryStatusName(*statusCode));
    map.insert(QLatin1String("inventoryStatus"), double(*statusCode));
    copyValue(map, QLatin1String("effectivePurchasePrice"), record, QLatin1String("effectivePurchasePrice"));
    copyValue(map, QLatin1String("pRate"), record, QLatin1String("pRate"));
    copyValue(map, QLatin1String("inventoryID"), record, QLatin1String("inventoryID"), QString());
    copyValue(map, QLatin1String("gst"), record, QLatin1String("gst"), QString());
    map.insert(QLatin1String("sellLoose"), parseBool(record.value(QLatin1String("sellLoose"))));
    map.insert(QLatin1String("isSelected"), false);
    return map;
}

void sortByExpiry(QList<InventoryModel> &rows)
{
    // Keys first: comparing local date-times converts them on every comparison.
    constexpr qint64 kNoExpiry = std::numeric_limits<qint64>::max();
    std::vector<std::pair<qint64, qsizetype>> keys;
    keys.reserve(size_t(rows.size()));
    for (qsizetype i = 0; i < rows.size(); ++i)
        keys.emplace_back(rows.at(i).expiry ? rows.at(i).expiry->toMSecsSinceEpoch() : kNoExpiry, i);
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
    QList<InventoryModel> rows;
    rows.reserve(records.size());
    for (const QJsonValue &record : records)
        rows.append(InventoryModel::fromJson(setResponseDataToInventoryModel(record.toObject())));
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
