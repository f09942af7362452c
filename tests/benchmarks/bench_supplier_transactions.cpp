// What a clerk feels on a supplier's page holding 5,000 transactions: a sort from a column
// header and a filter by payment status, each until the page is drawn again.
#include "core/network/api_constants.h"
#include "root/app_states.h"
#include "supplier/models/supplier_transactions_model.h"
#include "supplier/views/view_supplier.h"
#include "widgets/menus/column_header_options.h"

#include <QApplication>
#include <QJsonObject>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>
#include <memory>
#include "offscreen_bench_main.h"

namespace {

constexpr int kTransactions = 5000;

QList<QJsonObject> transactions()
{
    static const QStringList statuses{QStringLiteral("Unpaid"), QStringLiteral("Partially Paid"),
                                      QStringLiteral("Paid")};
    QList<QJsonObject> rows;
    rows.reserve(kTransactions);
    const QDate first(2024, 9, 1);
    for (int i = 0; i < kTransactions; ++i) {
        const QString day = first.addDays((i * 37) % 180).toString(QStringLiteral("yyyy-MM-dd"));
        if (i % 9 == 0) {
            rows.append(QJsonObject{{QStringLiteral("returnNo"), QStringLiteral("PR-%1").arg(i)},
                                    {QStringLiteral("returnDate"), day},
                                    {QStringLiteral("invoiceType"), QStringLiteral("Return")},
                                    {QStringLiteral("totalReturnValue"), 100.0 + (i * 13) % 5000},
                                    {QStringLiteral("createdTime"), day},
                                    {QStringLiteral("createdBy"), QStringLiteral("user%1").arg(i % 7)}});
            continue;
        }
        rows.append(QJsonObject{{QStringLiteral("invoiceNo"), QStringLiteral("INV-%1").arg((i * 7919) % 100000)},
                                {QStringLiteral("invoiceDate"), day},
                                {QStringLiteral("invoiceType"), QStringLiteral("Purchase")},
                                {QStringLiteral("invoiceNetValue"), 250.5 + (i * 31) % 90000},
                                {QStringLiteral("createdTime"), day},
                                {QStringLiteral("createdBy"), QStringLiteral("user%1").arg(i % 7)},
                                {QStringLiteral("PaidAmount"), double(i % 300)},
                                {QStringLiteral("paymentStatus"), statuses[i % 3]}});
    }
    return rows;
}

// The page open and drawn in a window the size of a back-office screen, its rows loaded.
struct OpenPage {
    AppStates states;
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    ViewSupplier *page = nullptr;

    OpenPage()
    {
        // Nothing answers here: the page's own lookup fails at once and the rows come below.
        ApiConstants::setBaseUrl(QStringLiteral("http://127.0.0.1:1/"));
        window->resize(1400, 900);
        auto *layout = new QVBoxLayout(window.get());
        page = new ViewSupplier(QStringLiteral("SUP-1"), QStringLiteral("0.00"));
        layout->addWidget(page);
        window->show();
        QApplication::processEvents();
        page->showTransactions(transactions());
        window->repaint();
        QApplication::processEvents();
    }
};

// By amount (numbers) and by invoice number (texts).
void BM_SortOf5000(benchmark::State &state)
{
    OpenPage open;
    ColumnHeaderOptions *header = open.page->columnHeader(int(state.range(0)));
    for (auto _ : state) {
        // Ascending, descending, cleared, in turn, as the header's indicator cycles.
        header->handleSortTap();
        open.window->repaint();
    }
}
BENCHMARK(BM_SortOf5000)
    ->Arg(SupplierTransactionsModel::InvoiceAmount)
    ->Arg(SupplierTransactionsModel::InvoiceNo)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_FilterOf5000(benchmark::State &state)
{
    OpenPage open;
    ColumnHeaderOptions *status = open.page->columnHeader(SupplierTransactionsModel::PaymentStatus);
    int next = 0;
    for (auto _ : state) {
        if (next++ % 2 == 0)
            status->handleFilterApply({QStringLiteral("Unpaid"), QStringLiteral("Partially Paid")});
        else
            open.page->model()->setColumnFilter(QStringLiteral("paymentStatus"), {});
        open.window->repaint();
    }
}
BENCHMARK(BM_FilterOf5000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return OffscreenBench::run(argc, argv);
}
