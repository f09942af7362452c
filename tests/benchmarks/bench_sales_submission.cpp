// The submission of a long bill, without its requests: a 100-row tab (main
// and auxiliary stock, a few returns) split into its four bills, its payment
// arrays worked out, its order objects built and the wrapper bodies written
// as JSON text. Log lines are written as in the app.
#include "core/logging/logger.h"
#include "sales/controllers/submission_plan.h"
#include "sales/model/sales_grid_data.h"
#include "sales/model/sales_multiple_batch_grid_data.h"
#include "sales/model/sales_tab_model.h"
#include "sales/services/sales_services.h"

#include <QJsonDocument>
#include <benchmark/benchmark.h>

namespace {

// Builds one fixed tab outside the timing, then on each pass turns it into a SubmissionPlan, four
// order objects and the JSON text of those orders. The rows are spread by remainders so that all
// four stock and return combinations occur, and the tab's totals are added up in step with its
// batches. The timed loop only reads the tab, so the passes all work on the same input. Logger's
// buffer is shared by the passes and is emptied with the clock stopped.
constexpr int kRows = 100;

std::shared_ptr<SalesTabModel> longBill()
{
    auto tab = std::make_shared<SalesTabModel>();
    // Drops whatever rows a new tab starts with, so the bill holds exactly kRows.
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
        // Even rows get one batch and odd rows two, 150 in all. The return rows 9, 19 ... 99 are
        // all odd, so they bring 20 of those.
        for (int b = 0; b < 1 + r % 2; ++b) {
            auto batch = std::make_shared<SalesMultipleBatchGridData>();
            batch->batchNo = QStringLiteral("B%1-%2").arg(r).arg(b);
            batch->expiry = QStringLiteral("Jan-27");
            batch->quantityBulk = QString::number(1 + r % 3);
            batch->quantityLoose = QString::number(r % 4);
            batch->sellRate = QStringLiteral("26.70");
            batch->mrp = QStringLiteral("29.02");
            batch->discount = QStringLiteral("8.00");
            // The amount counts the bulk quantity alone: row 1 has 2 bulk and 1 loose, and its
            // amount is 53.40. The rate of 26.70 is the 29.02 MRP less 8 percent, rounded.
            batch->amount = Money::fromDouble(26.7 * (1 + r % 3));
            batch->batchInventory.inventoryID = QStringLiteral("INV-%1-%2").arg(r).arg(b);
            batch->batchInventory.isAuxSale = r % 7 == 3;
            // A reference to the one total this batch belongs to, so the addition below lands in
            // the tab itself. Row 59 is the single row that is both auxiliary (59 % 7 = 3) and a
            // return (59 % 10 = 9); without it the auxiliary return order would have no items.
            Money &total = row->isReturnRow ? (batch->batchInventory.isAuxSale ? tab->totalAmountReturnAux
                                                                                : tab->totalAmountReturn)
                                             : (batch->batchInventory.isAuxSale ? tab->totalAmountAux
                                                                                : tab->totalAmount);
            // Return amounts are added as negatives, which is why the net below is a plain sum of
            // the four totals. Row 59 brings two batches of 80.10, so totalAmountReturnAux ends at
            // -160.20.
            total += row->isReturnRow ? -batch->amount : batch->amount;
            row->multipleBatches.append(batch);
        }
        tab->itemsList.append(row);
    }
    tab->goodsValue = Money::fromDouble(tab->totalAmount.toDouble() * 1.08);
    tab->totalAmountNet = tab->totalAmount + tab->totalAmountAux + tab->totalAmountReturn + tab->totalAmountReturnAux;
    // Must follow the net total, as the UPI amount is taken from it.
    tab->paymentModeAmounts = {{QStringLiteral("Cash"), 2000}, {QStringLiteral("UPI"), tab->totalAmountNet.roundedRupees()},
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
    // Counted up before the test, so the buffer is emptied on passes 16, 32 and so on, and holds
    // at most 16 passes, about 2,400 lines.
    int pass = 0;
    for (auto _ : state) {
        // About 150 lines a pass: the buffer is emptied, untimed, before it fills.
        if (++pass % 16 == 0) {
            state.PauseTiming();
            Logger::resetForTesting();
            state.ResumeTiming();
        }
        const SubmissionPlan plan = SubmissionPlan::fromTab(*tab);
        // A fixed time keeps the clock out of the measurement and the text the same on every pass.
        const QString at = QStringLiteral("2026-12-16 10:00:00.000");
        const QJsonObject mainOrder = plan.saleOrder(false, tab->salesBillModel->paymentData.invoiceNumber, at);
        const QJsonObject auxOrder = plan.saleOrder(true, tab->salesAuxBillModel->paymentData.invoiceNumber, at);
        const QJsonObject mainReturn =
            plan.returnOrder(false, tab->salesReturnBillModel->paymentData.invoiceNumber, at);
        const QJsonObject auxReturn =
            plan.returnOrder(true, tab->salesReturnAuxBillModel->paymentData.invoiceNumber, at);
        const QByteArray saleText =
            QJsonDocument(SalesServices::salesWrapperBody(mainOrder, auxOrder, QString(), 100, false, QString()))
                .toJson(QJsonDocument::Compact);
        // The two return orders are written as separate documents and joined only so that both
        // count; the joined bytes are not one JSON document.
        const QByteArray returnText = QJsonDocument(mainReturn).toJson(QJsonDocument::Compact)
                                      + QJsonDocument(auxReturn).toJson(QJsonDocument::Compact);
        // Uses both sizes, so the compiler cannot drop the writing of either text.
        benchmark::DoNotOptimize(saleText.size() + returnText.size());
    }
}
BENCHMARK(BM_OrdersAndPaymentArraysOf100Rows)->Unit(benchmark::kMicrosecond);

} // namespace


BENCHMARK_MAIN();
