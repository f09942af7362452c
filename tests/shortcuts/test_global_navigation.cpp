// The global navigation keys in a running root view: which key opens what,
// for whom, and which events go no further.
#include "core/logging/logger.h"
#include "core/navigation/navigator.h"
#include "core/navigation/screen_factory.h"
#include "core/network/api_constants.h"
#include "core/session/app_context.h"
#include "core/session/session_context.h"
#include "core/session/session_providers.h"
#include "core/session/session_utils.h"
#include "core/session/store_details.h"
#include "core/state/shared_states.h"
#include "purchase/controllers/purchase_invoice_provider.h"
#include "purchase/views/purchase_invoice_main_view.h"
#include "root/app_entry.h"
#include "root/my_app.h"
#include "shortcuts/services/global_keyboard_service.h"
#include "shortcuts/services/global_search_focus_service.h"
#include "shortcuts/services/screen_tracking_service.h"
#include "shortcuts/services/shortcut_manager.h"
#include "support/app_fixture.h"
#include "support/fake_platform_services.h"
#include "support/log_lines.h"
#include "support/scripted_server.h"
#include "widgets/frame/top_bar.h"
#include "support/role_controls.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>
#include <stdexcept>

namespace {


QStringList without(QStringList keys, const QString &key)
{
    keys.removeAll(key);
    return keys;
}

// The demo store's template as the server keeps it.
QByteArray seededTemplate(const QString &name)
{
    QFile file(QStringLiteral(BRIVANA_SEED_DIR "/shortcut_templates.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    for (const QJsonValue &value : QJsonDocument::fromJson(file.readAll()).array())
        if (value.toObject().value(QStringLiteral("templateName")).toString() == name)
            return QJsonDocument(value.toObject()).toJson();
    return {};
}

// A template of global bindings only, in the order given.
QByteArray globalTemplate(const QList<QPair<QString, QString>> &bindings, const QJsonObject &otherModules = {})
{
    QJsonArray list;
    for (const auto &[action, keys] : bindings)
        list.append(QJsonObject{{"action", action}, {"keyCombination", keys}, {"description", action}});
    QJsonObject shortcuts = otherModules;
    shortcuts.insert(QStringLiteral("global_navigation"), list);
    return QJsonDocument(QJsonObject{{"templateName", "test"}, {"shortcuts", shortcuts}}).toJson();
}

// Records the key events that rose all the way to the window: those nothing took.
class ReachedWindow : public QObject {
public:
    QList<int> keys;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        // The modifier keys' own presses come with every combination QTest sends.
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key != Qt::Key_Alt && key != Qt::Key_Control && key != Qt::Key_Shift && key != Qt::Key_Meta)
            keys.append(key);
        return false;
    }
};

// A screen with a key of its own: it takes F6 and passes every other key on.
class ScreenWithOwnKey : public QWidget {
public:
    int ownKeyPresses = 0;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_F6) {
            ++ownKeyPresses;
            event->accept();
            return;
        }
        event->ignore();
    }
};
} // namespace

class TestGlobalNavigation : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    FakePlatform m_platform;
    std::unique_ptr<ScriptedServer> m_server;
    MyApp *m_app = nullptr;
    ReachedWindow m_reached;

    Navigator *nav() const { return m_app->navigator(); }
    QString route() const { return Navigator::routeName(nav()->currentPage()); }

    // A plain page in front, holding no control; the listener holds the keys.
    QWidget *showPlainPage(QWidget *page = nullptr)
    {
        if (!page)
            page = new QWidget;
        page->setProperty("screenClass", QStringLiteral("StartPage"));
        nav()->replaceAll(page);
        QCoreApplication::processEvents();
        return page;
    }
    // As the platform delivers a key: to the window's focus widget, then up.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(m_app->windowHandle(), key, modifiers);
        QCoreApplication::processEvents();
    }

