#pragma once

#include "printing/models/bill_grid_item_model.h"

#include <QString>
#include <optional>

// One item row of the A5 purchase bill. The printed-row fields of the base
// stay empty; these texts hide its expiry and mrp. The purchase screens fill
// it from their own rows.
class BillPurchaseGridData : public BillGridItemModel {
public:
    // Reading by field name, for code that knows only the name: "pack",
    // "expiry" and "mrp"; nothing for any other name.
    std::optional<QString> field(const QString &name) const;

    QString skuName;
    QString pack;
    QString hsn;
    QString batchNo;
    QString expiry;
    QString mrp;
    QString purchasedQuantity;
    QString freeQuantity;
    QString purchasedPrice;
    QString purchaseDiscountPercent;
    QString purchaseDiscountPercent2;
    QString gst; // percent
    QString amountWithGst;
};
