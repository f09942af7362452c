/*
 * Drives SalesGridNavigator through a fake grid and checks where the focus ends up after a key.
 * FakeGrid keeps plain cell records and gives the navigator callbacks that list the cells, make an
 * editor for a cell on demand, and count upward exits and close requests. A key test fills the
 * grid, shows it, waits for the window to be active, focuses a cell and sends the key straight to
 * that cell's editor. A filter on the editor counts the key events the navigator let through, and
 * that count tells a handled key from one left to the cell. The last test needs no widgets and
 * checks row keys and traversal order on bare references.
 */
#include "sales/grid/sales_grid_navigator.h"
#include "widgets/focus_handle.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>
#include <deque>

namespace {

// A small grid: rows of cells with handles; editors are made only when the
// navigator asks to bind a cell, as a grid does for rows out of view.
struct FakeCell {
    int row;
    // Empty for a cell of the item row itself; otherwise the index of the batch row listed under
    // item row `row`.
    std::optional<int> child;
    SalesGridCol col;
    bool focusable = true;
    bool icon = false;
    // Starts unbound. The navigator gets a pointer to it, so the record must not move while
    // references to it are in use.
    FocusHandle handle;
};

// Installed before the navigator, so it sees only the key events the
// navigator passed on.
class PassedOn : public QObject {
public:
    int keys = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Releases count as well as presses, so a release that the navigator lets through shows up
        // in the total.
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)
            ++keys;
        // Returning false lets the event go on to the line edit; the filter counts and changes
        // nothing.
        return false;
    }
};

// A widget that plays the grid's part. The compact flag changes two settings: Ctrl combinations
// are not all passed on, and there is no way out above the first row.
class FakeGrid : public QWidget {
public:
    explicit FakeGrid(bool compact = false)
    {
        // The layout takes this widget as its parent, which is what makes layout() usable in
        // bindCell later.
        new QVBoxLayout(this);
        SalesGridNavigator::Config config;
        // Builds a new list from cells_ on each call, so a cell added after the constructor has
        // run is part of the next list.
        config.buildCells = [this] {
            QList<SalesGridCellRef> cells;
            for (FakeCell &cell : cells_) {
                SalesGridCellRef ref = cell.child
                                           ? SalesGridCellRef::child(*cell.child, cell.col, &cell.handle, cell.row)
                                           : SalesGridCellRef::main(cell.col, &cell.handle, cell.row, cell.icon);
                ref.canFocus = cell.focusable;
                cells.append(ref);
            }
            ++builds;
            return cells;
        };
        // Makes an editor at the moment the navigator needs one. A cell that is already bound
        // returns early; without that it would get a second editor and binds would no longer equal
        // the number of editors made.
        config.bindCell = [this](const SalesGridCellRef &ref) {
            if (ref.focusNode->isBound())
                return;
            auto *editor = new QLineEdit(this);
            // Must come before bind(). Qt runs the filter installed last first, so a navigator
            // filter added later decides before passedOn counts.
            editor->installEventFilter(&passedOn);
            layout()->addWidget(editor);
            // A child added to a parent that is already on screen stays hidden until it is shown,
            // and a hidden widget can't take the focus.
            editor->show();
            ref.focusNode->bind(editor);
            ++binds;
        };
        // In these two columns Enter and Escape belong to the cell; the key table and the Escape
        // test check this for the item column.
        config.isSearchColumn = [](int col) {
            return col == int(SalesGridCol::itemName) || col == int(SalesGridCol::batch);
        };
        config.ctrlPassesEveryKey = !compact;
        // In the compact grid the callback stays unset, and Up on the first row then keeps the
        // focus where it is.
        if (!compact)
            config.leaveUpward = [this](const SalesGridCellRef &) { ++leftUpward; };
        // Answers within the call, with whatever pageCloses holds at that moment, so a test sets
        // the flag before it sends Escape.
        config.closeTopPage = [this](std::function<void(bool)> done) {
            ++closeRequests;
            done(pageCloses);
        };
        navigator = new SalesGridNavigator(std::move(config), this);
    }

    FakeCell &add(int row, std::optional<int> child, SalesGridCol col, bool focusable = true, bool icon = false)
    {
        cells_.push_back(FakeCell{row, child, col, focusable, icon, {}});
        // The reference stays good after later add() calls, because a deque does not move its
        // elements when it grows at the end.
        return cells_.back();
    }

