// Terminal registration as the first-screen routing opens it and as store administration
// opens it to rename a terminal, against the stand-in backend and its MongoDB listener.
#include "core/logging/logger.h"
#include "core/navigation/navigator.h"
#include "core/navigation/screen_factory.h"
#include "core/navigation/views_transition_controller.h"
#include "core/network/api_constants.h"
#include "core/platform/device_facts.h"
#include "core/session/session_context.h"
#include "core/state/shared_states.h"
#include "core/storage/abstract_handler.h"
#include "core/storage/mongo_client.h"
#include "core/storage/mongo_status_writer.h"
#include "core/utils/fire_and_forget.h"
#include "core/utils/ui_alerts.h"
#include "core/views/flash_bar.h"
#include "setup/models/admin_data.h"
#include "setup/views/active_modal.h"
#include "startup/controllers/pos_setup_view_controller.h"
#include "startup/services/pos_services.h"
#include "startup/views/pos_setup.h"
#include "startup/views/splash_screen_view.h"
#include "support/app_fixture.h"
#include "support/backend_process.h"
#include "support/log_lines.h"
#include "support/mongo_status_documents.h"
#include "support/rest_targets.h"
#include "support/scripted_server.h"
#include "support/wait_for.h"
#include "widgets/buttons/raised_button.h"
#include "widgets/dialogs/overlay_dialog.h"
#include "widgets/frame/common_structure_view.h"
#include "support/flash_text.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUrlQuery>
#include <QtTest>

namespace {

const QString kKnownUuid = QStringLiteral("8F3B2A10-5C6D-4E7F-9A0B-1C2D3E4F5A6B"); // POS-0002 "Counter 2"
// Milliseconds, as an upper limit: the QTRY macros go on as soon as their condition holds, so a
// passing test rarely spends the full 15 seconds.
const int kWait = 15000;


// Reads the dynamic property by which the tests tell pages apart. A null page, or one without the
// property, gives an empty string, so a comparison with a screen name fails instead of crashing.
QString screenClass(const QWidget *page)
{
    return page ? page->property("screenClass").toString() : QString();
}

// Each page the navigator shows, with the terminal header as it stood at that moment.
struct PageLog {
    // screens and posHeaders get one entry each per page change, so one index names the same page
    // in both: a splash at index 1 has its header at posHeaders[1]. splashMessages grows for
    // splash pages alone and is indexed separately, so its first entry is the first splash,
    // wherever that came among the pages.
    QStringList screens;
    QStringList posHeaders;
    QStringList splashMessages;
    QList<QVariantList> adminArgs;
};


// A terminal as the stand-in keeps it in its file.
struct Terminal {
    QString id;
    QString storeID;
    // The terminal's JSON document, parsed. Text that is not a JSON object leaves it empty, and
    // value() then gives undefined values that read as empty strings.
    QJsonObject doc;
};

QList<Terminal> readTerminals(const QString &dbPath, const QString &where, const QVariantList &values)
{
    QList<Terminal> found;
    {
        // The inner block ends the lives of the query and the database handle before
        // removeDatabase() is called. Qt warns that a connection is still in use if either of them
        // outlives that call.
        QSqlDatabase file = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("stand_in_file"));
        file.setDatabaseName(dbPath);
        if (!file.open())
            return found;
        QSqlQuery q(file);
        q.prepare(QStringLiteral("SELECT id, store_id, doc FROM pos_terminals WHERE ") + where);
        for (const QVariant &value : values)
            q.addBindValue(value);
        if (q.exec())
            while (q.next())
                found.append({q.value(0).toString(), q.value(1).toString(),
                              QJsonDocument::fromJson(q.value(2).toString().toUtf8()).object()});
    }
    QSqlDatabase::removeDatabase(QStringLiteral("stand_in_file"));
    return found;
}

// Returns the first recorded request whose path matches exactly, as a copy. If none matches, the
// result is a default-constructed request, so callers first wait for countFor() to reach 1 where
// they need a real one.
RecordedRequest requestTo(const ScriptedServer &server, const QString &path)
{
    for (const RecordedRequest &request : server.requests())
        if (request.path == path)
            return request;
    return {};
}

// Splits a form-encoded body into its fields with percent sequences decoded, so
// "posName=Counter%202" gives "Counter 2" under posName. A plus sign stays a plus, as QUrlQuery
// does not read it as a blank. If a name occurs twice, the later value wins.
QHash<QString, QString> formOf(const RecordedRequest &request)
{
    QHash<QString, QString> fields;
    const QUrlQuery query(QString::fromUtf8(request.body));
    for (const auto &item : query.queryItems(QUrl::FullyDecoded))
        fields.insert(item.first, item.second);
    return fields;
}

} // namespace

class TestPosSetup : public QObject {
    Q_OBJECT

private:
    BackendProcess m_backend;
    quint16 m_mongoPort = 0;
    std::unique_ptr<AppFixture> m_fixture;
    PageLog m_pages;
    QList<QVariantList> m_adminArgs;
    int m_alerts = 0;
    // Owned here, while MongoStatusWriter gets a plain pointer to it. That pointer has to be
    // withdrawn before this one is reset, which sets the order in cleanup().
    std::unique_ptr<LocalMongoStatusWriter> m_writer;

    Navigator *nav() const { return m_fixture->navigator(); }

