// The inventory home's "+" menu offscreen: its icon follows the role control
// "inventory_plus_icon", the icon opens and closes the menu, each entry opens its
// screen by name (a screen not built yet in its frame, as the root's table of
// pending pages gives it) and its back arrow returns to the home with nothing
// loaded again, and the menu is opened and walked by keys.
#include "core/navigation/navigator.h"
#include "core/network/api_constants.h"
#include "core/session/store_details.h"
#include "inventory/home/views/inventory_home_view.h"
#include "inventory/home/views/inventory_plus_options_menu.h"
#include "support/app_fixture.h"
#include "support/log_lines.h"
#include "support/scripted_server.h"
#include "widgets/frame/common_structure_view.h"
#include "widgets/frame/top_bar.h"

#include <QAbstractButton>
#include <QJsonValue>
#include <QPointer>
#include <QToolButton>
#include <QtTest>
#include <memory>

using namespace InventoryHome;

namespace {

const QStringList kHomeLoads{"/getTotalInventoryDetails/", "/getExpiredInventory/", "/getSlowMovingInventory/",
                             "/getInventoryByExpiry/"};

} // namespace

class TestInventoryPlusMenu : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_fixture;
    std::unique_ptr<ScriptedServer> m_server;

    InventoryHomeView *openHome()
    {
        auto *view = new InventoryHomeView;
        m_fixture->navigator()->push(view);
        m_fixture->window()->resize(1300, 800);
        m_fixture->window()->show();
        [&] { QVERIFY(QTest::qWaitForWindowExposed(m_fixture->window())); }();
        return view;
    }
    int homeLoads() const
    {
        int n = 0;
        for (const QString &path : kHomeLoads)
            n += m_server->countFor(path);
        return n;
    }
    static QWidget *popup(InventoryHomeView *view) { return view->scaffold()->optionsPopup(); }
    static bool menuShown(InventoryHomeView *view)
    {
        return CommonStructureView::showOptionWidget && popup(view)->isVisible() && view->plusMenu()->isVisible();
    }
    QString currentRoute() const { return Navigator::routeName(m_fixture->navigator()->currentPage()); }

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        m_server = std::make_unique<ScriptedServer>();
        ApiConstants::setBaseUrl(m_server->baseUrl());
        for (const QString &path : kHomeLoads)
            m_server->hold(path);
        InventoryHomeView::setHooks({});
        StoreDetails::uiComponentRoleControl.insert("inventory_plus_icon", 1);
    }
    void cleanup()
    {
        m_fixture.reset();
        m_server.reset();
        StoreDetails::uiComponentRoleControl.remove("inventory_plus_icon");
    }

    void theIconFollowsTheRole_data()
    {
        QTest::addColumn<QJsonValue>("control");
        QTest::addColumn<bool>("shown");
        QTest::newRow("allowed") << QJsonValue(1) << true;
        QTest::newRow("0") << QJsonValue(0) << false;
        QTest::newRow("text 1") << QJsonValue("1") << false;
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << false;
    }
    void theIconFollowsTheRole()
    {
        QFETCH(QJsonValue, control);
        QFETCH(bool, shown);
        StoreDetails::uiComponentRoleControl.remove("inventory_plus_icon");
        if (!control.isUndefined())
            StoreDetails::uiComponentRoleControl.insert("inventory_plus_icon", control);
        const int logged = logCount(shown ? "showAddButton: true" : "showAddButton: false");
        InventoryHomeView *view = openHome();
        QCOMPARE(view->showAddButton(), shown);
        QCOMPARE(logCount(shown ? "showAddButton: true" : "showAddButton: false"), logged + 1);
        QAbstractButton *icon = view->scaffold()->optionsButton();
        QCOMPARE(icon != nullptr, shown);
        QCOMPARE(view->plusMenu() != nullptr, shown);
        if (icon)
            QVERIFY(icon->isVisible());
        // Without the icon no menu is reachable: no entry exists anywhere on the page.
        QCOMPARE(view->findChildren<PlusMenuEntry *>().size(), shown ? 2 : 0);
        QVERIFY(!popup(view)->isVisible());
    }

    void theMenuHoldsItsTwoEntries()
    {
        InventoryHomeView *view = openHome();
        const QList<PlusMenuEntry *> entries = view->plusMenu()->entries();
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries.at(0)->text(), "Add Inventory");
        QCOMPARE(entries.at(1)->text(), "Create Transfer Order");
        for (PlusMenuEntry *entry : entries)
            QCOMPARE(entry->cursor().shape(), Qt::PointingHandCursor);
        // Closed when the home opens, even when another page left the flag set.
        QVERIFY(!CommonStructureView::showOptionWidget);
        QVERIFY(!popup(view)->isVisible());
        // Its box is 14% of the window wide and 9% of it tall.
        QTest::mouseClick(view->scaffold()->optionsButton(), Qt::LeftButton);
        QVERIFY(menuShown(view));
        const QSize window = m_fixture->window()->size();
        QVERIFY2(qAbs(popup(view)->width() - window.width() * 0.14) <= 2, qPrintable(QString::number(popup(view)->width())));
        QVERIFY2(qAbs(popup(view)->height() - window.height() * 0.09) <= 2, qPrintable(QString::number(popup(view)->height())));
        // A long label keeps to two lines.
        const QStringList lines = entries.at(1)->shownLines();
        QVERIFY(!lines.isEmpty() && lines.size() <= 2);
    }

    void theIconOpensAndClosesTheMenu()
    {
        CommonStructureView::setShowOptionWidget(true);
        InventoryHomeView *view = openHome();
        QVERIFY(!popup(view)->isVisible());
        QAbstractButton *icon = view->scaffold()->optionsButton();
        QTest::mouseClick(icon, Qt::LeftButton);
        QVERIFY(menuShown(view));
        // Opened by a click too, the menu has the keys: Enter opens its first entry.
        QTRY_VERIFY(view->plusMenu()->addInventoryEntry()->hasFocus());
        QTest::mouseClick(icon, Qt::LeftButton);
        QVERIFY(!CommonStructureView::showOptionWidget);
        QVERIFY(!popup(view)->isVisible());
        QTest::mouseClick(icon, Qt::LeftButton);
        QVERIFY(menuShown(view));
    }

    void eachEntryOpensItsScreen_data()
    {
        QTest::addColumn<int>("entry");
        QTest::addColumn<QString>("screen");
        QTest::newRow("Add Inventory") << 0 << "AddInventoryView";
        QTest::newRow("Create Transfer Order") << 1 << "CreateTransferInventoryScreen";
    }
    void eachEntryOpensItsScreen()
    {
        QFETCH(int, entry);
        QFETCH(QString, screen);
        const QPointer<InventoryHomeView> view = openHome();
        const int depth = m_fixture->navigator()->depth();
        // The home's own load after its first frame.
        QTRY_COMPARE(homeLoads(), kHomeLoads.size());
        const int loads = homeLoads();
        QTest::mouseClick(view->scaffold()->optionsButton(), Qt::LeftButton);
        QTest::mouseClick(view->plusMenu()->entries().at(entry), Qt::LeftButton);
        QCOMPARE(m_fixture->navigator()->depth(), depth + 1);
        QCOMPARE(currentRoute(), screen);
        // The next page shows no options box of the home's.
        QVERIFY(!CommonStructureView::showOptionWidget);
        // The page stands in its frame, whose back arrow leads back to the home: nothing of the
        // home is loaded again, the menu is closed.
        QWidget *page = m_fixture->navigator()->currentPage();
        TopBar *bar = page->findChild<TopBar *>();
        QVERIFY2(bar, qPrintable(screen));
        QTRY_VERIFY(bar->backButton()->isVisible());
        QTest::mouseClick(bar->backButton(), Qt::LeftButton);
        QTRY_COMPARE(m_fixture->navigator()->currentPage(), view.data());
        QTest::qWait(50);
        QCOMPARE(homeLoads(), loads);
        QVERIFY(view);
        QVERIFY(!popup(view)->isVisible());
    }

    void theMenuIsWalkedByKeys()
    {
        InventoryHomeView *view = openHome();
        QAbstractButton *icon = view->scaffold()->optionsButton();
        QVERIFY(icon->focusPolicy() & Qt::TabFocus);
        icon->setFocus(Qt::TabFocusReason);
        QVERIFY(icon->hasFocus());
        QTest::keyClick(icon, Qt::Key_Return);
        QVERIFY(menuShown(view));
        PlusMenuEntry *add = view->plusMenu()->addInventoryEntry();
        PlusMenuEntry *transfer = view->plusMenu()->createTransferEntry();
        QTRY_VERIFY(add->hasFocus());
        QTest::keyClick(add, Qt::Key_Down);
        QVERIFY(transfer->hasFocus());
        QTest::keyClick(transfer, Qt::Key_Down);
        QVERIFY(add->hasFocus());
        QTest::keyClick(add, Qt::Key_Up);
        QVERIFY(transfer->hasFocus());
        // Esc closes the menu and gives the keys back to the icon.
        QTest::keyClick(transfer, Qt::Key_Escape);
        QVERIFY(!CommonStructureView::showOptionWidget);
        QVERIFY(!popup(view)->isVisible());
        QVERIFY(icon->hasFocus());
        QCOMPARE(m_fixture->navigator()->currentPage(), view);

        // Space on the icon opens it too, and Enter on an entry opens its screen.
        QTest::keyClick(icon, Qt::Key_Space);
        QVERIFY(menuShown(view));
        QTRY_VERIFY(add->hasFocus());
        QTest::keyClick(add, Qt::Key_Down);
        QTest::keyClick(transfer, Qt::Key_Return);
        QCOMPARE(currentRoute(), "CreateTransferInventoryScreen");
    }

    void spaceOnAnEntryOpensItsScreen()
    {
        InventoryHomeView *view = openHome();
        QAbstractButton *icon = view->scaffold()->optionsButton();
        icon->setFocus(Qt::TabFocusReason);
        QTest::keyClick(icon, Qt::Key_Return);
        QTRY_VERIFY(view->plusMenu()->addInventoryEntry()->hasFocus());
        QTest::keyClick(view->plusMenu()->addInventoryEntry(), Qt::Key_Space);
        QCOMPARE(currentRoute(), "AddInventoryView");
    }
};

QTEST_MAIN(TestInventoryPlusMenu)
#include "test_inventory_plus_menu.moc"
