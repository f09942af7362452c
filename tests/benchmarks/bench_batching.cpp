// Batch allocation over one SKU with 1,000 batches: the common batching logic
// alone, and every kind of batching edit of a bill row. The row keeps its
// batches prepared for the allocation, so an edit measures the allocation
// itself; one case measures the first edit after the batches changed.
#include "core/calculations/common_batching_logic.h"
#include "sales/model/sales_grid_data.h"
#include "sales/model/sales_tab_model.h"
#include "sales/model/smart_batching_system.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kBatches = 1000;

QDate expiryOf(int i)
{
    // Spread over ten years, not in input order.
    return QDate::currentDate().addDays(30 + (i * 7919) % 3650);
}

QList<Batch> makeBatches()
{
    QList<Batch> batches;
    for (int i = 0; i < kBatches; ++i)
        batches.append(Batch{QStringLiteral("inv%1").arg(i), QStringLiteral("B%1").arg(i), 3, 4,
                             QDateTime(expiryOf(i), QTime(0, 0))});
    return batches;
}

SalesGridData makeRow()
{
    SalesGridData row;
    row.skuID = QStringLiteral("SKU1");
    row.pack = QStringLiteral("Strip of 10 tablets");
    row.selectedItem.gst = QStringLiteral("12");
    for (int i = 0; i < kBatches; ++i) {
        SalesInventoryItemData b;
        b.inventoryID = QStringLiteral("inv%1").arg(i);
        b.batchNo = QStringLiteral("B%1").arg(i);
        b.expiry = expiryOf(i).toString(QStringLiteral("MMM-yy"));
        b.originalExpiryDate = expiryOf(i).toString(QStringLiteral("dd/MM/yyyy"));
        b.sellableBulk = 3;
        b.sellableLoose = 4;
        b.mrp = 100.0;
        row.sellableBatches.append(b);
    }
    return row;
}

void storeTenPreferences(SalesTabModel &tab, const SalesGridData &row)
{
    for (int i = 0; i < 10; ++i)
        SmartBatchingSystem::instance().storeUserPreference(tab, row.skuID, QStringLiteral("inv%1").arg(i * 97),
                                                            QStringLiteral("B%1").arg(i * 97), 2, 0);
}

// Half of the stock: about 500 batches give something.
void BM_SelectSmartBatches_Half(benchmark::State &state)
{
    const QList<Batch> batches = makeBatches();
    for (auto _ : state)
        benchmark::DoNotOptimize(selectSmartBatches(batches, 10, 1900, 1500));
}
BENCHMARK(BM_SelectSmartBatches_Half)->Unit(benchmark::kMicrosecond);

// More than the stock: every pass runs over every batch.
void BM_SelectSmartBatches_Exhausting(benchmark::State &state)
{
    const QList<Batch> batches = makeBatches();
    for (auto _ : state)
        benchmark::DoNotOptimize(selectSmartBatches(batches, 10, 9000, 4000));
}
BENCHMARK(BM_SelectSmartBatches_Exhausting)->Unit(benchmark::kMicrosecond);

// A bill row's quantity change: phase 2 over all batches and about 10 batch
// rows rebuilt.
void BM_SmartBatching_QuantityChange(benchmark::State &state)
{
    SalesTabModel tab;
    SalesGridData row = makeRow();
    for (auto _ : state)
        benchmark::DoNotOptimize(SmartBatchingSystem::instance().handleQuantityChange(tab, row, 30, 5));
}
BENCHMARK(BM_SmartBatching_QuantityChange)->Unit(benchmark::kMicrosecond);

// A quantity change right after the row's batches changed (another row took
// stock): the batches are converted and prepared again first.
void BM_SmartBatching_QuantityChangeAfterBatchesChanged(benchmark::State &state)
{
    SalesTabModel tab;
    SalesGridData row = makeRow();
    SalesInventoryItemData first = row.sellableBatches.first();
    for (auto _ : state) {
        first.sellableBulk = first.sellableBulk == 3 ? 2 : 3;
        row.sellableBatches.replace(0, first);
        benchmark::DoNotOptimize(SmartBatchingSystem::instance().handleQuantityChange(tab, row, 30, 5));
    }
}
BENCHMARK(BM_SmartBatching_QuantityChangeAfterBatchesChanged)->Unit(benchmark::kMicrosecond);

