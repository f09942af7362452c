/*
 * Writes an additional cost as a JSON object and reads it back, with the way of spreading stored
 * as a word instead of the enum's number.
 */
#include "purchase/models/additional_cost.h"

#include "core/utils/json_values.h"

QJsonObject AdditionalCost::toJson() const
{
    QJsonObject json;
    json.insert(QStringLiteral("name"), name);
    json.insert(QStringLiteral("amount"), amount);
    // Every value other than ByQuantity is written as "rupee_value", matching the fallback
    // fromJson takes.
    json.insert(QStringLiteral("distributeBy"),
                distributeBy == ByQuantity ? QStringLiteral("quantity") : QStringLiteral("rupee_value"));
    return json;
}

AdditionalCost AdditionalCost::fromJson(const QJsonObject &map)
{
    AdditionalCost cost;
    cost.name = jsonText(map.value(QStringLiteral("name")));
    cost.amount = jsonText(map.value(QStringLiteral("amount")));
    const QString by = jsonText(map.value(QStringLiteral("distributeBy")));
    cost.distributeBy = by.compare(QLatin1String("quantity"), Qt::CaseInsensitive) == 0 ? ByQuantity : ByRupeeValue;
    return cost;
}
