/*
 * Reads the premium savings switch from the store's own entry if it has one, otherwise from the
 * default entry.
 */
#include "printing/styling/print_content_customization.h"

#include "printing/styling/print_store_level_customizations.h"

bool PrintContentCustomization::_bool(const QString &storeID)
{
    using C = PrintStoreLevelCustomizations;
    const auto &map = C::ContentCustomizationMap();
    const QString &entry = C::existsContentOverride(storeID) ? storeID : C::defaultKey;
    return map.value(entry).value(C::premiumSavingsMessageKey, false);
}
