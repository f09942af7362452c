#pragma once

#include "printing/models/purchase_bill_model.h"

// Application-wide state of the purchase invoice, for code that has no
// access to the invoice screen's own state objects.
struct PurchaseInvoiceData {
    // The purchase bill to print: the invoice screen and the supplier view
    // overwrite it before each print; the A5 bill generator reads it.
    static PurchaseBillModel purchaseBillData;
};
