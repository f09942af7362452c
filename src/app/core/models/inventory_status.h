#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

// Status codes of an inventory batch.
class InventoryStatus {
public:
    static inline const QMap<int, QString> statusCodeToText = {
        {0, QStringLiteral("Banned")},   {1, QStringLiteral("Sellable")},       {2, QStringLiteral("Hold")},
        {3, QStringLiteral("Expired")},  {4, QStringLiteral("Lost")},           {5, QStringLiteral("Being Returned")},
        {6, QStringLiteral("Returned")}, {7, QStringLiteral("Deleted")},        {8, QStringLiteral("Written Off")},
        {9, QStringLiteral("Transferred")},
    };
    // The statuses a user may choose for a batch (codes 0 to 6, in code order).
    static inline const QStringList INVENTORY_STATUS_LIST = {
        QStringLiteral("Banned"), QStringLiteral("Sellable"),       QStringLiteral("Hold"),     QStringLiteral("Expired"),
        QStringLiteral("Lost"),   QStringLiteral("Being Returned"), QStringLiteral("Returned"),
    };
};
