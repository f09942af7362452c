// The SKU catalogue's stand-in, in this process and on loopback, over a catalogue of 50,000
// generated SKUs (the demo seed beside them): a page of 20 cards of a letter, as the SKU list
// asks for it, and the SKU search.
#include "database.h"
#include "handlers.h"
#include "seed_loader.h"
#include "server.h"

#include "generated_catalogue.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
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

// One request; a body makes it a POST.
QByteArray send(StandIn &standIn, const QString &path, const QByteArray &body, const QByteArray &contentType,
                int *status = nullptr)
{
    QNetworkRequest request(QUrl(standIn.base + path));
    if (!contentType.isEmpty())
        request.setRawHeader("Content-Type", contentType);
    if (!standIn.cookie.isEmpty()) {
        request.setRawHeader("cookie", standIn.cookie);
        request.setRawHeader("storeID", "STR-0001");
    }
    QNetworkReply *reply = body.isNull() ? standIn.network.get(request) : standIn.network.post(request, body);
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
