#pragma once

#include <QCoroTask>
#include <QString>
#include <memory>

class QJsonObject;
class QWidget;
class SalesTabBase;
class SalesTabModel;
struct SalesGridData;
struct SalesMultipleBatchGridData;

// The steps of the item pick, the calculation and the payment balance that
// rebuilding a stored bill runs, in the form the loaders need them.
namespace SalesLoadSteps {

// Loads the row's SKU and its current stock, choosing no batch and asking
// nothing about returns. A failed lookup leaves the row as it was (logged).
QCoro::Task<void> loadCurrentStock(std::weak_ptr<SalesGridData> row, QWidget *context, QString userID);
// Row amounts and, unless isSmallSales, the tab's totals.
void recalculate(SalesTabBase &tab, bool isSmallSales);
// paymentModeAmounts and both balances from the payment fields.
void rebuildPaymentBalance(SalesTabModel &tab);
// Shows the tab at the index.
void showTab(int index, QWidget *context);

// A stored bill line's item on its row: SKU, name, pack, GST and the item.
void fillItemOfRow(SalesGridData &row, const QJsonObject &entry);
// A stored bill line's cells on its row, as stored (the rate aside).
void fillCellsOfRow(SalesGridData &row, const QJsonObject &entry);
// A stored batch line as a batch row: its texts as stored, a missing rate "0".
void fillBatchRow(SalesMultipleBatchGridData &batch, const QJsonObject &entry);
// The row's batch-level cells from its one batch row, or "*" for several.
void showBatchCells(SalesGridData &row);

} // namespace SalesLoadSteps
