// What the stand-in answers a bill row that picks an item: the SKU with its
// batches in the store, and the SKUs of the same salt.
#include "backend/backend_test_client.h"
#include "support/backend_process.h"
#include "support/seed_files.h"

#include <QFile>
#include <QJsonArray>
#include <QSet>
#include <QUrlQuery>
#include <QtTest>
#include <algorithm>
#include <memory>

namespace {

// The demo batches of a SKU in a store, first expiry first, as the seed writes them.
QList<QJsonObject> seedBatches(const QString &storeID, const QString &skuID)
{
    // Builds the expected answer from the same seed data the backend serves, so the tests carry no
    // batch lists of their own.
    QList<QJsonObject> batches;
    for (const QJsonValue &value : seedFile("inventory_batches.json")) {
        const QJsonObject batch = value.toObject();
        if (batch.value("storeID").toString() == storeID && batch.value("skuID").toString() == skuID)
            batches.append(batch);
    }
    // Dates are compared as text, which matches calendar order only while they are written year
    // first: "2027-01-31" sorts before "2027-10-31". Batches with the same expiry are ordered by
    // inventory ID, so the expected order is fixed and can be compared position by position.
    std::stable_sort(batches.begin(), batches.end(), [](const QJsonObject &a, const QJsonObject &b) {
        const QString ea = a.value("expDate").toString();
        const QString eb = b.value("expDate").toString();
        return ea != eb ? ea < eb : a.value("inventoryID").toString() < b.value("inventoryID").toString();
    });
    return batches;
}

// Returns the first SKU with this ID, or an empty object if there is none.
QJsonObject seedSku(const QString &skuID)
{
    for (const QJsonValue &value : seedFile("skus.json"))
        if (value.toObject().value("skuID").toString() == skuID)
            return value.toObject();
    return {};
}

// Ignores letter case but not blanks, so callers trim the salt first. The SKU being asked about is
// in the set too, and callers remove it when the route is meant to leave it out.
QSet<QString> seedSkusOfSalt(const QString &salt)
{
    QSet<QString> ids;
    for (const QJsonValue &value : seedFile("skus.json"))
        if (value.toObject().value("salt_composition").toString().compare(salt, Qt::CaseInsensitive) == 0)
            ids.insert(value.toObject().value("skuID").toString());
    return ids;
}

// Encoding keeps odd characters inside the value: "SKU-1' OR '1'='1" becomes
// SKU-1%27%20OR%20%271%27%3D%271 and reaches the backend as one skuID.
QString inventoryPath(const QString &skuID)
{
    return QStringLiteral("getInventoryDetailsBySKUId/?skuID=") + QString::fromLatin1(QUrl::toPercentEncoding(skuID));
}

// Takes a plain list of pairs, so a row can leave out a required parameter simply by not listing
// it.
QString alternatesPath(const QList<QPair<QString, QString>> &items)
{
    QUrlQuery query;
    for (const auto &[key, value] : items)
        query.addQueryItem(key, QString::fromLatin1(QUrl::toPercentEncoding(value)));
    return QStringLiteral("getAlternateMedicinesBrivana/?") + query.toString(QUrl::FullyEncoded);
}

// The rates are texts so that malformed ones can be sent. rates("SKU-000001", "abc") spoils the
// sell rate alone, and rates("SKU-000001", "1.0", "-2") the purchase rate alone.
QList<QPair<QString, QString>> rates(const QString &skuID, const QString &sell = QStringLiteral("26.7"),
                                     const QString &purchase = QStringLiteral("18.63"))
{
    return {{"skuID", skuID}, {"sellRate", sell}, {"purchaseRate", purchase}, {"sellRateLoose", "0.0"},
            {"isStripOrBlister", "false"}};
}

} // namespace

// Starts one backend for all tests and compares its answers with the seed files, using the helpers
// above to work out what is expected. The tests only look things up and store nothing, so unlike
// the sales history tests they do not depend on each other's order. Two tests never call the
// backend: they check that the seed data contains the cases other code needs.
class TestSalesItems : public QObject {
    Q_OBJECT

