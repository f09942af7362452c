/*
 * Drives start-up and sign-in through the application's own screens against a backend process, and
 * checks the screen reached, the session, the request headers, the preferences and the logs. The
 * backend starts once for the run, while init() builds a fresh fixture for each test and points
 * ApiConstants at the backend. A typical test opens the sign-in screen, types into it and presses
 * the button. The rest happens later on the event loop, so a test first polls with the QTRY macros
 * for the final screen or text and only then reads the session, which is kept in static members.
 * ConsoleCapture and logFilesText() gather output for the last test, which searches it for
 * secrets.
 */
#include "core/navigation/navigator.h"
#include "core/navigation/screen_factory.h"
#include "core/network/api_constants.h"
#include "core/network/custom_http_client.h"
#include "root/app_states.h"
#include "core/logging/logger.h"
#include "core/session/secrets.h"
#include "core/session/session_context.h"
#include "core/session/session_providers.h"
#include "core/session/session_utils.h"
#include "core/session/store_details.h"
#include "core/session/store_settings.h"
#include "core/utils/preferences.h"
#include "core/views/flash_bar.h"
#include "shortcuts/services/shortcut_manager.h"
#include "startup/controllers/splash_screen_controller.h"
#include "startup/views/phone_number_screen.h"
#include "startup/views/splash_screen_view.h"
#include "support/app_fixture.h"
#include "support/backend_process.h"
#include "support/log_lines.h"
#include "support/scripted_server.h"
#include "widgets/dialogs/overlay_dialog.h"
#include "widgets/frame/backend_status_indicator.h"
#include "startup/services/login_services.h"

#include <QCheckBox>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

namespace {
// Everything the process writes to its console while it lives, read back as text.
class ConsoleCapture {
public:
    // Points descriptors 1 and 2 at the file and gathers Qt's messages in s_messages until
    // restore() undoes both. Redirecting the descriptors and not just the stdio streams also
    // catches output written straight to them.
    explicit ConsoleCapture(const QString &path) : m_path(path)
    {
        // Text buffered before the capture belongs to the old console; without the flush it would
        // come out later, into the file.
        std::fflush(stdout);
        std::fflush(stderr);
        // The duplicates keep the old targets reachable, because dup2() closes descriptors 1 and 2
        // before it reuses them.
        m_out = ::dup(1);
        m_err = ::dup(2);
        // Both descriptors are made from this one, so they share a write position and stdout and
        // stderr do not overwrite each other. O_TRUNC drops what an earlier capture left under the
        // same path.
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        ::close(fd);
        // The list outlives a single capture, so lines from an earlier one are dropped before the
        // new handler can append.
        s_messages.clear();
        // This handler does not pass messages on to the previous one, so Qt's messages land in the
        // list and not in the file. That is why text() has to join the two.
        m_previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &text) {
            s_messages << text;
        });
    }
    // Also runs when a failed check returns from the test early, so the console does not stay
    // redirected for the tests after it.
    ~ConsoleCapture() { restore(); }
    // Ends the capture for good: output after this call goes to the console again. The file's text
    // comes first and Qt's messages after it, whatever their order in time, so the result suits
    // searching but not checks of sequence.
    QString text()
    {
        // Comes before the read, because it flushes the last buffered output into the file.
        restore();
        QFile file(m_path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()) + s_messages.join(QLatin1Char('\n'));
    }

private:
    void restore()
    {
        // A negative m_out marks a capture already undone, so the destructor's call after text()
        // does nothing.
        if (m_out < 0)
            return;
        // Has to happen while descriptors 1 and 2 still lead to the file; after the switch the
        // remaining text would go to the console and be missing from text().
        std::fflush(stdout);
        std::fflush(stderr);
        ::dup2(m_out, 1);
        ::dup2(m_err, 2);
        ::close(m_out);
        ::close(m_err);
        m_out = m_err = -1;
        qInstallMessageHandler(m_previous);
    }
    QString m_path;
    // Duplicates of the original descriptors, owned by this object and closed in restore(); -1
    // means that nothing is redirected.
    int m_out = -1;
    int m_err = -1;
    QtMessageHandler m_previous = nullptr;
    // Static because a Qt message handler is a plain function pointer and its lambda can capture
    // nothing. Two captures at once would mix their lines here.
    static inline QStringList s_messages;
};

