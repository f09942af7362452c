// The stand-in's item search of the bill rows (name, salt, barcode) and the
// stock of several SKUs in one request.
#include "backend/backend_test_client.h"
#include "support/backend_process.h"
#include "support/seed_files.h"

#include <QFile>
#include <QJsonArray>
#include <QSet>
#include <QtTest>

namespace {

const QString kSearch = QStringLiteral("searchProductForSales/");
const QString kSalt = QStringLiteral("searchProductsBySaltComposition/");
const QString kMultiple = QStringLiteral("getInventoryDetailsBySKUIdMultiple/");

QJsonObject seedSku(const QString &skuID)
{
    // Reads the seed file and not the backend, so the expected values do not depend on the replies
    // under test. An unknown ID gives an empty object.
    for (const QJsonValue &value : seedFile("skus.json"))
        if (value.toObject().value("skuID").toString() == skuID)
            return value.toObject();
    return {};
}

QJsonObject seedSkuOfType(const QString &type)
{
    // The first match in file order wins. An empty object means that no seeded SKU has the type,
    // which theScheduleFollowsTheType checks before it searches.
    for (const QJsonValue &value : seedFile("skus.json"))
        if (value.toObject().value("type").toArray().contains(type))
            return value.toObject();
    return {};
}

// Sellable packs and loose units of a SKU in a store, the placeholder batch aside.
QPair<qint64, qint64> seedStock(const QString &storeID, const QString &skuID)
{
    // Packs and loose units are summed apart and never converted: batches with 12 packs and 3
    // loose units, and with 5 packs and none, give {17, 3}. A SKU without batches in the store
    // gives {0, 0}.
    qint64 packs = 0;
    qint64 loose = 0;
    for (const QJsonValue &value : seedFile("inventory_batches.json")) {
        const QJsonObject batch = value.toObject();
        if (batch.value("storeID").toString() != storeID || batch.value("skuID").toString() != skuID
            || batch.value("batchID").toString() == "Dummy001")
            continue;
        // toInteger reads a missing field as 0, so a batch without loose stock adds nothing to the
        // second sum.
        packs += batch.value("sellableInventory").toInteger();
        loose += batch.value("looseInventoryDetails").toObject().value("sellableInventory").toInteger();
    }
    return {packs, loose};
}

QJsonObject searchBody(const QString &text, const QJsonValue &requestID = QStringLiteral("7"),
                       const QJsonValue &count = QStringLiteral("10"))
{
    // The ID and the count are JSON values, so a test can send either as a string or as a number.
    // Tests that leave out the ID expect "7" back.
    return QJsonObject{{"resultCount", count}, {"requestID", requestID}, {"search_data", text}};
}

QStringList skuIDsOf(const QJsonArray &result)
{
    // Order and repeats are kept, so an index found in this list is also the index in the result
    // array, and comparing with a list of one ID checks the number of results as well.
    QStringList ids;
    for (const QJsonValue &value : result)
        ids.append(value.toObject().value("skuID").toString());
    return ids;
}

} // namespace

class TestSalesSearch : public QObject {
    Q_OBJECT

    BackendProcess m_backend;
    std::unique_ptr<BackendTestClient> m_client;
    // Both sessions belong to the same phone number and differ in the store, so a difference
    // between their replies comes from the store.
    Headers m_store;
    Headers m_secondStore;

