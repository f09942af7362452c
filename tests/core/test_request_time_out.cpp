/*
 * Runs the config fetch and the plain get and post calls against a scripted server that either
 * replies or stays silent. The config fetch turns a failure into an empty result and a log line,
 * whereas CustomHttpClient throws HttpTransportError. Each test gets a new fixture and server from
 * init(), and the base URL has to point at that server before a request is made.
 */
#include "core/network/api_constants.h"
#include "core/network/brivana_config_service.h"
#include "core/network/custom_http_client.h"
#include "support/app_fixture.h"
#include "support/log_lines.h"
#include "support/scripted_server.h"
#include "support/wait_for.h"

#include <QElapsedTimer>
#include <QtTest>

// The optional time-out of a request: a service that never answers ends the
// call as a failure; without one the call waits.
class TestRequestTimeOut : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<AppFixture> m_fixture;
    std::unique_ptr<ScriptedServer> m_server;

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        m_server = std::make_unique<ScriptedServer>();
        ApiConstants::setBaseUrl(m_server->baseUrl());
    }
    void cleanup()
    {
        m_server.reset();
        m_fixture.reset();
    }

    void configDocumentFromASilentServiceIsNothingAfterTheTimeOut()
    {
        m_server->setSilent(QStringLiteral("/getBrivanaConfig/"));
        QElapsedTimer clock;
        clock.start();
        const auto document = waitForTask(getBrivanaConfigService(QStringLiteral("dropdown_values"),
                                                                  m_fixture->pushPage(), std::chrono::milliseconds(250)));
        QVERIFY(!document);
        // The wide bound leaves room for a slow machine while still showing that the call ended;
        // the logged 250 ms below names the limit that ended it.
        QVERIFY(clock.elapsed() < 10000);
        QVERIFY(logContains(QStringLiteral("Error in getting config: no reply within 250 ms")));
        // One request means that a time-out is not followed by another try, which would double the
        // wait.
        QCOMPARE(m_server->countFor(QStringLiteral("/getBrivanaConfig/")), 1);
    }

    void configDocumentWithinTheTimeOutIsRead()
    {
        m_server->setReply(QStringLiteral("/getBrivanaConfig/"), {200, R"({"packs": ["Strip"]})"});
        const auto document = waitForTask(getBrivanaConfigService(QStringLiteral("dropdown_values"),
                                                                  m_fixture->pushPage(), std::chrono::milliseconds(5000)));
        QVERIFY(document);
        QCOMPARE(document->toObject().value(QStringLiteral("packs")).toArray().size(), 1);
    }

    void withoutATimeOutTheConfigFetchWaits()
    {
        m_server->setSilent(QStringLiteral("/getBrivanaConfig/"));
        auto waiting = getBrivanaConfigService(QStringLiteral("dropdown_values"), m_fixture->pushPage());
        // qWait() keeps the event loop running, so the request can really go out. 400 ms is longer
        // than the 250 ms limit used above, so a limit applied by mistake would show.
        QTest::qWait(400);
        QVERIFY(!waiting.isReady());
        m_server.reset(); // the connection drops: a transport failure, read as nothing
        // The dropped connection is reported through the event loop, so the result is polled for.
        // cleanup() resets the empty server pointer again, which does nothing.
        QTRY_VERIFY(waiting.isReady());
        QVERIFY(!logContains(QStringLiteral("no reply within")));
    }

    // A stalled transfer counts as timed out whichever of the two bounds ends it.
    void stalledPostAndGetReportTimedOut_data()
    {
        QTest::addColumn<bool>("isGet");
        QTest::newRow("post") << false;
        QTest::newRow("get") << true;
    }
    void stalledPostAndGetReportTimedOut()
    {
        QFETCH(bool, isGet);
        m_server->setSilent(QStringLiteral("/stalled/"));
        const QString url = ApiConstants::URL() + QStringLiteral("stalled/");
        // Stays false when nothing is thrown or when the error has another cause, so both make the
        // test fail; a call that simply returns does not pass.
        bool timedOut = false;
        try {
            if (isGet)
                waitForTask(CustomHttpClient::get(url, m_fixture->pushPage(), false, true, std::chrono::milliseconds(150)));
            else
                waitForTask(CustomHttpClient::post(url, FormFields{{QStringLiteral("key"), QStringLiteral("x")}},
                                                   m_fixture->pushPage(), false, true, std::chrono::milliseconds(150)));
        } catch (const HttpTransportError &error) {
            timedOut = error.timedOut();
        }
        QVERIFY(timedOut);
    }
};

QTEST_MAIN(TestRequestTimeOut)
#include "test_request_time_out.moc"
