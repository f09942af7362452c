// The stand-in's reads of the SKU catalogue over HTTP: the list by first letter, the SKU
// search, a store's rack, box and loose selling, a SKU's stock summary and its statement.
#include "backend/backend_test_client.h"
#include "database.h"
#include "support/backend_process.h"
#include "support/seed_files.h"

#include <QDateTime>
#include <QLocale>
#include <QSet>
#include <QTimeZone>
#include <QtTest>

namespace {
// Each path ends in a slash and carries no query; the tests append "?..." themselves or send a
// form or JSON body.
const QString kList = QStringLiteral("getProductStartingWith/");
const QString kSearch = QStringLiteral("searchProductForSku/");
const QString kStoreDetails = QStringLiteral("getStoreSpecificDetails/");
const QString kTotal = QStringLiteral("getTotalInventoryByskuID/");
const QString kStatement = QStringLiteral("getskuReoprtByDateRange/");

// Escapes a value for use inside a query. Reserved characters such as "&", "+" and "%" become
// "%26", "%2B" and "%25", so they can't end the value or turn into a blank. The result is plain
// ASCII, so reading it as Latin-1 loses nothing.
QString encoded(const QString &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// Builds a well-formed list query; pages count from 0. Only the letter and the code are text and
// need encoding. Tests of malformed queries write theirs by hand, since this helper always sends
// all four parameters.
QString listPath(const QString &letter, int page, int pageSize = 20, const QString &code = QStringLiteral("0"))
{
    return kList + "?letter=" + encoded(letter) + "&page=" + QString::number(page) + "&pageSize="
           + QString::number(pageSize) + "&code=" + encoded(code);
}

// The C locale keeps the month name English whatever the machine's language, as the statement
// query needs: 5 March 2025 becomes "05-Mar-25".
QString statementDay(const QDate &day)
{
    return QLocale::c().toString(day, QStringLiteral("dd-MMM-yy"));
}

// Takes the dates as text, not as QDate, so that statementRefusals can send days that don't exist
// and forms the service must refuse.
QString statementPath(const QString &from, const QString &to, const QString &skuID)
{
    return kStatement + "?fromDate=" + encoded(from) + "&toDate=" + encoded(to) + "&skuID=" + encoded(skuID);
}

// A record without a name adds an empty string and is not skipped, so the result has as many
// entries as there are records and a missing name shows up in a comparison.
QStringList namesOf(const QJsonArray &records)
{
    QStringList names;
    for (const QJsonValue &v : records)
        names << v.toObject().value("medicine_name").toString();
    return names;
}

// The seed's names of a letter's page ("#": not beginning with A to Z), as the list orders them.
QStringList seedNames(const QString &letter)
{
    // Works out the expected order from the seed file alone, so the service's own sorting is
    // checked against a separate calculation.
    QList<QPair<QString, int>> names;
    const QJsonArray skus = seedFile("skus.json");
    for (int i = 0; i < skus.size(); ++i) {
        const QString name = skus.at(i).toObject().value("medicine_name").toString();
        // The first character is raised to upper case, so a letter passed in must be upper case
        // too; pagesCoverTheLetterOnce calls toUpper() for that reason. An empty name gives a null
        // QChar, which is outside A to Z and so counts under "#".
        const QChar first = name.isEmpty() ? QChar() : name.at(0).toUpper();
        const bool isLetter = first >= QLatin1Char('A') && first <= QLatin1Char('Z');
        if (letter == "#" ? !isLetter : first == letter.at(0))
            names.append({name, i});
    }
    // The comparison ignores case, so names that differ only in case are equal here. The stable
    // sort then leaves them in the order of the seed file; a plain sort could swap them and make
    // the expected list vary.
    std::stable_sort(names.begin(), names.end(), [](const auto &a, const auto &b) {
        return QString::compare(a.first, b.first, Qt::CaseInsensitive) < 0;
    });
    QStringList out;
    for (const auto &n : names)
        out << n.first;
    return out;
}

// Finds the shelf values of one SKU in one store by both IDs. With no such record it returns an
// empty object, whose values all read as undefined; a test that relies on a real record should
// check for that first, as storeSpecificDetailsOfTheHeadersStore does.
QJsonObject seedStoreValues(const QString &storeID, const QString &skuID)
{
    for (const QJsonValue &v : seedFile("sku_store_details.json"))
        if (v.toObject().value("storeID").toString() == storeID && v.toObject().value("skuID").toString() == skuID)
            return v.toObject();
    return {};
}

// Expected stock of one SKU in one store. The packs and loose units leave out "Dummy001" batches,
// but the batch count includes them, so batches can be above 0 while both sums are 0.
struct SeedStock {
    qint64 packs = 0;
    qint64 loose = 0;
    int batches = 0;
};

// Adds up the seeded batches of the store and SKU. A SKU without batches gives zeros, which is
// what the "no stock" row of the summary test expects.
SeedStock seedStock(const QString &storeID, const QString &skuID)
{
    SeedStock stock;
    for (const QJsonValue &value : seedFile("inventory_batches.json")) {
        const QJsonObject batch = value.toObject();
        if (batch.value("storeID").toString() != storeID || batch.value("skuID").toString() != skuID)
            continue;
        // Counted before the "Dummy001" check on purpose: the service lists such a batch in the
        // summary and in the statement, so the row counts must include it although it adds nothing
        // to the sums.
        ++stock.batches;
        if (batch.value("batchID").toString() == "Dummy001")
            continue;
        stock.packs += batch.value("sellableInventory").toInteger();
        // Loose units sit in a nested object. A batch without that object reads as an empty one
        // and adds 0.
        stock.loose += batch.value("looseInventoryDetails").toObject().value("sellableInventory").toInteger();
    }
    return stock;
}
} // namespace

class TestSkuCatalogue : public QObject {
    Q_OBJECT

