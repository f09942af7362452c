/*
 * Opens the two local stores under opposite failure rules: getDatabase lets errors reach the
 * caller, while connectToMongoDb turns exceptions into a log line and a null handle.
 */
#include "core/storage/abstract_handler.h"

#include "core/logging/logger.h"
#include "core/storage/mongo_client.h"
#include "core/utils/app_paths.h"

#include <QDir>
#include <exception>

QCoro::Task<LocalDatabase> AbstractHandler::getDatabase()
{
    // The path is the same each time, which leads LocalDatabase::open to its shared connection.
    return LocalDatabase::open(QDir(AppPaths::appSupportDir()).filePath(QString::fromLatin1(kDatabaseFileName)));
}

QCoro::Task<std::shared_ptr<MongoDbHandle>> AbstractHandler::connectToMongoDb()
{
    QString error;
    try {
        // The handle's database is the connection string's, brivana_offline_db by default.
        auto connecting = MongoDbHandle::connect(MongoSettings::connectionString());
        // The connect call and the await both stand inside the try, so a throw from either ends in
        // the log line.
        co_return co_await std::move(connecting);
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    } catch (...) {
        error = QStringLiteral("unknown error");
    }
    Logger::writeLog(QStringLiteral("Error connecting to MongoDB: ") + error);
    co_return std::shared_ptr<MongoDbHandle>();
}