// Joins the files below the log folder, subfolders included, with the lines the logger holds in
// memory. A line found in both places appears twice, which makes no difference to a contains()
// search.
QString logFilesText()
{
    Logger::flush();
    QString all;
    QDirIterator it(Logger::logFolder(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly))
            all += QString::fromUtf8(file.readAll());
    }
    return all + Logger::bufferedLines().join(QLatin1Char('\n'));
}

// Gives an empty string when there is no page or the page has no "screenClass" property, so it can
// be polled while screens change.
QString currentScreen(Navigator *nav)
{
    return nav->currentPage() ? nav->currentPage()->property("screenClass").toString() : QString();
}
} // namespace

// Start-up and sign-in against the stand-in backend with its demo data.
class TestSignIn : public QObject {
    Q_OBJECT
private:
    BackendProcess m_backend;
    // Rebuilt in init() and dropped in cleanup(), which Qt Test also calls after a failed test.
    std::unique_ptr<AppFixture> m_fixture;

    // Replaces the whole stack, and returns null if the page that ends up current is of another
    // class. The page can be replaced during a test, so a test that needs the sign-in screen again
    // fetches the current page anew.
    PhoneNumberScreen *openSignIn()
    {
        m_fixture->navigator()->replaceAll(ScreenFactory::create(QStringLiteral("PhoneNumberScreen"), {false, QString()}));
        return qobject_cast<PhoneNumberScreen *>(m_fixture->navigator()->currentPage());
    }
    // Returns right after the click, before the reply is in, so callers have to poll for the
    // outcome. keyClicks() adds to what a field already holds; the fields are therefore expected
    // to be empty, and the test with a prefilled form presses the button itself.
    void signIn(PhoneNumberScreen *screen, const QString &phone, const QString &password, bool remember = false)
    {
        QTest::keyClicks(screen->phoneField(), phone);
        QTest::keyClicks(screen->passwordField(), password);
        screen->rememberBox()->setChecked(remember);
        QTest::mouseClick(screen->loginButton(), Qt::LeftButton);
    }

private Q_SLOTS:
    // When this check fails, Qt Test runs none of the test functions, so a backend that does not
    // start shows up as one failure.
    void initTestCase() { QVERIFY(m_backend.start()); }
    void init()
    {
        // The shortcut manager is reached through static calls and does not belong to the fixture.
        // A template left from the test before could satisfy the wait on isInitialized() too
        // early.
        ShortcutManager::resetForTesting();
        m_fixture = std::make_unique<AppFixture>();
        // Set anew for each test, because silentServerGivesUpAndKeepsTheForm() points the base URL
        // at a server of its own.
        ApiConstants::setBaseUrl(m_backend.baseUrl());
    }
    void cleanup() { m_fixture.reset(); }

    void splashHandsOverToSignIn()
    {
        // Saved with the country code, while the form is expected to show only the ten digits
        // after "+91".
        Preferences::store().setValue(QStringLiteral("phoneNumber"), QStringLiteral("+919876543210"));
        m_fixture->navigator()->push(ScreenFactory::create(QStringLiteral("SplashScreenView"), {false, QString(), QString()}));
        QTRY_COMPARE(currentScreen(m_fixture->navigator()), QStringLiteral("PhoneNumberScreen"));
        // The status text grows line by line, so its first lines and the later one about the user
        // can both be checked after the splash screen has gone.
        const QString status = AppStates::get<SplashScreenController>()->model.statusText;
        QVERIFY(status.startsWith(QStringLiteral("Checking connectivity to the backend server...\nStarting...")));
        QVERIFY(status.contains(QStringLiteral("Retrieved user data for phone number +919876543210")));
        auto *screen = qobject_cast<PhoneNumberScreen *>(m_fixture->navigator()->currentPage());
        QCOMPARE(screen->phoneField()->text(), QStringLiteral("9876543210"));
        // A depth of 1 shows that the splash screen was replaced and does not lie beneath the
        // sign-in screen.
        QCOMPARE(m_fixture->navigator()->depth(), 1);
    }

