#pragma once

#include "core/calculations/money.h"
#include "core/models/scroll_offset.h"
#include "sales/model/alternative_medicine_data.h"
#include "sales/model/return_medicine_model.h"
#include "sales/model/sales_inventory_item_data.h"
#include "sales/model/sales_item_search_model.h"
#include "sales/model/sales_multiple_batch_grid_data.h"
#include "sales/model/sellable_batches.h"
#include "widgets/focus_handle.h"

#include <QJsonArray>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

// One item row of a bill. Cell texts are plain data here; the grid binds its
// editors to them and to the focus handles. Batch rows are shared objects so
// that a batch row handed to a handler stays valid while the list is rebuilt.
struct SalesGridData {
    QString itemName;
    QString skuID;
    QString pack;
    QString packController;
    QString batchNo; // "*" when the row sells from several batches
    // Batch number the batch cell held before the last batch change.
    QString previousBatchNo;
    QString expiry;
    QString quantityBulk;
    QString quantityLoose;
    QString mrp;
    QString discount;
    QString gst;
    QString originalExpiryDate; // "dd/MM/yyyy"
    QString sellRate;
    bool isDiscountBased = true;
    Money rowAmount;
    bool isReturnRow = false;
    bool isManualDiscount = false;
    bool isFromPastSale = false;
    // The stored batch lines of a loaded sale; absent until set.
    std::optional<QJsonArray> pastSaleBatches;
    QList<std::shared_ptr<SalesMultipleBatchGridData>> multipleBatches;
    bool hasMultipleBatches = false;
    bool isManualReturn = false;
    bool isManualBatching = false;
    ScrollOffset itemScrollController;
    ScrollOffset batchScrollController;
    // Batches offered for this row (with stock, plus the placeholder when added).
    SellableBatches sellableBatches;
    // Every batch loaded for the row's SKU.
    QList<SalesInventoryItemData> allBatches;
    QList<AlternativeMedicineData> alternativeMedicines;
    SalesItemSearchModel selectedItem;
    bool isNegativeInventoryEnabled = false;
    QList<ReturnMedicineModel> returnMedicines;
    bool isDroppedRow = false;
    bool isDuplicateSku = false;
    QString rowDraftID;
    QString paymentMode;
    bool isPastRow = false;
    bool isRowSubmitted = false;
    // A submission or pay-mode update of the compact row is running.
    bool isRowSaving = false;
    // Number of the row's latest item pick (RowPickCounter); 0 before the first.
    quint64 latestPick = 0;
    bool isAuxSale = false;
    Money totalAmount;
    Money goodsValue;
    Money totalDiscountValue;
    Money totalAmountAux;
    Money goodsValueAux;
    Money totalDiscountValueAux;

    // --- The compact grid ---
    // The pay mode a sold compact row is stored with, kept while its pay mode
    // is being corrected; empty otherwise.
    QString storedPaymentMode;
    // --- end of the compact grid ---

    FocusHandle itemSearchParentFocus;
    FocusHandle itemSearchTextFocus;
    FocusHandle expiryDateFocus;
    FocusHandle alternateIconFocus;
    FocusHandle returnIconFocus;
    FocusHandle deleteIconFocus;
    FocusHandle quantityBulkFocus;
    FocusHandle quantityLooseFocus;
    FocusHandle batchSearchParentFocus;
    FocusHandle batchSearchTextFocus;
    FocusHandle mrpFocus;
    FocusHandle discountFocus;
    FocusHandle sellRateFocus;
    FocusHandle gstFocus;
    FocusHandle auxCheckboxFocus;
    FocusHandle cashRadioFocus;
    FocusHandle upiRadioFocus;
    FocusHandle cardRadioFocus;
    FocusHandle saveButtonFocus;
    FocusHandle alternateButtonFocus;
    FocusHandle deleteButtonFocus;

    // Empties the row for reuse, keeping its alternates, its pricing mode,
    // its past-sale lines and its focus handles (so focus held on it survives).
    void clearDataExceptAlternativeMedicines(bool maintainStateOfReturn = false);
    // Unbinds every focus handle of the row and of its batch rows; the row is
    // unusable afterwards and the caller removes it.
    void dispose();
    QList<FocusHandle *> focusHandles();

    // Everything cleared, alternates, stock and past-sale lines included; the
    // focus handles stay bound.
    void clearAllData();
    // A new row with this row's cell texts, item and batch rows (copied), its
    // marks and amount; stock lists, alternates, return lines and row totals
    // start empty.
    std::shared_ptr<SalesGridData> clone() const;
};
