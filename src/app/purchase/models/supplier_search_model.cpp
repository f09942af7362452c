#include "purchase/models/supplier_search_model.h"

#include "core/calculations/supplier_address_utils.h"
#include "core/utils/json_values.h"

#include <QStringList>

namespace {

QString firstOf(const QJsonObject &map, const char *key, const char *fallback)
{
    if (map.contains(QLatin1String(key)))
        return jsonText(map.value(QLatin1String(key)));
    return jsonText(map.value(QLatin1String(fallback)));
}

} // namespace

SupplierSearchModel SupplierSearchModel::setSupplierSearchDataToModel(const QJsonObject &map)
{
    SupplierSearchModel model;
    model.supplierID = jsonText(map.value(QStringLiteral("supplierID")));
    const QMap<QString, QString> address = resolveSupplierAddress(map);
    model.unitNo = address.value(QStringLiteral("unitNo"));
    model.street = address.value(QStringLiteral("street"));
    model.locality = address.value(QStringLiteral("locality"));
    model.area = address.value(QStringLiteral("area"));
    model.city = address.value(QStringLiteral("city"));
    model.pin = address.value(QStringLiteral("pin"));
    model.state = address.value(QStringLiteral("state"));
    model.entityName = jsonText(map.value(QStringLiteral("entityName")));
    model.gstin = firstOf(map, "gstin", "gst");
    model.contactNo = firstOf(map, "contactNo", "adminContactNo");
    model.email = firstOf(map, "email", "adminEmail");
    return model;
}

QString SupplierSearchModel::supplierAddress() const
{
    QStringList parts;
    for (const QString *part : {&unitNo, &street, &locality, &area, &city, &pin, &state})
        if (!part->isEmpty())
            parts.append(*part);
    return parts.join(QStringLiteral(", "));
}