    BackendProcess m_backend;
    // Replaced as a whole by connect() after each start of the service, so no pointer or reference
    // to the old client may be kept across a restart.
    std::unique_ptr<BackendTestClient> m_client;
    // Session headers of the same phone for two stores. Comparing answers under the two sets shows
    // whether the service picks its data by the store in the headers.
    Headers m_store;
    Headers m_secondStore;

    // Needs a running service, because it reads the base URL and opens the sessions at once. Call
    // it again after every restart, as statementTakesWholeLocalDays does. Inside this class the
    // name hides QObject::connect.
    void connect()
    {
        m_client = std::make_unique<BackendTestClient>(m_backend.baseUrl());
        m_store = m_client->sessionHeaders(kDemoPhone, kDemoStore);
        m_secondStore = m_client->sessionHeaders(kDemoPhone, kDemoSecondStore);
    }

    // Fetches one page of the list. On a status other than 200 it logs the body and goes on; an
    // error body without "data" then yields an empty array, and the caller's comparison of names
    // fails with the logged text as the clue.
    QJsonArray page(const QString &letter, int number, int pageSize, const Headers &headers)
    {
        const HttpResult r = m_client->get(listPath(letter, number, pageSize), headers);
        if (r.status != 200)
            qWarning() << r.body;
        return r.object().value("data").toArray();
    }

private slots:
    // Qt Test runs this before the other tests and skips them if it fails. The service's output
    // serves as the failure message, since a failed start leaves no HTTP answer to look at.
    void initTestCase()
    {
        QVERIFY2(m_backend.start(), m_backend.output().constData());
        connect();
    }

