// The module column: who sees which icon, which one is current, what a click does.
#include "core/navigation/navigator.h"
#include "core/navigation/screen_factory.h"
#include "core/session/session_context.h"
#include "core/session/session_providers.h"
#include "core/session/store_details.h"
#include "root/app_states.h"
#include "support/app_fixture.h"
#include "widgets/frame/side_icons.h"
#include "widgets/styles.h"
#include "support/role_controls.h"

#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// The order matters as much as the names: the tests compare whole lists with QCOMPARE, so these
// entries must stand in the order in which iconButtons() returns the column's icons.
const QStringList kAllScreens{"Sell", "Delivery", "Inventory", "Purchase", "Customer", "Sku",
                              "Performance", "Reports", "Accounting", "Setup", "Promotions"};


// Names come from each button's objectName, in column order. An icon that is left out of
// iconButtons() is simply missing here, with no empty entry to mark its place.
QStringList shownScreens(const SideIcons &icons)
{
    QStringList names;
    for (const CircleIconButton *button : icons.iconButtons())
        names << button->objectName();
    return names;
}

// Reads the "selected" property by name. QObject::property() gives an invalid value for a name it
// does not know, and toBool() turns that into false, so renaming the property would show up as an
// empty list rather than as an error.
QStringList selectedScreens(const SideIcons &icons)
{
    QStringList names;
    for (const CircleIconButton *button : icons.iconButtons())
        if (button->property("selected").toBool())
            names << button->objectName();
    return names;
}

// A spot on the circle's face that the glyph never covers.
QRgb faceColour(QWidget *button)
{
    // Three rows below the top edge, at half the width. The OR forces the alpha byte to FF, so the
    // result can be compared directly with an opaque colour constant.
    return button->grab().toImage().pixel(button->width() / 2, 3) | 0xFF000000;
}

} // namespace

// Every test gets its own fixture, but the role map and the migration status are static and
// outlive it. A test therefore sets those first and then builds its column, or changes them later
// and notifies the matching provider.
class TestSideIcons : public QObject {
    Q_OBJECT
    std::unique_ptr<AppFixture> m_fixture;

    // A page holding the column, as the scaffold places it.
    SideIcons *showColumn(const QString &currentScreen, QLineEdit **field = nullptr)
    {
        // The page is the parent of both the column and the field, so the returned pointers last
        // only as long as the page does. A click that switches screens replaces that page.
        QWidget *page = m_fixture->pushPage(QStringLiteral("host"));
        auto *layout = new QHBoxLayout(page);
        auto *icons = new SideIcons(currentScreen, page);
        layout->addWidget(icons);
        auto *edit = new QLineEdit(page);
        layout->addWidget(edit);
        if (field)
            *field = edit;
        // A child added to a parent that is already visible does not appear at once, so the column
        // is shown explicitly instead of waiting for the layout to do it.
        icons->show();
        return icons;
    }

private Q_SLOTS:
    void init()
    {
        // The role map and status may still hold what the previous test left, so both are put back
        // here: every key allowed and migration completed. Tests that say nothing about roles rely
        // on this.
        m_fixture = std::make_unique<AppFixture>();
        allowOnlyRoles(kAllRoleKeys);
        SessionContext::currentMigrationStatus = QStringLiteral("completed");
    }
    // Runs after a failed test too. Dropping the fixture here means the old one is gone before
    // init() builds the next; the assignment there would otherwise construct the second while the
    // first was still alive.
    void cleanup() { m_fixture.reset(); }

