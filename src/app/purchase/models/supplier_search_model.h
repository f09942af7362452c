#pragma once

#include "core/models/supplier_address.h"

#include <QJsonObject>
#include <QString>

// A supplier as the supplier search offers it and the invoice keeps it.
struct SupplierSearchModel : SupplierAddress {
    QString supplierID;
    QString entityName;
    QString gstin;
    QString contactNo;
    QString email;

    // From a supplier record: "gstin" else "gst", "contactNo" else
    // "adminContactNo", "email" else "adminEmail"; the address parts as
    // resolveSupplierAddress reads them (a one-line "address" is split).
    static SupplierSearchModel setSupplierSearchDataToModel(const QJsonObject &map);

    // The non-empty address parts, unit to state, joined with ", ".
    QString supplierAddress() const;

    bool operator==(const SupplierSearchModel &) const = default;
};
