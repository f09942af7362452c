// The counter's writes need the role key that shows the Sell icon ("sales"): the purchase
// executive, whose role sets it to 0, cannot post a sale, a return, a draft or a voucher
// redemption; the cashier can. Reads stay open to every role of the store.
#include "backend/backend_test_client.h"
#include "support/backend_process.h"

#include <QFile>
#include <QtTest>
#include <cmath>
#include <memory>

namespace {

const QString kPurchasePhone = QStringLiteral("9876543212"); // purchase executive: "sales": 0

// A batch of the demo store with stock, as the seed writes it.
QJsonObject sellableBatch()
{
    // The macro is joined to the file name at compile time, so BRIVANA_SEED_DIR has to be defined
    // as a quoted string.
    QFile file(QStringLiteral(BRIVANA_SEED_DIR "/inventory_batches.json"));
    // An unreadable file gives an empty object, as does a file without a matching batch;
    // initTestCase turns either into a failure before the tests run.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    for (const QJsonValue &value : QJsonDocument::fromJson(file.readAll()).array()) {
        const QJsonObject b = value.toObject();
        // The regularBulk price is required because saleOf takes the amounts of the sale from it,
        // and a missing price would read as 0. A batch without sellableInventory reads as 0 packs
        // and is passed over.
        if (b.value("storeID").toString() == kDemoStore && b.value("sellableInventory").toInt() > 3
            && b.value("test").toString() != "aux" && b.value("pack").toString() == "10 Tablets"
            && b.value("priceDetails").toObject().contains("regularBulk"))
            return b;
    }
    return {};
}

// One pack of the batch for the customer, its amounts adding up.
QJsonObject saleOf(const QJsonObject &batch, const QString &invoiceNumber)
{
    const double rate = batch.value("priceDetails").toObject().value("regularBulk").toDouble();
    // One whole pack and no loose tablets: unitPrice and totalAmount are then the same figure, and
    // the stock has to fall by exactly 1.
    const QJsonObject line{{"skuID", batch.value("skuID")},       {"inventoryID", batch.value("inventoryID")},
                           {"batchNo", batch.value("batchID")},   {"medicineName", batch.value("skuName")},
                           {"pack", batch.value("pack")},         {"quantity", 1},
                           {"tablets", 0},                        {"mrp", batch.value("mrp")},
                           {"unitPrice", rate},                   {"totalAmount", rate},
                           {"gst", batch.value("gst")},           {"discount", 0}};
    // The bill keeps the exact rate while the cash is a whole number: a rate of 45.6 gives a
    // billAmount of 45.6 and a paymentAmount of 46, since llround goes to the nearest integer.
    const QJsonObject order{{"userID", "CUS-0003"},
                            {"salesInvoiceNumber", invoiceNumber},
                            {"medicineArray", QJsonArray{line}},
                            {"billAmount", rate},
                            {"paymentArray", QJsonArray{QJsonObject{{"paymentMethod", "Cash"},
                                                                    {"paymentAmount", qint64(std::llround(rate))}}}},
                            {"saleType", "mainSales"},
                            {"userDetails", QJsonObject{{"userID", "CUS-0003"}}}};
    return QJsonObject{{"mainOrderObject", order}};
}

} // namespace

class TestSalesRoles : public QObject {
    Q_OBJECT

    BackendProcess m_backend;
    // Built in initTestCase from the base URL of the started backend. Being declared after
    // m_backend, it is destroyed before it.
    std::unique_ptr<BackendTestClient> m_client;
    Headers m_purchase;
    Headers m_cashier;
    // A copy of the seed record. Its stock figure does not follow the sales made here, so the
    // tests read the live figure through packsInStock.
    QJsonObject m_batch;

    // The batch's packs in stock, as the counter reads them.
    int packsInStock(const Headers &session)
    {
        const HttpResult r =
            m_client->get("getInventoryDetailsBySKUId/?skuID=" + m_batch.value("skuID").toString(), session);
        // The reply is an array whose first element holds the batches. An empty reply has no such
        // element, so the loop does not run and the result is -1, which the caller's check for a
        // positive count rejects.
        for (const QJsonValue &b : r.json().array().first().toObject().value("batches").toArray())
            if (b.toObject().value("inventoryID") == m_batch.value("inventoryID"))
                return b.toObject().value("sellableInventory").toInt(-1);
        return -1;
    }
    // The customer's bills that hold the batch's SKU.
    QStringList customersBills(const Headers &session)
    {
        const HttpResult r = m_client->postForm(
            "getSalesDetailsFromUserID/", {{"userID", "CUS-0003"}, {"skuID", m_batch.value("skuID").toString()}}, session);
        QStringList ids;
        // The IDs stay in the order of the reply, so comparing two of these lists also compares
        // the order of the bills.
        for (const QJsonValue &sale : r.json().array())
            ids << sale.toObject().value("invoiceID").toString();
        return ids;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The backend has to run before its URL is used and before the two sessions are opened. If
        // a check here fails, Qt Test skips the test functions.
        QVERIFY2(m_backend.start(), m_backend.output().constData());
        m_client = std::make_unique<BackendTestClient>(m_backend.baseUrl());
        m_purchase = m_client->sessionHeaders(kPurchasePhone, kDemoStore);
        m_cashier = m_client->sessionHeaders(kCashierPhone, kDemoStore);
        m_batch = sellableBatch();
        QVERIFY(!m_batch.isEmpty());
    }

