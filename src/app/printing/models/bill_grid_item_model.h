#pragma once

#include <QString>
#include <QVariant>

// One printed row of a bill's item table. The variant fields hold texts or
// values taken straight from a server record and print through their text
// form (NumberText::textOf); quantity, cgst, sgst and totalAmount are texts.
class BillGridItemModel {
public:
    BillGridItemModel() = default;
    BillGridItemModel(const BillGridItemModel &) = default;
    BillGridItemModel(BillGridItemModel &&) = default;
    BillGridItemModel &operator=(const BillGridItemModel &) = default;
    BillGridItemModel &operator=(BillGridItemModel &&) = default;
    virtual ~BillGridItemModel() = default;

    // CGST or SGST text of a row: half its GST rate and "%" (12 gives "6.0%").
    static QString halfGstRateText(double gstRate);

    QVariant itemName = QString();
    QVariant hsnCode = QString();
    QString quantity;
    QVariant batchNumber = QString();
    QVariant expiry = QString();
    QVariant mrp = QString();
    QVariant discount = QString();
    QString cgst;
    QString sgst;
    QString totalAmount;
};
