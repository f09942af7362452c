// Modules not in this build open inside the frame, so a user can still move
// from one module to the next by the side icons.
#include "core/navigation/navigator.h"
#include "core/navigation/screen_factory.h"
#include "core/navigation/views_transition_controller.h"
#include "core/session/app_context.h"
#include "core/session/session_context.h"
#include "core/session/store_details.h"
#include "sales/model/sales_model.h"
#include "support/app_fixture.h"
#include "widgets/frame/common_structure_view.h"
#include "widgets/frame/side_icons.h"
#include "widgets/frame/top_bar.h"

#include <QLabel>
#include <QToolButton>
#include <QtTest>

namespace {
QStringList selectedIcons(const SideIcons *icons)
{
    QStringList names;
    for (const CircleIconButton *button : icons->iconButtons())
        if (button->property("selected").toBool())
            names << button->objectName();
    return names;
}

// The plain page inside the frame that names the module.
QWidget *plainPageIn(QWidget *scaffold, const QString &screenClass)
{
    for (QWidget *w : scaffold->findChildren<QWidget *>())
        if (w != scaffold && w->property("screenClass").toString() == screenClass)
            return w;
    return nullptr;
}
} // namespace

class TestPendingModules : public QObject {
    Q_OBJECT
    std::unique_ptr<AppFixture> m_fixture;

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        SalesModel::session().resetSalesViewModel();
        SalesModel::session().currentSalesTabIndex = 0;
        SalesModel::session().smallSalesEnabled = false;
        SessionContext::currentMigrationStatus = QStringLiteral("completed");
        for (const char *key : {"sales", "delivery", "inventory", "purchase", "customer", "sku", "performance", "report",
                                "accounting", "setup", "promotions"})
            StoreDetails::uiComponentRoleControl.insert(QString::fromLatin1(key), QJsonValue(1));
        m_fixture->pushPage();
    }
    void cleanup() { m_fixture.reset(); }

    void switchToUnbuiltModule_data()
    {
        QTest::addColumn<QString>("module");
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("frameName");
        QTest::addColumn<QStringList>("selected");
        QTest::newRow("Sell") << "Sell" << "SalesView" << "Sell" << QStringList{"Sell"};
        QTest::newRow("Delivery") << "Delivery" << "ManageDeliveriesScreen" << "Delivery" << QStringList{"Delivery"};
        QTest::newRow("Inventory") << "Inventory" << "InventoryHomeView" << "Inventory" << QStringList{"Inventory"};
        QTest::newRow("Purchase") << "Purchase" << "PurchaseHomeView" << "Purchase" << QStringList{"Purchase"};
        QTest::newRow("Customer") << "Customer" << "ViewCustomer" << "Chat" << QStringList{"Customer"};
        QTest::newRow("Sku") << "Sku" << "ManageSKU" << "Sku" << QStringList{"Sku"};
        QTest::newRow("Performance") << "Performance" << "DataTableGrid" << "Performance" << QStringList{"Performance"};
        QTest::newRow("Reports") << "Reports" << "ReportsHomeScreen" << "reports" << QStringList{"Reports"};
        QTest::newRow("Accounting") << "Accounting" << "ManageAccountsScreen" << "Accounting"
                                    << QStringList{"Accounting"};
        // The administration screen's menu name "setup" is no alias of the Setup entry.
        QTest::newRow("Setup") << "Setup" << "AdminDetailedScreen" << "setup" << QStringList();
        QTest::newRow("Promotions") << "Promotions" << "PromotionsHomeScreen" << "Promotions"
                                    << QStringList{"Promotions"};
    }
    void switchToUnbuiltModule()
    {
        QFETCH(QString, module);
        QFETCH(QString, route);
        QFETCH(QString, frameName);
        QFETCH(QStringList, selected);
        if (ScreenFactory::isRegistered(route))
            QSKIP("the module's own screen is in this build");
        ViewsTransitionController::switchScreen(module, m_fixture->navigator()->currentPage());
        QWidget *page = m_fixture->navigator()->currentPage();
        auto *scaffold = qobject_cast<PageScaffoldBase *>(page);
        QVERIFY(scaffold);
        QCOMPARE(Navigator::routeName(page), route);
        QCOMPARE(scaffold->screenName(), frameName);
        QCOMPARE(scaffold->topBar()->screenName(), frameName);
        QCOMPARE(selectedIcons(scaffold->sideIcons()), selected);
        QWidget *plain = plainPageIn(page, route);
        QVERIFY(plain);
        // It names the module as its side icon does, not the screen's class.
        const CircleIconButton *icon = scaffold->sideIcons()->iconButton(module);
        QVERIFY(icon);
        const auto *label = plain->findChild<QLabel *>();
        QVERIFY(label);
        QCOMPARE(label->text().section(QLatin1Char('\n'), 0, 0), icon->toolTip());
        QVERIFY2(!label->text().contains(route), qPrintable(label->text()));
        QCOMPARE(m_fixture->navigator()->depth(), 1);
        if (module == QLatin1String("Promotions")) {
            auto *promotions = qobject_cast<CommonStructureViewNew *>(page);
            QVERIFY(promotions);
            QCOMPARE(promotions->headingLabel()->text(), QStringLiteral("Manage Promotions"));
        } else {
            QVERIFY(qobject_cast<CommonStructureView *>(page));
        }
    }

    // The last reports tab reopens its own pending page under the same menu name.
    void reportsViewingScreen()
    {
        if (ScreenFactory::isRegistered(QStringLiteral("ReportsViewingScreen")))
            QSKIP("the module's own screen is in this build");
        AppContext::reportsSelectedTabIndex = 1;
        ViewsTransitionController::switchScreen(QStringLiteral("Reports"), nullptr);
        auto *scaffold = qobject_cast<CommonStructureView *>(m_fixture->navigator()->currentPage());
        QVERIFY(scaffold);
        QCOMPARE(Navigator::routeName(scaffold), QStringLiteral("ReportsViewingScreen"));
        QCOMPARE(selectedIcons(scaffold->sideIcons()), QStringList{"Reports"});
    }

    // From one pending module to the next by its side icon.
    void sideIconsMoveBetweenPendingModules()
    {
        if (ScreenFactory::isRegistered(QStringLiteral("SalesView"))
            || ScreenFactory::isRegistered(QStringLiteral("InventoryHomeView")))
            QSKIP("the modules' own screens are in this build");
        ViewsTransitionController::switchScreen(QStringLiteral("Sell"), nullptr);
        auto *sell = qobject_cast<CommonStructureView *>(m_fixture->navigator()->currentPage());
        QVERIFY(sell);
        QVERIFY(QTest::qWaitForWindowExposed(m_fixture->window()));
        QTest::mouseClick(sell->sideIcons()->iconButton(QStringLiteral("Inventory")), Qt::LeftButton);
        auto *inventory = qobject_cast<CommonStructureView *>(m_fixture->navigator()->currentPage());
        QVERIFY(inventory);
        QVERIFY(inventory != sell);
        QCOMPARE(Navigator::routeName(inventory), QStringLiteral("InventoryHomeView"));
        QCOMPARE(selectedIcons(inventory->sideIcons()), QStringList{"Inventory"});
        QCOMPARE(m_fixture->navigator()->depth(), 1);
    }

    // A search typed into a pending module's bar opens the (pending) search page
    // inside the frame of that module, and its back button leads back.
    void searchPageKeepsTheFrameAndGoesBack()
    {
        if (ScreenFactory::isRegistered(QStringLiteral("GlobalSearchViewWrapper"))
            || ScreenFactory::isRegistered(QStringLiteral("InventoryHomeView")))
            QSKIP("the screens are in this build");
        ViewsTransitionController::switchScreen(QStringLiteral("Inventory"), nullptr);
        auto *inventory = qobject_cast<CommonStructureView *>(m_fixture->navigator()->currentPage());
        QVERIFY(inventory);
        QVERIFY(QTest::qWaitForWindowExposed(m_fixture->window()));
        QTest::keyClicks(inventory->topBar()->searchField(), QStringLiteral("para"));
        QTest::keyClick(inventory->topBar()->searchField(), Qt::Key_Return);
        QTRY_COMPARE(m_fixture->navigator()->depth(), 2);
        auto *search = qobject_cast<CommonStructureView *>(m_fixture->navigator()->currentPage());
        QVERIFY(search);
        QCOMPARE(Navigator::routeName(search), QStringLiteral("GlobalSearchViewWrapper"));
        QCOMPARE(search->topBar()->screenName(), QStringLiteral("Inventory"));
        QCOMPARE(selectedIcons(search->sideIcons()), QStringList{"Inventory"});
        QTest::mouseClick(search->topBar()->backButton(), Qt::LeftButton);
        QTRY_COMPARE(m_fixture->navigator()->depth(), 1);
        QCOMPARE(m_fixture->navigator()->currentPage(), inventory);
    }

    // Start-up and migration steps have no frame: they keep the plain page.
    void stepsWithoutFrameKeepThePlainPage_data()
    {
        QTest::addColumn<QString>("screenClass");
        QTest::newRow("quick onboarding") << "QuickOnboardingScreen";
        QTest::newRow("migration option") << "MigrationOptionScreen";
        QTest::newRow("unknown") << "NoSuchScreen";
    }
    void stepsWithoutFrameKeepThePlainPage()
    {
        QFETCH(QString, screenClass);
        if (ScreenFactory::isRegistered(screenClass))
            QSKIP("the screen is in this build");
        std::unique_ptr<QWidget> page(ScreenFactory::create(screenClass));
        QVERIFY(page);
        QVERIFY(!qobject_cast<PageScaffoldBase *>(page.get()));
        QCOMPARE(Navigator::routeName(page.get()), screenClass);
        QVERIFY(page->findChild<QLabel *>());
    }

    // A registered screen is never wrapped.
    void registeredScreensAreLeftAlone()
    {
        ScreenFactory::registerScreen(QStringLiteral("ManageSKU"), [](const QVariantList &) { return new QLabel; });
        std::unique_ptr<QWidget> page(ScreenFactory::create(QStringLiteral("ManageSKU")));
        QVERIFY(qobject_cast<QLabel *>(page.get()));
        QCOMPARE(Navigator::routeName(page.get()), QStringLiteral("ManageSKU"));
    }
};

QTEST_MAIN(TestPendingModules)
#include "test_pending_modules.moc"
