// Batch allocation over one SKU with 1,000 batches.
#include "core/calculations/common_batching_logic.h"
#include "core/calculations/smart_batching_system.h"
#include "sales/model/sales_grid_data.h"
#include "sales/model/sales_tab_model.h"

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
        b.sellableBulk = b.availableBulk = 3;
        b.sellableLoose = b.availableLoose = 4;
        b.mrp = 100.0;
        row.sellableBatches.append(b);
    }
    return row;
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

// A bill row's quantity change: conversion of the batches, phase 2 over all
// of them and the batch rows rebuilt (about 10 rows).
void BM_SmartBatching_QuantityChange(benchmark::State &state)
{
    SalesTabModel tab;
    SalesGridData row = makeRow();
    for (auto _ : state)
        benchmark::DoNotOptimize(SmartBatchingSystem::instance().handleQuantityChange(tab, row, 30, 5));
}
BENCHMARK(BM_SmartBatching_QuantityChange)->Unit(benchmark::kMicrosecond);

// With ten preferred batches and a quantity that needs about half the stock.
void BM_SmartBatching_PreferencesAndLargeQuantity(benchmark::State &state)
{
    SalesTabModel tab;
    SalesGridData row = makeRow();
    for (int i = 0; i < 10; ++i)
        SmartBatchingSystem::instance().storeUserPreference(tab, row.skuID, QStringLiteral("inv%1").arg(i * 97),
                                                            QStringLiteral("B%1").arg(i * 97), 2, 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(SmartBatchingSystem::instance().handleQuantityChange(tab, row, 1500, 7));
}
BENCHMARK(BM_SmartBatching_PreferencesAndLargeQuantity)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