    BackendProcess m_backend;
    std::unique_ptr<BackendTestClient> m_client;
    Headers m_store;
    Headers m_secondStore;
    // A session of a different login, used to show that being signed in does not open a store of
    // somebody else.
    Headers m_otherBusiness;

    // A failed check in here returns from this helper only, not from the test that called it.
    // Callers should therefore use it as their last step or check for failure before going on.
    void verifyError(const HttpResult &r, int status)
    {
        QCOMPARE(r.status, status);
        // Checked before the error text is read, so an answer that is not a JSON object fails with
        // its raw body as the message.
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
        m_otherBusiness = m_client->sessionHeaders(kOtherPhone, kOtherStore);
        // Stops at once if there are no headers. Otherwise each later request would be refused and
        // the failures would point at the wrong tests.
        QVERIFY(!m_store.isEmpty());
        QVERIFY(!m_otherBusiness.isEmpty());
    }

    void inventoryIsTheSkuWithTheStoresBatches()
    {
        const QString skuID = QStringLiteral("SKU-000001");
        const HttpResult r = m_client->get(inventoryPath(skuID), m_store);
        QCOMPARE(r.status, 200);
        // The answer is a list even though one SKU was asked for, and it must hold exactly one
        // record.
        QVERIFY(r.json().isArray());
        QCOMPARE(r.json().array().size(), 1);
        const QJsonObject record = r.json().array().first().toObject();
        const QJsonObject sku = seedSku(skuID);
        QCOMPARE(record.value("_id").toString(), skuID);
        QCOMPARE(record.value("skuName"), sku.value("skuName"));
        // Some fields have other names in the answer than in the seed: salt comes from
        // salt_composition and company from manufactured_by. The keys in the loop below are the
        // same on both sides.
        QCOMPARE(record.value("salt"), sku.value("salt_composition"));
        QCOMPARE(record.value("company"), sku.value("manufactured_by"));
        QCOMPARE(record.value("marketed_by"), sku.value("marketed_by"));
        // The values are compared as JSON, so type counts as well as content. A key the seed lacks
        // must be lacking in the answer too.
        for (const char *key : {"category", "subCategory", "packagingType", "hsn", "pack", "sellLoose", "gst",
                                "rackNo", "boxNo", "type", "subscriptionGroup"})
            QCOMPARE(record.value(key), sku.value(key));

        const QList<QJsonObject> expected = seedBatches(kDemoStore, skuID);
        // At least two batches are needed, as the order could not be wrong with only one.
        QVERIFY(expected.size() >= 2);
        const QJsonArray batches = record.value("batches").toArray();
        // Equal sizes are settled first, so expected.at(i) stays within range in the loop.
        QCOMPARE(batches.size(), expected.size());
        qint64 packs = 0;
        qint64 loose = 0;
        for (int i = 0; i < batches.size(); ++i) {
            const QJsonObject batch = batches.at(i).toObject();
            QCOMPARE(batch.value("inventoryID"), expected.at(i).value("inventoryID"));
            QCOMPARE(batch.value("batchID"), expected.at(i).value("batchID"));
            QCOMPARE(batch.value("sellableInventory"), expected.at(i).value("sellableInventory"));
            QCOMPARE(batch.value("looseInventoryDetails"), expected.at(i).value("looseInventoryDetails"));
            // Only the presence of the key is compared. A batch without priceDetails must not come
            // back with an empty one, since the demo data keeps those as two separate cases.
            QCOMPARE(batch.contains("priceDetails"), expected.at(i).contains("priceDetails"));
            // The totals are added up from the answered batches, which have just been matched with
            // the seed. Two batches of 3 and 4 packs must give a sellableInventory of 7; loose
            // units are summed apart and never converted into packs.
            packs += batch.value("sellableInventory").toInteger();
            loose += batch.value("looseInventoryDetails").toObject().value("sellableInventory").toInteger();
        }
        QCOMPARE(record.value("sellableInventory").toInteger(), packs);
        QCOMPARE(record.value("sellableInventoryLoose").toInteger(), loose);
        // The record's purchase rate is that of the first batch, which is the one expiring first.
        QCOMPARE(record.value("pRate").toDouble(), expected.first().value("pRate").toDouble());
    }

