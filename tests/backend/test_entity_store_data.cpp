// The entity look-ups of the stand-in backend, over HTTP.
#include "backend/backend_test_client.h"
#include "support/backend_process.h"

#include <QtTest>

namespace {
const QString kEntities = QStringLiteral("getEntityList/");
const QString kMerged = QStringLiteral("getRetailEntityStoreData/");

// Both ids are percent-encoded, so a space, & or = inside one stays part of its value and cannot
// start another parameter. The encoded bytes are plain ASCII, so fromLatin1 loses nothing.
// ENT-0001 with STR-0002 gives getRetailEntityStoreData/?entityID=ENT-0001&storeID=STR-0002.
QString mergedQuery(const QString &entityID, const QString &storeID)
{
    return kMerged + "?entityID=" + QString::fromLatin1(QUrl::toPercentEncoding(entityID))
        + "&storeID=" + QString::fromLatin1(QUrl::toPercentEncoding(storeID));
}
} // namespace

// One backend process serves all the tests, which share the two header sets that initTestCase
// makes. A test that needs other headers changes a copy, so the shared ones stay valid for
// whichever test runs next.
class TestEntityStoreData : public QObject {
    Q_OBJECT
private:
    // Declared before the client, so at destruction the client goes first and the process after
    // it.
    BackendProcess m_backend;
    std::unique_ptr<BackendTestClient> m_client;
    Headers m_owner; // owner of the demo business, on its first store
    Headers m_other; // owner of the second business

private Q_SLOTS:
    // QtTest runs this before the tests and skips them if a check in it fails, so they can rely on
    // m_client being set. The client must exist before the headers are asked for, since it is what
    // makes them.
    void initTestCase()
    {
        QVERIFY2(m_backend.start(), m_backend.output().constData());
        m_client = std::make_unique<BackendTestClient>(m_backend.baseUrl());
        m_owner = m_client->sessionHeaders(kDemoPhone, kDemoStore);
        m_other = m_client->sessionHeaders(kOtherPhone, kOtherStore);
    }

    void entityListGivesTheRecordWithItsAddress()
    {
        const HttpResult r =
            m_client->postJson(kEntities, {{"entityList", QJsonArray{"ENT-0001"}}, {"cloud", false}}, m_owner);
        QCOMPARE(r.status, 200);
        // A failed QCOMPARE returns from the test, so first() is reached only when the array has
        // an element.
        const QJsonArray list = r.json().array();
        QCOMPARE(list.size(), 1);
        const QJsonObject entity = list.first().toObject();
        QCOMPARE(entity.value("entityID").toString(), QStringLiteral("ENT-0001"));
        QCOMPARE(entity.value("CIN").toString(), QStringLiteral("AAB-4821"));
        QCOMPARE(entity.value("entityName").toString(), QStringLiteral("Trivana Healthcare LLP"));
        QCOMPARE(entity.value("entityType").toString(), QStringLiteral("Partnership"));
        QCOMPARE(entity.value("city").toString(), QStringLiteral("Bengaluru"));
        QCOMPARE(entity.value("pin").toString(), QStringLiteral("560025"));
        QCOMPARE(entity.value("locality").toString(), QStringLiteral("Shanthala Nagar"));
        // The address arrives as separate top-level fields such as city, pin and locality. This
        // check only rules out a nested object; a plain text or a missing address would pass it.
        QVERIFY(!entity.value("address").isObject());
    }

    // Only the entities the user works for, in the order asked, each once; the cloud flag changes nothing.
    void entityListKeepsToTheUsersEntities_data()
    {
        QTest::addColumn<QJsonArray>("wanted");
        QTest::addColumn<bool>("cloud");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("own") << QJsonArray{"ENT-0001"} << true << QStringList{"ENT-0001"};
        QTest::newRow("another business's") << QJsonArray{"ENT-0002"} << false << QStringList{};
        // ENT-0002 belongs to the other business and drops out. " ENT-0001 " is trimmed to the id
        // already found, so three wanted ids give one record.
        QTest::newRow("mixed, twice") << QJsonArray{"ENT-0002", "ENT-0001", " ENT-0001 "} << false
                                      << QStringList{"ENT-0001"};
        QTest::newRow("unknown") << QJsonArray{"ENT-9999"} << false << QStringList{};
        QTest::newRow("empty list") << QJsonArray{} << false << QStringList{};
        // The quoted text has to be taken as one id that matches nothing: the reply is 200 with an
        // empty list, neither an error nor every entity.
        QTest::newRow("injection-like") << QJsonArray{"ENT-0001' OR '1'='1"} << false << QStringList{};
    }
    void entityListKeepsToTheUsersEntities()
    {
        QFETCH(QJsonArray, wanted);
        QFETCH(bool, cloud);
        QFETCH(QStringList, found);
        const HttpResult r = m_client->postJson(kEntities, {{"entityList", wanted}, {"cloud", cloud}}, m_owner);
        QCOMPARE(r.status, 200);
        QStringList ids;
        for (const QJsonValue &v : r.json().array())
            ids << v.toObject().value("entityID").toString();
        // Comparing whole lists checks order and repeats as well as membership.
        QCOMPARE(ids, found);
    }

