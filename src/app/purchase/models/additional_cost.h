#pragma once

#include <QJsonObject>
#include <QString>

// One extra cost of a purchase invoice (freight, handling, ...), spread over
// the lines by quantity or by rupee value.
struct AdditionalCost {
    enum DistributeBy { ByQuantity = 0, ByRupeeValue = 1 };

    QString name;
    QString amount; // as typed
    int distributeBy = ByQuantity;

    // {"name", "amount", "distributeBy": "quantity" or "rupee_value"}.
    QJsonObject toJson() const;
    // "distributeBy" "quantity" in any letter case spreads by quantity; any
    // other value, a missing one included, by rupee value.
    static AdditionalCost fromJson(const QJsonObject &map);

    bool operator==(const AdditionalCost &) const = default;
};