    // Two item rows of four cells; row 0 has two batch rows listed under it.
    void standard()
    {
        add(0, {}, SalesGridCol::itemName);
        add(0, {}, SalesGridCol::qtyBulk);
        add(0, {}, SalesGridCol::sellRate, false); // multi-batch: read-only
        // Focusable in row 0, so Tab from the quantity skips the read-only rate and stops here.
        add(0, {}, SalesGridCol::returnIcon, true, true);
        // The batch cells of both batch rows can't take the focus, so entering such a row from the
        // item column must fall to its quantity.
        add(0, 0, SalesGridCol::batch, false);
        add(0, 0, SalesGridCol::qtyBulk);
        add(0, 1, SalesGridCol::batch, false);
        add(0, 1, SalesGridCol::qtyBulk);
        add(1, {}, SalesGridCol::itemName);
        add(1, {}, SalesGridCol::qtyBulk);
        add(1, {}, SalesGridCol::gst);
        // Not focusable, which makes the gst cell before it the last stop of the whole grid.
        add(1, {}, SalesGridCol::returnIcon, false, true);
    }

    FakeCell &cell(int row, std::optional<int> child, SalesGridCol col)
    {
        for (FakeCell &c : cells_)
            if (c.row == row && c.child == child && c.col == col)
                return c;
        // Stops the run at once, so a wrong place in a test table can't be mistaken for a failed
        // key. It does not return, so the function needs no value after it.
        qFatal("no such cell");
    }

    // Gives the focus through the navigator and not with setFocus(), because the cell may have no
    // editor until bindCell makes one.
    void focus(FakeCell &c)
    {
        SalesGridCellRef ref = SalesGridCellRef::main(c.col, &c.handle, c.row);
        // The reference is built as an item row cell and then turned into a batch row cell when
        // child is set, so one path serves both kinds.
        ref.childIndex = c.child;
        navigator->focusCell(ref, true);
    }

    PassedOn passedOn;
    // A deque and not a vector: tests keep references to cells, and the navigator's references
    // point at the handles inside them.
    std::deque<FakeCell> cells_;
    SalesGridNavigator *navigator = nullptr;
    int builds = 0;
    int binds = 0;
    int leftUpward = 0;
    int closeRequests = 0;
    // The answer closeTopPage gives: true stands for a page having been closed by Escape.
    bool pageCloses = false;
};

// Whether the grid handled the key (it did not reach the editor).
bool sendKey(FakeGrid &grid, QWidget *to, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, bool repeat = false,
             QEvent::Type type = QEvent::KeyPress)
{
    // Compares the count before and after, since passedOn keeps adding up over the whole test.
    const int before = grid.passedOn.keys;
    // The text is empty, so a letter key exercises the routing without typing into the editor.
    QKeyEvent event(type, key, mods, QString(), repeat);
    // sendEvent delivers before it returns, so the count on the next line already includes this
    // key.
    QCoreApplication::sendEvent(to, &event);
    return grid.passedOn.keys == before;
}

struct Place {
    int row;
    std::optional<int> child;
    SalesGridCol col;
};

} // namespace

// The data table stores its columns by meta type. The macro specialises a Qt template, so it
// stands at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(SalesGridCol)
Q_DECLARE_METATYPE(std::optional<int>)

