#include "sales/controllers/sales_side_view_controller.h"

#include "core/state/shared_states.h"
#include "sales/model/sales_model.h"

#include <QMetaObject>

void SalesSideViewController::redrawHistoryViews()
{
    if (!SharedStates::store())
        return;
    SalesSideViewController *views = SharedStates::get<SalesSideViewController>();
    QMetaObject::invokeMethod(views, [views] { views->notifyListeners(); }, Qt::QueuedConnection);
}

SalesHistoryLoading::SalesHistoryLoading()
{
    SalesModel::session().salesHistoryLoading = true;
    SalesSideViewController::redrawHistoryViews();
}

SalesHistoryLoading::~SalesHistoryLoading()
{
    SalesModel::session().salesHistoryLoading = false;
    SalesSideViewController::redrawHistoryViews();
}
