// The sign-in and store requests against the stand-in backend, and against canned replies
// for what the stand-in does not answer that way.
#include "core/logging/logger.h"
#include "core/navigation/navigator.h"
#include "core/network/api_constants.h"
#include "core/views/flash_bar.h"
#include "startup/services/login_services.h"
#include "support/app_fixture.h"
#include "support/backend_process.h"
#include "support/log_lines.h"
#include "support/rest_targets.h"
#include "support/scripted_server.h"
#include "support/wait_for.h"
#include "support/flash_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrlQuery>
#include <QtTest>

namespace {
// The '@' in this address makes it a test of form encoding too: in a request body it must appear
// as %40.
const QString kOwnerEmail = QStringLiteral("owner@trivanademo.example");

} // namespace

// Drives the LoginServices requests one at a time and checks what came back, what was sent and
// what was logged. The backend process starts once and serves the whole run, so a password changed
// in one test stays changed for the next. The window, its page and the scripted server are rebuilt
// for each test. A request goes to whichever base URL ApiConstants holds at that moment: init()
// points it at the backend, and useScripted() moves it to the canned replies.
class TestLoginServices : public QObject {
    Q_OBJECT

private:
    // Started in initTestCase() and kept for the whole run, so its database and outbox carry over
    // from test to test.
    BackendProcess m_backend;
    std::unique_ptr<AppFixture> m_fixture;
    // New for each test, so its recorded requests start empty and the counts below need no offset.
    std::unique_ptr<ScriptedServer> m_scripted;

    // Looked up anew at each call. The fixture must exist, so this works only between init() and
    // cleanup().
    QWidget *page() { return m_fixture->navigator()->currentPage(); }
    QString lastOutboxCode() const
    {
        // The outbox lies beside the backend's database and holds one JSON object per line, the
        // newest last. A file that can't be opened gives an empty code.
        QFile file(QFileInfo(m_backend.dbPath()).absoluteDir().filePath(QStringLiteral("password_reset_outbox.jsonl")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // Without trimmed() the closing newline would leave an empty last part, and the code would
        // come out empty. An empty file still splits into one empty part, so last() has something
        // to return.
        const QList<QByteArray> lines = file.readAll().trimmed().split('\n');
        return QJsonDocument::fromJson(lines.last()).object().value("code").toString();
    }
    // Puts the session into the shared request headers. getStoreDetails() takes no store ID as an
    // argument, and the headers outlive the test, so the caller resets them when it is done.
    void signInToStandIn()
    {
        const QJsonObject reply = waitForTask(
            LoginServices::loginUserBrivanaWebVersion(QStringLiteral("9876543210"), QStringLiteral("demo@123"), page()));
        // Checked before the headers are written, so a refused sign-in leaves them as they were.
        QVERIFY2(!reply.contains("error"), qPrintable(reply.value("error").toString()));
        ApiConstants::prodDBHeaders().insert(QStringLiteral("cookie"), reply.value("cookie").toString());
        ApiConstants::prodDBHeaders().insert(QStringLiteral("storeID"), reply.value("storeID").toString());
    }
    // Call this before the request under test. The next init() points the base URL back at the
    // backend.
    void useScripted() { ApiConstants::setBaseUrl(m_scripted->baseUrl()); }

private Q_SLOTS:
    // When this fails, Qt Test runs none of the test functions.
    void initTestCase() { QVERIFY(m_backend.start()); }
    void init()
    {
        // The fixture and its page come first, because page() hands the current page to every
        // request.
        m_fixture = std::make_unique<AppFixture>();
        m_fixture->pushPage();
        m_scripted = std::make_unique<ScriptedServer>();
        // Set for each test, which also undoes a useScripted() or an unreachable address from the
        // test before.
        ApiConstants::setBaseUrl(m_backend.baseUrl());
    }
    void cleanup()
    {
        m_scripted.reset();
        m_fixture.reset();
    }

    void verifyEmailSendsTheCode()
    {
        const auto reply = waitForTask(LoginServices::verifyEmailAndSendOtp(kOwnerEmail, page()));
        QVERIFY(reply);
        QCOMPARE(reply->toObject().value("message").toString(), QStringLiteral("OTP sent successfully"));
        // The message alone would not show that a code was made, so the outbox is read as well.
        QVERIFY(!lastOutboxCode().isEmpty());
    }

    // Only a 200 with a JSON body is a reply; everything else is none and a log line.
    void verifyEmailWithoutAReply_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("server error") << 500 << QByteArray(R"({"error": "down"})");
        QTest::newRow("bad request") << 400 << QByteArray(R"({"message": "no"})");
        QTest::newRow("200 not JSON") << 200 << QByteArray("<html>");
    }
    void verifyEmailWithoutAReply()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        useScripted();
        m_scripted->setReply(QStringLiteral("/verifyEmailAndSendOtp/"), {status, body});
        QVERIFY(!waitForTask(LoginServices::verifyEmailAndSendOtp(kOwnerEmail, page())));
        // Exactly one request: neither an error status nor an unreadable body leads to a second
        // try.
        QCOMPARE(m_scripted->countFor(QStringLiteral("/verifyEmailAndSendOtp/")), 1);
        const RecordedRequest &sent = m_scripted->requests().last();
        QCOMPARE(sent.method, QByteArray("POST"));
        QCOMPARE(sent.body, QByteArray("email=owner%40trivanademo.example"));
    }

