// The purchase return's item grid with 200 rows, as a clerk feels it: one
// character typed in a Qty cell, the row's amount and the return's totals
// worked out, the grid brought up to date and repainted. The longest single
// event of the UI thread is reported with it.
#include "offscreen_bench_main.h"

#include "purchase/controllers/purchase_return_controller.h"
#include "purchase/returns/views/purchase_return_grid.h"
#include "root/app_states.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>
#include <memory>

namespace {

constexpr int kRows = 200;

struct Grid {
    AppStates states;
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    PurchaseReturnController controller;
    PurchaseReturnGrid *grid = nullptr;

    Grid()
    {
        PurchaseReturnModel &model = controller.model();
        model.supplierID = QStringLiteral("S1");
        model.gstinInput = QStringLiteral("29ABCDE1234F1Z5");
        for (int i = 0; i < kRows; ++i) {
            PurchaseReturnGridRowModel row(QStringLiteral("SKU-") + QString::number(i));
            row.isManualReturn = i % 3 == 0;
            row.skuNameInput = QStringLiteral("Item number ") + QString::number(i);
            row.packInput = QStringLiteral("10 Tablets");
            row.hsnInput = QStringLiteral("3004");
            row.batchInput = QStringLiteral("B") + QString::number(i);
            row.expDateInput = QStringLiteral("06/30");
            row.quantityInput = QString::number(1 + i % 9);
            row.mrpInput = QString::number(50 + i % 200);
            row.pRateInput = QString::number(30 + i % 20);
            row.pDiscInput = QStringLiteral("5");
            row.gstInput = QStringLiteral("12");
            row.invoiceNoInput = QStringLiteral("INV-") + QString::number(i / 10);
            model.rows.append(row);
        }
        for (int i = 0; i < kRows; ++i)
            controller.calculateAmount(i);
        controller.calculateTotal();
        grid = new PurchaseReturnGrid(controller, window.get());
        window->resize(1366, 768);
        // 30 % of the window high, 98 % of its width, as the screen lays it.
        grid->setGeometry(10, 200, 1338, 300);
        window->show();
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
// round: the filter, the row's amount, the totals over all rows, the table's pass
// over the rows and the repaint of what changed.
void BM_KeystrokeInQuantity(benchmark::State &state)
{
    Grid &g = grid();
    auto *field = qobject_cast<QLineEdit *>(g.grid->cellEditor(kRows / 2, PurchaseReturnGridModel::Qty));
    if (!field) {
        state.SkipWithError("no Qty editor");
        return;
    }
    field->setFocus();
    field->end(false);
    QCoreApplication::processEvents();
    const QString before = g.controller.model().rows[kRows / 2].quantityInput;
    OffscreenBench::timedApp()->resetLongestEvent();
    int n = 0;
    for (auto _ : state) {
        const bool type = (n++ % 2) == 0;
        QKeyEvent press(QEvent::KeyPress, type ? Qt::Key_5 : Qt::Key_Backspace, Qt::NoModifier,
                        type ? QStringLiteral("5") : QString());
        QCoreApplication::sendEvent(field, &press);
        QCoreApplication::processEvents();
        g.grid->view()->viewport()->repaint();
    }
    // Each round types or takes back one character: the row holds what the cell shows.
    const PurchaseReturnGridRowModel &row = g.controller.model().rows[kRows / 2];
    if (row.quantityInput != (n % 2 ? before + u'5' : before) || row.quantityInput != field->text())
        state.SkipWithError("the keystrokes did not reach the row");
    state.counters["longest_event_ms"] = OffscreenBench::timedApp()->longestEventMs();
}
BENCHMARK(BM_KeystrokeInQuantity)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    return OffscreenBench::run(argc, argv, [] { g_grid.reset(); });
}
