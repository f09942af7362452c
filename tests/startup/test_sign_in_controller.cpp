/*
 * Runs the sign-in controller without its form against a scripted server, and checks the requests
 * it posts, the preferences and session values it writes and the messages it shows. init() scripts
 * four replies that together make a successful sign-in, and a test usually overrides one of them
 * to bend a single step. The signIn() helper fills the controller's model and waits for the
 * coroutine to end, so most tests can read the results directly. The tests about a closed screen
 * and a second press start the coroutine themselves, because they have to act while it is
 * suspended. The controller, session, headers and preferences are shared state, and cleanup()
 * waits for a forced logout before taking down server and fixture.
 */
#include "core/logging/logger.h"
#include "core/navigation/navigator.h"
#include "core/network/api_constants.h"
#include "core/session/pos_terminal_state.h"
#include "core/session/secrets.h"
#include "core/session/session_context.h"
#include "core/session/session_utils.h"
#include "core/session/store_details.h"
#include "core/session/store_settings.h"
#include "core/session/user_data.h"
#include "core/utils/preferences.h"
#include "core/views/flash_bar.h"
#include "core/state/shared_states.h"
#include "root/app_states.h"
#include "sales/model/sales_model.h"
#include "shortcuts/services/shortcut_manager.h"
#include "startup/controllers/login_view_controller.h"
#include "startup/services/login_services.h"
#include "support/app_fixture.h"
#include "support/log_lines.h"
#include "support/scripted_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>
#include <QtTest>

namespace {
const QString kLogin = QStringLiteral("/loginUserBrivanaWebVersion/");
const QString kStores = QStringLiteral("/getStoreList/");
const QString kEntities = QStringLiteral("/getEntityList/");
const QString kControls = QStringLiteral("/getUIComponentsControls/");
// General text for a sign-in that breaks off on unusable data or a refused later request.
// failures() uses it as a switch too: wherever it is expected, a "WEB LOGIN error: " line must be
// in the log.
const QString kFailed = QStringLiteral("An error occurred. Please try again.");

// Labels the body as JSON whatever it holds. The rows with an HTML page are sent this way too, so
// it is the parsing and not the content type that has to catch them.
ScriptedReply json(const QByteArray &body, int status = 200)
{
    return {status, body, "application/json"};
}

// A complete reply, with terminal, machine ID and cookie. The text "posID": in it is also the
// place where theTerminalsCompactCounterComesWithTheSignIn() inserts its key, so it has to keep
// this exact spelling.
const QByteArray kGoodLogin = R"({"message":"Login successful","userID":"USR-1","entityID":"ENT-1","storeID":"STR-1",
    "posID":"POS-7","uuid":"UUID-FROM-SERVER","cookie":"sessionid=abc123secret"})";
// Has no "migrationStatus", which counts as "completed"; the default replies therefore lead past
// the migration screens.
const QByteArray kStore = R"([{"storeID":"STR-1","entityID":"ENT-1","storeName":"Asha Medicals","totalStoresCount":2,
    "shortcutType":"default","termsAndConditions":["No returns without the bill."]}])";
const QByteArray kEntity = R"([{"entityID":"ENT-1","CIN":"U24230KA2020PTC1","entityName":"Asha Health LLP",
    "entityType":"Partnership","city":"Bengaluru"}])";
const QByteArray kControlsReply = R"({"role_control":{"sales":1}})";
} // namespace

