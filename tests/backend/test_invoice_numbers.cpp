// Invoice numbers of the stand-in backend: one counter per store and kind,
// never handing out a number twice.
#include "backend/backend_test_client.h"
#include "database.h"
#include "support/backend_process.h"

#include <QRegularExpression>
#include <QSet>
#include <QtTest>
#include <memory>

// Asks a backend process for invoice numbers over HTTP and checks how the counters move.
// initTestCase starts the process and signIn builds the client and the header sets of two stores;
// the tests after it share all of these, so the counters carry over from one test to the next.
// That is why the tests compare a number with the one before it instead of with a fixed value. The
// one exception is the second store's first number, which must be 1: no earlier test may ask for a
// number of that store.
class TestInvoiceNumbers : public QObject {
    Q_OBJECT

    BackendProcess m_backend;
    // Replaced by signIn after a restart, so no test may keep a pointer to it across one.
    std::unique_ptr<BackendTestClient> m_client;
    Headers m_store;
    Headers m_secondStore;

    // A failed request gives an empty string, which counterOf turns into -1. If the requests
    // before and after both fail, the comparison is -1 against 0 and still fails.
    QString next(const Headers &headers, bool isReturn = false)
    {
        const HttpResult r =
            m_client->get(isReturn ? QStringLiteral("getInvoiceNumber/?type=return") : QStringLiteral("getInvoiceNumber/"),
                          headers);
        if (r.status != 200) {
            qWarning() << "status" << r.status << r.body;
            return QString();
        }
        return r.object().value(QStringLiteral("invoice_number")).toString();
    }

    // The running number at the end of an invoice number.
    static qint64 counterOf(const QString &number)
    {
        // Takes the whole unbroken run of digits at the end, and toLongLong drops leading zeros:
        // "AB12-0042" gives 42.
        static const QRegularExpression digits(QStringLiteral("(\\d+)$"));
        const auto m = digits.match(number);
        return m.hasMatch() ? m.captured(1).toLongLong() : -1;
    }

