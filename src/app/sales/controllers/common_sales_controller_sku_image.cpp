/*
 * Fetches the picture of a row's item and stores it only if the row still holds that item when the
 * answer arrives. SKU, pick number and tab are noted before the request and compared afterwards,
 * so a slow reply cannot put one item's picture on another. Returns false if there was nothing to
 * load or the picture was dropped.
 */
#include "core/logging/logger.h"
#include "sales/controllers/common_sales_controller.h"
#include "sales/controllers/row_pick_counter.h"
#include "sales/model/sales_grid_data.h"
#include "sales/model/sales_tab_base.h"

QCoro::Task<bool> CommonSalesController::loadSkuImageOfRow(std::shared_ptr<SalesGridData> row, QWidget *context)
{
    if (!row || row->selectedItem.skuID.isEmpty())
        co_return false;
    const QString skuID = row->selectedItem.skuID;
    const quint64 pick = RowPickCounter::current(row);
    std::shared_ptr<SalesTabBase> tab = tabOfRow(row.get());
    // Remembered because a null tab afterwards is ambiguous: a row that had no tab at the start
    // may still take its picture, while one whose tab has closed may not.
    const bool hadTab = tab != nullptr;
    const std::weak_ptr<SalesGridData> weakRow = row;
    const std::weak_ptr<SalesTabBase> weakTab = tab;
    // The request keeps nothing of the bill alive.
    row.reset();
    tab.reset();
    const QString image = co_await getSkuImage(skuID, context);

    const std::shared_ptr<SalesGridData> target = weakRow.lock();
    const std::shared_ptr<SalesTabBase> targetTab = weakTab.lock();
    QString reason;
    if (!target)
        reason = QStringLiteral("the row is gone");
    else if (hadTab && (!targetTab || !targetTab->itemsList.contains(target)))
        reason = QStringLiteral("the row was removed");
    else if (!RowPickCounter::isLatest(target, pick) || target->selectedItem.skuID != skuID)
        reason = QStringLiteral("the row holds another item now");
    if (!reason.isEmpty()) {
        Logger::writeLog(QStringLiteral("SALES      |  dropped the picture of skuID ") + skuID + QStringLiteral(": ")
                         + reason);
        co_return false;
    }
    target->selectedItem.skuImage = image;
    co_return true;
}
