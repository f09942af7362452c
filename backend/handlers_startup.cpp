// Sign-in, logout, the user's stores and entities and the role control map.
#include "handlers.h"
#include "roles.h"
#include "server.h"

#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>

namespace {

const QString kInvalidLogin = QStringLiteral("Invalid phone number or password.");

// The ten digits of an Indian mobile number typed as 10 digits, "+91…" or "91…"; empty when it is none.
QString tenDigits(const QString &phone)
{
    QString digits = phone;
    digits.remove(QRegularExpression(QStringLiteral("[\\s-]")));
    if (digits.startsWith(QLatin1Char('+')))
        digits.remove(0, 1);
    static const QRegularExpression allDigits(QStringLiteral("^[0-9]+$"));
    if (!allDigits.match(digits).hasMatch())
        return {};
    if (digits.size() == 12 && digits.startsWith(QStringLiteral("91")))
        digits = digits.mid(2);
    return digits.size() == 10 ? digits : QString();
}

// Store records as the replies carry them; counts each business's stores once.
class StoreReplies {
public:
    explicit StoreReplies(Database &db) : m_db(db) {}

    QJsonObject of(const StoredDocument &store)
    {
        QJsonObject record = store.doc;
        record.insert(QStringLiteral("storeID"), store.id);
        if (!store.entityID.isEmpty()) {
            record.insert(QStringLiteral("entityID"), store.entityID);
            auto count = m_storeCounts.constFind(store.entityID);
            if (count == m_storeCounts.constEnd())
                count = m_storeCounts.insert(store.entityID,
                                             static_cast<int>(m_db.listByEntity(Kind::Stores, store.entityID).size()));
            record.insert(QStringLiteral("totalStoresCount"), *count);
        }
        return record;
    }

private:
    Database &m_db;
    QHash<QString, int> m_storeCounts;
};

// The registered terminal of this machine when its UUID is known to the store, else the
// store's first terminal with an empty UUID (so the app keeps the UUID it found itself).
std::pair<QString, QString> terminalFor(Database &db, const QString &storeID, const QString &machineUuid)
{
    const QList<StoredDocument> terminals = db.listByStore(Kind::PosTerminals, storeID);
    if (!machineUuid.isEmpty()) {
        for (const StoredDocument &pos : terminals)
            if (pos.doc.value(QStringLiteral("uuid")).toString() == machineUuid)
                return {pos.id, machineUuid};
    }
    if (!terminals.isEmpty())
        return {terminals.first().id, QString()};
    return {};
}

// The reply of a sign-in whose password matched: a new session on the chosen store.
ApiReply signedIn(ApiRequest &request, const StoredDocument &user)
{
    Database &db = request.db();
    const QStringList stores = db.storesOfUser(user.id);
    // A store switch signs in again with the chosen store in the header.
    const QString wanted = QString::fromUtf8(request.header("storeID")).trimmed();
    const QString storeID = stores.contains(wanted) ? wanted : stores.value(0);
    QString entityID = user.entityID;
    if (!storeID.isEmpty()) {
        if (const auto store = db.get(Kind::Stores, storeID); store && !store->entityID.isEmpty())
            entityID = store->entityID;
    }
    const auto [posID, uuid] =
        storeID.isEmpty() ? std::pair<QString, QString>{}
                          : terminalFor(db, storeID, QString::fromUtf8(request.header("uuid")).trimmed());

    // The terminal's own switch of the compact counter comes with the sign-in.
    bool allowSmallSales = false;
    if (!posID.isEmpty())
        if (const auto pos = db.getInStore(Kind::PosTerminals, posID, storeID))
            allowSmallSales = pos->doc.value(QStringLiteral("allowSmallSales")).toBool(false);

    db.removeSessionsIdleBefore(nowEpochSeconds() - SessionAuth::kIdleLimitSeconds);
    const QString token = request.auth().createSession(user.id);

    QJsonObject reply{
        {QStringLiteral("message"), QStringLiteral("Login successful")},
        {QStringLiteral("userID"), user.id},
        {QStringLiteral("firstName"), user.doc.value(QStringLiteral("firstName")).toString()},
        {QStringLiteral("lastName"), user.doc.value(QStringLiteral("lastName")).toString()},
        {QStringLiteral("phoneNumber"), user.doc.value(QStringLiteral("phoneNumber")).toString()},
        {QStringLiteral("entityID"), entityID},
        {QStringLiteral("storeID"), storeID},
        {QStringLiteral("posID"), posID},
        {QStringLiteral("uuid"), uuid},
        {QStringLiteral("allowSmallSales"), allowSmallSales},
        {QStringLiteral("cookie"), SessionAuth::cookieValue(token)},
    };
    return ApiReply::json(reply).withHeader("Set-Cookie", SessionAuth::setCookieHeader(token));
}

// The password is checked on a worker thread, so other requests go on meanwhile; the
// database is read before and written after, on its own thread.
QFuture<ApiReply> login(std::shared_ptr<ApiRequest> request)
{
    const QJsonObject body = request->bodyObject();
    const auto phone = textOf(body.value(QStringLiteral("phoneNumber")));
    const QJsonValue passwordValue = body.value(QStringLiteral("password"));
    if (!phone || !passwordValue.isString())
        throw BadRequest(QStringLiteral("Please send the phone number and the password."));
    const QString password = passwordValue.toString();

    const QString digits = tenDigits(*phone);

    // After wrong passwords for this number, or from this client, sign-in waits a growing time.
    // The attempt counts as a failure before its outcome is known, so guesses sent in parallel
    // cannot exceed the limit; a match takes it back.
    RateLimiter &limits = request->limits();
    const RateLimitSettings &rules = limits.settings();
    const QString phoneKey = QStringLiteral("signin:") + (digits.isEmpty() ? phone->trimmed() : digits);
    const QString clientKey = QStringLiteral("signin-client:") + request->clientAddress();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const qint64 wait = std::max(limits.waitAfterFailures(phoneKey, now), limits.waitAfterFailures(clientKey, now));
    if (wait > 0)
        return QtFuture::makeReadyFuture(ApiReply::tooManyAttempts(wait));
    limits.recordFailure(phoneKey, rules.signInFailuresPerPhone, now);
    limits.recordFailure(clientKey, rules.signInFailuresPerClient, now);

    auto found = digits.isEmpty() ? std::nullopt : request->db().userByPhone(QStringLiteral("+91") + digits);
    // An unknown phone number is checked against no hash, which costs as much as a wrong password.
    const QString encoded = found ? found->passwordHash : QString();
    return PasswordHasher::verifyAsync(request->workers(), password, encoded)
        .then(request->context(), [request, phoneKey, clientKey, found = std::move(found)](bool matches) {
            if (!found || !matches)
                return ApiReply::error(401, kInvalidLogin);
            RateLimiter &limits = request->limits();
            limits.clearFailures(phoneKey);
            limits.forgiveOne(clientKey, limits.settings().signInFailuresPerClient);
            return signedIn(*request, found->user);
        });
}

// Ends whatever session the request names. Idempotent: a session that has already
// ended still logs out cleanly, so the app can always leave.
ApiReply logout(ApiRequest &request)
{
    const QStringList tokens = SessionAuth::tokensFromHeaders(request.headers());
    for (const QString &token : tokens)
        request.auth().endSession(token);
    return ApiReply::json(QJsonObject{{QStringLiteral("message"), QStringLiteral("Logged out successfully")}})
        .withHeader("Set-Cookie", SessionAuth::clearCookieHeader());
}

// The requested stores that the signed-in user works in, in the order asked, each once.
ApiReply getStoreList(ApiRequest &request)
{
    const QJsonArray wanted = requireArray(request.bodyObject(), QStringLiteral("storeList"));
    QStringList storeIDs;
    QSet<QString> seen;
    for (const QJsonValue &value : wanted) {
        const auto id = textOf(value);
        if (!id)
            throw BadRequest(QStringLiteral("Every entry of \"storeList\" must be a store ID."));
        const QString storeID = id->trimmed();
        if (storeID.isEmpty() || seen.contains(storeID))
            continue;
        seen.insert(storeID);
        storeIDs.append(storeID);
    }
    Database &db = request.db();
    StoreReplies replies(db);
    QJsonArray out;
    const QString userID = request.requireSession().userID;
    // The stores asked for come first, in their order; the user's other stores of the same
    // businesses follow, so the app can offer a switch between them.
    QSet<QString> entities;
    for (const StoredDocument &store : db.userStoresAmong(userID, storeIDs)) {
        out.append(replies.of(store));
        entities.insert(store.entityID);
    }
    for (const QString &id : db.storesOfUser(userID)) {
        if (seen.contains(id))
            continue;
        const auto other = db.get(Kind::Stores, id);
        if (other && entities.contains(other->entityID))
            out.append(replies.of(*other));
    }
    return ApiReply::json(out);
}

// The signed-in store's record with the user's stores of the same business.
ApiReply getStoreDetails(ApiRequest &request)
{
    Database &db = request.db();
    const QString storeID = request.requireStore();
    const auto store = db.get(Kind::Stores, storeID);
    if (!store)
        return ApiReply::json(QJsonObject{{QStringLiteral("message"), QStringLiteral("Store Details Not found")}}, 404);
    StoreReplies replies(db);
    QJsonObject reply = replies.of(*store);
    QJsonArray stores;
    for (const QString &id : db.storesOfUser(request.requireSession().userID)) {
        const auto other = db.get(Kind::Stores, id);
        if (other && other->entityID == store->entityID)
            stores.append(replies.of(*other));
    }
    reply.insert(QStringLiteral("stores"), stores);
    if (const auto entity = db.get(Kind::Entities, store->entityID))
        reply.insert(QStringLiteral("entityName"), entity->doc.value(QStringLiteral("entityName")).toString());
    return ApiReply::json(reply);
}

// Component key to 1 (allowed) or 0, merged over the user's roles.
ApiReply getUIComponentsControls(ApiRequest &request)
{
    Database &db = request.db();
    const StoredDocument &user = request.user();
    const QStringList roles = rolesOfUser(user);
    const QJsonObject merged = roleControlsFor(db, roles);
    return ApiReply::json(QJsonObject{{QStringLiteral("userID"), user.id},
                                      {QStringLiteral("storeID"), request.storeID()},
                                      {QStringLiteral("roles"), QJsonArray::fromStringList(roles)},
                                      {QStringLiteral("role_control"), merged}});
}

// Keys that may hold a secret of the user; dropped at any depth of the profile.
bool isSecretKey(const QString &key)
{
    static const QRegularExpression secret(QStringLiteral("pass(word|key)|hash|salt"),
                                           QRegularExpression::CaseInsensitiveOption);
    return secret.match(key).hasMatch();
}

QJsonValue withoutSecrets(const QJsonValue &value)
{
    if (value.isArray()) {
        QJsonArray out;
        for (const QJsonValue &item : value.toArray())
            out.append(withoutSecrets(item));
        return out;
    }
    if (!value.isObject())
        return value;
    QJsonObject out;
    const QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it)
        if (!isSecretKey(it.key()))
            out.insert(it.key(), withoutSecrets(it.value()));
    return out;
}

