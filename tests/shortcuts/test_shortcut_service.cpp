/*
 * Runs ShortcutService::fetchShortcutTemplate and ShortcutManager::initialize over HTTP, against
 * either a backend process with known templates or a ScriptedServer with a chosen reply. The
 * service sends template name and store ID as a query and gives back a template or nothing; the
 * manager takes the name from the store settings and installs the result. Failures arrive as a
 * missing template, so the log lines tell them apart. Base URL, store ID, settings and manager are
 * shared static state, to be set before a fetch. The last tests hold a reply back to look at the
 * time between request and result.
 */
#include "core/logging/logger.h"
#include "core/navigation/global_key_service.h"
#include "core/network/api_constants.h"
#include "core/session/session_context.h"
#include "core/session/store_settings.h"
#include "shortcuts/services/shortcut_manager.h"
#include "shortcuts/services/shortcut_service.h"
#include "support/app_fixture.h"
#include "support/log_lines.h"
#include "support/rest_targets.h"
#include "support/scripted_server.h"
#include "support/wait_for.h"

#include <QJsonObject>
#include <QUrlQuery>
#include <QtTest>
#include <memory>

namespace {
const QString kPath = QStringLiteral("/getShortcutsByName/");
// Both backend templates have these modules. The lists are compared in order, so the checks also
// show that the order sent by the server survives parsing.
const QStringList kSeedModules{"global_navigation", "sales",    "purchase", "purchase_return", "add_inventory",
                               "inventory_transfer", "customer", "global_search"};
// Alt+Q is the open_sales key of neither backend template (Alt+S and Ctrl+F1), so one lookup
// reveals whether this template is still installed.
const QByteArray kPrevious = R"({"templateName": "previous", "shortcuts": {
    "global_navigation": [{"action": "open_sales", "keyCombination": "Alt+Q", "description": "Open sales"}]}})";

QString bindingOf(const QString &module, const QString &action)
{
    const auto config = ShortcutManager::getShortcutForAction(module, action);
    return config ? config->keyCombination : QStringLiteral("<none>");
}

// Builds a store record with this single field; initialize later takes the template name from the
// settings.
void useShortcutType(const QString &name)
{
    StoreSettings::fromStoreRecord(QJsonObject{{QStringLiteral("shortcutType"), name}});
}
} // namespace

// Fetching a store's template, against the stand-in backend and scripted replies.
class TestShortcutService : public QObject {
    Q_OBJECT

    BackendProcess m_backend;
    std::unique_ptr<AppFixture> m_fixture;
    // Screen that the requests are sent from. It comes from the current fixture, so init has to
    // take a new one each time.
    QWidget *m_page = nullptr;