    // Before anyone signs in, the corner badge already tells whether the service answers.
    void signInScreenShowsTheBackendBadge()
    {
        PhoneNumberScreen *screen = openSignIn();
        QVERIFY(screen);
        m_fixture->window()->resize(1000, 700);
        // Visibility and position of the badge mean something only once the window is shown and
        // laid out.
        QVERIFY(QTest::qWaitForWindowExposed(m_fixture->window()));
        BackendStatusIndicator *badge = screen->backendStatus();
        QVERIFY(badge && badge->isVisible());
        QTRY_COMPARE(badge->backendState(), BackendState::running);
        const QRect box(badge->mapTo(screen, QPoint(0, 0)), badge->size());
        QCOMPARE(box.top(), 10);
        // QRect::right() is the last column inside the box, hence the 1. On a screen 1000 wide the
        // last column is 999, so a box that ends at column 989 leaves a margin of 10.
        QCOMPARE(screen->width() - 1 - box.right(), 10);
    }

    void signInReachesTheFirstWorkingScreen()
    {
        PhoneNumberScreen *screen = openSignIn();
        QVERIFY(!SessionUtils::isSignedIn());
        // The session listeners already see the flag set when they hear of the sign-in.
        std::optional<bool> signedInWhenNotified;
        QObject::connect(AppStates::get<SessionProvider>(), &ChangeNotifier::changed, m_fixture->window(),
                         [&signedInWhenNotified] {
                             // Only the first notification is recorded; a later one cannot hide
                             // that the flag was still unset at the first.
                             if (!signedInWhenNotified)
                                 signedInWhenNotified = SessionUtils::isSignedIn();
                         });
        signIn(screen, QStringLiteral("9876543210"), QStringLiteral("demo@123"));
        // Waits for any other screen, not for SalesView, so that a wrong destination is named by
        // the comparison that follows and does not just run into the timeout.
        QTRY_VERIFY_WITH_TIMEOUT(currentScreen(m_fixture->navigator()) != QLatin1String("PhoneNumberScreen"), 10000);
        QCOMPARE(currentScreen(m_fixture->navigator()), QStringLiteral("SalesView")); // the owner may sell
        QCOMPARE(SessionContext::currentStoreID, QStringLiteral("STR-0001"));
        QCOMPARE(SessionContext::currentMigrationStatus, QStringLiteral("completed"));
        QCOMPARE(ApiConstants::prodDBHeaders().value(QStringLiteral("storeID")), QStringLiteral("STR-0001"));
        QVERIFY(ApiConstants::prodDBHeaders().contains(QStringLiteral("cookie")));
        QVERIFY(!StoreSettings::storeName.isEmpty());
        QVERIFY(UIComponentEntitlementController::getUIControlForRole(QStringLiteral("sales")));
        // The store list holds the signed-in store, then the owner's other store of the business.
        const QList<EntityStore> stores = AppStates::get<SplashScreenController>()->userData.entityStores;
        QCOMPARE(stores.size(), 2);
        QCOMPARE(stores.first().storeID, QStringLiteral("STR-0001"));
        QCOMPARE(stores.last().storeID, QStringLiteral("STR-0002"));
        QCOMPARE(Preferences::store().value(QStringLiteral("phoneNumber")).toString(), QStringLiteral("+919876543210"));
        QVERIFY(!Preferences::store().contains(QStringLiteral("password"))); // not ticked
        QVERIFY(SessionUtils::isSignedIn());
        // An empty optional would mean that no listener was told, and false that the news came
        // before the flag was set. Both fail here.
        QCOMPARE(signedInWhenNotified, std::optional<bool>(true));
    }

    void wrongPasswordIsRefused()
    {
        PhoneNumberScreen *screen = openSignIn();
        signIn(screen, QStringLiteral("9876543210"), QStringLiteral("wrong"));
        // The label passes through a progress text, so neither a non-empty label nor an enabled
        // button is enough alone. The three conditions together wait for the final message.
        QTRY_VERIFY(screen->loginButton()->isEnabled() && !screen->statusLabel()->text().isEmpty()
                    && screen->statusLabel()->text() != QLatin1String("Logging in..."));
        QCOMPARE(screen->statusLabel()->text(), QStringLiteral("Invalid phone number or password."));
        QCOMPARE(currentScreen(m_fixture->navigator()), QStringLiteral("PhoneNumberScreen"));
        // A refusal must leave no trace of a store in the session.
        QVERIFY(SessionContext::currentStoreID.isEmpty());
    }

