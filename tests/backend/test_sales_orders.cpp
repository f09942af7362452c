// Sales and return orders of the stand-in: stored with their stock changes
// in one transaction, one movement record per change, and once per invoice
// number however often the client sends them.
#include "backend/backend_test_client.h"
#include "backend/raw_http_connection.h"
#include "database.h"
#include "support/backend_process.h"

#include <QtTest>
#include <cmath>
#include <memory>

namespace {

// A line as the counter sends it: its amount is its packs at the rate and its loose units at
// the rate over the pack's units ("10 Tablets" holds 10).
QJsonObject line(const QString &inventoryID, const QString &skuID, const QString &batchNo, qint64 packs, qint64 loose,
                 const QString &pack = QStringLiteral("10 Tablets"), double rate = 5.0)
{
    // The first word of the pack text is its size, so the text must start with a non-zero number:
    // the loose amount is divided by it. At the default rate, 2 packs and 3 loose of "10 Tablets"
    // come to 2 x 5 + 3 x 5 / 10 = 11.5.
    const double perPack = pack.section(' ', 0, 0).toDouble();
    return QJsonObject{{"skuID", skuID},         {"inventoryID", inventoryID},
                       {"batchNo", batchNo},     {"quantity", packs},
                       {"tablets", loose},       {"pack", pack},
                       {"medicineName", "Item"}, {"totalAmount", double(packs) * rate + double(loose) * rate / perPack},
                       {"unitPrice", rate}};
}

// The bill comes to its lines, in whole rupees.
QJsonObject saleOrder(const QJsonArray &lines, const QJsonArray &payments = {})
{
    double total = 0.0;
    for (const QJsonValue &l : lines)
        total += l.toObject().value("totalAmount").toDouble();
    // std::round takes halves away from zero, so lines worth 11.5 make a bill of 12 and lines
    // worth 1.5 a bill of 2. Tests that pass payments choose amounts that match this rounded
    // figure. The customer is named twice, on the order and in userDetails, and both must stay the
    // same ID.
    return QJsonObject{{"userID", "CUS-0003"}, {"medicineArray", lines}, {"billAmount", std::round(total)},
                       {"paymentArray", payments}, {"saleType", "mainSales"},
                       {"userDetails", QJsonObject{{"userID", "CUS-0003"}}}};
}

// The pack text is fixed at "10 Tablets", also where a test returns a batch counted in packs of 6.
// Those calls return whole packs with no loose units, so the pack size has no part in their
// amount.
QJsonObject returnLine(const QString &inventoryID, const QString &skuID, const QString &batchNo, qint64 packs,
                       qint64 loose, double rate = 5.0)
{
    // Built from a sale line so that both kinds share one amount formula. Only the pack count
    // changes its key, from quantity to quantityReturned; loose units stay under tablets.
    QJsonObject l = line(inventoryID, skuID, batchNo, packs, loose, QStringLiteral("10 Tablets"), rate);
    l.remove("quantity");
    l.insert("quantityReturned", packs);
    return l;
}

// A return passes a negative amount for money handed back to the customer, as in payment("Cash",
// -85).
QJsonObject payment(const QString &method, qint64 amount)
{
    return QJsonObject{{"paymentMethod", method}, {"paymentAmount", amount}};
}

} // namespace

// Drives one running backend over HTTP, then opens the same database file to see what was really
// stored. The tests share that backend and its data, and earlier sales and returns stay in it, so
// a test reads stock, balances and bill counts first and checks the difference rather than a fixed
// figure. Qt Test runs the slots in the order they are declared.
class TestSalesOrders : public QObject {
    Q_OBJECT

    BackendProcess m_backend;
    // Held by pointer because the client needs the base URL, which is asked for only once the
    // backend has started.
    std::unique_ptr<BackendTestClient> m_client;
    // Session headers made once in initTestCase and reused by the tests: this set for the demo
    // store, the next for a store of another business.
    Headers m_store;
    Headers m_otherStore;

