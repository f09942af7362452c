// The add-inventory entry grid offscreen: cells write their row and its figures, the
// cell checks with their messages, the keyboard's moves with their edge cases, the
// grid's actions (delete rules, draft, refresh, submit by key and button) and the
// item and supplier cells with their debounced searches against a scripted server.
#include "core/calculations/calculation_clock.h"
#include "core/session/store_settings.h"
#include "core/state/search_request_counter.h"
#include "core/navigation/navigator.h"
#include "core/views/flash_bar.h"
#include "inventory/add/controllers/add_inventory_dialog_runner.h"
#include "inventory/add/models/add_inventory_model.h"
#include "inventory/add/views/inventory_grid_model.h"
#include "inventory/add/views/inventory_grid_section.h"
#include "inventory/controllers/add_inventory_controllers.h"
#include "inventory/controllers/add_inventory_provider.h"
#include "widgets/search/common_search.h"
#include "support/log_lines.h"
#include "support/scripted_rest.h"
#include "support/wait_for.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

using namespace InventoryAdd;
using C = InventoryGridCol;
using M = InventoryGridModel;

// Lets the enum travel in a QVariant, which QTest::addColumn and QFETCH need for the column values
// in moves(). It stands outside the unnamed namespace because the macro specialises a template at
// global scope.
Q_DECLARE_METATYPE(InventoryAdd::InventoryGridCol)

namespace {

// Builds a row that passes the field checks as it is, so a test can spoil one field and expect one
// message. The expiry 03/28 lies after the clock set in init(), so the row does not count as
// expired.
InventoryRowData skuRow(const QString &skuID, bool sellLoose)
{
    InventoryRowData row;
    row.skuID = skuID;
    row.itemName = QStringLiteral("Item ") + skuID;
    row.pack = QStringLiteral("10 Tablets");
    row.sellLoose = sellLoose;
    row.batch = QStringLiteral("B-") + skuID;
    row.expiry = QStringLiteral("03/28");
    row.quantityBulk = QStringLiteral("2");
    row.mrp = QStringLiteral("100");
    row.effectivePurchasePrice = QStringLiteral("60");
    // Comes last, since the derived prices can be worked out only from the pack and figures
    // already set above.
    row.calculatePrices();
    return row;
}

QByteArray json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

// Tests act on the grid through its editors, key and mouse events or handleKey(), then compare the
// model behind it. init() builds a new model, provider and grid for each test and cleanup() takes
// them down, so tests do not depend on rows left by one another.
class TestAddInventoryGrid : public QObject {
    Q_OBJECT

    std::unique_ptr<ScriptedRest> m_rest;
    // Owned here; the provider and the grid are handed the bare pointer.
    std::unique_ptr<AddInventoryModel> m_page;
    AddInventoryProvider *m_provider = nullptr;
    // The page owns the grid as its parent, so this is a QPointer: it turns null when the page
    // deletes the widget.
    QPointer<InventoryGridSection> m_grid;

    ScriptedServer &server() { return *m_rest->server; }

    // Counts recorded requests whose path matches exactly, whatever their body. Tests use it to
    // prove that a call was sent once or not at all.
    int requestsTo(const QString &path) const
    {
        int n = 0;
        for (const RecordedRequest &r : m_rest->server->requests())
            n += r.path == path ? 1 : 0;
        return n;
    }

    // Replaces the rows, recalculates the totals and only then notifies, so that listeners which
    // redraw on the notification find totals that belong to the new rows. Most callers end the
    // list with a default row, which plays the empty entry row.
    void setRows(const QList<InventoryRowData> &rows)
    {
        m_page->setItemsList(rows);
        AddInventoryControllers::calculateTotalInventory(*m_page);
        m_page->notifyListeners();
    }

    // The cell the keys are on now, once the deferred move has run.
    std::optional<InventoryGridCellRef> settled()
    {
        // Runs the event loop for a fixed time instead of retrying until a value matches. Many
        // moves are expected to stay where they are, and a retrying comparison would pass at once
        // there, before a wrong deferred move could show.
        QTest::qWait(20);
        return m_grid->currentCell();
    }

    // Opens the cell's editor and puts the keyboard in it, the starting point press() relies on. A
    // failed check leaves this helper but not the calling test, which is still recorded as failed.
    void focus(const InventoryGridCellRef &cell)
    {
        QWidget *w = m_grid->bindCell(cell);
        QVERIFY(w);
        w->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(w->hasFocus());
        // Widget focus and the grid's own idea of the current cell must agree, or the next key
        // would be judged from a different cell than the test names.
        QCOMPARE(m_grid->currentCell(), std::optional<InventoryGridCellRef>(cell));
    }

    // Sends the key to whichever widget has the focus, not to a named cell, so it takes the same
    // way through the editor to the grid as a real key press. Call focus() first.
    void press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QWidget *target = QApplication::focusWidget();
        QVERIFY(target);
        QTest::keyClick(target, Qt::Key(key), mods);
    }

    // Gives null both for a cell that cannot be entered and for one whose editor is no line edit,
    // such as the status combo box; typeInto() checks for it.
    QLineEdit *editorOf(const InventoryGridCellRef &cell)
    {
        QWidget *w = m_grid->bindCell(cell);
        return qobject_cast<QLineEdit *>(w);
    }

