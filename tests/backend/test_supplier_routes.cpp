// What the store owes its suppliers, their transactions and payments against the stand-in: the
// outstanding record worked out from stored purchases, returns and payments, a payment recorded
// at once or not at all, and the transaction filters.
#include "backend/backend_test_client.h"
#include "support/backend_process.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>
#include <memory>

namespace {

// The purchases, the return and the payments built below all belong to this supplier. The exact
// totals in the tests hold only while the demo data gives it no other unpaid invoice.
const QString kSupplier = QStringLiteral("SUP-0007");

// One purchased batch of 10-tablet strips. Prices and quantities are text, as the route is sent
// them, except the effective price: 105.0 is the price of 100 plus 5 percent GST.
QJsonObject line(const QString &skuID, const QString &batch, const QString &quantity)
{
    return {{"skuID", skuID},           {"skuName", "Line " + batch},  {"packagingType", "Strip"},
            {"sellLoose", true},        {"expiryDate", "2028-06-25"},  {"batchNo", batch},
            {"hsn", "30049099"},        {"pack", "10 Tablets"},        {"MRP", "200"},
            {"purchasedQuantity", quantity}, {"freeQuantity", "0"},    {"purchasedPrice", "100"},
            {"effectivePurchasedPrice", 105.0}, {"gst", "5.0"}};
}

// The amount is passed separately and not summed from the lines. SR-2 has 5 strips at 100, which
// makes 500, yet is sent with 2000, and the tests expect 2000 to be due: what is owed follows
// "invoiceAmount".
QJsonObject purchase(const QString &invoiceNo, const QString &date, double amount, const QJsonArray &lines)
{
    return {{"invoiceNo", invoiceNo},    {"invoiceDate", date},        {"supplierID", kSupplier},
            {"noOfItems", lines.size()}, {"invoiceAmount", amount},    {"paymentType", "Credit"},
            {"paymentStatus", "Unpaid"}, {"purchaseInventory", lines}, {"aux", false},
            {"additionalCosts", QJsonArray()}};
}

// A row for goods going back out of a purchased batch. The fixed amount of 210 fits a quantity of
// 2 only: 2 x 100 plus 5 percent GST, so another quantity would need another amount.
QJsonObject returnRow(const QString &skuID, const QString &batch, const QString &quantity)
{
    return {{"skuID", skuID},     {"skuName", "Line " + batch}, {"pack", "10 Tablets"}, {"packagingType", "Strip"},
            {"batch", batch},     {"hsn", "30049099"},          {"expDate", ""},        {"mrp", "200"},
            {"quantity", quantity}, {"freeQuantity", "0"},      {"pRate", "100"},       {"pDate", ""},
            {"pDisc", "0"},       {"gst", "5"},                 {"invoiceNo", "SR-1"},  {"amount", "210"},
            {"isManualReturn", true}, {"aux", false}};
}

// The purchase ID decides which invoice is paid. The invoice number is a constant "x", and
// payments still reach the right invoice.
QJsonObject payLine(const QString &purchaseID, double amount)
{
    return {{"invoiceNo", "x"}, {"purchaseID", purchaseID}, {"amountPaying", amount}, {"purchaseType", "main"}};
}

// The total is given apart from the lines, so a caller has to keep it equal to their sum.
// "isReturnIncluded" is derived from the returns, which keeps the flag and the list from
// disagreeing.
QJsonObject payment(const QJsonArray &lines, double amount, const QJsonArray &returns = {})
{
    return {{"data", QJsonObject{{"supplierID", kSupplier},
                                 {"paymentMethod", "Cash"},
                                 {"paymentAmount", amount},
                                 {"paymentDate", "09-Dec-26"},
                                 {"paymentArray", lines},
                                 {"isReturnIncluded", !returns.isEmpty()},
                                 {"returns", returns}}}};
}

} // namespace

