#include "sales/model/sales_tab_model.h"

#include "core/calculations/calculation_clock.h"
#include "core/logging/logger.h"

SalesTabModel::SalesTabModel() : SalesTabBase(QStringLiteral("New Sell")), invoiceDateController(todayText())
{
    rebuildBillModels();
}

QString SalesTabModel::todayText()
{
    return CalculationClock::today().toString(QStringLiteral("yyyy-MM-dd"));
}

void SalesTabModel::rebuildBillModels()
{
    customerBillInfo = std::make_shared<CustomerBillData>();
    salesBillModel = std::make_shared<SalesBillModel>(customerBillInfo, QStringLiteral("GST INVOICE"));
    salesReturnBillModel = std::make_shared<SalesReturnBillModel>(customerBillInfo, QStringLiteral("RETURN INVOICE"));
    salesAuxBillModel = std::make_shared<SalesAuxBillModel>(customerBillInfo, QStringLiteral("PRODUCT INFORMATION"));
    salesReturnAuxBillModel =
        std::make_shared<SalesReturnAuxBillModel>(customerBillInfo, QStringLiteral("RETURN PRODUCT INFORMATION"));
}

void SalesTabModel::resetPaymentDetails()
{
    isOnlineDiscountSelected = false;
    isVoucherVerified = false;
    isVoucherChecked = false;
    isWriteOffSelected = false;
    for (QString *text : {&upiAmountController, &cashAmountController, &cardAmountController, &creditAmountController,
                          &voucherAmountController, &hvVoucherAmountController, &addBalanceAmountController,
                          &voucherCodeController, &voucherOtpController, &writeOffAmountController,
                          &onlineDiscountAmountController, &voucherValueController, &advancesAmountController,
                          &toReturnAmountController})
        text->clear();
    paymentModeAmounts.clear();
    remainingBalance = 0;
    unsettledBalance = 0;
    voucherCounter.clear();
    voucherMessage.clear();
    checkedVoucher.reset();
    // Spent on the server already: the bill keeps it.
    if (redeemedVoucher) {
        isVoucherVerified = true;
        voucherCodeController = redeemedVoucher->code;
        voucherValueController = redeemedVoucher->value;
        voucherAmountController = redeemedVoucher->value;
    }
}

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
    for (QString *text : {&customerNameController, &mobileNumberController, &abhaNumberController, &addressController,
                          &doctorRegNoController, &doctorNameController, &nameInInvoiceController, &gstinController})
        text->clear();
    invoiceDateController = todayText();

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
    for (Money *total : {&totalAmount, &goodsValue, &totalDiscountValue, &totalGSTValue, &totalAmountAux, &goodsValueAux,
                          &totalDiscountValueAux, &totalAmountReturn, &goodsValueReturn, &totalDiscountValueReturn,
                          &totalAmountReturnAux, &goodsValueReturnAux, &totalDiscountValueReturnAux, &totalAmountNet,
                          &goodsValueNet, &totalDiscountValueNet})
        *total = Money();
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
    userBatchPreferences.clear();
    hasUserMadeChanges.clear();
    posID.clear();
    draftResponse = QJsonObject();
    redeemedVoucher.reset();
    resetPaymentDetails();
}
