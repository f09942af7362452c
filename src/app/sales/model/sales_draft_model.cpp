/*
 * Condenses a saved draft's JSON into the few values a list entry needs.
 */
#include "sales/model/sales_draft_model.h"

#include "core/utils/json_values.h"

#include <QJsonArray>
#include <QJsonValue>

SalesDraftModel SalesDraftModel::setDataFromJson(const QJsonObject &json)
{
    SalesDraftModel model;
    model.draftID = jsonText(json.value(QStringLiteral("draftID")));
    // A missing or non-object value becomes an empty object, so the lookups below need no check.
    const QJsonObject user = json.value(QStringLiteral("userDetails")).toObject();
    model.name = jsonText(user.value(QStringLiteral("name")));
    model.mobileNo = jsonText(user.value(QStringLiteral("mobileNo")));
    const QJsonValue medicines = json.value(QStringLiteral("medicineArray"));
    if (medicines.isArray()) {
        const QJsonArray lines = medicines.toArray();
        // Counts each array element, whatever its kind. Two lines of 100 and 50.5 give a count of
        // 2 and a total of 150.5.
        model.itemCount = int(lines.size());
        for (const QJsonValue &line : lines)
            model.totalAmount += jsonNumber(line.toObject().value(QStringLiteral("totalAmount")));
    }
    return model;
}
