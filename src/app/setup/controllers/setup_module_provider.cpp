#include "setup/controllers/setup_module_provider.h"

#include "core/logging/logger.h"
#include "core/session/session_context.h"
#include "sales/model/sales_model.h"
#include "sales/model/small_sales_model.h"
#include "setup/models/admin_data.h"

#include <QWidget>

QCoro::Task<void> SetupModuleProvider::toggleSystemStatus(int index, bool value, QWidget *context)
{
    Q_UNUSED(context)
    if (index < 0 || index >= AdminData::posList.size()) {
        Logger::writeLog(QStringLiteral("No terminal at row ") + QString::number(index)
                         + QStringLiteral(", small sales not switched"));
        co_return;
    }
    PosAdminData &pos = AdminData::posList[index];
    pos.allowSmallSales = value;
    if (!pos.posID.isEmpty() && pos.posID == SessionContext::currentPosID) {
        SalesModel::session().smallSalesEnabled = value;
        QList<SalesTab> &tabs = SalesModel::session().salesViewModel();
        if (value && (tabs.isEmpty() || !tabs.first().isSmallSales())) {
            tabs.prepend(SalesTab{nullptr, std::make_shared<SmallSalesModel>()});
            // The tab in front stays the same bill.
            if (tabs.size() > 1)
                ++SalesModel::session().currentSalesTabIndex;
        }
    }
    notifyListeners();
}