    void transportFailuresAreLoggedAndGiveNothing()
    {
        // With no server to answer, these requests fail before there is any status or body to
        // judge.
        ApiConstants::setBaseUrl(unreachableBaseUrl());
        QVERIFY(!waitForTask(LoginServices::verifyEmailAndSendOtp(kOwnerEmail, page())));
        QVERIFY(!waitForTask(LoginServices::changePasswordService(kOwnerEmail, QStringLiteral("pw-x1"),
                                                                  QStringLiteral("123456"), page())));
        // The e-mail and password requests share one log text, so the two failures above add up to
        // 2. The two store requests below each have a text of their own.
        QCOMPARE(logCount(QStringLiteral("Error in getting logging information: ")), 2);
        QVERIFY(!waitForTask(LoginServices::getRetailEntityStoreDataService(QStringLiteral("ENT-0001"),
                                                                            QStringLiteral("STR-0001"), page())));
        QVERIFY(logContains(QStringLiteral("Error in getting merged retail entity/store information: ")));
        QVERIFY(!waitForTask(LoginServices::getStoreDetails(page())));
        QVERIFY(logContains(QStringLiteral("Error in getStoreDetails: ")));
        QCOMPARE(flashText(m_fixture->window()), QStringLiteral("ERROR: Fetch store details failed"));
    }

    // Right code: the JSON text; wrong code: nothing. Neither password nor code reaches the log.
    void changePasswordWithTheMailedCode()
    {
        QVERIFY(waitForTask(LoginServices::verifyEmailAndSendOtp(kOwnerEmail, page())));
        const QString code = lastOutboxCode();
        // Takes the next number, wrapped at a million and padded to six digits, so it always
        // differs from the real code: 004199 gives 004200, and 999999 gives 000000.
        const QString wrong = QStringLiteral("%1").arg((code.toInt() + 1) % 1000000, 6, 10, QLatin1Char('0'));
        // The wrong code goes first, so the success after it also shows that one failed try does
        // not use up the mailed code.
        QVERIFY(!waitForTask(LoginServices::changePasswordService(kOwnerEmail, QStringLiteral("Zq-wrong-7"), wrong, page())));
        const auto reply =
            waitForTask(LoginServices::changePasswordService(kOwnerEmail, QStringLiteral("Zq-right-7"), code, page()));
        QVERIFY(reply);
        QVERIFY(reply->isString());
        QCOMPARE(reply->toString(), QStringLiteral("Password updated succesfully"));
        // Both passwords are unusual strings, so a match in the log could hardly come from
        // anything else.
        for (const QString &secret : {code, wrong, QStringLiteral("Zq-wrong-7"), QStringLiteral("Zq-right-7")})
            QVERIFY2(!logContains(secret), qPrintable(secret));
        // Back to the demo password for the other tests.
        QVERIFY(waitForTask(LoginServices::verifyEmailAndSendOtp(kOwnerEmail, page())));
        // Uses a freshly mailed code, read from the outbox just before the call. signInToStandIn()
        // relies on this password later in the run.
        QVERIFY(waitForTask(
            LoginServices::changePasswordService(kOwnerEmail, QStringLiteral("demo@123"), lastOutboxCode(), page())));
    }

