/*
 * Keeps the style and content tables by store ID and answers whether a store overrides a key. The
 * defaults sit in the same maps under defaultKey, so they are looked up like a store.
 */
#include "printing/styling/print_store_level_customizations.h"

#include "printing/styling/default_style_config.h"
#include "printing/styling/sample_style_config.h"

const QHash<QString, StyleConfig> &PrintStoreLevelCustomizations::StyleMap()
{
    static const QHash<QString, StyleConfig> map{
        {defaultKey, defaultStyleConfig()},
        // A customer store on the default look; its entry is where its overrides go.
        {QStringLiteral("BRVS100001"), StyleConfig{}},
        {QStringLiteral("sample"), sampleStyleConfig()},
    };
    return map;
}

const QHash<QString, ContentCustomizationConfig> &PrintStoreLevelCustomizations::ContentCustomizationMap()
{
    static const QHash<QString, ContentCustomizationConfig> map{
        {defaultKey, defaultContentCustomizationConfig()},
        {QStringLiteral("BRVS100002"), ContentCustomizationConfig{{premiumSavingsMessageKey, true}}},
    };
    return map;
}

// Being listed is not enough: BRVS100001 has an empty config, so the answer is false for each key.
bool PrintStoreLevelCustomizations::exists(const QString &storeID, const QString &key)
{
    const auto &map = StyleMap();
    const auto entry = map.constFind(storeID);
    return entry != map.constEnd() && entry->contains(key);
}

// The key's presence counts, not its value, so an entry that sets the switch to false is still an
// override.
bool PrintStoreLevelCustomizations::existsContentOverride(const QString &storeID)
{
    const auto &map = ContentCustomizationMap();
    const auto entry = map.constFind(storeID);
    return entry != map.constEnd() && entry->contains(premiumSavingsMessageKey);
}