    // Each row gives the allowed role keys, the migration status and the icons expected from the
    // two together. Accounting follows the status alone: it appears without its key once the
    // status is "completed", and stays away with its key while the status is anything else.
    void visibility_data()
    {
        QTest::addColumn<QStringList>("allowed");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QStringList>("shown");
        QStringList noAccounting = kAllRoleKeys;
        noAccounting.removeAll(QStringLiteral("accounting"));
        QStringList noSales = kAllRoleKeys;
        noSales.removeAll(QStringLiteral("sales"));
        QStringList withoutSell = kAllScreens;
        withoutSell.removeAll(QStringLiteral("Sell"));
        // The full list without its last three entries, Accounting, Setup and Promotions, which
        // stay hidden during migration even when their keys are allowed.
        const QStringList duringMigration{"Sell", "Delivery", "Inventory", "Purchase", "Customer", "Sku",
                                          "Performance", "Reports"};
        QTest::newRow("everything allowed") << kAllRoleKeys << "completed" << kAllScreens;
        QTest::newRow("no accounting key, completed") << noAccounting << "completed" << kAllScreens;
        QTest::newRow("migrating: all allowed") << kAllRoleKeys << "firstSkuMapping" << duringMigration;
        QTest::newRow("migrating: no accounting key") << noAccounting << "priceMapping" << duringMigration;
        QTest::newRow("empty status counts as migrating") << kAllRoleKeys << "" << duringMigration;
        QTest::newRow("no sales key") << noSales << "completed" << withoutSell;
        // Together with the next row this separates the two conditions: with no keys at all, the
        // completed status alone yields Accounting, and any other status yields an empty column.
        QTest::newRow("empty map: Accounting only") << QStringList() << "completed" << QStringList{"Accounting"};
        QTest::newRow("empty map while migrating") << QStringList() << "waitingScreen" << QStringList();
        QTest::newRow("setup and promotions only")
            << QStringList{"setup", "promotions"} << "completed" << QStringList{"Accounting", "Setup", "Promotions"};
    }
    void visibility()
    {
        QFETCH(QStringList, allowed);
        QFETCH(QString, status);
        QFETCH(QStringList, shown);
        allowOnlyRoles(allowed);
        SessionContext::currentMigrationStatus = status;
        // Built only after both globals are set, because nothing notifies the column afterwards.
        // It needs no window, as only the set of buttons is examined.
        SideIcons icons(QStringLiteral("Sell"));
        QCOMPARE(shownScreens(icons), shown);
    }

    // Only the number 1 allows: text and other numbers do not.
    void onlyTheNumberOneAllows()
    {
        // init() has allowed every key, so these inserts overwrite three of them. Purchase keeps
        // its allowed value and serves as the control: its icon must still be there, which shows
        // that the column was not emptied as a whole.
        StoreDetails::uiComponentRoleControl.insert(QStringLiteral("sales"), QJsonValue(QStringLiteral("1")));
        StoreDetails::uiComponentRoleControl.insert(QStringLiteral("delivery"), QJsonValue(2));
        StoreDetails::uiComponentRoleControl.insert(QStringLiteral("inventory"), QJsonValue(true));
        SideIcons icons(QStringLiteral("Sell"));
        const QStringList shown = shownScreens(icons);
        QVERIFY(!shown.contains(QStringLiteral("Sell")));
        QVERIFY(!shown.contains(QStringLiteral("Delivery")));
        QVERIFY(!shown.contains(QStringLiteral("Inventory")));
        QVERIFY(shown.contains(QStringLiteral("Purchase")));
    }

