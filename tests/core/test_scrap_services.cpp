/*
 * Runs the two medicine lookups against a local scripted server and checks both what they send and
 * what they make of the reply. Each test scripts a reply for a path, waits for the task, then
 * inspects the returned JSON, the recorded request or the log. The search must go out without
 * session headers, while the page reader must carry them. Failures of either call have to surface
 * as an empty result plus a log line. The API base address is shared state, so init points it at a
 * new server before each test.
 */
#include "core/network/api_constants.h"
#include "core/services/scrap_services.h"
#include "support/app_fixture.h"
#include "support/log_lines.h"
#include "support/scripted_server.h"
#include "support/wait_for.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpServer>
#include <QUrlQuery>
#include <QtTest>

namespace {
// Paths as the server sees them under the default addresses; replies are scripted and requests
// counted by these strings.
const QString kSearchPath = QStringLiteral("/medicineSearch/searchMedicineFromWeb/");
const QString kScrapPath = QStringLiteral("/scrapMedicineFromWeb/");

// Reads one field of a form-encoded body. QUrlQuery does not treat a plus sign as a space, so that
// is replaced first; a real plus arrives as %2B and is decoded afterwards. For example,
// "medicine_name=pyrexol+%26+co" gives "pyrexol & co".
QString formValue(const QByteArray &body, const QString &key)
{
    QString text = QString::fromUtf8(body);
    text.replace(QLatin1Char('+'), QLatin1Char(' '));
    return QUrlQuery(text).queryItemValue(key, QUrl::FullyDecoded);
}

// The app after sign-in: the session's headers are in the shared map.
void signInHeaders()
{
    HeaderMap &headers = ApiConstants::prodDBHeaders();
    headers.insert(QStringLiteral("cookie"), QStringLiteral("sessionid=secret"));
    headers.insert(QStringLiteral("userID"), QStringLiteral("USR-1"));
    headers.insert(QStringLiteral("posID"), QStringLiteral("POS-1"));
    headers.insert(QStringLiteral("uuid"), QStringLiteral("machine-1"));
    headers.insert(QStringLiteral("storeID"), QStringLiteral("STR-0001"));
}

// Listening without a port number lets the system pick a free one. Once the probe is closed
// nothing listens there, so a connection attempt is refused at once instead of waiting for a
// timeout.
quint16 deadPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}
} // namespace

// The medicine lookup: the foreign search service and the REST service's page reader.
class TestScrapServices : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<AppFixture> m_fixture;
    std::unique_ptr<ScriptedServer> m_server;

