/*
 * Runs MongoDB driver calls on the global thread pool and hands the results back as awaitable
 * tasks. Arguments are turned from JSON into BSON for the driver, and documents found come back
 * through relaxed extended JSON. A handle and the collections taken from it share one state, whose
 * mutex lets a single call at a time use the client. Connecting comes first; once the handle is
 * closed, calls that have not yet started their work throw.
 */
#include "core/storage/mongo_client.h"

#include "core/storage/worker_result.h"

#include <QCoroFuture>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>
#include <atomic>
#include <cmath>
#include <limits>
#include <mongoc/mongoc.h>
#include <mutex>

namespace {

// An empty string means that no override is set.
QString &connectionOverride()
{
    static QString uri;
    return uri;
}

// The driver needs mongoc_init before its other calls. Connects running at once on several pool
// threads wait here until the first has finished it.
void initialiseDriverOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { mongoc_init(); });
}

// Declared ahead because objects and values call each other for nested documents.
void appendValue(bson_t *doc, const QByteArray &key, const QJsonValue &value);

// QJsonObject iterates in key order, so fields are written sorted by key, not in the order they
// were inserted.
void appendObject(bson_t *doc, const QJsonObject &object)
{
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
        appendValue(doc, it.key().toUtf8(), it.value());
}

void appendValue(bson_t *doc, const QByteArray &key, const QJsonValue &value)
{
    const char *k = key.constData();
    const int length = static_cast<int>(key.size());
    switch (value.type()) {
    case QJsonValue::Null:
    // BSON gets an explicit null for both, so the key is still present in the document.
    case QJsonValue::Undefined:
        bson_append_null(doc, k, length);
        break;
    case QJsonValue::Bool:
        bson_append_bool(doc, k, length, value.toBool());
        break;
    case QJsonValue::Double: {
        // Whole numbers go as integers, as a shell would send them.
        const double d = value.toDouble();
        // 5 goes as int32, 3000000000 as int64, and 1.5 or 1e16 as double. The int64 bound of
        // 9.0e15 lies below 2^53 (about 9.007e15), so a double still holds each whole number in
        // that range exactly.
        if (std::trunc(d) == d && std::abs(d) <= static_cast<double>(std::numeric_limits<int>::max()))
            bson_append_int32(doc, k, length, static_cast<int32_t>(d));
        else if (std::trunc(d) == d && std::abs(d) < 9.0e15)
            bson_append_int64(doc, k, length, static_cast<int64_t>(d));
        else
            bson_append_double(doc, k, length, d);
        break;
    }
    case QJsonValue::String: {
        // The named variable keeps the UTF-8 bytes alive until the append has copied them.
        const QByteArray text = value.toString().toUtf8();
        bson_append_utf8(doc, k, length, text.constData(), static_cast<int>(text.size()));
        break;
    }
    case QJsonValue::Array: {
        // The child writes into the parent's buffer, so the parent must not be appended to between
        // begin and end.
        bson_t child;
        bson_append_array_begin(doc, k, length, &child);
        // A BSON array is a document keyed by position: ["a", "b"] is written as "0": "a", "1":
        // "b".
        const QJsonArray array = value.toArray();
        for (qsizetype i = 0; i < array.size(); ++i)
            appendValue(&child, QByteArray::number(i), array.at(i));
        bson_append_array_end(doc, &child);
        break;
    }
    case QJsonValue::Object: {
        bson_t child;
        bson_append_document_begin(doc, k, length, &child);
        appendObject(&child, value.toObject());
        bson_append_document_end(doc, &child);
        break;
    }
    }
}

// A document built from JSON, freed with its scope.
class Bson {
public:
    explicit Bson(const QJsonObject &object)
    {
        bson_init(&m_doc);
        appendObject(&m_doc, object);
    }
    ~Bson() { bson_destroy(&m_doc); }
    // A copy would share the buffer, and both destructors would free it.
    Bson(const Bson &) = delete;
    Bson &operator=(const Bson &) = delete;
    const bson_t *get() const { return &m_doc; }

private:
    bson_t m_doc;
};

// Types that JSON lacks arrive as nested objects: an object id becomes {"$oid": "..."}. Passing
// that back through appendObject sends a plain subdocument, not an id.
QJsonObject fromBson(const bson_t *doc)
{
    size_t length = 0;
    char *json = bson_as_relaxed_extended_json(doc, &length);
    if (!json)
        throw MongoError(QStringLiteral("the server sent a document that cannot be read"));
    const QJsonObject object = QJsonDocument::fromJson(QByteArray(json, static_cast<qsizetype>(length))).object();
    // The driver allocated the text, so bson_free must release it; the QByteArray holds its own
    // copy.
    bson_free(json);
    return object;
}

