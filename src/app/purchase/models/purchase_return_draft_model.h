#pragma once

#include <QJsonObject>
#include <QString>

// One purchase or expiry return draft as the drafts list shows it.
struct PurchaseReturnDraftModel {
    QString draftID;
    QString supplierName;
    QString returnNo;
    QString returnDate;
    QString draftType; // "purchaseReturn" or "expiryReturn"
    int itemCount = 0;
    double returnAmount = 0.0;

    // Missing or null keys give empty texts and zeros.
    static PurchaseReturnDraftModel fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    bool operator==(const PurchaseReturnDraftModel &other) const = default;
};

struct DraftRowInfo;
// Its row in the drafts dropdown: supplier, items, return amount, return date.
DraftRowInfo draftRowInfo(const PurchaseReturnDraftModel &draft);