    void typeInto(const InventoryGridCellRef &cell, const QString &text)
    {
        QLineEdit *field = editorOf(cell);
        QVERIFY(field);
        field->setFocus();
        // With everything selected the first character replaces the old text. The characters
        // arrive one by one, so the cell also sees the stages between: "25" passes through "2".
        field->selectAll();
        QTest::keyClicks(field, text);
    }

private Q_SLOTS:
    void init()
    {
        // A fixed today makes the date rules repeatable: against 17 December 2026 the expiry 10/26
        // has passed and 03/28 has not.
        CalculationClock::setNow([] { return QDateTime(QDate(2026, 12, 17), QTime(10, 0)); });
        m_rest = std::make_unique<ScriptedRest>();
        m_page = std::make_unique<AddInventoryModel>();
        // A static setting shared by all tests, set before the grid is built so that it starts
        // without the discount columns.
        StoreSettings::showDiscountsForItems = false;
        m_rest->page(); // the page under the grid's, where Escape goes back to
        QWidget *page = m_rest->page();
        m_provider = new AddInventoryProvider(m_page.get(), page);
        m_grid = new InventoryGridSection(m_page.get(), m_provider, page);
        auto *layout = new QVBoxLayout(page);
        layout->addWidget(m_grid);
        QWidget *window = m_rest->fixture->window();
        window->resize(1600, 800);
        window->show();
        // Qt gives keyboard focus only inside the active window, so the hasFocus() checks in the
        // tests would time out without this and the wait below.
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
    }
    void cleanup()
    {
        // The runner is global, and createNewSkuFromTheItemCell() installs a lambda that refers to
        // one of its local variables. Clearing it here keeps a later test from calling into a
        // finished one.
        AddInventoryDialogRunner::set({});
        m_page.reset();
        m_rest.reset();
        // The clock and the discount setting are static too and outlive the fixture, so they go
        // back to their defaults.
        CalculationClock::reset();
        StoreSettings::showDiscountsForItems = false;
    }

    // MRP typed: the margin follows from the effective price, the prices from the
    // discounts; the filter keeps two decimals and no letters; loose units fold into
    // packs and the summary follows.
    void cellEditsRunTheCalculations()
    {
        StoreSettings::showDiscountsForItems = true;
        InventoryRowData row = skuRow(QStringLiteral("S1"), true);
        // MRP and margin start empty, so the values compared below can come only from the typing.
        row.mrp.clear();
        row.margin.clear();
        row.regBulkDiscount = QStringLiteral("10");
        setRows({row, InventoryRowData()});
        typeInto({0, C::mrp}, QStringLiteral("100"));
        QCOMPARE(m_page->row(0)->mrp, QStringLiteral("100"));
        // The price stays at 60 and the margin is worked out from it: (100 - 60) / 100 gives 40.00
        // percent.
        QCOMPARE(m_page->row(0)->margin, QStringLiteral("40.00"));
        // Prices are held in paise: 100 less the 10 percent discount is 90.00, or 9000 paise. The
        // model's PriceRole shows the same amount as text with one decimal.
        QCOMPARE(m_page->row(0)->regBulkPrice.paise(), 9000);
        QCOMPARE(m_grid->model()->index(0, M::RegBDisc).data(M::PriceRole).toString(), QStringLiteral("90.0"));
        QCOMPARE(m_page->row(0)->regLoosePrice.paise(), 1000); // no loose discount: the MRP over 10

        // The third decimal is cut off, not rounded: 12.345 becomes 12.34, where rounding half up
        // would give 12.35.
        typeInto({0, C::mrp}, QStringLiteral("12.345"));
        QCOMPARE(m_page->row(0)->mrp, QStringLiteral("12.34"));
        // The cell ends up empty instead of keeping its old margin: the selected text is replaced
        // first, and the letters are then filtered out of what was typed.
        typeInto({0, C::margin}, QStringLiteral("ab"));
        QCOMPARE(m_page->row(0)->margin, QString());
        // The calculation also runs the other way: a typed margin sets the price. Half of the MRP
        // 12.34 is 6.17.
        typeInto({0, C::margin}, QStringLiteral("50"));
        QCOMPARE(m_page->row(0)->effectivePurchasePrice, QStringLiteral("6.17"));

        // The pack holds 10, so 25 loose units make 2 packs with 5 left over. The 2 packs join the
        // 2 already there, which gives 4 and 5.
        typeInto({0, C::qtyLoose}, QStringLiteral("25"));
        QCOMPARE(m_page->row(0)->quantityBulk, QStringLiteral("4"));
        QCOMPARE(m_page->row(0)->quantityLoose, QStringLiteral("5"));
        QCOMPARE(m_page->totalQuantityBulk, 4);
        QVERIFY(m_grid->summaryLabel()->text().contains(QStringLiteral("4|5</span> Inventory")));
        // The empty second row is not counted as an item. This is the plain text; the label above
        // carries the same figures inside markup.
        QCOMPARE(gridSummaryText(*m_page), QStringLiteral("1 Items having 4|5 Inventory"));
    }

    void expiryCellSetsTheStatus()
    {
        setRows({skuRow(QStringLiteral("S1"), false), InventoryRowData()});
        // October 2026 is over on the test's date. The options shrink to the single status as
        // well, so no other one can be picked for an expired batch.
        typeInto({0, C::expiry}, QStringLiteral("10/26"));
        QCOMPARE(m_page->row(0)->status, QStringLiteral("Expired"));
        QCOMPARE(m_page->row(0)->statusOptions, QStringList{QStringLiteral("Expired")});
        // With both flags set the range ends the day before today: the 16th when the clock says
        // the 17th.
        const auto range = InventoryGridSection::pickerRange(true, true);
        QCOMPARE(range.second, QDate(2026, 12, 16));
        // Purchase and manufacture dates may lie in the past; no picker ends in 2030.
        const auto past = InventoryGridSection::pickerRange(false, false);
        QVERIFY(past.first <= QDate(2000, 1, 1));
        QVERIFY(past.second > QDate(2040, 1, 1));
    }