    // Units of a batch in stock now: packs x pack size + loose.
    qint64 units(const QString &inventoryID, qint64 packSize = 10)
    {
        // The helpers read through a connection of their own that closes on return, so they see
        // what the backend has committed and not merely what it answered.
        Database db;
        db.open(m_backend.dbPath());
        const auto batch = db.get(Kind::InventoryBatches, inventoryID);
        // A missing batch gives -1 instead of 0, so that it can be told apart from a batch that is
        // sold out.
        if (!batch)
            return -1;
        // Packs and loose units are stored as two numbers and joined here, so a sale that opens a
        // pack still compares as one figure: 2 packs and 3 loose of 10 are 23. The caller must
        // pass the real pack size, 6 for INV-000037. A missing field counts as 0.
        return qint64(batch->doc.value("sellableInventory").toDouble()) * packSize
               + qint64(batch->doc.value("looseInventoryDetails").toObject().value("sellableInventory").toDouble());
    }
    QList<QVariantMap> movements(const QString &billID)
    {
        Database db;
        db.open(m_backend.dbPath());
        // Ordered by id because returnPutsStockBackAndSettlesNegativeStock reads the rows by
        // position, the returned stock before the adjustment.
        return db.select("SELECT sku_id, inventory_id, batch_no, kind, units, created_at FROM stock_movements "
                         "WHERE bill_id = ? ORDER BY id",
                         {billID});
    }
    qint64 balance(const QString &userID)
    {
        Database db;
        db.open(m_backend.dbPath());
        // The customer must exist, as the result is used without a check. The balance may be
        // stored as text or as a number, and both forms are read.
        const QJsonValue v = db.get(Kind::Customers, userID)->doc.value("userBalance");
        return v.isString() ? v.toString().toLongLong() : qint64(v.toDouble());
    }
    qint64 salesCount()
    {
        Database db;
        db.open(m_backend.dbPath());
        // No store is given, so a bill stored under the wrong store would change this count too.
        return db.count(Kind::Sales);
    }
    // The store's bills stored under an invoice number (a sale's or a return's).
    QStringList billsNumbered(const QString &number, const QString &storeID = kDemoStore)
    {
        Database db;
        db.open(m_backend.dbPath());
        QStringList ids;
        // Sales and returns share the table but keep their number under different keys, hence the
        // number is bound twice. The rowid order gives the bills as they were inserted, which lets
        // the compact test expect the main bill before the auxiliary one.
        for (const QVariantMap &row :
             db.select("SELECT id FROM sales WHERE store_id = ? AND (json_extract(doc, '$.salesInvoiceNumber') = ? "
                       "OR json_extract(doc, '$.returnInvoiceNumber') = ?) ORDER BY rowid",
                       {storeID, number, number}))
            ids.append(row.value("id").toString());
        return ids;
    }
    QJsonObject batchDoc(const QString &inventoryID)
    {
        Database db;
        db.open(m_backend.dbPath());
        return db.get(Kind::InventoryBatches, inventoryID)->doc;
    }
    // Sends a request and goes away without reading the answer, as a client whose
    // connection broke after the bill was sent.
    void postAndHangUp(const QString &path, const QByteArray &body, const Headers &headers)
    {
        // A raw connection is used because the request must go out without anything waiting for
        // the response.
        RawHttpConnection connection;
        QVERIFY(connection.connectTo(m_backend.port()));
        QList<QByteArray> head{"Content-Type: text/plain; charset=utf-8"};
        for (const auto &h : headers)
            head.append(h.first + ": " + h.second);
        connection.send(rawRequest("POST", path.toUtf8(), head, body));
        // The whole request has to leave before the connection is closed; otherwise the backend
        // might get only part of a body and have no bill to store. A failed check here returns
        // only from this helper, and the calling test carries on with the failure recorded.
        QVERIFY(connection.waitSent());
        connection.socket().disconnectFromHost();
    }

    // Sells the customer CUS-0003 packs of a batch, so that they can bring them back.
    void sell(const QString &inventoryID, const QString &skuID, const QString &batchNo, qint64 packs,
              const QString &pack = QStringLiteral("10 Tablets"))
    {
        // The sale goes through the same endpoint as the counter's, so it lowers the stock as
        // well. Callers that compare stock around a return must take their starting figure after
        // this call.
        const HttpResult r = m_client->postJson(
            "createSalesOrderWrapper/",
            QJsonObject{{"mainOrderObject", saleOrder({line(inventoryID, skuID, batchNo, packs, 0, pack)})},
                        {"auxOrderObject", QJsonObject()}},
            m_store);
        QVERIFY2(r.status == 200, r.body.constData());
    }

private Q_SLOTS:
    // Qt Test calls this once before the tests and skips them all if it fails. The order matters:
    // the client needs the address of a started backend, and the session headers need the client.
    void initTestCase()
    {
        QVERIFY2(m_backend.start(), m_backend.output().constData());
        m_client = std::make_unique<BackendTestClient>(m_backend.baseUrl());
        m_store = m_client->sessionHeaders(kDemoPhone, kDemoStore);
        m_otherStore = m_client->sessionHeaders(kOtherPhone, kOtherStore);
    }

    void saleTakesStockAndWritesMovements()
    {
        const qint64 mainBefore = units("INV-000002");
        const qint64 auxBefore = units("INV-000037", 6);
        // The main line is worth 2 x 5 + 3 x 0.5 = 11.5, billed as 12, which the cash payment
        // covers. The auxiliary order has no payments at all and must be accepted too.
        const QJsonObject body{
            {"mainOrderObject", saleOrder({line("INV-000002", "SKU-000001", "RP20242", 2, 3)}, {payment("Cash", 12)})},
            {"auxOrderObject", saleOrder({line("INV-000037", "SKU-000024", "AN27271", 1, 0, "6 Tablets")})},
            {"attachedPrescription", ""},
            {"isSmallSales", false},
            {"smallSalesDraftID", ""}};
        const HttpResult r = m_client->postJson("createSalesOrderWrapper/", body, m_store);
        QCOMPARE(r.status, 200);
        const QString mainID = r.object().value("mainInvoiceID").toString();
        const QString auxID = r.object().value("auxInvoiceID").toString();
        // An auxiliary ID also starts with "BRI", so the main ID has to be checked against the
        // longer prefix as well.
        QVERIFY2(mainID.startsWith("BRI") && !mainID.startsWith("BRIA"), qPrintable(mainID));
        QVERIFY2(auxID.startsWith("BRIA"), qPrintable(auxID));
        // 2 packs of 10 and 3 loose units make 23; the auxiliary line is one pack of 6.
        QCOMPARE(units("INV-000002"), mainBefore - 23);
        QCOMPARE(units("INV-000037", 6), auxBefore - 6);

        const QList<QVariantMap> moves = movements(mainID);
        QCOMPARE(moves.size(), 1);
        QCOMPARE(moves.first().value("kind").toString(), QStringLiteral("sale"));
        // Movements are signed and counted in single units, not packs: stock going out is
        // negative.
        QCOMPARE(moves.first().value("units").toLongLong(), -23);
        QCOMPARE(moves.first().value("inventory_id").toString(), QStringLiteral("INV-000002"));
        QCOMPARE(moves.first().value("batch_no").toString(), QStringLiteral("RP20242"));
        QVERIFY(!moves.first().value("created_at").toString().isEmpty());
        // The auxiliary bill carries its own movement under its own ID, so neither bill's history
        // includes the other's stock.
        QCOMPARE(movements(auxID).size(), 1);
    }

