// The item search of the bill rows: the stand-in, in this process and on
// loopback, answering "searchProductForSales/" over a catalogue of 50,000
// generated SKUs (the demo store's seed beside them), and a 10-result reply
// read into a tab's suggestions.
#include "bench_stand_in.h"

#include "sales/controllers/common_sales_controller.h"
#include "sales/model/sales_tab_model.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int kGeneratedSkus = 50000;
using BenchStandIn::send;
using BenchStandIn::StandIn;

StandIn &standIn()
{
    // The lambda gives the record for generated SKU number i, with the name handed to it stored
    // under both name keys.
    return BenchStandIn::standIn(kGeneratedSkus, [](int i, const QString &name) {
        return QJsonObject{{"skuName", name},
                           {"medicine_name", name},
                           {"salt_composition", GeneratedCatalogue::salt(i)},
                           {"pack", "10 Tablets"},
                           {"category", "Medicine"},
                           {"type", QJsonArray{"Schedule H"}},
                           {"gst", 5},
                           {"hsn", "30049099"},
                           {"sellLoose", true},
                           {"barcode", QStringLiteral("77%1").arg(i, 11, 10, QLatin1Char('0'))}};
    });
}

void searchFor(benchmark::State &state, const QString &text, qsizetype expected)
{
    // Fetched before the loop, so preparing the catalogue is not timed.
    StandIn &s = standIn();
    if (!s.ready) {
        state.SkipWithError("the stand-in did not start");
        return;
    }
    // The body is the same for every pass and is built once. resultCount asks for 10, which is why
    // a text with far more matches is still expected to give 10 results.
    const QByteArray body = QJsonDocument(QJsonObject{{"resultCount", "10"}, {"requestID", "1"}, {"search_data", text}})
                                .toJson(QJsonDocument::Compact);
    for (auto _ : state) {
        int status = 0;
        // The figure covers the whole exchange, from sending the request to holding the reply, and
        // also the decoding done by the check below.
        const QByteArray reply = send(s, QStringLiteral("searchProductForSales/"), body, "application/json", &status);
        // A quick error reply or a wrong number of results must not pass for a fast search, so
        // either one ends the benchmark.
        if (status != 200
            || QJsonDocument::fromJson(reply).object().value(QStringLiteral("result")).toArray().size() != expected) {
            // The start of the reply is used as the message, cut to 200 bytes to keep it readable.
            state.SkipWithError(reply.left(200).constData());
            return;
        }
        benchmark::DoNotOptimize(reply);
    }
}

// A brand: every strength of it matches (80 names).
void BM_StandInSearchByName(benchmark::State &state)
{
    searchFor(state, QStringLiteral("Ibulox"), 10);
}

// A text in every generated name: the candidate bound holds the work.
void BM_StandInSearchCommonText(benchmark::State &state)
{
    searchFor(state, QStringLiteral("Tablets"), 10);
}

void BM_StandInSearchBySalt(benchmark::State &state)
{
    searchFor(state, QStringLiteral("Rosuvasta"), 10);
}

void BM_StandInBarcode(benchmark::State &state)
{
    // Only one generated SKU has this barcode, so one result is expected where the text searches
    // expect ten.
    searchFor(state, QStringLiteral("7700000031337"), 1);
}

// Ten records with the many fields of a search result, not just a name and an ID, so that decoding
// has a realistic amount to read.
QByteArray tenResultReply()
{
    QJsonArray result;
    for (int i = 0; i < 10; ++i)
        result.append(QJsonObject{{"medicine_name", QStringLiteral("Dolomax %1 10 Tablets").arg(i)},
                                  {"skuID", QStringLiteral("SKU-%1").arg(i)},
                                  {"pack", "10 Tablets"},
                                  {"subscriptionGroup", ""},
                                  {"hsn", "30049099"},
                                  {"category", "Medicine"},
                                  {"company", "Sarvik Drugs"},
                                  {"schedule", "H"},
                                  {"sellLoose", true},
                                  {"packagingType", "Strip"},
                                  {"gst", "5"},
                                  {"skuImage", ""},
                                  {"rackNo", "R2"},
                                  {"boxNo", "B33"},
                                  {"manufacturedBy", "Sarvik Drugs"},
                                  {"subCategory", "Allopathy"},
                                  {"type", QJsonArray{"Schedule H"}},
                                  {"total_quantity", 42},
                                  {"total_tablets", 7}});
    return QJsonDocument(QJsonObject{{"result", result}, {"requestID", "1"}, {"searchType", "product_search"}})
        .toJson(QJsonDocument::Compact);
}

// The reply's body decoded and its records made the tab's suggestions.
void BM_ReplyIntoSuggestions(benchmark::State &state)
{
    const QByteArray body = tenResultReply();
    SalesTabModel tab;
    for (auto _ : state) {
        // The body is decoded again in every pass, so the figure covers both parsing the JSON and
        // filling the list.
        const QJsonObject reply = QJsonDocument::fromJson(body).object();
        // The tab is shared by all passes, so each one starts from an empty list.
        tab.itemsSearchList.clear();
        CommonSalesController::setSearchResultsToList(tab, reply.value(QLatin1String("result")).toArray());
        benchmark::DoNotOptimize(tab.itemsSearchList.data());
    }
    // Looks at what the last pass left; one check after the loop is enough, because every pass
    // reads the same body.
    if (tab.itemsSearchList.size() != 10)
        state.SkipWithError("the suggestions were not filled");
}

} // namespace

// The searches are shown in milliseconds and the in-memory reading in microseconds, so the two
// units must be minded when comparing lines.
BENCHMARK(BM_StandInSearchByName)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StandInSearchCommonText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StandInSearchBySalt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StandInBarcode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplyIntoSuggestions)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
