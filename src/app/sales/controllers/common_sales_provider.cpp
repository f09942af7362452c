/*
 * Runs sales calculations through the static operations of CommonSalesController and then tells
 * the listeners, so the screens redraw from the changed tab or row. The two targeted notifications
 * emit a signal naming the tab or row first, then make the same general call.
 */
#include "sales/controllers/common_sales_provider.h"

#include "sales/controllers/common_sales_controller.h"

CommonSalesProvider::CommonSalesProvider() : m_controller(std::make_unique<CommonSalesController>()) {}

// Defined here, where CommonSalesController is complete: unique_ptr cannot delete a type the
// header only forward-declares.
CommonSalesProvider::~CommonSalesProvider() = default;

void CommonSalesProvider::notifyRowChanged(const SalesTabBase *tab, const SalesGridData *row)
{
    Q_EMIT rowChanged(tab, row);
    notifyListeners();
}

void CommonSalesProvider::notifyRowsReplaced(const SalesTabBase *tab)
{
    Q_EMIT rowsReplaced(tab);
    notifyListeners();
}

QMap<QString, double> CommonSalesProvider::completeCalculationController(SalesTabBase &tab, bool isSmallSales)
{
    // Listeners redraw before the work and after it; a failure still redraws.
    notifyListeners();
    QMap<QString, double> totals;
    try {
        totals = CommonSalesController::completeCalculationController(tab, isSmallSales);
    } catch (...) {
        notifyListeners();
        throw;
    }
    notifyListeners();
    return totals;
}

void CommonSalesProvider::updateParentRowDisplay(SalesGridData &row)
{
    CommonSalesController::updateParentRowDisplay(row);
    notifyListeners();
}