    void theDemoDataHasBatchesPricedAtTheirMrp()
    {
        // One batch without "priceDetails" and one with an empty one, both in stock.
        int missing = 0;
        int empty = 0;
        for (const QJsonValue &value : seedFile("inventory_batches.json")) {
            const QJsonObject batch = value.toObject();
            // Batches of other stores or without stock do not count, because a case that cannot be
            // sold from the demo store would be of no use to a bill.
            if (batch.value("storeID").toString() != kDemoStore || batch.value("sellableInventory").toInt() <= 0)
                continue;
            // Absence has to be tested first: toObject() on a missing key also gives an empty
            // object, so the two counts would otherwise run together.
            if (!batch.contains("priceDetails"))
                ++missing;
            else if (batch.value("priceDetails").toObject().isEmpty())
                ++empty;
        }
        QVERIFY(missing >= 1);
        QVERIFY(empty >= 1);
    }

    void theDemoCatalogueIsBillable()
    {
        QHash<int, int> byRate;
        // A gst that is missing or not a number is counted under -1. It then falls into the other
        // rates below, so a SKU with the text "12" fails the test instead of slipping through.
        for (const QJsonValue &value : seedFile("skus.json"))
            ++byRate[value.toObject().value("gst").toInt(-1)];
        // Each of the four rates needs at least one SKU, and the failing rate is named in the
        // message.
        for (const int rate : {0, 5, 18, 40})
            QVERIFY2(byRate.value(rate) > 0, qPrintable(QString::number(rate)));
        // No other rate: the bill grids refuse it, so such a SKU could not be sold.
        int other = 0;
        for (auto it = byRate.cbegin(); it != byRate.cend(); ++it)
            if (!QList<int>{0, 5, 18, 40}.contains(it.key()))
                other += it.value();
        QCOMPARE(other, 0);
    }

    void anotherStoreGetsOnlyItsOwnBatches()
    {
        // A SKU the second store stocks; the first store's batches never show.
        QString skuID;
        // Takes the SKU from the first batch of the second store found in the seed, so no ID is
        // fixed here and the test follows changes in the demo data.
        for (const QJsonValue &value : seedFile("inventory_batches.json"))
            if (value.toObject().value("storeID").toString() == kDemoSecondStore) {
                skuID = value.toObject().value("skuID").toString();
                break;
            }
        // Without a SKU of the second store the request would be meaningless, so the test stops
        // here.
        QVERIFY(!skuID.isEmpty());
        const HttpResult r = m_client->get(inventoryPath(skuID), m_secondStore);
        QCOMPARE(r.status, 200);
        const QJsonArray batches = r.json().array().first().toObject().value("batches").toArray();
        // If the first store stocks this SKU too, its batches would make the count too high; the
        // loop then confirms the store of each batch.
        QCOMPARE(batches.size(), seedBatches(kDemoSecondStore, skuID).size());
        for (const QJsonValue &batch : batches)
            QCOMPARE(batch.toObject().value("storeID").toString(), kDemoSecondStore);
    }

