/*
 * Runs the top bar controller against a scripted HTTP server and a fake platform, covering the
 * notification poll and the version check. Most tests script a reply, create a controller, put
 * known values into the shared state, and then compare values, change signals, sounds and log
 * lines. That state lives outside the controller, in the current session's TopBarNotifications and
 * the static TopBarValues, so init() and cleanup() reset it around each row. Poll intervals have
 * to be set before the controller is created.
 */
#include "core/controllers/top_bar_controller.h"
#include "core/controllers/top_bar_notifications.h"
#include "core/network/api_constants.h"
#include "core/session/session_utils.h"
#include "core/state/shared_states.h"
#include "core/utils/json_values.h"
#include "support/app_fixture.h"
#include "support/fake_platform_services.h"
#include "support/log_lines.h"
#include "support/rest_targets.h"
#include "support/scripted_server.h"
#include "support/wait_for.h"

#include <QCoroTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>
#include <memory>

namespace {

const QString kNotificationPath = QStringLiteral("/getBrivanaNotification/");
const QString kVersionPath = QStringLiteral("/versionDetails/");
// Stands for the result of an earlier check and differs from the address in the replies, so a kept
// address can be told from a new one.
const QString kOldInstaller = QStringLiteral("http://127.0.0.1/earlier-installer.exe");

QJsonObject draft(const QString &id, const QString &invoice)
{
    return QJsonObject{{QStringLiteral("draftID"), id}, {QStringLiteral("invoiceNo"), invoice}};
}

const QJsonArray kOneDraft{draft(QStringLiteral("D-1"), QStringLiteral("INV-11"))};
const QJsonArray kTwoDrafts{draft(QStringLiteral("D-1"), QStringLiteral("INV-11")),
                            draft(QStringLiteral("D-2"), QStringLiteral("INV-12"))};
// The same two drafts as above in the other order. QJsonArray compares element by element, so the
// two lists are unequal.
const QJsonArray kTwoDraftsReordered{draft(QStringLiteral("D-2"), QStringLiteral("INV-12")),
                                     draft(QStringLiteral("D-1"), QStringLiteral("INV-11"))};

QByteArray bodyOf(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

const QString kOldDigest = QStringLiteral("0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f");
// Has lower-case letters, so a row can publish it in upper case and see whether it is stored in
// lower case.
const QString kNewDigest = QStringLiteral("a1b2c3d4e5f60718293a4b5c6d7e8f90a1b2c3d4e5f60718293a4b5c6d7e8f90");

// An Undefined argument leaves its key out of the document, while a value of another type goes in
// as it is. Rows use this to publish a number as address or digest. By default there is an address
// and no digest.
QByteArray versionBody(const QString &version, const QJsonValue &downloadUrl = QStringLiteral("http://127.0.0.1/new.exe"),
                       const QJsonValue &sha256 = QJsonValue(QJsonValue::Undefined))
{
    QJsonObject document{{QStringLiteral("version"), version}, {QStringLiteral("release_notes"), QStringLiteral("Faster billing")}};
    if (!downloadUrl.isUndefined())
        document.insert(QStringLiteral("download_url"), downloadUrl);
    if (!sha256.isUndefined())
        document.insert(QStringLiteral("sha256"), sha256);
    return bodyOf(document);
}

// What a manual refresh of the notifications dialog leaves: the values without sound.
struct Prior {
    qint64 in = 0;
    qint64 by = 0;
    // Empty means that no order has been received in the session yet, which is not the same as an
    // order with an empty number.
    std::optional<QString> orderID;
    QJsonArray drafts;
};

// Finds the controller's timer by its interval, so a test can watch it without access to private
// members. It works only while no other timer below the owner has the same interval, since the
// first match is returned; without a match it returns null, which the caller must check.
QTimer *timerWithInterval(QObject *owner, std::chrono::milliseconds interval)
{
    for (QTimer *timer : owner->findChildren<QTimer *>())
        if (timer->intervalAsDuration() == interval)
            return timer;
    return nullptr;
}

} // namespace

Q_DECLARE_METATYPE(Prior)

// The notification poll and the version check, against a scripted server.
class TestTopBarController : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_fixture;
    std::unique_ptr<ScriptedServer> m_server;
    // Keeps hold of the installed fakes, so that tests can read how often the sound was played.
    FakePlatform m_platform;

