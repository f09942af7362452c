/*
 * Copies one invoice grid row into the fields of a printed bill line; only the amount changes
 * form, from number to text.
 */
#include "purchase/models/purchase_bill_rows.h"

#include "core/calculations/number_text.h"
#include "purchase/models/purchase_invoice_row_data.h"

BillPurchaseGridData PurchaseBillRows::setDataToBill(const PurchaseInvoiceRowData &row)
{
    BillPurchaseGridData data;
    data.skuName = row.itemSearchText;
    data.pack = row.pack;
    data.hsn = row.skuHsn;
    data.batchNo = row.batch;
    data.mrp = row.mrp;
    data.expiry = row.expiry;
    data.purchasedQuantity = row.quantity;
    data.freeQuantity = row.free;
    data.purchasedPrice = row.pRate;
    data.purchaseDiscountPercent = row.disc1;
    data.purchaseDiscountPercent2 = row.disc2;
    // The GST cell, not skuGst, goes to the bill, so a row in aux mode prints an empty GST.
    data.gst = row.gst;
    data.amountWithGst = NumberText::shortestWithFraction(row.amount);
    return data;
}