    void aSaleWhoseAnswerWasLostIsStoredOnce()
    {
        const qint64 before = units("INV-000002");
        // Kept as the raw JSON value, so the later comparison notices a change of type as well as
        // of amount.
        const QJsonValue bought = batchDoc("INV-000002").value("quantity");
        const qint64 balanceBefore = balance("CUS-0003");
        // This number, chosen by the sender, is what a repeat is recognised by. It must not be
        // used by another test, as the checks below expect exactly one bill under it.
        const QString number = QStringLiteral("STR0001-900001");
        QJsonObject order = saleOrder({line("INV-000002", "SKU-000001", "RP20242", 1, 2)}, {payment("Cash", 6)});
        order.insert("salesInvoiceNumber", number);
        // Turned into bytes once, so the lost request and both retries carry exactly the same
        // body.
        const QByteArray body = QJsonDocument(QJsonObject{{"mainOrderObject", order},
                                                          {"auxOrderObject", QJsonObject()},
                                                          {"addBalance", 40}})
                                    .toJson(QJsonDocument::Compact);
        postAndHangUp("createSalesOrderWrapper/", body, m_store);
        // No answer tells when the backend is done, so the database is polled for up to 20 seconds
        // until the bill appears.
        QTRY_COMPARE_WITH_TIMEOUT(billsNumbered(number).size(), 1, 20000);
        const QString stored = billsNumbered(number).first();
        // Read at once, with no second wait: the bill and its stock change are stored in one
        // transaction, so whoever sees the bill must see the stock 12 units lower (1 pack of 10
        // and 2 loose).
        QCOMPARE(units("INV-000002"), before - 12);

        // The client heard nothing and sends the same bill again, then the clerk presses once more.
        for (int attempt = 0; attempt < 2; ++attempt) {
            const HttpResult retry = m_client->postText("createSalesOrderWrapper/", body, m_store);
            // A repeat is answered as a success with the ID of the stored bill, so the client can
            // finish as if the first answer had arrived.
            QCOMPARE(retry.status, 200);
            QCOMPARE(retry.object().value("mainInvoiceID").toString(), stored);
            // The auxiliary order was empty, so the answer must leave its key out altogether.
            QVERIFY(!retry.object().contains("auxInvoiceID"));
        }
        QCOMPARE(billsNumbered(number).size(), 1);
        QCOMPARE(units("INV-000002"), before - 12);
        QCOMPARE(movements(stored).size(), 1);
        // The body was sent three times, yet the 40 is added once; counted each time it would be
        // 120.
        QCOMPARE(balance("CUS-0003"), balanceBefore + 40);
        // Stock moves in the stock pair; the batch's bought quantity stays as bought.
        QCOMPARE(batchDoc("INV-000002").value("quantity"), bought);

        // The number is the store's: another store's bill of that number is a bill of its own.
        const Headers second = m_client->sessionHeaders(kDemoPhone, kDemoSecondStore);
        // The same owner signs in to a second store and sends a bill for another customer and
        // batch under the same number. A lookup by number alone would answer with the first
        // store's bill.
        QJsonObject elsewhere{{"userID", "CUS-0042"},
                              {"salesInvoiceNumber", number},
                              {"medicineArray", QJsonArray{line("INV-000556", "SKU-000110", "NN26515", 1, 0, "15 Tablets")}},
                              {"userDetails", QJsonObject{{"userID", "CUS-0042"}}}};
        const HttpResult other = m_client->postJson(
            "createSalesOrderWrapper/", QJsonObject{{"mainOrderObject", elsewhere}, {"auxOrderObject", QJsonObject()}}, second);
        QCOMPARE(other.status, 200);
        QVERIFY(other.object().value("mainInvoiceID").toString() != stored);
        // The lookup is limited to the second store, so the count of 1 shows that the new bill was
        // stored there and not under the first store.
        QCOMPARE(billsNumbered(number, kDemoSecondStore).size(), 1);
    }

