#pragma once

#include "core/calculations/insertion_ordered_map.h"
#include "sales/model/batch_preference.h"
#include "sales/model/sales_error_provider.h"
#include "sales/model/sales_grid_data.h"
#include "sales/model/sales_item_search_model.h"

#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

// Batch choices of one SKU in a tab: inventory ID -> preference, in the order
// first stored.
using SkuBatchPreferences = InsertionOrderedMap<QString, BatchPreference>;

// Members shared by the bill tab and the compact-sales tab, so that code
// holding a tab of either kind reaches them by name.
class SalesTabBase {
public:
    virtual ~SalesTabBase();
    SalesTabBase(const SalesTabBase &) = delete;
    SalesTabBase &operator=(const SalesTabBase &) = delete;

    // Never empty while the tab is open. Rows are shared objects: a row
    // cleared for reuse stays the same object.
    QList<std::shared_ptr<SalesGridData>> itemsList;
    QList<SalesItemSearchModel> itemsSearchList;
    QString tabLabel;
    // The tab's form check, bound by the screen or grid that shows the form:
    // it runs every field's validator and says whether all passed. Unbound,
    // there is no form to fail.
    std::function<bool()> formKey;
    bool isLoading = false;
    bool showCashMngmt = true;
    bool showAlternateOnly = false;
    bool isPrescriptionAttached = false;
    QString attachedPrescription; // Base64 of the file, empty when none
    // SKU ID -> the batches the clerk chose for it in this tab.
    QHash<QString, SkuBatchPreferences> userBatchPreferences;
    // SKU ID -> the clerk changed that SKU's batches in this tab.
    QHash<QString, bool> hasUserMadeChanges;
    std::unique_ptr<SalesErrorProvider> errorProvider = std::make_unique<SalesErrorProvider>();

    // Disposes and drops every row but the first.
    void removeRowsAfterFirst();

protected:
    explicit SalesTabBase(QString label);
};
