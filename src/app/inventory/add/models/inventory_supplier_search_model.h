#pragma once

#include "core/models/supplier_address.h"

#include <QJsonObject>
#include <QString>

namespace InventoryAdd {

// One supplier suggestion of the supplier cells: the supplier's ID, name, GSTIN and
// address parts, all texts, empty in an empty record.
struct InventorySupplierSearchModel : SupplierAddress {
    QString supplierID;
    QString entityName;
    QString gst;

    // From one supplier map as "get_suppliers/" gives it; the address parts as
    // resolveSupplierAddress reads them (a one-line "address" split when the parts are
    // missing). Contact keys are not kept.
    static InventorySupplierSearchModel setSupplierSearchDataToModel(const QJsonObject &supplier);

    // The record setSupplierSearchDataToModel reads back as this supplier.
    QJsonObject toJson() const;

    // The non-empty address parts, unit to state, joined with ", ".
    QString supplierAddress() const;

    bool operator==(const InventorySupplierSearchModel &) const = default;
};

} // namespace InventoryAdd