    // The compact counter gives the main and the auxiliary part of a row one number.
    void aCompactRowSentTwiceIsStoredOnce()
    {
        // Two bills of one request share a number here. The check for repeats must therefore not
        // take the auxiliary part for a repeat of the main part just stored, yet still recognise
        // both when the request comes again.
        const qint64 mainBefore = units("INV-000001");
        const qint64 auxBefore = units("INV-000037", 6);
        const QString number = QStringLiteral("STR0001-900002");
        // 3 loose units at 0.50 come to 1.5, which saleOrder rounds to 2, the UPI amount.
        QJsonObject mainPart = saleOrder({line("INV-000001", "SKU-000001", "MH20001", 0, 3)}, {payment("UPI", 2)});
        QJsonObject auxPart = saleOrder({line("INV-000037", "SKU-000024", "AN27271", 1, 0, "6 Tablets")}, {payment("UPI", 5)});
        // Replaces the "mainSales" that saleOrder fills in, so that the two parts carry different
        // sale types under their common number.
        mainPart.insert("saleType", "smallSales");
        auxPart.insert("saleType", "smallSalesAux");
        mainPart.insert("salesInvoiceNumber", number);
        auxPart.insert("salesInvoiceNumber", number);
        const QJsonObject body{{"mainOrderObject", mainPart}, {"auxOrderObject", auxPart}, {"attachedPrescription", ""},
                               {"isSmallSales", true},        {"smallSalesDraftID", ""}};
        const HttpResult first = m_client->postJson("createSalesOrderWrapper/", body, m_store);
        QCOMPARE(first.status, 200);
        const QString mainID = first.object().value("mainInvoiceID").toString();
        const QString auxID = first.object().value("auxInvoiceID").toString();
        QVERIFY(!mainID.isEmpty() && !auxID.isEmpty() && mainID != auxID);
        QCOMPARE(billsNumbered(number), (QStringList{mainID, auxID}));

        const HttpResult again = m_client->postJson("createSalesOrderWrapper/", body, m_store);
        QCOMPARE(again.status, 200);
        // Each part must get its own ID back; returning the main bill's ID for both would pass a
        // check of the count alone.
        QCOMPARE(again.object().value("mainInvoiceID").toString(), mainID);
        QCOMPARE(again.object().value("auxInvoiceID").toString(), auxID);
        QCOMPARE(billsNumbered(number).size(), 2);
        QCOMPARE(units("INV-000001"), mainBefore - 3);
        QCOMPARE(units("INV-000037", 6), auxBefore - 6);
    }

    void aReturnSentTwiceIsStoredOnce()
    {
        // Open negative stock that the return settles.
        const HttpResult negative = m_client->postJson(
            "createSalesOrderWrapper/",
            QJsonObject{{"mainOrderObject", saleOrder({line("Dummy001", "SKU-000024", "Dummy001", 1, 0, "6 Tablets")})},
                        {"auxOrderObject", QJsonObject()}},
            m_store);
        QCOMPARE(negative.status, 200);
        const QString negativeSale = negative.object().value("mainInvoiceID").toString();
        const qint64 before = units("INV-000037", 6);
        const qint64 balanceBefore = balance("CUS-0003");
        const QString number = QStringLiteral("STR0001-R900001");
        // Two packs at 50 are worth 100: 85 is paid out in cash and 15 goes to the customer's
        // balance through addBalance. One of the two packs is directed to the open sale, named by
        // its bill ID.
        const QJsonObject order{
            {"userID", "CUS-0003"},
            {"returnInvoiceNumber", number},
            {"returnArray", QJsonArray{returnLine("INV-000037", "SKU-000024", "AN27271", 2, 0, 50.0)}},
            {"paymentArray", QJsonArray{payment("Cash", -85)}},
            {"negativeInventoryToAdjust",
             QJsonArray{QJsonObject{{"skuID", "SKU-000024"}, {"salesID", negativeSale}, {"batchNo", "AN27271"},
                                    {"quantityAdjusting", 1}, {"tabletsAdjusting", 0}}}}};
        // The return is sent as the auxiliary order with the main one empty, so the retry has to
        // find it on that side.
        const QByteArray body =
            QJsonDocument(QJsonObject{{"mainOrderObject", QJsonObject()}, {"auxOrderObject", order}, {"addBalance", 15}})
                .toJson(QJsonDocument::Compact);
        postAndHangUp("salesReturnWrapper/", body, m_store);
        QTRY_COMPARE_WITH_TIMEOUT(billsNumbered(number).size(), 1, 20000);
        const QString stored = billsNumbered(number).first();

        const HttpResult retry = m_client->postText("salesReturnWrapper/", body, m_store);
        QCOMPARE(retry.status, 200);
        QCOMPARE(retry.object().value("auxReturnID").toString(), stored);
        // Reading a missing key and reading an empty text both give an empty string, so this
        // accepts either form for the side that was not used.
        QCOMPARE(retry.object().value("mainReturnID").toString(), QString());
        QCOMPARE(billsNumbered(number).size(), 1);
        // Two packs back, one of them into the open negative stock: once.
        QCOMPARE(units("INV-000037", 6), before + 6);
        QCOMPARE(balance("CUS-0003"), balanceBefore + 15);
        Database db;
        db.open(m_backend.dbPath());
        const QJsonObject settled = db.get(Kind::Sales, negativeSale)->doc.value("medicineArray").toArray().first().toObject();
        // The settled amount is written on the line of the earlier sale. A return handled twice
        // would try to settle a second pack where only one was open.
        QCOMPARE(settled.value("quantityAdjusted").toInteger(), 1);
    }

    void aLineAboveStockIsRefusedAndNothingIsStored()
    {
        const qint64 before = units("INV-000003");
        const qint64 otherBefore = units("INV-000001");
        const qint64 bills = salesCount();
        // The first line fits; the second asks more than its batch holds.
        const QJsonObject body{
            {"mainOrderObject", saleOrder({line("INV-000001", "SKU-000001", "MH20001", 1, 0),
                                           line("INV-000003", "SKU-000001", "NN23359", before / 10 + 1, 0)})},
            {"auxOrderObject", QJsonObject()}};
        const HttpResult r = m_client->postJson("createSalesOrderWrapper/", body, m_store);
        QCOMPARE(r.status, 400);
        // The message must name the batch, so the clerk can tell which line to correct.
        QVERIFY2(r.object().value("error").toString().contains("NN23359"), r.body.constData());
        QCOMPARE(units("INV-000003"), before);
        QCOMPARE(units("INV-000001"), otherBefore);
        QCOMPARE(salesCount(), bills);
    }

