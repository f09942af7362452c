/*
 * Serves a small part of the MongoDB wire protocol over TCP and keeps the documents in an SQL
 * table. Bytes gather in a buffer for each socket, readFrom cuts them into messages, handleMessage
 * unpacks them into a JSON command, and runCommand picks the handler whose JSON answer is encoded
 * back to BSON. Between those two ends, values travel as canonical extended JSON, so that types
 * such as int32 and int64 survive the trip. Commands are refused by throwing CommandError, which
 * becomes an error reply or, inside update, an entry in writeErrors. Nothing is served until
 * listen has created the table and bound the port.
 */
#include "mongo_wire_listener.h"

#include "database.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtEndian>
#include <bson/bson.h>
#include <cstring>
#include <stdexcept>

namespace {

constexpr qint32 kOpReply = 1;
constexpr qint32 kOpQuery = 2004;
constexpr qint32 kOpMsg = 2013;
constexpr quint32 kChecksumPresent = 1u << 0;
constexpr quint32 kMoreToCome = 1u << 1;
constexpr quint32 kRequiredFlagBits = 0xffffu; // bits a receiver must understand
// Four little-endian int32 fields: total length, request id, id of the request answered, and
// opcode.
constexpr int kHeaderBytes = 16;
// Sent in hello, where clients read which protocol features they may use, so raising it promises
// more than a number.
constexpr int kMaxWireVersion = 13;

// A command the listener refuses: answered {ok: 0, errmsg, code, codeName}.
class CommandError : public std::runtime_error {
public:
    // The base class gets the message as well, so what() still works where the error is caught as
    // a plain std::exception.
    CommandError(int code, const char *codeName, const QString &message)
        : std::runtime_error(message.toStdString()), code(code), codeName(QString::fromLatin1(codeName)),
          message(message)
    {
    }
    int code;
    QString codeName;
    QString message;
};

CommandError badValue(const QString &message)
{
    return CommandError(2, "BadValue", message);
}

CommandError failedToParse(const QString &message)
{
    return CommandError(9, "FailedToParse", message);
}

// ---- canonical extended JSON values ----

QJsonObject int32Value(qint64 n)
{
    // Numbers are written as strings inside a type wrapper, because a bare JSON number would leave
    // the BSON type to the parser. The caller must keep n within 32 bits.
    return {{QStringLiteral("$numberInt"), QString::number(n)}};
}

QJsonObject int64Value(qint64 n)
{
    return {{QStringLiteral("$numberLong"), QString::number(n)}};
}

// Seventeen significant digits are enough to read the same double back.
QJsonObject doubleValue(double d)
{
    QString text = QString::number(d, 'g', 17);
    // Marks whole numbers as doubles: 1 prints as "1" and becomes "1.0", while 1e+20 already has
    // an exponent and stays as it is.
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return {{QStringLiteral("$numberDouble"), text}};
}

QJsonObject dateValue(qint64 msSinceEpoch)
{
    return {{QStringLiteral("$date"), int64Value(msSinceEpoch)}};
}

// Adds the success mark to a reply, as the double 1.0, and replaces an "ok" that is already there.
QJsonObject okReply(QJsonObject reply = {})
{
    reply.insert(QStringLiteral("ok"), doubleValue(1));
    return reply;
}

// The number a value holds, in any of its forms.
std::optional<double> numberOf(const QJsonValue &value)
{
    if (value.isDouble())
        return value.toDouble();
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    // A wrapper has exactly one key, so {"$numberInt": "5"} gives 5, while an object with a second
    // field is an ordinary document and no number.
    if (o.size() != 1)
        return std::nullopt;
    for (const char *key : {"$numberInt", "$numberLong", "$numberDouble"}) {
        const QJsonValue text = o.value(QLatin1String(key));
        if (text.isString()) {
            bool ok = false;
            const double d = text.toString().toDouble(&ok);
            if (ok)
                return d;
        }
    }
    return std::nullopt;
}

// Reads a flag as clients send it: true, 1 and {"$numberInt": "1"} count as set; false, any zero,
// null and a missing field do not. Other values, such as texts, count as set.
bool truthy(const QJsonValue &value)
{
    if (value.isBool())
        return value.toBool();
    if (const auto n = numberOf(value))
        return *n != 0;
    return !value.isNull() && !value.isUndefined();
}

// Numbers compare by value whatever their type, so an int32 5 equals an int64 5 or a double 5.0.
// Everything else must be equal as JSON, and a number never equals a text such as "5".
bool sameValue(const QJsonValue &a, const QJsonValue &b)
{
    const auto x = numberOf(a);
    const auto y = numberOf(b);
    if (x && y)
        return *x == *y;
    return a == b;
}

// Objects that stand for one typed value ({"$oid": ...}) rather than for operators.
bool isTypedValue(const QJsonObject &object)
{
    static const QSet<QString> typed{
        QStringLiteral("$oid"),        QStringLiteral("$date"),          QStringLiteral("$numberInt"),
        QStringLiteral("$numberLong"), QStringLiteral("$numberDouble"),  QStringLiteral("$numberDecimal"),
        QStringLiteral("$binary"),     QStringLiteral("$regularExpression"), QStringLiteral("$timestamp"),
        QStringLiteral("$minKey"),     QStringLiteral("$maxKey"),        QStringLiteral("$symbol"),
        QStringLiteral("$code"),       QStringLiteral("$scope"),         QStringLiteral("$undefined"),
        QStringLiteral("$dbPointer"),  QStringLiteral("$uuid")};
    // Every key must be a type key, since some values use two, such as $code with $scope. One
    // foreign key makes the object an ordinary one.
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
        if (!typed.contains(it.key()))
            return false;
    return !object.isEmpty();
}

// Decides whether a filter value is a set of conditions or a literal to compare with. {"$ne": 3}
// holds conditions; {"$oid": "..."}, {"a": 1}, {} and a mix such as {"$ne": 3, "a": 1} are
// literals.
bool isOperatorObject(const QJsonValue &value)
{
    if (!value.isObject())
        return false;
    const QJsonObject object = value.toObject();
    if (object.isEmpty() || isTypedValue(object))
        return false;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
        if (!it.key().startsWith(QLatin1Char('$')))
            return false;
    return true;
}

// ---- documents and dotted paths ----

std::optional<QJsonValue> valueAt(const QJsonObject &doc, const QString &path)
{
    const QStringList parts = path.split(QLatin1Char('.'));
    QJsonValue at = doc;
    for (const QString &part : parts) {
        // A missing step gives no value at all, which callers can tell from a stored null. For {a:
        // {b: 5}}, "a.b" gives 5, while "a.c" and "a.b.c" give nothing. Arrays are not entered, as
        // they are not objects.
        if (!at.isObject() || !at.toObject().contains(part))
            return std::nullopt;
        at = at.toObject().value(part);
    }
    return at;
}

// Sets a dotted path and creates the objects on the way: "a.b" = 1 on {} gives {a: {b: 1}}. It
// recurses with the rest of the path until no dot is left.
void setAt(QJsonObject &doc, QStringView path, const QJsonValue &value)
{
    const qsizetype dot = path.indexOf(QLatin1Char('.'));
    if (dot < 0) {
        doc.insert(path.toString(), value);
        return;
    }
    const QString head = path.left(dot).toString();
    const QJsonValue existing = doc.value(head);
    // A parent that exists but is a number, text, array or null stops the update, because going on
    // would overwrite it with an object.
    if (!existing.isUndefined() && !existing.isObject())
        throw CommandError(28, "PathNotViable",
                           QStringLiteral("Cannot create field '%1' in element {%2: ...}")
                               .arg(path.mid(dot + 1).toString(), head));
    QJsonObject child = existing.toObject();
    setAt(child, path.mid(dot + 1), value);
    // The child is a copy, so it has to be put back or the change is lost.
    doc.insert(head, child);
}

// Counterpart of setAt for $unset. A path that does not exist is left alone without an error, and
// a parent that loses its last field stays as an empty object.
void removeAt(QJsonObject &doc, QStringView path)
{
    const qsizetype dot = path.indexOf(QLatin1Char('.'));
    if (dot < 0) {
        doc.remove(path.toString());
        return;
    }
    const QString head = path.left(dot).toString();
    if (!doc.value(head).isObject())
        return;
    QJsonObject child = doc.value(head).toObject();
    removeAt(child, path.mid(dot + 1));
    doc.insert(head, child);
}

// Guards the paths an update may write. Splitting keeps empty parts, so "a..b" and "a." are
// refused, as is a part that starts with a dollar sign, such as "a.$x".
void checkFieldName(const QString &path)
{
    if (path.isEmpty())
        throw CommandError(56, "EmptyFieldName", QStringLiteral("An empty update path is not valid."));
    for (const QString &part : path.split(QLatin1Char('.')))
        if (part.isEmpty() || part.startsWith(QLatin1Char('$')))
            throw CommandError(52, "DollarPrefixedFieldName",
                               QStringLiteral("The update path '%1' is not valid for storage.").arg(path));
}

// Tells whether a document meets all conditions of a filter; an empty filter matches every
// document. The first condition that fails ends the check, and an operator not handled here throws
// rather than being ignored.
bool matches(const QJsonObject &doc, const QJsonObject &filter)
{
    for (auto it = filter.constBegin(); it != filter.constEnd(); ++it) {
        if (it.key().startsWith(QLatin1Char('$')))
            throw badValue(QStringLiteral("unknown top level operator: ") + it.key());
        const std::optional<QJsonValue> value = valueAt(doc, it.key());
        auto equals = [&](const QJsonValue &wanted) {
            // A missing field equals null and nothing else, so {"a": null} also finds documents
            // without a.
            return value ? sameValue(*value, wanted) : wanted.isNull();
        };
        if (!isOperatorObject(it.value())) {
            if (!equals(it.value()))
                return false;
            continue;
        }
        const QJsonObject ops = it.value().toObject();
        // Several operators on one field must all hold, as in {"$exists": true, "$ne": 3}.
        for (auto op = ops.constBegin(); op != ops.constEnd(); ++op) {
            bool ok = false;
            if (op.key() == QStringLiteral("$eq")) {
                ok = equals(op.value());
            } else if (op.key() == QStringLiteral("$ne")) {
                // As the exact opposite of $eq, this also accepts a document that lacks the field,
                // unless the value asked for is null.
                ok = !equals(op.value());
            } else if (op.key() == QStringLiteral("$in")) {
                if (!op.value().isArray())
                    throw badValue(QStringLiteral("$in needs an array"));
                for (const QJsonValue &candidate : op.value().toArray())
                    ok = ok || equals(candidate);
            } else if (op.key() == QStringLiteral("$exists")) {
                ok = value.has_value() == truthy(op.value());
            } else {
                throw badValue(QStringLiteral("unknown operator: ") + op.key());
            }
            if (!ok)
                return false;
        }
    }
    return true;
}

// What an upsert starts from: the filter's equality conditions.
QJsonObject seedFromFilter(const QJsonObject &filter)
{
    QJsonObject doc;
    for (auto it = filter.constBegin(); it != filter.constEnd(); ++it) {
        // Literals and $eq fix a value, while $ne, $in and $exists do not and are left out.
        // {"_id": "a", "n": {"$ne": 3}} gives {"_id": "a"}, and {"a.b": 1} gives {a: {b: 1}}.
        if (!isOperatorObject(it.value()))
            setAt(doc, it.key(), it.value());
        else if (it.value().toObject().contains(QStringLiteral("$eq")))
            setAt(doc, it.key(), it.value().toObject().value(QStringLiteral("$eq")));
    }
    return doc;
}

QJsonObject newObjectId()
{
    bson_oid_t oid;
    bson_oid_init(&oid, nullptr);
    // An ObjectId prints as 24 hex digits, and the last byte holds the terminating zero.
    char text[25];
    bson_oid_to_string(&oid, text);
    return {{QStringLiteral("$oid"), QString::fromLatin1(text)}};
}

// The document after the update u; inserting tells whether it is an upsert's new one.
QJsonObject applyUpdate(QJsonObject doc, const QJsonObject &u, bool inserting)
{
    // Taken before any change, so that the checks below compare with the id the document came in
    // with.
    const QJsonValue id = doc.value(QStringLiteral("_id"));
    bool operators = false;
    bool plain = false;
    // The conditional picks which of the two flags is set. {"$set": ...} sets operators, {"a": 1}
    // sets plain, and an empty update sets neither and so counts as a replacement by an empty
    // document.
    for (auto it = u.constBegin(); it != u.constEnd(); ++it)
        (it.key().startsWith(QLatin1Char('$')) ? operators : plain) = true;
    if (operators && plain)
        throw failedToParse(QStringLiteral("an update mixes operators and fields"));

    if (!operators) {
        // A replacement keeps the _id.
        if (u.contains(QStringLiteral("_id")) && !id.isUndefined() && !sameValue(u.value(QStringLiteral("_id")), id))
            throw CommandError(66, "ImmutableField", QStringLiteral("the field '_id' cannot be changed"));
        for (auto it = u.constBegin(); it != u.constEnd(); ++it)
            checkFieldName(it.key());
        QJsonObject replaced = u;
        // Rows are keyed by _id, so a replacement sent without one must get the old value back, or
        // it would be stored under another key.
        if (!id.isUndefined())
            replaced.insert(QStringLiteral("_id"), id);
        return replaced;
    }

    // QJsonObject walks its keys in sorted order, so $set comes first, then $setOnInsert, then
    // $unset, whatever order the client sent. A field named in both $set and $unset therefore ends
    // up removed.
    for (auto it = u.constBegin(); it != u.constEnd(); ++it) {
        const QString &op = it.key();
        if (op != QStringLiteral("$set") && op != QStringLiteral("$unset") && op != QStringLiteral("$setOnInsert"))
            throw failedToParse(QStringLiteral("Unknown modifier: %1. Expected a valid update modifier").arg(op));
        if (!it.value().isObject())
            throw failedToParse(QStringLiteral("Modifiers operate on fields but we found another type instead: %1").arg(op));
        // Skipped only after the name and type checks, so a badly formed $setOnInsert is refused
        // even when a document was found.
        if (op == QStringLiteral("$setOnInsert") && !inserting)
            continue;
        const QJsonObject fields = it.value().toObject();
        for (auto f = fields.constBegin(); f != fields.constEnd(); ++f) {
            checkFieldName(f.key());
            if (f.key() == QStringLiteral("_id") || f.key().startsWith(QStringLiteral("_id."))) {
                // Setting _id to the value it already has passes, which lets clients repeat it in
                // $set. Removing it is always refused.
                if (op == QStringLiteral("$unset") || (!id.isUndefined() && !sameValue(f.value(), id)))
                    throw CommandError(66, "ImmutableField", QStringLiteral("the field '_id' cannot be changed"));
            }
            if (op == QStringLiteral("$unset"))
                removeAt(doc, f.key());
            else
                setAt(doc, f.key(), f.value());
        }
    }
    return doc;
}

// ---- BSON in and out ----

// The first key of a document as sent (JSON objects forget the order).
QString firstKey(const bson_t *doc)
{
    bson_iter_t it;
    if (bson_iter_init(&it, doc) && bson_iter_next(&it))
        return QString::fromUtf8(bson_iter_key(&it));
    return {};
}

// A document of the message, checked before anything reads it; nothing when it is malformed.
std::optional<QJsonObject> readDocument(const char *data, qsizetype available, qsizetype *length, QString *name)
{
    // The smallest BSON document has five bytes: a four-byte length and the closing zero.
    if (available < 5)
        return std::nullopt;
    const qint32 declared = qFromLittleEndian<qint32>(data);
    // The length comes from the message, so it is held against the bytes really there before
    // libbson is given the range.
    if (declared < 5 || declared > available || declared > MongoWireListener::kMaxDocumentBytes)
        return std::nullopt;
    bson_t doc;
    // The bson_t borrows the bytes instead of copying them, so data must stay alive until the
    // function is done with doc.
    if (!bson_init_static(&doc, reinterpret_cast<const uint8_t *>(data), static_cast<size_t>(declared)))
        return std::nullopt;
    size_t errorOffset = 0;
    if (!bson_validate(&doc, BSON_VALIDATE_UTF8, &errorOffset))
        return std::nullopt;
    size_t jsonLength = 0;
    // The canonical form keeps each number's type, for example {"$numberInt": "5"}, which the
    // helpers above and bsonBytes depend on.
    char *json = bson_as_canonical_extended_json(&doc, &jsonLength);
    if (!json)
        return std::nullopt;
    QJsonParseError parseError;
    const QJsonDocument parsed =
        QJsonDocument::fromJson(QByteArray(json, static_cast<qsizetype>(jsonLength)), &parseError);
    // QByteArray has made its own copy, so the text can be freed here, ahead of the checks that
    // may return early.
    bson_free(json);
    if (parseError.error != QJsonParseError::NoError || !parsed.isObject())
        return std::nullopt;
    // The output values are written on success alone, so a caller's used stays 0 after a failure.
    if (name)
        *name = firstKey(&doc);
    *length = declared;
    return parsed.object();
}

// Inverse of readDocument: the type wrappers in the JSON become real BSON types again. It throws
// when libbson cannot read the JSON, for example because a wrapper holds an invalid value.
QByteArray bsonBytes(const QJsonObject &object)
{
    const QByteArray json = QJsonDocument(object).toJson(QJsonDocument::Compact);
    bson_error_t error{};
    bson_t *doc = bson_new_from_json(reinterpret_cast<const uint8_t *>(json.constData()), json.size(), &error);
    if (!doc)
        throw std::runtime_error(std::string("cannot encode a reply: ") + error.message);
    // Copies the bytes out, because bson_destroy frees the buffer they lie in.
    QByteArray bytes(reinterpret_cast<const char *>(bson_get_data(doc)), static_cast<qsizetype>(doc->len));
    bson_destroy(doc);
    return bytes;
}

void appendInt32(QByteArray &out, qint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

// Puts the header before a body. The length counts the header itself, so a 20-byte body is
// announced as 36.
QByteArray frame(qint32 requestId, qint32 responseTo, qint32 opCode, const QByteArray &body)
{
    QByteArray out;
    out.reserve(kHeaderBytes + body.size());
    appendInt32(out, static_cast<qint32>(kHeaderBytes + body.size()));
    appendInt32(out, requestId);
    appendInt32(out, responseTo);
    appendInt32(out, opCode);
    out.append(body);
    return out;
}

QJsonObject errorReply(const CommandError &e)
{
    return {{QStringLiteral("ok"), doubleValue(0)},
            {QStringLiteral("errmsg"), e.message},
            {QStringLiteral("code"), int32Value(e.code)},
            {QStringLiteral("codeName"), e.codeName}};
}

// Used for the field named after the command, which holds the collection: {"find": "users"} gives
// "users". An empty name is refused like a missing one.
QString textField(const QJsonObject &command, const QString &key)
{
    const QJsonValue value = command.value(key);
    if (!value.isString() || value.toString().isEmpty())
        throw badValue(QStringLiteral("'%1' must be a non-empty text").arg(key));
    return value.toString();
}

QString databaseOf(const QJsonObject &command)
{
    const QJsonValue db = command.value(QStringLiteral("$db"));
    return db.isString() && !db.toString().isEmpty() ? db.toString() : QStringLiteral("admin");
}

QString idKey(const QJsonValue &id)
{
    // The array is needed because a JSON document must have an array or object at its root. The
    // type stays in the key: the text "1" becomes ["1"] and the int32 1 becomes
    // [{"$numberInt":"1"}], so both can exist side by side.
    return QString::fromUtf8(QJsonDocument(QJsonArray{id}).toJson(QJsonDocument::Compact));
}

// ---- storage ----

struct StoredMongoDocument {
    QString key;
    QJsonObject doc;
};

// Reads the whole collection; filtering happens afterwards in matches. Ordering by rowid gives
// insertion order, and storeDocument updates rows in place, so a changed document keeps its
// position.
QList<StoredMongoDocument> loadCollection(Database &db, const QString &database, const QString &collection)
{
    QList<StoredMongoDocument> docs;
    const auto rows = db.select(QStringLiteral("SELECT id, doc FROM mongo_documents WHERE db = ? AND collection = ? "
                                               "ORDER BY rowid"),
                                {database, collection});
    for (const QVariantMap &row : rows)
        docs.append({row.value(QStringLiteral("id")).toString(),
                     QJsonDocument::fromJson(row.value(QStringLiteral("doc")).toString().toUtf8()).object()});
    return docs;
}

// Inserts the document or overwrites the row with the same database, collection and _id. The
// document must already carry its _id, since the row key is built from it.
void storeDocument(Database &db, const QString &database, const QString &collection, const QJsonObject &doc)
{
    db.exec(QStringLiteral("INSERT INTO mongo_documents (db, collection, id, doc, updated_at) VALUES (?, ?, ?, ?, ?) "
                           "ON CONFLICT (db, collection, id) DO UPDATE SET doc = excluded.doc, "
                           "updated_at = excluded.updated_at"),
            {database, collection, idKey(doc.value(QStringLiteral("_id"))),
             QString::fromUtf8(QJsonDocument(doc).toJson(QJsonDocument::Compact)), nowIsoUtc()});
}

} // namespace

MongoWireListener::MongoWireListener(Database &db, QObject *parent) : QObject(parent), m_db(db) {}

MongoWireListener::~MongoWireListener()
{
    close();
}

// Returns the port in use, which matters when port 0 asks the system to choose one. On failure it
// returns 0 and leaves the reason in m_error. Calling it again drops the former server and its
// connections first.
quint16 MongoWireListener::listen(const QHostAddress &address, quint16 port)
{
    close();
    try {
        // The table has to exist before a client can connect. Its primary key is also what the ON
        // CONFLICT clause in storeDocument relies on.
        m_db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS mongo_documents ("
                                 "db TEXT NOT NULL, collection TEXT NOT NULL, id TEXT NOT NULL, "
                                 "doc TEXT NOT NULL CHECK (json_valid(doc)), updated_at TEXT NOT NULL, "
                                 "PRIMARY KEY (db, collection, id))"));
    } catch (const std::exception &e) {
        m_error = QString::fromUtf8(e.what());
        return 0;
    }
    m_server = new QTcpServer(this);
    m_server->setMaxPendingConnections(kMaxConnections);
    connect(m_server, &QTcpServer::newConnection, this, &MongoWireListener::accept);
    if (!m_server->listen(address, port)) {
        // The text belongs to the server object, so it is fetched before the delete.
        m_error = m_server->errorString();
        delete m_server;
        m_server = nullptr;
        return 0;
    }
    return m_server->serverPort();
}