    void purchaseExecutiveIsRefusedASale()
    {
        // The figures before and after are both read with the cashier's session, so they differ
        // only if the stock or the bills did.
        const int before = packsInStock(m_cashier);
        QVERIFY(before > 0);
        const QStringList billsBefore = customersBills(m_cashier);

        // Apart from the invoice number this is the body the cashier posts below. That sale
        // succeeds, so the content of the body cannot be what causes the refusal.
        const HttpResult refused = m_client->postJson("createSalesOrderWrapper/", saleOf(m_batch, "ROLE-S-1"), m_purchase);
        // Not 403 or BR403, which sign the user out: a warning that keeps them signed in.
        QCOMPARE(refused.status, 400);
        QCOMPARE(refused.object().value("errorCode").toString(), QStringLiteral("BR_ROLE"));
        QVERIFY2(refused.object().value("error").toString().contains("record a sale"), refused.body.constData());
        QVERIFY(!refused.object().contains("mainInvoiceID"));
        // Nothing taken, nothing stored.
        QCOMPARE(packsInStock(m_cashier), before);
        QCOMPARE(customersBills(m_cashier), billsBefore);

        // The cashier's same sale goes through and takes the pack.
        const HttpResult sold = m_client->postJson("createSalesOrderWrapper/", saleOf(m_batch, "ROLE-S-2"), m_cashier);
        QCOMPARE(sold.status, 200);
        const QString invoiceID = sold.object().value("mainInvoiceID").toString();
        QVERIFY(!invoiceID.isEmpty());
        // The sale held quantity 1 and tablets 0, so a count of 12 packs before must now read 11.
        QCOMPARE(packsInStock(m_cashier), before - 1);
        QVERIFY(customersBills(m_cashier).contains(invoiceID));
    }

    void counterWritesNeedTheSellRole_data()
    {
        // Each row is a path and a fragment of the error text expected from it. The two voucher
        // steps share one fragment.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("action");
        QTest::newRow("sale") << "createSalesOrderWrapper/" << "record a sale";
        QTest::newRow("return") << "salesReturnWrapper/" << "record a sales return";
        QTest::newRow("bill links") << "updateSalesLinkTable/" << "link the bills of a sale";
        QTest::newRow("sale edit") << "updateSalesDetails/" << "change a stored sale";
        QTest::newRow("return edit") << "updateReturnDetails/" << "change a stored return";
        QTest::newRow("draft") << "saveOrEditSalesDraft/" << "save a sales draft";
        QTest::newRow("draft deletion") << "deleteMainSalesDrafts/" << "delete a sales draft";
        QTest::newRow("counter draft") << "saveSmallSalesAutoDraft/" << "save a counter draft";
        QTest::newRow("counter draft deletion") << "deleteSmallSalesDrafts/" << "delete a counter draft";
        QTest::newRow("voucher code") << "generateRedemptionOTP/" << "redeem a voucher";
        QTest::newRow("voucher redemption") << "verifyRedemptionOTP/" << "redeem a voucher";
        QTest::newRow("payment QR code") << "generatePaymentQrRequest/" << "ask for a payment QR code";
    }
    void counterWritesNeedTheSellRole()
    {
        QFETCH(QString, path);
        QFETCH(QString, action);
        // The empty object lacks the fields of a real request, yet the answer has to be the role
        // refusal, so the role must be judged before the fields. A status of 400 alone would not
        // show this, as a bad body can earn it too; the errorCode and the action text do.
        const HttpResult refused = m_client->postText(path, "{}", m_purchase);
        QCOMPARE(refused.status, 400);
        QCOMPARE(refused.object().value("errorCode").toString(), QStringLiteral("BR_ROLE"));
        QVERIFY2(refused.object().value("error").toString().contains(action), refused.body.constData());
        // The cashier gets past the role: whatever the empty body earns, it is not a role refusal.
        const HttpResult cashier = m_client->postText(path, "{}", m_cashier);
        // A reply without an errorCode reads as an empty string and passes, so a success and a
        // complaint about the body are both accepted.
        QVERIFY2(cashier.object().value("errorCode").toString() != QLatin1String("BR_ROLE"), cashier.body.constData());
        QVERIFY(cashier.status != 403);
    }

    void readsStayOpenToThePurchaseExecutive_data()
    {
        QTest::addColumn<QByteArray>("verb");
        QTest::addColumn<QString>("path");
        // Empty for the GET rows; the POST rows carry a complete body, since this test expects
        // success and not just the absence of a role refusal.
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("stock of a SKU") << QByteArray("GET") << "getInventoryDetailsBySKUId/?skuID=SKU-000001" << QByteArray();
        QTest::newRow("item search") << QByteArray("POST") << "searchProductForSales/"
                                     << QByteArray(R"({"search_data":"par","resultCount":"10","requestID":"1"})");
        QTest::newRow("drafts") << QByteArray("GET") << "getSalesDrafts/" << QByteArray();
        QTest::newRow("invoice number") << QByteArray("GET") << "getInvoiceNumber/" << QByteArray();
        QTest::newRow("open negative stock") << QByteArray("POST") << "getCurrentNegativeInventory/" << QByteArray(R"({"skuIDList":[]})");
    }
    void readsStayOpenToThePurchaseExecutive()
    {
        QFETCH(QByteArray, verb);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        // The verb comes from the row, so one test covers GET and POST. Only the status is
        // checked, not what the reply holds.
        const HttpResult r = m_client->send(verb, path, body, "text/plain", m_purchase);
        QVERIFY2(r.status == 200, r.body.constData());
    }
};

QTEST_GUILESS_MAIN(TestSalesRoles)
#include "test_sales_roles.moc"
