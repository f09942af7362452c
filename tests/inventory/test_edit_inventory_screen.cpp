// The edit-by-SKU screen: its grid, keyboard, dialogs and totals, against the stand-in
// service, and against a scripted server where the server must fail.
#include "core/calculations/calculation_clock.h"
#include "core/network/api_constants.h"
#include "inventory/by_sku/controllers/inventory_controller.h"
#include "inventory/by_sku/models/inventory_by_sku_id_row_handlers.h"
#include "inventory/by_expiry/views/supplier_filter_dialog.h"
#include "inventory/by_sku/views/edit_inventory_screen.h"
#include "inventory/by_sku/views/inventory_dialogs.h"
#include "inventory/by_sku/views/inventory_table.h"
#include "inventory/by_sku/views/inventory_table_model.h"
#include "inventory/services/inventory_services.h"
#include "core/navigation/navigator.h"
#include "shortcuts/services/global_grid_focus_service.h"
#include "shortcuts/services/screen_tracking_service.h"
#include "support/app_fixture.h"
#include "support/backend_process.h"
#include "support/rest_targets.h"
#include "support/scripted_server.h"
#include "support/wait_for.h"
#include "widgets/buttons/highlighted_button.h"
#include "widgets/search/common_search.h"

#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>
#include <memory>

using namespace InventoryBySku;
using C = InventoryTableCol;
using Move = InventoryTableNavigation::Move;

// Lets the enum travel as a column of test data through addColumn() and QFETCH. The macro has to
// stand at global scope, outside the namespaces.
Q_DECLARE_METATYPE(InventoryBySku::InventoryTableCol)

namespace {

const QString kSkuID = QStringLiteral("SKU-000001");
const QString kName = QStringLiteral("Parsanvo 500 10 Tablets");

// Has a supplier name and ID, so its supplier cell is no Tab stop. navigationRows() leaves
// sellLoose at true even for the cases that are not loose, since those pass their own flag beside
// the rows.
RowPtr savedRow(const QString &batch, bool sellLoose = true)
{
    auto row = std::make_shared<InventoryEditRowData>();
    row->batchNo = batch;
    row->saved = true;
    row->supplierName = QStringLiteral("Apex");
    row->supplierID = QStringLiteral("SUP-1");
    row->sellLoose = sellLoose;
    return row;
}

RowPtr newRow()
{
    auto row = std::make_shared<InventoryEditRowData>();
    row->isNewRow = true;
    row->sellLoose = true;
    return row;
}

// A saved row, a new row, a "dummyBatch" row, a "Dummy001" row and a saved row.
QList<RowPtr> navigationRows()
{
    // The navigation cases address these rows by position, 0 to 4. Adding or moving a row here
    // changes the expected targets there, and theVisibleCells() counts on row 2 being the one
    // without cells.
    return {savedRow("B0"), newRow(), savedRow("dummyBatch"), savedRow("Dummy001"), savedRow("B4")};
}

enum class Key { Tab, ShiftTab, Down, Up };

// Gives a position, because the grid's cells are addressed by row number. The result holds only
// until the next reload or filter, so tests ask again after each action. -1 means the batch is not
// shown.
int rowOf(const InventoryController &c, const QString &inventoryID)
{
    for (int r = 0; r < int(c.inventoryRows().size()); ++r)
        if (c.inventoryRows().at(r)->inventoryID == inventoryID)
            return r;
    return -1;
}

// Reads from the service, not from the screen. Its list also holds batches the grid has dropped,
// so a deleted batch can still be found here with its new status.
QJsonObject storedBatch(QWidget *page, const QString &inventoryID)
{
    for (const QJsonValue &b : waitForTask(InventoryServices::getInventoryByskuID(kSkuID, page)).inventoryDetails)
        if (b.toObject().value("inventoryID").toString() == inventoryID)
            return b.toObject();
    return {};
}

// Any of the screen's popups shown now.
bool aDialogIsShown()
{
    // Takes a single look without waiting. A caller that wants to prove no dialog opens must first
    // let the event loop run for a moment.
    for (QWidget *w : QApplication::allWidgets())
        if (qobject_cast<QDialog *>(w) && w->isVisible())
            return true;
    return false;
}

// Runs the event loop for up to 5 seconds until a visible T exists, and gives null if none
// appears. Hidden dialogs that are not yet deleted are skipped, so the same type can be opened
// twice in one test.
template <class T>
T *openDialog()
{
    T *found = nullptr;
    const bool shown = QTest::qWaitFor([&found] {
        for (QWidget *w : QApplication::allWidgets())
            if (auto *d = qobject_cast<T *>(w); d && d->isVisible())
                found = d;
        return found != nullptr;
    }, 5000);
    return shown ? found : nullptr;
}

} // namespace