    void placeholderLinesStayOpenNegativeStock()
    {
        const HttpResult r = m_client->postJson(
            "createSalesOrderWrapper/",
            QJsonObject{{"mainOrderObject", saleOrder({line("Dummy001", "SKU-000001", "Dummy001", 5000, 0)})},
                        {"auxOrderObject", QJsonObject()}},
            m_store);
        QCOMPARE(r.status, 200);
        const QString id = r.object().value("mainInvoiceID").toString();
        Database db;
        db.open(m_backend.dbPath());
        // The stored line is the open negative stock: nothing of it adjusted yet.
        const QJsonObject stored = db.get(Kind::Sales, id)->doc;
        const QJsonObject open = stored.value("medicineArray").toArray().first().toObject();
        QCOMPARE(open.value("batchNo").toString(), QStringLiteral("Dummy001"));
        QCOMPARE(open.value("quantity").toInteger(), 5000);
        // The key is absent, not 0, until a first adjustment is made; code that reads the line
        // must treat a missing value as nothing settled.
        QVERIFY(!open.contains("quantityAdjusted"));
        QCOMPARE(stored.value("userDetails").toObject().value("userID").toString(), QStringLiteral("CUS-0003"));
        // No batch gave it, so no stock moved yet: the report lists it as open under the bill's ID.
        QCOMPARE(movements(id).size(), 0);
        const HttpResult report =
            m_client->postJson("getCurrentNegativeInventory/", QJsonObject{{"skuIDList", QJsonArray{"SKU-000001"}}}, m_store);
        QCOMPARE(report.status, 200);
        // The report may list open lines from other bills of the SKU, so the loop looks for this
        // bill's ID, and the flag makes the test fail when it is not there at all.
        bool listed = false;
        for (const QJsonValue &v : report.object().value("inventory_details").toArray())
            if (v.toObject().value("salesID").toString() == id) {
                listed = true;
                QCOMPARE(v.toObject().value("quantityToAdjust").toInteger(), 5000);
                QCOMPARE(v.toObject().value("userID").toString(), QStringLiteral("CUS-0003"));
            }
        QVERIFY2(listed, report.body.constData());
    }

    void addBalanceAndAdvancesMoveTheCustomersBalance()
    {
        const qint64 before = balance("CUS-0003");
        // One loose unit of a pack of 10 at 1000 costs 100, paid as 30 from advances and 70 in
        // cash. Only the advances draw on the customer's balance, and addBalance raises it, so it
        // ends 20 higher: -30 + 50.
        const HttpResult r = m_client->postJson(
            "createSalesOrderWrapper/",
            QJsonObject{{"mainOrderObject",
                         saleOrder({line("INV-000001", "SKU-000001", "MH20001", 0, 1, QStringLiteral("10 Tablets"), 1000.0)},
                                   {payment("Advances", 30), payment("Cash", 70)})},
                        {"auxOrderObject", QJsonObject()},
                        {"addBalance", 50}},
            m_store);
        QCOMPARE(r.status, 200);
        QCOMPARE(balance("CUS-0003"), before - 30 + 50);

        const qint64 beforeReturn = balance("CUS-0003");
        const HttpResult ret = m_client->postJson(
            "salesReturnWrapper/",
            QJsonObject{{"mainOrderObject",
                         QJsonObject{{"userID", "CUS-0003"},
                                     {"returnArray",
                                      QJsonArray{returnLine("INV-000001", "SKU-000001", "MH20001", 0, 1, 1000.0)}},
                                     {"paymentArray", QJsonArray{payment("Cash", -2)}}}},
                        {"auxOrderObject", QJsonObject()},
                        {"addBalance", 20}},
            m_store);
        QCOMPARE(ret.status, 200);
        // Cash paid out on the return leaves the balance alone; only the addBalance of 20 moves
        // it.
        QCOMPARE(balance("CUS-0003"), beforeReturn + 20);
    }

