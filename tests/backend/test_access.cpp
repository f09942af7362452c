// Sign-in, session cookies and the store check of the stand-in backend, over HTTP.
#include "backend/backend_test_client.h"
#include "core/test_rows_biff.h"
#include "support/backend_process.h"

#include <QNetworkCookieJar>
#include <QRegularExpression>
#include <QtTest>

namespace {
// Enough rows that the workbook stream is stored in ordinary sectors.
QByteArray accessXls()
{
    BiffWorkbook workbook;
    QList<BiffWorkbook::Cell> cells;
    for (quint16 r = 0; r < 200; ++r)
        cells.append({r, 0, QStringLiteral("Item %1").arg(r)});
    workbook.addSheet(QStringLiteral("Stock"), cells);
    return workbook.bytes();
}
} // namespace

class TestBackendAccess : public QObject {
    Q_OBJECT

private:
    BackendProcess m_backend;
    std::unique_ptr<BackendTestClient> m_client;

    // Each authenticated path with a well-formed request, so only the checks can refuse it.
    HttpResult callProtected(const QString &path, const Headers &headers)
    {
        if (path == "getStoreList/")
            return m_client->postJson(path, {{"storeList", QJsonArray{kDemoStore}}}, headers);
        if (path == "updatePurchaseDraftStatus/")
            return m_client->postJson(path, {{"draftID", "DRF-0002"}, {"invoiceNo", "X-1"}}, headers);
        if (path == "getBrivanaConfig/")
            return m_client->postForm(path, {{"key", "mailDetails"}}, headers);
        if (path == "fetchResourceFromGcp/")
            return m_client->get(path + "?orderID=SKU-000001&skuID=image_0.png&bucket=product_sku_images&userID=",
                                 headers);
        if (path == "uploadResourceToGcp/")
            return m_client->postForm(path, {{"md5Hash", "aGVsbG8="}, {"orderID", ""}, {"skuID", ""},
                                             {"userID", "USR-ACCESS"}, {"bucket", "brivana_user_profile"}},
                                      headers);
        if (path == "uploadDocumentToGCPStorage/")
            return m_client->postMultipart(
                path, {{"file_name", "bill.pdf"}, {"folder_path", "ACCESS-1"}, {"bucket", "brivana_sales_bills"}},
                {{"file", "bill.pdf", "%PDF-1.4", "application/pdf"}}, headers);
        if (path == "parseXlsFormatFile/")
            return m_client->postMultipart(path, {}, {{"file", "stock.xls", accessXls(), "application/vnd.ms-excel"}},
                                           headers);
        if (path == "getDocumentFromGCPStorage/")
            return m_client->postForm(
                path, {{"file_name", "bill_logo.png"}, {"bucket", "brivana_store_documents"}, {"folder_path", kDemoStore}},
                headers);
        if (path == "syncReferentialData/")
            return m_client->postJson(path,
                                      {{"data", QJsonObject{{"source", "test"},
                                                            {"target", "local"},
                                                            {"storeID", kDemoStore},
                                                            {"entityID", "ENT-0001"},
                                                            {"isIncrementSync", true}}}},
                                      headers);
        if (path == "registerNewDoctor/")
            return m_client->postForm(path, {{"registrationNumber", "ACC-1"}, {"firstName", "Access"},
                                             {"lastName", "Check"}, {"doctorPhoneNumber", ""}, {"doctorEmail", ""},
                                             {"address", ""}, {"city", ""}, {"pincode", ""}, {"specialty", ""},
                                             {"qualification", ""}, {"commission", ""}},
                                      headers);
        if (path == "scrapMedicineFromWeb/")
            return m_client->postForm(path, {{"medicine_url", "https://medicine-lookup.example/medicine/pyrexol-650-tablet"},
                                             {"medicine_name", "Pyrexol 650 Tablet"}},
                                      headers);
        if (path == "uploadOrRequestNewSku/")
            return m_client->postJson(path, {{"skuName", "Accesscheck 10 Tablets"}, {"product_name", "Accesscheck"},
                                             {"marketed_by", "Check Labs"}, {"packagingType", "Strip"},
                                             {"pack", "10 Tablets"}, {"hsn", "30049099"}},
                                      headers);
        if (path == "posExistsWithUuidStoreID/")
            return m_client->postForm(path, {{"uuid", "ACCESS-CHECK-UUID"}}, headers);
        if (path == "createPos/")
            return m_client->postForm(path, {{"posName", "Access Counter"}, {"uuid", "ACCESS-CHECK-UUID"}}, headers);
        if (path == "updatePos/")
            return m_client->postForm(path, {{"posID", "POS-0001"}, {"posName", "Counter 1"}}, headers);
        if (path == "getShortcutsByName/")
            return m_client->get(path + "?templateName=default&storeID=" + kDemoStore, headers);
        return m_client->get(path, headers);
    }

