/*
 * Drives the top bar through a navigator whose pages are small fakes holding real bars. The two
 * fake screens are registered while static data is initialised, and the search one records the
 * arguments it was built with. Before each test init() creates a new environment and resets the
 * recorded state. Tests then push a page, change shared session data and notify, or click and
 * type, and compare the bar, the navigator's depth, the shared search text and the log. Much of
 * the focus and page work finishes later in the event loop, so the order of waits and checks
 * matters.
 */
#include "core/controllers/top_bar_controller.h"
#include "core/controllers/top_bar_notifications.h"
#include "core/models/inventory_search.h"
#include "core/navigation/navigator.h"
#include "core/navigation/screen_factory.h"
#include "core/network/api_constants.h"
#include "core/session/session_context.h"
#include "core/session/signed_in_user_state.h"
#include "core/state/shared_states.h"
#include "core/views/flash_bar.h"
#include "shortcuts/services/global_search_focus_service.h"
#include "support/app_fixture.h"
#include "support/fake_platform_services.h"
#include "support/log_lines.h"
#include "support/open_dialog.h"
#include "support/scripted_server.h"
#include "support/top_bar_environment.h"
#include "widgets/frame/backend_status_indicator.h"
#include "widgets/frame/top_bar.h"
#include "widgets/frame/top_bar_notifications_dialog.h"
#include "widgets/responsive.h"
#include "widgets/store/store_dropdown.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

namespace {

// The expected log lines spell out both route names literally, so a rename here has to be made
// there too.
const QString kModule = QStringLiteral("FakeModuleScreen");
// The bar pushes its search page under this name by itself, so the fake must be registered under
// exactly the same one.
const QString kSearchPage = QStringLiteral("GlobalSearchViewWrapper");

// What the search pages were built with, and whether they carry a bar of their own.
QList<QVariantList> searchPagesBuilt;
// Read each time a search page is built, so a test has to change it before it starts a search.
bool searchPageHasBar = true;

// Returns a page without a parent; the bar and the line edit belong to it through its layout.
QWidget *pageWithBar(const QString &screenName)
{
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->addWidget(new TopBar(screenName, false));
    auto *content = new QLineEdit;
    // The Tab order test recognises this field by its object name once focus has left the bar.
    content->setObjectName(QStringLiteral("content"));
    column->addWidget(content);
    column->addStretch(1);
    return page;
}

// The variable exists so that its initialiser runs before main(), and with it the registration. It
// must stay below the constants and the list, since objects in one source file are initialised
// from top to bottom.
const bool registered = [] {
    ScreenFactory::registerScreen(kModule, [](const QVariantList &args) { return pageWithBar(args.value(0).toString()); });
    ScreenFactory::registerScreen(kSearchPage, [](const QVariantList &args) {
        // Arguments arrive as query, screen name and a map of flags, at indexes 0, 1 and 2.
        searchPagesBuilt << args;
        if (searchPageHasBar)
            return pageWithBar(args.value(1).toString());
        // Both returns must have type QWidget *, or the lambda's return type could not be deduced.
        return new QWidget;
    });
    return true;
}();

// Gives null for a null page and for a page without a bar. findChild looks through the descendants
// at any depth.
TopBar *barOf(QWidget *page)
{
    return page ? page->findChild<TopBar *>() : nullptr;
}

QString flashText()
{
    // value(0) yields an empty string when no flash is visible, so a test can compare against that
    // for "no warning".
    return visibleFlashTexts().value(0);
}

// One id fills all three fields, so stores with different ids differ in each of them.
EntityStore entityStore(const QString &id)
{
    EntityStore store;
    store.storeID = id;
    store.storeName = id;
    store.dropDownValue = id;
    return store;
}

// Tests write the notification counts first and call this afterwards, so that open bars pick up
// the new numbers.
void notifyController()
{
    SharedStates::get<TopBarController>()->notifyListeners();
}

} // namespace

