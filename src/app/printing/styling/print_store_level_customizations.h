#pragma once

#include "printing/styling/default_content_customization_config.h"
#include "printing/styling/style_config.h"

#include <QHash>
#include <QString>

// Built-in per-store overrides of bill styles and content. The "Default"
// entry serves every store without an entry of its own or without the key.
class PrintStoreLevelCustomizations {
public:
    static inline const QString defaultKey = QStringLiteral("Default");
    static inline const QString premiumSavingsMessageKey = QStringLiteral("displayPremiumSavingsMessage");

    // Store ID -> style table.
    static const QHash<QString, StyleConfig> &StyleMap();
    // Store ID -> content switches.
    static const QHash<QString, ContentCustomizationConfig> &ContentCustomizationMap();

    // The store has an entry in StyleMap and it holds key.
    static bool exists(const QString &storeID, const QString &key);
    // The store has an entry in ContentCustomizationMap holding the premium savings switch.
    static bool existsContentOverride(const QString &storeID);
};