class TestSalesGridNavigator : public QObject {
    Q_OBJECT

private slots:
    // A row gives a starting cell, a key, whether the grid handles it, and the cell that has the
    // focus afterwards. Where handled is false, the start and the end are the same cell.
    void keysMoveTheFocus_data()
    {
        QTest::addColumn<bool>("compact");
        QTest::addColumn<int>("fromRow");
        QTest::addColumn<std::optional<int>>("fromChild");
        QTest::addColumn<SalesGridCol>("fromCol");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("mods");
        QTest::addColumn<bool>("handled");
        QTest::addColumn<int>("toRow");
        QTest::addColumn<std::optional<int>>("toChild");
        QTest::addColumn<SalesGridCol>("toCol");

        // A typed empty optional: the streamed type must match the column's type, which
        // std::nullopt would not.
        const std::optional<int> none;
        const int noMod = Qt::NoModifier;
        // These cases hold for both kinds of grid, so the loop enters them twice under different
        // names; the two Ctrl+Right cases below differ and are entered separately.
        for (bool compact : {false, true}) {
            const char *g = compact ? "compact: " : "main: ";
            auto name = [g](const char *what) { return QByteArray(g) + what; };
            QTest::newRow(name("tab skips a read-only cell"))
                << compact << 0 << none << SalesGridCol::qtyBulk << int(Qt::Key_Tab) << noMod << true << 0 << none
                << SalesGridCol::returnIcon;
            // After the icon comes the batch cell of row 0.0, which can't take the focus, so the
            // next stop is that row's quantity.
            QTest::newRow(name("tab from the icon enters the first batch row's quantity"))
                << compact << 0 << none << SalesGridCol::returnIcon << int(Qt::Key_Tab) << noMod << true << 0
                << std::optional<int>(0) << SalesGridCol::qtyBulk;
            QTest::newRow(name("tab on the last focusable cell stays"))
                << compact << 1 << none << SalesGridCol::gst << int(Qt::Key_Tab) << noMod << true << 1 << none
                << SalesGridCol::gst;
            // Qt reports Shift+Tab as Key_Backtab with the Shift modifier, not as Key_Tab.
            QTest::newRow(name("shift+tab on the first cell stays"))
                << compact << 0 << none << SalesGridCol::itemName << int(Qt::Key_Backtab) << int(Qt::ShiftModifier)
                << true << 0 << none << SalesGridCol::itemName;
            // The cell before row 1's item cell is the quantity of batch row 0.1, not a cell of
            // item row 0.
            QTest::newRow(name("shift+tab goes back over batch rows"))
                << compact << 1 << none << SalesGridCol::itemName << int(Qt::Key_Backtab) << int(Qt::ShiftModifier)
                << true << 0 << std::optional<int>(1) << SalesGridCol::qtyBulk;
            QTest::newRow(name("arrow right moves like tab"))
                << compact << 0 << none << SalesGridCol::itemName << int(Qt::Key_Right) << noMod << true << 0 << none
                << SalesGridCol::qtyBulk;
            QTest::newRow(name("arrow left moves back"))
                << compact << 1 << none << SalesGridCol::qtyBulk << int(Qt::Key_Left) << noMod << true << 1 << none
                << SalesGridCol::itemName;
            QTest::newRow(name("shift+arrow right moves one cell"))
                << compact << 0 << none << SalesGridCol::itemName << int(Qt::Key_Right) << int(Qt::ShiftModifier)
                << true << 0 << none << SalesGridCol::qtyBulk;
            QTest::newRow(name("alt+arrow left moves one cell back"))
                << compact << 1 << none << SalesGridCol::qtyBulk << int(Qt::Key_Left) << int(Qt::AltModifier) << true
                << 1 << none << SalesGridCol::itemName;
            QTest::newRow(name("arrow down keeps the column into a batch row"))
                << compact << 0 << none << SalesGridCol::qtyBulk << int(Qt::Key_Down) << noMod << true << 0
                << std::optional<int>(0) << SalesGridCol::qtyBulk;
            // A batch row has no item column and its batch cell is read-only, so the column can't
            // be kept and the quantity is the first cell left.
            QTest::newRow(name("arrow down from the item cell lands on the batch row's first focusable cell"))
                << compact << 0 << none << SalesGridCol::itemName << int(Qt::Key_Down) << noMod << true << 0
                << std::optional<int>(0) << SalesGridCol::qtyBulk;
            QTest::newRow(name("arrow up from a batch row to the item row"))
                << compact << 0 << std::optional<int>(0) << SalesGridCol::qtyBulk << int(Qt::Key_Up) << noMod << true
                << 0 << none << SalesGridCol::qtyBulk;
            QTest::newRow(name("arrow down on the last row stays"))
                << compact << 1 << none << SalesGridCol::gst << int(Qt::Key_Down) << noMod << true << 1 << none
                << SalesGridCol::gst;
            QTest::newRow(name("arrow down from the last batch row to the next item row"))
                << compact << 0 << std::optional<int>(1) << SalesGridCol::qtyBulk << int(Qt::Key_Down) << noMod
                << true << 1 << none << SalesGridCol::qtyBulk;
            QTest::newRow(name("enter in a quantity moves on"))
                << compact << 1 << none << SalesGridCol::qtyBulk << int(Qt::Key_Return) << noMod << true << 1 << none
                << SalesGridCol::gst;
            // The numpad key brings its own modifier, which must not block the move as Shift does
            // in the case further down.
            QTest::newRow(name("numpad enter in a quantity moves on"))
                << compact << 1 << none << SalesGridCol::qtyBulk << int(Qt::Key_Enter) << int(Qt::KeypadModifier)
                << true << 1 << none << SalesGridCol::gst;
            QTest::newRow(name("enter in the item cell is left to the cell"))
                << compact << 1 << none << SalesGridCol::itemName << int(Qt::Key_Return) << noMod << false << 1 << none
                << SalesGridCol::itemName;
            QTest::newRow(name("enter on an icon is left to the icon"))
                << compact << 0 << none << SalesGridCol::returnIcon << int(Qt::Key_Return) << noMod << false << 0
                << none << SalesGridCol::returnIcon;
            QTest::newRow(name("shift+enter is left alone"))
                << compact << 1 << none << SalesGridCol::qtyBulk << int(Qt::Key_Return) << int(Qt::ShiftModifier)
                << false << 1 << none << SalesGridCol::qtyBulk;
            // Passed on in the compact grid too, although ctrlPassesEveryKey is false there.
            QTest::newRow(name("ctrl+tab is passed on"))
                << compact << 1 << none << SalesGridCol::qtyBulk << int(Qt::Key_Tab) << int(Qt::ControlModifier)
                << false << 1 << none << SalesGridCol::qtyBulk;
            QTest::newRow(name("a letter is passed on"))
                << compact << 1 << none << SalesGridCol::qtyBulk << int(Qt::Key_A) << noMod << false << 1 << none
                << SalesGridCol::qtyBulk;
        }
        QTest::newRow("main: ctrl+arrow right is passed on to the screen")
            << false << 0 << std::optional<int>() << SalesGridCol::itemName << int(Qt::Key_Right)
            << int(Qt::ControlModifier) << false << 0 << std::optional<int>() << SalesGridCol::itemName;
        // The same key as the case above; with ctrlPassesEveryKey off, Ctrl is ignored for the
        // arrow and the focus moves one cell.
        QTest::newRow("compact: ctrl+arrow right moves like arrow right")
            << true << 0 << std::optional<int>() << SalesGridCol::itemName << int(Qt::Key_Right)
            << int(Qt::ControlModifier) << true << 0 << std::optional<int>() << SalesGridCol::qtyBulk;
    }