void MongoWireListener::close()
{
    if (m_server) {
        m_server->close();
        delete m_server;
        m_server = nullptr;
    }
    // The sockets are listed and m_peers is emptied before the loop, so no handler can change the
    // hash while it is being walked.
    const auto sockets = m_peers.keys();
    m_peers.clear();
    for (QTcpSocket *socket : sockets) {
        // Cutting the signals first keeps abort from calling back into the disconnected handler.
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
}

void MongoWireListener::accept()
{
    // One newConnection signal may stand for several waiting clients, so the queue is drained.
    while (m_server && m_server->hasPendingConnections()) {
        QTcpSocket *socket = m_server->nextPendingConnection();
        // A client over the limit is taken from the queue and cut at once, as it would otherwise
        // stay there waiting.
        if (m_peers.size() >= kMaxConnections) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        m_peers.insert(socket, Peer{{}, m_nextConnectionId++});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_peers.remove(socket);
            // Deletion is deferred because the socket is still emitting its signal when this runs.
            socket->deleteLater();
        });
    }
}

// TCP delivers a stream, so one call may bring part of a message or several. With 50 bytes
// buffered and a first length of 36, one message is handled and 14 bytes wait for more data.
void MongoWireListener::readFrom(QTcpSocket *socket)
{
    auto peer = m_peers.find(socket);
    if (peer == m_peers.end())
        return;
    peer->buffer.append(socket->readAll());
    while (peer->buffer.size() >= 4) {
        const qint32 length = qFromLittleEndian<qint32>(peer->buffer.constData());
        if (length < kHeaderBytes || length > kMaxMessageBytes) {
            socket->abort(); // the stream can no longer be framed
            // Aborting may have removed the peer through the disconnected handler, so the iterator
            // must not be used after it.
            return;
        }
        if (peer->buffer.size() < length)
            return;
        const QByteArray message = peer->buffer.left(length);
        peer->buffer.remove(0, length);
        const std::optional<QByteArray> reply = handleMessage(message, peer->id);
        // No value means the connection must be closed, while an empty reply means the message was
        // handled and nothing is to be sent.
        if (!reply) {
            socket->abort();
            return;
        }
        if (!reply->isEmpty())
            socket->write(*reply);
        // Handling and writing can lead to the peer being removed, so it is looked up again before
        // the loop touches its buffer.
        peer = m_peers.find(socket);
        if (peer == m_peers.end())
            return;
    }
}