    void returnPutsStockBackAndSettlesNegativeStock()
    {
        // Six packs are sold because this test sends two returns of three packs. The second thus
        // stays within what was bought, and its refusal comes from the adjustment alone.
        sell("INV-000004", "SKU-000002", "DH22987", 6);
        // Taken after the sale, so that the difference below holds only the effect of the return.
        const qint64 before = units("INV-000004");
        // Open negative stock of the SKU first.
        const HttpResult negative = m_client->postJson(
            "createSalesOrderWrapper/",
            QJsonObject{{"mainOrderObject", saleOrder({line("Dummy001", "SKU-000002", "Dummy001", 2, 0)})},
                        {"auxOrderObject", QJsonObject()}},
            m_store);
        QCOMPARE(negative.status, 200);
        const QString negativeSale = negative.object().value("mainInvoiceID").toString();
        // The adjustment names the sale as the negative-stock report gives it.
        const HttpResult report =
            m_client->postJson("getCurrentNegativeInventory/", QJsonObject{{"skuIDList", QJsonArray{"SKU-000002"}}}, m_store);
        QCOMPARE(report.status, 200);
        QString reportedID;
        // The entry is found by its open quantity of 2, so no other test may leave 2 packs of
        // SKU-000002 open. If nothing matches, the ID stays empty and the comparison below fails.
        for (const QJsonValue &v : report.object().value("inventory_details").toArray())
            if (v.toObject().value("quantityToAdjust").toInteger() == 2)
                reportedID = v.toObject().value("salesID").toString();
        QCOMPARE(reportedID, negativeSale);
        QJsonObject order{{"userID", "CUS-0003"},
                          {"returnArray", QJsonArray{returnLine("INV-000004", "SKU-000002", "DH22987", 3, 0)}},
                          {"negativeInventoryToAdjust",
                           QJsonArray{QJsonObject{{"skuID", "SKU-000002"}, {"salesID", reportedID}, {"userID", "CUS-0003"},
                                                  {"batchNo", "DH22987"}, {"pack", "10 Tablets"},
                                                  {"quantityAdjusting", 2}, {"tabletsAdjusting", 0}}}}};
        const HttpResult r = m_client->postJson(
            "salesReturnWrapper/", QJsonObject{{"mainOrderObject", order}, {"auxOrderObject", QJsonObject()}}, m_store);
        QCOMPARE(r.status, 200);
        const QString id = r.object().value("mainReturnID").toString();
        // "RETA" marks an auxiliary return and begins with "RET" too, hence the second condition.
        QVERIFY2(id.startsWith("RET") && !id.startsWith("RETA"), qPrintable(id));
        QCOMPARE(r.object().value("auxReturnID").toString(), QString());
        // Three packs back, two of them straight into the open negative stock.
        QCOMPARE(units("INV-000004"), before + 30 - 20);
        const QList<QVariantMap> moves = movements(id);
        QCOMPARE(moves.size(), 2);
        // The SKU statement counts "saleReturn" as stock coming in.
        QCOMPARE(moves.at(0).value("kind").toString(), QStringLiteral("saleReturn"));
        // The return is recorded in full and the adjustment follows as a movement of its own.
        // Their sum, 30 - 20 = 10, is the change seen in the batch, so the history still adds up
        // to the stock.
        QCOMPARE(moves.at(0).value("units").toLongLong(), 30);
        QCOMPARE(moves.at(1).value("kind").toString(), QStringLiteral("negativeAdjustment"));
        QCOMPARE(moves.at(1).value("units").toLongLong(), -20);
        {
            Database db;
            db.open(m_backend.dbPath());
            const QJsonObject settled =
                db.get(Kind::Sales, negativeSale)->doc.value("medicineArray").toArray().first().toObject();
            QCOMPARE(settled.value("quantityAdjusted").toInteger(), 2);
            QCOMPARE(settled.value("tabletsAdjusted").toInteger(), 0);
        }

        // More than is open is refused, and nothing of it stays.
        const qint64 now = units("INV-000004");
        // Inserting under an existing key replaces the first adjustment; the returned line stays
        // in the order. The 50 packs exceed what is open, and the unchanged stock afterwards shows
        // that the three returned packs were turned down along with them.
        order.insert("negativeInventoryToAdjust",
                     QJsonArray{QJsonObject{{"skuID", "SKU-000002"}, {"batchNo", "DH22987"},
                                            {"quantityAdjusting", 50}, {"tabletsAdjusting", 0}}});
        const HttpResult refused = m_client->postJson(
            "salesReturnWrapper/", QJsonObject{{"mainOrderObject", order}, {"auxOrderObject", QJsonObject()}}, m_store);
        QCOMPARE(refused.status, 400);
        QCOMPARE(units("INV-000004"), now);
    }

    void auxiliaryReturnGetsRetaID()
    {
        // Sold as a main order but returned below as an auxiliary one: the kind of ID follows the
        // side of the request the return arrives on, not the bill the pack was sold on.
        sell("INV-000037", "SKU-000024", "AN27271", 1, QStringLiteral("6 Tablets"));
        const HttpResult r = m_client->postJson(
            "salesReturnWrapper/",
            QJsonObject{{"mainOrderObject", QJsonObject()},
                        {"auxOrderObject",
                         QJsonObject{{"userID", "CUS-0003"},
                                     {"returnArray", QJsonArray{returnLine("INV-000037", "SKU-000024", "AN27271", 1, 0)}}}}},
            m_store);
        QCOMPARE(r.status, 200);
        QVERIFY(r.object().value("auxReturnID").toString().startsWith("RETA"));
        QCOMPARE(r.object().value("mainReturnID").toString(), QString());
    }

    // The counter sends a return without a type; the stored bill and the day's history call it a return.
    void returnsAreStoredAsReturns_data()
    {
        // The flag picks the side of the request that carries the return, and the second column is
        // the type expected both in the stored bill and in the day's history.
        QTest::addColumn<bool>("aux");
        QTest::addColumn<QString>("saleType");
        QTest::newRow("main") << false << "return";
        QTest::newRow("auxiliary") << true << "returnAux";
    }
    void returnsAreStoredAsReturns()
    {
        QFETCH(bool, aux);
        QFETCH(QString, saleType);
        // Runs for each data row, so every return has a freshly sold pack to bring back.
        sell("INV-000037", "SKU-000024", "AN27271", 1, QStringLiteral("6 Tablets"));
        const QJsonObject order{{"userID", "CUS-0003"},
                                {"returnDateTime", QDate::currentDate().toString(Qt::ISODate) + " 10:00:00.000000"},
                                {"billAmount", 5},
                                {"paymentArray", QJsonArray{payment("Cash", -5)}},
                                {"returnArray", QJsonArray{returnLine("INV-000037", "SKU-000024", "AN27271", 1, 0)}}};
        const QJsonObject none;
        const HttpResult r = m_client->postJson(
            "salesReturnWrapper/",
            QJsonObject{{"mainOrderObject", aux ? none : order}, {"auxOrderObject", aux ? order : none}}, m_store);
        QCOMPARE(r.status, 200);
        const QString id = r.object().value(aux ? "auxReturnID" : "mainReturnID").toString();
        QVERIFY(!id.isEmpty());
        {
            Database db;
            db.open(m_backend.dbPath());
            QCOMPARE(db.get(Kind::Sales, id)->doc.value("saleType").toString(), saleType);
        }
        const HttpResult day = m_client->postForm("getSalesDetailsFromUserID/",
                                                  {{"date", QDate::currentDate().toString(Qt::ISODate)}}, m_store);
        QCOMPARE(day.status, 200);
        // Stays empty when the day's history does not list the return, so a missing entry fails
        // the comparison just as a wrong type does.
        QString listed;
        for (const QJsonValue &v : day.json().array())
            if (v.toObject().value("returnID").toString() == id)
                listed = v.toObject().value("saleType").toString();
        QCOMPARE(listed, saleType);
    }

