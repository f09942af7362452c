// Request parsing and reply shapes of the stand-in backend's paths, for the demo store.
#include "backend/backend_test_client.h"
#include "support/backend_process.h"

#include <QFile>
#include <QtTest>

// The slots share one backend process, its database and one signed-in session, and run in the
// order declared. What a slot changes stays changed: the draft tests close DRF-0003 and DRF-0005,
// so a new test that needs an open draft must take another one.
class TestBackendRequests : public QObject {
    Q_OBJECT

private:
    // Member of the test object, so the one process serves the slots from initTestCase to the end
    // of the run.
    BackendProcess m_backend;
    std::unique_ptr<BackendTestClient> m_client;
    // Headers of the demo user in the demo store. Tests of public paths leave them out on purpose,
    // and tests of other users or stores ask for headers of their own.
    Headers m_session;

    // Called after a malformed request to show that the service still answers. The macros return
    // from this helper only, so a failure here is recorded while the calling slot goes on.
    void verifyAlive()
    {
        const HttpResult r = m_client->get("healthCheck/");
        QCOMPARE(r.status, 200);
        QCOMPARE(r.object().value("status").toString(), QStringLiteral("ok"));
    }

    // Fails on a missing key as well, since an absent value is not an array, and on an empty list,
    // which the loop alone would let pass. A failure ends this helper but not its caller.
    static void verifyTextList(const QJsonValue &value, const char *what)
    {
        QVERIFY2(value.isArray() && !value.toArray().isEmpty(), what);
        for (const QJsonValue &v : value.toArray())
            QVERIFY2(v.isString(), what);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_backend.start(), m_backend.output().constData());
        m_client = std::make_unique<BackendTestClient>(m_backend.baseUrl());
        m_session = m_client->sessionHeaders(kDemoPhone, kDemoStore);
        // A first header without a value would mean that sign-in gave no session. Stopping here
        // makes QtTest skip the other slots instead of letting them fail one by one for the same
        // reason.
        QVERIFY(!m_session.first().second.isEmpty());
    }

    void healthCheckIsPublic()
    {
        // Sent without session headers, which is what makes this a check of public access.
        const HttpResult r = m_client->get("healthCheck/");
        QCOMPARE(r.status, 200);
        QVERIFY(r.header("content-type").startsWith("application/json"));
        QCOMPARE(r.object().value("status").toString(), QStringLiteral("ok"));
    }

    // The stores asked for lead; the user's other stores of the same business follow, for the store switcher.
    void storeListAddsTheBusinessesOtherStores_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("store");
        QTest::addColumn<QStringList>("asked");
        QTest::addColumn<QStringList>("answered");
        QTest::newRow("owner, first store") << kDemoPhone << "STR-0001" << QStringList{"STR-0001"}
                                            << QStringList{"STR-0001", "STR-0002"};
        // Starting from the second store shows that the added stores come after the one asked for,
        // not in order of their IDs.
        QTest::newRow("owner, second store") << kDemoPhone << "STR-0002" << QStringList{"STR-0002"}
                                             << QStringList{"STR-0002", "STR-0001"};
        // With both stores asked for, nothing is left to add and the order of the request stands.
        QTest::newRow("owner, both") << kDemoPhone << "STR-0001" << QStringList{"STR-0002", "STR-0001"}
                                     << QStringList{"STR-0002", "STR-0001"};
        QTest::newRow("cashier of one store") << kCashierPhone << "STR-0001" << QStringList{"STR-0001"}
                                              << QStringList{"STR-0001"};
        // The user has no right to the store asked for, so it is dropped. The user's own store is
        // not put in its place either, and the answer is an empty list.
        QTest::newRow("another business's store asked") << kOtherPhone << "STR-0101" << QStringList{"STR-0001"}
                                                        << QStringList{};
        // Other stores are added only beside one that was asked for: an empty request gets an
        // empty list, not the full set.
        QTest::newRow("nothing asked") << kDemoPhone << "STR-0001" << QStringList{} << QStringList{};
    }
    void storeListAddsTheBusinessesOtherStores()
    {
        QFETCH(QString, phone);
        QFETCH(QString, store);
        QFETCH(QStringList, asked);
        QFETCH(QStringList, answered);
        // Each row signs in as its own user and store, because the answer depends on who asks as
        // well as on the list.
        const HttpResult r = m_client->postJson("getStoreList/", {{"storeList", QJsonArray::fromStringList(asked)}},
                                                m_client->sessionHeaders(phone, store));
        QCOMPARE(r.status, 200);
        QStringList ids;
        for (const QJsonValue &entry : r.json().array())
            ids << entry.toObject().value("storeID").toString();
        // Compares the IDs as a sequence, so a wrong order fails just as a missing or extra store
        // does.
        QCOMPARE(ids, answered);
    }

    // "Register" on the sign-in screen opens this page by default.
    void registrationPageIsPublicHtml()
    {
        const HttpResult r = m_client->get("register/");
        QCOMPARE(r.status, 200);
        QVERIFY(r.header("content-type").startsWith("text/html"));
        QVERIFY(r.body.contains("Register with Brivana"));
    }

    // Paths have to match exactly: the rows vary the trailing slash, the letter case and the
    // number of segments of a path that does exist. The empty path asks for the base address
    // itself.
    void unknownPathsAnswer404_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("unknown") << "noSuchPath/";
        QTest::newRow("without trailing slash") << "healthCheck";
        QTest::newRow("with extra segment") << "healthCheck/more/";
        QTest::newRow("other case") << "healthcheck/";
        QTest::newRow("root") << "";
    }
    void unknownPathsAnswer404()
    {
        QFETCH(QString, path);
        // Sent with a valid session, so that the answer concerns the path and not a missing
        // sign-in.
        const HttpResult r = m_client->get(path, m_session);
        QCOMPARE(r.status, 404);
        QCOMPARE(r.object().value("error").toString(), QStringLiteral("Request not found"));
    }

    void wrongMethodRefused_data()
    {
        QTest::addColumn<QByteArray>("verb");
        QTest::addColumn<QString>("path");
        QTest::newRow("GET of the sign-in") << QByteArray("GET") << "loginUserBrivanaWebVersion/";
        QTest::newRow("PUT of the health check") << QByteArray("PUT") << "healthCheck/";
        QTest::newRow("POST of the UI controls") << QByteArray("POST") << "getUIComponentsControls/";
    }
    // A known path with the wrong verb must answer 405, which sets it apart from the 404 of an
    // unknown path.
    void wrongMethodRefused()
    {
        QFETCH(QByteArray, verb);
        QFETCH(QString, path);
        const HttpResult r = m_client->send(verb, path, {}, {}, m_session);
        QCOMPARE(r.status, 405);
        QVERIFY(r.object().contains("error"));
    }

    // Each row breaks one thing: the syntax, the outer type, a required field or a field's type.
    // Text bodies that hold JSON go out as text/plain, and the form rows use the usual form type.
    void malformedBodiesAnswer400_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        const QByteArray text = "text/plain; charset=utf-8";
        const QByteArray form = "application/x-www-form-urlencoded";
        QTest::newRow("store list: cut-off JSON") << "getStoreList/" << text << QByteArray("{\"storeList\": [\"STR-");
        QTest::newRow("store list: not JSON") << "getStoreList/" << text << QByteArray("storeList=STR-0001");
        QTest::newRow("store list: a list, not an object") << "getStoreList/" << text << QByteArray("[\"STR-0001\"]");
        // A missing list is an error, whereas a list that is present but empty is answered with
        // 200 and an empty array in the store list tests.
        QTest::newRow("store list: missing") << "getStoreList/" << text << QByteArray("{}");
        QTest::newRow("store list: a text") << "getStoreList/" << text << QByteArray("{\"storeList\": \"STR-0001\"}");
        // Objects as entries are refused, while plain numbers in the list are tolerated, as the
        // huge list further down shows.
        QTest::newRow("store list: object entries") << "getStoreList/" << text << QByteArray("{\"storeList\": [{\"id\": 1}]}");
        QTest::newRow("draft: not JSON") << "updatePurchaseDraftStatus/" << text << QByteArray("draftID=DRF-0001");
        QTest::newRow("draft: no draftID") << "updatePurchaseDraftStatus/" << text << QByteArray("{\"invoiceNo\": \"A\"}");
        // An ID made of spaces counts as no ID.
        QTest::newRow("draft: empty draftID") << "updatePurchaseDraftStatus/" << text << QByteArray("{\"draftID\": \"  \"}");
        QTest::newRow("draft: draftID an object") << "updatePurchaseDraftStatus/" << text << QByteArray("{\"draftID\": {}}");
        QTest::newRow("draft: invoiceNo a list") << "updatePurchaseDraftStatus/" << text
                                                 << QByteArray("{\"draftID\": \"DRF-0001\", \"invoiceNo\": []}");
        // The explicit length matters: without it the constructor would stop at the zero byte and
        // send two bytes instead of four.
        QTest::newRow("draft: binary") << "updatePurchaseDraftStatus/" << text << QByteArray("\xff\xfe\x00\x01", 4);
        QTest::newRow("config: no key") << "getBrivanaConfig/" << form << QByteArray("name=dropdown_values");
        QTest::newRow("config: empty key") << "getBrivanaConfig/" << form << QByteArray("key=");
        QTest::newRow("config: broken JSON") << "getBrivanaConfig/" << text << QByteArray("{\"key\":");
        QTest::newRow("sign-in: no password") << "loginUserBrivanaWebVersion/" << form << QByteArray("phoneNumber=%2B919876543210");
        QTest::newRow("sign-in: no fields") << "loginUserBrivanaWebVersion/" << form << QByteArray();
        QTest::newRow("sign-in: broken JSON") << "loginUserBrivanaWebVersion/" << text << QByteArray("{\"phoneNumber\"");
        // A number is not turned into text: the password has to arrive as a JSON string.
        QTest::newRow("sign-in: password a number") << "loginUserBrivanaWebVersion/" << text
                                                    << QByteArray("{\"phoneNumber\": \"9876543210\", \"password\": 123}");
    }
    void malformedBodiesAnswer400()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        // The session is sent along, so that paths which need one get as far as reading the body.
        const HttpResult r = m_client->send("POST", path, body, contentType, m_session);
        QCOMPARE(r.status, 400);
        QVERIFY2(r.isJsonObject(), r.body.constData());
        // The error must hold readable text; a blank one would leave the screen with nothing to
        // show.
        QVERIFY(!r.object().value("error").toString().trimmed().isEmpty());
        verifyAlive();
    }

    void formFieldsDecodeAsForms_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("plus percent-encoded") << QByteArray("phoneNumber=%2B919876543210&password=demo%40123");
        // In form encoding a bare plus stands for a space, so this number decodes with a leading
        // space where the plus was. It must still find the same user.
        QTest::newRow("plus sent bare") << QByteArray("phoneNumber=+919876543210&password=demo@123");
        QTest::newRow("as JSON text") << QByteArray("{\"phoneNumber\": \"+919876543210\", \"password\": \"demo@123\"}");
    }
    void formFieldsDecodeAsForms()
    {
        QFETCH(QByteArray, body);
        // The type follows the body's first character, so a row needs no column for it: an opening
        // brace goes out as text, anything else as a form.
        const QByteArray type = body.startsWith('{') ? "text/plain; charset=utf-8" : "application/x-www-form-urlencoded";
        const HttpResult r = m_client->send("POST", "loginUserBrivanaWebVersion/", body, type, {});
        QCOMPARE(r.status, 200);
        // The three spellings must lead to the same user, which shows that both phone number and
        // password were decoded correctly.
        QCOMPARE(r.object().value("userID").toString(), QStringLiteral("USR-0001"));
    }

    void storeListShape()
    {
        // Five entries are asked for: two stores of the user, one of another business, an unknown
        // one and a repeat. Two remain.
        const HttpResult r = m_client->postJson(
            "getStoreList/", {{"storeList", QJsonArray{kDemoSecondStore, kDemoStore, kOtherStore, "STR-9999", kDemoStore}}},
            m_session);
        QCOMPARE(r.status, 200);
        QVERIFY(r.json().isArray());
        const QJsonArray stores = r.json().array();
        // Only the user's stores, in the order asked, each once.
        QCOMPARE(stores.size(), 2);
        QCOMPARE(stores.at(0).toObject().value("storeID").toString(), kDemoSecondStore);
        QCOMPARE(stores.at(1).toObject().value("storeID").toString(), kDemoStore);
        const QJsonObject store = stores.at(1).toObject();
        QCOMPARE(store.value("storeName").toString(), QStringLiteral("Trivana Demo Pharmacy"));
        QCOMPARE(store.value("storeBranch").toString(), QStringLiteral("MG Road"));
        // isString fails for a missing key too, so this checks presence and type together, and the
        // key doubles as the failure message.
        for (const char *key : {"storeName", "DL", "address", "storeContact", "storeEmail", "FSSAI", "GST", "shortcutType",
                                "upiID"})
            QVERIFY2(store.value(key).isString(), key);
        // These must be real JSON booleans; 0, 1 or "true" would fail.
        for (const char *key : {"allowCashDummyBilling", "allowNegativeInventory", "allowNegativeInventoryAdjustment",
                                "saleDiscountSystematicOverride", "allowWriteOff", "isCrossSalesAllowed",
                                "autoSendBillWithDefaultWhatsappMsg", "showDiscountsForItems",
                                "defaultSidebarUserPreference", "qrPaymentLinkForWhatsappMessage",
                                "allowPaymentQrGeneration", "isRealTime"})
            QVERIFY2(store.value(key).isBool(), key);
        QVERIFY(store.value("termsAndConditions").isArray());
        QVERIFY(store.value("totalStoresCount").isDouble());
        // Counts the user's stores, not the five entries of the request.
        QCOMPARE(store.value("totalStoresCount").toInt(), 2);
        QCOMPARE(store.value("shortcutType").toString(), QStringLiteral("default"));
        QCOMPARE(store.value("entityID").toString(), QStringLiteral("ENT-0001"));

        // An empty request must still give an array, not an object or null, so that a caller can
        // loop over it without a special case.
        const HttpResult empty = m_client->postJson("getStoreList/", {{"storeList", QJsonArray{}}}, m_session);
        QCOMPARE(empty.status, 200);
        QVERIFY(empty.json().isArray());
        QVERIFY(empty.json().array().isEmpty());
    }

    void storeListFromAHugeList()
    {
        // The user's stores hidden among many others, with repeats, padding and numbers.
        QJsonArray wanted;
        for (int i = 0; i < 100000; ++i) {
            // The second store first appears at 40000, padded with spaces, and the demo store at
            // 60000. Their repeats at 70000 and 99999 must not add entries or change the order.
            // The store at 10 belongs to another business, and the indexes ending in 007 add 100
            // plain numbers.
            if (i == 10)
                wanted.append(kOtherStore);
            else if (i == 40000)
                wanted.append(QStringLiteral("  ") + kDemoSecondStore + QStringLiteral(" "));
            else if (i == 60000 || i == 99999)
                wanted.append(kDemoStore);
            else if (i == 70000)
                wanted.append(kDemoSecondStore);
            else if (i % 1000 == 7)
                wanted.append(i);
            else
                wanted.append(QStringLiteral("STR-%1").arg(900000 + i));
        }
        // Also shows that a signed-in request with a list of this length is accepted and answered
        // within the client's wait.
        const HttpResult r = m_client->postJson("getStoreList/", {{"storeList", wanted}}, m_session);
        QCOMPARE(r.status, 200);
        QStringList ids;
        for (const QJsonValue &store : r.json().array())
            ids << store.toObject().value("storeID").toString();
        // Each store stands where it was first seen, so the padded entry at 40000 puts the second
        // store ahead.
        QCOMPARE(ids, (QStringList{kDemoSecondStore, kDemoStore}));
        QCOMPARE(r.json().array().at(1).toObject().value("storeName").toString(), QStringLiteral("Trivana Demo Pharmacy"));
        // The count stays at the user's two stores, however many entries were sent.
        QCOMPARE(r.json().array().at(0).toObject().value("totalStoresCount").toInt(), 2);
    }

    void storeDetailsShape()
    {
        const HttpResult r = m_client->get("getStoreDetails/", m_session);
        QCOMPARE(r.status, 200);
        const QJsonObject o = r.object();
        // A "message" key must be absent from a successful answer, not merely empty.
        QVERIFY(!o.contains("message"));
        QCOMPARE(o.value("entityID").toString(), QStringLiteral("ENT-0001"));
        QCOMPARE(o.value("storeID").toString(), kDemoStore);
        QStringList ids;
        // Collects the IDs in the order sent and checks the names on the way. An empty or missing
        // list would skip the loop, but the comparison of IDs below then fails.
        for (const QJsonValue &s : o.value("stores").toArray()) {
            ids << s.toObject().value("storeID").toString();
            QVERIFY(!s.toObject().value("storeName").toString().isEmpty());
        }
        // The store of the session comes first, followed by the user's other store.
        QCOMPARE(ids, (QStringList{kDemoStore, kDemoSecondStore}));
    }

    void uiControlsShape()
    {
        const HttpResult r = m_client->get("getUIComponentsControls/", m_session);
        QCOMPARE(r.status, 200);
        const QJsonObject controls = r.object().value("role_control").toObject();
        for (const char *key : {"sales", "delivery", "inventory", "purchase", "customer", "sku", "performance", "report",
                                "accounting", "setup", "promotions", "sku_edit", "purchase_edit",
                                "outstanding_supplier_view", "inventory_plus_icon", "total_inventory_value"})
            QVERIFY2(controls.contains(key), key);
        // Goes through whatever the reply holds, so a control added later is checked too even if
        // the list above does not name it. JSON true or false would fail here, because the
        // controls are numbers.
        for (auto it = controls.begin(); it != controls.end(); ++it)
            QVERIFY2(it.value().isDouble() && (it.value().toInt() == 0 || it.value().toInt() == 1), qPrintable(it.key()));
    }

    void publicConfigBeforeSignIn_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("choice lists") << "dropdown_values";
        QTest::newRow("online-only paths") << "brivana_online_only_endpoints";
    }
    void publicConfigBeforeSignIn()
    {
        QFETCH(QString, key);
        // No headers are passed: these two documents must be readable before anyone has signed in.
        const HttpResult r = m_client->postForm("getBrivanaConfig/", {{"key", key}});
        QCOMPARE(r.status, 200);
        QVERIFY(r.isJsonObject());
        QVERIFY(!r.object().isEmpty());
    }

    void choiceListsShape()
    {
        const QJsonObject doc = m_client->postForm("getBrivanaConfig/", {{"key", "dropdown_values"}}).object();
        QVERIFY(doc.value("categories").isObject());
        // Looping over a JSON object yields its values, here the list of subcategories under each
        // category name. Each one has to be a non-empty list of texts.
        for (const QJsonValue &sub : doc.value("categories").toObject())
            verifyTextList(sub, "categories");
        for (const char *key : {"variant", "formList", "packs", "temperatures", "drugType", "trades", "sellingStatus",
                                "skuNameParameters", "packagingType", "gst", "strength"})
            verifyTextList(doc.value(key), key);
        QVERIFY(doc.value("sellLooseRestrictions").isObject());
    }

    void privateConfigNeedsSession_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("mail") << "mailDetails";
        QTest::newRow("whatsapp") << "whatsapp_order_message";
        QTest::newRow("migration limits") << "migration_limit_details";
        QTest::newRow("price categories") << "migrationPriceCategoryList";
        // Without a session an unknown key gets the same 403 as a private one, so the answer does
        // not tell which documents exist. With a session the same key gives 404, as
        // configDocumentsShape checks.
        QTest::newRow("unknown key") << "no_such_document";
    }
    void privateConfigNeedsSession()
    {
        QFETCH(QString, key);
        const HttpResult r = m_client->postForm("getBrivanaConfig/", {{"key", key}});
        QCOMPARE(r.status, 403);
        // The error code is compared as well as the status, so changing either one breaks this
        // test.
        QCOMPARE(r.object().value("errorCode").toString(), QStringLiteral("BR403"));
    }

    void configDocumentsShape()
    {
        // Fetches one document with the session. The inner lambda is there because QCOMPARE
        // returns without a value, which this lambda could not do while returning an object. After
        // a failure the checks below still run on whatever object came back.
        auto fetch = [this](const char *key) {
            const HttpResult r = m_client->postForm("getBrivanaConfig/", {{"key", key}}, m_session);
            [&] { QCOMPARE(r.status, 200); }();
            return r.object();
        };
        const QJsonObject mail = fetch("mailDetails");
        for (const char *key : {"mailID", "appPassKey", "recieverMailID"})
            QVERIFY2(mail.value(key).isString(), key);
        // The mail password comes from the service's settings, never from the demo data files.
        QVERIFY(!mail.value("appPassKey").toString().isEmpty());
        QFile seed(QStringLiteral(BRIVANA_SEED_DIR "/config_documents.json"));
        QVERIFY(seed.open(QIODevice::ReadOnly));
        // Set once the mail entry is found. If the file did not parse or the entry were renamed,
        // the loop would check nothing and the test would pass; the QVERIFY after the loop
        // prevents that.
        bool seededMail = false;
        for (const QJsonValue &v : QJsonDocument::fromJson(seed.readAll()).array()) {
            if (v.toObject().value("key").toString() != "mailDetails")
                continue;
            seededMail = true;
            // Passes when the key is missing as well as when it is empty, since both read as an
            // empty text.
            QVERIFY2(v.toObject().value("document").toObject().value("appPassKey").toString().isEmpty(),
                     "the demo data holds no mail password");
        }
        QVERIFY(seededMail);

        const QJsonObject whatsapp = fetch("whatsapp_order_message");
        for (const char *key : {"onlineDiscountMessage", "noOnlineDiscountMessage", "voucherIssueAndRedeem",
                                "onlyRedemptionMessage", "defaultMessage"})
            QVERIFY2(whatsapp.value(key).isString(), key);

        const QJsonObject limits = fetch("migration_limit_details");
        // Zero is refused as well as a wrong type, so each of these limits is a positive number.
        for (const char *key : {"batchSize", "backBuffer", "bufferSize", "searchBatchSize", "searchBufferSize"})
            QVERIFY2(limits.value(key).isDouble() && limits.value(key).toInt() > 0, key);

        verifyTextList(fetch("migrationPriceCategoryList").value("categoryList"), "categoryList");

        // Signed in, an unknown key is reported as not found instead of forbidden.
        const HttpResult unknown = m_client->postForm("getBrivanaConfig/", {{"key", "no_such_document"}}, m_session);
        QCOMPARE(unknown.status, 404);
        QVERIFY(!unknown.object().value("error").toString().isEmpty());
    }

    // The same path also takes its key as JSON text; the other config tests send it as a form
    // field.
    void configKeyAsJsonText()
    {
        const HttpResult r = m_client->postJson("getBrivanaConfig/", {{"key", "migration_limit_details"}}, m_session);
        QCOMPARE(r.status, 200);
        QVERIFY(r.object().contains("batchSize"));
    }

    void extraOnlineDiscountBeforeSignIn()
    {
        const HttpResult r = m_client->postForm("getHalvestraConfigByKey/", {{"key", "extraDiscountOnProduct"}});
        QCOMPARE(r.status, 200);
        const QJsonObject result = r.object().value("result").toObject();
        bool ok = false;
        result.value("value").toString().toDouble(&ok);
        QVERIFY(ok);
        QVERIFY(result.value("valueMap").isObject());
    }

    void versionDocument()
    {
        const HttpResult r = m_client->get("versionDetails/");
        QCOMPARE(r.status, 200);
        // The full text is compared, so raising the version the service reports means changing it
        // here as well.
        QCOMPARE(r.object().value("version").toString(), QStringLiteral("BRIVANA_WEB_APP:17.5.0"));
        QVERIFY(r.object().value("download_url").isString());
        QVERIFY(r.object().value("release_notes").isString());
    }

    // Closing works once per draft. The draft stays closed in the shared database, so this slot
    // counts on no earlier slot having closed DRF-0003.
    void purchaseDraftClosesOnce()
    {
        const HttpResult closed = m_client->postJson("updatePurchaseDraftStatus/",
                                                     {{"draftID", "DRF-0003"}, {"invoiceNo", "INV/2026/0042"}}, m_session);
        QCOMPARE(closed.status, 200);
        QCOMPARE(closed.object().value("draftID").toString(), QStringLiteral("DRF-0003"));
        QCOMPARE(closed.object().value("invoiceNo").toString(), QStringLiteral("INV/2026/0042"));

        // Repeats the request unchanged, so the 404 can only come from the draft having been
        // closed by the first call.
        const HttpResult again = m_client->postJson("updatePurchaseDraftStatus/",
                                                    {{"draftID", "DRF-0003"}, {"invoiceNo", "INV/2026/0042"}}, m_session);
        QCOMPARE(again.status, 404);
        QCOMPARE(again.object().value("error").toString(), QStringLiteral("Draft not found"));
    }

    void purchaseDraftOfAnotherStoreUntouched()
    {
        // DRF-0005 belongs to the other business: invisible from the demo store...
        const HttpResult r = m_client->postJson("updatePurchaseDraftStatus/", {{"draftID", "DRF-0005"}}, m_session);
        // The answer is the same status as for a draft that is gone, so it does not reveal that
        // the draft exists in another store.
        QCOMPARE(r.status, 404);
        // ...and still there for its own store.
        const HttpResult own = m_client->postJson("updatePurchaseDraftStatus/", {{"draftID", "DRF-0005"}},
                                                  m_client->sessionHeaders(kOtherPhone, kOtherStore));
        // A closed draft would answer 404, so the 200 proves that the refused call changed
        // nothing. It also shows that the invoice number may be left out.
        QCOMPARE(own.status, 200);
    }

    void manyRequestsInFlight()
    {
        // Several replies pending at once, as the splash screen's parallel fetches are.
        QList<QNetworkReply *> replies;
        // Odd numbers ask for the store details and even ones for the UI controls, six of each.
        // None is waited for before the next is sent.
        for (int i = 0; i < 12; ++i) {
            QNetworkRequest request(QUrl(m_backend.baseUrl() + (i % 2 ? "getStoreDetails/" : "getUIComponentsControls/")));
            // These requests go straight to the network manager instead of through the client's
            // helpers, so the session headers have to be copied onto each one by hand.
            for (const auto &h : m_session)
                request.setRawHeader(h.first, h.second);
            replies << m_client->network()->get(request);
        }
        for (QNetworkReply *reply : replies) {
            // While one reply is awaited, later ones may finish too. Their finished signal does
            // not come a second time, so a spy set up afterwards would wait the full 20 seconds
            // and fail; the check skips those replies.
            if (!reply->isFinished())
                QVERIFY(QSignalSpy(reply, &QNetworkReply::finished).wait(20000));
            QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
            reply->deleteLater();
        }
    }
};

// No window is needed here, so a core application without GUI support is enough to run the event
// loop for the requests.
QTEST_GUILESS_MAIN(TestBackendRequests)
#include "test_requests.moc"
