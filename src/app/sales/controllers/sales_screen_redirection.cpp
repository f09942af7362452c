/*
 * Chooses between the compact and the full sales screen and registers that choice under the sales
 * route. The compact screen needs both smallSalesEnabled and tab index 0.
 */
#include "core/navigation/screen_factory.h"
#include "core/navigation/views_transition_controller.h"
#include "sales/controllers/common_sales_controller.h"
#include "sales/model/sales_model.h"

QWidget *CommonSalesController::salesScreenRedirection()
{
    if (SalesModel::session().smallSalesEnabled && SalesModel::session().currentSalesTabIndex == 0)
        return ScreenFactory::create(QStringLiteral("SmallSalesView"));
    // A compact tab left first while compact sales is off would shadow tab 0.
    SalesModel::session().dropCompactTabWhileDisabled();
    return ScreenFactory::create(QStringLiteral("SalesView"));
}

// Only the registration happens at static initialization; the session is read when the lambda
// runs, so each run follows the tab and setting of that moment.
static const ScreenRegistration sellRegistration(QString::fromLatin1(ViewsTransitionController::kSalesScreenRedirection),
                                                 [](const QVariantList &) {
                                                     return CommonSalesController().salesScreenRedirection();
                                                 });