    void changePasswordSendsTheThreeFields()
    {
        useScripted();
        // The body is a JSON string with its quotes. Parsing takes them off, which is why the
        // expected value below has none.
        m_scripted->setReply(QStringLiteral("/changePassword/"), {200, "\"Password updated succesfully\""});
        const auto reply = waitForTask(
            LoginServices::changePasswordService(QStringLiteral("a@b.co"), QStringLiteral("p&w=1"), QStringLiteral("042042"), page()));
        QCOMPARE(reply, std::optional<QJsonValue>(QStringLiteral("Password updated succesfully")));
        // The password holds '&' and '=' on purpose. Sent unencoded, "p&w=1" would split into two
        // fields and the password would read back as "p".
        const QUrlQuery form(QString::fromUtf8(m_scripted->requests().last().body));
        QCOMPARE(form.queryItemValue("email", QUrl::FullyDecoded), QStringLiteral("a@b.co"));
        QCOMPARE(form.queryItemValue("password", QUrl::FullyDecoded), QStringLiteral("p&w=1"));
        // The leading zero must survive: a code handled as a number would arrive as 42042.
        QCOMPARE(form.queryItemValue("otp", QUrl::FullyDecoded), QStringLiteral("042042"));
    }

    void retailEntityStoreDataNeedsBothIDs_data()
    {
        QTest::addColumn<QString>("entityID");
        QTest::addColumn<QString>("storeID");
        QTest::newRow("no entity") << QString() << QStringLiteral("STR-0001");
        QTest::newRow("no store") << QStringLiteral("ENT-0001") << QString();
        QTest::newRow("neither") << QString() << QString();
    }
    void retailEntityStoreDataNeedsBothIDs()
    {
        QFETCH(QString, entityID);
        QFETCH(QString, storeID);
        // The scripted server records whatever reaches it, so an empty list shows that the call
        // was turned down before sending.
        useScripted();
        QVERIFY(!waitForTask(LoginServices::getRetailEntityStoreDataService(entityID, storeID, page())));
        QVERIFY(m_scripted->requests().isEmpty());
    }