    // A row not sold loose has no loose cells to enter.
    void looseCellsOnlyForALooseSku()
    {
        StoreSettings::showDiscountsForItems = true;
        setRows({skuRow(QStringLiteral("S1"), false), InventoryRowData()});
        // Both ways into a cell must agree: bindCell() returns no editor, and the model's flags do
        // not call the cell editable. The bulk discount below stays open, since it does not depend
        // on loose sale.
        QVERIFY(!m_grid->bindCell({0, C::qtyLoose}));
        QVERIFY(!m_grid->bindCell({0, C::regLDisc}));
        QVERIFY(!(m_grid->model()->flags(m_grid->model()->index(0, M::QtyLoose)) & Qt::ItemIsEditable));
        QVERIFY(m_grid->bindCell({0, C::regBDisc}));
        StoreSettings::showDiscountsForItems = false;
        // Assigning the setting does not tell the grid anything. Resizing it by one pixel prompts
        // it to look at its columns again, and the retry below allows for a delay.
        m_grid->resize(m_grid->width() + 1, m_grid->height());
        QTRY_VERIFY(m_grid->view()->isColumnHidden(M::RegBDisc));
    }

    // Typing over a chosen item's name forgets its SKU; clearing it keeps the rest.
    void typedItemTextForgetsTheSku()
    {
        setRows({skuRow(QStringLiteral("S1"), true), InventoryRowData()});
        QWidget *w = m_grid->bindCell({0, C::itemName});
        QVERIFY(w);
        w->setFocus();
        QTest::keyClick(w, Qt::Key_X);
        QCOMPARE(m_page->row(0)->skuID, QString());
        // Pack and loose sale belong to the chosen SKU and go with it, while batch and quantity
        // describe the stock being entered and stay.
        QCOMPARE(m_page->row(0)->pack, QString());
        QVERIFY(!m_page->row(0)->sellLoose);
        QCOMPARE(m_page->row(0)->batch, QStringLiteral("B-S1"));
        QCOMPARE(m_page->row(0)->quantityBulk, QStringLiteral("2"));
    }

    // Each case spoils one thing in otherwise good rows. The number in a message is the row index
    // plus one, and the trailing empty row adds no message.
    void fieldChecks_data()
    {
        QTest::addColumn<QList<InventoryRowData>>("rows");
        QTest::addColumn<QStringList>("messages");
        const InventoryRowData empty;
        // A lone empty row gives no message, so passing these checks does not by itself mean there
        // is something to upload.
        QTest::newRow("a fresh page") << QList<InventoryRowData>{empty} << QStringList();
        InventoryRowData noExpiry = skuRow("S1", false);
        noExpiry.expiry.clear();
        QTest::newRow("no expiry") << QList<InventoryRowData>{noExpiry, empty}
                                   << QStringList{"Please select valid expiry(1)."};
        // Copied from the row that has just failed, so the category is the one difference that
        // makes the missing expiry acceptable.
        InventoryRowData device = noExpiry;
        device.selectedItem.category = QStringLiteral("Surgical");
        QTest::newRow("a surgical item needs none") << QList<InventoryRowData>{device, empty} << QStringList();
        // Two faulty rows with a good one between them: the checks go on after the first failure,
        // and the good row still counts towards the number 3.
        InventoryRowData noQuantity = skuRow("S3", false);
        noQuantity.quantityBulk.clear();
        InventoryRowData noMrp = skuRow("S4", false);
        noMrp.mrp.clear();
        QTest::newRow("third without quantity, first without MRP")
            << QList<InventoryRowData>{noMrp, skuRow("S2", false), noQuantity, empty}
            << QStringList{"Please enter valid mrp (1).", "Please enter quantity(3)."};
        // A zero is a price that was entered; the cleared field in the next case is not. A check
        // that treated 0 as missing would fail here.
        InventoryRowData zeroPrice = skuRow("S1", false);
        zeroPrice.effectivePurchasePrice = QStringLiteral("0");
        QTest::newRow("a price of 0 passes") << QList<InventoryRowData>{zeroPrice, empty} << QStringList();
        InventoryRowData noPrice = skuRow("S1", false);
        noPrice.effectivePurchasePrice.clear();
        QTest::newRow("no price") << QList<InventoryRowData>{noPrice, empty}
                                  << QStringList{"Please enter valid eff.Price (1)."};
        // This row also lacks expiry, quantity and MRP, yet one message is expected: without a SKU
        // the other checks of the row are not reported. The name alone keeps it from counting as
        // empty, even in last place.
        InventoryRowData unchosen;
        unchosen.itemName = QStringLiteral("Parsan");
        QTest::newRow("a name without SKU") << QList<InventoryRowData>{unchosen}
                                            << QStringList{"Please Do Manual SKU Search(1)."};
        // The supplier is typed but not chosen, so selectedSupplier stays blank. The two rows
        // before it have no supplier at all and pass, so the field is optional.
        InventoryRowData typedSupplier = skuRow("S3", false);
        typedSupplier.supplier = QStringLiteral("Apex");
        QTest::newRow("a supplier typed in the third row")
            << QList<InventoryRowData>{skuRow("S1", false), skuRow("S2", false), typedSupplier, empty}
            << QStringList{"Please do manual Supplier search (3)."};
    }
    void fieldChecks()
    {
        QFETCH(QList<InventoryRowData>, rows);
        QFETCH(QStringList, messages);
        setRows(rows);
        QStringList added;
        QList<InventoryGridCellRef> failed;
        // Messages go out through the callback and cells through the list. The sizes compared
        // below hold them to one failed cell per message.
        const bool passed = runGridFieldChecks(*m_page, [&added](const QString &m) { added.append(m); }, &failed);
        QCOMPARE(added, messages);
        QCOMPARE(passed, messages.isEmpty());
        QCOMPARE(failed.size(), messages.size());
        // Through the provider, as Submit validates: the failed cells are marked.
        m_provider->validateInventory();
        // The failed list names cells by grid column, while the model has its own column numbers,
        // so columnOf() translates before the role is read.
        for (const InventoryGridCellRef &cell : failed)
            QVERIFY(m_grid->model()->index(cell.row, M::columnOf(cell.col)).data(M::FailedRole).toBool());
    }

