#include "inventory/add/models/inventory_supplier_search_model.h"

#include "core/calculations/supplier_address_utils.h"
#include "core/calculations/number_text.h"

#include <QMap>
#include <QStringList>

namespace InventoryAdd {

InventorySupplierSearchModel InventorySupplierSearchModel::setSupplierSearchDataToModel(const QJsonObject &supplier)
{
    InventorySupplierSearchModel model;
    model.supplierID = NumberText::textOf(supplier.value(QLatin1String("supplierID")));
    model.entityName = NumberText::textOf(supplier.value(QLatin1String("entityName")));
    model.gst = NumberText::textOf(supplier.value(QLatin1String("gst")));
    const QMap<QString, QString> address = resolveSupplierAddress(supplier);
    model.unitNo = address.value(QStringLiteral("unitNo"));
    model.street = address.value(QStringLiteral("street"));
    model.locality = address.value(QStringLiteral("locality"));
    model.area = address.value(QStringLiteral("area"));
    model.city = address.value(QStringLiteral("city"));
    model.pin = address.value(QStringLiteral("pin"));
    model.state = address.value(QStringLiteral("state"));
    return model;
}

QString InventorySupplierSearchModel::supplierAddress() const
{
    QStringList parts;
    for (const QString *part : {&unitNo, &street, &locality, &area, &city, &pin, &state})
        if (!part->isEmpty())
            parts.append(*part);
    return parts.join(QStringLiteral(", "));
}

} // namespace InventoryAdd
