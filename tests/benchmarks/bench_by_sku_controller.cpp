// The edit-by-SKU controller over one SKU with 2,000 batches ("All Inventory"): building
// the rows and totals after the reply, and a keystroke in the MRP cell (handlers, prices,
// totals).
#include "generated_batches.h"
#include "inventory/by_sku/controllers/inventory_controller.h"
#include "inventory/by_sku/models/inventory_by_sku_id_row_handlers.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <benchmark/benchmark.h>

using namespace InventoryBySku;

namespace {

// Both benchmarks construct their controller outside the timed loop, so its cost stays out of the
// figures. Passes then repeat on that one controller and its rows. main sets up Qt before the
// benchmarks run.
constexpr int kBatches = 2000;

InventoryItem summary()
{
    return GeneratedBatches::oneSkuSummary(kBatches, false);
}

void BM_BuildRows(benchmark::State &state)
{
    InventoryController controller(nullptr, summary(), QStringLiteral("Parsanvo"), {}, true, QStringLiteral("SKU-1"));
    for (auto _ : state) {
        controller.initialFiltering();
        controller.createSupplierFilterSuggestions();
        controller.calculateTotalValues();
        benchmark::DoNotOptimize(controller.inventoryRows().size());
    }
}
BENCHMARK(BM_BuildRows)->Unit(benchmark::kMillisecond);

void BM_MrpKeystroke(benchmark::State &state)
{
    InventoryController controller(nullptr, summary(), QStringLiteral("Parsanvo"), {}, true, QStringLiteral("SKU-1"));
    // The rows must exist once the constructor returns: first() needs a non-empty list, and
    // initialFiltering() is not called here.
    const RowPtr row = controller.inventoryRows().first();
    int i = 0;
    for (auto _ : state) {
        // Consecutive passes get different prices: i = 1 gives 101, i = 49 gives 149, i = 50 wraps
        // to 100.
        row->mrp = QString::number(100 + (++i % 50));
        InventoryBySkuIDRowHandlers::handleMRPChange(*row, row->mrp);
        controller.calculateTotalValues();
        benchmark::DoNotOptimize(row->regBulkSPrice);
    }
}
BENCHMARK(BM_MrpKeystroke)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    // Must precede QApplication, which picks its platform plugin on construction; offscreen needs
    // no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
