// The stand-in's bulk SKU upload and the data migration's last two steps, over HTTP.
#include "backend/backend_test_client.h"
#include "support/backend_process.h"

#include <QJsonArray>
#include <QtTest>

namespace {
// Uploads SKU rows in bulk to a backend process, then reads them back through the product search,
// and drives the booking and status steps of a migration, read back through the store list. One
// backend serves the whole class and is not reset between tests. The upload tests therefore use
// product names of their own, such as Zentra and Quorva, and the migration refusals compare the
// store before and after instead of expecting fixed values. Most requests carry the owner's
// session; the last test adds a cashier's.
const QString kBulk = QStringLiteral("uploadOrRequestNewMultipleSku/");
const QString kSearch = QStringLiteral("searchProductForSku/");
const QString kBooking = QStringLiteral("insertMigrationInventory/");
const QString kStatus = QStringLiteral("updateMigrationStatus/");

// One row as the upload screen sends it: every value text.
QJsonObject uploadRow(const QString &product, const QString &skip = QStringLiteral("false"),
                      const QString &hsn = QStringLiteral("30049099"), const QString &gst = QStringLiteral("18%"))
{
    // The names derive from the product: Zentrabulk gives the skuName "Zentrabulk 500mg 10
    // Tablets" and the source name "OLD ZENTRABULK". Tests look up hits by that full skuName, so
    // changing the suffix here breaks their expectations.
    return QJsonObject{{"skuName", product + " 500mg 10 Tablets"},
                       {"sourcemedicine_name", "OLD " + product.toUpper()},
                       {"company", "Bulk Remedies"},
                       {"product", product},
                       {"variant", ""},
                       {"strength", "500mg"},
                       {"pack", "10 Tablets"},
                       {"salt", "Paracetamol"},
                       {"package", "Strip"},
                       {"tradeStatus", "Active"},
                       {"hsn", hsn},
                       {"GST", gst},
                       {"skipNewSkuCreation", skip}};
}

// The upload body is a bare JSON array, whereas the postJson calls here pass objects, so it is
// serialized first and sent with postText.
QByteArray bodyOf(const QJsonArray &rows)
{
    return QJsonDocument(rows).toJson(QJsonDocument::Compact);
}
} // namespace

class TestSkuBulkUpload : public QObject {
    Q_OBJECT

    BackendProcess m_backend;
    // Null until initTestCase has started the backend, since the base URL comes from the running
    // process.
    std::unique_ptr<BackendTestClient> m_client;
    Headers m_owner;

    // The SKUs the search finds under the text, by name.
    QMap<QString, QJsonObject> found(const QString &text)
    {
        const HttpResult r =
            m_client->postJson(kSearch, {{"search_data", text}, {"resultCount", "50"}, {"requestID", "10"}}, m_owner);
        // The map sorts its keys, so expected name lists must be in alphabetical order. Hits with
        // the same name fall into one entry, so size() counts distinct names; whether a repeated
        // upload made anything is told by the created count.
        QMap<QString, QJsonObject> byName;
        for (const QJsonValue &v : r.object().value("result").toArray())
            byName.insert(v.toObject().value("skuName").toString(), v.toObject());
        return byName;
    }