// A quantity that needs half the stock: about 500 batch rows.
void BM_SmartBatching_LargeQuantity(benchmark::State &state)
{
    SalesTabModel tab;
    SalesGridData row = makeRow();
    for (auto _ : state)
        benchmark::DoNotOptimize(SmartBatchingSystem::instance().handleQuantityChange(tab, row, 1500, 7));
}
BENCHMARK(BM_SmartBatching_LargeQuantity)->Unit(benchmark::kMicrosecond);

// With ten preferred batches and a quantity that needs about half the stock.
void BM_SmartBatching_PreferencesAndLargeQuantity(benchmark::State &state)
{
    SalesTabModel tab;
    SalesGridData row = makeRow();
    storeTenPreferences(tab, row);
    for (auto _ : state)
        benchmark::DoNotOptimize(SmartBatchingSystem::instance().handleQuantityChange(tab, row, 1500, 7));
}
BENCHMARK(BM_SmartBatching_PreferencesAndLargeQuantity)->Unit(benchmark::kMicrosecond);

// The clerk picks a batch for a row with a quantity entered.
void BM_SmartBatching_SingleBatchChange(benchmark::State &state)
{
    SalesTabModel tab;
    SalesGridData row = makeRow();
    row.quantityBulk = QStringLiteral("30");
    row.quantityLoose = QStringLiteral("5");
    row.batchNo = QStringLiteral("B500");
    for (auto _ : state) {
        if (!SmartBatchingSystem::instance().handleSingleBatchChange(tab, row, QStringLiteral("inv500")))
            state.SkipWithError("batch pick failed");
    }
}
BENCHMARK(BM_SmartBatching_SingleBatchChange)->Unit(benchmark::kMicrosecond);

// The clerk types a quantity into one of the row's batch rows, with ten
// preferred batches and a large row quantity.
void BM_SmartBatching_MultiBatchQuantityChange(benchmark::State &state)
{
    SalesTabModel tab;
    SalesGridData row = makeRow();
    row.quantityBulk = QStringLiteral("1500");
    row.quantityLoose = QStringLiteral("7");
    storeTenPreferences(tab, row);
    SmartBatchingSystem::instance().handleQuantityChange(tab, row, 1500, 7);
    const auto batchRow = row.multipleBatches.first();
    for (auto _ : state) {
        if (!SmartBatchingSystem::instance().handleMultiBatchQuantityChange(tab, row, batchRow, 3, 2))
            state.SkipWithError("batch row quantity change failed");
    }
}
BENCHMARK(BM_SmartBatching_MultiBatchQuantityChange)->Unit(benchmark::kMicrosecond);

// The clerk switches a batch row to another batch, back and forth.
void BM_SmartBatching_MultiBatchChange(benchmark::State &state)
{
    SalesTabModel tab;
    SalesGridData row = makeRow();
    row.quantityBulk = QStringLiteral("30");
    row.quantityLoose = QStringLiteral("5");
    SmartBatchingSystem::instance().handleQuantityChange(tab, row, 30, 5);
    // Two batches that expire late, so phase 2 never takes them.
    const QString ids[2] = {QStringLiteral("inv998"), QStringLiteral("inv999")};
    int turn = 0;
    for (auto _ : state) {
        const auto batchRow = row.multipleBatches.first();
        batchRow->previousBatchNo = batchRow->batchNo;
        if (!SmartBatchingSystem::instance().handleMultiBatchChange(tab, row, batchRow, ids[turn]))
            state.SkipWithError("batch row switch failed");
        turn = 1 - turn;
    }
}
BENCHMARK(BM_SmartBatching_MultiBatchChange)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