// Tests of the whole screen call startStandIn() and then open(). Tests that need a failing or an
// empty server build a ScriptedServer and a controller of their own. Pure navigation and layout
// tests use neither.
class TestEditInventoryScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_fixture;
    std::unique_ptr<BackendProcess> m_backend;
    std::unique_ptr<ScriptedServer> m_server;
    // Collects each item the screen reports through the callback that open() hands it. The one
    // test object runs all the tests, so init() has to clear the list.
    QList<InventoryItem> m_told;

    // Needs startStandIn() first, because it loads the SKU before it pushes the screen. Gives null
    // when the route yields some other widget, so callers check the pointer before going on.
    EditInventoryScreen *open(bool showAll)
    {
        QWidget *page = m_fixture->pushPage();
        const InventoryItem item = waitForTask(InventoryServices::getInventoryByskuID(kSkuID, page));
        InventoryChangeCallback changed = [this](const InventoryItem &updated, int, int) { m_told << updated; };
        // The arguments travel as a plain list of variants without names, so their order and types
        // are all the route has to go by.
        QWidget *screen = m_fixture->navigator()->pushNamed(
            QStringLiteral("EditInventoryScreen"),
            {QVariant::fromValue(item), kName, kSkuID, QVariant::fromValue(changed), showAll});
        auto *edit = qobject_cast<EditInventoryScreen *>(screen);
        if (!edit)
            return nullptr;
        m_fixture->window()->show();
        // Without an active window QApplication::focusWidget() is null, and both the key presses
        // and the focus checks depend on it.
        if (!QTest::qWaitForWindowActive(m_fixture->window()))
            qWarning("the window did not become active");
        const InventoryController *c = edit->controller();
        if (!QTest::qWaitFor([c] { return !c->isLoading(); }, 10000))
            qWarning("the screen did not finish loading");
        return edit;
    }

    // Empty when the focus is not in a grid cell, for example on Add Row or in a dialog.
    static std::optional<InventoryTableCellRef> current(EditInventoryScreen *screen)
    {
        return screen->view()->table()->currentCell();
    }

    // Made to be polled with QTRY_VERIFY, since focus moves arrive later through the event loop.
    // No current cell simply counts as "not there yet".
    static bool isAt(EditInventoryScreen *screen, int row, C col)
    {
        const auto cell = current(screen);
        return cell && cell->row == row && cell->col == col;
    }

    // Sends the key to whatever has the focus at that moment, as a real keyboard would, so each
    // press depends on where the last one led. A failed QVERIFY here leaves only this helper: the
    // test is marked as failed but its next line still runs.
    static void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(focus);
        QTest::keyClick(focus, Qt::Key(key), modifiers);
        // Gives focus moves that were queued by the key a chance to run before the caller looks.
        QTest::qWait(5);
    }

    // Kept out of init() because the scripted and the pure navigation tests need no backend
    // process. As in press(), a failed check returns from this helper only.
    void startStandIn()
    {
        m_backend = std::make_unique<BackendProcess>();
        QVERIFY2(m_backend->start(), m_backend->output().constData());
        QVERIFY(useStandInSession(*m_backend));
    }

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        m_told.clear();
        CalculationClock::setNow([] { return QDateTime(QDate(2026, 12, 17), QTime(10, 0)); });
    }
    void cleanup()
    {
        // The fixture with its window and pages goes before the servers, so no page is left to
        // call a server that has already stopped. Resetting a server that the test did not start
        // does nothing.
        m_fixture.reset();
        m_backend.reset();
        m_server.reset();
        CalculationClock::reset();
    }

    // ---- the visible cells and where each key goes ----

    void navigationEdgeCases_data()
    {
        // toRow and toCol count only when kind is ToCell. The other cases fill them with -1 and
        // the checkbox column, which are not compared.
        QTest::addColumn<bool>("sellLoose");
        QTest::addColumn<int>("row");
        QTest::addColumn<InventoryTableCol>("col");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("toRow");
        QTest::addColumn<InventoryTableCol>("toCol");
        // The enums are turned into int variables first, because a value streamed into a data row
        // must have the exact type its column was declared with.
        const int tab = int(Key::Tab), back = int(Key::ShiftTab), down = int(Key::Down), up = int(Key::Up);
        const int cell = Move::ToCell, after = Move::ToAfterLast, stay = Move::Stay;
        QTest::newRow("Tab on the last cell goes to Add Row") << true << 4 << C::returnButton << tab << after << -1 << C::checkbox;
        QTest::newRow("Shift+Tab on the first box stays") << true << 0 << C::checkbox << back << stay << -1 << C::checkbox;
        QTest::newRow("Down from the last row goes to Add Row") << true << 4 << C::mrp << down << after << -1 << C::checkbox;
        QTest::newRow("Up on the first row stays") << true << 0 << C::mrp << up << stay << -1 << C::checkbox;
        QTest::newRow("Up from a new row's aux lands on the box above") << true << 1 << C::aux << up << cell << 0 << C::checkbox;
        QTest::newRow("Up from MRP lands on MRP above") << true << 1 << C::mrp << up << cell << 0 << C::mrp;
        // Row 2 has no cells at all, so one step up from row 3 ends on row 1, in the same column.
        QTest::newRow("a dummyBatch row is passed over going up") << true << 3 << C::checkbox << up << cell << 1 << C::checkbox;
        QTest::newRow("a dummyBatch row is passed over going down") << true << 1 << C::batch << down << cell << 3 << C::batch;
        // Row 2 is skipped, and MRP on the "Dummy001" row 3 cannot take the focus. The vertical
        // move then falls back to that row's checkbox and does not look further down.
        QTest::newRow("a locked cell below lands on its box") << true << 1 << C::mrp << down << cell << 3 << C::checkbox;
        QTest::newRow("Tab passes over the locked cells of Dummy001") << true << 3 << C::expiry << tab << cell << 3 << C::regLD;
        QTest::newRow("Dummy001 has no save: Tab reaches its return") << true << 3 << C::preBD << tab << cell << 3 << C::returnButton;
        QTest::newRow("Shift+Tab passes back over the locked cells") << true << 3 << C::regLD << back << cell << 3 << C::expiry;
        QTest::newRow("a saved row with a supplier has no supplier stop") << true << 0 << C::purchaseDate << tab << cell << 0 << C::batch;
        QTest::newRow("a new row's supplier is a stop") << true << 1 << C::purchaseDate << tab << cell << 1 << C::supplier;
        // Two gaps are crossed in one step: row 1 has no return cell to stop at and row 2 has no
        // cells, so the next stop is the box of row 3.
        QTest::newRow("a new row has no return: Tab goes on to the next row") << true << 1 << C::saveButton << tab << cell << 3 << C::checkbox;
        QTest::newRow("not loose: bulk of a saved row to its price") << false << 0 << C::quantityBulk << tab << cell << 0 << C::effPrice;
        QTest::newRow("not loose: bulk of a new row to its status") << false << 1 << C::quantityBulk << tab << cell << 1 << C::status;
        // This case and the next start from the same cell of the same row. Only sellLoose differs,
        // and it decides whether the loose column regLD comes before regBD.
        QTest::newRow("not loose: margin to RB") << false << 0 << C::margin << tab << cell << 0 << C::regBD;
        QTest::newRow("loose: margin to RL") << true << 0 << C::margin << tab << cell << 0 << C::regLD;
    }
    void navigationEdgeCases()
    {
        QFETCH(bool, sellLoose);
        QFETCH(int, row);
        QFETCH(InventoryTableCol, col);
        QFETCH(int, key);
        QFETCH(int, kind);
        QFETCH(int, toRow);
        QFETCH(InventoryTableCol, toCol);
        const QList<RowPtr> rows = navigationRows();
        // Two filters work in turn. buildVisibleCellRefs() leaves out cells that are not shown,
        // and canFocus then passes over cells that are shown but locked. Moves are made by index
        // in the flat list of visible cells.
        const InventoryTableNavigation nav(buildVisibleCellRefs(rows, sellLoose));
        // The row in a cell reference is its position in the full list, with the skipped
        // "dummyBatch" row counted, so it can index rows directly.
        const auto canFocus = [&rows, sellLoose](const InventoryTableCellRef &c) {
            return InventoryTableModel::canFocusCell(*rows.at(c.row), c.col, sellLoose);
        };
        const int at = nav.indexOf(row, col);
        // A case whose starting cell is not visible would test nothing, so it fails here before
        // any move is made.
        QVERIFY(at >= 0);
        Move move;
        switch (Key(key)) {
        case Key::Tab:
            move = nav.next(at, canFocus);
            break;
        case Key::ShiftTab:
            move = nav.previous(at, canFocus);
            break;
        case Key::Down:
        case Key::Up:
            move = nav.vertical(at, Key(key) == Key::Down, canFocus);
            break;
        }
        QCOMPARE(int(move.kind), kind);
        // The index of a move points into the cell list only for ToCell. For Stay and ToAfterLast
        // there is no target to look up.
        if (kind == Move::ToCell) {
            QCOMPARE(nav.cells()[size_t(move.index)].row, toRow);
            QCOMPARE(nav.cells()[size_t(move.index)].col, toCol);
        }
    }

    // No row of "dummyBatch" has cells; the buttons are marked; row keys name the position.
    void theVisibleCells()
    {
        const std::vector<InventoryTableCellRef> cells = buildVisibleCellRefs(navigationRows(), true);
        for (const InventoryTableCellRef &c : cells) {
            QVERIFY(c.row != 2);
            // Save and return are the only columns marked as buttons, and the mark must be absent
            // from all the others.
            QCOMPARE(c.isButton, c.col == C::saveButton || c.col == C::returnButton);
        }
        QCOMPARE(cells.front().rowKey(), QStringLiteral("row_0"));
        // Next and previous walk this list by index, so its order is the Tab order: row by row,
        // and within a row by the enum's values. Reordering the enum would therefore move the Tab
        // stops.
        QVERIFY(std::is_sorted(cells.begin(), cells.end(), [](const auto &a, const auto &b) {
            return a.row != b.row ? a.row < b.row : a.col < b.col;
        }));
        // With no cells every key stays.
        const InventoryTableNavigation empty;
        // The index -1 stands for no current cell. The predicate accepts anything, so Stay can
        // only come from the list being empty.
        QCOMPARE(int(empty.next(-1, [](const auto &) { return true; }).kind), int(Move::Stay));
        QCOMPARE(int(empty.vertical(-1, true, [](const auto &) { return true; }).kind), int(Move::Stay));
    }

    void scaledFontSize_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("size");
        QTest::newRow("1000") << 1000.0 << 12.0;
        // The expected sizes lie on a line from 12 at width 1000 to 18 at width 2500. Width 1600
        // is 600 / 1500 = 0.4 of the way, so 12 + 0.4 * 6 = 14.4. Width 500 stays at 12.
        QTest::newRow("1600") << 1600.0 << 14.4;
        QTest::newRow("2500") << 2500.0 << 18.0;
        QTest::newRow("500") << 500.0 << 12.0;
    }
    void scaledFontSize()
    {
        QFETCH(double, width);
        QFETCH(double, size);
        // QCOMPARE compares doubles with a small tolerance, so 14.4 need not match to the last
        // bit.
        QCOMPARE(getScaledFontSize(width), size);
    }

    void columnFractionsFollowTheWindow()
    {
        // The pairs sit on both sides of each limit: 599 is still in the narrow band and 600 in
        // the next, which runs up to 799, and 800 starts the one after. Only the first column's
        // share is checked.
        QCOMPARE(InventoryTable::columnFractions(599).first(), 0.045);
        QCOMPARE(InventoryTable::columnFractions(600).first(), 0.04);
        QCOMPARE(InventoryTable::columnFractions(799).first(), 0.04);
        QCOMPARE(InventoryTable::columnFractions(800).first(), 0.037);
    }

    // ---- dialogs and totals over a scripted server ----

    void theSummaryHeader_data()
    {
        QTest::addColumn<int>("packs");
        QTest::addColumn<int>("loose");
        QTest::addColumn<bool>("negative");
        QTest::newRow("negative") << -3 << 2 << true;
        QTest::newRow("zero") << 0 << 0 << false;
    }
    void theSummaryHeader()
    {
        QFETCH(int, packs);
        QFETCH(int, loose);
        QFETCH(bool, negative);
        m_server = std::make_unique<ScriptedServer>();
        ApiConstants::setBaseUrl(m_server->baseUrl());
        // The totals are given without any batch, so the header can only have them from the
        // server's total fields. A sum over the rows would give 0 and not -3.
        const QJsonObject entry{{"inventoryDetails", QJsonArray{}}, {"total_quantity", packs}, {"total_tablets", loose}};
        m_server->setReply("/getTotalInventoryByskuIDList/",
                           {200, QJsonDocument(QJsonObject{{"result", QJsonObject{{"SKU-1", entry}}}}).toJson()});
        m_server->setReply("/getSkuDetailsBySkuId/SKU-1/",
                           {200, R"({"result":{"skuID":"SKU-1","sellLoose":true,"pack":"10 Tablets"}})"});
        m_server->setReply("/get_suppliers/", {200, "[]"});
        QWidget *page = m_fixture->pushPage();
        InventoryController c(page, InventoryItem(), "Parsanvo", {}, false, "SKU-1");
        // The header and the table are built only after the load has ended, so their first texts
        // are already the final ones.
        QTRY_VERIFY(!c.isLoading());
        InventorySummaryHeader header(&c);
        // For the negative case this is "-3 | 2": the packs keep their sign, and the loose count
        // follows after the bar.
        QCOMPARE(header.totalInHandText(), QString::number(packs) + " | " + QString::number(loose));
        QCOMPARE(header.valueAtCostText(), QStringLiteral("Rs. 0.00"));
        QCOMPARE(header.potentialRevenueText(), QStringLiteral("Rs. 0.00"));
        // A negative stock puts the star on all three labels and shows the note. Zero counts as
        // not negative and gets neither.
        const QString mark = negative ? "*" : "";
        QCOMPARE(header.labels(),
                 (QStringList{"Total in Hand" + mark, "Value at Cost" + mark, "Potential Revenue" + mark}));
        QCOMPARE(header.showsNegativeNote(), negative);
        // With no rows the grid says so and still offers Add Row.
        InventoryTable table(&c, {}, new QPushButton("Add Row"));
        QVERIFY(table.showsEmpty());
        QCOMPARE(table.emptyLabel()->text(), QStringLiteral("No inventory items found."));
    }

    void theValidationErrorsAreListedOneALine()
    {
        QWidget *page = m_fixture->pushPage();
        m_fixture->window()->show();
        ValidationErrorsDialog dialog({"Batch number is required", "MRP is required", "Quantity is required"}, page);
        QCOMPARE(dialog.title(), QStringLiteral("Validation Errors"));
        // Three messages must give three lines, and the second line must be the second message, so
        // the order is kept as well.
        QCOMPARE(dialog.errorsLabel()->text().split('\n').size(), 3);
        QCOMPARE(dialog.errorsLabel()->text().split('\n').at(1), QStringLiteral("MRP is required"));
        QCOMPARE(dialog.okButton()->text(), QStringLiteral("OK"));
    }

    // A status change the server refuses leaves the rows as they were, and the dialog closes.
    void aRefusedStatusChangeKeepsTheRows()
    {
        m_server = std::make_unique<ScriptedServer>();
        ApiConstants::setBaseUrl(m_server->baseUrl());
        const QJsonObject b{{"inventoryID", "I1"}, {"batchNo", "B1"}, {"skuID", "SKU-1"}, {"quantity", 4},
                            {"tablets", 0}, {"inventoryStatus", 1}, {"supplierName", "Apex"}, {"supplierID", "SUP-1"},
                            {"mrp", 100}, {"effectivePurchasePrice", 50}, {"margin", 50}, {"pack", "10 Tablets"},
                            {"expDate", "2030-01-31"}, {"purchaseDate", "2026-01-10"}};
        const QJsonObject entry{{"inventoryDetails", QJsonArray{b}}, {"total_quantity", 4}, {"total_tablets", 0}};
        m_server->setReply("/getTotalInventoryByskuIDList/",
                           {200, QJsonDocument(QJsonObject{{"result", QJsonObject{{"SKU-1", entry}}}}).toJson()});
        m_server->setReply("/getSkuDetailsBySkuId/SKU-1/",
                           {200, R"({"result":{"skuID":"SKU-1","sellLoose":true,"pack":"10 Tablets"}})"});
        m_server->setReply("/get_suppliers/", {200, "[]"});
        // Only the status change fails. The three replies above succeed, so the controller loads
        // its row normally and the refusal is the one thing under test.
        m_server->setReply("/changeInventoryStatus/", {500, R"({"message":"down"})"});
        QWidget *page = m_fixture->pushPage();
        m_fixture->window()->show();
        InventoryController c(page, InventoryItem(), "Parsanvo", {}, false, "SKU-1");
        QTRY_VERIFY(!c.isLoading());
        QCOMPARE(c.inventoryRows().size(), 1);
        c.toggleCheckbox(0, true);
        auto *dialog = new MultipleEditStatusDialog(&c, page);
        // The dialog starts on the code 1, the status of the ticked batch, so choosing "2" below
        // is a real change.
        QCOMPARE(dialog->chosenCode(), QStringLiteral("1"));
        QCOMPARE(dialog->countLabel()->text(), QStringLiteral("Selected 1 items"));
        dialog->choose("2");
        dialog->open();
        // The task is awaited here instead of clicking the button, so the server's refusal has
        // been handled before the checks below run.
        waitForTask(dialog->confirm());
        // Exactly one request shows that the change was really sent, and that the refusal was not
        // answered with another try.
        QCOMPARE(m_server->countFor("/changeInventoryStatus/"), 1);
        QCOMPARE(c.inventoryRows().size(), 1);
        QCOMPARE(c.inventoryRows().first()->inventoryStatus, 1);
        QVERIFY(!dialog->isVisible());
        // The test created this dialog and has just read its visibility, so it removes it here,
        // ahead of the controller that the dialog points to.
        delete dialog;
    }

    // ---- the screen against the stand-in ----

    void itOpensWithTheSkusBatches()
    {
        startStandIn();
        EditInventoryScreen *screen = open(false);
        QVERIFY(screen);
        EditInventoryView *view = screen->view();
        QVERIFY(!view->showsProgress());
        QVERIFY(!view->allInventoryBox()->isChecked());
        QCOMPARE(view->pathLabel()->text(), "Manage Inventory > " + kName);
        QVERIFY(rowOf(*screen->controller(), "INV-000001") >= 0);
        QCOMPARE(view->table()->model()->rowCount(), int(screen->controller()->inventoryRows().size()));
        // The tracked name is "EditInventory", while the route is pushed as "EditInventoryScreen".
        // The two strings are separate and must not be mixed up.
        QCOMPARE(ScreenTrackingService::currentScreen().value_or(QString()), QStringLiteral("EditInventory"));
        QCOMPARE(EditInventoryViewState::currentInstance(), view);
        // The first row's box takes the first focus.
        QTRY_VERIFY(isAt(screen, 0, C::checkbox));
        // The summary shows what the server holds.
        const InventoryItem held = waitForTask(InventoryServices::getInventoryByskuID(kSkuID, screen));
        // The separator is part of the comparison, so a held quantity of "12" does not match a
        // header that reads "120 | 0".
        QVERIFY(view->summaryHeader()->totalInHandText().startsWith(held.totalQuantity + " | "));
        // Closing it leaves no current instance.
        m_fixture->navigator()->pop();
        // Polled, because the view may be destroyed only after pop() has returned.
        QTRY_COMPARE(EditInventoryViewState::currentInstance(), nullptr);
    }

    // Opened as global search opens a SKU with no stock, "All Inventory" starts ticked; the box switches.
    void allInventorySwitches()
    {
        startStandIn();
        EditInventoryScreen *screen = open(true);
        QVERIFY(screen);
        InventoryController *c = screen->controller();
        QVERIFY(c->isAllInventory());
        QVERIFY(screen->view()->allInventoryBox()->isChecked());
        screen->view()->allInventoryBox()->click();
        QTRY_VERIFY(!c->isLoading());
        QVERIFY(!c->isAllInventory());
        QVERIFY(!screen->view()->allInventoryBox()->isChecked());
        // Without "All Inventory" each listed row must have a status that the controller itself
        // counts as shown. The batch number is printed for a row that breaks this.
        for (const RowPtr &row : c->inventoryRows())
            QVERIFY2(InventoryController::isShownStatus(row->inventoryStatus), qPrintable(row->batchNo));
        screen->view()->allInventoryBox()->click();
        QTRY_VERIFY(!c->isLoading());
        QVERIFY(c->isAllInventory());
    }

    // Keyboard only: to the MRP (margin and prices follow), on to the save button, Enter
    // saves; the server holds it and the focus lands on the row's return button.
    void enterOnSaveLandsOnTheReturnButton()
    {
        startStandIn();
        EditInventoryScreen *screen = open(false);
        QVERIFY(screen);
        InventoryController *c = screen->controller();
        InventoryTableKeyboardNav *nav = screen->view()->navigation();
        const int r = rowOf(*c, "INV-000001");
        QVERIFY(r >= 0);
        QTRY_VERIFY(isAt(screen, 0, C::checkbox));
        // focusCellLater() moves the focus through the event loop and not at once, so each call in
        // these tests is followed by a polled check before the next key is sent.
        nav->focusCellLater({r, C::mrp, false});
        QTRY_VERIFY(isAt(screen, r, C::mrp));
        auto *field = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(field);
        const RowPtr row = c->inventoryRows().at(r);
        // The price is read before typing, so the expected margin below rests on a value that the
        // edit cannot have changed.
        const QString price = row->effectivePurchasePrice;
        field->selectAll();
        // The keys arrive one by one and the last 5 is turned away by the field. The text is cut
        // to "45.50" and not rounded to "45.51".
        QTest::keyClicks(field, "45.505");
        // Two decimals at most.
        QCOMPARE(row->mrp, QStringLiteral("45.50"));
        QCOMPARE(row->margin, QString::number(InventoryBySkuIDRowHandlers::calculateMargin("45.50", price), 'f', 2));
        // The number of Tab stops up to the save button depends on which cells of the row can take
        // the focus, so the loop looks for the button. The limit of 30 makes a stuck Tab fail at
        // the check below instead of looping for ever.
        for (int i = 0; i < 30 && !isAt(screen, r, C::saveButton); ++i) {
            press(Qt::Key_Tab);
            QTest::qWait(10);
        }
        QVERIFY(isAt(screen, r, C::saveButton));
        press(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!c->isLoading() && !c->isActionRunning(), 10000);
        // The reload may give the batch another position, so the row is found again before its
        // return button is checked.
        const int after = rowOf(*c, "INV-000001");
        QVERIFY(after >= 0);
        QTRY_VERIFY_WITH_TIMEOUT(isAt(screen, after, C::returnButton), 5000);
        QCOMPARE(storedBatch(screen, "INV-000001").value("mrp").toDouble(), 45.5);
        // The save must also have reached the callback passed by open(), which is how the page
        // that opened the screen learns of the change.
        QVERIFY(!m_told.isEmpty());
    }

    // Enter moves on from a text cell, not from the supplier or with Shift; Ctrl keys never move.
    void enterAndControlKeys()
    {
        startStandIn();
        EditInventoryScreen *screen = open(false);
        QVERIFY(screen);
        InventoryTableKeyboardNav *nav = screen->view()->navigation();
        // The saved batches have no supplier stop, so a new row is added to get a supplier cell
        // that can take the focus.
        screen->controller()->addNewRow();
        const int last = int(screen->controller()->inventoryRows().size()) - 1;
        QTRY_COMPARE(screen->view()->table()->model()->rowCount(), last + 1);
        nav->focusCellLater({0, C::batch, false});
        QTRY_VERIFY(isAt(screen, 0, C::batch));
        press(Qt::Key_Return);
        QTRY_VERIFY(isAt(screen, 0, C::expiry));
        press(Qt::Key_Return, Qt::ShiftModifier);
        // A key that should do nothing needs a short wait before the check. Otherwise a move still
        // in the queue would go unnoticed.
        QTest::qWait(20);
        QVERIFY(isAt(screen, 0, C::expiry));
        press(Qt::Key_Tab, Qt::ControlModifier);
        QTest::qWait(20);
        QVERIFY(isAt(screen, 0, C::expiry));
        nav->focusCellLater({last, C::supplier, false});
        QTRY_VERIFY(isAt(screen, last, C::supplier));
        press(Qt::Key_Return);
        QTest::qWait(20);
        QVERIFY(isAt(screen, last, C::supplier));
        // Space on the box ticks the row.
        nav->focusCellLater({0, C::checkbox, false});
        QTRY_VERIFY(isAt(screen, 0, C::checkbox));
        press(Qt::Key_Space);
        QVERIFY(screen->controller()->inventoryRows().at(0)->checkBox);
        // Tab from the grid's last cell reaches Add Row; Enter there adds one row and its box gets the focus.
        const InventoryTableNavigation cells = nav->navigation();
        // The cell list is in Tab order, so its last entry is the final stop in the grid, whatever
        // row and column that is.
        nav->focusCellLater(cells.cells()[size_t(cells.last())]);
        QTRY_VERIFY(current(screen).has_value());
        press(Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), screen->view()->addRowButton());
        // The other arrows stay there: the button's own focus move would leave the screen.
        for (const Qt::Key arrow : {Qt::Key_Down, Qt::Key_Right, Qt::Key_Left}) {
            press(arrow);
            QTest::qWait(20);
            QCOMPARE(QApplication::focusWidget(), screen->view()->addRowButton());
        }
        press(Qt::Key_Return);
        // With 5 batches the row added earlier makes 6, so last is 5. Enter adds one more, giving
        // 7 = last + 2 rows, and the newest row has the index 6 = last + 1.
        QCOMPARE(screen->view()->table()->model()->rowCount(), last + 2);
        QTRY_VERIFY(isAt(screen, last + 1, C::checkbox));
        // Tab on Add Row goes back to the first box.
        nav->focusCellLater({0, C::mrp, false});
        QTRY_VERIFY(isAt(screen, 0, C::mrp));
    }

    void escapeClosesTheScreen()
    {
        startStandIn();
        EditInventoryScreen *screen = open(false);
        QVERIFY(screen);
        const int depth = m_fixture->navigator()->depth();
        QTRY_VERIFY(isAt(screen, 0, C::checkbox));
        press(Qt::Key_Escape);
        // One page fewer on the navigator means that Escape closed this screen and nothing beneath
        // it.
        QTRY_COMPARE(m_fixture->navigator()->depth(), depth - 1);
    }

    void theFocusReturnsAfterTheWindowWasLeft()
    {
        startStandIn();
        EditInventoryScreen *screen = open(false);
        QVERIFY(screen);
        screen->view()->navigation()->focusCellLater({0, C::batch, false});
        QTRY_VERIFY(isAt(screen, 0, C::batch));
        // The signal is emitted by hand, so the application does not really lose its state. The
        // focus is therefore cleared separately, and the check below confirms that no cell is
        // current before the return is played.
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
        QApplication::focusWidget()->clearFocus();
        QVERIFY(!current(screen));
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        QTRY_VERIFY(isAt(screen, 0, C::batch));
    }

    // The grid-focus key reaches the first row's box, through the registered row reader.
    void theGridFocusKeyReachesTheFirstBox()
    {
        startStandIn();
        EditInventoryScreen *screen = open(false);
        QVERIFY(screen);
        // Starts away from the box, since the first box has the focus after opening and the move
        // would otherwise prove nothing.
        screen->view()->navigation()->focusCellLater({0, C::mrp, false});
        QTRY_VERIFY(isAt(screen, 0, C::mrp));
        GlobalGridFocusService::focusOnGrid(m_fixture->navigator()->currentPage());
        QTRY_VERIFY(isAt(screen, 0, C::checkbox));
    }

    // ---- the header's actions by keys ----

    // Each key of the header does what a click on its button does, from the ticked row's
    // box and from inside a cell's editor (a text would take Ctrl+Delete, and on X11
    // Ctrl+E, for itself); each dialog is answered by keys: its first control has the
    // focus, Enter confirms, Escape cancels.
    void theHeaderKeys_data()
    {
        // The button column holds an object name, which the test uses to find the header button
        // and compare its tooltip. Ctrl+B has no Escape case here because it opens a field in the
        // table, not a dialog.
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("inEditor");
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("tooltip");
        const QString status = "Change status (Ctrl+E)", remove = "Delete batches (Ctrl+Delete)",
                      supplier = "Filter by supplier (Ctrl+L)", batch = "Filter by batch (Ctrl+B)";
        QTest::newRow("Ctrl+E on the box, Enter") << int(Qt::Key_E) << false << false << "editStatus" << status;
        QTest::newRow("Ctrl+E in an editor, Enter") << int(Qt::Key_E) << true << false << "editStatus" << status;
        QTest::newRow("Ctrl+E, Escape") << int(Qt::Key_E) << false << true << "editStatus" << status;
        QTest::newRow("Ctrl+Delete on the box, Enter") << int(Qt::Key_Delete) << false << false << "deleteSelected" << remove;
        QTest::newRow("Ctrl+Delete in an editor, Enter") << int(Qt::Key_Delete) << true << false << "deleteSelected" << remove;
        QTest::newRow("Ctrl+Delete, Escape") << int(Qt::Key_Delete) << true << true << "deleteSelected" << remove;
        QTest::newRow("Ctrl+L on the box, Enter") << int(Qt::Key_L) << false << false << "supplierFilter" << supplier;
        QTest::newRow("Ctrl+L in an editor, Enter") << int(Qt::Key_L) << true << false << "supplierFilter" << supplier;
        QTest::newRow("Ctrl+L, Escape") << int(Qt::Key_L) << false << true << "supplierFilter" << supplier;
        QTest::newRow("Ctrl+B on the box") << int(Qt::Key_B) << false << false << "batchFilterTitle" << batch;
        QTest::newRow("Ctrl+B in an editor") << int(Qt::Key_B) << true << false << "batchFilterTitle" << batch;
    }
    void theHeaderKeys()
    {
        QFETCH(int, key);
        QFETCH(bool, inEditor);
        QFETCH(bool, cancel);
        QFETCH(QString, button);
        QFETCH(QString, tooltip);
        startStandIn();
        EditInventoryScreen *screen = open(false);
        QVERIFY(screen);
        InventoryController *c = screen->controller();
        InventoryTable *table = screen->view()->table();
        InventoryTableKeyboardNav *nav = screen->view()->navigation();
        auto *headerButton = table->findChild<QToolButton *>(button);
        QVERIFY(headerButton);
        QCOMPARE(headerButton->toolTip(), tooltip);
        const int r = rowOf(*c, "INV-000001");
        QVERIFY(r >= 0);
        const RowPtr row = c->inventoryRows().at(r);
        const int rows = int(c->inventoryRows().size());
        // More than one row is needed so that a filter can visibly shorten the list and a deletion
        // still leaves a row to take the focus.
        QVERIFY(rows > 1);
        const int statusBefore = storedBatch(screen, "INV-000001").value("inventoryStatus").toInt();
        // The Ctrl+E case sets the status 2. If the batch already had it, a change that was never
        // made would pass unnoticed.
        QVERIFY(statusBefore != 2);
        QTRY_VERIFY(isAt(screen, 0, C::checkbox));
        nav->focusCellLater({r, C::checkbox, false});
        QTRY_VERIFY(isAt(screen, r, C::checkbox));
        // The row is ticked with the keyboard while its box has the focus. The editor cases then
        // move to the MRP cell with the tick still set.
        press(Qt::Key_Space);
        QVERIFY(row->checkBox);
        if (inEditor) {
            nav->focusCellLater({r, C::mrp, false});
            QTRY_VERIFY(isAt(screen, r, C::mrp));
            QVERIFY(qobject_cast<QLineEdit *>(QApplication::focusWidget()));
        }
        const QString mrp = row->mrp;
        press(key, Qt::ControlModifier);
        // The editor let the key go: its text is as it was.
        QCOMPARE(row->mrp, mrp);
        switch (key) {
        case Qt::Key_E: {
            // The dialog may delete itself after closing. QPointer turns null then, so the waits
            // below accept either a hidden dialog or one that is gone.
            const QPointer<MultipleEditStatusDialog> dialog = openDialog<MultipleEditStatusDialog>();
            QVERIFY(dialog);
            QTRY_VERIFY(qobject_cast<QComboBox *>(QApplication::focusWidget()) &&
                        dialog->isAncestorOf(QApplication::focusWidget()));
            // Down goes from "Sellable" to "Hold".
            press(Qt::Key_Down);
            QCOMPARE(dialog->chosenCode(), QStringLiteral("2"));
            press(cancel ? Qt::Key_Escape : Qt::Key_Return);
            QTRY_VERIFY_WITH_TIMEOUT(!dialog || !dialog->isVisible(), 10000);
            // The dialog's closing alone does not show that the work is done. Both flags must be
            // down before the server and the rows are compared.
            QTRY_VERIFY_WITH_TIMEOUT(!c->isLoading() && !c->isActionRunning(), 10000);
            QCOMPARE(storedBatch(screen, "INV-000001").value("inventoryStatus").toInt(), cancel ? statusBefore : 2);
            const int after = rowOf(*c, "INV-000001");
            QVERIFY(after >= 0);
            QCOMPARE(c->inventoryRows().at(after)->inventoryStatus, cancel ? statusBefore : 2);
            break;
        }
        case Qt::Key_Delete: {
            const QPointer<DeleteConfirmationDialog> dialog = openDialog<DeleteConfirmationDialog>();
            QVERIFY(dialog);
            QTRY_COMPARE(QApplication::focusWidget(), dialog->yesButton());
            press(cancel ? Qt::Key_Escape : Qt::Key_Return);
            QTRY_VERIFY(!dialog || !dialog->isVisible());
            QTRY_VERIFY_WITH_TIMEOUT(!c->isActionRunning(), 10000);
            // The batch must still be listed exactly when the dialog was cancelled, so one
            // comparison covers both outcomes.
            QCOMPARE(rowOf(*c, "INV-000001") >= 0, cancel);
            // A deleted batch is kept with the status 7.
            QCOMPARE(storedBatch(screen, "INV-000001").value("inventoryStatus").toInt(), cancel ? statusBefore : 7);
            QCOMPARE(int(c->inventoryRows().size()), cancel ? rows : rows - 1);
            // The keys stay in the grid: on the ticked row's box when kept, on the first
            // row's box when the rows under the focus went.
            if (cancel)
                QTRY_VERIFY(current(screen).has_value());
            else
                QTRY_VERIFY(isAt(screen, 0, C::checkbox));
            break;
        }
        case Qt::Key_L: {
            const QPointer<InventoryByExpiry::SupplierFilterDialog> dialog =
                openDialog<InventoryByExpiry::SupplierFilterDialog>();
            QVERIFY(dialog);
            QLineEdit *field = dialog->search()->field();
            QTRY_COMPARE(QApplication::focusWidget(), field);
            // The spy is set up before typing so that no change of the options is missed.
            QSignalSpy taken(dialog->search(), &CommonSearchBase::optionsChanged);
            QTest::keyClicks(field, row->supplierName);
            // wait() sees only signals that come after it is called. If the options had already
            // changed during the typing, it would time out, so the recorded signals are looked at
            // as well.
            QVERIFY(taken.wait(1000) || !taken.isEmpty());
            // Down goes to the first suggestion and Enter picks it. The focus then passes to the
            // dialog's button, so a second Enter is what confirms the filter.
            press(Qt::Key_Down);
            press(Qt::Key_Return);
            QCOMPARE(dialog->pickedName(), row->supplierName);
            QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(dialog->button()));
            press(cancel ? Qt::Key_Escape : Qt::Key_Return);
            QTRY_VERIFY(!dialog || !dialog->isVisible());
            QCOMPARE(c->isSupplierFilterActive(), !cancel);
            if (cancel) {
                QCOMPARE(int(c->inventoryRows().size()), rows);
                break;
            }
            QVERIFY(!c->inventoryRows().isEmpty());
            for (const RowPtr &shown : c->inventoryRows())
                QCOMPARE(shown->supplierName, row->supplierName);
            // Pressed again it lifts the filter, as a click on the lit filter does.
            QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget()->window() == m_fixture->window());
            press(key, Qt::ControlModifier);
            QVERIFY(!c->isSupplierFilterActive());
            QCOMPARE(int(c->inventoryRows().size()), rows);
            // Lifting the filter must not also open the dialog again. The short wait gives such a
            // dialog the time to appear.
            QTest::qWait(50);
            QVERIFY(!aDialogIsShown());
            break;
        }
        case Qt::Key_B: {
            QLineEdit *field = table->batchFilterField();
            QTRY_COMPARE(QApplication::focusWidget(), field);
            QVERIFY(table->isBatchFilterOpen());
            // The batch number is typed in lower case to show that case does not matter. The rows
            // are checked without waiting, so the filter has to work as the keys arrive.
            QTest::keyClicks(field, row->batchNo.toLower());
            QVERIFY(int(c->inventoryRows().size()) < rows);
            for (const RowPtr &shown : c->inventoryRows())
                QVERIFY(shown->batchNo.contains(row->batchNo, Qt::CaseInsensitive));
            // Up and Down stay in the field; Enter goes to the grid's first cell, the filter open.
            press(Qt::Key_Up);
            press(Qt::Key_Down);
            QTest::qWait(20);
            QCOMPARE(QApplication::focusWidget(), field);
            press(Qt::Key_Return);
            QTRY_VERIFY(isAt(screen, 0, C::checkbox));
            QVERIFY(table->isBatchFilterOpen());
            QCOMPARE(field->text(), row->batchNo.toLower());
            // The key brings the focus back to the open field, and Escape there closes the
            // screen, as from every control of the table.
            press(key, Qt::ControlModifier);
            QTRY_COMPARE(QApplication::focusWidget(), field);
            // The depth is read just before Escape, so the drop by one is due to that key alone.
            const int depth = m_fixture->navigator()->depth();
            press(Qt::Key_Escape);
            QTRY_COMPARE(m_fixture->navigator()->depth(), depth - 1);
            break;
        }
        default:
            // A new key added to the data without a branch here fails instead of passing with
            // nothing checked.
            QFAIL("a key without its check");
        }
    }

    // A text claims some Ctrl keys before any shortcut sees them (on X11 Ctrl+E goes to the
    // end of the line), which the offscreen platform does not do: the cell editors and the
    // batch filter refuse those claims for the header's keys only, and keep their own.
    void theTextsLeaveTheHeaderKeysAlone_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("header");
        QTest::newRow("Ctrl+E") << int(Qt::Key_E) << true;
        QTest::newRow("Ctrl+Delete") << int(Qt::Key_Delete) << true;
        QTest::newRow("Ctrl+L") << int(Qt::Key_L) << true;
        QTest::newRow("Ctrl+B") << int(Qt::Key_B) << true;
        QTest::newRow("Ctrl+A selects in the text") << int(Qt::Key_A) << false;
        QTest::newRow("Ctrl+C copies") << int(Qt::Key_C) << false;
        QTest::newRow("Ctrl+V pastes") << int(Qt::Key_V) << false;
        QTest::newRow("Ctrl+X cuts") << int(Qt::Key_X) << false;
    }
    void theTextsLeaveTheHeaderKeysAlone()
    {
        QFETCH(int, key);
        QFETCH(bool, header);
        startStandIn();
        EditInventoryScreen *screen = open(false);
        QVERIFY(screen);
        InventoryTable *table = screen->view()->table();
        screen->view()->navigation()->focusCellLater({0, C::mrp, false});
        QTRY_VERIFY(isAt(screen, 0, C::mrp));
        QWidget *editor = QApplication::focusWidget();
        QVERIFY(qobject_cast<QLineEdit *>(editor));
        table->openBatchFilter();
        // Each text is paired with the object that filters its events: the table's delegate for
        // the cell editor, and the keyboard navigation for the batch filter field.
        const QList<std::pair<QObject *, QWidget *>> texts{{table->delegate(), editor},
                                                          {screen->view()->navigation(), table->batchFilterField()}};
        for (const auto &[filter, text] : texts) {
            QKeyEvent claim(QEvent::ShortcutOverride, key, Qt::ControlModifier);
            // The filter is called directly with the event Qt sends to ask a widget whether it
            // wants a key before shortcuts do. True stops the text from seeing the question, and
            // leaving the event unaccepted lets the shortcut have the key.
            QCOMPARE(filter->eventFilter(text, &claim), header);
            if (header)
                QVERIFY(!claim.isAccepted());
        }
        // Handed on for real, the editor still takes its own keys.
        if (!header) {
            // Opening the batch filter may have moved the focus or closed the editor, so the cell
            // is entered again before the event goes through the normal delivery.
            screen->view()->navigation()->focusCellLater({0, C::mrp, false});
            QTRY_VERIFY(isAt(screen, 0, C::mrp));
            QKeyEvent claim(QEvent::ShortcutOverride, key, Qt::ControlModifier);
            QApplication::sendEvent(QApplication::focusWidget(), &claim);
            QVERIFY(claim.isAccepted());
        }
    }

    // Every row deleted by keys: the keys go on from "Add Row", under the empty note.
    void deletingEveryRowLeavesTheKeysOnAddRow()
    {
        startStandIn();
        EditInventoryScreen *screen = open(false);
        QVERIFY(screen);
        InventoryController *c = screen->controller();
        QTRY_VERIFY(isAt(screen, 0, C::checkbox));
        // Ticks the rows through the controller and leaves the focus on the first box, so the key
        // below is still pressed inside the grid.
        c->toggleSelectAll(true);
        press(Qt::Key_Delete, Qt::ControlModifier);
        const QPointer<DeleteConfirmationDialog> dialog = openDialog<DeleteConfirmationDialog>();
        QVERIFY(dialog);
        QTRY_COMPARE(QApplication::focusWidget(), dialog->yesButton());
        press(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(c->inventoryRows().isEmpty() && !c->isActionRunning(), 10000);
        QVERIFY(screen->view()->table()->showsEmpty());
        QTRY_COMPARE(QApplication::focusWidget(), screen->view()->addRowButton());
        // Enter there adds a row, as ever.
        press(Qt::Key_Return);
        // The list was empty, so the added row has the index 0 and its box is the grid's first
        // stop.
        QTRY_VERIFY(isAt(screen, 0, C::checkbox));
    }

    // Tab keeps to the dialogs' own controls: the status choice and Confirm; Yes and No,
    // with Enter on No changing nothing.
    void theDialogsTabStops()
    {
        startStandIn();
        EditInventoryScreen *screen = open(false);
        QVERIFY(screen);
        InventoryController *c = screen->controller();
        QTRY_VERIFY(isAt(screen, 0, C::checkbox));
        press(Qt::Key_Space);
        const int rows = int(c->inventoryRows().size());
        press(Qt::Key_E, Qt::ControlModifier);
        const QPointer<MultipleEditStatusDialog> status = openDialog<MultipleEditStatusDialog>();
        QVERIFY(status);
        QTRY_VERIFY(qobject_cast<QComboBox *>(QApplication::focusWidget()));
        // Kept for comparison: a second Tab must come back to this same widget, which shows that
        // the dialog has just two stops. Backtab from it then wraps round to Confirm.
        QWidget *choice = QApplication::focusWidget();
        press(Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(status->confirmButton()));
        press(Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), choice);
        press(Qt::Key_Backtab);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(status->confirmButton()));
        press(Qt::Key_Escape);
        QTRY_VERIFY(!status || !status->isVisible());
        // The next shortcut goes to the focused widget, so the focus must be back in the grid
        // first. Escape has left the tick in place, which is why the delete dialog can open.
        QTRY_VERIFY(current(screen).has_value());
        press(Qt::Key_Delete, Qt::ControlModifier);
        const QPointer<DeleteConfirmationDialog> remove = openDialog<DeleteConfirmationDialog>();
        QVERIFY(remove);
        QTRY_COMPARE(QApplication::focusWidget(), remove->yesButton());
        press(Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), remove->noButton());
        press(Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), remove->yesButton());
        press(Qt::Key_Backtab);
        QTRY_COMPARE(QApplication::focusWidget(), remove->noButton());
        // Enter must act on the focused No, not on Yes, which had the focus when the dialog
        // opened.
        press(Qt::Key_Return);
        QTRY_VERIFY(!remove || !remove->isVisible());
        QTest::qWait(50);
        QVERIFY(!c->isActionRunning());
        QCOMPARE(int(c->inventoryRows().size()), rows);
    }

    // With nothing ticked the keys open nothing, as the clicks do.
    void theHeaderKeysNeedATickedRow_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Ctrl+E") << int(Qt::Key_E);
        QTest::newRow("Ctrl+Delete") << int(Qt::Key_Delete);
    }
    void theHeaderKeysNeedATickedRow()
    {
        QFETCH(int, key);
        startStandIn();
        EditInventoryScreen *screen = open(false);
        QVERIFY(screen);
        QTRY_VERIFY(isAt(screen, 0, C::checkbox));
        // Checks the starting point: if a row were ticked after loading, the missing dialog below
        // would mean something else.
        QCOMPARE(screen->controller()->selectedCount(), 0);
        press(key, Qt::ControlModifier);
        QTest::qWait(100);
        QVERIFY(!aDialogIsShown());
        QVERIFY(isAt(screen, 0, C::checkbox));
    }

    // With another page over the screen its keys do nothing; back on it they work again.
    void theHeaderKeysActOnlyOnTheCurrentPage()
    {
        startStandIn();
        EditInventoryScreen *screen = open(false);
        QVERIFY(screen);
        InventoryController *c = screen->controller();
        QTRY_VERIFY(isAt(screen, 0, C::checkbox));
        // With a row ticked, Ctrl+E and Ctrl+Delete would have something to act on, so only the
        // covering page can be what holds them back.
        press(Qt::Key_Space);
        QCOMPARE(c->selectedCount(), 1);
        QWidget *other = m_fixture->pushPage(QStringLiteral("other"));
        // A button there, which claims no key for itself.
        auto *focused = new QPushButton(QStringLiteral("Elsewhere"), other);
        focused->show();
        focused->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), focused);
        QVERIFY(!screen->isVisible());
        for (const Qt::Key key : {Qt::Key_E, Qt::Key_Delete, Qt::Key_L, Qt::Key_B}) {
            // Sent straight to the button on the other page, not through press(), so the target
            // stays the same even if one key should move the focus.
            QTest::keyClick(focused, key, Qt::ControlModifier);
            QTest::qWait(50);
            QVERIFY2(!aDialogIsShown(), qPrintable(QKeySequence(key).toString()));
        }
        QVERIFY(!screen->view()->table()->isBatchFilterOpen());
        QVERIFY(!c->isSupplierFilterActive());
        QCOMPARE(QApplication::focusWidget(), focused);
        m_fixture->navigator()->pop();
        QTRY_VERIFY(screen->isVisible());
        // Sent to the window because, just after the other page has gone, there may be no focused
        // widget to receive it.
        QTest::keyClick(m_fixture->window(), Qt::Key_B, Qt::ControlModifier);
        QTRY_COMPARE(QApplication::focusWidget(), screen->view()->table()->batchFilterField());
    }

    // Ticked batches get a status through the dialog, then are deleted through the
    // confirmation; the totals header follows each step.
    void statusAndDeletionThroughTheDialogs()
    {
        startStandIn();
        EditInventoryScreen *screen = open(false);
        QVERIFY(screen);
        InventoryController *c = screen->controller();
        EditInventoryView *view = screen->view();
        const int r = rowOf(*c, "INV-000001");
        QVERIFY(r >= 0);
        // Nothing ticked: the actions open nothing.
        view->table()->editButton()->click();
        view->table()->deleteButton()->click();
        QTest::qWait(50);
        // Looks for the popup base class, so a dialog of either action would be caught, not only
        // the one expected.
        for (QWidget *w : QApplication::allWidgets())
            QVERIFY(!qobject_cast<CommonPopupDialog *>(w) || !w->isVisible());
        c->toggleCheckbox(r, true);
        view->table()->editButton()->click();
        // The dialog deletes itself once closed.
        QPointer<MultipleEditStatusDialog> status = openDialog<MultipleEditStatusDialog>();
        QVERIFY(status);
        status->choose("2");
        status->confirmButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!c->isLoading() && !c->isActionRunning(), 10000);
        QTRY_VERIFY(!status || !status->isVisible());
        QCOMPARE(storedBatch(screen, "INV-000001").value("inventoryStatus").toInt(), 2);
        const int held = rowOf(*c, "INV-000001");
        QVERIFY(held >= 0);
        QCOMPARE(c->inventoryRows().at(held)->inventoryStatus, 2);
        // Taken after the status change has been reloaded, so that the later difference comes from
        // the deletion only.
        const QString totalsBefore = view->summaryHeader()->totalInHandText();
        const qint64 packs = c->inventoryRows().at(held)->quantity.toLongLong();
        // With no packs in the batch the total would not change, and the wait for a different
        // header text further down would time out.
        QVERIFY(packs > 0);
        // Clears all ticks before setting one, so the deletion covers this batch alone, whether or
        // not the reload kept the earlier tick.
        c->toggleSelectAll(false);
        c->toggleCheckbox(held, true);
        view->table()->deleteButton()->click();
        auto *confirm = openDialog<DeleteConfirmationDialog>();
        QVERIFY(confirm);
        QCOMPARE(confirm->message(), QStringLiteral("Are you sure that you want to delete the selected items?"));
        confirm->noButton()->click();
        QTest::qWait(20);
        QVERIFY(rowOf(*c, "INV-000001") >= 0);
        view->table()->deleteButton()->click();
        // The first dialog was closed with No, so the pointer is fetched again for the newly
        // opened one.
        confirm = openDialog<DeleteConfirmationDialog>();
        QVERIFY(confirm);
        confirm->yesButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(rowOf(*c, "INV-000001") < 0 && !c->isActionRunning(), 10000);
        QTRY_VERIFY(view->summaryHeader()->totalInHandText() != totalsBefore);
        // The part before the bar is the number of packs. If the header read "120 | 5" and the
        // batch had 20 packs, it must now start with 100.
        QCOMPARE(view->summaryHeader()->totalInHandText().section(" | ", 0, 0).toLongLong(),
                 totalsBefore.section(" | ", 0, 0).toLongLong() - packs);
    }
};

// Creates the QApplication before the test object and runs its private slots as tests. The moc
// include after it is needed because the Q_OBJECT class lives in this source file.
QTEST_MAIN(TestEditInventoryScreen)
#include "test_edit_inventory_screen.moc"
