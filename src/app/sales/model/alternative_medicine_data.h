#pragma once

#include <QString>
#include <optional>

class QJsonObject;

// An alternate of a bill row's item: another SKU with the same salt.
struct AlternativeMedicineData {
    QString skuID;
    QString medicineName;
    QString saltComposition;
    QString expiry; // "MMM-yy"
    QString marketedBy;
    QString gst;
    qint64 hasInventory = 0;
    qint64 availableInventoryBulk = 0;
    bool isProfitable = false;
    bool isUserFriendly = false;
    bool isExpirySoon = false;
    double mrp = 0.0;
    double premiumBulk = 0.0;
    double regularBulk = 0.0;

    // Nothing when "expDate" is there but no ISO date, or "hasInventory" is
    // not a whole number: the lookup's alternates are then not shown.
    static std::optional<AlternativeMedicineData> fromJson(const QJsonObject &map);

    bool operator==(const AlternativeMedicineData &other) const = default;
};
