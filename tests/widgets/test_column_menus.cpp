/*
 * Drives a column header and its drop-down menu with mouse and key events and checks what reaches
 * the caller. HeaderFixture builds a window with one ColumnHeaderOptions whose callbacks append to
 * calls, so the tests can compare both which callbacks ran and in what order. A typical test opens
 * the menu with open, acts on the ColumnOptionsModal it returns and waits for menuLayer to become
 * null once the menu closes. The sort state and the applied filter live in the header and outlast
 * a menu, while unapplied ticks and search text belong to one opening. The free helpers read and
 * click the filter list by shown row.
 */
#include "widgets/dropdowns/dropdown_layer.h"
#include "widgets/menus/column_header_options.h"
#include "widgets/menus/column_options_modal.h"
#include "widgets/menus/filter_values_model.h"
#include "widgets/responsive.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

namespace {
// A window with one header cell; every callback is recorded in order.
struct HeaderFixture {
    // Owns the header and the label below it through its layout, so the bare pointers last as long
    // as the fixture. The callbacks capture this and must not run after it is gone.
    QWidget window;
    QStringList calls;
    ColumnHeaderOptions *header = nullptr;
    QWidget *below = nullptr;

    // options has three cases: a list with values, an empty list, and nullopt for no filter at
    // all. withSearch = false leaves onSearch unset, whatever searchable says.
    explicit HeaderFixture(bool sortable = true, bool filterable = true, bool searchable = true,
                           std::optional<QStringList> options = QStringList{QStringLiteral("Paid"),
                                                                            QStringLiteral("Unpaid"),
                                                                            QStringLiteral("Partial")},
                           bool withSearch = true)
    {
        window.resize(1000, 800);
        auto *column = new QVBoxLayout(&window);
        ColumnHeaderParams p;
        p.label = new QLabel(QStringLiteral("Payment Status"));
        p.isSortable = sortable;
        p.isFilterable = filterable;
        p.isSearchable = searchable;
        p.onClearSort = [this] { calls << QStringLiteral("clear"); };
        p.onSortAscending = [this] { calls << QStringLiteral("asc"); };
        p.onSortDescending = [this] { calls << QStringLiteral("desc"); };
        p.filterOptions = options;
        p.onFilterApply = [this](const QStringList &values) { calls << QStringLiteral("filter:") + values.join(u','); };
        if (withSearch)
            p.onSearch = [this](const QString &text) { calls << QStringLiteral("search:") + text; };
        header = new ColumnHeaderOptions(std::move(p));
        column->addWidget(header, 0, Qt::AlignLeft | Qt::AlignTop);
        below = new QLabel(QStringLiteral("rows"));
        column->addWidget(below, 1);
        window.show();
    }
    // Focus checks such as hasFocus hold only in an active window, so tests that look at focus
    // must wait for this first.
    bool activate() { return QTest::qWaitForWindowActive(&window); }
    // The result is null when the click opened no menu. It points at the menu of this opening
    // only; after a choice has closed it, call open again.
    ColumnOptionsModal *open()
    {
        QTest::mouseClick(header->menuButton(), Qt::LeftButton);
        return header->menu();
    }
    void click(QWidget *w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(5, w->height() / 2)); }
};

// The filter values as the menu shows them.
int shownCount(ColumnOptionsModal *menu)
{
    // Counts the rows of the list's model, which the search text narrows: 3 values become 1 after
    // typing "unp", and row 0 is then Unpaid. The helpers below take rows in this sense.
    return menu->filterList()->model()->rowCount();
}

QStringList shownValues(ColumnOptionsModal *menu)
{
    QStringList out;
    for (int r = 0; r < shownCount(menu); ++r)
        out << menu->filterList()->model()->index(r, 0).data().toString();
    return out;
}

bool isTicked(ColumnOptionsModal *menu, int row)
{
    return menu->filterList()->model()->index(row, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked;
}

// A click on the row's text, as a clerk clicks a value.
void clickValue(ColumnOptionsModal *menu, int row)
{
    QListView *list = menu->filterList();
    const QModelIndex index = list->model()->index(row, 0);
    // visualRect is in viewport coordinates, so a row far down, such as 3000 of 5000, has to be
    // scrolled into view before a click can hit it.
    list->scrollTo(index);
    const QRect rect = list->visualRect(index);
    // Ten from the right edge is away from where a check box is usually drawn, so a click
    // elsewhere on the row has to toggle it too.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(rect.right() - 10, rect.center().y()));
}
} // namespace

