#include "sales/controllers/sales_side_view_controller.h"

#include "core/state/shared_states.h"
#include "sales/model/sales_model.h"

#include <QMetaObject>

void SalesSideViewController::redrawHistoryViews()
{
    // Without a shared-state store there is no controller to notify.
    if (!SharedStates::store())
        return;
    SalesSideViewController *views = SharedStates::get<SalesSideViewController>();
    // With views as the context object, Qt drops the queued call if views is destroyed first.
    QMetaObject::invokeMethod(views, [views] { views->notifyListeners(); }, Qt::QueuedConnection);
}

// Keeps the session of the start, so the destructor lowers the flag on that one even if another is
// current by then.
SalesHistoryLoading::SalesHistoryLoading() : m_session(SalesModel::current())
{
    m_session->salesHistoryLoading = true;
    SalesSideViewController::redrawHistoryViews();
}

SalesHistoryLoading::~SalesHistoryLoading()
{
    // A session that ended meanwhile went with its flag.
    if (m_session)
        m_session->salesHistoryLoading = false;
    SalesSideViewController::redrawHistoryViews();
}
