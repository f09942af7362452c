// The purchase invoice's item grid: its column sets, the key map between the
// cells (locked cells skipped), input filters and the cells' checks with the
// removal of stale messages, delete_row from any cell, the grid-focus key and
// how much one full calculation repaints.
#include "core/calculations/calculation_clock.h"
#include "core/session/store_settings.h"
#include "purchase/controllers/purchase_invoice_main_controller.h"
#include "purchase/controllers/purchase_invoice_provider.h"
#include "purchase/controllers/purchase_invoice_providers.h"
#include "purchase/controllers/purchase_item_provider.h"
#include "purchase/controllers/purchase_supplier_provider.h"
#include "purchase/views/purchase_grid_cells.h"
#include "purchase/views/purchase_invoice_items_model.h"
#include "purchase/views/purchase_invoice_items_table.h"
#include "shortcuts/services/global_grid_focus_service.h"
#include "shortcuts/services/screen_tracking_service.h"
#include "support/app_fixture.h"
#include "widgets/focus_handle.h"
#include "widgets/focus_helper.h"
#include "widgets/search/common_search.h"

#include <QApplication>
#include <QLineEdit>
#include <QPaintEvent>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

// Drives the real cell editors of the purchase item grid with keys, insertions and focus changes,
// then reads back the row list, the model's roles and the current cell. build() makes a page, a
// wired bundle and a table over a row list that the tests also change in place. After such a
// direct change, tests call followNow() to bring the cells up to date before they look at them.
// Focus can move on a later turn of the event loop, so moves are waited for, not read at once. The
// clock is pinned for each test because the expiry check depends on the current month.
Q_DECLARE_METATYPE(PurchaseGridCol)

namespace {

using C = PurchaseGridCol;

// Gives a row that the cell checks accept on the pinned date: a four-digit HSN, a listed GST rate
// and an expiry of June 2030. The number n goes into the SKU, the text and the batch, so a test
// can tell which row is left after a deletion.
PurchaseInvoiceRowData itemRow(int n, bool loose = false)
{
    PurchaseInvoiceRowData row;
    row.skuID = QStringLiteral("SKU-") + QString::number(n);
    row.itemSearchText = QStringLiteral("Item ") + QString::number(n);
    row.pack = QStringLiteral("10 Tablets");
    row.sellLoose = loose;
    row.hsn = QStringLiteral("3004");
    row.batch = QStringLiteral("B") + QString::number(n);
    row.expiry = QStringLiteral("06/30");
    row.quantity = QStringLiteral("2");
    row.mrp = QStringLiteral("100");
    row.pRate = QStringLiteral("60");
    row.gst = QStringLiteral("5");
    return row;
}

// Counts the paint events of a widget and joins their regions.
class PaintCounter : public QObject {
public:
    // Counting starts with construction, so create it only after earlier paints have been handled.
    explicit PaintCounter(QWidget *w) { w->installEventFilter(this); }
    int count = 0;
    QRegion region;
    // Returns false so that the paint still reaches the widget. Returning true would count the
    // event but leave the widget undrawn.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            ++count;
            region += static_cast<QPaintEvent *>(event)->region();
        }
        return false;
    }
};

// Sends one key press straight to the widget, without a release and without text. Building the
// event by hand makes it possible to mark it as the repeat of a held key.
void press(QWidget *w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, bool repeat = false)
{
    QKeyEvent event(QEvent::KeyPress, key, mods, QString(), repeat);
    QApplication::sendEvent(w, &event);
}

} // namespace

