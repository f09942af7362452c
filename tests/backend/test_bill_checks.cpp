// What the stand-in stores of a bill holds together: line amounts at their quantity and rate,
// bills at their lines, payments within the bill, advances within the customer's balance,
// returns within what was sold, edits moving the stock they change, and each store's bills
// under IDs of its own.
#include "backend/backend_test_client.h"
#include "database.h"
#include "support/backend_process.h"

#include <QtTest>
#include <cmath>
#include <memory>

namespace {

const QString kCustomer = QStringLiteral("CUS-0003");

// A line of the counter: its amount is its packs at the rate and its loose units at the rate
// over the pack's ten units.
QJsonObject saleLine(qint64 packs, qint64 loose, double rate = 20.0)
{
    return QJsonObject{{"skuID", "SKU-000001"},    {"inventoryID", "INV-000001"}, {"batchNo", "MH20001"},
                       {"quantity", packs},        {"tablets", loose},            {"pack", "10 Tablets"},
                       {"medicineName", "Item"},   {"unitPrice", rate},           {"mrp", rate},
                       {"discount", 0},            {"gst", "12.0"},
                       {"totalAmount", double(packs) * rate + double(loose) * rate / 10.0}};
}

QJsonObject payment(const QString &method, double amount)
{
    return QJsonObject{{"paymentMethod", method}, {"paymentAmount", amount}};
}

QJsonObject order(const QJsonArray &lines, const QJsonArray &payments, double billAmount)
{
    return QJsonObject{{"userID", kCustomer},       {"medicineArray", lines},  {"billAmount", billAmount},
                       {"paymentArray", payments},  {"saleType", "mainSales"}, {"gstAmount", 0},
                       {"userDetails", QJsonObject{{"userID", kCustomer}}}};
}

QJsonObject saleBody(const QJsonObject &main, const QJsonValue &addBalance = QJsonValue::Undefined)
{
    QJsonObject body{{"mainOrderObject", main}, {"auxOrderObject", QJsonObject()}, {"attachedPrescription", ""},
                     {"isSmallSales", false},   {"smallSalesDraftID", ""}};
    if (!addBalance.isUndefined())
        body.insert("addBalance", addBalance);
    return body;
}

QJsonObject returnLine(qint64 packs, double rate = 20.0)
{
    QJsonObject l = saleLine(packs, 0, rate);
    l.remove("quantity");
    l.insert("quantityReturned", packs);
    return l;
}

QJsonObject returnBody(const QJsonArray &lines, const QJsonArray &payments, double billAmount,
                       const QJsonValue &addBalance = QJsonValue::Undefined)
{
    QJsonObject body{{"mainOrderObject", QJsonObject{{"userID", kCustomer},
                                                     {"returnArray", lines},
                                                     {"billAmount", billAmount},
                                                     {"paymentArray", payments},
                                                     {"userDetails", QJsonObject{{"userID", kCustomer}}}}},
                     {"auxOrderObject", QJsonObject()}};
    if (!addBalance.isUndefined())
        body.insert("addBalance", addBalance);
    return body;
}

} // namespace

class TestBillChecks : public QObject {
    Q_OBJECT

    BackendProcess m_backend;
    std::unique_ptr<BackendTestClient> m_client;
    Headers m_store;

