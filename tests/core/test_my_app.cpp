/*
 * Drives the main window through start-up and its ways of closing, against a fake platform and a
 * local HTTP server. A test first sets what the fakes will report, then calls start(), triggers a
 * close and waits until the fake window counts it. The outcome is read from three sides: the
 * fakes, the preferences store and the log. QtTest calls init() and cleanup() around each test and
 * each data row, so window, fakes and server are new every time.
 */
#include "support/log_lines.h"
#include "core/controllers/top_bar_controller.h"
#include "core/logging/logger.h"
#include "core/navigation/navigator.h"
#include "core/navigation/screen_factory.h"
#include "core/network/api_constants.h"
#include "root/app_entry.h"
#include "root/app_states.h"
#include "root/my_app.h"
#include "core/session/session_providers.h"
#include "core/session/session_utils.h"
#include "core/utils/preferences.h"
#include "support/app_fixture.h"
#include "support/fake_platform_services.h"
#include "support/scripted_server.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>


class TestMyApp : public QObject {
    Q_OBJECT
private:
    // One folder serves the whole run, as QtTest uses a single object of this class; init() passes
    // it to resetGlobals() before each test.
    QTemporaryDir m_dir;
    FakePlatform m_platform;
    // A test may reset this early to turn its address into a dead one; cleanup() then finds it
    // empty, which is harmless.
    std::unique_ptr<ScriptedServer> m_server;
    // Deleted by cleanup(). It stays null when start() was not called, and deleting null does
    // nothing.
    MyApp *m_app = nullptr;

    // Called by the tests rather than by init(), so that a test can change the fakes or the base
    // URL before the app reads them.
    void start()
    {
        m_app = brivanaAppMain();
        QVERIFY(m_app);
        QVERIFY(QTest::qWaitForWindowExposed(m_app));
    }
    // The question does not have to be on screen when close() returns, so this runs the event loop
    // in 10 ms steps for up to 5 s until it is visible. After a timeout the result can be null,
    // which is why the callers check it first.
    QDialog *openConfirmation()
    {
        m_app->close(); // the close button
        QDeadlineTimer deadline(5000);
        while (!deadline.hasExpired() && !(m_app->closeConfirmationDialog() && m_app->closeConfirmationDialog()->isVisible()))
            QTest::qWait(10);
        return m_app->closeConfirmationDialog();
    }

private Q_SLOTS:
    void init()
    {
        AppFixture::resetGlobals(m_dir.path());
        m_platform = FakePlatform::install();
        m_server = std::make_unique<ScriptedServer>();
        // Each test has its own server, so the address must be set again each time, and before
        // start() builds the app.
        ApiConstants::setBaseUrl(m_server->baseUrl());
        // Logout succeeds by default; tests of a failing or hanging logout silence this path or
        // replace the server.
        m_server->setReply(QStringLiteral("/logoutSession/"), {200, "{}"});
        // Keep the first page still; start-up itself is tested elsewhere.
        ScreenFactory::registerScreen(QStringLiteral("SplashScreenView"),
                                      [](const QVariantList &) { return new QLabel(QStringLiteral("splash")); });
    }
    void cleanup()
    {
        // The window goes before the server, so nothing it still has running loses its peer first.
        delete m_app;
        m_app = nullptr;
        m_server.reset();
    }

    void windowGeometryFromPrimaryDisplay()
    {
        // Set before start(), because the window is sized while the app starts. The expected size
        // is the full width and 95 percent of the height: 1080 * 0.95 = 1026.
        m_platform.screen->geometry = QRect(0, 0, 1920, 1080);
        start();
        QCOMPARE(m_platform.window->appliedSize, QSize(1920, 1026));
        QVERIFY(m_platform.window->preventClose());
        QCOMPARE(m_app->windowTitle(), QStringLiteral("Brivana"));
        QVERIFY(logContains(QStringLiteral("STARTUP    | Starting Brivana...")));
    }

