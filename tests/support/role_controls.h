#pragma once

#include "core/session/store_details.h"

#include <QJsonValue>
#include <QStringList>

// Every key of the role control map that a side icon reads.
inline const QStringList kAllRoleKeys{"sales",       "delivery", "inventory",  "purchase", "customer", "sku",
                                      "performance", "report",   "accounting", "setup",    "promotions"};

// The signed-in role allows exactly these keys.
inline void allowOnlyRoles(const QStringList &keys)
{
    StoreDetails::uiComponentRoleControl.clear();
    for (const QString &key : keys)
        StoreDetails::uiComponentRoleControl.insert(key, QJsonValue(1));
}
