#include "printing/models/bill_purchase_grid_data.h"

#include "core/calculations/number_text.h"
#include "purchase/models/purchase_invoice_row_data.h"

BillPurchaseGridData BillPurchaseGridData::setDataToBill(const PurchaseInvoiceRowData &row)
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
    data.gst = row.gst;
    data.amountWithGst = NumberText::shortestWithFraction(row.amount);
    return data;
}

std::optional<QString> BillPurchaseGridData::field(const QString &name) const
{
    if (name == QLatin1String("pack"))
        return pack;
    if (name == QLatin1String("expiry"))
        return expiry;
    if (name == QLatin1String("mrp"))
        return mrp;
    return std::nullopt;
}
