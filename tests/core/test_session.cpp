/*
 * Checks what the session layer does at logout and how store settings, role control, the sidebar
 * state and an alert record behave. init() gives each test an application fixture and a scripted
 * HTTP server, and points the base URL at that server. A logout test sets the server's reply,
 * waits for the logout task and then looks at the preferences, the request headers or the splash
 * screen counter. Headers and store values are static, so the tests write the ones they depend on
 * before reading a result.
 */
#include "core/navigation/navigator.h"
#include "core/navigation/screen_factory.h"
#include "core/network/api_constants.h"
#include "root/app_states.h"
#include "core/session/session_providers.h"
#include "core/session/session_utils.h"
#include "core/session/store_details.h"
#include "core/session/session_context.h"
#include "core/session/store_settings.h"
#include "core/utils/ui_alerts.h"
#include "startup/controllers/splash_screen_controller.h"
#include "core/utils/preferences.h"
#include "support/app_fixture.h"
#include "support/scripted_server.h"

#include <QJsonDocument>
#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

class TestSession : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<AppFixture> m_fixture;
    std::unique_ptr<ScriptedServer> m_server;
    // Times the splash screen was built since init(), which tells whether a logout went back to
    // it.
    int m_splash = 0;

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        m_server = std::make_unique<ScriptedServer>();
        ApiConstants::setBaseUrl(m_server->baseUrl());
        m_splash = 0;
        ScreenFactory::registerScreen(QStringLiteral("SplashScreenView"), [this](const QVariantList &) {
            ++m_splash;
            return new QLabel(QStringLiteral("splash"));
        });
    }
    void cleanup()
    {
        m_server.reset();
        m_fixture.reset();
    }

    void logoutKeepsRememberedPassword_data()
    {
        QTest::addColumn<bool>("remembered");
        QTest::newRow("password remembered") << true;
        QTest::newRow("no password") << false;
    }
    // With a remembered password the phone number, the flag and the password stay; without one the
    // preferences end up empty, so even savePassword=false and the phone number go.
    void logoutKeepsRememberedPassword()
    {
        QFETCH(bool, remembered);
        QSettings &prefs = Preferences::store();
        prefs.setValue(QStringLiteral("savePassword"), remembered);
        if (remembered)
            prefs.setValue(QStringLiteral("password"), QStringLiteral("ENC"));
        prefs.setValue(QStringLiteral("phoneNumber"), QStringLiteral("+919876543210"));
        prefs.setValue(QStringLiteral("userID"), QStringLiteral("U1"));
        prefs.setValue(QStringLiteral("cookie"), QStringLiteral("C"));
        prefs.setValue(QStringLiteral("storeIDs"), QStringLiteral("[]"));
        HeaderMap &h = ApiConstants::prodDBHeaders();
        h.insert(QStringLiteral("storeID"), QStringLiteral("S7"));
        h.insert(QStringLiteral("userID"), QStringLiteral("U1"));
        h.insert(QStringLiteral("posID"), QStringLiteral("P1"));
        h.insert(QStringLiteral("uuid"), QStringLiteral("ID"));
        h.insert(QStringLiteral("cookie"), QStringLiteral("C"));
        AppStates::get<SettingProvider>()->updateLoading(true);
        // Set up before the logout so that its signal is caught; a count of 1 means one notice for
        // the whole logout, not one per cleared value.
        QSignalSpy session(AppStates::get<SessionProvider>(), &ChangeNotifier::changed);

        m_server->setReply(QStringLiteral("/logoutSession/"), {200, "{}"});
        // waitFor() runs an event loop until the task ends; without one the network reply could
        // not arrive.
        QCoro::waitFor(SessionUtils::sessionTimeout(m_fixture->pushPage(), QStringLiteral("bye")));

        QStringList keys = prefs.allKeys();
        keys.sort();
        if (remembered)
            QCOMPARE(keys, (QStringList{QStringLiteral("password"), QStringLiteral("phoneNumber"), QStringLiteral("savePassword")}));
        else
            QVERIFY(keys.isEmpty());
        QStringList headerKeys = h.keys();
        // Not sorted first, unlike the preference keys, so this also relies on HeaderMap giving
        // its keys in alphabetical order. storeID survives, while userID, posID, uuid and cookie
        // go.
        QCOMPARE(headerKeys, (QStringList{QStringLiteral("application"), QStringLiteral("environment"), QStringLiteral("storeID")}));
        QCOMPARE(h.value(QStringLiteral("storeID")), QStringLiteral("S7"));
        QVERIFY(!AppStates::get<SettingProvider>()->showSettingsPage);
        QCOMPARE(session.count(), 1);
        QCOMPARE(m_splash, 1);
    }

    // A logout the server refuses must leave the user signed in: the cookie stays in both places
    // and no splash screen is built.
    void failedUserLogoutChangesNothing()
    {
        m_server->setReply(QStringLiteral("/logoutSession/"), {500, "{}"});
        Preferences::store().setValue(QStringLiteral("cookie"), QStringLiteral("C"));
        ApiConstants::prodDBHeaders().insert(QStringLiteral("cookie"), QStringLiteral("C"));
        QCoro::waitFor(SessionUtils::sessionTimeout(m_fixture->pushPage(), QStringLiteral("bye")));
        QVERIFY(Preferences::store().contains(QStringLiteral("cookie")));
        QVERIFY(ApiConstants::prodDBHeaders().contains(QStringLiteral("cookie")));
        QCOMPARE(m_splash, 0);
    }

    // Unlike the first logout test, which gets the same 200 reply, the Closing kind builds no
    // splash screen and leaves the page on top.
    void closingLogoutKeepsPages()
    {
        m_server->setReply(QStringLiteral("/logoutSession/"), {200, "{}"});
        QWidget *page = m_fixture->pushPage();
        QCoro::waitFor(SessionUtils::sessionTimeout(page, QStringLiteral("Closing Brivana!"), false,
                                                    SessionUtils::Kind::Closing));
        QCOMPARE(m_splash, 0);
        QCOMPARE(m_fixture->navigator()->currentPage(), page);
    }

    // Only the number 1 allows; 1 and 1.0 are the same number in JSON, while the text "1" and true
    // are not converted.
    void roleControl_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("number 1") << QJsonValue(1) << true;
        QTest::newRow("number 1.0") << QJsonValue(1.0) << true;
        QTest::newRow("text 1") << QJsonValue(QStringLiteral("1")) << false;
        QTest::newRow("zero") << QJsonValue(0) << false;
        QTest::newRow("true") << QJsonValue(true) << false;
    }
    void roleControl()
    {
        QFETCH(QJsonValue, value);
        QFETCH(bool, allowed);
        // Assigning the whole map drops the entries of earlier rows, so purchase is absent below,
        // and an absent entry means not allowed.
        StoreDetails::uiComponentRoleControl = {{QStringLiteral("sales"), value}};
        QCOMPARE(UIComponentEntitlementController::getUIControlForRole(QStringLiteral("sales")), allowed);
        QVERIFY(!UIComponentEntitlementController::getUIControlForRole(QStringLiteral("purchase")));
    }

    // Each digit before the point except the last becomes an X and the rest stays: 12345.50 has
    // five such digits, which gives four X and then 5.50.
    void mask_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("decimals") << "12345.50" << "XXXX5.50";
        QTest::newRow("single") << "7" << "7";
        QTest::newRow("hundreds") << "980" << "XX0";
        QTest::newRow("fraction") << "0.75" << "0.75";
        QTest::newRow("hundred") << "100" << "XX0";
        QTest::newRow("nothing before point") << ".5" << ".5";
    }
    void mask()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(UIComponentEntitlementController::maskNumberwithOneDigitshow(in), out);
    }

    void collapse()
    {
        CollapseProvider c;
        c.setCollapse(true);
        // A call with one argument hides the toggle, although a fresh provider shows it.
        QVERIFY(c.isCollapsed && !c.showCollapseToggle);
        c.setCollapse(true, true);
        QVERIFY(c.isCollapsed && c.showCollapseToggle);
        c.setCollapse(true);
        c.toggleCollapse();
        // Toggling also brings back the toggle that the setCollapse(true) above had hidden.
        QVERIFY(!c.isCollapsed && c.showCollapseToggle);
        c.toggleCollapse();
        QVERIFY(c.isCollapsed);
        c.openSidebar();
        QVERIFY(!c.isCollapsed && c.showCollapseToggle);

        // Each billing screen sets the store's preference as it opens: only a change is news.
        QSignalSpy changes(&c, &ChangeNotifier::changed);
        // openSidebar() left it open with the toggle shown, so this call changes nothing and sends
        // no signal.
        c.setCollapse(false, true);
        QCOMPARE(changes.count(), 0);
        c.setCollapse(true, true);
        QCOMPARE(changes.count(), 1);
        c.setCollapse(true, false); // the toggle goes
        QCOMPARE(changes.count(), 2);
        QVERIFY(!c.showCollapseToggle);
        c.setCollapse(true, false);
        QCOMPARE(changes.count(), 2);
    }

    void storeContact_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("out");
        // The separator appears only when both parts are there, so no lone bar is left over.
        QTest::newRow("both") << "98" << "a@b.in" << "98 | a@b.in";
        QTest::newRow("phone") << "98" << "" << "98";
        QTest::newRow("email") << "" << "a@b.in" << "a@b.in";
        QTest::newRow("none") << "" << "" << "";
    }
    void storeContact()
    {
        QFETCH(QString, phone);
        QFETCH(QString, email);
        QFETCH(QString, out);
        StoreSettings::storeContact = phone;
        StoreSettings::storeEmail = email;
        QCOMPARE(StoreDetails::getStoreContact(), out);
    }

    void storeSettingsDefaults()
    {
        StoreSettings::fromStoreRecord(QJsonDocument::fromJson(R"({"storeName":"Asha Medicals","allowNegativeInventory":true,
            "totalStoresCount":3.0,"shortcutType":null})").object());
        QCOMPARE(StoreSettings::storeName, QStringLiteral("Asha Medicals"));
        QVERIFY(StoreSettings::allowNegativeInventory);
        // Neither this nor the payment QR setting is in the record, yet both come out true, while
        // the missing allowWriteOff comes out false: a new setting needs its default chosen, not
        // assumed.
        QVERIFY(StoreSettings::allowNegativeInventoryAdjustment);
        QVERIFY(StoreSettings::allowPaymentQrGeneration);
        QVERIFY(!StoreSettings::allowWriteOff);
        QCOMPARE(StoreSettings::totalStoresCount, 3);
        // A null in the record gives the default text, not an empty one.
        QCOMPARE(StoreSettings::shortcutType, QStringLiteral("default"));
        // Left without a value, so a record that does not mention it can be told from one that
        // says false.
        QVERIFY(!StoreSettings::allowBackDateInvoiceBilling.has_value());
    }

    void mongoAlertRecord()
    {
        SessionContext::currentStoreID = QStringLiteral("S9");
        SessionContext::machineUUID = QStringLiteral("M-1");
        AppStates::get<SplashScreenController>()->userData.phoneNumber = QStringLiteral("+919000000001");
        // The record gathers its data from SessionContext and from the splash controller's user,
        // so both must be filled first; machineUUID ends up under uuid.
        const QVariantMap record = UIAlerts::registerUIAlertForMongoConnectionError(m_fixture->pushPage());
        QCOMPARE(record.value(QStringLiteral("alertSource")).toString(), QStringLiteral("Entity Setup Screen"));
        QCOMPARE(record.value(QStringLiteral("alertReason")).toString(), QStringLiteral("MongoDB connection failed"));
        QCOMPARE(record.value(QStringLiteral("alertError")).toString(),
                 QStringLiteral("MongoDB connection failed; unable to update migration status"));
        QCOMPARE(record.value(QStringLiteral("stackTrace")).toString(), QStringLiteral("{}"));
        const QVariantMap data = record.value(QStringLiteral("alertData")).toMap();
        QCOMPARE(data.value(QStringLiteral("storeID")).toString(), QStringLiteral("S9"));
        QCOMPARE(data.value(QStringLiteral("uuid")).toString(), QStringLiteral("M-1"));
        QCOMPARE(data.value(QStringLiteral("phoneNumber")).toString(), QStringLiteral("+919000000001"));
        QVERIFY(data.contains(QStringLiteral("isOfflineBuild")));
    }

    void stateObjectsCreatedOnFirstRead()
    {
        // Asked before the first get(), which creates the object; exists() itself must not create
        // it.
        QVERIFY(!AppStates::exists<CollapseProvider>());
        CollapseProvider *first = AppStates::get<CollapseProvider>();
        QVERIFY(first->showCollapseToggle && !first->isCollapsed);
        first->setCollapse(true);
        // The same object comes back, so the collapsed state set through first is kept.
        QCOMPARE(AppStates::get<CollapseProvider>(), first);
        QVERIFY(AppStates::get<CollapseProvider>()->isCollapsed);
    }
};

QTEST_MAIN(TestSession)
#include "test_session.moc"
