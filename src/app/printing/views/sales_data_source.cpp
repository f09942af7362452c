/*
 * Turns bill items into the named cells of the sales grid and hands them, with the column names,
 * to the base class. It differs from a plain copy in the quantity, which joins two counts in one
 * cell.
 */
#include "printing/views/sales_data_source.h"

#include "printing/models/sales_bill_grid_data.h"
#include "printing/views/bill_grid_columns.h"

namespace {

using S = BillGridDataSource;

QList<BillGridRow> salesRows(const QList<const BillGridItemModel *> &items)
{
    QList<BillGridRow> rows;
    rows.reserve(items.size());
    // Items must not be null: the fields are read without a test.
    for (const BillGridItemModel *item : items) {
        const auto *sales = dynamic_cast<const SalesBillGridData *>(item);
        // An item of another kind has no loose count and shows 0.
        const QString loose = sales ? sales->looseQuantity : QStringLiteral("0");
        // A quantity of 2 with 5 loose shows as "2-5", and as "2-0" for an item of another kind.
        // The scheme cell stays blank.
        rows.append({{QStringLiteral("SN."), QString::number(rows.size() + 1)},
                     {QStringLiteral("Item Name"), S::text(item->itemName)},
                     {QStringLiteral("Sch."), QString()},
                     {QStringLiteral("HSN"), S::text(item->hsnCode)},
                     {QStringLiteral("Quantity"), item->quantity + QLatin1Char('-') + loose},
                     {QStringLiteral("Batch No."), S::text(item->batchNumber)},
                     {QStringLiteral("Expiry"), S::text(item->expiry)},
                     {QStringLiteral("MRP"), S::twoDecimals(item->mrp)},
                     {QStringLiteral("Discount"), S::percent(item->discount)},
                     {QStringLiteral("CGST"), item->cgst},
                     {QStringLiteral("SGST"), item->sgst},
                     {QStringLiteral("Amt"), S::twoDecimals(item->totalAmount)}});
    }
    return rows;
}

} // namespace

SalesDataSource::SalesDataSource(const QList<const BillGridItemModel *> &items, QObject *parent)
    : BillGridDataSource(namesOf(getColumnHeadersListSales(0)), salesRows(items), parent)
{
}
