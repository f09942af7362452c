#pragma once

#include "printing/models/bill_grid_item_model.h"

// A printed row of a purchase or expiry return to a supplier.
class PurchaseGridData : public BillGridItemModel {
public:
    // The supplier invoice through which the returned batch came in.
    QString supplierInvoiceNumber;
    QString purchaseRate;
    QString freeQuantity;
};
