// The backend's MongoDB wire-protocol listener in-process: messages built by hand with
// libbson, so every byte the listener reads is the test's choice.
#include "database.h"
#include "mongo_wire_listener.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>
#include <bson/bson.h>

namespace {

// The opcode at byte 12 of the header tells how the rest is laid out. A message built by opQuery
// is answered as kOpReply, one built by opMsg as kOpMsg.
constexpr qint32 kOpReply = 1;
constexpr qint32 kOpQuery = 2004;
constexpr qint32 kOpMsg = 2013;

// A document from extended JSON, keys in the order written.
QByteArray bsonOf(const QByteArray &json)
{
    bson_error_t error{};
    bson_t *doc = bson_new_from_json(reinterpret_cast<const uint8_t *>(json.constData()), json.size(), &error);
    // A typo in a test's JSON aborts the whole run here, so callers need not check for an empty
    // result.
    if (!doc)
        qFatal("bad test document: %s", error.message);
    // Copies the bytes, because bson_destroy frees the buffer they lie in.
    QByteArray bytes(reinterpret_cast<const char *>(bson_get_data(doc)), static_cast<qsizetype>(doc->len));
    bson_destroy(doc);
    return bytes;
}

// The wire format is little-endian whatever the host's byte order.
QByteArray int32Bytes(qint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    return QByteArray(bytes, 4);
}

// Puts the 16-byte header in front: total length, request id, the id being answered (0 in a
// request) and opcode. The length counts the header too, so a body of 5 bytes gives 21.
QByteArray framed(qint32 requestId, qint32 opCode, const QByteArray &body)
{
    return int32Bytes(static_cast<qint32>(16 + body.size())) + int32Bytes(requestId) + int32Bytes(0) +
           int32Bytes(opCode) + body;
}

// Documents sent beside the command instead of inside it. The identifier names the command field
// they stand for, such as "updates".
struct Sequence {
    QByteArray identifier;
    QList<QByteArray> documents;
};

// Lays out the flag word, a section of kind 0 with the command document, one section of kind 1 for
// each sequence and, if flag bit 0 is set, four checksum bytes. The flags are written as given, so
// a test can set bits the listener must refuse.
QByteArray opMsg(qint32 requestId, const QByteArray &command, const QList<Sequence> &sequences = {}, quint32 flags = 0)
{
    QByteArray body = int32Bytes(static_cast<qint32>(flags)) + QByteArray(1, '\0') + command;
    for (const Sequence &s : sequences) {
        QByteArray section = s.identifier + QByteArray(1, '\0');
        for (const QByteArray &doc : s.documents)
            section += doc;
        // The section's size counts its own four bytes but not the kind byte before it. "updates"
        // with its terminator is 8 bytes; with a 30-byte document the size is 4 + 38 = 42.
        body += QByteArray(1, '\1') + int32Bytes(static_cast<qint32>(4 + section.size())) + section;
    }
    if (flags & 1u)
        body += int32Bytes(0); // checksum, not checked
    return framed(requestId, kOpMsg, body);
}

// The old request form: flags, the zero-terminated collection name, the number to skip (0), the
// number to return (-1, a single document) and the query.
QByteArray opQuery(qint32 requestId, const QByteArray &collection, const QByteArray &query)
{
    return framed(requestId, kOpQuery,
                  int32Bytes(0) + collection + QByteArray(1, '\0') + int32Bytes(0) + int32Bytes(-1) + query);
}

// Reads one document in place; bson_init_static copies nothing, so data must stay alive until the
// JSON is made. A length beyond the available bytes gives an empty object, which then fails the
// caller's comparisons.
QJsonObject jsonOf(const char *data, qsizetype available)
{
    bson_t doc;
    const qint32 length = qFromLittleEndian<qint32>(data);
    if (length > available || !bson_init_static(&doc, reinterpret_cast<const uint8_t *>(data), static_cast<size_t>(length)))
        return {};
    size_t size = 0;
    char *json = bson_as_relaxed_extended_json(&doc, &size);
    const QJsonObject object = QJsonDocument::fromJson(QByteArray(json, static_cast<qsizetype>(size))).object();
    bson_free(json);
    return object;
}

// The document of an OP_MSG or OP_REPLY answer to requestId; empty when it is neither.
QJsonObject answerTo(qint32 requestId, const QByteArray &reply)
{
    // 21 bytes are the header (16), the flag word (4) and the kind byte (1) that precede an OP_MSG
    // document. Byte 8 holds the id of the request being answered.
    if (reply.size() < 21 || qFromLittleEndian<qint32>(reply.constData()) != reply.size() ||
        qFromLittleEndian<qint32>(reply.constData() + 8) != requestId)
        return {};
    const qint32 opCode = qFromLittleEndian<qint32>(reply.constData() + 12);
    if (opCode == kOpMsg && reply.at(20) == '\0')
        return jsonOf(reply.constData() + 21, reply.size() - 21);
    // In an OP_REPLY the header is followed by flags (4), cursor id (8), starting position (4) and
    // document count (4), so the count stands at byte 32 and the document begins at 36.
    if (opCode == kOpReply && reply.size() >= 36 && qFromLittleEndian<qint32>(reply.constData() + 32) == 1)
        return jsonOf(reply.constData() + 36, reply.size() - 36);
    return {};
}

QByteArray command(const QByteArray &json)
{
    return bsonOf(json);
}

} // namespace