MongoError clientError(const bson_error_t &error)
{
    return MongoError(QString::fromUtf8(error.message));
}

} // namespace

// Held by the handle, its collections and the jobs still queued. The client is destroyed with the
// last holder, or earlier by close, which then leaves a null pointer so that it is not destroyed
// twice.
struct MongoClientState {
    ~MongoClientState()
    {
        if (client)
            mongoc_client_destroy(client);
    }
    QMutex mutex; // one call at a time on the client
    mongoc_client_t *client = nullptr;
    // Atomic because close sets it without taking the mutex, so that closing never waits for a
    // running call.
    std::atomic_bool closed = false;
    QString database;
};

namespace {

// Runs work with the client and the named collection of the database, on a worker thread.
template <typename T>
QFuture<T> withCollection(std::shared_ptr<MongoClientState> state, QString database, QString name,
                          std::function<T(mongoc_collection_t *)> work)
{
    // The job captures the state by value, which keeps the client alive even if the handle and
    // collection are gone before the job runs.
    return runOnPool<T>(QThreadPool::globalInstance(), [state, database, name, work]() -> T {
        QMutexLocker lock(&state->mutex);
        // Checked under the lock, because the client may have been closed while this job waited
        // for its turn.
        if (state->closed || !state->client)
            throw MongoError(QStringLiteral("the MongoDB client is closed"));
        // Declared after the lock, so the collection is destroyed while the mutex is still held.
        std::unique_ptr<mongoc_collection_t, decltype(&mongoc_collection_destroy)> collection(
            mongoc_client_get_collection(state->client, database.toUtf8().constData(), name.toUtf8().constData()),
            &mongoc_collection_destroy);
        return work(collection.get());
    });
}

} // namespace

QString MongoSettings::connectionString()
{
    if (!connectionOverride().isEmpty())
        return connectionOverride();
    // A variable that is set but empty counts as not set.
    if (const QByteArray env = qgetenv("BRIVANA_MONGODB_URI"); !env.isEmpty())
        return QString::fromUtf8(env);
    return QString::fromLatin1(kDefaultConnectionString);
}

void MongoSettings::setConnectionString(const QString &uri)
{
    connectionOverride() = uri;
}

// Does not call close: a collection or queued job that still holds the state keeps the client
// open.
MongoDbHandle::~MongoDbHandle() = default;

// Parses the string, fills in timeouts, creates the client and pings, all in one pool job. A
// failure in one of these steps leaves the task as MongoError.
QCoro::Task<std::shared_ptr<MongoDbHandle>> MongoDbHandle::connect(QString connectionString)
{
    return awaitFuture(runOnPool<std::shared_ptr<MongoDbHandle>>(
        QThreadPool::globalInstance(), [connectionString]() -> std::shared_ptr<MongoDbHandle> {
            initialiseDriverOnce();
            bson_error_t error{};
            std::unique_ptr<mongoc_uri_t, decltype(&mongoc_uri_destroy)> uri(
                mongoc_uri_new_with_error(connectionString.toUtf8().constData(), &error), &mongoc_uri_destroy);
            if (!uri)
                throw clientError(error);
            // A string with serverSelectionTimeoutMS=500 keeps 500; one without it gets 2000.
            if (!mongoc_uri_has_option(uri.get(), MONGOC_URI_SERVERSELECTIONTIMEOUTMS))
                mongoc_uri_set_option_as_int32(uri.get(), MONGOC_URI_SERVERSELECTIONTIMEOUTMS,
                                               MongoSettings::kServerSelectionTimeoutMs);
            if (!mongoc_uri_has_option(uri.get(), MONGOC_URI_CONNECTTIMEOUTMS))
                mongoc_uri_set_option_as_int32(uri.get(), MONGOC_URI_CONNECTTIMEOUTMS, MongoSettings::kConnectTimeoutMs);

            // The state exists before the client, so a throw further down destroys the client
            // through the state's destructor.
            auto s = std::make_shared<MongoClientState>();
            s->client = mongoc_client_new_from_uri_with_error(uri.get(), &error);
            if (!s->client)
                throw clientError(error);
            mongoc_client_set_error_api(s->client, MONGOC_ERROR_API_VERSION_2);
            // Set before the ping, because the name is sent in the handshake when a connection
            // opens.
            mongoc_client_set_appname(s->client, "brivna_v0");
            const char *database = mongoc_uri_get_database(uri.get());
            s->database = database && *database ? QString::fromUtf8(database)
                                                : QString::fromLatin1(MongoSettings::kDatabaseName);

            // The client connects lazily: the ping is what tells whether a server answers.
            const Bson ping(QJsonObject{{QStringLiteral("ping"), 1}});
            bson_t reply;
            const bool ok = mongoc_client_command_simple(s->client, s->database.toUtf8().constData(), ping.get(),
                                                         nullptr, &reply, &error);
            // The driver initialises the reply on failure too, so it is destroyed before the
            // result is looked at.
            bson_destroy(&reply);
            if (!ok)
                throw clientError(error);
            // The constructor is private, which rules out std::make_shared here.
            return std::shared_ptr<MongoDbHandle>(new MongoDbHandle(std::move(s)));
        }));
}

