/*
 * Drives CustomHttpClient over HTTP against a scripted server and checks what follows from a
 * reply: the flash bar's text, a forced logout, the log lines, and the headers and body the server
 * received. init() builds a new fixture and server for each test and points the API base address
 * at that server. A test scripts a path, sends a request, waits for the coroutine, then reads the
 * server's recorded requests, the window and the buffered log. A forced logout can still be
 * running when the caller has its reply, so tests poll for it through the splash counter, or wait
 * a moment to see that it stays away.
 */
#include "support/log_lines.h"
#include "core/logging/logger.h"
#include "core/navigation/navigator.h"
#include "core/navigation/screen_factory.h"
#include "core/navigation/timer_manager.h"
#include "core/network/api_constants.h"
#include "core/network/custom_http_client.h"
#include "core/network/log_masking.h"
#include "core/session/session_utils.h"
#include "core/utils/preferences.h"
#include "core/views/flash_bar.h"
#include "support/app_fixture.h"
#include "support/scripted_server.h"
#include "support/wait_for.h"

#include <QCoroTask>
#include <QLabel>
#include <QtConcurrent/QtConcurrentRun>
#include <QtTest>

namespace {
// Records how the splash screen was opened instead of running start-up.
struct SplashProbe {
    // These statics outlive a test, so installSplashProbe() sets them back each time; the counts
    // the tests expect start from 0.
    static inline int opened = 0;
    static inline QString message;
};

void installSplashProbe()
{
    SplashProbe::opened = 0;
    SplashProbe::message.clear();
    ScreenFactory::registerScreen(QStringLiteral("SplashScreenView"), [](const QVariantList &args) {
        ++SplashProbe::opened;
        // The message is the second argument. value() gives an invalid QVariant, and so an empty
        // string, when the list is shorter, where at() would be out of range.
        SplashProbe::message = args.value(1).toString();
        return new QLabel(QStringLiteral("splash"));
    });
}

QString flashText(QWidget *window)
{
    FlashBar *bar = FlashBar::current(window);
    return bar ? bar->text() : QStringLiteral("<none>");
}

} // namespace