    void silentServerGivesUpAndKeepsTheForm()
    {
        // A server that takes the sign-in and never answers.
        ScriptedServer silent;
        silent.setSilent(QStringLiteral("/loginUserBrivanaWebVersion/"));
        ApiConstants::setBaseUrl(silent.baseUrl());
        // Has to be in place before the button is pressed. The poll below allows 5 seconds for a
        // limit of 300 ms, which leaves room for a slow machine.
        LoginServices::setSignInTimeoutForTesting(std::chrono::milliseconds(300));
        PhoneNumberScreen *screen = openSignIn();
        signIn(screen, QStringLiteral("9876543210"), QStringLiteral("demo@123"));
        QTRY_COMPARE_WITH_TIMEOUT(screen->statusLabel()->text(), LoginServices::noAnswerMessage(), 5000);
        QVERIFY(screen->loginButton()->isEnabled());
        QCOMPARE(screen->phoneField()->text(), QStringLiteral("9876543210"));
        QCOMPARE(screen->passwordField()->text(), QStringLiteral("demo@123"));
        QCOMPARE(currentScreen(m_fixture->navigator()), QStringLiteral("PhoneNumberScreen"));
        // Exactly one request: running out of time must not make the client post the sign-in
        // again.
        QCOMPARE(silent.countFor(QStringLiteral("/loginUserBrivanaWebVersion/")), 1);
    }

    void refusedSessionEndsInTheSignInScreen()
    {
        PhoneNumberScreen *screen = openSignIn();
        signIn(screen, QStringLiteral("9876543210"), QStringLiteral("demo@123"));
        // The sign-in has to be complete before the cookie is exchanged, or its reply could put
        // the valid cookie back.
        QTRY_COMPARE_WITH_TIMEOUT(currentScreen(m_fixture->navigator()), QStringLiteral("SalesView"), 10000);
        // The server no longer knows this session.
        ApiConstants::prodDBHeaders().insert(QStringLiteral("cookie"), QStringLiteral("sessionid=forged"));
        // The reply itself is not looked at. What matters is that the refusal makes the client
        // drop the session and return to the sign-in screen.
        QCoro::waitFor(CustomHttpClient::get(ApiConstants::URL() + QStringLiteral("getStoreDetails/"),
                                             m_fixture->navigator()->currentPage()));
        QTRY_COMPARE_WITH_TIMEOUT(currentScreen(m_fixture->navigator()), QStringLiteral("PhoneNumberScreen"), 10000);
        QVERIFY(!ApiConstants::prodDBHeaders().contains(QStringLiteral("cookie")));
        QVERIFY(!ApiConstants::prodDBHeaders().contains(QStringLiteral("userID")));
        QVERIFY(!SessionUtils::isSignedIn());
        auto *signIn = qobject_cast<PhoneNumberScreen *>(m_fixture->navigator()->currentPage());
        QVERIFY(signIn);
        // The dialog may come later than the screen, so the pointer is tested on each poll before
        // it is used.
        QTRY_VERIFY(signIn->messageDialog() && signIn->messageDialog()->isVisible());
        QVERIFY(!signIn->messageDialog()->windowTitle().isEmpty());
        // Lets the forced logout end inside this test; otherwise it would run on while the fixture
        // is taken down.
        QTRY_VERIFY(!SessionUtils::forcedLogoutRunning());
    }