    // Must run after every start of the process, since the base URL is read here and the session
    // headers are fetched through the new client.
    void signIn()
    {
        m_client = std::make_unique<BackendTestClient>(m_backend.baseUrl());
        m_store = m_client->sessionHeaders(kDemoPhone, kDemoStore);
        m_secondStore = m_client->sessionHeaders(kDemoPhone, kDemoSecondStore);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_backend.start(), m_backend.output().constData());
        signIn();
    }

    // The order of the calls is the test: a return and the other store's request lie between sale2
    // and sale3, and a sale lies between the two returns.
    void eachStoreAndKindCountsOnItsOwn()
    {
        const QString sale1 = next(m_store);
        const QString sale2 = next(m_store);
        const QString return1 = next(m_store, true);
        const QString other1 = next(m_secondStore);
        const QString sale3 = next(m_store);
        const QString return2 = next(m_store, true);
        for (const QString &n : {sale1, sale2, return1, other1, sale3, return2})
            QVERIFY2(!n.isEmpty(), qPrintable(n));

        // The store's code stands in each number, so stores never share one.
        QVERIFY2(sale1.startsWith(QStringLiteral("STR0001")), qPrintable(sale1));
        QVERIFY2(other1.startsWith(QStringLiteral("STR0002")), qPrintable(other1));
        QCOMPARE(counterOf(sale2), counterOf(sale1) + 1);
        // Holds only if neither return1 nor other1 moved the sales counter of the first store.
        QCOMPARE(counterOf(sale3), counterOf(sale2) + 1);
        // Returns run apart from sales: a sale between them does not move them.
        QCOMPARE(counterOf(return2), counterOf(return1) + 1);
        QVERIFY(return1 != sale1 && return1 != sale2);
        QVERIFY(return1.startsWith(QStringLiteral("STR0001")));
        // The second store's first number is not moved by the first store's.
        QCOMPARE(counterOf(other1), 1);
        QVERIFY(other1 != sale1);
    }

    // Starts 24 requests before waiting for the first reply, so that they overlap at the backend.
    // Every third one is a return, which makes 8 returns and 16 sales.
    void parallelRequestsGetDistinctNumbers()
    {
        QList<QNetworkReply *> replies;
        for (int i = 0; i < 24; ++i) {
            QNetworkRequest request(QUrl(m_backend.baseUrl() + (i % 3 == 0 ? QStringLiteral("getInvoiceNumber/?type=return")
                                                                           : QStringLiteral("getInvoiceNumber/"))));
            // Keeps the cookie jar out of the request, leaving the raw headers set below to carry
            // the session.
            request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
            for (const auto &h : m_store)
                request.setRawHeader(h.first, h.second);
            replies.append(m_client->network()->get(request));
        }
        QSet<QString> numbers;
        for (QNetworkReply *reply : replies) {
            // A reply may finish while an earlier one is awaited. Its signal is then already gone,
            // and a new spy would wait the full 20 seconds.
            if (!reply->isFinished())
                QSignalSpy(reply, &QNetworkReply::finished).wait(20000);
            QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
            numbers.insert(QJsonDocument::fromJson(reply->readAll()).object().value("invoice_number").toString());
            reply->deleteLater();
        }
        // Duplicates collapse in the set, so 24 entries mean no number was shared, not even
        // between a sale and a return.
        QCOMPARE(numbers.size(), 24);
    }

    // The second start gets the path of the first database, so the counters can only go on if they
    // were stored there.
    void numbersGoOnAfterARestart()
    {
        const QString before = next(m_store);
        const QString returnBefore = next(m_store, true);
        const QString path = m_backend.dbPath();
        m_backend.stop();
        QVERIFY2(m_backend.start(path), m_backend.output().constData());
        signIn();
        QCOMPARE(counterOf(next(m_store)), counterOf(before) + 1);
        QCOMPARE(counterOf(next(m_store, true)), counterOf(returnBefore) + 1);
    }

    // The rows differ from the accepted type=return by value, by case and by text added after it.
    void malformedTypeIsRefused_data()
    {
        QTest::addColumn<QString>("query");
        QTest::newRow("sale spelt out") << QStringLiteral("?type=sale");
        QTest::newRow("upper case") << QStringLiteral("?type=RETURN");
        QTest::newRow("injection-like") << QStringLiteral("?type=return'%20OR%201=1");
    }
    void malformedTypeIsRefused()
    {
        QFETCH(QString, query);
        const QString before = next(m_store);
        const HttpResult r = m_client->get(QStringLiteral("getInvoiceNumber/") + query, m_store);
        QCOMPARE(r.status, 400);
        QVERIFY(!r.object().value(QStringLiteral("error")).toString().isEmpty());
        // A refused request takes no number.
        QCOMPARE(counterOf(next(m_store)), counterOf(before) + 1);
    }

    void storeWithoutRecordIsNotFound()
    {
        {
            // Writes straight into the running backend's database: '[#]' appends the store to the
            // user's list. The user then holds a store that has no record, so the 404 comes from
            // the missing store and not from a refused user.
            Database db;
            db.open(m_backend.dbPath());
            QCOMPARE(db.exec(QStringLiteral("UPDATE users SET doc = json_insert(doc, '$.storeID[#]', ?) "
                                            "WHERE json_extract(doc, '$.userID') = ?"),
                             {QStringLiteral("STR-0999"), QStringLiteral("USR-0001")}),
                     1);
        }
        const Headers ghost = m_client->sessionHeaders(kDemoPhone, QStringLiteral("STR-0999"));
        const HttpResult r = m_client->get(QStringLiteral("getInvoiceNumber/"), ghost);
        QCOMPARE(r.status, 404);
        QVERIFY(!r.object().value(QStringLiteral("error")).toString().isEmpty());
    }

    // Three ways to be refused: a store header without a session, a user asking for a foreign
    // store, and a foreign user asking for this store.
    void refusedWithoutSessionOrForAnotherBusiness()
    {
        verifyRefused(m_client->get(QStringLiteral("getInvoiceNumber/"), {{"storeID", kDemoStore.toUtf8()}}));
        verifyRefused(m_client->get(QStringLiteral("getInvoiceNumber/"), m_client->sessionHeaders(kDemoPhone, kOtherStore)));
        verifyRefused(
            m_client->get(QStringLiteral("getInvoiceNumber/?type=return"), m_client->sessionHeaders(kOtherPhone, kDemoStore)));
    }
};

QTEST_MAIN(TestInvoiceNumbers)
#include "test_invoice_numbers.moc"