class TestColumnMenus : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { Responsive::init(1000.0); }

    // One click moves on one state: none, ascending, descending and back to none. Icon, size and
    // colour have to follow the state, and each step calls its own callback once.
    void indicatorCyclesThroughTheThreeStates()
    {
        HeaderFixture f;
        QVERIFY(f.activate());
        QCOMPARE(f.header->sortIconKind(), AppIcons::Kind::UnfoldMore);
        QCOMPARE(f.header->sortIconSize(), 16);
        QCOMPARE(f.header->sortColor(), QColor(0xFF757575));

        QTest::mouseClick(f.header->sortIndicator(), Qt::LeftButton);
        QCOMPARE(toString(f.header->sortState()), toString(SortState::ascending));
        QCOMPARE(f.header->sortIconKind(), AppIcons::Kind::ArrowUpwardSmall);
        QCOMPARE(f.header->sortIconSize(), 25);
        // The size given by sortIconSize has to arrive at the button itself, or the arrow would
        // still be drawn at 16.
        QCOMPARE(f.header->sortIndicator()->iconSize(), QSize(25, 25));
        QCOMPARE(f.header->sortColor(), QColor(0xFF2196F3));

        QTest::mouseClick(f.header->sortIndicator(), Qt::LeftButton);
        QCOMPARE(f.header->sortIconKind(), AppIcons::Kind::ArrowDownwardSmall);
        QVERIFY(f.header->isSortActive());

        QTest::mouseClick(f.header->sortIndicator(), Qt::LeftButton);
        QCOMPARE(toString(f.header->sortState()), toString(SortState::none));
        QVERIFY(!f.header->isSortActive());
        QCOMPARE(f.header->sortIconKind(), AppIcons::Kind::UnfoldMore);
        QCOMPARE(f.header->sortIndicator()->iconSize(), QSize(16, 16));
        // The list is compared whole, so a callback that ran twice or out of order fails here.
        QCOMPARE(f.calls, (QStringList{QStringLiteral("asc"), QStringLiteral("desc"), QStringLiteral("clear")}));
    }

    void headersKeepTheirOwnState()
    {
        // One click on a and two on b must give ascending and descending; a state shared between
        // headers would have seen three clicks and be back at none.
        HeaderFixture a, b;
        QTest::mouseClick(a.header->sortIndicator(), Qt::LeftButton);
        QTest::mouseClick(b.header->sortIndicator(), Qt::LeftButton);
        QTest::mouseClick(b.header->sortIndicator(), Qt::LeftButton);
        QCOMPARE(toString(a.header->sortState()), toString(SortState::ascending));
        QCOMPARE(toString(b.header->sortState()), toString(SortState::descending));
    }

    void unsortableHeaderHasNoSort()
    {
        HeaderFixture f(/*sortable=*/false);
        QVERIFY(f.activate());
        QVERIFY(!f.header->sortIndicator());
        // With no indicator to click, both handlers are called directly: they have to ignore the
        // call themselves.
        f.header->handleSortTap();
        f.header->handleSortFromModal(SortState::ascending);
        QVERIFY(f.calls.isEmpty());
        QCOMPARE(toString(f.header->sortState()), toString(SortState::none));
        ColumnOptionsModal *menu = f.open();
        QVERIFY(menu);
        QVERIFY(menu->sortOptionLabels().isEmpty());
        QVERIFY(menu->searchField());
        QVERIFY(menu->filterHeading());
    }

    void menuSections_data()
    {
        QTest::addColumn<bool>("sortable");
        QTest::addColumn<bool>("filterable");
        QTest::addColumn<bool>("searchable");
        QTest::newRow("search only") << false << false << true;
        QTest::newRow("sort only") << true << false << false;
        QTest::newRow("filter only") << false << true << false;
        QTest::newRow("all") << true << true << true;
    }
    void menuSections()
    {
        QFETCH(bool, sortable);
        QFETCH(bool, filterable);
        QFETCH(bool, searchable);
        // Each flag decides on one section. The fixture's default options are in place, so
        // filterable alone settles whether the heading shows.
        HeaderFixture f(sortable, filterable, searchable);
        QVERIFY(f.activate());
        ColumnOptionsModal *menu = f.open();
        QVERIFY(menu);
        QCOMPARE(menu->searchField() != nullptr, searchable);
        QCOMPARE(!menu->sortOptionLabels().isEmpty(), sortable);
        QCOMPARE(menu->filterHeading() != nullptr, filterable);
    }

    void menuOpensUnderTheCellOverTheWindow()
    {
        HeaderFixture f;
        QVERIFY(f.activate());
        QVERIFY(f.open());
        DropdownLayer *layer = f.header->menuLayer();
        QCOMPARE(layer->parentWidget(), &f.window);
        QCOMPARE(layer->geometry(), f.window.rect());
        // The cell's bottom left corner in window coordinates. The layer covers the window from
        // its origin, so the panel's position can be compared directly.
        const QPoint cell = f.header->mapTo(&f.window, QPoint(0, f.header->height()));
        QCOMPARE(layer->panel()->geometry().topLeft(), cell);
        QCOMPARE(layer->panel()->width(), 200);
        QVERIFY(layer->panel()->height() <= 320); // at most 40% of the window
        QVERIFY(f.header->menu()->searchField()->hasFocus());
        QVERIFY(f.header->menu()->searchField()->placeholderText() == QStringLiteral("Search..."));
    }

    void clickingTheLabelOpensTheMenu()
    {
        HeaderFixture f;
        QVERIFY(f.activate());
        QTest::mouseClick(f.header->label(), Qt::LeftButton);
        QVERIFY(f.header->menu());
    }

    void clearSortingOnlyWhileSorted()
    {
        HeaderFixture f;
        QVERIFY(f.activate());
        ColumnOptionsModal *menu = f.open();
        QCOMPARE(menu->sortOptionLabels(), (QStringList{QStringLiteral("Sort A-Z"), QStringLiteral("Sort Z-A")}));
        // Asking for an entry that is not offered gives null; here nothing is sorted, so there is
        // nothing to clear.
        QVERIFY(!menu->sortOption(SortState::none));

        f.click(menu->sortOption(SortState::descending));
        QCOMPARE(f.calls, QStringList{QStringLiteral("desc")});
        // The callback has already run within the click, while the layer may go away only later
        // through the event loop, so its end is waited for.
        QTRY_VERIFY(!f.header->menuLayer());
        QCOMPARE(f.header->sortIconKind(), AppIcons::Kind::ArrowDownwardSmall);

        menu = f.open();
        QCOMPARE(menu->sortOptionLabels(),
                 (QStringList{QStringLiteral("Clear Sorting"), QStringLiteral("Sort A-Z"), QStringLiteral("Sort Z-A")}));
        // The current choice is marked.
        QVERIFY(menu->sortOption(SortState::descending)->property("current").toBool());
        QVERIFY(menu->sortOption(SortState::descending)->findChild<QLabel *>(QStringLiteral("sortOptionCheck")));
        QVERIFY(!menu->sortOption(SortState::ascending)->property("current").toBool());
        f.click(menu->sortOption(SortState::none));
        QCOMPARE(f.calls.last(), QStringLiteral("clear"));
        QCOMPARE(f.header->sortIconKind(), AppIcons::Kind::UnfoldMore);
        QVERIFY(!f.header->isSortActive());
    }

    // Unlike the indicator, where a second click moves on to descending, a menu entry states the
    // wanted order, so choosing it again repeats the same callback.
    void choosingTheCurrentSortCallsAgain()
    {
        HeaderFixture f;
        QVERIFY(f.activate());
        QTest::mouseClick(f.header->sortIndicator(), Qt::LeftButton);
        ColumnOptionsModal *menu = f.open();
        f.click(menu->sortOption(SortState::ascending));
        QCOMPARE(f.calls, (QStringList{QStringLiteral("asc"), QStringLiteral("asc")}));
    }

    void filterButtonsOnlyWhileTicked()
    {
        HeaderFixture f;
        QVERIFY(f.activate());
        ColumnOptionsModal *menu = f.open();
        QCOMPARE(shownCount(menu), 3);
        // isVisibleTo asks whether the button would show if the menu did, which leaves out whether
        // the window itself is on screen.
        QVERIFY(!menu->applyButton()->isVisibleTo(menu));
        QVERIFY(!menu->clearButton()->isVisibleTo(menu));
        clickValue(menu, 1);
        QVERIFY(isTicked(menu, 1));
        QVERIFY(menu->applyButton()->isVisibleTo(menu));
        clickValue(menu, 0);
        // Values come in the order they were ticked, row 1 before row 0, not in the order of the
        // list.
        QCOMPARE(menu->tickedValues(), (QStringList{QStringLiteral("Unpaid"), QStringLiteral("Paid")}));
        // Clear unticks everything, passes nothing on and hides the buttons.
        QTest::mouseClick(menu->clearButton(), Qt::LeftButton);
        QVERIFY(menu->tickedValues().isEmpty());
        QVERIFY(!isTicked(menu, 0));
        QVERIFY(!isTicked(menu, 1));
        QVERIFY(!menu->applyButton()->isVisibleTo(menu));
        QVERIFY(f.calls.isEmpty());
        QVERIFY(f.header->menu());
    }

    void appliedFilterIsTickedAgainAndReplaceable()
    {
        HeaderFixture f;
        QVERIFY(f.activate());
        ColumnOptionsModal *menu = f.open();
        clickValue(menu, 2);
        QTest::mouseClick(menu->applyButton(), Qt::LeftButton);
        QCOMPARE(f.calls, QStringList{QStringLiteral("filter:Partial")});
        QTRY_VERIFY(!f.header->menuLayer());
        QVERIFY(f.below->isVisible()); // only the menu closed
        // The header keeps the values, since the menu that held the ticks has gone. The next menu
        // gets its ticks from them.
        QCOMPARE(f.header->appliedFilterValues(), QStringList{QStringLiteral("Partial")});

        menu = f.open();
        QVERIFY(isTicked(menu, 2));
        QVERIFY(!isTicked(menu, 0));
        QVERIFY(menu->applyButton()->isVisibleTo(menu));
        // Partial comes back ticked and has to be unticked by hand; applying then passes the whole
        // new selection, Paid alone, not an addition to the old one.
        clickValue(menu, 2);
        clickValue(menu, 0);
        QTest::mouseClick(menu->applyButton(), Qt::LeftButton);
        QCOMPARE(f.calls.last(), QStringLiteral("filter:Paid"));
        QCOMPARE(f.header->appliedFilterValues(), QStringList{QStringLiteral("Paid")});
    }

    void emptyFilterOptionsShowTheHeading()
    {
        // An empty list still counts as having a filter: the heading shows with no rows. With
        // nullopt the section is left out.
        HeaderFixture f(true, true, false, QStringList{});
        QVERIFY(f.activate());
        ColumnOptionsModal *menu = f.open();
        QVERIFY(menu->filterHeading());
        QCOMPARE(shownCount(menu), 0);
    }

    void searchTextNarrowsTheValues_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("shown");
        const QStringList all{QStringLiteral("Paid"), QStringLiteral("Unpaid"), QStringLiteral("Partial")};
        QTest::newRow("nothing typed") << QString() << all;
        // The text may stand anywhere in the value and case does not matter, so PAID finds both
        // Paid and Unpaid.
        QTest::newRow("any case") << QStringLiteral("PAID") << QStringList{all.at(0), all.at(1)};
        QTest::newRow("inside the value") << QStringLiteral("rti") << QStringList{all.at(2)};
        QTest::newRow("no match") << QStringLiteral("zzz") << QStringList{};
    }
    void searchTextNarrowsTheValues()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, shown);
        HeaderFixture f;
        QVERIFY(f.activate());
        ColumnOptionsModal *menu = f.open();
        QTest::keyClicks(menu->searchField(), typed);
        QCOMPARE(shownValues(menu), shown);
        // The list is only as tall as what it shows; the panel follows.
        const int rowHeight = menu->filterList()->sizeHintForRow(0);
        // Three shown rows make three row heights. With no match sizeHintForRow(0) gives -1, but 0
        // times that is still 0, the height expected.
        QCOMPARE(menu->filterList()->height(), int(shown.size()) * rowHeight);
        menu->searchField()->clear();
        QCOMPARE(shownCount(menu), 3);
        QVERIFY(f.calls.isEmpty());
    }

    void hiddenValuesStayTicked()
    {
        HeaderFixture f;
        QVERIFY(f.activate());
        ColumnOptionsModal *menu = f.open();
        clickValue(menu, 2); // Partial
        // Ticks belong to values, not rows: Partial is now hidden, yet stays ticked and keeps the
        // buttons showing.
        QTest::keyClicks(menu->searchField(), QStringLiteral("unp"));
        QCOMPARE(shownValues(menu), QStringList{QStringLiteral("Unpaid")});
        QVERIFY(menu->applyButton()->isVisibleTo(menu));
        // Row 0 is now Unpaid, ticked after Partial, hence the order in the callback.
        clickValue(menu, 0);
        QTest::mouseClick(menu->applyButton(), Qt::LeftButton);
        QCOMPARE(f.calls, QStringList{QStringLiteral("filter:Partial,Unpaid")});
        // The next opening shows every value again, the applied ones ticked.
        menu = f.open();
        // The rows are back in the order of the options, so the ticks stand at 1 and 2 although
        // Partial was ticked first.
        QCOMPARE(shownCount(menu), 3);
        QVERIFY(!isTicked(menu, 0));
        QVERIFY(isTicked(menu, 1));
        QVERIFY(isTicked(menu, 2));
    }

    void keyboardMovesAndToggles()
    {
        HeaderFixture f(true, true, /*searchable=*/false);
        QVERIFY(f.activate());
        ColumnOptionsModal *menu = f.open();
        QListView *list = menu->filterList();
        // Without a search field the list gets the focus, with row 0 current, so the first Down
        // leads to row 1.
        QTRY_VERIFY(list->hasFocus());
        QCOMPARE(list->currentIndex().row(), 0);
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Space); // Unpaid
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Space); // Partial
        QCOMPARE(menu->tickedValues(), (QStringList{QStringLiteral("Unpaid"), QStringLiteral("Partial")}));
        // From row 2 back to row 1: moving alone must not toggle anything; only Space does.
        QTest::keyClick(list, Qt::Key_Up);
        QCOMPARE(list->currentIndex().row(), 1);
        QTest::keyClick(list, Qt::Key_Space); // Unpaid again: unticked
        QCOMPARE(menu->tickedValues(), QStringList{QStringLiteral("Partial")});
        QVERIFY(menu->applyButton()->isVisibleTo(menu));
        QTest::keyClick(list, Qt::Key_Escape);
        QTRY_VERIFY(!f.header->menuLayer());
        QVERIFY(f.calls.isEmpty());
    }

    void tabReachesTheValuesFromTheSearchField()
    {
        HeaderFixture f;
        QVERIFY(f.activate());
        ColumnOptionsModal *menu = f.open();
        QVERIFY(menu->searchField()->hasFocus());
        QTest::keyClick(menu->searchField(), Qt::Key_Tab);
        QTRY_VERIFY(menu->filterList()->hasFocus());
        // Row 0 is already current when the list gets the focus, so Space ticks Paid with no arrow
        // key before it.
        QTest::keyClick(menu->filterList(), Qt::Key_Space);
        QCOMPARE(menu->tickedValues(), QStringList{QStringLiteral("Paid")});
    }

    void tickOrderKeepsTheAppliedValuesFirst()
    {
        // The modal is built without a header or layer, so the test can set the initial selection
        // itself and call apply directly.
        ColumnOptionsModalParams p;
        p.showFilter = true;
        QStringList values;
        for (int i = 0; i < 5000; ++i)
            values << QStringLiteral("Value %1").arg(i);
        p.filterOptions = values;
        // Value 4999 is listed twice and must be kept once, at its first place.
        p.initialSelection = {QStringLiteral("Value 4999"), QStringLiteral("Value 7"), QStringLiteral("Value 4999")};
        QStringList applied;
        p.onFilterApply = [&](const QStringList &v) { applied = v; };
        ColumnOptionsModal menu(std::move(p));
        menu.show();
        QCOMPARE(shownCount(&menu), 5000);
        QCOMPARE(menu.tickedValues(), (QStringList{QStringLiteral("Value 4999"), QStringLiteral("Value 7")}));
        QVERIFY(isTicked(&menu, 4999));
        // Starting from 4999, 7: ticking 3000 appends it, unticking 7 takes it out and ticking it
        // again puts it last, giving 4999, 3000, 7.
        clickValue(&menu, 3000);
        clickValue(&menu, 7); // unticked
        clickValue(&menu, 7); // ticked again: now last
        menu.apply();
        QCOMPARE(applied, (QStringList{QStringLiteral("Value 4999"), QStringLiteral("Value 3000"),
                                       QStringLiteral("Value 7")}));
    }

    void filterableWithoutOptionsHasNoFilterSection()
    {
        HeaderFixture f(true, true, false, std::nullopt);
        QVERIFY(f.activate());
        QVERIFY(!f.open()->filterHeading());
    }

    void searchEnterPassesTheText()
    {
        HeaderFixture f;
        QVERIFY(f.activate());
        ColumnOptionsModal *menu = f.open();
        QTest::keyClicks(menu->searchField(), QStringLiteral("INV-12"));
        QTest::keyClick(menu->searchField(), Qt::Key_Return);
        QCOMPARE(f.calls, QStringList{QStringLiteral("search:INV-12")});
        QTRY_VERIFY(!f.header->menuLayer());
        // Every opening starts with an empty search field.
        QVERIFY(f.open()->searchField()->text().isEmpty());
    }

    void searchWithoutCallbackOnlyCloses()
    {
        HeaderFixture f(true, true, true, QStringList{}, /*withSearch=*/false);
        QVERIFY(f.activate());
        ColumnOptionsModal *menu = f.open();
        QTest::keyClicks(menu->searchField(), QStringLiteral("x"));
        // Enter with onSearch unset must not try to call it; the menu just closes.
        QTest::keyClick(menu->searchField(), Qt::Key_Return);
        QTRY_VERIFY(!f.header->menuLayer());
        QVERIFY(f.calls.isEmpty());
    }

    void clickOutsideClosesWithoutAChoice()
    {
        HeaderFixture f;
        QVERIFY(f.activate());
        ColumnOptionsModal *menu = f.open();
        clickValue(menu, 0);
        DropdownLayer *layer = f.header->menuLayer();
        // Far from the panel: the click is swallowed by the layer.
        QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(900, 700));
        QTRY_VERIFY(!f.header->menuLayer());
        QVERIFY(f.calls.isEmpty());
        QVERIFY(f.header->appliedFilterValues().isEmpty());
        QCOMPARE(toString(f.header->sortState()), toString(SortState::none));
    }

    void escapeClosesWithoutAChoice()
    {
        HeaderFixture f;
        QVERIFY(f.activate());
        ColumnOptionsModal *menu = f.open();
        QTest::keyClick(menu->searchField(), Qt::Key_Escape);
        QTRY_VERIFY(!f.header->menuLayer());
        QVERIFY(f.calls.isEmpty());
    }

    void callerMayDropTheHeaderInItsCallback()
    {
        // A caller that rebuilds its table (deleting the header) while handling a choice.
        QWidget window;
        window.resize(600, 400);
        auto *column = new QVBoxLayout(&window);
        // QPointer turns null when the header is deleted, which is what the checks below read.
        QPointer<ColumnHeaderOptions> header;
        ColumnHeaderParams p;
        p.label = new QLabel(QStringLiteral("Invoice No"));
        p.isSortable = true;
        // The header dies inside its own callback, so the code that called it may not touch the
        // header's members afterwards.
        p.onSortAscending = [&] { delete header.data(); };
        header = new ColumnHeaderOptions(std::move(p));
        column->addWidget(header);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTest::mouseClick(header->menuButton(), Qt::LeftButton);
        // The menu and the clicked row may go with the header or after it, so both are held by
        // QPointer.
        QPointer<ColumnOptionsModal> menu = header->menu();
        QPointer<QWidget> option = menu->sortOption(SortState::ascending);
        QTest::mouseClick(option, Qt::LeftButton, {}, QPoint(5, 5));
        // The header is gone before mouseClick returns; the menu is given time to follow.
        QVERIFY(!header);
        QTRY_VERIFY(!menu);
    }
};

QTEST_MAIN(TestColumnMenus)
#include "test_column_menus.moc"