    // Each store names its shortcut template; sign-in loads it without waiting for it.
    void signInLoadsTheStoresShortcutTemplate_data()
    {
        // The rows differ in both template name and key combination. A fixed default could not
        // pass both, and the combination shows that the template's content was loaded and not just
        // its name.
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("storeID");
        QTest::addColumn<QString>("templateName");
        QTest::addColumn<QString>("openSales");
        QTest::newRow("demo store") << "9876543210" << "STR-0001" << "default" << "Alt+S";
        QTest::newRow("second business") << "9123456780" << "STR-0101" << "function_keys" << "Ctrl+F1";
    }
    void signInLoadsTheStoresShortcutTemplate()
    {
        QFETCH(QString, phone);
        QFETCH(QString, storeID);
        QFETCH(QString, templateName);
        QFETCH(QString, openSales);
        PhoneNumberScreen *screen = openSignIn();
        signIn(screen, phone, QStringLiteral("demo@123"));
        QTRY_VERIFY_WITH_TIMEOUT(currentScreen(m_fixture->navigator()) != QLatin1String("PhoneNumberScreen"), 10000);
        // The screen changes without waiting for the template, so the template needs a wait of its
        // own.
        QTRY_VERIFY_WITH_TIMEOUT(ShortcutManager::isInitialized(), 10000);
        QCOMPARE(SessionContext::currentStoreID, storeID);
        QCOMPARE(StoreSettings::shortcutType, templateName);
        QVERIFY(ShortcutManager::currentTemplate());
        QCOMPARE(ShortcutManager::currentTemplate()->templateName, templateName);
        QCOMPARE(ShortcutManager::currentTemplateName(), templateName);
        const auto openSalesBinding =
            ShortcutManager::getShortcutForAction(QStringLiteral("global_navigation"), QStringLiteral("open_sales"));
        QVERIFY(openSalesBinding);
        QCOMPARE(openSalesBinding->keyCombination, openSales);
        QVERIFY(logContains(QStringLiteral("SHORTCUT_MANAGER: Initializing with template: ") + templateName));
        // Not awaited: the sign-in asked for the entity before the template's reply was read.
        const QStringList lines = Logger::bufferedLines();
        // Finds the index of the first line that contains the text, or -1. The cast makes both
        // return statements yield the same type, which the lambda's deduced return type requires.
        const auto firstWith = [&lines](const QString &text) {
            for (qsizetype i = 0; i < lines.size(); ++i)
                if (lines.at(i).contains(text))
                    return i;
            return qsizetype(-1);
        };
        const qsizetype controls = firstWith(QStringLiteral("POST | ") + m_backend.baseUrl() + "getEntityList/");
        const qsizetype loaded = firstWith(QStringLiteral("SHORTCUT_SERVICE: Successfully loaded template: ") + templateName);
        // Checked before the order, because a missing line gives -1: controls at -1 and loaded at
        // 12 would otherwise pass as the right order.
        QVERIFY(controls >= 0 && loaded >= 0);
        QVERIFY2(controls < loaded, qPrintable(lines.join('\n')));
    }

    // The entity of the store fills the session; the demo store has finished its migration.
    void signInFillsTheEntity()
    {
        PhoneNumberScreen *screen = openSignIn();
        signIn(screen, QStringLiteral("9876543210"), QStringLiteral("demo@123"));
        QTRY_COMPARE_WITH_TIMEOUT(currentScreen(m_fixture->navigator()), QStringLiteral("SalesView"), 10000);
        QCOMPARE(SessionContext::entityCIN, QStringLiteral("AAB-4821"));
        QCOMPARE(SessionContext::entityName, QStringLiteral("Trivana Healthcare LLP"));
        QCOMPARE(SessionContext::entityType, QStringLiteral("Partnership"));
        QCOMPARE(SessionContext::currentMigrationStatus, QStringLiteral("completed"));
        // Two empty strings would also be equal, so the header is first checked to hold something.
        QVERIFY(!ApiConstants::prodDBHeaders().value(QStringLiteral("posID")).isEmpty());
        QCOMPARE(ApiConstants::prodDBHeaders().value(QStringLiteral("posID")), SessionContext::currentPosID);
    }

