#include "core/models/drop_down_list_values.h"

#include "core/utils/json_values.h"

#include <QJsonArray>

QJsonObject DropDownListValues::categories;
QStringList DropDownListValues::variant;
QStringList DropDownListValues::formList;
QStringList DropDownListValues::packs;
QStringList DropDownListValues::temperatures;
QStringList DropDownListValues::drugType;
QStringList DropDownListValues::trades;
QStringList DropDownListValues::sellingStatus;
QStringList DropDownListValues::skuNameParameters;
QStringList DropDownListValues::packagingType;
QStringList DropDownListValues::gst;
QStringList DropDownListValues::strength;
QJsonObject DropDownListValues::sellLooseRestrictions;

namespace {
QStringList textsOf(const QJsonValue &value)
{
    QStringList out;
    const QJsonArray entries = value.toArray();
    for (const QJsonValue &entry : entries)
        if (entry.isString() || entry.isDouble())
            out << jsonText(entry);
    return out;
}
} // namespace

void DropDownListValues::fillFrom(const QJsonObject &document)
{
    categories = document.value(QLatin1String("categories")).toObject();
    variant = textsOf(document.value(QLatin1String("variant")));
    formList = textsOf(document.value(QLatin1String("formList")));
    packs = textsOf(document.value(QLatin1String("packs")));
    temperatures = textsOf(document.value(QLatin1String("temperatures")));
    drugType = textsOf(document.value(QLatin1String("drugType")));
    trades = textsOf(document.value(QLatin1String("trades")));
    sellingStatus = textsOf(document.value(QLatin1String("sellingStatus")));
    skuNameParameters = textsOf(document.value(QLatin1String("skuNameParameters")));
    packagingType = textsOf(document.value(QLatin1String("packagingType")));
    gst = textsOf(document.value(QLatin1String("gst")));
    strength = textsOf(document.value(QLatin1String("strength")));
    sellLooseRestrictions = document.value(QLatin1String("sellLooseRestrictions")).toObject();
}

bool DropDownListValues::addPackagingType(const QString &type)
{
    if (type.isEmpty() || packagingType.contains(type))
        return false;
    packagingType.append(type);
    return true;
}
