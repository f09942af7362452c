#pragma once

#include <QString>

// Party and totals of a return to a supplier.
class SupplierBillData {
public:
    QString name;
    QString address;
    // Plays the invoice number's part.
    QString returnNumber;
    QString dateTime;
    QString totalSavings;
    QString aggregatedGSTInfo;
    QString totalBillAmount;
    QString netTotalAmount;
    QString additionalInfo;
};
