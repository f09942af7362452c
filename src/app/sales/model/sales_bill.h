#pragma once

#include "core/calculations/money.h"
#include "printing/models/customer_bill_data.h"
#include "printing/models/sales_aux_bill_model.h"
#include "printing/models/sales_bill_model.h"
#include "printing/models/sales_return_aux_bill_model.h"
#include "printing/models/sales_return_bill_model.h"
#include "sales/model/sales_customer_search_data.h"
#include "sales/model/sales_doctor_search_data.h"

#include <QString>
#include <memory>

// The bill of a tab: its party, the customer and doctor chosen, its totals,
// the invoice numbers and the four printed bills. Plain data; text fields
// named "...Controller" hold what the screen's editors show.
struct SalesBill {
    SalesBill();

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
    bool isPremiumCustomer = false;
    SalesCustomerSearchData selectedCustomer;
    SalesDoctorSearchData selectedDoctor;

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

    QString invoiceID;
    QString salesInvoiceNumber;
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
    // The bill the message after submission refers to.
    QString whatsappBillName = QStringLiteral("GST INVOICE");

    // A new party record and, on it, the four bill models.
    void rebuildBillModels();
    // Empties the party's texts; the invoice date becomes today.
    void clearPartyTexts();
    // Every total back to zero.
    void clearTotals();

    static QString todayText();
};