    // Each case gives a starting cell, a key and the cell expected afterwards. Key and modifiers
    // are stored as int and turned back into Qt types in moves().
    void moves_data()
    {
        QTest::addColumn<bool>("discounts");
        QTest::addColumn<int>("row");
        QTest::addColumn<InventoryGridCol>("col");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("mods");
        QTest::addColumn<int>("toRow");
        QTest::addColumn<InventoryGridCol>("toCol");
        // Rows: 0 sold loose, 1 not sold loose, 2 the empty row (not loose).
        QTest::newRow("Tab on margin, no discounts: next row's Aux")
            << false << 0 << C::margin << int(Qt::Key_Tab) << 0 << 1 << C::aux;
        QTest::newRow("Tab on margin, discounts, loose: RL") << true << 0 << C::margin << int(Qt::Key_Tab) << 0 << 0
                                                             << C::regLDisc;
        QTest::newRow("Tab on margin, discounts, not loose: RB")
            << true << 1 << C::margin << int(Qt::Key_Tab) << 0 << 1 << C::regBDisc;
        // Up and Down keep the column. Row 1 has no loose quantity cell to enter, so the keys stay
        // where they are instead of slipping to a neighbour.
        QTest::newRow("Down from loose onto a row not sold loose stays")
            << false << 0 << C::qtyLoose << int(Qt::Key_Down) << 0 << 0 << C::qtyLoose;
        // There is no next row to go to, and none is added: moves() checks that three rows remain.
        QTest::newRow("Tab on the last cell of the last row stays")
            << false << 2 << C::margin << int(Qt::Key_Tab) << 0 << 2 << C::margin;
        // Qt reports Shift+Tab as Key_Backtab with the Shift modifier still set, so the case
        // passes both.
        QTest::newRow("Shift+Tab on Aux: the row above's last cell")
            << false << 1 << C::aux << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << 0 << C::margin;
        QTest::newRow("Shift+Tab on the first cell stays")
            << false << 0 << C::aux << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << 0 << C::aux;
        QTest::newRow("Enter in the batch cell moves on")
            << false << 0 << C::batch << int(Qt::Key_Return) << 0 << 0 << C::mfgDate;
        QTest::newRow("Right in the MRP") << false << 0 << C::mrp << int(Qt::Key_Right) << 0 << 0 << C::status;
        QTest::newRow("Left in the MRP, loose row") << false << 0 << C::mrp << int(Qt::Key_Left) << 0 << 0
                                                    << C::qtyLoose;
        // Compare with the case before: on the loose row Left stops at the loose quantity, and
        // here that cell is stepped over.
        QTest::newRow("Left in the MRP, not loose") << false << 1 << C::mrp << int(Qt::Key_Left) << 0 << 1
                                                    << C::qtyBulk;
        QTest::newRow("Up from the batch") << false << 1 << C::batch << int(Qt::Key_Up) << 0 << 0 << C::batch;
        QTest::newRow("Up from the first row stays") << false << 0 << C::batch << int(Qt::Key_Up) << 0 << 0
                                                     << C::batch;
        QTest::newRow("Shift+Right also moves on") << false << 0 << C::batch << int(Qt::Key_Right)
                                                   << int(Qt::ShiftModifier) << 0 << C::mfgDate;
        // Shift does not stop a move, as the case above shows, but Ctrl does, so the cell stays
        // the same.
        QTest::newRow("Ctrl+Tab is not the grid's") << false << 0 << C::batch << int(Qt::Key_Tab)
                                                     << int(Qt::ControlModifier) << 0 << C::batch;
        QTest::newRow("Tab from Aux to the item cell") << false << 0 << C::aux << int(Qt::Key_Tab) << 0 << 0
                                                       << C::itemName;
    }
    void moves()
    {
        QFETCH(bool, discounts);
        QFETCH(int, row);
        QFETCH(InventoryGridCol, col);
        QFETCH(int, key);
        QFETCH(int, mods);
        QFETCH(int, toRow);
        QFETCH(InventoryGridCol, toCol);
        StoreSettings::showDiscountsForItems = discounts;
        // The row indexes in moves_data() rely on this order: loose, not loose, empty.
        setRows({skuRow(QStringLiteral("S1"), true), skuRow(QStringLiteral("S2"), false), InventoryRowData()});
        focus({row, col});
        press(key, Qt::KeyboardModifiers(mods));
        QCOMPARE(settled(), std::optional<InventoryGridCellRef>(InventoryGridCellRef{toRow, toCol}));
        QCOMPARE(m_page->rowCount(), 3);
    }

