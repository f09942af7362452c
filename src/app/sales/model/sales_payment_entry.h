#pragma once

#include "sales/model/bill_voucher.h"

#include <QJsonArray>
#include <QMap>
#include <QString>
#include <optional>

// What the payment dialog of a tab takes in: the amounts by mode, the
// balances they leave, the voucher and the switches. Plain data; amounts are
// whole rupees as typed.
struct SalesPaymentEntry {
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

    bool isOnlineDiscountSelected = false;
    bool isWriteOffSelected = false;
    // Net amount less what the entered payments cover, in whole rupees.
    qint64 remainingBalance = 0;
    // Still to settle after "Add Balance"; Submit is disabled while it is not 0.
    qint64 unsettledBalance = 0;
    bool isVoucherVerified = false;
    bool isVoucherChecked = false;
    // A voucher look-up or OTP check of the payment dialog is running.
    bool isVoucherActionLoading = false;
    QString voucherMessage;
    QString voucherCounter;
    // The voucher looked up whose OTP was sent; gone with the payment fields.
    std::optional<BillVoucher> checkedVoucher;
    // The voucher redeemed by OTP: kept when the payments are reset by a
    // recalculation or the dialog's close, gone with the customer or the bill.
    std::optional<BillVoucher> redeemedVoucher;
    // Payment method -> whole-rupee amount of the bill.
    QMap<QString, qint64> paymentModeAmounts;
    // Stored payments of a loaded bill: {"paymentMethod", "paymentAmount"}.
    QJsonArray paymentArray;

    // Clears what the payment dialog entered; the stored payments of a
    // loaded bill stay, so the dialog can refill from them, and so does a
    // redeemed voucher, which is put back into the voucher fields.
    void resetPaymentDetails();
};