    void verifyError(const HttpResult &r, int status)
    {
        // A failed check in this helper returns from the helper only. The test is marked as
        // failed, but its caller goes on, for example with the next path of a loop.
        QCOMPARE(r.status, status);
        QVERIFY2(r.isJsonObject(), r.body.constData());
        QVERIFY(!r.object().value("error").toString().isEmpty());
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_backend.start(), m_backend.output().constData());
        m_client = std::make_unique<BackendTestClient>(m_backend.baseUrl());
        m_store = m_client->sessionHeaders(kDemoPhone, kDemoStore);
        m_secondStore = m_client->sessionHeaders(kDemoPhone, kDemoSecondStore);
        // Empty headers would make the later searches run without a session and fail for a
        // misleading reason, so they are caught here.
        QVERIFY(!m_store.isEmpty());
        QVERIFY(!m_secondStore.isEmpty());
    }

    void aNameFindsItsSkuWithLiveStock()
    {
        const QJsonObject sku = seedSku("SKU-000001");
        const QString name = sku.value("medicine_name").toString();
        const HttpResult r = m_client->postJson(kSearch, searchBody(name.left(8), "42"), m_store);
        QCOMPARE(r.status, 200);
        const QJsonObject reply = r.object();
        // The comparison includes the JSON type: the ID was sent as the string "42" and the number
        // 42 would not match.
        QCOMPARE(reply.value("requestID"), QJsonValue("42"));
        QVERIFY(reply.value("searchType").toString() != "barcode_search");
        const QJsonArray result = reply.value("result").toArray();
        QVERIFY(!result.isEmpty());
        // The first result is checked for its beginning only, because another SKU may share the
        // eight letters and stand before SKU-000001.
        const QJsonObject first = result.first().toObject();
        // Names beginning with the text come first.
        QVERIFY2(first.value("medicine_name").toString().startsWith(name.left(8), Qt::CaseInsensitive),
                 qPrintable(first.value("medicine_name").toString()));
        QVERIFY(skuIDsOf(result).contains("SKU-000001"));
        // The index is valid because the check just before has already returned from the test if
        // the SKU is missing.
        const QJsonObject record = result.at(skuIDsOf(result).indexOf("SKU-000001")).toObject();
        QCOMPARE(record.value("medicine_name").toString(), name);
        // These fields are compared as JSON values, so the reply must keep the type of the seed as
        // well as the content.
        for (const char *key : {"pack", "category", "subCategory", "packagingType", "rackNo", "boxNo", "type",
                                "sellLoose", "subscriptionGroup"})
            QCOMPARE(record.value(key), sku.value(key));
        QCOMPARE(record.value("hsn").toString(), sku.value("hsn").toString());
        // The seed holds the rate as a number and the reply gives it as text, so a seeded 12 must
        // arrive as "12". A number in the reply would read as an empty string here and fail.
        QCOMPARE(record.value("gst").toString(), QString::number(sku.value("gst").toInt()));
        // The seed's manufactured_by has to come back under two names, company and manufacturedBy.
        QCOMPARE(record.value("company").toString(), sku.value("manufactured_by").toString());
        QCOMPARE(record.value("manufacturedBy").toString(), sku.value("manufactured_by").toString());
        // Only the presence of these two keys is checked here; the value of schedule is covered by
        // theScheduleFollowsTheType.
        for (const char *key : {"schedule", "skuImage"})
            QVERIFY2(record.contains(key), key);
        // The sums of the seed file still hold for the running backend because no test of this
        // class sells or buys stock.
        const auto [packs, loose] = seedStock(kDemoStore, "SKU-000001");
        QCOMPARE(record.value("total_quantity").toInteger(), packs);
        QCOMPARE(record.value("total_tablets").toInteger(), loose);
        // Another store's stock is its own.
        const HttpResult other = m_client->postJson(kSearch, searchBody(name), m_secondStore);
        QCOMPARE(other.status, 200);
        const QJsonArray otherResult = other.object().value("result").toArray();
        // indexOf gives -1 for a missing SKU, so the position is checked before it is used.
        const qsizetype at = skuIDsOf(otherResult).indexOf("SKU-000001");
        QVERIFY(at >= 0);
        QCOMPARE(otherResult.at(at).toObject().value("total_quantity").toInteger(),
                 seedStock(kDemoSecondStore, "SKU-000001").first);
    }

    void textInsideANameOrSaltMatches_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("skuID");
        const QString name = seedSku("SKU-000001").value("medicine_name").toString();
        // Five letters from the third on, so the text does not start the name: "Paracetamol" would
        // give "racet".
        QTest::newRow("middle of the name") << name.mid(2, 5) << "SKU-000001";
        QTest::newRow("name in other case") << name.left(6).toUpper() << "SKU-000001";
        QTest::newRow("the salt") << seedSku("SKU-000001").value("salt_composition").toString() << "SKU-000001";
    }
    void textInsideANameOrSaltMatches()
    {
        QFETCH(QString, text);
        QFETCH(QString, skuID);
        // A count of 50 instead of the usual 10 leaves room for other items with the same salt or
        // a similar name, which could otherwise push the SKU off the list.
        const HttpResult r = m_client->postJson(kSearch, searchBody(text, "1", "50"), m_store);
        QCOMPARE(r.status, 200);
        QVERIFY2(skuIDsOf(r.object().value("result").toArray()).contains(skuID), r.body.constData());
    }

    void resultCountCapsTheList()
    {
        // "Tablets" is in many names.
        const HttpResult all = m_client->postJson(kSearch, searchBody("Tablets", "1", "20"), m_store);
        QCOMPARE(all.status, 200);
        // A size of exactly 20 needs at least that many matches in the seed, which also makes the
        // cap of 3 below a real cut.
        QCOMPARE(all.object().value("result").toArray().size(), 20);
        // The count is sent as the number 3 here and as a string in the search above; both forms
        // have to work.
        const HttpResult three = m_client->postJson(kSearch, searchBody("Tablets", "2", 3), m_store);
        QCOMPARE(three.status, 200);
        QCOMPARE(three.object().value("result").toArray().size(), 3);
        QCOMPARE(three.object().value("requestID"), QJsonValue("2"));
    }

    void shortOrOddTextsFindNothingAndFailNothing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("two letters") << "Pa";
        // The quotes, the OR and the star must be taken as plain text: the reply is a normal empty
        // result, neither an error nor a list of matches.
        QTest::newRow("quotes and operators") << "Pa\" OR \"x*";
        QTest::newRow("no such item") << "Zzqxv";
        QTest::newRow("empty") << "";
    }
    void shortOrOddTextsFindNothingAndFailNothing()
    {
        QFETCH(QString, text);
        const HttpResult r = m_client->postJson(kSearch, searchBody(text), m_store);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.object().value("result").toArray().size(), 0);
        QCOMPARE(r.object().value("requestID"), QJsonValue("7"));
    }

    void aBarcodeAnswersItsSku()
    {
        const QJsonObject sku = seedSku("SKU-000003");
        const QString barcode = sku.value("barcode").toString();
        // Without this check a SKU that lost its barcode would turn the test into a search for
        // empty text, which finds nothing.
        QVERIFY(!barcode.isEmpty());
        const HttpResult r = m_client->postJson(kSearch, searchBody(barcode, "9"), m_store);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.object().value("searchType").toString(), QStringLiteral("barcode_search"));
        const QJsonArray result = r.object().value("result").toArray();
        // Comparing the whole list shows that the barcode brings this one SKU and no similar ones.
        QCOMPARE(skuIDsOf(result), QStringList{"SKU-000003"});
        QCOMPARE(result.first().toObject().value("total_quantity").toInteger(),
                 seedStock(kDemoStore, "SKU-000003").first);

        // An unknown code is an ordinary search that finds nothing.
        const HttpResult unknown = m_client->postJson(kSearch, searchBody("8900000000001"), m_store);
        QCOMPARE(unknown.status, 200);
        QVERIFY(unknown.object().value("searchType").toString() != "barcode_search");
        QCOMPARE(unknown.object().value("result").toArray().size(), 0);
    }

    void theScheduleFollowsTheType_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("schedule");
        // The schedule is not the type text itself: "Schedule H1" becomes "H1", "Narcotic" becomes
        // "X", and an OTC item has an empty schedule.
        QTest::newRow("narcotic") << "Narcotic" << "X";
        QTest::newRow("H1") << "Schedule H1" << "H1";
        QTest::newRow("H") << "Schedule H" << "H";
        QTest::newRow("OTC") << "OTC" << "";
    }
    void theScheduleFollowsTheType()
    {
        QFETCH(QString, type);
        QFETCH(QString, schedule);
        const QJsonObject sku = seedSkuOfType(type);
        QVERIFY2(!sku.isEmpty(), qPrintable(type));
        // Searching by barcode leads to the one SKU chosen from the seed, so the first result can
        // be taken as its record. The comparison of the IDs below confirms it and also fails on an
        // empty result.
        const HttpResult r = m_client->postJson(kSearch, searchBody(sku.value("barcode").toString()), m_store);
        QCOMPARE(r.status, 200);
        const QJsonObject record = r.object().value("result").toArray().first().toObject();
        QCOMPARE(record.value("skuID"), sku.value("skuID"));
        QCOMPARE(record.value("schedule").toString(), schedule);
        QVERIFY(record.value("type").toArray().contains(type));
    }

    void aNewSkuIsSearchableAtOnce()
    {
        // The names are invented so that seeded items do not match them. The text "orvexat" is
        // inside "Zorvexatil" but not inside the salt "Quorvexine", so the first search can only
        // find the SKU by its name.
        const QJsonObject body{{"skuName", "Zorvexatil 40 10 Tablets"}, {"product_name", "Zorvexatil 40"},
                               {"marketed_by", "Test Remedies"},        {"packagingType", "Strip"},
                               {"pack", "10 Tablets"},                  {"hsn", "30049099"},
                               {"salt_composition", "Quorvexine"},      {"category", "Medicine"}};
        const HttpResult made = m_client->postJson("uploadOrRequestNewSku/", body, m_store);
        QCOMPARE(made.status, 200);
        const QString skuID = made.object().value("skuID").toString();
        const HttpResult r = m_client->postJson(kSearch, searchBody("orvexat"), m_store);
        QCOMPARE(r.status, 200);
        // The search follows the upload directly, without a wait or a restart, so the new SKU must
        // be findable as soon as the upload has answered.
        QCOMPARE(skuIDsOf(r.object().value("result").toArray()), QStringList{skuID});
        QCOMPARE(r.object().value("result").toArray().first().toObject().value("total_quantity").toInteger(), 0);
        // The salt search is sent its text with "/salt " in front. The letters after it are the
        // start of the new salt, so one summary must come back.
        const HttpResult salt = m_client->postJson(kSalt, QJsonObject{{"search_data", "/salt Quorvex"},
                                                                      {"resultCount", "10"}, {"requestID", "3"}},
                                                   m_store);
        QCOMPARE(salt.status, 200);
        QCOMPARE(salt.object().value("result").toArray().size(), 1);
        QCOMPARE(salt.object().value("result").toArray().first().toObject().value("salt_composition").toString(),
                 QStringLiteral("Quorvexine"));
    }

    void aSaltSearchSumsTheSaltsStock()
    {
        const QString salt = seedSku("SKU-000001").value("salt_composition").toString();
        qint64 packs = 0;
        qint64 loose = 0;
        for (const QJsonValue &value : seedFile("skus.json")) {
            // The whole salt text has to be equal. Two SKUs of the salt with 10 and 4 packs in the
            // store make an expected total of 14.
            if (value.toObject().value("salt_composition").toString() != salt)
                continue;
            const auto stock = seedStock(kDemoStore, value.toObject().value("skuID").toString());
            packs += stock.first;
            loose += stock.second;
        }
        const HttpResult r = m_client->postJson(
            kSalt, QJsonObject{{"search_data", "/salt " + salt.left(6)}, {"resultCount", "10"}, {"requestID", "12"}},
            m_store);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.object().value("requestID"), QJsonValue("12"));
        QJsonObject summary;
        // Six letters can be the start of several salts, so the summary is picked by its full salt
        // text and not by its position.
        for (const QJsonValue &value : r.object().value("result").toArray())
            if (value.toObject().value("salt_composition").toString() == salt)
                summary = value.toObject();
        QVERIFY2(!summary.isEmpty(), r.body.constData());
        // A summary stands for a salt and not for one item, so it has no medicine name.
        QVERIFY(!summary.contains("medicine_name"));
        QCOMPARE(summary.value("total_quantity").toInteger(), packs);
        QCOMPARE(summary.value("total_tablets").toInteger(), loose);
    }

    void malformedSearchesAre400_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("no JSON") << QByteArray("search_data=para");
        QTest::newRow("no search_data") << QByteArray(R"({"resultCount":"10","requestID":"1"})");
        QTest::newRow("no requestID") << QByteArray(R"({"resultCount":"10","search_data":"para"})");
        // The ID may be a string, as in the other tests, but the whole of it has to be a number;
        // one that merely begins with a digit is refused.
        QTest::newRow("requestID not a number") << QByteArray(R"({"resultCount":"10","requestID":"1; x","search_data":"para"})");
        QTest::newRow("resultCount 0") << QByteArray(R"({"resultCount":"0","requestID":"1","search_data":"para"})");
        // A count of 5000 is refused and not cut down to a limit, while the 50 used by
        // textInsideANameOrSaltMatches is accepted.
        QTest::newRow("resultCount too large") << QByteArray(R"({"resultCount":"5000","requestID":"1","search_data":"para"})");
        QTest::newRow("resultCount text") << QByteArray(R"({"resultCount":"ten","requestID":"1","search_data":"para"})");
        QTest::newRow("search_data a list") << QByteArray(R"({"resultCount":"10","requestID":"1","search_data":["para"]})");
        // A NUL the database cannot take in a search: the client's fault, not the server's.
        QTest::newRow("NUL in the text") << QByteArray(R"({"resultCount":"10","requestID":"1","search_data":"par\u0000"})");
        QTest::newRow("NUL in a salt") << QByteArray(R"({"resultCount":"10","requestID":"1","search_data":"/salt par\u0000a"})");
    }
    void malformedSearchesAre400()
    {
        QFETCH(QByteArray, body);
        // Both searches get the same bodies, so they have to apply the same rules to the three
        // fields.
        for (const QString &path : {kSearch, kSalt}) {
            const HttpResult r = m_client->postText(path, body, m_store);
            verifyError(r, 400);
        }
    }

    void searchesNeedASession()
    {
        // No headers are passed, so the request has no session. Either status is accepted, but a
        // result must not be in the reply.
        const HttpResult r = m_client->postJson(kSearch, searchBody("Tablets"));
        QVERIFY2(r.status == 401 || r.status == 403, QByteArray::number(r.status).constData());
        QVERIFY(!r.object().contains("result"));
    }

    void severalSkusComeBackInTheOrderAsked()
    {
        // SKU-000002 is asked for twice on purpose: the reply must have three entries, with the
        // same SKU in the first and the last, and must not merge them.
        const QStringList ids{"SKU-000002", "SKU-000001", "SKU-000002"};
        const HttpResult r = m_client->postJson(kMultiple, QJsonObject{{"skuIDs", QJsonArray::fromStringList(ids)}}, m_store);
        QCOMPARE(r.status, 200);
        const QJsonArray reply = r.json().array();
        QCOMPARE(reply.size(), 3);
        for (int i = 0; i < ids.size(); ++i) {
            // Each entry of the reply is itself an array, and its first element is the record of
            // the SKU.
            const QJsonObject record = reply.at(i).toArray().first().toObject();
            QCOMPARE(record.value("_id").toString(), ids.at(i));
            const QJsonObject sku = seedSku(ids.at(i));
            QCOMPARE(record.value("sellLoose"), sku.value("sellLoose"));
            QCOMPARE(record.value("hsn").toString(), sku.value("hsn").toString());
            // The reply lists batches and no total, so the packs are added up here. seedStock
            // leaves out the placeholder batch, so that batch must not add packs to the reply
            // either.
            qint64 packs = 0;
            for (const QJsonValue &batch : record.value("batches").toArray())
                packs += batch.toObject().value("sellableInventory").toInteger();
            QCOMPARE(packs, seedStock(kDemoStore, ids.at(i)).first);
        }
        // An empty list is a valid question with an empty answer, not an error.
        const HttpResult empty = m_client->postJson(kMultiple, QJsonObject{{"skuIDs", QJsonArray()}}, m_store);
        QCOMPARE(empty.status, 200);
        QCOMPARE(empty.json().array().size(), 0);
    }

    void severalSkusRefuseBadLists_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::newRow("no list") << QByteArray(R"({"skuIDs":"SKU-000001"})") << 400;
        QTest::newRow("a number in the list") << QByteArray(R"({"skuIDs":["SKU-000001",5]})") << 400;
        QTest::newRow("not an ID") << QByteArray(R"({"skuIDs":["SKU 1' OR 1=1"]})") << 400;
        // One unknown SKU refuses the whole request, even beside a known one. Its form is right,
        // so the answer is 404 and not the 400 of the rows above.
        QTest::newRow("unknown SKU") << QByteArray(R"({"skuIDs":["SKU-000001","SKU-999999"]})") << 404;
    }
    void severalSkusRefuseBadLists()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        verifyError(m_client->postText(kMultiple, body, m_store), status);
    }
};

QTEST_GUILESS_MAIN(TestSalesSearch)
#include "test_sales_search.moc"
