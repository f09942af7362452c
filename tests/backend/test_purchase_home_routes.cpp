// The purchase home's reads from what the store really holds: purchases stored, edited to
// be paid and deleted through the stand-in's own routes, its purchase list and its drafts.
#include "backend/backend_test_client.h"
#include "support/backend_process.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>
#include <memory>

namespace {

// Suppliers of the demo store with no seeded invoices.
const QString kBig = QStringLiteral("SUP-0005");
const QString kSmall = QStringLiteral("SUP-0006");

// The name is made from the batch, so a row read back as "Line HOME-B1" tells which stored line it
// came from. The free quantity is fixed at one pack, which lets the tests see whether a route
// counts free packs.
QJsonObject line(const QString &skuID, const QString &batch, const QString &quantity)
{
    return {{"skuID", skuID},           {"skuName", "Line " + batch},  {"packagingType", "Strip"},
            {"sellLoose", true},        {"expiryDate", "2028-06-25"},  {"batchNo", batch},
            {"hsn", "30049099"},        {"pack", "10 Tablets"},        {"MRP", "200"},
            {"purchasedQuantity", quantity}, {"freeQuantity", "1"},    {"purchasedPrice", "100"},
            {"effectivePurchasedPrice", 105.0}, {"gst", "5.0"}};
}

// The item count follows the lines, but the amount is the caller's and need not match their
// prices. That lets a test place a supplier in the ranking by choosing the amount alone.
QJsonObject purchase(const QString &supplierID, const QString &invoiceNo, double amount, const QString &status,
                     const QJsonArray &lines)
{
    return {{"invoiceNo", invoiceNo},      {"invoiceDate", "2026-12-01"}, {"supplierID", supplierID},
            {"noOfItems", lines.size()},   {"invoiceAmount", amount},     {"paymentType", "Credit"},
            {"paymentStatus", status},     {"purchaseInventory", lines},  {"aux", false},
            {"additionalCosts", QJsonArray()}};
}

// The rows' values of the key, in reply order.
QStringList column(const QJsonArray &rows, const char *key)
{
    QStringList out;
    // Going through QVariant gives the same text for a JSON number 4 and a JSON text "4". A row
    // without the key adds an empty text, so positions still match the rows.
    for (const QJsonValue &row : rows)
        out << row.toObject().value(QLatin1String(key)).toVariant().toString();
    return out;
}

} // namespace

// One backend process serves the whole class and Qt Test runs the slots in the order they are
// declared, so what one slot stores is still there for the next.
class TestPurchaseHomeRoutes : public QObject {
    Q_OBJECT

    BackendProcess m_backend;
    std::unique_ptr<BackendTestClient> m_client;
    Headers m_owner;

    // Returns the new purchase's ID, or an empty text when the reply has none. A refusal is just
    // logged here, so the caller has to check the ID.
    QString store(const QJsonObject &body)
    {
        const HttpResult r = m_client->postJson("upsert_purchase/", body, m_owner);
        if (r.status != 200 || !r.object().value("not_inserted_combinations").toArray().isEmpty())
            qWarning() << r.body;
        return r.object().value("purchaseID").toString();
    }
    QJsonArray list(const QString &path) { return m_client->get(path, m_owner).json().array(); }
    // The supplier's row of a ranking; empty when it is not ranked.
    static QJsonObject rowOf(const QJsonArray &rows, const QString &supplierID)
    {
        for (const QJsonValue &row : rows)
            if (row.toObject().value("supplierID").toString() == supplierID)
                return row.toObject();
        return {};
    }

private Q_SLOTS:
    // The order is fixed: the base URL comes from the started process, and the session is asked
    // for through the client. If a check fails here, Qt Test does not run the test slots.
    void initTestCase()
    {
        QVERIFY2(m_backend.start(), m_backend.output().constData());
        m_client = std::make_unique<BackendTestClient>(m_backend.baseUrl());
        m_owner = m_client->sessionHeaders(kDemoPhone, kDemoStore);
    }

