// Quick onboarding opened as the first-screen routing opens it, against the stand-in backend
// (and a scripted server where a reply must be shaped or withheld).
#include "core/navigation/navigator.h"
#include "core/navigation/views_transition_controller.h"
#include "core/network/api_constants.h"
#include "core/session/session_context.h"
#include "core/session/store_settings.h"
#include "core/storage/abstract_handler.h"
#include "core/storage/mongo_client.h"
#include "core/storage/mongo_status_writer.h"
#include "core/utils/preferences.h"
#include "core/utils/ui_alerts.h"
#include "core/views/flash_bar.h"
#include "root/app_states.h"
#include "startup/controllers/quick_onboarding_controller.h"
#include "startup/controllers/splash_screen_controller.h"
#include "startup/views/quick_onboarding_screen.h"
#include "startup/views/splash_screen_view.h"
#include "support/app_fixture.h"
#include "support/log_lines.h"
#include "support/rest_targets.h"
#include "support/scripted_server.h"
#include "support/wait_for.h"
#include "widgets/busy_spinner.h"
#include "widgets/buttons/focusable_button.h"

#include <QLabel>
#include <QLineEdit>
#include <QtTest>

using Field = QuickOnboardingModel::Field;

namespace {
const QString kNewUserPhone = QStringLiteral("9812345670"); // the demo user without a store
const QString kCongratulations = QStringLiteral("Congratulations! Your system has been setup successfully.");
const QString kUnable = QStringLiteral("Unable to complete quick setup. Please try again.");
// init puts this ID into SessionContext::machineUUID. The same value is then expected as uuid in
// the save request and in the status document, and it is sent along with the sign-in that looks
// for this machine's terminal.
const QString kMachine = QStringLiteral("5D41402A-BC4B-2A76-B971-9D911017C592");

// Tests that need a failing connection pass a port from unusedLoopbackPort() here instead of the
// one the backend was started with.
QString mongoUri(quint16 port)
{
    return QStringLiteral("mongodb://127.0.0.1:%1/brivana_offline_db").arg(port);
}

// Takes arrays and objects only. Whatever is not an array goes through toObject(), so a bare text
// or number would come out as "{}"; the rows that need such bodies write them as raw bytes.
QByteArray json(const QJsonValue &value)
{
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
}

// Builds a PIN reply in the form the look-up reads: a list holding one object with Status and
// PostOffice. An empty office gives PostOffice null, and the district is then ignored, so
// pinReply("Error", "", "") is [{"PostOffice":null,"Status":"Error"}].
QByteArray pinReply(const QString &status, const QString &office, const QString &district)
{
    QJsonObject first{{"Status", status}};
    if (office.isEmpty())
        first.insert("PostOffice", QJsonValue::Null);
    else
        first.insert("PostOffice", QJsonArray{QJsonObject{{"Name", office}, {"District", district}}});
    return json(QJsonArray{first});
}
} // namespace

// Drives the onboarding screen through real key presses and clicks, then checks the fields, the
// session, the requests sent and the log. init gives each test, and each data row, a new fixture,
// and apart from the plain rule tests also a fresh backend with a signed-in user who has no store.
// Tests that must shape or withhold a reply point the base URL or BRIVANA_PINCODE_URL at a
// ScriptedServer before they open the screen. Success is read from the splash messages that init's
// connection collects, and cleanup undoes the process-wide settings even when a test stops at a
// failed check.
class TestQuickOnboarding : public QObject {
    Q_OBJECT

private:
    BackendProcess m_backend;
    // Chosen anew by startBackend. init builds the connection string from it, so it holds a usable
    // port only after startBackend has returned true.
    quint16 m_mongoPort = 0;
    // Counts start attempts over the whole run and is never reset, which keeps the database file
    // names apart.
    int m_run = 0;
    std::unique_ptr<AppFixture> m_fixture;
    // A splash screen without a message adds an empty string. An empty list therefore means that
    // no splash screen opened at all, which is what the failed-save test relies on.
    QStringList m_splashMessages; // the message of each splash screen opened

    // A fresh demo database per test: a successful onboarding links a store to the user for good.
    bool startBackend()
    {
        // A free port may be taken by another test before the backend binds it: try another.
        for (int attempt = 0; attempt < 5; ++attempt) {
            m_mongoPort = unusedLoopbackPort();
            // The counter goes up inside the loop, so a failed attempt never hands its half-made
            // database to the next one. If the first start fails on quick-1.sqlite3, the second
            // uses quick-2.sqlite3.
            const QString db = m_backend.scratchDir() + QStringLiteral("/quick-%1.sqlite3").arg(++m_run);
            if (m_backend.start(db, true, {QStringLiteral("--mongo-port"), QString::number(m_mongoPort)}))
                return true;
        }
        return false;
    }

    // The signed-in new user, as sign-in leaves the session for a user without a store.
    void signInNewUser(const QString &base)
    {
        // The sign-in goes straight to the backend, whatever base is. Only the app's own requests
        // are sent to base afterwards, and they carry the cookie through the shared header map.
        BackendTestClient client(m_backend.baseUrl());
        const QString cookie = client.signIn(kNewUserPhone, kDemoPassword).object().value("cookie").toString();
        ApiConstants::setBaseUrl(base);
        ApiConstants::prodDBHeaders().insert(QStringLiteral("cookie"), cookie);
    }

    // Opens the page that the routing picks for the current session and waits until its prefill
    // has ended. Returns null if the routing picks another page or loading takes longer than 10
    // seconds, so callers check the result first. Phone, IDs and base URL must be set before this
    // call, because the prefill reads them while the screen opens.
    QuickOnboardingScreen *open()
    {
        QWidget *page = ViewsTransitionController::screenToRedirect();
        m_fixture->navigator()->replaceAll(page);
        auto *screen = qobject_cast<QuickOnboardingScreen *>(page);
        if (!screen)
            return nullptr;
        if (!QTest::qWaitFor([screen] { return !screen->controller()->model.loading; }, 10000))
            return nullptr;
        return screen;
    }

    // Sends single key presses rather than setting the text, so length limits and the reactions to
    // user edits apply as they would for a person. The text goes in at the cursor or replaces a
    // selection; a caller that wants to replace the content selects it first.
    static void type(QuickOnboardingScreen *screen, Field field, const QString &text)
    {
        QLineEdit *edit = screen->field(field);
        edit->setFocus();
        QTest::keyClicks(edit, text);
    }

