/*
 * Gives a return its starting state, both when it is made and when it is emptied for the next one.
 * Either way the return date begins as today's.
 */
#include "purchase/returns/models/purchase_return_model.h"

#include "core/calculations/calculation_clock.h"
#include "core/calculations/universal_date_formatter.h"

PurchaseReturnModel::PurchaseReturnModel() : returnDateInput(todayText()) {}

// A date that cannot be written gives an empty text, which the form's validation then reports as
// missing.
QString PurchaseReturnModel::todayText()
{
    return UniversalDateFormatter::write(CalculationClock::today(), QStringLiteral("dd-MMM-yy")).value_or(QString());
}

// Works field by field, so a new field survives a reset unless it is added here.
void PurchaseReturnModel::reset(bool withHistory)
{
    rows.clear();
    errorList.clear();
    isAux = false;
    isViewMode = false;
    isSubmitting = false;
    isSubmittingWithPreview = false;
    isPreviewing = false;
    valueOfGoods = totalDiscount = totalGst = totalReturnValue = Money();
    supplierID.clear();
    originalSupplierGst.clear();
    gstinInput.clear();
    addressInput.clear();
    supplierNameInput.clear();
    returnNoInput.clear();
    returnDateInput = todayText();
    searchSuggestions.clear();
    searchResultDetails.clear();
    if (withHistory)
        historyModel = PurchaseReturnHistoryModel();
}