    // A hidden icon leaves no gap: the next one takes its place at the top.
    void hiddenIconTakesNoRoom()
    {
        SideIcons *all = showColumn(QStringLiteral("Inventory"));
        // Positions mean something only once the layout has run, so the window must be exposed
        // before they are measured.
        QVERIFY(QTest::qWaitForWindowExposed(m_fixture->window()));
        const QPoint firstTop = all->iconButtons().first()->mapTo(all, QPoint(0, 0));
        const QPoint secondTop = all->iconButton(QStringLiteral("Delivery"))->mapTo(all, QPoint(0, 0));
        QVERIFY(secondTop.y() > firstTop.y());

        QStringList noSales = kAllRoleKeys;
        noSales.removeAll(QStringLiteral("sales"));
        // Changing the map does not touch the column by itself; the notification on the next line
        // makes it rebuild. The buttons are looked up again afterwards rather than kept from
        // before.
        allowOnlyRoles(noSales);
        SharedStates::get<UIComponentEntitlementController>()->notifyListeners();
        QVERIFY(!all->iconButton(QStringLiteral("Sell")));
        // Lets the pending layout work run, so that Delivery has moved up before its position is
        // read.
        QCoreApplication::processEvents();
        QCOMPARE(all->iconButtons().first()->objectName(), QStringLiteral("Delivery"));
        QCOMPARE(all->iconButton(QStringLiteral("Delivery"))->mapTo(all, QPoint(0, 0)).y(), firstTop.y());
        // The column starts 16 below its top.
        QCOMPARE(firstTop.y(), SideIcons::kTopGap);
    }