// The top bar: badge, store switcher, search box, back button and the search page it opens.
class TestTopBar : public QObject {
    Q_OBJECT

    std::unique_ptr<TopBarEnvironment> m_env;

    // Usable just between init() and cleanup(), because m_env is null outside a running test.
    AppFixture *fixture() const { return m_env->fixture.get(); }
    Navigator *nav() const { return fixture()->navigator(); }

    // A module screen with its bar, pushed on the navigator and shown.
    TopBar *pushModule(const QString &screenName)
    {
        // The braces make a one-element argument list, whose first entry becomes the bar's screen
        // name.
        QWidget *page = nav()->pushNamed(kModule, {screenName});
        // Handles what showing the page has queued, so callers receive a bar that has been through
        // its first events.
        QCoreApplication::processEvents();
        return barOf(page);
    }

    void activate()
    {
        fixture()->window()->activateWindow();
        // QVERIFY returns from this helper alone. On failure the test is marked as failed, but the
        // calling function runs on.
        QVERIFY(QTest::qWaitForWindowActive(fixture()->window()));
    }

private Q_SLOTS:
    // Runs before each data row too, so no row sees the pages or stores of the one before.
    void init()
    {
        m_env = std::make_unique<TopBarEnvironment>();
        SharedStates::get<SignedInUserState>()->userData.entityStores.clear();
        searchPagesBuilt.clear();
        searchPageHasBar = true;
    }
    void cleanup() { m_env.reset(); }

    void badgeShowsTheSum_data()
    {
        QTest::addColumn<qint64>("in");
        QTest::addColumn<qint64>("by");
        QTest::addColumn<int>("draftCount");
        QTest::addColumn<QString>("badge"); // empty: no badge
        // The badge is the sum of the three counts: 2 + 1 + 3 gives 6. A sum of zero hides it.
        QTest::newRow("orders of both kinds and drafts") << qint64(2) << qint64(1) << 3 << QStringLiteral("6");
        QTest::newRow("nothing") << qint64(0) << qint64(0) << 0 << QString();
        QTest::newRow("drafts only") << qint64(0) << qint64(0) << 1 << QStringLiteral("1");
        QTest::newRow("overdue orders only") << qint64(0) << qint64(4) << 0 << QStringLiteral("4");
    }
    void badgeShowsTheSum()
    {
        QFETCH(qint64, in);
        QFETCH(qint64, by);
        QFETCH(int, draftCount);
        QFETCH(QString, badge);
        TopBar *bar = pushModule(QStringLiteral("Sell"));
        // Checked before the counts are written, so a badge seen later comes from the
        // notification.
        QVERIFY(bar->badge()->isHidden());
        TopBarNotifications::session().deliveryInCount = in;
        TopBarNotifications::session().deliveryByCount = by;
        TopBarNotifications::session().purchaseDrafts = numberedDrafts(draftCount);
        notifyController();
        QCOMPARE(bar->badge()->isHidden(), badge.isEmpty());
        // The text of a hidden badge is left unspecified, so it is compared just when one is
        // expected.
        if (!badge.isEmpty())
            QCOMPARE(bar->badge()->text(), badge);
    }