    void firstPageOfALetterByName()
    {
        const HttpResult r = m_client->get(listPath("A", 0, 20, "0"), m_store);
        QCOMPARE(r.status, 200);
        // The code must come back as the JSON text "0"; the number 0 would not compare equal.
        QCOMPARE(r.object().value("code"), QJsonValue("0"));
        const QStringList expected = seedNames("A");
        // Makes sure the letter has more names than fit on one page. Otherwise a service that
        // ignored the page size could still pass.
        QVERIFY(expected.size() > 20);
        QCOMPARE(namesOf(r.object().value("data").toArray()), expected.mid(0, 20));
    }

    // Every name of the letter once, in order, whatever the page size; the last page is short.
    void pagesCoverTheLetterOnce_data()
    {
        QTest::addColumn<QString>("letter");
        QTest::addColumn<int>("pageSize");
        QTest::newRow("A by 7") << "A" << 7;
        QTest::newRow("P by 20") << "P" << 20;
        QTest::newRow("lower-case c by 3") << "c" << 3;
        QTest::newRow("hash by 2") << "hash" << 2;
    }
    void pagesCoverTheLetterOnce()
    {
        QFETCH(QString, letter);
        QFETCH(int, pageSize);
        QStringList names;
        // Reads pages until one comes back short. With the three "hash" names and a page size of
        // 2, page 0 gives two, page 1 gives one and the loop ends. If the names fill the last page
        // exactly, one more empty page ends it.
        for (int number = 0;; ++number) {
            const QJsonArray records = page(letter, number, pageSize, m_store);
            names << namesOf(records);
            if (records.size() < pageSize)
                break;
            // Stops the test if the service ignores the page number and keeps sending full pages;
            // without it the loop would never end.
            QVERIFY(number < 1000);
        }
        // Turns the query's form of the letter into the form seedNames expects: "hash" becomes "#"
        // and "c" becomes "C".
        const QStringList expected = seedNames(letter == "hash" ? "#" : letter.toUpper());
        QVERIFY(!expected.isEmpty());
        QCOMPARE(names, expected);
    }

    // Names beginning with a digit belong to "#", and to no letter.
    void digitNamesAreUnderHash()
    {
        // The page size of 100 is the largest tried with success here, as 101 is refused below. It
        // leaves ample room, so the count of 3 is the whole group and not a cut page.
        const QStringList hash = namesOf(page("hash", 0, 100, m_store));
        QCOMPARE(hash.size(), 3);
        for (const QString &name : hash)
            QVERIFY2(name.at(0).isDigit(), qPrintable(name));
    }

    // The code comes back as the text it was; a value that looks like more of the query stays one value.
    void codeComesBackAsSent_data()
    {
        QTest::addColumn<QString>("code");
        QTest::newRow("number") << "48213";
        QTest::newRow("empty") << "";
        // Sent as "1%2B2%26letter%3DB". Were it split at the ampersand, the code would come back
        // as "1+2" and a second letter would appear; the names are compared as well to show that
        // the letter is still A.
        QTest::newRow("plus and ampersand") << "1+2&letter=B";
        // Sent as "%2541". Decoding once gives back "%41", while decoding twice would give "A".
        QTest::newRow("percent") << "%41";
    }
    void codeComesBackAsSent()
    {
        QFETCH(QString, code);
        const HttpResult r = m_client->get(listPath("A", 0, 5, code), m_store);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.object().value("code"), QJsonValue(code));
        QCOMPARE(namesOf(r.object().value("data").toArray()), seedNames("A").mid(0, 5));
    }

