/*
 * Checks which screen opens for a menu name, and which one a session starts on. Instead of real
 * screens, init registers plain widgets that record their constructor arguments as text, so a test
 * can compare a screen name and an argument string. Menu switches go through the fixture's
 * navigator and are read back from its current page, while the start screen is returned directly
 * and owned by the test. The sales model and session fields are shared state, so tests set what
 * they depend on before switching. The last tests cover the factory's fallback page and the
 * navigator's own stack.
 */
#include "core/navigation/navigator.h"
#include "core/navigation/screen_factory.h"
#include "core/navigation/views_transition_controller.h"
#include "core/session/app_context.h"
#include "core/session/session_context.h"
#include "core/session/store_details.h"
#include "sales/model/sales_model.h"
#include "support/app_fixture.h"
#include "support/role_controls.h"

#include <QtTest>

namespace {
// An empty string stands for no current page, so a failed switch shows up as a mismatch and not as
// a crash.
QString shown(Navigator *nav)
{
    QWidget *page = nav->currentPage();
    return page ? page->property("screenClass").toString() : QString();
}
// Reads the text stored by the builders registered in init; a page made any other way may have
// none.
QString argsOf(Navigator *nav)
{
    QWidget *page = nav->currentPage();
    return page ? page->property("args").toString() : QString();
}
} // namespace