private Q_SLOTS:
    void init()
    {
        AppFixture::resetGlobals(m_dir.path());
        ShortcutManager::resetForTesting();
        GlobalKeyboardService::resetForTesting();
        ScreenTrackingService::resetForTesting();
        m_platform = FakePlatform::install();
        m_server = std::make_unique<ScriptedServer>();
        ApiConstants::setBaseUrl(m_server->baseUrl());
        m_server->setReply(QStringLiteral("/logoutSession/"), {200, "{}"});
        ScreenFactory::registerScreen(QStringLiteral("SplashScreenView"),
                                      [](const QVariantList &) { return new QLabel(QStringLiteral("splash")); });
        AppContext::reportsSelectedTabIndex = -1;
        SessionContext::currentMigrationStatus = QStringLiteral("completed");
        allowOnlyRoles(kAllRoleKeys);
        QVERIFY(ShortcutManager::loadTemplate(QStringLiteral("default"), seededTemplate(QStringLiteral("default"))));
        m_app = brivanaAppMain();
        QVERIFY(m_app);
        m_app->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_app));
        m_reached.keys.clear();
        m_app->installEventFilter(&m_reached);
        SessionUtils::markSignedIn();
        showPlainPage();
    }
    void cleanup()
    {
        delete m_app;
        m_app = nullptr;
        m_server.reset();
        ShortcutManager::resetForTesting();
    }

    void initializedOnceByTheRoot()
    {
        QVERIFY(GlobalKeyboardService::isInitialized());
        QCOMPARE(GlobalKeyboardService::navigatorKey(), nav());
        QVERIFY(logContains(QStringLiteral("GLOBAL_KEYBOARD_SERVICE: Initialized successfully")));
        Navigator other;
        GlobalKeyboardService::initialize(&other);
        QCOMPARE(GlobalKeyboardService::navigatorKey(), nav());
        QCOMPARE(logCount(QStringLiteral("GLOBAL_KEYBOARD_SERVICE: Initialized successfully")), 1);
        // The listener stands between the root and the navigator.
        QCOMPARE(nav()->parentWidget(), m_app->keyboardWrapper());
        QCOMPARE(m_app->keyboardWrapper()->parentWidget(), m_app);
    }

    void defaultKeysOpenTheScreens_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("line");
        QTest::newRow("open_sales") << int(Qt::Key_S) << "SalesView" << "Open Sales shortcut triggered";
        QTest::newRow("open_inventory") << int(Qt::Key_I) << "InventoryHomeView" << "Open Inventory shortcut triggered";
        QTest::newRow("open_purchase") << int(Qt::Key_P) << "PurchaseInvoiceMainView"
                                       << "Open Purchase shortcut triggered";
        QTest::newRow("open_customer") << int(Qt::Key_C) << "ViewCustomer" << "Open Customer shortcut triggered";
        QTest::newRow("open_reports") << int(Qt::Key_R) << "ReportsHomeScreen" << "Open Reports shortcut triggered";
        QTest::newRow("open_sku") << int(Qt::Key_K) << "ManageSKU" << "Open SKU shortcut triggered";
        QTest::newRow("open_accounts") << int(Qt::Key_A) << "ManageAccountsScreen" << "Open Accounts shortcut triggered";
        QTest::newRow("open_setup") << int(Qt::Key_U) << "AdminDetailedScreen" << "Open Setup shortcut triggered";
        QTest::newRow("open_performance_board")
            << int(Qt::Key_B) << "DataTableGrid" << "Open Performance Board shortcut triggered";
    }
    void defaultKeysOpenTheScreens()
    {
        QFETCH(int, key);
        QFETCH(QString, screen);
        QFETCH(QString, line);
        const QPointer<QWidget> before = nav()->currentPage();
        press(Qt::Key(key), Qt::AltModifier);
        QCOMPARE(route(), screen);
        // Replaced, not pushed: back does not return to the page before.
        QCOMPARE(nav()->depth(), 1);
        QVERIFY(QTest::qWaitFor([&] { return before.isNull(); }, 2000));
        QVERIFY(logContains(QStringLiteral("GLOBAL_NAVIGATION: ") + line));
        QVERIFY(logContains(QStringLiteral("GLOBAL_KEYBOARD_SERVICE: Global shortcut handled, preventing system sound")));
        // Handled: it went no further.
        QVERIFY(m_reached.keys.isEmpty());
    }

    // A new, empty purchase invoice, not the purchase home of the side icon.
    void purchaseKeyOpensAnEmptyInvoice()
    {
        press(Qt::Key_P, Qt::AltModifier);
        QCOMPARE(route(), QStringLiteral("PurchaseInvoiceMainView"));
        QCOMPARE(Navigator::routeArguments(nav()->currentPage()), QVariantList{QString()});
        // Held down, it replaces the page again with every repeat. (The new
        // page's search field takes the first focus and would type the letter:
        // the listener holds the keys here.)
        const QPointer<QWidget> first = nav()->currentPage();
        QVERIFY(QTest::qWaitFor([] { return QApplication::focusWidget() != nullptr; }, 2000));
        QApplication::focusWidget()->clearFocus();
        QVERIFY(QTest::qWaitFor([&] { return m_app->keyboardWrapper()->hasFocus(); }, 2000));
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_P, Qt::AltModifier, QStringLiteral("p"), true);
        QApplication::sendEvent(QApplication::focusWidget(), &repeat);
        QVERIFY(repeat.isAccepted());
        QVERIFY(QTest::qWaitFor([&] { return first.isNull(); }, 2000));
        QCOMPARE(route(), QStringLiteral("PurchaseInvoiceMainView"));
        QCOMPARE(nav()->depth(), 1);
        QCOMPARE(logCount(QStringLiteral("GLOBAL_NAVIGATION: Open Purchase shortcut triggered")), 2);
        // The listener held the focus; the new invoice still gives it to its first row's item cell.
        auto *screen = qobject_cast<PurchaseInvoiceMainView *>(nav()->currentPage());
        QVERIFY(screen);
        QVERIFY(QTest::qWaitFor([&] { return screen->invoice()->itemsList().first().itemSearchTextFocus.hasFocus(); },
                                2000));
    }

    // The first action of the table that matches wins, whatever the template's order.
    void tableOrderDecides()
    {
        QVERIFY(ShortcutManager::loadTemplate(
            QStringLiteral("test"), globalTemplate({{"toggle_settings", "F7"},
                                                    {"focus_grid", "F7"},
                                                    {"open_performance_board", "F6"},
                                                    {"open_inventory", "F6"},
                                                    {"open_sales", "F6"}})));
        press(Qt::Key_F6);
        QCOMPARE(route(), QStringLiteral("SalesView"));
        QVERIFY(!logContains(QStringLiteral("Open Inventory")));
        press(Qt::Key_F7);
        QVERIFY(logContains(QStringLiteral("GLOBAL_NAVIGATION: Focus Grid shortcut triggered")));
        // The billing screen shown by F6 takes the grid key.
        QVERIFY(logContains(QStringLiteral("GLOBAL_GRID_FOCUS: Attempting to focus grid for screen: \"Sell\"")));
        QVERIFY(!logContains(QStringLiteral("does not support grid focus")));
        QVERIFY(!SharedStates::get<SettingProvider>()->showSettingsPage);
    }

    void roleHidesTheScreen_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("roleKey");
        QTest::newRow("sales") << int(Qt::Key_S) << "sales";
        QTest::newRow("purchase, by the Purchase icon's rule") << int(Qt::Key_P) << "purchase";
        QTest::newRow("reports") << int(Qt::Key_R) << "report";
        QTest::newRow("performance") << int(Qt::Key_B) << "performance";
    }
    void roleHidesTheScreen()
    {
        QFETCH(int, key);
        QFETCH(QString, roleKey);
        allowOnlyRoles(without(kAllRoleKeys, roleKey));
        press(Qt::Key(key), Qt::AltModifier);
        QCOMPARE(route(), QStringLiteral("StartPage"));
        QVERIFY(!logContains(QStringLiteral("GLOBAL_NAVIGATION:")));
        // Not taken: the event passed on.
        QCOMPARE(m_reached.keys, QList<int>{key});

        // Another screen the role shows still opens.
        press(Qt::Key_I, Qt::AltModifier);
        QCOMPARE(route(), QStringLiteral("InventoryHomeView"));
    }

    // Accounting shows for every role once the store's migration is done; not while it runs.
    void accountingFollowsTheIconRule()
    {
        allowOnlyRoles({});
        press(Qt::Key_A, Qt::AltModifier);
        QCOMPARE(route(), QStringLiteral("ManageAccountsScreen"));
        showPlainPage();
        SessionContext::currentMigrationStatus = QStringLiteral("firstSkuMapping");
        allowOnlyRoles(kAllRoleKeys);
        press(Qt::Key_A, Qt::AltModifier);
        QCOMPARE(route(), QStringLiteral("StartPage"));
        press(Qt::Key_S, Qt::AltModifier);
        QCOMPARE(route(), QStringLiteral("SalesView"));
    }

    // The template outlives the logout; the keys do not.
    void noNavigationWithoutASignedInUser()
    {
        SessionUtils::clearLocalSession(nav()->currentPage());
        QVERIFY(!SessionUtils::isSignedIn());
        QVERIFY(ShortcutManager::currentTemplate());
        const QList<QPair<int, Qt::KeyboardModifiers>> keys{
            {Qt::Key_S, Qt::AltModifier}, {Qt::Key_P, Qt::AltModifier}, {Qt::Key_I, Qt::AltModifier},
            {Qt::Key_F2, Qt::NoModifier}, {Qt::Key_F3, Qt::NoModifier},
            {Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier}};
        for (const auto &[key, modifiers] : keys)
            press(Qt::Key(key), modifiers);
        QCOMPARE(route(), QStringLiteral("StartPage"));
        QVERIFY(!SharedStates::get<SettingProvider>()->showSettingsPage);
        QVERIFY(!logContains(QStringLiteral("GLOBAL_NAVIGATION:")));
        QCOMPARE(m_reached.keys.size(), keys.size());

        SessionUtils::markSignedIn();
        press(Qt::Key_S, Qt::AltModifier);
        QCOMPARE(route(), QStringLiteral("SalesView"));
    }

    void noTemplateNoKeys()
    {
        ShortcutManager::resetForTesting();
        press(Qt::Key_S, Qt::AltModifier);
        press(Qt::Key_F2);
        QCOMPARE(route(), QStringLiteral("StartPage"));
        QCOMPARE(m_reached.keys, (QList<int>{Qt::Key_S, Qt::Key_F2}));
    }

    void keyUpNeverActs()
    {
        QTest::keyRelease(m_app->windowHandle(), Qt::Key_S, Qt::AltModifier);
        QCoreApplication::processEvents();
        QCOMPARE(route(), QStringLiteral("StartPage"));
        QVERIFY(!logContains(QStringLiteral("GLOBAL_NAVIGATION:")));
    }

    void toggleSettingsShowsAndHides()
    {
        press(Qt::Key_I, Qt::AltModifier);
        QWidget *page = nav()->currentPage();
        QWidget *settingsLayer = page->findChild<QWidget *>(QStringLiteral("scaffoldSettingsLayer"));
        QVERIFY(settingsLayer);
        QVERIFY(!settingsLayer->isVisible());
        press(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(SharedStates::get<SettingProvider>()->showSettingsPage);
        QVERIFY(QTest::qWaitFor([&] { return settingsLayer->isVisible(); }, 2000));
        QVERIFY(logContains(QStringLiteral("GLOBAL_NAVIGATION: Toggle Settings shortcut triggered")));
        press(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(!SharedStates::get<SettingProvider>()->showSettingsPage);
        QVERIFY(QTest::qWaitFor([&] { return !settingsLayer->isVisible(); }, 2000));
        QCOMPARE(logCount(QStringLiteral("GLOBAL_NAVIGATION: Toggle Settings shortcut triggered")), 2);
    }

    // The top bar's field takes the first focus on a module page; F2 brings the cursor back there.
    void searchKeyReachesTheTopBarField()
    {
        press(Qt::Key_I, Qt::AltModifier);
        auto *bar = nav()->currentPage()->findChild<TopBar *>();
        QVERIFY(bar);
        QVERIFY(QTest::qWaitFor([&] { return bar->searchField()->hasFocus(); }, 2000));
        auto *other = new QLineEdit(nav()->currentPage());
        other->show();
        other->setFocus();
        QVERIFY(other->hasFocus());
        press(Qt::Key_F2);
        QVERIFY(logContains(QStringLiteral("GLOBAL_NAVIGATION: Focus Search Bar (F2) shortcut triggered")));
        QVERIFY(QTest::qWaitFor([&] { return bar->searchField()->hasFocus(); }, 2000));
    }

    // A field keeps what is typed into it; keys it does not use still reach the listener.
    void typedKeyStaysTheFields()
    {
        QVERIFY(ShortcutManager::loadTemplate(QStringLiteral("test"),
                                              globalTemplate({{"open_sales", "G"}, {"open_inventory", "F4"}})));
        auto *page = new QWidget;
        auto *field = new QLineEdit(page);
        new QVBoxLayout(page);
        page->layout()->addWidget(field);
        showPlainPage(page);
        field->setFocus();
        QVERIFY(field->hasFocus());
        press(Qt::Key_G);
        QCOMPARE(field->text(), QStringLiteral("g"));
        QCOMPARE(route(), QStringLiteral("StartPage"));
        QVERIFY(m_reached.keys.isEmpty());

        press(Qt::Key_F4);
        QCOMPARE(route(), QStringLiteral("InventoryHomeView"));

        // Alt with a letter is a command, never text: the field stays empty and the key acts.
        QVERIFY(ShortcutManager::loadTemplate(QStringLiteral("test"), globalTemplate({{"toggle_settings", "Alt+C"}})));
        auto *second = new QWidget;
        auto *secondField = new QLineEdit(second);
        new QVBoxLayout(second);
        second->layout()->addWidget(secondField);
        showPlainPage(second);
        secondField->setFocus();
        QVERIFY(!SharedStates::get<SettingProvider>()->showSettingsPage);
        press(Qt::Key_C, Qt::AltModifier);
        QVERIFY(SharedStates::get<SettingProvider>()->showSettingsPage);
        QCOMPARE(secondField->text(), QString());
        SharedStates::get<SettingProvider>()->updateLoading(false);
        QVERIFY(ShortcutManager::loadTemplate(QStringLiteral("test"),
                                              globalTemplate({{"open_sales", "G"}, {"open_inventory", "F4"}})));

        // Without a control holding the keys, the unmodified binding acts.
        showPlainPage();
        press(Qt::Key_G);
        QCOMPARE(route(), QStringLiteral("SalesView"));
    }

    // A screen that takes a key keeps it; the global binding of the same key stays idle.
    void screenHandlerWins()
    {
        QVERIFY(ShortcutManager::loadTemplate(QStringLiteral("test"),
                                              globalTemplate({{"open_sales", "F6"}, {"open_inventory", "F7"}})));
        auto *screen = new ScreenWithOwnKey;
        screen->setFocusPolicy(Qt::StrongFocus);
        showPlainPage(screen);
        screen->setFocus();
        press(Qt::Key_F6);
        QCOMPARE(screen->ownKeyPresses, 1);
        QCOMPARE(route(), QStringLiteral("StartPage"));
        QVERIFY(!logContains(QStringLiteral("GLOBAL_NAVIGATION:")));
        press(Qt::Key_F7);
        QCOMPARE(route(), QStringLiteral("InventoryHomeView"));
    }

    // With no control holding the focus the listener takes it, so keys still arrive.
    void listenerTakesTheFocusNobodyHolds()
    {
        auto *page = new QWidget;
        auto *field = new QLineEdit(page);
        showPlainPage(page);
        field->setFocus();
        QCoreApplication::processEvents();
        QVERIFY(field->hasFocus());
        // It does not take the focus from a control, neither by itself nor on a
        // click beside the control.
        QTest::qWait(20);
        QVERIFY(field->hasFocus());
        QTest::mouseClick(page, Qt::LeftButton, {}, QPoint(page->width() - 5, page->height() - 5));
        QCoreApplication::processEvents();
        QVERIFY(field->hasFocus());

        delete field;
        QVERIFY(QTest::qWaitFor([&] { return m_app->keyboardWrapper()->hasFocus(); }, 2000));
        press(Qt::Key_S, Qt::AltModifier);
        QCOMPARE(route(), QStringLiteral("SalesView"));
    }

    // A screen switch that fails is logged; the event counts as not handled.
    void failedSwitchPassesTheEventOn()
    {
        ScreenFactory::registerScreen(QStringLiteral("DataTableGrid"), [](const QVariantList &) -> QWidget * {
            throw std::runtime_error("board unavailable");
        });
        press(Qt::Key_B, Qt::AltModifier);
        // Back to the page every other test sees.
        ScreenFactory::registerScreen(QStringLiteral("DataTableGrid"), [](const QVariantList &) { return nullptr; });
        QVERIFY(logContains(QStringLiteral("GLOBAL_NAVIGATION: Error handling shortcuts: board unavailable")));
        QVERIFY(!logContains(QStringLiteral("Global shortcut handled")));
        QCOMPARE(route(), QStringLiteral("StartPage"));
        QCOMPARE(m_reached.keys, QList<int>{Qt::Key_B});
    }

    void notInitializedIgnoresEverything()
    {
        GlobalKeyboardService::resetForTesting();
        QKeyEvent event(QEvent::KeyPress, Qt::Key_S, Qt::AltModifier, QStringLiteral("s"));
        QCOMPARE(GlobalKeyboardService::handleGlobalKeyboardEvent(&event), KeyEventResult::ignored);
        QCOMPARE(route(), QStringLiteral("StartPage"));
    }
};

QTEST_MAIN(TestGlobalNavigation)
#include "test_global_navigation.moc"