    // The first column is the name handed to the constructor, the second the entry that should
    // light up. Matching is case-sensitive: "reports" selects Reports, while "Reports" selects
    // nothing. A name without a match leaves the whole column unselected instead of falling back
    // to some entry.
    void selection_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QStringList>("selected");
        QTest::newRow("Sell") << "Sell" << QStringList{"Sell"};
        QTest::newRow("customer screen is Chat") << "Chat" << QStringList{"Customer"};
        QTest::newRow("Customer: the alias replaces the name") << "Customer" << QStringList();
        QTest::newRow("reports") << "reports" << QStringList{"Reports"};
        QTest::newRow("Reports: alias only") << "Reports" << QStringList();
        QTest::newRow("registration and migration") << "loginSetup" << QStringList{"Setup"};
        QTest::newRow("adminSetup") << "adminSetup" << QStringList{"Setup"};
        // The administration screen's own name is no alias of the Setup entry.
        QTest::newRow("setup") << "setup" << QStringList();
        QTest::newRow("Custom Reports") << "Custom Reports" << QStringList();
        QTest::newRow("storeSetup") << "storeSetup" << QStringList();
        QTest::newRow("Promotions") << "Promotions" << QStringList{"Promotions"};
        QTest::newRow("empty") << "" << QStringList();
    }
    void selection()
    {
        QFETCH(QString, screen);
        QFETCH(QStringList, selected);
        SideIcons *icons = showColumn(screen);
        QVERIFY(QTest::qWaitForWindowExposed(m_fixture->window()));
        // This checks the property only. The loop below checks the painted pixel as well, so a
        // button whose flag is right but whose drawing does not follow it still fails.
        QCOMPARE(selectedScreens(*icons), selected);
        // The look follows: green face for the current one, pale green for the rest.
        for (CircleIconButton *button : icons->iconButtons()) {
            const bool isCurrent = selected.contains(button->objectName());
            QCOMPARE(faceColour(button), isCurrent ? AppColors::darkGreen : AppColors::paleGreen);
            QCOMPARE(button->toolTip(), button->objectName());
            QCOMPARE(button->width(), 2 * SideIcons::kCircleRadius);
        }
    }

    // Glyph sizes differ between the current icon and the others.
    void glyphSizes_data()
    {
        // For Sell, Inventory and Purchase the current glyph is 5 smaller than the other one, for
        // instance 19 against 24. Reports is 30 in both states, so the difference cannot be
        // applied to every entry alike.
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("size");
        QTest::newRow("Sell current") << "Sell" << "Sell" << 19;
        QTest::newRow("Sell other") << "Sku" << "Sell" << 24;
        QTest::newRow("Inventory current") << "Inventory" << "Inventory" << 22;
        QTest::newRow("Inventory other") << "Sell" << "Inventory" << 27;
        QTest::newRow("Purchase current") << "Purchase" << "Purchase" << 27;
        QTest::newRow("Purchase other") << "Sell" << "Purchase" << 32;
        // The screen has to be "Chat" here: "Customer" would not make the Customer entry current,
        // as selection_data() shows.
        QTest::newRow("Customer current") << "Chat" << "Customer" << 26;
        QTest::newRow("Reports either way") << "reports" << "Reports" << 30;
        QTest::newRow("Reports other") << "Sell" << "Reports" << 30;
        QTest::newRow("Accounting") << "Accounting" << "Accounting" << 25;
        QTest::newRow("Setup other") << "Sell" << "Setup" << 24;
    }
    void glyphSizes()
    {
        QFETCH(QString, screen);
        QFETCH(QString, entry);
        QFETCH(int, size);
        SideIcons icons(screen);
        CircleIconButton *button = icons.iconButton(entry);
        // iconButton() returns null for an icon that is not in the column; stopping here avoids
        // using that pointer on the next line.
        QVERIFY(button);
        QCOMPARE(button->iconSize(), QSize(size, size));
    }

    // The last row clicks the icon that is already current. It expects the same route to be opened
    // again, not the click to be ignored.
    void clickSwitchesScreen_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("click");
        QTest::addColumn<QString>("route");
        QTest::newRow("another module") << "Sell" << "Inventory" << "InventoryHomeView";
        QTest::newRow("customer") << "Sell" << "Customer" << "ViewCustomer";
        QTest::newRow("reports") << "Inventory" << "Reports" << "ReportsHomeScreen";
        QTest::newRow("the current one afresh") << "Inventory" << "Inventory" << "InventoryHomeView";
    }
    void clickSwitchesScreen()
    {
        QFETCH(QString, current);
        QFETCH(QString, click);
        QFETCH(QString, route);
        // Plain widgets are registered under the three route names, so a click can be followed
        // through the navigator without building the screens themselves.
        for (const char *name : {"InventoryHomeView", "ViewCustomer", "ReportsHomeScreen"})
            ScreenFactory::registerScreen(QString::fromLatin1(name), [](const QVariantList &) { return new QWidget; });
        SideIcons *icons = showColumn(current);
        // Kept for the comparison by pointer after the click. When the current module is clicked
        // the route name alone would prove little; a different page object shows that a new page
        // was made.
        QWidget *before = m_fixture->navigator()->currentPage();
        QVERIFY(QTest::qWaitForWindowExposed(m_fixture->window()));
        QTest::mouseClick(icons->iconButton(click), Qt::LeftButton);
        QWidget *after = m_fixture->navigator()->currentPage();
        QVERIFY(after != before);
        QCOMPARE(Navigator::routeName(after), route);
        // A depth of 1 means that the new page took the host page's place. From here on the column
        // may be gone along with that page and must not be used.
        QCOMPARE(m_fixture->navigator()->depth(), 1);
    }

    // Clicks never take the keyboard from the field the user is typing in.
    void gearTogglesSettingsAndNothingTakesFocus()
    {
        QLineEdit *field = nullptr;
        SideIcons *icons = showColumn(QStringLiteral("Sell"), &field);
        // A widget reports hasFocus() only while its window is active, so the window is activated
        // and waited for before the field's focus is checked.
        m_fixture->window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_fixture->window()));
        field->setFocus();
        QVERIFY(field->hasFocus());
        auto *settings = SharedStates::get<SettingProvider>();
        QVERIFY(!settings->showSettingsPage);
        QVERIFY(icons->settingsButton()->iconSize() == QSize(SideIcons::kGearSize, SideIcons::kGearSize));
        QTest::mouseClick(icons->settingsButton(), Qt::LeftButton);
        QVERIFY(settings->showSettingsPage);
        QVERIFY(field->hasFocus());
        QTest::mouseClick(icons->settingsButton(), Qt::LeftButton);
        QVERIFY(!settings->showSettingsPage);
        QVERIFY(field->hasFocus());
        // findChildren() searches the whole tree, including the scroll area, which in Qt accepts
        // focus by default and so has to be told not to. It does not return the column itself,
        // hence the separate check after the loop.
        for (QWidget *w : icons->findChildren<QWidget *>())
            QCOMPARE(w->focusPolicy(), Qt::NoFocus);
        QCOMPARE(icons->focusPolicy(), Qt::NoFocus);
        // Tab from the field never lands in the column.
        for (int i = 0; i < 4; ++i) {
            // The key goes to whichever widget has the focus at that moment, so the four presses
            // walk along the tab chain instead of starting from the field each time.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QVERIFY(!icons->isAncestorOf(QApplication::focusWidget()));
        }
    }

    // The role map arrives at sign-in: the column follows without being rebuilt by its host.
    void rebuildsWhenRolesOrSessionChange()
    {
        // Replaces the full map from init() before the column exists, so it starts with Accounting
        // alone, as it would before any roles have arrived.
        allowOnlyRoles({});
        SideIcons *icons = showColumn(QStringLiteral("Sell"));
        QCOMPARE(shownScreens(*icons), QStringList{"Accounting"});
        allowOnlyRoles({QStringLiteral("sales")});
        SharedStates::get<UIComponentEntitlementController>()->notifyListeners();
        // The extra parentheses keep the macro from taking the comma inside the braces as a
        // separator between its arguments.
        QCOMPARE(shownScreens(*icons), (QStringList{"Sell", "Accounting"}));
        // The second trigger is the session. With the status no longer "completed", Accounting
        // goes while Sell stays because of its role key, and Sell must still be marked as current
        // after the rebuild.
        SessionContext::currentMigrationStatus = QStringLiteral("firstSkuMapping");
        SharedStates::get<SessionProvider>()->notifyListeners();
        QCOMPARE(shownScreens(*icons), QStringList{"Sell"});
        QCOMPARE(selectedScreens(*icons), QStringList{"Sell"});
    }

    // A low window scrolls the column, far enough to lift the last icon above the gear.
    void lowWindowScrolls()
    {
        SideIcons *icons = showColumn(QStringLiteral("Sell"));
        m_fixture->window()->resize(1200, 1000);
        QVERIFY(QTest::qWaitForWindowExposed(m_fixture->window()));
        // At a height of 1000 all icons fit, so the scroll range must be 0. The new size reaches
        // the layout through events, which is why the value is polled.
        QTRY_COMPARE(icons->scrollArea()->verticalScrollBar()->maximum(), 0);

        m_fixture->window()->resize(1200, 400);
        QTRY_VERIFY(icons->scrollArea()->verticalScrollBar()->maximum() > 0);
        QScrollBar *bar = icons->scrollArea()->verticalScrollBar();
        bar->setValue(bar->maximum());
        QCoreApplication::processEvents();
        CircleIconButton *last = icons->iconButtons().last();
        // The bottom edge is mapped into the column's coordinates, because the button itself sits
        // inside the scrolled content and its own position would ignore the scrolling.
        const int lastBottom = last->mapTo(icons, QPoint(0, last->height())).y();
        QVERIFY2(lastBottom < icons->settingsButton()->geometry().top(),
                 qPrintable(QStringLiteral("%1 vs %2").arg(lastBottom).arg(icons->settingsButton()->geometry().top())));
        // The gear sits in the column's foot, 1% of the window above its end.
        QCOMPARE(icons->scrollArea()->geometry().top(), SideIcons::kTopGap);
        // The 4 is 1% of the height of 400 set above, so the two numbers must change together.
        QCOMPARE(icons->settingsButton()->geometry().bottom(), icons->scrollArea()->geometry().bottom() - 4);
    }
};

// The test class is declared in this source file, so its moc output has to be included here;
// without it the Q_OBJECT parts would be undefined.
QTEST_MAIN(TestSideIcons)
#include "test_side_icons.moc"