    void keysMoveTheFocus()
    {
        QFETCH(bool, compact);
        QFETCH(int, fromRow);
        QFETCH(std::optional<int>, fromChild);
        QFETCH(SalesGridCol, fromCol);
        QFETCH(int, key);
        QFETCH(int, mods);
        QFETCH(bool, handled);
        QFETCH(int, toRow);
        QFETCH(std::optional<int>, toChild);
        QFETCH(SalesGridCol, toCol);

        FakeGrid grid(compact);
        grid.standard();
        grid.show();
        // A widget gets the keyboard focus when its window is active, so the test can't start
        // before this.
        QVERIFY(QTest::qWaitForWindowActive(&grid));
        FakeCell &from = grid.cell(fromRow, fromChild, fromCol);
        grid.focus(from);
        QTRY_VERIFY(from.handle.hasFocus());

        QCOMPARE(sendKey(grid, from.handle.widget(), key, Qt::KeyboardModifiers(mods)), handled);
        FakeCell &to = grid.cell(toRow, toChild, toCol);
        // Looks the target up again by its place and retries, as the focus may arrive in a later
        // turn of the event loop.
        QTRY_VERIFY(to.handle.hasFocus());
        QTest::qWait(20); // nothing moves later on
        QVERIFY(to.handle.hasFocus());
    }

    void heldKeysAndReleasesPassOn()
    {
        FakeGrid grid;
        grid.standard();
        grid.show();
        QVERIFY(QTest::qWaitForWindowActive(&grid));
        FakeCell &start = grid.cell(0, {}, SalesGridCol::itemName);
        grid.focus(start);
        QTRY_VERIFY(start.handle.hasFocus());

        QVERIFY(sendKey(grid, start.handle.widget(), Qt::Key_Right)); // the press moves
        FakeCell &next = grid.cell(0, {}, SalesGridCol::qtyBulk);
        QTRY_VERIFY(next.handle.hasFocus());
        // The last argument marks the key as an auto-repeat. It must reach the editor, or a held
        // arrow would run across the grid.
        QVERIFY(!sendKey(grid, next.handle.widget(), Qt::Key_Right, Qt::NoModifier, true));
        QVERIFY(!sendKey(grid, next.handle.widget(), Qt::Key_Right, Qt::NoModifier, false, QEvent::KeyRelease));
        QTest::qWait(20);
        QVERIFY(next.handle.hasFocus()); // one cell only
    }

