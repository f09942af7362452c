#pragma once

#include "core/calculations/money.h"

#include <QList>
#include <optional>

struct PurchaseReturnGridRowModel;

// The four totals of a return.
struct PurchaseReturnTotals {
    Money valueOfGoods;
    Money totalDiscount;
    Money totalGst;
    Money totalReturnValue;
    bool operator==(const PurchaseReturnTotals &other) const = default;
};

// Amounts of the return grid, worked out exactly from the cells' texts (an
// empty or unreadable cell counts as 0) and rounded once to the paisa,
// halves away from zero.
namespace PurchaseReturnAmounts {

// (1 - discount/100) x rate x (1 + gst/100) x quantity; 0 unless rate and
// quantity are above 0. The free quantity is not charged; an auxiliary
// return charges no GST. Nothing when the figures are too large to work out.
std::optional<Money> rowAmount(const PurchaseReturnGridRowModel &row, bool isAux);

// Value of goods, discount and GST from each row's rate, discount, GST and
// quantity; the return value is the sum of the rows' amount cells as they
// stand. Rows without a SKU count for nothing. Nothing when too large.
std::optional<PurchaseReturnTotals> totals(const QList<PurchaseReturnGridRowModel> &rows, bool isAux);

} // namespace PurchaseReturnAmounts
