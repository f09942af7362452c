// Writes of the set-up, customer and catalogue screens need their role keys: the cashier
// ("setup": 0, "sku_edit": 0) cannot rename a terminal, replace the store's bill logo or a
// user's picture, the purchase executive ("sales": 0, "customer": 0) cannot register a
// customer. What the roles do keep (bills, registering this machine) still goes through.
#include "backend/backend_test_client.h"
#include "support/backend_process.h"

#include <QtTest>
#include <memory>

namespace {

const QString kPurchasePhone = QStringLiteral("9876543212"); // purchase executive
// The length is the 8 signature bytes plus the 17 characters of "role-test-picture", 25 in all, so
// it has to change together with the text.
const QByteArray kPng("\x89PNG\r\n\x1a\nrole-test-picture", 25);
const QByteArray kMachine = "8F3B2A10-5C6D-4E7F-9A0B-1C2D3E4F5A6B"; // POS-0002's machine

// A role refusal is status 400 plus errorCode BR_ROLE, and its error text must contain the action,
// so a 400 given for another reason fails here. A failed check returns from this function only:
// the calling test is marked as failed but runs on.
void verifyRoleRefusal(const HttpResult &r, const QString &action)
{
    QCOMPARE(r.status, 400);
    QCOMPARE(r.object().value("errorCode").toString(), QStringLiteral("BR_ROLE"));
    QVERIFY2(r.object().value("error").toString().contains(action), r.body.constData());
}

} // namespace

// One backend process serves all tests of the class, and Qt Test runs them in the order of
// declaration, so a change made by one is still there for the next. The protected values are read
// with the owner's session before and after a refused write, to show that the refusal also left
// the data alone.
class TestRoleWrites : public QObject {
    Q_OBJECT

    BackendProcess m_backend;
    // Created only in initTestCase(), because the base URL comes from the started backend. Being
    // declared after m_backend, it is destroyed first.
    std::unique_ptr<BackendTestClient> m_client;
    Headers m_owner;
    Headers m_cashier;
    Headers m_purchase;

