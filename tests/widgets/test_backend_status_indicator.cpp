/*
 * Drives a backend status badge against a scripted local HTTP server and checks its state,
 * tooltip, colour, dialog and messages. Before each test a new application window, server and page
 * are set up and the API base URL is pointed at that server; a badge put on the page then sends
 * its health request as soon as it is shown. Tests steer the outcome by scripting the reply or
 * destroying the server, then compare the badge with the number of requests the server counted.
 * Messages are collected by an application-wide event filter, which has to exist before the action
 * that triggers them. The last test leaves the scripted server aside and starts a real backend
 * process on a free port.
 */
#include "core/controllers/top_bar_controller.h"
#include "core/network/api_constants.h"
#include "core/views/flash_bar.h"
#include "support/app_fixture.h"
#include "support/open_dialog.h"
#include "support/running_processes.h"
#include "support/scripted_server.h"
#include "support/wait_for.h"
#include "widgets/buttons/focusable_button.h"
#include "widgets/frame/backend_status_indicator.h"

#include <QApplication>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

// Used both to script replies and to count requests, so it has to equal the path the badge asks
// for; otherwise the counts would stay at 0.
const QString kHealthPath = QStringLiteral("/healthCheck/");

// Every flash bar the window shows, in order: a new one replaces the last
// at once, so reading the current one would miss all but the newest.
class FlashBarLog : public QObject {
public:
    // A filter on the application object sees events for all widgets in the GUI thread, so bars
    // need not exist yet when the log is created. Bars shown before that moment are not recorded.
    FlashBarLog() { qApp->installEventFilter(this); }
    ~FlashBarLog() override { qApp->removeEventFilter(this); }
    QStringList texts;
    QList<FlashBar::Kind> kinds;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The text and kind are read at the Show event, so a bar counts with what it holds at that
        // moment. The cast yields null for other widgets, which are passed over.
        if (event->type() == QEvent::Show)
            if (auto *bar = qobject_cast<FlashBar *>(watched)) {
                texts << bar->text();
                kinds << bar->kind();
            }
        // Returning false lets the event travel on to its widget; true would swallow it and the
        // bar would miss its own show event.
        return false;
    }
};

// Listening on port 0 makes the system pick an unused port. The probe closes when the function
// returns, which frees the port for the backend to bind. If listening fails, serverPort() gives 0,
// and the caller tests for that.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace

// The backend badge: what a health reply makes of it, its dialog from mouse
// and keyboard, and the restart with its messages.
class TestBackendStatusIndicator : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_fixture;
    // May be empty during a test: some tests reset it so that connections to its port are refused.
    // Do not count requests after that.
    std::unique_ptr<ScriptedServer> m_server;
    // Raw pointer handed out by the fixture in init(); newBadge() makes it the parent of each
    // badge, so a test deletes a badge itself only when the badge has to go early.
    QWidget *m_page = nullptr;

    // A badge on the current page; shown, so it checks at once.
    BackendStatusIndicator *newBadge(bool show = true)
    {
        auto *badge = new BackendStatusIndicator(m_page);
        badge->move(10, 10);
        // An unshown badge sends no request. That lets a test give it a state first, or call
        // _checkStatus() by hand and know that the one counted request is its own.
        if (show)
            badge->show();
        return badge;
    }

    // Opens the dialog by key instead of mouse, which needs the badge to take focus. The result is
    // null when no dialog opened, so callers verify it before use.
    BackendActionsDialog *openActions(BackendStatusIndicator *badge)
    {
        badge->setFocus();
        QTest::keyClick(badge, Qt::Key_Space);
        return openDialog<BackendActionsDialog>(m_fixture->window());
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and again for each data row, so rows do not
    // share request counts or badge states. The base URL has to be set before a badge is shown,
    // since showing it sends the first request.
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        m_server = std::make_unique<ScriptedServer>();
        ApiConstants::setBaseUrl(m_server->baseUrl());
        m_page = m_fixture->pushPage();
        TopBarTimings::resetForTesting();
        // Much shorter than the 4000 ms and 2000 ms that cleanup() puts back, so tests that run
        // into these waits finish quickly.
        BackendStatusIndicator::setWaitsForTesting(500ms, 100ms);
        // Points at a path that does not exist, so pressing Restart in a test cannot launch a real
        // program. restartWithoutTheProgram() relies on this for its failure message.
        qputenv("BRIVANA_BACKEND_EXECUTABLE", "/nonexistent/brivana_backend_server");
    }

    // Runs after failed tests as well, so changed timings, waits and the environment variable do
    // not leak into the next one. Resetting m_server is harmless if the test has already emptied
    // it.
    void cleanup()
    {
        m_fixture.reset();
        m_server.reset();
        TopBarTimings::resetForTesting();
        BackendStatusIndicator::setWaitsForTesting(4000ms, 2000ms);
        qunsetenv("BRIVANA_BACKEND_EXECUTABLE");
    }

    void startsUnknownAndGrey()
    {
        BackendStatusIndicator badge;
        QCOMPARE(badge.backendState(), BackendState::unknown);
        QCOMPARE(badge.toolTip(), QStringLiteral("Backend: Unknown"));
        QCOMPARE(badge.size(), QSize(36, 36));
        QCOMPARE(badge.cursor().shape(), Qt::PointingHandCursor);
        QVERIFY(badge.focusPolicy() & Qt::TabFocus);
        // The timer is not created until the badge is shown, so the accessor returns null here.
        // timerRunsWhileShown() covers the other side.
        QVERIFY(!badge.healthCheckTimer());
        QCOMPARE(m_server->countFor(kHealthPath), 0);
    }

    // The status decides the state: 200 is running, 404 counts as stopped although a server
    // answered, and 503 is an issue. Silence ends up the same as 404.
    void healthReply_data()
    {
        QTest::addColumn<int>("status"); // 0: the server never answers
        QTest::addColumn<BackendState>("state");
        QTest::addColumn<QString>("tooltip");
        QTest::addColumn<QRgb>("colour");
        QTest::newRow("200") << 200 << BackendState::running << "Backend: Running" << QRgb(0xFF548235);
        QTest::newRow("404") << 404 << BackendState::stopped << "Backend: Stopped - start available"
                             << QRgb(0xFFF44336);
        QTest::newRow("503") << 503 << BackendState::issue << "Backend: Issue - restart recommended"
                             << QRgb(0xFFFF9800);
        QTest::newRow("silent") << 0 << BackendState::stopped << "Backend: Stopped - start available"
                                << QRgb(0xFFF44336);
    }
    void healthReply()
    {
        QFETCH(int, status);
        QFETCH(BackendState, state);
        QFETCH(QString, tooltip);
        QFETCH(QRgb, colour);
        if (status == 0)
            m_server->setSilent(kHealthPath);
        else
            m_server->setReply(kHealthPath, {status, "{}"});
        // Signed in: the session's headers must still stay at home.
        ApiConstants::prodDBHeaders().insert(QStringLiteral("Cookie"), QStringLiteral("session=secret"));
        ApiConstants::prodDBHeaders().insert(QStringLiteral("storeID"), QStringLiteral("S1"));

        BackendStatusIndicator *badge = newBadge();
        // Attached after the badge was shown and its check begun. This is early enough because the
        // reply can only be handled once the event loop runs, which happens inside wait().
        QSignalSpy checked(badge, &BackendStatusIndicator::statusChecked);
        // In the silent row the signal can only come from the check giving up by itself, so its
        // time limit has to stay below these 3000 ms.
        QVERIFY(checked.wait(3000));
        QCOMPARE(badge->backendState(), state);
        QCOMPARE(badge->toolTip(), tooltip);
        QCOMPARE(BackendStatusIndicator::colorFor(state).rgba(), colour);
        // The badge is 36 pixels wide, so x = 18 is its middle column, and y = 6 is near the top.
        // The comparison is exact, so that point has to be painted in the plain state colour, not
        // on a blended edge.
        QCOMPARE(badge->grab().toImage().pixel(18, 6), colour);

        // One request, from the show; the regular interval is far too long to add another. This
        // check also guards constFirst() below, which must not be called on an empty list.
        QCOMPARE(m_server->countFor(kHealthPath), 1);
        const RecordedRequest &request = m_server->requests().constFirst();
        QCOMPARE(request.method, QByteArray("GET"));
        QVERIFY(request.header("Cookie").isEmpty());
        QVERIFY(request.header("storeID").isEmpty());
    }

    void eachCheckReplacesTheState()
    {
        m_server->setReply(kHealthPath, {200, "{}"});
        BackendStatusIndicator *badge = newBadge();
        // The first check has to be over before the reply is changed, or it could pick up the 500
        // meant for the second.
        QTRY_COMPARE(badge->backendState(), BackendState::running);
        m_server->setReply(kHealthPath, {500, "{}"});
        // Runs the event loop until the coroutine has ended, so the state can be compared at once
        // without polling.
        waitForTask(badge->_checkStatus());
        QCOMPARE(badge->backendState(), BackendState::issue);
        m_server.reset(); // nothing listens any more
        waitForTask(badge->_checkStatus());
        QCOMPARE(badge->backendState(), BackendState::stopped);
    }

    void timerRunsWhileShown()
    {
        BackendStatusIndicator *badge = newBadge();
        QVERIFY(badge->healthCheckTimer());
        QVERIFY(badge->healthCheckTimer()->isActive());
        // 1800000 ms is 30 minutes, the interval in force after the timings were reset in init().
        QCOMPARE(badge->healthCheckTimer()->interval(), 1800000);
        delete badge;

        TopBarTimings quick;
        quick.backendStatusInterval = 50ms;
        TopBarTimings::setForTesting(quick);
        badge = newBadge();
        // The deleted badge can account for one request at most and showing the new one for
        // another, so a third has to come from the 50 ms timer.
        QTRY_VERIFY(m_server->countFor(kHealthPath) >= 3);
        badge->hide();
        QVERIFY(!badge->healthCheckTimer()->isActive());
        QTest::qWait(100); // a request already sent may still be counted
        const int afterHide = m_server->countFor(kHealthPath);
        // 300 ms spans six intervals of 50 ms, so a timer still running would raise the count.
        QTest::qWait(300);
        QCOMPARE(m_server->countFor(kHealthPath), afterHide);
        // Shown again: a check at once, and the timer runs again.
        badge->show();
        QVERIFY(badge->healthCheckTimer()->isActive());
        QTRY_VERIFY(m_server->countFor(kHealthPath) > afterHide);
    }

    void badgeGoneBeforeTheAnswer()
    {
        m_server->setReply(kHealthPath, {503, "{}"});
        BackendStatusIndicator *other = newBadge(false);
        BackendStatusIndicator *badge = newBadge(false);
        QSignalSpy checked(other, &BackendStatusIndicator::statusChecked);
        // A QCoro task starts running when called, so the check is already under way and suspended
        // when the badge is deleted. Its continuation then has to notice that the badge is gone
        // before touching it.
        QCoro::Task<void> check = badge->_checkStatus();
        delete badge;
        waitForTask(std::move(check)); // ends, and throws nothing
        QCOMPARE(m_server->countFor(kHealthPath), 1);
        // Badges keep their own states.
        QCOMPARE(other->backendState(), BackendState::unknown);
        QCOMPARE(checked.count(), 0);
    }

    void dialogTextFollowsTheState_data()
    {
        QTest::addColumn<BackendState>("state");
        QTest::addColumn<QString>("message");
        QTest::newRow("running") << BackendState::running << "Backend is running";
        QTest::newRow("issue") << BackendState::issue << "Backend appears to have an issue. You can restart it.";
        QTest::newRow("stopped") << BackendState::stopped << "Backend is stopped. You can start it now.";
        QTest::newRow("unknown") << BackendState::unknown << "Backend is stopped. You can start it now.";
    }
    void dialogTextFollowsTheState()
    {
        QFETCH(BackendState, state);
        QFETCH(QString, message);
        BackendStatusIndicator *badge = newBadge(false);
        // Set before showing. The request count of 0 at the end proves that a badge with a fixed
        // state sends no check when shown, which would otherwise replace the state under test.
        badge->showFixedState(state);
        badge->show();
        QTest::mouseClick(badge, Qt::LeftButton);
        BackendActionsDialog *dialog = openDialog<BackendActionsDialog>(m_fixture->window());
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("Backend Service"));
        QCOMPARE(dialog->message(), message);
        for (FocusableButton *b : {dialog->closeButton(), dialog->restartButton(), dialog->pingButton()})
            QVERIFY(b->isEnabled());
        QCOMPARE(dialog->closeButton()->text(), QStringLiteral("Close"));
        QCOMPARE(dialog->restartButton()->text(), QStringLiteral("Restart"));
        QCOMPARE(dialog->pingButton()->text(), QStringLiteral("Ping"));
        QVERIFY(dialog->closeButton()->x() < dialog->restartButton()->x());
        QVERIFY(dialog->restartButton()->x() < dialog->pingButton()->x());
        // Close closes, and nothing else happens.
        FlashBarLog flashes;
        QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
        QTRY_VERIFY(!openDialog<BackendActionsDialog>(m_fixture->window()));
        // Leaves time for a late message or request to arrive; checking at once could miss it.
        QTest::qWait(50);
        QVERIFY(flashes.texts.isEmpty());
        QCOMPARE(m_server->countFor(kHealthPath), 0);
    }

    void escapeClosesWithNothingDone()
    {
        BackendStatusIndicator *badge = newBadge();
        // Waits for the request caused by showing the badge, so that the same count of 1 at the
        // end means Escape added none.
        QTRY_COMPARE(m_server->countFor(kHealthPath), 1);
        FlashBarLog flashes;
        BackendActionsDialog *dialog = openActions(badge);
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->closeButton()->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!openDialog<BackendActionsDialog>(m_fixture->window()));
        QTest::qWait(50);
        QVERIFY(flashes.texts.isEmpty());
        QCOMPARE(m_server->countFor(kHealthPath), 1);
    }

    void pingFromTheKeyboard_data()
    {
        QTest::addColumn<bool>("serviceUp");
        QTest::newRow("service up") << true;
        QTest::newRow("service down") << false;
    }
    void pingFromTheKeyboard()
    {
        QFETCH(bool, serviceUp);
        m_server->setReply(kHealthPath, {200, "{}"});
        BackendStatusIndicator *badge = newBadge();
        // The badge has to be running first, so that in the "service down" row its change to
        // stopped can only come from the ping.
        QTRY_COMPARE(badge->backendState(), BackendState::running);
        if (!serviceUp)
            m_server.reset();
        FlashBarLog flashes;
        BackendActionsDialog *dialog = openActions(badge);
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->closeButton()->hasFocus());
        // Focus starts on Close, so two Tabs lead past Restart to Ping.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(dialog->pingButton()->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // The same success message is expected in both rows: it reports that the check was made,
        // not what it found.
        QTRY_COMPARE(flashes.texts, QStringList{QStringLiteral("Backend pinged")});
        QCOMPARE(flashes.kinds, QList<FlashBar::Kind>{FlashBar::Kind::Success});
        QVERIFY(!openDialog<BackendActionsDialog>(m_fixture->window()));
        // The message comes after the check, which has already changed the badge.
        QCOMPARE(badge->backendState(), serviceUp ? BackendState::running : BackendState::stopped);
        // One request from showing the badge and one from the ping. The other row has no server
        // left to ask for a count.
        if (serviceUp)
            QCOMPARE(m_server->countFor(kHealthPath), 2);
    }

    void pingAfterTheBadgeWent()
    {
        BackendStatusIndicator *badge = newBadge();
        QTRY_COMPARE(m_server->countFor(kHealthPath), 1);
        BackendActionsDialog *dialog = openActions(badge);
        QVERIFY(dialog);
        // The dialog outlives its badge. Ping still shows its message, but the request count stays
        // at 1 because no badge is left to check.
        delete badge;
        FlashBarLog flashes;
        QTest::mouseClick(dialog->pingButton(), Qt::LeftButton);
        QTRY_COMPARE(flashes.texts, QStringList{QStringLiteral("Backend pinged")});
        QCOMPARE(m_server->countFor(kHealthPath), 1);
    }

    void restartWithoutTheProgram()
    {
        m_server->setReply(kHealthPath, {200, "{}"});
        BackendStatusIndicator *badge = newBadge();
        QTRY_COMPARE(m_server->countFor(kHealthPath), 1);
        FlashBarLog flashes;
        BackendActionsDialog *dialog = openActions(badge);
        QVERIFY(dialog);
        QTest::mouseClick(dialog->restartButton(), Qt::LeftButton);
        QTRY_COMPARE(flashes.texts.size(), 2);
        QCOMPARE(flashes.texts, (QStringList{QStringLiteral("Attempting to start/restart backend..."),
                                             QStringLiteral("Backend action failed: Executable not found")}));
        QCOMPARE(flashes.kinds, (QList<FlashBar::Kind>{FlashBar::Kind::Success, FlashBar::Kind::Warning}));
        // After the pause, a health check follows all the same.
        QCOMPARE(m_server->countFor(kHealthPath), 1);
        QTRY_COMPARE(m_server->countFor(kHealthPath), 2);
        QTRY_COMPARE(badge->backendState(), BackendState::running);
        // The health check that follows the failed restart changes the badge only and adds no
        // third message.
        QCOMPARE(flashes.texts.size(), 2);
    }

    void restartBringsTheServiceBack()
    {
        // A copy of the stand-in, started as the app starts it: no
        // arguments, its settings from the environment.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString exe = dir.filePath(QStringLiteral("brivana_backend_server"));
        QVERIFY(QFile::copy(QStringLiteral(BRIVANA_BACKEND_PATH), exe));
        // Links in the temporary path are resolved once, and the same string then serves to start,
        // find and kill the process. As the copy lies in this test's own directory, killAll() does
        // not match a backend running from elsewhere.
        const QString path = QFileInfo(exe).canonicalFilePath();
        const quint16 port = freePort();
        QVERIFY(port != 0);
        qputenv("BRIVANA_BACKEND_EXECUTABLE", path.toUtf8());
        qputenv("BRIVANA_BACKEND_HOST", "127.0.0.1");
        qputenv("BRIVANA_BACKEND_PORT", QByteArray::number(port));
        qputenv("BRIVANA_BACKEND_DB", dir.filePath(QStringLiteral("backend.sqlite3")).toUtf8());
        qputenv("BRIVANA_BACKEND_SEED_DIR", BRIVANA_SEED_DIR);
        // Declared after dir, so it runs first on leaving: the process is killed before its
        // directory is removed. It also runs when a failed check returns early. The executable
        // variable is missing from the list because cleanup() unsets it.
        auto unset = qScopeGuard([&] {
            killAll(path);
            for (const char *name : {"BRIVANA_BACKEND_HOST", "BRIVANA_BACKEND_PORT", "BRIVANA_BACKEND_DB",
                                     "BRIVANA_BACKEND_SEED_DIR"})
                qunsetenv(name);
        });
        ApiConstants::setBaseUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port));
        // A real process needs time to start and answer, so the short waits from init() are
        // replaced.
        BackendStatusIndicator::setWaitsForTesting(4000ms, 2000ms);

        BackendStatusIndicator *badge = newBadge();
        // Nothing listens on the chosen port yet, so the first check is refused. This confirms the
        // starting point before the restart.
        QTRY_COMPARE(badge->backendState(), BackendState::stopped);
        FlashBarLog flashes;
        waitForTask(badge->_performRestart());
        QCOMPARE(flashes.texts, (QStringList{QStringLiteral("Attempting to start/restart backend..."),
                                             QStringLiteral("Backend restarted successfully")}));
        QCOMPARE(flashes.kinds, (QList<FlashBar::Kind>{FlashBar::Kind::Success, FlashBar::Kind::Success}));
        // The restart task can end before the badge has been checked again, so the state is
        // polled, with 10 seconds instead of Qt's default 5.
        QTRY_COMPARE_WITH_TIMEOUT(badge->backendState(), BackendState::running, 10000);
        // Exactly one process: a restart that launched the program twice would fail here.
        QCOMPARE(runningAt(path).size(), 1);
        // The backend names its pid file after the database path, with ".pid" added.
        QTRY_VERIFY(QFile::exists(dir.filePath(QStringLiteral("backend.sqlite3.pid"))));
    }
};

// Supplies main() with an application object. The .moc include after it is needed because a
// Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(TestBackendStatusIndicator)
#include "test_backend_status_indicator.moc"