    // Each row spoils one parameter and keeps the others valid, so a 400 can only come from that
    // one. The queries go out as written, without encoded(), which is why the hash sign appears as
    // "%23".
    void badListQueriesAreRefused_data()
    {
        QTest::addColumn<QString>("query");
        QTest::newRow("two letters") << "?letter=AB&page=0&pageSize=20&code=0";
        QTest::newRow("no letter") << "?page=0&pageSize=20&code=0";
        QTest::newRow("a digit") << "?letter=1&page=0&pageSize=20&code=0";
        QTest::newRow("hash sign") << "?letter=%23&page=0&pageSize=20&code=0";
        QTest::newRow("negative page") << "?letter=A&page=-1&pageSize=20&code=0";
        QTest::newRow("page not a number") << "?letter=A&page=x&pageSize=20&code=0";
        QTest::newRow("no page size") << "?letter=A&page=0&code=0";
        QTest::newRow("page size 0") << "?letter=A&page=0&pageSize=0&code=0";
        QTest::newRow("page size too big") << "?letter=A&page=0&pageSize=101&code=0";
        QTest::newRow("code too long") << "?letter=A&page=0&pageSize=20&code=" + QString(40, QLatin1Char('7'));
    }
    void badListQueriesAreRefused()
    {
        QFETCH(QString, query);
        const HttpResult r = m_client->get(kList + query, m_store);
        QCOMPARE(r.status, 400);
        QVERIFY(!r.object().value("error").toString().isEmpty());
    }

    // A record of the list or the search carries the asking store's shelf, and nothing of who made it.
    void recordsCarryTheStoresOwnValues()
    {
        const QJsonArray first = page("P", 0, 20, m_store);
        const QJsonArray second = page("P", 0, 20, m_secondStore);
        // The loop below pairs the two answers by index, which only works if both stores get the
        // same SKUs in the same order.
        QCOMPARE(namesOf(first), namesOf(second));
        bool anyDiffers = false;
        for (int i = 0; i < first.size(); ++i) {
            const QJsonObject a = first.at(i).toObject();
            const QJsonObject b = second.at(i).toObject();
            const QString skuID = a.value("skuID").toString();
            QVERIFY(!skuID.isEmpty());
            QVERIFY(!a.contains("requestedBy"));
            for (const char *key : {"rackNo", "boxNo", "sellLoose"}) {
                // Compared as QJsonValue, so the type counts as well as the content: a "sellLoose"
                // sent as the text "true" would not match a seeded boolean.
                QCOMPARE(a.value(key), seedStoreValues(kDemoStore, skuID).value(key));
                QCOMPARE(b.value(key), seedStoreValues(kDemoSecondStore, skuID).value(key));
            }
            anyDiffers = anyDiffers || a.value("rackNo") != b.value("rackNo");
        }
        // Guards the test itself. If both stores had the same racks throughout, or the page were
        // empty, the checks above would pass even for a service that ignores the store.
        QVERIFY(anyDiffers);
    }

    // The same SKU is asked for in both stores, so that only the session headers can account for a
    // different answer.
    void storeSpecificDetailsOfTheHeadersStore_data()
    {
        QTest::addColumn<QString>("storeID");
        QTest::addColumn<QString>("skuID");
        QTest::newRow("first store") << kDemoStore << "SKU-000001";
        QTest::newRow("second store") << kDemoSecondStore << "SKU-000001";
        QTest::newRow("a strip sold whole in the second store") << kDemoSecondStore << "SKU-000009";
        QTest::newRow("a digit name") << kDemoStore << "SKU-000312";
    }
    void storeSpecificDetailsOfTheHeadersStore()
    {
        QFETCH(QString, storeID);
        QFETCH(QString, skuID);
        // The form carries the SKU alone; the store is told only through the headers.
        const HttpResult r = m_client->postForm(kStoreDetails, {{"skuID", skuID}},
                                                storeID == kDemoStore ? m_store : m_secondStore);
        QCOMPARE(r.status, 200);
        const QJsonObject expected = seedStoreValues(storeID, skuID);
        // Without a seed record the expected values would be undefined, and a reply lacking the
        // same keys would compare equal.
        QVERIFY(!expected.isEmpty());
        for (const char *key : {"rackNo", "boxNo", "sellLoose"})
            QCOMPARE(r.object().value(key), expected.value(key));
        QVERIFY(r.object().value("sellLoose").isBool());
    }

