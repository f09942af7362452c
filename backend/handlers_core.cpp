// Service-wide paths: health, version, configuration documents.
#include "handlers.h"
#include "server.h"

#include <QCryptographicHash>
#include <QRegularExpression>

namespace {

const QString kBrivanaScope = QStringLiteral("brivana");
const QString kOrderingScope = QStringLiteral("ordering");
const QString kInstallerPath = QStringLiteral("/downloadBrivanaInstaller/");

// The installer the version document points at: a few KB of demo bytes, the same on every
// start, so a download can be checked against the published digest.
QByteArray demoInstallerBytes()
{
    QByteArray bytes = "BRIVANA demo installer\r\nThis file stands in for the setup program of an update.\r\n";
    quint32 state = 0x2026121Fu;
    while (bytes.size() < 4096) {
        state = state * 1664525u + 1013904223u; // a fixed sequence, not randomness
        bytes.append(static_cast<char>(state >> 24));
    }
    return bytes;
}

struct Installer {
    QByteArray bytes;
    QString sha256; // lower-case hex of bytes
};

// The address the client reached us by, for links in replies; empty when its Host header is not a
// plain host name or address with an optional port.
QString baseAddress(const ApiRequest &request)
{
    static const QRegularExpression plainHost(
        QStringLiteral("^(?:[A-Za-z0-9.-]+|\\[[0-9A-Fa-f:.]+\\])(?::[0-9]{1,5})?$"));
    const QString host = QString::fromLatin1(request.header("host")).trimmed();
    if (!plainHost.match(host).hasMatch())
        return {};
    return QStringLiteral("http://") + host;
}

// The key of a configuration request: a form field or JSON member "key", or ?key= on a GET.
QString configKey(ApiRequest &request)
{
    if (request.method() == "GET") {
        const QString key = request.queryValue(QStringLiteral("key")).trimmed();
        if (key.isEmpty())
            throw BadRequest(QStringLiteral("The field \"key\" is required."));
        return key;
    }
    return requireText(request.bodyObject(), QStringLiteral("key")).trimmed();
}

// Public documents are read before sign-in; every other one needs a session on one of the user's stores.
ConfigDocument readableConfig(ApiRequest &request, const QString &scope, const QString &key)
{
    auto config = request.db().config(scope, key);
    if (!config || !config->isPublic)
        request.requireStore();
    if (!config)
        throw NotFound(QStringLiteral("Configuration not found for key %1").arg(key));
    return *config;
}

ApiReply healthCheck(ApiRequest &request)
{
    if (!request.db().ping())
        return ApiReply::error(500, QStringLiteral("The database is not reachable."));
    return ApiReply::json(QJsonObject{{QStringLiteral("status"), QStringLiteral("ok")},
                                      {QStringLiteral("service"), QStringLiteral("brivana_backend_server")},
                                      {QStringLiteral("time"), nowIsoUtc()}});
}

// The published document with the demo installer's address and digest.
ApiReply versionDetails(ApiRequest &request, const Installer &installer)
{
    const auto config = request.db().config(kBrivanaScope, QStringLiteral("version_details"));
    if (!config || !config->isPublic)
        throw NotFound(QStringLiteral("Version details not found"));
    QJsonObject document = config->document.toObject();
    const QString base = baseAddress(request);
    document.insert(QStringLiteral("download_url"), base.isEmpty() ? QString() : base + kInstallerPath);
    document.insert(QStringLiteral("sha256"), installer.sha256);
    return ApiReply::json(document);
}

ApiReply downloadInstaller(const Installer &installer)
{
    ApiReply reply;
    reply.contentType = "application/octet-stream";
    reply.body = installer.bytes;
    return reply.withHeader("Content-Disposition", "attachment; filename=\"update_installer.exe\"");
}

ApiReply getBrivanaConfig(ApiRequest &request)
{
    const QString key = configKey(request);
    const ConfigDocument config = readableConfig(request, kBrivanaScope, key);
    if (config.text.isEmpty())
        return ApiReply::json(config.document);
    // The stored text, so the members come in the order the document gives them.
    ApiReply reply;
    reply.body = config.text.toUtf8();
    return reply;
}

// The ordering platform's settings (the extra online discount) travel under "result".
ApiReply getOrderingConfigByKey(ApiRequest &request)
{
    const QString key = configKey(request);
    return ApiReply::json(QJsonObject{{QStringLiteral("result"), readableConfig(request, kOrderingScope, key).document}});
}

// The page "Register" on the sign-in screen opens: the stand-in has no sign-up of its own.
ApiReply registrationPage(ApiRequest &)
{
    ApiReply reply;
    reply.contentType = "text/html; charset=utf-8";
    reply.body = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Register with Brivana</title></head>"
                 "<body><h1>Register with Brivana</h1><p>This is the demo service: it signs up no new pharmacies. "
                 "Sign in with one of the demo users listed in the README.</p></body></html>";
    return reply;
}

} // namespace

void registerCoreHandlers(BackendServer &server)
{
    server.addRoute(QStringLiteral("/healthCheck/"), Methods::GetOrPost, Access::Public, healthCheck);
    server.addRoute(QStringLiteral("/register/"), Methods::Get, Access::Public, registrationPage);
    auto installer = std::make_shared<Installer>();
    installer->bytes = demoInstallerBytes();
    installer->sha256 =
        QString::fromLatin1(QCryptographicHash::hash(installer->bytes, QCryptographicHash::Sha256).toHex());
    server.addRoute(QStringLiteral("/versionDetails/"), Methods::Get, Access::Public,
                    [installer](ApiRequest &request) { return versionDetails(request, *installer); });
    server.addRoute(kInstallerPath, Methods::Get, Access::Public,
                    [installer](ApiRequest &) { return downloadInstaller(*installer); });
    server.addRoute(QStringLiteral("/getBrivanaConfig/"), Methods::GetOrPost, Access::Public, getBrivanaConfig);
    server.addRoute(QStringLiteral("/getHalvestraConfigByKey/"), Methods::GetOrPost, Access::Public,
                    getOrderingConfigByKey);
}
