// The online order notifications query of the top bar.
#include "core/network/api_constants.h"
#include "core/views/flash_bar.h"
#include "sales/services/sales_services.h"
#include "support/app_fixture.h"
#include "support/backend_process.h"
#include "support/log_lines.h"
#include "support/rest_targets.h"
#include "support/scripted_server.h"

#include <QTemporaryDir>
#include <QtTest>
#include <memory>

// Sends the order notifications request and checks that a usable reply comes back as an object and
// that every failure tested gives an empty optional. The backend process is started once for all
// tests, while the fixture and its page are made anew for each. A test first chooses the server
// that will answer, then calls query(), which blocks until the request is finished. Failures are
// told apart by their log line or by the text on the flash bar.
class TestOrderNotifications : public QObject {
    Q_OBJECT

    BackendProcess m_backend;
    std::unique_ptr<AppFixture> m_fixture;

    // Runs the coroutine to its end on the event loop, so the tests can read the result like that
    // of a plain call.
    static std::optional<QJsonObject> query()
    {
        return QCoro::waitFor(SalesServices::getNotificationHalvestraOrderService());
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY2(m_backend.start(), m_backend.output().constData()); }
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        // The request is only sent while a page exists; withoutAPageNothingIsSent() covers the
        // other case.
        m_fixture->pushPage();
    }
    void cleanup() { m_fixture.reset(); }

    void standInReplyIsReturned()
    {
        QVERIFY(useStandInSession(m_backend));
        const std::optional<QJsonObject> reply = query();
        QVERIFY(reply);
        for (const char *key : {"count_delivery_in", "count_delivery_by", "orderID", "purchase_drafts"})
            QVERIFY2(reply->contains(QLatin1String(key)), key);
        QVERIFY(reply->value("purchase_drafts").isArray());
    }

    // A 200 reply that is not a JSON object adds one error line to the log. Other statuses add
    // none and show a message instead: a general one for 500, where "boom" is not shown, and the
    // server's own text for 409.
    void failuresGiveNothing_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("errorLines");
        QTest::addColumn<QString>("warning");
        QTest::newRow("not JSON") << 200 << QByteArray("<html>busy</html>") << 1 << QString();
        QTest::newRow("a list") << 200 << QByteArray("[1,2]") << 1 << QString();
        QTest::newRow("server error") << 500 << QByteArray(R"({"error":"boom"})") << 0
                                      << QStringLiteral("Your request failed unexpectedly. Please try again else contact brivana support.");
        QTest::newRow("other status") << 409 << QByteArray(R"({"error":"Busy, try later"})") << 0
                                      << QStringLiteral("Busy, try later");
    }
    void failuresGiveNothing()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, errorLines);
        QFETCH(QString, warning);
        ScriptedServer server;
        server.setReply(QStringLiteral("/getBrivanaNotification/"), {status, body});
        ApiConstants::setBaseUrl(server.baseUrl());
        const QString errorLine = QStringLiteral("Error in getting notification details: ");
        // Lines from earlier rows may still be in the log, so only the increase is compared.
        const int before = logCount(errorLine);
        QVERIFY(!query());
        QCOMPARE(logCount(errorLine) - before, errorLines);
        QCOMPARE(server.countFor(QStringLiteral("/getBrivanaNotification/")), 1);
        // An empty text means that the flash bar is not checked for this row.
        if (!warning.isEmpty()) {
            FlashBar *bar = FlashBar::current(m_fixture->window());
            QVERIFY(bar);
            QCOMPARE(bar->text(), warning);
        }
    }

    void serverDownGivesNothingAndIsLogged()
    {
        ApiConstants::setBaseUrl(unreachableBaseUrl());
        const int before = logCount(QStringLiteral("Error in getting notification details: "));
        QVERIFY(!query());
        QCOMPARE(logCount(QStringLiteral("Error in getting notification details: ")) - before, 1);
    }

    void withoutAPageNothingIsSent()
    {
        ScriptedServer server;
        // The server would answer with a valid object, so an empty result here cannot be blamed on
        // the reply.
        server.setReply(QStringLiteral("/getBrivanaNotification/"), {200, R"({"count_delivery_in":1})"});
        m_fixture.reset();
        QTemporaryDir scratch;
        // The globals are set up again without a window or page. The base URL is set after this,
        // so the reset cannot replace it.
        AppFixture::resetGlobals(scratch.path());
        ApiConstants::setBaseUrl(server.baseUrl());
        QVERIFY(!query());
        QCOMPARE(server.countFor(QStringLiteral("/getBrivanaNotification/")), 0);
    }
};

QTEST_MAIN(TestOrderNotifications)
#include "test_order_notifications.moc"
