#pragma once

#include <QJsonObject>
#include <QString>

// One saved sales draft as the drafts list shows it.
struct SalesDraftModel {
    QString draftID;
    QString name;     // customer's name
    QString mobileNo; // customer's mobile number
    int itemCount = 0;
    double totalAmount = 0.0;

    // Reads "draftID" and "userDetails"."name"/"mobileNo"; counts "medicineArray"
    // and sums its "totalAmount" values. Missing keys give empty texts and zeros.
    static SalesDraftModel setDataFromJson(const QJsonObject &json);

    bool operator==(const SalesDraftModel &other) const = default;
};

struct DraftRowInfo;
// Its row in the drafts dropdown: customer, medicine lines, total, mobile
// number. Made by the billing screen that lists the drafts.
DraftRowInfo draftRowInfo(const SalesDraftModel &draft);
