/*
 * Mirrors a grid row's own batch number, expiry dates, GST and quantities into its first batch
 * row, appending that batch row when the list is empty and leaving later ones as they are.
 */
#include "sales/controllers/batching_split_controller.h"
#include "sales/model/sales_grid_data.h"

#include <memory>

void BatchingSplitController::addMultiBatchRowForManuManualReturn(SalesGridData &row)
{
    if (row.multipleBatches.isEmpty())
        row.multipleBatches.append(std::make_shared<SalesMultipleBatchGridData>());
    SalesMultipleBatchGridData &batchRow = *row.multipleBatches.first();
    batchRow.batchNo = row.batchNo;
    batchRow.expiry = row.expiry;
    batchRow.originalExpiryDate = row.originalExpiryDate;
    batchRow.gst = row.gst;
    batchRow.quantityBulk = row.quantityBulk;
    batchRow.quantityLoose = row.quantityLoose;
}