    // Fills what Continue needs except the contact number, and leaves the area to the look-up. The
    // PIN comes last, so the city is already filled when the look-up starts, and that look-up may
    // still be running on return: callers wait with lookupDone. The spaces around the store name
    // let later checks show where it is trimmed.
    static void fillEssentials(QuickOnboardingScreen *screen, const QString &pin = QStringLiteral("411038"))
    {
        type(screen, Field::pocName, QStringLiteral("Meera"));
        type(screen, Field::storeName, QStringLiteral("  Joshi Medicals  "));
        type(screen, Field::city, QStringLiteral("Pune"));
        type(screen, Field::pin, pin);
    }

    // True at once when no look-up is running. It must be called after the last PIN digit is
    // typed; the flag is already set when that key press returns, so there is no gap in which a
    // look-up could be missed.
    static bool lookupDone(QuickOnboardingScreen *screen)
    {
        return QTest::qWaitFor([screen] { return !screen->controller()->model.areaLookup; }, 10000);
    }

    // A filled form whose save goes to the scripted server; PIN look-ups still go to the stand-in.
    QuickOnboardingScreen *openFilledAgainst(const ScriptedServer &server, const QString &pin = QStringLiteral("411038"))
    {
        // Replaces only the base URL that init set. The cookie from the sign-in stays in the
        // headers, and the remembered phone below fills the contact number, which fillEssentials
        // does not type.
        ApiConstants::setBaseUrl(server.baseUrl());
        qputenv("BRIVANA_PINCODE_URL", m_backend.baseUrl().toUtf8());
        Preferences::store().setValue(QStringLiteral("phoneNumber"), QStringLiteral("+91") + kNewUserPhone);
        QuickOnboardingScreen *screen = open();
        if (!screen)
            return nullptr;
        fillEssentials(screen, pin);
        // A look-up that does not end in time also gives null, so the caller's single check covers
        // both opening and filling.
        return lookupDone(screen) ? screen : nullptr;
    }

    // Gives an empty text when no bar is showing, so it can be polled while a test waits for a
    // message to appear.
    QString flashText() const
    {
        FlashBar *bar = FlashBar::current(m_fixture->window());
        return bar ? bar->text() : QString();
    }

    QList<QJsonObject> statusDocuments(const QString &storeID)
    {
        // Connects with the connection string set at that moment, so a test that moved it to an
        // unused port gets nothing here. A failed connection and a search without a match both
        // give an empty list; a caller expecting a document therefore checks the size first.
        const auto handle = waitForTask(AbstractHandler::connectToMongoDb());
        if (!handle)
            return {};
        // Both the store and the machine must match, so a document written for the same store
        // under another uuid would not be counted.
        const auto docs = waitForTask(handle->collection(QString::fromLatin1(MongoStatusWriter::kCollection))
                                          .find(QJsonObject{{"storeID", storeID}, {"uuid", kMachine}}));
        handle->close();
        return docs;
    }

private Q_SLOTS:
    void init()
    {
        // Made before the early return below, so the rule tests get a fixture too; the other steps
        // are left out for them. QtTest calls init before each data row, which would otherwise
        // start a backend for every row of extractString and fieldChecks.
        m_fixture = std::make_unique<AppFixture>();
        // The rules need no server.
        if (QByteArrayList{"extractString", "fieldChecks", "posNameAndArea"}.contains(QTest::currentTestFunction()))
            return;
        // A failure here makes QtTest skip the test function itself, so no test runs against a
        // missing backend. The backend's own output becomes the failure text.
        QVERIFY2(startBackend(), m_backend.output().constData());
        // Must follow startBackend, which may have changed the port on each attempt.
        MongoSettings::setConnectionString(mongoUri(m_mongoPort));
        qunsetenv("BRIVANA_PINCODE_URL");
        // The limit is a static setting that outlives a test. Some tests cut it to 300 or 500 ms,
        // so it goes back to the normal value before each one.
        QuickOnboardingController::setPinLookupTimeoutForTesting(QuickOnboardingController::kPinLookupTimeout);
        SessionContext::machineUUID = kMachine;
        m_splashMessages.clear();
        // The message is copied as the page appears, so a test can check it later even if the
        // splash screen has already been replaced by the page that follows.
        connect(m_fixture->navigator(), &Navigator::pageChanged, this, [this](QWidget *page) {
            if (auto *splash = qobject_cast<SplashScreenView *>(page))
                m_splashMessages << (splash->showMessage() ? splash->message() : QString());
        });
        // Points the app at the backend and leaves the session signed in. Tests with a scripted
        // server change the base URL afterwards and keep this cookie.
        signInNewUser(m_backend.baseUrl());
    }
    void cleanup()
    {
        // A test may have set a writer that lives on its own stack. Clearing it here rather than
        // in the test matters because a failed QVERIFY returns early, while cleanup still runs.
        MongoStatusWriter::setInstance(nullptr);
        MongoSettings::setConnectionString(QString());
        qunsetenv("BRIVANA_PINCODE_URL");
        // The reverse of init's order: the fixture goes first, then the backend it talked to.
        m_fixture.reset();
        m_backend.stop();
    }

    // ---- rules ----

    void extractString_data()
    {
        QTest::addColumn<QJsonValue>("map");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QVariant>("expected"); // invalid: nothing
        const QJsonObject reply{{"blank", "   "}, {"padded", " STR-9 "}, {"number", 42}, {"flag", true},
                                {"none", QJsonValue::Null}, {"empty", ""}};
        // Blankness is judged on the trimmed text, but the value comes back as it was: " STR-9 "
        // keeps its spaces, and the caller has to trim if it needs to.
        QTest::newRow("first present and not blank") << QJsonValue(reply) << QStringList{"blank", "padded"}
                                                     << QVariant(" STR-9 ");
        // Values that are not texts are converted: the number 42 gives "42", and in the next row
        // true gives "true". This lets IDs or PINs sent as numbers be used like texts.
        QTest::newRow("missing then present") << QJsonValue(reply) << QStringList{"absent", "number"} << QVariant("42");
        QTest::newRow("null and empty skipped") << QJsonValue(reply) << QStringList{"none", "empty", "flag"}
                                                << QVariant("true");
        QTest::newRow("none qualifies") << QJsonValue(reply) << QStringList{"blank", "none", "absent"} << QVariant();
        // Only an object is searched. A list gives nothing, even though its first element holds
        // the very key asked for.
        QTest::newRow("not a map") << QJsonValue(QJsonArray{reply}) << QStringList{"padded"} << QVariant();
        QTest::newRow("a text") << QJsonValue("STR-9") << QStringList{"padded"} << QVariant();
    }
    void extractString()
    {
        QFETCH(QJsonValue, map);
        QFETCH(QStringList, keys);
        QFETCH(QVariant, expected);
        const std::optional<QString> got = QuickOnboardingController::_extractString(map, keys);
        // Compared before the value, because "nothing" and an empty text are different results and
        // toString() on an invalid QVariant would hide that difference.
        QCOMPARE(got.has_value(), expected.isValid());
        if (got)
            QCOMPARE(*got, expected.toString());
    }

