// The edit-by-SKU controller over one SKU with 2,000 batches ("All Inventory"): building
// the rows and totals after the reply, and a keystroke in the MRP cell (handlers, prices,
// totals).
#include "inventory/by_sku/controllers/inventory_controller.h"
#include "inventory/by_sku/models/inventory_by_sku_id_row_handlers.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <benchmark/benchmark.h>

using namespace InventoryBySku;

namespace {

constexpr int kBatches = 2000;

InventoryItem summary()
{
    InventoryItem item;
    for (int i = 0; i < kBatches; ++i)
        item.inventoryDetails.append(QJsonObject{
            {QStringLiteral("inventoryID"), QStringLiteral("INV-%1").arg(i)},
            {QStringLiteral("batchNo"), QStringLiteral("B%1").arg(i)},
            {QStringLiteral("skuID"), QStringLiteral("SKU-1")},
            {QStringLiteral("quantity"), i % 13},
            {QStringLiteral("tablets"), i % 4},
            {QStringLiteral("inventoryStatus"), i % 3},
            {QStringLiteral("supplierName"), QStringLiteral("Supplier %1").arg(i % 40)},
            {QStringLiteral("supplierID"), QStringLiteral("SUP-%1").arg(i % 40)},
            {QStringLiteral("mrp"), 20.0 + i % 300},
            {QStringLiteral("effectivePurchasePrice"), 14.0},
            {QStringLiteral("margin"), i % 5 == 0 ? 0.0 : 30.0},
            {QStringLiteral("Reg_Bulk_S_Price"), QStringLiteral("19.00")},
            {QStringLiteral("pack"), QStringLiteral("10 Tablets")},
            {QStringLiteral("expDate"), QStringLiteral("2030-01-31")},
            {QStringLiteral("purchaseDate"), QStringLiteral("2026-01-10")}});
    item.totalQuantity = QStringLiteral("12000");
    item.totalTablets = QStringLiteral("3000");
    return item;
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
    const RowPtr row = controller.inventoryRows().first();
    int i = 0;
    for (auto _ : state) {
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
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
