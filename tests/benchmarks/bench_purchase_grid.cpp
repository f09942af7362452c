// The purchase invoice's item grid with 300 rows, as a clerk feels it: one
// character typed in a numeric cell, the invoice recalculated and what shows
// repainted. The longest single event of the UI thread is reported with it.
#include "offscreen_bench_main.h"

#include "core/session/store_settings.h"
#include "purchase/controllers/purchase_invoice_provider.h"
#include "purchase/controllers/purchase_invoice_providers.h"
#include "purchase/views/purchase_invoice_items_model.h"
#include "purchase/views/purchase_invoice_items_table.h"
#include "root/app_states.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <memory>

namespace {

constexpr int kRows = 300;

struct Grid {
    AppStates states;
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    PurchaseInvoiceMultiProvider *bundle = nullptr;
    PurchaseInvoiceItemsTable *table = nullptr;

    Grid()
    {
        StoreSettings::showDiscountsForItems = true;
        bundle = new PurchaseInvoiceMultiProvider(window.get());
        bundle->wire();
        QList<PurchaseInvoiceRowData> rows;
        for (int i = 0; i < kRows; ++i) {
            PurchaseInvoiceRowData row;
            row.skuID = QStringLiteral("SKU-") + QString::number(i);
            row.itemSearchText = QStringLiteral("Item number ") + QString::number(i);
            row.pack = QStringLiteral("10 Tablets");
            row.sellLoose = i % 2 == 0;
            row.hsn = QStringLiteral("3004");
            row.batch = QStringLiteral("B") + QString::number(i);
            row.expiry = QStringLiteral("06/30");
            row.quantity = QString::number(1 + i % 9);
            row.mrp = QString::number(50 + i % 200);
            row.pRate = QString::number(30 + i % 20);
            row.gst = QStringLiteral("5");
            row.regBulkDiscount = QStringLiteral("5");
            rows.append(row);
        }
        rows.append(PurchaseInvoiceRowData());
        bundle->invoice()->itemsList() = rows;
        table = new PurchaseInvoiceItemsTable(bundle, 700, 1350, window.get());
        window->resize(1366, 768);
        table->resize(1350, 560);
        window->show();
        table->model()->followNow();
        QCoreApplication::processEvents();
    }
};

std::unique_ptr<Grid> g_grid;

Grid &grid()
{
    if (!g_grid)
        g_grid = std::make_unique<Grid>();
    return *g_grid;
}

// A character typed in the Qty cell of a row in the middle, taken back the next
// round: the filter, the recalculation of all rows and the totals, the table's
// pass over the rows and the repaint of the changed row.
void BM_KeystrokeInQuantity(benchmark::State &state)
{
    Grid &g = grid();
    auto *field = qobject_cast<QLineEdit *>(g.table->bindCell({kRows / 2, PurchaseGridCol::qty}));
    if (!field) {
        state.SkipWithError("no Qty editor");
        return;
    }
    field->setFocus();
    field->end(false);
    QCoreApplication::processEvents();
    OffscreenBench::timedApp()->resetLongestEvent();
    int n = 0;
    for (auto _ : state) {
        const bool type = (n++ % 2) == 0;
        QKeyEvent press(QEvent::KeyPress, type ? Qt::Key_5 : Qt::Key_Backspace, Qt::NoModifier,
                        type ? QStringLiteral("5") : QString());
        QCoreApplication::sendEvent(field, &press);
        QCoreApplication::processEvents();
        g.table->view()->viewport()->repaint();
    }
    state.counters["longest_event_ms"] = OffscreenBench::timedApp()->longestEventMs();
}
BENCHMARK(BM_KeystrokeInQuantity)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    return OffscreenBench::run(argc, argv, [] { g_grid.reset(); });
}
