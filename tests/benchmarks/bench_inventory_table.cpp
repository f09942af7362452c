// What a clerk feels in the inventory table of a home card holding 100,000 batches:
// the page opened from the card until it is drawn, a supplier filter and a sort by
// expiry until the rows are drawn again, and one screen of scrolling drawn.
#include "inventory/by_expiry/controllers/inventory_controller.h"
#include "inventory/by_expiry/views/inventory_table.h"
#include "inventory/by_expiry/views/view_inventory_screen.h"
#include "inventory/by_expiry/views/view_inventory_screen_adapter.h"
#include "inventory/home/models/inventory_home_model.h"
#include "inventory/home/models/inventory_model.h"
#include "root/app_states.h"

#include <QApplication>
#include <QScrollBar>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>
#include <memory>
#include "offscreen_bench_main.h"

namespace {

constexpr int kBatches = 100000;
// With 100,000 batches this gives each supplier 2,500 rows, the number that a supplier filter is
// meant to leave.
constexpr int kSuppliers = 40;

// The card's entry, as the home holds it.
const InventoryHome::InventoryExpiry &entry()
{
    // Filled once, straight into model rows with no JSON involved, and shared as const by the
    // benchmarks below, so each of them opens the same table.
    static const InventoryHome::InventoryExpiry built = [] {
        InventoryHome::InventoryExpiry e;
        e.month = QStringLiteral("Current Inventory");
        e.inventoryList.reserve(kBatches);
        const QDate first(2025, 1, 1);
        for (int i = 0; i < kBatches; ++i) {
            // A fresh row each time round, so a field that is skipped below keeps its default
            // instead of the previous batch's value.
            InventoryHome::InventoryModel row;
            row.inventoryID = QStringLiteral("INV-%1").arg(i);
            row.isAux = i % 7 == 0;
            row.purchaseDate = QDateTime(first.addDays(i % 365), QTime(0, 0));
            // Every fiftieth batch, 2,000 in total, has no expiry, so sorting meets empty dates.
            // The others are scattered by the multiplier: batches 1 to 4 fall on days 419, 838,
            // 1257 and 176. The product is an int and would overflow for i above about 271,000, so
            // mind it when raising kBatches.
            if (i % 50 != 0)
                row.expiry = QDateTime(first.addDays((i * 7919) % 1500), QTime(0, 0));
            row.supplier = InventoryHome::Supplier{QStringLiteral("Supplier %1 Distributors").arg(i % kSuppliers),
                                                   QStringLiteral("SUP-%1").arg(i % kSuppliers)};
            // 9,000 medicines over 100,000 batches puts 11 or 12 batches under each name.
            row.sku = InventoryHome::Sku{QStringLiteral("Medicine %1 tablets").arg(i % 9000),
                                         QStringLiteral("SKU-%1").arg(i % 9000), QStringLiteral("3004")};
            row.pack = QStringLiteral("10 Tablets");
            row.batch = QStringLiteral("B%1").arg(i);
            row.gst = QStringLiteral("12");
            row.mrp = 100 + i % 400;
            row.pRate = 60 + i % 300;
            row.quantityBulk = 1 + i % 30;
            row.quantityLoose = i % 10;
            row.status = QStringLiteral("Sellable");
            row.effectivePurchasePrice = 55 + i % 300;
            row.margin = 22.5;
            // Uses the mrp set above, so it has to come after it. The factors agree with the
            // discount texts below: 0.9 with 10 and 0.85 with 15.
            row.regBulkPrice = row.mrp * 0.9;
            row.preBulkPrice = row.mrp * 0.85;
            row.regLooseDiscount = QStringLiteral("10");
            row.regBulkDiscount = QStringLiteral("10");
            row.preLooseDiscount = QStringLiteral("15");
            row.preBulkDiscount = QStringLiteral("15");
            row.sellLoose = i % 2 == 0;
            e.inventoryList.append(row);
        }
        return e;
    }();
    return built;
}

// A window the size of a back-office screen.
struct PageWindow {
    // Declared before the window so that it is destroyed after it, and after the pages inside.
    AppStates states;
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QVBoxLayout *layout = nullptr;