// Turns one complete message into the bytes to send back. No value tells readFrom to drop the
// connection, and an empty array means that no answer is due.
std::optional<QByteArray> MongoWireListener::handleMessage(const QByteArray &message, int connectionId)
{
    if (message.size() < kHeaderBytes || qFromLittleEndian<qint32>(message.constData()) != message.size())
        return std::nullopt;
    const char *data = message.constData();
    // Goes back in the reply's responseTo field, by which the client pairs answers with requests.
    // Bytes 8 to 11 are the request's own responseTo and are not needed.
    const qint32 requestId = qFromLittleEndian<qint32>(data + 4);
    const qint32 opCode = qFromLittleEndian<qint32>(data + 12);
    const char *body = data + kHeaderBytes;
    const qsizetype bodySize = message.size() - kHeaderBytes;

    auto reply = [&](const QJsonObject &doc) -> std::optional<QByteArray> {
        QByteArray msg;
        appendInt32(msg, 0); // flag bits
        msg.append('\0');    // section kind 0: the body document
        msg.append(bsonBytes(doc));
        return frame(m_nextRequestId++, requestId, kOpMsg, msg);
    };

    // Older drivers open with this opcode for their handshake, so hello is answered here and other
    // commands are pointed to OP_MSG.
    if (opCode == kOpQuery) {
        // flags, full collection name, numberToSkip, numberToReturn, query.
        if (bodySize < 4)
            return std::nullopt;
        // The search is bounded by the body, so a name without its closing zero is detected
        // instead of being read past the end.
        const void *nul = std::memchr(body + 4, '\0', static_cast<size_t>(bodySize - 4));
        if (!nul)
            return std::nullopt;
        const qsizetype nameEnd = static_cast<const char *>(nul) - body;
        const QString collection = QString::fromUtf8(body + 4, nameEnd - 4);
        // For "admin.$cmd", ten characters starting at offset 4, the zero is at 14 and the query
        // begins at 14 + 1 + 8 = 23.
        const qsizetype queryAt = nameEnd + 1 + 8; // after numberToSkip and numberToReturn
        qsizetype used = 0;
        QString name;
        const std::optional<QJsonObject> query =
            queryAt < bodySize ? readDocument(body + queryAt, bodySize - queryAt, &used, &name) : std::nullopt;
        if (!query)
            return std::nullopt;
        QJsonObject command = *query;
        // Some clients wrap the command in $query to add options beside it.
        if (command.value(QStringLiteral("$query")).isObject())
            command = command.value(QStringLiteral("$query")).toObject();
        const bool isHello = command.contains(QStringLiteral("isMaster")) || command.contains(QStringLiteral("ismaster")) ||
                             command.contains(QStringLiteral("hello"));
        QJsonObject answer;
        if (collection.endsWith(QStringLiteral(".$cmd")) && isHello)
            answer = hello(QStringLiteral("isMaster"), connectionId);
        else
            answer = errorReply(CommandError(352, "UnsupportedOpQueryCommand",
                                             QStringLiteral("Unsupported OP_QUERY command: %1. Use OP_MSG.").arg(name)));
        // An OP_REPLY body has 20 bytes of fixed fields before its document, and the order of
        // these appends is the wire layout.
        QByteArray out;
        appendInt32(out, 0);              // response flags
        out.append(QByteArray(8, '\0')); // cursor id
        appendInt32(out, 0);              // starting from
        appendInt32(out, 1);              // documents returned
        out.append(bsonBytes(answer));
        return frame(m_nextRequestId++, requestId, kOpReply, out);
    }

    if (opCode != kOpMsg || bodySize < 5)
        return std::nullopt;
    const quint32 flags = qFromLittleEndian<quint32>(body);
    // An unknown bit among the lower 16 changes how the message must be read, so 0x4 ends the
    // connection. The upper bits are optional: 0x10000 is masked away and passes.
    if (flags & kRequiredFlagBits & ~(kChecksumPresent | kMoreToCome))
        return std::nullopt;
    // The checksum follows the last section and must not be parsed as one.
    const qsizetype end = bodySize - ((flags & kChecksumPresent) ? 4 : 0);
    qsizetype pos = 4;
    std::optional<QJsonObject> command;
    QString name;
    QHash<QString, QJsonArray> sequences;
    bool malformed = false;
    while (pos < end && !malformed) {
        const char kind = body[pos++];
        if (kind == 0) {
            qsizetype used = 0;
            // Exactly one body document is allowed, so a second one makes the message malformed
            // just like an unreadable one.
            if (command || !(command = readDocument(body + pos, end - pos, &used, &name)))
                malformed = true;
            pos += used;
        } else if (kind == 1) {
            if (end - pos < 4) {
                malformed = true;
                break;
            }
            const qint32 size = qFromLittleEndian<qint32>(body + pos);
            // The size counts its own four bytes and at least the zero that ends the identifier,
            // hence the minimum of five.
            if (size < 5 || size > end - pos) {
                malformed = true;
                break;
            }
            const qsizetype sectionEnd = pos + size;
            qsizetype at = pos + 4;
            const void *nul = std::memchr(body + at, '\0', static_cast<size_t>(sectionEnd - at));
            if (!nul) {
                malformed = true;
                break;
            }
            const QString identifier = QString::fromUtf8(body + at, static_cast<const char *>(nul) - (body + at));
            at = static_cast<const char *>(nul) - body + 1;
            // Two sequences with the same identifier are joined into one array.
            QJsonArray &docs = sequences[identifier];
            while (at < sectionEnd) {
                qsizetype used = 0;
                const auto doc = readDocument(body + at, sectionEnd - at, &used, nullptr);
                if (!doc) {
                    malformed = true;
                    break;
                }
                docs.append(*doc);
                // A document that was read has at least five bytes, so the loop always moves on.
                at += used;
            }
            pos = sectionEnd;
        } else {
            return std::nullopt; // an unknown section kind cannot be skipped
        }
    }

    QJsonObject answer;
    // The position check also catches a body too short for its checksum: with five bytes and the
    // checksum flag, end is 1 while pos stays at 4. An empty name means that the command document
    // had no fields.
    if (malformed || !command || pos != end || name.isEmpty()) {
        answer = errorReply(CommandError(22, "InvalidBSON", QStringLiteral("the message holds no valid command")));
    } else {
        // Joins the sequences to the command as array fields, so update finds "updates" in the
        // same place whether it came inline or as a section.
        for (auto it = sequences.cbegin(); it != sequences.cend(); ++it)
            command->insert(it.key(), it.value());
        answer = runCommand(name, *command, connectionId);
    }
    // The command has already run at this point; only its answer is dropped.
    if (flags & kMoreToCome)
        return QByteArray(); // the client waits for no reply
    return reply(answer);
}