// The signed-in user's profile; the user comes from the session, never from the request.
// "roles" are the names of the user's roles as the role maps give them.
ApiReply getUserDataBasedOnUserID(ApiRequest &request)
{
    const StoredDocument &user = request.user();
    QJsonObject profile = withoutSecrets(user.doc).toObject();
    profile.insert(QStringLiteral("userID"), user.id);
    for (const char *key : {"firstName", "lastName", "phoneNumber"})
        if (!profile.value(QLatin1String(key)).isString())
            profile.insert(QLatin1String(key), QString());

    QHash<QString, QString> names;
    for (const StoredDocument &role : request.db().listAll(Kind::UiRoleControls))
        names.insert(role.id, role.doc.value(QStringLiteral("roleName")).toString());
    QJsonArray roles;
    for (const QString &code : rolesOfUser(user))
        roles.append(names.value(code).isEmpty() ? code : names.value(code));
    return ApiReply::json(QJsonObject{{QStringLiteral("result"), profile}, {QStringLiteral("roles"), roles}});
}

// The entities the signed-in user works for: those of the user's stores and the user's own.
QSet<QString> entitiesOfUser(ApiRequest &request)
{
    Database &db = request.db();
    const StoredDocument &user = request.user();
    QSet<QString> entities;
    if (!user.entityID.isEmpty())
        entities.insert(user.entityID);
    for (const QString &storeID : db.storesOfUser(user.id))
        if (const auto store = db.get(Kind::Stores, storeID); store && !store->entityID.isEmpty())
            entities.insert(store->entityID);
    return entities;
}