class TestPurchaseInvoiceItemsTable : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_app;
    // Not cleared in cleanup(): a QPointer becomes null by itself when its page is destroyed.
    QPointer<QWidget> m_page;
    PurchaseInvoiceMultiProvider *m_bundle = nullptr;
    PurchaseInvoiceItemsTable *m_table = nullptr;

    PurchaseInvoiceProvider *invoice() { return m_bundle->invoice(); }
    // A live reference to the invoice's own list. Writing through it sends no change signal, so
    // the model has to be told with followNow() or by a calculation.
    QList<PurchaseInvoiceRowData> &rows() { return invoice()->itemsList(); }

    // Builds the page under test. An empty row is added at the end, so rows() holds one more entry
    // than the list given: two rows in make three, with the empty one at index 2. The setting and
    // the rows are in place before the table is constructed.
    void build(QList<PurchaseInvoiceRowData> list, bool showDiscounts = true)
    {
        // A static that outlives the test, so it is written on each build and no test inherits the
        // value of the one before.
        StoreSettings::showDiscountsForItems = showDiscounts;
        m_page = m_app->pushPage(QStringLiteral("purchase"));
        m_bundle = new PurchaseInvoiceMultiProvider(m_page);
        // Wired by hand, so the table can be built straight away without waiting for the turn
        // after the show.
        m_bundle->wire();
        list.append(PurchaseInvoiceRowData());
        rows() = list;
        m_table = new PurchaseInvoiceItemsTable(m_bundle, 700, 1150, m_page);
        auto *layout = new QVBoxLayout(m_page);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_table);
        m_page->show();
        // Focus and paint checks need a window that is really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(m_app->window()));
        QCoreApplication::processEvents();
    }

    // Asks the table for the editor of a cell, which also works for a row far below the view, as
    // the test with 60 rows shows. Callers check the result for null.
    QWidget *cellWidget(int row, C col) { return m_table->bindCell({row, col}); }

    // Puts the keys into a cell and waits until they are there, so that the next press starts from
    // a known place.
    void focusCell(int row, C col)
    {
        QWidget *w = cellWidget(row, col);
        QVERIFY(w);
        w->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(w->hasFocus());
    }

    // Waits a fixed time instead of polling for a target, since many cases expect no move at all,
    // and polling would succeed before a wrong move had happened. The result is empty when no cell
    // has the keys.
    std::optional<PurchaseGridCellRef> waitForMove()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        QTest::qWait(20);
        return m_table->currentCell();
    }