    void storeSwitcherShownForSeveralStoresAfterMigration_data()
    {
        QTest::addColumn<int>("stores");
        QTest::addColumn<QString>("migration");
        QTest::addColumn<bool>("shown");
        // The switcher needs both conditions: at least two stores and the status "completed". The
        // rows fail one of them at a time.
        QTest::newRow("one store") << 1 << QStringLiteral("completed") << false;
        QTest::newRow("no store") << 0 << QStringLiteral("completed") << false;
        QTest::newRow("two stores") << 2 << QStringLiteral("completed") << true;
        QTest::newRow("three stores") << 3 << QStringLiteral("completed") << true;
        QTest::newRow("two stores, migration pending") << 2 << QStringLiteral("pending") << false;
        QTest::newRow("two stores, no migration status") << 2 << QString() << false;
    }
    void storeSwitcherShownForSeveralStoresAfterMigration()
    {
        QFETCH(int, stores);
        QFETCH(QString, migration);
        QFETCH(bool, shown);
        // Set before the bar exists, while the stores come after it, so the change from hidden to
        // shown is caused by the user record.
        SessionContext::currentMigrationStatus = migration;
        TopBar *bar = pushModule(QStringLiteral("Sell"));
        QVERIFY(bar->storeDropdown()->isHidden());
        // The list arrives after sign-in: the bar follows the user record's notification.
        auto *user = SharedStates::get<SignedInUserState>();
        for (int i = 0; i < stores; ++i)
            user->userData.entityStores << entityStore(QStringLiteral("S%1").arg(i));
        user->notifyListeners();
        QCOMPARE(!bar->storeDropdown()->isHidden(), shown);
        // A shown switcher is the first stop of the bar's Tab group.
        activate();
        bar->backButton()->setFocus();
        QTRY_VERIFY(bar->backButton()->hasFocus());
        QTest::keyClick(bar->backButton(), Qt::Key_Backtab);
        // One step back from the back button lands on the switcher when it is shown. When it is
        // hidden, focus must end up elsewhere.
        QCOMPARE(QApplication::focusWidget() == bar->storeDropdown(), shown);
    }

