// Stored sales, returns, compact sales and sales drafts of the stand-in backend.
#include "backend/backend_test_client.h"
#include "support/backend_process.h"
#include "support/seed_files.h"

#include <QFile>
#include <QtTest>
#include <memory>

namespace {

using Form = QList<QPair<QString, QString>>;

// The draft as the billing screen sends it.
QJsonObject draftBody(const QString &draftID, const QString &userID, double quantity = 2)
{
    const QJsonObject line{{"skuID", "SKU-000001"},      {"quantity", quantity},   {"tablets", 0},
                           {"unitPrice", 26.7},          {"batchNo", "MH20001"},   {"mrp", 29.02},
                           {"pack", "10 Tablets"},       {"expDate", "Sep-29"},    {"originalExpiryDate", "25/09/2029"},
                           {"discount", 8},              {"medicineName", "Parsanvo"}, {"gst", 12},
                           {"hsn", "30049099"},          {"sellLoose", true},      {"totalAmount", 53.4},
                           {"isReturnRow", false},       {"isManualReturn", false}, {"isNegativeInventoryEnabled", false}};
    const QJsonObject user{{"name", "Vikram Nair"}, {"mobileNo", "+919000001002"}, {"userID", userID},
                           {"neighbour", true},     {"premium", true},             {"counterpartyGSTIN", ""}};
    return QJsonObject{{"draftID", draftID},
                       {"invoiceDate", "2026-12-15"},
                       {"medicineArray", QJsonArray{line}},
                       {"paymentArray", QJsonArray{QJsonObject{{"paymentMethod", "Cash"}, {"paymentAmount", 53}}}},
                       {"userDetails", user}};
}

// Keeps the order of the bills, so callers compare order as well as content. A bill without the
// key adds an empty string and is not skipped, which makes it show up in the comparison.
QStringList idsOf(const QJsonArray &bills, const char *key)
{
    QStringList ids;
    for (const QJsonValue &bill : bills)
        ids.append(bill.toObject().value(QLatin1String(key)).toString());
    return ids;
}

} // namespace

// The tests share one backend process and two sessions of the same phone number, one for each
// store. Expected values come partly from the seed files and partly from IDs written out here, so
// a change to the seed data can need a change in this class too.
class TestSalesDocuments : public QObject {
    Q_OBJECT

    BackendProcess m_backend;
    std::unique_ptr<BackendTestClient> m_client;
    Headers m_store;
    Headers m_secondStore;
    QString m_customer;    // bought one SKU in two batches and returned some
    QString m_twoBatchSku; // that SKU