    void signInOnDemoStore(const QString &uuid, const QString &migrationStatus)
    {
        QVERIFY(useStandInSession(m_backend));
        SessionContext::currentStoreID = kDemoStore;
        SessionContext::currentEntityID = QStringLiteral("ENT-0001");
        SessionContext::machineUUID = uuid;
        SessionContext::currentMigrationStatus = migrationStatus;
    }

    // A session whose requests go to the scripted server.
    static void useScripted(const ScriptedServer &server, const QString &uuid)
    {
        // The storeID header is put in by hand here, because this session does not go through
        // useStandInSession(). The migration status is not touched; openByRouting() sets it.
        ApiConstants::setBaseUrl(server.baseUrl());
        ApiConstants::prodDBHeaders().insert(QStringLiteral("storeID"), kDemoStore);
        SessionContext::currentStoreID = kDemoStore;
        SessionContext::currentEntityID = QStringLiteral("ENT-0001");
        SessionContext::machineUUID = uuid;
    }

    // The registration screen as the first-screen routing opens it.
    POSSetup *openByRouting()
    {
        // screenToRedirect() takes no arguments and decides from the session, so the status has to
        // be in place before the call. This overwrites whatever status signInOnDemoStore() was
        // given.
        SessionContext::currentMigrationStatus = QStringLiteral("posSetup");
        QWidget *page = ViewsTransitionController::screenToRedirect();
        nav()->replaceAll(page);
        return page->findChild<POSSetup *>();
    }

    // Opens the same screen by its name and leaves the migration status alone. A test for the
    // "completed" status needs this way in, since openByRouting() would set it back to "posSetup".
    POSSetup *openRegistration()
    {
        QWidget *page = ScreenFactory::create(QStringLiteral("POSSetup"), {0, false});
        nav()->replaceAll(page);
        return page->findChild<POSSetup *>();
    }


    // The uuid is matched inside the stored JSON document, through SQLite's json_extract. The size
    // of the list shows whether a machine was registered not at all, once, or a second time by
    // mistake.
    QList<Terminal> terminalsWithUuid(const QString &uuid) const
    {
        return readTerminals(m_backend.dbPath(), QStringLiteral("json_extract(doc, '$.uuid') = ?"), {uuid});
    }

    // An unknown ID and a terminal without a name both give an empty string, so comparing with a
    // non-empty name also proves that the terminal exists.
    QString terminalName(const QString &posID) const
    {
        const QList<Terminal> found = readTerminals(m_backend.dbPath(), QStringLiteral("id = ?"), {posID});
        return found.isEmpty() ? QString() : found.first().doc.value(QStringLiteral("posName")).toString();
    }

    // The backend keeps its terminals from test to test, so a repeated uuid would turn an unknown
    // machine into a known one. The process ID and a growing counter prevent that: process 4321
    // gets TEST-MACHINE-4321-1, then TEST-MACHINE-4321-2.
    static QString uniqueUuid()
    {
        static int n = 0;
        return QStringLiteral("TEST-MACHINE-%1-%2").arg(QCoreApplication::applicationPid()).arg(++n);
    }

private slots:
    void initTestCase()
    {
        // Chosen before the start because two sides need the same number: the backend as its
        // --mongo-port argument, and init() for the connection string.
        m_mongoPort = unusedLoopbackPort();
        QVERIFY2(m_backend.start({}, true, {QStringLiteral("--mongo-port"), QString::number(m_mongoPort)}),
                 m_backend.output().constData());
        // The administration screen records the flag it was opened with.
        ScreenFactory::registerScreen(QStringLiteral("AdminDetailedScreen"), [this](const QVariantList &args) {
            m_adminArgs.append(args);
            // A bare widget stands for the real page, so returning from the edit dialog can be
            // checked without loading administration data. Just the object name is set here; the
            // screenClass property the edit test compares has to come from outside this function.
            auto *page = new QWidget;
            page->setObjectName(QStringLiteral("AdminDetailedScreen"));
            return page;
        });
    }

    void init()
    {
        // Comes first because nav() goes through the fixture, and the connection made further down
        // needs a navigator.
        m_fixture = std::make_unique<AppFixture>();
        // Set anew for each test: cleanup() blanks the string, and one test points it at a
        // listener that has been stopped.
        MongoSettings::setConnectionString(mongoUri(m_mongoPort));
        m_alerts = 0;
        // The handler counts the call and then raises the application's own alert, so tests can
        // check the number of alerts while the user-visible path still runs.
        m_writer = std::make_unique<LocalMongoStatusWriter>([this](QWidget *context) {
            ++m_alerts;
            UIAlerts::registerUIAlertForMongoConnectionError(context);
        });
        MongoStatusWriter::setInstance(m_writer.get());
        m_pages = {};
        m_adminArgs.clear();
        // The terminal list is static and would otherwise carry entries from one test into the
        // next.
        AdminData::posList.clear();
        // The controller lives as long as the application: start from its state at creation.
        SharedStates::get<POSSetupViewController>()->model = POSSetupViewModel();
        connect(nav(), &Navigator::pageChanged, this, [this](QWidget *page) {
            m_pages.screens << screenClass(page);
            m_pages.posHeaders << ApiConstants::prodDBHeaders().value(QStringLiteral("posID"));
            if (auto *splash = qobject_cast<SplashScreenView *>(page))
                m_pages.splashMessages << splash->message();
        });
    }