    // The rows keep two kinds of refusal apart: 400 when a request is malformed or incomplete, 404
    // when it is well formed but names a SKU that does not exist.
    void malformedOrUnknownRequests_data()
    {
        QTest::addColumn<QByteArray>("verb");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        const QByteArray get("GET");
        const QByteArray post("POST");
        QTest::newRow("inventory: no skuID") << get << QStringLiteral("getInventoryDetailsBySKUId/") << QByteArray() << 400;
        // Differs from the row above in that the parameter is present but has no value; both are
        // refused alike.
        QTest::newRow("inventory: empty skuID") << get << inventoryPath("") << QByteArray() << 400;
        QTest::newRow("inventory: injection-like skuID") << get << inventoryPath("SKU-1' OR '1'='1") << QByteArray() << 400;
        // Sixty-five characters are refused as malformed with 400, not looked up and reported as
        // unknown.
        QTest::newRow("inventory: overlong skuID") << get << inventoryPath(QString(65, 'S')) << QByteArray() << 400;
        QTest::newRow("inventory: unknown SKU") << get << inventoryPath("SKU-999999") << QByteArray() << 404;
        QTest::newRow("alternates: no skuID") << get << alternatesPath({{"sellRate", "1"}, {"purchaseRate", "1"}})
                                              << QByteArray() << 400;
        QTest::newRow("alternates: rate not a number") << get << alternatesPath(rates("SKU-000001", "abc")) << QByteArray()
                                                       << 400;
        QTest::newRow("alternates: negative rate") << get << alternatesPath(rates("SKU-000001", "1.0", "-2"))
                                                   << QByteArray() << 400;
        QTest::newRow("alternates: no purchase rate")
            << get << alternatesPath({{"skuID", "SKU-000001"}, {"sellRate", "1.0"}}) << QByteArray() << 400;
        QTest::newRow("alternates: unknown SKU") << get << alternatesPath(rates("SKU-999999")) << QByteArray() << 404;
        QTest::newRow("salt: no salt") << post << QStringLiteral("getMedicinesBySaltComposition/")
                                       << QByteArray(R"({"skuID":"SKU-000001"})") << 400;
        QTest::newRow("salt: salt not a text") << post << QStringLiteral("getMedicinesBySaltComposition/")
                                               << QByteArray(R"({"salt_composition":{"a":1}})") << 400;
        QTest::newRow("salt: body not JSON") << post << QStringLiteral("getMedicinesBySaltComposition/")
                                             << QByteArray("salt_composition=x") << 400;
        // The rate is refused for its content and not for being text: aSaltListsItsSkus sends
        // "0.0" as text and gets 200.
        QTest::newRow("salt: rate not a number")
            << post << QStringLiteral("getMedicinesBySaltComposition/")
            << QByteArray(R"({"salt_composition":"Paracetamol","sellRate":"x"})") << 400;
        QTest::newRow("salt: unknown SKU") << post << QStringLiteral("getMedicinesBySaltComposition/")
                                           << QByteArray(R"({"salt_composition":"Paracetamol","skuID":"SKU-999999"})")
                                           << 404;
    }
    void malformedOrUnknownRequests()
    {
        QFETCH(QByteArray, verb);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        // The body goes out as raw text because postJson takes a JSON object and could not send
        // the row whose body is not JSON.
        const HttpResult r = verb == "GET" ? m_client->get(path, m_store)
                                           : m_client->postText(path, body, m_store);
        verifyError(r, status);
    }

