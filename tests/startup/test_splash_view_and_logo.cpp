/*
 * Checks what the splash screen draws and shows while startup waits for its configuration, and how
 * the store bill logo service treats good, bad and failed replies. Each test gets a new app
 * fixture and a new scripted server, and the base URL is pointed at that server so requests land
 * there. A test scripts the server first, then starts the view or the service, and reads the
 * outcome from the widgets, SessionContext, the log and the server's request count.
 */
#include "core/navigation/navigator.h"
#include "core/navigation/screen_factory.h"
#include "core/network/api_constants.h"
#include "core/session/session_context.h"
#include "root/app_states.h"
#include "startup/controllers/splash_screen_controller.h"
#include "startup/services/startup_content_services.h"
#include "startup/views/splash_screen_view.h"
#include "support/app_fixture.h"
#include "support/log_lines.h"
#include "support/scripted_server.h"
#include "support/wait_for.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTextEdit>
#include <QUrlQuery>
#include <QtTest>

// The splash screen's face, and the store bill logo service.
class TestSplashViewAndLogo : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<AppFixture> m_fixture;
    std::unique_ptr<ScriptedServer> m_server;
    const QString kLogoPath = QStringLiteral("/getDocumentFromGCPStorage/");

private Q_SLOTS:
    void initTestCase()
    {
        // A bare widget answers for this screen name, so navigating to it needs no real screen.
        // One registration serves the whole run.
        ScreenFactory::registerScreen(QStringLiteral("PhoneNumberScreen"), [](const QVariantList &) { return new QWidget; });
    }
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        m_server = std::make_unique<ScriptedServer>();
        // Has to follow the server's creation: the address comes from the server just made, and
        // one left from the previous test would lead to a destroyed server.
        ApiConstants::setBaseUrl(m_server->baseUrl());
        SessionContext::currentStoreID = QStringLiteral("S1");
    }
    void cleanup()
    {
        m_fixture.reset();
        // Some tests end the server themselves; resetting an empty unique_ptr does nothing.
        m_server.reset();
    }

    void splashShowsIconVersionAndStatusBox()
    {
        // Held on the splash: the configuration fetch does not answer.
        m_server->setSilent(QStringLiteral("/getBrivanaConfig/"));
        // The spy is attached before the view goes up, so a signal sent early in startup is still
        // counted.
        QSignalSpy finished(AppStates::get<SplashScreenController>(), &SplashScreenController::startupFinished);
        auto *view = new SplashScreenView(false, QString(), QString());
        m_fixture->navigator()->replaceAll(view);
        QTRY_VERIFY(view->statusText().contains(QStringLiteral("Fetching configurations...")));

        const QPixmap icon = view->icon();
        QVERIFY(!icon.isNull());
        QCOMPARE(icon.deviceIndependentSize(), QSizeF(200, 200));
        // Drawn, not an empty square: the centre and the face are painted.
        const QImage image = icon.toImage();
        // At a pixel ratio of 1 the image is 200 by 200, so the samples are (100, 100), (50, 25)
        // and (25, 100). The last check needs two different colours, which a square of one flat
        // colour would fail.
        QVERIFY(qAlpha(image.pixel(image.width() / 2, image.height() / 2)) > 0);
        QVERIFY(qAlpha(image.pixel(image.width() / 4, image.height() / 8)) > 0);
        QVERIFY(image.pixelColor(image.width() / 2, image.height() / 2) != image.pixelColor(image.width() / 8, image.height() / 2));

        bool versionShown = false;
        for (const QLabel *label : view->findChildren<QLabel *>())
            versionShown = versionShown || label->text() == QLatin1String("v17.5.0");
        QVERIFY(versionShown);
        auto *box = view->findChild<QTextEdit *>(QStringLiteral("splashStatus"));
        QVERIFY(box);
        QCOMPARE(box->size(), QSize(400, 300));
        QVERIFY(box->isReadOnly());
        // The box follows the controller line by line.
        AppStates::get<SplashScreenController>()->appendMessage(QStringLiteral("one more line"));
        // The leading newline proves the message was added below the earlier text and did not
        // replace it.
        QVERIFY(view->statusText().endsWith(QStringLiteral("\none more line")));
        m_server.reset(); // ends the held fetches
        QTRY_COMPARE(finished.count(), 1);
    }

    void logoLoadedOnSuccess()
    {
        m_server->setReply(kLogoPath, {200, R"({"status": "success", "content": "iVBORw0KGgo="})"});
        waitForTask(StartupContentServices::getBrivanaStoreBillLogoService(m_fixture->pushPage()));
        QCOMPARE(SessionContext::storeLogoImage, QStringLiteral("iVBORw0KGgo="));
        QVERIFY(logContains(QStringLiteral("Store logo image loaded successfully")));
        QCOMPARE(m_server->countFor(kLogoPath), 1);
        // The body is form encoded, so QUrlQuery can split it into its fields.
        const QUrlQuery form(QString::fromUtf8(m_server->requests().last().body));
        QCOMPARE(form.queryItemValue(QStringLiteral("file_name")), QStringLiteral("bill_logo.png"));
        QCOMPARE(form.queryItemValue(QStringLiteral("bucket")), QStringLiteral("brivana_store_documents"));
        QCOMPARE(form.queryItemValue(QStringLiteral("folder_path")), QStringLiteral("S1"));
    }

    void logoKeptOtherwise_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("logged");
        QTest::newRow("status not success") << 200 << QByteArray(R"({"status": "error", "message": "no logo"})")
                                            << QStringLiteral("Failed to load store logo image: ");
        QTest::newRow("not JSON") << 200 << QByteArray("oops") << QStringLiteral("Failed to load store logo image: ");
        // An empty "logged" column means the opposite check: no "Failed to load" line may appear
        // for these statuses.
        QTest::newRow("not found") << 500 << QByteArray(R"({"status": "error"})") << QString();
        QTest::newRow("other status") << 404 << QByteArray(R"({"error": "Image not found"})") << QString();
    }
    void logoKeptOtherwise()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, logged);
        // Starting once empty and once with a logo shows that a bad reply neither writes a value
        // nor clears the old one.
        for (const QString &before : {QString(), QStringLiteral("previous-logo")}) {
            SessionContext::storeLogoImage = before;
            // Without this, a line logged in the first pass would satisfy the check in the second.
            Logger::resetForTesting();
            m_server->setReply(kLogoPath, {status, body});
            waitForTask(StartupContentServices::getBrivanaStoreBillLogoService(m_fixture->pushPage()));
            QCOMPARE(SessionContext::storeLogoImage, before);
            QVERIFY(!logContains(QStringLiteral("Store logo image loaded successfully")));
            if (!logged.isEmpty())
                QVERIFY(logContains(logged));
            else
                QVERIFY(!logContains(QStringLiteral("Failed to load store logo image")));
        }
    }

    void logoTransportErrorIsOnlyLogged()
    {
        SessionContext::storeLogoImage = QStringLiteral("previous-logo");
        // The address is copied while the server still exists, then set again, so the request goes
        // to a port where the connection fails.
        const QString url = m_server->baseUrl();
        m_server.reset(); // nobody listens any more
        ApiConstants::setBaseUrl(url);
        waitForTask(StartupContentServices::getBrivanaStoreBillLogoService(m_fixture->pushPage()));
        QCOMPARE(SessionContext::storeLogoImage, QStringLiteral("previous-logo"));
        QVERIFY(logContains(QStringLiteral("Error in loading logo image: ")));
    }

    void noRequestForAScreenThatIsGone()
    {
        m_server->setReply(kLogoPath, {200, R"({"status": "success", "content": "abc"})"});
        // The scripted reply would succeed, so a count of zero shows that the null page alone
        // stops the request.
        waitForTask(StartupContentServices::getBrivanaStoreBillLogoService(nullptr));
        QCOMPARE(m_server->countFor(kLogoPath), 0);
        QVERIFY(SessionContext::storeLogoImage.isEmpty());
    }
};

QTEST_MAIN(TestSplashViewAndLogo)
#include "test_splash_view_and_logo.moc"
