/*
 * Runs the start-up splash against a local scripted server and checks what each step leaves
 * behind: status text, request headers, shared state, log lines and the arguments handed to the
 * next screen. init() builds a fresh fixture and server and plants recognisable old values. A test
 * then changes preferences, scripted replies or the fake command output and calls runSplash(),
 * which opens the splash and waits for the controller's finish signal. A planted value that has
 * changed shows that a step took effect, and one that survives shows that it did not. Replies and
 * preferences must therefore be in place before runSplash() is called.
 */
#include "core/logging/logger.h"
#include "core/models/drop_down_list_values.h"
#include "core/navigation/navigator.h"
#include "core/navigation/screen_factory.h"
#include "core/network/api_constants.h"
#include "core/platform/machine_identity.h"
#include "core/session/session_context.h"
#include "core/utils/preferences.h"
#include "core/state/shared_states.h"
#include "root/app_states.h"
#include "sales/model/extra_online_discount.h"
#include "startup/controllers/splash_screen_controller.h"
#include "support/app_fixture.h"
#include "support/fake_command_runner.h"
#include "support/log_lines.h"
#include "support/scripted_server.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QUrlQuery>
#include <QtTest>

namespace {

// Answers "getBrivanaConfig/" by the requested key, as the service does, so
// each configuration document can be scripted on its own.
class ConfigKeyServer : public ScriptedServer {
public:
    // A second call for the same key replaces the first reply, which is how a test overrides the
    // defaults that init() scripted.
    void setConfig(const QString &key, const ScriptedReply &reply) { m_byKey.insert(key, reply); }
    // Every key then falls to the path's reply (or silence).
    void clearConfigs() { m_byKey.clear(); }

protected:
    // Returning true tells the HTTP server that the request has been dealt with. For a scripted
    // key the base handler is not run at all, so replies or silence set for the whole path apply
    // just to keys that have no entry here.
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        if (request.url().path() == QLatin1String("/getBrivanaConfig/")) {
            // The POST body is form text such as "key=dropdown_values", so it can be parsed as if
            // it were a URL query. A body without a key gives an empty string, which finds no
            // entry and falls through to the base class.
            const QString key = QUrlQuery(QString::fromUtf8(request.body())).queryItemValue(QStringLiteral("key"));
            // The key is looked up before the path's own setting, so a scripted key is answered
            // even when the path is set silent. Call clearConfigs() first when every configuration
            // request has to go unanswered.
            if (const auto it = m_byKey.constFind(key); it != m_byKey.cend()) {
                QHttpServerResponder responder = makeResponder(request, socket);
                responder.write(it->body, it->contentType, static_cast<QHttpServerResponder::StatusCode>(it->status));
                return true;
            }
        }
        return ScriptedServer::handleRequest(request, socket);
    }

private:
    QHash<QString, ScriptedReply> m_byKey;
};

// A document that every fill step accepts. No list in it equals ["old"], because the tests tell a
// filled list from an untouched one by that difference. "Medicine" and "OTC" cover the two shapes
// of sub-categories: a list of texts, and an object whose keys are the texts.
const QByteArray kDropDown = R"({
  "categories": {"Medicine": ["Tablet", "Syrup"], "OTC": {"Balm": 1}},
  "variant": ["Regular"], "formList": ["Tablet"], "packs": ["Strip"], "temperatures": ["Room"],
  "drugType": ["Allopathy"], "trades": ["Ethical"], "sellingStatus": ["Active"],
  "skuNameParameters": ["name"], "packagingType": ["Box"], "gst": ["5", "12"], "strength": ["500mg"],
  "sellLooseRestrictions": {"Syrup": false}
})";