// Feeds hand-built messages to a MongoWireListener and reads its answers back as JSON. Most tests
// go through runCommand, which frames a command, hands it to handleMessage and decodes the reply;
// upsertStatus and findStatus build on it for the one collection most tests use. handleMessage has
// three outcomes that the tests tell apart: no value means the connection must close, an empty
// array means nothing is sent, and anything else is the reply. Only overTheSocket sends its
// messages through TCP. init and cleanup give every test, and every data row, a new database
// object and listener.
class TestMongoWire : public QObject {
    Q_OBJECT

private:
    // Lives as long as the test object, so the tests reopen the same database file one after
    // another.
    QTemporaryDir m_dir;
    std::unique_ptr<Database> m_db;
    // Works on *m_db, so it is declared after it and must be reset before it.
    std::unique_ptr<MongoWireListener> m_listener;
    // Raised before each use, so a reply is matched to its own request and not to an earlier one.
    qint32 m_requestId = 100;

    // Takes the request id back out of the message at byte 4, so it also serves messages that a
    // test has altered. A closed connection becomes an object with only "closed" in it, which
    // cannot be mistaken for a reply with an "ok" or "code" field.
    QJsonObject run(const QByteArray &message)
    {
        const qint32 id = qFromLittleEndian<qint32>(message.constData() + 4);
        const auto reply = m_listener->handleMessage(message, 1);
        if (!reply)
            return {{QStringLiteral("closed"), true}};
        return answerTo(id, *reply);
    }

    QJsonObject runCommand(const QByteArray &json, const QList<Sequence> &sequences = {})
    {
        return run(opMsg(++m_requestId, command(json), sequences));
    }

    // Sends one update statement as a document sequence, so the command itself has no "updates"
    // field. Both arguments are spliced in as JSON text and must be complete objects.
    QJsonObject upsertStatus(const QByteArray &selector, const QByteArray &set)
    {
        return runCommand(R"({"update": "app_store_details", "ordered": true, "$db": "brivana_offline_db"})",
                          {{"updates", {bsonOf(R"({"q": )" + selector + R"(, "u": {"$set": )" + set +
                                               R"(}, "upsert": true, "multi": false})")}}});
    }

    // An error reply has no cursor and therefore also gives an empty array. A test that expects no
    // match cannot tell the two apart by this result alone.
    QJsonArray findStatus(const QByteArray &filter)
    {
        const QJsonObject reply = runCommand(R"({"find": "app_store_details", "filter": )" + filter +
                                             R"(, "$db": "brivana_offline_db"})");
        return reply.value(QStringLiteral("cursor")).toObject().value(QStringLiteral("firstBatch")).toArray();
    }

private Q_SLOTS:
    void init()
    {
        m_db = std::make_unique<Database>();
        m_db->open(m_dir.filePath(QStringLiteral("backend.sqlite3")));
        // The file still holds the documents of the test before. The table goes before the
        // listener is built, so the listener starts without any.
        m_db->exec(QStringLiteral("DROP TABLE IF EXISTS mongo_documents"));
        m_listener = std::make_unique<MongoWireListener>(*m_db);
        // Port 0 lets the system choose a free one; listen returns the port, or 0 on failure.
        QVERIFY(m_listener->listen(QHostAddress::LocalHost, 0) != 0);
    }

    void cleanup()
    {
        // The listener goes first because it was built on the database.
        m_listener.reset();
        m_db.reset();
    }