QJsonObject MongoWireListener::runCommand(const QString &name, const QJsonObject &command, int connectionId)
{
    // Handshake and housekeeping commands are matched without regard to case, since drivers spell
    // them differently (isMaster, ismaster). For update and find the exact name is required.
    const QString lower = name.toLower();
    try {
        if (lower == QStringLiteral("hello") || lower == QStringLiteral("ismaster"))
            return hello(name, connectionId);
        if (lower == QStringLiteral("ping"))
            return okReply();
        if (lower == QStringLiteral("buildinfo"))
            return okReply({{QStringLiteral("version"), QStringLiteral("5.0.0")},
                            {QStringLiteral("versionArray"),
                             QJsonArray{int32Value(5), int32Value(0), int32Value(0), int32Value(0)}},
                            {QStringLiteral("maxBsonObjectSize"), int32Value(kMaxDocumentBytes)}});
        if (lower == QStringLiteral("endsessions"))
            return okReply();
        // There is never a cursor to kill, because find sends everything in its first batch with
        // cursor id 0.
        if (lower == QStringLiteral("killcursors"))
            return okReply({{QStringLiteral("cursorsKilled"), QJsonArray()}});
        if (name == QStringLiteral("update"))
            return update(command);
        if (name == QStringLiteral("find"))
            return find(command);
        throw CommandError(59, "CommandNotFound", QStringLiteral("no such command: '%1'").arg(name));
    } catch (const CommandError &e) {
        // This handler must stand before the std::exception one, which would also catch
        // CommandError and lose its code.
        return errorReply(e);
    } catch (const std::exception &e) {
        return errorReply(CommandError(1, "InternalError", QString::fromUtf8(e.what())));
    }
}