    // A controller whose timers stay quiet unless a test shortens them.
    std::unique_ptr<TopBarController> makeController()
    {
        // Waits until the server has seen the version request made at creation, then lets pending
        // events run. A test's change counter then does not pick up that first check. Time-outs
        // are not reported here. Tests with shortened timers create the controller directly,
        // because ticks would already fire during this wait.
        auto controller = std::make_unique<TopBarController>();
        // Its first version check, started at creation, is over before the test goes on.
        [[maybe_unused]] const bool answered =
            QTest::qWaitFor([&] { return m_server->countFor(kVersionPath) > 0; }, 5000);
        QTest::qWait(0);
        return controller;
    }

    // Writes the fields directly, so neither a change signal nor a sound comes from it. Call it
    // after the session to be tested has begun, since a renewed session starts empty.
    static void applyPrior(const Prior &prior)
    {
        TopBarNotifications::session().deliveryInCount = prior.in;
        TopBarNotifications::session().deliveryByCount = prior.by;
        TopBarNotifications::session().lastOnlineOrderID = prior.orderID;
        TopBarNotifications::session().purchaseDrafts = prior.drafts;
    }

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        m_fixture->pushPage();
        m_platform = FakePlatform::install();
        m_server = std::make_unique<ScriptedServer>();
        ApiConstants::setBaseUrl(m_server->baseUrl());
        // A recognisable session header, there so that the version check can be shown not to send
        // it.
        ApiConstants::prodDBHeaders().insert(QStringLiteral("cookie"), QStringLiteral("session=abc"));
        // Publishing the application's own version makes the check at creation find no update and
        // change nothing.
        m_server->setReply(kVersionPath, {200, versionBody(ApiConstants::applicationName())});
        TopBarTimings::setForTesting(TopBarTimings{});
        TopBarController::setVersionDetailsUrl(QString());
        TopBarValues::resetForTesting();
        // Signed in by default, because without a sign-in the poll sends no request; tests for the
        // signed-out state undo this.
        SessionUtils::markSignedIn();
    }
    void cleanup()
    {
        TopBarTimings::resetForTesting();
        TopBarValues::resetForTesting();
        m_fixture.reset();
        m_server.reset();
        PlatformServices::clear();
    }

    void notificationReplies_data()
    {
        QTest::addColumn<Prior>("prior");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<qint64>("in");
        QTest::addColumn<qint64>("by");
        QTest::addColumn<QString>("orderID"); // empty: none stored
        QTest::addColumn<QJsonArray>("drafts");
        QTest::addColumn<int>("plays");
        // An applied reply gives two changes, and a new order adds a third. A reply that is
        // refused or stopped half-way gives none.
        QTest::addColumn<int>("changes");

        const Prior refreshed{1, 2, QStringLiteral("ORD-1"), kOneDraft};
        // Counts of 7 and 8 do not occur in the replies of the rows that use this, so a value that
        // was wrongly stored would be noticed.
        const Prior counted{7, 8, QStringLiteral("ORD-1"), kOneDraft};
        const auto reply = [](const QJsonValue &in, const QJsonValue &by, const QJsonValue &order,
                              const QJsonValue &drafts) {
            QJsonObject object{{QStringLiteral("count_delivery_in"), in}, {QStringLiteral("count_delivery_by"), by}};
            // Only Undefined leaves a key out. A row that passes {} gets a null QJsonValue, so the
            // key is sent with the value null.
            if (!order.isUndefined())
                object.insert(QStringLiteral("orderID"), order);
            if (!drafts.isUndefined())
                object.insert(QStringLiteral("purchase_drafts"), drafts);
            return bodyOf(object);
        };
        const QString ord1 = QStringLiteral("ORD-1");
        const QString ord2 = QStringLiteral("ORD-2");

        QTest::newRow("same order and drafts: stored, silent")
            << refreshed << 200 << reply(3, 4, ord1, kOneDraft) << qint64(3) << qint64(4) << ord1 << kOneDraft << 0 << 2;
        QTest::newRow("new order") << refreshed << 200 << reply(3, 4, ord2, kOneDraft) << qint64(3) << qint64(4) << ord2
                                   << kOneDraft << 1 << 3;
        QTest::newRow("draft added") << refreshed << 200 << reply(1, 2, ord1, kTwoDrafts) << qint64(1) << qint64(2)
                                     << ord1 << kTwoDrafts << 1 << 2;
        QTest::newRow("draft removed") << refreshed << 200 << reply(1, 2, ord1, QJsonArray()) << qint64(1) << qint64(2)
                                       << ord1 << QJsonArray() << 1 << 2;
        // The list is compared with its order, so the same drafts in another sequence count as
        // changed and sound once.
        QTest::newRow("drafts reordered") << Prior{1, 2, ord1, kTwoDrafts} << 200
                                          << reply(1, 2, ord1, kTwoDraftsReordered) << qint64(1) << qint64(2) << ord1
                                          << kTwoDraftsReordered << 1 << 2;
        // The order and the drafts are judged separately, and each sounds on its own: two plays,
        // and three changes because of the new order.
        QTest::newRow("new order and changed drafts: two sounds")
            << refreshed << 200 << reply(1, 2, ord2, kTwoDrafts) << qint64(1) << qint64(2) << ord2 << kTwoDrafts << 2
            << 3;
        QTest::newRow("counts as text") << Prior{} << 200 << reply(QStringLiteral("2"), QStringLiteral("5"), {}, {})
                                        << qint64(2) << qint64(5) << QString() << QJsonArray() << 0 << 2;
        // The body is put in as raw text because QJsonDocument would write 2.0 as 2, and the
        // fraction form would not reach the controller.
        QTest::newRow("counts as JSON fractions of whole numbers")
            << Prior{} << 200 << bodyOf({}).replace("{}", R"({"count_delivery_in":2.0,"count_delivery_by":0.0})")
            << qint64(2) << qint64(0) << QString() << QJsonArray() << 0 << 2;
        // Compared with a session that holds nothing yet, one draft is already a difference, so
        // the very first reply can sound.
        QTest::newRow("first reply with drafts sounds") << Prior{} << 200 << reply(0, 0, QJsonValue::Null, kOneDraft)
                                                        << qint64(0) << qint64(0) << QString() << kOneDraft << 1 << 2;
        QTest::newRow("first reply empty, no order: silent")
            << Prior{} << 200 << reply(0, 0, {}, {}) << qint64(0) << qint64(0) << QString() << QJsonArray() << 0 << 2;
        // Null means that no order is reported. The stored ORD-1 stays, so the same order coming
        // back later is not taken for a new one.
        QTest::newRow("null order keeps the last one") << refreshed << 200 << reply(1, 2, QJsonValue::Null, kOneDraft)
                                                       << qint64(1) << qint64(2) << ord1 << kOneDraft << 0 << 2;
        QTest::newRow("fraction in first count stops the reply")
            << counted << 200 << reply(QStringLiteral("2.5"), 3, ord2, kTwoDrafts) << qint64(7) << qint64(8) << ord1
            << kOneDraft << 0 << 0;
        // The counts are stored one after the other: 4 replaces 7 before "abc" stops the reply.
        // The second count stays 8, and neither order nor drafts are looked at, so there is no
        // sound or signal.
        QTest::newRow("text in second count keeps the first")
            << counted << 200 << reply(4, QStringLiteral("abc"), ord2, kTwoDrafts) << qint64(4) << qint64(8) << ord1
            << kOneDraft << 0 << 0;
        QTest::newRow("missing count stops the reply")
            << counted << 200 << bodyOf({{QStringLiteral("orderID"), ord2}}) << qint64(7) << qint64(8) << ord1
            << kOneDraft << 0 << 0;
        // The body would be valid and different in every field, so only the status can be what
        // keeps the old values.
        QTest::newRow("failed status changes nothing") << counted << 500 << reply(1, 1, ord2, kTwoDrafts) << qint64(7)
                                                       << qint64(8) << ord1 << kOneDraft << 0 << 0;
        QTest::newRow("reply not an object is ignored") << counted << 200 << QByteArray("[1,2]") << qint64(7)
                                                        << qint64(8) << ord1 << kOneDraft << 0 << 0;
    }
    void notificationReplies()
    {
        QFETCH(Prior, prior);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        m_server->setReply(kNotificationPath, {status, body});
        auto controller = makeController();
        // Applied after the controller exists and before the spy is attached, so the spy counts
        // only what the reply causes.
        applyPrior(prior);
        QSignalSpy changed(controller.get(), &ChangeNotifier::changed);

        waitForTask(controller->getNotifications());

        // Exactly one request, which also shows that the poll timer with its normal interval did
        // not add one.
        QCOMPARE(m_server->countFor(kNotificationPath), 1);
        QCOMPARE(m_server->requests().last().method, QByteArray("GET"));
        QTEST(TopBarNotifications::session().deliveryInCount, "in");
        QTEST(TopBarNotifications::session().deliveryByCount, "by");
        // The column cannot hold a missing order, so none is compared as empty text.
        QTEST(TopBarNotifications::session().lastOnlineOrderID.value_or(QString()), "orderID");
        QTEST(TopBarNotifications::session().purchaseDrafts, "drafts");
        QTEST(m_platform.sound->plays, "plays");
        // QTEST needs the type the column was declared with, so the spy's count is converted to
        // int.
        QTEST(int(changed.count()), "changes");
    }

    void appliedReplyLogsSumAndDrafts()
    {
        m_server->setReply(kNotificationPath,
                           {200, bodyOf({{QStringLiteral("count_delivery_in"), 12},
                                         {QStringLiteral("count_delivery_by"), 30},
                                         {QStringLiteral("purchase_drafts"), kOneDraft}})});
        auto controller = makeController();
        waitForTask(controller->getNotifications());
        // The log is expected to show the sum of the two counts, 12 + 30 = 42.
        QVERIFY(logContains(QStringLiteral("42")));
        QVERIFY(logContains(compactJson(kOneDraft)));
        // The session held no drafts before this reply, so an empty list has to be in the log as
        // well as the new one.
        QVERIFY(logContains(QStringLiteral("[]")));
    }

    void serverDownIsLoggedAndChangesNothing()
    {
        auto controller = makeController();
        applyPrior(Prior{5, 6, QStringLiteral("ORD-9"), kOneDraft});
        // Switched only after makeController(), whose wait needs the version request to reach the
        // scripted server.
        ApiConstants::setBaseUrl(unreachableBaseUrl());
        waitForTask(controller->getNotifications());
        QVERIFY(logContains(QStringLiteral("Error in getting notification details: ")));
        QCOMPARE(TopBarNotifications::session().deliveryInCount, qint64(5));
        QCOMPARE(TopBarNotifications::session().deliveryByCount, qint64(6));
        QCOMPARE(TopBarNotifications::session().purchaseDrafts, kOneDraft);
        QCOMPARE(m_platform.sound->plays, 0);
    }

    // A sign-out or store switch while a fetch is on its way: its reply was
    // for the session that asked, and the new one's bell stays empty.
    void aReplyAfterItsSessionEndedIsDropped()
    {
        // Replaces the HTTP request with a reply that takes 100 ms, which leaves a gap in which
        // the session can end.
        TopBarController::setNotificationService([]() -> QCoro::Task<std::optional<QJsonObject>> {
            QTimer answer;
            answer.setSingleShot(true);
            answer.start(100);
            co_await answer;
            co_return QJsonObject{{QStringLiteral("count_delivery_in"), 4},
                                  {QStringLiteral("count_delivery_by"), 1},
                                  {QStringLiteral("orderID"), QStringLiteral("ORD-3")},
                                  {QStringLiteral("purchase_drafts"), kOneDraft}};
        });
        auto controller = makeController();
        QSignalSpy changed(controller.get(), &ChangeNotifier::changed);
        // A QCoro task starts running when it is called, so the fetch is already waiting for its
        // reply when the session is renewed below.
        QCoro::Task<void> fetch = controller->getNotifications();
        const QPointer<TopBarNotifications> asking = TopBarNotifications::current();
        SharedStates::renewSession();
        // The QPointer turns null when its object is destroyed, so this shows that the asking
        // session's values are really gone before the reply arrives.
        QVERIFY(!asking);
        waitForTask(std::move(fetch));
        // Taken only after the fetch has ended, so a late reply written into the new session would
        // be seen here.
        const TopBarNotifications &next = TopBarNotifications::session();
        QCOMPARE(next.deliveryInCount + next.deliveryByCount, qint64(0));
        QVERIFY(!next.lastOnlineOrderID);
        QVERIFY(next.purchaseDrafts.isEmpty());
        QCOMPARE(changed.count(), 0);
        QCOMPARE(m_platform.sound->plays, 0);
    }

    // The first bar of a signed-in session asks at once, once; the next
    // session asks again; nobody signed in, nothing is asked.
    void aNewSessionFetchesOnceAtOnce()
    {
        m_server->setReply(kNotificationPath,
                           {200, bodyOf({{QStringLiteral("count_delivery_in"), 2},
                                         {QStringLiteral("count_delivery_by"), 0},
                                         {QStringLiteral("purchase_drafts"), kTwoDrafts}})});
        auto controller = makeController();
        controller->fetchForNewSession();
        // Called again before the first reply can have arrived, so the session must be marked when
        // it asks and not when it is answered.
        controller->fetchForNewSession();
        QTRY_COMPARE_WITH_TIMEOUT(TopBarNotifications::session().purchaseDrafts, kTwoDrafts, 5000);
        // A wanted request can be waited for, but an unwanted one cannot, so this leaves time for
        // a second request to show up.
        QTest::qWait(100);
        QCOMPARE(m_server->countFor(kNotificationPath), 1);
        controller->fetchForNewSession();
        QTest::qWait(100);
        QCOMPARE(m_server->countFor(kNotificationPath), 1);

        // The new session starts without drafts and with its own right to ask, so the server's
        // count must go from 1 to 2.
        SharedStates::renewSession();
        QVERIFY(TopBarNotifications::session().purchaseDrafts.isEmpty());
        controller->fetchForNewSession();
        QTRY_COMPARE_WITH_TIMEOUT(m_server->countFor(kNotificationPath), 2, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(TopBarNotifications::session().deliveryInCount, qint64(2), 5000);

        // Signed out first, so that the renewed session begins with nobody signed in.
        SessionUtils::resetSignedInForTesting();
        SharedStates::renewSession();
        controller->fetchForNewSession();
        QTest::qWait(200);
        QCOMPARE(m_server->countFor(kNotificationPath), 2);
        // The mark stays unset when nothing was asked, so the session's one immediate fetch is not
        // used up while signed out.
        QVERIFY(!TopBarNotifications::session().asked);
    }

    void nothingAtCreationThenPeriodicFetch()
    {
        TopBarTimings fast;
        fast.notificationInterval = std::chrono::milliseconds(40);
        TopBarTimings::setForTesting(fast);
        m_server->setReply(kNotificationPath,
                           {200, bodyOf({{QStringLiteral("count_delivery_in"), 2},
                                         {QStringLiteral("count_delivery_by"), 3}})});
        // Created directly: makeController() would run the event loop, and a 40 ms tick could come
        // before the checks for zero below.
        auto controller = std::make_unique<TopBarController>();
        const TopBarNotifications &values = TopBarNotifications::session();
        QCOMPARE(values.deliveryInCount + values.deliveryByCount, qint64(0));
        QCOMPARE(m_server->countFor(kNotificationPath), 0);
        // The sum reaches 2 + 3 = 5 only through a timer tick, as the test does not call for a
        // fetch itself.
        QTRY_COMPARE_WITH_TIMEOUT(values.deliveryInCount + values.deliveryByCount, qint64(5), 5000);
    }

    void manualRefreshThenSilentTick()
    {
        TopBarTimings fast;
        fast.notificationInterval = std::chrono::milliseconds(40);
        TopBarTimings::setForTesting(fast);
        m_server->setReply(kNotificationPath,
                           {200, bodyOf({{QStringLiteral("count_delivery_in"), 1},
                                         {QStringLiteral("count_delivery_by"), 2},
                                         {QStringLiteral("orderID"), QStringLiteral("ORD-1")},
                                         {QStringLiteral("purchase_drafts"), kOneDraft}})});
        auto controller = std::make_unique<TopBarController>();
        // The dialog's refresh stores the same content, without sound, before the first tick.
        applyPrior(Prior{1, 2, QStringLiteral("ORD-1"), kOneDraft});
        QSignalSpy changed(controller.get(), &ChangeNotifier::changed);
        QTRY_VERIFY_WITH_TIMEOUT(m_server->countFor(kNotificationPath) >= 2, 5000);
        // Two applied replies with an unchanged order make two changes each, hence at least four.
        // The signals show that the replies were applied, so the silence checked next is not due
        // to missing replies.
        QTRY_VERIFY(changed.count() >= 4);
        QCOMPARE(m_platform.sound->plays, 0);

        // The next differing reply is heard.
        m_server->setReply(kNotificationPath,
                           {200, bodyOf({{QStringLiteral("count_delivery_in"), 1},
                                         {QStringLiteral("count_delivery_by"), 2},
                                         {QStringLiteral("orderID"), QStringLiteral("ORD-2")},
                                         {QStringLiteral("purchase_drafts"), kOneDraft}})});
        // ORD-2 is stored with the first reply that brings it, so later ticks with the same reply
        // find nothing new to sound for.
        QTRY_COMPARE_WITH_TIMEOUT(m_platform.sound->plays, 1, 5000);
    }

    void signedOutTicksSendNothing()
    {
        TopBarTimings fast;
        fast.notificationInterval = std::chrono::milliseconds(30);
        TopBarTimings::setForTesting(fast);
        SessionUtils::resetSignedInForTesting();
        m_server->setReply(kNotificationPath,
                           {200, bodyOf({{QStringLiteral("count_delivery_in"), 1},
                                         {QStringLiteral("count_delivery_by"), 1}})});
        auto controller = std::make_unique<TopBarController>();
        // Watching the timer itself proves that ticks happened. Without that, a poll that had
        // stopped would also pass the check for no requests.
        QTimer *poll = timerWithInterval(controller.get(), fast.notificationInterval);
        QVERIFY(poll);
        QSignalSpy ticks(poll, &QTimer::timeout);
        QTRY_VERIFY_WITH_TIMEOUT(ticks.count() >= 3, 5000);
        // Lets work queued by the last tick run, so that a request it caused could still reach the
        // server.
        QTest::qWait(0);
        QCOMPARE(m_server->countFor(kNotificationPath), 0);
        QCOMPARE(TopBarNotifications::session().deliveryInCount, qint64(0));

        // The timer kept ticking: the first tick after sign-in fetches.
        SessionUtils::markSignedIn();
        QTRY_COMPARE_WITH_TIMEOUT(TopBarNotifications::session().deliveryInCount, qint64(1), 5000);
    }

    void versionCheck_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("sha256");
        QTest::addColumn<int>("changes");
        QTest::addColumn<QString>("logLine");

        // Taken from the application and not written out, so the row for the same version stays
        // right when the version number moves on.
        const QString app = ApiConstants::applicationName();
        const QString newer = QStringLiteral("BRIVANA_WEB_APP:18.0.0");
        const QString newUrl = QStringLiteral("http://127.0.0.1/new.exe");
        // The reply has another address and digest on purpose: with an equal version neither may
        // be taken over.
        QTest::newRow("same version keeps the address")
            << 200 << versionBody(app, newUrl, kNewDigest) << kOldInstaller << kOldDigest << 0
            << QStringLiteral("You are on the latest version: ") + app;
        // Without a published digest the stored one must become empty. The old digest belongs to
        // the earlier installer and would not fit the new address.
        QTest::newRow("newer version offers its installer")
            << 200 << versionBody(newer) << newUrl << QString() << 1 << QStringLiteral("Update available: BRIVANA_WEB_APP:18.0.0");
        // Published in upper case and expected in lower case, so the digest is brought to one form
        // before it is stored.
        QTest::newRow("newer version with a digest keeps it beside the address")
            << 200 << versionBody(newer, newUrl, kNewDigest.toUpper()) << newUrl << kNewDigest << 1
            << QStringLiteral("Update available: BRIVANA_WEB_APP:18.0.0");
        // Any version other than the running one is offered, even a lower one, which allows a
        // release to be taken back.
        QTest::newRow("older version is an update too")
            << 200 << versionBody(QStringLiteral("BRIVANA_WEB_APP:17.4.9")) << newUrl << QString() << 1
            << QStringLiteral("Release notes: Faster billing");
        QTest::newRow("failed status keeps the address")
            << 404 << versionBody(newer) << kOldInstaller << kOldDigest << 0
            << QStringLiteral("Failed to check for updates: Failed to fetch version info");
        QTest::newRow("body not an object keeps the address")
            << 200 << QByteArray("not json") << kOldInstaller << kOldDigest << 0 << QStringLiteral("Failed to check for updates: ");
        // The version differs, but the address is a number, so the update cannot be offered and
        // the earlier one stays.
        QTest::newRow("update without an installer address keeps the address")
            << 200 << versionBody(newer, QJsonValue(7)) << kOldInstaller << kOldDigest << 0
            << QStringLiteral("Failed to check for updates: ");
        // The address in this reply is valid and still must not be stored, so the digest has to be
        // checked before either value is written.
        QTest::newRow("digest that is not text keeps address and digest")
            << 200 << versionBody(newer, newUrl, QJsonValue(42)) << kOldInstaller << kOldDigest << 0
            << QStringLiteral("Failed to check for updates: Installer digest in version info is not text");
    }
    void versionCheck()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, logLine);
        auto controller = makeController();
        // An earlier check found an update.
        TopBarValues::updateDownloadUrl = kOldInstaller;
        // Both values are set after the first check is over and before the spy is attached. Rows
        // that expect no change look for exactly these two.
        TopBarValues::updateSha256 = kOldDigest;
        m_server->setReply(kVersionPath, {status, body});
        // Drops the request made at creation, so the count of one below belongs to the check
        // called here.
        m_server->clearRequests();
        QSignalSpy changed(controller.get(), &ChangeNotifier::changed);

        waitForTask(controller->_checkForUpdate());

        QCOMPARE(m_server->countFor(kVersionPath), 1);
        // The published document is not ours: no session headers go with it.
        QVERIFY(m_server->requests().last().header("cookie").isEmpty());
        QTEST(TopBarValues::updateDownloadUrl, "url");
        QTEST(TopBarValues::updateSha256, "sha256");
        QTEST(int(changed.count()), "changes");
        QVERIFY2(logContains(logLine), qPrintable(logLine));
    }

    void versionCheckedAtCreationAndOnSchedule()
    {
        TopBarTimings fast;
        fast.versionCheckInterval = std::chrono::milliseconds(40);
        TopBarTimings::setForTesting(fast);
        m_server->setReply(kVersionPath, {200, versionBody(QStringLiteral("BRIVANA_WEB_APP:18.0.0"))});
        // The shared instance must not exist yet: an older one would not have been created with
        // the short interval.
        QVERIFY(!SharedStates::exists<TopBarController>());
        TopBarController *controller = SharedStates::get<TopBarController>();
        QVERIFY(controller);
        QTRY_COMPARE_WITH_TIMEOUT(TopBarValues::updateDownloadUrl, QStringLiteral("http://127.0.0.1/new.exe"), 5000);
        // One request comes from the creation, so a third one shows that the schedule keeps
        // repeating.
        QTRY_VERIFY_WITH_TIMEOUT(m_server->countFor(kVersionPath) >= 3, 5000);
        // Only the version interval was shortened, so the notification poll must still be waiting
        // for its first tick.
        QCOMPARE(m_server->countFor(kNotificationPath), 0);
    }
};

QTEST_MAIN(TestTopBarController)
#include "test_top_bar_controller.moc"