    void cellsOutOfViewAreBoundBeforeTheyTakeFocus()
    {
        FakeGrid grid;
        grid.standard();
        grid.show();
        QVERIFY(QTest::qWaitForWindowActive(&grid));
        // Showing the grid makes no editors; they come with the first request for focus.
        QCOMPARE(grid.binds, 0);
        // Nothing has the focus: Tab goes to the first focusable cell.
        grid.navigator->moveGridNext();
        FakeCell &first = grid.cell(0, {}, SalesGridCol::itemName);
        QTRY_VERIFY(first.handle.hasFocus());
        // One move binds one cell. Binding more on the way would undo the saving for rows out of
        // view.
        QCOMPARE(grid.binds, 1);
        QVERIFY(grid.navigator->isTracked(first.handle.widget()));
        QVERIFY(!grid.cell(1, {}, SalesGridCol::gst).handle.isBound());
    }

    void arrowUpOnTheFirstRowLeavesUpwardInTheMainGridOnly()
    {
        for (bool compact : {false, true}) {
            FakeGrid grid(compact);
            grid.standard();
            grid.show();
            QVERIFY(QTest::qWaitForWindowActive(&grid));
            FakeCell &start = grid.cell(0, {}, SalesGridCol::qtyBulk);
            grid.focus(start);
            QTRY_VERIFY(start.handle.hasFocus());
            QVERIFY(sendKey(grid, start.handle.widget(), Qt::Key_Up));
            QCOMPARE(grid.leftUpward, compact ? 0 : 1);
            // In the compact grid the focus stays in the cell. In the main grid the navigator
            // drops it before anything else takes it, since leaveUpward here just counts.
            QCOMPARE(start.handle.hasFocus(), compact); // the main grid gives the focus up
        }
    }

    // The first two cases differ in what closeTopPage answers; in the third the callback is not
    // reached, hence zero requests.
    void escapeKeepsOrRestoresTheFocus_data()
    {
        QTest::addColumn<SalesGridCol>("col");
        QTest::addColumn<bool>("pageCloses");
        QTest::addColumn<bool>("handled");
        QTest::addColumn<int>("closeRequests");
        QTest::newRow("quantity cell, only page: focus stays") << SalesGridCol::qtyBulk << false << true << 1;
        QTest::newRow("quantity cell, a page closed: last focus restored") << SalesGridCol::qtyBulk << true << true << 1;
        QTest::newRow("item cell: left to the cell") << SalesGridCol::itemName << false << false << 0;
    }

    void escapeKeepsOrRestoresTheFocus()
    {
        QFETCH(SalesGridCol, col);
        QFETCH(bool, pageCloses);
        QFETCH(bool, handled);
        QFETCH(int, closeRequests);
        FakeGrid grid;
        grid.standard();
        grid.pageCloses = pageCloses;
        grid.show();
        QVERIFY(QTest::qWaitForWindowActive(&grid));
        FakeCell &cell = grid.cell(1, {}, col);
        grid.focus(cell);
        QTRY_VERIFY(cell.handle.hasFocus());
        QCOMPARE(grid.navigator->lastFocusedNode(), cell.handle.widget());
        QCOMPARE(sendKey(grid, cell.handle.widget(), Qt::Key_Escape), handled);
        QCOMPARE(grid.closeRequests, closeRequests);
        // Holds in all three cases, whether the focus stayed, came back or was not touched.
        QTRY_VERIFY(cell.handle.hasFocus());
    }

    // A grid that drops a row must untrack its editor before deleting it; the navigator then
    // forgets it as the last focused widget too.
    void releasedEditorsAreNeverRestored()
    {
        FakeGrid grid;
        grid.standard();
        grid.show();
        QVERIFY(QTest::qWaitForWindowActive(&grid));
        FakeCell &cell = grid.cell(1, {}, SalesGridCol::qtyBulk);
        grid.focus(cell);
        QTRY_VERIFY(cell.handle.hasFocus());
        QWidget *editor = cell.handle.widget();
        grid.navigator->untrack(editor);
        QVERIFY(!grid.navigator->isTracked(editor));
        QVERIFY(!grid.navigator->lastFocusedNode());
        delete editor;
        // Runs after the delete, so a pointer still kept to the old editor would be used here.
        grid.navigator->restoreLastFocus(); // nothing to restore, nothing crashes
        QVERIFY(!cell.handle.isBound());
    }

