// The by-expiry table's controller over 100,000 batches: reading the records,
// opening, filtering by name and supplier, sorting by expiry, select-all with
// edit mode and the save body, and a bulk discount over every batch.
#include "inventory/by_expiry/controllers/inventory_controller.h"

#include <QCoreApplication>
#include <QDate>
#include <QJsonObject>
#include <benchmark/benchmark.h>

using namespace InventoryByExpiry;

namespace {

constexpr int kBatches = 100000;

// Two of the five names contain "Tablets" and one contains "Dol", which decides how many batches
// the filter texts below can match.
const QStringList kNames = {QStringLiteral("Dolvex 650 10 Tablets"), QStringLiteral("Parsanvo 500 15 Tablets"),
                            QStringLiteral("Zentrol Syrup 100ml"), QStringLiteral("Amoxira 250 Capsules"),
                            QStringLiteral("Cetrivo 10mg Strip")};

// Builds the JSON of batch i, with every value derived from i so that runs are comparable. The
// 100,000 batches share 5,000 SKUs, 20 batches each, and 40 suppliers. As 5,000 is a multiple of
// the five names, a SKU has the same name in all its batches: batch 5003 is SKU-3, "Amoxira 250
// Capsules3". Batch 1 expires 7919 % 3650 = 619 days after 1 January 2024, on 11 September 2025.
QJsonObject batchMap(int i)
{
    return QJsonObject{
        {QStringLiteral("inventoryID"), QStringLiteral("INV-%1").arg(i)},
        {QStringLiteral("aux"), i % 7 == 0 ? 1 : 0},
        {QStringLiteral("purchaseDate"), QStringLiteral("2026-01-05 00:00:00.000")},
        // Spread over ten years, not in input order; one in fifty without expiry.
        {QStringLiteral("expiry"), i % 50 == 0 ? QString()
                                              : QDate(2024, 1, 1).addDays((i * 7919) % 3650).toString(Qt::ISODate)
                                                    + QStringLiteral(" 00:00:00.000")},
        {QStringLiteral("quantityBulk"), i % 11},
        {QStringLiteral("quantityLoose"), i % 3},
        {QStringLiteral("supplier"), QJsonObject{{QStringLiteral("supplierID"), QStringLiteral("SUP-%1").arg(i % 40)},
                                                 {QStringLiteral("entityName"), QStringLiteral("Supplier %1").arg(i % 40)}}},
        {QStringLiteral("sku"), QJsonObject{{QStringLiteral("skuID"), QStringLiteral("SKU-%1").arg(i % 5000)},
                                            {QStringLiteral("medicine_name"), kNames.at(i % kNames.size()) + QString::number(i % 5000)},
                                            {QStringLiteral("hsn"), QStringLiteral("30049099")}}},
        {QStringLiteral("pack"), QStringLiteral("10 Tablets")},
        {QStringLiteral("batchNo"), QStringLiteral("B%1").arg(i)},
        {QStringLiteral("mrp"), 20.0 + i % 300},
        {QStringLiteral("pRate"), 12.5},
        {QStringLiteral("gst"), QStringLiteral("12")},
        {QStringLiteral("status"), QStringLiteral("Sellable")},
        {QStringLiteral("inventoryStatus"), 1},
        {QStringLiteral("effectivePurchasePrice"), 14.0},
        {QStringLiteral("margin"), 30.0},
        {QStringLiteral("sellLoose"), i % 2 == 0},
        {QStringLiteral("regLoosePrice"), 2.0},
        {QStringLiteral("regBulkPrice"), 20.0},
        {QStringLiteral("preLoosePrice"), 1.9},
        {QStringLiteral("preBulkPrice"), 19.0},
        {QStringLiteral("regLooseDiscount"), QStringLiteral("5")},
        {QStringLiteral("regBulkDiscount"), QStringLiteral("5")},
        {QStringLiteral("preLooseDiscount"), QStringLiteral("8")},
        {QStringLiteral("preBulkDiscount"), QStringLiteral("8")},
    };
}

// Built on the first call and kept until the program ends, so the benchmarks share one set of JSON
// and must not change it.
const QList<QJsonObject> &maps()
{
    static const QList<QJsonObject> all = [] {
        QList<QJsonObject> list;
        list.reserve(kBatches);
        for (int i = 0; i < kBatches; ++i)
            list.append(batchMap(i));
        return list;
    }();
    return all;
}

// Creates new record objects on each call, so selections and edits made by one benchmark do not
// reach the records of the next.
QList<InventoryRecordPtr> records()
{
    QList<InventoryRecordPtr> list;
    list.reserve(kBatches);
    for (const QJsonObject &map : maps())
        list.append(InventoryRecordPtr::create(InventoryModel::fromJson(map)));
    return list;
}

void BM_ReadRecords(benchmark::State &state)
{
    // Builds the JSON before the loop, so that only its conversion into records is timed, along
    // with freeing them.
    maps();
    for (auto _ : state)
        benchmark::DoNotOptimize(records());
}
BENCHMARK(BM_ReadRecords)->Unit(benchmark::kMillisecond);

void BM_OpenController(benchmark::State &state)
{
    const QList<InventoryRecordPtr> rows = records();
    for (auto _ : state) {
        // The controller is built and destroyed in each iteration, so the time covers both; the
        // records are shared by all iterations.
        InventoryController controller(rows);
        benchmark::DoNotOptimize(controller.inventoryItems().size());
    }
}
BENCHMARK(BM_OpenController)->Unit(benchmark::kMillisecond);

void BM_FilterByName(benchmark::State &state)
{
    InventoryController controller(records());
    int i = 0;
    // The controller is kept, so each filter run starts from the result of the other text. "DOL"
    // is found, ignoring case, in 20,000 names; the longer text is found only where the SKU number
    // also begins with 12, which is 22 SKUs or 440 batches.
    for (auto _ : state) {
        // Typing: "dol", then a longer text, alternately.
        controller.setSkuFilterText(i++ % 2 ? QStringLiteral("dolvex 650 10 tablets12") : QStringLiteral("DOL"));
        controller.filterBySku();
        benchmark::DoNotOptimize(controller.inventoryItems().size());
    }
}
BENCHMARK(BM_FilterByName)->Unit(benchmark::kMillisecond);

void BM_FilterBySupplierAndName(benchmark::State &state)
{
    InventoryController controller(records());
    // The name filter is applied once before the loop, so the iterations time the supplier filter
    // with a name text already set.
    controller.setSkuFilterText(QStringLiteral("tablets"));
    controller.filterBySku();
    for (auto _ : state) {
        controller.setSupplierFilterText(QStringLiteral("Supplier 17"));
        controller.filterBySupplier();
        benchmark::DoNotOptimize(controller.inventoryItems().size());
    }
}
BENCHMARK(BM_FilterBySupplierAndName)->Unit(benchmark::kMillisecond);

// Each click sorts the other way round.
void BM_SortByExpiry(benchmark::State &state)
{
    InventoryController controller(records());
    for (auto _ : state) {
        // The controller is not rebuilt, so each click starts from the order the previous one
        // left.
        controller.onSortClick();
        benchmark::DoNotOptimize(controller.inventoryItems().first());
    }
}
BENCHMARK(BM_SortByExpiry)->Unit(benchmark::kMillisecond);

void BM_SelectAllEditAndSaveBody(benchmark::State &state)
{
    InventoryController controller(records());
    for (auto _ : state) {
        // Each iteration ends by clearing the selection, so the next one again has to select every
        // row; that clearing is part of the time. The save body is built and then dropped.
        controller.toggleSelectAll(true);
        controller.setEditMode();
        benchmark::DoNotOptimize(InventoryController::discountUpdateBody(controller.recordsToSave()));
        controller.toggleSelectAll(false);
    }
}
BENCHMARK(BM_SelectAllEditAndSaveBody)->Unit(benchmark::kMillisecond);

void BM_BulkUpdateAll(benchmark::State &state)
{
    InventoryController controller(records());
    // Selected once, outside the timing. The first update meets records with discounts of 5 and 8;
    // later ones meet records that have already been through the same update.
    controller.toggleSelectAll(true);
    for (auto _ : state)
        controller.applyBulkUpdate({{QStringLiteral("regLoose"), QStringLiteral("10")},
                                    {QStringLiteral("regBulk"), QStringLiteral("10")},
                                    {QStringLiteral("premLoose"), QStringLiteral("12.5")},
                                    {QStringLiteral("premBulk"), QStringLiteral("12.5")}});
}
BENCHMARK(BM_BulkUpdateAll)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Initialize() takes out the arguments it knows, so whatever is left is a mistake; stopping
    // here keeps a mistyped filter from starting the whole long run.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
