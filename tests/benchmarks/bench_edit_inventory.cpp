// The edit-by-SKU screen with one SKU of 2,000 batches ("All Inventory"): the rows put
// on screen after the reply, the visible-cell list and move of one key, and a keystroke
// in the MRP cell (handlers, prices and the redraw of the grid).
#include "offscreen_bench_main.h"

#include "generated_batches.h"
#include "inventory/by_sku/controllers/inventory_controller.h"
#include "inventory/by_sku/views/inventory_table.h"
#include "inventory/by_sku/views/inventory_table_model.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPushButton>
#include <memory>

using namespace InventoryBySku;

namespace {

constexpr int kBatches = 2000;

InventoryItem summary()
{
    return GeneratedBatches::oneSkuSummary(kBatches, true);
}

// One screen's grid, shown offscreen at a desktop size.
struct Grid {
    std::unique_ptr<InventoryController> controller;
    std::unique_ptr<QWidget> window;
    InventoryTable *table = nullptr;
    InventoryTableKeyboardNav *nav = nullptr;

    Grid()
    {
        controller = std::make_unique<InventoryController>(nullptr, summary(), QStringLiteral("Parsanvo"),
                                                           InventoryController::ChangedCallback(), true,
                                                           QStringLiteral("SKU-1"));
        window = std::make_unique<QWidget>();
        window->resize(1366, 768);
        auto *addRow = new QPushButton(QStringLiteral("Add Row"));
        table = new InventoryTable(controller.get(), {}, addRow);
        nav = new InventoryTableKeyboardNav(table, addRow, {}, window.get());
        nav->resize(1366, 700);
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

// The reply's rows prepared, the totals counted and the grid drawn afresh.
void BM_RowsOnScreenAfterReply(benchmark::State &state)
{
    Grid &g = grid();
    for (auto _ : state) {
        g.controller->initialFiltering();
        g.controller->createSupplierFilterSuggestions();
        g.controller->calculateTotalValues();
        g.controller->notifyListeners();
        g.table->view()->viewport()->repaint();
        benchmark::DoNotOptimize(g.table->model()->rowCount());
    }
    state.counters["rows"] = double(g.table->model()->rowCount());
}
BENCHMARK(BM_RowsOnScreenAfterReply)->Unit(benchmark::kMillisecond);

// What one Tab or arrow costs before the focus moves: the visible cells of every row and the target.
void BM_VisibleCellsPerKey(benchmark::State &state)
{
    Grid &g = grid();
    const int middle = kBatches / 2;
    for (auto _ : state) {
        const InventoryTableNavigation nav = g.nav->navigation();
        const int at = nav.indexOf(middle, InventoryTableCol::mrp);
        const auto canFocus = [&g](const InventoryTableCellRef &c) { return g.table->model()->canFocus(c); };
        benchmark::DoNotOptimize(nav.next(at, canFocus));
        benchmark::DoNotOptimize(nav.vertical(at, true, canFocus));
    }
    state.counters["cells"] = double(g.nav->navigation().cells().size());
}
BENCHMARK(BM_VisibleCellsPerKey)->Unit(benchmark::kMicrosecond);

// A keystroke in the MRP cell: the text written, margin and prices computed, the grid redrawn.
void BM_MrpKeystroke(benchmark::State &state)
{
    Grid &g = grid();
    InventoryTableModel *model = g.table->model();
    const QModelIndex mrp = model->index(0, InventoryTableModel::columnOf(InventoryTableCol::mrp));
    int i = 0;
    for (auto _ : state) {
        model->setData(mrp, QString::number(100 + (++i % 50)), Qt::EditRole);
        g.table->view()->viewport()->repaint();
        benchmark::DoNotOptimize(model->rowAt(0)->regBulkSPrice);
    }
}
BENCHMARK(BM_MrpKeystroke)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    return OffscreenBench::run(argc, argv, [] { g_grid.reset(); });
}
