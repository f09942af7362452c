#include "sales/controllers/sales_load_steps.h"

#include "core/logging/logger.h"
#include "sales/controllers/common_sales_controller.h"
#include "sales/controllers/main_sales_controllers.h"
#include "sales/model/sales_grid_data.h"
#include "sales/model/sales_tab_model.h"

#include <exception>

namespace SalesLoadSteps {

QCoro::Task<void> loadCurrentStock(std::weak_ptr<SalesGridData> row, QWidget *context, QString userID)
{
    std::shared_ptr<SalesGridData> live = row.lock();
    if (!live)
        co_return;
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

} // namespace SalesLoadSteps
