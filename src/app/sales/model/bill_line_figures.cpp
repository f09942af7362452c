/*
 * Adds up the amounts and discounts that the screen shows for a row and a bill.
 */
#include "sales/model/bill_line_figures.h"

#include "sales/model/sales_bill.h"
#include "sales/model/sales_grid_data.h"

Money BillLineFigures::shownAmount(const SalesGridData &row)
{
    if (row.multipleBatches.isEmpty())
        return row.rowAmount;
    Money total;
    for (const std::shared_ptr<SalesMultipleBatchGridData> &batch : row.multipleBatches)
        total += batch->amount;
    // The sign goes on the sum: batch amounts of 40 and 60 show as -100 on a return row.
    return row.isReturnRow ? -total : total;
}

Money BillLineFigures::billDiscount(const SalesBill &bill)
{
    // Return discounts are held negative, so plain addition nets them.
    return bill.totalDiscountValue + bill.totalDiscountValueAux + bill.totalDiscountValueReturn
           + bill.totalDiscountValueReturnAux;
}
