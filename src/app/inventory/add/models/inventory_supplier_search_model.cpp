#include "inventory/add/models/inventory_supplier_search_model.h"

#include "core/calculations/number_text.h"

namespace InventoryAdd {

InventorySupplierSearchModel InventorySupplierSearchModel::setSupplierSearchDataToModel(const QJsonObject &supplier)
{
    InventorySupplierSearchModel model;
    static_cast<SupplierAddress &>(model) = SupplierAddress::fromRecord(supplier);
    model.supplierID = NumberText::textOf(supplier.value(QLatin1String("supplierID")));
    model.entityName = NumberText::textOf(supplier.value(QLatin1String("entityName")));
    model.gst = NumberText::textOf(supplier.value(QLatin1String("gst")));
    return model;
}

QString InventorySupplierSearchModel::supplierAddress() const
{
    return joined();
}

} // namespace InventoryAdd
