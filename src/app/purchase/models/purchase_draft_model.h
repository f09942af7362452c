#pragma once

#include <QJsonObject>
#include <QString>

// One purchase invoice draft as the drafts list shows it.
struct PurchaseDraftModel {
    QString draftID;
    QString supplierName;
    QString invoiceNo;
    QString invoiceDate;
    QString draftType;
    int itemCount = 0;
    double totalValue = 0.0;

    // From a draft record: texts from "draftID", "supplier_name" (the reply of a
    // save names it "supplierName"), "invoiceNo", "invoiceDate", "draftType";
    // the count of "line_items" and the sum of their effective price times
    // (purchased + free quantity). Missing keys give empty texts and zeros.
    static PurchaseDraftModel fromJson(const QJsonObject &json);

    bool operator==(const PurchaseDraftModel &other) const = default;
};

struct DraftRowInfo;
// Its row in the drafts dropdown: supplier, line items, total, invoice date.
DraftRowInfo draftRowInfo(const PurchaseDraftModel &draft);
