#pragma once

struct SalesGridData;

// Batch handling of bill rows that sell beyond the recorded stock.
class BatchingSplitController {
public:
    // Adds the placeholder batch "Dummy001" to the row's sellable batches (and
    // to all its batches), once: nothing happens when the row already has it.
    static void addDummyBatchToInventory(SalesGridData &row);
    // A manual return row's cells (batch, expiry, GST, quantities) into its
    // first batch row, made when the row has none.
    static void addMultiBatchRowForManuManualReturn(SalesGridData &row);
};
