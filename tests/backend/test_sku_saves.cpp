// The stand-in's writes of the SKU catalogue over HTTP: saves of an existing SKU (with and
// without the right to edit SKUs), its pictures, deletion and duplicates.
#include "backend/backend_test_client.h"
#include "support/backend_process.h"
#include "support/png_base64.h"
#include "support/seed_files.h"

#include <QtTest>

namespace {
// The same path creates and saves: a body without skuID, as newSku() builds it, makes an SKU, and
// one with skuID, as formRecord() builds it, saves that SKU.
const QString kUpload = QStringLiteral("uploadOrRequestNewSku/");
const QString kStoreDetails = QStringLiteral("getStoreSpecificDetails/");
const QString kDelete = QStringLiteral("checkAndDeleteSku/");
const QString kDuplicate = QStringLiteral("markSkuDuplicate/");
const QString kSearch = QStringLiteral("searchProductForSku/");
// arg() puts the SKU ID in place of %1. The answer's mediaLink is read as the list of the SKU's
// pictures, although the path names a single image.
const QString kPictures = QStringLiteral("fetchResourceFromGcp/?orderID=%1&skuID=image_0.png&bucket=product_sku_images&userID=");

// What the create-SKU dialog sends.
QJsonObject newSku(const QString &name)
{
    // There is no skuID and no tax rate here. The full name is built from the argument, so
    // "Twinol" becomes "Twinol 10 Tablets", and the tests expect the 5% rate that goes with this
    // HSN.
    return QJsonObject{{"skuName", name + " 10 Tablets"}, {"product_name", name},       {"marketed_by", "Test Remedies"},
                       {"packagingType", "Strip"},          {"pack", "10 Tablets"},       {"hsn", "30049099"},
                       {"salt_composition", "Paracetamol"}, {"category", "Medicine"},     {"strength", "500 mg"},
                       {"form", "Tablet"},                  {"prescription_req", "false"}, {"imageLink", ""}};
}

// What the SKU form sends: the 31 keys.
QJsonObject formRecord(const QString &skuID, const QString &name)
{
    // The values differ from those of newSku() (Form Labs against Test Remedies, 15 tablets
    // against 10, 18% against 5%), so a stored record shows whether it comes from the creation or
    // from a later save.
    return QJsonObject{{"skuID", skuID},
                       {"skuName", name + " 500 mg 15 Tablets"},
                       {"product_name", name},
                       {"marketed_by", "Form Labs"},
                       {"manufactured_by", "Form Makers"},
                       {"category", "Medicine"},
                       {"storage", "Store below 30°C"},
                       {"type", QJsonArray{"Schedule H", "OTC"}},
                       {"rackNo", "R-form"},
                       {"boxNo", "B-form"},
                       {"trade_status", "Active"},
                       {"product_notes", "notes"},
                       {"product_description", "description"},
                       {"CGST", "9%"},
                       {"brand", "Formbrand"},
                       {"subCategory", "Allopathy"},
                       {"prescription_req", "true"},
                       {"tabletsInAStrip", "15"},
                       {"SGST", "9%"},
                       {"IGST", "18%"},
                       {"hsn", "30049099"},
                       {"salt_composition", "Ibuprofen"},
                       {"packagingType", "Strip"},
                       {"sellLoose", false},
                       {"pack", "15 Tablets"},
                       {"variant", "Forte"},
                       {"strength", "500 mg"},
                       {"selling_type", "Offline only"},
                       {"form", "Tablet"},
                       {"skuImages", QJsonArray()},
                       {"imageLink", "https://medicine-lookup.example/medicine/x"}};
}

// Looks the SKU up through the product search and returns its row, or an empty object when the ID
// is not among the results. The tests use both outcomes: a filled row proves what was stored, an
// empty one that the SKU is not found by that text.
QJsonObject found(BackendTestClient &client, const Headers &headers, const QString &skuID, const QString &text)
{
    const HttpResult r =
        client.postJson(kSearch, {{"search_data", text}, {"resultCount", "50"}, {"requestID", "10"}}, headers);
    // The text can match several names, as "Twinol" does "Twinol Copy", so the ID decides which
    // row is meant.
    for (const QJsonValue &v : r.object().value("result").toArray())
        if (v.toObject().value("skuID").toString() == skuID)
            return v.toObject();
    return {};
}
} // namespace

