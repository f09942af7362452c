#pragma once

#include "printing/models/bill_purchase_grid_data.h"

struct PurchaseInvoiceRowData;

// The purchase invoice's rows as the A5 purchase bill prints them. The
// conversion lives with the invoice rows: printing knows nothing of them.
namespace PurchaseBillRows {
// A row of the purchase invoice grid as the bill prints it: the cell texts as
// typed and the computed amount with GST in its shortest form.
BillPurchaseGridData setDataToBill(const PurchaseInvoiceRowData &row);
} // namespace PurchaseBillRows
