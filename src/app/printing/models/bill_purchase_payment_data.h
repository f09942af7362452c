#pragma once

#include <QString>

// Totals of a purchase bill, already formatted by the filler.
class BillPurchasePaymentData {
public:
    QString totalTax; // the taxable amount
    QString totalAmount;
    QString amountInWords;
    QString totalGoodsValue;
    QString totalDiscount;
    // The bill leaves its row out when this is exactly "0.00".
    QString additionalCost;

    // Writing by field name, for code that knows only the name. Only
    // "totalAmount" can be written so; false for any other name.
    bool setField(const QString &name, const QString &value);
};
