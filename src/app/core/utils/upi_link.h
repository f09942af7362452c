#pragma once

#include <QString>

// UPI payment links ("upi://pay?..."), for the bill's QR code and the payment
// link sent with a bill.
class UpiLink {
public:
    // A value as it goes into the link: "%", "&", "=", "#" and "+" are
    // percent-encoded, so no value can end itself or add a parameter;
    // everything else (spaces included) stays as it is.
    static QString encodeValue(const QString &value);
    // The amount's shortest decimal text with at least one decimal ("124.0", "99.5").
    static QString amountText(double amount);
    // "upi://pay?pa=" + upiId + "&pn=" + payeeName + "&am=" + amount + "&tn=" + note,
    // each value encoded.
    static QString paymentLink(const QString &upiId, const QString &payeeName, double amount, const QString &note);
};
