// A busy counter's day in the sales history: 5,000 records (sales with split payments,
// returns, compact sales, balance top-ups) aggregated into revenue, collection and their
// splits by payment method, as each history load does. Also the same day read from the
// reply text first, as the load gets it.
#include "sales/controllers/common_sales_controller.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <benchmark/benchmark.h>

namespace {

// Builds one synthetic day of sales records as JSON text and measures how long
// aggregateSalesHistory() takes over it. day() makes the records by fixed arithmetic on the index,
// so every run gets the same mix. One benchmark decodes the text with the clock paused and times
// the aggregation alone; the other times both together.
constexpr int kRecords = 5000;

const QStringList kMethods{QStringLiteral("Cash"), QStringLiteral("UPI"), QStringLiteral("Card"),
                           QStringLiteral("Credit"), QStringLiteral("Voucher"), QStringLiteral("Advances")};

QJsonObject payment(int i, int k, double amount)
{
    // Parts with k of 0, 1 and 2 fall on three different methods, as the list has six: record 4
    // gets Voucher, Advances and, past the end, Cash.
    return QJsonObject{{QStringLiteral("paymentMethod"), kMethods.at((i + k) % kMethods.size())},
                       {QStringLiteral("paymentAmount"), amount}};
}

QJsonArray day()
{
    QJsonArray records;
    for (int i = 0; i < kRecords; ++i) {
        // Of every ten records one is a top-up, one a return, one a compact sale and seven are
        // full sales, so 5,000 records hold 500, 500, 500 and 3,500.
        const int kind = i % 10;
        // Runs from 50 to 548.75 and starts again every 400 records. The least bill, 50, still
        // leaves 30 for the first payment once 20 is split off below.
        const double bill = 50 + (i % 400) * 1.25;
        QJsonObject r;
        QJsonArray medicines;
        for (int m = 0; m < 3; ++m)
            medicines.append(QJsonObject{{QStringLiteral("medicineName"), QStringLiteral("Item %1").arg((i + m) % 300)},
                                         {QStringLiteral("skuID"), QStringLiteral("SKU-%1").arg((i + m) % 300)},
                                         {QStringLiteral("quantity"), 1 + m},
                                         {QStringLiteral("tablets"), m}});
        r.insert(QStringLiteral("medicineArray"), medicines);
        if (kind == 0) {
            r.insert(QStringLiteral("saleType"), QStringLiteral("amount"));
            r.insert(QStringLiteral("amount"), 500);
            r.insert(QStringLiteral("billAmount"), 500);
            r.insert(QStringLiteral("paymentArray"), QJsonArray{payment(i, 0, 500)});
        } else if (kind == 1) {
            // Returns sit at indexes ending in 1, so this test takes turns: 1 and 21 are
            // "returnAux", 11 and 31 are "return".
            r.insert(QStringLiteral("saleType"), i % 20 == 1 ? QStringLiteral("returnAux") : QStringLiteral("return"));
            r.insert(QStringLiteral("returnID"), QStringLiteral("RET%1").arg(i));
            r.insert(QStringLiteral("billAmount"), bill);
            r.insert(QStringLiteral("paymentArray"), QJsonArray{payment(i, 0, bill)});
        } else {
            r.insert(QStringLiteral("saleType"), kind == 2 ? QStringLiteral("smallSales") : QStringLiteral("sales"));
            r.insert(QStringLiteral("invoiceID"), QStringLiteral("BRI%1").arg(i));
            // One record in ten carries its amount as text, so the aggregation has to read both
            // forms.
            r.insert(QStringLiteral("billAmount"), kind == 3 ? QJsonValue(QString::number(bill)) : QJsonValue(bill));
            // The three parts add up to the bill; the last is a payment of zero.
            r.insert(QStringLiteral("paymentArray"),
                     QJsonArray{payment(i, 0, bill - 20), payment(i, 1, 20), payment(i, 2, 0)});
        }
        r.insert(QStringLiteral("salesDatetime"), QStringLiteral("2026-12-06 10:%1:00.000").arg(i % 60, 2, 10, QLatin1Char('0')));
        records.append(r);
    }
    return records;
}

// The load aggregates the list of a reply it has just decoded and alone holds.
void BM_AggregateDay(benchmark::State &state)
{
    const QByteArray reply = QJsonDocument(day()).toJson(QJsonDocument::Compact);
    for (auto _ : state) {
        state.PauseTiming();
        QJsonArray records = QJsonDocument::fromJson(reply).array();
        state.ResumeTiming();
        // Moved in, so no second holder of the array is left here that could force a copy on
        // change.
        SalesHistorySummary summary = CommonSalesController::aggregateSalesHistory(std::move(records));
        benchmark::DoNotOptimize(summary);
        state.PauseTiming();
        // The results are released while the clock is paused, so freeing them is not in the
        // figure.
        summary = SalesHistorySummary();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_AggregateDay)->Unit(benchmark::kMillisecond);

void BM_ReadAndAggregateDay(benchmark::State &state)
{
    const QByteArray reply = QJsonDocument(day()).toJson(QJsonDocument::Compact);
    for (auto _ : state) {
        // The summary is freed at the end of the pass with the clock running, so this figure
        // exceeds the one above by more than the decoding alone.
        SalesHistorySummary summary = CommonSalesController::aggregateSalesHistory(QJsonDocument::fromJson(reply).array());
        benchmark::DoNotOptimize(summary);
    }
    // Lets the library print records per second beside the time per day.
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_ReadAndAggregateDay)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