// Derives a broken document from a good one, so that a test row differs from the accepted case in
// one key. The input must be a JSON object, since anything else parses to an empty object and the
// result would be "{}".
QByteArray withoutKey(const QByteArray &json, const QString &key)
{
    QJsonObject o = QJsonDocument::fromJson(json).object();
    o.remove(key);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Inserting under a key that exists replaces its value, so the result keeps the same set of keys
// and differs in that one value.
QByteArray withValue(const QByteArray &json, const QString &key, const QJsonValue &value)
{
    QJsonObject o = QJsonDocument::fromJson(json).object();
    o.insert(key, value);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// The old values every fill is measured against.
const QStringList kOld{QStringLiteral("old")};

// Fills the lists through the same fillInOrder() call with a document in which each value is
// "old". The function must return void, because a failing QVERIFY leaves it with a plain return.
void seedOldChoiceLists()
{
    const QJsonArray old{QStringLiteral("old")};
    // Categories and loose-sale restrictions are objects, so "old" is planted as a key there.
    // After a successful fill that key is gone, which is what the tests look for in these two.
    QJsonObject document{{QStringLiteral("categories"), QJsonObject{{QStringLiteral("old"), old}}},
                         {QStringLiteral("skuNameParameters"), old},
                         {QStringLiteral("sellLooseRestrictions"), QJsonObject{{QStringLiteral("old"), true}}}};
    for (const char *list : {"variant", "formList", "packs", "temperatures", "drugType", "trades", "sellingStatus",
                             "packagingType", "gst", "strength"})
        document.insert(QString::fromLatin1(list), old);
    // The negation means that a complete fill gives a false result. If the seed were refused
    // part-way, later comparisons with the old values would prove nothing.
    QVERIFY(!DropDownListValues::instance()->fillInOrder(document));
}

} // namespace

// Lets the optional travel through QTest::addColumn and QFETCH, which store cells by meta type. It
// stands outside the unnamed namespace because the macro specialises a Qt template and has to be
// used at global scope.
Q_DECLARE_METATYPE(std::optional<QString>)

// The splash sequence against a scripted service: status lines, the
// preference, UUID and configuration steps, each failure, and the hand-over.
class TestSplashSequence : public QObject {
    Q_OBJECT
private:
    // Owns the application side of a test, including the navigator.
    // statesGoneWhileTheFetchesAreOut() resets it in mid-run, so nothing taken from it may be kept
    // beyond that point.
    std::unique_ptr<AppFixture> m_fixture;
    std::unique_ptr<ConfigKeyServer> m_server;
    // What the sign-in screen was opened with.
    QVariantList m_signInArgs;
    // Counts how often the probe screen was built in the current test. Comparing it with 1 catches
    // a double hand-over, which the arguments alone would not show.
    int m_signInOpened = 0;

    // Looked up on each call and not stored, because the states do not outlive the fixture that
    // init() replaces for every test.
    SplashScreenController *controller() const { return AppStates::get<SplashScreenController>(); }

    // Opens a splash as its callers do and waits for the hand-over.
    bool runSplash(bool showMessage = false, const QString &message = {}, const QString &storeID = {})
    {
        // The spy has to exist before the splash is opened, or a finish signal sent early would be
        // missed and the wait below would run out.
        QSignalSpy finished(controller(), &SplashScreenController::startupFinished);
        m_fixture->navigator()->replaceAll(
            ScreenFactory::create(QStringLiteral("SplashScreenView"), {showMessage, message, storeID}));
        // Ten seconds is shorter than the default fetch time-out of fifteen. A test that leaves a
        // path silent must lower fetchTimeout first, or this wait ends before the fetches do.
        if (!finished.wait(10000))
            return false;
        // The page is read straight after the signal, so a true result also means that the sign-in
        // screen was already in place by then. A splash that finishes without handing over gives
        // false.
        return m_fixture->navigator()->currentPage()->property("screenClass").toString()
            == QLatin1String("PhoneNumberScreen");
    }

    // Gives the newest request for a path, or null when there was none. Callers dereference the
    // result at once without a test, so use it just for paths the splash is known to have asked
    // for.
    const RecordedRequest *lastRequestTo(const QString &path) const
    {
        const auto &all = m_server->requests();
        // Walks from the end so that the latest request wins when several splashes ran in one
        // test.
        for (auto it = all.crbegin(); it != all.crend(); ++it)
            if (it->path == path)
                return &*it;
        return nullptr;
    }

private Q_SLOTS:
    // Runs once for the whole class. The factory keeps the lambda with its captured test object,
    // so the same probe serves every test and init() has to clear what it recorded.
    void initTestCase()
    {
        // A probe in place of the sign-in screen: the hand-over is what is tested here.
        ScreenFactory::registerScreen(QStringLiteral("PhoneNumberScreen"), [this](const QVariantList &args) {
            // Storing the arguments replaces those of an earlier opening, so after two splashes
            // the test sees the second set.
            m_signInArgs = args;
            ++m_signInOpened;
            return new QWidget;
        });
    }

    // Runs before every test and every data row, so no row sees what an earlier one scripted. The
    // defaults describe a run in which each step succeeds, and a test overrides just the part it
    // is about.
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        m_server = std::make_unique<ConfigKeyServer>();
        // Each new server has its own address, so the base URL has to be set again before any
        // splash is opened.
        ApiConstants::setBaseUrl(m_server->baseUrl());
        m_server->setConfig(QStringLiteral("dropdown_values"), {200, kDropDown});
        m_server->setConfig(QStringLiteral("brivana_online_only_endpoints"), {200, R"({"endPoints": ["getSalesReport/"]})"});
        // The discount comes as the text "7.5" and not as a number. Tests that read 7.5 afterwards
        // therefore also show that the text was converted.
        m_server->setReply(QStringLiteral("/getHalvestraConfigByKey/"),
                           {200, R"({"result": {"value": "7.5", "valueMap": {"Medicine": 5, "OTC": 8}}})"});
        // The first argument is what wmic prints and the second what PowerShell prints. Here wmic
        // gives a header line and a padded value, from which "4C4C4544-0042" is expected, and the
        // empty optional makes PowerShell fail.
        MachineIdentity::setCommandRunnerForTesting(fakeCommandRunner(QStringLiteral("UUID  \r\n4C4C4544-0042 \r\n"), {}));
        seedOldChoiceLists();
        // 1.25 and the "old" map differ from everything the scripted service sends, so finding
        // them after a run means that the discount step stored nothing.
        SharedStates::get<ExtraOnlineDiscount>()->extraOnlineDiscountValue = 1.25;
        SharedStates::get<ExtraOnlineDiscount>()->extraOnlineDiscountValueMap = QJsonObject{{QStringLiteral("old"), 1}};
        m_signInArgs.clear();
        m_signInOpened = 0;
    }

    // The command runner is global to the process and would carry a fake into later code, so it is
    // emptied here. The fixture goes before the server, so the application side is torn down while
    // its server still exists.
    void cleanup()
    {
        MachineIdentity::setCommandRunnerForTesting({});
        m_fixture.reset();
        m_server.reset();
    }

    // Checks the full status text and not fragments, which fixes both the wording and the order of
    // the steps: preferences are read before the configurations are fetched.
    void normalRunShowsItsStatusLinesAndOpensSignIn()
    {
        Preferences::store().setValue(QStringLiteral("phoneNumber"), QStringLiteral("+919876543210"));
        Preferences::store().setValue(QStringLiteral("userID"), QStringLiteral("U7"));
        QVERIFY(runSplash());
        QCOMPARE(controller()->model.statusText,
                 QStringLiteral("Checking connectivity to the backend server...\nStarting...\n"
                                "Retrieved user data for phone number +919876543210\nFetching configurations..."));
        QCOMPARE(controller()->userData.phoneNumber, QStringLiteral("+919876543210"));
        QCOMPARE(controller()->userData.userID, QStringLiteral("U7"));
        QCOMPARE(SessionContext::machineUUID, QStringLiteral("4C4C4544-0042"));
        QCOMPARE(m_signInOpened, 1);
        // The splash passes on its message flag and text. The store ID, its third argument, is not
        // part of the hand-over.
        QCOMPARE(m_signInArgs, (QVariantList{false, QString()}));
        // A depth of 1 shows that the sign-in screen took the splash's place and was not stacked
        // on top of it, so there is no splash to go back to.
        QCOMPARE(m_fixture->navigator()->depth(), 1);
        QVERIFY(!controller()->model.isLoggedIn);
        QVERIFY(logContains(QStringLiteral("STARTUP    |  Loading splash screen; Loading initial data for Store ")));
        QVERIFY(logContains(QStringLiteral("STARTUP    | is user already logged in false")));
        QVERIFY(logContains(QStringLiteral("STARTUP    |  users phone number +919876543210")));
        QVERIFY(logContains(QStringLiteral("STARTUP    |  4C4C4544-0042")));
        QVERIFY(!logContains(QStringLiteral("Error in ")));
        // All three fetches were made and the machine id was not sent as a header.
        QCOMPARE(m_server->countFor(QStringLiteral("/getHalvestraConfigByKey/")), 1);
        QVERIFY(lastRequestTo(QStringLiteral("/getHalvestraConfigByKey/"))->body.contains("key=extraDiscountOnProduct"));
        QVERIFY(lastRequestTo(QStringLiteral("/getHalvestraConfigByKey/"))->header("machineUUID").isEmpty());
        QCOMPARE(DropDownListValues::instance()->strength(), QStringList{QStringLiteral("500mg")});
        QCOMPARE(SharedStates::get<ExtraOnlineDiscount>()->extraOnlineDiscountValue, 7.5);
    }

    // If the controller added to the text of the first run, the second would hold the lines twice.
    // Equality with the first text shows that it was cleared. The message of the second splash
    // goes to the sign-in screen and does not appear among the status lines.
    void laterSplashStartsItsLinesAfresh()
    {
        QVERIFY(runSplash());
        const QString first = controller()->model.statusText;
        QVERIFY(runSplash(true, QStringLiteral("You have been logged out")));
        QCOMPARE(controller()->model.statusText, first);
        QCOMPARE(m_signInArgs, (QVariantList{true, QStringLiteral("You have been logged out")}));
    }

    // A missing phone number is shown as the word "null" and does not end the preference step. A
    // missing cookie adds no header, so the key itself must be absent and not merely empty.
    void noPreferencesGiveNullAndNoCookie()
    {
        QVERIFY(runSplash());
        QVERIFY(controller()->model.statusText.contains(QStringLiteral("\nRetrieved user data for phone number null\n")));
        QVERIFY(!ApiConstants::prodDBHeaders().contains(QStringLiteral("cookie")));
        QVERIFY(lastRequestTo(QStringLiteral("/getHalvestraConfigByKey/"))->header("cookie").isEmpty());
    }

    // An absent flag has to act like false. The invalid QVariant stands for it, and the test then
    // leaves the preference unwritten.
    void rememberedPasswordOnlyWhenSaved_data()
    {
        QTest::addColumn<QVariant>("savePassword");
        QTest::addColumn<QString>("expected");
        QTest::newRow("saved") << QVariant(true) << QStringLiteral("ENCRYPTED==");
        QTest::newRow("not saved") << QVariant(false) << QString();
        QTest::newRow("flag absent") << QVariant() << QString();
    }
    void rememberedPasswordOnlyWhenSaved()
    {
        QFETCH(QVariant, savePassword);
        QFETCH(QString, expected);
        // Planted so that the "not saved" rows prove an overwrite: the expected empty password
        // appears just when the step clears what was there, not when it simply skips the field.
        controller()->userData.password = QStringLiteral("from before");
        if (savePassword.isValid())
            Preferences::store().setValue(QStringLiteral("savePassword"), savePassword);
        Preferences::store().setValue(QStringLiteral("password"), QStringLiteral("ENCRYPTED=="));
        QVERIFY(runSplash());
        QCOMPARE(controller()->userData.password, expected);
        // The stored password must stay out of the log in every row, including the one where it is
        // used.
        QVERIFY(!logContains(QStringLiteral("ENCRYPTED==")));
    }

    // The second row has a cookie from the running session in the headers already. It must win
    // over the remembered one, as the session it belongs to was not ended.
    void rememberedCookieJoinsTheHeadersUnlessOneIsThere_data()
    {
        QTest::addColumn<QString>("inHeaders");
        QTest::addColumn<QString>("expected");
        QTest::newRow("none yet") << QString() << QStringLiteral("remembered-cookie");
        QTest::newRow("store switch without logout") << QStringLiteral("current-cookie")
                                                     << QStringLiteral("current-cookie");
    }
    void rememberedCookieJoinsTheHeadersUnlessOneIsThere()
    {
        QFETCH(QString, inHeaders);
        QFETCH(QString, expected);
        if (!inHeaders.isEmpty())
            ApiConstants::prodDBHeaders().insert(QStringLiteral("cookie"), inHeaders);
        Preferences::store().setValue(QStringLiteral("cookie"), QStringLiteral("remembered-cookie"));
        QVERIFY(runSplash());
        QCOMPARE(ApiConstants::prodDBHeaders().value(QStringLiteral("cookie")), expected);
        // The header map could be right and still be filled too late, so the request that reached
        // the server is checked as well. It shows that the cookie was in place before the fetch
        // went out.
        QCOMPARE(QString::fromUtf8(lastRequestTo(QStringLiteral("/getHalvestraConfigByKey/"))->header("cookie")), expected);
        QVERIFY(!logContains(QStringLiteral("remembered-cookie")));
    }

    // Each row fails to give a JSON array in another way: text that does not parse, an object, and
    // a bare string, which QJsonDocument does not accept as a whole document.
    void storeIDsThatAreNoListEndThePreferenceStep_data()
    {
        QTest::addColumn<QString>("storeIDs");
        QTest::newRow("not JSON") << QStringLiteral("S1,S2");
        QTest::newRow("a JSON object") << QStringLiteral(R"({"storeID": "S1"})");
        QTest::newRow("a JSON text") << QStringLiteral(R"("S1")");
    }
    void storeIDsThatAreNoListEndThePreferenceStep()
    {
        QFETCH(QString, storeIDs);
        Preferences::store().setValue(QStringLiteral("phoneNumber"), QStringLiteral("+919876543210"));
        Preferences::store().setValue(QStringLiteral("storeIDs"), storeIDs);
        Preferences::store().setValue(QStringLiteral("cookie"), QStringLiteral("remembered-cookie"));
        QVERIFY(runSplash());
        QVERIFY(logContains(QStringLiteral("STARTUP    |  error fetched on shared preferences: ")));
        // The steps before it ran, the ones after it did not.
        QCOMPARE(controller()->userData.phoneNumber, QStringLiteral("+919876543210"));
        QVERIFY(!ApiConstants::prodDBHeaders().contains(QStringLiteral("cookie")));
        // The "Retrieved user data" line is missing while "Fetching configurations..." is there.
        // The error ends the rest of the preference step but not the start-up sequence.
        QCOMPARE(controller()->model.statusText,
                 QStringLiteral("Checking connectivity to the backend server...\nStarting...\nFetching configurations..."));
        QCOMPARE(m_signInOpened, 1);
    }

    // The counterpart to the rejected values. The "Retrieved user data" line comes after the store
    // list is read, so its presence shows that the step ran on, and "null" is there because no
    // phone number was stored.
    void aJsonListOfStoresIsAccepted()
    {
        Preferences::store().setValue(QStringLiteral("storeIDs"), QStringLiteral(R"([{"storeID": "S1"}])"));
        QVERIFY(runSplash());
        QVERIFY(!logContains(QStringLiteral("error fetched on shared preferences")));
        QVERIFY(controller()->model.statusText.contains(QStringLiteral("Retrieved user data for phone number null")));
    }

    // An empty optional is a command that failed, while an optional holding an empty string is one
    // that ran and printed nothing. The two end differently: both commands failing gives
    // "UUIDUNKNOWN" and an alert, whereas PowerShell printing nothing gives an empty ID and no
    // alert.
    void machineUuidFromTheCommands_data()
    {
        QTest::addColumn<std::optional<QString>>("wmic");
        QTest::addColumn<std::optional<QString>>("powershell");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("alert");
        const std::optional<QString> fails;
        QTest::newRow("wmic") << std::optional<QString>(QStringLiteral("UUID\r\nW-1\r\n")) << fails
                              << QStringLiteral("W-1") << false;
        QTest::newRow("both fail") << fails << fails << QStringLiteral("UUIDUNKNOWN") << true;
        // Output with a header but no value counts as no answer from wmic, so PowerShell is asked
        // next, and its " P-2 \r\n" is trimmed to "P-2".
        QTest::newRow("wmic header only") << std::optional<QString>(QStringLiteral("UUID\r\n"))
                                          << std::optional<QString>(QStringLiteral(" P-2 \r\n")) << QStringLiteral("P-2")
                                          << false;
        QTest::newRow("powershell prints nothing") << fails << std::optional<QString>(QString()) << QString() << false;
    }
    void machineUuidFromTheCommands()
    {
        QFETCH(std::optional<QString>, wmic);
        QFETCH(std::optional<QString>, powershell);
        QFETCH(QString, expected);
        QFETCH(bool, alert);
        // The phone number and the store ID are set because the alert record carries both, and
        // they must be there before the machine ID is looked up.
        Preferences::store().setValue(QStringLiteral("phoneNumber"), QStringLiteral("+919876543210"));
        SessionContext::currentStoreID = QStringLiteral("S1");
        MachineIdentity::setCommandRunnerForTesting(fakeCommandRunner(wmic, powershell));
        QVERIFY(runSplash());
        QCOMPARE(SessionContext::machineUUID, expected);
        QCOMPARE(logContains(QStringLiteral("UUID fetching issue")), alert);
        if (alert) {
            // Keeps the last matching line. The alert is JSON behind a log prefix, so parsing
            // starts at the first brace of the line.
            QString line;
            for (const QString &l : Logger::bufferedLines())
                if (l.contains(QStringLiteral("UUID fetching issue")))
                    line = l;
            const QJsonObject record =
                QJsonDocument::fromJson(line.mid(line.indexOf(QLatin1Char('{'))).toUtf8()).object();
            QCOMPARE(record.value("alertSource").toString(), QStringLiteral("UUID Funciton"));
            QCOMPARE(record.value("alertError").toString(), QStringLiteral("Error fetching UUID"));
            QCOMPARE(record.value("alertData").toObject(),
                     (QJsonObject{{"phoneNumber", "+919876543210"}, {"storeID", "S1"}}));
            QCOMPARE(record.value("stackTrace").toObject(), QJsonObject());
        }
        // Holds for every row, the failing one included: a machine without a readable ID still
        // gets to the sign-in screen.
        QCOMPARE(m_signInOpened, 1);
    }

    // Which choice lists a "dropdown_values" document fills: the fill runs in
    // order and stops at the first key that is absent or not a list of texts.
    void choiceListsFillUpToTheFirstBadKey_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("filledUpTo"); // last list taking the document's value; "" for none
        QTest::addColumn<bool>("stepError");
        // The last list in the order is named here, so all twelve compared lists must have
        // changed.
        QTest::newRow("whole document") << 200 << kDropDown << QStringLiteral("sellLooseRestrictions") << false;
        // Stopping at sellingStatus places skuNameParameters between sellingStatus and
        // packagingType in the fill order, although the comparison list in the test leaves it out.
        QTest::newRow("skuNameParameters absent")
            << 200 << withoutKey(kDropDown, QStringLiteral("skuNameParameters")) << QStringLiteral("sellingStatus") << true;
        QTest::newRow("variant absent") << 200 << withoutKey(kDropDown, QStringLiteral("variant"))
                                        << QStringLiteral("categories") << true;
        // A single number spoils the whole list, even beside a valid text. gst keeps its old value
        // and packagingType is the last list filled.
        QTest::newRow("gst holds a number")
            << 200 << withValue(kDropDown, QStringLiteral("gst"), QJsonArray{5, "12"}) << QStringLiteral("packagingType")
            << true;
        QTest::newRow("strength is a text") << 200 << withValue(kDropDown, QStringLiteral("strength"), "500mg")
                                            << QStringLiteral("gst") << true;
        // Categories come first, so a fault inside one sub-category list stops the fill before
        // anything is stored.
        QTest::newRow("a subcategory list with a number")
            << 200 << withValue(kDropDown, QStringLiteral("categories"), QJsonObject{{"Medicine", QJsonArray{"Tablet", 3}}})
            << QString() << true;
        QTest::newRow("document is a list") << 200 << QByteArray("[1, 2]") << QString() << true;
        QTest::newRow("document missing") << 404 << QByteArray(R"({"error": "Request not found"})") << QString() << false;
        QTest::newRow("document not JSON") << 200 << QByteArray("<html>") << QString() << false;
        QTest::newRow("server error") << 500 << QByteArray("{}") << QString() << false;
    }
    void choiceListsFillUpToTheFirstBadKey()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, filledUpTo);
        QFETCH(bool, stepError);
        m_server->setConfig(QStringLiteral("dropdown_values"), {status, body});
        QVERIFY(runSplash());
        // Must follow the order in which fillInOrder() stores the lists, because the test compares
        // positions. A list added to the fill needs a place here and an entry in the table below.
        const QStringList order{QStringLiteral("categories"),    QStringLiteral("variant"),
                                QStringLiteral("formList"),      QStringLiteral("packs"),
                                QStringLiteral("temperatures"),  QStringLiteral("drugType"),
                                QStringLiteral("trades"),        QStringLiteral("sellingStatus"),
                                QStringLiteral("packagingType"), QStringLiteral("gst"),
                                QStringLiteral("strength"),      QStringLiteral("sellLooseRestrictions")};
        const DropDownListValues *lists = DropDownListValues::instance();
        // Records for each list whether the planted value is gone. Categories and loose-sale
        // restrictions are judged by their "old" key, the others by comparison with the whole old
        // list.
        const QHash<QString, bool> changed{
            {QStringLiteral("categories"), lists->subCategoriesOf(QStringLiteral("old")) != kOld},
            {QStringLiteral("variant"), lists->variant() != kOld},
            {QStringLiteral("formList"), lists->formList() != kOld},
            {QStringLiteral("packs"), lists->packs() != kOld},
            {QStringLiteral("temperatures"), lists->temperatures() != kOld},
            {QStringLiteral("drugType"), lists->drugType() != kOld},
            {QStringLiteral("trades"), lists->trades() != kOld},
            {QStringLiteral("sellingStatus"), lists->sellingStatus() != kOld},
            {QStringLiteral("packagingType"), lists->packagingType() != kOld},
            {QStringLiteral("gst"), lists->gst() != kOld},
            {QStringLiteral("strength"), lists->strength() != kOld},
            {QStringLiteral("sellLooseRestrictions"),
             !lists->sellLooseRestrictions().contains(QStringLiteral("old"))}};
        // With "packagingType" this is 8, so positions 0 to 8 must have changed and gst, strength
        // and sellLooseRestrictions at 9 to 11 must not. An empty name is not found and gives -1,
        // so no list may have changed.
        const int last = order.indexOf(filledUpTo);
        for (int i = 0; i < order.size(); ++i)
            QVERIFY2(changed.value(order.at(i)) == (i <= last), qPrintable(order.at(i)));
        QCOMPARE(logContains(QStringLiteral("STARTUP    |  Error in getDropDownValue: ")), stepError);
        // The other fetches are not held up by this one.
        QCOMPARE(SharedStates::get<ExtraOnlineDiscount>()->extraOnlineDiscountValue, 7.5);
        QCOMPARE(m_signInOpened, 1);
    }

    // Covers three shapes of a category value: a list gives its texts, an object gives its keys
    // and drops their values, and the number 7 gives an empty list. Unlike a number inside a
    // sub-category list, the last one does not stop the fill, as the later gst and loose-sale
    // checks show.
    void choiceListValuesAsTheFormsReadThem()
    {
        m_server->setConfig(QStringLiteral("dropdown_values"),
                            {200, withValue(kDropDown, QStringLiteral("categories"),
                                            QJsonObject{{"Medicine", QJsonArray{"Tablet", "Syrup"}},
                                                        {"OTC", QJsonObject{{"Balm", 1}, {"Cream", 2}}},
                                                        {"Devices", 7}})});
        QVERIFY(runSplash());
        const QMap<QString, QStringList> expected{
            {QStringLiteral("Medicine"), {QStringLiteral("Tablet"), QStringLiteral("Syrup")}},
            {QStringLiteral("OTC"), {QStringLiteral("Balm"), QStringLiteral("Cream")}},
            {QStringLiteral("Devices"), {}}};
        const DropDownListValues *lists = DropDownListValues::instance();
        QCOMPARE(lists->categorySubCategory(), expected);
        // The names come back sorted and not in the order written above, where Devices stands
        // last.
        QCOMPARE(lists->categories(), (QStringList{"Devices", "Medicine", "OTC"}));
        QCOMPARE(lists->gst(), (QStringList{QStringLiteral("5"), QStringLiteral("12")}));
        QCOMPARE(lists->sellLooseRestrictions(), (QJsonObject{{"Syrup", false}}));
        // QJsonObject keeps its keys sorted, so the compact document begins with "categories", and
        // this prefix is enough to recognise it.
        QVERIFY(logContains(QStringLiteral("response value from brivana config service for dropdown value {\"categories\"")));
    }

    // A document that arrives is logged before its content is checked, so the "not a list" and
    // "absent" rows expect both the log line and the error. With a 404 there is no document, hence
    // neither.
    void onlineOnlyEndpointsAreChecked_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("logged");
        QTest::addColumn<bool>("stepError");
        QTest::newRow("a list") << 200 << QByteArray(R"({"endPoints": ["getSalesReport/"]})") << true << false;
        QTest::newRow("not a list") << 200 << QByteArray(R"({"endPoints": "getSalesReport/"})") << true << true;
        QTest::newRow("absent") << 200 << QByteArray(R"({"other": 1})") << true << true;
        QTest::newRow("missing") << 404 << QByteArray(R"({"error": "Request not found"})") << false << false;
    }
    void onlineOnlyEndpointsAreChecked()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, logged);
        QFETCH(bool, stepError);
        m_server->setConfig(QStringLiteral("brivana_online_only_endpoints"), {status, body});
        QVERIFY(runSplash());
        // Compacted first so that the spacing of the scripted body does not matter. Including the
        // body tells this line from the one for the choice lists, which has the same wording
        // before the document.
        QCOMPARE(logContains(QStringLiteral("for dropdown value ") + QString::fromUtf8(QJsonDocument::fromJson(body).toJson(QJsonDocument::Compact))),
                 logged);
        QCOMPARE(logContains(QStringLiteral("STARTUP    |  Error in getOnlineOnlyEndpoints: ")), stepError);
        // The choice lists are filled in every row, so a failed endpoint check does not hold up
        // the other configuration fetch.
        QCOMPARE(DropDownListValues::instance()->strength(), QStringList{QStringLiteral("500mg")});
        QCOMPARE(m_signInOpened, 1);
    }

    // Value and map are stored together or not at all: the rows with an unusable or absent value
    // send a new map as well, yet expect the old one. A reply without "result" and a server error
    // also leave both alone, but log no error from this step.
    void extraOnlineDiscount_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<double>("value");
        QTest::addColumn<QJsonObject>("valueMap");
        QTest::addColumn<bool>("stepError");
        const QJsonObject old{{"old", 1}};
        QTest::newRow("text value") << 200 << QByteArray(R"({"result": {"value": "7.5", "valueMap": {"Medicine": 5}}})")
                                    << 7.5 << QJsonObject{{"Medicine", 5}} << false;
        // An empty map is a valid answer and replaces the old one, so the expected map is empty
        // and not the planted one.
        QTest::newRow("number value") << 200 << QByteArray(R"({"result": {"value": 6, "valueMap": {}}})") << 6.0
                                      << QJsonObject() << false;
        QTest::newRow("value not a number") << 200 << QByteArray(R"({"result": {"value": "abc", "valueMap": {"A": 1}}})")
                                            << 1.25 << old << true;
        QTest::newRow("value absent") << 200 << QByteArray(R"({"result": {"valueMap": {"A": 1}}})") << 1.25 << old
                                      << true;
        QTest::newRow("no result") << 200 << QByteArray(R"({"message": "no such key"})") << 1.25 << old << false;
        QTest::newRow("server error") << 500 << QByteArray("{}") << 1.25 << old << false;
    }
    void extraOnlineDiscount()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(double, value);
        QFETCH(QJsonObject, valueMap);
        QFETCH(bool, stepError);
        m_server->setReply(QStringLiteral("/getHalvestraConfigByKey/"), {status, body});
        QVERIFY(runSplash());
        QCOMPARE(SharedStates::get<ExtraOnlineDiscount>()->extraOnlineDiscountValue, value);
        QCOMPARE(SharedStates::get<ExtraOnlineDiscount>()->extraOnlineDiscountValueMap, valueMap);
        QCOMPARE(logContains(QStringLiteral("STARTUP    |  Error in getOnlineExtraDiscount: ")), stepError);
        // The response is logged just when a discount was stored. The planted 1.25 serves as the
        // mark for "nothing stored", so a row in which the service successfully sends 1.25 would
        // break this check.
        QCOMPARE(logContains(QStringLiteral("Extra discount response: ")), !stepError && value != 1.25);
        QCOMPARE(m_signInOpened, 1);
    }

    // A service that never answers keeps nobody from signing in: each fetch
    // ends after the time-out and is logged.
    void silentServiceEndsEachFetchAfterTheTimeOut()
    {
        // Without this the keys scripted in init() would still be answered, whatever is set for
        // the path.
        m_server->clearConfigs();
        m_server->setSilent(QStringLiteral("/getBrivanaConfig/"));
        m_server->setSilent(QStringLiteral("/getHalvestraConfigByKey/"));
        controller()->fetchTimeout = std::chrono::milliseconds(300);
        QVERIFY(runSplash());
        controller()->fetchTimeout = std::chrono::milliseconds(15000);
        // One request for each of the two keys, with no second try after a time-out. Their errors
        // share one wording, which is why the next check counts two lines, while the discount
        // fetch logs under its own name.
        QCOMPARE(m_server->countFor(QStringLiteral("/getBrivanaConfig/")), 2);
        QCOMPARE(logCount(QStringLiteral("Error in getting config: no reply within 300 ms")), 2);
        QVERIFY(logContains(QStringLiteral("STARTUP    |  Error in getOnlineExtraDiscount: no reply within 300 ms")));
        QCOMPARE(DropDownListValues::instance()->strength(), kOld);
        QCOMPARE(SharedStates::get<ExtraOnlineDiscount>()->extraOnlineDiscountValue, 1.25);
        QVERIFY(controller()->model.statusText.endsWith(QStringLiteral("Fetching configurations...")));
        QCOMPARE(m_signInOpened, 1);
    }

    // The states go with an ending application while the fetches are out: what
    // answers afterwards touches nothing that is gone.
    void statesGoneWhileTheFetchesAreOut()
    {
        m_server->setSilent(QStringLiteral("/getBrivanaConfig/"));
        m_server->setSilent(QStringLiteral("/getHalvestraConfigByKey/"));
        controller()->fetchTimeout = std::chrono::milliseconds(200);
        m_fixture->navigator()->replaceAll(
            ScreenFactory::create(QStringLiteral("SplashScreenView"), {false, QString(), QString()}));
        // Waits until the discount request has reached the server, so the states are destroyed
        // with work really under way and not before it began.
        QVERIFY(QTest::qWaitFor([this] { return m_server->countFor(QStringLiteral("/getHalvestraConfigByKey/")) == 1; },
                                5000));
        m_fixture.reset();
        // The event loop has to run well past the 200 ms time-out for late callbacks to arrive
        // while no states exist. A callback that touched a destroyed object would show up here.
        QTest::qWait(600); // the time-outs end the three fetches
        QCOMPARE(m_signInOpened, 0);
        // Gives cleanup() a live fixture again, as after the other tests.
        m_fixture = std::make_unique<AppFixture>();
    }

    // A splash that another one replaced while its fetches were out (a forced
    // logout after a sign-out, say) hands nothing over when they end: only the
    // splash on screen opens the sign-in screen, so a form being typed stays.
    void aReplacedSplashOpensNothing()
    {
        m_server->setSilent(QStringLiteral("/getBrivanaConfig/"));
        m_server->setSilent(QStringLiteral("/getHalvestraConfigByKey/"));
        controller()->fetchTimeout = std::chrono::milliseconds(300);
        QSignalSpy finished(controller(), &SplashScreenController::startupFinished);
        m_fixture->navigator()->replaceAll(
            ScreenFactory::create(QStringLiteral("SplashScreenView"), {false, QString(), QString()}));
        // The first splash must have its request out before it is replaced, otherwise the test
        // would not cover a splash overtaken in mid-fetch.
        QVERIFY(QTest::qWaitFor([this] { return m_server->countFor(QStringLiteral("/getHalvestraConfigByKey/")) == 1; },
                                5000));
        m_fixture->navigator()->replaceAll(
            ScreenFactory::create(QStringLiteral("SplashScreenView"), {true, QStringLiteral("Logged out"), QString()}));
        // Both runs send the finish signal, the replaced one too. Waiting for the second signal
        // gives the first splash its chance to open the sign-in screen, so the count of 1 below is
        // a real result and not an early look.
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, 5000);
        controller()->fetchTimeout = std::chrono::milliseconds(15000);
        QCOMPARE(m_signInOpened, 1);
        // The arguments tell which splash handed over: {true, "Logged out"} belongs to the second,
        // while the first would have given {false, ""}.
        QCOMPARE(m_signInArgs, (QVariantList{true, QStringLiteral("Logged out")}));
    }

    void fifteenSecondsByDefault() { QCOMPARE(controller()->fetchTimeout, std::chrono::milliseconds(15000)); }

    // The store switcher's choice reaches the service: the next sign-in opens that store.
    void storeSwitchSetsTheStoreHeader()
    {
        SessionContext::currentStoreID = QStringLiteral("S1");
        ApiConstants::prodDBHeaders().insert(QStringLiteral("storeID"), QStringLiteral("S1"));
        QVERIFY(runSplash(false, QString(), QStringLiteral("S2")));
        QVERIFY(controller()->model.statusText.startsWith(QStringLiteral("Switching store...\nStarting...\n")));
        QVERIFY(!controller()->model.statusText.contains(QStringLiteral("Checking connectivity")));
        QCOMPARE(ApiConstants::prodDBHeaders().value(QStringLiteral("storeID")), QStringLiteral("S2"));
        // Read from the request that arrived, which shows that the header was changed before the
        // configurations were fetched.
        QCOMPARE(lastRequestTo(QStringLiteral("/getHalvestraConfigByKey/"))->header("storeID"), QByteArray("S2"));
        QCOMPARE(m_signInArgs, (QVariantList{false, QString()}));
        QCOMPARE(controller()->userStoreSession.storeIDToSwitch, QStringLiteral("S2"));
    }

    // An empty store ID means no switch. It must not be written to the header, or S1 would be lost
    // and later requests would name no store.
    void withoutASwitchTheStoreHeaderStays()
    {
        ApiConstants::prodDBHeaders().insert(QStringLiteral("storeID"), QStringLiteral("S1"));
        QVERIFY(runSplash(true, QStringLiteral("Congratulations! Your system has been setup successfully.")));
        QCOMPARE(ApiConstants::prodDBHeaders().value(QStringLiteral("storeID")), QStringLiteral("S1"));
        QCOMPARE(m_signInArgs,
                 (QVariantList{true, QStringLiteral("Congratulations! Your system has been setup successfully.")}));
    }
};

// Supplies main() with the application object that the widgets need. The test class is declared in
// a .cpp file and uses Q_OBJECT, so the generated .moc file has to be included after it for the
// slots to be found.
QTEST_MAIN(TestSplashSequence)
#include "test_splash_sequence.moc"
