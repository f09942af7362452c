// The data migration's last steps: booking the migrated inventory of a business and
// recording a store's migration status.
#include "handlers.h"
#include "server.h"

#include <QRegularExpression>

namespace {

StoredDocument requestStore(ApiRequest &request)
{
    const QString storeID = request.requireStore();
    std::optional<StoredDocument> store = request.db().get(Kind::Stores, storeID);
    if (!store)
        throw NotFound(QStringLiteral("Store not found"));
    return *store;
}

// Books the migrated inventory of the business the request's store belongs to; the
// booking is recorded on the store.
ApiReply insertMigrationInventory(ApiRequest &request)
{
    const QString entityID = requireText(request.bodyObject(), QStringLiteral("entityID")).trimmed();
    Database &db = request.db();
    db.transaction([&] {
        StoredDocument store = requestStore(request);
        if (entityID != store.entityID)
            throw BadRequest(QStringLiteral("The field \"entityID\" must name the business of the store."));
        store.doc.insert(QStringLiteral("migrationInventoryBookedAt"), nowIsoUtc());
        db.put(Kind::Stores, store);
    });
    return ApiReply::json(QJsonObject());
}

// Sets "migrationStatus" of the request's store, which sign-in reads back.
ApiReply updateMigrationStatus(ApiRequest &request)
{
    const QJsonObject body = request.bodyObject();
    const QString storeID = requireText(body, QStringLiteral("storeID")).trimmed();
    const QString status = requireText(body, QStringLiteral("status")).trimmed();
    static const QRegularExpression statusShape(QStringLiteral("^[A-Za-z0-9_]{1,64}$"));
    if (!statusShape.match(status).hasMatch())
        throw BadRequest(QStringLiteral("The field \"status\" must be a word of at most 64 letters or digits."));
    Database &db = request.db();
    db.transaction([&] {
        StoredDocument store = requestStore(request);
        if (storeID != store.id)
            throw BadRequest(QStringLiteral("The field \"storeID\" must name the store of the request."));
        store.doc.insert(QStringLiteral("migrationStatus"), status);
        db.put(Kind::Stores, store);
    });
    return ApiReply::json(QJsonObject());
}

} // namespace

void registerMigrationHandlers(BackendServer &server)
{
    // Finishing a migration changes the store for everyone: the set-up role's write.
    server.addRoute(QStringLiteral("/insertMigrationInventory/"), Methods::Post, Access::SessionAndStore,
                    insertMigrationInventory, RoleRule{QStringLiteral("setup"), QStringLiteral("book the migrated inventory")});
    server.addRoute(QStringLiteral("/updateMigrationStatus/"), Methods::Post, Access::SessionAndStore,
                    updateMigrationStatus, RoleRule{QStringLiteral("setup"), QStringLiteral("record a migration status")});
}