    // The counter's item search and item stock show the same shelf as the SKU view.
    void theCounterShowsTheStoresShelf()
    {
        const QString skuID = QStringLiteral("SKU-000009");
        const QJsonObject shelf = seedStoreValues(kDemoSecondStore, skuID);
        // The two stores must keep this SKU in different racks, or an answer with the first
        // store's shelf would pass unnoticed.
        QVERIFY(shelf.value("rackNo") != seedStoreValues(kDemoStore, skuID).value("rackNo"));
        QString name;
        for (const QJsonValue &v : seedFile("skus.json"))
            if (v.toObject().value("skuID").toString() == skuID)
                name = v.toObject().value("medicine_name").toString();
        const HttpResult search = m_client->postJson(
            "searchProductForSales/", {{"search_data", name}, {"resultCount", "10"}, {"requestID", "3"}}, m_secondStore);
        // Stays empty if the search doesn't return the SKU. Its rack then reads as undefined and
        // the comparison at the end fails, so no separate check is needed.
        QJsonObject hit;
        for (const QJsonValue &v : search.object().value("result").toArray())
            if (v.toObject().value("skuID").toString() == skuID)
                hit = v.toObject();
        const HttpResult item = m_client->get("getInventoryDetailsBySKUId/?skuID=" + skuID, m_secondStore);
        QCOMPARE(item.status, 200);
        for (const QJsonObject &record : {hit, item.json().array().first().toObject()})
            for (const char *key : {"rackNo", "boxNo", "sellLoose"})
                QCOMPARE(record.value(key), shelf.value(key));
    }

    // A well-formed ID that no SKU has gives 404, while an empty or malformed one gives 400. The
    // quote row must therefore be turned down for its form, not merely fail to be found.
    void storeSpecificDetailsRefusals_data()
    {
        QTest::addColumn<QString>("skuID");
        QTest::addColumn<int>("status");
        QTest::newRow("unknown") << "SKU-999999" << 404;
        QTest::newRow("empty") << "" << 400;
        QTest::newRow("quote") << "SKU-1' OR '1'='1" << 400;
    }
    void storeSpecificDetailsRefusals()
    {
        QFETCH(QString, skuID);
        QFETCH(int, status);
        QCOMPARE(m_client->postForm(kStoreDetails, {{"skuID", skuID}}, m_store).status, status);
    }

    void searchGivesCatalogueRecords()
    {
        const HttpResult r = m_client->postJson(
            kSearch, {{"search_data", "Parsanvo"}, {"resultCount", "10"}, {"requestID", "10"}}, m_store);
        QCOMPARE(r.status, 200);
        const QJsonArray result = r.object().value("result").toArray();
        QVERIFY(!result.isEmpty());
        QStringList ids;
        for (const QJsonValue &v : result) {
            const QJsonObject record = v.toObject();
            ids << record.value("skuID").toString();
            // The search also looks at the salt, so a hit need not have the word in its name.
            QVERIFY(record.value("medicine_name").toString().contains("Parsanvo", Qt::CaseInsensitive)
                    || record.value("salt_composition").toString().contains("Parsanvo", Qt::CaseInsensitive));
            // Only the presence of these keys is checked, not their content; the message names the
            // key that is missing.
            for (const char *key : {"marketed_by", "pack", "packagingType", "hsn", "rackNo", "boxNo", "sellLoose"})
                QVERIFY2(record.contains(key), key);
        }
        QVERIFY(ids.contains("SKU-000001"));
    }

