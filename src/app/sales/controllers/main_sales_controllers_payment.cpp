// The payment dialog's entry points: the balance is settled by
// PaymentSettlement; the dialog decides where the cursor goes.
#include "sales/controllers/main_sales_controllers.h"

#include "sales/controllers/payment_settlement.h"
#include "sales/model/sales_tab_model.h"

void MainSalesControllers::calculateRemainingBalanceAndPaymentMode(SalesTabModel &tab)
{
    PaymentSettlement::recalculate(tab);
}

void MainSalesControllers::calculateBalanceOverflow(SalesTabModel &tab)
{
    PaymentSettlement::settleSale(tab);
}

QMap<QString, QJsonArray> MainSalesControllers::getPaymentArraySales(const SalesTabModel &tab)
{
    return PaymentSettlement::saleEntries(tab);
}

QMap<QString, QJsonArray> MainSalesControllers::getPaymentArrayReturn(const SalesTabModel &tab)
{
    return PaymentSettlement::returnEntries(tab);
}
