#pragma once

#include <QString>
#include <QStringList>

class QJsonObject;

// An item as found by the item search or read from the inventory reply.
struct SalesItemSearchModel {
    QString medicineName;
    QString skuID;
    QString pack;
    QString subscriptionGroup;
    QString hsn;
    QString category;
    QString salt;
    QString company;
    QString schedule;
    bool sellLoose = false;
    QString packagingType;
    QString gst; // GST percentage as text
    QString skuImage;
    QString rackNo;
    QString boxNo;
    QString manufacturer;
    QString subCategory;
    QStringList type;
    bool isSaltSearch = false;
    qint64 totalQuantity = 0;
    qint64 totalTablets = 0;

    // One suggestion from an SKU record of the item search reply: missing keys
    // give empty texts, any value is taken as text, "type" a list (a single
    // value wrapped), the stock counts whole numbers (0 when not numbers).
    static SalesItemSearchModel fromJson(const QJsonObject &record);
    // A salt suggestion from a salt summary of the reply.
    static SalesItemSearchModel fromSaltSummary(const QJsonObject &record);
    // A copy with a list of types of its own.
    SalesItemSearchModel clone() const;

    bool operator==(const SalesItemSearchModel &other) const = default;
};
