/*
 * Drives the store dropdown and the screen-switching dropdown with mouse and key events in shown
 * windows, and checks what they display and what a choice sets off. The store list comes from the
 * splash controller's user record and the current store from the session, so both must be set
 * before a TopBar is built. Choosing another store writes a log line and sends the navigator to
 * the splash route, where a registered label page records its arguments in splashRequests. These
 * sources outlive a single test, so init() puts them back each time.
 */
#include "core/logging/logger.h"
#include "core/navigation/navigator.h"
#include "core/navigation/screen_factory.h"
#include "root/app_states.h"
#include "core/session/session_context.h"
#include "startup/controllers/splash_screen_controller.h"
#include "widgets/dropdowns/screen_switching_dropdown.h"
#include "widgets/responsive.h"
#include "widgets/store/store_dropdown.h"

#include <QAbstractItemView>
#include <QLabel>
#include <QListWidget>
#include <QScreen>
#include <QVBoxLayout>
#include <QtTest>

namespace {
// The same text goes into storeName and dropDownValue, so these tests do not tell which of the two
// the dropdown displays.
EntityStore store(const QString &id, const QString &shown)
{
    EntityStore s;
    s.storeID = id;
    s.storeName = shown;
    s.dropDownValue = shown;
    return s;
}

// What the store switch asked the screen factory for.
QList<QVariantList> splashRequests;

// A navigator whose page carries the store dropdown, as the top bar does.
struct TopBar {
    Navigator navigator;
    // Handed over to the navigator by push(). After a switch to another store the page is
    // destroyed, and this pointer must no longer be followed.
    QWidget *page = new QWidget;
    StoreDropdown *dropdown = nullptr;

    TopBar()
    {
        // The width matches the 1000 given to Responsive::init(). The size also leaves plenty of
        // empty window beside the list for the test that clicks outside it.
        navigator.resize(1000, 800);
        auto *column = new QVBoxLayout(page);
        dropdown = new StoreDropdown;
        // The alignment keeps the dropdown at its own size in the top-left corner; without it the
        // layout could stretch it across the page.
        column->addWidget(dropdown, 0, Qt::AlignLeft | Qt::AlignTop);
        column->addStretch(1);
        navigator.push(page);
        navigator.show();
    }
};
} // namespace

// One AppStates serves the whole run, so a change to the controller in one test would reach the
// next if init() did not overwrite it.
class TestStoreDropdown : public QObject {
    Q_OBJECT
    AppStates m_states;

private Q_SLOTS:
    void initTestCase()
    {
        Responsive::init(1000.0);
        // Stands in for the start-up screen, which would run the whole start-up sequence.
        ScreenFactory::registerScreen(QStringLiteral("SplashScreenView"), [](const QVariantList &args) {
            // One entry for each page created, holding the route's arguments. The size of the list
            // therefore tells how often a switch happened, and an empty list that none did.
            splashRequests << args;
            auto *page = new QLabel(QStringLiteral("Switching store..."));
            page->setObjectName(QStringLiteral("splash"));
            return page;
        });
    }
    void init()
    {
        // The tests look at the last buffered line, so lines left by an earlier test must be gone.
        Logger::resetForTesting();
        splashRequests.clear();
        // S2 is the middle store on purpose for these checks: showing it cannot be confused with
        // falling back to the first entry.
        SessionContext::currentStoreID = QStringLiteral("S2");
        AppStates::get<SplashScreenController>()->userData.entityStores = {
            store(QStringLiteral("S1"), QStringLiteral("Main Road")), store(QStringLiteral("S2"), QStringLiteral("Lake View")),
            store(QStringLiteral("S3"), QStringLiteral("Apollo Nagar"))};
    }

    void showsTheSignedInStore()
    {
        TopBar bar;
        QCOMPARE(bar.dropdown->selectedStoreID(), QStringLiteral("S2"));
        QCOMPARE(bar.dropdown->shownText(), QStringLiteral("Lake View"));
        QCOMPARE(bar.dropdown->textLabel()->text(), QStringLiteral("Lake View"));
        QCOMPARE(bar.dropdown->textLabel()->palette().color(QPalette::WindowText), QColor(0xFFA67B5B));
        QVERIFY(bar.dropdown->textLabel()->font().bold());
    }