    // Drivers open a connection with this old form, before they know whether the server speaks
    // OP_MSG. The two queries cover the bare command and the one wrapped in "$query", and both
    // spellings of its name.
    void legacyHelloOverOpQuery()
    {
        for (const QByteArray &query :
             {QByteArray(R"({"isMaster": 1, "helloOk": true, "client": {"driver": {"name": "mongoc"}}})"),
              QByteArray(R"({"$query": {"ismaster": 1}, "$readPreference": {"mode": "primary"}})")}) {
            const qint32 id = ++m_requestId;
            // The second argument is the connection's number; 7 must come back below as
            // connectionId.
            const auto reply = m_listener->handleMessage(opQuery(id, "admin.$cmd", bsonOf(query)), 7);
            QVERIFY(reply.has_value());
            QCOMPARE(qFromLittleEndian<qint32>(reply->constData() + 12), kOpReply);
            const QJsonObject hello = answerTo(id, *reply);
            QCOMPARE(hello.value(QStringLiteral("ismaster")).toBool(), true);
            QCOMPARE(hello.value(QStringLiteral("helloOk")).toBool(), true);
            QVERIFY(hello.value(QStringLiteral("maxWireVersion")).toInt() >= 6); // OP_MSG from then on
            QCOMPARE(hello.value(QStringLiteral("connectionId")).toInt(), 7);
            QCOMPARE(hello.value(QStringLiteral("ok")).toDouble(), 1.0);
            // Drivers take this field as a sign that the server supports sessions, so its absence
            // keeps them from using any.
            QVERIFY(!hello.contains(QStringLiteral("logicalSessionTimeoutMinutes")));
        }
        // Anything else over OP_QUERY is refused, answered in the old form.
        const QJsonObject refused = run(opQuery(++m_requestId, "brivana_offline_db.$cmd", bsonOf(R"({"find": "x"})")));
        QCOMPARE(refused.value(QStringLiteral("ok")).toDouble(), 0.0);
        QCOMPARE(refused.value(QStringLiteral("code")).toInt(), 352);
    }

