// The SKU catalogue's stand-in, in this process and on loopback, over a catalogue of 50,000
// generated SKUs (the demo seed beside them): a page of 20 cards of a letter, as the SKU list
// asks for it, and the SKU search.
#include "bench_stand_in.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int kGeneratedSkus = 50000;

using BenchStandIn::send;
using BenchStandIn::StandIn;

StandIn &standIn()
{
    return BenchStandIn::standIn(kGeneratedSkus, [](int i, const QString &name) {
        return QJsonObject{{"skuName", name},
                           {"medicine_name", name},
                           {"product_name", name.section(QLatin1Char(' '), 0, 1)},
                           {"marketed_by", "Sarvik Drugs"},
                           {"salt_composition", GeneratedCatalogue::salt(i)},
                           {"pack", "10 Tablets"},
                           {"packagingType", "Strip"},
                           {"category", "Medicine"},
                           {"type", QJsonArray{"Schedule H"}},
                           {"gst", 5},
                           {"IGST", "5%"},
                           {"hsn", "30049099"},
                           {"sellLoose", true}};
    });
}

void checkedRequests(benchmark::State &state, const QString &path, const QByteArray &body, const char *list,
                     qsizetype expected)
{
    StandIn &s = standIn();
    if (!s.ready) {
        state.SkipWithError("the stand-in did not start");
        return;
    }
    for (auto _ : state) {
        int status = 0;
        const QByteArray reply =
            send(s, path, body, body.isNull() ? QByteArray() : QByteArrayLiteral("application/json"), &status);
        if (status != 200 || QJsonDocument::fromJson(reply).object().value(QLatin1String(list)).toArray().size() != expected) {
            state.SkipWithError(reply.left(200).constData());
            return;
        }
        benchmark::DoNotOptimize(reply);
    }
}

void page(benchmark::State &state, const QString &letter, int number, qsizetype expected)
{
    checkedRequests(state,
                    QStringLiteral("getProductStartingWith/?letter=%1&page=%2&pageSize=20&code=48213").arg(letter).arg(number),
                    QByteArray(), "data", expected);
}

// The first page of a letter of some 5,000 names, as a letter click asks for it.
void BM_FirstPageOfALetter(benchmark::State &state)
{
    page(state, QStringLiteral("D"), 0, 20);
}

// Page 200 of that letter: the 4,000 names before it are skipped in the index.
void BM_DeepPageOfALetter(benchmark::State &state)
{
    page(state, QStringLiteral("D"), 200, 20);
}

// The names that begin with no letter: two ranges of the index.
void BM_PageOfHash(benchmark::State &state)
{
    page(state, QStringLiteral("hash"), 0, 3);
}

void search(benchmark::State &state, const QString &text)
{
    const QByteArray body = QJsonDocument(QJsonObject{{"resultCount", "10"}, {"requestID", "10"}, {"search_data", text}})
                                .toJson(QJsonDocument::Compact);
    checkedRequests(state, QStringLiteral("searchProductForSku/"), body, "result", 10);
}

// A brand: every strength of it matches.
void BM_SkuSearchByName(benchmark::State &state)
{
    search(state, QStringLiteral("Ibulox"));
}

// A text in every generated name: the candidate bound holds the work.
void BM_SkuSearchCommonText(benchmark::State &state)
{
    search(state, QStringLiteral("Tablets"));
}

} // namespace

BENCHMARK(BM_FirstPageOfALetter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeepPageOfALetter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageOfHash)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SkuSearchByName)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SkuSearchCommonText)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