    void missingStoreShowsTheFirst()
    {
        // S9 matches none of S1 to S3, so the dropdown falls back to the first record, Main Road.
        SessionContext::currentStoreID = QStringLiteral("S9");
        TopBar bar;
        QCOMPARE(bar.dropdown->shownText(), QStringLiteral("Main Road"));
    }

    void menuListsEveryStoreUnderTheControl()
    {
        TopBar bar;
        QVERIFY(QTest::qWaitForWindowActive(&bar.navigator));
        QTest::mouseClick(bar.dropdown, Qt::LeftButton);
        QListWidget *list = bar.dropdown->list();
        QVERIFY(list);
        // The list exists right after the click but may not count as shown yet, so that state is
        // polled instead of checked once.
        QTRY_VERIFY(bar.dropdown->isListShown());
        QStringList texts, ids;
        for (int i = 0; i < list->count(); ++i) {
            texts << list->item(i)->text();
            // The row's text is for display only; the store ID travels in the item's UserRole
            // data.
            ids << list->item(i)->data(Qt::UserRole).toString();
            QCOMPARE(list->visualItemRect(list->item(i)).height(), StoreDropdown::kItemHeight);
            // Each name whole, with its margins.
            QVERIFY(list->visualItemRect(list->item(i)).width()
                    >= QFontMetrics(list->font()).horizontalAdvance(list->item(i)->text()) + 32);
        }
        QCOMPARE(texts, (QStringList{QStringLiteral("Main Road"), QStringLiteral("Lake View"), QStringLiteral("Apollo Nagar")}));
        QCOMPARE(ids, (QStringList{QStringLiteral("S1"), QStringLiteral("S2"), QStringLiteral("S3")}));
        // Under the control's bottom-left corner, inside the window itself.
        QCOMPARE(list->mapToGlobal(QPoint(0, 0)), bar.dropdown->mapToGlobal(QPoint(0, bar.dropdown->height())));
        // Sharing the window proves that the list is a child widget within it and not a popup with
        // a window of its own.
        QCOMPARE(list->window(), bar.dropdown->window());
        // Dismissing it without a choice changes nothing.
        QTest::keyClick(list, Qt::Key_Escape);
        // list() returns null once the list has closed, which may need a turn of the event loop.
        // The focus must then be back on the dropdown, so that the keyboard user can carry on from
        // there.
        QTRY_VERIFY(!bar.dropdown->list());
        QVERIFY(bar.dropdown->hasFocus());
        QCOMPARE(bar.dropdown->selectedStoreID(), QStringLiteral("S2"));
        QCOMPARE(bar.navigator.currentPage(), bar.page);
        QVERIFY(splashRequests.isEmpty());
        // Nor does a click beside it.
        QTest::mouseClick(bar.dropdown, Qt::LeftButton);
        QTRY_VERIFY(bar.dropdown->isListShown());
        // As the mouse does it: to the window, which hands it to what lies on top there.
        QTest::mouseClick(bar.dropdown->window()->windowHandle(), Qt::LeftButton, {}, QPoint(600, 600));
        // The point 600,600 lies inside the 1000 by 800 window but well away from the top-left
        // corner, where the dropdown and its list are.
        QTRY_VERIFY(!bar.dropdown->list());
        QCOMPARE(bar.navigator.currentPage(), bar.page);
        QVERIFY(splashRequests.isEmpty());
    }

    void choosingTheSignedInStoreStays()
    {
        TopBar bar;
        QVERIFY(QTest::qWaitForWindowActive(&bar.navigator));
        bar.dropdown->showCustomDropdown();
        QListWidget *list = bar.dropdown->list();
        QVERIFY(list);
        // Item rectangles are in viewport coordinates, so the click is sent to the viewport and
        // not to the list. Row 1 is S2, the store already in use.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
        // The choice is logged even though it changes nothing; the checks that follow show that
        // the switch itself is skipped.
        QVERIFY(Logger::bufferedLines().last().endsWith(QStringLiteral(" Selected Store ID: S2")));
        QCOMPARE(bar.navigator.currentPage(), bar.page);
        QCOMPARE(bar.navigator.depth(), 1);
        QVERIFY(splashRequests.isEmpty());
        QTRY_VERIFY(!bar.dropdown->list());
    }

