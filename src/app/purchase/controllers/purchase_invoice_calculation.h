#pragma once

#include "core/calculations/money.h"

#include <QList>

struct PurchaseInvoiceRowData;

// The invoice's arithmetic from the typed texts: each row's computed numbers
// and the five totals. Pure: the same rows always give the same figures.
namespace PurchaseInvoiceCalculation {

struct Totals {
    Money totalAmount;
    Money totalGoodsValue;
    Money totalTaxes;
    Money totalDiscount;
    Money totalTaxableAmount;
    bool operator==(const Totals &) const = default;
};

// What one row adds to the totals.
struct RowShare {
    Money amountWithoutGst;
    Money totalDiscount;
    Money taxable;
};

// Writes the row's amount (without GST in aux mode), effective price,
// margin and sale prices. A sale price whose discount cell is empty is 0,
// except in a final submission, where it is the price at 0 %.
RowShare computeRow(PurchaseInvoiceRowData &row, bool isAux, bool isFinalSubmission);

// computeRow for every row, then the five totals.
Totals computeInvoice(QList<PurchaseInvoiceRowData> &rows, bool isAux, bool isFinalSubmission);

// computeInvoice with the rows worked out in slices on the pool's threads: the same
// figures, the totals being whole paise. While the per-row debug lines are on, one
// pass keeps them in row order.
Totals computeInvoiceInSlices(QList<PurchaseInvoiceRowData> &rows, bool isAux, bool isFinalSubmission,
                              qsizetype slice);

// computeRow for every row; the sum of the rows' amounts.
Money computeQuick(QList<PurchaseInvoiceRowData> &rows, bool isAux);

} // namespace PurchaseInvoiceCalculation
