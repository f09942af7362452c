/*
 * Sets up a bill tab and empties it for another bill. The rows come first: the first row object is
 * cleared in place and the others are disposed and dropped. After that resetBillState resets the
 * rest of the bill and leaves the rows to its callers.
 */
#include "sales/model/sales_tab_model.h"

#include "core/logging/logger.h"

SalesTabModel::SalesTabModel() : SalesTabBase(QStringLiteral("New Sell")) {}

void SalesTabModel::clearAllDataExceptFirstRowFocus()
{
    if (itemsList.isEmpty()) {
        itemsList.append(std::make_shared<SalesGridData>());
    } else {
        itemsList.first()->clearDataExceptAlternativeMedicines();
        removeRowsAfterFirst();
    }
    Logger::writeLog(QStringLiteral("DEBUG: Items count after: ") + QString::number(itemsList.size()));

    resetBillState();
}

void SalesTabModel::resetBillState()
{
    clearPartyTexts();

    showGstinField = false;
    itemsSearchList.clear();
    isPremiumCustomer = false;
    isPrescriptionAttached = false;
    isLoading = false;
    attachedPrescription.clear();
    customerSearchList.clear();
    selectedCustomer = SalesCustomerSearchData();
    isHomeDelivery = false;
    isCustomerSectionExpanded = true;
    errorProvider->clearErrors();

    draftID.clear();
    invoiceID.clear();
    isSubmitLoading = false;
    isExternalWindowOpen = false;
    clearTotals();
    previousCreditAmount = 0;
    tabLabel = QStringLiteral("New Sell");
    saleType.clear();
    showCashMngmt = true;
    showAlternateOnly = false;
    isPastSales = false;
    isMedicineEdited = false;
    premiumSavings = Money();
    premiumSavingsOriginal = Money();
    salesInvoiceNumber.clear();
    hasSalesBill = hasAuxBill = hasReturnBill = hasReturnAuxBill = false;
    isAuxSale = false;

    rebuildBillModels();
    // Keyed by SKU, so choices left behind would apply to the same SKU in the next bill.
    userBatchPreferences.clear();
    hasUserMadeChanges.clear();
    posID.clear();
    draftResponse = QJsonObject();
    // Goes before resetPaymentDetails, which would put a voucher still held back into the voucher
    // fields.
    redeemedVoucher.reset();
    resetPaymentDetails();
}
