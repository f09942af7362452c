/*
 * Posts the closing calls of a data migration and keeps the session's status in step with them.
 * Both coroutines build a small JSON body, await the request and send a std::exception to the log,
 * so the caller sees nothing or a plain return instead of a throw. The screen is held through a
 * QPointer because it may be destroyed while a call is suspended.
 */
#include "migration/services/migration_services.h"

#include "core/logging/logger.h"
#include "core/network/api_constants.h"
#include "core/network/custom_http_client.h"
#include "core/network/http_response.h"
#include "core/session/session_context.h"
#include "core/storage/mongo_status_writer.h"

#include <QJsonDocument>
#include <QWidget>
#include <exception>

namespace {
QString compact(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}
} // namespace

QCoro::Task<std::optional<QJsonObject>> insertFinalInventoryService(QPointer<QWidget> context)
{
    try {
        const QJsonObject body{{QStringLiteral("entityID"), SessionContext::currentEntityID}};
        const HttpResponse response =
            co_await CustomHttpClient::post(ApiConstants::URL() + QStringLiteral("insertMigrationInventory/"),
                                            RequestBody(compact(body)), context.data());
        // Any other status gives the caller the same empty result as a failed request, but only
        // exceptions are logged here.
        if (response.statusCode != 200)
            co_return std::nullopt;
        const std::optional<QJsonDocument> decoded = response.json();
        // A body that cannot be decoded and one that is, say, an array are thrown together, so the
        // catch below logs both and the empty result follows.
        if (!decoded || !decoded->isObject())
            throw std::runtime_error(std::string("the reply is not a JSON object"));
        co_return decoded->object();
    } catch (const std::exception &e) {
        Logger::writeLog(QStringLiteral("Error in insertFinalInventoryService: ") + QString::fromUtf8(e.what()));
    }
    co_return std::nullopt;
}

QCoro::Task<void> updateMigrationStatusSqlite(QString status, QPointer<QWidget> context)
{
    // Copied before the first suspension, so both writes name the same store even if the session
    // moves to another one meanwhile.
    const QString storeID = SessionContext::currentStoreID;
    // The session follows what is recorded, so the screens that wait for a completed
    // migration open at once.
    SessionContext::currentMigrationStatus = status;
    StoreStatusWrite write;
    write.storeID = storeID;
    write.uuid = SessionContext::machineUUID;
    write.fields.insert(QStringLiteral("migrationStatus"), status);
    write.generalUpdate = true;
    try {
        if (!co_await MongoStatusWriter::instance().writeStoreStatus(context, write))
            Logger::writeLog(QStringLiteral("Error: Unable to connect to MongoDB for migration status update."));
    } catch (const std::exception &e) {
        Logger::writeLog(QStringLiteral("Error in updateMigrationStatusSqlite: ") + QString::fromUtf8(e.what()));
    }
    // A separate try: a throw from the local write above has already been logged, and the request
    // to the server still goes out.
    try {
        const QJsonObject body{{QStringLiteral("storeID"), storeID}, {QStringLiteral("status"), status}};
        co_await CustomHttpClient::post(ApiConstants::URL() + QStringLiteral("updateMigrationStatus/"),
                                        RequestBody(compact(body)), context.data());
    } catch (const std::exception &e) {
        Logger::writeLog(QStringLiteral("Error in updateMigrationStatusSqlite: ") + QString::fromUtf8(e.what()));
    }
}
