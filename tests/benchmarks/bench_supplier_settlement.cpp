// A settlement amount spread over a supplier's 1,000 open invoices, oldest first: the typed
// amount evaluated (checked against the total due, then spread), over all invoices and over
// a chosen half of them, as the 800 ms evaluation runs it on the UI thread.
#include "offscreen_bench_main.h"

#include "core/logging/logger.h"
#include "supplier/controllers/supplier_settlement_controller.h"

#include <QStandardPaths>
#include <memory>

namespace {

constexpr int kInvoices = 1000;

std::unique_ptr<SupplierSettlementController> g_controller;

SupplierSettlementController &controllerWithRows(bool chooseHalf)
{
    g_controller = std::make_unique<SupplierSettlementController>();
    SupplierSettlementModel &model = g_controller->model();
    for (int i = 0; i < kInvoices; ++i) {
        SettlementInvoiceRow row;
        row.date = QStringLiteral("05-Jan-24");
        row.invoiceNo = QString::number(i);
        row.purchaseID = QStringLiteral("P-") + QString::number(i);
        row.invAmt = Money::fromPaise(150'000 + i * 137);
        row.amtDue = row.originalAmtDue = Money::fromPaise(100'000 + i * 91);
        if (chooseHalf && i % 2 == 0) {
            row.isSelected = SettlementInvoiceRow::Selection::Full;
            row.amountPaying = row.originalAmtDue;
            row.amtDue = Money();
        }
        model.invoiceRows.append(row);
    }
    return *g_controller;
}

void spreadOver(benchmark::State &state, bool chooseHalf)
{
    SupplierSettlementController &controller = controllerWithRows(chooseHalf);
    // A little more than half of what is due (or of the chosen), with paise.
    const Money due = controller.getTotalAmtDue(!chooseHalf);
    const QString amount = Money::fromPaise(due.paise() / 2 + 57).toText(2);
    int paidRows = 0;
    for (auto _ : state) {
        controller.handleManualAmountEdit(amount);
        controller.evaluateTypedAmount();
        paidRows = 0;
        for (const SettlementInvoiceRow &row : controller.model().invoiceRows)
            paidRows += row.chosen() ? 1 : 0;
        benchmark::DoNotOptimize(paidRows);
    }
    if (controller.model().errorMessage || controller.paymentAmount().isZero())
        state.SkipWithError("the amount was not spread");
    state.counters["invoices"] = kInvoices;
    state.counters["rows_paid"] = paidRows;
}

void BM_AmountSpreadOverAllInvoices(benchmark::State &state)
{
    spreadOver(state, false);
}
BENCHMARK(BM_AmountSpreadOverAllInvoices)->Unit(benchmark::kMicrosecond);

void BM_AmountSpreadOverChosenInvoices(benchmark::State &state)
{
    spreadOver(state, true);
}
BENCHMARK(BM_AmountSpreadOverChosenInvoices)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QStandardPaths::setTestModeEnabled(true);
    Logger::resetForTesting();
    return OffscreenBench::run(argc, argv, [] { g_controller.reset(); });
}
