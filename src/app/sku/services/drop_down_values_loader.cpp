/*
 * Hands a decoded configuration object to the shared dropdown lists, or logs and returns before
 * touching them when the value is no object.
 */
#include "sku/services/drop_down_values_loader.h"

#include "core/logging/logger.h"
#include "core/models/drop_down_list_values.h"

#include <QJsonObject>
#include <QJsonValue>

bool fillDropDownListValues(const QJsonValue &document)
{
    if (!document.isObject()) {
        Logger::writeLog(QStringLiteral("SKU        |  dropdown values not loaded: no document"));
        return false;
    }
    DropDownListValues::fillFrom(document.toObject());
    return true;
}