    qint64 units(const QString &inventoryID)
    {
        Database db;
        db.open(m_backend.dbPath());
        const auto batch = db.get(Kind::InventoryBatches, inventoryID);
        return qint64(batch->doc.value("sellableInventory").toDouble()) * 10
               + qint64(batch->doc.value("looseInventoryDetails").toObject().value("sellableInventory").toDouble());
    }
    qint64 balance()
    {
        Database db;
        db.open(m_backend.dbPath());
        const QJsonValue v = db.get(Kind::Customers, kCustomer)->doc.value("userBalance");
        return v.isString() ? v.toString().toLongLong() : qint64(v.toDouble());
    }
    void setBalance(qint64 amount)
    {
        Database db;
        db.open(m_backend.dbPath());
        StoredDocument customer = *db.get(Kind::Customers, kCustomer);
        customer.doc.insert("userBalance", amount);
        db.put(Kind::Customers, customer);
    }
    qint64 bills()
    {
        Database db;
        db.open(m_backend.dbPath());
        return db.count(Kind::Sales);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_backend.start(), m_backend.output().constData());
        m_client = std::make_unique<BackendTestClient>(m_backend.baseUrl());
        m_store = m_client->sessionHeaders(kDemoPhone, kDemoStore);
        setBalance(0);
    }

    // Runs first, while both stores' bill counters stand at their start.
    void storesWhoseCodesEndAlikeKeepTheirOwnBills()
    {
        // The other business gets a second store, "STR-10001": its code ends as "STR-0001" does.
        const QString wideStore = QStringLiteral("STR-10001");
        {
            Database db;
            db.open(m_backend.dbPath());
            StoredDocument store = *db.get(Kind::Stores, kOtherStore);
            store.id = wideStore;
            store.storeID = wideStore;
            store.doc.insert("storeID", wideStore);
            db.put(Kind::Stores, store);
            const auto login = db.userByPhone("+91" + kOtherPhone);
            QVERIFY(login);
            StoredDocument user = login->user;
            QJsonArray stores = user.doc.value("storeID").toArray();
            stores.append(wideStore);
            user.doc.insert("storeID", stores);
            db.putUser(user, login->passwordHash);
            db.put(Kind::Customers, StoredDocument{"CUS-9001", wideStore, store.entityID, QString(),
                                                   QJsonObject{{"userID", "CUS-9001"}, {"name", "Walk-in"},
                                                               {"storeID", wideStore}, {"userBalance", 0}}});
        }
        // A line sold beyond stock needs no batch of the new store.
        const auto placeholderSale = [](const QString &customer) {
            QJsonObject line{{"skuID", "SKU-000001"}, {"inventoryID", "Dummy001"}, {"batchNo", "Dummy001"},
                             {"quantity", 1},         {"tablets", 0},             {"pack", "10 Tablets"},
                             {"unitPrice", 10.0},     {"totalAmount", 10.0}};
            return saleBody(QJsonObject{{"userID", customer},
                                        {"medicineArray", QJsonArray{line}},
                                        {"billAmount", 10},
                                        {"paymentArray", QJsonArray{payment("Cash", 10)}},
                                        {"userDetails", QJsonObject{{"userID", customer}}}});
        };
        const HttpResult a = m_client->postJson("createSalesOrderWrapper/", placeholderSale(kCustomer), m_store);
        QCOMPARE(a.status, 200);
        const Headers wide = m_client->sessionHeaders(kOtherPhone, wideStore);
        const HttpResult b = m_client->postJson("createSalesOrderWrapper/", placeholderSale("CUS-9001"), wide);
        QVERIFY2(b.status == 200, b.body.constData());
        const QString idA = a.object().value("mainInvoiceID").toString();
        const QString idB = b.object().value("mainInvoiceID").toString();
        QVERIFY2(idA != idB, qPrintable(idA));
        QVERIFY2(idA.contains("STR0001") && idB.contains("STR10001"), qPrintable(idA + " " + idB));

        Database db;
        db.open(m_backend.dbPath());
        const auto storedA = db.get(Kind::Sales, idA);
        const auto storedB = db.get(Kind::Sales, idB);
        QVERIFY(storedA && storedB);
        QCOMPARE(storedA->storeID, kDemoStore);
        QCOMPARE(storedA->doc.value("userID").toString(), kCustomer);
        QCOMPARE(storedB->storeID, wideStore);
    }

    void theDatabaseRefusesASecondBillOfAnID()
    {
        Database db;
        db.open(m_backend.dbPath());
        const StoredDocument first{"BRI-TEST-1", kDemoStore, QString(), "sale", QJsonObject{{"billAmount", 1}}};
        db.insert(Kind::Sales, first);
        StoredDocument second = first;
        second.storeID = kOtherStore;
        second.doc.insert("billAmount", 2);
        QVERIFY_THROWS_EXCEPTION(DbConflict, db.insert(Kind::Sales, second));
        const auto kept = db.get(Kind::Sales, first.id);
        QCOMPARE(kept->storeID, kDemoStore);
        QCOMPARE(kept->doc.value("billAmount").toInt(), 1);
    }

    // The counter's own figures: loose units at the pack's price over its units, the MRP less
    // the discount rounded to paise, the bill in whole rupees, paid by the advance held and cash.
    void theCountersFiguresAreAccepted()
    {
        setBalance(40);
        // 29.02 less 8 % is 26.70 a pack, 2.67 a tablet: a pack and three come to 34.71.
        QJsonObject line = saleLine(1, 3);
        line.insert("mrp", 29.02);
        line.insert("discount", 8);
        line.insert("unitPrice", 26.7);
        line.insert("totalAmount", 34.71);
        const qint64 before = units("INV-000001");
        QJsonObject main = order({line}, {payment("Advances", 20), payment("Cash", 15)}, 35);
        main.insert("gstAmount", 3.72);
        const HttpResult r = m_client->postJson("createSalesOrderWrapper/", saleBody(main, 5), m_store);
        QVERIFY2(r.status == 200, r.body.constData());
        QCOMPARE(units("INV-000001"), before - 13);
        QCOMPARE(balance(), 40 - 20 + 5);

        // Old dues paid with the bill: a negative advance, as far as the customer owes.
        setBalance(-30);
        const HttpResult dues = m_client->postJson(
            "createSalesOrderWrapper/",
            saleBody(order({saleLine(1, 0)}, {payment("Advances", -30), payment("Cash", 50)}, 20)), m_store);
        QVERIFY2(dues.status == 200, dues.body.constData());
        QCOMPARE(balance(), 0);

        // A return of what was sold, part refunded in cash and the rest kept as balance.
        const HttpResult back =
            m_client->postJson("salesReturnWrapper/", returnBody({returnLine(1)}, {payment("Cash", -15)}, 20, 5), m_store);
        QVERIFY2(back.status == 200, back.body.constData());
        QCOMPARE(balance(), 5);
        QCOMPARE(units("INV-000001"), before - 13 - 10 + 10);
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<qint64>("balanceBefore");
        QTest::addColumn<QString>("says");

        const QString sale = QStringLiteral("createSalesOrderWrapper/");
        const QString back = QStringLiteral("salesReturnWrapper/");
        QJsonObject line = saleLine(1, 0);
        QTest::newRow("bill far above its line")
            << sale << saleBody(order({line}, {payment("Cash", 99999)}, 99999)) << qint64(0) << "sum of its lines";
        line.insert("totalAmount", 99999);
        QTest::newRow("line amount not its quantity at its rate")
            << sale << saleBody(order({line}, {payment("Cash", 99999)}, 99999)) << qint64(0) << "quantity at its rate";
        line = saleLine(1, 0, -20);
        QTest::newRow("negative unit price")
            << sale << saleBody(order({line}, {}, -20)) << qint64(0) << "must not be negative";
        line = saleLine(1, 0);
        line.insert("mrp", -5);
        QTest::newRow("negative MRP") << sale << saleBody(order({line}, {}, 20)) << qint64(0) << "must not be negative";
        line = saleLine(1, 0);
        line.insert("unitPrice", 1e300);
        QTest::newRow("price beyond any bill")
            << sale << saleBody(order({line}, {}, 20)) << qint64(0) << "amount in rupees";
        line = saleLine(1, 0);
        line.insert("quantity", 9.3e18);
        QTest::newRow("quantity that wraps a unit count")
            << sale << saleBody(order({line}, {}, 20)) << qint64(0) << "whole number";
        QTest::newRow("negative cash on a sale")
            << sale << saleBody(order({saleLine(1, 0)}, {payment("Cash", -500)}, 20)) << qint64(0) << "negative";
        QTest::newRow("paid more than the bill")
            << sale << saleBody(order({saleLine(1, 0)}, {payment("Cash", 500)}, 20)) << qint64(0) << "more than its amount";
        QJsonObject taxed = order({saleLine(1, 0)}, {payment("Cash", 20)}, 20);
        taxed.insert("gstAmount", 5000);
        QTest::newRow("GST above the bill") << sale << saleBody(taxed) << qint64(0) << "GST";
        QTest::newRow("advance beyond the balance")
            << sale << saleBody(order({saleLine(1, 0)}, {payment("Advances", 20)}, 20)) << qint64(10) << "balance";
        QTest::newRow("negative advance raising the balance")
            << sale << saleBody(order({saleLine(1, 0)}, {payment("Advances", -5000), payment("Cash", 20)}, 20))
            << qint64(0) << "owes";
        QTest::newRow("balance added on an unpaid bill")
            << sale << saleBody(order({saleLine(1, 0)}, {}, 20), 1e8) << qint64(0) << "not paid";
        QTest::newRow("return of more than was sold")
            << back << returnBody({returnLine(100000)}, {}, 2000000) << qint64(0) << "more than was sold";
        QTest::newRow("refund paid to the store")
            << back << returnBody({returnLine(1)}, {payment("Cash", 20)}, 20) << qint64(0) << "positive";
        QTest::newRow("refund above the return")
            << back << returnBody({returnLine(1)}, {payment("Cash", -1000000)}, 20) << qint64(0) << "more than its amount";
        QTest::newRow("balance added beyond the refund")
            << back << returnBody({returnLine(1)}, {payment("Cash", -10)}, 20, 1e8) << qint64(0) << "refund left unpaid";
    }
    void refusals()
    {
        QFETCH(QString, path);
        QFETCH(QJsonObject, body);
        QFETCH(qint64, balanceBefore);
        QFETCH(QString, says);
        // The customer bought one pack earlier, so a return of one would fit.
        setBalance(balanceBefore);
        const qint64 stock = units("INV-000001");
        const qint64 stored = bills();
        const HttpResult r = m_client->postJson(path, body, m_store);
        QCOMPARE(r.status, 400);
        const QString error = r.object().value("error").toString();
        QVERIFY2(error.contains(says), r.body.constData());
        QCOMPARE(units("INV-000001"), stock);
        QCOMPARE(bills(), stored);
        QCOMPARE(balance(), balanceBefore);
    }

    void aReturnIsCountedAgainstEarlierReturns()
    {
        setBalance(0);
        const HttpResult sold =
            m_client->postJson("createSalesOrderWrapper/", saleBody(order({saleLine(2, 0)}, {payment("Cash", 40)}, 40)),
                               m_store);
        QCOMPARE(sold.status, 200);
        // What the customer bought in the tests before and this bill's two packs, all of it back.
        Database db;
        db.open(m_backend.dbPath());
        qint64 boughtPacks = 0;
        qint64 returnedPacks = 0;
        for (const StoredDocument &bill : db.listByStore(Kind::Sales, kDemoStore)) {
            const QJsonObject user = bill.doc.value("userDetails").toObject();
            if (bill.doc.value("userID").toString(user.value("userID").toString()) != kCustomer)
                continue;
            for (const QJsonValue &l : bill.doc.value("medicineArray").toArray()) {
                const QJsonObject line = l.toObject();
                if (line.value("inventoryID").toString() != "INV-000001")
                    continue;
                if (bill.kind == "return")
                    returnedPacks += line.value("quantityReturned").toInteger();
                else
                    boughtPacks += line.value("quantity").toInteger();
            }
        }
        const qint64 open = boughtPacks - returnedPacks;
        QVERIFY(open >= 2);
        const HttpResult all = m_client->postJson("salesReturnWrapper/",
                                                  returnBody({returnLine(open)}, {}, double(open) * 20), m_store);
        QVERIFY2(all.status == 200, all.body.constData());
        const HttpResult again =
            m_client->postJson("salesReturnWrapper/", returnBody({returnLine(1)}, {}, 20), m_store);
        QCOMPARE(again.status, 400);
        QVERIFY2(again.object().value("error").toString().contains("MH20001"), again.body.constData());
    }

    void anEditMovesTheStockOfTheLinesItChanges()
    {
        const HttpResult sold =
            m_client->postJson("createSalesOrderWrapper/", saleBody(order({saleLine(1, 0)}, {payment("Cash", 20)}, 20)),
                               m_store);
        QCOMPARE(sold.status, 200);
        const QString id = sold.object().value("mainInvoiceID").toString();
        const qint64 after = units("INV-000001");
        const qint64 other = units("INV-000002");

        const auto edit = [&](const QJsonArray &lines) {
            return m_client->postJson("updateSalesDetails/",
                                      QJsonObject{{"invoiceID", id},
                                                  {"paymentArray", QJsonArray{payment("Cash", 20)}},
                                                  {"isMedicineEdited", true},
                                                  {"medicineArray", lines}},
                                      m_store);
        };
        // One pack becomes five: four more leave the batch.
        QCOMPARE(edit({saleLine(5, 0)}).status, 200);
        QCOMPARE(units("INV-000001"), after - 40);
        // Back to two packs and a line of another batch: three come back, one goes.
        QJsonObject otherLine = saleLine(1, 0);
        otherLine.insert("inventoryID", "INV-000002");
        otherLine.insert("batchNo", "RP20242");
        QCOMPARE(edit({saleLine(2, 0), otherLine}).status, 200);
        QCOMPARE(units("INV-000001"), after - 10);
        QCOMPARE(units("INV-000002"), other - 10);
        // An edit beyond the stock is refused and moves nothing.
        const HttpResult tooMuch = edit({saleLine(after / 10 + 100, 0)});
        QCOMPARE(tooMuch.status, 400);
        QCOMPARE(units("INV-000001"), after - 10);
        QCOMPARE(units("INV-000002"), other - 10);
        Database db;
        db.open(m_backend.dbPath());
        const QList<QVariantMap> moves =
            db.select("SELECT inventory_id, units FROM stock_movements WHERE bill_id = ? ORDER BY id", {id});
        qint64 net = 0;
        for (const QVariantMap &move : moves)
            if (move.value("inventory_id").toString() == "INV-000001")
                net += move.value("units").toLongLong();
        QCOMPARE(net, -20);
    }
};

QTEST_GUILESS_MAIN(TestBillChecks)
#include "test_bill_checks.moc"