    // Reads the store anew from the backend on each call, so a test sees what was saved and not
    // what it sent. A store missing from the answer gives an empty object, whose values read as
    // empty text.
    QJsonObject store(const QString &storeID = kDemoStore)
    {
        const HttpResult r = m_client->postJson(QStringLiteral("getStoreList/"), {{"storeList", QJsonArray{storeID}}},
                                                m_owner);
        for (const QJsonValue &v : r.json().array())
            if (v.toObject().value("storeID").toString() == storeID)
                return v.toObject();
        return {};
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_backend.start(), m_backend.output().constData());
        m_client = std::make_unique<BackendTestClient>(m_backend.baseUrl());
        m_owner = m_client->sessionHeaders(kDemoPhone, kDemoStore);
    }

    void rowsAreCreatedAndFoundBySearchSkippedRowsAreNot()
    {
        // Two of the four rows are skipped, "true" and "TRUE" alike, which leaves 2 created.
        const QJsonArray rows{uploadRow("Zentrabulk"), uploadRow("Zentraskip", "true"), uploadRow("Zentraflag", "TRUE"),
                              uploadRow("Zentramore")};
        const HttpResult r = m_client->postText(kBulk, bodyOf(rows), m_owner);
        QCOMPARE(r.status, 200);
        // Compares the whole object, so an additional member in the answer would fail too.
        QCOMPARE(r.object(), QJsonObject({{"created", 2}}));

        const QMap<QString, QJsonObject> hits = found(QStringLiteral("Zentra"));
        QCOMPARE(hits.keys(), QStringList({"Zentrabulk 500mg 10 Tablets", "Zentramore 500mg 10 Tablets"}));
        // The search answers under other keys than the upload used: product comes back as
        // product_name, company as marketed_by, package as packagingType and salt as
        // salt_composition. The text "18%" has become the number 18.
        const QJsonObject sku = hits.value("Zentrabulk 500mg 10 Tablets");
        QCOMPARE(sku.value("product_name").toString(), QStringLiteral("Zentrabulk"));
        QCOMPARE(sku.value("marketed_by").toString(), QStringLiteral("Bulk Remedies"));
        QCOMPARE(sku.value("packagingType").toString(), QStringLiteral("Strip"));
        QCOMPARE(sku.value("salt_composition").toString(), QStringLiteral("Paracetamol"));
        QCOMPARE(sku.value("sourcemedicine_name").toString(), QStringLiteral("OLD ZENTRABULK"));
        QCOMPARE(sku.value("gst").toInt(), 18);

        // The same names again create nothing more.
        const HttpResult again = m_client->postText(kBulk, bodyOf(rows), m_owner);
        QCOMPARE(again.status, 200);
        QCOMPARE(again.object().value("created").toInt(), 0);
        QCOMPARE(found(QStringLiteral("Zentra")).size(), 2);
    }

    void aRefusedRowRefusesTheWholeUpload()
    {
        // The first two rows are sound; the third's HSN is not: nothing of the upload stays.
        const QJsonArray rows{uploadRow("Quorvaone", "false", "30049099", "5%"),
                              uploadRow("Quorvatwo", "false", "30049099", "Nil"),
                              uploadRow("Quorvabad", "false", "30A4")};
        const HttpResult r = m_client->postText(kBulk, bodyOf(rows), m_owner);
        QCOMPARE(r.status, 400);
        // Rows are counted from 1 in the message, so index 2 of the array is Row 3.
        QVERIFY2(r.object().value("error").toString().startsWith(QStringLiteral("Row 3: ")), r.body.constData());
        // The same search finds three SKUs further down, which shows that the empty result here
        // comes from the refusal and not from the search text.
        QVERIFY(found(QStringLiteral("Quorva")).isEmpty());

        // Sound, the same rows go in together, the rates as the grid chose them.
        QJsonArray fixed = rows;
        // Both the HSN and the rate change: 30A4 becomes 30049099 and the default 18% becomes 0%.
        fixed[2] = uploadRow("Quorvabad", "false", "30049099", "0%");
        // The count of 3 is a second proof that nothing stayed: names already stored are not
        // created again, so leftovers of the first two rows would have lowered it to 1.
        QCOMPARE(m_client->postText(kBulk, bodyOf(fixed), m_owner).object().value("created").toInt(), 3);
        const QMap<QString, QJsonObject> hits = found(QStringLiteral("Quorva"));
        QCOMPARE(hits.size(), 3);
        QCOMPARE(hits.value("Quorvaone 500mg 10 Tablets").value("gst").toInt(), 5);
        // "Nil" and "0%" are two spellings of the same rate, and both are stored as 0.
        QCOMPARE(hits.value("Quorvatwo 500mg 10 Tablets").value("gst").toInt(), 0);
        QCOMPARE(hits.value("Quorvabad 500mg 10 Tablets").value("gst").toInt(), 0);
    }

    // The bodies go out as raw bytes, because some of them could not be built as a list of rows,
    // and one is not JSON at all. In the last one hsn is a number, where uploadRow sends text.
    void aBodyThatIsNotAListOfObjectsIsRefused_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("object") << QByteArray(R"({"skuName":"x"})");
        QTest::newRow("list of texts") << QByteArray(R"(["a","b"])");
        QTest::newRow("list with a number") << QByteArray(R"([{"skuName":"Okrabulk 10 Tablets"},3])");
        QTest::newRow("not JSON") << QByteArray("[{");
        QTest::newRow("number value") << QByteArray(R"([{"skuName":"Okra 10 Tablets","hsn":30049099}])");
    }
    void aBodyThatIsNotAListOfObjectsIsRefused()
    {
        QFETCH(QByteArray, body);
        const HttpResult r = m_client->postText(kBulk, body, m_owner);
        QCOMPARE(r.status, 400);
        QVERIFY2(r.isJsonObject() && !r.object().value("error").toString().isEmpty(), r.body.constData());
    }

    // An empty list is still a list: it gets 200 and a count of 0, not the 400 of the malformed
    // bodies above.
    void anEmptyListCreatesNothing()
    {
        const HttpResult r = m_client->postText(kBulk, "[]", m_owner);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.object().value("created").toInt(), 0);
    }

    void aNameIsStoredAsTypedApostropheIncluded()
    {
        QJsonObject row = uploadRow("Ravi's Balm");
        // Replaces the skuName with one that has two leading blanks. The lookup below expects the
        // name without them, so the blanks are dropped while the apostrophe stays.
        row.insert("skuName", "  Ravi's Balm 500mg 10 Tablets");
        QCOMPARE(m_client->postText(kBulk, bodyOf({row}), m_owner).object().value("created").toInt(), 1);
        QVERIFY(found(QStringLiteral("Ravi's Balm")).contains(QStringLiteral("Ravi's Balm 500mg 10 Tablets")));
    }

    void migrationBookingAndStatusArePersisted()
    {
        QCOMPARE(m_client->postJson(kBooking, {{"entityID", "ENT-0001"}}, m_owner).object(), QJsonObject());
        // Only the presence of a booking time is checked, as its value depends on when the test
        // runs.
        QVERIFY(!store().value("migrationInventoryBookedAt").toString().isEmpty());

        const HttpResult r = m_client->postJson(kStatus, {{"storeID", kDemoStore}, {"status", "inventoryStage"}}, m_owner);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.object(), QJsonObject());
        QCOMPARE(store().value("migrationStatus").toString(), QStringLiteral("inventoryStage"));
        // The store stays at "completed" for the tests that follow.
        QCOMPARE(m_client->postJson(kStatus, {{"storeID", kDemoStore}, {"status", "completed"}}, m_owner).status, 200);
        QCOMPARE(store().value("migrationStatus").toString(), QStringLiteral("completed"));
    }

    // Apart from the empty booking body, each row spoils a single value: a foreign entity, the
    // owner's second store while the session is on the first, or a status that is not accepted.
    void migrationStepsRefuseAnotherStoreOrBusinessAndOddStatuses_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("body");
        QTest::newRow("booking of another business") << kBooking << QJsonObject{{"entityID", "ENT-0002"}};
        QTest::newRow("booking without entity") << kBooking << QJsonObject{};
        QTest::newRow("status of the second store") << kStatus
                                                    << QJsonObject{{"storeID", kDemoSecondStore}, {"status", "completed"}};
        QTest::newRow("status with SQL") << kStatus
                                         << QJsonObject{{"storeID", kDemoStore}, {"status", "x'; DROP TABLE stores; --"}};
        QTest::newRow("empty status") << kStatus << QJsonObject{{"storeID", kDemoStore}, {"status", ""}};
    }
    void migrationStepsRefuseAnotherStoreOrBusinessAndOddStatuses()
    {
        QFETCH(QString, path);
        QFETCH(QJsonObject, body);
        // Taken first because the state depends on what ran before: after the previous test the
        // store is booked and completed, but not when this test is run alone.
        const QJsonObject before = store(kDemoStore);
        const HttpResult r = m_client->postJson(path, body, m_owner);
        QCOMPARE(r.status, 400);
        QVERIFY2(!r.object().value("error").toString().isEmpty(), r.body.constData());
        QCOMPARE(store(kDemoStore).value("migrationStatus"), before.value("migrationStatus"));
        QCOMPARE(store(kDemoStore).value("migrationInventoryBookedAt"), before.value("migrationInventoryBookedAt"));
    }

    void theCashierMayUploadButNotFinishAMigration()
    {
        // Same store as the owner's session, so only the user differs. The owner's identical
        // "completed" request got 200 above.
        const Headers cashier = m_client->sessionHeaders(kCashierPhone, kDemoStore);
        const HttpResult upload = m_client->postText(kBulk, bodyOf({uploadRow("Cashbulk")}), cashier);
        QCOMPARE(upload.status, 200);
        const HttpResult status = m_client->postJson(kStatus, {{"storeID", kDemoStore}, {"status", "completed"}}, cashier);
        QCOMPARE(status.status, 400);
        // Other refusals answer 400 as well, so the error code is what shows that the role was the
        // reason.
        QCOMPARE(status.object().value("errorCode").toString(), QStringLiteral("BR_ROLE"));
    }
};

// Unlike QTEST_GUILESS_MAIN, this creates a GUI application when the test is built with Qt Gui or
// Widgets, which then needs a platform plugin to run.
QTEST_MAIN(TestSkuBulkUpload)
#include "test_sku_bulk_upload.moc"