    // A remembered password still opens after a logout: the key is not kept with the preferences.
    void aRememberedPasswordSurvivesLogout()
    {
        PhoneNumberScreen *screen = openSignIn();
        signIn(screen, QStringLiteral("9876543210"), QStringLiteral("demo@123"), true);
        QTRY_COMPARE_WITH_TIMEOUT(currentScreen(m_fixture->navigator()), QStringLiteral("SalesView"), 10000);
        QVERIFY(Preferences::store().contains(QStringLiteral("password")));
        // Logged out as from the settings page: the server ends the session and the
        // start-up shows the sign-in screen.
        QCoro::waitFor(SessionUtils::sessionTimeout(m_fixture->navigator()->currentPage(), QStringLiteral("Logged out")));
        QVERIFY(!SessionUtils::isSignedIn());
        QVERIFY(Preferences::store().contains(QStringLiteral("password")));
        // The logout's own start-up settles first: two start-ups in flight would each replace
        // the other's sign-in screen, and with it the sign-in pressed on it.
        QTRY_COMPARE(currentScreen(m_fixture->navigator()), QStringLiteral("PhoneNumberScreen"));

        // The next start reads the preferences and fills the form.
        AppStates::get<SplashScreenController>()->userData = UserData{};
        // Goes through the splash screen with the controller's user data just cleared, so the
        // values in the form can only come from the preferences.
        m_fixture->navigator()->replaceAll(
            ScreenFactory::create(QStringLiteral("SplashScreenView"), {false, QString(), QString()}));
        QTRY_COMPARE(currentScreen(m_fixture->navigator()), QStringLiteral("PhoneNumberScreen"));
        // Fetched again, since the earlier pointer belongs to a screen that has been replaced.
        screen = qobject_cast<PhoneNumberScreen *>(m_fixture->navigator()->currentPage());
        QCOMPARE(screen->phoneField()->text(), QStringLiteral("9876543210"));
        QCOMPARE(screen->passwordField()->text(), QStringLiteral("demo@123"));
        QVERIFY(screen->rememberBox()->isChecked());
        // And it signs in as typed.
        QTest::mouseClick(screen->loginButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(currentScreen(m_fixture->navigator()), QStringLiteral("SalesView"), 10000);
    }

    // Neither the password, plain or encrypted, nor the cookie nor the reply reach the log or the console.
    void nothingSecretInTheLog()
    {
        QVERIFY(Logger::init());
        const QString password = QStringLiteral("demo@123");
        QString text;
        {
            // Kept in a block of its own, so the console is restored before the checks, also when
            // the wait inside fails and returns.
            ConsoleCapture console(m_fixture->scratch() + QStringLiteral("/console.txt"));
            PhoneNumberScreen *screen = openSignIn();
            // The box is ticked so that an encrypted password exists in the preferences and can be
            // searched for.
            signIn(screen, QStringLiteral("9876543210"), password, true);
            QTRY_COMPARE_WITH_TIMEOUT(currentScreen(m_fixture->navigator()), QStringLiteral("SalesView"), 10000);
            text = console.text();
        }
        QVERIFY(text.contains(QStringLiteral("WEB LOGIN: entityID=ENT-0001 storeID=STR-0001"))); // the capture works
        const QString logs = logFilesText();
        // Proves that the log was really read and covers the sign-in; without it, the absence of
        // secrets would say nothing.
        QVERIFY(logs.contains(QStringLiteral("loginUserBrivanaWebVersion/")));
        const QString encrypted = Preferences::store().value(QStringLiteral("password")).toString();
        const QString cookie = Preferences::store().value(QStringLiteral("cookie")).toString();
        // contains() is true for an empty string in any text, so an empty secret would make the
        // loop below fail for the wrong reason.
        QVERIFY(!encrypted.isEmpty());
        QVERIFY(!cookie.isEmpty());
        // Takes everything after the first "=": "sessionid=abc" gives "abc". The token is then
        // found even where it is written without the cookie's name.
        const QString token = cookie.section(QLatin1Char('='), 1);
        QVERIFY(token.size() >= 16);
        // The last entry is the message text of a successful reply; finding it would mean that the
        // body had been written out.
        for (const QString &secret : {password, encrypted, cookie, token, QStringLiteral("Login successful")}) {
            QVERIFY2(!logs.contains(secret), qPrintable(secret));
            QVERIFY2(!text.contains(secret), qPrintable(secret));
        }
    }
};

QTEST_MAIN(TestSignIn)
#include "test_sign_in.moc"