class TestScreenSwitching : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<AppFixture> m_fixture;

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        // compactSalesFirstTab changes the tab and the compact flag on the shared model. Resetting
        // them keeps the "Sell" row of switchByName on SalesView whatever ran before.
        SalesModel::session().resetSalesViewModel();
        SalesModel::session().currentSalesTabIndex = 0;
        SalesModel::session().smallSalesEnabled = false;
        // Each screen records the arguments it was built with.
        for (const char *name : {"SalesView", "SmallSalesView", "ManageDeliveriesScreen", "InventoryHomeView",
                                 "PurchaseHomeView", "ViewCustomer", "ManageSKU", "DataTableGrid", "ReportsViewingScreen",
                                 "ReportsHomeScreen", "ManageAccountsScreen", "AdminDetailedScreen", "PromotionsHomeScreen",
                                 "QuickOnboardingScreen", "POSSetup", "MigrationInventoryUploadScreen", "MigrationOptionScreen",
                                 "MigrationSKUMappingScreen", "MigrationPriceDistributionScreen", "MigrationSupplierUploadScreen",
                                 "PhoneNumberScreen", "MigrationHeadWaitingScreen"}) {
            ScreenFactory::registerScreen(QString::fromLatin1(name), [](const QVariantList &args) {
                auto *w = new QWidget;
                QStringList parts;
                for (const QVariant &a : args)
                    parts << a.toString();
                // Arguments are joined by commas in their text form, so the list 0, false reads
                // "0,false". Their types are lost, which pushByNameKeepsTheRoute covers
                // separately.
                w->setProperty("args", parts.join(QLatin1Char(',')));
                return w;
            });
        }
        // Gives each test a starting page, so that a switch has something to replace.
        m_fixture->pushPage();
    }
    void cleanup() { m_fixture.reset(); }

    void switchByName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("args");
        QTest::newRow("Sell") << "Sell" << "SalesView" << "";
        QTest::newRow("Delivery") << "Delivery" << "ManageDeliveriesScreen" << "";
        QTest::newRow("Inventory") << "Inventory" << "InventoryHomeView" << "";
        QTest::newRow("Purchase") << "Purchase" << "PurchaseHomeView" << "";
        QTest::newRow("Customer") << "Customer" << "ViewCustomer" << "";
        QTest::newRow("Sku") << "Sku" << "ManageSKU" << "";
        QTest::newRow("Performance") << "Performance" << "DataTableGrid" << "";
        QTest::newRow("Reports") << "Reports" << "ReportsHomeScreen" << "";
        QTest::newRow("Accounting") << "Accounting" << "ManageAccountsScreen" << "";
        // Setup is the one name here whose screen is built with an argument.
        QTest::newRow("Setup") << "Setup" << "AdminDetailedScreen" << "false";
        QTest::newRow("Promotions") << "Promotions" << "PromotionsHomeScreen" << "";
    }
    void switchByName()
    {
        QFETCH(QString, name);
        QFETCH(QString, screen);
        QFETCH(QString, args);
        QWidget *before = m_fixture->navigator()->currentPage();
        ViewsTransitionController::switchScreen(name, before);
        QCOMPARE(shown(m_fixture->navigator()), screen);
        QCOMPARE(argsOf(m_fixture->navigator()), args);
        // A push would have left the starting page below and given a depth of 2.
        QCOMPARE(m_fixture->navigator()->depth(), 1); // replaced, no way back
    }

    void unknownNamesDoNothing_data()
    {
        QTest::addColumn<QString>("name");
        // Names match by exact case, so "sell" is as unknown as "Settings".
        QTest::newRow("lower case") << "sell";
        QTest::newRow("empty") << "";
        QTest::newRow("other") << "Settings";
    }
    void unknownNamesDoNothing()
    {
        QFETCH(QString, name);
        QWidget *before = m_fixture->navigator()->currentPage();
        ViewsTransitionController::switchScreen(name, before);
        // Comparing pointers shows that the page was not rebuilt either, which a comparison of
        // names could miss.
        QCOMPARE(m_fixture->navigator()->currentPage(), before);
    }

    void reportsReopenLastTab()
    {
        // A remembered tab sends Reports to the viewing screen, with the index as its argument,
        // instead of the reports home page.
        AppContext::reportsSelectedTabIndex = 2;
        // No source widget is passed; the switch must still reach the fixture's navigator.
        ViewsTransitionController::switchScreen(QStringLiteral("Reports"), nullptr);
        QCOMPARE(shown(m_fixture->navigator()), QStringLiteral("ReportsViewingScreen"));
        QCOMPARE(argsOf(m_fixture->navigator()), QStringLiteral("2"));
    }

    void compactSalesFirstTab()
    {
        SalesModel::session().smallSalesEnabled = true;
        ViewsTransitionController::switchScreen(QStringLiteral("Sell"), nullptr);
        QCOMPARE(shown(m_fixture->navigator()), QStringLiteral("SmallSalesView"));
        // The flag stays on and the tab alone changes, so SalesView below shows that the compact
        // view is tied to tab 0.
        SalesModel::session().currentSalesTabIndex = 1;
        ViewsTransitionController::switchScreen(QStringLiteral("Sell"), nullptr);
        QCOMPARE(shown(m_fixture->navigator()), QStringLiteral("SalesView"));
    }

    void firstScreen_data()
    {
        QTest::addColumn<QString>("entity");
        QTest::addColumn<QString>("store");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QStringList>("allowed");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("args");
        const QStringList none;
        // A missing entity or store is decided before the status: these two rows say "completed"
        // and still lead to onboarding.
        QTest::newRow("no entity") << "" << "S" << "completed" << none << "QuickOnboardingScreen" << "";
        QTest::newRow("no store") << "E" << "" << "completed" << none << "QuickOnboardingScreen" << "";
        QTest::newRow("pos setup") << "E" << "S" << "posSetup" << none << "POSSetup" << "0,false";
        QTest::newRow("first upload") << "E" << "S" << "firstInventoryUpload" << none << "MigrationInventoryUploadScreen" << "false";
        QTest::newRow("new store option") << "E" << "S" << "migrationNewStoreOption" << none << "MigrationOptionScreen" << "";
        QTest::newRow("first mapping") << "E" << "S" << "firstSkuMapping" << none << "MigrationSKUMappingScreen" << "false";
        QTest::newRow("final mapping") << "E" << "S" << "finalSkuMapping" << none << "MigrationSKUMappingScreen" << "false";
        // Review and first mapping share a screen and differ in the flag. The upload screen does
        // the same for first and final upload.
        QTest::newRow("review") << "E" << "S" << "skuReviewMapping" << none << "MigrationSKUMappingScreen" << "true";
        QTest::newRow("final upload") << "E" << "S" << "finalInventoryUpload" << none << "MigrationInventoryUploadScreen" << "true";
        QTest::newRow("price") << "E" << "S" << "priceMapping" << none << "MigrationPriceDistributionScreen" << "";
        QTest::newRow("supplier") << "E" << "S" << "supplierMapping" << none << "MigrationSupplierUploadScreen" << "";
        // Two arguments are expected here, true and the message, joined by the comma that init
        // puts between them.
        QTest::newRow("supporting user done") << "E" << "S" << "migrationDoneForSupportingUser" << none << "PhoneNumberScreen"
            << "true,Thank you for your assitance. You are done with the migration for this store. Kindly proceed with the new store.";
        QTest::newRow("waiting") << "E" << "S" << "waitingScreen" << none << "MigrationHeadWaitingScreen" << "";
        // For a completed store the roles decide. Sales is listed second here and still wins, so
        // the order of the list does not matter.
        QTest::newRow("sales first") << "E" << "S" << "completed" << QStringList{"purchase", "sales"} << "SalesView" << "";
        QTest::newRow("purchase") << "E" << "S" << "completed" << QStringList{"purchase", "setup"} << "PurchaseHomeView" << "";
        QTest::newRow("setup only") << "E" << "S" << "completed" << QStringList{"setup"} << "AdminDetailedScreen" << "false";
        // With no role allowed, the result is the purchase page, not an empty one.
        QTest::newRow("none allowed") << "E" << "S" << "completed" << none << "PurchaseHomeView" << "";
        // An empty screen name tells firstScreen to expect a null pointer, even though the sales
        // role is allowed.
        QTest::newRow("unknown status") << "E" << "S" << "bogus" << QStringList{"sales"} << "" << "";
    }
    void firstScreen()
    {
        QFETCH(QString, entity);
        QFETCH(QString, store);
        QFETCH(QString, status);
        QFETCH(QStringList, allowed);
        QFETCH(QString, screen);
        QFETCH(QString, args);
        SessionContext::currentEntityID = entity;
        SessionContext::currentStoreID = store;
        SessionContext::currentMigrationStatus = status;
        allowOnlyRoles(allowed);
        // The page is returned without being pushed on the navigator, so the test has to delete
        // it.
        std::unique_ptr<QWidget> page(ViewsTransitionController::screenToRedirect());
        if (screen.isEmpty()) {
            QVERIFY(!page);
            // Nothing more can be checked without a page, and reading its properties would
            // dereference null.
            return;
        }
        QVERIFY(page);
        QCOMPARE(page->property("screenClass").toString(), screen);
        QCOMPARE(page->property("args").toString(), args);
    }

    void unregisteredScreenGetsAPlainPage()
    {
        std::unique_ptr<QWidget> page(ScreenFactory::create(QStringLiteral("NoSuchScreen")));
        QVERIFY(page);
        // The requested name is kept on the fallback page, so it can still be identified.
        QCOMPARE(page->property("screenClass").toString(), QStringLiteral("NoSuchScreen"));
    }

    // Pages pushed by name keep their route, so back and search rules can read it.
    void pushByNameKeepsTheRoute()
    {
        Navigator *nav = m_fixture->navigator();
        // Starts from a stack of exactly one page, whatever init left there.
        nav->replaceAll(new QWidget);
        QVERIFY(!nav->canPop());
        // The name is unregistered, so the route has to come from the push itself and not from a
        // screen's builder.
        QWidget *page = nav->pushNamed(QStringLiteral("NoSuchScreen"), {QStringLiteral("INV-7"), 3});
        QCOMPARE(nav->currentPage(), page);
        QVERIFY(nav->canPop());
        QCOMPARE(Navigator::routeName(page), QStringLiteral("NoSuchScreen"));
        // The arguments are compared as variants: 3 is still a number here, not the text "3".
        QCOMPARE(Navigator::routeArguments(page), (QVariantList{QStringLiteral("INV-7"), 3}));
        // Asking for the route of no page is allowed and gives an empty name.
        QVERIFY(Navigator::routeName(nullptr).isEmpty());
        nav->pop();
        QVERIFY(!nav->canPop());
        nav->pop(); // the last page stays
        QCOMPARE(nav->depth(), 1);
    }
};

QTEST_MAIN(TestScreenSwitching)
#include "test_screen_switching.moc"