    // With no cell focused (the header clicked), Tab starts at the first row's Aux.
    void tabWithoutACellStartsAtTheFirstAux()
    {
        setRows({skuRow(QStringLiteral("S1"), true), InventoryRowData()});
        // Focus on the button leaves no cell current, the state this test needs.
        m_grid->submitButton()->setFocus();
        QTRY_VERIFY(m_grid->submitButton()->hasFocus());
        // Handed straight to handleKey(), because Tab pressed on the Submit button has a rule of
        // its own, which the second half of the test covers.
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QVERIFY(m_grid->handleKey(&tab));
        QCOMPARE(settled(), std::optional<InventoryGridCellRef>(InventoryGridCellRef{0, C::aux}));
        // Tab on Submit goes to the first row's item cell.
        m_grid->submitButton()->setFocus();
        QTRY_VERIFY(m_grid->submitButton()->hasFocus());
        QTest::keyClick(m_grid->submitButton(), Qt::Key_Tab);
        QCOMPARE(settled(), std::optional<InventoryGridCellRef>(InventoryGridCellRef{0, C::itemName}));
    }

    // A saved draft: only the Aux boxes take focus, and the keys go no further.
    void readOnlyGridSwallowsTheMoves()
    {
        setRows({skuRow(QStringLiteral("S1"), true), InventoryRowData()});
        // The focus is set before the draft flag, so the grid turns read-only while a cell already
        // has the keys.
        focus({0, C::aux});
        m_provider->setIsDraftSaved(true);
        QVERIFY(!m_grid->submitButton()->isVisible());
        QVERIFY(!(m_grid->model()->flags(m_grid->model()->index(0, M::Batch)) & Qt::ItemIsEditable));
        QVERIFY(!m_grid->bindCell({0, C::batch}));
        // handleKey() must return true although nothing moves. A key reported as not handled could
        // go on to the table's own navigation and shift the current cell.
        for (int key : {int(Qt::Key_Tab), int(Qt::Key_Down), int(Qt::Key_Right)}) {
            QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
            QVERIFY(m_grid->handleKey(&event));
            QCOMPARE(settled(), std::optional<InventoryGridCellRef>(InventoryGridCellRef{0, C::aux}));
        }
        // Space still ticks the box.
        QTest::keyClick(m_grid->view(), Qt::Key_Space);
        QVERIFY(m_page->row(0)->isAux);
    }

    // A status chosen moves the keys on to the effective price a moment later.
    void statusChoiceMovesOn()
    {
        setRows({skuRow(QStringLiteral("S1"), true), InventoryRowData()});
        QWidget *w = m_grid->bindCell({0, C::status});
        auto *combo = qobject_cast<QComboBox *>(w);
        QVERIFY(combo);
        combo->setFocus();
        QTRY_VERIFY(combo->hasFocus());
        const int hold = combo->findText(QStringLiteral("Hold"));
        QVERIFY(hold >= 0);
        combo->setCurrentIndex(hold);
        // Changing the index from code does not emit activated(), which Qt sends only for a user's
        // choice, so the signal is raised by hand.
        Q_EMIT combo->activated(hold);
        QCOMPARE(m_page->row(0)->status, QStringLiteral("Hold"));
        QTRY_COMPARE(m_grid->currentCell(), std::optional<InventoryGridCellRef>(InventoryGridCellRef{0, C::effPrice}));
    }

