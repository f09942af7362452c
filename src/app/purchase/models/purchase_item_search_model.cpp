/*
 * Maps one item search result from JSON to the model and works out whether the SKU has both its
 * tax fields.
 */
#include "purchase/models/purchase_item_search_model.h"

#include "core/utils/json_values.h"
#include "core/utils/value_parsing.h"

PurchaseItemSearchModel PurchaseItemSearchModel::setItemsSearchDateToModel(const QJsonObject &map)
{
    PurchaseItemSearchModel model;
    model.skuID = jsonText(map.value(QStringLiteral("skuID")));
    model.medicineName = jsonText(map.value(QStringLiteral("medicine_name")));
    model.pack = jsonText(map.value(QStringLiteral("pack")));
    model.hsn = jsonText(map.value(QStringLiteral("hsn")));
    model.packagingType = jsonText(map.value(QStringLiteral("packagingType")));
    model.gst = jsonText(map.value(QStringLiteral("gst")));
    const QJsonValue loose = map.value(QStringLiteral("sellLoose"));
    // A missing key means not sold loose, without asking parseBool.
    model.sellLoose = !loose.isUndefined() && parseBool(loose);
    // Only a missing key or an empty string counts as unfilled, so a GST of 0 sent as a number is
    // filled.
    const auto filled = [&map](const char *key) {
        const QJsonValue value = map.value(QLatin1String(key));
        return !value.isUndefined() && !(value.isString() && value.toString().isEmpty());
    };
    // With just one of the two filled, the flag keeps its default text "false".
    if (filled("gst") && filled("hsn"))
        model.gstPackFlag = QStringLiteral("true");
    return model;
}