    void fieldChecks_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message"); // empty: passes
        // The field travels through the data table as an int and is cast back in fieldChecks, so
        // QFETCH needs only types QtTest already knows.
        const auto row = [](const char *name, Field field, const QString &text, const QString &message) {
            QTest::newRow(name) << static_cast<int>(field) << text << message;
        };
        row("contact blank", Field::contactNumber, "  ", "Please enter contact number");
        row("contact short", Field::contactNumber, "98123", "Please enter a valid 10-digit contact");
        // The check accepts the bare ten digits only. A number with its country prefix must be
        // shortened before it reaches the field, as the prefill does with the remembered phone.
        row("contact with +91", Field::contactNumber, "+919812345670", "Please enter a valid 10-digit contact");
        // Surrounding spaces are ignored by the check, so ten digits with a space on each side
        // pass.
        row("contact padded", Field::contactNumber, " 9812345670 ", "");
        row("POC blank", Field::pocName, " ", "Please enter POC name");
        row("store blank", Field::storeName, "", "Please enter store name");
        row("PIN blank", Field::pin, "", "Please enter store PIN");
        // Six digits are not enough: the first must not be 0. The next row has a good first digit
        // but only five digits and gets the same message.
        row("PIN starting with 0", Field::pin, "041103", "Please enter a valid 6-digit PIN");
        row("PIN of five digits", Field::pin, "41103", "Please enter a valid 6-digit PIN");
        row("PIN", Field::pin, "411038", "");
        row("city blank", Field::city, "", "Please enter city");
        // The area has no required check because areaOrCity puts the city in its place when the
        // request is built.
        row("area blank", Field::area, "", "");
    }
    void fieldChecks()
    {
        QFETCH(int, field);
        QFETCH(QString, text);
        QFETCH(QString, message);
        // value_or turns "no message" into an empty text, so an empty message in the table means
        // that the field passes.
        QCOMPARE(QuickOnboardingModel::check(static_cast<Field>(field), text).value_or(QString()), message);
    }

    void posNameAndArea()
    {
        QuickOnboardingModel model;
        // Without a store name there is a fixed name to fall back on. With one, the name is
        // trimmed before " POS" is added, so "  Joshi Medicals \t" does not leave a gap in the
        // middle.
        QCOMPARE(model.posName(), QStringLiteral("Main POS"));
        model.storeName = QStringLiteral("  Joshi Medicals \t");
        QCOMPARE(model.posName(), QStringLiteral("Joshi Medicals POS"));
        model.city = QStringLiteral(" Pune ");
        // An area of spaces only counts as empty, so the trimmed city is used. Once the area has
        // real text it wins over the city.
        model.area = QStringLiteral("   ");
        QCOMPARE(model.areaOrCity(), QStringLiteral("Pune"));
        model.area = QStringLiteral(" Kothrud ");
        QCOMPARE(model.areaOrCity(), QStringLiteral("Kothrud"));
    }

    // ---- prefill ----

    void rememberedPhoneIsShownReadOnly()
    {
        // Stored with the country prefix but shown without it: "+919812345670" becomes
        // "9812345670", which is the form the contact check accepts.
        Preferences::store().setValue(QStringLiteral("phoneNumber"), QStringLiteral("+91") + kNewUserPhone);
        QuickOnboardingScreen *screen = open();
        QVERIFY(screen);
        QCOMPARE(screen->field(Field::contactNumber)->text(), kNewUserPhone);
        QVERIFY(screen->field(Field::contactNumber)->isReadOnly());
        QVERIFY(screen->form()->isVisible());
        QVERIFY(!screen->continueButton()->isEnabled());
        // The form gets the first field the user can type into.
        QTRY_COMPARE(QApplication::focusWidget(), screen->field(Field::pocName));
    }

    void phoneOfTheSignedInUserWhenNoneIsRemembered()
    {
        // No phone is written to the preferences here, so the number can only come from the user
        // data kept by the splash controller. It is shortened and locked in the same way.
        AppStates::get<SplashScreenController>()->userData.phoneNumber = QStringLiteral("+91") + kNewUserPhone;
        QuickOnboardingScreen *screen = open();
        QVERIFY(screen);
        QCOMPARE(screen->field(Field::contactNumber)->text(), kNewUserPhone);
        QVERIFY(screen->field(Field::contactNumber)->isReadOnly());
    }

    void noPhoneMeansEditableAndContinueWaitsForTenDigits()
    {
        QuickOnboardingScreen *screen = open();
        QVERIFY(screen);
        QLineEdit *contact = screen->field(Field::contactNumber);
        QVERIFY(contact->text().isEmpty());
        QVERIFY(!contact->isReadOnly());
        QTRY_COMPARE(QApplication::focusWidget(), contact);
        // This leaves the contact number as the only essential still missing, so the button's
        // state below depends on that field alone.
        fillEssentials(screen);
        QVERIFY(lookupDone(screen));
        QVERIFY(!screen->continueButton()->isEnabled());
        // Nine digits, "981234567", keep the button off. The single "0" typed next makes it ten
        // and turns the button on with that key press, without any waiting.
        type(screen, Field::contactNumber, kNewUserPhone.left(9));
        QVERIFY(!screen->continueButton()->isEnabled());
        QTest::keyClicks(contact, kNewUserPhone.right(1));
        QVERIFY(screen->continueButton()->isEnabled());
        // At most ten characters.
        QTest::keyClicks(contact, QStringLiteral("5"));
        QCOMPARE(contact->text(), kNewUserPhone);
        // Each essential is needed; the area is not.
        for (Field field : {Field::pocName, Field::storeName, Field::city}) {
            // The text is typed back exactly as it was, including the spaces around the store
            // name, so each round starts again from a complete form and tests one missing field.
            const QString kept = screen->field(field)->text();
            screen->field(field)->selectAll();
            QTest::keyClick(screen->field(field), Qt::Key_Backspace);
            QVERIFY2(!screen->continueButton()->isEnabled(), qPrintable(screen->field(field)->accessibleName()));
            type(screen, field, kept);
            QVERIFY(screen->continueButton()->isEnabled());
        }
        screen->field(Field::area)->selectAll();
        QTest::keyClick(screen->field(Field::area), Qt::Key_Backspace);
        // The model must follow the field when it is emptied. A leftover area here would be sent
        // with the request although the user removed it.
        QCOMPARE(screen->controller()->model.area, QString());
        QVERIFY(screen->continueButton()->isEnabled());
    }

    void prefillFromExistingSetup_data()
    {
        QTest::addColumn<QString>("entityID");
        QTest::addColumn<QString>("storeID");
        QTest::addColumn<QStringList>("expected"); // contact, POC, store, PIN, city, area
        // The entity supplies the contact, the POC and the address but no store name, so that
        // field stays empty.
        QTest::newRow("entity only") << "ENT-0900" << ""
                                     << QStringList{"9000000001", "Asha", "", "411030", "Pune", "Sadashiv Peth"};
        // The store supplies its name and address but neither contact nor POC. Its PIN arrives as
        // the number 400050 and must still show as text.
        QTest::newRow("store only") << "" << "STR-0900"
                                    << QStringList{"", "", "Asha Medicals", "400050", "Mumbai", "Bandra West"};
    }
    void prefillFromExistingSetup()
    {
        QFETCH(QString, entityID);
        QFETCH(QString, storeID);
        QFETCH(QStringList, expected);
        ScriptedServer server;
        server.setReply(QStringLiteral("/getEntityList/"),
                        {200, json(QJsonArray{QJsonObject{{"pocFirstName", "Asha"},
                                                          {"city", "Pune"},
                                                          {"pin", "411030"},
                                                          {"area", "Sadashiv Peth"},
                                                          {"pocContactNumber", "9000000001"}}})});
        server.setReply(QStringLiteral("/getStoreList/"),
                        {200, json(QJsonArray{QJsonObject{{"storeName", "Asha Medicals"},
                                                          {"city", "Mumbai"},
                                                          {"pin", 400050},
                                                          {"area", "Bandra West"}}})});
        ApiConstants::setBaseUrl(server.baseUrl());
        // Set before open(), because the prefill reads both IDs while the screen loads. An empty
        // ID means that its list is not requested, which the request counts below confirm.
        SessionContext::currentEntityID = entityID;
        SessionContext::currentStoreID = storeID;
        QuickOnboardingScreen *screen = open();
        QVERIFY(screen);
        // Must stay in the order of the expected column: contact, POC, store, PIN, city, area.
        const QList<Field> order{Field::contactNumber, Field::pocName, Field::storeName,
                                 Field::pin,           Field::city,    Field::area};
        for (int i = 0; i < order.size(); ++i)
            QCOMPARE(screen->field(order.at(i))->text(), expected.at(i));
        // The entity's contact counts as a prefilled number.
        QCOMPARE(screen->field(Field::contactNumber)->isReadOnly(), !expected.first().isEmpty());
        // Only the ID asked for; a PIN put in by the prefill is not looked up.
        QCOMPARE(server.countFor(QStringLiteral("/getEntityList/")), entityID.isEmpty() ? 0 : 1);
        QCOMPARE(server.countFor(QStringLiteral("/getStoreList/")), storeID.isEmpty() ? 0 : 1);
        for (const RecordedRequest &request : server.requests())
            QVERIFY2(!request.path.startsWith(QStringLiteral("/pincode/")), qPrintable(request.path));
        QCOMPARE(screen->controller()->model.infoMessage, QString());
    }

    // Both known: the store fills only what the entity left empty, its name always.
    void storeFillsOnlyWhatTheEntityLeftEmpty()
    {
        ScriptedServer server;
        // Covers three cases at once: a city that is present, a PIN that is present but empty, and
        // an area that is missing. The result keeps Pune over Mumbai, while 400050 and Bandra West
        // come from the store.
        server.setReply(QStringLiteral("/getEntityList/"),
                        {200, json(QJsonArray{QJsonObject{{"pocFirstName", "Asha"}, {"city", "Pune"}, {"pin", ""}}})});
        server.setReply(QStringLiteral("/getStoreList/"),
                        {200, json(QJsonArray{QJsonObject{{"storeName", "Asha Medicals"},
                                                          {"city", "Mumbai"},
                                                          {"pin", "400050"},
                                                          {"area", "Bandra West"}}})});
        ApiConstants::setBaseUrl(server.baseUrl());
        SessionContext::currentEntityID = QStringLiteral("ENT-0900");
        SessionContext::currentStoreID = QStringLiteral("STR-0900");
        // Runs the controller without its screen, so the model can be given a value before the
        // prefill starts.
        QuickOnboardingController controller;
        // Unlike the address fields, the store name is replaced even when it already has a value:
        // "typed" must become "Asha Medicals".
        controller.model.storeName = QStringLiteral("typed");
        waitForTask(controller.init(m_fixture->pushPage()));
        QVERIFY(!controller.model.loading);
        QCOMPARE(controller.model.pocName, QStringLiteral("Asha"));
        QCOMPARE(controller.model.city, QStringLiteral("Pune"));
        QCOMPARE(controller.model.pin, QStringLiteral("400050"));
        QCOMPARE(controller.model.area, QStringLiteral("Bandra West"));
        QCOMPARE(controller.model.storeName, QStringLiteral("Asha Medicals"));
    }

    // A failing prefill still shows the form.
    void failingPrefillShowsTheForm()
    {
        ApiConstants::setBaseUrl(unreachableBaseUrl());
        // With an ID known, the prefill has a request to make, and that request fails on the
        // unreachable address. The phone comes from the preferences, so it must show regardless.
        SessionContext::currentEntityID = QStringLiteral("ENT-0900");
        Preferences::store().setValue(QStringLiteral("phoneNumber"), QStringLiteral("+91") + kNewUserPhone);
        QuickOnboardingScreen *screen = open();
        QVERIFY(screen);
        QVERIFY(screen->form()->isVisible());
        QVERIFY(!screen->loadingIndicator()->isVisible());
        QCOMPARE(screen->field(Field::contactNumber)->text(), kNewUserPhone);
    }

    // ---- PIN look-up ----

    void pinLookupAgainstTheStandIn_data()
    {
        QTest::addColumn<QString>("pin");
        QTest::addColumn<QString>("cityBefore");
        QTest::addColumn<QString>("area");
        QTest::addColumn<QString>("city");
        QTest::addColumn<QString>("info");
        QTest::newRow("known, city blank") << "560001" << "" << "Bangalore G.P.O." << "Bangalore" << "";
        // The look-up fills the area but leaves a city the user already entered: "Poona" stays. In
        // the row above the city is blank, so the reply's "Bangalore" goes in.
        QTest::newRow("city already filled") << "411038" << "Poona" << "Kothrud" << "Poona" << "";
        QTest::newRow("unknown") << "110001" << "" << "" << ""
                                 << "PIN not found. Please enter area manually.";
    }
    void pinLookupAgainstTheStandIn()
    {
        QFETCH(QString, pin);
        QFETCH(QString, cityBefore);
        QFETCH(QString, area);
        QFETCH(QString, city);
        QFETCH(QString, info);
        QuickOnboardingScreen *screen = open();
        QVERIFY(screen);
        // Typed before the PIN, because the sixth digit starts the look-up and the city must
        // already be there when the reply is applied.
        if (!cityBefore.isEmpty())
            type(screen, Field::city, cityBefore);
        type(screen, Field::pin, pin);
        QVERIFY(lookupDone(screen));
        QCOMPARE(screen->field(Field::area)->text(), area);
        QCOMPARE(screen->field(Field::city)->text(), city);
        QCOMPARE(screen->infoLabel()->text(), info);
        QCOMPARE(screen->infoLabel()->isVisible(), !info.isEmpty());
        // Holds for each row: whether or not an area was found, the user can change it afterwards.
        QVERIFY(!screen->field(Field::area)->isReadOnly());
    }

    void pinLookupTakesOnlyFullPins()
    {
        ScriptedServer pins;
        // Answers on any path, so an unwanted look-up would succeed and show up both in the
        // request list and in the area field.
        pins.setDefaultReply({200, pinReply("Success", "Kothrud", "Pune")});
        qputenv("BRIVANA_PINCODE_URL", pins.baseUrl().toUtf8());
        QuickOnboardingScreen *screen = open();
        QVERIFY(screen);
        // Gives the area something to lose; without it the check that a short PIN clears the area
        // would pass on a field that was empty from the start.
        type(screen, Field::area, QStringLiteral("typed area"));
        type(screen, Field::pin, QStringLiteral("41103"));
        QCOMPARE(pins.requests().size(), 0);
        QCOMPARE(screen->field(Field::area)->text(), QString()); // a short PIN clears the area
        // The sixth digit completes 411038 and starts the one look-up. The five key presses before
        // it must not have sent any request.
        QTest::keyClicks(screen->field(Field::pin), QStringLiteral("8"));
        QVERIFY(lookupDone(screen));
        QCOMPARE(pins.requests().size(), 1);
        const RecordedRequest &request = pins.requests().first();
        QCOMPARE(request.path, QStringLiteral("/pincode/411038"));
        QCOMPARE(request.method, QByteArray("GET"));
        // The public service gets nothing of the session.
        for (const QByteArray header : {"cookie", "storeID", "userID", "posID", "uuid", "application", "environment"})
            QVERIFY2(request.header(header).isEmpty(), header.constData());
        QCOMPARE(screen->field(Field::area)->text(), QStringLiteral("Kothrud"));
        // At most six characters.
        QTest::keyClicks(screen->field(Field::pin), QStringLiteral("9"));
        QCOMPARE(screen->field(Field::pin)->text(), QStringLiteral("411038"));

        // Not a PIN: no look-up, the area cleared as for a short one; Continue stays off.
        pins.clearRequests();
        // All three are six characters long, so length alone does not decide: one starts with 0,
        // one has a space inside and one has a letter.
        for (const QString &text : {QStringLiteral("041103"), QStringLiteral("41 038"), QStringLiteral("4110a8")}) {
            type(screen, Field::area, QStringLiteral("typed area"));
            screen->field(Field::pin)->selectAll();
            type(screen, Field::pin, text);
            QCOMPARE(screen->field(Field::area)->text(), QString());
        }
        QCOMPARE(pins.requests().size(), 0);
    }

    void pinStartingWithZeroNeverEnablesContinue()
    {
        Preferences::store().setValue(QStringLiteral("phoneNumber"), QStringLiteral("+91") + kNewUserPhone);
        QuickOnboardingScreen *screen = open();
        QVERIFY(screen);
        // Everything else is filled in and valid, so the PIN alone keeps the button off. All six
        // digits are there; only the leading 0 is wrong.
        fillEssentials(screen, QStringLiteral("041103"));
        QVERIFY(!screen->continueButton()->isEnabled());
        // Continue runs the checks, which show the PIN's text; nothing is sent.
        waitForTask(screen->controller()->submit(screen));
        QCOMPARE(screen->errorLabel(Field::pin)->text(), QStringLiteral("Please enter a valid 6-digit PIN"));
        QVERIFY(screen->errorLabel(Field::pin)->isVisible());
        // There is no scripted server in this test to count requests, so the log is searched for
        // the request's path instead.
        QVERIFY(!logContains(QStringLiteral("saveBrivanaOnboardingData/")));
    }

    void pinLookupFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<QString>("info");
        const QString notFound = QStringLiteral("PIN not found. Please enter area manually.");
        const QString noFetch = QStringLiteral("Could not fetch area. Please enter manually.");
        // The rows fall into two groups. A JSON reply that names no office means the PIN was not
        // found; a reply that is not JSON, has an error status or never comes means the area could
        // not be fetched.
        QTest::newRow("Status Error") << 200 << pinReply("Error", "", "") << false << notFound;
        QTest::newRow("no offices") << 200 << QByteArray(R"([{"Status":"Success","PostOffice":[]}])") << false << notFound;
        QTest::newRow("empty list") << 200 << QByteArray("[]") << false << notFound;
        // Valid JSON of the wrong shape counts as "not found", not as a failed fetch.
        QTest::newRow("an object") << 200 << QByteArray(R"({"Status":"Success"})") << false << notFound;
        QTest::newRow("not JSON") << 200 << QByteArray("<html>busy</html>") << false << noFetch;
        // The body is a perfectly good answer, so this row shows that the status is judged before
        // the content.
        QTest::newRow("server error") << 500 << pinReply("Success", "Kothrud", "Pune") << false << noFetch;
        QTest::newRow("silent server") << 200 << QByteArray() << true << noFetch;
    }
    void pinLookupFailures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, silent);
        QFETCH(QString, info);
        ScriptedServer pins;
        // For the silent row the status and body columns are not used; that look-up ends only
        // through the time-out set below.
        if (silent)
            pins.setSilent(QStringLiteral("/pincode/411038"));
        else
            pins.setReply(QStringLiteral("/pincode/411038"), {status, body});
        qputenv("BRIVANA_PINCODE_URL", pins.baseUrl().toUtf8());
        // Keeps the silent row short. It has to be set before the PIN is typed, since the last
        // digit starts the look-up.
        QuickOnboardingController::setPinLookupTimeoutForTesting(std::chrono::milliseconds(300));
        QuickOnboardingScreen *screen = open();
        QVERIFY(screen);
        type(screen, Field::pin, QStringLiteral("411038"));
        // While it runs the area is read-only and shows its indicator.
        QVERIFY(screen->controller()->model.areaLookup);
        // Checked straight after the key presses, with no waiting in between, so the look-up is
        // still seen in progress even for rows whose server answers quickly.
        QVERIFY(screen->field(Field::area)->isReadOnly());
        QVERIFY(screen->areaIndicator()->isVisible());
        QVERIFY(lookupDone(screen));
        QCOMPARE(screen->infoLabel()->text(), info);
        QCOMPARE(screen->field(Field::area)->text(), QString());
        QCOMPARE(screen->field(Field::city)->text(), QString());
        // A failed look-up must unlock the area again, or the message asking the user to enter it
        // by hand could not be followed.
        QVERIFY(!screen->field(Field::area)->isReadOnly());
        QVERIFY(!screen->areaIndicator()->isVisible());
        // The user types the area.
        type(screen, Field::area, QStringLiteral("Kothrud"));
        QCOMPARE(screen->controller()->model.area, QStringLiteral("Kothrud"));
    }

    void stalePinReplyDoesNotApply()
    {
        ScriptedServer pins;
        pins.setSilent(QStringLiteral("/pincode/411038")); // answered only by the time-out
        pins.setReply(QStringLiteral("/pincode/411030"), {200, pinReply("Success", "Sadashiv Peth", "Pune")});
        qputenv("BRIVANA_PINCODE_URL", pins.baseUrl().toUtf8());
        QuickOnboardingController::setPinLookupTimeoutForTesting(std::chrono::milliseconds(500));
        QuickOnboardingScreen *screen = open();
        QVERIFY(screen);
        type(screen, Field::pin, QStringLiteral("411038"));
        // Backspace leaves 41103, which drops the first look-up, and the 0 below makes 411030,
        // which starts a second one while the first is still waiting for its reply.
        QTest::keyClick(screen->field(Field::pin), Qt::Key_Backspace);
        QTest::keyClicks(screen->field(Field::pin), QStringLiteral("0"));
        QTRY_COMPARE(screen->field(Field::area)->text(), QStringLiteral("Sadashiv Peth"));
        // The first PIN's failure arrives after its time-out and changes nothing.
        QTest::qWait(1200);
        QCOMPARE(screen->field(Field::area)->text(), QStringLiteral("Sadashiv Peth"));
        QCOMPARE(screen->infoLabel()->text(), QString());
        // The late end of the first look-up must not disturb this flag, which belongs to whichever
        // look-up is current.
        QVERIFY(!screen->controller()->model.areaLookup);
        // Shows that the old look-up really did end during the wait and was turned away. Without
        // this line the checks above would also pass if it had simply not finished yet.
        QVERIFY(logContains(QStringLiteral("PIN look-up for 411038 no longer applies")));

        // A PIN cut short while its look-up runs: its reply is dropped too.
        pins.setSilent(QStringLiteral("/pincode/411005"));
        // Empties the log so that the search at the end can only find lines from this second part.
        Logger::resetForTesting();
        screen->field(Field::pin)->selectAll();
        type(screen, Field::pin, QStringLiteral("411005"));
        QTest::keyClick(screen->field(Field::pin), Qt::Key_Backspace);
        // Shortening the PIN ends the look-up state at once; the user does not wait for a reply
        // that will be dropped anyway.
        QVERIFY(!screen->controller()->model.areaLookup);
        // Well past the 500 ms limit, so the dropped look-up has timed out before the checks that
        // nothing changed.
        QTest::qWait(1200);
        QCOMPARE(screen->field(Field::area)->text(), QString());
        QCOMPARE(screen->infoLabel()->text(), QString());
        QVERIFY(logContains(QStringLiteral("PIN look-up for 411005 no longer applies")));
    }

    // ---- submit ----

    void submitSetsUpTheStoreAndStartsANewSession()
    {
        Preferences::store().setValue(QStringLiteral("phoneNumber"), QStringLiteral("+91") + kNewUserPhone);
        QuickOnboardingScreen *screen = open();
        QVERIFY(screen);
        fillEssentials(screen);
        QVERIFY(lookupDone(screen));
        QCOMPARE(screen->field(Field::area)->text(), QStringLiteral("Kothrud"));
        QVERIFY(screen->continueButton()->isEnabled());
        QTest::mouseClick(screen->continueButton(), Qt::LeftButton);
        // Filled by the connection made in init. Waiting for the first entry means waiting for the
        // whole submit, since the splash screen opens after the save has been handled.
        QTRY_VERIFY_WITH_TIMEOUT(!m_splashMessages.isEmpty(), 15000);
        QCOMPARE(m_splashMessages.first(), kCongratulations);

        // The backend assigns these IDs, so only their prefixes are known in advance. The exact
        // values are compared with each other in the steps below.
        QVERIFY(SessionContext::currentEntityID.startsWith(QStringLiteral("ENT-")));
        QVERIFY(SessionContext::currentStoreID.startsWith(QStringLiteral("STR-")));
        QVERIFY(SessionContext::currentPosID.startsWith(QStringLiteral("POS-")));
        QCOMPARE(SessionContext::currentPosName, QStringLiteral("Joshi Medicals POS"));
        QCOMPARE(SessionContext::currentMigrationStatus, QStringLiteral("migrationNewStoreOption"));
        // The form was filled with "  Joshi Medicals  ", so this also shows that the settings
        // receive the trimmed name.
        QCOMPARE(StoreSettings::storeName, QStringLiteral("Joshi Medicals"));
        QCOMPARE(StoreSettings::storeContact, kNewUserPhone);
        // Later requests take the store and terminal from these headers, so they have to change
        // together with the session values.
        QCOMPARE(ApiConstants::prodDBHeaders().value(QStringLiteral("storeID")), SessionContext::currentStoreID);
        QCOMPARE(ApiConstants::prodDBHeaders().value(QStringLiteral("posID")), SessionContext::currentPosID);

        // The local status store has the store as set up on this machine.
        const QList<QJsonObject> docs = statusDocuments(SessionContext::currentStoreID);
        QCOMPARE(docs.size(), 1);
        QCOMPARE(docs.first().value("entityID").toString(), SessionContext::currentEntityID);
        // Not the same as the session's value checked above: the document says "completed", while
        // the session carries "migrationNewStoreOption".
        QCOMPARE(docs.first().value("migrationStatus").toString(), QStringLiteral("completed"));
        QCOMPARE(docs.first().value("posID").toString(), SessionContext::currentPosID);
        QCOMPARE(docs.first().value("uuid").toString(), kMachine);

        // The stand-in now signs the user in to the new store on this machine's terminal.
        BackendTestClient client(m_backend.baseUrl());
        // Signs in again, this time with the machine's uuid. Getting the same store and terminal
        // back shows that the backend saved the link and that the session did not just keep values
        // of its own.
        const QJsonObject signedIn = client.signIn(kNewUserPhone, kDemoPassword, {{"uuid", kMachine.toUtf8()}}).object();
        QCOMPARE(signedIn.value("storeID").toString(), SessionContext::currentStoreID);
        QCOMPARE(signedIn.value("posID").toString(), SessionContext::currentPosID);
    }

    void mongoStoppedRaisesTheAlertAndStillGoesOn()
    {
        // Replaces the address set by init with a port where nothing listens. The main backend
        // keeps running, so the save itself succeeds and only the status write fails.
        MongoSettings::setConnectionString(mongoUri(unusedLoopbackPort()));
        int alerts = 0;
        QVariantMap alert;
        // Wraps the real alert function, so the alert is still raised while the test counts it and
        // keeps the map it returns. The lambda refers to locals of this test.
        LocalMongoStatusWriter writer([&](QWidget *context) {
            ++alerts;
            alert = UIAlerts::registerUIAlertForMongoConnectionError(context);
        });
        MongoStatusWriter::setInstance(&writer);
        Preferences::store().setValue(QStringLiteral("phoneNumber"), QStringLiteral("+91") + kNewUserPhone);
        QuickOnboardingScreen *screen = open();
        QVERIFY(screen);
        fillEssentials(screen);
        QVERIFY(lookupDone(screen));
        QTest::mouseClick(screen->continueButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!m_splashMessages.isEmpty(), 15000);
        QCOMPARE(m_splashMessages.first(), kCongratulations);
        // Exactly one: a failed write must neither go unnoticed nor raise the alert twice.
        QCOMPARE(alerts, 1);
        QCOMPARE(alert.value(QStringLiteral("alertReason")).toString(), QStringLiteral("MongoDB connection failed"));
        QVERIFY(logContains(QStringLiteral("Error connecting to MongoDB: ")));
        QVERIFY(SessionContext::currentStoreID.startsWith(QStringLiteral("STR-")));
    }

    // The request as the table lays it out, and the reply's fall-backs.
    void requestAndReplyFallbacks()
    {
        ScriptedServer server;
        // The reply leaves things out on purpose: posID is blank, and there is neither a terminal
        // name nor a migration status. The new entity and store IDs are complete.
        server.setReply(QStringLiteral("/saveBrivanaOnboardingData/"),
                        {200, json(QJsonObject{{"entityID", "ENT-7"}, {"storeID", "STR-7"}, {"posID", "  "}})});
        MongoSettings::setConnectionString(mongoUri(unusedLoopbackPort()));
        // Old values are planted to show which ones survive such a reply. POS-OLD and Counter 9
        // stay, while the old status "completed" is replaced by "migrationNewStoreOption".
        SessionContext::currentPosID = QStringLiteral("POS-OLD");
        SessionContext::currentPosName = QStringLiteral("Counter 9");
        SessionContext::currentMigrationStatus = QStringLiteral("completed");
        QuickOnboardingScreen *screen = openFilledAgainst(server, QStringLiteral("110001")); // unknown: no area
        QVERIFY(screen);
        QCOMPARE(screen->field(Field::area)->text(), QString());
        QTest::mouseClick(screen->continueButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!m_splashMessages.isEmpty(), 15000);

        QCOMPARE(server.countFor(QStringLiteral("/saveBrivanaOnboardingData/")), 1);
        QJsonObject body;
        // The loop would keep the last match, but the count above has already shown that there is
        // exactly one save request.
        for (const RecordedRequest &request : server.requests())
            if (request.path == QLatin1String("/saveBrivanaOnboardingData/"))
                body = QJsonDocument::fromJson(request.body).object();
        // The same phone goes out in two forms: the user name keeps the +91 prefix, and the
        // contact number is the bare ten digits from the form.
        QCOMPARE(body.value("username").toString(), QStringLiteral("+91") + kNewUserPhone);
        QCOMPARE(body.value("contactNumber").toString(), kNewUserPhone);
        QCOMPARE(body.value("pocName").toString(), QStringLiteral("Meera"));
        QCOMPARE(body.value("storeName").toString(), QStringLiteral("Joshi Medicals"));
        QCOMPARE(body.value("storeCity").toString(), QStringLiteral("Pune"));
        QCOMPARE(body.value("storePin").toString(), QStringLiteral("110001"));
        QCOMPARE(body.value("area").toString(), QStringLiteral("Pune")); // the city for an empty area
        QCOMPARE(body.value("posName").toString(), QStringLiteral("Joshi Medicals POS"));
        QCOMPARE(body.value("uuid").toString(), kMachine);
        QVERIFY(body.value("cloud").isBool() && body.value("cloud").toBool());
        // These values depend on the computer running the test, so only their type is checked. The
        // core count, too, must be sent as a text.
        for (const char *key : {"deviceName", "userName", "numberOfCores", "majorVersion", "minorVersion",
                                "registeredOwner", "deviceID", "displayVersion", "memory", "os", "osBuild"})
            QVERIFY2(body.value(QLatin1String(key)).isString(), key);
        // Ten fields compared by value plus the eleven device fields make 21, so a field added to
        // or dropped from the request fails here.
        QCOMPARE(body.size(), 21);

        QCOMPARE(SessionContext::currentEntityID, QStringLiteral("ENT-7"));
        QCOMPARE(SessionContext::currentStoreID, QStringLiteral("STR-7"));
        QCOMPARE(SessionContext::currentPosID, QStringLiteral("POS-OLD")); // blank in the reply
        QCOMPARE(SessionContext::currentPosName, QStringLiteral("Counter 9"));
        QCOMPARE(SessionContext::currentMigrationStatus, QStringLiteral("migrationNewStoreOption"));
        QCOMPARE(ApiConstants::prodDBHeaders().value(QStringLiteral("storeID")), QStringLiteral("STR-7"));
    }

    void failedSaveKeepsTheForm_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("server error") << 500 << QByteArray(R"({"error": "database down"})");
        QTest::newRow("refused") << 409 << QByteArray(R"({"error": "This account already has a store."})");
        // From this row on the status is 200 but the body is not a JSON object. Each counts as a
        // failed save; even the list that contains a storeID must not be used.
        QTest::newRow("200, not JSON") << 200 << QByteArray("<html>proxy</html>");
        QTest::newRow("200, a list") << 200 << QByteArray(R"([{"storeID": "STR-7"}])");
        QTest::newRow("200, a text") << 200 << QByteArray(R"("saved")");
        QTest::newRow("200, empty") << 200 << QByteArray();
    }
    void failedSaveKeepsTheForm()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        ScriptedServer server;
        server.setReply(QStringLiteral("/saveBrivanaOnboardingData/"), {status, body});
        QuickOnboardingScreen *screen = openFilledAgainst(server);
        QVERIFY(screen);
        // Opening and filling the form has already written to the log, so it is emptied to let the
        // search below cover the save alone.
        Logger::resetForTesting();
        QTest::mouseClick(screen->continueButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(flashText(), kUnable, 10000);
        // Waited for separately, because the message may appear shortly before the submit has
        // finished and released the button.
        QTRY_VERIFY(!screen->controller()->model.submitting);
        QCOMPARE(m_fixture->navigator()->currentPage(), screen);
        // The spaces are still there: trimming applies to the values sent, not to what the user
        // sees in the form.
        QCOMPARE(screen->field(Field::storeName)->text(), QStringLiteral("  Joshi Medicals  "));
        QCOMPARE(screen->field(Field::area)->text(), QStringLiteral("Kothrud"));
        QVERIFY(screen->continueButton()->isEnabled());
        // A failed save must leave the session as it was. A store ID set here would make the app
        // believe the user already has a store.
        QVERIFY(SessionContext::currentStoreID.isEmpty());
        QVERIFY(m_splashMessages.isEmpty());
        // Handled here: nothing escaped to the fire-and-forget guard.
        QVERIFY(!logContains(QStringLiteral("Error in quick setup")));
        // It can be sent again.
        QTest::mouseClick(screen->continueButton(), Qt::LeftButton);
        // The count includes the first attempt, so 2 means that one more request went out and the
        // busy state did not stick.
        QTRY_COMPARE(server.countFor(QStringLiteral("/saveBrivanaOnboardingData/")), 2);
    }

    // ---- keyboard ----

    void keyboardRunsTopToBottomAndPressesContinue()
    {
        ScriptedServer server;
        // The save is received but not answered, which keeps the form in its busy state long
        // enough to check it.
        server.setSilent(QStringLiteral("/saveBrivanaOnboardingData/"));
        ApiConstants::setBaseUrl(server.baseUrl());
        qputenv("BRIVANA_PINCODE_URL", m_backend.baseUrl().toUtf8());
        // No phone is remembered here, so the contact number can be edited and is the first stop
        // for the keyboard.
        QuickOnboardingScreen *screen = open();
        QVERIFY(screen);
        QTRY_COMPARE(QApplication::focusWidget(), screen->field(Field::contactNumber));
        // The order is the expected Tab order. The area is left out because the look-up fills it,
        // but Tab must still stop there, as checked after the loop.
        const QList<std::pair<Field, QString>> steps{{Field::contactNumber, kNewUserPhone},
                                                     {Field::pocName, QStringLiteral("Meera")},
                                                     {Field::storeName, QStringLiteral("Joshi Medicals")},
                                                     {Field::pin, QStringLiteral("411038")},
                                                     {Field::city, QStringLiteral("Pune")}};
        for (const auto &[field, text] : steps) {
            // Checked before typing, so a wrong Tab order fails at the field where it goes wrong
            // rather than later through misplaced text.
            QCOMPARE(QApplication::focusWidget(), screen->field(field));
            QTest::keyClicks(QApplication::focusWidget(), text);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        // The PIN typed in the loop started a look-up that may still be running. Continue is
        // checked only after it has ended.
        QVERIFY(lookupDone(screen));
        QCOMPARE(QApplication::focusWidget(), screen->field(Field::area));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), screen->continueButton());
        QTest::keyClick(screen->continueButton(), Qt::Key_Return);
        QTRY_COMPARE(server.countFor(QStringLiteral("/saveBrivanaOnboardingData/")), 1);
        QVERIFY(screen->controller()->model.submitting);
        QVERIFY(screen->continueButton()->isLoading());
        QVERIFY(!screen->continueButton()->isEnabled());
        // Busy: another press sends nothing more.
        QTest::keyClick(screen->continueButton(), Qt::Key_Space);
        // Gives a second request time to reach the server. Without the pause the count would still
        // be 1 even if the extra press had sent something.
        QTest::qWait(100);
        QCOMPARE(server.countFor(QStringLiteral("/saveBrivanaOnboardingData/")), 1);
    }

    void spacePressesContinue()
    {
        ScriptedServer server;
        server.setSilent(QStringLiteral("/saveBrivanaOnboardingData/"));
        QuickOnboardingScreen *screen = openFilledAgainst(server);
        QVERIFY(screen);
        // Set directly, because reaching the button with Tab is covered by the test above. This
        // one only shows that Space works as Return does.
        screen->continueButton()->setFocus();
        QTest::keyClick(screen->continueButton(), Qt::Key_Space);
        QTRY_COMPARE(server.countFor(QStringLiteral("/saveBrivanaOnboardingData/")), 1);
    }

    // A reply for a screen that closed meanwhile is only logged.
    void replyForAClosedScreenIsOnlyLogged()
    {
        ScriptedServer pins;
        pins.setSilent(QStringLiteral("/pincode/411038"));
        qputenv("BRIVANA_PINCODE_URL", pins.baseUrl().toUtf8());
        // The look-up must outlast the screen but not the test: the server stays silent, so it
        // ends through this limit, after the page has been replaced.
        QuickOnboardingController::setPinLookupTimeoutForTesting(std::chrono::milliseconds(300));
        QuickOnboardingScreen *screen = open();
        QVERIFY(screen);
        type(screen, Field::pin, QStringLiteral("411038"));
        // Closes the screen while the look-up is still waiting. The screen pointer must not be
        // used after this, which is why the check below reads the log only.
        m_fixture->navigator()->replaceAll(new QWidget);
        QTRY_VERIFY_WITH_TIMEOUT(logContains(QStringLiteral("PIN look-up for a closed screen: 411038")), 5000);
    }
};

// Creates the application object that the widgets need and runs the private slots as tests. The
// moc file is included below because the class with Q_OBJECT is defined in a source file, not in a
// header.
QTEST_MAIN(TestQuickOnboarding)
#include "test_quick_onboarding.moc"