    // The status choice is see-through: the cell under it paints no text of its own while it is open.
    void anOpenEditorHidesTheCellsText()
    {
        setRows({skuRow(QStringLiteral("S1"), true), InventoryRowData()});
        QTableView *view = m_grid->view();
        const QModelIndex status = m_grid->model()->index(0, M::Status);
        QVERIFY(!status.data().toString().isEmpty());
        // Paints the cell through its delegate into an image and counts the dark pixels, which
        // tells whether any text was drawn. The rectangle starts at 0,0 so that the drawing lands
        // inside the image.
        const auto paintedInk = [&] {
            QStyleOptionViewItem option;
            // Takes palette, font and state from the view, so the delegate paints much as it would
            // on screen.
            option.initFrom(view);
            option.widget = view;
            option.rect = QRect(QPoint(0, 0), view->visualRect(status).size());
            QImage image(option.rect.size(), QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            view->itemDelegateForIndex(status)->paint(&painter, option, status);
            // Ends painting before the pixels are read.
            painter.end();
            int ink = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    ink += qGray(image.pixel(x, y)) < 128;
            return ink;
        };
        // Proves first that the probe sees the text. Without this, the zero at the end could also
        // mean that nothing is ever painted.
        QVERIFY(paintedInk() > 0);
        QVERIFY(qobject_cast<QComboBox *>(m_grid->bindCell({0, C::status})));
        QVERIFY(view->indexWidget(status));
        QCOMPARE(paintedInk(), 0);
    }

    // The delete button by mouse: the row goes and the row now at its place takes the keys.
    void deleteButtonByMouse()
    {
        setRows({skuRow(QStringLiteral("S1"), true), skuRow(QStringLiteral("S2"), false), InventoryRowData()});
        QTableView *view = m_grid->view();
        const QRect cell = view->visualRect(m_grid->model()->index(0, M::Delete));
        QVERIFY(cell.isValid());
        // visualRect() gives viewport coordinates, so the click goes to the viewport and not to
        // the view around it.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        QCOMPARE(m_page->rowCount(), 2);
        QCOMPARE(m_page->row(0)->skuID, QStringLiteral("S2"));
        // Each row brought 2 packs, so 2 are left of 4: deleting recalculates the totals.
        QCOMPARE(m_page->totalQuantityBulk, 2);
        QTRY_COMPARE(m_grid->currentCell(), std::optional<InventoryGridCellRef>(InventoryGridCellRef{0, C::itemName}));
        // The serial number follows the position, so the former second row now shows 1.
        QCOMPARE(view->model()->index(0, M::SNo).data().toString(), QStringLiteral("1"));
    }

    void auxHeaderTicksAllButTheLastRow()
    {
        setRows({skuRow(QStringLiteral("S1"), true), skuRow(QStringLiteral("S2"), true), InventoryRowData()});
        m_grid->auxHeaderBox()->click();
        QVERIFY(m_page->row(0)->isAux && m_page->row(1)->isAux);
        QVERIFY(!m_page->row(2)->isAux);
        // The flag is set even though the last row, the empty entry row, stays unticked.
        QVERIFY(m_page->allRowsAux);
    }

    void deleteRules()
    {
        // The only row is also an empty one, but the message is about the last item: the row count
        // is checked before emptiness.
        setRows({InventoryRowData()});
        m_grid->deleteRow(0, false);
        QCOMPARE(FlashBar::current(m_rest->fixture->window())->text(), QStringLiteral("At least one item is required"));
        setRows({skuRow(QStringLiteral("S1"), true), InventoryRowData()});
        m_grid->deleteRow(1, false);
        QCOMPARE(FlashBar::current(m_rest->fixture->window())->text(), QStringLiteral("Cannot delete an empty row"));
        focus({1, C::batch});
        // The key path words its refusal "Can not" where deleteRow() says "Cannot", so the text
        // shows which of the two refused. Keep both spellings in step with the code.
        press(Qt::Key_Delete, Qt::ShiftModifier);
        QCOMPARE(FlashBar::current(m_rest->fixture->window())->text(), QStringLiteral("Can not delete an empty row"));
        QCOMPARE(m_page->rowCount(), 2);
        // A file's row that no SKU matched is not empty: it shows its name, and goes.
        {
            InventoryRowData unmatched;
            unmatched.itemName = QStringLiteral("Herbacalm Syrup 100 ml");
            unmatched.quantityBulk = QStringLiteral("6");
            setRows({skuRow(QStringLiteral("S1"), true), unmatched, InventoryRowData()});
            m_grid->deleteRow(1, false);
            QCOMPARE(m_page->rowCount(), 2);
            QCOMPARE(m_page->itemsList().at(0).skuID, QStringLiteral("S1"));
            // Puts the two-row setup back for the steps after this block.
            setRows({skuRow(QStringLiteral("S1"), true), InventoryRowData()});
        }
        // The last filled row goes: the empty row moves up and takes the focus.
        focus({0, C::batch});
        press(Qt::Key_Delete, Qt::ShiftModifier);
        QCOMPARE(m_page->rowCount(), 1);
        QCOMPARE(m_page->totalQuantityBulk, 0);
        // Gives the deferred focus move time to finish. The row with the batch editor is gone by
        // then, and the comparison below is made once, without retries.
        QTest::qWait(150);
        QCOMPARE(m_grid->currentCell(), std::optional<InventoryGridCellRef>(InventoryGridCellRef{0, C::itemName}));
    }

    // Ctrl+S twice sends one draft; a reply naming the draft makes the grid read-only.
    void ctrlSTwiceSavesOneDraft()
    {
        server().setReply(QStringLiteral("/saveInventoryDraft/"), {200, R"({"draftID": "DR-7"})"});
        setRows({skuRow(QStringLiteral("S1"), true), InventoryRowData()});
        focus({0, C::batch});
        press(Qt::Key_S, Qt::ControlModifier);
        // The second Ctrl+S comes before the test waits for the first reply. The grid still
        // reports the key as handled, but must not send another request.
        QKeyEvent again(QEvent::KeyPress, Qt::Key_S, Qt::ControlModifier);
        QVERIFY(m_grid->handleKey(&again));
        QTRY_VERIFY(m_provider->isDraftSaved());
        // Loading has to end before the requests are counted, or a second save still under way
        // could be missed.
        QTRY_VERIFY(!m_provider->isSearchLoading());
        QCOMPARE(requestsTo(QStringLiteral("/saveInventoryDraft/")), 1);
        QCOMPARE(m_page->currentInventoryDraftID, QStringLiteral("DR-7"));
        QVERIFY(!m_grid->submitButton()->isVisible());
        // The editor closed: only an Aux box can hold the keys now.
        QVERIFY(!m_grid->currentCell() || m_grid->currentCell()->col == C::aux);
        QVERIFY(!qobject_cast<QLineEdit *>(QApplication::focusWidget()));
    }

    // A reply without a draft ID leaves the rows editable.
    void draftWithoutAnIdStaysEditable()
    {
        // The status is 200 here as well, so it is the draft ID in the reply, not the success
        // code, that locks the grid.
        server().setReply(QStringLiteral("/saveInventoryDraft/"), {200, R"({"message": "ok"})"});
        setRows({skuRow(QStringLiteral("S1"), true), InventoryRowData()});
        // Waits on the task itself instead of pressing Ctrl+S, so the save has finished when the
        // checks run.
        waitForTask(m_grid->saveDraft());
        QVERIFY(!m_provider->isDraftSaved());
        QVERIFY(!m_provider->isSearchLoading());
        // isVisibleTo() asks whether the button would show if the grid did, so the answer does not
        // depend on the window.
        QVERIFY(m_grid->submitButton()->isVisibleTo(m_grid));
        QVERIFY(m_grid->model()->flags(m_grid->model()->index(0, M::Batch)) & Qt::ItemIsEditable);
    }

    void refreshByKey()
    {
        setRows({skuRow(QStringLiteral("S1"), true), InventoryRowData()});
        // While an uploaded sheet is on the page, Ctrl+R leaves the rows alone: still two
        // afterwards.
        m_page->isExcelUploaded = true;
        m_page->notifyListeners();
        focus({0, C::aux});
        press(Qt::Key_R, Qt::ControlModifier);
        QCOMPARE(m_page->rowCount(), 2);
        m_page->isExcelUploaded = false;
        m_page->currentInventoryDraftID = QStringLiteral("DR-1");
        m_provider->setIsDraftSaved(true);
        // A saved draft leaves the Aux box as the cell that can take focus, so the key is pressed
        // from there.
        focus({0, C::aux});
        press(Qt::Key_R, Qt::ControlModifier);
        // Refresh leaves one empty row and drops both the draft flag and its ID, which makes the
        // cells editable again.
        QCOMPARE(m_page->rowCount(), 1);
        QVERIFY(!m_provider->isDraftSaved());
        QCOMPARE(m_page->currentInventoryDraftID, QString());
        QVERIFY(m_grid->model()->flags(m_grid->model()->index(0, M::Batch)) & Qt::ItemIsEditable);
    }

    // Shift+Enter uploads and lands in the fresh row's item cell; a failed validation
    // by key logs nothing, by the button its messages.
    void submitByKeyAndButton()
    {
        server().setReply(QStringLiteral("/getCurrentNegativeInventory/"), {200, R"({"inventory_details": []})"});
        server().setReply(QStringLiteral("/addInventory/"), {200, R"({"message": "ok"})"});
        InventoryRowData bad = skuRow(QStringLiteral("S1"), true);
        bad.mrp.clear();
        setRows({bad, InventoryRowData()});
        focus({0, C::batch});
        press(Qt::Key_Return, Qt::ShiftModifier);
        // Waits until validation has run; before that, a missing log line would prove nothing.
        QTRY_VERIFY(m_provider->hasErrors());
        QVERIFY(!logContains(QStringLiteral(" errors Please enter valid mrp (1).")));
        // The button must come after the key. Its click writes the very line whose absence was
        // just checked.
        m_grid->submitButton()->click();
        QTRY_VERIFY(logContains(QStringLiteral("INVENTORY  |  errors Please enter valid mrp (1).")));
        QCOMPARE(requestsTo(QStringLiteral("/addInventory/")), 0);

        // Good rows replace the bad one, and this time exactly one upload is expected. The count
        // can be exact because the failed attempts sent none.
        setRows({skuRow(QStringLiteral("S1"), true), skuRow(QStringLiteral("S2"), false), InventoryRowData()});
        focus({1, C::batch});
        press(Qt::Key_Return, Qt::ShiftModifier);
        QTRY_COMPARE(requestsTo(QStringLiteral("/addInventory/")), 1);
        QTRY_COMPARE(m_page->rowCount(), 1);
        QTRY_COMPARE(m_grid->currentCell(), std::optional<InventoryGridCellRef>(InventoryGridCellRef{0, C::itemName}));
        QVERIFY(!m_provider->isSubmitLoading());
    }

    // Escape in a plain cell closes the screen's page; in the item cell it is the box's.
    void escapeClosesThePage()
    {
        setRows({skuRow(QStringLiteral("S1"), true), InventoryRowData()});
        const int depth = m_rest->fixture->navigator()->depth();
        focus({0, C::itemName});
        QKeyEvent inItem(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        // Returning false leaves Escape to the search box, where it belongs to the suggestion
        // list.
        QVERIFY(!m_grid->handleKey(&inItem));
        focus({0, C::batch});
        press(Qt::Key_Escape);
        QCOMPARE(m_rest->fixture->navigator()->depth(), depth - 1);
    }

    // "pa" then "par" within half a second sends one search, for "par"; Enter chooses
    // the highlighted hit, a new empty row follows and the keys go to the purchase date.
    void itemSuggestions()
    {
        // The scripted reply has to carry the number of the search still to come. It is read
        // before any typing, and adding 1 is right only because a single request goes out.
        const qint64 number = SearchRequestCounter::current() + 1;
        const QJsonObject hit{{"skuID", "SKU-9"}, {"medicine_name", "Parsanvo 500"}, {"pack", "10 Tablets"},
                              {"sellLoose", true}, {"category", "Tablet"}};
        server().setReply(QStringLiteral("/searchProductForSales/"),
                          {200, json({{"result", QJsonArray{hit}}, {"requestID", number}})});
        setRows({InventoryRowData()});
        QWidget *field = m_grid->bindCell({0, C::itemName});
        QVERIFY(field);
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        QTest::keyClicks(field, QStringLiteral("pa"));
        // Shorter than the half-second delay, so the next letter restarts the wait and the search
        // for "pa" is not sent.
        QTest::qWait(200);
        QTest::keyClicks(field, QStringLiteral("r"));
        // One hit from the server plus the entry for creating a SKU, which is added at the end.
        QTRY_COMPARE(m_page->inventoryItemSearchList.size(), 2);
        QCOMPARE(requestsTo(QStringLiteral("/searchProductForSales/")), 1);
        QVERIFY(server().requests().last().body.contains("par"));
        QCOMPARE(m_page->inventoryItemSearchList.last().medicineName, QStringLiteral("+ Create New Sku"));
        CommonSearchBase *box = m_grid->openSearch();
        QVERIFY(box);
        // The list must be open before Enter, since Enter picks the highlighted entry.
        QTRY_VERIFY(box->isListShown());
        QCOMPARE(box->optionCount(), 2);
        QTest::keyClick(box->field(), Qt::Key_Return);
        QTRY_COMPARE(m_page->row(0)->skuID, QStringLiteral("SKU-9"));
        QVERIFY(m_page->row(0)->sellLoose);
        QCOMPARE(m_page->rowCount(), 2);
        QTRY_COMPARE(m_grid->currentCell(), std::optional<InventoryGridCellRef>(InventoryGridCellRef{0, C::purchaseDate}));
        // The keys are in that cell, not only the grid's current index on it.
        QTRY_VERIFY(QApplication::focusWidget() && m_grid->isAncestorOf(QApplication::focusWidget()));
        // Looks again after a pause, because something that finishes late, such as the list
        // closing, could still take the focus away. The failure text names the widget that has it.
        QTest::qWait(300);
        QVERIFY2(QApplication::focusWidget() && m_grid->isAncestorOf(QApplication::focusWidget()),
                 QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "no focus");
        QVERIFY(m_page->inventoryItemSearchList.isEmpty());
    }

    // "+ Create New Sku" opens the create-SKU dialog with the typed name, whose SKU fills the row.
    void createNewSkuFromTheItemCell()
    {
        QString asked;
        AddInventoryDialogRunner runner;
        // Stands in for the dialog: it notes the name it was given and answers at once. The name
        // is taken by value, so the coroutine keeps its own copy.
        runner.createNewSku = [&asked](QWidget *, QString name) -> QCoro::Task<std::optional<QVariantMap>> {
            asked = name;
            co_return QVariantMap{{"skuName", "Herbacalm Syrup"}, {"skuID", "SKU-NEW"}, {"pack", "100 ml"}};
        };
        AddInventoryDialogRunner::set(runner);
        const qint64 number = SearchRequestCounter::current() + 1;
        // The server finds nothing, so the create entry is the one choice in the list and Enter
        // picks it.
        server().setReply(QStringLiteral("/searchProductForSales/"),
                          {200, json({{"result", QJsonArray{}}, {"requestID", number}})});
        setRows({InventoryRowData()});
        QWidget *field = m_grid->bindCell({0, C::itemName});
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        QTest::keyClicks(field, QStringLiteral("herba"));
        QTRY_COMPARE(m_page->inventoryItemSearchList.size(), 1);
        CommonSearchBase *box = m_grid->openSearch();
        QTRY_VERIFY(box && box->isListShown());
        QTest::keyClick(box->field(), Qt::Key_Return);
        QTRY_COMPARE(m_page->row(0)->skuID, QStringLiteral("SKU-NEW"));
        QCOMPARE(asked, QStringLiteral("herba"));
        // As with a chosen hit, filling the last row adds a new empty one below it.
        QCOMPARE(m_page->rowCount(), 2);
    }

    // The supplier cell searches the loaded suppliers by GSTIN prefix; choosing one
    // records its ID and the keys go to the batch.
    void supplierSuggestions()
    {
        InventorySupplierSearchModel apex;
        apex.supplierID = QStringLiteral("SUP-1");
        apex.entityName = QStringLiteral("Apex Pharma");
        apex.gst = QStringLiteral("29ABCDE1234F1Z5");
        InventorySupplierSearchModel other;
        other.supplierID = QStringLiteral("SUP-2");
        other.entityName = QStringLiteral("Other");
        other.gst = QStringLiteral("07ZZZ");
        // The suppliers are put straight into the model and no reply is scripted, because this
        // search runs over the loaded list.
        m_page->availableSuppliersList = {apex, other};
        setRows({skuRow(QStringLiteral("S1"), true), InventoryRowData()});
        QWidget *field = m_grid->bindCell({0, C::supplier});
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        // Lower case on purpose: "29a" must match the GSTIN beginning 29ABC, while 07ZZZ drops out
        // and one option is left.
        QTest::keyClicks(field, QStringLiteral("29a"));
        CommonSearchBase *box = m_grid->openSearch();
        QVERIFY(box);
        QTRY_VERIFY(box->isListShown());
        QCOMPARE(box->optionCount(), 1);
        QTest::keyClick(box->field(), Qt::Key_Return);
        QTRY_COMPARE(m_page->row(0)->selectedSupplier.supplierID, QStringLiteral("SUP-1"));
        QCOMPARE(m_page->row(0)->supplier, QStringLiteral("Apex Pharma"));
        QTRY_COMPARE(m_grid->currentCell(), std::optional<InventoryGridCellRef>(InventoryGridCellRef{0, C::batch}));
        // Clearing the text drops the chosen supplier.
        typeInto({0, C::batch}, QStringLiteral("NB1"));
        QWidget *again = m_grid->bindCell({0, C::supplier});
        again->setFocus();
        auto *line = qobject_cast<QLineEdit *>(again);
        QVERIFY(line);
        line->selectAll();
        // The whole text is selected, so a single Backspace empties the cell.
        QTest::keyClick(line, Qt::Key_Backspace);
        QCOMPARE(m_page->row(0)->selectedSupplier.supplierID, QString());
    }
};

// Supplies main() with a QApplication, which the widgets need, and runs the private slots as
// tests. The moc include below is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestAddInventoryGrid)
#include "test_add_inventory_grid.moc"
