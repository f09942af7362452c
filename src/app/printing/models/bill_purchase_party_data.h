#pragma once

#include <QString>

// The supplier and the supplier's invoice on a purchase bill.
class BillPurchasePartyData {
public:
    QString supplierName;
    QString supplierAddress; // in one text
    QString supplierContactNo;
    QString supplierEmail;
    QString supplierGst;
    QString invoiceNo;
    QString invoiceDate; // as the caller has it
};