    PageWindow()
    {
        window->resize(1400, 900);
        layout = new QVBoxLayout(window.get());
        window->show();
        // Handles the events posted by show, so that they are not charged to the first timed
        // iteration.
        QApplication::processEvents();
    }
};

void BM_TableOpensFromItsCard(benchmark::State &state)
{
    const InventoryHome::InventoryExpiry &card = entry();
    PageWindow shown;
    for (auto _ : state) {
        // Created without a parent; adding it to the layout hands it to the window.
        auto *page = new InventoryByExpiry::ViewInventoryScreenAdapter(card, card.inventoryList, 1);
        shown.layout->addWidget(page);
        // Unlike update, which just posts a request, repaint paints before it returns, so the
        // drawing falls inside the measured time.
        shown.window->repaint();
        // Tearing the page down is left out of the time. Deleting it also takes it out of the
        // layout, so the next iteration opens into an empty window again.
        state.PauseTiming();
        delete page;
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TableOpensFromItsCard)->Unit(benchmark::kMillisecond)->UseRealTime();

// The page of the card, open and drawn.
struct OpenTable : PageWindow {
    InventoryByExpiry::ViewInventoryScreenAdapter *page = nullptr;
    OpenTable()
    {
        // The base constructor has run by now, so the window is shown and the layout exists. The
        // page belongs to the window once added, which is why a plain pointer is enough.
        page = new InventoryByExpiry::ViewInventoryScreenAdapter(entry(), entry().inventoryList, 1);
        layout->addWidget(page);
        window->repaint();
        QApplication::processEvents();
    }
    InventoryByExpiry::InventoryController *controller() const { return page->screen()->controller(); }
    InventoryByExpiry::InventoryTable *table() const { return page->screen()->table(); }
};

void BM_SupplierFilterOf100000(benchmark::State &state)
{
    OpenTable open;
    int next = 0;
    for (auto _ : state) {
        // One supplier's 2,500 batches, then all again.
        InventoryByExpiry::InventoryController *controller = open.controller();
        // The counter has already moved on when the name is built, so the filters go through
        // suppliers 1, 3, 5 up to 39 and then start over. The text must match the names made in
        // entry(). Filtering and resetting alternate, so the reported time is an average of the
        // two.
        if (next++ % 2 == 0) {
            controller->setSupplierFilterText(QStringLiteral("Supplier %1 Distributors").arg(next % kSuppliers));
            controller->filterBySupplier();
        } else {
            controller->resetFilterBySupplier();
        }
        open.window->repaint();
    }
}
BENCHMARK(BM_SupplierFilterOf100000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ItemSearchOf100000(benchmark::State &state)
{
    OpenTable open;
    int next = 0;
    for (auto _ : state) {
        InventoryByExpiry::InventoryController *controller = open.controller();
        // Alternates like the supplier filter, asking for "MEDICINE 11", then "MEDICINE 13" and so
        // on. The catalogue spells it "Medicine", so the text differs from the names in case.
        if (next++ % 2 == 0) {
            controller->setSkuFilterText(QStringLiteral("MEDICINE 1%1").arg(next % 10));
            controller->filterBySku();
        } else {
            controller->resetFilterBySku();
        }
        open.window->repaint();
    }
}
BENCHMARK(BM_ItemSearchOf100000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SortByExpiryOf100000(benchmark::State &state)
{
    // The table stays open between iterations, so just the first click meets the scattered order
    // of entry(); later ones start from what the click before left.
    OpenTable open;
    for (auto _ : state) {
        open.controller()->onSortClick();
        open.window->repaint();
    }
}
BENCHMARK(BM_SortByExpiryOf100000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ScrollOneScreenOf100000(benchmark::State &state)
{
    OpenTable open;
    QScrollBar *bar = open.table()->view()->verticalScrollBar();
    const int screen = open.table()->view()->viewport()->height();
    int step = 0;
    for (auto _ : state) {
        // Moves on by one viewport height each time and wraps at the end. With a height of 700 and
        // a maximum of 3000 the stops are 0, 700, 1400, 2100, 2800 and then 500. The lower bound
        // of 1 avoids a modulo by zero when there is nothing to scroll.
        bar->setValue((step++ * screen) % qMax(1, bar->maximum()));
        open.window->repaint();
    }
}
BENCHMARK(BM_ScrollOneScreenOf100000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ScrollOneScreenInEditModeOf100000(benchmark::State &state)
{
    // Every batch ticked and editable: only the rows in view have editors.
    OpenTable open;
    // Selecting and entering edit mode happen once, and the events they post are handled before
    // the loop, so the time is that of scrolling alone.
    open.controller()->toggleSelectAll(true);
    open.controller()->setEditMode();
    QApplication::processEvents();
    QScrollBar *bar = open.table()->view()->verticalScrollBar();
    const int screen = open.table()->view()->viewport()->height();
    int step = 0;
    for (auto _ : state) {
        // Scrolls in the same way as BM_ScrollOneScreenOf100000, so the difference between the two
        // results is what edit mode adds.
        bar->setValue((step++ * screen) % qMax(1, bar->maximum()));
        open.window->repaint();
    }
}
BENCHMARK(BM_ScrollOneScreenInEditModeOf100000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return OffscreenBench::run(argc, argv);
}