class TestCustomHttpClient : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        m_server = std::make_unique<ScriptedServer>();
        // Needs the server to exist, since its address comes from there. The tests build their
        // URLs from ApiConstants::URL(), so this must run before any request.
        ApiConstants::setBaseUrl(m_server->baseUrl());
        // A forced logout posts to this path. Success is the default here; tests about a failing
        // or silent logout script the path again.
        m_server->setReply(QStringLiteral("/logoutSession/"), {200, "{}"});
        installSplashProbe();
    }
    void cleanup()
    {
        // A logout still under way would lose its server and window in the middle, or run on into
        // the next test and its counters.
        QTRY_VERIFY(!SessionUtils::forcedLogoutRunning());
        m_server.reset();
        m_fixture.reset();
    }

    void policy_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("showSnack");
        QTest::addColumn<QString>("flash");
        QTest::addColumn<QString>("logoutMessage"); // empty: no logout

        // With its tags the body is 12 + 250 + 14 = 276 characters long, and the row using it
        // expects them all, neither shortened nor stripped of markup.
        const QByteArray html = "<html><body>" + QByteArray(250, 'x') + "</body></html>";
        // The error code in the body counts only with a failing status, so the same BR403 that
        // ends the session in the next row does nothing with a 200.
        QTest::newRow("200 with BR403 is success") << "ok/" << 200 << QByteArray(R"({"errorCode":"BR403","message":"m"})") << true << "<none>" << "";
        // BR403 in the body makes a 400 act like a 403. The text goes to the splash screen and not
        // to a flash bar, though showSnack is true.
        QTest::newRow("400 BR403 ends session") << "x/" << 400 << QByteArray(R"({"errorCode":"BR403","message":"Session expired"})") << true << "<none>" << "Session expired";
        // Without a "message" member the raw body becomes the logout message, even when it is
        // valid JSON.
        QTest::newRow("403 without message uses body text") << "x/" << 403 << QByteArray(R"({"a":1})") << true << "<none>" << R"({"a":1})";
        QTest::newRow("403 non-JSON uses body") << "x/" << 403 << QByteArray("Forbidden") << true << "<none>" << "Forbidden";
        // showSnack governs the flash bar alone; the logout does not depend on it.
        QTest::newRow("403 with snack off still logs out") << "x/" << 403 << QByteArray(R"({"message":"gone"})") << false << "<none>" << "gone";
        // The logout request is itself refused here. If that refusal forced a logout, the logout
        // would post to the same path, be refused again and never end.
        QTest::newRow("403 to logout does not loop") << "logoutSession/" << 403 << QByteArray(R"({"message":"no"})") << true << "<none>" << "";
        // For this path the address decides: a 500 ends the session with a fixed text, where other
        // paths would at most show a bar.
        QTest::newRow("UI controls failure") << "getUIComponentsControls/" << 500 << QByteArray("{}") << false << "<none>" << "Server Error.Please try login again!";
        // The fixed text also wins over the body's own "m", which a 403 on an ordinary path would
        // pass on.
        QTest::newRow("UI controls 403") << "getUIComponentsControls/" << 403 << QByteArray(R"({"message":"m"})") << true << "<none>" << "Server Error.Please try login again!";
        // Silence depends on the text and not on 404 alone: "Request not found" and "Image not
        // found" are quiet, while "Batch missing" below is shown with the same status.
        QTest::newRow("404 request not found is quiet") << "x/" << 404 << QByteArray(R"({"error":"Request not found"})") << true << "<none>" << "";
        QTest::newRow("404 image not found is quiet") << "x/" << 404 << QByteArray(R"({"message":"Image not found"})") << true << "<none>" << "";
        QTest::newRow("error text shown") << "x/" << 404 << QByteArray(R"({"error":"Batch missing"})") << true << "Batch missing" << "";
        QTest::newRow("error before message") << "x/" << 422 << QByteArray(R"({"error":"E","message":"M"})") << true << "E" << "";
        QTest::newRow("message when no error") << "x/" << 400 << QByteArray(R"({"message":"M"})") << true << "M" << "";
        QTest::newRow("object without texts shows empty bar") << "x/" << 400 << QByteArray("{}") << true << "" << "";
        QTest::newRow("html body shown whole") << "x/" << 502 << html << true << QString::fromUtf8(html) << "";
        QTest::newRow("snack off shows nothing") << "x/" << 400 << QByteArray(R"({"error":"E"})") << false << "<none>" << "";
        // The body is the same "{}" that gives an empty bar with a 400, so it is the status 500
        // that brings in the fixed support text.
        QTest::newRow("500 support message") << "x/" << 500 << QByteArray("{}") << true
                                             << "Your request failed unexpectedly. Please try again else contact brivana support." << "";
        // Status, body and showSnack equal those of the row before; the path alone keeps this one
        // quiet.
        QTest::newRow("500 from document storage is quiet") << "getDocumentFromGCPStorage/" << 500 << QByteArray("{}") << true << "<none>" << "";
    }
    void policy()
    {
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, showSnack);
        QFETCH(QString, flash);
        QFETCH(QString, logoutMessage);

        m_server->setReply(QStringLiteral("/") + path, {status, body, "application/json"});
        QWidget *page = m_fixture->pushPage();
        // waitFor() runs an event loop until the coroutine ends, so the scripted server can answer
        // meanwhile. A failing status comes back as an ordinary reply; exceptions are for
        // transport failures, see transportFailureThrows().
        const HttpResponse reply = QCoro::waitFor(
            CustomHttpClient::post(ApiConstants::URL() + path, QStringLiteral("{}"), page, false, showSnack));
        QCOMPARE(reply.statusCode, status);
        QCOMPARE(flashText(m_fixture->window()), flash);
        if (logoutMessage.isEmpty()) {
            // That something does not happen cannot be polled for, so a wrongly started logout
            // gets 50 ms to show itself.
            QTest::qWait(50);
            QCOMPARE(SplashProbe::opened, 0);
            // In the logoutSession row the single hit is the test's own post; a second would mean
            // that the refusal had started a logout.
            QCOMPARE(m_server->countFor(QStringLiteral("/logoutSession/")), path == QLatin1String("logoutSession/") ? 1 : 0);
        } else {
            // The logout goes on after post() has returned, so the splash is polled for. Its
            // message and the request count are read only once it has opened.
            QTRY_COMPARE(SplashProbe::opened, 1);
            QCOMPARE(SplashProbe::message, logoutMessage);
            QCOMPARE(m_server->countFor(QStringLiteral("/logoutSession/")), 1);
        }
    }

    void longTextGetsCloseAction()
    {
        // The error text is 201 letters long, and a bar with that much text must offer a close
        // action. The test does not pin down the length at which this begins.
        m_server->setReply(QStringLiteral("/x/"), {400, QByteArray(R"({"error":")") + QByteArray(201, 'a') + "\"}"});
        QCoro::waitFor(CustomHttpClient::post(ApiConstants::URL() + QStringLiteral("x/"), QStringLiteral("{}"),
                                              m_fixture->pushPage()));
        QVERIFY(FlashBar::current(m_fixture->window())->hasCloseAction());
    }

    void unmountedContextOnlyLogs()
    {
        // For a page still on screen this reply would force a logout, as the policy rows show, so
        // a missing logout can be put down to the replaced page.
        m_server->setReply(QStringLiteral("/x/"), {403, R"({"message":"m"})"});
        QWidget *page = m_fixture->pushPage(QStringLiteral("first"));
        // A QCoro task starts running at the call, so the request already has its page when the
        // page is replaced. Its reply can be handled only once waitFor() below runs the event
        // loop.
        auto task = CustomHttpClient::post(ApiConstants::URL() + QStringLiteral("x/"), QStringLiteral("{}"), page);
        m_fixture->navigator()->replaceCurrent(new QWidget); // the screen goes away before the reply
        const HttpResponse reply = QCoro::waitFor(std::move(task));
        // Losing the page suppresses the reactions, not the result: the caller still receives the
        // status.
        QCOMPARE(reply.statusCode, 403);
        QTest::qWait(50);
        QCOMPARE(SplashProbe::opened, 0);
        QCOMPARE(flashText(m_fixture->window()), QStringLiteral("<none>"));
        // The log line shows that the missing logout and bar come from the check for a gone page
        // and not from some other path.
        QVERIFY(logContains(QStringLiteral("Context unmounted, skipping UI updates for error at ")));
    }

    void getWithoutAnyContextSendsNothing()
    {
        // With a null page and no global navigator, get() has no context left to use. The guard
        // puts the navigator back when the scope ends, also when a failed check returns early.
        GlobalKeyServiceReset reset;
        // An empty optional tells the caller that nothing was sent, which the request count
        // confirms.
        const auto reply = QCoro::waitFor(CustomHttpClient::get(ApiConstants::URL() + QStringLiteral("x/"), nullptr));
        QVERIFY(!reply.has_value());
        QCOMPARE(m_server->requests().size(), 0);
    }

    void severalFailuresStartOneLogout()
    {
        m_server->setReply(QStringLiteral("/x/"), {403, R"({"message":"expired"})"});
        QWidget *page = m_fixture->pushPage();
        // All three are started before any is waited for, so their refusals belong to the same
        // session and each could start a logout by itself.
        auto a = CustomHttpClient::post(ApiConstants::URL() + QStringLiteral("x/"), QStringLiteral("{}"), page);
        auto b = CustomHttpClient::post(ApiConstants::URL() + QStringLiteral("x/"), QStringLiteral("{}"), page);
        auto c = CustomHttpClient::post(ApiConstants::URL() + QStringLiteral("x/"), QStringLiteral("{}"), page);
        QCoro::waitFor(std::move(a));
        QCoro::waitFor(std::move(b));
        QCoro::waitFor(std::move(c));
        QTRY_COMPARE(SplashProbe::opened, 1);
        // The logout has to be over before the requests are counted.
        QTRY_VERIFY(!SessionUtils::forcedLogoutRunning());
        QCOMPARE(m_server->countFor(QStringLiteral("/logoutSession/")), 1);
    }

    // A refusal that arrives after the session it was sent in has ended (a sign-out,
    // then perhaps the next sign-in) ends nothing: the server refuses an ended
    // session's requests as a matter of course.
    void aRefusalOfAnEndedSessionForcesNoLogout_data()
    {
        QTest::addColumn<bool>("signInAgain");
        QTest::newRow("signed out meanwhile") << false;
        QTest::newRow("signed in anew meanwhile") << true;
    }
    void aRefusalOfAnEndedSessionForcesNoLogout()
    {
        QFETCH(bool, signInAgain);
        // Opens the session that the held request will belong to.
        SessionUtils::markSignedIn();
        m_server->setReply(QStringLiteral("/x/"), {403, R"({"message":"expired"})"});
        // The server takes requests on this path but withholds the answer until release(), so the
        // sign-out is certain to fall between sending and refusal.
        m_server->hold(QStringLiteral("/x/"));
        QWidget *page = m_fixture->pushPage();
        auto pending = CustomHttpClient::post(ApiConstants::URL() + QStringLiteral("x/"), QStringLiteral("{}"), page);
        // Without this wait the session might be cleared before the request had reached the
        // server.
        QTRY_COMPARE(m_server->heldCount(QStringLiteral("/x/")), 1);
        // Ends the session locally. The expected count of 0 logout requests below also covers this
        // call.
        SessionUtils::clearLocalSession(page);
        if (signInAgain)
            SessionUtils::markSignedIn();
        QVERIFY(m_server->release(QStringLiteral("/x/")));
        const HttpResponse reply = QCoro::waitFor(std::move(pending));
        QCOMPARE(reply.statusCode, 403);
        QTest::qWait(50);
        QCOMPARE(SplashProbe::opened, 0);
        QVERIFY(!SessionUtils::forcedLogoutRunning());
        QCOMPARE(m_server->countFor(QStringLiteral("/logoutSession/")), 0);
        // In the second row the late refusal must leave the new session signed in; in the first
        // the user stays signed out.
        QCOMPARE(SessionUtils::isSignedIn(), signInAgain);

        // A refusal within the session that is current still ends it.
        auto current = CustomHttpClient::post(ApiConstants::URL() + QStringLiteral("x/"), QStringLiteral("{}"), page);
        // The path is still held, and the count is back to 1 because the first request was
        // released. In the first row nobody is signed in by now, yet this refusal opens the splash
        // too, as no session change came between sending and reply.
        QTRY_COMPARE(m_server->heldCount(QStringLiteral("/x/")), 1);
        QVERIFY(m_server->release(QStringLiteral("/x/")));
        QCoro::waitFor(std::move(current));
        QTRY_COMPARE(SplashProbe::opened, 1);
        // The signed-in state is not part of the fixture, so it is put back here to keep it out of
        // later tests.
        SessionUtils::resetSignedInForTesting();
    }

    void forcedLogoutEndsLocalSessionWhenLogoutFails()
    {
        // The server fails the logout as well, so the local session must be ended without its
        // consent.
        m_server->setReply(QStringLiteral("/logoutSession/"), {500, "{}"});
        m_server->setReply(QStringLiteral("/x/"), {403, R"({"message":"expired"})"});
        // The cookie lives in two places, the header map used for requests and the stored
        // preferences. Both are filled here, and both must be empty of it at the end.
        ApiConstants::prodDBHeaders().insert(QStringLiteral("cookie"), QStringLiteral("secret-cookie"));
        ApiConstants::prodDBHeaders().insert(QStringLiteral("userID"), QStringLiteral("U1"));
        Preferences::store().setValue(QStringLiteral("cookie"), QStringLiteral("secret-cookie"));
        QCoro::waitFor(CustomHttpClient::post(ApiConstants::URL() + QStringLiteral("x/"), QStringLiteral("{}"),
                                              m_fixture->pushPage()));
        QTRY_COMPARE(SplashProbe::opened, 1);
        QCOMPARE(SplashProbe::message, QStringLiteral("expired"));
        QVERIFY(!ApiConstants::prodDBHeaders().contains(QStringLiteral("cookie")));
        QVERIFY(!Preferences::store().contains(QStringLiteral("cookie")));
    }

    void secretsAreMaskedInTheLog_data()
    {
        QTest::addColumn<bool>("json");
        QTest::newRow("form") << false;
        QTest::newRow("json") << true;
    }
    void secretsAreMaskedInTheLog()
    {
        QFETCH(bool, json);
        // RequestBody holds either JSON text or form fields, and each row sends one of them. The
        // JSON has secrets inside a nested object, so masking the top level alone would fail.
        RequestBody body;
        if (json)
            body = QStringLiteral(R"({"phoneNumber":"+919876543210","password":"hunter2","user":{"newPassword":"p2","otp":"123456"}})");
        else
            body = FormFields{{QStringLiteral("phoneNumber"), QStringLiteral("+919876543210")},
                              {QStringLiteral("password"), QStringLiteral("hunter2")},
                              {QStringLiteral("otp"), QStringLiteral("123456")}};
        ApiConstants::prodDBHeaders().insert(QStringLiteral("cookie"), QStringLiteral("sessioncookie42"));
        QCoro::waitFor(CustomHttpClient::post(ApiConstants::URL() + QStringLiteral("ok/"), body, m_fixture->pushPage()));
        // All buffered lines are searched, so a secret is found in whichever line it turns up.
        const QString all = Logger::bufferedLines().join(QLatin1Char('\n'));
        QVERIFY(!all.contains(QStringLiteral("+919876543210"))); // personal data, masked too
        QVERIFY(!all.contains(QStringLiteral("hunter2")));
        QVERIFY(!all.contains(QStringLiteral("123456")));
        // The closing quote ties the match to the JSON value; a bare "p2" could occur by chance
        // elsewhere in the log.
        QVERIFY(!all.contains(QStringLiteral("p2\"")));
        // The request itself goes unchanged.
        QVERIFY(m_server->requests().last().body.contains("hunter2"));
        // The map still holds the real cookie for sending; only its rendering for the log may lack
        // it.
        QVERIFY(!LogMasking::headers(ApiConstants::prodDBHeaders()).contains(QStringLiteral("sessioncookie42")));
    }

    // A body made ready on a worker (a supplier file's names run to megabytes) goes out
    // as post() sends it, with the same masked log line.
    void aBodyPreparedOnAWorkerGoesOutAsPostSendsIt_data()
    {
        QTest::addColumn<bool>("json");
        QTest::newRow("form") << false;
        QTest::newRow("json") << true;
    }
    void aBodyPreparedOnAWorkerGoesOutAsPostSendsIt()
    {
        QFETCH(bool, json);
        RequestBody body;
        if (json)
            body = QStringLiteral(R"({"password":"hunter2","bill_products":[{"product":"Dolo 650 é"}]})");
        else
            body = FormFields{{QStringLiteral("password"), QStringLiteral("hunter2")},
                              {QStringLiteral("name"), QStringLiteral("A&B=C +é")}};
        const QString address = ApiConstants::URL() + QStringLiteral("ok/");
        // The line without its time stamp.
        const auto lastPostLine = [] {
            const QStringList lines = Logger::bufferedLines();
            // Searches from the newest line back, so it finds the latest POST even if other lines
            // follow it. The signed index lets the loop end at -1 and skips it for an empty log.
            for (qsizetype i = lines.size() - 1; i >= 0; --i)
                if (const qsizetype at = lines.at(i).indexOf(QLatin1String(" SERVICES ")); at >= 0
                    && lines.at(i).contains(QLatin1String(" POST | ")))
                    return lines.at(i).mid(at);
            // An empty result means no POST line was found. The isEmpty() check further down keeps
            // two such results from passing as equal lines.
            return QString();
        };
        QCoro::waitFor(CustomHttpClient::post(address, body, m_fixture->pushPage()));
        // Kept as a copy, because the second request adds to the server's list and is then
        // compared with this one.
        const RecordedRequest posted = m_server->requests().last();
        const QString postedLine = lastPostLine();

        QFuture<CustomHttpClient::PreparedBody> preparing =
            QtConcurrent::run([body] { return CustomHttpClient::prepareBody(body); });
        // This blocks the main thread until the worker is done, so prepareBody() must get by
        // without the main event loop.
        preparing.waitForFinished();
        QCoro::waitFor(CustomHttpClient::postPrepared(address, preparing.result(), m_fixture->pushPage()));
        const RecordedRequest prepared = m_server->requests().last();
        QCOMPARE(prepared.body, posted.body);
        QCOMPARE(prepared.header("content-type"), posted.header("content-type"));
        QVERIFY(posted.body.contains("hunter2"));
        QVERIFY(!postedLine.isEmpty());
        QVERIFY(!postedLine.contains(QLatin1String("hunter2")));
        QCOMPARE(lastPostLine(), postedLine);
    }

    void secretsAreMaskedByWholeKeyName_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("secret");
        QTest::newRow("password") << "password" << true;
        QTest::newRow("Password") << "Password" << true;
        QTest::newRow("newPassword") << "newPassword" << true;
        QTest::newRow("otp") << "otp" << true;
        QTest::newRow("redemption_otp") << "redemption_otp" << true;
        QTest::newRow("cookie") << "cookie" << true;
        QTest::newRow("appPassKey (mail settings)") << "appPassKey" << true;
        QTest::newRow("token") << "token" << true;
        QTest::newRow("secret") << "secret" << true;
        // This row and the others expecting false contain "otp" or "token" as part of a longer
        // name. A plain substring search would mask them and hide harmless values.
        QTest::newRow("otpSent contains otp") << "otpSent" << false;
        QTest::newRow("hotpDisplay contains otp") << "hotpDisplay" << false;
        QTest::newRow("totalOtpCount") << "totalOtpCount" << false;
        QTest::newRow("phoneNumber (personal)") << "phoneNumber" << true;
        QTest::newRow("tokenCount") << "tokenCount" << false;
    }
    void secretsAreMaskedByWholeKeyName()
    {
        QFETCH(QString, key);
        QFETCH(bool, secret);
        // The value is made from the key, for example "v4lue-otp", so each row searches for a text
        // of its own.
        const QString value = QStringLiteral("v4lue-%1").arg(key);
        // A JSON body, nested, as a reply or configuration document a service logs.
        const QString json = QStringLiteral(R"({"mailDetails":{"%1":"%2","sender":"shop@example.com"}})").arg(key, value);
        // Form fields.
        const FormFields form{{key, value}, {QStringLiteral("storeID"), QStringLiteral("S1")}};
        // Text that is not JSON but carries a member.
        const QString broken = QStringLiteral(R"({"%1": "%2", "x": )").arg(key, value);
        // A GET query.
        const QString url = QStringLiteral("http://h/p/?storeID=S1&%1=%2").arg(key, value);
        // One key goes through four shapes, and the verdict must be the same in each: nested JSON,
        // form fields, text that fails to parse as JSON, and a URL query.
        for (const QString &logged : {LogMasking::jsonText(json), LogMasking::body(RequestBody(form)),
                                      LogMasking::jsonText(broken), LogMasking::url(url)}) {
            // Checks both directions: a secret's value must be gone, and a harmless one such as
            // "v4lue-otpSent" must still be there, so masking too much fails as well.
            QCOMPARE(logged.contains(value), !secret);
            // The key stays readable, so the log still tells which field was sent.
            QVERIFY2(logged.contains(key), qPrintable(logged));
        }
        // Neighbours of a masked member must survive, here the mail sender and the storeID.
        QVERIFY(LogMasking::jsonText(json).contains(QStringLiteral("shop@example.com")));
        QVERIFY(LogMasking::url(url).contains(QStringLiteral("storeID=S1")));
    }

    void getQueryValuesAreMaskedInTheRequestLog()
    {
        QCoro::waitFor(CustomHttpClient::get(ApiConstants::URL() + QStringLiteral("verify/?token=t0ps3cret&otp=482913&storeID=S9"),
                                             m_fixture->pushPage()));
        const QString all = Logger::bufferedLines().join(QLatin1Char('\n'));
        QVERIFY(all.contains(QStringLiteral("storeID=S9")));
        QVERIFY(!all.contains(QStringLiteral("t0ps3cret")));
        QVERIFY(!all.contains(QStringLiteral("482913")));
        // The request itself goes unchanged.
        QCOMPARE(m_server->requests().last().path, QStringLiteral("/verify/"));
    }

    void timeOutAbortsOnlyWhenTheCallerSetsOne()
    {
        // The server accepts requests on this path but never answers, so only a time-out or a
        // closed connection can end them.
        m_server->setSilent(QStringLiteral("/slow/"));
        QWidget *page = m_fixture->pushPage();
        // No time-out by default: still waiting after a while.
        auto unbounded = CustomHttpClient::post(ApiConstants::URL() + QStringLiteral("slow/"), QStringLiteral("{}"), page);
        // Twice the 200 ms bound used below, so a bound of that size applied by default would have
        // ended the request by now.
        QTest::qWait(400);
        QVERIFY(!unbounded.isReady());
        // With one, the request is given up and the caller learns why.
        bool timedOut = false;
        QElapsedTimer clock;
        clock.start();
        try {
            waitForTask(CustomHttpClient::post(ApiConstants::URL() + QStringLiteral("slow/"), QStringLiteral("{}"), page,
                                               false, true, std::chrono::milliseconds(200)));
        } catch (const HttpTransportError &e) {
            timedOut = e.timedOut();
        }
        QVERIFY(timedOut);
        // Far above the 200 ms bound to allow for slow machines; it only has to show that the call
        // did not hang.
        QVERIFY(clock.elapsed() < 5000);
        bool getTimedOut = false;
        try {
            waitForTask(CustomHttpClient::get(ApiConstants::URL() + QStringLiteral("slow/"), page, false, true,
                                              std::chrono::milliseconds(200)));
        } catch (const HttpTransportError &e) {
            getTimedOut = e.timedOut();
        }
        QVERIFY(getTimedOut);
        // Closing the server's side is the only way left to finish the unbounded task, which must
        // not outlive the page it was given.
        m_server.reset(); // ends the request that has no bound
        QTRY_VERIFY(unbounded.isReady());
        m_server = std::make_unique<ScriptedServer>();
    }

    void forcedLogoutAgainstASilentServerEndsWithinTheBound()
    {
        // Shortens the wait for the logout reply to 300 ms; the 3000 ms allowed for the splash
        // below leave ample room above that.
        SessionUtils::setBoundedLogoutWaitForTesting(std::chrono::milliseconds(300));
        m_server->setSilent(QStringLiteral("/logoutSession/"));
        m_server->setReply(QStringLiteral("/x/"), {403, R"({"message":"expired"})"});
        ApiConstants::prodDBHeaders().insert(QStringLiteral("cookie"), QStringLiteral("secret-cookie"));
        Preferences::store().setValue(QStringLiteral("cookie"), QStringLiteral("secret-cookie"));
        QCoro::waitFor(CustomHttpClient::post(ApiConstants::URL() + QStringLiteral("x/"), QStringLiteral("{}"),
                                              m_fixture->pushPage()));
        QTRY_COMPARE_WITH_TIMEOUT(SplashProbe::opened, 1, 3000);
        QCOMPARE(SplashProbe::message, QStringLiteral("expired"));
        QVERIFY(!ApiConstants::prodDBHeaders().contains(QStringLiteral("cookie")));
        QVERIFY(!Preferences::store().contains(QStringLiteral("cookie")));
        // Must come before the next refusal: while a logout is running, further refusals start
        // none, as severalFailuresStartOneLogout() shows.
        QTRY_VERIFY(!SessionUtils::forcedLogoutRunning());
        // The next refusal can start a forced logout again.
        m_server->setReply(QStringLiteral("/x/"), {403, R"({"message":"again"})"});
        QCoro::waitFor(CustomHttpClient::post(ApiConstants::URL() + QStringLiteral("x/"), QStringLiteral("{}"),
                                              m_fixture->pushPage()));
        // The counter runs on within a test, so the second logout brings it to 2.
        QTRY_COMPARE_WITH_TIMEOUT(SplashProbe::opened, 2, 3000);
        QCOMPARE(SplashProbe::message, QStringLiteral("again"));
        QCOMPARE(m_server->countFor(QStringLiteral("/logoutSession/")), 2);
    }

    void headerMaps()
    {
        ApiConstants::prodDBHeaders().insert(QStringLiteral("storeID"), QStringLiteral("S1"));
        QWidget *page = m_fixture->pushPage();
        // The fourth argument asks for the auxiliary headers on top of the shared map; the next
        // request passes false and must go without them.
        QCoro::waitFor(CustomHttpClient::post(ApiConstants::URL() + QStringLiteral("a/"), QStringLiteral("{}"), page, true));
        QCoro::waitFor(CustomHttpClient::post(ApiConstants::URL() + QStringLiteral("b/"), QStringLiteral("{}"), page, false));
        QCoro::waitFor(CustomHttpClient::get(ApiConstants::URL() + QStringLiteral("c/"), page, true));
        // Each request was waited for before the next was sent, so indexes 0, 1 and 2 are a/, b/
        // and c/.
        const auto &r = m_server->requests();
        QCOMPARE(r[0].header("test"), QByteArray("aux"));
        QCOMPARE(r[0].header("storeID"), QByteArray("S1"));
        // A header that was not sent reads as an empty byte array.
        QCOMPARE(r[1].header("test"), QByteArray());
        QCOMPARE(r[1].header("environment"), QByteArray("prod"));
        QCOMPARE(r[1].header("application"), QByteArray("BRIVANA_WEB_APP:17.5.0"));
        QCOMPARE(r[2].header("type"), QByteArray("image/png"));
        QCOMPARE(r[2].header("test"), QByteArray("aux"));
        // The shared map itself never got the auxiliary entries.
        QVERIFY(!ApiConstants::prodDBHeaders().contains(QStringLiteral("test")));
        QVERIFY(!ApiConstants::prodDBHeaders().contains(QStringLiteral("type")));
    }

    void formFieldsAreEncoded()
    {
        QCoro::waitFor(CustomHttpClient::post(ApiConstants::URL() + QStringLiteral("f/"),
                                              FormFields{{QStringLiteral("name"), QStringLiteral("A&B=C +é")}},
                                              m_fixture->pushPage()));
        const RecordedRequest &r = m_server->requests().last();
        QVERIFY(r.header("content-type").startsWith("application/x-www-form-urlencoded"));
        // mid(5) drops "name=". fromPercentEncoding() leaves a plus sign as it is, so a space sent
        // as "+" would decode to "A&B=C++é" and fail; it has to travel as %20.
        QCOMPARE(QUrl::fromPercentEncoding(r.body.mid(5)), QStringLiteral("A&B=C +é"));
        // A bare ampersand would split the value, and the server would read a second field "B" in
        // place of one whole name.
        QVERIFY(!r.body.mid(5).contains('&'));
    }

    void oneInactivityTimerRestartedPerRequest()
    {
        TimerManager &timer = TimerManager::shared();
        // The timer is shared by the whole process and may have been started by earlier tests, so
        // only the growth of 2 is compared.
        const int before = timer.startCount();
        QWidget *page = m_fixture->pushPage();
        QCoro::waitFor(CustomHttpClient::post(ApiConstants::URL() + QStringLiteral("a/"), QStringLiteral("{}"), page));
        QCoro::waitFor(CustomHttpClient::get(ApiConstants::URL() + QStringLiteral("b/"), page));
        QCOMPARE(timer.startCount(), before + 2);
        QVERIFY(timer.isRunning());
        QCOMPARE(&TimerManager::shared(), &timer);
        // One child timer after two requests shows that it is restarted and not created anew each
        // time.
        QCOMPARE(timer.findChildren<QTimer *>().size(), 1);
    }

    void transportFailureThrows()
    {
        // The port has to be read while the server still exists.
        const QString dead = QStringLiteral("http://127.0.0.1:%1/").arg(m_server->port());
        m_server.reset(); // nothing listens there any more
        bool thrown = false;
        try {
            // With no HTTP status to report there is no reply to return, so the failure reaches
            // the caller as an exception, unlike a 4xx or 5xx.
            waitForTask(CustomHttpClient::post(dead + QStringLiteral("x/"), QStringLiteral("{}"), m_fixture->pushPage()));
        } catch (const HttpTransportError &) {
            thrown = true;
        }
        QVERIFY(thrown);
        m_server = std::make_unique<ScriptedServer>();
    }

private:
    // Scope guard that takes the global navigator away and restores it. Its members are defined
    // below the class, after the include they need.
    struct GlobalKeyServiceReset {
        GlobalKeyServiceReset();
        ~GlobalKeyServiceReset();
        // Not owned; the guard hands the pointer back and never deletes it.
        Navigator *saved;
    };
    std::unique_ptr<AppFixture> m_fixture;
    std::unique_ptr<ScriptedServer> m_server;
};

#include "core/navigation/global_key_service.h"

// The old navigator is saved in the initialiser list, before the body clears it; the other way
// round null would be saved and restored.
TestCustomHttpClient::GlobalKeyServiceReset::GlobalKeyServiceReset() : saved(GlobalKeyService::navigator())
{
    GlobalKeyService::setNavigator(nullptr);
}
TestCustomHttpClient::GlobalKeyServiceReset::~GlobalKeyServiceReset()
{
    GlobalKeyService::setNavigator(saved);
}

// The tests create widgets, so the main function generated here must set up a QApplication. The
// .moc include after it is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestCustomHttpClient)
#include "test_custom_http_client.moc"
