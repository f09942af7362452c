// Service-wide paths: health, version, configuration documents.
#include "handlers.h"
#include "server.h"

namespace {

const QString kBrivanaScope = QStringLiteral("brivana");
const QString kOrderingScope = QStringLiteral("ordering");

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

ApiReply versionDetails(ApiRequest &request)
{
    const auto config = request.db().config(kBrivanaScope, QStringLiteral("version_details"));
    if (!config || !config->isPublic)
        throw NotFound(QStringLiteral("Version details not found"));
    return ApiReply::json(config->document);
}

ApiReply getBrivanaConfig(ApiRequest &request)
{
    const QString key = configKey(request);
    return ApiReply::json(readableConfig(request, kBrivanaScope, key).document);
}

// The ordering platform's settings (the extra online discount) travel under "result".
ApiReply getOrderingConfigByKey(ApiRequest &request)
{
    const QString key = configKey(request);
    return ApiReply::json(QJsonObject{{QStringLiteral("result"), readableConfig(request, kOrderingScope, key).document}});
}

} // namespace

void registerCoreHandlers(BackendServer &server)
{
    server.addRoute(QStringLiteral("/healthCheck/"), Methods::GetOrPost, Access::Public, healthCheck);
    server.addRoute(QStringLiteral("/versionDetails/"), Methods::Get, Access::Public, versionDetails);
    server.addRoute(QStringLiteral("/getBrivanaConfig/"), Methods::GetOrPost, Access::Public, getBrivanaConfig);
    server.addRoute(QStringLiteral("/getHalvestraConfigByKey/"), Methods::GetOrPost, Access::Public,
                    getOrderingConfigByKey);
}
