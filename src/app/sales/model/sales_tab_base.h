#pragma once

#include "core/calculations/insertion_ordered_map.h"
#include "sales/model/batch_preference.h"

#include <QHash>
#include <QString>

// Batch choices of one SKU in a tab: inventory ID -> preference, in the order
// first stored.
using SkuBatchPreferences = InsertionOrderedMap<QString, BatchPreference>;

// Members shared by the bill tab and the compact-sales tab, so that code
// holding a tab of either kind reaches them by name.
class SalesTabBase {
public:
    virtual ~SalesTabBase() = default;

    // SKU ID -> the batches the clerk chose for it in this tab.
    QHash<QString, SkuBatchPreferences> userBatchPreferences;
    // SKU ID -> the clerk changed that SKU's batches in this tab.
    QHash<QString, bool> hasUserMadeChanges;

protected:
    SalesTabBase() = default;
    SalesTabBase(const SalesTabBase &) = default;
    SalesTabBase &operator=(const SalesTabBase &) = default;
};