    // Measures the seeded ranking, stores three purchases around it, checks the three reads, then
    // deletes the largest purchase and checks them again. The amounts are relative to the seed:
    // with a seeded top of 5000, kBig reaches 6000 + 500.25 = 6500.25 and must lead.
    void storedPurchasesRankTheSuppliers()
    {
        const QJsonArray before = list("getTopSuppliers/");
        QVERIFY(!before.isEmpty()); // the seeded purchases
        const double seededTop = before.first().toObject().value("purchaseValue").toDouble();

        const QString unpaid = store(purchase(kBig, "HOME-1", seededTop + 1000, "Unpaid",
                                              {line("SKU-000040", "HOME-B1", "4"), line("SKU-000041", "HOME-B2", "2")}));
        const QString paid = store(purchase(kBig, "HOME-2", 500.25, "Paid", {line("SKU-000042", "HOME-B3", "3")}));
        // The smallest amount is stored last, so the recent list can put it first by time alone
        // and not by value.
        const QString small = store(purchase(kSmall, "HOME-3", 10, "Unpaid", {line("SKU-000043", "HOME-B4", "1")}));
        QVERIFY(!unpaid.isEmpty() && !paid.isEmpty() && !small.isEmpty());

        const QJsonArray top = list("getTopSuppliers/");
        QVERIFY(top.size() <= 5);
        QCOMPARE(top.first().toObject().value("supplierID").toString(), kBig);
        QCOMPARE(top.first().toObject().value("purchaseValue").toDouble(), seededTop + 1000 + 500.25);
        // The stored purchases carry just a supplier ID, so the name has to come from the
        // supplier's own record.
        QVERIFY(!top.first().toObject().value("supplierName").toString().isEmpty());
        // Largest first.
        for (qsizetype i = 1; i < top.size(); ++i)
            QVERIFY(top.at(i - 1).toObject().value("purchaseValue").toDouble()
                    >= top.at(i).toObject().value("purchaseValue").toDouble());

        // What is owed counts the purchases not paid only.
        const QJsonArray owed = list("get_outstanding_suppliers_list/");
        // HOME-2 is paid, so its 500.25 must be missing from this sum although the ranking above
        // includes it.
        QCOMPARE(rowOf(owed, kBig).value("totalOutstandingValue").toDouble(), seededTop + 1000);
        for (const QJsonValue &row : owed)
            QVERIFY(row.toObject().value("totalOutstandingValue").toDouble() > 0);

        // The newest purchase's lines come first, with their paid packs.
        const QJsonArray recent = list("getRecentPurchases/");
        // The limit counts lines, not purchases: the three purchases stored here give four lines,
        // and the fifth row comes from older data.
        QCOMPARE(recent.size(), 5);
        QCOMPARE(column(recent, "skuName").mid(0, 4),
                 (QStringList{"Line HOME-B4", "Line HOME-B3", "Line HOME-B1", "Line HOME-B2"}));
        // Line HOME-B4 was bought as one paid and one free pack, so "1" shows that the free pack
        // is not added.
        QCOMPARE(column(recent, "quantity").mid(0, 4), (QStringList{"1", "3", "4", "2"}));
        QCOMPARE(recent.first().toObject().value("purchaseID").toString(), small);

        // A deleted purchase no longer counts anywhere.
        const HttpResult deleted =
            m_client->postJson("deleteCompletePurchase/", {{"purchaseID", unpaid}, {"supplierID", kBig}}, m_owner);
        QCOMPARE(deleted.status, 200);
        // The paid HOME-2 is what remains. The ranking holds at most five suppliers, so this needs
        // a seed in which 500.25 still earns a place.
        QCOMPARE(rowOf(list("getTopSuppliers/"), kBig).value("purchaseValue").toDouble(), 500.25);
        QVERIFY(rowOf(list("get_outstanding_suppliers_list/"), kBig).isEmpty());
        QVERIFY(!column(list("getRecentPurchases/"), "skuName").contains("Line HOME-B1"));

        // Another store sees none of it.
        const Headers second = m_client->sessionHeaders(kDemoPhone, kDemoSecondStore);
        QVERIFY(rowOf(m_client->get("getTopSuppliers/", second).json().array(), kSmall).isEmpty());
        QVERIFY(!column(m_client->get("getRecentPurchases/", second).json().array(), "skuName").contains("Line HOME-B4"));
    }

    // One reply carries both the list entries and the SKU IDs found in drafts, so the slot writes
    // one of each before reading it.
    void thePurchaseListAndTheDraftsSkus()
    {
        QCOMPARE(m_client->postJson("updatePurchaseList/",
                                    {{"skuID", "SKU-000001"}, {"buyingQuantity", 3}, {"supplierID", kBig},
                                     {"medicine_name", "Home list item"}},
                                    m_owner)
                     .status,
                 200);
        QCOMPARE(m_client->postJson("savePurchaseDraft/",
                                    {{"supplierID", kBig}, {"invoiceNo", "HOME-D1"},
                                     {"lineItems", QJsonArray{QJsonObject{{"skuID", "SKU-000077"}},
                                                              QJsonObject{{"skuID", "SKU-000077"}},
                                                              QJsonObject{{"skuID", " "}}}}},
                                    m_owner)
                     .status,
                 200);
        const QJsonObject reply = m_client->get("get_purchase_list/", m_owner).object();
        const QJsonArray rows = reply.value("purchase_list").toArray();
        // Checked before the loop, which would compare nothing if the entry were missing.
        QVERIFY(column(rows, "medicine_name").contains("Home list item"));
        for (const QJsonValue &row : rows)
            if (row.toObject().value("medicine_name").toString() == "Home list item")
                QCOMPARE(row.toObject().value("buyingQuantity").toInteger(), 3);
        const QJsonArray ids = reply.value("draft_sku_ids").toArray();
        QStringList texts;
        for (const QJsonValue &id : ids)
            texts << id.toString();
        // The draft names the SKU on two lines, and the reply must fold them into one ID. The
        // third line's blank ID must not appear, neither as sent nor trimmed to an empty text.
        QCOMPARE(texts.count("SKU-000077"), 1);
        QVERIFY(!texts.contains(QString()));
        QVERIFY(!texts.contains(" "));
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestPurchaseHomeRoutes)
#include "test_purchase_home_routes.moc"