    void retailEntityStoreDataReply_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // Whether a value is expected at all. An empty optional stands for both the 404 and the
        // unreadable body.
        QTest::addColumn<bool>("hasReply");
        QTest::newRow("a map") << 200 << QByteArray(R"({"entityID": "E 1", "storeName": "One"})") << true;
        QTest::newRow("a list holding it") << 200 << QByteArray(R"([{"entityID": "E 1"}])") << true;
        QTest::newRow("not found") << 404 << QByteArray(R"({"message": "none"})") << false;
        QTest::newRow("not JSON") << 200 << QByteArray("oops") << false;
    }
    void retailEntityStoreDataReply()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, hasReply);
        useScripted();
        m_scripted->setReply(QStringLiteral("/getRetailEntityStoreData/"), {status, body});
        const auto reply = waitForTask(
            LoginServices::getRetailEntityStoreDataService(QStringLiteral("E 1"), QStringLiteral("S&2"), page()));
        QCOMPARE(bool(reply), hasReply);
        // The expected value is parsed from the same body, so a list must come back as a list and
        // not as the map inside it.
        if (reply)
            QCOMPARE(*reply, QJsonDocument::fromJson(body).isArray() ? QJsonValue(QJsonDocument::fromJson(body).array())
                                                                      : QJsonValue(QJsonDocument::fromJson(body).object()));
        const RecordedRequest &sent = m_scripted->requests().last();
        QCOMPARE(sent.method, QByteArray("GET"));
        // Both IDs need encoding: a bare '&' would end the store ID at "S". The query is checked
        // for the failing rows as well, since the request goes out in each case.
        const QUrlQuery query(sent.query);
        QCOMPARE(query.queryItemValue("entityID", QUrl::FullyDecoded), QStringLiteral("E 1"));
        QCOMPARE(query.queryItemValue("storeID", QUrl::FullyDecoded), QStringLiteral("S&2"));
    }

    void storeDetailsOfTheSignedInStore()
    {
        signInToStandIn();
        const auto store = waitForTask(LoginServices::getStoreDetails(page()));
        QVERIFY(store);
        QCOMPARE(store->value("storeID").toString(), QStringLiteral("STR-0001"));
        QVERIFY(logContains(QStringLiteral("Fetched store details: ")));
        // The headers are shared by the whole process, so the session must not reach the tests
        // that follow.
        ApiConstants::resetHeadersForTesting();
    }

    // The wrapper's warnings are off: only the request's own warning shows.
    void storeDetailsNotFound_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // The first two rows differ only in status, so the message decides. A list or unreadable
        // text counts as not found too, even when the list holds a store.
        QTest::newRow("not found message") << 404 << QByteArray(R"({"message": "Store Details Not found"})");
        QTest::newRow("not found with 200") << 200 << QByteArray(R"({"message": "Store Details Not found"})");
        QTest::newRow("a list") << 200 << QByteArray(R"([{"storeID": "STR-0001"}])");
        QTest::newRow("not JSON") << 400 << QByteArray("Bad things");
    }
    void storeDetailsNotFound()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        useScripted();
        m_scripted->setReply(QStringLiteral("/getStoreDetails/"), {status, body});
        QVERIFY(!waitForTask(LoginServices::getStoreDetails(page())));
        QCOMPARE(flashText(m_fixture->window()), QStringLiteral("Store details not found"));
        QVERIFY(logContains(QStringLiteral("Store details not found")));
    }

    // Any other map is the store, whatever the status.
    void storeDetailsWhateverTheStatus()
    {
        useScripted();
        m_scripted->setReply(QStringLiteral("/getStoreDetails/"), {404, R"({"storeID": "S9", "message": "other"})"});
        // Having a "message" key is not enough to be taken for not found, and neither is the 404.
        const auto store = waitForTask(LoginServices::getStoreDetails(page()));
        QVERIFY(store);
        QCOMPARE(store->value("storeID").toString(), QStringLiteral("S9"));
        // An empty text also stands for no message bar at all.
        QCOMPARE(flashText(m_fixture->window()), QString());
    }

    void storeListWithoutIDsSendsNothing_data()
    {
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("empty") << QStringList{};
        // A filled second ID does not help: an empty first one is enough to stop the request.
        QTest::newRow("first empty") << QStringList{QString(), QStringLiteral("STR-0001")};
    }
    void storeListWithoutIDsSendsNothing()
    {
        QFETCH(QStringList, ids);
        useScripted();
        QVERIFY(!waitForTask(LoginServices::getStoreDetailsService(ids, page())));
        QVERIFY(m_scripted->requests().isEmpty());
    }
};

// Creates the QApplication that the widgets need and runs the private slots. The .moc include is
// needed because a Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestLoginServices)
#include "test_login_services.moc"
