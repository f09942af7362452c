/*
 * Releases the focus handles of a batch row and puts its batch list's scroll position back to the
 * start state.
 */
#include "sales/model/sales_multiple_batch_grid_data.h"

void SalesMultipleBatchGridData::dispose()
{
    // A focus handle added to the row must be listed here too.
    for (FocusHandle *h : {&quantityBulkFocus, &quantityLooseFocus, &mrpFocus, &discountFocus, &sellRateFocus,
                           &expiryFocus, &batchSearchParentFocus, &batchSearchTextFocus})
        h->unbind();
    batchScrollController = ScrollOffset();
}