// The tests share one backend process and one client, and the SKUs a test makes stay for the tests
// after it. Each test therefore uses names of its own, and a new name that begins with no letter
// would change the list hashPagesRunOnPastTheLetters() expects. Qt Test runs the slots in the
// order they are declared.
class TestSkuSaves : public QObject {
    Q_OBJECT

    BackendProcess m_backend;
    // Declared after m_backend, so it is destroyed first, while the process object still exists.
    std::unique_ptr<BackendTestClient> m_client;
    // The owner's two sessions differ in the store alone, which lets a test tell values of a store
    // from values of the catalogue.
    Headers m_owner;
    Headers m_ownerSecondStore;
    // Same store as m_owner, but without the right to edit SKUs. What the cashier saves for the
    // shelf can so be read back with the owner's headers.
    Headers m_cashier;

    // Creates an SKU and returns its ID, empty on failure. A full name the catalogue already holds
    // answers with the existing SKU's ID instead of a new one, so a reused name gives no fresh
    // SKU.
    QString created(const QString &name)
    {
        const HttpResult r = m_client->postJson(kUpload, newSku(name), m_owner);
        // QVERIFY returns without a value and cannot be used in a function that returns a string.
        // The body is logged here, and the empty ID is left for the caller to notice.
        if (r.status != 200)
            qWarning() << r.body;
        return r.object().value("skuID").toString();
    }

    // Reads the rack, box and loose selling of the store the headers belong to. The body goes out
    // as a form and not as JSON.
    QJsonObject storeValues(const QString &skuID, const Headers &headers)
    {
        return m_client->postForm(kStoreDetails, {{"skuID", skuID}}, headers).object();
    }

    // With onlyCheck true the backend only tells whether the SKU may go, and with false it deletes
    // it. The value passes through as given, so a test can also leave the flag out.
    HttpResult deleting(const QString &skuID, const QJsonValue &onlyCheck)
    {
        QJsonObject body{{"skuID", skuID}};
        // An undefined value means no key at all, which is a different request from a key holding
        // null or false.
        if (!onlyCheck.isUndefined())
            body.insert("onlyCheck", onlyCheck);
        return m_client->postJson(kDelete, body, m_owner);
    }

    // The first SKU stays and the second becomes its duplicate. The name sent is deliberately
    // wrong for both: aDuplicateLeavesTheCatalogue() expects the kept SKU's stored name in the
    // answer.
    HttpResult marking(const QString &kept, const QString &alias)
    {
        return m_client->postJson(kDuplicate, {{"skuID", kept}, {"aliasSkuID", alias}, {"skuName", "whatever"}}, m_owner);
    }

private slots:
    void initTestCase()
    {
        // The client needs the base URL of a running process, so the start comes first. If it
        // fails, Qt Test runs none of the test functions, and the process output becomes the
        // failure message.
        QVERIFY2(m_backend.start(), m_backend.output().constData());
        m_client = std::make_unique<BackendTestClient>(m_backend.baseUrl());
        m_owner = m_client->sessionHeaders(kDemoPhone, kDemoStore);
        m_ownerSecondStore = m_client->sessionHeaders(kDemoPhone, kDemoSecondStore);
        m_cashier = m_client->sessionHeaders(kCashierPhone, kDemoStore);
    }

