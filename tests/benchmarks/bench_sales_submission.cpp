// The submission of a long bill, without its requests: a 100-row tab (main
// and auxiliary stock, a few returns) split into its four bills, its payment
// arrays worked out, its order objects built and the wrapper bodies written
// as JSON text. Log lines are written as in the app.
#include "core/logging/logger.h"
#include "sales/controllers/main_sales_controllers.h"
#include "sales/model/sales_grid_data.h"
#include "sales/model/sales_multiple_batch_grid_data.h"
#include "sales/model/sales_tab_model.h"
#include "sales/services/sales_services.h"

#include <QJsonDocument>
#include <benchmark/benchmark.h>

namespace {

constexpr int kRows = 100;

std::shared_ptr<SalesTabModel> longBill()
{
    auto tab = std::make_shared<SalesTabModel>();
    tab->itemsList.clear();
    tab->selectedCustomer.userID = QStringLiteral("CUS-0002");
    tab->selectedCustomer.name = QStringLiteral("Vikram Nair");
    tab->selectedCustomer.phoneNo = QStringLiteral("+919000001002");
    for (int r = 0; r < kRows; ++r) {
        auto row = std::make_shared<SalesGridData>();
        row->skuID = QStringLiteral("SKU-%1").arg(r, 6, 10, QLatin1Char('0'));
        row->selectedItem.skuID = row->skuID;
        row->selectedItem.medicineName = QStringLiteral("Medicine %1 10 Tablets").arg(r);
        row->selectedItem.pack = QStringLiteral("10 Tablets");
        row->selectedItem.gst = QStringLiteral("12");
        row->selectedItem.hsn = QStringLiteral("30049099");
        row->isReturnRow = r % 10 == 9;
        row->discount = QStringLiteral("8.00");
        for (int b = 0; b < 1 + r % 2; ++b) {
            auto batch = std::make_shared<SalesMultipleBatchGridData>();
            batch->batchNo = QStringLiteral("B%1-%2").arg(r).arg(b);
            batch->expiry = QStringLiteral("Jan-27");
            batch->quantityBulk = QString::number(1 + r % 3);
            batch->quantityLoose = QString::number(r % 4);
            batch->sellRate = QStringLiteral("26.70");
            batch->mrp = QStringLiteral("29.02");
            batch->discount = QStringLiteral("8.00");
            batch->amount = 26.7 * (1 + r % 3);
            batch->batchInventory.inventoryID = QStringLiteral("INV-%1-%2").arg(r).arg(b);
            batch->batchInventory.isAuxSale = r % 7 == 3;
            double &total = row->isReturnRow ? (batch->batchInventory.isAuxSale ? tab->totalAmountReturnAux
                                                                                : tab->totalAmountReturn)
                                             : (batch->batchInventory.isAuxSale ? tab->totalAmountAux
                                                                                : tab->totalAmount);
            total += row->isReturnRow ? -batch->amount : batch->amount;
            row->multipleBatches.append(batch);
        }
        tab->itemsList.append(row);
    }
    tab->goodsValue = tab->totalAmount * 1.08;
    tab->totalAmountNet = tab->totalAmount + tab->totalAmountAux + tab->totalAmountReturn + tab->totalAmountReturnAux;
    tab->paymentModeAmounts = {{QStringLiteral("Cash"), 2000}, {QStringLiteral("UPI"), qint64(tab->totalAmountNet)},
                               {QStringLiteral("Add Balance"), 100}};
    tab->salesBillModel->paymentData.invoiceNumber = QStringLiteral("MG-000001");
    tab->salesAuxBillModel->paymentData.invoiceNumber = QStringLiteral("MG-000002");
    tab->salesReturnBillModel->paymentData.invoiceNumber = QStringLiteral("MG-R000001");
    tab->salesReturnAuxBillModel->paymentData.invoiceNumber = QStringLiteral("MG-R000002");
    return tab;
}

void BM_OrdersAndPaymentArraysOf100Rows(benchmark::State &state)
{
    const std::shared_ptr<SalesTabModel> tab = longBill();
    Logger::resetForTesting();
    int pass = 0;
    for (auto _ : state) {
        // About 150 lines a pass: the buffer is emptied, untimed, before it fills.
        if (++pass % 16 == 0) {
            state.PauseTiming();
            Logger::resetForTesting();
            state.ResumeTiming();
        }
        const MainSalesControllers::BillEntries bills = MainSalesControllers::splitIntoBills(*tab);
        const QByteArray user = MainSalesControllers::arrangeCustomerDataToSubmit(*tab).toJsonText().toUtf8();
        const auto sale = MainSalesControllers::getPaymentArraySales(*tab);
        const auto back = MainSalesControllers::getPaymentArrayReturn(*tab);
        const QByteArray mainOrder = MainSalesControllers::salesOrderText(
            *tab, bills.mainSale, sale.value(QStringLiteral("main")), user, tab->salesBillModel->paymentData.invoiceNumber,
            tab->totalDiscountValue, tab->totalAmount, tab->totalGSTValue, tab->goodsValue, QStringLiteral("mainSales"));
        const QByteArray auxOrder = MainSalesControllers::salesOrderText(
            *tab, bills.auxSale, sale.value(QStringLiteral("aux")), user, tab->salesAuxBillModel->paymentData.invoiceNumber,
            tab->totalDiscountValueAux, tab->totalAmountAux, 0.0, tab->goodsValueAux, QStringLiteral("auxSales"));
        const QByteArray mainReturn = MainSalesControllers::returnOrderText(
            *tab, bills.mainReturn, back.value(QStringLiteral("main")), user,
            tab->salesReturnBillModel->paymentData.invoiceNumber, tab->totalAmountReturn, tab->goodsValueReturn);
        const QByteArray auxReturn = MainSalesControllers::returnOrderText(
            *tab, bills.auxReturn, back.value(QStringLiteral("aux")), user,
            tab->salesReturnAuxBillModel->paymentData.invoiceNumber, tab->totalAmountReturnAux, tab->goodsValueReturnAux);
        const QByteArray saleText =
            SalesServices::salesWrapperText(mainOrder, auxOrder, QString(), 100, false, QString());
        const QByteArray returnText = mainReturn + auxReturn;
        benchmark::DoNotOptimize(saleText.size() + returnText.size());
    }
}
BENCHMARK(BM_OrdersAndPaymentArraysOf100Rows)->Unit(benchmark::kMicrosecond);

} // namespace


BENCHMARK_MAIN();