// The slots build on each other in declared order: initTestCase() stores two purchases and a
// return, the next slots expect 3000 to be due, paymentsLowerWhatIsDue() pays it all, and
// theTransactions() expects the paid state. Moving a slot or running one alone can break these
// figures.
class TestSupplierRoutes : public QObject {
    Q_OBJECT

    BackendProcess m_backend;
    std::unique_ptr<BackendTestClient> m_client;
    Headers m_owner;
    // Purchase IDs chosen by the backend and filled in by initTestCase(). "Older" and "newer"
    // refer to the invoice dates, not to the order in which they were stored.
    QString m_older;
    QString m_newer;

    // Fetches the list anew on every call, so it shows the state after the latest payment. An
    // empty object means the supplier is not listed, which is how the tests see that nothing is
    // owed.
    QJsonObject owedRecord()
    {
        for (const QJsonValue &row : m_client->get("get_outstanding_suppliers_list/", m_owner).json().array())
            if (row.toObject().value("supplierID").toString() == kSupplier)
                return row.toObject();
        return {};
    }
    // The date range covers every date used in this suite, so only the two filters decide what
    // comes back. They are percent-encoded because values such as "Partially Paid" contain blanks.
    QJsonArray transactions(const QString &statuses, const QString &types)
    {
        return m_client
            ->get("get_supplier_all_invoices/?fromDate=2026-01-01&toDate=2027-12-31&supplierID=" + kSupplier
                      + "&paymentStatuses=" + QUrl::toPercentEncoding(statuses)
                      + "&transactionTypes=" + QUrl::toPercentEncoding(types),
                  m_owner)
            .json()
            .array();
    }
    // Gives the first row whose key holds the value, or an empty object. Going through QVariant
    // turns numbers into text too, so the match does not depend on the JSON type.
    static QJsonObject byKey(const QJsonArray &rows, const char *key, const QString &value)
    {
        for (const QJsonValue &row : rows)
            if (row.toObject().value(QLatin1String(key)).toVariant().toString() == value)
                return row.toObject();
        return {};
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_backend.start(), m_backend.output().constData());
        m_client = std::make_unique<BackendTestClient>(m_backend.baseUrl());
        m_owner = m_client->sessionHeaders(kDemoPhone, kDemoStore);
        // The purchase with the later date is stored first, so the "oldest first" check further
        // down cannot pass merely because rows come back in the order they were stored.
        const HttpResult newer = m_client->postJson(
            "upsert_purchase/", purchase("SR-2", "2026-11-20", 2000, {line("SKU-000051", "SR-B2", "5")}), m_owner);
        const HttpResult older = m_client->postJson(
            "upsert_purchase/", purchase("SR-1", "2026-10-02", 1000, {line("SKU-000050", "SR-B1", "10")}), m_owner);
        QCOMPARE(newer.status, 200);
        QCOMPARE(older.status, 200);
        m_newer = newer.object().value("purchaseID").toString();
        m_older = older.object().value("purchaseID").toString();
        // An empty ID would make the later look-ups compare with empty text and match rows that
        // lack the key.
        QVERIFY(!m_newer.isEmpty() && !m_older.isEmpty());
        // Returns 2 of the 10 strips bought on SR-1, so it follows that purchase. The total is 200
        // for the goods plus 5 and 5 of tax, which makes 210.
        const HttpResult returned = m_client->postJson(
            "createPurchaseReturn/",
            {{"gst", ""}, {"supplierID", kSupplier}, {"returnNo", "SR-R1"},
             {"returnSKU", QJsonArray{returnRow("SKU-000050", "SR-B1", "2")}}, {"returnDate", "2026-11-25"},
             {"valueOfGoods", 200.0}, {"discount", 0.0}, {"sgst", 5.0}, {"cgst", 5.0}, {"totalReturnValue", 210.0},
             {"isExpiryReturn", false}, {"aux", false}, {"draftID", ""}},
            m_owner);
        QVERIFY2(returned.status == 200, returned.body.constData());
    }

    void theDemoHasAPartlyPaidInvoiceAndAUsableReturn()
    {
        QJsonObject partly, withReturn;
        for (const QJsonValue &row : m_client->get("get_outstanding_suppliers_list/", m_owner).json().array()) {
            const QJsonObject r = row.toObject();
            for (const QJsonValue &inv : r.value("invoices").toArray())
                if (inv.toObject().value("paymentStatus").toString() == "Partially Paid")
                    partly = r;
            // This suite's own supplier is left out because initTestCase() has just given it a
            // return; only a return from the demo data counts here.
            if (!r.value("returns").toArray().isEmpty() && r.value("supplierID") != kSupplier)
                withReturn = r;
        }
        QVERIFY(!partly.isEmpty());
        QCOMPARE(partly.value("lastPaymentMethod").toString(), QStringLiteral("Net Banking"));
        QVERIFY(partly.value("lastPaymentAmount").toDouble() > 0);
        QVERIFY(!withReturn.isEmpty());
        QCOMPARE(withReturn.value("returns").toArray().first().toObject().value("returnNo").toString(),
                 QStringLiteral("SR-0001"));
    }

    void theOutstandingRecord()
    {
        const QJsonObject owed = owedRecord();
        // 1000 + 2000. The return of 210 is listed beside the invoices and is not taken off the
        // total.
        QCOMPARE(owed.value("totalOutstandingValue").toDouble(), 3000.0);
        QVERIFY(!owed.value("supplierName").toString().isEmpty());
        const QJsonArray invoices = owed.value("invoices").toArray();
        QCOMPARE(invoices.size(), 2);
        // SR-1 of 2 October comes before SR-2 of 20 November, although it was stored second.
        QCOMPARE(invoices.at(0).toObject().value("purchaseID").toString(), m_older); // oldest first
        QCOMPARE(invoices.at(0).toObject().value("pendingAmount").toDouble(), 1000.0);
        QCOMPARE(invoices.at(0).toObject().value("paymentStatus").toString(), QStringLiteral("Unpaid"));
        QCOMPARE(invoices.at(0).toObject().value("purchaseType").toString(), QStringLiteral("main"));
        const QJsonArray returns = owed.value("returns").toArray();
        QCOMPARE(returns.size(), 1);
        QCOMPARE(returns.at(0).toObject().value("returnNo").toString(), QStringLiteral("SR-R1"));
        QCOMPARE(returns.at(0).toObject().value("totalReturnValue").toDouble(), 210.0);
        QCOMPARE(returns.at(0).toObject().value("returnDate").toString(), QStringLiteral("2026-11-25"));
        // Every listed supplier is owed something.
        for (const QJsonValue &row : m_client->get("get_outstanding_suppliers_list/", m_owner).json().array())
            QVERIFY(row.toObject().value("totalOutstandingValue").toDouble() > 0);
    }

    void refusedPaymentsChangeNothing_data()
    {
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<QString>("words");
        // One hundredth above the 1000 that is due, so the limit is tested at its edge.
        QTest::newRow("more than is due") << payment({payLine("?", 1000.01)}, 1000.01) << "only 1000 is due";
        // Each line of 600 would fit the 1000 due by itself. After the first only 400 is left, so
        // the second is refused and the first must not stay recorded.
        QTest::newRow("twice the same invoice")
            << payment({payLine("?", 600), payLine("?", 600)}, 1200) << "only 400 is due";
        // A real-looking ID in place of "?", so the slot leaves it alone and the backend has to
        // notice that the purchase is not this supplier's.
        QTest::newRow("another supplier's purchase") << payment({payLine("PUR-0001", 10)}, 10) << "not one of";
        QTest::newRow("no invoice") << payment({}, 10) << "no invoice";
        // The invoice line of 10 is payable, which leaves the unknown return as the only reason to
        // refuse.
        QTest::newRow("unknown return")
            << payment({payLine("?", 10)}, 10, {QJsonObject{{"returnNo", "NOPE"}, {"returnAmount", 5}}})
            << "not one of the supplier's returns";
        // toObject() returns a copy, so the changed "data" has to be put back into the body before
        // the row is added.
        QJsonObject badDate = payment({payLine("?", 10)}, 10);
        QJsonObject data = badDate["data"].toObject();
        data["paymentDate"] = "2026-12-09";
        badDate["data"] = data;
        QTest::newRow("date not dd-MMM-yy") << badDate << "dd-MMM-yy";
    }
    void refusedPaymentsChangeNothing()
    {
        QFETCH(QJsonObject, body);
        QFETCH(QString, words);
        // "?" stands for the older invoice, whose ID the stand-in chose.
        QJsonObject data = body["data"].toObject();
        QJsonArray lines = data["paymentArray"].toArray();
        // Every level is a copy: the line goes back into the array, the array into "data" and
        // "data" into the body. Without any one of these steps the "?" would be sent as it is.
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QJsonObject l = lines[i].toObject();
            if (l["purchaseID"] == "?")
                l["purchaseID"] = m_older;
            lines[i] = l;
        }
        data["paymentArray"] = lines;
        body["data"] = data;
        const HttpResult r = m_client->postJson("add_supplier_invoice_payment/", body, m_owner);
        QCOMPARE(r.status, 400);
        QVERIFY2(r.object().value("error").toString().contains(words), r.body.constData());
        // The total is still 3000 after each row, so no part of a refused payment was kept.
        QCOMPARE(owedRecord().value("totalOutstandingValue").toDouble(), 3000.0);
    }

    void paymentsLowerWhatIsDue()
    {
        // Part of the older invoice and the return.
        HttpResult r = m_client->postJson(
            "add_supplier_invoice_payment/",
            payment({payLine(m_older, 400.5)}, 400.5, {QJsonObject{{"returnNo", "SR-R1"}, {"returnAmount", 210}}}),
            m_owner);
        QVERIFY2(r.status == 200, r.body.constData());
        QJsonObject owed = owedRecord();
        // 3000 - 400.5 = 2599.5. The return used with this payment is settled but does not lower
        // the total by its 210.
        QCOMPARE(owed.value("totalOutstandingValue").toDouble(), 2599.5);
        QCOMPARE(owed.value("lastPaymentAmount").toDouble(), 400.5);
        QCOMPARE(owed.value("lastPaymentMethod").toString(), QStringLiteral("Cash"));
        QCOMPARE(owed.value("lastPaymentDate").toString(), QStringLiteral("09-Dec-26"));
        // 1000 - 400.5 = 599.5 is left on the older invoice, which stays first in the list.
        QCOMPARE(owed.value("invoices").toArray().at(0).toObject().value("pendingAmount").toDouble(), 599.5);
        QCOMPARE(owed.value("invoices").toArray().at(0).toObject().value("paymentStatus").toString(),
                 QStringLiteral("Partially Paid"));
        QVERIFY(owed.value("returns").toArray().isEmpty()); // used once only
        // The line of 1 is well within the 599.5 still due, so the refusal can only come from the
        // return that was already used.
        r = m_client->postJson(
            "add_supplier_invoice_payment/",
            payment({payLine(m_older, 1)}, 1, {QJsonObject{{"returnNo", "SR-R1"}, {"returnAmount", 210}}}), m_owner);
        QCOMPARE(r.status, 400);

        // The rest of both: the supplier is owed nothing and leaves the list.
        r = m_client->postJson("add_supplier_invoice_payment/",
                               payment({payLine(m_older, 599.5), payLine(m_newer, 2000)}, 2599.5), m_owner);
        QVERIFY2(r.status == 200, r.body.constData());
        QVERIFY(owedRecord().isEmpty());
    }

    // Relies on paymentsLowerWhatIsDue() having paid both invoices and used the return; the
    // statuses and paid amounts below are the result of those payments.
    void theTransactions()
    {
        const QJsonArray all = transactions("Unpaid,Partially Paid,Paid,Settled,UnSettled", "Purchase,Return,Expiry Return");
        const QJsonObject older = byKey(all, "purchaseID", m_older);
        QCOMPARE(older.value("invoiceType").toString(), QStringLiteral("Purchase"));
        QCOMPARE(older.value("paymentStatus").toString(), QStringLiteral("Paid"));
        // The sum of the two payments: 400.5 + 599.5 = 1000.
        QCOMPARE(older.value("PaidAmount").toDouble(), 1000.0);
        QCOMPARE(older.value("invoiceNetValue").toDouble(), 1000.0);
        QCOMPARE(older.value("inventoryDetails").toArray().at(0).toObject().value("batchNo").toString(),
                 QStringLiteral("SR-B1"));
        // Purchases and returns share one array but have different keys: a return is found by
        // "returnNo" and carries its state in "status_payment_settle", a purchase in
        // "paymentStatus".
        const QJsonObject ret = byKey(all, "returnNo", "SR-R1");
        QCOMPARE(ret.value("status_payment_settle").toString(), QStringLiteral("Settled"));
        QCOMPARE(ret.value("invoiceType").toString(), QStringLiteral("Return"));
        QCOMPARE(ret.value("totalReturnValue").toDouble(), 210.0);
        // Newest first: the return of 25 November, then the purchase of the 20th.
        QCOMPARE(all.at(0).toObject().value("returnNo").toString(), QStringLiteral("SR-R1"));
        QCOMPARE(all.at(1).toObject().value("purchaseID").toString(), m_newer);

        // The older invoice is paid by now, so the status filter must drop it although its type is
        // asked for.
        QVERIFY(byKey(transactions("Unpaid", "Purchase,Return"), "purchaseID", m_older).isEmpty());
        // The return is settled and passes the status filter, so it is the type filter that must
        // keep it out. The next line asks for its type and finds it.
        QVERIFY(byKey(transactions("Paid,Settled", "Purchase"), "returnNo", "SR-R1").isEmpty());
        QVERIFY(!byKey(transactions("Settled", "Return"), "returnNo", "SR-R1").isEmpty());
        // Both filters are present but empty, which must mean no filtering, as the newer purchase
        // is still expected. Only the dates decide: 2 October is outside November, 20 November
        // inside.
        const QJsonArray november = m_client
                                        ->get("get_supplier_all_invoices/?fromDate=2026-11-01&toDate=2026-11-30&supplierID="
                                                  + kSupplier + "&paymentStatuses=&transactionTypes=",
                                              m_owner)
                                        .json()
                                        .array();
        QVERIFY(byKey(november, "purchaseID", m_older).isEmpty());
        QVERIFY(!byKey(november, "purchaseID", m_newer).isEmpty());

        // Month 13 does not exist, so the request must be refused and not answered with an empty
        // list.
        QCOMPARE(m_client->get("get_supplier_all_invoices/?fromDate=2026-13-01&toDate=2026-11-30&supplierID=" + kSupplier,
                               m_owner)
                     .status,
                 400);
        // Another store sees none of it.
        const Headers second = m_client->sessionHeaders(kDemoPhone, kDemoSecondStore);
        // The supplier ID and the dates are the same as before; only the store of the session
        // differs.
        QVERIFY(m_client
                    ->get("get_supplier_all_invoices/?fromDate=2026-01-01&toDate=2027-12-31&supplierID=" + kSupplier,
                          second)
                    .json()
                    .array()
                    .isEmpty());
    }
};

QTEST_MAIN(TestSupplierRoutes)
#include "test_supplier_routes.moc"