private Q_SLOTS:
    void init()
    {
        // A value set in the developer's environment would send the search elsewhere, past the
        // scripted server.
        qunsetenv("BRIVANA_MEDICINE_SEARCH_URL");
        m_fixture = std::make_unique<AppFixture>();
        m_server = std::make_unique<ScriptedServer>();
        ApiConstants::setBaseUrl(m_server->baseUrl());
    }
    void cleanup()
    {
        // A failed check leaves its test function early, so the variable is cleared here and not
        // at the end of the test that sets it.
        qunsetenv("BRIVANA_MEDICINE_SEARCH_URL");
        m_server.reset();
        m_fixture.reset();
    }

    void searchSendsOnlyTheName()
    {
        // Without a session in the shared map, the missing headers checked below would prove
        // nothing.
        signInHeaders();
        m_server->setReply(kSearchPath, {200, R"([{"medicine_name":"Pyrexol 650","medicine_url":"u1"}])"});
        // The ampersand in the name shows that the value is encoded; sent raw, it would split the
        // field in two.
        const QList<QJsonObject> found =
            waitForTask(ScrapServices::searchMedicineNameOnWeb(QStringLiteral("pyrexol & co"), m_fixture->pushPage()));
        QCOMPARE(found.size(), 1);
        QCOMPARE(m_server->countFor(kSearchPath), 1);
        const RecordedRequest &sent = m_server->requests().last();
        QCOMPARE(sent.method, QByteArray("POST"));
        QCOMPARE(formValue(sent.body, QStringLiteral("medicine_name")), QStringLiteral("pyrexol & co"));
        // One equals sign means one field, so nothing travels beside the name.
        QCOMPARE(QString::fromUtf8(sent.body).count(QLatin1Char('=')), 1);
        // The list goes beyond what signInHeaders sets: environment, application and test must be
        // absent too.
        for (const char *name : {"cookie", "userID", "posID", "uuid", "storeID", "environment", "application", "test"})
            QVERIFY2(sent.header(name).isEmpty(), name);
    }

    // The reader of the REST service is ours: it gets the session as every request does.
    void scrapSendsTheSession()
    {
        signInHeaders();
        m_server->setReply(kScrapPath, {200, R"({"medicine_name":"Pyrexol 650","hsn":"30049099"})"});
        const QJsonObject details = waitForTask(ScrapServices::scrapMedicineNameOnWeb(
            QStringLiteral("Pyrexol 650"), QStringLiteral("https://x.example/p?a=1&b=2"), m_fixture->pushPage()));
        QCOMPARE(details.value(QStringLiteral("hsn")).toString(), QStringLiteral("30049099"));
        const RecordedRequest &sent = m_server->requests().last();
        QCOMPARE(sent.path, kScrapPath);
        // The page address has its own query. Unencoded, its "&b=2" would become a separate field
        // and the value read here would stop at "a=1".
        QCOMPARE(formValue(sent.body, QStringLiteral("medicine_url")), QStringLiteral("https://x.example/p?a=1&b=2"));
        QCOMPARE(formValue(sent.body, QStringLiteral("medicine_name")), QStringLiteral("Pyrexol 650"));
        QCOMPARE(sent.header("cookie"), QByteArray("sessionid=secret"));
        QCOMPARE(sent.header("storeID"), QByteArray("STR-0001"));
    }

    void searchKeepsCandidatesThatNameAPage()
    {
        // Of four items two survive: B has no address and "C" is not an object. The kept ones stay
        // in order, and unknown fields such as "extra" are passed through.
        m_server->setReply(kSearchPath, {200, R"([{"medicine_name":"A","medicine_url":"ua","extra":1},
                                                   {"medicine_name":"B"},
                                                   "C",
                                                   {"medicine_name":"D","medicine_url":"ud"}])"});
        const QList<QJsonObject> found =
            waitForTask(ScrapServices::searchMedicineNameOnWeb(QStringLiteral("x"), m_fixture->pushPage()));
        QCOMPARE(found.size(), 2);
        QCOMPARE(found.at(0).value(QStringLiteral("medicine_url")).toString(), QStringLiteral("ua"));
        QCOMPARE(found.at(0).value(QStringLiteral("extra")).toInt(), 1);
        QCOMPARE(found.at(1).value(QStringLiteral("medicine_name")).toString(), QStringLiteral("D"));
    }

    void baseAddressIsASetting()
    {
        QCOMPARE(ScrapServices::medicineSearchBaseUrl(), m_server->baseUrl() + QStringLiteral("medicineSearch/"));
        // Set without a trailing slash on purpose: the next check expects one to be added. It also
        // shows that the variable is read at call time, since the default was returned just
        // before.
        qputenv("BRIVANA_MEDICINE_SEARCH_URL", (m_server->baseUrl() + QStringLiteral("lookup")).toUtf8());
        QCOMPARE(ScrapServices::medicineSearchBaseUrl(), m_server->baseUrl() + QStringLiteral("lookup/"));
        m_server->setReply(QStringLiteral("/lookup/searchMedicineFromWeb/"), {200, "[]"});
        waitForTask(ScrapServices::searchMedicineNameOnWeb(QStringLiteral("x"), m_fixture->pushPage()));
        QCOMPARE(m_server->countFor(QStringLiteral("/lookup/searchMedicineFromWeb/")), 1);
        // The override replaces the default address, so the default path gets no request.
        QCOMPARE(m_server->countFor(kSearchPath), 0);
    }

    void failuresGiveEmptyResults_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("reachable");
        QTest::newRow("server error") << 500 << QByteArray(R"({"error":"down"})") << true;
        QTest::newRow("refused") << 404 << QByteArray(R"({"error":"Request not found"})") << true;
        QTest::newRow("not JSON") << 200 << QByteArray("<html>busy</html>") << true;
        QTest::newRow("JSON of the other shape") << 200 << QByteArray(R"("text")") << true;
        // Status and body are unused in this row, because no server is scripted when reachable is
        // false.
        QTest::newRow("unreachable") << 0 << QByteArray() << false;
    }
    void failuresGiveEmptyResults()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, reachable);
        if (reachable) {
            m_server->setReply(kSearchPath, {status, body});
            m_server->setReply(kScrapPath, {status, body});
        } else {
            // One change cuts off both calls, as the search address is derived from the base
            // address unless overridden.
            ApiConstants::setBaseUrl(QStringLiteral("http://127.0.0.1:%1/").arg(deadPort()));
        }
        QWidget *page = m_fixture->pushPage();
        QVERIFY(waitForTask(ScrapServices::searchMedicineNameOnWeb(QStringLiteral("x"), page)).isEmpty());
        // Matches the fixed start of the message, since the rest differs by kind of failure. The
        // double space is part of the text.
        QVERIFY(logContains(QStringLiteral("error in searchMedicineNameOnWeb :  ")));
        QVERIFY(waitForTask(ScrapServices::scrapMedicineNameOnWeb(QStringLiteral("x"), QStringLiteral("u"), page))
                    .isEmpty());
        QVERIFY(logContains(QStringLiteral("error in scrapMedicineNameOnWeb :  ")));
    }

    // A list where details are expected, and details where a list is: both are nonsense.
    void swappedShapesAreFailures()
    {
        // The object has both fields a candidate needs, so it is the outer shape alone that makes
        // this reply invalid.
        m_server->setReply(kSearchPath, {200, R"({"medicine_name":"A","medicine_url":"ua"})"});
        m_server->setReply(kScrapPath, {200, R"([{"hsn":"3004"}])"});
        QWidget *page = m_fixture->pushPage();
        QVERIFY(waitForTask(ScrapServices::searchMedicineNameOnWeb(QStringLiteral("x"), page)).isEmpty());
        QVERIFY(waitForTask(ScrapServices::scrapMedicineNameOnWeb(QStringLiteral("x"), QStringLiteral("u"), page))
                    .isEmpty());
        // Here the reason is compared too, to tell a wrong shape from a network or parse error,
        // which would also give an empty result.
        QVERIFY(logContains(QStringLiteral("error in searchMedicineNameOnWeb :  the reply is not a list")));
        QVERIFY(logContains(QStringLiteral("error in scrapMedicineNameOnWeb :  the reply is not an object")));
    }
};

QTEST_MAIN(TestScrapServices)
#include "test_scrap_services.moc"