// The sign-in controller against a scripted server: what it posts, writes and shows.
class TestSignInController : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<AppFixture> m_fixture;
    std::unique_ptr<ScriptedServer> m_server;
    // Turns null by itself when the page is deleted, so it can be compared with the current page
    // after a sign-in has replaced it.
    QPointer<QWidget> m_page;
    // The controller gets the address of this member and writes to it while it runs, so it has to
    // outlive the coroutine; a local variable of signIn() would not do for tests that look at it
    // afterwards.
    UserData m_user;

    LoginViewController *controller() { return AppStates::get<LoginViewController>(); }

    // Runs a whole sign-in and returns when it has ended, with the event loop turning meanwhile.
    // The status, session and preferences are then final, but work the sign-in does not wait for,
    // such as loading the shortcut template, may still be going on.
    void signIn(const QString &phone, const QString &password, bool remember)
    {
        // A successful sign-in replaces the page it started from.
        if (m_fixture->navigator()->currentPage() != m_page)
            m_page = m_fixture->pushPage(QStringLiteral("signIn"));
        LoginViewController *c = controller();
        // The controller is shared between sign-ins, so text and flags of the one before are
        // cleared before the model is filled.
        c->resetModel();
        c->model.phone = phone;
        c->model.password = password;
        c->model.rememberPassword = remember;
        QCoro::waitFor(c->submitToLoginWeb(m_page, &m_user));
    }
    QString status() { return controller()->model.statusText; }
    // Gives an empty string when no bar is shown or the bar is of another kind. Comparing the
    // result with a message therefore checks the kind as well.
    QString warning()
    {
        FlashBar *bar = FlashBar::current(m_fixture->window());
        return bar && bar->kind() == FlashBar::Kind::Warning ? bar->text() : QString();
    }
    QStringList preferenceKeys() { return Preferences::store().allKeys(); }