    void withoutSessionOrStoreEverythingIsRefused_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("post");
        QTest::newRow("inventory") << inventoryPath("SKU-000001") << false;
        QTest::newRow("alternates") << alternatesPath(rates("SKU-000001")) << false;
        QTest::newRow("salt") << QStringLiteral("getMedicinesBySaltComposition/") << true;
    }
    void withoutSessionOrStoreEverythingIsRefused()
    {
        QFETCH(QString, path);
        QFETCH(bool, post);
        // A body that is valid by itself, so the refusal can only come from the headers.
        const QByteArray body(R"({"salt_composition":"Paracetamol"})");
        // Keeps the other login's session but names the demo store. The change is made on a copy,
        // so m_otherBusiness stays as it was.
        Headers foreignStore = m_otherBusiness;
        for (auto &header : foreignStore)
            if (header.first.compare("storeID", Qt::CaseInsensitive) == 0)
                header.second = kDemoStore.toUtf8();
        // The first round sends no headers at all, the second a real session with a store that is
        // not its own.
        for (const Headers &headers : {Headers{}, foreignStore}) {
            const HttpResult r = post ? m_client->postText(path, body, headers) : m_client->get(path, headers);
            verifyRefused(r);
        }
    }

    void alternatesAreTheOtherSkusOfTheSalt()
    {
        const QString skuID = QStringLiteral("SKU-000001");
        const HttpResult r = m_client->get(alternatesPath(rates(skuID)), m_store);
        QCOMPARE(r.status, 200);
        const QJsonArray alternates = r.object().value("alternateInventoryDetails").toArray();
        QSet<QString> expected = seedSkusOfSalt(seedSku(skuID).value("salt_composition").toString());
        expected.remove(skuID);
        // An empty set would make the comparison at the end pass without proving anything, so the
        // demo data must hold at least one other SKU of this salt.
        QVERIFY(!expected.isEmpty());
        QSet<QString> got;
        // Set at the first alternate without stock, after which none with stock may follow. Packs
        // of 5, 2, 0, 0 pass, while 5, 0, 3 fails at the third.
        bool stockEnded = false;
        for (const QJsonValue &value : alternates) {
            const QJsonObject alternate = value.toObject();
            const QString id = alternate.value("skuID").toString();
            got.insert(id);
            QCOMPARE(alternate.value("saltComposition").toString(), QStringLiteral("Paracetamol"));
            QCOMPARE(alternate.value("medicineName"), seedSku(id).value("skuName"));
            qint64 packs = 0;
            // Only whole packs in the demo store are counted; loose units do not make an alternate
            // available.
            for (const QJsonObject &batch : seedBatches(kDemoStore, id))
                packs += batch.value("sellableInventory").toInteger();
            // The stock figure is sent as text, whereas hasInventory is a number, 1 or 0.
            QCOMPARE(alternate.value("available_inventory_bulk").toString(), QString::number(packs));
            QCOMPARE(alternate.value("hasInventory").toInt(), packs > 0 ? 1 : 0);
            // Those in stock come first.
            if (packs == 0)
                stockEnded = true;
            else
                QVERIFY(!stockEnded);
            // The expiry may be missing, but if it is there it must be a real date in ISO form.
            if (alternate.contains("expDate"))
                QVERIFY(QDate::fromString(alternate.value("expDate").toString(), Qt::ISODate).isValid());
        }
        // Compared as sets, so this settles which SKUs are listed; their order by stock was
        // checked in the loop.
        QCOMPARE(got, expected);
    }

    void aSaltListsItsSkus_data()
    {
        QTest::addColumn<QString>("salt");
        QTest::addColumn<QString>("skuID");
        QTest::newRow("salt of a picked salt entry") << QStringLiteral("Amoxicillin") << QString();
        QTest::newRow("letter case and blanks do not matter") << QStringLiteral("  amoxicillin ") << QString();
        QTest::newRow("the asking SKU is left out") << QStringLiteral("Amoxicillin") << QStringLiteral("SKU-000016");
        // A salt without any SKU is answered with 200 and an empty list, unlike an unknown skuID,
        // which gives 404.
        QTest::newRow("a salt nobody sells") << QStringLiteral("Unobtainium") << QString();
    }
    void aSaltListsItsSkus()
    {
        QFETCH(QString, salt);
        QFETCH(QString, skuID);
        // The seed helper does not trim, so the blanks in "  amoxicillin " are removed here; the
        // request below still sends them to show that the backend ignores them.
        QSet<QString> expected = seedSkusOfSalt(salt.trimmed());
        if (!skuID.isEmpty()) {
            // Makes sure the asking SKU really has this salt. If it did not, leaving it out would
            // change nothing and the row would prove nothing.
            QVERIFY(expected.contains(skuID));
            expected.remove(skuID);
        }
        // In the rows without an asking SKU the skuID is sent as an empty text. This route takes
        // that as nothing to leave out, while the inventory route refuses an empty skuID.
        QJsonObject body{{"salt_composition", salt}, {"skuID", skuID},         {"sellRate", "0.0"},
                         {"purchaseRate", "0.0"},   {"sellRateLoose", "0.0"}, {"isStripOrBlister", "false"}};
        const HttpResult r = m_client->postJson(QStringLiteral("getMedicinesBySaltComposition/"), body, m_store);
        QCOMPARE(r.status, 200);
        QSet<QString> got;
        for (const QJsonValue &value : r.object().value("alternateInventoryDetails").toArray())
            got.insert(value.toObject().value("skuID").toString());
        QCOMPARE(got, expected);
    }
};

// Supplies main(); the .moc include must follow the class because Q_OBJECT is used in this source
// file.
QTEST_MAIN(TestSalesItems)
#include "test_sales_items.moc"
