/*
 * Tests that MyApp can close without asking: it shows the overlay, logs out on the server, clears
 * the stored cookie and closes the platform window once. Before each test the globals are reset
 * and a fake platform and a scripted server are installed, and start() then brings up the real
 * application window against them. The tests cover a plain close, a close while the question is
 * open, and repeated calls during a running close.
 */
#include "core/logging/logger.h"
#include "core/navigation/screen_factory.h"
#include "core/network/api_constants.h"
#include "core/session/session_utils.h"
#include "core/utils/preferences.h"
#include "root/app_entry.h"
#include "root/my_app.h"
#include "support/app_fixture.h"
#include "support/fake_platform_services.h"
#include "support/log_lines.h"
#include "support/scripted_server.h"

#include <QDialog>
#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

// The entry point the host calls on SIGINT/SIGTERM: the close flow of the
// close button, minus the question.
class TestCloseWithoutConfirmation : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    FakePlatform m_platform;
    std::unique_ptr<ScriptedServer> m_server;
    MyApp *m_app = nullptr;

    void start()
    {
        m_app = brivanaAppMain();
        QVERIFY(m_app);
        QVERIFY(QTest::qWaitForWindowExposed(m_app));
        // The stored cookie gives the close flow something to clear, and the first test checks
        // that it is gone.
        Preferences::store().setValue(QStringLiteral("cookie"), QStringLiteral("C"));
    }

private Q_SLOTS:
    void init()
    {
        AppFixture::resetGlobals(m_dir.path());
        m_platform = FakePlatform::install();
        m_server = std::make_unique<ScriptedServer>();
        // The server is new for each test, so its address has to be set before the app starts.
        ApiConstants::setBaseUrl(m_server->baseUrl());
        m_server->setReply(QStringLiteral("/logoutSession/"), {200, "{}"});
        ScreenFactory::registerScreen(QStringLiteral("SplashScreenView"),
                                      [](const QVariantList &) { return new QLabel(QStringLiteral("splash")); });
    }
    void cleanup()
    {
        // The app goes before the server it talks to. Deleting a null pointer is harmless if
        // start() was not reached.
        delete m_app;
        m_app = nullptr;
        m_server.reset();
    }

    void closesWithOverlayLogoutAndLog()
    {
        start();
        QSignalSpy finished(m_app, &MyApp::closeFlowFinished);
        m_app->closeWithoutConfirmation();
        // These checks come straight after the call with no event loop in between, so the closing
        // state and the overlay must be set up before closeWithoutConfirmation() returns.
        QVERIFY(m_app->isClosing());
        QVERIFY(m_app->closingOverlay() && m_app->closingOverlay()->isVisible());
        QVERIFY(!m_app->closeConfirmationDialog());
        // The window is closed later, from the event loop, so this polls where the checks above do
        // not.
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

    void openConfirmationGivesWay()
    {
        start();
        m_app->close(); // the close button asks first
        QTRY_VERIFY(m_app->closeConfirmationDialog() && m_app->closeConfirmationDialog()->isVisible());
        // The close flow may hide the dialog or delete it. The guarded pointer lets the check
        // below accept both.
        QPointer<QDialog> dialog = m_app->closeConfirmationDialog();
        QSignalSpy finished(m_app, &MyApp::closeFlowFinished);
        m_app->closeWithoutConfirmation();
        QVERIFY(!dialog || !dialog->isVisible());
        QTRY_COMPARE(m_platform.window->closed, 1);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(m_server->countFor(QStringLiteral("/logoutSession/")), 1);
        // Dismissing the dialog must not be taken for the user's own cancel, which would keep the
        // app open.
        QVERIFY(!logContains(QStringLiteral("User cancelled close, keeping app open")));
    }

    void secondCallWhileClosingDoesNothing()
    {
        // With no answer to the logout the flow stays in its closing state long enough for the
        // repeated calls. The 300 ms limit then lets it finish.
        m_server->setSilent(QStringLiteral("/logoutSession/"));
        SessionUtils::setBoundedLogoutWaitForTesting(std::chrono::milliseconds(300));
        start();
        m_app->closeWithoutConfirmation();
        // Waiting for the request puts the second call in the middle of the flow and not before
        // it.
        QTRY_COMPARE(m_server->countFor(QStringLiteral("/logoutSession/")), 1);
        m_app->closeWithoutConfirmation();
        m_app->close(); // nor does the close button while closing
        QVERIFY(!m_app->closeConfirmationDialog());
        QTRY_COMPARE(m_platform.window->closed, 1);
        QCOMPARE(m_server->countFor(QStringLiteral("/logoutSession/")), 1);
    }
};

// Qt Test calls init() before and cleanup() after each test slot.
QTEST_MAIN(TestCloseWithoutConfirmation)
#include "test_close_without_confirmation.moc"