    void choosingAnotherStoreRestartsThroughTheSplash()
    {
        TopBar bar;
        QVERIFY(QTest::qWaitForWindowActive(&bar.navigator));
        // A QPointer turns null when its widget is destroyed, which lets the last check see the
        // deletion without touching freed memory.
        QPointer<QWidget> oldPage = bar.page;
        bar.dropdown->showCustomDropdown();
        QListWidget *list = bar.dropdown->list();
        QVERIFY(list);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(2)).center());
        QVERIFY(Logger::bufferedLines().last().endsWith(QStringLiteral(" Selected Store ID: S3")));
        QCOMPARE(splashRequests.size(), 1);
        // The store ID is the third argument, after a false and an empty string. The order is part
        // of what the splash route expects to receive.
        QCOMPARE(splashRequests.first(), (QVariantList{false, QString(), QStringLiteral("S3")}));
        // The current page is replaced, not stacked.
        QCOMPARE(bar.navigator.depth(), 1);
        QCOMPARE(bar.navigator.currentPage()->objectName(), QStringLiteral("splash"));
        // The old page may be deleted only after control returns to the event loop, so this waits
        // for it.
        QTRY_VERIFY(!oldPage);
    }

    // From the keyboard alone: Tab reaches the switcher, Enter opens the list,
    // Down and Enter choose the next store.
    void keyboardOpensAndChooses()
    {
        TopBar bar;
        QVERIFY(QTest::qWaitForWindowActive(&bar.navigator));
        // StrongFocus accepts the focus both by Tab and by click; with ClickFocus the keyboard
        // could not reach the dropdown.
        QCOMPARE(bar.dropdown->focusPolicy(), Qt::StrongFocus);
        bar.dropdown->setFocus();
        QTRY_VERIFY(bar.dropdown->hasFocus());
        QTest::keyClick(bar.dropdown, Qt::Key_Return);
        QListWidget *list = bar.dropdown->list();
        QVERIFY(list);
        QTRY_VERIFY(bar.dropdown->isListShown());
        QVERIFY(list->hasFocus());
        // The list opens on row 0 although the current store S2 is in row 1. Two presses of Down
        // therefore go from 0 through 1 to 2, which is S3.
        QCOMPARE(list->currentRow(), 0);
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->currentRow(), 2);
        QTest::keyClick(list, Qt::Key_Return);
        QTRY_COMPARE(splashRequests.size(), 1);
        QCOMPARE(splashRequests.first(), (QVariantList{false, QString(), QStringLiteral("S3")}));
    }

    // The open list is part of the window's own picture, where the window is
    // drawn, not a window of its own that a screen may or may not show: read
    // back from the screen, the list's place holds its white rows and the
    // dark strokes of the store names.
    void theListIsDrawnInTheWindow()
    {
        TopBar bar;
        QVERIFY(QTest::qWaitForWindowActive(&bar.navigator));
        QWidget *window = bar.dropdown->window();
        // Reads the pixels back from the screen. QWidget::grab() would paint the widgets afresh
        // and so could not show what is really displayed.
        const auto shown = [window] { return window->screen()->grabWindow(window->winId()).toImage(); };
        bar.dropdown->setFocus();
        // Down opens the list as well, not only Enter or a click.
        QTest::keyClick(bar.dropdown, Qt::Key_Down);
        QListWidget *list = bar.dropdown->list();
        QVERIFY(list);
        QTRY_VERIFY(bar.dropdown->isListShown());
        // Being shown does not mean that the pixels have reached the screen, so painting gets a
        // moment before the picture is taken.
        QTest::qWait(50);
        const QImage picture = shown();
        const qreal dpr = picture.devicePixelRatio();
        for (int row = 0; row < list->count(); ++row) {
            const QRect item = list->visualItemRect(list->item(row));
            // The item's rectangle is relative to the viewport while the picture covers the whole
            // window, so its corner is mapped first.
            const QRect onWindow(list->viewport()->mapTo(window, item.topLeft()), item.size());
            int white = 0;
            int dark = 0;
            // Two pixels are skipped on every side to keep edges out of the count. QRect::bottom()
            // is inclusive: a row with top 100 and height 40 has bottom 139, so y runs from 102 to
            // 137.
            for (int y = onWindow.top() + 2; y < onWindow.bottom() - 1; ++y)
                for (int x = onWindow.left() + 2; x < onWindow.right() - 1; ++x) {
                    // The loop counts in logical pixels but the image is in device pixels; at a
                    // ratio of 2 the point 10,20 is read at 20,40.
                    const QColor c = picture.pixelColor(QPoint(x, y) * dpr);
                    white += c.lightness() > 240 ? 1 : 0;
                    dark += c.lightness() < 100 ? 1 : 0;
                }
            const QString where = QStringLiteral("row %1 at %2,%3: %4 white, %5 dark")
                                      .arg(row)
                                      .arg(onWindow.x())
                                      .arg(onWindow.y())
                                      .arg(white)
                                      .arg(dark);
            // The first row has the keys: its colour, not white.
            if (row > 0)
                QVERIFY2(white > onWindow.width() * onWindow.height() / 3, qPrintable(where));
            // Holds for the highlighted first row too: whatever its background, the name must
            // leave some dark pixels.
            QVERIFY2(dark > 10, qPrintable(where));
        }
    }

    // A letter or a modified Enter leaves the list closed.
    void otherKeysDoNotOpen()
    {
        TopBar bar;
        QVERIFY(QTest::qWaitForWindowActive(&bar.navigator));
        bar.dropdown->setFocus();
        QTRY_VERIFY(bar.dropdown->hasFocus());
        QTest::keyClick(bar.dropdown, Qt::Key_A);
        QTest::keyClick(bar.dropdown, Qt::Key_Return, Qt::ControlModifier);
        // No waiting is needed: a key that does open the list creates it before keyClick()
        // returns, as keyboardOpensAndChooses() relies on.
        QVERIFY(!bar.dropdown->list());
    }

    void followsTheUserRecord()
    {
        TopBar bar;
        auto *controller = AppStates::get<SplashScreenController>();
        controller->userData.entityStores = {store(QStringLiteral("S2"), QStringLiteral("Lake View Branch"))};
        // Assigning the record changes nothing on screen; the notification makes the existing
        // dropdown read it again and find the new name for S2.
        controller->notifyListeners();
        QCOMPARE(bar.dropdown->textLabel()->text(), QStringLiteral("Lake View Branch"));
    }

    // ---- screen switching ----

    void screenSwitchingAlwaysShowsTheHint()
    {
        QWidget window;
        window.resize(1000, 800);
        auto *column = new QVBoxLayout(&window);
        QStringList chosen;
        // Each pair holds the value passed to the callback and then the text shown. The two
        // numbers are height and width in that order, so 30, 150 becomes a box of QSize(150, 30).
        auto *dropdown = new ScreenSwitchingDropdown(
            QStringLiteral("Go To"),
            {{QStringLiteral("purchase_return"), QStringLiteral("Purchase Return")},
             {QStringLiteral("expiry_return"), QStringLiteral("Expiry Return")}},
            30, 150, [&](const QString &value) { chosen << value; });
        column->addWidget(dropdown);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        DropdownComboBox *combo = dropdown->dropdown()->comboBox();
        QCOMPARE(combo->shownText(), QStringLiteral("Go To"));
        // The hint is displayed but is not an entry, so the count stays at 2 and row 0 is the
        // first real choice.
        QCOMPARE(combo->count(), 2);
        QCOMPARE(combo->itemText(0), QStringLiteral("Purchase Return"));
        QCOMPARE(combo->itemText(1), QStringLiteral("Expiry Return"));
        QCOMPARE(dropdown->dropdown()->box()->size(), QSize(150, 30));
        QVERIFY(dropdown->dropdown()->options().isBoxed);
        QCOMPARE(dropdown->dropdown()->currentBorderColor(), QColor(0xFFA67B5B));

        combo->setFocus();
        combo->showPopup();
        QTRY_VERIFY(combo->view()->isVisible());
        // Row 1 is Expiry Return; Enter then has to deliver its value, expiry_return, and not the
        // text shown.
        combo->view()->setCurrentIndex(combo->view()->model()->index(1, 0));
        QTest::keyClick(combo->view(), Qt::Key_Return);
        QCOMPARE(chosen, QStringList{QStringLiteral("expiry_return")});
        // Nothing stays chosen.
        QTRY_COMPARE(combo->shownText(), QStringLiteral("Go To"));
    }
};

QTEST_MAIN(TestStoreDropdown)
#include "test_store_dropdown.moc"
