/*
 * Turns loosely typed values from the server and the bill's cells into the numbers, pack sizes and
 * item records that the sales code works with. The conversions hand the parsing to NumberText and
 * PackSize and only add the fallback of 0, so a caller cannot tell an unreadable value from a real
 * zero. The record readers return nothing instead when a record does not fit. No state is kept and
 * no order of calls is needed.
 */
#include "sales/controllers/common_sales_controller.h"

#include "core/calculations/number_text.h"
#include "core/calculations/pack_size.h"
#include "core/utils/value_parsing.h"
#include "sales/model/sales_inventory_item_data.h"
#include "sales/model/sales_item_search_model.h"

#include <QJsonArray>
#include <QJsonObject>

double CommonSalesController::convertToDouble(const QVariant &value)
{
    return NumberText::toDouble(value).value_or(0.0);
}

double CommonSalesController::convertToDouble(const QJsonValue &value)
{
    return NumberText::toDouble(value).value_or(0.0);
}

double CommonSalesController::convertToDouble(const QString &value)
{
    return NumberText::toDouble(value).value_or(0.0);
}

qint64 CommonSalesController::convertToInt(const QVariant &value)
{
    return NumberText::toWhole(value).value_or(0);
}

qint64 CommonSalesController::convertToInt(const QJsonValue &value)
{
    return NumberText::toWhole(value).value_or(0);
}

qint64 CommonSalesController::convertToInt(const QString &value)
{
    return NumberText::toWhole(value).value_or(0);
}

double CommonSalesController::getPackValue(const QString &pack)
{
    return PackSize::value(pack);
}

qint64 CommonSalesController::getPackIntValue(const QString &pack)
{
    return PackSize::intValue(pack);
}

std::optional<SalesInventoryItemData> CommonSalesController::setFetchedInventoryDataToInventoryModel(
    const QJsonObject &record)
{
    return SalesInventoryItemData::read(record);
}

std::optional<SalesItemSearchModel> CommonSalesController::setFetchedDataToSelectedItemModel(const QJsonObject &reply)
{
    bool ok = true;
    // A missing or null key gives an empty text and is accepted. A value of another kind, such as
    // a number under "pack", clears ok, and the whole item is refused after the remaining keys are
    // read.
    auto text = [&reply, &ok](const char *key) {
        const QJsonValue v = reply.value(QLatin1String(key));
        if (v.isUndefined() || v.isNull())
            return QString();
        if (!v.isString())
            ok = false;
        return v.toString();
    };
    SalesItemSearchModel item;
    item.skuID = text("_id");
    item.medicineName = text("skuName");
    item.category = text("category");
    item.subCategory = text("subCategory");
    item.company = text("company");
    // Read through textOf and not the strict reader, so a number here does not refuse the item;
    // gst is treated the same way.
    item.subscriptionGroup = NumberText::textOf(reply.value(QLatin1String("subscriptionGroup")));
    item.packagingType = text("packagingType");
    item.hsn = text("hsn");
    item.salt = text("salt");
    item.pack = text("pack");
    item.sellLoose = parseBool(reply.value(QLatin1String("sellLoose")));
    item.gst = NumberText::textOf(reply.value(QLatin1String("gst")));
    item.manufacturer = text("marketed_by");
    item.rackNo = text("rackNo");
    item.boxNo = text("boxNo");
    if (!ok)
        return std::nullopt;

    // A missing type gives a list with one empty text, whereas null or an object matches no branch
    // and adds nothing.
    const QJsonValue type = reply.value(QLatin1String("type"));
    if (type.isUndefined())
        item.type = QStringList{QString()};
    else if (type.isString())
        item.type = QStringList{type.toString()};
    else if (type.isArray()) {
        for (const QJsonValue &entry : type.toArray())
            item.type.append(NumberText::textOf(entry));
    }
    return item;
}
