/*
 * Forwards row edits and row queries to the static operations of CommonSalesController, without
 * going through the instance the provider owns. Colour, conversion, loss and duplicate queries
 * hand the result straight back. Discount, quantity, GST, batch assignment and batching edits call
 * notifyListeners() last, when the row already has its new values.
 */
#include "sales/controllers/common_sales_controller.h"
#include "sales/controllers/common_sales_provider.h"
#include "sales/model/sales_grid_data.h"

#include <exception>

quint32 CommonSalesProvider::getSalesGridTextColor(const SalesGridData &row) const
{
    return CommonSalesController::getSalesGridTextColor(row);
}

double CommonSalesProvider::convertToDouble(const QString &value) const
{
    return CommonSalesController::convertToDouble(value);
}

qint64 CommonSalesProvider::convertToInt(const QString &text) const
{
    return CommonSalesController::convertToInt(text);
}

bool CommonSalesProvider::giveLossAlert(const QString &discount, const QString &mrp, double cost) const
{
    // Discount and MRP go on as text and only the cost as a number, so reading the two texts is
    // left to the controller.
    return CommonSalesController::giveLossAlert(discount, mrp, cost);
}

void CommonSalesProvider::applyDefaultDiscount(SalesGridData &row, SalesMultipleBatchGridData &batchRow, bool premium)
{
    CommonSalesController::applyDefaultDiscount(row, batchRow, premium);
    // Reached only when the operation returns; unlike in completeCalculationController, an
    // exception passes to the caller without a redraw.
    notifyListeners();
}

void CommonSalesProvider::handleMultiBatchQuantityChange(SalesGridData &row,
                                                         std::shared_ptr<SalesMultipleBatchGridData> batchRow,
                                                         qint64 bulk, qint64 loose)
{
    // batchRow may be empty after the move, so nothing below may read it.
    CommonSalesController::handleMultiBatchQuantityChange(row, std::move(batchRow), bulk, loose);
    notifyListeners();
}

bool CommonSalesProvider::onSelectExpandedBatch(SalesGridData &row, std::shared_ptr<SalesMultipleBatchGridData> batchRow,
                                                const SalesInventoryItemData &batch)
{
    return CommonSalesController::onSelectExpandedBatch(row, std::move(batchRow), batch);
}

void CommonSalesProvider::onChangingGST(SalesGridData &row)
{
    CommonSalesController::onChangingGST(row);
    notifyListeners();
}

void CommonSalesProvider::assignItemsToMultiBatchRow(SalesGridData &row)
{
    CommonSalesController::assignItemsToMultiBatchRow(row);
    notifyListeners();
}

qint64 CommonSalesProvider::batchingLogicController(SalesGridData &row, QWidget *context)
{
    // The shortfall is kept until the listeners have been told, so a caller acting on it does so
    // after the notification.
    const qint64 shortfall = CommonSalesController::batchingLogicController(row, context);
    notifyListeners();
    return shortfall;
}

std::optional<bool> CommonSalesProvider::onSelectBatch(SalesGridData &row, const SalesInventoryItemData &batch)
{
    return CommonSalesController::onSelectBatch(row, batch, true);
}

QList<int> CommonSalesProvider::evaluateDuplicateSkus(const QList<std::shared_ptr<SalesGridData>> &rows,
                                                      const QString &focusedSkuID)
{
    return CommonSalesController::evaluateDuplicateSkus(rows, focusedSkuID);
}