    // Reads as the owner, whichever role is under test. A reply without posDetails ends in an
    // empty string, so callers first check that the name they start from is not empty.
    QString posName(const QString &posID)
    {
        const HttpResult r = m_client->get("getPosNameBasedOnPosID/?posID=" + posID, m_owner);
        return r.object().value("posDetails").toObject().value("posName").toString();
    }
    // Any status but 200 gives an empty array, which keeps an error body from being taken for a
    // picture.
    QByteArray storeLogo()
    {
        const HttpResult r = m_client->postForm(
            "getDocumentFromGCPStorage/",
            {{"file_name", "bill_logo.png"}, {"bucket", "brivana_store_documents"}, {"folder_path", kDemoStore}}, m_owner);
        return r.status == 200 ? r.body : QByteArray();
    }
    // File name, folder and bucket match those in storeLogo(), so an accepted upload is what the
    // next storeLogo() reads.
    HttpResult uploadLogo(const Headers &session)
    {
        return m_client->postMultipart(
            "uploadDocumentToGCPStorage/",
            {{"file_name", "bill_logo.png"}, {"folder_path", kDemoStore.toUtf8()}, {"bucket", "brivana_store_documents"}},
            {{"file", "bill_logo.png", kPng, "image/png"}}, session);
    }
    // The md5Hash field carries the whole picture as Base64 text, not a digest. IDs that a bucket
    // does not need are sent as empty fields.
    HttpResult uploadPicture(const Headers &session, const QString &bucket, const QString &userID,
                             const QString &orderID = {}, const QString &skuID = {})
    {
        return m_client->postForm("uploadResourceToGcp/",
                                  {{"md5Hash", QString::fromLatin1(kPng.toBase64())}, {"orderID", orderID},
                                   {"skuID", skuID}, {"userID", userID}, {"bucket", bucket}},
                                  session);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_backend.start(), m_backend.output().constData());
        m_client = std::make_unique<BackendTestClient>(m_backend.baseUrl());
        m_owner = m_client->sessionHeaders(kDemoPhone, kDemoStore);
        m_cashier = m_client->sessionHeaders(kCashierPhone, kDemoStore);
        m_purchase = m_client->sessionHeaders(kPurchasePhone, kDemoStore);
    }

    // The name must be non-empty at the start, or two failed lookups would compare as equal.
    void cashierCannotRenameATerminal()
    {
        const QString before = posName("POS-0001");
        QVERIFY(!before.isEmpty());
        verifyRoleRefusal(m_client->postForm("updatePos/", {{"posID", "POS-0001"}, {"posName", "Hacked"}}, m_cashier),
                          "rename a terminal");
        QCOMPARE(posName("POS-0001"), before);

        // The owner sends the same kind of request and succeeds, so the refusal above came from
        // the role. POS-0001 stays "Front" for the rest of the run.
        const HttpResult owner = m_client->postForm("updatePos/", {{"posID", "POS-0001"}, {"posName", "Front"}}, m_owner);
        QCOMPARE(owner.status, 200);
        QCOMPARE(posName("POS-0001"), QStringLiteral("Front"));
    }

    // The uuid decides between a known and a new machine, and for a known one the name decides
    // whether the call counts as a rename. The stored name gives POS-0002 back, "Renamed" is
    // refused, and an unknown uuid gets an ID of its own.
    void registeringAKnownMachineAgainKeepsItsNameForEveryRole()
    {
        const QString name = posName("POS-0002");
        QVERIFY(!name.isEmpty());
        // What the first sign-in on a known machine sends: its stored name.
        const HttpResult again = m_client->postForm("createPos/", {{"posName", name}, {"uuid", kMachine}}, m_cashier);
        QCOMPARE(again.status, 200);
        QCOMPARE(again.object().value("posID").toString(), QStringLiteral("POS-0002"));
        // A new name through the registration path is a rename all the same.
        verifyRoleRefusal(m_client->postForm("createPos/", {{"posName", "Renamed"}, {"uuid", kMachine}}, m_cashier),
                          "rename a terminal");
        QCOMPARE(posName("POS-0002"), name);
        // A machine the store does not know yet is registered by any role.
        const HttpResult fresh =
            m_client->postForm("createPos/", {{"posName", "Counter 9"}, {"uuid", "ROLE-TEST-NEW-MACHINE"}}, m_cashier);
        QCOMPARE(fresh.status, 200);
        QVERIFY(!fresh.object().value("posID").toString().isEmpty());
    }

    // The bill uses the same path and session as the refused logo and differs in bucket, folder
    // and file, so the path alone does not decide. The owner's upload comes last because it
    // replaces the logo that the earlier comparison needs.
    void cashierCannotReplaceTheBillLogo()
    {
        const QByteArray before = storeLogo();
        QVERIFY(!before.isEmpty());
        verifyRoleRefusal(uploadLogo(m_cashier), "change the store's documents");
        QCOMPARE(storeLogo(), before);
        // The cashier's own documents, the bills, still go up.
        const HttpResult bill = m_client->postMultipart(
            "uploadDocumentToGCPStorage/",
            {{"file_name", "bill.pdf"}, {"folder_path", "ROLE-BILL-1"}, {"bucket", "brivana_retail_sales_documents"}},
            {{"file", "bill.pdf", "%PDF-1.4 role test", "application/pdf"}}, m_cashier);
        QCOMPARE(bill.status, 200);

        QCOMPARE(uploadLogo(m_owner).status, 200);
        QVERIFY(storeLogo() != before);
    }

    void picturesNeedTheirScreensKeys_data()
    {
        QTest::addColumn<QString>("bucket");
        QTest::addColumn<QString>("userID");
        QTest::addColumn<QString>("orderID");
        QTest::addColumn<QString>("skuID");
        QTest::addColumn<QString>("action");
        // Values follow the order of the columns. In the catalogue row the orderID column holds
        // the SKU and the skuID column holds the image's file name.
        QTest::newRow("user picture") << "brivana_user_profile" << "USR-0002" << "" << "" << "change a user's picture";
        QTest::newRow("catalogue picture") << "product_sku_images" << "" << "SKU-000001" << "image_0.png"
                                           << "change a SKU's pictures";
    }
    void picturesNeedTheirScreensKeys()
    {
        QFETCH(QString, bucket);
        QFETCH(QString, userID);
        QFETCH(QString, orderID);
        QFETCH(QString, skuID);
        QFETCH(QString, action);
        // Empty order and SKU fields are asked for as "x", while an empty userID stays empty. The
        // user row gives orderID=x&skuID=x&bucket=brivana_user_profile&userID=USR-0002.
        const QString query = QStringLiteral("fetchResourceFromGcp/?orderID=%1&skuID=%2&bucket=%3&userID=%4")
                                  .arg(orderID.isEmpty() ? QStringLiteral("x") : orderID,
                                       skuID.isEmpty() ? QStringLiteral("x") : skuID, bucket, userID);
        const QByteArray before = m_client->get(query, m_owner).body;
        verifyRoleRefusal(uploadPicture(m_cashier, bucket, userID, orderID, skuID), action);
        QCOMPARE(m_client->get(query, m_owner).body, before);
    }

    void customersNeedTheCounterOrTheCustomerScreen_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("action");
        QTest::newRow("new customer") << "registerNewUser/" << "register a customer";
        QTest::newRow("customer change") << "updateUser/" << "change a customer";
        QTest::newRow("new doctor") << "registerNewDoctor/" << "register a doctor";
    }
    void customersNeedTheCounterOrTheCustomerScreen()
    {
        QFETCH(QString, path);
        QFETCH(QString, action);
        verifyRoleRefusal(m_client->postForm(path, {{"name", "Role Test"}}, m_purchase), action);
        const HttpResult cashier = m_client->postForm(path, {{"name", "Role Test"}}, m_cashier);
        // Only a role refusal counts as a failure: the form holds just a name, so any other answer
        // to the cashier is accepted.
        QVERIFY2(cashier.object().value("errorCode").toString() != QLatin1String("BR_ROLE"), cashier.body.constData());
    }

    // Both roles send the identical form, so the role alone explains the different answers. The
    // reply to a registration is the bare customer ID as text, not a JSON object.
    void purchaseExecutiveCannotRegisterACustomer()
    {
        const QList<QPair<QString, QString>> customer{{"name", "Role Check"}, {"phoneNo", "9000000123"}, {"userID", ""}};
        verifyRoleRefusal(m_client->postForm("registerNewUser/", customer, m_purchase), "register a customer");
        // Nothing was stored: the number is still free for the counter.
        const HttpResult cashier = m_client->postForm("registerNewUser/", customer, m_cashier);
        QCOMPARE(cashier.status, 200);
        QVERIFY(cashier.body.startsWith("CUS-"));
    }
};

// The test needs no window, so a core application is enough. The moc include below has to stay
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestRoleWrites)
#include "test_role_writes.moc"