    void protectedPaths()
    {
        QTest::addColumn<QString>("path");
        for (const char *p : {"getStoreList/", "getStoreDetails/", "getUIComponentsControls/",
                              "updatePurchaseDraftStatus/", "getBrivanaConfig/", "fetchResourceFromGcp/",
                              "uploadResourceToGcp/", "uploadDocumentToGCPStorage/", "getDocumentFromGCPStorage/",
                              "syncReferentialData/", "registerNewDoctor/", "scrapMedicineFromWeb/",
                              "uploadOrRequestNewSku/", "parseXlsFormatFile/", "getBrivanaNotification/",
                              "getUserDataBasedOnUserID/", "getShortcutsByName/", "posExistsWithUuidStoreID/",
                              "createPos/", "updatePos/"})
            QTest::newRow(p) << QString::fromLatin1(p);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_backend.start(), m_backend.output().constData());
        m_client = std::make_unique<BackendTestClient>(m_backend.baseUrl());
    }

    void refusedWithoutCookie_data() { protectedPaths(); }
    void refusedWithoutCookie()
    {
        QFETCH(QString, path);
        verifyRefused(callProtected(path, {{"storeID", kDemoStore.toUtf8()}}));
    }

    void refusedWithUnknownCookie_data() { protectedPaths(); }
    void refusedWithUnknownCookie()
    {
        QFETCH(QString, path);
        const QByteArray forged = "sessionid=" + QByteArray(32, 'a').toHex().left(64);
        verifyRefused(callProtected(path, {{"cookie", forged}, {"storeID", kDemoStore.toUtf8()}}));
        verifyRefused(callProtected(path, {{"cookie", "sessionid=' OR 1=1 --"}, {"storeID", kDemoStore.toUtf8()}}));
    }

    void refusedForAnotherBusinessStore_data() { protectedPaths(); }
    void refusedForAnotherBusinessStore()
    {
        QFETCH(QString, path);
        Headers owner = m_client->sessionHeaders(kDemoPhone, kOtherStore);
        verifyRefused(callProtected(path, owner));
        // The same session is fine on its own store, so the store alone made the difference.
        owner[1].second = kDemoStore.toUtf8();
        QCOMPARE(callProtected(path, owner).status, 200);

        Headers other = m_client->sessionHeaders(kOtherPhone, kDemoStore);
        verifyRefused(callProtected(path, other));
    }

    void refusedWithoutStoreHeader_data() { protectedPaths(); }
    void refusedWithoutStoreHeader()
    {
        QFETCH(QString, path);
        Headers h = m_client->sessionHeaders(kDemoPhone, kDemoStore);
        h.removeLast();
        verifyRefused(callProtected(path, h));
    }

    void cashierRefusedOnStoreNotLinked()
    {
        // Same business, but the cashier works only in the first store.
        verifyRefused(m_client->get("getStoreDetails/", m_client->sessionHeaders(kCashierPhone, kDemoSecondStore)));
        QCOMPARE(m_client->get("getStoreDetails/", m_client->sessionHeaders(kCashierPhone, kDemoStore)).status, 200);
    }

    void wrongCredentialsRefused_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("password");
        QTest::newRow("wrong password") << "+91" + kDemoPhone << "demo@124";
        QTest::newRow("password in other case") << "+91" + kDemoPhone << "DEMO@123";
        QTest::newRow("empty password") << "+91" + kDemoPhone << "";
        QTest::newRow("unknown phone") << "+919000000000" << kDemoPassword;
        QTest::newRow("nine digits") << "+91987654321" << kDemoPassword;
        QTest::newRow("injection as phone") << "+91' OR '1'='1" << kDemoPassword;
    }
    void wrongCredentialsRefused()
    {
        QFETCH(QString, phone);
        QFETCH(QString, password);
        const HttpResult r = m_client->postForm("loginUserBrivanaWebVersion/", {{"phoneNumber", phone}, {"password", password}});
        QCOMPARE(r.status, 401);
        QVERIFY(r.isJsonObject());
        QVERIFY(!r.object().value("error").toString().isEmpty());
        QVERIFY(!r.object().contains("cookie"));
        QVERIFY(r.header("set-cookie").isEmpty());
        // The same text for an unknown phone and a wrong password: the reply tells nothing about which.
        QCOMPARE(r.object().value("error").toString(), QStringLiteral("Invalid phone number or password."));
    }

    void signInAcceptsPhoneForms_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::newRow("with +91") << "+91" + kDemoPhone;
        QTest::newRow("ten digits") << kDemoPhone;
        QTest::newRow("91 without plus") << "91" + kDemoPhone;
    }
    void signInAcceptsPhoneForms()
    {
        QFETCH(QString, phone);
        const HttpResult r = m_client->postForm("loginUserBrivanaWebVersion/", {{"phoneNumber", phone}, {"password", kDemoPassword}});
        QCOMPARE(r.status, 200);
        QCOMPARE(r.object().value("userID").toString(), QStringLiteral("USR-0001"));
    }

    void signInReplyCarriesSessionAndCookie()
    {
        const HttpResult r = m_client->signIn(kDemoPhone, kDemoPassword);
        QCOMPARE(r.status, 200);
        const QJsonObject o = r.object();
        QCOMPARE(o.value("entityID").toString(), QStringLiteral("ENT-0001"));
        QCOMPARE(o.value("storeID").toString(), kDemoStore);
        QCOMPARE(o.value("userID").toString(), QStringLiteral("USR-0001"));
        QCOMPARE(o.value("posID").toString(), QStringLiteral("POS-0001"));
        QVERIFY(o.value("uuid").isString());
        QVERIFY(!o.contains("error"));
        const QString cookie = o.value("cookie").toString();
        QVERIFY2(QRegularExpression("^sessionid=[0-9a-f]{64}$").match(cookie).hasMatch(), qPrintable(cookie));
        QVERIFY(r.header("set-cookie").startsWith(cookie.toUtf8() + ";"));
        QVERIFY(r.header("set-cookie").contains("HttpOnly"));
        QVERIFY(!r.body.contains(kDemoPassword.toUtf8()));
        QVERIFY(!r.body.contains("pbkdf2"));
        // Each sign-in gets its own cookie.
        QVERIFY(m_client->signIn(kDemoPhone, kDemoPassword).object().value("cookie").toString() != cookie);
    }

    void signInPicksTheRequestedStore_data()
    {
        QTest::addColumn<QByteArray>("headerStore");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no header") << QByteArray() << kDemoStore;
        QTest::newRow("second own store") << kDemoSecondStore.toUtf8() << kDemoSecondStore;
        QTest::newRow("other business's store") << kOtherStore.toUtf8() << kDemoStore;
    }
    void signInPicksTheRequestedStore()
    {
        QFETCH(QByteArray, headerStore);
        QFETCH(QString, expected);
        Headers h;
        if (!headerStore.isEmpty())
            h.append({"storeID", headerStore});
        const HttpResult r = m_client->signIn(kDemoPhone, kDemoPassword, h);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.object().value("storeID").toString(), expected);
    }

    void signInFindsTerminalByMachineUuid_data()
    {
        QTest::addColumn<QByteArray>("uuid");
        QTest::addColumn<QString>("posID");
        QTest::addColumn<QString>("replyUuid");
        QTest::newRow("registered machine") << QByteArray("8F3B2A10-5C6D-4E7F-9A0B-1C2D3E4F5A6B") << "POS-0002"
                                            << "8F3B2A10-5C6D-4E7F-9A0B-1C2D3E4F5A6B";
        QTest::newRow("unknown machine") << QByteArray("00000000-0000-0000-0000-000000000000") << "POS-0001" << "";
    }
    void signInFindsTerminalByMachineUuid()
    {
        QFETCH(QByteArray, uuid);
        QFETCH(QString, posID);
        QFETCH(QString, replyUuid);
        const HttpResult r = m_client->signIn(kDemoPhone, kDemoPassword, {{"uuid", uuid}});
        QCOMPARE(r.object().value("posID").toString(), posID);
        QCOMPARE(r.object().value("uuid").toString(), replyUuid);
    }

    void logoutEndsOnlyThatSession()
    {
        const Headers first = m_client->sessionHeaders(kDemoPhone, kDemoStore);
        const Headers second = m_client->sessionHeaders(kDemoPhone, kDemoStore);
        QCOMPARE(m_client->get("getStoreDetails/", first).status, 200);

        const HttpResult out = m_client->postForm("logoutSession/", {}, first);
        QCOMPARE(out.status, 200);
        QVERIFY(out.object().contains("message"));
        QVERIFY(out.header("set-cookie").contains("Max-Age=0"));

        verifyRefused(m_client->get("getStoreDetails/", first));
        QCOMPARE(m_client->get("getStoreDetails/", second).status, 200);
    }

    void logoutOfEndedSessionStillSucceeds()
    {
        // A client whose session is already gone must still be able to leave.
        const Headers h = m_client->sessionHeaders(kDemoPhone, kDemoStore);
        QCOMPARE(m_client->postForm("logoutSession/", {}, h).status, 200);
        QCOMPARE(m_client->postForm("logoutSession/", {}, h).status, 200);
        QCOMPARE(m_client->postForm("logoutSession/", {}).status, 200);
    }

    void cookieTravelsThroughTheCookieJar()
    {
        // A client with a cookie jar sends back the cookie that sign-in set.
        BackendTestClient browserLike(m_backend.baseUrl(), true);
        QCOMPARE(browserLike.signIn(kDemoPhone, kDemoPassword).status, 200);
        const HttpResult r = browserLike.postJson("getStoreList/", {{"storeList", QJsonArray{kDemoStore}}},
                                                  {{"storeID", kDemoStore.toUtf8()}});
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json().array().first().toObject().value("storeID").toString(), kDemoStore);
        QCOMPARE(browserLike.postForm("logoutSession/", {}, {{"storeID", kDemoStore.toUtf8()}}).status, 200);
        verifyRefused(browserLike.get("getStoreDetails/", {{"storeID", kDemoStore.toUtf8()}}));
    }

    void cookieAmongOtherCookies()
    {
        Headers h = m_client->sessionHeaders(kDemoPhone, kDemoStore);
        h[0].second = "csrftoken=abc; " + h[0].second + "; theme=dark";
        QCOMPARE(m_client->get("getStoreDetails/", h).status, 200);
    }

    void roleControlFollowsTheUsersRoles_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QStringList>("allowed");
        QTest::addColumn<QStringList>("refused");
        QTest::newRow("owner") << kDemoPhone << QStringList{"sales", "purchase", "setup", "report_sales_summary"}
                               << QStringList{};
        QTest::newRow("cashier") << kCashierPhone << QStringList{"sales", "customer"}
                                 << QStringList{"purchase", "setup", "inventory", "sku_edit"};
    }
    void roleControlFollowsTheUsersRoles()
    {
        QFETCH(QString, phone);
        QFETCH(QStringList, allowed);
        QFETCH(QStringList, refused);
        const HttpResult r = m_client->get("getUIComponentsControls/", m_client->sessionHeaders(phone, kDemoStore));
        QCOMPARE(r.status, 200);
        const QJsonObject controls = r.object().value("role_control").toObject();
        for (const QString &key : allowed)
            QVERIFY2(controls.value(key).toInt() == 1 && controls.value(key).isDouble(), qPrintable(key));
        for (const QString &key : refused)
            QVERIFY2(controls.value(key).toInt() == 0, qPrintable(key));
    }

    void roleRefusalKeepsTheUserSignedIn()
    {
        // The cashier's role map says "purchase": 0.
        const Headers cashier = m_client->sessionHeaders(kCashierPhone, kDemoStore);
        const HttpResult refused =
            m_client->postJson("updatePurchaseDraftStatus/", {{"draftID", "DRF-0001"}, {"invoiceNo", "R-1"}}, cashier);
        // Not 403 and not BR403: the app signs the user out on those.
        QCOMPARE(refused.status, 400);
        QVERIFY2(refused.isJsonObject(), refused.body.constData());
        QCOMPARE(refused.object().value("errorCode").toString(), QStringLiteral("BR_ROLE"));
        QVERIFY2(refused.object().value("error").toString().contains("close a purchase draft"), refused.body.constData());
        QVERIFY(refused.header("set-cookie").isEmpty());

        // Still signed in, and reads shared by the modules stay open to the cashier.
        QCOMPARE(m_client->get("getStoreDetails/", cashier).status, 200);
        QCOMPARE(m_client->get("getUIComponentsControls/", cashier).status, 200);
        QCOMPARE(m_client->postJson("getStoreList/", {{"storeList", QJsonArray{kDemoStore}}}, cashier).status, 200);
        QCOMPARE(m_client->postForm("getBrivanaConfig/", {{"key", "mailDetails"}}, cashier).status, 200);

        // The draft was left alone: the owner can still close it.
        const HttpResult owner = m_client->postJson("updatePurchaseDraftStatus/", {{"draftID", "DRF-0001"}},
                                                    m_client->sessionHeaders(kDemoPhone, kDemoStore));
        QCOMPARE(owner.status, 200);
        QCOMPARE(owner.object().value("status").toString(), QStringLiteral("closed"));
    }

    void rolesWithPurchaseMayCloseDrafts_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("draftID");
        QTest::newRow("purchase executive") << QStringLiteral("9876543212") << "DRF-0003";
        QTest::newRow("store manager") << QStringLiteral("9876543213") << "DRF-0004";
    }
    void rolesWithPurchaseMayCloseDrafts()
    {
        QFETCH(QString, phone);
        QFETCH(QString, draftID);
        const HttpResult r = m_client->postJson("updatePurchaseDraftStatus/", {{"draftID", draftID}},
                                                m_client->sessionHeaders(phone, kDemoStore));
        QCOMPARE(r.status, 200);
        QCOMPARE(r.object().value("draftID").toString(), draftID);
    }
};

QTEST_GUILESS_MAIN(TestBackendAccess)
#include "test_access.moc"
