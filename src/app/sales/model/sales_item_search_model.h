#pragma once

#include <QString>
#include <QStringList>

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

    bool operator==(const SalesItemSearchModel &other) const = default;
};
