/*
 * Resets a grid row for reuse and releases its screen ties at the end of its life. Clearing
 * empties the item, batches, totals and flags but leaves the alternatives alone. dispose unbinds
 * the focus handles listed by focusHandles, then passes the call on to the batch rows.
 */
#include "sales/model/sales_grid_data.h"

#include "core/logging/logger.h"

void SalesGridData::clearDataExceptAlternativeMedicines(bool maintainStateOfReturn)
{
    for (QString *text : {&itemName, &packController, &batchNo, &expiry, &quantityBulk, &quantityLoose, &mrp, &discount,
                          &gst, &sellRate, &skuID, &pack, &previousBatchNo})
        text->clear();
    rowAmount = Money();
    // With maintainStateOfReturn set, a return row stays one after its item is cleared, so the
    // next item entered is a return too.
    if (!maintainStateOfReturn)
        isReturnRow = false;
    // Drops only this row's hold on its batch rows; one that is shared elsewhere lives on there.
    multipleBatches.clear();
    hasMultipleBatches = false;
    isManualReturn = false;
    isManualBatching = false;
    itemScrollController.jumpToStart();
    batchScrollController.jumpToStart();
    sellableBatches.clear();
    allBatches.clear();
    selectedItem = SalesItemSearchModel();
    isNegativeInventoryEnabled = false;
    returnMedicines.clear();
    isDroppedRow = false;
    isDuplicateSku = false;
    rowDraftID.clear();
    paymentMode.clear();
    isPastRow = false;
    isRowSubmitted = false;
    isRowSaving = false;
    isAuxSale = false;
    totalAmount = goodsValue = totalDiscountValue = Money();
    totalAmountAux = goodsValueAux = totalDiscountValueAux = Money();
    Logger::writeLog(QStringLiteral("DEBUG: clearDataExceptAlternativeMedicines completed"));
}

QList<FocusHandle *> SalesGridData::focusHandles()
{
    // The pointers lead into this row, so they must not outlive it. A handle missing from the list
    // would not be unbound by dispose.
    return {&itemSearchParentFocus, &itemSearchTextFocus, &expiryDateFocus,     &alternateIconFocus,
            &returnIconFocus,       &deleteIconFocus,     &quantityBulkFocus,   &quantityLooseFocus,
            &batchSearchParentFocus, &batchSearchTextFocus, &mrpFocus,          &discountFocus,
            &sellRateFocus,         &gstFocus,            &auxCheckboxFocus,    &cashRadioFocus,
            &upiRadioFocus,         &cardRadioFocus,      &saveButtonFocus,     &alternateButtonFocus,
            &deleteButtonFocus};
}

void SalesGridData::dispose()
{
    for (FocusHandle *h : focusHandles())
        h->unbind();
    itemScrollController = ScrollOffset();
    batchScrollController = ScrollOffset();
    // The batch rows are disposed but stay in the list, since dispose does not clear the row's
    // data.
    for (const std::shared_ptr<SalesMultipleBatchGridData> &batch : multipleBatches)
        batch->dispose();
}
