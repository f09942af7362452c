// Balance added to a customer with a bill: credited when the bill is paid, held on the sale of
// an exchange until the return that pays it, the same day, never twice for a bill sent again,
// bounded per bill, and recorded with the bill it came with.
#include "backend/backend_test_client.h"
#include "backend/bill_bodies.h"
#include "database.h"
#include "sales/controllers/payment_array_calculator.h"
#include "support/backend_process.h"

#include <QDate>
#include <QtTest>
#include <memory>

using namespace BillBodies;

namespace {

struct AddedBalance {
    QString billID;
    qint64 amount = 0;
    QString state;
    QString coveredBy;
};

} // namespace

class TestAddedBalance : public QObject {
    Q_OBJECT

    BackendProcess m_backend;
    std::unique_ptr<BackendTestClient> m_client;
    Headers m_store;
    int m_numbers = 0;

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
    QList<AddedBalance> added(const QString &billID)
    {
        Database db;
        db.open(m_backend.dbPath());
        QList<AddedBalance> out;
        for (const QVariantMap &row :
             db.select("SELECT bill_id, amount, state, covered_by FROM added_balances WHERE bill_id = ? ORDER BY id",
                       {billID}))
            out.append({row.value("bill_id").toString(), row.value("amount").toLongLong(),
                        row.value("state").toString(), row.value("covered_by").toString()});
        return out;
    }
    // Holds of earlier tests stay out of the next one's way.
    void endOpenHolds()
    {
        Database db;
        db.open(m_backend.dbPath());
        db.exec("UPDATE added_balances SET held_day = '2000-01-01' WHERE state = 'held'");
    }
    QString number(const QString &prefix) { return prefix + QString::number(++m_numbers); }