    void entityListRefusesMalformedBodies_data()
    {
        // The bodies are raw bytes, because the last row is not JSON at all and could not be built
        // as a QJsonObject.
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("no list") << QByteArray(R"({"cloud":false})");
        QTest::newRow("list of objects") << QByteArray(R"({"entityList":[{}],"cloud":false})");
        QTest::newRow("cloud as text") << QByteArray(R"({"entityList":["ENT-0001"],"cloud":"no"})");
        QTest::newRow("not JSON") << QByteArray("entityList=ENT-0001");
    }
    void entityListRefusesMalformedBodies()
    {
        QFETCH(QByteArray, body);
        QCOMPARE(m_client->postText(kEntities, body, m_owner).status, 400);
    }

    void mergedRecordHoldsEntityAndStore()
    {
        const HttpResult r = m_client->get(mergedQuery("ENT-0001", "STR-0002"), m_owner);
        QCOMPARE(r.status, 200);
        const QJsonObject record = r.object();
        QCOMPARE(record.value("entityID").toString(), QStringLiteral("ENT-0001"));
        QCOMPARE(record.value("storeID").toString(), QStringLiteral("STR-0002"));
        QCOMPARE(record.value("entityName").toString(), QStringLiteral("Trivana Healthcare LLP"));
        QCOMPARE(record.value("entityType").toString(), QStringLiteral("Partnership"));
        QCOMPARE(record.value("storeBranch").toString(), QStringLiteral("Koramangala"));
        QCOMPARE(record.value("pan").toString(), QStringLiteral("EHEFH4164F"));
        // The store's own address text wins over the entity's parts.
        QVERIFY(record.value("address").toString().contains(QStringLiteral("Koramangala")));
        QVERIFY(record.value("termsAndConditions").isArray());
        // toInt gives 0 for a missing field or a text, so 2 also shows that the count is sent as a
        // number.
        QCOMPARE(record.value("totalStoresCount").toInt(), 2);
    }

    void mergedRecordRefusals_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("status");
        // Written by hand because mergedQuery puts in both parameters whatever it is given.
        QTest::newRow("no entity") << QString(kMerged + "?storeID=STR-0001") << 400;
        QTest::newRow("no store") << QString(kMerged + "?entityID=ENT-0001") << 400;
        // The user's right to the store decides before the pairing does. STR-0101 does belong to
        // ENT-0002 but is not this owner's, hence 403, and the unknown STR-9999 gets the same 403.
        // STR-0001 passes that step and then fails to match ENT-0002, hence 404.
        QTest::newRow("another business's store") << mergedQuery("ENT-0002", "STR-0101") << 403;
        QTest::newRow("store of another entity") << mergedQuery("ENT-0002", "STR-0001") << 404;
        QTest::newRow("unknown store") << mergedQuery("ENT-0001", "STR-9999") << 403;
    }
    void mergedRecordRefusals()
    {
        QFETCH(QString, query);
        QFETCH(int, status);
        QCOMPARE(m_client->get(query, m_owner).status, status);
    }

    // Both need a session on one of the user's stores.
    void bothNeedASession()
    {
        const Headers noCookie{{"storeID", kDemoStore.toUtf8()}};
        verifyRefused(m_client->postJson(kEntities, {{"entityList", QJsonArray{"ENT-0001"}}, {"cloud", false}}, noCookie));
        verifyRefused(m_client->get(mergedQuery("ENT-0001", kDemoStore), noCookie));
        Headers wrongStore = m_other;
        // Keeps the second owner's session but names the first business's store. This relies on
        // sessionHeaders putting the storeID header second; if that order changes, the line
        // overwrites another header and the test no longer covers this case.
        wrongStore[1].second = kDemoStore.toUtf8();
        verifyRefused(m_client->postJson(kEntities, {{"entityList", QJsonArray{"ENT-0001"}}, {"cloud", false}},
                                         wrongStore));
        verifyRefused(m_client->get(mergedQuery("ENT-0001", kDemoStore), wrongStore));
        // The other business sees its own entity.
        const HttpResult own =
            m_client->postJson(kEntities, {{"entityList", QJsonArray{"ENT-0002"}}, {"cloud", true}}, m_other);
        QCOMPARE(own.json().array().first().toObject().value("entityName").toString(),
                 QStringLiteral("Kesarbay Health Mart"));
    }
};

QTEST_GUILESS_MAIN(TestEntityStoreData)
#include "test_entity_store_data.moc"
