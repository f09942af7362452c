#pragma once

#include "core/storage/local_database.h"

#include <QCoroTask>
#include <memory>

class MongoDbHandle;

// The two local stores: the SQLite file of uploads and migration work, and the MongoDB
// database of the stores' migration status.
class AbstractHandler {
public:
    static constexpr const char *kDatabaseFileName = "db.sqlite3";

    // The connection of "db.sqlite3" in the application support folder, created when missing;
    // every call yields the same connection. Failures to open reach the caller.
    static QCoro::Task<LocalDatabase> getDatabase();
    // An open client of the status database, or null (logged) when no server answers.
    // Never throws.
    static QCoro::Task<std::shared_ptr<MongoDbHandle>> connectToMongoDb();
};
