#pragma once

#include "core/calculations/money.h"
#include "core/models/scroll_offset.h"
#include "printing/models/customer_bill_data.h"
#include "printing/models/sales_aux_bill_model.h"
#include "printing/models/sales_bill_model.h"
#include "printing/models/sales_return_aux_bill_model.h"
#include "printing/models/sales_return_bill_model.h"
#include "sales/model/bill_voucher.h"
#include "sales/model/online_discount_entry.h"
#include "sales/model/sales_customer_search_data.h"
#include "sales/model/sales_doctor_search_data.h"
#include "sales/model/sales_tab_base.h"
#include "widgets/focus_handle.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <memory>
#include <optional>

// A main bill tab. Plain object: its provider notifies for it. Text fields
// named "...Controller" hold what the screen's editors show.
class SalesTabModel : public SalesTabBase {
public:
    SalesTabModel();

    // Party data of the printed bills, shared by the four bill models.
    std::shared_ptr<CustomerBillData> customerBillInfo;
    std::shared_ptr<SalesBillModel> salesBillModel;
    std::shared_ptr<SalesReturnBillModel> salesReturnBillModel;
    std::shared_ptr<SalesAuxBillModel> salesAuxBillModel;
    std::shared_ptr<SalesReturnAuxBillModel> salesReturnAuxBillModel;

    QString customerNameController;
    QString mobileNumberController;
    QString abhaNumberController;
    QString addressController;
    QString doctorRegNoController;
    QString doctorNameController;
    QString nameInInvoiceController;
    QString invoiceDateController; // "yyyy-MM-dd"
    QString gstinController;
    bool showGstinField = false;
    FocusHandle customerPopupNameFocus;
    bool isPremiumCustomer = false;
    QList<SalesCustomerSearchData> customerSearchList;
    QList<SalesDoctorSearchData> doctorSearchList;
    SalesCustomerSearchData selectedCustomer;
    SalesDoctorSearchData selectedDoctor;
    bool isCustomerSectionExpanded = true;
    bool isViewMode = false;
    QString draftID;
    QString invoiceID;
    bool isSubmitLoading = false;
    // A submission of this tab is under way, from the press to its end: a
    // second press or call is refused. A new bill does not clear it.
    bool isSubmitting = false;
    bool isExternalWindowOpen = false;

    // The bill's totals (goods value, amount, discount) per bill kind, the
    // returns negative, and their net.
    Money totalAmount;
    Money goodsValue;
    Money totalDiscountValue;
    Money totalGSTValue;
    Money totalAmountAux;
    Money goodsValueAux;
    Money totalDiscountValueAux;
    Money totalAmountReturn;
    Money goodsValueReturn;
    Money totalDiscountValueReturn;
    Money totalAmountReturnAux;
    Money goodsValueReturnAux;
    Money totalDiscountValueReturnAux;
    Money totalAmountNet;
    Money goodsValueNet;
    Money totalDiscountValueNet;

    ScrollOffset scrollController;
    QString saleType;
    bool isPastSales = false;
    // Stored payments of a loaded bill: {"paymentMethod", "paymentAmount"}.
    QJsonArray paymentArray;
    bool isMedicineEdited = false;
    bool isOnlineDiscountSelected = false;
    bool isWriteOffSelected = false;

    QString upiAmountController;
    QString cashAmountController;
    QString cardAmountController;
    QString creditAmountController;
    QString voucherAmountController;
    QString hvVoucherAmountController;
    QString addBalanceAmountController;
    QString voucherCodeController;
    QString voucherOtpController;
    QString onlineDiscountAmountController;
    QString writeOffAmountController;
    QString voucherValueController;
    QString advancesAmountController;
    QString toReturnAmountController;

