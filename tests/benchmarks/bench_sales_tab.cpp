// What a cashier feels on a long bill: a 100-row tab recomputed after an
// item's inventory reply is read into its last row, after a quantity change,
// and after an empty row is appended. Log lines are written as in the app.
#include "core/logging/logger.h"
#include "core/utils/rounding.h"
#include "sales/controllers/common_sales_controller.h"
#include "sales/model/sales_grid_data.h"
#include "sales/model/sales_inventory_item_data.h"
#include "sales/model/sales_multiple_batch_grid_data.h"
#include "sales/model/sales_tab_model.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <benchmark/benchmark.h>

namespace {

constexpr int kRows = 100;
constexpr int kReplyBatches = 200;

const QStringList kRates{QStringLiteral("0"), QStringLiteral("5"), QStringLiteral("12"), QStringLiteral("18"),
                         QStringLiteral("40")};

std::shared_ptr<SalesMultipleBatchGridData> batchRow(int row, int batch)
{
    auto b = std::make_shared<SalesMultipleBatchGridData>();
    b->batchNo = QStringLiteral("B%1-%2").arg(row).arg(batch);
    b->expiry = QStringLiteral("Jan-27");
    b->originalExpiryDate = QStringLiteral("25/01/2027");
    b->mrp = QStringLiteral("%1.50").arg(40 + row);
    b->quantityBulk = QString::number(1 + row % 3);
    b->quantityLoose = QString::number(row % 4);
    b->discount = QStringLiteral("8.00");
    b->gst = kRates.at(row % kRates.size());
    b->batchInventory.inventoryID = QStringLiteral("INV-%1-%2").arg(row).arg(batch);
    b->batchInventory.regularBulkPrice = 40 + row;
    b->batchInventory.premiumBulkPrice = 38 + row;
    b->batchInventory.regularLoosePrice = 4;
    b->batchInventory.premiumLoosePrice = 3.8;
    b->batchInventory.isAuxSale = row % 17 == 0;
    return b;
}

// A filled item row; every fifth sells from two batches, every eleventh is a return.
std::shared_ptr<SalesGridData> filledRow(int i)
{
    auto r = std::make_shared<SalesGridData>();
    r->skuID = QStringLiteral("SKU-%1").arg(i);
    r->itemName = QStringLiteral("Medicine %1 Tablet").arg(i);
    r->pack = QStringLiteral("Strip of 10 tablets");
    r->selectedItem.pack = r->pack;
    r->selectedItem.gst = kRates.at(i % kRates.size());
    r->gst = r->selectedItem.gst;
    r->discount = QStringLiteral("8.00");
    r->isReturnRow = i % 11 == 0;
    r->multipleBatches.append(batchRow(i, 0));
    if (i % 5 == 0)
        r->multipleBatches.append(batchRow(i, 1));
    return r;
}

// The app flushes its log buffer every minute; here it is emptied outside the
// timing every few passes, so lines are written as in the app but the buffer
// never runs into its bound.
void emptyLogNowAndThen(benchmark::State &state, int pass)
{
    if (pass % 32 != 0)
        return;
    state.PauseTiming();
    Logger::resetForTesting();
    state.ResumeTiming();
}

// A tab of 100 rows: 99 filled, the last one empty for the next item.
std::shared_ptr<SalesTabModel> longTab()
{
    auto tab = std::make_shared<SalesTabModel>();
    tab->itemsList.clear();
    for (int i = 1; i < kRows; ++i)
        tab->itemsList.append(filledRow(i));
    tab->itemsList.append(std::make_shared<SalesGridData>());
    CommonSalesController::completeCalculationController(*tab);
    return tab;
}

// The inventory reply of one SKU with 200 batches, as the server sends it.
QByteArray inventoryReply()
{
    QJsonArray batches;
    const QDate first(2027, 1, 25);
    for (int i = 0; i < kReplyBatches; ++i) {
        QJsonObject batch{
            {"batchID", QStringLiteral("LOT%1").arg(i, 4, 10, QLatin1Char('0'))},
            {"inventoryID", QStringLiteral("INV-NEW-%1").arg(i)},
            {"effectivePurchaseRateIncFreeQty", 61.2},
            {"expDate", first.addMonths(i % 36).toString(Qt::ISODate) + QStringLiteral("T00:00:00.000Z")},
            {"sellableInventory", QString::number(5 + i % 7)},
            {"looseInventoryDetails", QJsonObject{{"sellableInventory", QString::number(i % 10)}}},
            {"mrp", 99.5},
            {"discountDetails",
             QJsonObject{{"regularBulk", 5}, {"regularLoose", 4}, {"premiumBulk", 10}, {"premiumLoose", 8}}},
        };
        if (i % 3 != 0)
            batch.insert("priceDetails", QJsonObject{{"regularBulk", 94.5},
                                                     {"regularLoose", 9.45},
                                                     {"premiumBulk", 89.5},
                                                     {"premiumLoose", 8.95}});
        if (i % 9 == 0)
            batch.insert("test", "aux");
        batches.append(batch);
    }
    const QJsonObject sku{{"_id", "SKU-NEW"},       {"skuName", "Paracip 650 Tablet"}, {"category", "Fever"},
                          {"company", "Acme"},      {"pack", "Strip of 10 tablets"},   {"gst", 12},
                          {"hsn", "30049099"},      {"salt", "Paracetamol 650mg"},     {"sellLoose", true},
                          {"sellableInventory", 1200}, {"sellableInventoryLoose", 900}, {"batches", batches}};
    return QJsonDocument(QJsonArray{sku}).toJson(QJsonDocument::Compact);
}

// The reply read into the row as the pick does (the pick's stock offer and
// automatic batch are the item search's part; here the first batch is taken
// with the regular loose discount), then the tab recomputed.
void readReplyIntoRow(SalesTabModel &tab, SalesGridData &row, const QByteArray &body)
{
    const QJsonArray reply = QJsonDocument::fromJson(body).array();
    const QJsonObject sku = reply.first().toObject();
    const auto item = CommonSalesController::setFetchedDataToSelectedItemModel(sku);
    if (!item)
        return;
    row.selectedItem = *item;
    row.allBatches.clear();
    row.sellableBatches.clear();
    for (const QJsonValue &value : sku.value(QLatin1String("batches")).toArray()) {
        const auto batch = CommonSalesController::setFetchedInventoryDataToInventoryModel(value.toObject());
        if (!batch)
            return;
        row.allBatches.append(*batch);
        if (batch->sellableBulk > 0 || batch->sellableLoose > 0)
            row.sellableBatches.append(*batch);
    }
    row.skuID = item->skuID;
    row.itemName = item->medicineName;
    row.pack = item->pack;
    row.gst = item->gst;
    const SalesInventoryItemData &first = row.sellableBatches.first();
    auto chosen = std::make_shared<SalesMultipleBatchGridData>();
    chosen->batchNo = first.batchNo;
    chosen->expiry = first.expiry;
    chosen->originalExpiryDate = first.originalExpiryDate;
    chosen->mrp = Rounding::toFixed(first.mrp, 2);
    chosen->quantityBulk = QStringLiteral("1");
    chosen->gst = row.gst;
    chosen->batchInventory = first;
    row.multipleBatches = {chosen};
    CommonSalesController::updateParentRowDisplay(tab, row, false, false);
}

void BM_ReadInventoryReplyIntoRow100(benchmark::State &state)
{
    Logger::resetForTesting();
    const std::shared_ptr<SalesTabModel> tab = longTab();
    SalesGridData &row = *tab->itemsList.last();
    const QByteArray body = inventoryReply();
    int pass = 0;
    for (auto _ : state) {
        emptyLogNowAndThen(state, ++pass);
        readReplyIntoRow(*tab, row, body);
        benchmark::DoNotOptimize(tab->totalAmountNet);
    }
    state.counters["rowsOffered"] = static_cast<double>(row.sellableBatches.size());
}
BENCHMARK(BM_ReadInventoryReplyIntoRow100)->Unit(benchmark::kMicrosecond);

// The reply's reading alone (JSON and the 200 batch records), without the row.
void BM_ReadInventoryReplyOnly(benchmark::State &state)
{
    Logger::resetForTesting();
    const QByteArray body = inventoryReply();
    int pass = 0;
    for (auto _ : state) {
        emptyLogNowAndThen(state, ++pass);
        const QJsonObject sku = QJsonDocument::fromJson(body).array().first().toObject();
        qsizetype read = 0;
        for (const QJsonValue &value : sku.value(QLatin1String("batches")).toArray())
            read += CommonSalesController::setFetchedInventoryDataToInventoryModel(value.toObject()).has_value();
        benchmark::DoNotOptimize(read);
    }
}
BENCHMARK(BM_ReadInventoryReplyOnly)->Unit(benchmark::kMicrosecond);

// What follows the reading: the first batch put into row 100 as a new batch
// row, the row's cells and default discount, and the tab's totals.
void BM_PickedBatchAndTotalsRow100(benchmark::State &state)
{
    Logger::resetForTesting();
    const std::shared_ptr<SalesTabModel> tab = longTab();
    SalesGridData &row = *tab->itemsList.last();
    readReplyIntoRow(*tab, row, inventoryReply());
    const SalesInventoryItemData first = row.sellableBatches.first();
    int pass = 0;
    for (auto _ : state) {
        emptyLogNowAndThen(state, ++pass);
        auto chosen = std::make_shared<SalesMultipleBatchGridData>();
        chosen->batchNo = first.batchNo;
        chosen->expiry = first.expiry;
        chosen->originalExpiryDate = first.originalExpiryDate;
        chosen->mrp = Rounding::toFixed(first.mrp, 2);
        chosen->quantityBulk = QStringLiteral("1");
        chosen->gst = row.gst;
        chosen->batchInventory = first;
        row.multipleBatches = {chosen};
        CommonSalesController::updateParentRowDisplay(*tab, row, false, false);
        benchmark::DoNotOptimize(tab->totalAmountNet);
    }
}
BENCHMARK(BM_PickedBatchAndTotalsRow100)->Unit(benchmark::kMicrosecond);

// The totals part alone: 100 rows recomputed after a change of one row.
void BM_QuantityChangeOver100Rows(benchmark::State &state)
{
    Logger::resetForTesting();
    const std::shared_ptr<SalesTabModel> tab = longTab();
    SalesMultipleBatchGridData &edited = *tab->itemsList.at(50)->multipleBatches.first();
    int n = 0;
    for (auto _ : state) {
        emptyLogNowAndThen(state, n + 1);
        edited.quantityBulk = QString::number(1 + (++n % 9));
        CommonSalesController::completeCalculationController(*tab);
        benchmark::DoNotOptimize(tab->totalAmountNet);
    }
}
BENCHMARK(BM_QuantityChangeOver100Rows)->Unit(benchmark::kMicrosecond);

// The worst edit: every row changed since the last pass (a change of
// customer re-prices them all), so every row is worked out, written and logged.
void BM_EveryRowChangedOver100Rows(benchmark::State &state)
{
    Logger::resetForTesting();
    const std::shared_ptr<SalesTabModel> tab = longTab();
    int n = 0;
    for (auto _ : state) {
        emptyLogNowAndThen(state, ++n);
        for (const std::shared_ptr<SalesGridData> &row : tab->itemsList)
            for (const std::shared_ptr<SalesMultipleBatchGridData> &batch : row->multipleBatches)
                batch->quantityLoose = n % 2 ? QStringLiteral("1") : QStringLiteral("2");
        CommonSalesController::completeCalculationController(*tab);
        benchmark::DoNotOptimize(tab->totalAmountNet);
    }
}
BENCHMARK(BM_EveryRowChangedOver100Rows)->Unit(benchmark::kMicrosecond);

// A new empty row at the end, the totals refreshed; the row is taken off
// again so every pass starts from 100 rows.
void BM_AppendEmptyRowWithTotals(benchmark::State &state)
{
    Logger::resetForTesting();
    const std::shared_ptr<SalesTabModel> tab = longTab();
    int pass = 0;
    for (auto _ : state) {
        emptyLogNowAndThen(state, ++pass);
        tab->itemsList.append(std::make_shared<SalesGridData>());
        CommonSalesController::completeCalculationController(*tab);
        benchmark::DoNotOptimize(tab->totalAmountNet);
        tab->itemsList.removeLast();
    }
}
BENCHMARK(BM_AppendEmptyRowWithTotals)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