QJsonObject MongoWireListener::hello(const QString &name, int connectionId) const
{
    // The size limits are the same constants that readDocument and readFrom enforce, so clients
    // learn them before sending.
    QJsonObject reply{{QStringLiteral("helloOk"), true},
                      {QStringLiteral("maxBsonObjectSize"), int32Value(kMaxDocumentBytes)},
                      {QStringLiteral("maxMessageSizeBytes"), int32Value(kMaxMessageBytes)},
                      {QStringLiteral("maxWriteBatchSize"), int32Value(100000)},
                      {QStringLiteral("localTime"), dateValue(QDateTime::currentMSecsSinceEpoch())},
                      {QStringLiteral("connectionId"), int32Value(connectionId)},
                      {QStringLiteral("minWireVersion"), int32Value(0)},
                      {QStringLiteral("maxWireVersion"), int32Value(kMaxWireVersion)},
                      {QStringLiteral("readOnly"), false}};
    // No sessions are offered (no logicalSessionTimeoutMinutes), so drivers send none.
    reply.insert(name == QStringLiteral("hello") ? QStringLiteral("isWritablePrimary") : QStringLiteral("ismaster"), true);
    return okReply(reply);
}

// Runs the statements one after another, each in a transaction of its own, so those that succeeded
// stay stored when a later one fails. Refused statements are listed in writeErrors, and the reply
// itself still says ok.
QJsonObject MongoWireListener::update(const QJsonObject &command)
{
    const QString database = databaseOf(command);
    const QString collection = textField(command, QStringLiteral("update"));
    const QJsonValue updatesValue = command.value(QStringLiteral("updates"));
    if (!updatesValue.isArray())
        throw badValue(QStringLiteral("'updates' must be an array"));
    // A missing "ordered" means true.
    const bool ordered = !command.contains(QStringLiteral("ordered")) || truthy(command.value(QStringLiteral("ordered")));
    const QJsonArray updates = updatesValue.toArray();

    qint64 matched = 0;
    qint64 modified = 0;
    QJsonArray upserted;
    QJsonArray writeErrors;
    for (qsizetype i = 0; i < updates.size(); ++i) {
        try {
            const QJsonObject statement = updates.at(i).toObject();
            const QJsonValue q = statement.value(QStringLiteral("q"));
            const QJsonValue u = statement.value(QStringLiteral("u"));
            // A statement that is no object reads as an empty one, so it is refused here as well.
            if (!q.isObject() || !u.isObject())
                throw failedToParse(QStringLiteral("an update needs the objects 'q' and 'u'"));
            const bool upsert = truthy(statement.value(QStringLiteral("upsert")));
            const bool multi = truthy(statement.value(QStringLiteral("multi")));
            // Counted only once the statement's changes are stored.
            qint64 found = 0;
            qint64 changedCount = 0;
            std::optional<QJsonValue> upsertedId;
            m_db.transaction([&] {
                // The loop runs over a list loaded beforehand, so storing rows inside it does not
                // disturb the walk.
                for (const StoredMongoDocument &stored : loadCollection(m_db, database, collection)) {
                    if (!matches(stored.doc, q.toObject()))
                        continue;
                    ++found;
                    const QJsonObject changed = applyUpdate(stored.doc, u.toObject(), false);
                    // An update that changes nothing is counted as found but not written. Setting
                    // a to 1 on {a: 1} gives n 1 and nModified 0.
                    if (changed != stored.doc) {
                        storeDocument(m_db, database, collection, changed);
                        ++changedCount;
                    }
                    if (!multi)
                        break;
                }
                if (found == 0 && upsert) {
                    QJsonObject seed = seedFromFilter(q.toObject());
                    // The _id of a new document comes from the filter if it fixes one, else from a
                    // replacement that carries it, else it is generated. applyUpdate then sees an
                    // id in the seed and protects it.
                    if (!seed.contains(QStringLiteral("_id")))
                        seed.insert(QStringLiteral("_id"), u.toObject().contains(QStringLiteral("_id"))
                                                               ? u.toObject().value(QStringLiteral("_id"))
                                                               : QJsonValue(newObjectId()));
                    const QJsonObject created = applyUpdate(seed, u.toObject(), true);
                    storeDocument(m_db, database, collection, created);
                    upsertedId = created.value(QStringLiteral("_id"));
                }
            });
            modified += changedCount;
            matched += found;
            if (upsertedId) {
                // With no match and one upsert, found is 0, so the reply says n 1 and nModified 0.
                ++matched; // n counts the upserted document too
                upserted.append(QJsonObject{{QStringLiteral("index"), int32Value(i)}, {QStringLiteral("_id"), *upsertedId}});
            }
        } catch (const CommandError &e) {
            // The index lets the client tell which statement failed. Other exceptions are not
            // caught here and end the whole command in runCommand.
            writeErrors.append(QJsonObject{{QStringLiteral("index"), int32Value(i)},
                                           {QStringLiteral("code"), int32Value(e.code)},
                                           {QStringLiteral("errmsg"), e.message}});
            // An unordered batch goes on with the next statement.
            if (ordered)
                break;
        }
    }
    QJsonObject reply{{QStringLiteral("n"), int32Value(matched)}, {QStringLiteral("nModified"), int32Value(modified)}};
    if (!upserted.isEmpty())
        reply.insert(QStringLiteral("upserted"), upserted);
    if (!writeErrors.isEmpty())
        reply.insert(QStringLiteral("writeErrors"), writeErrors);
    return okReply(reply);
}

