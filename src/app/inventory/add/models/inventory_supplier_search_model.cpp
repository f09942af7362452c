/*
 * Converts a supplier between its JSON map and the record the supplier cells use. The address
 * parts are read and joined by the SupplierAddress base; the ID, name and GSTIN are handled here.
 */
#include "inventory/add/models/inventory_supplier_search_model.h"

#include "core/calculations/number_text.h"

namespace InventoryAdd {

InventorySupplierSearchModel InventorySupplierSearchModel::setSupplierSearchDataToModel(const QJsonObject &supplier)
{
    InventorySupplierSearchModel model;
    // Assigns the base part alone, so the address parts are filled and the three fields of the
    // derived record are left for the lines below.
    static_cast<SupplierAddress &>(model) = SupplierAddress::fromRecord(supplier);
    model.supplierID = NumberText::textOf(supplier.value(QLatin1String("supplierID")));
    model.entityName = NumberText::textOf(supplier.value(QLatin1String("entityName")));
    model.gst = NumberText::textOf(supplier.value(QLatin1String("gst")));
    return model;
}

QJsonObject InventorySupplierSearchModel::toJson() const
{
    // The ID, name and GSTIN keys must stay the same as those read above, or a stored supplier
    // would come back without them.
    return QJsonObject{{QStringLiteral("supplierID"), supplierID}, {QStringLiteral("entityName"), entityName},
                       {QStringLiteral("gst"), gst},           {QStringLiteral("unitNo"), unitNo},
                       {QStringLiteral("street"), street},     {QStringLiteral("locality"), locality},
                       {QStringLiteral("area"), area},         {QStringLiteral("city"), city},
                       {QStringLiteral("pin"), pin},           {QStringLiteral("state"), state}};
}

QString InventorySupplierSearchModel::supplierAddress() const
{
    return joined();
}

} // namespace InventoryAdd