// An entity record as the replies carry it: its ID, and the address's parts as fields of their own.
QJsonObject entityRecord(const StoredDocument &entity)
{
    QJsonObject record = entity.doc;
    record.insert(QStringLiteral("entityID"), entity.id);
    const QJsonValue address = record.take(QStringLiteral("address"));
    const QJsonObject parts = address.toObject();
    for (auto it = parts.begin(); it != parts.end(); ++it)
        record.insert(it.key(), it.value());
    if (address.isString())
        record.insert(QStringLiteral("address"), address);
    return record;
}

// The requested entities that the user works for, in the order asked, each once.
// "cloud" names where the app wants them from; the stand-in holds one copy.
ApiReply getEntityList(ApiRequest &request)
{
    const QJsonObject body = request.bodyObject();
    const QJsonArray wanted = requireArray(body, QStringLiteral("entityList"));
    const QJsonValue cloud = body.value(QStringLiteral("cloud"));
    if (!cloud.isUndefined() && !cloud.isBool())
        throw BadRequest(QStringLiteral("\"cloud\" must be true or false."));
    const QSet<QString> allowed = entitiesOfUser(request);
    Database &db = request.db();
    QSet<QString> seen;
    QJsonArray out;
    for (const QJsonValue &value : wanted) {
        const auto id = textOf(value);
        if (!id)
            throw BadRequest(QStringLiteral("Every entry of \"entityList\" must be an entity ID."));
        const QString entityID = id->trimmed();
        if (entityID.isEmpty() || seen.contains(entityID) || !allowed.contains(entityID))
            continue;
        seen.insert(entityID);
        if (const auto entity = db.get(Kind::Entities, entityID))
            out.append(entityRecord(*entity));
    }
    return ApiReply::json(out);
}