    void aClaimingCellKeepsItsKeys()
    {
        FakeGrid grid;
        grid.standard();
        // Recreate the navigator with a cell that claims arrows (an open list).
        SalesGridNavigator::Config config;
        // This navigator gets no bindCell, so the one editor is made, bound and tracked by hand
        // below.
        config.buildCells = [&grid] {
            QList<SalesGridCellRef> cells;
            for (FakeCell &c : grid.cells_) {
                auto ref = SalesGridCellRef::main(c.col, &c.handle, c.row);
                ref.childIndex = c.child;
                ref.canFocus = c.focusable;
                cells.append(ref);
            }
            return cells;
        };
        // Captured by reference, so the test opens and closes the imagined list by changing this
        // pointer.
        QWidget *claimer = nullptr;
        config.cellClaimsKey = [&claimer](QWidget *editor, QKeyEvent *) { return editor == claimer; };
        auto *navigator = new SalesGridNavigator(std::move(config), &grid);
        auto *editor = new QLineEdit(&grid);
        // Installed before track() for the same reason as in bindCell: the navigator must see the
        // key first.
        editor->installEventFilter(&grid.passedOn);
        grid.layout()->addWidget(editor);
        FakeCell &item = grid.cell(0, {}, SalesGridCol::itemName);
        item.handle.bind(editor);
        navigator->track(editor);
        grid.show();
        QVERIFY(QTest::qWaitForWindowActive(&grid));
        editor->setFocus();
        QTRY_VERIFY(editor->hasFocus());
        claimer = editor;
        QVERIFY(!sendKey(grid, editor, Qt::Key_Down)); // the list moves its highlight
        claimer = nullptr;
        QVERIFY(sendKey(grid, editor, Qt::Key_Down)); // closed list: the grid moves again
        // The navigator still finds the current cell among newly built references after the keys
        // were sent.
        QVERIFY(navigator->currentCellRef(navigator->buildVisibleCellRefs()).has_value());
    }

    void keysAndOrder()
    {
        // The key names a row, not a cell: the column is not part of it, and a batch row adds its
        // own index to that of the item row.
        QCOMPARE(SalesGridCellRef::main(SalesGridCol::gst, nullptr, 3).key(), QStringLiteral("p:3"));
        QCOMPARE(SalesGridCellRef::child(2, SalesGridCol::mrp, nullptr, 3).key(), QStringLiteral("p:3:c:2"));
        // Deliberately out of order: a batch row cell comes first and the save button stands
        // before the item cell.
        QList<SalesGridCellRef> cells{
            SalesGridCellRef::child(0, SmallSalesGridCol::qtyBulk, nullptr, 0),
            SalesGridCellRef::main(SmallSalesGridCol::saveButton, nullptr, 0, true),
            SalesGridCellRef::main(SmallSalesGridCol::itemName, nullptr, 0),
            SalesGridCellRef::main(SmallSalesGridCol::auxCheckbox, nullptr, 0),
            SalesGridCellRef::main(SmallSalesGridCol::itemName, nullptr, 1),
        };
        const auto ordered = SalesGridNavigator::orderedForTraversal(cells);
        QCOMPARE(ordered.at(0).column<SmallSalesGridCol>(), SmallSalesGridCol::auxCheckbox);
        QCOMPARE(ordered.at(1).column<SmallSalesGridCol>(), SmallSalesGridCol::itemName);
        QCOMPARE(ordered.at(2).column<SmallSalesGridCol>(), SmallSalesGridCol::saveButton);
        // The batch row follows the three cells of its item row and comes before item row 1.
        QCOMPARE(ordered.at(3).key(), QStringLiteral("p:0:c:0"));
        // Five cells give three entries, as a row's key is listed once, in traversal order.
        QCOMPARE(SalesGridNavigator::rowOrder(ordered),
                 (QStringList{QStringLiteral("p:0"), QStringLiteral("p:0:c:0"), QStringLiteral("p:1")}));
    }
};

// Supplies main() with an application object. The test class is declared in a source file, so its
// moc code is included below it.
QTEST_MAIN(TestSalesGridNavigator)
#include "test_sales_grid_navigator.moc"