    void secondInstanceMountsNothing()
    {
        m_platform.singleInstance->first = false;
        // The refused start returns null and m_app is not assigned, so cleanup() has nothing to
        // delete.
        QVERIFY(!brivanaAppMain());
        QVERIFY(logContains(QStringLiteral("App is already running")));
        QVERIFY(m_platform.window->appliedSize.isEmpty());
    }

    void topBarStateNotCreatedOnSplash()
    {
        start();
        // start() has already waited for the window to be exposed with the splash page, so a
        // controller made while mounting would exist by now.
        QVERIFY(!AppStates::exists<TopBarController>());
    }

    // The log tells the two ways out apart: the button answers false, while Escape gives no answer
    // and is logged as null. Both must end in the same place, with the window open.
    void cancelKeepsWindowOpen_data()
    {
        QTest::addColumn<bool>("viaEscape");
        QTest::addColumn<QString>("logged");
        QTest::newRow("Cancel") << false << "Dialog result: false";
        QTest::newRow("dismissed") << true << "Dialog result: null";
    }
    void cancelKeepsWindowOpen()
    {
        QFETCH(bool, viaEscape);
        QFETCH(QString, logged);
        start();
        QDialog *dialog = openConfirmation();
        QVERIFY(dialog);
        // Created before the key or click, so that a signal sent while the answer is handled is
        // counted too.
        QSignalSpy finished(m_app, &MyApp::closeFlowFinished);
        if (viaEscape)
            QTest::keyClick(dialog, Qt::Key_Escape);
        else
            QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("cancelClose")), Qt::LeftButton);
        // The checks below are about things that must not happen; they mean something only once
        // the flow has ended.
        QTRY_COMPARE(finished.count(), 1);
        QVERIFY(m_app->isVisible());
        QCOMPARE(m_platform.window->closed, 0);
        QVERIFY(logContains(logged));
        QVERIFY(logContains(QStringLiteral("User cancelled close, keeping app open")));
        QCOMPARE(m_server->countFor(QStringLiteral("/logoutSession/")), 0);
    }

    void closeAppLogsOutAndCloses()
    {
        start();
        // Gives the logout a cookie to clear, which is checked at the end.
        Preferences::store().setValue(QStringLiteral("cookie"), QStringLiteral("C"));
        QDialog *dialog = openConfirmation();
        QVERIFY(dialog);
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("confirmClose")), Qt::LeftButton);
        QTRY_VERIFY(m_app->closingOverlay());
        QTRY_COMPARE(m_platform.window->closed, 1);
        QVERIFY(!m_app->isVisible());
        QCOMPARE(m_server->countFor(QStringLiteral("/logoutSession/")), 1);
        QVERIFY(!Preferences::store().contains(QStringLiteral("cookie")));
        // The buffer reached the file when the window closed.
        QVERIFY(!logContains(QStringLiteral("Cleanup done, closing app.")));
        QFile log(Logger::currentFile());
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.readAll().contains("Cleanup done, closing app."));
    }

    void unreachableServerStillCloses()
    {
        // The address is kept before the server goes. Nothing listens on that port afterwards, so
        // the logout request fails instead of waiting.
        const QString dead = m_server->baseUrl();
        m_server.reset();
        ApiConstants::setBaseUrl(dead);
        start();
        Preferences::store().setValue(QStringLiteral("cookie"), QStringLiteral("C"));
        QDialog *dialog = openConfirmation();
        QVERIFY(dialog);
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("confirmClose")), Qt::LeftButton);
        // The window must close even without a logout, within the bounded wait plus 2 s of slack
        // for a slow machine.
        QTRY_COMPARE_WITH_TIMEOUT(m_platform.window->closed, 1, static_cast<int>(SessionUtils::kBoundedLogoutWait.count()) + 2000);
        QVERIFY(Preferences::store().contains(QStringLiteral("cookie"))); // a failed logout clears nothing
    }

    void hangingServerClosesWithinBound()
    {
        // A server that accepts the connection and never answers.
        QTcpServer silent;
        // The system picks a free port, so it can be read only after listen().
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        ApiConstants::setBaseUrl(QStringLiteral("http://127.0.0.1:%1/").arg(silent.serverPort()));
        start();
        QDialog *dialog = openConfirmation();
        QVERIFY(dialog);
        // Started before the click, so the measured time covers the whole flow from the user's
        // answer to the closed window.
        QElapsedTimer timer;
        timer.start();
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("confirmClose")), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(m_platform.window->closed, 1, static_cast<int>(SessionUtils::kBoundedLogoutWait.count()) + 3000);
        QVERIFY(timer.elapsed() < static_cast<int>(SessionUtils::kBoundedLogoutWait.count()) + 3000);
        // The test takes no connection from the queue, so one that arrived is still pending here.
        QVERIFY(silent.hasPendingConnections()); // the logout was on its way
    }
    // The host's answer to SIGINT/SIGTERM: the close button's flow without the question.
    void closeWithoutConfirmationLogsOutAndCloses()
    {
        start();
        Preferences::store().setValue(QStringLiteral("cookie"), QStringLiteral("C"));
        QSignalSpy finished(m_app, &MyApp::closeFlowFinished);
        m_app->closeWithoutConfirmation();
        // No event loop runs between the call and these three checks: the closing state and the
        // overlay must be there when closeWithoutConfirmation() returns.
        QVERIFY(m_app->isClosing());
        QVERIFY(m_app->closingOverlay() && m_app->closingOverlay()->isVisible());
        QVERIFY(!m_app->closeConfirmationDialog());
        QTRY_COMPARE(m_platform.window->closed, 1);
        QCOMPARE(finished.count(), 1);
        QVERIFY(!m_app->isVisible());
        QCOMPARE(m_server->countFor(QStringLiteral("/logoutSession/")), 1);
        QVERIFY(!Preferences::store().contains(QStringLiteral("cookie")));
        QFile log(Logger::currentFile());
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray written = log.readAll();
        QVERIFY(written.contains("Close requested without confirmation, closing app..."));
        QVERIFY(written.contains("Cleanup done, closing app."));
    }

    void closeWithoutConfirmationOverridesOpenQuestion()
    {
        start();
        // The call below may delete the dialog as well as hide it; the QPointer then turns null
        // instead of dangling, and the test accepts either.
        QPointer<QDialog> dialog = openConfirmation();
        QVERIFY(dialog);
        QSignalSpy finished(m_app, &MyApp::closeFlowFinished);
        m_app->closeWithoutConfirmation();
        QVERIFY(!dialog || !dialog->isVisible());
        QTRY_COMPARE(m_platform.window->closed, 1);
        // The overridden question must not end the flow a second time with an answer of its own.
        QCOMPARE(finished.count(), 1);
        QCOMPARE(m_server->countFor(QStringLiteral("/logoutSession/")), 1);
        QVERIFY(!logContains(QStringLiteral("User cancelled close, keeping app open")));
    }

    void closeWithoutConfirmationOnceWhileClosing()
    {
        // An unanswered logout keeps the close flow running long enough for the repeated requests
        // below to land in the middle of it.
        m_server->setSilent(QStringLiteral("/logoutSession/"));
        // Shortens the wait to 300 ms, so the silent server does not hold up the test for the full
        // bound.
        SessionUtils::setBoundedLogoutWaitForTesting(std::chrono::milliseconds(300));
        start();
        m_app->closeWithoutConfirmation();
        // Waits until the first logout has reached the server; only then is the app surely in the
        // middle of closing.
        QTRY_COMPARE(m_server->countFor(QStringLiteral("/logoutSession/")), 1);
        m_app->closeWithoutConfirmation();
        m_app->close(); // nor does the close button ask while closing
        QVERIFY(!m_app->closeConfirmationDialog());
        QTRY_COMPARE(m_platform.window->closed, 1);
        // Still one request: neither the second call nor the close button started another logout.
        QCOMPARE(m_server->countFor(QStringLiteral("/logoutSession/")), 1);
    }
};

// Widgets need a QApplication, which this macro creates.
QTEST_MAIN(TestMyApp)
#include "test_my_app.moc"