QJsonObject MongoWireListener::find(const QJsonObject &command)
{
    const QString database = databaseOf(command);
    const QString collection = textField(command, QStringLiteral("find"));
    const QJsonValue filterValue = command.value(QStringLiteral("filter"));
    if (!filterValue.isUndefined() && !filterValue.isObject())
        throw badValue(QStringLiteral("'filter' must be an object"));
    // A negative limit counts like its positive value, so -5 returns at most five documents. Zero
    // or a missing limit means no limit.
    const qint64 limit = qAbs(static_cast<qint64>(numberOf(command.value(QStringLiteral("limit"))).value_or(0)));
    const qint64 skip = static_cast<qint64>(numberOf(command.value(QStringLiteral("skip"))).value_or(0));
    if (skip < 0)
        throw badValue(QStringLiteral("skip must not be negative"));

    QJsonArray batch;
    qint64 skipped = 0;
    qint64 bytes = 0;
    for (const StoredMongoDocument &stored : loadCollection(m_db, database, collection)) {
        // A missing filter converts to an empty object and so matches every document.
        if (!matches(stored.doc, filterValue.toObject()))
            continue;
        // With skip 2 the counter reads 0 and 1 for the first two matches, which are passed over,
        // and 2 for the third, which is kept.
        if (skipped++ < skip)
            continue;
        // One batch, held under the document limit; the rest is not sent.
        bytes += QJsonDocument(stored.doc).toJson(QJsonDocument::Compact).size();
        // Size is measured on the JSON text, and the document that would cross half the limit is
        // left out. The other half leaves room for the reply around the batch.
        if (bytes > kMaxDocumentBytes / 2)
            break;
        batch.append(stored.doc);
        if (limit > 0 && batch.size() >= limit)
            break;
    }
    // Cursor id 0 tells the client that the result is complete, so it does not ask for another
    // batch.
    return okReply({{QStringLiteral("cursor"),
                     QJsonObject{{QStringLiteral("firstBatch"), batch},
                                 {QStringLiteral("id"), int64Value(0)},
                                 {QStringLiteral("ns"), database + QLatin1Char('.') + collection}}}});
}
