/*
 * Provides the default operations behind the replaceable submission functions and the one shared
 * set that holds them. The defaults pass on to the sales controllers and services, adapting
 * arguments and results to the seam's signatures.
 */
#include "sales/controllers/sales_submission_seam.h"

#include "core/logging/logger.h"
#include "core/utils/fire_and_forget.h"
#include "sales/controllers/common_sales_controller.h"
#include "sales/controllers/main_sales_controllers.h"
#include "sales/model/sales_model.h"
#include "sales/model/sales_tab_model.h"
#include "sales/model/small_sales_model.h"
#include "sales/services/sales_services.h"

namespace {

// A key missing from the map gives an empty array, so the result has both lists: {"main": [x]}
// becomes {"main": [x], "aux": []}.
QJsonObject mainAndAux(const QMap<QString, QJsonArray> &arrays)
{
    return QJsonObject{{QStringLiteral("main"), arrays.value(QStringLiteral("main"))},
                       {QStringLiteral("aux"), arrays.value(QStringLiteral("aux"))}};
}

} // namespace

// Made on the first call and handed out by reference, so a function replaced here is replaced for
// later callers too.
SalesSubmissionSeam &SalesSubmissionSeam::instance()
{
    static SalesSubmissionSeam seam;
    return seam;
}

QJsonObject SalesSubmissionSeam::defaultMedicineEntry(const SalesMultipleBatchGridData &batchRow,
                                                      const SalesGridData &row)
{
    return CommonSalesController::getMedicineArray(batchRow, row);
}

QJsonObject SalesSubmissionSeam::defaultPaymentArraysSales(SalesTabModel &tab)
{
    return mainAndAux(MainSalesControllers::getPaymentArraySales(tab));
}

QJsonObject SalesSubmissionSeam::defaultPaymentArraysReturn(SalesTabModel &tab)
{
    return mainAndAux(MainSalesControllers::getPaymentArrayReturn(tab));
}

// The orders and texts are taken by value, so they live in the coroutine's frame until they are
// moved into the service call.
QCoro::Task<std::optional<QJsonObject>> SalesSubmissionSeam::defaultSubmitSmallSale(QJsonObject mainOrder,
                                                                                   QJsonObject auxOrder,
                                                                                   QString prescription,
                                                                                   QWidget *context, QString draftID)
{
    co_return co_await SalesServices::submitSalesService(std::move(mainOrder), std::move(auxOrder),
                                                         std::move(prescription), context, std::nullopt, true,
                                                         std::move(draftID));
}

void SalesSubmissionSeam::defaultPrescriptionAlert(SalesTabBase &tab, QWidget *context, double height, double width)
{
    // The alert outlives this call; it holds the tab the way its list does.
    std::shared_ptr<SalesTabBase> held;
    // A plain reference can't share ownership, so the owning pointer is found by comparing
    // addresses with the open tabs. A tab is held through small if that is set, otherwise through
    // sales.
    for (const SalesTab &open : SalesModel::session().salesViewModel()) {
        if (open.base() == &tab)
            held = open.small ? std::shared_ptr<SalesTabBase>(open.small) : std::shared_ptr<SalesTabBase>(open.sales);
    }
    // With no owner found nothing would keep the tab alive while the alert is open, so the alert
    // is logged and skipped.
    if (!held) {
        Logger::writeLog(QStringLiteral("SALES      |  prescription alert for a tab that is not open, not shown"));
        return;
    }
    fireAndForget(CommonSalesController::prescriptionAlert(std::move(held), context, height, width),
                  QStringLiteral("the prescription alert"));
}
