// The main bill grid: rows as a view of the tab, keyboard flow, cell edits,
// quantity allocation, batch rows, checks and the bottom bar.
#include "core/calculations/calculation_clock.h"
#include "core/session/store_settings.h"
#include "core/views/flash_bar.h"
#include "sales/controllers/common_sales_controller.h"
#include "sales/controllers/common_sales_provider.h"
#include "sales/controllers/main_sales_controllers.h"
#include "sales/grid/sales_batch_cell.h"
#include "sales/grid/sales_batch_row.h"
#include "sales/grid/sales_grid_cell_editor.h"
#include "sales/grid/sales_grid_icon_button.h"
#include "sales/grid/sales_grid_section.h"
#include "sales/grid/sales_item_row.h"
#include "sales/grid/sales_quantity_cell.h"
#include "sales/grid/sales_tab_provider_wrapper.h"
#include "sales/model/sales_model.h"
#include "sales/model/sales_tab_model.h"
#include "sales/model/sales_tab_provider.h"
#include "sales/view/bottom_tags_container.h"
#include "sales/view/payment_details_dialog.h"
#include "sales/view/sales_tab_focus.h"
#include "support/app_fixture.h"
#include "widgets/buttons/highlighted_button.h"
#include "widgets/search/common_search.h"

#include <algorithm>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QCoroTimer>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// The fixed present of these tests. It makes Oct-25, Nov-25 and Dec-25 past expiries and leaves
// the batches of 2027 and 2028 in date.
const QDateTime kNow(QDate(2026, 1, 15), QTime(12, 0));

// A batch in stock. The defaults leave a margin of 40 (100 less 60), which the loss tests rely on.
// The inventory ID is set, which tells it from a batch typed by hand, whose ID is empty.
SalesInventoryItemData stockBatch(const QString &batchNo, qint64 packs, const QDate &expiry, double mrp = 100.0,
                                  double purchaseRate = 60.0)
{
    SalesInventoryItemData b;
    b.inventoryID = QStringLiteral("inv") + batchNo;
    b.batchNo = batchNo;
    // The same date in two forms: 31 May 2028 becomes "May-28" for display and "31/05/2028" in
    // full.
    b.expiry = expiry.toString(QStringLiteral("MMM-yy"));
    b.originalExpiryDate = expiry.toString(QStringLiteral("dd/MM/yyyy"));
    b.sellableBulk = b.availableBulk = packs;
    b.mrp = mrp;
    b.effectivePurchaseRate = purchaseRate;
    return b;
}

// A row holding an item but no quantity and no batch rows. Batches passed in are the stock an
// allocation can draw on; types drive the row's colours.
std::shared_ptr<SalesGridData> itemRow(const QString &skuID, const QList<SalesInventoryItemData> &batches = {},
                                       const QStringList &types = {})
{
    auto row = std::make_shared<SalesGridData>();
    row->skuID = skuID;
    row->itemName = QStringLiteral("Item ") + skuID;
    row->selectedItem.skuID = skuID;
    row->selectedItem.medicineName = row->itemName;
    row->selectedItem.type = types;
    row->pack = row->packController = QStringLiteral("10 Tablets");
    row->selectedItem.pack = row->pack;
    row->gst = QStringLiteral("5");
    row->mrp = QStringLiteral("100");
    // In date and in the short form, so a row made here passes the expiry check unless a test
    // changes it.
    row->expiry = QStringLiteral("May-28");
    row->sellableBatches = batches;
    return row;
}

// Without a skuID the row counts as holding no item, which changes the return icon, the delete
// rules and the zero quantity check.
std::shared_ptr<SalesGridData> emptyRow()
{
    return std::make_shared<SalesGridData>();
}

// Two batch rows listed under the item row.
void spreadOverTwoBatches(SalesGridData &row)
{
    for (const char *name : {"B1", "B2"}) {
        auto batchRow = std::make_shared<SalesMultipleBatchGridData>();
        batchRow->batchNo = QString::fromLatin1(name);
        batchRow->quantityBulk = QStringLiteral("1");
        batchRow->mrp = QStringLiteral("100");
        batchRow->sellRate = QStringLiteral("100");
        batchRow->gst = QStringLiteral("5");
        // Five packs, bought at 60 and priced at 100; the batch loss test lowers this margin for
        // one of the two.
        batchRow->batchInventory = stockBatch(batchRow->batchNo, 5, QDate(2028, 5, 31));
        row.multipleBatches.append(batchRow);
    }
    // The flag lists the batch rows under the item row; with it off, the same two batch rows stay
    // in the model but are folded away.
    row.hasMultipleBatches = true;
    // What the item row shows for its batch when several are in use. The quantity set after it is
    // the sum of the batch rows, 1 + 1.
    row.batchNo = QStringLiteral("*");
    row.quantityBulk = QStringLiteral("2");
}

// One question put to the user through the confirm seam, kept so a test can compare its wording.
struct Asked {
    QString title;
    QString message;
};

// The main grid in a real window, on one tab that is entered in the session. Dialogs and warnings
// are replaced by functions that record the call and answer at once from the fields below. The
// test shares the row objects with the grid and reads the outcome from them.
class Grid {
public:
    // The rows are shared, not copied: a test that changes its own row pointer changes the one on
    // display, and shows it with refresh().
    explicit Grid(QList<std::shared_ptr<SalesGridData>> rows, bool viewMode = false, bool pastSales = false)
    {
        // After the fixture's reset of the globals.
        CalculationClock::setNow([] { return kNow; });
        // The session is shared by the tests in this program, so tabs left from before must go
        // before this one is added.
        SalesModel::session().resetSalesViewModel();
        tab = std::make_shared<SalesTabModel>();
        tab->itemsList = std::move(rows);
        tab->isViewMode = viewMode;
        tab->isPastSales = pastSales;
        // The grid's late answers are written to a row whose tab is still open in the session, so
        // a tab kept outside it would not behave like a real one.
        SalesModel::session().tabs().append(SalesTab{tab, nullptr});
        SalesModel::session().currentSalesTabIndex = 0;
        page = app.pushPage();
        auto *layout = new QVBoxLayout(page);
        SalesGridSection::Config config;
        config.height = 700;
        config.width = 1200;
        config.onSearchTextChanged = [this](const QString &text, int n) { searches.append({text, n}); };
        // A coroutine that ends without waiting, so a choice in the item cell is complete once it
        // is recorded here.
        config.onSelectItem = [this](SalesItemSearchModel suggestion, int n) -> QCoro::Task<void> {
            chosen.append({suggestion.skuID, n});
            co_return;
        };
        config.onRefresh = [this] { ++refreshes; };
        wrapper = SalesTabProviderWrapper::mainGrid(tab, &common, &controllers, config);
        // Cast to the concrete section, since the tests need its seams and row widgets.
        section = static_cast<SalesGridSection *>(wrapper->gridSection());
        // Reads `answer` when the question is put, so a test may set it after building the grid.
        // It finishes at once, with no event loop in between; tests that need a delay put their
        // own function in place.
        section->seams().confirm = [this](QWidget *, QString title, QString message) -> QCoro::Task<bool> {
            asked.append({title, message});
            co_return answer;
        };
        section->seams().askNegativeInventory = [this](QWidget *) -> QCoro::Task<bool> {
            ++stockQuestions;
            co_return stockAnswer;
        };
        section->seams().warn = [this](QWidget *, const QString &text) { warnings.append(text); };
        layout->addWidget(wrapper);
        app.window()->resize(1200, 700);
        app.window()->show();
        // Rows are made once the grid is on screen: a page added to a shown
        // window is shown in the next turn of the event loop.
        if (!QTest::qWaitFor([this] { return section->isVisible(); }))
            qWarning("the grid was not shown");
    }
    // The body runs before the members go, so the grid is deleted while its tab, providers and
    // controllers still exist. A test that deletes the wrapper itself must set it to null, which
    // makes the delete here do nothing.
    ~Grid()
    {
        delete wrapper;
        SalesModel::session().resetSalesViewModel();
    }

    bool waitActive() { return QTest::qWaitForWindowActive(app.window()); }
    // Null for a row that has not been made yet, as with row 99 of a long bill before the focus
    // gets there.
    SalesItemRow *row(int i) const { return section->itemRowWidget(i); }
    // For changes written straight to the model: tells the tab's listeners, then runs the waiting
    // events so the widgets are up to date on return.
    void refresh()
    {
        section->tabProvider()->notifyListeners();
        QCoreApplication::processEvents();
    }

    // Declared first, so the application state is set up before the other members and torn down
    // after them.
    AppFixture app;
    std::shared_ptr<SalesTabModel> tab;
    CommonSalesProvider common;
    MainSalesControllers controllers;
    QWidget *page = nullptr;
    SalesTabProviderWrapper *wrapper = nullptr;
    SalesGridSection *section = nullptr;
    // Text and row number for each call; the number starts at 1, so the first row reports 1.
    QList<QPair<QString, int>> searches;
    QList<QPair<QString, int>> chosen;
    QList<Asked> asked;
    QStringList warnings;
    int refreshes = 0;
    int stockQuestions = 0;
    // Both questions are answered with yes unless a test says otherwise.
    bool answer = true;
    bool stockAnswer = true;
};

// The colour the grid draws behind a row: a point of its serial cell that
// the centred number does not cover.
QString drawnRowBackground(QWidget *section, QWidget *inRow)
{
    // One pixel in from the corner, clear of the widget's edge, in the section's coordinates.
    const QPoint at = inRow->mapTo(section, QPoint(1, 1));
    // Grabs what is painted and does not read a palette, so it also shows a row with no colour of
    // its own. The result has the alpha first: "#ffffffff" is opaque white.
    return section->grab(QRect(at, QSize(1, 1))).toImage().pixelColor(0, 0).name(QColor::HexArgb);
}

// Sets the focus directly, past the navigator, and waits because it may arrive in a later turn of
// the event loop.
void focusAndWait(QWidget *w)
{
    w->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(w->hasFocus());
}

// A press followed by a release; the tests of held keys build their events themselves, as this
// can't mark an auto-repeat.
void key(QWidget *w, Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QTest::keyClick(w, k, mods);
}