    void cleanup()
    {
        // An empty function takes out the reader that the device-facts tests put in. If it stayed,
        // later tests would register with made-up facts or run into the thrown error.
        DeviceFacts::setReaderForTesting({});
        // Withdrawn before m_writer is reset below, so the shared pointer never refers to a
        // destroyed writer.
        MongoStatusWriter::setInstance(nullptr);
        MongoSettings::setConnectionString(QString());
        m_writer.reset();
        AdminData::posList.clear();
        m_fixture.reset();
    }

    // ---- registration mode ----

    void knownMachineIsRegisteredWithoutInput()
    {
        // This uuid already belongs to POS-0002, so the look-up finds a terminal and the screen
        // has to go through to the splash with no key or button pressed.
        signInOnDemoStore(kKnownUuid, QStringLiteral("posSetup"));
        Logger::resetForTesting();
        POSSetup *screen = openByRouting();
        QVERIFY(screen);
        QVERIFY(screen->window() == m_fixture->window());
        QCOMPARE(screen->submitButton()->text(), QStringLiteral("Submit"));
        // The field is expected to show this fixed text and not the uuid the session was given.
        QCOMPARE(screen->uuidField()->text(), QStringLiteral("UUID XXXXX"));
        QVERIFY(screen->uuidField()->isReadOnly());
        QPointer<POSSetup> alive(screen);

        // The look-up starts after the first frame, showing what it does meanwhile.
        QTRY_COMPARE_WITH_TIMEOUT(screen->posNameField()->text(), QStringLiteral("Identifying..."), kWait);
        QCOMPARE(screen->statusLabel()->text(), QStringLiteral("Validating if known device..."));

        // Then the stored name and, without a press, the registration and the splash.
        QTRY_VERIFY_WITH_TIMEOUT(m_pages.screens.contains(QStringLiteral("SplashScreenView")), kWait);
        // value(0) gives an empty string for an empty list, so a missing splash message shows up
        // as a failed comparison and not as an assertion in the list.
        QCOMPARE(m_pages.splashMessages.value(0),
                 QStringLiteral("Congratulations! Your system has been setup successfully."));
        QCOMPARE(SessionContext::currentPosID, QStringLiteral("POS-0002"));
        QCOMPARE(SessionContext::currentPosName, QStringLiteral("Counter 2"));
        // The terminal's header was in place before the splash opened.
        QCOMPARE(m_pages.posHeaders.value(m_pages.screens.indexOf(QStringLiteral("SplashScreenView"))),
                 QStringLiteral("POS-0002"));
        QCOMPARE(ApiConstants::prodDBHeaders().value(QStringLiteral("posID")), QStringLiteral("POS-0002"));
        // Registered again with this machine's facts, on the same terminal.
        const QList<Terminal> terminals = terminalsWithUuid(kKnownUuid);
        // One entry means that the existing terminal was updated. A second one with the same uuid
        // would mean that registering a known machine creates a duplicate.
        QCOMPARE(terminals.size(), 1);
        QCOMPARE(terminals.first().id, QStringLiteral("POS-0002"));
        QCOMPARE(terminals.first().doc.value("os").toString(), QSysInfo::prettyProductName());
        QCOMPARE(terminals.first().doc.value("posName").toString(), QStringLiteral("Counter 2"));

        // Read without waiting, so the status document has to be written before the splash is
        // shown. Its posID and uuid tie it to the terminal and to the machine.
        const QList<QJsonObject> docs = statusDocuments(kDemoStore, kKnownUuid);
        QCOMPARE(docs.size(), 1);
        QCOMPARE(docs.first().value("migrationStatus").toString(), QStringLiteral("completed"));
        QCOMPARE(docs.first().value("posID").toString(), QStringLiteral("POS-0002"));
        QCOMPARE(docs.first().value("storeID").toString(), kDemoStore);
        QCOMPARE(docs.first().value("uuid").toString(), kKnownUuid);
        QCOMPARE(m_alerts, 0);
        // The in-memory status is left to the next session.
        QCOMPARE(SessionContext::currentMigrationStatus, QStringLiteral("posSetup"));
    }