// One store of the user with its entity's fields beside its own; the store's win where both have a key.
ApiReply getRetailEntityStoreData(ApiRequest &request)
{
    const QString entityID = request.queryValue(QStringLiteral("entityID")).trimmed();
    const QString storeID = request.queryValue(QStringLiteral("storeID")).trimmed();
    if (entityID.isEmpty() || storeID.isEmpty())
        throw BadRequest(QStringLiteral("Please send the entity ID and the store ID."));
    Database &db = request.db();
    if (!db.userHasStore(request.requireSession().userID, storeID))
        throw Forbidden(QStringLiteral("This store is not one of yours."));
    const auto store = db.get(Kind::Stores, storeID);
    const auto entity = db.get(Kind::Entities, entityID);
    if (!store || !entity || store->entityID != entityID)
        throw NotFound(QStringLiteral("No such store of this entity."));
    QJsonObject merged = entityRecord(*entity);
    StoreReplies replies(db);
    const QJsonObject own = replies.of(*store);
    for (auto it = own.begin(); it != own.end(); ++it)
        merged.insert(it.key(), it.value());
    return ApiReply::json(merged);
}

} // namespace

void registerStartupHandlers(BackendServer &server)
{
    server.addAsyncRoute(QStringLiteral("/loginUserBrivanaWebVersion/"), Methods::Post, Access::Public, login);
    server.addRoute(QStringLiteral("/logoutSession/"), Methods::Post, Access::Public, logout);
    server.addRoute(QStringLiteral("/getStoreList/"), Methods::Post, Access::SessionAndStore, getStoreList);
    server.addRoute(QStringLiteral("/getStoreDetails/"), Methods::Get, Access::SessionAndStore, getStoreDetails);
    server.addRoute(QStringLiteral("/getUIComponentsControls/"), Methods::Get, Access::SessionAndStore,
                    getUIComponentsControls);
    server.addRoute(QStringLiteral("/getUserDataBasedOnUserID/"), Methods::Get, Access::SessionAndStore,
                    getUserDataBasedOnUserID);
    server.addRoute(QStringLiteral("/getEntityList/"), Methods::Post, Access::SessionAndStore, getEntityList);
    server.addRoute(QStringLiteral("/getRetailEntityStoreData/"), Methods::Get, Access::SessionAndStore,
                    getRetailEntityStoreData);
}
