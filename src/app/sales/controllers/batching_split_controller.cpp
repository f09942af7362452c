#include "sales/controllers/batching_split_controller.h"

#include "core/calculations/universal_date_formatter.h"
#include "sales/model/dummy_batch_model.h"
#include "sales/model/sales_grid_data.h"

#include <algorithm>

// Presence is judged by batch number in sellableBatches alone, so a second call on the same row
// leaves both lists as they are.
void BatchingSplitController::addDummyBatchToInventory(SalesGridData &row)
{
    const QString dummy = QString::fromLatin1(DummyBatchModel::batchNo);
    const bool present = std::any_of(row.sellableBatches.cbegin(), row.sellableBatches.cend(),
                                     [&dummy](const SalesInventoryItemData &b) { return b.batchNo == dummy; });
    if (present)
        return;

    SalesInventoryItemData placeholder;
    placeholder.inventoryID = dummy;
    placeholder.batchNo = dummy;
    // If the formatter yields no text, the shown expiry is left empty.
    placeholder.expiry = UniversalDateFormatter::write(DummyBatchModel::expDate(), QStringLiteral("MMM-yy")).value_or(QString());
    // No expiry text: the allocation then counts it as expiring last.
    placeholder.originalExpiryDate = QString();
    placeholder.sellableBulk = 1000000;
    placeholder.sellableLoose = 10000000;
    row.sellableBatches.append(placeholder);
    row.allBatches.append(placeholder);
}