    // For the paths that take a JSON body. The past-sales paths take form fields and are called
    // through postForm() instead.
    HttpResult post(const QString &path, const QJsonObject &body, const Headers &headers)
    {
        return m_client->postJson(path, body, headers);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_backend.start(), m_backend.output().constData());
        m_client = std::make_unique<BackendTestClient>(m_backend.baseUrl());
        m_store = m_client->sessionHeaders(kDemoPhone, kDemoStore);
        m_secondStore = m_client->sessionHeaders(kDemoPhone, kDemoSecondStore);
        // The customer and the SKU come from the first seeded sale, so the order of sales.json
        // matters. An empty file or a missing field passes through the chain as an empty string
        // and is stopped by the two checks below; when initTestCase() fails, Qt Test runs none of
        // the tests.
        const QJsonObject firstSale = seedFile(QStringLiteral("sales.json")).first().toObject();
        m_customer = firstSale.value("userDetails").toObject().value("userID").toString();
        m_twoBatchSku = firstSale.value("medicineArray").toArray().first().toObject().value("skuID").toString();
        QVERIFY(!m_customer.isEmpty());
        QVERIFY(!m_twoBatchSku.isEmpty());
    }

    // Follows one draft through its life: saved without an ID, read back by the ID it was given,
    // then saved again under that ID with quantity 5 in place of 2.
    void draftIsSavedFetchedAndReplaced()
    {
        const HttpResult saved = post("saveOrEditSalesDraft/", draftBody(QString(), m_customer), m_store);
        QCOMPARE(saved.status, 200);
        const QString draftID = saved.object().value("draftID").toString();
        QVERIFY(draftID.startsWith(QStringLiteral("SDR-")));

        const HttpResult fetched = post("getSalesDraftByID/", QJsonObject{{"draftID", draftID}}, m_store);
        QCOMPARE(fetched.status, 200);
        const QJsonObject draft = fetched.object().value("draft").toObject();
        QCOMPARE(draft.value("draftID").toString(), draftID);
        // The whole array is compared, so a field that is dropped, added or changed in type on the
        // way through the backend fails the test.
        QCOMPARE(draft.value("medicineArray"), draftBody(QString(), m_customer).value("medicineArray"));
        QCOMPARE(draft.value("userDetails").toObject().value("userID").toString(), m_customer);

        // A second save with the ID replaces the draft: same ID, new lines.
        const HttpResult again = post("saveOrEditSalesDraft/", draftBody(draftID, m_customer, 5), m_store);
        QCOMPARE(again.status, 200);
        QCOMPARE(again.object().value("draftID").toString(), draftID);
        const QJsonObject replaced =
            post("getSalesDraftByID/", QJsonObject{{"draftID", draftID}}, m_store).object().value("draft").toObject();
        QCOMPARE(replaced.value("medicineArray").toArray().first().toObject().value("quantity").toDouble(), 5.0);
        // Replacing a draft changes its lines but must keep the time of its first save.
        QCOMPARE(replaced.value("createdAt"), draft.value("createdAt"));

        // Another store sees nothing of it.
        QCOMPARE(post("getSalesDraftByID/", QJsonObject{{"draftID", draftID}}, m_secondStore).status, 404);
    }

    // The first seeded draft has to belong to the demo store, as the same request from another
    // store ends in 404.
    void seededDraftsAreServed()
    {
        const QJsonArray seeded = seedFile(QStringLiteral("sales_drafts.json"));
        QVERIFY(!seeded.isEmpty());
        const QString draftID = seeded.first().toObject().value("draftID").toString();
        const HttpResult fetched = post("getSalesDraftByID/", QJsonObject{{"draftID", draftID}}, m_store);
        QCOMPARE(fetched.status, 200);
        QCOMPARE(fetched.object().value("draft").toObject().value("medicineArray"),
                 seeded.first().toObject().value("medicineArray"));
    }

    void unknownDraftsAreNotFound_data()
    {
        QTest::addColumn<QString>("draftID");
        QTest::newRow("unknown") << QStringLiteral("SDR-9999");
        // The two rows with other prefixes check that an ID of another kind of document is not
        // served as a sales draft.
        QTest::newRow("a purchase draft") << QStringLiteral("DRF-0001");
        QTest::newRow("an auto-draft document") << QStringLiteral("SSD-0001");
    }
    void unknownDraftsAreNotFound()
    {
        QFETCH(QString, draftID);
        QCOMPARE(post("getSalesDraftByID/", QJsonObject{{"draftID", draftID}}, m_store).status, 404);
        // Editing one is refused the same way, and creates nothing.
        QCOMPARE(post("saveOrEditSalesDraft/", draftBody(draftID, m_customer), m_store).status, 404);
    }

    void badDraftsAreRefused_data()
    {
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<int>("status");
        // Every row starts from this valid draft and spoils one thing, so the expected status
        // belongs to that one change. Status 400 stands for a malformed or incomplete body, 404
        // for a well-formed one whose customer this store cannot use.
        const QJsonObject good = draftBody(QString(), QStringLiteral("CUS-0002"));
        // Takes the body by value, so the insert changes a copy and the good draft stays intact
        // for the later rows.
        auto with = [](QJsonObject body, const QString &key, const QJsonValue &value) {
            body.insert(key, value);
            return body;
        };
        // Qt's JSON containers hand out copies, so the changed line has to be put back into the
        // array and the array back into the body. Without both steps the row would send the good
        // draft.
        auto withLine = [&good](const QString &key, const QJsonValue &value) {
            QJsonArray lines = good.value("medicineArray").toArray();
            QJsonObject line = lines.first().toObject();
            line.insert(key, value);
            lines[0] = line;
            QJsonObject body = good;
            body.insert("medicineArray", lines);
            return body;
        };
        // Does the same one level deep: the changed user object replaces the one in the copied
        // body.
        auto withUser = [&good](const QString &key, const QJsonValue &value) {
            QJsonObject user = good.value("userDetails").toObject();
            user.insert(key, value);
            QJsonObject body = good;
            body.insert("userDetails", user);
            return body;
        };
        QTest::newRow("lines not a list") << with(good, "medicineArray", "none") << 400;
        QTest::newRow("a line not an object") << with(good, "medicineArray", QJsonArray{1}) << 400;
        QTest::newRow("a line without SKU") << withLine("skuID", "") << 400;
        // Numbers and flags must have their JSON type: the text "2" is refused although it reads
        // as a number.
        QTest::newRow("quantity as text") << withLine("quantity", "2") << 400;
        QTest::newRow("flag as text") << withLine("isReturnRow", "yes") << 400;
        QTest::newRow("payment of a fraction")
            << with(good, "paymentArray", QJsonArray{QJsonObject{{"paymentMethod", "Cash"}, {"paymentAmount", 1.5}}})
            << 400;
        QTest::newRow("no customer object") << with(good, "userDetails", "CUS-0002") << 400;
        QTest::newRow("no customer chosen") << withUser("userID", "") << 400;
        QTest::newRow("customer name not a text") << withUser("name", QJsonArray{}) << 400;
        QTest::newRow("unknown customer") << withUser("userID", "CUS-9999") << 404;
        // The quotes are part of the ID, which matches no customer and gets the same 404 as
        // CUS-9999.
        QTest::newRow("injection-like customer") << withUser("userID", "CUS-0002' OR '1'='1") << 404;
        QTest::newRow("customer of another business") << withUser("userID", "CUS-0060") << 404;
        // A customer of the same business's other store is as unknown here as one of another
        // business.
        QTest::newRow("customer of the other store") << withUser("userID", "CUS-0043") << 404;
    }
    void badDraftsAreRefused()
    {
        QFETCH(QJsonObject, body);
        QFETCH(int, status);
        const HttpResult r = post("saveOrEditSalesDraft/", body, m_store);
        QCOMPARE(r.status, status);
        QVERIFY2(!r.object().value("error").toString().isEmpty(), r.body.constData());
    }

    // Drafts are accepted as JSON only; pastSalesAsJsonAreRefused() checks the opposite case for a
    // path that takes form fields.
    void draftAsFormFieldsIsRefused()
    {
        const HttpResult r = m_client->postForm("saveOrEditSalesDraft/", {{"draftID", ""}}, m_store);
        QCOMPARE(r.status, 400);
        QVERIFY(!r.object().value("error").toString().isEmpty());
    }

    // The drafts field is a string that itself holds a JSON array, so it is parsed a second time
    // after the reply. The count must equal the seed file's although an earlier test has saved a
    // draft, so drafts saved by hand must not appear in this list.
    void autoDraftsComeAsJsonText()
    {
        const HttpResult r = m_client->get("getSmallSalesDrafts/", m_store);
        QCOMPARE(r.status, 200);
        const QJsonValue text = r.object().value("drafts");
        QVERIFY(text.isString());
        const QJsonArray drafts = QJsonDocument::fromJson(text.toString().toUtf8()).array();
        const QJsonArray seeded = seedFile(QStringLiteral("small_sales_drafts.json"));
        QCOMPARE(drafts.size(), seeded.size());
        QCOMPARE(drafts.first().toObject().value("medicineArray"), seeded.first().toObject().value("medicineArray"));

        const HttpResult other = m_client->get("getSmallSalesDrafts/", m_secondStore);
        QCOMPARE(other.status, 200);
        QCOMPARE(QJsonDocument::fromJson(other.object().value("drafts").toString().toUtf8()).array().size(), 0);
    }

    // The customer has two sales and one return with this SKU, and the IDs must come in exactly
    // this order. The SKU only selects the bills and does not trim them, hence the two items in
    // the first sale.
    void pastSalesAndReturnsOfTheCustomer()
    {
        const Form form{{"userID", m_customer}, {"skuID", m_twoBatchSku}};
        const HttpResult sales = m_client->postForm("getSalesDetailsFromUserID/", form, m_store);
        QCOMPARE(sales.status, 200);
        QCOMPARE(idsOf(sales.json().array(), "invoiceID"), (QStringList{"BRI26MG0001", "BRI26MG0002"}));
        // Whole bills: the first sale keeps its other item too.
        QCOMPARE(sales.json().array().first().toObject().value("medicineArray").toArray().size(), 2);

        const HttpResult returns = m_client->postForm("getReturnSalesDetails/", form, m_store);
        QCOMPARE(returns.status, 200);
        QCOMPARE(idsOf(returns.json().array(), "returnID"), QStringList{"RET26MG0001"});

        // A SKU the customer never bought gives empty lists.
        const Form other{{"userID", m_customer}, {"skuID", "SKU-NONE"}};
        // A known customer with a SKU that was never bought is no error: the answer is an empty
        // list, unlike the 404 for an unknown customer.
        QCOMPARE(m_client->postForm("getSalesDetailsFromUserID/", other, m_store).json().array().size(), 0);
        QCOMPARE(m_client->postForm("getReturnSalesDetails/", other, m_store).json().array().size(), 0);
    }

    void pastSalesRefusals_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<Form>("form");
        QTest::addColumn<int>("status");
        // Both paths must refuse the same four forms, which makes eight rows. The path goes into
        // the row name to keep the names distinct.
        for (const QString &path : {QStringLiteral("getSalesDetailsFromUserID/"), QStringLiteral("getReturnSalesDetails/")}) {
            const QByteArray p = path.toUtf8();
            QTest::newRow(p + " no SKU") << path << Form{{"userID", "CUS-0002"}} << 400;
            QTest::newRow(p + " no customer") << path << Form{{"skuID", "SKU-000001"}} << 400;
            QTest::newRow(p + " unknown customer") << path << Form{{"userID", "CUS-9999"}, {"skuID", "SKU-000001"}} << 404;
            QTest::newRow(p + " other business's customer")
                << path << Form{{"userID", "CUS-0060"}, {"skuID", "SKU-000001"}} << 404;
        }
    }
    void pastSalesRefusals()
    {
        QFETCH(QString, path);
        // The Form alias is needed here: the comma inside QPair<QString, QString> would split the
        // macro's arguments.
        QFETCH(Form, form);
        QFETCH(int, status);
        const HttpResult r = m_client->postForm(path, form, m_store);
        QCOMPARE(r.status, status);
        QVERIFY2(!r.object().value("error").toString().isEmpty(), r.body.constData());
    }

    // The same two values succeed as form fields in pastSalesAndReturnsOfTheCustomer(), so the 400
    // is about the format of the body.
    void pastSalesAsJsonAreRefused()
    {
        const HttpResult r =
            post("getSalesDetailsFromUserID/", QJsonObject{{"userID", m_customer}, {"skuID", m_twoBatchSku}}, m_store);
        QCOMPARE(r.status, 400);
    }

    void terminalNameOfTheStore_data()
    {
        QTest::addColumn<QString>("posID");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("name");
        QTest::newRow("this store's") << QStringLiteral("POS-0002") << 200 << QStringLiteral("Counter 2");
        // Another store's terminal gets the same 404 as one that does not exist. Only an empty
        // posID is a bad request with 400.
        QTest::newRow("another store's") << QStringLiteral("POS-0003") << 404 << QString();
        QTest::newRow("unknown") << QStringLiteral("POS-9999") << 404 << QString();
        QTest::newRow("none") << QString() << 400 << QString();
    }
    void terminalNameOfTheStore()
    {
        QFETCH(QString, posID);
        QFETCH(int, status);
        QFETCH(QString, name);
        const HttpResult r = m_client->get("getPosNameBasedOnPosID/?posID=" + QUrl::toPercentEncoding(posID), m_store);
        QCOMPARE(r.status, status);
        // The name column is used for status 200 only, which is why the other rows leave it empty;
        // they must carry an error text instead.
        if (status == 200)
            QCOMPARE(r.object().value("posDetails").toObject().value("posName").toString(), name);
        else
            QVERIFY(!r.object().value("error").toString().isEmpty());
    }

    void everyPathNeedsSessionAndStore_data()
    {
        QTest::addColumn<QByteArray>("verb");
        QTest::addColumn<QString>("path");
        QTest::newRow("save draft") << QByteArray("POST") << QStringLiteral("saveOrEditSalesDraft/");
        QTest::newRow("draft by ID") << QByteArray("POST") << QStringLiteral("getSalesDraftByID/");
        QTest::newRow("auto-drafts") << QByteArray("GET") << QStringLiteral("getSmallSalesDrafts/");
        QTest::newRow("past sales") << QByteArray("POST") << QStringLiteral("getSalesDetailsFromUserID/");
        QTest::newRow("past returns") << QByteArray("POST") << QStringLiteral("getReturnSalesDetails/");
        QTest::newRow("terminal name") << QByteArray("GET") << QStringLiteral("getPosNameBasedOnPosID/?posID=POS-0001");
    }
    void everyPathNeedsSessionAndStore()
    {
        QFETCH(QByteArray, verb);
        QFETCH(QString, path);
        // The first request names a valid store but carries no session.
        verifyRefused(m_client->send(verb, path, "{}", "application/json", {{"storeID", kDemoStore.toUtf8()}}));
        // A session, but a store of another business.
        Headers foreign = m_store;
        // The loop works by reference on a copy of the headers, so only the store changes, the
        // session stays valid, and m_store is untouched for other tests.
        for (auto &header : foreign)
            if (header.first == "storeID")
                header.second = kOtherStore.toUtf8();
        verifyRefused(m_client->send(verb, path, "{}", "application/json", foreign));
    }
};

// The moc include has to follow the class, as Q_OBJECT is used in a .cpp file.
QTEST_MAIN(TestSalesDocuments)
#include "test_sales_documents.moc"