    void rebuildKeepsTextAndFocusButOnInventory_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<bool>("kept");
        QTest::newRow("Sell") << QStringLiteral("Sell") << true;
        QTest::newRow("Purchase") << QStringLiteral("Purchase") << true;
        // Inventory is the exception: a rebuild empties its text, though the field still keeps the
        // focus.
        QTest::newRow("Inventory") << QStringLiteral("Inventory") << false;
    }
    void rebuildKeepsTextAndFocusButOnInventory()
    {
        QFETCH(QString, screen);
        QFETCH(bool, kept);
        activate();
        TopBar *bar = pushModule(screen);
        bar->searchField()->setFocus();
        QTest::keyClicks(bar->searchField(), QStringLiteral("parac"));
        QVERIFY(bar->searchField()->hasFocus());

        TopBarNotifications::session().deliveryInCount = 1;
        notifyController();
        // The new badge proves that the rebuild has happened, which gives the text and focus
        // checks after it their meaning.
        QCOMPARE(bar->badge()->text(), QStringLiteral("1"));
        QCOMPARE(bar->searchField()->text(), kept ? QStringLiteral("parac") : QString());
        QVERIFY(bar->searchField()->hasFocus());

        // Typing alone is no rebuild of the whole bar: the Inventory text stays while typed.
        QTest::keyClicks(bar->searchField(), QStringLiteral("x"));
        // The "x" is appended to what the rebuild left: "parac" becomes "paracx", and the emptied
        // Inventory field holds just "x".
        QCOMPARE(bar->searchField()->text(), kept ? QStringLiteral("paracx") : QStringLiteral("x"));
    }

    void fieldTakesTheFocusUnlessThePageHasIt()
    {
        activate();
        TopBar *bar = pushModule(QStringLiteral("Sell"));
        // The bar takes the focus some time after it is shown, hence a wait of up to two seconds.
        QVERIFY(QTest::qWaitFor([&] { return bar->searchField()->hasFocus(); }, 2000));

        // A page whose own field holds the focus keeps it.
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        auto *own = new QLineEdit(page);
        column->addWidget(own);
        auto *second = new TopBar(QStringLiteral("Purchase"), false);
        // Hidden while the page is pushed, so that the page's own field already has the focus when
        // the bar first appears.
        second->hide();
        column->addWidget(second);
        nav()->push(page);
        own->setFocus();
        second->show();
        // That something does not happen can't be polled for. The pause gives the bar time to grab
        // the focus if it were going to.
        QTest::qWait(50);
        QVERIFY(own->hasFocus());
    }

    void searchLookFollowsTheText()
    {
        TopBar *bar = pushModule(QStringLiteral("Sell"));
        QLineEdit *field = bar->searchField();
        QCOMPARE(field->placeholderText(), QStringLiteral("Search Brivana"));
        QVERIFY(bar->clearButton()->isHidden());
        QCOMPARE(field->palette().color(QPalette::Text), QColor(Qt::white));
        // The placeholder is white's fainter companion at 70 percent opacity. Alpha is stored as
        // an integer, so the comparison needs a tolerance.
        QVERIFY(qAbs(field->palette().color(QPalette::PlaceholderText).alphaF() - 0.7) < 0.01);

        QTest::keyClicks(field, QStringLiteral("dolo"));
        QVERIFY(!bar->clearButton()->isHidden());
        QCOMPARE(field->palette().color(QPalette::Text), QColor(Qt::black));

        // Clearing through the button must undo the whole typed look: text, button and colour.
        QTest::mouseClick(bar->clearButton(), Qt::LeftButton);
        QCOMPARE(field->text(), QString());
        QVERIFY(bar->clearButton()->isHidden());
        QCOMPARE(field->palette().color(QPalette::Text), QColor(Qt::white));
    }

    void clearOnInventoryResetsTheInventorySearch()
    {
        auto *inventory = SharedStates::get<InventorySearch>();
        TopBar *bar = pushModule(QStringLiteral("Inventory"));
        // Written directly so that the test does not depend on typing to fill the shared search.
        // The button then has to empty both the model and the field.
        inventory->searchText = QStringLiteral("azith");
        QTest::keyClicks(bar->searchField(), QStringLiteral("azith"));
        QTest::mouseClick(bar->clearButton(), Qt::LeftButton);
        QCOMPARE(inventory->searchText, QString());
        QCOMPARE(bar->searchField()->text(), QString());
    }

    void environmentLabel_data()
    {
        QTest::addColumn<QString>("environment");
        QTest::addColumn<QString>("shown");
        QTest::newRow("prod, as the map starts") << QStringLiteral("prod") << QString();
        QTest::newRow("test") << QStringLiteral("test") << QStringLiteral("TEST");
        // A missing entry counts as a test environment; "prod" is the one row here that leaves the
        // label without text.
        QTest::newRow("no environment value") << QString() << QStringLiteral("TEST");
    }
    void environmentLabel()
    {
        QFETCH(QString, environment);
        QFETCH(QString, shown);
        // Removes the key instead of storing an empty value. The header map is changed before the
        // bar is pushed, so the bar is built with the row's setting.
        if (environment.isEmpty())
            ApiConstants::prodDBHeaders().remove(QStringLiteral("environment"));
        else
            ApiConstants::prodDBHeaders().insert(QStringLiteral("environment"), environment);
        TopBar *bar = pushModule(QStringLiteral("Sell"));
        QCOMPARE(bar->environmentLabel()->text(), shown);
        QCOMPARE(bar->environmentLabel()->palette().color(QPalette::WindowText), QColor(0xF4, 0x43, 0x36));
    }

    void searchBoxWidensAndCentresWhileCollapsed()
    {
        TopBar *bar = pushModule(QStringLiteral("Sell"));
        // The box is sized from the window's width, not the bar's. At 1000 pixels it would be 420
        // wide, and 550 while the side panel is collapsed.
        const double W = fixture()->window()->width();
        QCOMPARE(bar->searchBox()->width(), qRound(0.42 * W));
        QCOMPARE(bar->searchBox()->height(), TopBar::kSearchBoxHeight);

        bar->setFocus();
        // The text has to survive the change of layout, so it is set before collapsing and
        // compared afterwards.
        bar->searchField()->setText(QStringLiteral("kept"));
        bar->setSidePanelCollapsed(true);
        QCoreApplication::processEvents();
        QCOMPARE(bar->searchBox()->width(), qRound(0.55 * W));
        // The middle of three areas weighted 1, 2, 1 is the middle of the bar.
        const QRect box(bar->searchBox()->mapTo(bar, QPoint(0, 0)), bar->searchBox()->size());
        // Allows 12 pixels either way from the bar's middle, and prints the actual centre on
        // failure.
        QVERIFY2(qAbs(box.center().x() - bar->width() / 2) <= 12, qPrintable(QString::number(box.center().x())));
        QCOMPARE(bar->searchField()->text(), QStringLiteral("kept"));

        bar->setSidePanelCollapsed(false);
        QCoreApplication::processEvents();
        QCOMPARE(bar->searchBox()->width(), qRound(0.42 * W));
    }

    void tabVisitsTheBarInOrder()
    {
        activate();
        TopBar *bar = pushModule(QStringLiteral("Sell"));
        // Typing brings out the clear button, which would not be a Tab stop while hidden.
        QTest::keyClicks(bar->searchField(), QStringLiteral("x"));
        bar->backButton()->setFocus();
        // The filter icon has no action and no Tab stop.
        const QList<QWidget *> order{bar->searchField(), bar->clearButton(), bar->searchButton(),
                                     bar->backendStatus(), bar->bellButton()};
        for (QWidget *expected : order) {
            // Each key goes to the widget that now has the focus, so one wrong stop throws off the
            // steps after it.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), expected);
        }
        // Then on to the page's own controls.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("content"));
    }

    void backButtonRules_data()
    {
        // "first" is the sole page on the stack. The others lie above a Sell page: the search
        // page, a module screen carrying the search flag, and a plain module screen.
        QTest::addColumn<QString>("host");      // "search", "marked", "over", "first"
        QTest::addColumn<QString>("screen");
        QTest::addColumn<bool>("popped");
        QTest::addColumn<bool>("textEmptied");
        QTest::addColumn<QString>("warning");
        QTest::newRow("search page") << QStringLiteral("search") << QStringLiteral("Sell") << true << true << QString();
        QTest::newRow("page opened from a search") << QStringLiteral("marked") << QStringLiteral("Sku") << true << true
                                                   << QString();
        QTest::newRow("page over another") << QStringLiteral("over") << QStringLiteral("Sell") << true << false
                                           << QString();
        QTest::newRow("inventory, first level") << QStringLiteral("first") << QStringLiteral("Inventory") << false
                                                << true << QString();
        // With nothing to go back to and no inventory search to reset, the click changes nothing
        // and shows a warning.
        QTest::newRow("other first level") << QStringLiteral("first") << QStringLiteral("Sell") << false << false
                                           << QStringLiteral("No previous activity found");
    }
    void backButtonRules()
    {
        QFETCH(QString, host);
        QFETCH(QString, screen);
        QFETCH(bool, popped);
        QFETCH(bool, textEmptied);
        QFETCH(QString, warning);
        auto *inventory = SharedStates::get<InventorySearch>();
        inventory->searchText = QStringLiteral("amox");

        QWidget *page = nullptr;
        if (host == QLatin1String("first")) {
            page = nav()->pushNamed(kModule, {screen});
        } else {
            nav()->pushNamed(kModule, {QStringLiteral("Sell")});
            if (host == QLatin1String("search"))
                page = nav()->pushNamed(kSearchPage, {QStringLiteral("q"), screen,
                                                      QVariantMap{{QStringLiteral("isGlobalSearch"), true}}});
            else if (host == QLatin1String("marked"))
                page = nav()->pushNamed(kModule, {screen, QVariantMap{{QStringLiteral("isGlobalSearch"), true}}});
            else
                page = nav()->pushNamed(kModule, {screen});
        }
        // Taken before the click: 1 for "first" and 2 for the other hosts, so a pop leaves 1.
        const int depth = nav()->depth();
        TopBar *bar = barOf(page);
        bar->searchField()->setText(QStringLiteral("amox"));

        QTest::mouseClick(bar->backButton(), Qt::LeftButton);
        QCOMPARE(nav()->depth(), popped ? depth - 1 : depth);
        if (!popped) {
            QCOMPARE(bar->searchField()->text(), textEmptied ? QString() : QStringLiteral("amox"));
            // On the first level, Inventory also resets the shared inventory search, while Sell
            // leaves "amox" in it.
            QCOMPARE(inventory->searchText, screen == QLatin1String("Inventory") ? QString() : QStringLiteral("amox"));
        } else {
            QVERIFY(Navigator::routeName(nav()->currentPage()) == kModule);
            // The popped page's bar is read before control returns to the event loop, so this
            // relies on the page not being deleted during the click itself.
            QCOMPARE(bar->searchField()->text(), textEmptied ? QString() : QStringLiteral("amox"));
            // Leaving a page keeps the shared inventory search, even where the bar's own text is
            // emptied.
            QCOMPARE(inventory->searchText, QStringLiteral("amox"));
        }
        QCOMPARE(flashText(), warning);
    }

    void searchPushesThePageAndItsCloseEmptiesTheBar()
    {
        activate();
        TopBar *bar = pushModule(QStringLiteral("Sell"));
        // The surrounding blanks show that the query is trimmed for the search page, while the
        // field keeps the text as typed.
        QTest::keyClicks(bar->searchField(), QStringLiteral("  crocin "));
        QTest::keyClick(bar->searchField(), Qt::Key_Return);

        QCOMPARE(nav()->depth(), 2);
        QWidget *search = nav()->currentPage();
        QCOMPARE(Navigator::routeName(search), kSearchPage);
        QCOMPARE(searchPagesBuilt.size(), 1);
        QCOMPARE(searchPagesBuilt.first().value(0).toString(), QStringLiteral("crocin"));
        QCOMPARE(searchPagesBuilt.first().value(1).toString(), QStringLiteral("Sell"));
        // The pushed route carries the same flag that backButtonRules() passes by hand, so the
        // back button can tell the page came from a search.
        QCOMPARE(Navigator::routeArguments(search).value(2).toMap(),
                 (QVariantMap{{QStringLiteral("isGlobalSearch"), true}}));
        // The query stays in the bar beneath while the search page is open.
        QCOMPARE(bar->searchField()->text(), QStringLiteral("  crocin "));
        QVERIFY(bar->isSearchOpen());
        QVERIFY(logContains(QStringLiteral("TOPBAR: Triggering global search for: crocin, currentState: false")));
        QVERIFY(logContains(QStringLiteral("TOPBAR: Current route name: FakeModuleScreen, isOnGlobalSearch: false")));
        QVERIFY(logContains(QStringLiteral("TOPBAR: Not on search page, pushing new search view")));

        // Its own bar's back button closes it; the bar beneath is emptied.
        QTest::mouseClick(barOf(search)->backButton(), Qt::LeftButton);
        // The bar beneath learns of the close through the event loop, so its state is polled
        // before the text is compared.
        QVERIFY(QTest::qWaitFor([&] { return !bar->isSearchOpen(); }, 2000));
        QCOMPARE(nav()->depth(), 1);
        QCOMPARE(bar->searchField()->text(), QString());
        QVERIFY(logContains(QStringLiteral("TOPBAR: Search navigation completed, resetting state")));
    }

    void searchButtonSearchesFromTheKeyboard()
    {
        activate();
        TopBar *bar = pushModule(QStringLiteral("Purchase"));
        bar->searchField()->setText(QStringLiteral("INV-4"));
        bar->searchButton()->setFocus();
        // Return on the focused button must act like a click, without the search field being
        // involved.
        QTest::keyClick(bar->searchButton(), Qt::Key_Return);
        QCOMPARE(nav()->depth(), 2);
        // value() returns defaults when no page was built, so a missing search fails the
        // comparison instead of reading past the list.
        QCOMPARE(searchPagesBuilt.value(0).value(0).toString(), QStringLiteral("INV-4"));
        QCOMPARE(searchPagesBuilt.value(0).value(1).toString(), QStringLiteral("Purchase"));
    }

    void searchFromTheSearchPageReplacesIt()
    {
        activate();
        TopBar *moduleBar = pushModule(QStringLiteral("Sell"));
        moduleBar->_triggerGlobalSearch(QStringLiteral("first"));
        // These become null when the page is destroyed, which lets the test check later that the
        // first search page is really gone.
        QPointer<QWidget> firstPage = nav()->currentPage();
        QPointer<TopBar> searchBar = barOf(firstPage);
        QCoreApplication::processEvents();

        searchBar->searchField()->setText(QStringLiteral("second"));
        QTest::mouseClick(searchBar->searchButton(), Qt::LeftButton);
        QVERIFY(logContains(QStringLiteral("TOPBAR: Current route name: GlobalSearchViewWrapper, isOnGlobalSearch: true")));
        QVERIFY(logContains(QStringLiteral("TOPBAR: Already on search page, replacing via pop+push")));
        // The old page is popped at once and the new one is pushed after a delay, so in between
        // just the module screen remains.
        QCOMPARE(nav()->depth(), 1);

        QVERIFY(QTest::qWaitFor([&] { return searchPagesBuilt.size() == 2; }, 2000));
        QVERIFY(logContains(QStringLiteral("TOPBAR: After pop+delay, pushing new search view")));
        // Replaced, not stacked: the module screen and one search page.
        QCOMPARE(nav()->depth(), 2);
        QVERIFY(!firstPage);
        QCOMPARE(searchPagesBuilt.last().value(0).toString(), QStringLiteral("second"));
        // "Sell" was handed to the first search page as its screen name, and the replacement
        // search has to pass it on.
        QCOMPARE(searchPagesBuilt.last().value(1).toString(), QStringLiteral("Sell"));
        QCOMPARE(Navigator::routeName(nav()->currentPage()), kSearchPage);
        // The first search page's close emptied the module bar.
        QCOMPARE(moduleBar->searchField()->text(), QString());
    }

    void replaceIsDroppedWhenTheStackChangedMeanwhile()
    {
        TopBar *moduleBar = pushModule(QStringLiteral("Sell"));
        moduleBar->_triggerGlobalSearch(QStringLiteral("first"));
        TopBar *searchBar = barOf(nav()->currentPage());
        // This pops the search page and starts the delay. The stack is then replaced during the
        // wait, so the pending push no longer fits and must be given up.
        searchBar->_triggerGlobalSearch(QStringLiteral("second"));
        // The user moves on before the wait is over.
        nav()->replaceAll(new QWidget);
        // Waits 100 ms longer than the delay, so a push that was still pending would have shown up
        // by now.
        QTest::qWait(TopBar::kSearchReplaceDelayMs + 100);
        QCOMPARE(searchPagesBuilt.size(), 1);
        QCOMPARE(nav()->depth(), 1);
        QVERIFY(!logContains(QStringLiteral("TOPBAR: After pop+delay, pushing new search view")));
    }

    void blankQueryOpensNothing()
    {
        activate();
        TopBar *bar = pushModule(QStringLiteral("Sell"));
        bar->searchField()->setFocus();
        // Three blanks are trimmed to nothing. Return and the search button are both tried, since
        // each starts a search.
        QTest::keyClicks(bar->searchField(), QStringLiteral("   "));
        QTest::keyClick(bar->searchField(), Qt::Key_Return);
        QTest::mouseClick(bar->searchButton(), Qt::LeftButton);
        QCOMPARE(nav()->depth(), 1);
        QVERIFY(searchPagesBuilt.isEmpty());
        // A blank query is ignored silently, without even a warning flash.
        QCOMPARE(flashText(), QString());
        QVERIFY(!logContains(QStringLiteral("TOPBAR: Triggering global search")));
        QVERIFY(!bar->isSearchOpen());
    }

    void barBeneathAnOpenSearchCannotKeepTheFocus()
    {
        // A bar outside the page stack stays visible while the search page is open.
        searchPageHasBar = false;
        // Lives on the stack and owns the bar, so both are gone before cleanup() resets the
        // environment.
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *bar = new TopBar(QStringLiteral("Sell"), false);
        column->addWidget(bar);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QVERIFY(QTest::qWaitFor([&] { return bar->searchField()->hasFocus(); }, 2000));

        // The search page opens in the fixture's navigator, apart from this window. Being built
        // without a bar, it does not take over the shortcut's registration.
        bar->_triggerGlobalSearch(QStringLiteral("cetirizine"));
        QVERIFY(bar->isSearchOpen());
        QVERIFY(!bar->searchField()->hasFocus());
        // The field may receive the focus for a moment and gives it up later, hence the wait for
        // its loss.
        bar->searchField()->setFocus();
        QVERIFY(QTest::qWaitFor([&] { return !bar->searchField()->hasFocus(); }, 2000));
        QVERIFY(logContains(QStringLiteral("TOPBAR: Preventing focus while global search is open")));

        // The focus shortcut still reaches it: this bar was created last.
        QCOMPARE(GlobalSearchFocusService::searchFocusNode(), bar->searchField());
        // Raises a temporary bypass, without which the bar would push the focus away again as it
        // did above.
        GlobalSearchFocusService::focusOnSearchBar();
        QVERIFY(QTest::qWaitFor([&] { return bar->searchField()->hasFocus(); }, 2000));
        QVERIFY(logContains(QStringLiteral("TOPBAR: Focus bypass active, allowing focus during F2")));
        QVERIFY(QTest::qWaitFor([] { return !GlobalSearchFocusService::focusBypassActive; }, 2000));
        // Gives the bar a little time after the bypass has ended, to show that the focus is kept
        // and not dropped as soon as the flag falls.
        QTest::qWait(20);
        QVERIFY(bar->searchField()->hasFocus());
    }

    void lastBarCreatedIsTheOneTheShortcutReaches()
    {
        TopBar *beneath = pushModule(QStringLiteral("Sell"));
        QVERIFY(logContains(QStringLiteral("TOPBAR: initState called - registering focus node immediately")));
        QVERIFY(logContains(QStringLiteral("TOPBAR: Focus node registered with GlobalSearchFocusService immediately")));
        QCOMPARE(GlobalSearchFocusService::searchFocusNode(), beneath->searchField());
        // A newly created bar takes over the registration from the one beneath it.
        TopBar *front = pushModule(QStringLiteral("Purchase"));
        QCOMPARE(GlobalSearchFocusService::searchFocusNode(), front->searchField());

        nav()->pop();
        QTest::qWait(0);
        // Deferred deletions are flushed explicitly, for any receiver, so the popped bar's
        // destructor has run before its log line and the registration are checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(logContains(QStringLiteral("TOPBAR: dispose() called")));
        // The bar beneath does not register itself again.
        QCOMPARE(GlobalSearchFocusService::searchFocusNode(), nullptr);
    }

    void bellOpensTheNotificationsDialog()
    {
        activate();
        // Set before the bar is pushed, so no notification is needed, and the dialog has to show
        // this same count.
        TopBarNotifications::session().deliveryInCount = 2;
        TopBar *bar = pushModule(QStringLiteral("Sell"));
        QCOMPARE(bar->bellButton()->cursor().shape(), Qt::PointingHandCursor);
        QTest::mouseClick(bar->bellButton(), Qt::LeftButton);
        auto *dialog = openDialog<TopBarNotificationsDialog>(fixture()->window());
        // Stops the test here if no dialog was found, as the next checks dereference the pointer.
        QVERIFY(dialog);
        QCOMPARE(dialog->orderLine()->text(), QStringLiteral("Filter Orders  2"));
        QTest::keyClick(dialog, Qt::Key_Escape);
        // Escape may close the dialog with a delay, so the test polls until no open one is found.
        QVERIFY(QTest::qWaitFor([&] { return !openDialog<TopBarNotificationsDialog>(fixture()->window()); }, 2000));
    }
};

QTEST_MAIN(TestTopBar)
#include "test_top_bar.moc"