    // Each row gives a command, the "ok" it must return and one reply field to compare. An empty
    // key, as for ping, leaves only "ok" to check. Refused commands are still answered, with ok 0
    // and a codeName.
    void commands_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<double>("ok");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::newRow("hello") << QByteArray(R"({"hello": 1, "$db": "admin"})") << 1.0
                               << QStringLiteral("isWritablePrimary") << QJsonValue(true);
        // The old command name is answered with the old field, where hello is answered with
        // isWritablePrimary.
        QTest::newRow("isMaster") << QByteArray(R"({"isMaster": 1, "$db": "admin"})") << 1.0
                                  << QStringLiteral("ismaster") << QJsonValue(true);
        QTest::newRow("ping") << QByteArray(R"({"ping": 1, "$db": "brivana_offline_db"})") << 1.0 << QString()
                              << QJsonValue();
        QTest::newRow("buildInfo") << QByteArray(R"({"buildInfo": 1, "$db": "admin"})") << 1.0
                                   << QStringLiteral("version") << QJsonValue(QStringLiteral("5.0.0"));
        QTest::newRow("unknown") << QByteArray(R"({"dropDatabase": 1, "$db": "brivana_offline_db"})") << 0.0
                                 << QStringLiteral("codeName") << QJsonValue(QStringLiteral("CommandNotFound"));
        // A number stands where the collection name must be a text.
        QTest::newRow("find without a collection")
            << QByteArray(R"({"find": 5, "$db": "brivana_offline_db"})") << 0.0 << QStringLiteral("codeName")
            << QJsonValue(QStringLiteral("BadValue"));
        QTest::newRow("update without updates")
            << QByteArray(R"({"update": "app_store_details", "$db": "brivana_offline_db"})") << 0.0
            << QStringLiteral("codeName") << QJsonValue(QStringLiteral("BadValue"));
    }

    void commands()
    {
        QFETCH(QByteArray, json);
        QFETCH(double, ok);
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        const QJsonObject reply = runCommand(json);
        QCOMPARE(reply.value(QStringLiteral("ok")).toDouble(), ok);
        if (!key.isEmpty())
            QCOMPARE(reply.value(key), value);
    }

    void upsertThenUpdateKeepsOneDocument()
    {
        const QByteArray selector = R"({"storeID": "STR-1", "uuid": "M-1"})";
        QJsonObject reply = upsertStatus(selector, R"({"migrationStatus": "STARTED", "posID": "POS-1"})");
        QCOMPARE(reply.value(QStringLiteral("ok")).toDouble(), 1.0);
        QCOMPARE(reply.value(QStringLiteral("n")).toInt(), 1);
        // An inserted document counts in n but not in nModified; it is reported under "upserted"
        // instead.
        QCOMPARE(reply.value(QStringLiteral("nModified")).toInt(), 0);
        const QJsonArray upserted = reply.value(QStringLiteral("upserted")).toArray();
        QCOMPARE(upserted.size(), 1);
        // Neither the selector nor $set gives an _id, so the listener has to make one. It is kept
        // to show below that the later writes hit the same document.
        const QJsonValue id = upserted.first().toObject().value(QStringLiteral("_id"));
        QVERIFY(id.toObject().contains(QStringLiteral("$oid")));

        // The later write, with the updates inside the command rather than as a sequence.
        reply = runCommand(R"({"update": "app_store_details", "updates": [{"q": {"storeID": "STR-1", "uuid": "M-1"},
                              "u": {"$set": {"migrationStatus": "COMPLETED", "entityID": "E-1"}}, "upsert": true}],
                              "$db": "brivana_offline_db"})");
        QCOMPARE(reply.value(QStringLiteral("n")).toInt(), 1);
        QCOMPARE(reply.value(QStringLiteral("nModified")).toInt(), 1);
        // "upserted" appears only when a document was inserted, so its absence shows that the
        // selector found the first one.
        QVERIFY(!reply.contains(QStringLiteral("upserted")));
        // The same again changes nothing.
        reply = upsertStatus(selector, R"({"migrationStatus": "COMPLETED"})");
        // The document matches but already holds this value, so it does not count as modified.
        QCOMPARE(reply.value(QStringLiteral("nModified")).toInt(), 0);
        // A second document of the same store, for the filters below to tell from the first.
        upsertStatus(R"({"storeID": "STR-1", "uuid": "M-2"})", R"({"migrationStatus": "STARTED"})");

        QJsonArray found = findStatus(selector);
        QCOMPARE(found.size(), 1);
        const QJsonObject doc = found.first().toObject();
        QCOMPARE(doc.value(QStringLiteral("_id")), id);
        // storeID and uuid were never in a $set; they came into the document from the selector of
        // the upsert.
        QCOMPARE(doc.value(QStringLiteral("storeID")).toString(), QStringLiteral("STR-1"));
        QCOMPARE(doc.value(QStringLiteral("uuid")).toString(), QStringLiteral("M-1"));
        QCOMPARE(doc.value(QStringLiteral("migrationStatus")).toString(), QStringLiteral("COMPLETED"));
        // Written by the first update and not named in the later ones: $set leaves other fields
        // alone.
        QCOMPARE(doc.value(QStringLiteral("posID")).toString(), QStringLiteral("POS-1"));
        QCOMPARE(doc.value(QStringLiteral("entityID")).toString(), QStringLiteral("E-1"));

        QCOMPARE(findStatus(R"({"storeID": "STR-1"})").size(), 2);
        // M-9 does not exist, so the list matches M-2 alone.
        QCOMPARE(findStatus(R"({"uuid": {"$in": ["M-2", "M-9"]}})").size(), 1);
        // Only M-1 was given an entityID, which leaves M-2.
        QCOMPARE(findStatus(R"({"entityID": {"$exists": false}})").size(), 1);
        QCOMPARE(findStatus(R"({"storeID": "STR-2"})").size(), 0);
        // The empty filter matches both documents, so a single result comes from the limit.
        const QJsonObject limited = runCommand(R"({"find": "app_store_details", "filter": {}, "limit": 1,
                                                  "$db": "brivana_offline_db"})");
        QCOMPARE(limited.value(QStringLiteral("cursor")).toObject().value(QStringLiteral("firstBatch")).toArray().size(), 1);
        // Another database or collection sees none of them.
        const QJsonObject elsewhere = runCommand(R"({"find": "app_store_details", "filter": {}, "$db": "other"})");
        QCOMPARE(elsewhere.value(QStringLiteral("cursor")).toObject().value(QStringLiteral("firstBatch")).toArray().size(), 0);
    }

    // Each row is the "u" of a statement that must be refused, with the code expected in its write
    // error. The rows range from a wrong operator or a wrong mix to wrong field names and paths.
    void refusedUpdatesChangeNothing_data()
    {
        QTest::addColumn<QByteArray>("u");
        QTest::addColumn<int>("code");
        QTest::newRow("unknown modifier") << QByteArray(R"({"$inc": {"count": 1}})") << 9;
        QTest::newRow("operators and fields") << QByteArray(R"({"$set": {"a": "1"}, "b": "2"})") << 9;
        QTest::newRow("$set of no document") << QByteArray(R"({"$set": "a"})") << 9;
        QTest::newRow("dollar field") << QByteArray(R"({"$set": {"$where": "1"}})") << 52;
        QTest::newRow("empty path") << QByteArray(R"({"$set": {"": "1"}})") << 56;
        // The document already has the _id made at its insertion, so this would change it.
        QTest::newRow("another _id") << QByteArray(R"({"$set": {"_id": "mine"}})") << 66;
        // migrationStatus holds the text "STARTED", so the path has no object to step into.
        QTest::newRow("through a text") << QByteArray(R"({"$set": {"migrationStatus.step": "2"}})") << 28;
    }

    void refusedUpdatesChangeNothing()
    {
        QFETCH(QByteArray, u);
        QFETCH(int, code);
        // The refused statement needs a document to match. With an empty table it would be tried
        // as an insert, or do nothing without upsert.
        upsertStatus(R"({"storeID": "STR-1", "uuid": "M-1"})", R"({"migrationStatus": "STARTED"})");
        const QJsonArray before = findStatus("{}");

        // Ordered: the refused statement stops the ones after it.
        const QJsonObject reply = runCommand(
            R"({"update": "app_store_details", "ordered": true, "$db": "brivana_offline_db"})",
            {{"updates",
              {bsonOf(R"({"q": {"storeID": "STR-1"}, "u": )" + u + R"(, "upsert": true})"),
               bsonOf(R"({"q": {"storeID": "STR-9"}, "u": {"$set": {"a": "1"}}, "upsert": true})")}}});
        // The command as a whole succeeds; the failure of a single statement is reported in
        // writeErrors.
        QCOMPARE(reply.value(QStringLiteral("ok")).toDouble(), 1.0);
        const QJsonArray errors = reply.value(QStringLiteral("writeErrors")).toArray();
        QCOMPARE(errors.size(), 1);
        // The index is the statement's place in "updates", here the first of two.
        QCOMPARE(errors.first().toObject().value(QStringLiteral("index")).toInt(), 0);
        QCOMPARE(errors.first().toObject().value(QStringLiteral("code")).toInt(), code);
        // Covers two things at once: the matched document is untouched, and the STR-9 statement
        // after it inserted nothing.
        QCOMPARE(findStatus("{}"), before);

        // Unordered: the next statement still runs.
        const QJsonObject unordered = runCommand(
            R"({"update": "app_store_details", "ordered": false, "$db": "brivana_offline_db"})",
            {{"updates",
              {bsonOf(R"({"q": {"storeID": "STR-1"}, "u": )" + u + R"(})"),
               bsonOf(R"({"q": {"storeID": "STR-9"}, "u": {"$set": {"a": "1"}}, "upsert": true})")}}});
        QCOMPARE(unordered.value(QStringLiteral("writeErrors")).toArray().size(), 1);
        // The same second statement as before, but now it has run although the first one failed.
        QCOMPARE(findStatus(R"({"storeID": "STR-9"})").size(), 1);
    }

    void replacementAndSetOnInsert()
    {
        // Nothing matches yet, so this inserts, and both $set and $setOnInsert take effect.
        runCommand(R"({"update": "app_store_details", "updates": [{"q": {"storeID": "S", "uuid": "U"},
                      "u": {"$set": {"a": "1"}, "$setOnInsert": {"created": "yes"}}, "upsert": true}],
                      "$db": "d"})");
        // Now a document matches, so $setOnInsert is passed over: "a" becomes "2" and "created"
        // stays "yes".
        runCommand(R"({"update": "app_store_details", "updates": [{"q": {"storeID": "S"},
                      "u": {"$set": {"a": "2"}, "$setOnInsert": {"created": "again"}}, "upsert": true}], "$db": "d"})");
        QJsonObject found = runCommand(R"({"find": "app_store_details", "filter": {"uuid": "U"}, "$db": "d"})");
        QJsonObject doc = found.value(QStringLiteral("cursor")).toObject().value(QStringLiteral("firstBatch"))
                              .toArray().first().toObject();
        QCOMPARE(doc.value(QStringLiteral("a")).toString(), QStringLiteral("2"));
        QCOMPARE(doc.value(QStringLiteral("created")).toString(), QStringLiteral("yes"));
        const QJsonValue id = doc.value(QStringLiteral("_id"));

        // A whole-document replacement keeps the _id and drops the rest.
        runCommand(R"({"update": "app_store_details", "updates": [{"q": {"uuid": "U"}, "u": {"storeID": "S", "b": 5}}],
                      "$db": "d"})");
        // Has to search by "b", since the replacement removed the uuid used before.
        found = runCommand(R"({"find": "app_store_details", "filter": {"b": 5.0}, "$db": "d"})");
        const QJsonArray batch = found.value(QStringLiteral("cursor")).toObject().value(QStringLiteral("firstBatch")).toArray();
        QCOMPARE(batch.size(), 1); // 5 and 5.0 are the same number
        doc = batch.first().toObject();
        QCOMPARE(doc.value(QStringLiteral("_id")), id);
        QVERIFY(!doc.contains(QStringLiteral("a")));
        QVERIFY(!doc.contains(QStringLiteral("uuid")));
    }

    // Separates two kinds of fault. If the frame itself cannot be relied on, handleMessage returns
    // no value; if the frame holds but its content is wrong, the sender gets an error reply. The
    // faults are made by overwriting bytes of one good message at fixed offsets.
    void malformedMessages()
    {
        const QByteArray good = opMsg(1, command(R"({"ping": 1, "$db": "admin"})"));
        // Framing faults close the connection.
        QByteArray wrongLength = good;
        // The length field now claims four bytes more than the message has.
        qToLittleEndian<qint32>(static_cast<qint32>(good.size() + 4), wrongLength.data());
        QVERIFY(!m_listener->handleMessage(wrongLength, 1).has_value());
        QByteArray unknownOpCode = good;
        qToLittleEndian<qint32>(2010, unknownOpCode.data() + 12);
        QVERIFY(!m_listener->handleMessage(unknownOpCode, 1).has_value());
        QByteArray unknownSection = good;
        // Byte 20, after the header and the flag word, is the kind of the first section; only 0
        // and 1 are used by opMsg.
        unknownSection[20] = '\2';
        QVERIFY(!m_listener->handleMessage(unknownSection, 1).has_value());
        QByteArray requiredFlag = good;
        // The lower 16 flag bits are required ones: a receiver that does not know a set bit among
        // them must refuse the message.
        qToLittleEndian<quint32>(1u << 4, requiredFlag.data() + 16);
        QVERIFY(!m_listener->handleMessage(requiredFlag, 1).has_value());
        // Eight bytes are too few for even the 16-byte header.
        QVERIFY(!m_listener->handleMessage(QByteArray(8, '\0'), 1).has_value());

        // A body that is no document is answered with an error.
        QByteArray badDocument = good;
        // Byte 21 starts the command document with its own length. The frame's length stays right,
        // so the request id is still readable and an answer can be sent.
        qToLittleEndian<qint32>(1000, badDocument.data() + 21); // longer than the message
        QCOMPARE(run(badDocument).value(QStringLiteral("code")).toInt(), 22);
        QByteArray badUtf8 = opMsg(2, command(R"({"ping": "x"})"));
        // The last three bytes are the text's "x", its terminator and the document's terminator.
        // This replaces the "x" with 0xff, a byte that never occurs in UTF-8.
        badUtf8[badUtf8.size() - 3] = '\xff';
        QCOMPARE(run(badUtf8).value(QStringLiteral("code")).toInt(), 22);
        // Two sections of kind 0, where a message may have just one command document.
        const QByteArray twoBodies = framed(3, kOpMsg, int32Bytes(0) + QByteArray(1, '\0') + command(R"({"ping": 1})") +
                                                           QByteArray(1, '\0') + command(R"({"ping": 1})"));
        QCOMPARE(run(twoBodies).value(QStringLiteral("code")).toInt(), 22);

        // A checksum is skipped; moreToCome runs the command and answers nothing.
        QCOMPARE(run(opMsg(4, command(R"({"ping": 1})"), {}, 1u)).value(QStringLiteral("ok")).toDouble(), 1.0);
        const auto silent = m_listener->handleMessage(
            opMsg(5, command(R"({"update": "c", "updates": [{"q": {"k": "v"}, "u": {"$set": {"x": "1"}}, "upsert": true}],
                                "$db": "d"})"),
                  {}, 2u),
            1);
        // An empty value, unlike no value, keeps the connection open while sending nothing.
        QVERIFY(silent.has_value() && silent->isEmpty());
        // With no answer to look at, finding the document is the proof that the update ran.
        QCOMPARE(runCommand(R"({"find": "c", "filter": {"k": "v"}, "$db": "d"})")
                     .value(QStringLiteral("cursor")).toObject().value(QStringLiteral("firstBatch")).toArray().size(),
                 1);
    }

    void overTheSocket()
    {
        // init does not keep its port, so listen is called again to get one to connect to.
        const quint16 port = m_listener->listen(QHostAddress::LocalHost, 0);
        QVERIFY(port != 0);
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(socket.waitForConnected(5000));

        // Two messages, the first split mid-header: two answers, in order.
        const QByteArray both = opMsg(11, command(R"({"ping": 1, "$db": "admin"})")) +
                                opMsg(12, command(R"({"hello": 1, "$db": "admin"})"));
        // Three bytes are not even the whole length field, so the listener has to hold them until
        // more arrive.
        socket.write(both.left(3));
        socket.flush();
        // Runs the event loop, so the three bytes can arrive on their own before the rest is
        // written.
        QTest::qWait(50);
        socket.write(both.mid(3));
        QByteArray received;
        QList<QJsonObject> answers;
        QElapsedTimer timer;
        timer.start();
        // The time limit ends the loop if an answer never comes; the size check after it then
        // fails.
        while (answers.size() < 2 && timer.elapsed() < 5000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            received += socket.readAll();
            // Cuts whole messages off the front, since TCP may deliver both answers together or
            // one in pieces. The length can be read only once four bytes are there.
            while (received.size() >= 4 && received.size() >= qFromLittleEndian<qint32>(received.constData())) {
                const qint32 length = qFromLittleEndian<qint32>(received.constData());
                // The first answer must belong to request 11 and the second to 12. In the wrong
                // order answerTo gives empty objects, and the checks below fail.
                answers << answerTo(11 + static_cast<qint32>(answers.size()), received.left(length));
                received.remove(0, length);
            }
        }
        QCOMPARE(answers.size(), 2);
        QCOMPARE(answers.at(0).value(QStringLiteral("ok")).toDouble(), 1.0);
        QCOMPARE(answers.at(1).value(QStringLiteral("isWritablePrimary")).toBool(), true);

        // A length that cannot be a message ends the connection; the listener serves on.
        socket.write(int32Bytes(10) + QByteArray(6, '\0'));
        QTRY_VERIFY_WITH_TIMEOUT(socket.state() == QAbstractSocket::UnconnectedState, 5000);
        QTcpSocket next;
        next.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(next.waitForConnected(5000));
        next.write(opMsg(13, command(R"({"ping": 1})")));
        QTRY_VERIFY_WITH_TIMEOUT(next.bytesAvailable() > 0, 5000);
    }

    void documentsStayInTheFile()
    {
        upsertStatus(R"({"storeID": "STR-1", "uuid": "M-1"})", R"({"migrationStatus": "STARTED"})");
        const QString path = m_db->path();
        // The listener must be gone before the database it works on is closed.
        m_listener.reset();
        m_db->close();

        m_db->open(path);
        // Reads the table directly, past the listener, and so fixes how it is stored: database and
        // collection in columns of their own, the document as JSON in doc.
        const auto rows = m_db->select(QStringLiteral("SELECT db, collection, json_extract(doc, '$.migrationStatus') AS status "
                                                      "FROM mongo_documents"));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().value(QStringLiteral("db")).toString(), QStringLiteral("brivana_offline_db"));
        QCOMPARE(rows.first().value(QStringLiteral("collection")).toString(), QStringLiteral("app_store_details"));
        QCOMPARE(rows.first().value(QStringLiteral("status")).toString(), QStringLiteral("STARTED"));
        // A new listener on a filled table must keep the rows; the search below finds the document
        // written through the old one.
        m_listener = std::make_unique<MongoWireListener>(*m_db);
        QVERIFY(m_listener->listen(QHostAddress::LocalHost, 0) != 0);
        QCOMPARE(findStatus(R"({"uuid": "M-1"})").size(), 1);
    }
};

QTEST_MAIN(TestMongoWire)
#include "test_mongo_wire.moc"
