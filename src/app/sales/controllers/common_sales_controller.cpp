#include "sales/controllers/common_sales_controller.h"

#include "core/calculations/number_text.h"
#include "core/calculations/pack_size.h"
#include "sales/model/sales_inventory_item_data.h"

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

SalesInventoryItemData CommonSalesController::setFetchedInventoryDataToInventoryModel(const QJsonObject &record)
{
    return SalesInventoryItemData::fromJson(record);
}