    // Counts of 2 and 10 are kept to exactly, since more SKUs match than that. A count of 0, of 51
    // or in words is refused with 400 and not brought into range. The size column is not compared
    // for refused rows.
    void searchKeepsToTheCountAsked_data()
    {
        QTest::addColumn<QString>("count");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("size");
        QTest::newRow("two of many") << "2" << 200 << 2;
        QTest::newRow("ten of many") << "10" << 200 << 10;
        QTest::newRow("none") << "0" << 400 << 0;
        QTest::newRow("too many") << "51" << 400 << 0;
        QTest::newRow("not a number") << "ten" << 400 << 0;
    }
    void searchKeepsToTheCountAsked()
    {
        QFETCH(QString, count);
        QFETCH(int, status);
        QFETCH(int, size);
        // Paracetamol is the salt of many SKUs.
        const HttpResult r = m_client->postJson(
            kSearch, {{"search_data", "paracetamol"}, {"resultCount", count}, {"requestID", "10"}}, m_store);
        QCOMPARE(r.status, status);
        if (status == 200)
            QCOMPARE(r.object().value("result").toArray().size(), size);
    }

    // The last row is a SKU that exists but has nothing in stock: it must give 200 with zero sums,
    // unlike the unknown SKU below, which gives 404.
    void stockSummaryOfTheStore_data()
    {
        QTest::addColumn<QString>("storeID");
        QTest::addColumn<QString>("skuID");
        QTest::newRow("first store") << kDemoStore << "SKU-000001";
        QTest::newRow("second store") << kDemoSecondStore << "SKU-000001";
        QTest::newRow("no stock") << kDemoStore << "SKU-000311";
    }
    void stockSummaryOfTheStore()
    {
        QFETCH(QString, storeID);
        QFETCH(QString, skuID);
        const HttpResult r =
            m_client->get(kTotal + "?skuID=" + encoded(skuID), storeID == kDemoStore ? m_store : m_secondStore);
        QCOMPARE(r.status, 200);
        const QJsonObject result = r.object().value("result").toObject();
        QVERIFY(result.value("month").isString());
        const SeedStock expected = seedStock(storeID, skuID);
        // The default of -1 tells a missing or non-numeric field from a true 0; with a default of
        // 0 the "no stock" row would pass without the field.
        QCOMPARE(result.value("total_quantity").toInteger(-1), expected.packs);
        QCOMPARE(result.value("total_tablets").toInteger(-1), expected.loose);
        // This count includes "Dummy001" batches, which the two sums above leave out.
        QCOMPARE(result.value("inventoryDetails").toArray().size(), expected.batches);
        QVERIFY(result.value("total_value").isDouble());
        // Compares two yes-or-no answers: the value is above zero exactly when there are packs or
        // loose units. The amount itself is not checked.
        QCOMPARE(result.value("total_value").toDouble() > 0, expected.packs + expected.loose > 0);
        for (const QJsonValue &batch : result.value("inventoryDetails").toArray())
            QCOMPARE(batch.toObject().value("skuID").toString(), skuID);
    }