QString MongoDbHandle::databaseName() const
{
    return m_state->database;
}

// Affects collections taken from now on; those already taken keep the name they copied.
void MongoDbHandle::setDatabaseName(const QString &name)
{
    m_state->database = name;
}

// The collection shares the state, so it stays usable after the handle itself is gone.
MongoCollection MongoDbHandle::collection(const QString &name) const
{
    return MongoCollection(m_state, m_state->database, name);
}

void MongoDbHandle::close()
{
    // Only the first call gets past this and queues the destruction. From here on, calls still
    // waiting for the mutex fail instead of running.
    if (m_state->closed.exchange(true))
        return;
    // The job holds the state itself and waits on the mutex, so a call already running finishes
    // before its client is destroyed.
    QThreadPool::globalInstance()->start([state = m_state] {
        QMutexLocker lock(&state->mutex);
        if (state->client) {
            mongoc_client_destroy(state->client);
            state->client = nullptr;
        }
    });
}

// The driver accepts only operators such as "$set" in this update, not a whole replacement
// document. Finding no match with upsert off is not an error.
QCoro::Task<void> MongoCollection::updateOne(QJsonObject selector, QJsonObject update, bool upsert) const
{
    return awaitFuture(withCollection<void>(m_state, m_database, m_name, [selector, update, upsert](mongoc_collection_t *c) {
        const Bson q(selector);
        const Bson u(update);
        const Bson opts(QJsonObject{{QStringLiteral("upsert"), upsert}});
        bson_t reply;
        bson_error_t error{};
        const bool ok = mongoc_collection_update_one(c, q.get(), u.get(), opts.get(), &reply, &error);
        bson_destroy(&reply);
        if (!ok)
            throw clientError(error);
    }));
}

QCoro::Task<void> MongoCollection::update(QJsonObject selector, QJsonObject update, bool upsert, bool multi) const
{
    return awaitFuture(withCollection<void>(m_state, m_database, m_name, [selector, update, upsert, multi](mongoc_collection_t *c) {
        const Bson q(selector);
        const Bson u(update);
        // With multi off, at most one matching document changes. The null write concern below
        // leaves the collection's own in force.
        const int flags = (upsert ? MONGOC_UPDATE_UPSERT : 0) | (multi ? MONGOC_UPDATE_MULTI_UPDATE : 0);
        bson_error_t error{};
        if (!mongoc_collection_update(c, static_cast<mongoc_update_flags_t>(flags), q.get(), u.get(), nullptr, &error))
            throw clientError(error);
    }));
}

// Reads the whole result into memory before the task finishes; an empty filter matches all
// documents of the collection.
QCoro::Task<QList<QJsonObject>> MongoCollection::find(QJsonObject filter) const
{
    return awaitFuture(withCollection<QList<QJsonObject>>(m_state, m_database, m_name, [filter](mongoc_collection_t *c) {
        const Bson f(filter);
        std::unique_ptr<mongoc_cursor_t, decltype(&mongoc_cursor_destroy)> cursor(
            mongoc_collection_find_with_opts(c, f.get(), nullptr, nullptr), &mongoc_cursor_destroy);
        QList<QJsonObject> documents;
        const bson_t *doc = nullptr;
        // The cursor owns doc and may reuse it on the next step, so each document is converted at
        // once.
        while (mongoc_cursor_next(cursor.get(), &doc))
            documents << fromBson(doc);
        bson_error_t error{};
        // The loop ends the same way at the last document and on a failure; only this check tells
        // them apart. On failure the documents read so far are dropped.
        if (mongoc_cursor_error(cursor.get(), &error))
            throw clientError(error);
        return documents;
    }));
}
