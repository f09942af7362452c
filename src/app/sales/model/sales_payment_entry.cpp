/*
 * Empties a bill's payment entry, then puts back a voucher that was already redeemed.
 */
#include "sales/model/sales_payment_entry.h"

void SalesPaymentEntry::resetPaymentDetails()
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
    // Only the checked voucher is dropped; redeemedVoucher is left alone, so repeated resets
    // restore the same voucher.
    checkedVoucher.reset();
    // Spent on the server already: the bill keeps it.
    if (redeemedVoucher) {
        // Must come after the clearing above, which would wipe these texts. The voucher's value
        // fills both the value and the amount, so it counts in full.
        isVoucherVerified = true;
        voucherCodeController = redeemedVoucher->code;
        voucherValueController = redeemedVoucher->value;
        voucherAmountController = redeemedVoucher->value;
    }
}