    // Net amount less what the entered payments cover, in whole rupees.
    qint64 remainingBalance = 0;
    // Still to settle after "Add Balance"; Submit is disabled while it is not 0.
    qint64 unsettledBalance = 0;
    bool isVoucherVerified = false;
    bool isVoucherChecked = false;
    QString voucherMessage;
    QString voucherCounter;
    // The voucher looked up whose OTP was sent; gone with the payment fields.
    std::optional<BillVoucher> checkedVoucher;
    // The voucher redeemed by OTP: kept when the payments are reset by a
    // recalculation or the dialog's close, gone with the customer or the bill.
    std::optional<BillVoucher> redeemedVoucher;
    // Payment method -> whole-rupee amount of the bill.
    QMap<QString, qint64> paymentModeAmounts;
    // The fetched draft the tab is opened from.
    QJsonObject draftResponse;
    qint64 previousCreditAmount = 0;
    bool isHomeDelivery = false;

    FocusHandle customerSearchFocus;
    FocusHandle addGstinButtonFocus;
    FocusHandle gstinFieldFocus;
    FocusHandle nameInInvoiceFocus;
    FocusHandle invoiceDateFocus;
    FocusHandle submitButtonFocus;
    FocusHandle paymentDetailsFocus;
    FocusHandle upiAmountFocus;
    FocusHandle cashAmountFocus;
    FocusHandle cardAmountFocus;
    FocusHandle creditAmountFocus;
    FocusHandle voucherAmountFocus;
    FocusHandle hvVoucherAmountFocus;
    FocusHandle addBalanceAmountFocus;
    FocusHandle editButtonFocus;
    FocusHandle printButtonFocus;

    QString posID;
    bool hasSalesBill = false;
    bool hasAuxBill = false;
    bool hasReturnBill = false;
    bool hasReturnAuxBill = false;
    // With cross sales allowed, the whole bill goes to the auxiliary bill.
    bool isAuxSale = false;
    Money premiumSavings;
    // premiumSavings kept aside while the online discount is on.
    Money premiumSavingsOriginal;
    QString salesInvoiceNumber;
    FocusHandle paymentSubmitButtonFocus;
    // Bound by the doctor field when it is built.
    FocusHandle doctorFieldFocus;
    // The bill the message after submission refers to.
    QString whatsappBillName = QStringLiteral("GST INVOICE");
    // The discount cells the online discount raised while it is on.
    QList<OnlineDiscountEntry> onlineDiscountEntries;

    // Clears what the payment dialog entered; the stored payments of a
    // loaded bill stay, so the dialog can refill from them, and so does a
    // redeemed voucher, which is put back into the voucher fields.
    void resetPaymentDetails();
    // Empties the tab for a new bill, keeping its first row object so that
    // focus held on its item cell stays valid.
    void clearAllDataExceptFirstRowFocus();
    // A new party record and, on it, the four bill models.
    void rebuildBillModels();

    static QString todayText();

    // --- Reset and copy of a tab ---
    // A new customer for the same bill: party, doctor, GSTIN, payments and the
    // bills' party data go; rows, totals and the prescription stay.
    void clearCustomerData();
    // Ready for the next bill after a submission: the first row is cleared in
    // place (its focus handles stay bound), the others are released; view
    // mode, the bill title, the doctor results and the stored payments stay.
    void clearAllData();
    // A separate tab with the bill as submitted, for the message sent after
    // the sale: rows, party, totals, the four invoice numbers, the bill's ID
    // and its paid amounts by mode; no draft, no payment fields but the amount
    // to return, never in view mode. Nothing of it is shared with this tab.
    std::shared_ptr<SalesTabModel> clone() const;
    void markMedicineAsEdited();
    // --- end of reset and copy ---

    // --- Doctor field ---
    // Numbers this tab's doctor searches: only the answer to the latest one
    // fills doctorSearchList.
    qint64 doctorSearchRequestCounter = 0;
    // --- end of doctor field ---

    // --- Payment dialog ---
    // A voucher look-up or OTP check of the payment dialog is running.
    bool isVoucherActionLoading = false;
    // --- end of payment dialog ---

private:
    // What both clearings reset besides the rows: party texts, flags,
    // totals, bill models, batch choices and payments.
    void resetBillState();
};
