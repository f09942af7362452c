#pragma once

#include <QString>

// Totals of one sales bill; numbers are texts as the filler formatted them.
class SalesPaymentBillData {
public:
    QString invoiceNumber;
    QString totalSavings;
    // Ready-made GST summary printed under the totals.
    QString aggregatedGSTInfo;
    QString totalBillAmount;
    // Before rounding up to the rupee.
    QString netTotalAmount;
    // What a premium customer saves, or a non-premium one would have saved.
    QString premiumSavings;
    QString voucherAmount;
    bool onlineDiscountSelected = false;
    // What is still to pay on the bill when it is printed (credit is owed);
    // empty when the filler does not know, which asks for the whole net.
    QString amountToPay;
};