    void formSaveUpdatesTheSku()
    {
        const QString skuID = created("Editanol");
        QVERIFY(!skuID.isEmpty());
        // Changes the name along with the other fields, so the checks below cover the stored
        // record, the search and the freed old name in one save.
        const HttpResult r = m_client->postJson(kUpload, formRecord(skuID, "Editanol Forte"), m_owner);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.object().value("skuID").toString(), skuID);
        // The rate follows the form's IGST of "18%" and is no longer the 5% the SKU was created
        // with.
        QCOMPARE(r.object().value("gst").toInt(), 18);
        const QJsonObject record = found(*m_client, m_owner, skuID, "Editanol Forte");
        // The record is read back under other keys than it was sent: skuName comes back as
        // medicine_name, and storage as storage_details.
        QCOMPARE(record.value("medicine_name").toString(), QStringLiteral("Editanol Forte 500 mg 15 Tablets"));
        QCOMPARE(record.value("manufactured_by").toString(), QStringLiteral("Form Makers"));
        QCOMPARE(record.value("salt_composition").toString(), QStringLiteral("Ibuprofen"));
        QCOMPARE(record.value("storage_details").toString(), QStringLiteral("Store below 30°C"));
        QCOMPARE(record.value("type").toArray(), (QJsonArray{"Schedule H", "OTC"}));
        QCOMPARE(record.value("IGST").toString(), QStringLiteral("18%"));
        QCOMPARE(record.value("CGST").toString(), QStringLiteral("9%"));
        QCOMPARE(record.value("SGST").toString(), QStringLiteral("9%"));
        QCOMPARE(record.value("pack").toString(), QStringLiteral("15 Tablets"));
        QCOMPARE(record.value("variant").toString(), QStringLiteral("Forte"));
        // The shelf is the saving store's; another store keeps its own.
        QCOMPARE(storeValues(skuID, m_owner),
                 (QJsonObject{{"skuID", skuID}, {"rackNo", "R-form"}, {"boxNo", "B-form"}, {"sellLoose", false}}));
        // A missing key and an empty text both read as an empty string here, so either counts as a
        // shelf that was not set.
        QCOMPARE(storeValues(skuID, m_ownerSecondStore).value("rackNo").toString(), QString());
        // The new name is this SKU's; the old one is free again.
        QJsonObject again = newSku("Editanol Forte");
        // Written in small letters to show that names are compared without regard to case: the
        // create request finds the renamed SKU and returns its ID.
        again.insert("skuName", "editanol forte 500 mg 15 tablets");
        QCOMPARE(m_client->postJson(kUpload, again, m_owner).object().value("skuID").toString(), skuID);
        // "Editanol 10 Tablets" was the name before the save. A different ID proves that the
        // rename released it.
        QVERIFY(m_client->postJson(kUpload, newSku("Editanol"), m_owner).object().value("skuID").toString() != skuID);
    }

    // Without "sku_edit" a save changes only the store's rack, box and loose selling.
    void saveWithoutSkuEditKeepsTheCatalogue()
    {
        const QString skuID = created("Shelfanol");
        // Asks for a new name, maker and tax rate together with the shelf values, so one request
        // holds both what a cashier may change and what must be left alone.
        QJsonObject record = formRecord(skuID, "Renamed By Cashier");
        record.insert("rackNo", "R-cash");
        record.insert("boxNo", "B-cash");
        record.insert("sellLoose", true);
        const HttpResult r = m_client->postJson(kUpload, record, m_cashier);
        // The save is not refused. The catalogue part is passed over in silence and the answer
        // still reports success.
        QCOMPARE(r.status, 200);
        QCOMPARE(r.object().value("skuID").toString(), skuID);
        // The answer gives the stored rate of 5 and not the 18 that the record asked for.
        QCOMPARE(r.object().value("gst").toInt(), 5);
        const QJsonObject kept = found(*m_client, m_owner, skuID, "Shelfanol");
        QCOMPARE(kept.value("medicine_name").toString(), QStringLiteral("Shelfanol 10 Tablets"));
        QCOMPARE(kept.value("IGST").toString(), QStringLiteral("5%"));
        QCOMPARE(kept.value("marketed_by").toString(), QStringLiteral("Test Remedies"));
        // Searching for the refused name as well shows that the search did not take it up either.
        QVERIFY(found(*m_client, m_owner, skuID, "Renamed By Cashier").isEmpty());
        QCOMPARE(storeValues(skuID, m_owner),
                 (QJsonObject{{"skuID", skuID}, {"rackNo", "R-cash"}, {"boxNo", "B-cash"}, {"sellLoose", true}}));
        // Its pictures are the catalogue's too: none is stored.
        record.insert("skuImages", QJsonArray{pngBase64()});
        // The status is 200 again, so only the picture list read afterwards can show that the
        // picture was dropped.
        QCOMPARE(m_client->postJson(kUpload, record, m_cashier).status, 200);
        QCOMPARE(m_client->get(kPictures.arg(skuID), m_owner).object().value("mediaLink").toArray().size(), 0);
    }

    // Each row sends one IGST value and gives the expected status, the whole-number rate and half,
    // the expected CGST. A rate of 5 gives "2.5%" and 40 gives "20%". Refused rows leave the last
    // two unused, because the test returns before reading them.
    void gstIsTheRecordsIgst_data()
    {
        QTest::addColumn<QJsonValue>("igst");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("gst");
        QTest::addColumn<QString>("half");
        QTest::newRow("Nil") << QJsonValue("Nil") << 200 << 0 << "0%";
        QTest::newRow("5%") << QJsonValue("5%") << 200 << 5 << "2.5%";
        QTest::newRow("18 without %") << QJsonValue("18") << 200 << 18 << "9%";
        QTest::newRow("40 %") << QJsonValue("40 %") << 200 << 40 << "20%";
        // An empty IGST is accepted and falls back to the rate of the HSN in formRecord(), which
        // is 5%.
        QTest::newRow("empty: the HSN's") << QJsonValue("") << 200 << 5 << "2.5%";
        QTest::newRow("12%: no bill grid takes it") << QJsonValue("12%") << 400 << 0 << "";
        QTest::newRow("28%") << QJsonValue("28%") << 400 << 0 << "";
        QTest::newRow("words") << QJsonValue("five") << 400 << 0 << "";
    }
    void gstIsTheRecordsIgst()
    {
        QFETCH(QJsonValue, igst);
        QFETCH(int, status);
        QFETCH(int, gst);
        QFETCH(QString, half);
        // The row's tag makes the name differ from row to row, so each row creates an SKU of its
        // own. The row "5%" gives "Gstrate 5".
        const QString name = QStringLiteral("Gstrate %1").arg(QTest::currentDataTag()).remove(QLatin1Char('%'));
        const QString skuID = created(name);
        QJsonObject record = formRecord(skuID, name);
        // Replaces the 18% that formRecord() puts in, leaving the rest of the record valid, so the
        // tax rate alone decides the outcome.
        record.insert("IGST", igst);
        const HttpResult r = m_client->postJson(kUpload, record, m_owner);
        QCOMPARE(r.status, status);
        const QJsonObject stored = found(*m_client, m_owner, skuID, name);
        if (status != 200) {
            // The message has to name the field, so that a refusal for some other reason does not
            // pass.
            QVERIFY(r.object().value("error").toString().contains("IGST"));
            // Nothing of a refused save is kept.
            QCOMPARE(stored.value("IGST").toString(), QStringLiteral("5%"));
            // The creation's maker is still there and not "Form Labs", so the fields that were
            // valid were not stored either.
            QCOMPARE(stored.value("marketed_by").toString(), QStringLiteral("Test Remedies"));
            return;
        }
        QCOMPARE(r.object().value("gst").toInt(), gst);
        QCOMPARE(stored.value("gst").toInt(), gst);
        QCOMPARE(stored.value("CGST").toString(), half);
    }

    // An empty skuID means the test creates a target itself. An empty key leaves the record as
    // formRecord() made it, so that in the first two rows only the ID is at fault.
    void badSavesAreRefused_data()
    {
        QTest::addColumn<QString>("skuID");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<int>("status");
        QTest::newRow("unknown SKU") << "SKU-999999" << "" << QJsonValue() << 404;
        QTest::newRow("SKU ID with a quote") << "SKU-1' --" << "" << QJsonValue() << 400;
        QTest::newRow("type of numbers") << "" << "type" << QJsonValue(QJsonArray{1, 2}) << 400;
        QTest::newRow("sell loose as a word") << "" << "sellLoose" << QJsonValue("maybe") << 400;
        QTest::newRow("picture that is no picture") << "" << "skuImages" << QJsonValue(QJsonArray{"aGVsbG8="}) << 400;
        QTest::newRow("picture not Base64") << "" << "skuImages" << QJsonValue(QJsonArray{"*not base64*"}) << 400;
        QTest::newRow("pictures not a list") << "" << "skuImages" << QJsonValue("x") << 400;
        QTest::newRow("blank name") << "" << "skuName" << QJsonValue(" ") << 400;
    }
    void badSavesAreRefused()
    {
        QFETCH(QString, skuID);
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(int, status);
        // Only the first six characters of the tag go into the name. The three picture rows all
        // give "Badsave pictur" and so share one SKU, which works because a refused save leaves it
        // as it was.
        const QString target = skuID.isEmpty() ? created("Badsave " + QString::fromLatin1(QTest::currentDataTag()).left(6))
                                               : skuID;
        QJsonObject record = formRecord(target, "Badsave Changed");
        if (!key.isEmpty())
            record.insert(key, value);
        const HttpResult r = m_client->postJson(kUpload, record, m_owner);
        QCOMPARE(r.status, status);
        QVERIFY(!r.object().value("error").toString().isEmpty());
        // "Badsave Changed" is the product name in every record sent, so finding the target by it
        // would mean that part of a refused save was stored.
        QVERIFY(found(*m_client, m_owner, target, "Badsave Changed").isEmpty());
    }

    void renamingOntoAnotherSkuIsRefused()
    {
        const QString first = created("Namesakeone");
        const QString second = created("Namesaketwo");
        QJsonObject record = formRecord(second, "x");
        // This is the first SKU's full name in other letter case, which must still count as the
        // same name and end in a conflict.
        record.insert("skuName", "NAMESAKEONE 10 tablets");
        const HttpResult r = m_client->postJson(kUpload, record, m_owner);
        QCOMPARE(r.status, 409);
        QCOMPARE(found(*m_client, m_owner, second, "Namesaketwo").value("medicine_name").toString(),
                 QStringLiteral("Namesaketwo 10 Tablets"));
        // If both creations had returned the same ID, the save would have been an ordinary one and
        // the conflict would prove nothing.
        QVERIFY(first != second);
    }

    // New pictures join the ones the SKU had, which stay.
    void picturesAreKeptBesideTheNewOnes()
    {
        // This SKU is not created here but comes with the seed data, which gives it pictures
        // before the first save.
        const QString skuID = QStringLiteral("SKU-000001");
        const QJsonArray before = m_client->get(kPictures.arg(skuID), m_owner).object().value("mediaLink").toArray();
        // The comparison further down reads elements 0 and 1 of this list, so the test stops here
        // if there are not exactly two.
        QCOMPARE(before.size(), 2);
        // The seed record supplies the names the SKU already has, so the save below adds pictures
        // without renaming it.
        const QJsonObject seed = [&] {
            for (const QJsonValue &v : seedFile("skus.json"))
                if (v.toObject().value("skuID").toString() == skuID)
                    return v.toObject();
            return QJsonObject();
        }();
        QJsonObject record = formRecord(skuID, seed.value("product_name").toString());
        record.insert("skuName", seed.value("skuName"));
        // Two colours give two different pictures, so the comparison also proves their order.
        const QString green = pngBase64(QSize(4, 4), Qt::green);
        const QString blue = pngBase64(QSize(4, 4), Qt::blue);
        record.insert("skuImages", QJsonArray{green, blue});
        QCOMPARE(m_client->postJson(kUpload, record, m_owner).status, 200);
        const QJsonArray after = m_client->get(kPictures.arg(skuID), m_owner).object().value("mediaLink").toArray();
        // The old pictures come first and the new ones follow in the order they were sent, each as
        // the same Base64 text.
        QCOMPARE(after, (QJsonArray{before.at(0), before.at(1), green, blue}));
        // A save without new pictures sends none again and keeps them all.
        record.insert("skuImages", QJsonArray());
        QCOMPARE(m_client->postJson(kUpload, record, m_owner).status, 200);
        QCOMPARE(m_client->get(kPictures.arg(skuID), m_owner).object().value("mediaLink").toArray().size(), 4);
        // Another business still sees the catalogue's own.
        BackendTestClient other(m_backend.baseUrl());
        // This session belongs to another business. The added pictures are the first business's
        // own, so the list seen here must equal the one read before the save.
        const Headers otherOwner = other.sessionHeaders(kOtherPhone, kOtherStore);
        QCOMPARE(other.get(kPictures.arg(skuID), otherOwner).object().value("mediaLink").toArray(), before);
    }

    // "#" holds every name that does not begin with A to Z, also those beyond "z", page after page.
    void hashPagesRunOnPastTheLetters()
    {
        // One name begins beyond "z", one with a bracket, and "zeta" with a small letter. The last
        // must not turn up under "#", so it is missing from the expected list.
        for (const QString &name : {QStringLiteral("Ñova"), QStringLiteral("(Bracket) Gel"), QStringLiteral("zeta")})
            QVERIFY(!created(name).isEmpty());
        QStringList names;
        // Five names at two to a page come as 2, 2 and 1, and the short third page ends the loop.
        // The limit of ten pages stops the test if full pages kept coming.
        for (int page = 0; page < 10; ++page) {
            const HttpResult r =
                m_client->get(QStringLiteral("getProductStartingWith/?letter=hash&page=%1&pageSize=2&code=5").arg(page), m_owner);
            QCOMPARE(r.status, 200);
            const QJsonArray data = r.object().value("data").toArray();
            for (const QJsonValue &v : data)
                names << v.toObject().value("medicine_name").toString();
            if (data.size() < 2)
                break;
        }
        // Compares the whole list, so an additional name, a repeated one or a gap between pages
        // fails too. The bracket sorts before the digits and "Ñ" after them.
        QCOMPARE(names, (QStringList{"(Bracket) Gel 10 Tablets", "24 Hour Nasal 10 ml", "3Dcal 500 15 Tablets",
                                     "7 Herbs Balm 25 g", "Ñova 10 Tablets"}));
    }

    void aSkuWithStockStays()
    {
        // Asks first and then really tries to delete: the check answers 200 with canDelete false,
        // while the deletion itself is refused with 409.
        const HttpResult check = deleting("SKU-000001", true);
        QCOMPARE(check.status, 200);
        QCOMPARE(check.object().value("canDelete"), QJsonValue(false));
        const HttpResult refused = deleting("SKU-000001", false);
        QCOMPARE(refused.status, 409);
        QVERIFY(refused.object().value("error").toString().contains("stock"));
        // The details can still be read, so the refused deletion removed nothing.
        QCOMPARE(m_client->postForm(kStoreDetails, {{"skuID", "SKU-000001"}}, m_owner).status, 200);
    }

    void aNewSkuMayGo()
    {
        const QString skuID = created("Deletanol");
        const HttpResult check = deleting(skuID, true);
        QCOMPARE(check.status, 200);
        QCOMPARE(check.object().value("canDelete"), QJsonValue(true));
        // A check deletes nothing, and neither does a request that leaves the flag out.
        QCOMPARE(deleting(skuID, QJsonValue::Undefined).status, 400);
        QCOMPARE(m_client->postForm(kStoreDetails, {{"skuID", skuID}}, m_owner).status, 200);
        const HttpResult deleted = deleting(skuID, false);
        QCOMPARE(deleted.status, 200);
        QCOMPARE(m_client->postForm(kStoreDetails, {{"skuID", skuID}}, m_owner).status, 404);
        QVERIFY(found(*m_client, m_owner, skuID, "Deletanol").isEmpty());
        // Once the SKU is gone even a check answers 404, and not 200 with canDelete false.
        QCOMPARE(deleting(skuID, true).status, 404);
        // Its number is not given again.
        const QString next = created("Deletanol Again");
        QVERIFY(!next.isEmpty());
        // An ID used again would make records that still name the deleted SKU point to a different
        // product.
        QVERIFY(next != skuID);
    }

    // The bodies are written out in full because deleting() puts a skuID into each request and
    // could not leave it out.
    void deleteRefusals_data()
    {
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<int>("status");
        QTest::newRow("no SKU") << QJsonObject{{"onlyCheck", true}} << 400;
        QTest::newRow("empty SKU") << QJsonObject{{"skuID", ""}, {"onlyCheck", false}} << 400;
        // The SKU exists, so the unreadable flag is the only thing wrong with this request.
        QTest::newRow("flag of words") << QJsonObject{{"skuID", "SKU-000001"}, {"onlyCheck", "perhaps"}} << 400;
        QTest::newRow("unknown SKU") << QJsonObject{{"skuID", "SKU-999999"}, {"onlyCheck", false}} << 404;
    }
    void deleteRefusals()
    {
        QFETCH(QJsonObject, body);
        QFETCH(int, status);
        QCOMPARE(m_client->postJson(kDelete, body, m_owner).status, status);
    }

    void aDuplicateLeavesTheCatalogue()
    {
        const QString kept = created("Twinol");
        const QString alias = created("Twinol Copy");
        const HttpResult r = marking(kept, alias);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.object().value("skuID").toString(), kept);
        QCOMPARE(r.object().value("aliasSkuID").toString(), alias);
        // This is the kept SKU's stored name. The "whatever" sent by marking() is ignored.
        QCOMPARE(r.object().value("skuName").toString(), QStringLiteral("Twinol 10 Tablets"));
        QVERIFY(!found(*m_client, m_owner, kept, "Twinol").isEmpty());
        // The text "Twinol" would match the alias's name too, so its absence comes from the
        // marking and not from the search text.
        QVERIFY(found(*m_client, m_owner, alias, "Twinol").isEmpty());
        QStringList listed;
        // Reads pages until one holds fewer than 50 rows, because the kept SKU may stand on any
        // page of the letter and one page could miss it.
        for (int page = 0;; ++page) {
            const QJsonArray data =
                m_client->get(QStringLiteral("getProductStartingWith/?letter=T&page=%1&pageSize=50&code=1").arg(page), m_owner)
                    .object()
                    .value("data")
                    .toArray();
            for (const QJsonValue &v : data)
                listed << v.toObject().value("skuID").toString();
            if (data.size() < 50)
                break;
        }
        QVERIFY(listed.contains(kept));
        QVERIFY(!listed.contains(alias));
        // The kept SKU has a duplicate now: it stays.
        QCOMPARE(deleting(kept, true).object().value("canDelete"), QJsonValue(false));
    }

    void duplicateRefusals()
    {
        const QString a = created("Dupa");
        const QString b = created("Dupb");
        // An SKU as its own duplicate and an empty ID on either side are bad requests (400), while
        // a well-formed ID that does not exist gives 404.
        QCOMPARE(marking(a, a).status, 400);
        QCOMPARE(marking("", a).status, 400);
        QCOMPARE(marking(a, "").status, 400);
        QCOMPARE(marking(a, "SKU-999999").status, 404);
        QCOMPARE(marking(a, b).status, 200);
        // Once a duplicate, neither marked again nor kept for another.
        QCOMPARE(marking(a, b).status, 409);
        // The pair turned round: b is already a duplicate and cannot be the SKU that is kept.
        QCOMPARE(marking(b, a).status, 409);
    }

    // Marking the kept SKU of a duplicate as a duplicate itself moves the first one along: no chain.
    void duplicatesNeverChain()
    {
        const QString x = created("Chainx");
        const QString y = created("Chainy");
        const QString z = created("Chainz");
        // First x becomes a duplicate of y, then y a duplicate of z. The second step must also
        // move x to z, or x would point to an SKU that has left the catalogue itself.
        QCOMPARE(marking(y, x).status, 200);
        QCOMPARE(deleting(y, true).object().value("canDelete"), QJsonValue(false));
        QCOMPARE(marking(z, y).status, 200);
        // x is z's duplicate now, so nothing is marked of y any more.
        QCOMPARE(deleting(y, true).object().value("canDelete"), QJsonValue(true));
        // z now holds both x and y as duplicates, which keeps it from being deleted.
        QCOMPARE(deleting(z, true).object().value("canDelete"), QJsonValue(false));
    }
};

// Q_OBJECT stands in a .cpp file, so the moc output has to be included below for the class's
// meta-object code to be built.
QTEST_MAIN(TestSkuSaves)
#include "test_sku_saves.moc"