    void badRequests_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        // A line with nothing wrong in it. Rows that use it have their mistake elsewhere, so the
        // status they get can only come from that mistake.
        const QByteArray goodLine = R"({"skuID":"SKU-000001","inventoryID":"INV-000001","batchNo":"MH20001","quantity":1,"tablets":0,"pack":"10 Tablets"})";
        // The bodies are raw text, as broken JSON and wrong value types could not be built with
        // the order helpers. Requests that are malformed or hold impossible values expect 400;
        // well-formed ones naming a record that cannot be found expect 404.
        QTest::newRow("not json") << "createSalesOrderWrapper/" << QByteArray("{oops") << 400;
        QTest::newRow("no order") << "createSalesOrderWrapper/" << QByteArray(R"({"mainOrderObject":{},"auxOrderObject":{}})") << 400;
        QTest::newRow("order not an object")
            << "createSalesOrderWrapper/" << QByteArray(R"({"mainOrderObject":"x","auxOrderObject":{}})") << 400;
        // Text is refused even though "1" could be read as a number; the quantity must be a JSON
        // number.
        QTest::newRow("quantity as text")
            << "createSalesOrderWrapper/"
            << QByteArray(R"({"mainOrderObject":{"userID":"CUS-0003","medicineArray":[{"skuID":"SKU-000001","inventoryID":"INV-000001","batchNo":"MH20001","quantity":"1"}]}})")
            << 400;
        QTest::newRow("negative quantity")
            << "createSalesOrderWrapper/"
            << QByteArray(R"({"mainOrderObject":{"userID":"CUS-0003","medicineArray":[{"skuID":"SKU-000001","inventoryID":"INV-000001","batchNo":"MH20001","quantity":-1,"tablets":0}]}})")
            << 400;
        QTest::newRow("unknown customer")
            << "createSalesOrderWrapper/"
            << QByteArray(R"({"mainOrderObject":{"userID":"CUS-9999","medicineArray":[)" + goodLine + "]}}") << 404;
        QTest::newRow("unknown batch")
            << "createSalesOrderWrapper/"
            << QByteArray(R"({"mainOrderObject":{"userID":"CUS-0003","medicineArray":[{"skuID":"SKU-000001","inventoryID":"INV-999999","batchNo":"ZZ1","quantity":1}]}})")
            << 404;
        // The batch does exist, but under SKU-000001. Batch and SKU have to match, and a mismatch
        // is answered like an unknown batch.
        QTest::newRow("batch of another SKU")
            << "createSalesOrderWrapper/"
            << QByteArray(R"({"mainOrderObject":{"userID":"CUS-0003","medicineArray":[{"skuID":"SKU-000002","inventoryID":"INV-000001","batchNo":"MH20001","quantity":1}]}})")
            << 404;
        // The order itself is good, so this shows that addBalance is checked too and cannot be
        // used to lower a balance.
        QTest::newRow("negative add balance")
            << "createSalesOrderWrapper/"
            << QByteArray(R"({"addBalance":-5,"mainOrderObject":{"userID":"CUS-0003","medicineArray":[)" + goodLine + "]}}") << 400;
        QTest::newRow("return without lines")
            << "salesReturnWrapper/" << QByteArray(R"({"mainOrderObject":{"userID":"CUS-0003","returnArray":[]}})") << 400;
        // Empty IDs are allowed one by one, as linkStoresTheCreatedBills sends three of them, but
        // at least one must name a bill.
        QTest::newRow("link naming no bill")
            << "updateSalesLinkTable/"
            << QByteArray(R"({"userID":"CUS-0003","pakkaSaleID":"","kachaSaleID":"","returnSaleID":"","auxReturnID":""})") << 400;
        QTest::newRow("link to unknown bill")
            << "updateSalesLinkTable/"
            << QByteArray(R"({"userID":"CUS-0003","pakkaSaleID":"BRI00000","kachaSaleID":"","returnSaleID":"","auxReturnID":""})") << 404;
    }
    void badRequests()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        const HttpResult r = m_client->send("POST", path, body, "application/json", m_store);
        QCOMPARE(r.status, status);
        // Every refusal must also carry a readable error text in the JSON answer.
        QVERIFY2(!r.object().value("error").toString().isEmpty(), r.body.constData());
    }

    void otherStoresBatchesAndBillsAreNotFound()
    {
        // The other business's store signs in fine but sees none of the demo store's records.
        const HttpResult sale = m_client->postJson(
            "createSalesOrderWrapper/",
            QJsonObject{{"mainOrderObject", saleOrder({line("INV-000001", "SKU-000001", "MH20001", 1, 0)})}}, m_otherStore);
        // The batch is real but belongs to the demo store. The answer is 404, the same as for a
        // batch that does not exist, so it does not reveal that another store has it.
        QCOMPARE(sale.status, 404);
        // The empty header list means the request carries no session at all.
        const HttpResult refused = m_client->postJson(
            "createSalesOrderWrapper/", QJsonObject{{"mainOrderObject", saleOrder({})}}, {});
        verifyRefused(refused);
    }

    void linkStoresTheCreatedBills()
    {
        // The auxiliary order is left out entirely here instead of being sent as an empty object;
        // both forms are accepted.
        const HttpResult sale = m_client->postJson(
            "createSalesOrderWrapper/",
            QJsonObject{{"mainOrderObject", saleOrder({line("INV-000001", "SKU-000001", "MH20001", 0, 1)})}}, m_store);
        QCOMPARE(sale.status, 200);
        const QString id = sale.object().value("mainInvoiceID").toString();
        const HttpResult link = m_client->postJson(
            "updateSalesLinkTable/",
            QJsonObject{{"userID", "CUS-0003"}, {"pakkaSaleID", id}, {"kachaSaleID", ""}, {"returnSaleID", ""},
                        {"auxReturnID", ""}},
            m_store);
        QCOMPARE(link.status, 200);
        Database db;
        db.open(m_backend.dbPath());
        // The ID sent as pakkaSaleID is stored in the main_sale column.
        const QList<QVariantMap> rows = db.select("SELECT user_id FROM sales_links WHERE main_sale = ?", {id});
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().value("user_id").toString(), QStringLiteral("CUS-0003"));
    }

    void thePrescriptionIsKeptWithTheBill()
    {
        const QByteArray pdf = QByteArrayLiteral("%PDF-1.4 prescription");
        // The file travels as Base64 text inside the JSON order, with no field for its type.
        const HttpResult r = m_client->postJson(
            "createSalesOrderWrapper/",
            QJsonObject{{"mainOrderObject", saleOrder({line("INV-000001", "SKU-000001", "MH20001", 0, 1)})},
                        {"attachedPrescription", QString::fromLatin1(pdf.toBase64())}},
            m_store);
        QCOMPARE(r.status, 200);
        const QString id = r.object().value("mainInvoiceID").toString();
        Database db;
        db.open(m_backend.dbPath());
        // The file is stored in the store's own prescriptions folder under the ID of its bill. The
        // bill keeps the same path in prescriptionDocument, so the two must be changed together.
        const auto object = db.object("brivana_store_documents", "prescriptions/" + kDemoStore, id);
        QVERIFY(object);
        // Compared with the original bytes, which shows that the decoded file is stored and not
        // its Base64 text.
        QCOMPARE(object->content, pdf);
        QCOMPARE(object->contentType, QStringLiteral("application/pdf"));
        QCOMPARE(db.get(Kind::Sales, id)->doc.value("prescriptionDocument").toString(),
                 "prescriptions/" + kDemoStore + "/" + id);

        // Spaces and "!" are not part of the Base64 alphabet. The order line is valid, so the
        // refusal comes from the attachment, and the unchanged count shows that no bill is kept
        // without it.
        const qint64 bills = salesCount();
        const HttpResult bad = m_client->postJson(
            "createSalesOrderWrapper/",
            QJsonObject{{"mainOrderObject", saleOrder({line("INV-000001", "SKU-000001", "MH20001", 0, 1)})},
                        {"attachedPrescription", "not base64 at all!"}},
            m_store);
        QCOMPARE(bad.status, 400);
        QCOMPARE(salesCount(), bills);
    }

    void compactSaleDropsItsAutoDraftLines()
    {
        Database db;
        db.open(m_backend.dbPath());
        // The draft ID sits on each line rather than being taken from the document, so the lines
        // of all the store's drafts are searched.
        const auto countLines = [&db](const QString &draftID) {
            int n = 0;
            for (const StoredDocument &d : db.listByStore(Kind::Drafts, kDemoStore))
                for (const QJsonValue &l : d.doc.value("medicineArray").toArray())
                    if (l.toObject().value("draftID").toString() == draftID)
                        ++n;
            return n;
        };
        // Without lines to begin with, the count of 0 after the sale would prove nothing.
        QVERIFY(countLines("BSD_26MG0001") > 0);
        const HttpResult r = m_client->postJson(
            "createSalesOrderWrapper/",
            QJsonObject{{"mainOrderObject", saleOrder({line("INV-000004", "SKU-000002", "DH22987", 1, 0)})},
                        {"isSmallSales", true},
                        {"smallSalesDraftID", "BSD_26MG0001"}},
            m_store);
        QCOMPARE(r.status, 200);
        QCOMPARE(countLines("BSD_26MG0001"), 0);
        const auto stored = db.get(Kind::Sales, r.object().value("mainInvoiceID").toString());
        QVERIFY(stored);
        // The order still says "mainSales", as saleOrder wrote it, yet the bill is stored as a
        // small sale: the request's flag decides and not the order's own type.
        QCOMPARE(stored->kind, QStringLiteral("smallSale"));
    }
};

// Starts the tests without a graphical application, so no display is needed. The moc file is
// included below because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestSalesOrders)
#include "test_sales_orders.moc"
