// What the stand-in stores of a bill holds together: line amounts at their quantity and rate,
// bills at their lines, payments within the bill, advances within the customer's balance,
// returns within what was sold, edits moving the stock they change, and each store's bills
// under IDs of its own.
#include "backend/backend_test_client.h"
#include "backend/bill_bodies.h"
#include "database.h"
#include "support/backend_process.h"

#include <QtTest>
#include <cmath>
#include <memory>

using namespace BillBodies;

// The tests share one backend, one customer and the batch INV-000001, and Qt Test runs them in the
// order they are declared. Stock, balance and bills carry over, so a test either sets what it
// needs or compares with a value read beforehand. Some returns rely on packs sold by earlier
// tests, so moving or removing a test can break later ones.
class TestBillChecks : public QObject {
    Q_OBJECT

    BackendProcess m_backend;
    // Created in initTestCase, because the backend has a base URL only after it has started.
    std::unique_ptr<BackendTestClient> m_client;
    Headers m_store;

    // Gives a batch's stock in single units, so that packs and loose tablets can be compared as
    // one figure. It counts ten to a pack: 3 packs and 4 loose tablets are 34. The batch must
    // exist, and one with another pack size would be counted wrongly.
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
        // The whole document is read, changed in one field and put back. Putting a document with
        // the balance alone would lose the customer's other fields.
        StoredDocument customer = *db.get(Kind::Customers, kCustomer);
        customer.doc.insert("userBalance", amount);
        db.put(Kind::Customers, customer);
    }
    // The demo batch's stock, for tests that sell more than its seed holds.
    void setPacks(qint64 packs)
    {
        Database db;
        db.open(m_backend.dbPath());
        StoredDocument batch = *db.get(Kind::InventoryBatches, "INV-000001");
        // Only the packs are set. Loose tablets keep their count, so units() need not be exactly
        // ten times the number given here.
        batch.doc.insert("sellableInventory", packs);
        db.put(Kind::InventoryBatches, batch);
    }
    qint64 bills()
    {
        Database db;
        db.open(m_backend.dbPath());
        // Sales and returns are stored under the same kind, so this counts both, and for every
        // store. It is useful for seeing that a refused request stored nothing, not as the number
        // of sales.
        return db.count(Kind::Sales);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_backend.start(), m_backend.output().constData());
        m_client = std::make_unique<BackendTestClient>(m_backend.baseUrl());
        m_store = m_client->sessionHeaders(kDemoPhone, kDemoStore);
        // The demo customer may come with a balance from the seed, so it is set to zero to give
        // the first tests a known start.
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
            // The new store is a copy of an existing one. Its ID stands in three places, the
            // record's id, its storeID and the document's own storeID, and they must agree.
            StoredDocument store = *db.get(Kind::Stores, kOtherStore);
            store.id = wideStore;
            store.storeID = wideStore;
            store.doc.insert("storeID", wideStore);
            db.put(Kind::Stores, store);
            // Users are stored with the country prefix, while the constant holds the bare number.
            const auto login = db.userByPhone("+91" + kOtherPhone);
            QVERIFY(login);
            StoredDocument user = login->user;
            QJsonArray stores = user.doc.value("storeID").toArray();
            // The new store is added to the user's list, so the first store stays open to the same
            // login. The stored password hash is handed back unchanged, which keeps the password
            // valid.
            stores.append(wideStore);
            user.doc.insert("storeID", stores);
            db.putUser(user, login->passwordHash);
            // The new store gets a customer of its own, because the sale posted there names
            // CUS-9001 as its buyer.
            db.put(Kind::Customers, StoredDocument{"CUS-9001", wideStore, store.entityID, QString(),
                                                   QJsonObject{{"userID", "CUS-9001"}, {"name", "Walk-in"},
                                                               {"storeID", wideStore}, {"userBalance", 0}}});
        }
        // A line sold beyond stock needs no batch of the new store.
        const auto placeholderSale = [](const QString &customer) {
            // One pack at 10 rupees, with the line amount, the bill and the cash all at 10. The
            // sale then passes the amount checks, and the test is about the IDs alone.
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
        // The session is opened only now, after the user's document has been given the new store.
        const Headers wide = m_client->sessionHeaders(kOtherPhone, wideStore);
        const HttpResult b = m_client->postJson("createSalesOrderWrapper/", placeholderSale("CUS-9001"), wide);
        QVERIFY2(b.status == 200, b.body.constData());
        const QString idA = a.object().value("mainInvoiceID").toString();
        const QString idB = b.object().value("mainInvoiceID").toString();
        QVERIFY2(idA != idB, qPrintable(idA));
        // Each ID must carry its store's whole code. The last four digits are "0001" in both, so
        // an ID built from those alone would be the same for the two first bills. "STR10001" does
        // not contain "STR0001", so the two checks cannot be met by one ID.
        QVERIFY2(idA.contains("STR0001") && idB.contains("STR10001"), qPrintable(idA + " " + idB));

        Database db;
        db.open(m_backend.dbPath());
        const auto storedA = db.get(Kind::Sales, idA);
        const auto storedB = db.get(Kind::Sales, idB);
        QVERIFY(storedA && storedB);
        QCOMPARE(storedA->storeID, kDemoStore);
        // Had the second bill replaced the first, the record under this ID would now name the
        // other customer and store.
        QCOMPARE(storedA->doc.value("userID").toString(), kCustomer);
        QCOMPARE(storedB->storeID, wideStore);
    }

    void theDatabaseRefusesASecondBillOfAnID()
    {
        Database db;
        db.open(m_backend.dbPath());
        // Written straight to the database, past the backend's checks. The bill stays in the demo
        // store for later tests, but it names no customer, so the count of bought packs in
        // aReturnIsCountedAgainstEarlierReturns passes over it.
        const StoredDocument first{"BRI-TEST-1", kDemoStore, QString(), "sale", QJsonObject{{"billAmount", 1}}};
        db.insert(Kind::Sales, first);
        StoredDocument second = first;
        second.storeID = kOtherStore;
        second.doc.insert("billAmount", 2);
        // insert refuses an ID that exists, whereas put, used by the helpers above, replaces the
        // record. New bills depend on this difference, since the store and the amount of the first
        // one must survive.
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
        // 29.02 less 8 % is 26.6984, rounded to 26.70 a pack, and a tenth of that is 2.67. One
        // pack and three tablets make 26.70 + 3 * 2.67 = 34.71, and the bill is rounded to 35. The
        // checks have to leave room for such rounding.
        line.insert("mrp", 29.02);
        line.insert("discount", 8);
        line.insert("unitPrice", 26.7);
        line.insert("totalAmount", 34.71);
        const qint64 before = units("INV-000001");
        QJsonObject main = order({line}, {payment("Advances", 20), payment("Cash", 15)}, 35);
        main.insert("gstAmount", 3.72);
        const HttpResult r = m_client->postJson("createSalesOrderWrapper/", saleBody(main, 5), m_store);
        QVERIFY2(r.status == 200, r.body.constData());
        // One pack of ten and three loose tablets take 13 units from the batch.
        QCOMPARE(units("INV-000001"), before - 13);
        // The advance of 20 is taken from the balance of 40 and the 5 kept with the bill is added,
        // which leaves 25.
        QCOMPARE(balance(), 40 - 20 + 5);

        // Old dues paid with the bill: a negative advance, as far as the customer owes.
        setBalance(-30);
        // The customer owes 30 and buys for 20. Cash of 50 pays both, so the payments -30 + 50
        // still come to the bill's 20. Taking away a negative advance raises the balance from -30
        // to 0.
        const HttpResult dues = m_client->postJson(
            "createSalesOrderWrapper/",
            saleBody(order({saleLine(1, 0)}, {payment("Advances", -30), payment("Cash", 50)}, 20)), m_store);
        QVERIFY2(dues.status == 200, dues.body.constData());
        QCOMPARE(balance(), 0);

        // A return of what was sold, part refunded in cash and the rest kept as balance.
        const HttpResult back =
            m_client->postJson("salesReturnWrapper/", returnBody({returnLine(1)}, {payment("Cash", -15)}, 20, 5), m_store);
        QVERIFY2(back.status == 200, back.body.constData());
        // Of the 20 returned, 15 goes out in cash and the remaining 5 becomes balance. The dues
        // before it had brought the balance to 0, so 5 is the whole of it.
        QCOMPARE(balance(), 5);
        // Starting from the stock before the first sale, 13 units left with it, 10 with the sale
        // that paid the dues, and the returned pack brought 10 back.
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
        // The cases share this variable, so it is built anew wherever an earlier change must not
        // carry over into the next case.
        QJsonObject line = saleLine(1, 0);
        // The cash equals the bill, so the payment check has nothing to object to. What is wrong
        // is that the only line comes to 20.
        QTest::newRow("bill far above its line")
            << sale << saleBody(order({line}, {payment("Cash", 99999)}, 99999)) << qint64(0) << "sum of its lines";
        line.insert("totalAmount", 99999);
        // Now the line amount is raised along with the bill and the cash, so those three agree.
        // One pack at 20 does not make 99999, and only the check of the line itself can notice.
        QTest::newRow("line amount not its quantity at its rate")
            << sale << saleBody(order({line}, {payment("Cash", 99999)}, 99999)) << qint64(0) << "quantity at its rate";
        line = saleLine(1, 0, -20);
        QTest::newRow("negative unit price")
            << sale << saleBody(order({line}, {}, -20)) << qint64(0) << "must not be negative";
        line = saleLine(1, 0);
        line.insert("mrp", -5);
        QTest::newRow("negative MRP") << sale << saleBody(order({line}, {}, 20)) << qint64(0) << "must not be negative";
        line = saleLine(1, 0);
        // A double holds this value, but an amount in paise kept as a 64-bit integer could not. It
        // must be refused before it is converted.
        line.insert("unitPrice", 1e300);
        QTest::newRow("price beyond any bill")
            << sale << saleBody(order({line}, {}, 20)) << qint64(0) << "amount in rupees";
        line = saleLine(1, 0);
        // The largest 64-bit signed integer is about 9.22e18, so this quantity is already past it,
        // even before it is multiplied by the units of a pack.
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
        // The balance is 10 and the bill wants 20 of it. The payment fits the bill exactly, so
        // only the look at the customer's balance can refuse it.
        QTest::newRow("advance beyond the balance")
            << sale << saleBody(order({saleLine(1, 0)}, {payment("Advances", 20)}, 20)) << qint64(10) << "balance";
        // A negative advance raises the balance, as in the payment of old dues. This customer's
        // balance is 0, so nothing is owed, and accepting it would give away 5000.
        QTest::newRow("negative advance raising the balance")
            << sale << saleBody(order({saleLine(1, 0)}, {payment("Advances", -5000), payment("Cash", 20)}, 20))
            << qint64(0) << "owes";
        // An unpaid sale's balance waits for its exchange's return, but no bill adds this much.
        QTest::newRow("balance added on an unpaid bill")
            << sale << saleBody(order({saleLine(1, 0)}, {}, 20), 1e8) << qint64(0) << "more than one bill may add";
        // The amount is 100000 packs at 20 each, so the figures agree with each other and the
        // refusal has to come from what was sold.
        QTest::newRow("return of more than was sold")
            << back << returnBody({returnLine(100000)}, {}, 2000000) << qint64(0) << "more than was sold";
        // Refunds are negative, as money leaves the store. The same payment would be right on a
        // sale.
        QTest::newRow("refund paid to the store")
            << back << returnBody({returnLine(1)}, {payment("Cash", 20)}, 20) << qint64(0) << "positive";
        QTest::newRow("refund above the return")
            << back << returnBody({returnLine(1)}, {payment("Cash", -1000000)}, 20) << qint64(0) << "more than its amount";
        // Of the 20 returned, 10 is paid out in cash, so at most 10 can be kept as balance. The
        // 1000 asked for is beyond that.
        QTest::newRow("balance added beyond the refund")
            << back << returnBody({returnLine(1)}, {payment("Cash", -10)}, 20, 1000) << qint64(0) << "refund left unpaid";
    }
    void refusals()
    {
        QFETCH(QString, path);
        QFETCH(QJsonObject, body);
        QFETCH(qint64, balanceBefore);
        QFETCH(QString, says);
        // The customer bought one pack earlier, so a return of one would fit.
        setBalance(balanceBefore);
        // Stock and bill count are read just before the request, because earlier tests have
        // changed both. Only the difference made by this request matters.
        const qint64 stock = units("INV-000001");
        const qint64 stored = bills();
        const HttpResult r = m_client->postJson(path, body, m_store);
        QCOMPARE(r.status, 400);
        const QString error = r.object().value("error").toString();
        // The status alone would not do, since a body can be refused for the wrong reason. The
        // text ties each case to the check it was written for.
        QVERIFY2(error.contains(says), r.body.constData());
        QCOMPARE(units("INV-000001"), stock);
        QCOMPARE(bills(), stored);
        // A refusal must leave the balance alone as well. This matters most for the cases with an
        // advance or an added balance.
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
            // Some bills carry the customer's ID at the top level and others only inside
            // userDetails. The inner one is the default when the outer is missing.
            if (bill.doc.value("userID").toString(user.value("userID").toString()) != kCustomer)
                continue;
            for (const QJsonValue &l : bill.doc.value("medicineArray").toArray()) {
                const QJsonObject line = l.toObject();
                if (line.value("inventoryID").toString() != "INV-000001")
                    continue;
                // Returns count their packs under quantityReturned, sales under quantity, so the
                // kind decides which field is read. Loose tablets are left out: the three sold in
                // theCountersFiguresAreAccepted are fewer than a pack.
                if (bill.kind == "return")
                    returnedPacks += line.value("quantityReturned").toInteger();
                else
                    boughtPacks += line.value("quantity").toInteger();
            }
        }
        const qint64 open = boughtPacks - returnedPacks;
        // This test has just sold two packs, so fewer than two open would mean that the count is
        // wrong or that earlier returns went beyond the sales.
        QVERIFY(open >= 2);
        const HttpResult all = m_client->postJson("salesReturnWrapper/",
                                                  returnBody({returnLine(open)}, {}, double(open) * 20), m_store);
        QVERIFY2(all.status == 200, all.body.constData());
        // A single pack, which would have been accepted a moment ago. It is refused only if the
        // return before it has been counted.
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
        // Read after the sale, so the first pack has already left. The expected figures below are
        // changes from a bill of one pack.
        const qint64 after = units("INV-000001");
        const qint64 other = units("INV-000002");

        // Each edit sends the full list of lines the bill shall have, not the changes. The backend
        // has to work out the difference from what is stored.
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
        // Five packs instead of one take 4 * 10 = 40 more units. Taking the new lines in full
        // would have moved 50.
        QCOMPARE(units("INV-000001"), after - 40);
        // Back to two packs and a line of another batch: three come back, one goes.
        QJsonObject otherLine = saleLine(1, 0);
        otherLine.insert("inventoryID", "INV-000002");
        otherLine.insert("batchNo", "RP20242");
        QCOMPARE(edit({saleLine(2, 0), otherLine}).status, 200);
        // The bill now holds two packs of this batch, one more than when the figure was read. Of
        // the 40 units taken by the edit before, 30 have come back.
        QCOMPARE(units("INV-000001"), after - 10);
        QCOMPARE(units("INV-000002"), other - 10);
        // An edit beyond the stock is refused and moves nothing.
        const HttpResult tooMuch = edit({saleLine(after / 10 + 100, 0)});
        QCOMPARE(tooMuch.status, 400);
        QCOMPARE(units("INV-000001"), after - 10);
        QCOMPARE(units("INV-000002"), other - 10);
        Database db;
        db.open(m_backend.dbPath());
        // The bill's movements are added up to see that the record tells the same story as the
        // stock.
        const QList<QVariantMap> moves =
            db.select("SELECT inventory_id, units FROM stock_movements WHERE bill_id = ? ORDER BY id", {id});
        qint64 net = 0;
        for (const QVariantMap &move : moves)
            if (move.value("inventory_id").toString() == "INV-000001")
                net += move.value("units").toLongLong();
        // The sale took 10 units, the first edit 40, and the second gave 30 back: -10 - 40 + 30 =
        // -20, the two packs on the bill. A movement left over from the refused edit would show
        // here.
        QCOMPARE(net, -20);
    }

    // An edit passes the checks of a new bill; a refused edit changes nothing of the bill, the
    // stock or the balance.
    void editRefusals_data()
    {
        QTest::addColumn<QJsonObject>("edit");
        QTest::addColumn<QString>("says");
        // A full edit: new lines, new payments and a new amount. The GST is set to zero so that it
        // cannot be the reason for a refusal.
        const auto edited = [](const QJsonArray &lines, const QJsonArray &payments, double billAmount) {
            return QJsonObject{{"paymentArray", payments},
                               {"isMedicineEdited", true},
                               {"medicineArray", lines},
                               {"billAmount", billAmount},
                               {"gstAmount", 0}};
        };
        // An edit of the payments alone, which is held against the bill as stored. editRefusals
        // always sells one pack for 20, so 20 is the limit in these cases.
        const auto paidBy = [](const QJsonArray &payments) { return QJsonObject{{"paymentArray", payments}}; };
        QJsonObject line = saleLine(2, 0);
        line.insert("totalAmount", 5000);
        QTest::newRow("line amount not its quantity at its rate")
            << edited({line}, {payment("Cash", 40)}, 5000) << "quantity at its rate";
        QTest::newRow("bill far above its lines")
            << edited({saleLine(2, 0)}, {payment("Cash", 40)}, 99999) << "sum of its lines";
        // Quantity and line amount are both made negative, and -2 at 20 is -40. The line agrees
        // with itself, which leaves only the sign to be refused.
        line = saleLine(2, 0);
        line.insert("quantity", -2);
        line.insert("totalAmount", -40);
        QTest::newRow("negative quantity") << edited({line}, {}, 40) << "must not be negative";
        line = saleLine(2, 0);
        line.insert("unitPrice", -20);
        QTest::newRow("negative rate") << edited({line}, {}, 40) << "must not be negative";
        line = saleLine(1, 0);
        // Too large for a 64-bit count, as in the checks of a new bill. An edit must not be a way
        // round that limit.
        line.insert("quantity", 9.3e18);
        QTest::newRow("quantity that wraps a unit count") << edited({line}, {}, 20) << "whole number";
        QTest::newRow("edited lines paid more than the bill")
            << edited({saleLine(2, 0)}, {payment("Cash", 500)}, 40) << "more than its amount";
        // Each payment is within the stored 20, but together they make 30. The check has to take
        // the sum.
        QTest::newRow("payments more than the stored bill")
            << paidBy({payment("Cash", 15), payment("UPI", 15)}) << "more than its amount";
        QTest::newRow("negative cash") << paidBy({payment("Cash", -20)}) << "negative";
        QTest::newRow("advance beyond the balance") << paidBy({payment("Advances", 20)}) << "balance";
        // Cash of 5 leaves 15 of the bill open, so there is no money to keep as balance. A new
        // sale may hold such a balance for its exchange's return, but an edit is refused.
        QTest::newRow("balance added on an unpaid edit")
            << QJsonObject{{"paymentArray", QJsonArray{payment("Cash", 5)}}, {"addBalance", 5}} << "not paid";
        // The bill is fully paid here, so only the size of the balance is wrong. It is one rupee
        // past the 100000 that one bill may add.
        QTest::newRow("balance beyond the bound")
            << QJsonObject{{"paymentArray", QJsonArray{payment("Cash", 20)}}, {"addBalance", 100001}}
            << "more than one bill may add";
    }
    void editRefusals()
    {
        QFETCH(QJsonObject, edit);
        QFETCH(QString, says);
        setBalance(0);
        // With plenty of stock an edit cannot be refused for lack of it, which would hide the
        // check a case is about.
        setPacks(200);
        QJsonObject sale = order({saleLine(1, 0)}, {payment("Cash", 20)}, 20);
        const HttpResult sold = m_client->postJson("createSalesOrderWrapper/", saleBody(sale), m_store);
        QCOMPARE(sold.status, 200);
        const QString id = sold.object().value("mainInvoiceID").toString();
        const qint64 stock = units("INV-000001");
        // The bill is created in this run, so its ID can only be added now. The data rows are
        // built before there is any sale to name.
        edit.insert("invoiceID", id);
        const HttpResult r = m_client->postJson("updateSalesDetails/", edit, m_store);
        QCOMPARE(r.status, 400);
        QVERIFY2(r.object().value("error").toString().contains(says), r.body.constData());
        QCOMPARE(units("INV-000001"), stock);
        QCOMPARE(balance(), 0);
        Database db;
        db.open(m_backend.dbPath());
        const StoredDocument stored = *db.get(Kind::Sales, id);
        // The payments and lines are read from the database and not from the answer, to show that
        // nothing of the edit was stored before it was refused.
        QCOMPARE(stored.doc.value("paymentArray").toArray(), (QJsonArray{payment("Cash", 20)}));
        QCOMPARE(stored.doc.value("medicineArray").toArray().size(), 1);
        QCOMPARE(stored.doc.value("medicineArray").toArray().first().toObject().value("quantity").toInt(), 1);
    }

    // An edit's stock: one pack made fifty moves forty-nine, a line dropped gives its stock
    // back, a line added takes its own.
    void anEditMovesEveryChangedLinesStock()
    {
        // The edit below asks for fifty packs, and earlier tests may have left fewer in the batch.
        setPacks(200);
        const HttpResult sold =
            m_client->postJson("createSalesOrderWrapper/", saleBody(order({saleLine(1, 0)}, {payment("Cash", 20)}, 20)),
                               m_store);
        QCOMPARE(sold.status, 200);
        const QString id = sold.object().value("mainInvoiceID").toString();
        const qint64 first = units("INV-000001");
        const qint64 second = units("INV-000002");
        // The amount is used for the cash and for the bill, so each edit is paid in full. It must
        // be the sum of the lines, at 20 a pack.
        const auto edit = [&](const QJsonArray &lines, double amount) {
            return m_client->postJson("updateSalesDetails/",
                                      QJsonObject{{"invoiceID", id},
                                                  {"paymentArray", QJsonArray{payment("Cash", amount)}},
                                                  {"isMedicineEdited", true},
                                                  {"medicineArray", lines},
                                                  {"billAmount", amount},
                                                  {"gstAmount", 0}},
                                      m_store);
        };
        HttpResult r = edit({saleLine(50, 0)}, 1000);
        QVERIFY2(r.status == 200, r.body.constData());
        // Fifty packs in place of one take 49 * 10 = 490 units more.
        QCOMPARE(units("INV-000001"), first - 490);
        QJsonObject other = saleLine(1, 0);
        other.insert("inventoryID", "INV-000002");
        other.insert("batchNo", "RP20242");
        // The first batch is no longer among the lines, which means that its line is dropped. A
        // backend that looked only at the lines sent would never give its stock back.
        r = edit({other}, 20);
        QVERIFY2(r.status == 200, r.body.constData());
        // The figure was read after the first pack was sold. With all fifty packs back, the batch
        // stands ten units above it.
        QCOMPARE(units("INV-000001"), first + 10);
        QCOMPARE(units("INV-000002"), second - 10);
        Database db;
        db.open(m_backend.dbPath());
        QCOMPARE(db.get(Kind::Sales, id)->doc.value("billAmount").toInt(), 20);
    }

    // What an edit takes from the balance as an advance, or adds to it, moves with the edit, once.
    void anEditMovesTheBalanceItChanges()
    {
        setBalance(30);
        const HttpResult sold =
            m_client->postJson("createSalesOrderWrapper/", saleBody(order({saleLine(1, 0)}, {payment("Cash", 20)}, 20)),
                               m_store);
        QCOMPARE(sold.status, 200);
        const QString id = sold.object().value("mainInvoiceID").toString();
        const auto pay = [&](const QJsonArray &payments, const QJsonValue &addBalance = QJsonValue::Undefined) {
            QJsonObject body{{"invoiceID", id}, {"paymentArray", payments}, {"isMedicineEdited", false}};
            // The field is left out of the body when no value is given, so an edit without an
            // added balance can be told from one that adds some.
            if (!addBalance.isUndefined())
                body.insert("addBalance", addBalance);
            return m_client->postJson("updateSalesDetails/", body, m_store);
        };
        QCOMPARE(pay({payment("Advances", 20)}).status, 200);
        // The bill was paid in cash and is now paid from the balance, so 30 - 20 = 10 is left.
        QCOMPARE(balance(), 10);
        QCOMPARE(pay({payment("Advances", 5), payment("Cash", 15)}).status, 200);
        // Only the change of the advance moves: the 20 taken before comes back and 5 is taken, 10
        // + 20 - 5 = 25. Taking the new advance without giving back the old would leave 5.
        QCOMPARE(balance(), 25);
        QCOMPARE(pay({payment("Cash", 20)}, 7).status, 200);
        // The last 5 of advance comes back and the added 7 goes on top: 25 + 5 + 7 = 37.
        QCOMPARE(balance(), 37);
        // The same edit sent again adds nothing more.
        QCOMPARE(pay({payment("Cash", 20)}, 7).status, 200);
        QCOMPARE(balance(), 37);
        Database db;
        db.open(m_backend.dbPath());
        const QList<QVariantMap> added =
            db.select("SELECT amount FROM added_balances WHERE bill_id = ? AND state = 'credited'", {id});
        // One record for the two identical edits. The balance and its record have to agree, or the
        // balance could not be traced to its bills.
        QCOMPARE(added.size(), 1);
        QCOMPARE(added.first().value("amount").toLongLong(), 7);
    }

    // A row of the compact counter: its pay mode corrected on both parts, each its own amount,
    // within what the row came to; its lines edited move their stock.
    void aCompactSaleEdit()
    {
        QJsonObject main = order({saleLine(1, 0)}, {payment("Cash", 20)}, 20);
        // Both parts carry the same invoice number, and the sale must still be stored as two bills
        // with an ID each.
        main.insert("salesInvoiceNumber", "CMP/0001");
        QJsonObject auxLine = saleLine(1, 0);
        auxLine.insert("inventoryID", "INV-000002");
        auxLine.insert("batchNo", "RP20242");
        QJsonObject aux = order({auxLine}, {payment("Cash", 20)}, 20);
        aux.insert("salesInvoiceNumber", "CMP/0001");
        QJsonObject body = saleBody(main);
        body.insert("auxOrderObject", aux);
        body.insert("isSmallSales", true);
        const HttpResult sold = m_client->postJson("createSalesOrderWrapper/", body, m_store);
        QVERIFY2(sold.status == 200, sold.body.constData());
        const QString mainID = sold.object().value("mainInvoiceID").toString();
        const QString auxID = sold.object().value("auxInvoiceID").toString();

        // Only the main part's ID is sent, though the payment is for the whole row. The backend
        // has to find the other part by itself.
        const auto correct = [&](const QJsonArray &payments) {
            return m_client->postJson("updateSalesDetails/", QJsonObject{{"invoiceID", mainID}, {"paymentArray", payments}},
                                      m_store);
        };
        // The two parts come to 20 each, so 40 is the limit for the row and 45 is too much.
        QCOMPARE(correct({payment("UPI", 45)}).status, 400);
        // The sum is right at 40, yet a correction with two pay modes is refused. The row takes a
        // single mode, which then applies to both parts.
        QCOMPARE(correct({payment("UPI", 20), payment("Cash", 20)}).status, 400);
        const HttpResult fixed = correct({payment("UPI", 40)});
        QVERIFY2(fixed.status == 200, fixed.body.constData());
        Database db;
        db.open(m_backend.dbPath());
        // The 40 sent is divided by what each part came to. Storing the full sum on both parts
        // would count the money twice.
        QCOMPARE(db.get(Kind::Sales, mainID)->doc.value("paymentArray").toArray(), (QJsonArray{payment("UPI", 20)}));
        QCOMPARE(db.get(Kind::Sales, auxID)->doc.value("paymentArray").toArray(), (QJsonArray{payment("UPI", 20)}));

        const qint64 before = units("INV-000001");
        // With lines in it, the edit concerns the main part: three packs at 20 are 60, and payment
        // and bill say the same. The row's old limit of 40 no longer applies.
        const HttpResult edited = m_client->postJson("updateSalesDetails/",
                                                     QJsonObject{{"invoiceID", mainID},
                                                                 {"paymentArray", QJsonArray{payment("UPI", 60)}},
                                                                 {"isMedicineEdited", true},
                                                                 {"medicineArray", QJsonArray{saleLine(3, 0)}},
                                                                 {"billAmount", 60}},
                                                     m_store);
        QVERIFY2(edited.status == 200, edited.body.constData());
        // The main part had one pack and now has three, so 2 * 10 = 20 more units leave the batch.
        QCOMPARE(units("INV-000001"), before - 20);
    }

    // A return's edited refunds pass a new return's checks.
    void aReturnEditIsCheckedAsANewReturn_data()
    {
        QTest::addColumn<QJsonArray>("payments");
        QTest::addColumn<int>("status");
        // The pay mode changes from cash to UPI while the amount stays at -20, an ordinary
        // correction. It shows that the refusals below do not come from refusing every edit.
        QTest::newRow("refund within the return") << QJsonArray{payment("UPI", -20)} << 200;
        QTest::newRow("refund paid to the store") << QJsonArray{payment("Cash", 20)} << 400;
        QTest::newRow("refund above the return") << QJsonArray{payment("Cash", -1000000)} << 400;
        // The sign is right and 10.5 is within the 20 returned, so only the fraction can be the
        // reason.
        QTest::newRow("refund not whole rupees") << QJsonArray{payment("Cash", -10.5)} << 400;
    }
    void aReturnEditIsCheckedAsANewReturn()
    {
        QFETCH(QJsonArray, payments);
        QFETCH(int, status);
        // Each case sells a pack first, because a return is accepted only within what the customer
        // has bought and not yet brought back.
        const HttpResult sold =
            m_client->postJson("createSalesOrderWrapper/", saleBody(order({saleLine(1, 0)}, {payment("Cash", 20)}, 20)),
                               m_store);
        QCOMPARE(sold.status, 200);
        const HttpResult back =
            m_client->postJson("salesReturnWrapper/", returnBody({returnLine(1)}, {payment("Cash", -20)}, 20), m_store);
        QVERIFY2(back.status == 200, back.body.constData());
        const QString id = back.object().value("mainReturnID").toString();
        const HttpResult r =
            m_client->postJson("updateReturnDetails/", QJsonObject{{"returnID", id}, {"paymentArray", payments}}, m_store);
        QCOMPARE(r.status, status);
        Database db;
        db.open(m_backend.dbPath());
        // After a refusal the first refund must still be stored unchanged. After a success it must
        // be replaced by the new one, not joined by it.
        QCOMPARE(db.get(Kind::Sales, id)->doc.value("paymentArray").toArray(),
                 status == 200 ? payments : QJsonArray{payment("Cash", -20)});
    }
};

QTEST_GUILESS_MAIN(TestBillChecks)
#include "test_bill_checks.moc"
