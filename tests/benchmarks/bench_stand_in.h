#pragma once

// The stand-in in the benchmark's own process, on loopback, over the demo seed and
// a catalogue of generated SKUs, signed in as the demo owner of "STR-0001".
#include "database.h"
#include "handlers.h"
#include "seed_loader.h"
#include "server.h"

#include "generated_catalogue.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <memory>

namespace BenchStandIn {

struct StandIn {
    QTemporaryDir dir;
    Database db;
    std::unique_ptr<BackendServer> server;
    QNetworkAccessManager network;
    QString base;
    QByteArray cookie;
    bool ready = false;
};

// One request, waited for; a null body makes it a GET. Signed in once the cookie is known.
inline QByteArray send(StandIn &standIn, const QString &path, const QByteArray &body,
                       const QByteArray &contentType, int *status = nullptr)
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

// The stand-in of this process, started at first use with `skus` generated SKUs whose
// documents `skuDoc` writes; later calls give the same one. It lives to the end of the
// process, past the benchmarks' own teardown.
inline StandIn &standIn(int skus, const std::function<QJsonObject(int i, const QString &name)> &skuDoc)
{
    static StandIn *made = new StandIn;
    StandIn &s = *made;
    if (s.ready || s.server)
        return s;
    s.db.open(s.dir.filePath(QStringLiteral("bench.sqlite")));
    SeedLoader::loadIfEmpty(s.db, QStringLiteral(BRIVANA_SEED_DIR));
    s.db.transaction([&] {
        for (int i = 0; i < skus; ++i) {
            StoredDocument sku;
            sku.id = GeneratedCatalogue::skuID(i);
            sku.doc = skuDoc(i, GeneratedCatalogue::name(i));
            sku.doc.insert(QStringLiteral("skuID"), sku.id);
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

} // namespace BenchStandIn