    // An unknown name, a bad reply and a lost connection all give nullopt here, so tests that care
    // about the cause look at the log.
    std::optional<ShortcutTemplate> fetch(const QString &name)
    {
        return waitForTask(ShortcutService::fetchShortcutTemplate(name, m_page));
    }
    // The server has to live until the fetch has ended, since the base URL points at it from here
    // on.
    void useScripted(ScriptedServer &server, const ScriptedReply &reply)
    {
        server.setReply(kPath, reply);
        ApiConstants::setBaseUrl(server.baseUrl());
    }

private Q_SLOTS:
    // One process serves the whole class. If it does not start, Qt Test runs none of the tests,
    // and its output becomes the failure message.
    void initTestCase() { QVERIFY2(m_backend.start(), m_backend.output().constData()); }
    // Runs before each test and each data row, so a store ID changed by queryValuesAreEncoded or
    // theLaterOfTwoInitialisationsWins does not carry over.
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        m_page = m_fixture->pushPage();
        ShortcutManager::resetForTesting();
        SessionContext::currentStoreID = kDemoStore;
    }
    // Runs after a failed check too, which leaves the test function early, so no template stays
    // behind in the manager.
    void cleanup()
    {
        ShortcutManager::resetForTesting();
        m_fixture.reset();
    }

    // The module lists of both templates are equal, so the open_sales key is what proves that the
    // bindings belong to the requested name.
    void fetchesTheNamedTemplate_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("openSales");
        QTest::newRow("default") << "default" << "Alt+S";
        QTest::newRow("function keys") << "function_keys" << "Ctrl+F1";
    }
    void fetchesTheNamedTemplate()
    {
        QFETCH(QString, name);
        QFETCH(QString, openSales);
        QVERIFY(useStandInSession(m_backend));
        const auto loaded = fetch(name);
        QVERIFY(loaded);
        QCOMPARE(loaded->templateName, name);
        QCOMPARE(loaded->getAvailableModules(), kSeedModules);
        QCOMPARE(loaded->getShortcutForAction(QStringLiteral("global_navigation"), QStringLiteral("open_sales"))->keyCombination,
                 openSales);
        QVERIFY(logContains(QStringLiteral("SHORTCUT_SERVICE: Fetching shortcut template: ") + name));
        QVERIFY(logContains(QStringLiteral("SHORTCUT_SERVICE: Successfully loaded template: ") + name
                            + QStringLiteral(" with modules: [global_navigation, sales, purchase, purchase_return, "
                                             "add_inventory, inventory_transfer, customer, global_search]")));
    }

    void anUnknownNameIsNotFound()
    {
        QVERIFY(useStandInSession(m_backend));
        QVERIFY(!fetch(QStringLiteral("no_such_template")));
        QVERIFY(logContains(QStringLiteral("SHORTCUT_SERVICE: Template not found: no_such_template")));
    }

    // Three kinds of failure have their own log line: an error status, an empty object, and a body
    // that cannot be read as a template. The status is part of the expected line, as in "500"
    // after the error text, while for unreadable bodies only the fixed start is compared.
    void badRepliesLeaveNone_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("line");
        const QString error = QStringLiteral("SHORTCUT_SERVICE: Error fetching template: ");
        const QString exception = QStringLiteral("SHORTCUT_SERVICE: Exception while fetching template: ");
        QTest::newRow("status 500") << 500 << QByteArray(R"({"error": "boom"})") << error + "500";
        // The body alone would pass as a named template, so this row shows that an error status
        // outweighs the body.
        QTest::newRow("status 404") << 404 << QByteArray(R"({"templateName": "default"})") << error + "404";
        QTest::newRow("empty object") << 200 << QByteArray("{}") << QStringLiteral("SHORTCUT_SERVICE: Template not found: default");
        QTest::newRow("not JSON") << 200 << QByteArray("not json") << exception;
        QTest::newRow("empty body") << 200 << QByteArray() << exception;
        QTest::newRow("a list") << 200 << QByteArray("[]") << exception;
        QTest::newRow("a name that is a number") << 200 << QByteArray(R"({"templateName": 5})") << exception;
        QTest::newRow("isActive a text") << 200 << QByteArray(R"({"templateName": "t", "isActive": "yes"})") << exception;
        QTest::newRow("shortcuts a list") << 200 << QByteArray(R"({"templateName": "t", "shortcuts": []})") << exception;
        QTest::newRow("a binding that is a text")
            << 200 << QByteArray(R"({"templateName": "t", "shortcuts": {"sales": ["Ctrl+T"]}})") << exception;
        QTest::newRow("a combination that is a number")
            << 200 << QByteArray(R"({"templateName": "t", "shortcuts": {"sales": [{"action": "new_tab", "keyCombination": 5}]}})")
            << exception;
    }
    void badRepliesLeaveNone()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, line);
        ScriptedServer server;
        useScripted(server, {status, body});
        QVERIFY(!fetch(QStringLiteral("default")));
        // Exactly one request, so a failed fetch is not retried.
        QCOMPARE(server.countFor(kPath), 1);
        QVERIFY2(logContains(line), qPrintable(Logger::bufferedLines().join('\n')));
        QVERIFY(!logContains(QStringLiteral("SHORTCUT_SERVICE: Successfully loaded template")));
    }

    // A wrong type at module level costs only that module, here sales, and leaves purchase and
    // customer. A wrong type inside a module's list fails the whole template, as the rows of
    // badRepliesLeaveNone show.
    void aModuleThatIsNotAListIsLeftOut()
    {
        ScriptedServer server;
        useScripted(server, {200, R"({"templateName": "mixed", "shortcuts": {
            "sales": "Ctrl+T",
            "purchase": [{"action": "save_draft", "keyCombination": "Ctrl+D"}],
            "customer": [{"action": "open_tab_1", "keyCombination": "Alt+1"}]}})"});
        const auto loaded = fetch(QStringLiteral("mixed"));
        QVERIFY(loaded);
        QCOMPARE(loaded->getAvailableModules(), (QStringList{"purchase", "customer"}));
        QVERIFY(loaded->getShortcutsForModule(QStringLiteral("sales")).isEmpty());
        QCOMPARE(loaded->getShortcutForAction(QStringLiteral("customer"), QStringLiteral("open_tab_1"))->keyCombination,
                 QStringLiteral("Alt+1"));
        QVERIFY(logContains(QStringLiteral("SHORTCUT_SERVICE: Successfully loaded template: mixed with modules: [purchase, customer]")));
    }

    // These values would change the query if pasted in as they are: "&" starts another parameter,
    // "#" cuts off the rest as a fragment, and "100%41" would be decoded to "100A", because %41 is
    // the letter A.
    void queryValuesAreEncoded_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("storeID");
        QTest::newRow("plain") << "default" << "STR-0001";
        QTest::newRow("ampersand and equals") << "a&storeID=STR-0101" << "STR-0001";
        QTest::newRow("hash") << "keys#fragment" << "STR-0001";
        QTest::newRow("plus and blank") << "F keys+more" << "STR-0001";
        QTest::newRow("percent") << "100%41" << "STR-0001";
        QTest::newRow("store with ampersand") << "default" << "STR-0001&templateName=other";
        QTest::newRow("not ASCII") << "कीबोर्ड" << "STR-0001";
    }
    void queryValuesAreEncoded()
    {
        QFETCH(QString, name);
        QFETCH(QString, storeID);
        ScriptedServer server;
        // The default reply yields no template, which does not matter here: the test is about the
        // request that arrives.
        useScripted(server, {});
        SessionContext::currentStoreID = storeID;
        QVERIFY(!fetch(name));
        QCOMPARE(server.countFor(kPath), 1);
        const QString sent = server.requests().first().query;
        // QUrlQuery leaves a plus as it is, whereas form decoding reads it as a blank, so the
        // comparison below would not notice a bare plus. "F keys+more" therefore has to travel as
        // F%20keys%2Bmore.
        QVERIFY2(!sent.contains(QLatin1Char('+')) && !sent.contains(QLatin1Char(' ')), qPrintable(sent));
        using Items = QList<QPair<QString, QString>>;
        // The whole list is compared, so an extra pair caused by an unencoded "&" fails as surely
        // as a changed value.
        QCOMPARE(QUrlQuery(sent).queryItems(QUrl::FullyDecoded),
                 (Items{{QStringLiteral("templateName"), name}, {QStringLiteral("storeID"), storeID}}));
    }

    // Against the stand-in, an encoded name that holds another store's ID stays one name.
    void anEncodedNameChangesNoParameter()
    {
        QVERIFY(useStandInSession(m_backend));
        QVERIFY(!fetch(QStringLiteral("default&storeID=STR-0101")));
        QVERIFY(logContains(QStringLiteral("SHORTCUT_SERVICE: Template not found: default&storeID=STR-0101")));
        QVERIFY(!logContains(QStringLiteral("SHORTCUT_SERVICE: Error fetching template")));
    }

    // A connection that cannot be made ends in the exception line; the error line is for replies
    // with an error status.
    void noServerMeansNoTemplate()
    {
        ApiConstants::setBaseUrl(unreachableBaseUrl());
        QVERIFY(!fetch(QStringLiteral("default")));
        QVERIFY(logContains(QStringLiteral("SHORTCUT_SERVICE: Exception while fetching template: ")));
    }

    void noScreenToSendFrom()
    {
        ScriptedServer server;
        useScripted(server, {});
        GlobalKeyService::setNavigator(nullptr); // no screen in front either
        const auto loaded = waitForTask(ShortcutService::fetchShortcutTemplate(QStringLiteral("default"), nullptr));
        // Put back before the checks, because a failing QVERIFY returns at once and would leave
        // the navigator null.
        GlobalKeyService::setNavigator(m_fixture->navigator());
        QVERIFY(!loaded);
        // The fetch gives up before anything is sent, yet reports it with the same exception line
        // as a lost connection.
        QCOMPARE(server.countFor(kPath), 0);
        QVERIFY(logContains(QStringLiteral("SHORTCUT_SERVICE: Exception while fetching template: ")));
    }

    // The requested name comes from the store's shortcutType; the row for a store without one
    // expects the template called default.
    void initializeLoadsTheStoresTemplate_data()
    {
        QTest::addColumn<QString>("shortcutType");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("openSales");
        QTest::newRow("second template") << "function_keys" << "function_keys" << "Ctrl+F1";
        QTest::newRow("store without a type") << "" << "default" << "Alt+S";
    }
    void initializeLoadsTheStoresTemplate()
    {
        QFETCH(QString, shortcutType);
        QFETCH(QString, name);
        QFETCH(QString, openSales);
        QVERIFY(useStandInSession(m_backend));
        useShortcutType(shortcutType);
        waitForTask(ShortcutManager::initialize(m_page));
        QVERIFY(ShortcutManager::isInitialized());
        QCOMPARE(ShortcutManager::currentTemplateName(), name);
        QCOMPARE(ShortcutManager::getAvailableModules(), kSeedModules);
        QCOMPARE(bindingOf(QStringLiteral("global_navigation"), QStringLiteral("open_sales")), openSales);
        // The three lines follow the path of one run: the manager picks the name, the service
        // fetches it, and the manager installs the result.
        QVERIFY(logContains(QStringLiteral("SHORTCUT_MANAGER: Initializing with template: ") + name));
        QVERIFY(logContains(QStringLiteral("SHORTCUT_SERVICE: Fetching shortcut template: ") + name));
        QVERIFY(logContains(QStringLiteral("SHORTCUT_MANAGER: Initialized successfully with template: ") + name));
        QVERIFY(!logContains(QStringLiteral("not found, no shortcuts will be available")));
    }

    // An error status, a template that is not found and an unreadable body have different log
    // lines in the service, but leave the manager in the same state.
    void aFailedFetchLeavesNoTemplate_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("status 500") << 500 << QByteArray("{}");
        QTest::newRow("empty object") << 200 << QByteArray("{}");
        QTest::newRow("not JSON") << 200 << QByteArray("<html>");
    }
    void aFailedFetchLeavesNoTemplate()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        // Installed first, so the checks below show that a failed fetch removes the old bindings
        // instead of keeping them.
        QVERIFY(ShortcutManager::loadTemplate(QStringLiteral("previous"), kPrevious));
        ScriptedServer server;
        useScripted(server, {status, body});
        useShortcutType(QStringLiteral("function_keys"));
        waitForTask(ShortcutManager::initialize(m_page));
        QVERIFY(ShortcutManager::isInitialized());
        QVERIFY(!ShortcutManager::currentTemplate());
        // The requested name is kept although no template is there; after a failed loadTemplate
        // the name is "none" instead.
        QCOMPARE(ShortcutManager::currentTemplateName(), QStringLiteral("function_keys"));
        QCOMPARE(bindingOf(QStringLiteral("global_navigation"), QStringLiteral("open_sales")), QStringLiteral("<none>"));
        QVERIFY(ShortcutManager::getAvailableModules().isEmpty());
        QVERIFY(logContains(
            QStringLiteral("SHORTCUT_MANAGER: Template function_keys not found, no shortcuts will be available")));
        // Logged even without a template, so this line marks the end of initialize and does not
        // prove that bindings exist.
        QVERIFY(logContains(QStringLiteral("SHORTCUT_MANAGER: Initialized successfully with template: function_keys")));
    }

    void lookupsSeeThePreviousTemplateWhileFetching()
    {
        QVERIFY(ShortcutManager::loadTemplate(QStringLiteral("previous"), kPrevious));
        auto server = std::make_unique<ScriptedServer>();
        // The request gets no answer, which holds initialize between sending and installing.
        server->setSilent(kPath);
        ApiConstants::setBaseUrl(server->baseUrl());
        useShortcutType(QStringLiteral("default"));
        // A QCoro task starts running when it is called, not when it is awaited, so the request
        // goes out while the test carries on. The task is kept so that its end can be awaited
        // below.
        QCoro::Task<void> running = ShortcutManager::initialize(m_page);
        // Keeps the event loop running until the request has arrived; without this wait the
        // lookups could be checked before the fetch is under way.
        QTRY_COMPARE(server->countFor(kPath), 1);
        QCOMPARE(bindingOf(QStringLiteral("global_navigation"), QStringLiteral("open_sales")), QStringLiteral("Alt+Q"));
        QCOMPARE(ShortcutManager::getAvailableModules(), QStringList{QStringLiteral("global_navigation")});
        QVERIFY(!logContains(QStringLiteral("SHORTCUT_MANAGER: Initialized successfully")));

        // The connection drops: the fetch fails and the previous template goes.
        server.reset();
        // The task has to be moved, as QCoro tasks cannot be copied. Once this returns, the result
        // of the failed fetch has been applied.
        waitForTask(std::move(running));
        QVERIFY(ShortcutManager::isInitialized());
        QVERIFY(!ShortcutManager::currentTemplate());
        QVERIFY(logContains(QStringLiteral("SHORTCUT_SERVICE: Exception while fetching template: ")));
        QVERIFY(logContains(QStringLiteral("SHORTCUT_MANAGER: Initialized successfully with template: default")));
    }

    // Sign-in, logout and sign-in again before the first reply: the later store's template stays.
    void theLaterOfTwoInitialisationsWins()
    {
        auto slow = std::make_unique<ScriptedServer>();
        slow->setSilent(kPath);
        ApiConstants::setBaseUrl(slow->baseUrl());
        useShortcutType(QStringLiteral("default"));
        // Stays suspended on the slow server while the second initialisation runs from start to
        // end.
        QCoro::Task<void> first = ShortcutManager::initialize(m_page);
        QTRY_COMPARE(slow->countFor(kPath), 1);

        // Session, store ID and shortcut type all change to the second store before the second
        // call, which then installs Ctrl+F1.
        QVERIFY(useStandInSession(m_backend, kDemoSecondStore));
        SessionContext::currentStoreID = kDemoSecondStore;
        useShortcutType(QStringLiteral("function_keys"));
        waitForTask(ShortcutManager::initialize(m_page));
        QCOMPARE(bindingOf(QStringLiteral("global_navigation"), QStringLiteral("open_sales")), QStringLiteral("Ctrl+F1"));

        // Only now can the first run go on, with a failed fetch for an outdated request. Treated
        // like a current one, it would clear the template, as in aFailedFetchLeavesNoTemplate.
        slow.reset();
        waitForTask(std::move(first));
        QVERIFY(ShortcutManager::currentTemplate());
        QCOMPARE(ShortcutManager::currentTemplate()->templateName, QStringLiteral("function_keys"));
        QCOMPARE(ShortcutManager::currentTemplateName(), QStringLiteral("function_keys"));
        // The outdated run has to end with this line and must not report its template as missing,
        // since that report belongs to a run that clears the bindings.
        QVERIFY(logContains(QStringLiteral("SHORTCUT_MANAGER: Dropping template default")));
        QVERIFY(!logContains(QStringLiteral("SHORTCUT_MANAGER: Template default not found")));
    }
};

QTEST_MAIN(TestShortcutService)
#include "test_shortcut_service.moc"