private Q_SLOTS:
    void init()
    {
        ShortcutManager::resetForTesting();
        m_fixture = std::make_unique<AppFixture>();
        m_server = std::make_unique<ScriptedServer>();
        ApiConstants::setBaseUrl(m_server->baseUrl());
        // These four replies are the defaults; a later setReply() for the same path changes one
        // step and leaves the others working.
        m_server->setReply(kLogin, json(kGoodLogin));
        m_server->setReply(kStores, json(kStore));
        m_server->setReply(kEntities, json(kEntity));
        m_server->setReply(kControls, json(kControlsReply));
        m_page = m_fixture->pushPage(QStringLiteral("signIn"));
        m_user = UserData{};
    }
    void cleanup()
    {
        // A refused role map ends the session; let that finish inside its own test.
        QTRY_VERIFY_WITH_TIMEOUT(!SessionUtils::forcedLogoutRunning(), 10000);
        m_server.reset();
        m_fixture.reset();
    }

    // The number has to be exactly ten ASCII digits. Nothing is trimmed or converted, and which
    // digits they are does not matter, as the row of zeros shows.
    void phoneCheck_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("ten digits") << "9876543210" << true;
        QTest::newRow("ten zeros") << "0000000000" << true;
        QTest::newRow("nine digits") << "987654321" << false;
        QTest::newRow("eleven digits") << "98765432100" << false;
        QTest::newRow("with +91") << "+919876543210" << false;
        QTest::newRow("space inside") << "98765 43210" << false;
        QTest::newRow("trailing space") << "9876543210 " << false;
        QTest::newRow("letter") << "987654321a" << false;
        // Ten characters that QChar::isDigit() accepts as digits, so a check built on that
        // function would let this row through.
        QTest::newRow("Devanagari digits") << QString::fromUtf8("९८७६५४३२१०") << false;
        QTest::newRow("empty") << "" << false;
    }
    void phoneCheck()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(LoginViewController::validatePhoneNumber(text), valid);
    }

    // An invalid form posts nothing and changes nothing.
    void anInvalidPhoneSendsNothing()
    {
        signIn(QStringLiteral("987654321"), QStringLiteral("demo@123"), true);
        // Counts requests to any path, so it also rules out one that would come before the sign-in
        // itself.
        QCOMPARE(m_server->requests().size(), 0);
        QVERIFY(status().isEmpty());
        QVERIFY(!controller()->model.busy);
        // The box is ticked here, yet neither the number nor the choice to remember is saved.
        QVERIFY(preferenceKeys().isEmpty());
    }

    // Each row spoils one reply, so the path column also tells at which step the sign-in breaks
    // off. The last column shows how far the saving had got by then: nothing, the phone number,
    // everything but the cookie, or all six keys.
    void failures_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("written"); // preference keys afterwards
        const QStringList none;
        // In alphabetical order, because failures() sorts the keys it finds before comparing.
        const QStringList all{"cookie", "password", "phoneNumber", "savePassword", "storeIDs", "userID"};
        // The server's own error text is shown to the user as it is.
        QTest::newRow("reply with error") << kLogin << QByteArray(R"({"error":"Invalid phone number or password."})")
                                          << 401 << "Invalid phone number or password." << none;
        // A null error has no text to show, so a fixed message takes its place, even though the
        // status is 200.
        QTest::newRow("error null") << kLogin << QByteArray(R"({"error":null})") << 200 << "Login failed" << none;
        QTest::newRow("reply not JSON") << kLogin << QByteArray("<html>oops</html>") << 200 << "Error Occured" << none;
        QTest::newRow("server error page") << kLogin << QByteArray("<html>oops</html>") << 500 << "Error Occured"
                                           << none;
        // Missing store and entity IDs are noticed before the first preference is written, unlike
        // a missing user ID in the rows further down.
        QTest::newRow("no store ID") << kLogin << QByteArray(R"({"userID":"USR-1","entityID":"ENT-1"})") << 200
                                     << "No store linked to this account." << none;
        QTest::newRow("no entity ID") << kLogin << QByteArray(R"({"userID":"USR-1","storeID":"STR-1","entityID":null})")
                                      << 200 << "No store linked to this account." << none;
        // "phoneNumber" comes first and stays; the rest follow the user ID.
        QTest::newRow("user ID missing") << kLogin << QByteArray(R"({"entityID":"ENT-1","storeID":"STR-1"})") << 200
                                         << kFailed << QStringList{"phoneNumber"};
        QTest::newRow("user ID a number") << kLogin << QByteArray(R"({"userID":7,"entityID":"ENT-1","storeID":"STR-1"})")
                                          << 200 << kFailed << QStringList{"phoneNumber"};
        // "cookie" comes last: everything before it is written.
        QTest::newRow("cookie not text")
            << kLogin << QByteArray(R"({"userID":"USR-1","entityID":"ENT-1","storeID":"STR-1","cookie":5})") << 200
            << kFailed << QStringList{"password", "phoneNumber", "savePassword", "storeIDs", "userID"};
        // From here on the login reply is the good one, so its six keys are already saved and stay
        // there although a later step fails.
        QTest::newRow("empty store list") << kStores << QByteArray("[]") << 200 << kFailed << all;
        QTest::newRow("store list refused") << kStores << QByteArray(R"({"error":"x"})") << 500 << kFailed << all;
        // A number sent as text is refused and not converted. The rows after it hold other fields
        // of the store to their types in the same way.
        QTest::newRow("count as text") << kStores << QByteArray(R"([{"storeName":"A","totalStoresCount":"3"}])") << 200
                                       << kFailed << all;
        QTest::newRow("terms as text") << kStores << QByteArray(R"([{"termsAndConditions":"No returns."}])") << 200
                                       << kFailed << all;
        QTest::newRow("flag as text") << kStores << QByteArray(R"([{"isRealTime":"true"}])") << 200 << kFailed << all;
        QTest::newRow("migration status a number") << kStores << QByteArray(R"([{"migrationStatus":3}])") << 200
                                                   << kFailed << all;
        QTest::newRow("empty entity list") << kEntities << QByteArray("[]") << 200 << kFailed << all;
        QTest::newRow("CIN a number") << kEntities << QByteArray(R"([{"CIN":5}])") << 200 << kFailed << all;
        // Breaks the last of the four requests; even this late, the user must not count as signed
        // in.
        QTest::newRow("role map refused") << kControls << QByteArray(R"({"error":"x"})") << 500 << kFailed << all;
    }
    void failures()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(int, code);
        QFETCH(QString, message);
        QFETCH(QStringList, written);
        // Takes the place of the default reply from init(); the other three paths keep theirs.
        m_server->setReply(path, json(body, code));
        signIn(QStringLiteral("9876543210"), QStringLiteral("demo@123"), true);
        QCOMPARE(status(), message);
        QVERIFY(!controller()->model.busy);
        QCOMPARE(warning(), message);
        QStringList keys = preferenceKeys();
        keys.sort();
        QCOMPARE(keys, written);
        QVERIFY(!SessionUtils::isSignedIn());
        // After a failure the user stays on the page the sign-in started from and can try again.
        QCOMPARE(m_fixture->navigator()->currentPage(), m_page);
        // Where nothing was saved, the session must be untouched as well. The other rows got
        // further and may have set the store already, so they are left out.
        if (written.isEmpty())
            QVERIFY(SessionContext::currentStoreID.isEmpty());
        if (message == kFailed)
            QVERIFY(logContains(QStringLiteral("WEB LOGIN error: ")));
    }

    void aSuccessFillsTheSession()
    {
        // A value of its own at the start, so that the comparison below shows the server's ID
        // really replaced it.
        SessionContext::machineUUID = QStringLiteral("UUID-AT-START");
        QStringList statuses;
        // The signal says only that something changed, so a text is recorded only when it differs
        // from the last one: A, A, B becomes A, B. The list then shows the steps and not the
        // number of notifications.
        connect(controller(), &ChangeNotifier::changed, this, [this, &statuses] {
            if (statuses.isEmpty() || statuses.last() != status())
                statuses << status();
        });
        signIn(QStringLiteral("9876543210"), QStringLiteral("demo@123"), false);
        QCOMPARE(statuses, (QStringList{"Logging in...", "Setting up session...", "Fetching store details...",
                                        "Fetching entity details...", "Fetching UI controls..."}));
        QVERIFY(!controller()->model.busy);
        QCOMPARE(SessionContext::currentEntityID, QStringLiteral("ENT-1"));
        QCOMPARE(SessionContext::currentStoreID, QStringLiteral("STR-1"));
        QCOMPARE(SessionContext::currentPosID, QStringLiteral("POS-7"));
        QCOMPARE(SessionContext::machineUUID, QStringLiteral("UUID-FROM-SERVER"));
        // The store's reply does not mention a migration, so this is the default value.
        QCOMPARE(SessionContext::currentMigrationStatus, QStringLiteral("completed"));
        QCOMPARE(SessionContext::entityCIN, QStringLiteral("U24230KA2020PTC1"));
        QCOMPARE(SessionContext::entityName, QStringLiteral("Asha Health LLP"));
        QCOMPARE(SessionContext::entityType, QStringLiteral("Partnership"));
        QCOMPARE(StoreSettings::storeName, QStringLiteral("Asha Medicals"));
        QCOMPARE(StoreSettings::totalStoresCount, 2);
        QCOMPARE(StoreDetails::termsAndCondtion, QStringList{QStringLiteral("No returns without the bill.")});
        const HeaderMap &headers = ApiConstants::prodDBHeaders();
        QCOMPARE(headers.value(QStringLiteral("userID")), QStringLiteral("USR-1"));
        QCOMPARE(headers.value(QStringLiteral("posID")), QStringLiteral("POS-7"));
        QCOMPARE(headers.value(QStringLiteral("uuid")), QStringLiteral("UUID-FROM-SERVER"));
        QCOMPARE(headers.value(QStringLiteral("storeID")), QStringLiteral("STR-1"));
        // The new cookie is used at once.
        QCOMPARE(headers.value(QStringLiteral("cookie")), QStringLiteral("sessionid=abc123secret"));
        QVERIFY(SessionUtils::isSignedIn());
        QVERIFY(m_fixture->navigator()->currentPage() != m_page);
        // The first working screen has replaced the sign-in page and is not stacked on it.
        QCOMPARE(m_fixture->navigator()->depth(), 1);
        QVERIFY(logContains(QStringLiteral("SHORTCUT_MANAGER: Initializing with template: default")));

        // The requests, in the order of the steps; the entity asked for as a list, not in the cloud.
        QStringList paths;
        // Leaves out other requests, such as those of the screen that opens afterwards, whose
        // place among these four is not fixed.
        for (const RecordedRequest &r : m_server->requests())
            if (QStringList{kLogin, kStores, kEntities, kControls}.contains(r.path))
                paths << r.path;
        // Only the first four are compared, so a screen that asks for one of these paths again
        // later does not disturb the check.
        QCOMPARE(paths.mid(0, 4), (QStringList{kLogin, kStores, kEntities, kControls}));
        for (const RecordedRequest &r : m_server->requests())
            if (r.path == kEntities)
                QCOMPARE(QJsonDocument::fromJson(r.body).object(),
                         (QJsonObject{{"entityList", QJsonArray{"ENT-1"}}, {"cloud", false}}));

        QSettings &prefs = Preferences::store();
        QCOMPARE(prefs.value(QStringLiteral("phoneNumber")).toString(), QStringLiteral("+919876543210"));
        QCOMPARE(prefs.value(QStringLiteral("userID")).toString(), QStringLiteral("USR-1"));
        QCOMPARE(prefs.value(QStringLiteral("savePassword")).toBool(), false);
        // The preference holds JSON as text. It is parsed before comparing, so spacing and the
        // order of the keys do not matter.
        QCOMPARE(QJsonDocument::fromJson(prefs.value(QStringLiteral("storeIDs")).toString().toUtf8()).array(),
                 (QJsonArray{QJsonObject{{"entityID", "ENT-1"}, {"storeID", "STR-1"}}}));
        QCOMPARE(prefs.value(QStringLiteral("cookie")).toString(), QStringLiteral("sessionid=abc123secret"));
        QVERIFY(!prefs.contains(QStringLiteral("password")));
        QCOMPARE(m_user.phoneNumber, QStringLiteral("+919876543210"));
        QCOMPARE(m_user.userID, QStringLiteral("USR-1"));
    }

    void numericIDsAreUsedAsDecimalText()
    {
        // Entity and store are numbers here, but the user ID stays text: a number there is a
        // failure, as the row "user ID a number" shows.
        m_server->setReply(kLogin, json(R"({"userID":"USR-1","entityID":42,"storeID":1007,"posID":"","uuid":""})"));
        signIn(QStringLiteral("9876543210"), QStringLiteral("demo@123"), false);
        // A success sets no text of its own, so the last progress message still standing means
        // that no step failed.
        QCOMPARE(status(), QStringLiteral("Fetching UI controls..."));
        QCOMPARE(SessionContext::currentEntityID, QStringLiteral("42"));
        QCOMPARE(SessionContext::currentStoreID, QStringLiteral("1007"));
        QCOMPARE(ApiConstants::prodDBHeaders().value(QStringLiteral("storeID")), QStringLiteral("1007"));
    }

    // An empty "uuid" keeps the machine's own and still sends it; an empty "posID" sets nothing.
    void anEmptyUuidKeepsTheMachinesOwn()
    {
        SessionContext::machineUUID = QStringLiteral("UUID-AT-START");
        m_server->setReply(kLogin, json(R"({"userID":"USR-1","entityID":"ENT-1","storeID":"STR-1","posID":"","uuid":""})"));
        signIn(QStringLiteral("9876543210"), QStringLiteral("demo@123"), false);
        QCOMPARE(SessionContext::machineUUID, QStringLiteral("UUID-AT-START"));
        // The fallback has to reach the header as well as the session, or the server would not
        // learn which machine is calling.
        QCOMPARE(ApiConstants::prodDBHeaders().value(QStringLiteral("uuid")), QStringLiteral("UUID-AT-START"));
        QVERIFY(!ApiConstants::prodDBHeaders().contains(QStringLiteral("posID")));
        QVERIFY(SessionContext::currentPosID.isEmpty());
        // The later requests carry the header.
        QCOMPARE(m_server->requests().last().header("uuid"), QByteArray("UUID-AT-START"));
    }

    // The terminal's ID and its header go together, and later requests send it.
    void theTerminalsHeaderFollowsItsID()
    {
        signIn(QStringLiteral("9876543210"), QStringLiteral("demo@123"), false);
        QCOMPARE(SessionContext::currentPosID, QStringLiteral("POS-7"));
        // The controls request is sent after the login reply, so it has to carry the terminal's ID
        // from that reply.
        for (const RecordedRequest &r : m_server->requests())
            if (r.path == kControls)
                QCOMPARE(r.header("posID"), QByteArray("POS-7"));
    }

    // The terminal's compact counter follows its record at each sign-in, also
    // when the session before had it the other way.
    void theTerminalsCompactCounterComesWithTheSignIn_data()
    {
        // In each row the value before is the opposite of the one expected, so a sign-in that left
        // the setting alone would fail. With no key in the reply the setting goes off and does not
        // keep its old value.
        QTest::addColumn<QByteArray>("allowSmallSales"); // the reply's value; empty: no key
        QTest::addColumn<bool>("before");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("switched on") << QByteArray("true") << false << true;
        QTest::newRow("switched off") << QByteArray("false") << true << false;
        QTest::newRow("not told") << QByteArray() << true << false;
    }
    void theTerminalsCompactCounterComesWithTheSignIn()
    {
        QFETCH(QByteArray, allowSmallSales);
        QFETCH(bool, before);
        QFETCH(bool, enabled);
        SharedStates::get<PosTerminalState>()->setAllowSmallSales(before);
        // Confirms that the sales model follows the terminal's state even before the sign-in, so
        // the same check at the end means something.
        QCOMPARE(SalesModel::session().smallSalesEnabled, before);
        // Works on a copy and puts the key in front of "posID": for the value true the reply then
        // reads "allowSmallSales":true,"posID":"POS-7". An empty value leaves the reply unchanged.
        QByteArray reply = kGoodLogin;
        if (!allowSmallSales.isEmpty())
            reply.replace("\"posID\":", "\"allowSmallSales\":" + allowSmallSales + ",\"posID\":");
        m_server->setReply(kLogin, json(reply));
        signIn(QStringLiteral("9876543210"), QStringLiteral("demo@123"), false);
        QCOMPARE(SharedStates::get<PosTerminalState>()->allowSmallSales(), enabled);
        QCOMPARE(SalesModel::session().smallSalesEnabled, enabled);
    }

    void anEmptyPasswordIsPostedAsItIs()
    {
        signIn(QStringLiteral("9876543210"), QString(), false);
        QCOMPARE(m_server->countFor(kLogin), 1);
        const QUrlQuery form(QString::fromUtf8(m_server->requests().first().body));
        // queryItemValue() gives an empty string both for an empty field and for a missing one;
        // only this check shows that the field was sent.
        QVERIFY(form.hasQueryItem(QStringLiteral("password")));
        QCOMPARE(form.queryItemValue(QStringLiteral("password")), QString());
    }

    // Absent, null and empty all count as "completed". Any other text is kept as it is, and the
    // sign-in still succeeds but may open a different screen.
    void migrationStatusComesFromTheStore_data()
    {
        QTest::addColumn<QByteArray>("store");
        QTest::addColumn<QString>("migration");
        QTest::newRow("absent") << QByteArray(R"([{"storeName":"A"}])") << "completed";
        QTest::newRow("null") << QByteArray(R"([{"migrationStatus":null}])") << "completed";
        QTest::newRow("empty") << QByteArray(R"([{"migrationStatus":""}])") << "completed";
        QTest::newRow("completed") << QByteArray(R"([{"migrationStatus":"completed"}])") << "completed";
        QTest::newRow("in the middle") << QByteArray(R"([{"migrationStatus":"migrationNewStoreOption"}])")
                                       << "migrationNewStoreOption";
    }
    void migrationStatusComesFromTheStore()
    {
        QFETCH(QByteArray, store);
        QFETCH(QString, migration);
        m_server->setReply(kStores, json(store));
        signIn(QStringLiteral("9876543210"), QStringLiteral("demo@123"), false);
        QCOMPARE(SessionContext::currentMigrationStatus, migration);
        QVERIFY(SessionUtils::isSignedIn());
        if (migration != QLatin1String("completed"))
            QCOMPARE(Navigator::routeName(m_fixture->navigator()->currentPage()), QStringLiteral("MigrationOptionScreen"));
    }

    // A stage this version has no screen for keeps the sign-in screen, says so
    // and logs the stage.
    void anUnknownMigrationStageIsNamed()
    {
        m_server->setReply(kStores, json(R"([{"migrationStatus":"stockReconciliation"}])"));
        // Empties the log first, so the line looked for at the end can only come from this
        // sign-in.
        Logger::resetForTesting();
        signIn(QStringLiteral("9876543210"), QStringLiteral("demo@123"), false);
        // The stage is kept in the session as the server sent it, even though no screen opens for
        // it.
        QCOMPARE(SessionContext::currentMigrationStatus, QStringLiteral("stockReconciliation"));
        QCOMPARE(m_fixture->navigator()->currentPage(), m_page);
        QCOMPARE(m_fixture->navigator()->depth(), 1);
        const QString message = QStringLiteral("This store is at a set-up stage this version of the app cannot open "
                                               "(\"stockReconciliation\"). Please update the app or contact support.");
        QCOMPARE(status(), message);
        QCOMPARE(warning(), message);
        QVERIFY(!controller()->model.busy);
        QVERIFY(logContains(QStringLiteral("WEB LOGIN: no screen for the store's migration stage \"stockReconciliation\"")));
    }

    void aTickedBoxRemembersTheEncryptedPassword()
    {
        signIn(QStringLiteral("9876543210"), QStringLiteral("demo@123"), true);
        QSettings &prefs = Preferences::store();
        QVERIFY(prefs.value(QStringLiteral("savePassword")).toBool());
        const QString saved = prefs.value(QStringLiteral("password")).toString();
        QVERIFY(!saved.isEmpty());
        QVERIFY(!saved.contains(QStringLiteral("demo@123")));
        // Decrypting gives back what was typed, so the saved text is usable and not merely
        // different from the password.
        QCOMPARE(Secrets::decryptPassword(saved), std::optional<QString>(QStringLiteral("demo@123")));
        // The user data carries the encrypted text too, not the password as typed.
        QCOMPARE(m_user.password, saved);
    }

    // Opting out forgets what an earlier sign-in remembered.
    void anUntickedBoxForgetsTheSavedPassword()
    {
        // The first sign-in has to save a password, or the second would have nothing to forget.
        // The helper opens a new page in between, since the first success replaced the old one.
        signIn(QStringLiteral("9876543210"), QStringLiteral("demo@123"), true);
        QVERIFY(Preferences::store().contains(QStringLiteral("password")));
        signIn(QStringLiteral("9876543210"), QStringLiteral("demo@123"), false);
        // The choice itself is stored as false, while the password's key is removed altogether.
        QCOMPARE(Preferences::store().value(QStringLiteral("savePassword")).toBool(), false);
        QVERIFY(!Preferences::store().contains(QStringLiteral("password")));
        QVERIFY(m_user.password.isEmpty());
    }

    // With remembering off on this machine, a ticked box signs in without claiming to remember.
    void aTickedBoxWithoutKeyMaterialSavesNoPassword()
    {
        // Not valid Base64, so no key can be read from it and encryption is not possible during
        // this sign-in.
        qputenv("BRIVANA_PASS_KEY", "not-base64");
        signIn(QStringLiteral("9876543210"), QStringLiteral("demo@123"), true);
        // Cleared before the first check, because a failing QVERIFY returns at once and would
        // leave the variable set for the tests that follow.
        qunsetenv("BRIVANA_PASS_KEY");
        QVERIFY(SessionUtils::isSignedIn());
        // Saved as false although the box was ticked, so the next start does not expect a password
        // that is not there.
        QCOMPARE(Preferences::store().value(QStringLiteral("savePassword")).toBool(), false);
        QVERIFY(!Preferences::store().contains(QStringLiteral("password")));
        QVERIFY(logContains(QStringLiteral("remembering passwords is off")));
    }

    void decyptCredsFillsTheForm()
    {
        UserData user;
        user.phoneNumber = QStringLiteral("+919876543210");
        user.password = *Secrets::encryptPassword(QStringLiteral("demo@123"));
        LoginViewController *c = controller();
        c->resetModel();
        // Set up after the reset and just before the call, so that it counts the notifications of
        // decyptCreds() alone.
        QSignalSpy notified(c, &ChangeNotifier::changed);
        c->decyptCreds(user);
        QCOMPARE(c->model.phone, QStringLiteral("9876543210"));
        QCOMPARE(c->model.password, QStringLiteral("demo@123"));
        QVERIFY(c->model.rememberPassword);
        // Set only when the password came out of the saved data; the test with unreadable texts
        // expects false.
        QVERIFY(c->model.passwordFromPreferences);
        // Notified later, not at once.
        QCOMPARE(notified.size(), 0);
        QTRY_COMPARE(notified.size(), 1);
    }

    // The rows fail at different depths: text that is not Base64, data of a wrong length, and
    // well-formed data encrypted with another key. The outcome has to be the same for all three.
    void decyptCredsWithASavedTextThatDoesNotDecrypt_data()
    {
        QTest::addColumn<QString>("saved");
        QTest::newRow("not Base64") << "%%%not-base64%%%";
        QTest::newRow("not a whole block") << "c2hvcnQ=";
        QTest::newRow("made with another key")
            << QString::fromLatin1(
                   Secrets::encrypt("demo@123", {QByteArray(32, 'z'), QByteArray(16, 'v')}).toBase64());
    }
    void decyptCredsWithASavedTextThatDoesNotDecrypt()
    {
        QFETCH(QString, saved);
        UserData user;
        user.phoneNumber = QStringLiteral("+919876543210");
        user.password = saved;
        LoginViewController *c = controller();
        c->resetModel();
        c->decyptCreds(user);
        // The phone number does not depend on the password and is filled in regardless.
        QCOMPARE(c->model.phone, QStringLiteral("9876543210"));
        QVERIFY(c->model.password.isEmpty());
        QVERIFY(!c->model.rememberPassword);
        QVERIFY(!c->model.passwordFromPreferences);
        QVERIFY(logContains(QStringLiteral("the remembered password cannot be read")));
        // The log may say that the text could not be read, but must not quote it.
        QCOMPARE(logCount(saved), 0);
    }

    // A reply for a sign-in screen that has closed is only logged.
    void aReplyForAClosedScreenIsOnlyLogged()
    {
        LoginViewController *c = controller();
        c->resetModel();
        c->model.phone = QStringLiteral("9876543210");
        c->model.password = QStringLiteral("demo@123");
        // The coroutine starts at once and runs up to its first wait, so the request is under way
        // when the call returns. It is not waited for yet, because the page has to disappear in
        // between.
        QCoro::Task<void> running = c->submitToLoginWeb(m_page, &m_user);
        // Pushed before the old page is deleted, so the navigator has another page to show.
        QWidget *other = m_fixture->pushPage(QStringLiteral("elsewhere"));
        delete m_page;
        m_page = nullptr;
        // A QCoro task can be moved but not copied, so it is handed over here.
        QCoro::waitFor(std::move(running));
        QCOMPARE(m_server->countFor(kLogin), 1);
        // Has to be cleared although the screen is gone; a controller left busy would turn away
        // the next sign-in.
        QVERIFY(!c->model.busy);
        QVERIFY(logContains(QStringLiteral("the sign-in screen closed before the reply")));
        // The reply was the good one from init(), so the empty preferences show that it was
        // discarded and not that the sign-in was refused.
        QVERIFY(Preferences::store().allKeys().isEmpty());
        QVERIFY(SessionContext::currentStoreID.isEmpty());
        QVERIFY(!ApiConstants::prodDBHeaders().contains(QStringLiteral("cookie")));
        QCOMPARE(m_fixture->navigator()->currentPage(), other);
    }

    // One sign-in at a time: a second press while the first waits posts nothing.
    void oneSignInAtATime()
    {
        // Without an answer the first sign-in stays pending, which gives the second call something
        // to collide with.
        m_server->setSilent(kLogin);
        // Lets the first sign-in end by itself after 400 ms, so that the wait for it further down
        // returns.
        LoginServices::setSignInTimeoutForTesting(std::chrono::milliseconds(400));
        LoginViewController *c = controller();
        c->resetModel();
        c->model.phone = QStringLiteral("9876543210");
        c->model.password = QStringLiteral("demo@123");
        QCoro::Task<void> first = c->submitToLoginWeb(m_page, &m_user);
        // The flag is already set when the call returns, before any reply; this is what lets a
        // second press be recognised.
        QVERIFY(c->model.busy);
        QCoro::waitFor(c->submitToLoginWeb(m_page, &m_user));
        // Polled, since the first request may still be on its way to the server.
        QTRY_COMPARE(m_server->countFor(kLogin), 1);
        QCoro::waitFor(std::move(first));
        QVERIFY(!c->model.busy);
        // Counted again after the first has ended, in case the second press was only held back and
        // posted later.
        QCOMPARE(m_server->countFor(kLogin), 1);
    }
};

QTEST_MAIN(TestSignInController)
#include "test_sign_in_controller.moc"