    // An ID that carries more of the query is one value, and no SKU.
    void stockSummaryRefusals_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("status");
        QTest::newRow("unknown") << "?skuID=SKU-999999" << 404;
        QTest::newRow("none") << "" << 400;
        // The service receives the single value "SKU-000001&skuID=SKU-000002". A 200 here would
        // mean that it had split the decoded text again and picked one of the IDs.
        QTest::newRow("encoded ampersand") << "?skuID=" + encoded("SKU-000001&skuID=SKU-000002") << 400;
        QTest::newRow("encoded plus") << "?skuID=" + encoded("SKU-000001+") << 400;
    }
    void stockSummaryRefusals()
    {
        QFETCH(QString, query);
        QFETCH(int, status);
        QCOMPARE(m_client->get(kTotal + query, m_store).status, status);
    }

    // The seeded stock entered the ledger as uploaded today; the last balance is the stock.
    void statementOfTodayHoldsTheSeededStock()
    {
        const QString today = statementDay(QDate::currentDate());
        const HttpResult r = m_client->get(statementPath(today, today, "SKU-000001"), m_store);
        QCOMPARE(r.status, 200);
        QVERIFY(r.json().isArray());
        const QJsonArray rows = r.json().array();
        const SeedStock stock = seedStock(kDemoStore, "SKU-000001");
        // Each seeded batch has one movement, "Dummy001" batches included, so the row count is the
        // batch count and not the number of batches with stock.
        QCOMPARE(rows.size(), stock.batches);
        for (const QJsonValue &v : rows) {
            const QJsonObject row = v.toObject();
            QCOMPARE(row.value("transactionType").toString(), QStringLiteral("manualInventoryUpload"));
            QVERIFY(QDateTime::fromString(row.value("date").toString(), Qt::ISODate).isValid());
            QVERIFY(!row.value("party").toString().isEmpty());
            // isDouble() holds for any JSON number, whole ones too. It rules out numbers sent as
            // text, which toInteger() below would read as 0.
            for (const char *key : {"quantity", "tablets", "balance", "balanceTab"})
                QVERIFY2(row.value(key).isDouble(), key);
        }
        // "10 Tablets": ten loose units make a pack.
        const qint64 units = stock.packs * 10 + stock.loose;
        QCOMPARE(rows.last().toObject().value("balance").toInteger(), units / 10);
        QCOMPARE(rows.last().toObject().value("balanceTab").toInteger(), units % 10);
        // Another store's ledger is its own.
        const HttpResult other = m_client->get(statementPath(today, today, "SKU-000001"), m_secondStore);
        QCOMPARE(other.json().array().size(), seedStock(kDemoSecondStore, "SKU-000001").batches);
    }

    void statementWithoutMovementsIsEmpty()
    {
        // The range runs from 40 to 31 days ago, well before the seeded movements, which are dated
        // today. A known SKU without movements gives 200 and an empty array, not 404.
        const QDate day = QDate::currentDate().addDays(-40);
        const HttpResult r =
            m_client->get(statementPath(statementDay(day), statementDay(day.addDays(9)), "SKU-000001"), m_store);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json().array().size(), 0);
    }

    // Apart from the row that tests it, dates and SKU are valid, so each status has one cause. The
    // last-but-one row shows that a valid query for an unknown SKU gives 404, where the malformed
    // ones give 400.
    void statementRefusals_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("skuID");
        QTest::addColumn<int>("status");
        QTest::newRow("reversed range") << "06-Mar-25" << "05-Mar-25" << "SKU-000001" << 400;
        QTest::newRow("server's date form") << "2025-03-05" << "05-Mar-25" << "SKU-000001" << 400;
        QTest::newRow("no such day") << "31-Feb-25" << "05-Mar-25" << "SKU-000001" << 400;
        // A month name in another language is refused, which is why statementDay() formats with
        // the C locale.
        QTest::newRow("no such month") << "05-Mrz-25" << "05-Mar-25" << "SKU-000001" << 400;
        QTest::newRow("empty to") << "05-Mar-25" << "" << "SKU-000001" << 400;
        QTest::newRow("no SKU") << "05-Mar-25" << "05-Mar-25" << "" << 400;
        QTest::newRow("unknown SKU") << "05-Mar-25" << "05-Mar-25" << "SKU-999999" << 404;
        QTest::newRow("SKU with more of the query") << "05-Mar-25" << "05-Mar-25" << "SKU-000001&fromDate=01-Jan-22"
                                                    << 400;
    }
    void statementRefusals()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, skuID);
        QFETCH(int, status);
        const HttpResult r = m_client->get(statementPath(from, to, skuID), m_store);
        QCOMPARE(r.status, status);
        QVERIFY(!r.object().value("error").toString().isEmpty());
    }

    // Movements written on chosen days: the range takes whole local days, both ends included,
    // oldest first. Last: it restarts the service to write them.
    void statementTakesWholeLocalDays()
    {
        const QString skuID = QStringLiteral("SKU-000002");
        const QDate from(2025, 3, 5);
        const QDate to(2025, 3, 7);
        // One movement to write. The number of packs differs from row to row and serves as its
        // mark: the party and the balance are derived from it, so 4 packs go with "Party 4" and a
        // balance of 24.
        struct Written {
            QDateTime at;
            QString kind;
            int packs;
            bool inRange;
        };
        const QTimeZone local = QTimeZone::systemTimeZone();
        // The rows are not in date order: the sale at the end of the last day is written before
        // the purchase at the start of the first. A statement that followed the order of writing
        // would give 4, 2, 3. The first and last rows lie just outside the range, at one second
        // before it and at the midnight that ends it.
        const QList<Written> written{
            {QDateTime(from.addDays(-1), QTime(23, 59, 59), local), "purchase", 1, false},
            {QDateTime(to, QTime(23, 59, 0), local), "sale", 4, true},
            {QDateTime(from, QTime(0, 0, 1), local), "purchase", 2, true},
            {QDateTime(from.addDays(1), QTime(12, 0), local), "saleReturn", 3, true},
            {QDateTime(to.addDays(1), QTime(0, 0), local), "sale", 5, false},
        };
        // Kept so that the restart below opens the same database file and finds the rows written
        // in between.
        const QString path = m_backend.dbPath();
        // The service is stopped before the test opens its file, so the two never write to it at
        // the same time.
        m_backend.stop();
        {
            Database db;
            db.open(path);
            for (const Written &w : written)
                db.exec(QStringLiteral("INSERT INTO stock_movements (store_id, sku_id, inventory_id, batch_no, kind, "
                                       "units, packs, loose, balance, balance_loose, party, created_at, bill_id) "
                                       "VALUES (?, ?, 'INV-T', 'B-T', ?, ?, ?, 1, ?, 2, ?, ?, '')"),
                        {kDemoStore, skuID, w.kind, w.packs * 10, w.packs, 20 + w.packs, "Party " + QString::number(w.packs),
                         w.at.toUTC().toString(Qt::ISODate)});
            db.close();
        }
        QVERIFY2(m_backend.start(path), m_backend.output().constData());
        // The old client and its sessions belong to the stopped process, so both are made anew
        // before the first request.
        connect();
        const HttpResult r = m_client->get(statementPath(statementDay(from), statementDay(to), skuID), m_store);
        QCOMPARE(r.status, 200);
        QList<int> packs;
        for (const QJsonValue &v : r.json().array()) {
            const QJsonObject row = v.toObject();
            packs << row.value("quantity").toInt();
            // Ties the fields of a row together by its number of packs, so values mixed up between
            // movements are noticed. The loose units of 1 and the loose balance of 2 are the
            // constants from the insert.
            QCOMPARE(row.value("party").toString(), "Party " + QString::number(row.value("quantity").toInt()));
            QCOMPARE(row.value("balance").toInt(), 20 + row.value("quantity").toInt());
            QCOMPARE(row.value("tablets").toInt(), 1);
            QCOMPARE(row.value("balanceTab").toInt(), 2);
            // The day and time as the store's clock read them.
            const QDateTime at = QDateTime::fromString(row.value("date").toString(), Qt::ISODate);
            QCOMPARE(at.toTimeZone(local).date() >= from && at.toTimeZone(local).date() <= to, true);
        }
        // Checks three things at once: the outer movements 1 and 5 are left out, both end days are
        // taken whole, and the order is by time.
        QCOMPARE(packs, (QList<int>{2, 3, 4}));
        const QJsonObject first = r.json().array().first().toObject();
        QCOMPARE(first.value("transactionType").toString(), QStringLiteral("purchase"));
        // The time must survive the way through UTC and back to the second.
        QCOMPARE(QDateTime::fromString(first.value("date").toString(), Qt::ISODate).toTimeZone(local).time(),
                 QTime(0, 0, 1));
    }
};

QTEST_MAIN(TestSkuCatalogue)
#include "test_sku_catalogue.moc"
