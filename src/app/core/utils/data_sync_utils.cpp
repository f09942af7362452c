/*
 * Builds a JSON request from the session's current store and entity and posts it to the sync
 * service, handing the HTTP response back without looking at its status. The session must
 * therefore hold the right store and entity before the call.
 */
#include "core/utils/data_sync_utils.h"

#include "core/cloud/google_cloud_services.h"
#include "core/logging/logger.h"
#include "core/network/api_constants.h"
#include "core/network/custom_http_client.h"
#include "core/session/session_context.h"
#include "core/utils/json_values.h"

#include <QJsonObject>

namespace {
// {"data": {"source", "target", "storeID", "entityID", "isIncrementSync"}} as JSON text.
QString syncRequestBody(bool isIncrementSyncing)
{
    // The source follows the environment the cloud services are set to, while the target is fixed.
    const QJsonObject data{
        {QStringLiteral("source"), GoogleCloudServices::isProd() ? QStringLiteral("prod") : QStringLiteral("test")},
        {QStringLiteral("target"), QStringLiteral("local")},
        {QStringLiteral("storeID"), SessionContext::currentStoreID},
        {QStringLiteral("entityID"), SessionContext::currentEntityID},
        {QStringLiteral("isIncrementSync"), isIncrementSyncing},
    };
    return compactJson(QJsonObject{{QStringLiteral("data"), data}});
}
} // namespace

QCoro::Task<HttpResponse> DataSyncUtils::syncIncrementReferenceData(QWidget *context, bool isIncrementSyncing,
                                                                    std::chrono::milliseconds timeout)
{
    Logger::writeLog(QStringLiteral("Sync started from reference data from splashScreen"));
    // Built before the first co_await, so a store switch while the request is running does not
    // change what was asked.
    const QString body = syncRequestBody(isIncrementSyncing);
    co_return co_await CustomHttpClient::post(ApiConstants::URL() + QStringLiteral("syncReferentialData/"), body, context,
                                              false, true, timeout);
}
