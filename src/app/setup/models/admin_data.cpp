/*
 * Converts a terminal's record from and to JSON under the same three keys, and defines the static
 * list the administration screen shares.
 */
#include "setup/models/admin_data.h"

#include "core/utils/json_values.h"

QList<PosAdminData> AdminData::posList;

PosAdminData PosAdminData::fromJson(const QJsonObject &json)
{
    PosAdminData pos;
    pos.posID = jsonText(json.value(QStringLiteral("posID")));
    pos.posName = jsonText(json.value(QStringLiteral("posName")));
    // Only a JSON true counts: a missing key, the number 1 or the text "true" gives false.
    pos.allowSmallSales = json.value(QStringLiteral("allowSmallSales")).toBool(false);
    return pos;
}

QJsonObject PosAdminData::toJson() const
{
    return {{QStringLiteral("posID"), posID},
            {QStringLiteral("posName"), posName},
            {QStringLiteral("allowSmallSales"), allowSmallSales}};
}

std::optional<PosAdminData> AdminData::posAt(int index)
{
    if (index < 0 || index >= posList.size())
        return std::nullopt;
    // This is a copy, so changing it leaves posList as it was.
    return posList.at(index);
}