private slots:
    void init()
    {
        m_app = std::make_unique<AppFixture>();
        // With the date fixed at 15 March 2026, "03/26" is the current month and "04/26" the next
        // one, which is the border the expiry cases test.
        CalculationClock::setNow([] { return QDateTime(QDate(2026, 3, 15), QTime(10, 0)); });
    }

    void cleanup()
    {
        // The clock override is static and would otherwise carry over into the next test.
        CalculationClock::reset();
        // Both pointers refer to objects of the page, so they are dropped before the fixture that
        // holds the page goes away.
        m_table = nullptr;
        m_bundle = nullptr;
        m_app.reset();
    }

    void columnSetFollowsTheStoreSetting_data()
    {
        QTest::addColumn<bool>("showDiscounts");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("looseInputs");
        QTest::addColumn<int>("bulkInputs");
        // The sales column is the one that comes and goes: 17 columns with it, 16 without. A loose
        // row has four inputs in it and a bulk row two.
        QTest::newRow("sales column shown") << true << 17 << 4 << 2;
        QTest::newRow("sales column hidden") << false << 16 << 0 << 0;
    }

    void columnSetFollowsTheStoreSetting()
    {
        QFETCH(bool, showDiscounts);
        QFETCH(int, columns);
        QFETCH(int, looseInputs);
        QFETCH(int, bulkInputs);
        build({itemRow(1, true), itemRow(2, false)}, showDiscounts);
        QCOMPARE(m_table->model()->columnCount(), columns);
        // The section before the last one is the telling one: section 15 of 17 is the sales
        // column, while section 14 of 16 is the margin column.
        QCOMPARE(m_table->model()->headerData(columns - 2, Qt::Horizontal).toString(),
                 showDiscounts ? QStringLiteral("Sales\nDisc./Prices") : QStringLiteral("Margin\nCurr | Last"));
        auto inputsOf = [this](int row) {
            // sectionOf() is negative for a column outside the current set, which counts as no
            // inputs. A column that is there but has no sales editor gives -1, so the two cases
            // cannot be confused.
            const int section = m_table->model()->sectionOf(PurchaseInvoiceItemsModel::Sales);
            if (section < 0)
                return 0;
            auto *sales = qobject_cast<PurchaseSalesCellEditor *>(m_table->view()->indexWidget(m_table->model()->index(row, section)));
            return sales ? int(sales->fields().size()) : -1;
        };
        QCOMPARE(inputsOf(0), looseInputs);
        QCOMPARE(inputsOf(1), bulkInputs);
    }

    // Each case names a start cell, a key and the cell that must have the keys afterwards. Where
    // start and target are equal, the grid must leave the key alone or has nowhere to go.
    void keysMoveBetweenTheCells_data()
    {
        QTest::addColumn<bool>("showDiscounts");
        QTest::addColumn<bool>("aux");
        QTest::addColumn<bool>("edit");
        QTest::addColumn<int>("fromRow");
        QTest::addColumn<PurchaseGridCol>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("toRow");
        QTest::addColumn<PurchaseGridCol>("to");
        const int none = Qt::NoModifier;
        const int shift = Qt::ShiftModifier;
        // Row 0 sells loose, row 1 does not; row 2 is the trailing empty row.
        QTest::newRow("tab to the next cell") << true << false << false << 0 << C::hsn << int(Qt::Key_Tab) << none << 0 << C::batch;
        QTest::newRow("shift+tab back") << true << false << false << 0 << C::batch << int(Qt::Key_Tab) << shift << 0 << C::hsn;
        QTest::newRow("backtab back") << true << false << false << 0 << C::batch << int(Qt::Key_Backtab) << shift << 0 << C::hsn;
        QTest::newRow("enter moves on from expiry") << true << false << false << 0 << C::expiry << int(Qt::Key_Return) << none << 0 << C::qty;
        QTest::newRow("numpad enter too") << true << false << false << 0 << C::qty << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << 0 << C::free;
        // Batch is the exception to Enter moving on: the same key that goes from expiry to
        // quantity keeps the focus here.
        QTest::newRow("enter in batch stays") << true << false << false << 0 << C::batch << int(Qt::Key_Return) << none << 0 << C::batch;
        QTest::newRow("shift+enter stays") << true << false << false << 0 << C::qty << int(Qt::Key_Return) << shift << 0 << C::qty;
        QTest::newRow("right arrow") << true << false << false << 0 << C::mrp << int(Qt::Key_Right) << none << 0 << C::pRate;
        QTest::newRow("left arrow with shift") << true << false << false << 0 << C::mrp << int(Qt::Key_Left) << shift << 0 << C::free;
        // Only a loose row has the RL input, so Tab from GST enters it there, while on the bulk
        // row it goes straight to RB.
        QTest::newRow("gst to RL on a loose row") << true << false << false << 0 << C::gst << int(Qt::Key_Tab) << none << 0 << C::regLD;
        QTest::newRow("RL to RB") << true << false << false << 0 << C::regLD << int(Qt::Key_Tab) << none << 0 << C::regBD;
        QTest::newRow("gst to RB on a bulk row") << true << false << false << 1 << C::gst << int(Qt::Key_Tab) << none << 1 << C::regBD;
        QTest::newRow("RB to PB on a bulk row") << true << false << false << 1 << C::regBD << int(Qt::Key_Tab) << none << 1 << C::preBD;
        QTest::newRow("PB to the next row's item") << true << false << false << 0 << C::preBD << int(Qt::Key_Tab) << none << 1 << C::itemName;
        // An aux invoice locks GST and the setting removes the sales inputs, so the second
        // discount is the last open cell of row 0 and Tab wraps to the next row.
        QTest::newRow("aux skips gst, sales hidden") << false << true << false << 0 << C::pDisc2 << int(Qt::Key_Tab) << none << 1 << C::itemName;
        QTest::newRow("aux skips gst backwards") << false << true << false << 1 << C::itemName << int(Qt::Key_Tab) << shift << 0 << C::pDisc2;
        // In an aux purchase edit the item cell of row 1 is locked as well, so wrapping from row 0
        // passes over it and lands on HSN.
        QTest::newRow("locked item cell skipped") << false << true << true << 0 << C::pDisc2 << int(Qt::Key_Tab) << none << 1 << C::hsn;
        QTest::newRow("down keeps the column") << true << false << false << 0 << C::mrp << int(Qt::Key_Down) << none << 1 << C::mrp;
        // The bulk row has no RL cell to keep the column in, so Down falls back to the first open
        // cell of that row. That is the item cell here, and HSN in the next case, where the item
        // is locked.
        QTest::newRow("down from RL to a bulk row") << true << false << false << 0 << C::regLD << int(Qt::Key_Down) << none << 1 << C::itemName;
        QTest::newRow("down from RL, item locked") << true << false << true << 0 << C::regLD << int(Qt::Key_Down) << none << 1 << C::hsn;
        QTest::newRow("up to the row above") << true << false << false << 1 << C::batch << int(Qt::Key_Up) << none << 0 << C::batch;
        // Row 2 is the empty row at the end. There is nothing below it, so neither Down nor Tab
        // from its last cell moves or wraps to the top.
        QTest::newRow("down from the last row stays") << true << false << false << 2 << C::qty << int(Qt::Key_Down) << none << 2 << C::qty;
        QTest::newRow("tab from the last cell stays") << true << false << false << 2 << C::preBD << int(Qt::Key_Tab) << none << 2 << C::preBD;
        // With Ctrl held, the grid must not use Tab or the arrows for moving, since the screen may
        // have its own use for them.
        QTest::newRow("ctrl+tab is the screen's") << true << false << false << 0 << C::hsn << int(Qt::Key_Tab) << int(Qt::ControlModifier) << 0 << C::hsn;
        QTest::newRow("ctrl+right is the screen's") << true << false << false << 0 << C::hsn << int(Qt::Key_Right) << int(Qt::ControlModifier) << 0 << C::hsn;
    }

    void keysMoveBetweenTheCells()
    {
        QFETCH(bool, showDiscounts);
        QFETCH(bool, aux);
        QFETCH(bool, edit);
        QFETCH(int, fromRow);
        QFETCH(PurchaseGridCol, from);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, toRow);
        QFETCH(PurchaseGridCol, to);
        PurchaseInvoiceRowData loose = itemRow(1, true);
        PurchaseInvoiceRowData bulk = itemRow(2, false);
        build({loose, bulk}, showDiscounts);
        invoice()->setIsAux(aux);
        invoice()->setIsPurchaseEdit(edit);
        rows().last().isNewRowAdded = !edit;
        // The flags were changed after the table was built. Without this call the locks might not
        // yet be in the cells when the key is pressed.
        m_table->model()->followNow();
        focusCell(fromRow, from);
        QWidget *start = QApplication::focusWidget();
        // The press goes to the widget that has the focus, not to the cell asked for, because that
        // is where a real key would arrive.
        press(start, key, Qt::KeyboardModifiers(modifiers));
        const auto now = waitForMove();
        QVERIFY(now);
        QCOMPARE(now->row, toRow);
        QCOMPARE(int(now->col), int(to));
    }

    // A repeat must not move between cells, or a held arrow would race across the row. The fresh
    // press afterwards shows that the same key does move, from HSN to batch.
    void aHeldKeyMovesOnce()
    {
        build({itemRow(1)});
        focusCell(0, C::hsn);
        press(QApplication::focusWidget(), Qt::Key_Right, Qt::NoModifier, true);
        QCOMPARE(int(waitForMove()->col), int(C::hsn)); // the repeat is the cell's: the caret moves
        press(QApplication::focusWidget(), Qt::Key_Right);
        QCOMPARE(int(waitForMove()->col), int(C::batch));
    }

    void inViewModeNoCellTakesTheKeys()
    {
        build({itemRow(1), itemRow(2)});
        invoice()->setIsViewMode(true);
        m_table->model()->followNow();
        QWidget *hsn = cellWidget(0, C::hsn);
        QVERIFY(hsn);
        QVERIFY(!FocusHelper::canTakeFocus(hsn));
        // Calls the move directly, as no cell can have the keys to press one. With each cell
        // refusing focus, there must still be no current cell afterwards.
        m_table->moveVertical(true);
        QVERIFY(!waitForMove());
        const int deleteSection = m_table->model()->sectionOf(PurchaseInvoiceItemsModel::Delete);
        // The delete cell is drawn by the model and has no editor to refuse focus, so its item
        // flag is what shows that it is off.
        QVERIFY(!m_table->model()->index(0, deleteSection).flags().testFlag(Qt::ItemIsEnabled));
    }

    void upFromTheFirstRowGoesToTheSupplierSection()
    {
        build({itemRow(1)});
        // Collapsed first, so that Up has to open the section before it can hand over the focus.
        m_bundle->supplier()->toggleSupplierExpandedView();
        QVERIFY(!m_bundle->supplier()->isSupplierSectionExpanded());
        // The supplier section's invoice date field, as the section binds it.
        auto *date = new QLineEdit(m_page);
        date->setObjectName(QStringLiteral("invoiceDate"));
        m_page->layout()->addWidget(date);
        invoice()->invoiceDateFocus().bind(date);
        QCoreApplication::processEvents();
        focusCell(0, C::qty);
        press(QApplication::focusWidget(), Qt::Key_Up);
        QVERIFY(m_bundle->supplier()->isSupplierSectionExpanded());
        // The section opens within the key press, but the focus follows on a later turn. Code that
        // relies on the date field having the keys must wait for it.
        QVERIFY(!date->hasFocus());
        QTRY_VERIFY(date->hasFocus());

        // A seam the screen wires takes the hand-over instead.
        int asked = 0;
        // The callback returns true to say that it has taken the focus over. It counts its calls,
        // so one Up must ask exactly once.
        m_table->setSupplierSectionFocus([&asked] { return ++asked > 0; });
        focusCell(0, C::batch);
        press(QApplication::focusWidget(), Qt::Key_Up);
        QTRY_COMPARE(asked, 1);
    }

    // Row 45 of 61 lies well outside the view at first. Focusing its editor must scroll the whole
    // cell into the viewport, not just an edge, and moving down must do the same for row 46.
    void aCellFarDownComesFullyIntoView()
    {
        QList<PurchaseInvoiceRowData> list;
        for (int i = 0; i < 60; ++i)
            list.append(itemRow(i));
        build(list);
        QWidget *w = cellWidget(45, C::mrp);
        QVERIFY(w);
        w->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(w->hasFocus());
        // visualRect() is in viewport coordinates, so a cell scrolled only partly into view would
        // stick out of the viewport's rectangle and fail the check.
        const QRect cell = m_table->view()->visualRect(m_table->model()->index(45, m_table->model()->sectionOf(PurchaseInvoiceItemsModel::Mrp)));
        QVERIFY(m_table->view()->viewport()->rect().contains(cell));
        // The handle the controllers use is bound to that row's editor.
        QCOMPARE(rows()[45].mrpFocus.widget(), w);
        // Down from there lands in the next row, also in view.
        press(w, Qt::Key_Down);
        QCOMPARE(waitForMove()->row, 46);
        const QRect next = m_table->view()->visualRect(m_table->model()->index(46, m_table->model()->sectionOf(PurchaseInvoiceItemsModel::Mrp)));
        QVERIFY(m_table->view()->viewport()->rect().contains(next));
    }

    // Typed and inserted text can end differently. Typing "1.2.3" drops only the second point and
    // goes on to 1.23, because each key is judged by itself. Inserting it in one go keeps the
    // longest valid start, 1.2.
    void inputFilters_data()
    {
        QTest::addColumn<PurchaseGridCol>("col");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("typedKept");
        QTest::addColumn<QString>("pastedKept");
        QTest::newRow("qty: third decimal") << C::qty << "12.345" << "12.34" << "12.34";
        QTest::newRow("qty: letter") << C::qty << "1a" << "1" << "1";
        QTest::newRow("mrp: second point") << C::mrp << "1.2.3" << "1.23" << "1.2";
        QTest::newRow("disc1") << C::pDisc1 << "7.55x" << "7.55" << "7.55";
        QTest::newRow("hsn: digits only") << C::hsn << "12ab" << "12" << "12";
        QTest::newRow("RB discount") << C::regBD << "10.259" << "10.25" << "10.25";
        QTest::newRow("batch takes any text") << C::batch << "AB-1" << "AB-1" << "AB-1";
    }

    void inputFilters()
    {
        QFETCH(PurchaseGridCol, col);
        QFETCH(QString, text);
        QFETCH(QString, typedKept);
        QFETCH(QString, pastedKept);
        build({itemRow(1)});
        auto *field = qobject_cast<QLineEdit *>(cellWidget(0, col));
        QVERIFY(field);
        field->setFocus();
        field->selectAll();
        // The prepared value is removed with a key first, so the result holds only what the filter
        // let through.
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
        QCOMPARE(field->text(), typedKept);
        QCOMPARE(textOf(rows()[0], col), typedKept); // the row's own text follows
        field->selectAll();
        // insert() replaces the selection with the whole text in a single edit, as pasting does,
        // so the filter sees all of it at once.
        field->insert(text);
        QCOMPARE(field->text(), pastedKept);
    }

    // The row numbers in the messages count from 1, so index 0 reads "row (1)". An empty message
    // means that the entry is accepted.
    void cellChecksShowAndStaleMessagesGo_data()
    {
        QTest::addColumn<PurchaseGridCol>("col");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("aux");
        QTest::addColumn<QString>("message");
        QTest::newRow("hsn of five digits") << C::hsn << "12345" << false << "HSN must be 4, 6, or 8 digits for row (1).";
        QTest::newRow("hsn empty") << C::hsn << "" << false << "Please enter HSN for row (1).";
        // An aux invoice may leave HSN empty, while the same empty cell on a normal invoice is
        // refused in the case before.
        QTest::newRow("hsn empty on aux") << C::hsn << "" << true << "";
        QTest::newRow("hsn eight digits") << C::hsn << "30049099" << false << "";
        QTest::newRow("gst 12") << C::gst << "12" << false << "Row 1: Valid GST rates are 0, 5, 18 or 40";
        QTest::newRow("gst abc") << C::gst << "abc" << false << "Row 1: Valid GST rates are 0, 5, 18 or 40";
        // The rate is compared as a number, not as text: 5.0 equals 5 and passes, while 12 is a
        // number but not among the four rates.
        QTest::newRow("gst 5.0") << C::gst << "5.0" << false << "";
        QTest::newRow("gst 40") << C::gst << "40" << false << "";
        // An expiry in the current month does not count as future, although the month still has
        // days left on the pinned date.
        QTest::newRow("expiry this month") << C::expiry << "03/26" << false << "Expiry Date should be in future for row (1).";
        QTest::newRow("expiry next month") << C::expiry << "04/26" << false << "";
        QTest::newRow("expiry unreadable") << C::expiry << "13/99x" << false << "Enter a valid Expiry Date (1).";
        QTest::newRow("qty empty") << C::qty << "" << false << "Please enter valid quantity (1).";
        QTest::newRow("mrp empty") << C::mrp << "" << false << "Please enter valid mrp(1).";
        QTest::newRow("rate empty") << C::pRate << "" << false << "Please enter valid purchase rate(1).";
    }

    void cellChecksShowAndStaleMessagesGo()
    {
        QFETCH(PurchaseGridCol, col);
        QFETCH(QString, text);
        QFETCH(bool, aux);
        QFETCH(QString, message);
        build({itemRow(1)});
        invoice()->setIsAux(aux);
        auto *field = qobject_cast<QLineEdit *>(cellWidget(0, col));
        QVERIFY(field);
        field->setFocus();
        field->selectAll();
        // Typing an empty string would send no key and leave the old text selected, so the cell is
        // emptied with Backspace instead.
        if (text.isEmpty())
            QTest::keyClick(field, Qt::Key_Backspace);
        else
            QTest::keyClicks(field, text);
        m_table->model()->followNow();
        // The section of a column depends on the column set in use, so it is looked up from the
        // cell's column and not taken as a fixed number.
        const int section = m_table->model()->sectionOf(PurchaseInvoiceItemsModel::columnOf(col));
        QCOMPARE(m_table->model()->index(0, section).data(PurchaseInvoiceItemsModel::MessageRole).toString(), message);
    }

    // Twelve rows are needed so that the numbers 1 and 12 both occur: a search for a bare "1"
    // would also hit row 12. An edit may remove only the message of its own field in its own row.
    void anEditRemovesOnlyItsRowsMessages()
    {
        QList<PurchaseInvoiceRowData> list;
        for (int i = 0; i < 12; ++i)
            list.append(itemRow(i));
        build(list);
        invoice()->validationErrors() = {QStringLiteral("Please enter valid quantity (1)."),
                                         QStringLiteral("Please enter valid quantity (12)."),
                                         QStringLiteral("Please enter valid mrp(1)."),
                                         QStringLiteral("Row 12: Valid GST rates are 0, 5, 18 or 40"),
                                         QStringLiteral("Do manual search in Row (1)")};
        QSignalSpy notified(invoice(), &ChangeNotifier::changed);
        auto *qty = qobject_cast<QLineEdit *>(cellWidget(0, C::qty));
        qty->setFocus();
        // Adds a digit to the present quantity. The text stays valid, so only the quantity message
        // of row 1 goes; the MRP message of the same row stays.
        QTest::keyClicks(qty, QStringLiteral("3"));
        QVERIFY(!notified.isEmpty());
        QCOMPARE(invoice()->validationErrors(),
                 QStringList({QStringLiteral("Please enter valid quantity (12)."), QStringLiteral("Please enter valid mrp(1)."),
                              QStringLiteral("Row 12: Valid GST rates are 0, 5, 18 or 40"),
                              QStringLiteral("Do manual search in Row (1)")}));
        // GST of row 5: the "5" among the rates of row 12's message names no row.
        auto *gst = qobject_cast<QLineEdit *>(cellWidget(4, C::gst));
        gst->setFocus();
        QTest::keyClicks(gst, QStringLiteral("5"));
        QVERIFY(invoice()->validationErrors().contains(QStringLiteral("Row 12: Valid GST rates are 0, 5, 18 or 40")));
        // Emptying a cell removes nothing.
        auto *mrp = qobject_cast<QLineEdit *>(cellWidget(0, C::mrp));
        mrp->setFocus();
        mrp->selectAll();
        QTest::keyClick(mrp, Qt::Key_Backspace);
        QVERIFY(invoice()->validationErrors().contains(QStringLiteral("Please enter valid mrp(1).")));
        // The item cell removes its row's "Row (N)" messages.
        auto *item = qobject_cast<QLineEdit *>(cellWidget(0, C::itemName));
        item->setFocus();
        QTest::keyClicks(item, QStringLiteral("x"));
        QVERIFY(!invoice()->validationErrors().contains(QStringLiteral("Do manual search in Row (1)")));
    }

    void theFormCheckShowsTheItemCellsMessage()
    {
        // A row with typed text but no SKU stands for an item that was never chosen from the
        // search, which the form check must refuse.
        PurchaseInvoiceRowData typed;
        typed.itemSearchText = QStringLiteral("Parsanvo");
        build({itemRow(1), typed});
        QVERIFY(!m_table->validateCells());
        const QModelIndex item = m_table->model()->index(1, m_table->model()->sectionOf(PurchaseInvoiceItemsModel::ItemName));
        // The message must appear in two places, at the item cell through the model's role and in
        // the invoice's list of errors.
        QCOMPARE(item.data(PurchaseInvoiceItemsModel::MessageRole).toString(), QStringLiteral("Do manual search in Row (2)"));
        QVERIFY(invoice()->validationErrors().contains(QStringLiteral("Do manual search in Row (2)")));
    }

    void deleteRowTakesTheFocusedCellsRow_data()
    {
        QTest::addColumn<PurchaseGridCol>("col");
        // The rows of this test are bulk rows, so regBD and preBD are the sales inputs tested. The
        // cases are named by the enum's number, which keeps the names distinct.
        for (const C col : {C::itemName, C::hsn, C::batch, C::expiry, C::qty, C::free, C::mrp, C::pRate, C::pDisc1,
                            C::pDisc2, C::gst, C::regBD, C::preBD})
            QTest::newRow(qPrintable(QString::number(int(col)))) << col;
    }

    void deleteRowTakesTheFocusedCellsRow()
    {
        QFETCH(PurchaseGridCol, col);
        build({itemRow(1), itemRow(2), itemRow(3)});
        focusCell(1, col);
        m_table->deleteFocusedRow();
        // Three rows and the empty one make four, so three are left. SKU-1 followed by SKU-3 shows
        // that the middle row went, whichever of its cells had the focus.
        QCOMPARE(rows().size(), 3);
        QCOMPARE(rows().at(0).skuID, QStringLiteral("SKU-1"));
        QCOMPARE(rows().at(1).skuID, QStringLiteral("SKU-3"));
        // The editors follow: the row now at 1 shows its own texts and handles.
        m_table->model()->followNow();
        auto *batch = qobject_cast<QLineEdit *>(cellWidget(1, C::batch));
        QCOMPARE(batch->text(), QStringLiteral("B3"));
        // After a deletion the focus handles in the row data must point to the editors of the new
        // position. Otherwise a controller would send the focus to the wrong row.
        QCOMPARE(rows()[1].batchFocus.widget(), batch);
    }

    // With no current cell there is no row to choose, so the count stays at two rows and the empty
    // one. The first or last row must not be taken as a default.
    void deleteRowWithoutAFocusedCellDeletesNothing()
    {
        build({itemRow(1), itemRow(2)});
        m_table->deleteFocusedRow();
        QCOMPARE(rows().size(), 3);
    }

    void focusGridGoesToTheFirstRowWithoutASku()
    {
        QList<PurchaseInvoiceRowData> list;
        for (int i = 0; i < 50; ++i)
            list.append(itemRow(i));
        PurchaseInvoiceRowData blank = itemRow(99);
        blank.skuID = QStringLiteral(" "); // untrimmed: a blank SKU counts as one
        // Inserted at index 3, where a check that trimmed the SKU would stop. The search has to go
        // on to index 51: 50 rows and this one fill 0 to 50, and the empty row follows.
        list.insert(3, blank);
        build(list);
        ScreenTrackingService::setCurrentScreen(QStringLiteral("Purchase"), m_page);
        // The first row without a SKU is the trailing row, far below the view.
        GlobalGridFocusService::focusOnGrid(m_page);
        // The jump is not finished when the service returns, so a current cell is waited for
        // before its row and column are read.
        QTRY_VERIFY(m_table->currentCell().has_value());
        QCOMPARE(m_table->currentCell()->row, 51);
        QCOMPARE(int(m_table->currentCell()->col), int(C::itemName));
        const QRect cell = m_table->view()->visualRect(
            m_table->model()->index(51, m_table->model()->sectionOf(PurchaseInvoiceItemsModel::ItemName)));
        QVERIFY(m_table->view()->viewport()->rect().contains(cell));
    }

    void oneFullCalculationRepaintsOnceAndOnlyTheChangedRow()
    {
        QList<PurchaseInvoiceRowData> list;
        for (int i = 0; i < 8; ++i)
            list.append(itemRow(i));
        build(list);
        // A first calculation settles the amounts of all eight rows. Without it, the measured run
        // would change each row and repaint far more than row 2.
        PurchaseInvoiceMainController(invoice()).completeCalculationFunction();
        m_table->model()->followNow();
        // Lets the paints of that first run finish before the counter is attached.
        QTest::qWait(20);
        PaintCounter paints(m_table->view()->viewport());
        QSignalSpy notified(invoice(), &ChangeNotifier::changed);
        const int passes = m_table->model()->passes();
        rows()[2].quantity = QStringLiteral("7");
        PurchaseInvoiceMainController(invoice()).completeCalculationFunction();
        // One calculation notifies five times, yet it must lead to a single pass of the model and
        // a single paint. Working on each notification directly would make both counts grow.
        QCOMPARE(notified.count(), 5);
        QTRY_VERIFY(paints.count > 0);
        // The first paint has already been seen. The extra wait gives a second, unwanted one time
        // to arrive before the count is compared.
        QTest::qWait(30);
        QCOMPARE(m_table->model()->passes(), passes + 1);
        QCOMPARE(paints.count, 1);
        const QRect row2 = m_table->view()->visualRect(m_table->model()->index(2, 0));
        // The row's band alone (its line below may count one pixel more).
        QVERIFY(paints.region.boundingRect().top() >= row2.top() - 1);
        QVERIFY(paints.region.boundingRect().bottom() <= row2.bottom() + 1);
        // The narrow repaint must still have brought the new amount into the row, shown with two
        // decimals.
        QCOMPARE(m_table->model()->index(2, PurchaseInvoiceItemsModel::Amt).data().toString(),
                 QString::number(rows().at(2).amount, 'f', 2));
    }
};

QTEST_MAIN(TestPurchaseInvoiceItemsTable)
#include "test_purchase_invoice_items_table.moc"
