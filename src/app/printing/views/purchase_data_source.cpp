/*
 * Turns bill items into the named cells of the supplier-side grid and hands them, with the column
 * names, to the base class. Fields that belong to the purchase kind of item are found by a cast,
 * the rest come from the common item.
 */
#include "printing/views/purchase_data_source.h"

#include "printing/models/purchase_grid_data.h"
#include "printing/views/bill_grid_columns.h"

namespace {

using S = BillGridDataSource;

// The pointers are read without a null test and are not kept by the rows.
QList<BillGridRow> purchaseRows(const QList<const BillGridItemModel *> &items)
{
    QList<BillGridRow> rows;
    rows.reserve(items.size());
    for (const BillGridItemModel *item : items) {
        // A row of another kind has no supplier fields: they show as empty.
        const auto *purchase = dynamic_cast<const PurchaseGridData *>(item);
        // Declared in the loop body because the reference below may bind to it and needs it until
        // the row is built.
        const PurchaseGridData none;
        const PurchaseGridData &p = purchase ? *purchase : none;
        // The serial number is read before the row is appended, so the first row gets 0 + 1 = 1.
        rows.append({{QStringLiteral("SN."), QString::number(rows.size() + 1)},
                     {QStringLiteral("Item Name"), S::text(item->itemName)},
                     {QStringLiteral("Invoice No"), p.supplierInvoiceNumber},
                     {QStringLiteral("HSN"), S::text(item->hsnCode)},
                     {QStringLiteral("Quantity"), S::twoDecimals(item->quantity)},
                     {QStringLiteral("Free"), S::twoDecimals(p.freeQuantity)},
                     {QStringLiteral("Batch No."), S::text(item->batchNumber)},
                     {QStringLiteral("Expiry"), S::text(item->expiry)},
                     {QStringLiteral("MRP"), S::twoDecimals(item->mrp)},
                     {QStringLiteral("P.rate"), S::twoDecimals(p.purchaseRate)},
                     {QStringLiteral("Discount"), S::percent(item->discount)},
                     {QStringLiteral("CGST"), item->cgst},
                     {QStringLiteral("SGST"), item->sgst},
                     {QStringLiteral("Amt"), S::twoDecimals(item->totalAmount)}});
    }
    return rows;
}

} // namespace

// Column names and cell keys come from two separate places, so a changed column has to be changed
// in both.
PurchaseDataSource::PurchaseDataSource(const QList<const BillGridItemModel *> &items, QObject *parent)
    : BillGridDataSource(namesOf(getColumnHeadersListPurchaseReturn(0)), purchaseRows(items), parent)
{
}
