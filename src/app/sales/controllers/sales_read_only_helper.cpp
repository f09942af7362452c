/*
 * Decides from the flags of the tab and the row which inputs are locked, changing neither. View
 * mode alone locks the input in each check except isLooseQuantityReadOnly; the checks differ in
 * how they treat past sales, returns and rows with several batches.
 */
#include "sales/controllers/sales_read_only_helper.h"

#include "sales/model/sales_grid_data.h"
#include "sales/model/sales_tab_model.h"

namespace {

bool isPastSalesRowOf(const SalesTabModel &tab, const SalesGridData &row)
{
    return tab.isPastSales && row.isFromPastSale;
}

// A manual return row doesn't count here, so it stays editable unless another condition locks it.
bool isTakenReturn(const SalesGridData &row)
{
    return row.isReturnRow && !row.isManualReturn;
}

} // namespace

bool SalesReadOnlyHelper::isCustomerSearchReadOnly(const SalesTabModel &tab)
{
    return tab.isViewMode || tab.isPastSales;
}

bool SalesReadOnlyHelper::isDoctorFieldReadOnly(const SalesTabModel &tab)
{
    // Without a chosen customer, seen as an empty userID, the doctor field is locked even on a new
    // bill.
    return tab.isViewMode || tab.isPastSales || tab.selectedCustomer.userID.isEmpty();
}

bool SalesReadOnlyHelper::isViewOrPastSalesItemReadOnly(const SalesTabModel &tab, const SalesGridData &row)
{
    return tab.isViewMode || isPastSalesRowOf(tab, row);
}

bool SalesReadOnlyHelper::isViewOrPastSalesItemOrMultiBatchReadOnly(const SalesTabModel &tab, const SalesGridData &row)
{
    return tab.isViewMode || isPastSalesRowOf(tab, row) || row.hasMultipleBatches;
}

bool SalesReadOnlyHelper::isViewOrNotManualReturnReadOnly(const SalesTabModel &tab, const SalesGridData &row)
{
    return tab.isViewMode || row.hasMultipleBatches || isTakenReturn(row);
}

// On a past sale a return row is locked even when it is a manual return.
bool SalesReadOnlyHelper::isReadOnlyForParentRow(const SalesTabModel &tab, const SalesGridData &row)
{
    return tab.isViewMode || row.hasMultipleBatches || (tab.isPastSales && row.isReturnRow) || isTakenReturn(row);
}

// Unlike isReadOnlyForParentRow, several batches don't lock the quantity.
bool SalesReadOnlyHelper::isReadOnlyForParentRowQuantity(const SalesTabModel &tab, const SalesGridData &row)
{
    return tab.isViewMode || (tab.isPastSales && row.isReturnRow) || isTakenReturn(row);
}

bool SalesReadOnlyHelper::isLooseQuantityReadOnly(const SalesTabModel &tab, const SalesGridData &row)
{
    return !row.selectedItem.sellLoose || (tab.isViewMode && !tab.isPastSales);
}

bool SalesReadOnlyHelper::isMultiBatchLooseQuantityReadOnly(const SalesTabModel &tab, const SalesGridData &row)
{
    return tab.isViewMode || !row.selectedItem.sellLoose;
}
