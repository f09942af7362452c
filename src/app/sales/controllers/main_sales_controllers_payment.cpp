// The payment dialog's entry points: the balance is settled by
// PaymentSettlement; a settled balance puts the cursor on the dialog's Submit.
#include "sales/controllers/main_sales_controllers.h"

#include "core/logging/logger.h"
#include "sales/controllers/payment_settlement.h"
#include "sales/model/sales_tab_model.h"

#include <exception>

namespace {

void focusSubmit(SalesTabModel &tab)
{
    try {
        tab.paymentSubmitButtonFocus.requestFocus();
    } catch (const std::exception &error) {
        Logger::writeLog(QStringLiteral("Error requesting focus: ") + QString::fromUtf8(error.what()), true);
    }
}

} // namespace

void MainSalesControllers::calculateRemainingBalanceAndPaymentMode(SalesTabModel &tab)
{
    if (PaymentSettlement::recalculate(tab))
        focusSubmit(tab);
}

void MainSalesControllers::calculateBalanceOverflow(SalesTabModel &tab)
{
    if (PaymentSettlement::settleSale(tab))
        focusSubmit(tab);
}

QMap<QString, QJsonArray> MainSalesControllers::getPaymentArraySales(const SalesTabModel &tab)
{
    return PaymentSettlement::saleEntries(tab);
}

QMap<QString, QJsonArray> MainSalesControllers::getPaymentArrayReturn(const SalesTabModel &tab)
{
    return PaymentSettlement::returnEntries(tab);
}
