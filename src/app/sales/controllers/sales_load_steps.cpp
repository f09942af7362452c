/*
 * Rebuilds the grid rows of a stored bill from its JSON entries and runs the sales steps that
 * follow. fillItemOfRow and fillCellsOfRow each write one part of a bill line to its row, and
 * fillBatchRow writes a batch line to a batch row. showBatchCells then derives the row's batch
 * cells from the batch rows, so these must be filled and attached first. The remaining functions
 * pass on to the sales controllers, and loadCurrentStock also absorbs a failed lookup.
 */
#include "sales/controllers/sales_load_steps.h"

#include "core/calculations/number_text.h"
#include "core/logging/logger.h"
#include "core/utils/rounding.h"
#include "core/utils/value_parsing.h"
#include "sales/controllers/common_sales_controller.h"
#include "sales/controllers/main_sales_controllers.h"
#include "sales/model/sales_grid_data.h"
#include "sales/model/sales_multiple_batch_grid_data.h"
#include "sales/model/sales_tab_model.h"

#include <QJsonObject>
#include <exception>

namespace {

// A stored number as the cells of a bill made here show it: money with two
// decimals (33.90, not 33.9), a rate as its shortest number (5, not "5.0").
// Anything not a number stays as stored.
QString moneyCell(const QJsonValue &value)
{
    const std::optional<double> number = NumberText::toDouble(value);
    return number ? Rounding::toFixed(*number, 2) : NumberText::textOf(value);
}

QString rateCell(const QJsonValue &value)
{
    const std::optional<double> number = NumberText::toDouble(value);
    return number ? NumberText::textOf(*number) : NumberText::textOf(value);
}

} // namespace

namespace SalesLoadSteps {

// The weak pointer is locked once, at the start: a row that is already gone ends the step without
// a lookup or a log line. What is looked up comes from the row's selectedItem, so fillItemOfRow
// has to run before this for a stored bill line.
QCoro::Task<void> loadCurrentStock(std::weak_ptr<SalesGridData> row, QWidget *context, QString userID)
{
    std::shared_ptr<SalesGridData> live = row.lock();
    if (!live)
        co_return;
    // A copy, because live is moved from in the call below. Reading live->selectedItem in that
    // same argument list could meet an emptied pointer, and the catch block still needs the SKU.
    const SalesItemSearchModel item = live->selectedItem;
    try {
        co_await CommonSalesController::onSelectItemController(std::move(live), item, context, true, true, userID);
    } catch (const std::exception &error) {
        // The row keeps the values stored with the bill.
        Logger::writeLog(QStringLiteral("SALES      |  stock of ") + item.skuID
                         + QStringLiteral(" not loaded, keeping the stored values: ") + QString::fromUtf8(error.what()));
    }
}

void recalculate(SalesTabBase &tab, bool isSmallSales)
{
    CommonSalesController::completeCalculationController(tab, isSmallSales);
}

void rebuildPaymentBalance(SalesTabModel &tab)
{
    MainSalesControllers::calculateRemainingBalanceAndPaymentMode(tab);
}

void showTab(int index, QWidget *context)
{
    CommonSalesController::changeTab(index, context);
}

void fillItemOfRow(SalesGridData &row, const QJsonObject &entry)
{
    const auto text = [&entry](const char *key) { return NumberText::textOf(entry.value(QLatin1String(key))); };
    row.skuID = text("skuID");
    row.itemName = text("skuName");
    row.pack = row.packController = text("pack");
    row.gst = rateCell(entry.value(QLatin1String("gst")));
    // Built from scratch and assigned whole, so whatever the row's earlier item held is dropped.
    // Fields not set here, sellLoose among them, hold what a default-made item has.
    SalesItemSearchModel item;
    item.medicineName = row.itemName;
    item.skuID = row.skuID;
    item.pack = row.pack;
    item.hsn = text("hsn");
    item.gst = row.gst;
    row.selectedItem = item;
    row.isNegativeInventoryEnabled = parseBool(entry.value(QLatin1String("isNegativeInventoryEnabled")));
}

void fillCellsOfRow(SalesGridData &row, const QJsonObject &entry)
{
    const auto text = [&entry](const char *key) { return NumberText::textOf(entry.value(QLatin1String(key))); };
    row.batchNo = text("batchNo");
    row.expiry = text("expiryDate");
    row.quantityBulk = text("quantityBulk");
    row.quantityLoose = text("quantityLoose");
    row.mrp = moneyCell(entry.value(QLatin1String("mrp")));
    row.discount = text("discount");
    row.originalExpiryDate = text("originalExpiryDate");
    // Taken from the stored line, not worked out from the quantity, price and discount cells
    // above.
    row.rowAmount = Money::fromDouble(CommonSalesController::convertToDouble(entry.value(QLatin1String("amount"))));
}

void fillBatchRow(SalesMultipleBatchGridData &batch, const QJsonObject &entry)
{
    const auto text = [&entry](const char *key) { return NumberText::textOf(entry.value(QLatin1String(key))); };
    batch.batchNo = text("batchNo");
    batch.expiry = text("expiryDate");
    batch.quantityBulk = text("quantityBulk");
    batch.quantityLoose = text("quantityLoose");
    batch.mrp = moneyCell(entry.value(QLatin1String("mrp")));
    batch.discount = text("discount");
    batch.gst = rateCell(entry.value(QLatin1String("gst")));
    batch.originalExpiryDate = text("originalExpiryDate");
    // The saved quantities are whole numbers beside the cell texts. The cast cuts toward zero: a
    // stored 2.5 would give 2 here, while the text keeps the stored value.
    batch.savedQuantityBulk = static_cast<int>(CommonSalesController::convertToDouble(entry.value(QLatin1String("quantityBulk"))));
    batch.savedQuantityLoose = static_cast<int>(CommonSalesController::convertToDouble(entry.value(QLatin1String("quantityLoose"))));
    batch.amount = Money::fromDouble(CommonSalesController::convertToDouble(entry.value(QLatin1String("amount"))));
    // A missing key reads as undefined and a stored null as null; both give "0". A number takes
    // the money form, so 12.5 becomes "12.50".
    const QJsonValue rate = entry.value(QLatin1String("sellRate"));
    batch.sellRate = rate.isUndefined() || rate.isNull() ? QStringLiteral("0") : moneyCell(rate);
    batch.isDiscountBased = false;
}

// With no batch rows nothing changes, and the row keeps its own cells and flag. The row's
// quantities and amount are left alone in every case.
void showBatchCells(SalesGridData &row)
{
    if (row.multipleBatches.size() == 1) {
        const SalesMultipleBatchGridData &only = *row.multipleBatches.first();
        row.expiry = only.expiry;
        row.originalExpiryDate = only.originalExpiryDate;
        row.batchNo = only.batchNo;
        row.mrp = only.mrp;
        row.discount = only.discount;
        row.hasMultipleBatches = false;
    } else if (row.multipleBatches.size() > 1) {
        // Batches priced 33.90 and 35.00 show "*" as the price, even though they may share an
        // expiry. The "*" is text, not a number, so these four cells can't be read as values while
        // hasMultipleBatches is set. originalExpiryDate keeps its earlier value.
        row.expiry = row.batchNo = row.mrp = row.discount = QStringLiteral("*");
        row.hasMultipleBatches = true;
    }
}

} // namespace SalesLoadSteps