    void unknownMachineWaitsForAName()
    {
        const QString uuid = uniqueUuid();
        signInOnDemoStore(uuid, QStringLiteral("posSetup"));
        POSSetup *screen = openByRouting();
        QVERIFY(screen);
        // Inside the frame, beside the set-up screens' side icons and under the top bar.
        const auto *frame = qobject_cast<CommonStructureView *>(nav()->currentPage());
        QVERIFY(frame);
        QCOMPARE(frame->screenName(), QStringLiteral("loginSetup"));
        QVERIFY(frame->topBar() && frame->sideIcons());
        QCOMPARE(screenClass(frame), QStringLiteral("POSSetup"));
        QTRY_COMPARE_WITH_TIMEOUT(screen->posNameField()->text(), QStringLiteral("Identifying..."), kWait);
        // An empty field alone would not prove that the look-up had run. Having seen
        // "Identifying..." just before, the test knows that the text was cleared by the reply.
        QTRY_COMPARE_WITH_TIMEOUT(screen->posNameField()->text(), QString(), kWait);
        QVERIFY(!screen->statusLabel()->isVisible());
        // Leaves time for an unwanted automatic registration to reach the backend; checked at
        // once, the file would be empty even if one were on its way.
        QTest::qWait(200);
        QVERIFY(terminalsWithUuid(uuid).isEmpty()); // nothing registered by itself
        QVERIFY(!m_pages.screens.contains(QStringLiteral("SplashScreenView")));

        // Empty: the form's check.
        QTest::mouseClick(screen->submitButton(), Qt::LeftButton);
        QTRY_VERIFY(screen->posNameError()->isVisible());
        QCOMPARE(screen->posNameError()->text(), QStringLiteral("Field is required"));

        // Blanks pass the form's check but are no name.
        screen->posNameField()->setFocus();
        QTest::keyClicks(screen->posNameField(), QStringLiteral("   "));
        QTest::keyClick(screen->posNameField(), Qt::Key_Return);
        // Compared without a retry, so the message has to appear while the key press is being
        // handled.
        QCOMPARE(flashText(m_fixture->window()), QStringLiteral("POS Name cannot be empty"));
        QVERIFY(!screen->posNameError()->isVisible());
        QVERIFY(terminalsWithUuid(uuid).isEmpty());

        // A name, then Tab to the button and Space.
        screen->posNameField()->clear();
        // Typed into a cleared field. The three blanks from the step before would otherwise stay
        // in front and the stored name would no longer equal "Billing 3".
        QTest::keyClicks(screen->posNameField(), QStringLiteral("Billing 3"));
        QTest::keyClick(screen->posNameField(), Qt::Key_Tab);
        // QCOMPARE wants both sides to have the same type, hence the cast of the button to
        // QWidget.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(screen->submitButton()));
        QTest::keyClick(screen->submitButton(), Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(m_pages.screens.contains(QStringLiteral("SplashScreenView")), kWait);

        const QList<Terminal> terminals = terminalsWithUuid(uuid);
        QCOMPARE(terminals.size(), 1);
        const Terminal &pos = terminals.first();
        QCOMPARE(pos.doc.value("posName").toString(), QStringLiteral("Billing 3"));
        QCOMPARE(pos.doc.value("cloud").toString(), QStringLiteral("true"));
        QCOMPARE(pos.doc.value("os").toString(), QSysInfo::prettyProductName());
        QCOMPARE(SessionContext::currentPosID, pos.id);
        QCOMPARE(m_pages.posHeaders.value(m_pages.screens.indexOf(QStringLiteral("SplashScreenView"))), pos.id);
        const QList<QJsonObject> docs = statusDocuments(kDemoStore, uuid);
        QCOMPARE(docs.size(), 1);
        QCOMPARE(docs.first().value("posID").toString(), pos.id);
        QCOMPARE(docs.first().value("migrationStatus").toString(), QStringLiteral("completed"));
    }

    // With the migration already completed, registering leads to billing. The terminal is still
    // stored and its header set, but no status document is written and no alert raised.
    void migrationCompletedOpensBillingWithoutTheLocalStore()
    {
        const QString uuid = uniqueUuid();
        signInOnDemoStore(uuid, QStringLiteral("completed"));
        POSSetup *screen = openRegistration();
        QVERIFY(screen);
        QTRY_COMPARE_WITH_TIMEOUT(screen->statusLabel()->isVisible(), false, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(screen->posNameField()->text(), QString(), kWait);
        QTest::keyClicks(screen->posNameField(), QStringLiteral("Till"));
        QTest::mouseClick(screen->submitButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(screenClass(nav()->currentPage()) == QLatin1String("SalesView"), kWait);
        QVERIFY(!m_pages.screens.contains(QStringLiteral("SplashScreenView")));
        // value(0) on an empty list gives a default Terminal with an empty id, which the next
        // check reports.
        const QString posID = terminalsWithUuid(uuid).value(0).id;
        QVERIFY(!posID.isEmpty());
        QCOMPARE(m_pages.posHeaders.last(), posID);
        QVERIFY(statusDocuments(kDemoStore, uuid).isEmpty());
        QCOMPARE(m_alerts, 0);
    }

    void localStoreStoppedRaisesTheAlertAndStillShowsTheSplash()
    {
        // A second stand-in whose listener answered once and is stopped now.
        {
            // Lives in its own scope with its own port, so the main backend keeps running and can
            // still take the registration. The connection string set here outlasts the block and
            // goes on pointing at the dead port.
            BackendProcess stopped;
            const quint16 port = unusedLoopbackPort();
            QVERIFY(stopped.start({}, false, {QStringLiteral("--mongo-port"), QString::number(port)}));
            MongoSettings::setConnectionString(mongoUri(port));
            // Connecting once while the listener is up proves that the address works, so the later
            // failure comes from stopping it.
            QVERIFY(waitForTask(AbstractHandler::connectToMongoDb()) != nullptr);
            stopped.stop();
        }
        const QString uuid = uniqueUuid();
        signInOnDemoStore(uuid, QStringLiteral("posSetup"));
        Logger::resetForTesting();
        POSSetup *screen = openByRouting();
        QVERIFY(screen);
        QTRY_COMPARE_WITH_TIMEOUT(screen->posNameField()->text(), QString(), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(screen->statusLabel()->isVisible(), false, kWait);
        QTest::keyClicks(screen->posNameField(), QStringLiteral("Counter 9"));
        QTest::mouseClick(screen->submitButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(m_pages.screens.contains(QStringLiteral("SplashScreenView")), kWait);
        // The failed status write costs one alert and one log line but does not hold up the
        // registration: the splash still opens and the backend has the terminal.
        QCOMPARE(m_alerts, 1);
        QCOMPARE(logCount(QStringLiteral("Error connecting to MongoDB: ")), 1);
        QCOMPARE(m_pages.splashMessages.value(0),
                 QStringLiteral("Congratulations! Your system has been setup successfully."));
        QCOMPARE(terminalsWithUuid(uuid).size(), 1);
        // The listener itself never got the document.
        MongoSettings::setConnectionString(mongoUri(m_mongoPort));
        QVERIFY(statusDocuments(kDemoStore, uuid).isEmpty());
    }

    void knownMachineShowsItsNameThenPostsWithoutAPress()
    {
        ScriptedServer server;
        server.setReply(QStringLiteral("/posExistsWithUuidStoreID/"),
                        {200, "{\"posID\": \"POS-0002\", \"posName\": \"Counter 2\"}"});
        // The registration request is recorded but gets no answer, which holds the screen in its
        // busy state. With a reply the screen would move on before the name and the spinner could
        // be checked.
        server.setSilent(QStringLiteral("/createPos/"));
        useScripted(server, QStringLiteral("KNOWN-SCRIPTED"));
        POSSetup *screen = openByRouting();
        QTRY_COMPARE_WITH_TIMEOUT(server.countFor(QStringLiteral("/createPos/")), 1, kWait);
        QCOMPARE(screen->posNameField()->text(), QStringLiteral("Counter 2"));
        QVERIFY(screen->busyIndicator()->isVisible());
        const QHash<QString, QString> form = formOf(requestTo(server, QStringLiteral("/createPos/")));
        QCOMPARE(form.value("posName"), QStringLiteral("Counter 2"));
        QCOMPARE(form.value("uuid"), QStringLiteral("KNOWN-SCRIPTED"));
        // The facts were read before the automatic submit built its form.
        QCOMPARE(form.value("os"), QSysInfo::prettyProductName());
        // The terminal's header goes with the registration already.
        QCOMPARE(requestTo(server, QStringLiteral("/createPos/")).header("posID"), QByteArray("POS-0002"));
    }

    // "Identifying..." is a text in the name field like any other, so the submit has to refuse it
    // explicitly. Without that check, a press during the look-up would register a terminal under
    // that name. The silent look-up keeps the text in place for the press.
    void pressWhileIdentifyingIsNoName()
    {
        ScriptedServer server;
        server.setSilent(QStringLiteral("/posExistsWithUuidStoreID/"));
        useScripted(server, uniqueUuid());
        POSSetup *screen = openByRouting();
        QTRY_COMPARE_WITH_TIMEOUT(server.countFor(QStringLiteral("/posExistsWithUuidStoreID/")), 1, kWait);
        QCOMPARE(screen->posNameField()->text(), QStringLiteral("Identifying..."));
        QTest::mouseClick(screen->submitButton(), Qt::LeftButton);
        QCOMPARE(flashText(m_fixture->window()), QStringLiteral("POS Name cannot be empty"));
        QTest::qWait(100);
        QCOMPARE(server.countFor(QStringLiteral("/createPos/")), 0);
    }

    void doublePressSendsOneRequest()
    {
        ScriptedServer server;
        // A JSON string in place of an object, with status 200: this is how the reply says that
        // the machine is unknown.
        server.setReply(QStringLiteral("/posExistsWithUuidStoreID/"), {200, "\"POS not found\""});
        server.setSilent(QStringLiteral("/createPos/"));
        useScripted(server, QStringLiteral("DOUBLE-PRESS"));
        POSSetup *screen = openByRouting();
        QTRY_COMPARE_WITH_TIMEOUT(server.countFor(QStringLiteral("/posExistsWithUuidStoreID/")), 1, kWait);
        // Waiting for the request first gives this check its meaning: once the look-up is known to
        // have gone out, a hidden status label tells that its reply was handled.
        QTRY_COMPARE_WITH_TIMEOUT(screen->statusLabel()->isVisible(), false, kWait);
        QCOMPARE(screen->posNameField()->text(), QString());

        QTest::keyClicks(screen->posNameField(), QStringLiteral("Front"));
        QTest::mouseClick(screen->submitButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(server.countFor(QStringLiteral("/createPos/")), 1, kWait);
        // Busy: the spinner in place of the label, the status under the form; still pressable.
        QVERIFY(screen->busyIndicator()->isVisible());
        QCOMPARE(screen->submitButton()->text(), QString());
        // Since the button stays enabled, it cannot be what stops a second request. The submit
        // itself has to, and for the Return key as well as for the mouse.
        QVERIFY(screen->submitButton()->isEnabled());
        QCOMPARE(screen->statusLabel()->text(),
                 QStringLiteral("Your store specific Sales, Purchase, Inventory sync in progress..."));
        QTest::mouseClick(screen->submitButton(), Qt::LeftButton);
        QTest::keyClick(screen->posNameField(), Qt::Key_Return);
        // A second request would need a moment to arrive, so the count is read again after a
        // pause. After two clicks and one Return it must still be 1.
        QTest::qWait(300);
        QCOMPARE(server.countFor(QStringLiteral("/createPos/")), 1);

        // The one request carries the form of the registration.
        const QHash<QString, QString> form = formOf(requestTo(server, QStringLiteral("/createPos/")));
        // The same shared controller the screen uses, so the form is compared with the values it
        // was built from and the test holds on any machine.
        const POSSetupViewModel &m = SharedStates::get<POSSetupViewController>()->model;
        QCOMPARE(form.value("posName"), QStringLiteral("Front"));
        QCOMPARE(form.value("uuid"), QStringLiteral("DOUBLE-PRESS"));
        QCOMPARE(form.value("cloud"), QStringLiteral("true"));
        QCOMPARE(form.value("deviceName"), m.deviceName);
        QCOMPARE(form.value("deviceID"), m.deviceID);
        QCOMPARE(form.value("os"), m.os);
        QCOMPARE(form.value("osBuild"), m.osBuild);
        QCOMPARE(form.value("numberOfCores"), QString::number(QThread::idealThreadCount()));
        QCOMPARE(form.value("memory"), m.deviceMap.value("systemMemoryInMegabytes").toString());
        // Guards the comparison above, which would also pass if the memory were missing both from
        // the form and from the model.
        QVERIFY(!form.value("memory").isEmpty());
        // Presence alone is checked, since these values depend on the machine and may be empty.
        // The key is passed as the message, so a failure names the missing field.
        for (const char *key : {"userName", "majorVersion", "minorVersion", "registeredOwner", "displayVersion"})
            QVERIFY2(form.contains(QLatin1String(key)), key);
        QCOMPARE(screen->deviceNameField()->text(), m.deviceName);
        QCOMPARE(screen->osField()->text(), QSysInfo::prettyProductName());
    }

    void replyWithoutTerminalKeepsTheScreen_data()
    {
        // Each row is a reply to the registration that names no usable terminal. Three of them
        // come with status 200, so the status code alone cannot decide; a numeric posID such as 7
        // counts the same as a missing one.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("refused") << 400 << QByteArray("{\"error\": \"The field uuid must not be empty.\"}");
        QTest::newRow("no posID") << 200 << QByteArray("{}");
        QTest::newRow("posID not a text") << 200 << QByteArray("{\"posID\": 7}");
        QTest::newRow("not JSON") << 200 << QByteArray("<html>");
    }

    void replyWithoutTerminalKeepsTheScreen()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        ScriptedServer server;
        server.setReply(QStringLiteral("/posExistsWithUuidStoreID/"), {200, "\"POS not found\""});
        server.setReply(QStringLiteral("/createPos/"), {status, body});
        useScripted(server, uniqueUuid());
        POSSetup *screen = openByRouting();
        QTRY_COMPARE_WITH_TIMEOUT(server.countFor(QStringLiteral("/posExistsWithUuidStoreID/")), 1, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(screen->statusLabel()->isVisible(), false, kWait);
        QTest::keyClicks(screen->posNameField(), QStringLiteral("Desk"));
        QTest::mouseClick(screen->submitButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(server.countFor(QStringLiteral("/createPos/")), 1, kWait);
        // The count above shows just that the request arrived. The end of busy shows that the
        // reply was handled too, so the checks below see the final state.
        QTRY_COMPARE_WITH_TIMEOUT(SharedStates::get<POSSetupViewController>()->model.busy, false, kWait);
        QCOMPARE(screen->submitButton()->text(), QStringLiteral("Submit"));
        QVERIFY(!screen->statusLabel()->isVisible());
        // Comparing pointers proves that the same screen stayed open; a rebuilt one would have
        // lost the typed name.
        QCOMPARE(nav()->currentPage()->findChild<POSSetup *>(), screen);
        // Neither the session nor the headers may keep a trace of the failed attempt, or later
        // requests would go out in the name of a terminal that does not exist.
        QVERIFY(SessionContext::currentPosID.isEmpty());
        QVERIFY(!ApiConstants::prodDBHeaders().contains(QStringLiteral("posID")));
        QVERIFY(flashText(m_fixture->window()) != QStringLiteral("POS setup successfully!"));
    }

    void lookUpTextOrFailureClearsTheName_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // Four ways in which a look-up finds no terminal. In the second row a name comes with an
        // empty posID, and "Ghost" must not get into the field, as the ID decides and not the
        // name.
        QTest::newRow("text") << 200 << QByteArray("\"POS not found\"");
        QTest::newRow("empty posID") << 200 << QByteArray("{\"posID\": \"\", \"posName\": \"Ghost\"}");
        QTest::newRow("server error") << 500 << QByteArray("{\"error\": \"down\"}");
        QTest::newRow("not JSON") << 200 << QByteArray("oops");
    }

    void lookUpTextOrFailureClearsTheName()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        ScriptedServer server;
        server.setReply(QStringLiteral("/posExistsWithUuidStoreID/"), {status, body});
        useScripted(server, QStringLiteral("LOOKUP-CASE"));
        POSSetup *screen = openByRouting();
        QTRY_COMPARE_WITH_TIMEOUT(server.countFor(QStringLiteral("/posExistsWithUuidStoreID/")), 1, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(screen->statusLabel()->isVisible(), false, kWait);
        QCOMPARE(screen->posNameField()->text(), QString());
        const RecordedRequest lookUp = requestTo(server, QStringLiteral("/posExistsWithUuidStoreID/"));
        QCOMPARE(formOf(lookUp).value("uuid"), QStringLiteral("LOOKUP-CASE"));
        QCOMPARE(lookUp.header("storeID"), kDemoStore.toUtf8());
        QTest::qWait(100);
        // An emptied name must not set off the automatic registration that a known machine gets.
        QCOMPARE(server.countFor(QStringLiteral("/createPos/")), 0);
        QVERIFY(SessionContext::currentPosID.isEmpty());
    }

    void closedScreenOnlyLogsTheLookUpReply()
    {
        ScriptedServer server;
        server.setReply(QStringLiteral("/posExistsWithUuidStoreID/"), {200, "{\"posID\": \"POS-0002\", \"posName\": \"Counter 2\"}"});
        useScripted(server, QStringLiteral("CLOSED-CASE"));
        m_fixture->pushPage(); // the request goes out on the window's behalf
        Logger::resetForTesting();
        auto *controller = SharedStates::get<POSSetupViewController>();
        auto *page = new QWidget;
        QPointer<QWidget> context(page);
        // Calls the controller directly with a plain widget as context. The widget is deleted
        // before the wait lets the reply in, so the QPointer is null by then and the reply has no
        // screen to act on.
        auto task = controller->getPosByUUIDService(context, false, 0);
        delete page;
        waitForTask(std::move(task));
        QCOMPARE(server.countFor(QStringLiteral("/posExistsWithUuidStoreID/")), 1);
        QVERIFY(logContains(QStringLiteral("look-up reply for a closed screen")));
        QCOMPARE(server.countFor(QStringLiteral("/createPos/")), 0);
        QVERIFY(SessionContext::currentPosID.isEmpty());
        // The reply did carry "Counter 2", but the model keeps the empty name that init() gave it,
        // so the next screen does not start with a stale one.
        QCOMPARE(controller->model.posName, QString());
    }

    // ---- device facts on the screen ----

    void derivedFields_data()
    {
        QTest::addColumn<QVariantMap>("facts");
        QTest::addColumn<QString>("deviceName");
        QTest::addColumn<QString>("deviceID");
        QTest::addColumn<QString>("os");
        QTest::addColumn<QString>("osBuild");
        // Fixes the other facts so that the first three rows differ in the device ID alone.
        const auto windows = [](const QString &id) {
            return QVariantMap{{"userName", "asha"}, {"computerName", "FRONT-PC"}, {"productName", "Windows 10 Pro"},
                               {"buildNumber", 19045}, {"deviceId", id}};
        };
        // The ID is expected to lose its first and last characters: "{A1B2-C3}" becomes "A1B2-C3".
        // The next two rows are the short cases, where one character or none must give an empty
        // ID. User and computer name are joined by a hyphen, so with both missing the last row
        // still expects "-". The numeric build 19045 turns into text.
        QTest::newRow("braced ID") << windows("{A1B2-C3}") << "asha-FRONT-PC" << "A1B2-C3" << "Windows 10 Pro" << "19045";
        QTest::newRow("one character ID") << windows("X") << "asha-FRONT-PC" << "" << "Windows 10 Pro" << "19045";
        QTest::newRow("no ID") << windows("") << "asha-FRONT-PC" << "" << "Windows 10 Pro" << "19045";
        QTest::newRow("no names") << QVariantMap{} << "-" << "" << "" << "";
    }

    void derivedFields()
    {
        QFETCH(QVariantMap, facts);
        QFETCH(QString, deviceName);
        QFETCH(QString, deviceID);
        QFETCH(QString, os);
        QFETCH(QString, osBuild);
        // The facts are captured by value, so the reader does not depend on this function's
        // locals; cleanup() takes it out again.
        DeviceFacts::setReaderForTesting([facts] { return facts; });
        // A controller of its own keeps the shared one, and the model inside it, out of this test.
        POSSetupViewController controller;
        waitForTask(controller.initPlatformState());
        QCOMPARE(controller.model.deviceName, deviceName);
        QCOMPARE(controller.model.deviceID, deviceID);
        QCOMPARE(controller.model.os, os);
        QCOMPARE(controller.model.osBuild, osBuild);
        // The map has one entry per known key even when the reader gives fewer, or none as in the
        // last row.
        QCOMPARE(controller.model.deviceMap.size(), DeviceFacts::keys().size());
    }

    void unreadableFactsStillOpenTheScreen()
    {
        // A reader that throws must not keep the screen from opening. The model falls back to a
        // map with a single error entry, the four device fields stay empty and the look-up is
        // still sent.
        DeviceFacts::setReaderForTesting([]() -> QVariantMap { throw DeviceFactsError("no version"); });
        ScriptedServer server;
        server.setReply(QStringLiteral("/posExistsWithUuidStoreID/"), {200, "\"POS not found\""});
        useScripted(server, uniqueUuid());
        POSSetup *screen = openByRouting();
        QVERIFY(screen);
        const POSSetupViewModel &m = SharedStates::get<POSSetupViewController>()->model;
        // The extra parentheses keep the commas inside the braces from being read as separators of
        // the macro's arguments.
        QCOMPARE(m.deviceMap, (QVariantMap{{QStringLiteral("Error:"), QStringLiteral("Failed to get platform version.")}}));
        for (QLineEdit *field : {screen->deviceNameField(), screen->deviceIDField(), screen->osField(), screen->osBuildField()})
            QCOMPARE(field->text(), QString());
        QTRY_COMPARE_WITH_TIMEOUT(server.countFor(QStringLiteral("/posExistsWithUuidStoreID/")), 1, kWait);
    }

    // ---- edit mode, from store administration ----

    void editModeRenamesAndReturnsToAdministration()
    {
        signInOnDemoStore(uniqueUuid(), QStringLiteral("completed"));
        // The terminal being renamed is also the one this session runs as, which is why the
        // session's terminal name is expected to change along with the list.
        SessionContext::currentPosID = QStringLiteral("POS-0001");
        AdminData::posList = {PosAdminData{QStringLiteral("POS-0001"), QStringLiteral("Counter 1"), false},
                              PosAdminData{QStringLiteral("POS-0002"), QStringLiteral("Counter 2"), true}};
        QWidget *admin = m_fixture->pushPage(QStringLiteral("admin"));
        Logger::resetForTesting();
        // Not awaited, since the test has to type into the dialog while the task that opened it
        // may still be running.
        fireAndForget(ActiveModal::showEditSystemDialog(admin, 0), QStringLiteral("edit system"));
        OverlayDialog *dialog = nullptr;
        // The assignment is part of the condition, so the search is repeated until the dialog
        // exists. The visibility is asked only after a dialog was found, which avoids a call
        // through a null pointer.
        QTRY_VERIFY((dialog = m_fixture->window()->findChild<OverlayDialog *>(QStringLiteral("editSystemDialog")))
                    && dialog->isVisible());
        POSSetup *screen = dialog->findChild<POSSetup *>();
        QVERIFY(screen);
        QVERIFY(screen->isEdit());
        QCOMPARE(screen->posNameField()->text(), QStringLiteral("Counter 1"));
        QCOMPARE(screen->submitButton()->text(), QStringLiteral("Update"));
        QTest::qWait(200);
        // The log was reset before the dialog opened, so a count of 0 covers its whole life so
        // far. A look-up here would replace the name being edited with "Identifying...".
        QCOMPARE(logCount(QStringLiteral("posExistsWithUuidStoreID")), 0); // no look-up
        QCOMPARE(screen->posNameField()->text(), QStringLiteral("Counter 1"));

        // "Identifying..." is no name here either.
        screen->posNameField()->selectAll();
        // Typed over the selected text, so it replaces the old name and is not added to it.
        QTest::keyClicks(screen->posNameField(), QStringLiteral("Identifying..."));
        QTest::keyClick(screen->posNameField(), Qt::Key_Return);
        QCOMPARE(flashText(dialog), QStringLiteral("POS Name cannot be empty"));

        screen->posNameField()->selectAll();
        QTest::keyClicks(screen->posNameField(), QStringLiteral("Front Counter"));
        QTest::keyClick(screen->posNameField(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->isVisible(), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(screenClass(nav()->currentPage()), QStringLiteral("AdminDetailedScreen"), kWait);
        // One opening with the single argument true. A second entry would mean that the page was
        // opened twice.
        QCOMPARE(m_adminArgs, (QList<QVariantList>{{true}}));
        QCOMPARE(nav()->depth(), 1); // in place of the page the dialog was opened over
        QCOMPARE(flashText(m_fixture->window()), QStringLiteral("POS updated successfully!"));

        // The new name has to arrive in three places: the backend's file, the administration list
        // in memory and the session's own terminal name.
        QCOMPARE(terminalName(QStringLiteral("POS-0001")), QStringLiteral("Front Counter"));
        QCOMPARE(AdminData::posList.first().posName, QStringLiteral("Front Counter"));
        QCOMPARE(SessionContext::currentPosName, QStringLiteral("Front Counter"));
        // The controller is shared between screens, so a busy flag left set would carry over to
        // the next one opened.
        QVERIFY(!SharedStates::get<POSSetupViewController>()->model.busy);
    }

    void failedUpdateKeepsTheDialog()
    {
        signInOnDemoStore(uniqueUuid(), QStringLiteral("completed"));
        // A terminal of the other business: the stand-in does not find it in this store.
        AdminData::posList = {PosAdminData{QStringLiteral("POS-0101"), QStringLiteral("Main Counter"), false}};
        QWidget *admin = m_fixture->pushPage(QStringLiteral("admin"));
        fireAndForget(ActiveModal::showEditSystemDialog(admin, 0), QStringLiteral("edit system"));
        OverlayDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = m_fixture->window()->findChild<OverlayDialog *>(QStringLiteral("editSystemDialog")))
                    && dialog->isVisible());
        POSSetup *screen = dialog->findChild<POSSetup *>();
        screen->posNameField()->selectAll();
        QTest::keyClicks(screen->posNameField(), QStringLiteral("Taken"));
        QTest::mouseClick(screen->submitButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(SharedStates::get<POSSetupViewController>()->model.busy, false, kWait);
        // Gives a late closing of the dialog or a page change time to show before the checks that
        // nothing moved.
        QTest::qWait(100);
        QVERIFY(dialog->isVisible());
        QCOMPARE(screen->submitButton()->text(), QStringLiteral("Update"));
        QVERIFY(!screen->statusLabel()->isVisible());
        QVERIFY(m_adminArgs.isEmpty());
        QCOMPARE(nav()->currentPage(), admin);
        QVERIFY(flashText(m_fixture->window()) != QStringLiteral("POS updated successfully!"));
        // POS-0101 must keep its old name in the file, which shows that the refusal came before
        // anything was stored.
        QCOMPARE(terminalName(QStringLiteral("POS-0101")), QStringLiteral("Main Counter"));
        // Esc closes the dialog and leaves the administration page as it was.
        QTest::keyClick(screen->posNameField(), Qt::Key_Escape);
        QTRY_VERIFY(!dialog->isVisible());
        QCOMPARE(nav()->currentPage(), admin);
    }

    void onboardingSyncCompletesAtOnce()
    {
        ScriptedServer server;
        // Any request the sync made would land on this server and be recorded, so an empty list
        // after the task has ended shows that it finished without using the network.
        ApiConstants::setBaseUrl(server.baseUrl());
        waitForTask(POSServices::triggerOnboardingSync());
        QVERIFY(server.requests().isEmpty());
    }
};

// Supplies main() with an application object and runs the private slots in the order of their
// declaration. As the Q_OBJECT class is declared in a .cpp file, its moc output has to be included
// after it.
QTEST_MAIN(TestPosSetup)
#include "test_pos_setup.moc"
