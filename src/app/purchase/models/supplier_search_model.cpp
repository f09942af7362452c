/*
 * Builds a supplier from a JSON record whose keys may go by either of two names, leaving the
 * address parts to the SupplierAddress base.
 */
#include "purchase/models/supplier_search_model.h"

#include "core/utils/json_values.h"

namespace {

// Presence decides, not content: a "gstin" that is there but empty still wins over "gst".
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
    // Assigns only the base part, leaving the supplier's own fields to the lines below.
    static_cast<SupplierAddress &>(model) = SupplierAddress::fromRecord(map);
    model.supplierID = jsonText(map.value(QStringLiteral("supplierID")));
    model.entityName = jsonText(map.value(QStringLiteral("entityName")));
    model.gstin = firstOf(map, "gstin", "gst");
    model.contactNo = firstOf(map, "contactNo", "adminContactNo");
    model.email = firstOf(map, "email", "adminEmail");
    return model;
}

QString SupplierSearchModel::supplierAddress() const
{
    return joined();
}
