// The item search of the bill rows: the stand-in, in this process and on
// loopback, answering "searchProductForSales/" over a catalogue of 50,000
// generated SKUs (the demo store's seed beside them), and a 10-result reply
// read into a tab's suggestions.
#include "database.h"
#include "handlers.h"
#include "seed_loader.h"
#include "server.h"

#include "generated_catalogue.h"

#include "sales/controllers/common_sales_controller.h"
#include "sales/model/sales_tab_model.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

namespace {

constexpr int kGeneratedSkus = 50000;
struct StandIn {
    QTemporaryDir dir;
    Database db;
    std::unique_ptr<BackendServer> server;
    QNetworkAccessManager network;
    QString base;
    QByteArray cookie;
    bool ready = false;
};

QByteArray send(StandIn &standIn, const QString &path, const QByteArray &body, const QByteArray &contentType,
                int *status = nullptr)
{
    QNetworkRequest request(QUrl(standIn.base + path));
    request.setRawHeader("Content-Type", contentType);
    if (!standIn.cookie.isEmpty()) {
        request.setRawHeader("cookie", standIn.cookie);
        request.setRawHeader("storeID", "STR-0001");
    }
    QNetworkReply *reply = standIn.network.post(request, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    if (status)
        *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray answer = reply->readAll();
    reply->deleteLater();
    return answer;
}

StandIn &standIn()
{
    // Lives to the end of the process, past the benchmarks' own teardown.
    static StandIn *made = new StandIn;
    StandIn &s = *made;
    if (s.ready)
        return s;
    s.db.open(s.dir.filePath(QStringLiteral("bench.sqlite")));
    SeedLoader::loadIfEmpty(s.db, QStringLiteral(BRIVANA_SEED_DIR));
    s.db.transaction([&] {
        for (int i = 0; i < kGeneratedSkus; ++i) {
            const QString name = GeneratedCatalogue::name(i);
            StoredDocument sku;
            sku.id = GeneratedCatalogue::skuID(i);
            sku.doc = QJsonObject{{"skuID", sku.id},
                                  {"skuName", name},
                                  {"medicine_name", name},
                                  {"salt_composition", GeneratedCatalogue::salt(i)},
                                  {"pack", "10 Tablets"},
                                  {"category", "Medicine"},
                                  {"type", QJsonArray{"Schedule H"}},
                                  {"gst", 5},
                                  {"hsn", "30049099"},
                                  {"sellLoose", true},
                                  {"barcode", QStringLiteral("77%1").arg(i, 11, 10, QLatin1Char('0'))}};
            s.db.put(Kind::Skus, sku);
        }
    });
    s.server = std::make_unique<BackendServer>(s.db);
    registerAllHandlers(*s.server);
    const quint16 port = s.server->listen(QHostAddress::LocalHost, 0);
    s.base = QStringLiteral("http://127.0.0.1:%1/").arg(port);
    s.network.setProxy(QNetworkProxy::NoProxy);
    const QByteArray signedIn = send(s, QStringLiteral("loginUserBrivanaWebVersion/"),
                                     "phoneNumber=%2B919876543210&password=demo%40123",
                                     "application/x-www-form-urlencoded");
    s.cookie = QJsonDocument::fromJson(signedIn).object().value(QStringLiteral("cookie")).toString().toUtf8();
    s.ready = !s.cookie.isEmpty();
    if (!s.ready)
        std::fprintf(stderr, "sign-in failed: %s\n", signedIn.constData());
    return s;
}

void searchFor(benchmark::State &state, const QString &text, qsizetype expected)
{
    StandIn &s = standIn();
    if (!s.ready) {
        state.SkipWithError("the stand-in did not start");
        return;
    }
    const QByteArray body = QJsonDocument(QJsonObject{{"resultCount", "10"}, {"requestID", "1"}, {"search_data", text}})
                                .toJson(QJsonDocument::Compact);
    for (auto _ : state) {
        int status = 0;
        const QByteArray reply = send(s, QStringLiteral("searchProductForSales/"), body, "application/json", &status);
        if (status != 200
            || QJsonDocument::fromJson(reply).object().value(QStringLiteral("result")).toArray().size() != expected) {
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
    searchFor(state, QStringLiteral("7700000031337"), 1);
}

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
        const QJsonObject reply = QJsonDocument::fromJson(body).object();
        tab.itemsSearchList.clear();
        CommonSalesController::setSearchResultsToList(tab, reply.value(QLatin1String("result")).toArray());
        benchmark::DoNotOptimize(tab.itemsSearchList.data());
    }
    if (tab.itemsSearchList.size() != 10)
        state.SkipWithError("the suggestions were not filled");
}

} // namespace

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
