// Point-of-sale terminals of a store: the look-up by machine UUID, registration and renaming.
#include "handlers.h"
#include "server.h"

#include <QRegularExpression>

namespace {

// The store's terminal registered with this machine UUID; an empty UUID matches none.
std::optional<StoredDocument> terminalWithUuid(Database &db, const QString &storeID, const QString &uuid)
{
    if (uuid.isEmpty())
        return std::nullopt;
    for (const StoredDocument &pos : db.listByStore(Kind::PosTerminals, storeID))
        if (pos.doc.value(QStringLiteral("uuid")).toString() == uuid)
            return pos;
    return std::nullopt;
}

// "POS-" and the next number after the highest one in use, over all stores.
QString nextPosID(Database &db)
{
    static const QRegularExpression numbered(QStringLiteral("^POS-(\\d+)$"));
    qint64 highest = 0;
    for (const StoredDocument &pos : db.listAll(Kind::PosTerminals)) {
        const QRegularExpressionMatch match = numbered.match(pos.id);
        if (match.hasMatch())
            highest = std::max(highest, match.captured(1).toLongLong());
    }
    return QStringLiteral("POS-%1").arg(highest + 1, 4, 10, QLatin1Char('0'));
}

// {"posID", "posName"} of the terminal of this machine in the header's store; the JSON
// text "POS not found" when the store has none with that UUID.
ApiReply posExistsWithUuidStoreID(ApiRequest &request)
{
    const QString uuid = optionalText(request.bodyObject(), QStringLiteral("uuid")).trimmed();
    const auto pos = terminalWithUuid(request.db(), request.storeID(), uuid);
    if (!pos)
        return ApiReply::json(QJsonValue(QStringLiteral("POS not found")));
    return ApiReply::json(QJsonObject{{QStringLiteral("posID"), pos->id},
                                      {QStringLiteral("posName"), pos->doc.value(QStringLiteral("posName")).toString()}});
}

// Registers this machine as a terminal of the header's store. A machine the store already
// knows keeps its terminal: the record takes the new name and facts, no second one is made.
ApiReply createPos(ApiRequest &request)
{
    const QJsonObject body = request.bodyObject();
    const QString posName = requireText(body, QStringLiteral("posName")).trimmed();
    const QString uuid = requireText(body, QStringLiteral("uuid")).trimmed();

    Database &db = request.db();
    const QString storeID = request.storeID();
    StoredDocument record;
    db.transaction([&] {
        if (const auto existing = terminalWithUuid(db, storeID, uuid)) {
            // Registering a known machine again keeps its name; a new name is a rename.
            if (existing->doc.value(QStringLiteral("posName")).toString() != posName)
                request.requireRole(RoleRule{QStringLiteral("setup"), QStringLiteral("rename a terminal")});
            record = *existing;
        } else {
            record.id = nextPosID(db);
            record.storeID = storeID;
            if (const auto store = db.get(Kind::Stores, storeID))
                record.entityID = store->entityID;
            record.doc.insert(QStringLiteral("allowSmallSales"), false);
            record.doc.insert(QStringLiteral("createdAt"), nowIsoUtc());
        }
        static const char *const facts[] = {"posName",      "deviceName",     "userName", "numberOfCores",
                                            "majorVersion", "minorVersion",   "registeredOwner", "deviceID",
                                            "displayVersion", "memory",       "os",       "osBuild", "cloud"};
        for (const char *key : facts)
            record.doc.insert(QLatin1String(key), optionalText(body, QLatin1String(key)));
        record.doc.insert(QStringLiteral("posName"), posName);
        record.doc.insert(QStringLiteral("uuid"), uuid);
        record.doc.insert(QStringLiteral("posID"), record.id);
        record.doc.insert(QStringLiteral("storeID"), record.storeID);
        record.doc.insert(QStringLiteral("entityID"), record.entityID);
        record.doc.insert(QStringLiteral("updatedAt"), nowIsoUtc());
        db.put(Kind::PosTerminals, record);
    });
    return ApiReply::json(QJsonObject{{QStringLiteral("posID"), record.id}});
}

// Renames a terminal of the header's store; a terminal of another store is not found.
ApiReply updatePos(ApiRequest &request)
{
    const QJsonObject body = request.bodyObject();
    const QString posID = requireText(body, QStringLiteral("posID")).trimmed();
    const QString posName = requireText(body, QStringLiteral("posName")).trimmed();
    Database &db = request.db();
    auto pos = db.getInStore(Kind::PosTerminals, posID, request.storeID());
    if (!pos)
        throw NotFound(QStringLiteral("POS not found"));
    pos->doc.insert(QStringLiteral("posName"), posName);
    pos->doc.insert(QStringLiteral("updatedAt"), nowIsoUtc());
    db.put(Kind::PosTerminals, *pos);
    return ApiReply::json(QJsonObject{{QStringLiteral("message"), QStringLiteral("POS updated successfully")},
                                      {QStringLiteral("posID"), pos->id},
                                      {QStringLiteral("posName"), posName}});
}

} // namespace

void registerPosHandlers(BackendServer &server)
{
    server.addRoute(QStringLiteral("/posExistsWithUuidStoreID/"), Methods::Post, Access::SessionAndStore,
                    posExistsWithUuidStoreID);
    server.addRoute(QStringLiteral("/createPos/"), Methods::Post, Access::SessionAndStore, createPos);
    server.addRoute(QStringLiteral("/updatePos/"), Methods::Post, Access::SessionAndStore, updatePos);
}
