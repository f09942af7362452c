#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

class AbstractPrintDataModel;

// What the WhatsApp message of a bill states, read off the bill as it
// prints. Taken when the message is decided, so a bill filled again before
// the message goes does not change it.
struct BillMessageFigures {
    bool isCustomerPremium = false;
    // Whole rupees, halves away from zero.
    qint64 premiumSavings = 0;
    // Whole rupees; 0 when the voucher text is not a whole number.
    qint64 voucherAmount = 0;
    bool isOnlineDiscountSelected = false;
    // The saving the bill prints under "You Saved" ("5.00").
    QString savings;

    // Nothing for a bill without customer, premium or voucher data (a
    // purchase return); `unsupported` then names what it could not answer.
    static std::optional<BillMessageFigures> of(const AbstractPrintDataModel &bill, QString *unsupported = nullptr);
};