    HttpResult sell(QJsonObject main, const QString &invoiceNumber, const QJsonValue &addBalance = QJsonValue::Undefined)
    {
        main.insert("salesInvoiceNumber", invoiceNumber);
        return m_client->postJson("createSalesOrderWrapper/", saleBody(main, addBalance), m_store);
    }
    HttpResult giveBack(QJsonObject main, const QString &returnNumber, const QJsonValue &addBalance = QJsonValue::Undefined)
    {
        main.insert("returnInvoiceNumber", returnNumber);
        return m_client->postJson("salesReturnWrapper/", returnBody(main, addBalance), m_store);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_backend.start(), m_backend.output().constData());
        m_client = std::make_unique<BackendTestClient>(m_backend.baseUrl());
        m_store = m_client->sessionHeaders(kDemoPhone, kDemoStore);
        {
            // Stock enough for every bill of the tests.
            Database db;
            db.open(m_backend.dbPath());
            StoredDocument batch = *db.get(Kind::InventoryBatches, "INV-000001");
            batch.doc.insert("sellableInventory", 1000);
            db.put(Kind::InventoryBatches, batch);
        }
        // Packs the customer may bring back in the exchanges below.
        const HttpResult bought =
            sell(order({saleLine(40, 0)}, {payment("Cash", 800)}, 800), number("BUY-"));
        QVERIFY2(bought.status == 200, bought.body.constData());
    }

    // The counter's exchange: a sale of 100 and a return of 60 paid with 50 in cash, 10 of it
    // kept as balance. The payment split leaves Cash 40 and "Add Balance" 10 on the sale and
    // the refund unpaid; the sale is posted first, with the balance, and the return after it.
    void anExchangeCreditsItsBalanceWithItsReturn()
    {
        endOpenHolds();
        setBalance(0);
        const QString saleNumber = number("EX-");
        const QJsonObject sale = order({saleLine(5, 0)}, {payment("Cash", 40), payment("Add Balance", 10)}, 100);
        const HttpResult sold = sell(sale, saleNumber, 10);
        QVERIFY2(sold.status == 200, sold.body.constData());
        const QString saleID = sold.object().value("mainInvoiceID").toString();
        QCOMPARE(balance(), 0);
        QCOMPARE(added(saleID).size(), 1);
        QCOMPARE(added(saleID).first().state, QStringLiteral("held"));

        // The sale sent again, its answer lost: answered, not held again.
        const HttpResult again = sell(sale, saleNumber, 10);
        QCOMPARE(again.status, 200);
        QCOMPARE(again.object().value("mainInvoiceID").toString(), saleID);
        QCOMPARE(added(saleID).size(), 1);
        QCOMPARE(balance(), 0);

        const QString returnNumber = number("EXR-");
        const QJsonObject back = returnOrder({returnLine(3)}, {}, 60);
        const HttpResult returned = giveBack(back, returnNumber);
        QVERIFY2(returned.status == 200, returned.body.constData());
        const QString returnID = returned.object().value("mainReturnID").toString();
        QCOMPARE(balance(), 10);
        const QList<AddedBalance> rows = added(saleID);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().state, QStringLiteral("credited"));
        QCOMPARE(rows.first().amount, 10);
        QCOMPARE(rows.first().coveredBy, returnID);

        // The return sent again credits nothing more, nor does the sale.
        QCOMPARE(giveBack(back, returnNumber).status, 200);
        QCOMPARE(sell(sale, saleNumber, 10).status, 200);
        QCOMPARE(balance(), 10);
    }

    // Exchanges as the counter splits their payments: the sale posted with the added balance,
    // then the return with its share; the balance is credited once both are in.
    void theCountersExchangesAreCredited_data()
    {
        QTest::addColumn<qint64>("packsSold");
        QTest::addColumn<qint64>("packsBack");
        QTest::addColumn<qint64>("cash");
        QTest::addColumn<qint64>("kept");
        QTest::newRow("sale of 100, return of 60, 50 paid, 10 kept") << qint64(5) << qint64(3) << qint64(50) << qint64(10);
        QTest::newRow("sale of 100, return of 60, 100 paid, 60 kept") << qint64(5) << qint64(3) << qint64(100) << qint64(60);
        QTest::newRow("sale of 100, return of 40, 100 paid, 30 kept") << qint64(5) << qint64(2) << qint64(100) << qint64(30);
        QTest::newRow("sale of 40, return of 60, 40 paid, 10 kept") << qint64(2) << qint64(3) << qint64(40) << qint64(10);
    }
    void theCountersExchangesAreCredited()
    {
        QFETCH(qint64, packsSold);
        QFETCH(qint64, packsBack);
        QFETCH(qint64, cash);
        QFETCH(qint64, kept);
        endOpenHolds();
        setBalance(0);
        const qint64 sold = packsSold * 20;
        const qint64 back = packsBack * 20;
        PaymentArrayCalculator split({{"Cash", cash}, {"Add Balance", kept}}, Money::fromRupees(sold), Money(),
                                     Money::fromRupees(-back), Money());
        const QMap<QString, QJsonArray> payments = split.calculate();
        const HttpResult sale =
            sell(order({saleLine(packsSold, 0)}, payments.value("mainSales"), double(sold)), number("CX-"), kept);
        QVERIFY2(sale.status == 200, sale.body.constData());
        const HttpResult returned =
            giveBack(returnOrder({returnLine(packsBack)}, payments.value("mainReturn"), double(back)), number("CXR-"));
        QVERIFY2(returned.status == 200, returned.body.constData());
        QCOMPARE(balance(), kept);
        const QString saleID = sale.object().value("mainInvoiceID").toString();
        QCOMPARE(added(saleID).size(), 1);
        QCOMPARE(added(saleID).first().amount, kept);
    }

    // Whether a return credits a sale's held balance: a sale of 100 paid 30 (and 10 kept as
    // balance) lacks 70, which the return must leave unpaid that same day.
    void aHoldIsCreditedOnlyByAReturnThatPaysIt_data()
    {
        QTest::addColumn<qint64>("packsBack");
        QTest::addColumn<QJsonArray>("refund");
        QTest::addColumn<int>("daysAgo");
        QTest::addColumn<bool>("credited");
        QTest::newRow("refund of 80 left unpaid") << qint64(4) << QJsonArray() << 0 << true;
        QTest::newRow("refund of 60, less than the sale lacks") << qint64(3) << QJsonArray() << 0 << false;
        QTest::newRow("refund paid out in cash") << qint64(4) << QJsonArray{payment("Cash", -80)} << 0 << false;
        QTest::newRow("refund partly paid out") << qint64(4) << QJsonArray{payment("Cash", -20)} << 0 << false;
        QTest::newRow("hold of yesterday") << qint64(4) << QJsonArray() << 1 << false;
    }
    void aHoldIsCreditedOnlyByAReturnThatPaysIt()
    {
        QFETCH(qint64, packsBack);
        QFETCH(QJsonArray, refund);
        QFETCH(int, daysAgo);
        QFETCH(bool, credited);
        endOpenHolds();
        setBalance(0);
        const HttpResult sold = sell(order({saleLine(5, 0)}, {payment("Cash", 30), payment("Add Balance", 10)}, 100),
                                     number("HOLD-"), 10);
        QVERIFY2(sold.status == 200, sold.body.constData());
        const QString saleID = sold.object().value("mainInvoiceID").toString();
        if (daysAgo > 0) {
            Database db;
            db.open(m_backend.dbPath());
            db.exec("UPDATE added_balances SET held_day = ? WHERE bill_id = ?",
                    {QDate::currentDate().addDays(-daysAgo).toString(Qt::ISODate), saleID});
        }
        const HttpResult returned =
            giveBack(returnOrder({returnLine(packsBack)}, refund, double(packsBack) * 20), number("HOLDR-"));
        QVERIFY2(returned.status == 200, returned.body.constData());
        QCOMPARE(balance(), credited ? 10 : 0);
        QCOMPARE(added(saleID).size(), 1);
        QCOMPARE(added(saleID).first().state, credited ? QStringLiteral("credited") : QStringLiteral("held"));
    }

    // One return's unpaid refund pays one sale's lack, not two.
    void aRefundCoversOneHoldOnce()
    {
        endOpenHolds();
        setBalance(0);
        QStringList sales;
        for (int i = 0; i < 2; ++i) {
            const HttpResult sold = sell(order({saleLine(2, 0)}, {payment("Cash", 15), payment("Add Balance", 5)}, 40),
                                         number("TWO-"), 5);
            QVERIFY2(sold.status == 200, sold.body.constData());
            sales.append(sold.object().value("mainInvoiceID").toString());
        }
        // Each sale lacks 25; a return of 40 left unpaid pays the older one.
        QCOMPARE(giveBack(returnOrder({returnLine(2)}, {}, 40), number("TWOR-")).status, 200);
        QCOMPARE(balance(), 5);
        QCOMPARE(added(sales.at(0)).first().state, QStringLiteral("credited"));
        QCOMPARE(added(sales.at(1)).first().state, QStringLiteral("held"));
    }

    // A paid bill's balance is credited at once and recorded with it; past the bound per bill
    // the bill is refused and nothing of it is stored.
    void aPaidBillsBalanceIsCreditedWithinTheBound()
    {
        endOpenHolds();
        setBalance(0);
        const HttpResult paid = sell(order({saleLine(1, 0)}, {payment("Cash", 20)}, 20), number("PAID-"), 100000);
        QVERIFY2(paid.status == 200, paid.body.constData());
        const QString saleID = paid.object().value("mainInvoiceID").toString();
        QCOMPARE(balance(), 100000);
        QCOMPARE(added(saleID).size(), 1);
        QCOMPARE(added(saleID).first().amount, 100000);
        QCOMPARE(added(saleID).first().state, QStringLiteral("credited"));

        const HttpResult over = sell(order({saleLine(1, 0)}, {payment("Cash", 20)}, 20), number("OVER-"), 100001);
        QCOMPARE(over.status, 400);
        QVERIFY2(over.object().value("error").toString().contains("more than one bill may add"), over.body.constData());
        const HttpResult overBack =
            giveBack(returnOrder({returnLine(1)}, {}, 20), number("OVERR-"), 100001);
        QCOMPARE(overBack.status, 400);
        QCOMPARE(balance(), 100000);

        // A return's own balance comes out of its unpaid refund, recorded with the return.
        const HttpResult back = giveBack(returnOrder({returnLine(1)}, {payment("Cash", -5)}, 20), number("BACK-"), 15);
        QVERIFY2(back.status == 200, back.body.constData());
        const QString returnID = back.object().value("mainReturnID").toString();
        QCOMPARE(balance(), 100015);
        QCOMPARE(added(returnID).size(), 1);
        QCOMPARE(added(returnID).first().amount, 15);
    }

    // What bills added to a customer's balance is read back from the records, bill by bill.
    void theBalanceIsTracedToItsBills()
    {
        endOpenHolds();
        setBalance(0);
        QStringList bills;
        const HttpResult paid = sell(order({saleLine(1, 0)}, {payment("Cash", 20)}, 20), number("TR-"), 12);
        QVERIFY2(paid.status == 200, paid.body.constData());
        bills.append(paid.object().value("mainInvoiceID").toString());
        const HttpResult back = giveBack(returnOrder({returnLine(1)}, {payment("Cash", -17)}, 20), number("TRR-"), 3);
        QVERIFY2(back.status == 200, back.body.constData());
        bills.append(back.object().value("mainReturnID").toString());
        const HttpResult exchange = sell(order({saleLine(5, 0)}, {payment("Cash", 40), payment("Add Balance", 10)}, 100),
                                         number("TR-"), 10);
        QVERIFY2(exchange.status == 200, exchange.body.constData());
        bills.append(exchange.object().value("mainInvoiceID").toString());
        QCOMPARE(giveBack(returnOrder({returnLine(3)}, {}, 60), number("TRR-")).status, 200);
        QCOMPARE(balance(), 25);

        Database db;
        db.open(m_backend.dbPath());
        qint64 traced = 0;
        for (const QVariantMap &row :
             db.select("SELECT bill_id, user_id, amount FROM added_balances WHERE store_id = ? AND state = 'credited' "
                       "AND bill_id IN (?, ?, ?)",
                       {kDemoStore, bills.at(0), bills.at(1), bills.at(2)})) {
            QCOMPARE(row.value("user_id").toString(), kCustomer);
            const auto bill = db.get(Kind::Sales, row.value("bill_id").toString());
            QVERIFY(bill);
            QCOMPARE(bill->doc.value("userID").toString(), kCustomer);
            traced += row.value("amount").toLongLong();
        }
        QCOMPARE(traced, balance());
    }

    void theBoundIsASetting()
    {
        qputenv("BRIVANA_BACKEND_LIMIT_ADD_BALANCE", "50");
        BackendProcess bounded;
        const bool started = bounded.start();
        qunsetenv("BRIVANA_BACKEND_LIMIT_ADD_BALANCE");
        QVERIFY2(started, bounded.output().constData());
        BackendTestClient client(bounded.baseUrl());
        const Headers store = client.sessionHeaders(kDemoPhone, kDemoStore);
        const auto paidSale = [&](qint64 addBalance) {
            return client.postJson("createSalesOrderWrapper/",
                                   saleBody(order({saleLine(1, 0)}, {payment("Cash", 20)}, 20), addBalance), store);
        };
        QCOMPARE(paidSale(51).status, 400);
        QCOMPARE(paidSale(50).status, 200);

        // A bound that does not read stops the service from starting.
        qputenv("BRIVANA_BACKEND_LIMIT_ADD_BALANCE", "lots");
        BackendProcess refused;
        const bool badStart = refused.start();
        qunsetenv("BRIVANA_BACKEND_LIMIT_ADD_BALANCE");
        QVERIFY(!badStart);
    }
};

QTEST_GUILESS_MAIN(TestAddedBalance)
#include "test_added_balance.moc"
