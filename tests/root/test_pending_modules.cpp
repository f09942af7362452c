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
#include <QLineEdit>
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

// A module of the side icons whose screen is not in this build yet.
struct PendingModule {
    const char *module;    // the screen switch's name
    const char *route;     // the screen it builds
    const char *frameName; // the frame's menu name
    QStringList selected;  // the side icons it selects
};

const QList<PendingModule> &pendingModules()
{
    // The administration screen's menu name "setup" is no alias of the Setup entry.
    static const QList<PendingModule> modules{
        {"Delivery", "ManageDeliveriesScreen", "Delivery", {"Delivery"}},
        {"Customer", "ViewCustomer", "Chat", {"Customer"}},
        {"Performance", "DataTableGrid", "Performance", {"Performance"}},
        {"Reports", "ReportsHomeScreen", "reports", {"Reports"}},
        {"Accounting", "ManageAccountsScreen", "Accounting", {"Accounting"}},
        {"Setup", "AdminDetailedScreen", "setup", {}},
        {"Promotions", "PromotionsHomeScreen", "Promotions", {"Promotions"}},
    };
    return modules;
}

// A screen that comes into the build leaves the pending pages: its entry in
// root/app_wiring.cpp and its row here go with it, never skipped in silence.
QString builtNow(const QString &route)
{
    return route + QStringLiteral(" is in this build now: take it out of the pending pages of root/app_wiring.cpp "
                                  "and out of this test");
}

// The modules of the table whose screens are still pending, in side icon order,
// framed by the plain scaffold (Promotions has a frame of its own).
QStringList pendingFramedModules()
{
    QStringList names;
    for (const PendingModule &m : pendingModules())
        if (!ScreenFactory::isRegistered(QString::fromLatin1(m.route)) && qstrcmp(m.module, "Promotions") != 0
            && qstrcmp(m.module, "Setup") != 0)
            names << QString::fromLatin1(m.module);
    return names;
}

QString routeOf(const QString &module)
{
    for (const PendingModule &m : pendingModules())
        if (module == QLatin1String(m.module))
            return QString::fromLatin1(m.route);
    return {};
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
        for (const PendingModule &m : pendingModules())
            QTest::newRow(m.module) << QString::fromLatin1(m.module) << QString::fromLatin1(m.route)
                                    << QString::fromLatin1(m.frameName) << m.selected;
    }
    void switchToUnbuiltModule()
    {
        QFETCH(QString, module);
        QFETCH(QString, route);
        QFETCH(QString, frameName);
        QFETCH(QStringList, selected);
        QVERIFY2(!ScreenFactory::isRegistered(route), qPrintable(builtNow(route)));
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
        QVERIFY2(!ScreenFactory::isRegistered(QStringLiteral("ReportsViewingScreen")),
                 qPrintable(builtNow(QStringLiteral("ReportsViewingScreen"))));
        AppContext::reportsSelectedTabIndex = 1;
        ViewsTransitionController::switchScreen(QStringLiteral("Reports"), nullptr);
        auto *scaffold = qobject_cast<CommonStructureView *>(m_fixture->navigator()->currentPage());
        QVERIFY(scaffold);
        QCOMPARE(Navigator::routeName(scaffold), QStringLiteral("ReportsViewingScreen"));
        QCOMPARE(selectedIcons(scaffold->sideIcons()), QStringList{"Reports"});
    }

    // From one pending module to the next by its side icon: the first two of
    // the modules still pending, whichever they are in this build.
    void sideIconsMoveBetweenPendingModules()
    {
        const QStringList pending = pendingFramedModules();
        QVERIFY2(pending.size() >= 2, "fewer than two modules are pending: the frame of pending pages has had its day");
        const QString from = pending.at(0);
        const QString to = pending.at(1);
        ViewsTransitionController::switchScreen(from, nullptr);
        auto *first = qobject_cast<CommonStructureView *>(m_fixture->navigator()->currentPage());
        QVERIFY(first);
        QCOMPARE(Navigator::routeName(first), routeOf(from));
        QVERIFY(QTest::qWaitForWindowExposed(m_fixture->window()));
        QTest::mouseClick(first->sideIcons()->iconButton(to), Qt::LeftButton);
        auto *next = qobject_cast<CommonStructureView *>(m_fixture->navigator()->currentPage());
        QVERIFY(next);
        QVERIFY(next != first);
        QCOMPARE(Navigator::routeName(next), routeOf(to));
        QCOMPARE(selectedIcons(next->sideIcons()), QStringList{to});
        QCOMPARE(m_fixture->navigator()->depth(), 1);
    }

    // A search typed into a pending module's bar opens the (pending) search page
    // inside the frame of that module, and its back button leads back.
    void searchPageKeepsTheFrameAndGoesBack()
    {
        QVERIFY2(!ScreenFactory::isRegistered(QStringLiteral("GlobalSearchViewWrapper")),
                 qPrintable(builtNow(QStringLiteral("GlobalSearchViewWrapper"))));
        const QStringList pending = pendingFramedModules();
        QVERIFY2(!pending.isEmpty(), "no module is pending: the frame of pending pages has had its day");
        const QString module = pending.first();
        ViewsTransitionController::switchScreen(module, nullptr);
        auto *page = qobject_cast<CommonStructureView *>(m_fixture->navigator()->currentPage());
        QVERIFY(page);
        QVERIFY(QTest::qWaitForWindowExposed(m_fixture->window()));
        const QString frameName = page->topBar()->screenName();
        QTest::keyClicks(page->topBar()->searchField(), QStringLiteral("para"));
        QTest::keyClick(page->topBar()->searchField(), Qt::Key_Return);
        QTRY_COMPARE(m_fixture->navigator()->depth(), 2);
        auto *search = qobject_cast<CommonStructureView *>(m_fixture->navigator()->currentPage());
        QVERIFY(search);
        QCOMPARE(Navigator::routeName(search), QStringLiteral("GlobalSearchViewWrapper"));
        QCOMPARE(search->topBar()->screenName(), frameName);
        QCOMPARE(selectedIcons(search->sideIcons()), QStringList{module});
        QTest::mouseClick(search->topBar()->backButton(), Qt::LeftButton);
        QTRY_COMPARE(m_fixture->navigator()->depth(), 1);
        QCOMPARE(m_fixture->navigator()->currentPage(), page);
    }

    // Start-up and migration steps have no frame: they keep the plain page.
    void stepsWithoutFrameKeepThePlainPage_data()
    {
        QTest::addColumn<QString>("screenClass");
        QTest::newRow("migration option") << "MigrationOptionScreen";
        QTest::newRow("migration waiting") << "MigrationHeadWaitingScreen";
        QTest::newRow("unknown") << "NoSuchScreen";
    }
    void stepsWithoutFrameKeepThePlainPage()
    {
        QFETCH(QString, screenClass);
        QVERIFY2(!ScreenFactory::isRegistered(screenClass), qPrintable(builtNow(screenClass)));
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