// At each paint of the grid's rows area, the narrowest row made, as a share
// of the area's width: what the clerk sees in that frame.
class RowWidthsAtPaint : public QObject {
public:
    // Filters at the application, so it needs no pointer to the grid and can be set up before the
    // grid exists. It must be, or the first paint is missed.
    RowWidthsAtPaint() { qApp->installEventFilter(this); }
    ~RowWidthsAtPaint() override { qApp->removeEventFilter(this); }
    QList<double> narrowest;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *area = qobject_cast<QWidget *>(watched);
        // Keeps to paints of the one widget with this object name; the rows are its direct
        // children.
        if (event->type() == QEvent::Paint && area && area->objectName() == QLatin1String("salesGridRows")) {
            // A visible row 600 wide in an area 1200 wide gives 0.5. A paint with no visible row
            // records 1.0, and the divisor is at least 1 for an area without width.
            double least = 1.0;
            for (const SalesItemRow *row : area->findChildren<SalesItemRow *>(Qt::FindDirectChildrenOnly))
                if (row->isVisible())
                    least = std::min(least, double(row->width()) / std::max(1, area->width()));
            narrowest.append(least);
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

// Tests of the whole grid section with its real rows, cells and navigator. Each builds its own
// Grid, works it with key events or clicks, and reads the result from the shared row, the tab and
// the recorded questions.
class TestSalesGridSection : public QObject {
    Q_OBJECT

private slots:
    // Runs before each data row, ahead of the Grid. Grid sets the clock a second time because its
    // fixture resets it.
    void init()
    {
        CalculationClock::setNow([] { return kNow; });
        StoreSettings::allowNegativeInventory = false;
    }
    // Runs after a failed test as well, so a changed clock or stock setting does not reach the
    // next one.
    void cleanup()
    {
        CalculationClock::reset();
        StoreSettings::allowNegativeInventory = false;
    }

    // ---- The table as a view of the tab ----

    void batchRowsAreListedOnlyWhenSpreadAndExpanded_data()
    {
        QTest::addColumn<int>("batchRows");
        QTest::addColumn<bool>("multi");
        QTest::addColumn<int>("tableRows");
        // Three is the item row plus its two batch rows.
        QTest::newRow("two batch rows, expanded") << 2 << true << 3;
        QTest::newRow("two batch rows, collapsed") << 2 << false << 1;
        // The flag alone is not enough: with one batch row there is nothing to spread, and the
        // item row stands for it.
        QTest::newRow("one batch row") << 1 << true << 1;
    }

    void batchRowsAreListedOnlyWhenSpreadAndExpanded()
    {
        QFETCH(int, batchRows);
        QFETCH(bool, multi);
        QFETCH(int, tableRows);
        auto row = itemRow(QStringLiteral("SKU1"));
        spreadOverTwoBatches(*row);
        while (row->multipleBatches.size() > batchRows)
            row->multipleBatches.removeLast();
        // Set after the trimming, so the flag and the number of batch rows vary independently.
        row->hasMultipleBatches = multi;
        Grid grid({row});
        QCOMPARE(grid.section->tableRowCount(), tableRows);
        if (tableRows == 3) {
            // Item row 1, second batch row: both parts of the number count from 1, while the
            // widget is asked for by index 0, 1.
            QCOMPARE(grid.section->batchRowWidget(0, 1)->serial->text(), QStringLiteral("1.2"));
            QCOMPARE(grid.row(0)->sellRateStar->isVisibleTo(grid.row(0)), true);
            // While batch rows are listed, the discount is edited in them and the item row's own
            // cell is closed.
            QVERIFY(!grid.row(0)->discount->isEnabled());
            // The arrow folds them away and opens the row's own cells.
            grid.row(0)->expandIcon->click();
            // The table is brought up to date through the event loop, so the row count is read
            // after it.
            QCoreApplication::processEvents();
            QCOMPARE(grid.section->tableRowCount(), 1);
            QVERIFY(grid.row(0)->discount->isEnabled());
        }
    }

    void changesUpdateCellsInPlace()
    {
        auto first = itemRow(QStringLiteral("SKU1"));
        Grid grid({first, emptyRow()});
        // The widget and its editor are remembered to prove below that an update writes into them
        // and does not replace them, which would lose the focus and the cursor.
        SalesItemRow *widget = grid.row(0);
        QLineEdit *itemField = widget->item->field();
        first->mrp = QStringLiteral("120");
        first->rowAmount = Money::fromDouble(240);
        // Called for one row; the texts are compared at once, with no turn of the event loop
        // between.
        grid.common.notifyRowChanged(grid.tab.get(), first.get());
        QCOMPARE(widget->mrp->text(), QStringLiteral("120"));
        QCOMPARE(widget->amount->text(), QStringLiteral("240.00"));
        grid.refresh();
        QCOMPARE(grid.row(0), widget); // the same row widget and editors
        QCOMPARE(grid.row(0)->item->field(), itemField);
        // The row's focus handle still points at the editor it had before the refresh.
        QCOMPARE(first->itemSearchTextFocus.widget(), itemField);

        // A released row's editors leave the tracked set; a new row gets new ones.
        grid.tab->itemsList.removeFirst();
        // The list now holds the empty row and then SKU2, so the new item is at index 1 and shows
        // serial number 2.
        grid.tab->itemsList.append(itemRow(QStringLiteral("SKU2")));
        grid.refresh();
        QVERIFY(!grid.section->navigator()->isTracked(itemField));
        QVERIFY(grid.section->navigator()->isTracked(grid.row(1)->item->field()));
        QCOMPARE(grid.row(1)->serial->text(), QStringLiteral("2"));
    }

    void rowsOutOfViewGetTheirCellsWhenTheFocusComes()
    {
        QList<std::shared_ptr<SalesGridData>> rows;
        for (int i = 0; i < 100; ++i)
            rows.append(itemRow(QStringLiteral("SKU%1").arg(i)));
        // Declared before the grid, so its filter is in place for the first frame.
        RowWidthsAtPaint widths;
        Grid grid(rows);
        QVERIFY(grid.waitActive());
        // Never a frame with rows drawn narrower than the grid.
        QTRY_VERIFY(!widths.narrowest.isEmpty());
        // The smallest share over the recorded frames is exactly 1.0, so in no frame was a visible
        // row narrower than the area.
        QCOMPARE(*std::min_element(widths.narrowest.cbegin(), widths.narrowest.cend()), 1.0);
        // A bound on the work, not an exact count: the window is 700 high and a bill of 100 rows
        // must not have widgets for them all.
        QVERIFY2(grid.section->realizedRowCount() < 60, qPrintable(QString::number(grid.section->realizedRowCount())));
        QVERIFY(!grid.row(99));
        // With no widget made, the row's focus handle has no editor either; the navigator has to
        // ask for one before it can move there.
        QVERIFY(!rows.at(99)->quantityBulkFocus.isBound());
        // The rows made stand one under the other, each as wide as the grid,
        // by the time the grid is first drawn.
        QCoreApplication::sendPostedEvents();
        for (int i = 0; i < 6; ++i) {
            QWidget *made = grid.row(i);
            QVERIFY(made);
            QCOMPARE(made->width(), made->parentWidget()->width());
            QVERIFY(made->isVisible());
            // The distance between neighbouring rows equals that of the first two, so no row is
            // left at a provisional place.
            if (i > 0)
                QCOMPARE(made->y() - grid.row(i - 1)->y(), grid.row(1)->y() - grid.row(0)->y());
        }
        QVERIFY(grid.row(1)->y() >= grid.row(0)->height());
        QWidget *bulk = grid.row(0)->quantity->bulk();
        focusAndWait(bulk);
        // The rows have no batch rows, so one press moves from quantity to quantity. 99 presses
        // cross the rows that had no widgets at the start, and each step waits for its target
        // before the next key.
        for (int i = 1; i < 100; ++i) {
            key(QApplication::focusWidget(), Qt::Key_Down);
            QTRY_VERIFY2(rows.at(i)->quantityBulkFocus.hasFocus(), qPrintable(QString::number(i)));
        }
        QVERIFY(grid.row(99));
        QCOMPARE(rows.at(99)->quantityBulkFocus.widget(), grid.row(99)->quantity->bulk());
        // Scrolled into view.
        QWidget *editor = grid.row(99)->quantity->bulk();
        // The editor's rectangle in the section's coordinates; its centre must lie inside the
        // section, so the grid has scrolled along with the focus.
        const QRect inViewport(editor->mapTo(grid.section, QPoint(0, 0)), editor->size());
        QVERIFY(grid.section->rect().contains(inViewport.center()));
        // The visible-cell list follows the rows, made or not.
        QCOMPARE(grid.section->buildVisibleCellRefs().size(), 100 * 10);
    }

    void iconColumnFollowsTheTabState_data()
    {
        QTest::addColumn<bool>("view");
        QTest::addColumn<bool>("past");
        QTest::addColumn<QString>("icons"); // return, delete, alternates, expand of an item row with two batch rows
        // No return icon even in a new bill, as the row already holds an item; the keyboard cases
        // below reach that icon in an empty row.
        QTest::newRow("new bill") << false << false << "-DAE";
        QTest::newRow("saved draft in view mode: empty") << true << false << "----";
        QTest::newRow("past sale in view mode: the arrow only") << true << true << "---E";
    }

    void iconColumnFollowsTheTabState()
    {
        QFETCH(bool, view);
        QFETCH(bool, past);
        QFETCH(QString, icons);
        auto row = itemRow(QStringLiteral("SKU1"));
        spreadOverTwoBatches(*row);
        Grid grid({row}, view, past);
        SalesItemRow *w = grid.row(0);
        QString shown;
        // isVisibleTo asks whether the icon would show if the row did, so the result does not
        // depend on the window. The four letters follow the order given in the table.
        shown += w->returnIcon->isVisibleTo(w) ? QLatin1Char('R') : QLatin1Char('-');
        shown += w->deleteIcon->isVisibleTo(w) ? QLatin1Char('D') : QLatin1Char('-');
        shown += w->alternateIcon->isVisibleTo(w) ? QLatin1Char('A') : QLatin1Char('-');
        shown += w->expandIcon->isVisibleTo(w) ? QLatin1Char('E') : QLatin1Char('-');
        QCOMPARE(shown, icons);
    }

    void rowColours_data()
    {
        QTest::addColumn<bool>("returnRow");
        QTest::addColumn<QStringList>("types");
        QTest::addColumn<QString>("background");
        QTest::addColumn<QString>("text");
        // Colours have the alpha first. The background and the text are set by different things:
        // the return mark colours the background, a schedule type the text.
        QTest::newRow("return row") << true << QStringList() << "#fffbcbb3" << "#ff000000";
        QTest::newRow("narcotic") << false << QStringList{QStringLiteral("Narcotic")} << "#fff6bcca" << "#ff000000";
        // No row colour: the grid's white shows through.
        QTest::newRow("schedule H1 text") << false << QStringList{QStringLiteral("Schedule H1")} << "#ffffffff"
                                          << "#ff28589c";
    }

    void rowColours()
    {
        QFETCH(bool, returnRow);
        QFETCH(QStringList, types);
        QFETCH(QString, background);
        QFETCH(QString, text);
        auto row = itemRow(QStringLiteral("SKU1"), {}, types);
        row->isReturnRow = returnRow;
        // Gives the item row a batch row, whose background and texts must match it.
        spreadOverTwoBatches(*row);
        Grid grid({row});
        QVERIFY(grid.waitActive());
        SalesItemRow *w = grid.row(0);
        SalesBatchRow *batchRow = grid.section->batchRowWidget(0, 0);
        QVERIFY(batchRow);
        QCOMPARE(drawnRowBackground(grid.section, w->serial), background);
        QCOMPARE(drawnRowBackground(grid.section, batchRow->serial), background);
        // A read-only cell shows the row's background, not a box of its own.
        QCOMPARE(drawnRowBackground(grid.section, w->pack), background);
        // Texts of labels and cells, editable or read-only, in the row's colour.
        QVERIFY(!w->pack->isEnabled());
        // Labels draw with WindowText and line edits with Text, so the role is listed with the
        // widget.
        const QList<QPair<QWidget *, QPalette::ColorRole>> texts{
            {w->serial, QPalette::WindowText}, {w->amount, QPalette::WindowText},
            {w->item->field(), QPalette::Text}, {w->quantity->bulk(), QPalette::Text},
            {w->pack, QPalette::Text},          {batchRow->amount, QPalette::WindowText},
            {batchRow->mrp, QPalette::Text}};
        for (const auto &[widget, role] : texts) {
            // A read-only cell is painted with the Disabled group; reading the Active one would
            // check a colour that is not on screen.
            const QPalette::ColorGroup group = widget->isEnabled() ? QPalette::Active : QPalette::Disabled;
            QCOMPARE(widget->palette().color(group, role).name(QColor::HexArgb), text);
        }
    }

    void rowColoursFollowTheRow()
    {
        auto row = itemRow(QStringLiteral("SKU1"));
        Grid grid({row, emptyRow()});
        QVERIFY(grid.waitActive());
        QCOMPARE(drawnRowBackground(grid.section, grid.row(0)->serial), QStringLiteral("#ffffffff"));
        // Background and text change in one refresh on the same widget: the return mark gives the
        // first, Schedule H the second.
        row->isReturnRow = true;
        row->selectedItem.type = {QStringLiteral("Schedule H")};
        grid.refresh();
        QCOMPARE(drawnRowBackground(grid.section, grid.row(0)->serial), QStringLiteral("#fffbcbb3"));
        QCOMPARE(grid.row(0)->amount->palette().color(QPalette::WindowText).name(QColor::HexArgb),
                 QStringLiteral("#ff28589c"));
        // The other row keeps its own colours.
        QCOMPARE(drawnRowBackground(grid.section, grid.row(1)->serial), QStringLiteral("#ffffffff"));
        QCOMPARE(grid.row(1)->amount->palette().color(QPalette::WindowText).name(QColor::HexArgb),
                 QStringLiteral("#ff000000"));
        // Both causes are taken back, and the widget must return to white and black with nothing
        // left of the earlier colours.
        row->isReturnRow = false;
        row->selectedItem.type.clear();
        grid.refresh();
        QCOMPARE(drawnRowBackground(grid.section, grid.row(0)->serial), QStringLiteral("#ffffffff"));
        QCOMPARE(grid.row(0)->amount->palette().color(QPalette::WindowText).name(QColor::HexArgb),
                 QStringLiteral("#ff000000"));
    }

    // ---- Keyboard ----

    void keyboardEdgeCases_data()
    {
        // Places are written as row and cell: "1:gst" is the gst cell of the second item row,
        // "0.0:bulk" the pack quantity in the first batch row under the first item row. The setup
        // names the rows to build.
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("mods");
        QTest::addColumn<QString>("to");
        // Row 1 holds an item, so its return icon is no stop and gst is the last one.
        QTest::newRow("tab on the last cell stays") << "two" << "1:gst" << int(Qt::Key_Tab) << 0 << "1:gst";
        QTest::newRow("shift+tab on the first cell stays")
            << "two" << "0:item" << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << "0:item";
        QTest::newRow("tab from gst skips the return icon of a row with an item")
            << "two" << "0:gst" << int(Qt::Key_Tab) << 0 << "1:item";
        // With no item in the row the return icon can be reached, and it comes after gst.
        QTest::newRow("tab from gst of an empty row reaches its return icon")
            << "empty" << "0:gst" << int(Qt::Key_Tab) << 0 << "0:return";
        QTest::newRow("arrow down from pack quantity into the first batch row")
            << "batches" << "0:bulk" << int(Qt::Key_Down) << 0 << "0.0:bulk";
        // The batch row has no item cell, so the move lands on the first cell there that takes the
        // focus, its pack quantity.
        QTest::newRow("arrow down from the item cell to the batch row's first cell")
            << "batches" << "0:item" << int(Qt::Key_Down) << 0 << "0.0:bulk";
        QTest::newRow("enter in pack quantity moves on") << "two" << "0:bulk" << int(Qt::Key_Return) << 0 << "0:mrp";
        QTest::newRow("ctrl+arrow right is not the grid's")
            << "two" << "0:bulk" << int(Qt::Key_Right) << int(Qt::ControlModifier) << "0:bulk";
        QTest::newRow("shift+arrow right moves one cell")
            << "two" << "0:bulk" << int(Qt::Key_Right) << int(Qt::ShiftModifier) << "0:mrp";
        // Escape asks to close the top page; there is no other page here, so the focus must still
        // be in the cell.
        QTest::newRow("esc in a quantity on the only page keeps the focus")
            << "two" << "0:bulk" << int(Qt::Key_Escape) << 0 << "0:bulk";
        // The other cells are read-only in this mode, so Tab passes over them to the next row's
        // loose quantity.
        QTest::newRow("view mode of a past sale: tab visits loose quantities only")
            << "pastView" << "0:loose" << int(Qt::Key_Tab) << 0 << "1:loose";
    }

    void keyboardEdgeCases()
    {
        QFETCH(QString, setup);
        QFETCH(QString, from);
        QFETCH(int, key);
        QFETCH(int, mods);
        QFETCH(QString, to);
        QList<std::shared_ptr<SalesGridData>> rows;
        bool view = false;
        bool past = false;
        if (setup == QLatin1String("empty")) {
            rows = {emptyRow()};
        } else if (setup == QLatin1String("batches")) {
            auto row = itemRow(QStringLiteral("SKU1"));
            spreadOverTwoBatches(*row);
            rows = {row};
        } else {
            rows = {itemRow(QStringLiteral("SKU1")), itemRow(QStringLiteral("SKU2"))};
            if (setup == QLatin1String("pastView")) {
                view = past = true;
                // Loose quantities are open for items sold loose, so without this the view mode
                // rows would have no cell to visit.
                for (auto &r : rows)
                    r->selectedItem.sellLoose = true;
            }
        }
        Grid grid(rows, view, past);
        QVERIFY(grid.waitActive());
        // Turns a place name into the widget. It looks the row up at the time of the call, so
        // using it again after the key finds the row widgets as they are then.
        auto cell = [&grid](const QString &name) -> QWidget * {
            const QStringList parts = name.split(QLatin1Char(':'));
            const QStringList rowParts = parts.at(0).split(QLatin1Char('.'));
            const int r = rowParts.at(0).toInt();
            if (rowParts.size() == 2) {
                SalesBatchRow *b = grid.section->batchRowWidget(r, rowParts.at(1).toInt());
                // The cast gives both branches one pointer type. A batch row knows two names here:
                // "bulk", and otherwise the mrp cell.
                return parts.at(1) == QLatin1String("bulk") ? static_cast<QWidget *>(b->quantity->bulk()) : b->mrp;
            }
            SalesItemRow *w = grid.row(r);
            const QString c = parts.at(1);
            if (c == QLatin1String("item"))
                return w->item->field();
            if (c == QLatin1String("bulk"))
                return w->quantity->bulk();
            if (c == QLatin1String("loose"))
                return w->quantity->loose();
            if (c == QLatin1String("mrp"))
                return w->mrp;
            if (c == QLatin1String("gst"))
                return w->gst;
            // What remains is "return"; a misspelt cell name would end up here as well.
            return w->returnIcon;
        };
        QWidget *start = cell(from);
        focusAndWait(start);
        QTest::keyClick(start, Qt::Key(key), Qt::KeyboardModifiers(mods));
        QWidget *target = cell(to);
        // On failure the message names the widget that has the focus, which tells a key that went
        // too far from one that did nothing.
        QTRY_VERIFY2(target->hasFocus(), qPrintable(QApplication::focusWidget()
                                                        ? QApplication::focusWidget()->objectName()
                                                        : QStringLiteral("nothing")));
        // A second look after a pause catches a focus that arrives rightly and is then moved on by
        // a delayed step.
        QTest::qWait(30);
        QVERIFY2(target->hasFocus(), qPrintable(QApplication::focusWidget()
                                                    ? QApplication::focusWidget()->objectName() + QLatin1Char(' ')
                                                          + QApplication::focusWidget()->metaObject()->className()
                                                    : QStringLiteral("nothing")));
    }

    void enterInAnEmptySearchCellMovesOn()
    {
        auto row = itemRow(QStringLiteral("SKU1"));
        // A manual return opens the expiry cell, which gives the second Enter a place to go right
        // after the batch.
        row->isReturnRow = row->isManualReturn = true; // expiry editable
        Grid grid({row});
        QVERIFY(grid.waitActive());
        QLineEdit *item = grid.row(0)->item->field();
        focusAndWait(item);
        // An empty search cell has no list to take Enter, so the cell itself passes the focus on;
        // with a list open, Enter would choose from it.
        key(item, Qt::Key_Return); // nothing offered: on to the batch cell
        QTRY_VERIFY(grid.row(0)->batch->field()->hasFocus());
        key(grid.row(0)->batch->field(), Qt::Key_Return); // the item has no batches: on to the expiry
        QTRY_VERIFY(grid.row(0)->expiry->hasFocus());
    }

    void firstItemCellTakesTheFocusOnShow()
    {
        Grid grid({emptyRow()});
        QVERIFY(grid.waitActive());
        // The test sets no focus itself; the grid has to do so when it is shown.
        QTRY_VERIFY2(grid.row(0)->item->field()->hasFocus(),
                     qPrintable(QApplication::focusWidget() ? QApplication::focusWidget()->objectName()
                                                            : QStringLiteral("nothing")));
    }

    void heldArrowMovesOneCell()
    {
        Grid grid({itemRow(QStringLiteral("SKU1"))});
        QVERIFY(grid.waitActive());
        QWidget *bulk = grid.row(0)->quantity->bulk();
        focusAndWait(bulk);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
        QCoreApplication::sendEvent(bulk, &press);
        QTRY_VERIFY(grid.row(0)->mrp->hasFocus());
        // The last argument marks an auto-repeat. The first press moved from quantity to mrp; this
        // one goes to mrp and must not move further.
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier, QString(), true);
        QCoreApplication::sendEvent(grid.row(0)->mrp, &repeat);
        QTest::qWait(30);
        QVERIFY(grid.row(0)->mrp->hasFocus());
    }

    void arrowUpFromTheFirstRowOpensTheCustomerSection()
    {
        Grid grid({itemRow(QStringLiteral("SKU1"))});
        QVERIFY(grid.waitActive());
        // The section starts closed, so leaving the grid upward has to open it and ask for one
        // redraw.
        grid.tab->isCustomerSectionExpanded = false;
        auto *customerField = new QLineEdit(grid.page);
        grid.page->layout()->addWidget(customerField);
        customerField->show();
        // Plain line edits stand for the customer section's fields; binding them to the tab's
        // focus handles is what lets the grid find them.
        SalesTabFocus::of(grid.tab)->customerSearchFocus.bind(customerField);
        focusAndWait(grid.row(0)->quantity->bulk());
        key(grid.row(0)->quantity->bulk(), Qt::Key_Up);
        QVERIFY(grid.tab->isCustomerSectionExpanded);
        QCOMPARE(grid.refreshes, 1);
        QTRY_VERIFY(customerField->hasFocus()); // no doctor field: the customer search
        // With the doctor field built, it takes the focus.
        auto *doctorField = new QLineEdit(grid.page);
        grid.page->layout()->addWidget(doctorField);
        doctorField->show();
        SalesTabFocus::of(grid.tab)->doctorFieldFocus.bind(doctorField);
        // The section is open by now, so this second Up just moves the focus, this time to the
        // doctor field, which goes before the customer search.
        focusAndWait(grid.row(0)->quantity->bulk());
        key(grid.row(0)->quantity->bulk(), Qt::Key_Up);
        QTRY_VERIFY(doctorField->hasFocus());
        QCOMPARE(grid.refreshes, 1); // already open: no second redraw
    }

    void enterOnTheReturnIconPressesIt()
    {
        Grid grid({emptyRow()});
        QVERIFY(grid.waitActive());
        // Marking a return needs a customer; without one the same press would end in a warning, as
        // the next test shows.
        grid.tab->selectedCustomer.userID = QStringLiteral("U1");
        focusAndWait(grid.row(0)->returnIcon);
        key(grid.row(0)->returnIcon, Qt::Key_Return);
        QVERIFY(grid.tab->itemsList.at(0)->isReturnRow);
        // The row is marked at once, but its tooltip follows with the refresh, which may still be
        // waiting in the event loop.
        QCoreApplication::processEvents();
        QCOMPARE(grid.row(0)->returnIcon->toolTip(), QStringLiteral("Unmark row as return"));
    }

    void returnMarkNeedsACustomer()
    {
        Grid grid({emptyRow()});
        grid.row(0)->returnIcon->click();
        QVERIFY(!grid.tab->itemsList.at(0)->isReturnRow);
        QCOMPARE(grid.warnings, QStringList{QStringLiteral("Please select customer to proceed with return")});
    }

    void deleteRules()
    {
        Grid grid({emptyRow()});
        // The single empty row is kept, so there is still a place to type; the attempt ends in a
        // warning.
        grid.row(0)->deleteIcon->click();
        QCOMPARE(grid.tab->itemsList.size(), 1);
        QCOMPARE(grid.warnings, QStringList{QStringLiteral("Cannot delete the only empty row.")});
        grid.tab->itemsList.append(emptyRow());
        grid.refresh();
        QVERIFY(grid.waitActive());
        focusAndWait(grid.row(1)->item->field());
        // Deleting index 1 of two leaves one row, so the place the focus should return to no
        // longer exists and the last row takes it.
        grid.row(1)->deleteIcon->click();
        QCOMPARE(grid.tab->itemsList.size(), 1);
        // The focus goes to the item cell of the row now at that place (the last one).
        QTRY_VERIFY(grid.row(0)->item->field()->hasFocus());
        // The same single row, now with an item: this one may go, leaving a table without rows.
        grid.tab->itemsList = {itemRow(QStringLiteral("SKU1"))};
        grid.refresh();
        grid.row(0)->deleteIcon->click();
        QCOMPARE(grid.tab->itemsList.size(), 0); // the only row holding an item goes
        QCOMPARE(grid.section->tableRowCount(), 0);
    }

    // ---- Item cell ----

    void itemCellHandsSearchToTheScreenAndOffersCreateNew()
    {
        Grid grid({emptyRow()});
        QVERIFY(grid.waitActive());
        QLineEdit *field = grid.row(0)->item->field();
        focusAndWait(field);
        // Three keystrokes make three searches, with no pause between typing and asking. The typed
        // text is also stored as the row's item name.
        QTest::keyClicks(field, QStringLiteral("dol"));
        QCOMPARE(grid.searches.size(), 3);
        QCOMPARE(grid.searches.last(), (QPair<QString, int>(QStringLiteral("dol"), 1)));
        QCOMPARE(grid.tab->itemsList.at(0)->itemName, QStringLiteral("dol"));
        QVERIFY(grid.tab->isMedicineEdited);
        QVERIFY(!grid.row(0)->item->isListShown()); // no answer yet: no list at all

        // Plays the screen's answer: the suggestions are put into the tab, and the notification
        // after it opens the list.
        SalesItemSearchModel dolo;
        dolo.skuID = QStringLiteral("SKU9");
        dolo.medicineName = QStringLiteral("Dolo 650");
        grid.tab->itemsSearchList = {dolo};
        grid.refresh(); // the screen's answer arrives with the tab's notification
        QTRY_VERIFY(grid.row(0)->item->isListShown());
        CommonSearch<SalesItemSearchModel> *search = grid.row(0)->item->search();
        // One suggestion plus the entry for a new item, which comes last.
        QCOMPARE(search->optionCount(), 2);
        QCOMPARE(search->optionLabelAt(0), QStringLiteral("Dolo 650"));
        QCOMPARE(search->optionLabelAt(1), QStringLiteral("+ Create New Sku"));
        // The list opens without taking the focus, so typing can go on in the cell.
        QVERIFY(field->hasFocus());
        key(field, Qt::Key_Return); // the list takes Enter, not the grid
        QTRY_COMPARE(grid.chosen.size(), 1);
        QCOMPARE(grid.chosen.at(0), (QPair<QString, int>(QStringLiteral("SKU9"), 1)));
        // Choosing clears the suggestions and writes the item to the row, so the list does not
        // open again on the next refresh.
        QVERIFY(grid.tab->itemsSearchList.isEmpty());
        QCOMPARE(grid.tab->itemsList.at(0)->skuID, QStringLiteral("SKU9"));
    }

    void createNewSkuOpensTheDialogWithTheRowText()
    {
        Grid grid({emptyRow()});
        QVERIFY(grid.waitActive());
        QString initial;
        // Takes the place of the dialog for a new item. It keeps the name it was given and returns
        // the created item under the keys skuID and skuName.
        grid.section->seams().createSku = [&initial](QWidget *, QString name)
            -> QCoro::Task<std::optional<QVariantMap>> {
            initial = name;
            co_return QVariantMap{{QStringLiteral("skuID"), QStringLiteral("NEW1")},
                                  {QStringLiteral("skuName"), QStringLiteral("Fresh Item")}};
        };
        QLineEdit *field = grid.row(0)->item->field();
        focusAndWait(field);
        QTest::keyClicks(field, QStringLiteral("fre"));
        SalesItemSearchModel other;
        other.skuID = QStringLiteral("SKU1");
        other.medicineName = QStringLiteral("Frenzy");
        grid.tab->itemsSearchList = {other};
        // Announces the suggestions to this cell directly, where the test above goes through the
        // tab's notification.
        grid.row(0)->item->suggestionsArrived();
        QTRY_VERIFY(grid.row(0)->item->isListShown());
        // The list starts on its first entry, Frenzy; one step down reaches the entry that creates
        // a new item.
        key(field, Qt::Key_Down);
        key(field, Qt::Key_Return);
        QTRY_COMPARE(grid.chosen.size(), 1);
        QCOMPARE(initial, QStringLiteral("fre"));
        // The created item takes the same path as a chosen suggestion, so the screen's callback
        // receives its ID.
        QCOMPARE(grid.chosen.at(0).first, QStringLiteral("NEW1"));
    }

    void duplicateItemWarnsAndColoursRows()
    {
        // SKU1 stands at index 0 and 1 and is about to be chosen at index 3; SKU2 between them is
        // the row that must stay white.
        Grid grid({itemRow(QStringLiteral("SKU1")), itemRow(QStringLiteral("SKU1")), itemRow(QStringLiteral("SKU2")),
                   emptyRow()});
        QVERIFY(grid.waitActive());
        QLineEdit *field = grid.row(3)->item->field();
        focusAndWait(field);
        QTest::keyClicks(field, QStringLiteral("ite"));
        SalesItemSearchModel same;
        same.skuID = QStringLiteral("SKU1");
        same.medicineName = QStringLiteral("Item SKU1");
        grid.tab->itemsSearchList = {same};
        grid.row(3)->item->suggestionsArrived();
        QTRY_VERIFY(grid.row(3)->item->isListShown());
        key(field, Qt::Key_Return);
        // The warning counts rows from 1 and names those that already had the item, not the one
        // being filled.
        QTRY_COMPARE(grid.warnings, QStringList{QStringLiteral("This item is already added in row 1, 2.")});
        // The choice is complete at this point, but the colours come with the refresh that
        // follows.
        QCoreApplication::processEvents();
        for (int i : {0, 1, 3})
            QCOMPARE(drawnRowBackground(grid.section, grid.row(i)->serial), QStringLiteral("#ff34a0a4"));
        QCOMPARE(drawnRowBackground(grid.section, grid.row(2)->serial), QStringLiteral("#ffffffff"));
    }

    // ---- Cell edits ----

    void lossAlertClearsTheDiscountUnlessProceeded_data()
    {
        // `kept` is what the discount holds after the answer, in the row as well as in the cell.
        QTest::addColumn<bool>("proceed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("cancel") << false << "";
        QTest::newRow("proceed") << true << "50";
    }

    void lossAlertClearsTheDiscountUnlessProceeded()
    {
        QFETCH(bool, proceed);
        QFETCH(QString, kept);
        auto row = itemRow(QStringLiteral("SKU1"));
        auto batchRow = std::make_shared<SalesMultipleBatchGridData>();
        // One batch row without the spread flag, so the item row's own discount cell stays open
        // and this batch supplies the purchase rate.
        batchRow->batchInventory = stockBatch(QStringLiteral("B1"), 5, QDate(2028, 5, 31), 100, 60);
        row->multipleBatches = {batchRow};
        Grid grid({row});
        QVERIFY(grid.waitActive());
        // Set before typing, because the question is answered the moment it is put.
        grid.answer = proceed;
        focusAndWait(grid.row(0)->discount);
        // The first digit alone is no loss: 5 off 100 leaves 95, above the purchase rate of 60.
        // The second makes it 50 and brings the question.
        QTest::keyClicks(grid.row(0)->discount, QStringLiteral("50")); // 100 - 50 < 60: a loss
        QTRY_VERIFY(!grid.asked.isEmpty());
        QCOMPARE(grid.asked.first().title, QStringLiteral("Loss Alert!"));
        QCOMPARE(grid.asked.first().message,
                 QStringLiteral("Entered discount is more than margin. It will incur losses. Do you still want to "
                                "proceed?"));
        // Waits on the model and then on the cell, since a cleared discount has to reach both.
        QTRY_COMPARE(row->discount, kept);
        QTRY_COMPARE(grid.row(0)->discount->text(), kept);
    }

    void anAnswerAfterTheGridWentStillWritesTheRow()
    {
        auto row = itemRow(QStringLiteral("SKU1"));
        auto batchRow = std::make_shared<SalesMultipleBatchGridData>();
        batchRow->batchInventory = stockBatch(QStringLiteral("B1"), 5, QDate(2028, 5, 31), 100, 60);
        row->multipleBatches = {batchRow};
        // On the heap so that parts of it can be taken down in the middle of the test.
        auto grid = std::make_unique<Grid>(QList<std::shared_ptr<SalesGridData>>{row});
        QVERIFY(grid->waitActive());
        bool asked = false;
        // The dialog answers "Cancel" a little later, when the grid is gone.
        grid->section->seams().confirm = [&asked](QWidget *, QString, QString) -> QCoro::Task<bool> {
            // Set before the wait. The captures live in the function object kept with the seams,
            // which may go with the grid, so nothing after co_await may use them.
            asked = true;
            // The timer belongs to the coroutine, not to a widget, so it still fires after the
            // grid is deleted.
            QTimer timer;
            timer.setSingleShot(true);
            timer.start(100);
            co_await timer;
            co_return false;
        };
        focusAndWait(grid->row(0)->discount);
        QTest::keyClicks(grid->row(0)->discount, QStringLiteral("50"));
        // Makes sure the question is open before the grid goes; deleting earlier would test
        // nothing.
        QTRY_VERIFY(asked);
        // Only the grid goes: its tab stays open in the session.
        QPointer<SalesGridSection> section(grid->section);
        delete grid->wrapper;
        // Grid's destructor deletes this pointer too, so it must be null by then.
        grid->wrapper = nullptr;
        // The section went with its wrapper, so the answer arrives with no widget left to update.
        QVERIFY(!section);
        QTRY_VERIFY(row->discount.isEmpty()); // the row is written, no widget touched
    }

    // Across the Loss Alert the row is held weakly: once it left its tab, or
    // the tab was closed, the answer writes nothing into it.
    void anAnswerForARowNoLongerThereWritesNothing_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("row deleted") << "row deleted";
        QTest::newRow("tab closed") << "tab closed";
    }
    void anAnswerForARowNoLongerThereWritesNothing()
    {
        QFETCH(QString, meanwhile);
        auto row = itemRow(QStringLiteral("SKU1"));
        auto batchRow = std::make_shared<SalesMultipleBatchGridData>();
        batchRow->batchInventory = stockBatch(QStringLiteral("B1"), 5, QDate(2028, 5, 31), 100, 60);
        // As in the tests above, one batch bought at 60 makes a discount of 50 a loss.
        row->multipleBatches = {batchRow};
        Grid grid({row, itemRow(QStringLiteral("SKU2"))});
        QVERIFY(grid.waitActive());
        bool asked = false;
        bool answered = false;
        // "Cancel", a little later.
        grid.section->seams().confirm = [&asked, &answered](QWidget *, QString, QString) -> QCoro::Task<bool> {
            asked = true;
            QTimer timer;
            timer.setSingleShot(true);
            timer.start(100);
            co_await timer;
            // Used after the wait, which is fine in this test because the grid and its seams stay
            // alive throughout.
            answered = true;
            co_return false;
        };
        focusAndWait(grid.row(0)->discount);
        QTest::keyClicks(grid.row(0)->discount, QStringLiteral("50"));
        QTRY_VERIFY(asked);
        // The test's own pointer keeps the row alive in both cases, so "50" can't survive merely
        // because the object is gone: the answer has to notice that the row or its tab is no
        // longer part of the session.
        if (meanwhile == QLatin1String("row deleted")) {
            grid.tab->itemsList.removeOne(row);
        } else {
            const int index = SalesModel::session().tabs().indexOf(grid.tab.get());
            QVERIFY(index >= 0);
            // Takes the tab out of the session; the Grid still holds the model, so the row remains
            // readable.
            SalesModel::session().tabs().removeAt(index);
        }
        // Put to false after the question was raised, so a late write that turns it on again would
        // be seen as well.
        row->isDiscountBased = false;
        QTRY_VERIFY(answered);
        // `answered` is set just before the coroutine returns; the pause gives the code waiting
        // for it time to run.
        QTest::qWait(20);
        QCOMPARE(row->discount, QStringLiteral("50"));
        QVERIFY(!row->isDiscountBased);
    }

    void pastExpiryAsksOnceAfterTheLastKeystroke_data()
    {
        QTest::addColumn<bool>("proceed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("cancel empties the cell") << false << "";
        // December 2025 lies before the fixed date of 15 January 2026.
        QTest::newRow("proceed keeps it") << true << "Dec-25";
    }

    void pastExpiryAsksOnceAfterTheLastKeystroke()
    {
        QFETCH(bool, proceed);
        QFETCH(QString, kept);
        auto row = itemRow(QStringLiteral("SKU1"));
        // The expiry can be typed in a manual return; the row from itemRow() alone has it closed.
        row->isReturnRow = row->isManualReturn = true; // expiry editable
        row->expiry.clear();
        Grid grid({row});
        QVERIFY(grid.waitActive());
        grid.answer = proceed;
        focusAndWait(grid.row(0)->expiry);
        QTest::keyClicks(grid.row(0)->expiry, QStringLiteral("Dec-25"));
        // Half of the one-second pause: no question may have come yet, although a full date is
        // already in the cell.
        QTest::qWait(500);
        QVERIFY(grid.asked.isEmpty()); // one second after the last keystroke
        QTRY_COMPARE_WITH_TIMEOUT(grid.asked.size(), 1, 2000);
        QCOMPARE(grid.asked.first().title, QStringLiteral("Expired Product"));
        QCOMPARE(grid.asked.first().message,
                 QStringLiteral("The expiry date you entered is in the past. Do you want to proceed?"));
        QTRY_COMPARE(row->expiry, kept);
        // A second question, for instance from writing the answer back to the cell, would show up
        // within this time.
        QTest::qWait(50);
        QCOMPARE(grid.asked.size(), 1);
    }

    void expiryEditsInTwoRowsAreBothChecked()
    {
        auto first = itemRow(QStringLiteral("SKU1"));
        auto second = itemRow(QStringLiteral("SKU2"));
        for (auto &r : {first, second}) {
            r->isReturnRow = r->isManualReturn = true;
            r->expiry.clear();
        }
        Grid grid({first, second});
        QVERIFY(grid.waitActive());
        grid.answer = false;
        focusAndWait(grid.row(0)->expiry);
        // The second row is edited before the first row's second is over. One timer shared by both
        // would drop the first check, and just one question would come.
        QTest::keyClicks(grid.row(0)->expiry, QStringLiteral("Nov-25"));
        focusAndWait(grid.row(1)->expiry);
        QTest::keyClicks(grid.row(1)->expiry, QStringLiteral("Oct-25"));
        // Allows for two pauses; both rows must have asked, and the answer "no" must empty both.
        QTRY_COMPARE_WITH_TIMEOUT(grid.asked.size(), 2, 2500);
        QTRY_VERIFY(first->expiry.isEmpty());
        QTRY_VERIFY(second->expiry.isEmpty());
    }

    void priceEditsRecomputeTheBill()
    {
        auto row = itemRow(QStringLiteral("SKU1"), {stockBatch(QStringLiteral("B1"), 10, QDate(2028, 5, 31))});
        Grid grid({row});
        QVERIFY(grid.waitActive());
        focusAndWait(grid.row(0)->quantity->bulk());
        // Two packs fit in the ten of B1, so after the pause there is one batch row and a total to
        // compare against.
        QTest::keyClicks(grid.row(0)->quantity->bulk(), QStringLiteral("2"));
        QTRY_COMPARE_WITH_TIMEOUT(row->multipleBatches.size(), 1, 2000);
        QTRY_VERIFY(grid.tab->totalAmountNet.toDouble() > 0);
        const double before = grid.tab->totalAmountNet.toDouble();
        focusAndWait(grid.row(0)->sellRate);
        // Selects the present rate so that the typed digits replace it.
        grid.row(0)->sellRate->selectAll();
        QTest::keyClicks(grid.row(0)->sellRate, QStringLiteral("50"));
        QCOMPARE(row->sellRate, QStringLiteral("50"));
        // Typing a rate makes the rate the source of the price, and no longer the discount.
        QVERIFY(!row->isDiscountBased);
        QTRY_VERIFY(grid.tab->totalAmountNet.toDouble() < before);
        // The label has two decimals and may follow a little after the tab's total.
        QTRY_COMPARE(grid.section->totalLabel()->text(), grid.tab->totalAmountNet.toText(2));
        // The recalculation must not take the focus out of the cell being typed in.
        QVERIFY(grid.row(0)->sellRate->hasFocus());
    }

    // ---- Quantity and batches ----

    void quantityIsAllocatedAfterThePause()
    {
        // Three packs that expire in January 2027 and five a year later; the quantity below needs
        // both.
        auto row = itemRow(QStringLiteral("SKU1"), {stockBatch(QStringLiteral("B1"), 3, QDate(2027, 1, 31)),
                                                    stockBatch(QStringLiteral("B2"), 5, QDate(2028, 1, 31))});
        Grid grid({row});
        QVERIFY(grid.waitActive());
        focusAndWait(grid.row(0)->quantity->bulk());
        QTest::keyClicks(grid.row(0)->quantity->bulk(), QStringLiteral("5"));
        // From the keystroke until the pause is over the quantity is stored as pending and no
        // batch row exists.
        QVERIFY(grid.section->isQuantityPending());
        QTest::qWait(600);
        QVERIFY(row->multipleBatches.isEmpty()); // not before the second is over
        QTRY_COMPARE_WITH_TIMEOUT(row->multipleBatches.size(), 2, 2000);
        // The batch that expires first is used up before the next: 5 = 3 from B1 + 2 from B2.
        QCOMPARE(row->multipleBatches.at(0)->batchNo, QStringLiteral("B1"));
        QCOMPARE(row->multipleBatches.at(0)->quantityBulk, QStringLiteral("3"));
        QCOMPARE(row->multipleBatches.at(1)->quantityBulk, QStringLiteral("2"));
        QVERIFY(grid.warnings.isEmpty());
    }

    void quantityEditsInTwoRowsAreBothAllocated()
    {
        auto first = itemRow(QStringLiteral("SKU1"), {stockBatch(QStringLiteral("A1"), 10, QDate(2027, 1, 31))});
        auto second = itemRow(QStringLiteral("SKU2"), {stockBatch(QStringLiteral("C1"), 10, QDate(2027, 1, 31))});
        Grid grid({first, second});
        QVERIFY(grid.waitActive());
        focusAndWait(grid.row(0)->quantity->bulk());
        QTest::keyClicks(grid.row(0)->quantity->bulk(), QStringLiteral("4"));
        // Moves on at once, while the first row is still waiting for its pause; neither edit may
        // cancel the other.
        focusAndWait(grid.row(1)->quantity->bulk());
        QTest::keyClicks(grid.row(1)->quantity->bulk(), QStringLiteral("6"));
        QTRY_COMPARE_WITH_TIMEOUT(second->multipleBatches.size(), 1, 2000);
        // The first row was typed first, so by the time the second is allocated it must be done
        // too.
        QCOMPARE(first->multipleBatches.size(), 1);
        QCOMPARE(first->multipleBatches.at(0)->quantityBulk, QStringLiteral("4"));
        QCOMPARE(second->multipleBatches.at(0)->quantityBulk, QStringLiteral("6"));
    }

    void shortfallWarnsWithoutNegativeInventory()
    {
        auto row = itemRow(QStringLiteral("SKU1"), {stockBatch(QStringLiteral("B1"), 3, QDate(2027, 1, 31))});
        Grid grid({row});
        QVERIFY(grid.waitActive());
        focusAndWait(grid.row(0)->quantity->bulk());
        QTest::keyClicks(grid.row(0)->quantity->bulk(), QStringLiteral("5"));
        QTRY_COMPARE_WITH_TIMEOUT(grid.warnings.size(), 1, 2000);
        QCOMPARE(grid.warnings.first(), QStringLiteral("You have entered quantity more than avialable. Please enable "
                                                       "negative inventory from setup if you want."));
        // Five were typed and three are in stock. The warning does not cut the quantity down: the
        // row and the cell keep the 5.
        QCOMPARE(row->quantityBulk, QStringLiteral("5"));
        QCOMPARE(grid.row(0)->quantity->bulk()->text(), QStringLiteral("5"));
        // With negative inventory off there is nothing to ask; the user gets the warning instead.
        QCOMPARE(grid.stockQuestions, 0);
    }

    void negativeStockQuestionAddsThePlaceholderBatch_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }

    void negativeStockQuestionAddsThePlaceholderBatch()
    {
        QFETCH(bool, yes);
        auto row = itemRow(QStringLiteral("SKU1"), {stockBatch(QStringLiteral("B1"), 3, QDate(2027, 1, 31))});
        Grid grid({row});
        // Comes after the Grid, whose fixture resets the globals when it is built.
        StoreSettings::allowNegativeInventory = true;
        QVERIFY(grid.waitActive());
        grid.stockAnswer = yes;
        focusAndWait(grid.row(0)->quantity->bulk());
        QTest::keyClicks(grid.row(0)->quantity->bulk(), QStringLiteral("5"));
        QTRY_COMPARE_WITH_TIMEOUT(grid.stockQuestions, 1, 2000);
        // The focus has to be back in the quantity once the question is answered, whichever the
        // answer.
        QTRY_VERIFY(grid.row(0)->quantity->bulk()->hasFocus());
        // The placeholder batch is part of the row's stock after a yes and must be absent after a
        // no.
        bool hasDummy = false;
        for (const auto &b : row->sellableBatches.items())
            hasDummy = hasDummy || b.batchNo == QStringLiteral("Dummy001");
        QCOMPARE(hasDummy, yes);
        QCOMPARE(row->isNegativeInventoryEnabled, yes);
        if (yes) {
            // B1 with the three packs in stock, and the placeholder for the rest.
            QCOMPARE(row->multipleBatches.size(), 2);
            QVERIFY(row->hasMultipleBatches);
            // A later edit of the row asks nothing more.
            QTest::keyClick(grid.row(0)->quantity->bulk(), Qt::Key_Backspace);
            // Seven is still more than the stock, and the wait goes past the pause, so an
            // allocation runs and would have asked again if the row had not kept the first yes.
            QTest::keyClicks(grid.row(0)->quantity->bulk(), QStringLiteral("7"));
            QTest::qWait(1300);
            QCOMPARE(grid.stockQuestions, 1);
        } else {
            // As the first allocation left it: stock only, the typed quantity kept.
            for (const auto &b : row->multipleBatches)
                QVERIFY(b->batchNo != QStringLiteral("Dummy001"));
            QCOMPARE(row->quantityBulk, QStringLiteral("5"));
        }
    }

    void manualBatchAndSwitchBack()
    {
        auto row = itemRow(QStringLiteral("SKU1"), {stockBatch(QStringLiteral("B1"), 10, QDate(2027, 1, 31))});
        Grid grid({row});
        QVERIFY(grid.waitActive());
        focusAndWait(grid.row(0)->quantity->bulk());
        QTest::keyClicks(grid.row(0)->quantity->bulk(), QStringLiteral("2"));
        QTRY_COMPARE_WITH_TIMEOUT(row->multipleBatches.size(), 1, 2000);

        QLineEdit *batchField = grid.row(0)->batch->field();
        focusAndWait(batchField);
        batchField->selectAll();
        // No batch in stock is called X9, so the row turns to manual batching and drops the batch
        // rows allocated from stock.
        QTest::keyClicks(batchField, QStringLiteral("X9"));
        QVERIFY(row->isManualBatching);
        QVERIFY(row->multipleBatches.isEmpty()); // the systematic batch rows went
        focusAndWait(grid.row(0)->quantity->bulk());
        grid.row(0)->quantity->bulk()->selectAll();
        QTest::keyClicks(grid.row(0)->quantity->bulk(), QStringLiteral("3"));
        QTRY_COMPARE_WITH_TIMEOUT(row->multipleBatches.size(), 1, 2000);
        QCOMPARE(row->multipleBatches.at(0)->batchNo, QStringLiteral("X9"));
        QCOMPARE(row->multipleBatches.at(0)->quantityBulk, QStringLiteral("3"));
        // A batch typed by hand has no stock record behind it, so its inventory ID stays empty.
        QVERIFY(row->multipleBatches.at(0)->batchInventory.inventoryID.isEmpty());

        // The same letters in another case: no longer manual, nothing chosen yet.
        focusAndWait(batchField);
        batchField->selectAll();
        // Matches B1 in stock regardless of case. Typing ends manual batching but chooses nothing,
        // so the old batch row X9 is still there until the list is used.
        QTest::keyClicks(batchField, QStringLiteral("b1"));
        QVERIFY(!row->isManualBatching);
        QCOMPARE(row->multipleBatches.at(0)->batchNo, QStringLiteral("X9"));

        // Choosing the batch from the list switches back and reallocates.
        QTRY_VERIFY(grid.row(0)->batch->isListShown());
        // Takes the first entry of the open list, B1; the row is then allocated from stock again.
        key(batchField, Qt::Key_Return);
        QTRY_COMPARE(row->multipleBatches.at(0)->batchNo, QStringLiteral("B1"));
        QVERIFY(!row->isManualBatching);
        QTRY_VERIFY(grid.row(0)->quantity->bulk()->hasFocus());
    }

    void batchRowRateRecomputesOnceAfterTheLastKeystroke()
    {
        auto row = itemRow(QStringLiteral("SKU1"));
        spreadOverTwoBatches(*row);
        Grid grid({row});
        QVERIFY(grid.waitActive());
        int calculations = 0;
        // Counts notifications from the shared provider, which come with a recalculation of the
        // bill.
        QObject::connect(&grid.common, &ChangeNotifier::changed, [&calculations] { ++calculations; });
        SalesGridCellEditor *rate = grid.section->batchRowWidget(0, 0)->sellRate;
        focusAndWait(rate);
        rate->selectAll();
        // Three digits 50 ms apart, each followed by a check that nothing was calculated yet: a
        // keystroke starts the pause over.
        for (const char *digit : {"9", "0", "5"}) {
            QTest::keyClicks(rate, QString::fromLatin1(digit));
            QTest::qWait(50);
            QCOMPARE(calculations, 0);
        }
        QVERIFY(grid.section->isRecalculationPending());
        QTRY_VERIFY(!grid.section->isRecalculationPending());
        QCOMPARE(calculations, 2); // one recalculation: before and after its work
        // The full number is used, so the partial values 9 and 90 did not end up in the row.
        QCOMPARE(row->multipleBatches.at(0)->sellRate, QStringLiteral("905"));
        QTest::qWait(20);
        // Asks for the widget again, in case the refresh replaced it; the focus has to be in the
        // rate cell either way.
        QVERIFY(grid.section->batchRowWidget(0, 0)->sellRate->hasFocus());
    }

    void batchRowLossAlertUsesItsOwnBatch()
    {
        auto row = itemRow(QStringLiteral("SKU1"));
        spreadOverTwoBatches(*row);
        // The first batch keeps its purchase rate of 60, so the same small discount is harmless
        // there and a loss here.
        row->multipleBatches.at(1)->batchInventory.effectivePurchaseRate = 95; // a thin margin
        Grid grid({row});
        QVERIFY(grid.waitActive());
        grid.answer = false;
        SalesGridCellEditor *first = grid.section->batchRowWidget(0, 0)->discount;
        focusAndWait(first);
        QTest::keyClicks(first, QStringLiteral("4")); // 100 - 4 > 60: no loss on batch 1
        // Gives a wrongly raised question time to appear before the list is found empty.
        QTest::qWait(20);
        QVERIFY(grid.asked.isEmpty());
        SalesGridCellEditor *second = grid.section->batchRowWidget(0, 1)->discount;
        focusAndWait(second);
        QTest::keyClicks(second, QStringLiteral("6")); // 100 - 6 < 95: a loss on batch 2
        QTRY_COMPARE(grid.asked.size(), 1);
        QCOMPARE(grid.asked.first().message, QStringLiteral("Enter discount is more than margin. It will incur losses. "
                                                            "Do you still want to proceed?"));
        // The refusal clears the discount of the batch row concerned; the 4 in the first batch row
        // stays.
        QTRY_VERIFY(row->multipleBatches.at(1)->discount.isEmpty());
        QCOMPARE(row->multipleBatches.at(0)->discount, QStringLiteral("4"));
    }

    void batchRowCannotTakeABatchAnotherRowUses()
    {
        auto row = itemRow(QStringLiteral("SKU1"), {stockBatch(QStringLiteral("B1"), 3, QDate(2027, 1, 31)),
                                                    stockBatch(QStringLiteral("B2"), 5, QDate(2028, 1, 31))});
        Grid grid({row});
        QVERIFY(grid.waitActive());
        focusAndWait(grid.row(0)->quantity->bulk());
        // Five packs are spread as 3 of B1 and 2 of B2, which lists two batch rows and makes three
        // table rows.
        QTest::keyClicks(grid.row(0)->quantity->bulk(), QStringLiteral("5"));
        QTRY_COMPARE_WITH_TIMEOUT(row->multipleBatches.size(), 2, 2000);
        QTRY_COMPARE(grid.section->tableRowCount(), 3);
        SalesBatchRow *second = grid.section->batchRowWidget(0, 1);
        QLineEdit *field = second->batch->field();
        focusAndWait(field);
        field->selectAll();
        // The letter matches both batches, so the list offers B1 as well, although the first batch
        // row has it.
        QTest::keyClicks(field, QStringLiteral("B"));
        QTRY_VERIFY(second->batch->isListShown());
        key(field, Qt::Key_Return); // the first offered is B1, which batch row 1.1 already uses
        QTest::qWait(20);
        QCOMPARE(row->multipleBatches.at(0)->batchNo, QStringLiteral("B1"));
        QCOMPARE(row->multipleBatches.at(1)->batchNo, QStringLiteral("B2"));
        // The refused choice leaves the row's batch as it was, and the cell drops the typed text
        // and shows B2 again.
        QTRY_COMPARE(field->text(), QStringLiteral("B2"));
    }

    void batchRowQuantityReallocatesAndRefocusesByBatch()
    {
        auto row = itemRow(QStringLiteral("SKU1"), {stockBatch(QStringLiteral("B1"), 3, QDate(2027, 1, 31)),
                                                    stockBatch(QStringLiteral("B2"), 5, QDate(2028, 1, 31))});
        Grid grid({row});
        QVERIFY(grid.waitActive());
        focusAndWait(grid.row(0)->quantity->bulk());
        QTest::keyClicks(grid.row(0)->quantity->bulk(), QStringLiteral("5"));
        QTRY_COMPARE_WITH_TIMEOUT(row->multipleBatches.size(), 2, 2000);
        QTRY_COMPARE(grid.section->tableRowCount(), 3);
        QLineEdit *second = grid.section->batchRowWidget(0, 1)->quantity->bulk();
        focusAndWait(second);
        second->selectAll();
        // The second batch row held 2 of B2 after the first allocation; 4 is now asked of that
        // batch.
        QTest::keyClicks(second, QStringLiteral("4"));
        // The edited batch is served first on reallocation, so B2 moves from index 1 to index 0.
        QTRY_COMPARE_WITH_TIMEOUT(row->multipleBatches.size() >= 1
                                      && row->multipleBatches.at(0)->batchNo == QStringLiteral("B2"),
                                  true, 2000);
        QCOMPARE(row->multipleBatches.at(0)->quantityBulk, QStringLiteral("4"));
        QCOMPARE(row->quantityBulk, QStringLiteral("5")); // the item row keeps its quantity
        // The focus follows the batch and not the position: it was in the second batch row and is
        // now in the first.
        QTRY_VERIFY(row->multipleBatches.at(0)->quantityBulkFocus.hasFocus());
    }

    // ---- Checks and the bottom bar ----

    void formChecksAddRowMessagesAndKeepText_data()
    {
        // An empty message means the row passes; otherwise it is the one message expected, opening
        // with the row's number counted from 1.
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        const QString tooHigh =
            QStringLiteral("Row-1 The sales rate can't be a -ve number. Please enter a correct sales rate.");
        QTest::newRow("disc 150") << "discount" << "150" << tooHigh;
        // Just over the limit: a value cut to a whole number would be 100 and pass.
        QTest::newRow("disc 100.5 is above 100") << "discount" << "100.5" << tooHigh;
        QTest::newRow("disc 150.5") << "discount" << "150.5" << tooHigh;
        // Twelve is refused because the column takes a fixed set of rates; 18, in the last case,
        // is one of them.
        QTest::newRow("gst 12") << "gst" << "12"
                                << "Row-1 Please enter correct value in GST column, it can be only 0%, 5%, 18% and "
                                   "40%";
        QTest::newRow("mrp 0") << "mrp" << "0" << "Row-1 Please enter correct value in MRP.";
        QTest::newRow("rate above mrp")
            << "sellRate" << "150" << "Row-1 The sales rate can't be greater than mrp. Please enter a correct sales rate.";
        QTest::newRow("empty expiry") << "expiry" << "" << "Row-1 Please select valid expiry.";
        QTest::newRow("all fine") << "gst" << "18" << "";
    }

    void formChecksAddRowMessagesAndKeepText()
    {
        QFETCH(QString, cell);
        QFETCH(QString, text);
        QFETCH(QString, message);
        auto row = itemRow(QStringLiteral("SKU1"));
        // Below the mrp of 100, so the untouched row has no fault and a case shows one message.
        // The mrp case clears the rate again, as 90 would lie above an mrp of 0.
        row->sellRate = QStringLiteral("90");
        if (cell == QLatin1String("discount"))
            row->discount = text;
        else if (cell == QLatin1String("gst"))
            row->gst = text;
        else if (cell == QLatin1String("mrp"))
            row->mrp = text, row->sellRate.clear();
        else if (cell == QLatin1String("sellRate"))
            row->sellRate = text;
        else
            row->expiry = text;
        // The second row is empty and must add no message of its own.
        Grid grid({row, emptyRow()});
        // formKey is the check the grid puts into the tab. It fills the error list, and its result
        // tells whether the bill may go on.
        const bool valid = grid.tab->formKey();
        QCOMPARE(valid, message.isEmpty());
        QCOMPARE(grid.tab->errorProvider->errors, message.isEmpty() ? QStringList() : QStringList{message});
        QCoreApplication::processEvents();
        QCOMPARE(grid.section->shownErrors(), message.isEmpty() ? QStringList() : QStringList{message});
        // Nothing typed is lost.
        QCOMPARE(row->discount.isEmpty() || row->discount == text || cell != QLatin1String("discount"), true);
        if (cell == QLatin1String("discount"))
            QCOMPARE(grid.row(0)->discount->text(), text);
        // The cells' object names are the column name plus "Cell", so "gst" finds "gstCell". The
        // expiry case is left out of this marking check.
        if (!message.isEmpty() && cell != QLatin1String("expiry"))
            QVERIFY(grid.row(0)->findChild<SalesGridCellEditor *>(cell + QStringLiteral("Cell"))->isInvalid());
    }

    void bottomBarTagsAndTotal_data()
    {
        // Payments are listed by mode. The tag shown depends on which modes are present, as well
        // as on the net amount.
        QTest::addColumn<QVariantMap>("payments");
        QTest::addColumn<double>("net");
        QTest::addColumn<double>("saved");
        QTest::addColumn<bool>("prescription");
        QTest::addColumn<QStringList>("tags");
        QTest::addColumn<QString>("total");
        QTest::addColumn<int>("icons");
        const QString paid = QStringLiteral("Paid");
        QTest::newRow("paid") << QVariantMap{{"Cash", 100}} << 100.0 << 0.0 << false << QStringList{paid} << "100.00" << 1;
        // Credit decides the tag even with half of the amount paid in cash.
        QTest::newRow("credit") << QVariantMap{{"Credit", 50}, {"Cash", 50}} << 100.0 << 0.0 << false
                                << QStringList{QStringLiteral("Credit")} << "100.00" << 0;
        QTest::newRow("partial") << QVariantMap{{"Add Balance", 20}, {"Cash", 120}} << 140.0 << 0.0 << false
                                 << QStringList{QStringLiteral("Partial paid")} << "140.00" << 0;
        // 12.34 is shown with one decimal, and without payments there is no payment tag beside it.
        QTest::newRow("no payments, savings") << QVariantMap{} << 251.0 << 12.34 << false
                                              << QStringList{QStringLiteral("Rs. 12.3 saved")} << "251.00" << 1;
        QTest::newRow("negative net: no payment tag")
            << QVariantMap{{"Cash", 40}} << -40.0 << 0.0 << true
            << QStringList{QStringLiteral("Prescription Attached")} << "-40.00" << 1;
    }

    void bottomBarTagsAndTotal()
    {
        QFETCH(QVariantMap, payments);
        QFETCH(double, net);
        QFETCH(double, saved);
        QFETCH(bool, prescription);
        QFETCH(QStringList, tags);
        QFETCH(QString, total);
        QFETCH(int, icons);
        Grid grid({itemRow(QStringLiteral("SKU1"))});
        // The tab keeps whole amounts by payment mode, hence the conversion from the table's
        // variants.
        for (auto it = payments.begin(); it != payments.end(); ++it)
            grid.tab->paymentModeAmounts.insert(it.key(), it.value().toLongLong());
        grid.tab->totalAmountNet = Money::fromDouble(net);
        grid.tab->totalDiscountValue = Money::fromDouble(saved);
        grid.tab->isPrescriptionAttached = prescription;
        grid.refresh();
        QCOMPARE(grid.section->tagTexts(), tags);
        // Counts the tags that carry an icon. The text comparison above can't see a missing one.
        int shownIcons = 0;
        for (const BottomTagsContainer *tag : grid.section->findChildren<BottomTagsContainer *>())
            shownIcons += tag->iconLabel() ? 1 : 0;
        QCOMPARE(shownIcons, icons);
        QCOMPARE(grid.section->totalLabel()->text(), total);
    }

    void buttonStates_data()
    {
        QTest::addColumn<double>("net");
        QTest::addColumn<int>("unsettled");
        QTest::addColumn<bool>("view");
        QTest::addColumn<bool>("past");
        QTest::addColumn<bool>("loading");
        QTest::addColumn<bool>("submit");
        QTest::addColumn<bool>("payment");
        // The two buttons follow different rules: payment details need an amount to bill, while
        // submitting also needs nothing left unsettled and no submission under way.
        QTest::newRow("balanced bill") << 100.0 << 0 << false << false << false << true << true;
        // Ten is still unsettled, so the bill can't be submitted, but the payment dialog, where
        // this is put right, stays open to the user.
        QTest::newRow("balance still due") << 100.0 << 10 << false << false << false << false << true;
        QTest::newRow("nothing to bill") << 0.0 << 0 << false << false << false << false << false;
        QTest::newRow("submitting") << 100.0 << 0 << false << false << true << false << true;
        QTest::newRow("past sale in view mode") << 100.0 << 0 << true << true << false << false << false;
    }

    void buttonStates()
    {
        QFETCH(double, net);
        QFETCH(int, unsettled);
        QFETCH(bool, view);
        QFETCH(bool, past);
        QFETCH(bool, loading);
        QFETCH(bool, submit);
        QFETCH(bool, payment);
        Grid grid({itemRow(QStringLiteral("SKU1"))}, view, past);
        grid.tab->totalAmountNet = Money::fromDouble(net);
        grid.tab->unsettledBalance = unsettled;
        grid.tab->isSubmitLoading = loading;
        grid.refresh();
        QCOMPARE(grid.section->isSubmitEnabled(), submit);
        QCOMPARE(grid.section->isPaymentDetailsEnabled(), payment);
        // In this mode the submit button is gone, while the payment button stays in view but
        // disabled.
        if (view && past) {
            QVERIFY(!grid.section->submitButton()->isVisibleTo(grid.section));
            QVERIFY(grid.section->paymentDetailsButton()->isVisibleTo(grid.section));
        }
    }

    void paymentDetailsSetsTheAdvancesFirst_data()
    {
        QTest::addColumn<double>("net");
        QTest::addColumn<int>("balance");
        QTest::addColumn<QString>("advances");
        QTest::addColumn<bool>("isReturn");
        // The advance used is the smaller of bill and balance: 251 of 1000 here, 100 of 100 in the
        // next case. A return uses none.
        QTest::newRow("balance above the bill") << 251.0 << 1000 << "251" << false;
        QTest::newRow("balance below the bill") << 251.0 << 100 << "100" << false;
        QTest::newRow("a return") << -40.0 << 1000 << "0" << true;
    }

    void paymentDetailsSetsTheAdvancesFirst()
    {
        QFETCH(double, net);
        QFETCH(int, balance);
        QFETCH(QString, advances);
        QFETCH(bool, isReturn);
        Grid grid({itemRow(QStringLiteral("SKU1"))});
        grid.tab->totalAmountNet = Money::fromDouble(net);
        grid.tab->selectedCustomer.userID = QStringLiteral("U1");
        grid.tab->selectedCustomer.advanceBalance = balance;
        std::optional<bool> openedAsReturn;
        QString advancesWhenOpened;
        // Records the advance at the moment of opening, which shows it was set before the dialog
        // and not after.
        grid.section->seams().openPaymentDialog = [&](std::shared_ptr<SalesTabModel> t, bool ret,
                                                      QWidget *) -> QCoro::Task<void> {
            openedAsReturn = ret;
            advancesWhenOpened = t->advancesAmountController;
            co_return;
        };
        // Connected after the setup, so it counts just what opening the payment details causes.
        int notifications = 0;
        QObject::connect(grid.section->tabProvider(), &ChangeNotifier::changed, [&notifications] { ++notifications; });
        // Runs the event loop until the coroutine has finished, so the checks below see its final
        // state.
        QCoro::waitFor(grid.section->openPaymentDetails());
        QCOMPARE(openedAsReturn, std::optional<bool>(isReturn));
        QCOMPARE(advancesWhenOpened, advances);
        QCOMPARE(notifications, 1); // after the dialog closed
    }

    // A quantity typed just before "Payment Details" is in the bill the payment is
    // taken for, and its allocation does not come later to wipe what was paid.
    void paymentDetailsSettlesATypedQuantityFirst()
    {
        // The 4 packs typed below take all 3 of B1 and 1 of B2, so two batch rows prove the
        // allocation ran.
        auto row = itemRow(QStringLiteral("SKU1"), {stockBatch(QStringLiteral("B1"), 3, QDate(2027, 1, 31)),
                                                    stockBatch(QStringLiteral("B2"), 5, QDate(2028, 1, 31))});
        Grid grid({row});
        QVERIFY(grid.waitActive());
        grid.tab->selectedCustomer.userID = QStringLiteral("U1");
        focusAndWait(grid.row(0)->quantity->bulk());
        QTest::keyClicks(grid.row(0)->quantity->bulk(), QStringLiteral("4"));
        // The pause is still running when the payment is opened a few lines on.
        QVERIFY(grid.section->isQuantityPending());
        double totalWhenOpened = -1;
        grid.section->seams().openPaymentDialog = [&totalWhenOpened](std::shared_ptr<SalesTabModel> t, bool,
                                                                     QWidget *) -> QCoro::Task<void> {
            totalWhenOpened = t->totalAmountNet.toDouble();
            // Pays the whole bill in cash, rounded to rupees; a later allocation that reset the
            // payments would remove this entry.
            t->paymentModeAmounts = {{QStringLiteral("Cash"), t->totalAmountNet.roundedRupees()}};
            co_return;
        };
        QCoro::waitFor(grid.section->openPaymentDetails());
        // Opening the payment ran the waiting allocation and ended the pause, so it can't fire
        // again afterwards.
        QVERIFY(!grid.section->isQuantityPending());
        QCOMPARE(row->multipleBatches.size(), 2); // 3 packs of B1, 1 of B2
        QVERIFY2(totalWhenOpened > 0, qPrintable(QString::number(totalWhenOpened)));
        QCOMPARE(totalWhenOpened, grid.tab->totalAmountNet.toDouble());
        QTest::qWait(1200); // past the quantity pause
        // The payment is unchanged after the time at which the pending quantity would have been
        // allocated.
        QCOMPARE(grid.tab->paymentModeAmounts, (QMap<QString, qint64>{{QStringLiteral("Cash"), qRound64(totalWhenOpened)}}));
    }

    // Unless a test puts its own in place, "Payment Details" opens the sales
    // payment dialog on the tab, and the section waits for it.
    void paymentDetailsOpensThePaymentDialog()
    {
        Grid grid({itemRow(QStringLiteral("SKU1"))});
        grid.tab->totalAmountNet = Money::fromDouble(100);
        grid.tab->selectedCustomer.userID = QStringLiteral("U1");
        bool finished = false;
        // Captures by reference; the function object, `finished` and the task all stay in scope
        // until the test has seen it end.
        auto run = [&]() -> QCoro::Task<void> {
            co_await grid.section->openPaymentDetails();
            finished = true;
        };
        // The task is kept in a variable while it runs. It gets as far as the open dialog and goes
        // on when that is closed.
        QCoro::Task<void> task = run();
        PaymentDetailsDialog *dialog = nullptr;
        // Searches the window's children again on each try and accepts a dialog that is visible,
        // since one may exist before it is shown.
        QTRY_VERIFY([&] {
            for (PaymentDetailsDialog *d : grid.section->window()->findChildren<PaymentDetailsDialog *>())
                if (d->isVisible())
                    dialog = d;
            return dialog != nullptr;
        }());
        QCOMPARE(dialog->tabModel(), grid.tab);
        QVERIFY(!dialog->isReturn());
        // Still waiting: opening the dialog is not the end of the call, closing it is.
        QVERIFY(!finished);
        dialog->reject();
        QTRY_VERIFY(finished);
    }

    void paymentDetailsNeedsACustomer()
    {
        // No customer is chosen, although there is an amount to pay, so the missing customer is
        // the one thing in the way.
        Grid grid({itemRow(QStringLiteral("SKU1"))});
        grid.tab->totalAmountNet = Money::fromDouble(100);
        bool opened = false;
        grid.section->seams().openPaymentDialog = [&opened](std::shared_ptr<SalesTabModel>, bool,
                                                            QWidget *) -> QCoro::Task<void> {
            opened = true;
            co_return;
        };
        QCoro::waitFor(grid.section->openPaymentDetails());
        // The call ends normally after the warning and does not get to the dialog.
        QVERIFY(!opened);
        QCOMPARE(grid.warnings,
                 QStringList{QStringLiteral("Please select customer to proceed with payment details")});
    }

    void zeroQuantityStopsSubmission_data()
    {
        QTest::addColumn<bool>("withItem");
        QTest::addColumn<bool>("stopped");
        // A quantity of "0" and an empty one are treated alike: neither gives the item a quantity.
        QTest::newRow("item with zero and empty quantities") << true << true;
        QTest::newRow("row without an item") << false << false;
    }

    void zeroQuantityStopsSubmission()
    {
        QFETCH(bool, withItem);
        QFETCH(bool, stopped);
        auto row = withItem ? itemRow(QStringLiteral("SKU1")) : emptyRow();
        row->quantityBulk = QStringLiteral("0");
        row->quantityLoose.clear();
        Grid grid({row});
        QVERIFY(grid.waitActive());
        QCoro::waitFor(grid.section->submit());
        // There may be no bar at all when nothing was reported, in which case the text is taken as
        // empty.
        FlashBar *bar = FlashBar::current(grid.app.window());
        const QString text = bar ? bar->text() : QString();
        const QString zero = QStringLiteral("Cannot submit with items having zero quantity. Please remove or update "
                                            "quantity for items.");
        // For the row without an item another message may appear; the test rules out just this
        // one.
        QCOMPARE(text == zero, stopped);
        // A stopped submission must not leave the tab marked as loading, which would keep the
        // submit button off.
        QVERIFY(!grid.tab->isSubmitLoading);
    }

    void clearAllRowsLeavesOneEmptyRow()
    {
        Grid grid({itemRow(QStringLiteral("SKU1")), itemRow(QStringLiteral("SKU2"))});
        grid.section->clearAllRows();
        QCoreApplication::processEvents();
        // The bill is not left without rows: one row without an item takes the place of the two.
        QCOMPARE(grid.tab->itemsList.size(), 1);
        QVERIFY(grid.tab->itemsList.at(0)->skuID.isEmpty());
        QCOMPARE(grid.section->tableRowCount(), 1);
    }

    void prescriptionPickCancelledThenAttached()
    {
        Grid grid({itemRow(QStringLiteral("SKU1"))});
        // What the file picker returns; empty stands for a cancelled pick. The function reads it
        // on each call, so the test changes it between the two.
        std::optional<QString> next;
        int picks = 0;
        grid.section->seams().browsePrescription = [&](QWidget *) -> QCoro::Task<std::optional<QString>> {
            ++picks;
            co_return next;
        };
        QCoro::waitFor(grid.section->attachPrescription());
        QVERIFY(!grid.tab->isPrescriptionAttached);
        // Has to be reset after a cancelled pick too, not just after a successful one.
        QVERIFY(!grid.tab->isExternalWindowOpen);
        next = QStringLiteral("QUJD");
        QCoro::waitFor(grid.section->attachPrescription());
        QCOMPARE(picks, 2);
        QVERIFY(grid.tab->isPrescriptionAttached);
        QCOMPARE(grid.tab->attachedPrescription, QStringLiteral("QUJD"));
        QCoreApplication::processEvents();
        QVERIFY(grid.section->tagTexts().contains(QStringLiteral("Prescription Attached")));
    }

    void aNewerGridKeepsItsFormCheckWhenTheOldOneGoes()
    {
        auto row = itemRow(QStringLiteral("SKU1"));
        // A discount above 100 makes the form check fail, which shows below whether a check is
        // still in place.
        row->discount = QStringLiteral("150.5");
        auto first = std::make_unique<Grid>(QList<std::shared_ptr<SalesGridData>>{row});
        // The screen is rebuilt for the same tab: the new grid comes before the old one goes.
        SalesGridSection::Config config;
        // Uses the tab, provider and controllers of the first Grid, so it has to be deleted before
        // that one goes.
        auto *newer = SalesTabProviderWrapper::mainGrid(first->tab, &first->common, &first->controllers, config);
        std::shared_ptr<SalesTabModel> tab = first->tab;
        // The older section must not remove the form check on its way out, as the tab's check now
        // belongs to the newer one.
        delete first->wrapper;
        first->wrapper = nullptr;
        QVERIFY(tab->formKey);
        QVERIFY(!tab->formKey()); // the newer grid still checks: Disc% above 100 blocks
        QVERIFY(!tab->errorProvider->errors.isEmpty());
        delete newer;
        // Clears the messages of the failed check, so the last call starts from an empty list.
        tab->errorProvider->clearErrors();
        // The function stays callable when no grid is left and reports a valid form; a caller need
        // not know whether a grid exists.
        QVERIFY(tab->formKey()); // no grid left: nothing to fail
    }

    void aGoneGridStopsItsTimersButTheRowIsKept()
    {
        auto row = itemRow(QStringLiteral("SKU1"), {stockBatch(QStringLiteral("B1"), 10, QDate(2027, 1, 31))});
        auto grid = std::make_unique<Grid>(QList<std::shared_ptr<SalesGridData>>{row});
        QVERIFY(grid->waitActive());
        focusAndWait(grid->row(0)->quantity->bulk());
        QTest::keyClicks(grid->row(0)->quantity->bulk(), QStringLiteral("2"));
        QVERIFY(grid->section->isQuantityPending());
        // Takes down the whole Grid, window and session tab included, while the quantity is still
        // waiting; the test keeps the row alive.
        grid.reset();
        // Longer than the quantity pause, so a timer that outlived the grid would have fired by
        // now.
        QTest::qWait(1200);
        QCOMPARE(row->quantityBulk, QStringLiteral("2")); // typed text kept, nothing ran on a dead grid
        // The allocation was dropped and not run early: the stock was there, yet no batch row
        // exists.
        QVERIFY(row->multipleBatches.isEmpty());
    }
};

QTEST_MAIN(TestSalesGridSection)
#include "test_sales_grid_section.moc"
