// The add-inventory grid with 100,000 rows, as a clerk feels it: the rows put on screen
// after a file or a draft filled the page, a keystroke in a cell (the row's figures, the
// totals and the redraw), a key's move to the next cell, and scrolling a page of rows.
// The longest single event of the UI thread is reported with each.
#include "offscreen_bench_main.h"

#include "core/session/store_settings.h"
#include "inventory/add/models/add_inventory_model.h"
#include "inventory/add/views/inventory_grid_model.h"
#include "inventory/add/views/inventory_grid_section.h"
#include "inventory/controllers/add_inventory_controllers.h"
#include "inventory/controllers/add_inventory_provider.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>
#include <memory>

using namespace InventoryAdd;

namespace {

constexpr int kRows = 100000;

QList<InventoryRowData> rows()
{
    QList<InventoryRowData> list;
    list.reserve(kRows + 1);
    for (int i = 0; i < kRows; ++i) {
        InventoryRowData row;
        row.skuID = QStringLiteral("SKU-") + QString::number(i);
        row.itemName = QStringLiteral("Item number ") + QString::number(i);
        row.pack = QStringLiteral("10 Tablets");
        row.sellLoose = i % 2 == 0;
        row.batch = QStringLiteral("B") + QString::number(i);
        row.expiry = QStringLiteral("03/29");
        row.quantityBulk = QString::number(1 + i % 9);
        row.mrp = QString::number(50 + i % 200);
        row.effectivePurchasePrice = QString::number(30 + i % 20);
        row.regBulkDiscount = QStringLiteral("5");
        row.calculatePrices();
        list.append(row);
    }
    list.append(InventoryRowData());
    return list;
}

struct Grid {
    std::unique_ptr<AddInventoryModel> page = std::make_unique<AddInventoryModel>();
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    AddInventoryProvider *provider = nullptr;
    InventoryGridSection *section = nullptr;

    Grid()
    {
        StoreSettings::showDiscountsForItems = true;
        provider = new AddInventoryProvider(page.get(), window.get());
        section = new InventoryGridSection(page.get(), provider, window.get());
        window->resize(1366, 768);
        section->resize(1366, 700);
        page->setItemsList(rows());
        AddInventoryControllers::calculateTotalInventory(*page);
        page->notifyListeners();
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

void reportLongest(benchmark::State &state)
{
    state.counters["longest_event_ms"] = OffscreenBench::timedApp()->longestEventMs();
}

// The page filled anew (a file's rows or a draft): totals, the table reset and drawn.
void BM_RowsOnScreen(benchmark::State &state)
{
    Grid &g = grid();
    QList<InventoryRowData> fresh = rows();
    for (auto _ : state) {
        state.PauseTiming();
        QList<InventoryRowData> copy = fresh;
        state.ResumeTiming();
        g.page->setItemsList(std::move(copy));
        AddInventoryControllers::calculateTotalInventory(*g.page);
        g.page->notifyListeners();
        g.section->view()->viewport()->repaint();
    }
}
BENCHMARK(BM_RowsOnScreen)->Unit(benchmark::kMillisecond);

// One character typed in the MRP cell of a row in the middle: the filter, the row's
// margin and prices, the summary and the repaint of what shows.
void BM_KeystrokeInMrp(benchmark::State &state)
{
    Grid &g = grid();
    const int row = kRows / 2;
    auto *field = qobject_cast<QLineEdit *>(g.section->bindCell({row, InventoryGridCol::mrp}));
    if (!field) {
        state.SkipWithError("no MRP editor");
        return;
    }
    field->setFocus();
    QCoreApplication::processEvents();
    OffscreenBench::timedApp()->resetLongestEvent();
    int n = 0;
    for (auto _ : state) {
        // Alternately a digit typed and taken back, so the text stays short.
        const bool type = (n++ % 2) == 0;
        QKeyEvent press(QEvent::KeyPress, type ? Qt::Key_5 : Qt::Key_Backspace, Qt::NoModifier,
                        type ? QStringLiteral("5") : QString());
        QCoreApplication::sendEvent(field, &press);
        g.section->view()->viewport()->repaint();
        QCoreApplication::processEvents();
    }
    reportLongest(state);
}
BENCHMARK(BM_KeystrokeInMrp)->Unit(benchmark::kMicrosecond);

// Tab in a cell of a row in the middle: the cell list of all rows, the move and the
// next turn that binds the editor.
void BM_TabToNextCell(benchmark::State &state)
{
    Grid &g = grid();
    const int row = kRows / 2;
    OffscreenBench::timedApp()->resetLongestEvent();
    int n = 0;
    for (auto _ : state) {
        const InventoryGridCol from = (n++ % 2) == 0 ? InventoryGridCol::batch : InventoryGridCol::mfgDate;
        QWidget *w = g.section->bindCell({row, from});
        if (w)
            w->setFocus();
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        g.section->handleKey(&tab);
        QCoreApplication::processEvents();
    }
    reportLongest(state);
}
BENCHMARK(BM_TabToNextCell)->Unit(benchmark::kMicrosecond);

// A page of rows scrolled and drawn.
void BM_ScrollOnePage(benchmark::State &state)
{
    Grid &g = grid();
    QScrollBar *bar = g.section->view()->verticalScrollBar();
    int step = 0;
    OffscreenBench::timedApp()->resetLongestEvent();
    for (auto _ : state) {
        bar->setValue((step++ * bar->pageStep()) % std::max(1, bar->maximum()));
        g.section->view()->viewport()->repaint();
        QCoreApplication::processEvents();
    }
    reportLongest(state);
}
BENCHMARK(BM_ScrollOnePage)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    return OffscreenBench::run(argc, argv, [] { g_grid.reset(); });
}
