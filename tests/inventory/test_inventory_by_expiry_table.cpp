/*
 * Drives the by-expiry inventory page through its widgets and checks what the user would see. The
 * page tests build records with make(), push a ViewInventoryScreen through open(), then click,
 * type or call the controller and read back the model, the editors, the header or the flash text.
 * open() hands the table stub actions that record calls in the test object's members and answer
 * from them, so no dialog appears. Two tests leave the stubs out to meet the table's own dialogs,
 * and one plays a whole return against a ScriptedServer. init() rebuilds the fixture and clears
 * the recorders before each run.
 */
#include "core/navigation/navigator.h"
#include "core/views/flash_bar.h"
#include "inventory/by_expiry/controllers/inventory_controller.h"
#include "inventory/by_expiry/views/inventory_table.h"
#include "inventory/by_expiry/views/inventory_table_delegates.h"
#include "inventory/by_expiry/views/inventory_table_header.h"
#include "inventory/by_expiry/views/inventory_table_model.h"
#include "inventory/by_expiry/views/view_inventory_screen.h"
#include "inventory/by_expiry/views/sales_price_edit_dialog.h"
#include "inventory/by_expiry/views/supplier_filter_dialog.h"
#include "core/network/api_constants.h"
#include "support/app_fixture.h"
#include "support/scripted_server.h"
#include "support/open_dialog.h"
#include "widgets/buttons/highlighted_button.h"
#include "widgets/busy_spinner.h"
#include "widgets/frame/common_structure_view.h"
#include "widgets/text/elided_label.h"
#include "support/flash_text.h"

#include <QApplication>
#include <QCheckBox>
#include <QEnterEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QtTest>

using namespace InventoryByExpiry;

namespace {
// Only the fields a test cares about. It is filled by position, so the order of the members is
// part of every call to make(): reordering them or inserting one in the middle silently changes
// what the tests build.
struct BatchShape {
    QString name;
    QString supplier;
    std::optional<QDate> expiry;
    double packs = 1;
    double loose = 0;
    // 10000 paise is 100.00, so a discount in percent can be read straight off the resulting
    // price: 10% off leaves 90.00.
    qint64 mrpPaise = 10000;
    bool sellLoose = false;
    // Optional so that a test can tell a batch without any status (std::nullopt) from one with
    // another status; left alone it is "Sellable".
    std::optional<QString> status = QStringLiteral("Sellable");
};

// Turns a shape into a shared record. An empty name, an empty supplier or an absent expiry leaves
// that part of the record unset instead of storing a blank value, which is how the tests get
// incomplete batches. The inventory ID comes from the name alone, so two shapes with the same name
// share an ID.
InventoryRecordPtr make(const BatchShape &shape)
{
    auto record = InventoryRecordPtr::create();
    record->inventoryID = QStringLiteral("INV-") + shape.name;
    if (!shape.name.isEmpty())
        record->sku = Sku{QStringLiteral("SKU-") + shape.name, shape.name, QStringLiteral("3004")};
    if (!shape.supplier.isEmpty())
        record->supplier = Supplier{QStringLiteral("SUP-") + shape.supplier, shape.supplier};
    // Expiry is a plain date in the shape, stored as midnight at the start of that day.
    if (shape.expiry)
        record->expiry = QDateTime(*shape.expiry, QTime(0, 0));
    record->quantityBulk = shape.packs;
    record->quantityLoose = shape.loose;
    record->mrp = Money::fromPaise(shape.mrpPaise);
    // Ten units to a pack, which the loose price in the edit mode test depends on.
    record->pack = QStringLiteral("10");
    record->sellLoose = shape.sellLoose;
    record->status = shape.status;
    return record;
}

// The common data set: four records, two from Kaveri, one from Godavari and one with neither
// supplier nor expiry. The expiries are deliberately out of order here, so a sort in either
// direction has to move rows. Tests rely on these positions, so new records would shift the row
// numbers they use.
QList<InventoryRecordPtr> threeSuppliers()
{
    return {make({QStringLiteral("Paracip"), QStringLiteral("Kaveri"), QDate(2026, 3, 1)}),
            make({QStringLiteral("Azimax"), QStringLiteral("Godavari"), QDate(2025, 9, 1)}),
            make({QStringLiteral("Paranol"), QStringLiteral("Kaveri"), QDate(2027, 1, 1)}),
            make({QStringLiteral("Cetrin"), QString(), std::nullopt})};
}

// Reduces a record list to its item names, so a failed comparison of order or filtering prints
// something readable.
QStringList names(const QList<InventoryRecordPtr> &records)
{
    QStringList out;
    for (const InventoryRecordPtr &r : records)
        out << r->itemName();
    return out;
}

} // namespace

// The by-expiry inventory page: breadcrumb, buttons, heads, rows, editors and spinner.
class TestInventoryByExpiryTable : public QObject {
    Q_OBJECT
private:
    // Holds the window and navigator that the screens are pushed on; init() makes a fresh one and
    // cleanup() drops it, so no screen carries over to the next test.
    std::unique_ptr<AppFixture> m_fixture;
    // What the table opened, with what.
    int m_salesPriceDialogs = 0;
    // Raised by the stub, so a count of 0 proves that the table stopped before it asked for the
    // export.
    int m_exports = 0;
    // The supplier names the table offered the last time it asked. A test clears the list first to
    // prove that a tap did not ask at all.
    QStringList m_suggestionsSeen;
    // What the stub dialog will answer: std::nullopt is closed without a choice, while an empty
    // string is a choice of nothing. The table must keep the two apart.
    std::optional<QString> m_supplierAnswer;
    std::optional<QString> m_itemAnswer;
    QList<InventoryRecordPtr> m_purchased;
    QList<InventoryRecordPtr> m_returnOpened;
    // The callback the table passed with the last return, kept so that a test can play the
    // dialog's finish itself, at a moment of its choosing.
    std::function<void(InventoryRecordPtr)> m_returnDone;

    InventoryTableActions actions()
    {
        InventoryTableActions a;
        a.salesPriceEdit = [this](QWidget *, InventoryController *) -> QCoro::Task<void> {
            ++m_salesPriceDialogs;
            co_return;
        };
        a.exportRows = [this](QWidget *, InventoryController *) -> QCoro::Task<void> {
            ++m_exports;
            co_return;
        };
        a.supplierFilter = [this](QWidget *, QStringList suggestions) -> QCoro::Task<std::optional<QString>> {
            // Recorded before the answer is given, so the suggestions can be checked even when the
            // answer is "closed".
            m_suggestionsSeen = suggestions;
            // A copy: the task's result is moved out of what co_return names.
            const std::optional<QString> answer = m_supplierAnswer;
            co_return answer;
        };
        a.itemSearch = [this](QWidget *) -> QCoro::Task<std::optional<QString>> {
            // Copied into a local for the same reason as in supplierFilter: m_itemAnswer has to
            // keep its value for a later click.
            const std::optional<QString> answer = m_itemAnswer;
            co_return answer;
        };
        a.purchase = [this](QWidget *, InventoryRecordPtr record, InventoryController *) { m_purchased << record; };
        // Does not call done: the return stays open until the test calls m_returnDone, as it would
        // while a user is still in the dialog.
        a.returnRow = [this](QWidget *, InventoryRecordPtr record, std::function<void(InventoryRecordPtr)> done) {
            m_returnOpened << record;
            m_returnDone = std::move(done);
        };
        return a;
    }

    // Pushes a page with the stub actions and returns it ready for checks. Records are shared
    // pointers, so a test that keeps its own list sees what the page writes into them.
    ViewInventoryScreen *open(QList<InventoryRecordPtr> records, int type = 0, const QString &month = "Jan'26")
    {
        auto *screen = new ViewInventoryScreen(InventoryExpiry{month}, std::move(records), type, actions());
        m_fixture->navigator()->push(screen);
        // Lets the pending show and layout events run; visibility, column widths and cell
        // rectangles are read right afterwards.
        QCoreApplication::processEvents();
        return screen;
    }

    // The rectangle of a row's Actions cell in viewport coordinates, the same system that mouse
    // events sent to the viewport use. The delegate's purchaseRect() and returnRect() take it to
    // find the buttons.
    static QRect actionCell(InventoryTable *table, int row)
    {
        return table->view()->visualRect(table->model()->index(row, InventoryTableModel::Actions));
    }

    // Sends a mouse move straight to the viewport, without moving the real pointer, so hover tests
    // do not depend on where the desktop's cursor is. No button is held, which makes it a hover
    // and not a drag.
    static void moveTo(QWidget *viewport, const QPoint &pos)
    {
        QMouseEvent move(QEvent::MouseMove, QPointF(pos), QPointF(viewport->mapToGlobal(pos)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
    }

    // The discount editor lying on a row's Sales cell, or null when there is none. The tests use
    // the null to prove that a row has no editor, so check the result before using it.
    static SalesDiscountEditor *editorOf(InventoryTable *table, int row)
    {
        return qobject_cast<SalesDiscountEditor *>(
            table->view()->indexWidget(table->model()->index(row, InventoryTableModel::Sales)));
    }

private Q_SLOTS:
    // Qt Test calls this before every test function and before every data row. One object serves
    // all tests, so whatever the stubs record or answer has to be reset here; a new recorder
    // member needs a line too.
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        m_salesPriceDialogs = 0;
        m_exports = 0;
        m_suggestionsSeen.clear();
        m_supplierAnswer.reset();
        m_itemAnswer.reset();
        m_purchased.clear();
        m_returnOpened.clear();
        m_returnDone = nullptr;
    }
    // Runs after each test, even one that stopped at a failed check.
    void cleanup() { m_fixture.reset(); }

    // The breadcrumb depends on the type: 3 gives a fixed text that leaves the month out, while 0
    // appends the month text as it stands, so "Before Jan'24" reads on after "Inventory Expired".
    void thePageIsTitledInventoryWithItsBreadcrumb()
    {
        ViewInventoryScreen *screen = open(threeSuppliers(), 3);
        QCOMPARE(screen->scaffold()->screenName(), QStringLiteral("Inventory"));
        QVERIFY(screen->scaffold()->isCollapsible());
        QCOMPARE(screen->table()->breadcrumb()->fullText(), QStringLiteral("Manage Inventory > Expiring This Month"));
        ViewInventoryScreen *month = open(threeSuppliers(), 0, QStringLiteral("Before Jan'24"));
        QCOMPARE(month->table()->breadcrumb()->fullText(),
                 QStringLiteral("Manage Inventory > Inventory Expired Before Jan'24"));
    }

    // Records with 0 packs and 0 loose units get no row, so two of them make an empty page. One
    // loose unit would be enough to show a row; the bare record in theColumnsShowTheRecord relies
    // on that.
    void aMonthWithoutStockShowsNoItemsAndNoButtons()
    {
        ViewInventoryScreen *screen = open({make({QStringLiteral("A"), QStringLiteral("S"), QDate(2026, 1, 1), 0, 0}),
                                            make({QStringLiteral("B"), QStringLiteral("S"), QDate(2026, 1, 1), 0, 0})});
        InventoryTable *table = screen->table();
        QVERIFY(table->emptyLabel()->isVisible());
        QCOMPARE(table->emptyLabel()->text(), QStringLiteral("No inventory items found."));
        QVERIFY(!table->salesPriceButton()->isVisible());
        QVERIFY(!table->exportButton()->isVisible());
        QVERIFY(!table->view()->isVisible());
        // Nothing to export is said, not done.
        table->pressExport();
        QCOMPARE(m_exports, 0);
        QCOMPARE(flashText(m_fixture->window()), QStringLiteral("No Items to export."));
    }

    // The export button follows the rows shown, not the records loaded: a filter that matches
    // nothing hides it although four records are still there, and resetting the filter brings it
    // back.
    void exportShowsWithRowsAndGoesWhenTheFilterEmptiesThem()
    {
        ViewInventoryScreen *screen = open(threeSuppliers());
        InventoryTable *table = screen->table();
        QVERIFY(table->exportButton()->isVisible());
        QCOMPARE(table->exportButton()->toolTip(), QStringLiteral("Export to Excel"));
        table->exportButton()->click();
        QCOMPARE(m_exports, 1);
        // Setting the text changes no rows by itself; filterBySku() applies it, so the two calls
        // go in this order.
        screen->controller()->setSkuFilterText(QStringLiteral("nothing like it"));
        screen->controller()->filterBySku();
        QVERIFY(!table->exportButton()->isVisible());
        QVERIFY(table->emptyLabel()->isVisible());
        screen->controller()->resetFilterBySku();
        QVERIFY(table->exportButton()->isVisible());
    }

    // Compares the text of each column for a full record and a bare one. Row 0 has a value
    // everywhere; row 1 is created without make(), so it has no item, supplier, price or dates.
    void theColumnsShowTheRecord()
    {
        // 3050 paise must come out as 30.50, with two decimals.
        auto record = make({QStringLiteral("Paracip 650 mg tablets"), QStringLiteral("Kaveri Distributors"),
                            QDate(2026, 1, 31), 10, 0, 3050});
        record->purchaseDate = QDateTime(QDate(2025, 3, 5), QTime(10, 30));
        record->batch = QStringLiteral("B-12");
        record->pack = QStringLiteral("15 Tablets");
        record->isAux = true;
        // Chosen to need rounding: one decimal turns 35.08 into 35.1.
        record->margin = 35.08;
        record->effectivePurchasePrice = Money::fromPaise(1980);
        auto bare = InventoryRecordPtr::create();
        bare->quantityLoose = 5; // 0 packs and 5 units is shown
        ViewInventoryScreen *screen = open({record, bare});
        InventoryTableModel *model = screen->table()->model();
        QCOMPARE(model->rowCount(), 2);
        const auto text = [model](int row, int column) { return model->index(row, column).data().toString(); };
        using M = InventoryTableModel;
        QCOMPARE(text(0, M::PurchaseDate), QStringLiteral("2025-03-05"));
        QCOMPARE(text(0, M::Supplier), QStringLiteral("Kaveri Distributors"));
        QCOMPARE(model->index(0, M::Supplier).data(Qt::ToolTipRole).toString(), QStringLiteral("Kaveri Distributors"));
        QCOMPARE(text(0, M::ItemName), QStringLiteral("Paracip 650 mg tablets"));
        QCOMPARE(model->index(0, M::ItemName).data(Qt::ToolTipRole).toString(), QStringLiteral("Paracip 650 mg tablets"));
        QCOMPARE(text(0, M::Pack), QStringLiteral("15 Tablets"));
        QCOMPARE(text(0, M::Batch), QStringLiteral("B-12"));
        QCOMPARE(text(0, M::Expiry), QStringLiteral("2026-01-31"));
        QCOMPARE(text(0, M::Mrp), QStringLiteral("30.50"));
        QCOMPARE(text(0, M::Quantity), QStringLiteral("10.0 | 0.0"));
        QCOMPARE(text(0, M::Status), QStringLiteral("Sellable"));
        QCOMPARE(text(0, M::EffectivePrice), QStringLiteral("19.80"));
        QCOMPARE(text(0, M::Margin), QStringLiteral("35.1%"));
        QCOMPARE(model->index(0, M::Aux).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        // The box only displays the flag: without ItemIsUserCheckable a click in the view cannot
        // change it.
        QVERIFY(!(model->flags(model->index(0, M::Aux)) & Qt::ItemIsUserCheckable));
        QCOMPARE(model->index(0, M::Select).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        // What is absent shows empty or as zero.
        QCOMPARE(text(1, M::PurchaseDate), QString());
        QCOMPARE(text(1, M::Supplier), QString());
        // No tooltip at all, rather than an empty one, for a missing supplier.
        QVERIFY(!model->index(1, M::Supplier).data(Qt::ToolTipRole).isValid());
        QCOMPARE(text(1, M::Mrp), QStringLiteral("0.00"));
        QCOMPARE(text(1, M::Quantity), QStringLiteral("0.0 | 5.0"));
        QCOMPARE(text(1, M::EffectivePrice), QStringLiteral("0.00"));
        QCOMPARE(text(1, M::Margin), QStringLiteral("0.0%"));
        QCOMPARE(model->index(1, M::Aux).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    }

    // With an MRP of 0 a margin has nothing to be a share of, and a division by zero in doubles
    // gives infinity. The cell must show 0.0% and not "inf%".
    void anUnpricedBatchShowsMarginZero()
    {
        auto record = make({QStringLiteral("Free sample"), QStringLiteral("S"), QDate(2026, 1, 1), 2, 0, 0});
        record->margin = std::numeric_limits<double>::infinity();
        ViewInventoryScreen *screen = open({record});
        QCOMPARE(screen->table()->model()->index(0, InventoryTableModel::Margin).data().toString(), QStringLiteral("0.0%"));
    }

    // columnWidths() is static and needs no window, so its shares are checked first at a width of
    // 1000, where 30 is 3% and 160 is 16%. The second half checks that the view really uses these
    // numbers.
    void theColumnsTakeTheirSharesOfTheWidth()
    {
        const QList<int> widths = InventoryTable::columnWidths(1000);
        QCOMPARE(widths.size(), int(InventoryTableModel::ColumnCount));
        QCOMPARE(widths.at(InventoryTableModel::Select), 30);
        QCOMPARE(widths.at(InventoryTableModel::PurchaseDate), 70);
        QCOMPARE(widths.at(InventoryTableModel::Supplier), 84); // with its gap
        QCOMPARE(widths.at(InventoryTableModel::ItemName), 82); // with its 2 points
        QCOMPARE(widths.at(InventoryTableModel::Quantity), 68);
        QCOMPARE(widths.at(InventoryTableModel::Sales), 160);
        QCOMPARE(widths.at(InventoryTableModel::Actions), 80);
        ViewInventoryScreen *screen = open(threeSuppliers());
        InventoryTable *table = screen->table();
        // The table's width is final only after layout, and the expected widths are worked out
        // from it below.
        QCoreApplication::processEvents();
        // The view's columns share the table's width less 8 pixels. This must match what the table
        // itself subtracts, or every column comparison below fails.
        const QList<int> shown = InventoryTable::columnWidths(table->width() - 8);
        for (int c = 0; c < shown.size(); ++c)
            QCOMPARE(table->view()->columnWidth(c), shown.at(c));
        // Every column fits: no horizontal scrolling at this size.
        QCOMPARE(table->view()->horizontalScrollBar()->maximum(), 0);
        // A filter that changes the rows keeps the widths.
        screen->controller()->setSupplierFilterText(QStringLiteral("Kaveri"));
        screen->controller()->filterBySupplier();
        for (int c = 0; c < shown.size(); ++c)
            QCOMPARE(table->view()->columnWidth(c), shown.at(c));
    }

    // The rows sit on both sides of each step: 800 and up gets the narrowest shares, 600 to 799
    // the middle ones, and below 600 the widest. The 799 and 600 rows expect the same numbers,
    // which pins both ends of the middle range.
    void theHeadersCellsFollowTheWindowWidth_data()
    {
        QTest::addColumn<double>("window");
        QTest::addColumn<double>("select");
        QTest::addColumn<double>("supplier");
        QTest::addColumn<double>("sales");
        QTest::addColumn<double>("returnCell");
        QTest::newRow("800") << 800.0 << 0.03 << 0.08 << 0.17 << 0.023;
        QTest::newRow("799") << 799.0 << 0.035 << 0.09 << 0.18 << 0.028;
        QTest::newRow("600") << 600.0 << 0.035 << 0.09 << 0.18 << 0.028;
        QTest::newRow("599") << 599.0 << 0.04 << 0.10 << 0.19 << 0.033;
    }
    void theHeadersCellsFollowTheWindowWidth()
    {
        QFETCH(double, window);
        QFETCH(double, select);
        QFETCH(double, supplier);
        QFETCH(double, sales);
        QFETCH(double, returnCell);
        // Indexes are positions in the header's own list of 15 cells: 0 is select, 3 supplier, 13
        // sales and 14 the return cell.
        const QList<double> shares = InventoryTableHeader::cellShares(window);
        QCOMPARE(shares.size(), 15);
        // Shares are doubles, so they are compared with a relative tolerance; that works here
        // because none of them is zero.
        QVERIFY(qFuzzyCompare(shares.at(0), select));
        QVERIFY(qFuzzyCompare(shares.at(3), supplier));
        QVERIFY(qFuzzyCompare(shares.at(13), sales));
        QVERIFY(qFuzzyCompare(shares.at(14), returnCell));
    }

    // The header box and the rows must agree in both directions: clicking the box changes every
    // row, and changing rows updates the box.
    void selectAllAndOneByOne()
    {
        ViewInventoryScreen *screen = open(threeSuppliers());
        InventoryTable *table = screen->table();
        InventoryController *controller = screen->controller();
        QCheckBox *all = table->header()->selectAllBox();
        QVERIFY(!all->isChecked());
        all->click();
        QCOMPARE(controller->selectedItems().size(), 4);
        for (int r = 0; r < 4; ++r)
            QCOMPARE(table->model()->index(r, InventoryTableModel::Select).data(Qt::CheckStateRole).toInt(),
                     int(Qt::Checked));
        all->click();
        QVERIFY(controller->selectedItems().isEmpty());
        // Ticking every row one by one ticks the box; unticking one unticks it.
        InventoryTableModel *model = table->model();
        for (int r = 0; r < 4; ++r) {
            // Checked before each tick, so with three of the four rows ticked the box must still
            // be off; only the fourth turns it on.
            QVERIFY(!all->isChecked());
            QVERIFY(model->setData(model->index(r, InventoryTableModel::Select), Qt::Checked, Qt::CheckStateRole));
        }
        QVERIFY(all->isChecked());
        model->setData(model->index(2, InventoryTableModel::Select), Qt::Unchecked, Qt::CheckStateRole);
        QVERIFY(!all->isChecked());
        QCOMPARE(controller->selectedItems().size(), 3);
        // The controller's list must have lost the very record whose row was unticked, not just
        // any one of them.
        QVERIFY(!controller->selectedItems().contains(model->recordAt(2)));
        // A partly checked box counts as unticked.
        model->setData(model->index(0, InventoryTableModel::Select), Qt::PartiallyChecked, Qt::CheckStateRole);
        // Row 0 was ticked by the loop above, so this shows a real change and not a row that was
        // never selected.
        QVERIFY(!model->recordAt(0)->isSelected);
    }

    // Space acts on the current row, whichever column is current, and the row colour depends on
    // the selection.
    void spaceTicksTheCurrentRowAndTheBackgroundFollows()
    {
        ViewInventoryScreen *screen = open(threeSuppliers());
        InventoryTable *table = screen->table();
        InventoryTableView *view = table->view();
        view->setFocus();
        view->setCurrentIndex(table->model()->index(1, InventoryTableModel::ItemName));
        // Taken before the tick, as the colour to differ from afterwards; the exact selected
        // colour is left open.
        const QColor white = table->model()->index(1, 0).data(Qt::BackgroundRole).value<QBrush>().color();
        QTest::keyClick(view, Qt::Key_Space);
        QVERIFY(table->model()->recordAt(1)->isSelected);
        QCOMPARE(screen->controller()->selectedItems().size(), 1);
        QVERIFY(table->model()->index(1, 0).data(Qt::BackgroundRole).value<QBrush>().color() != white);
        // Down moves the current row from 1 to 2. The two presses of Space that follow tick row 2
        // and untick it again, so the key toggles.
        QTest::keyClick(view, Qt::Key_Down);
        QTest::keyClick(view, Qt::Key_Space);
        QVERIFY(table->model()->recordAt(2)->isSelected);
        QTest::keyClick(view, Qt::Key_Space);
        QVERIFY(!table->model()->recordAt(2)->isSelected);
    }

    // The first click sorts by earliest expiry: Azimax (2025-09), Paracip (2026-03), Paranol
    // (2027-01), then Cetrin, which has none. The second click reverses the whole list, so the
    // record without expiry comes first. Both the controller's list and the model are checked,
    // since the rows must follow the sort.
    void sortByExpiryThroughTheHeader()
    {
        ViewInventoryScreen *screen = open(threeSuppliers());
        InventoryTable *table = screen->table();
        table->header()->expiryButton()->click();
        QCOMPARE(names(screen->controller()->inventoryItems()),
                 (QStringList{"Azimax", "Paracip", "Paranol", "Cetrin"}));
        QCOMPARE(table->model()->index(0, InventoryTableModel::ItemName).data().toString(), QStringLiteral("Azimax"));
        table->header()->expiryButton()->click();
        QCOMPARE(names(screen->controller()->inventoryItems()),
                 (QStringList{"Cetrin", "Paranol", "Paracip", "Azimax"}));
        QCOMPARE(table->model()->index(3, InventoryTableModel::ItemName).data().toString(), QStringLiteral("Azimax"));
    }

    // Walks the supplier filter through its states: asked and declined, on, reset by a tap, on
    // again, and ended by an empty text. The order matters, as each step starts from the state the
    // one before left.
    void supplierFilterThroughTheHeader()
    {
        ViewInventoryScreen *screen = open(threeSuppliers());
        InventoryTable *table = screen->table();
        InventoryTableHeader *header = table->header();
        const QColor black = header->supplierIconColor();
        // Closed without a choice: nothing changes.
        header->supplierButton()->click();
        // Each supplier is offered once, in the order of the records: Kaveri appears twice in the
        // data but once here, and the record without a supplier adds nothing.
        QCOMPARE(m_suggestionsSeen, (QStringList{"Kaveri", "Godavari"}));
        QVERIFY(!screen->controller()->isSupplierFilterActive());
        QCOMPARE(table->model()->rowCount(), 4);
        m_supplierAnswer = QStringLiteral("Kaveri");
        header->supplierButton()->click();
        QVERIFY(screen->controller()->isSupplierFilterActive());
        QCOMPARE(names(screen->controller()->inventoryItems()), (QStringList{"Paracip", "Paranol"}));
        QCOMPARE(table->model()->rowCount(), 2);
        QVERIFY(header->supplierIconColor() != black);
        // While on, a tap resets it without asking.
        m_suggestionsSeen.clear();
        header->supplierButton()->click();
        // The list was cleared before the tap and the stub would have filled it, so an empty list
        // proves that no dialog was asked for.
        QVERIFY(m_suggestionsSeen.isEmpty());
        QVERIFY(!screen->controller()->isSupplierFilterActive());
        QCOMPARE(table->model()->rowCount(), 4);
        QCOMPARE(header->supplierIconColor(), black);
        // The empty text switches the filter off.
        header->supplierButton()->click();
        // m_supplierAnswer still holds Kaveri from above, so this tap switches the filter on
        // again.
        QVERIFY(screen->controller()->isSupplierFilterActive());
        // An empty string, not std::nullopt: the dialog was answered, with nothing picked. The
        // nullopt case at the start changed nothing, whereas here the filter must end.
        m_supplierAnswer = QString();
        screen->controller()->setSupplierFilterText(QString());
        table->openSupplierFilter();
        QVERIFY(!screen->controller()->isSupplierFilterActive());
        QCOMPARE(table->model()->rowCount(), 4);
    }

    // The same pattern as the supplier filter, with a different meaning for an empty answer: it
    // starts no search at all.
    void itemSearchThroughTheHeader()
    {
        ViewInventoryScreen *screen = open(threeSuppliers());
        InventoryTable *table = screen->table();
        InventoryTableHeader *header = table->header();
        // An empty answer is no search.
        m_itemAnswer = QString();
        header->itemNameButton()->click();
        QVERIFY(!screen->controller()->isSkuFilterActive());
        // Capitals on purpose: "PARA" has to find Paracip and Paranol whatever their case.
        m_itemAnswer = QStringLiteral("PARA");
        header->itemNameButton()->click();
        QVERIFY(screen->controller()->isSkuFilterActive());
        QCOMPARE(names(screen->controller()->inventoryItems()), (QStringList{"Paracip", "Paranol"}));
        QVERIFY(header->itemIconColor() != QColor(Qt::black));
        header->itemNameButton()->click();
        QVERIFY(!screen->controller()->isSkuFilterActive());
        QCOMPARE(table->model()->rowCount(), 4);
    }

    // The button refuses to open its dialog until a row is ticked, and its caption follows edit
    // mode. The stub dialog chooses nothing, so the test switches edit mode on itself.
    void salesPriceEditNeedsATick()
    {
        ViewInventoryScreen *screen = open(threeSuppliers());
        InventoryTable *table = screen->table();
        QCOMPARE(table->salesPriceButton()->text(), QStringLiteral("Sales Price Edit"));
        table->salesPriceButton()->click();
        QCOMPARE(m_salesPriceDialogs, 0);
        QCOMPARE(flashText(m_fixture->window()), QStringLiteral("Select Atleast One Item"));
        screen->controller()->toggleSelection(table->model()->recordAt(0), true);
        table->salesPriceButton()->click();
        QCOMPARE(m_salesPriceDialogs, 1);
        screen->controller()->setEditMode();
        QCOMPARE(table->salesPriceButton()->text(), QStringLiteral("Sales Price Save"));
    }

    // Follows discount editing from opening the editors to ending edit mode. Two of three rows are
    // ticked, so only those may get an editor. The records are the ones the page holds, so every
    // keystroke can be checked in the record as well as in the field.
    void editModeEditsTheDiscountsOfTheSelectedRows()
    {
        QList<InventoryRecordPtr> records{
            make({QStringLiteral("Loose"), QStringLiteral("S"), QDate(2026, 1, 1), 3, 0, 10000, true}),
            make({QStringLiteral("Packs"), QStringLiteral("S"), QDate(2026, 1, 1), 3, 0, 10000, false}),
            make({QStringLiteral("Other"), QStringLiteral("S"), QDate(2026, 1, 1), 3, 0, 10000, false})};
        ViewInventoryScreen *screen = open(records);
        InventoryTable *table = screen->table();
        InventoryController *controller = screen->controller();
        QVERIFY(table->openEditorRows().isEmpty());
        controller->toggleSelection(records.at(0), true);
        controller->toggleSelection(records.at(1), true);
        controller->setEditMode();
        QCOMPARE(table->openEditorRows(), (QSet<int>{0, 1}));
        QVERIFY(!editorOf(table, 2));

        // A batch sold loose has four fields, one sold by the pack two.
        SalesDiscountEditor *loose = editorOf(table, 0);
        SalesDiscountEditor *packs = editorOf(table, 1);
        // Both are used right after this; a missing editor has to stop the test here instead of
        // crashing it.
        QVERIFY(loose && packs);
        // Opening an editor selects none of its text.
        QVERIFY(!loose->fields().first()->hasSelectedText());
        QVERIFY(!packs->fields().first()->hasSelectedText());
        QStringList hints;
        for (QLineEdit *field : loose->fields())
            hints << field->placeholderText();
        QCOMPARE(hints, (QStringList{"RL", "RB", "PL", "PB"}));
        // The fields at the same index differ between the two kinds: index 0 is RB for a batch
        // sold by the pack but RL for one sold loose.
        QCOMPARE(packs->fields().size(), 2);
        QCOMPARE(packs->fields().at(0)->placeholderText(), QStringLiteral("RB"));
        QCOMPARE(packs->fields().at(0)->toolTip(), QStringLiteral("Regular Bulk Disc."));
        QCOMPARE(packs->cells().at(1).priceTooltip, QStringLiteral("Premium Bulk Price"));

        // Typing writes the record's text, at most two decimals, and the price follows at once.
        QLineEdit *regularBulk = packs->fields().at(0);
        QVERIFY(regularBulk->isEnabled());
        // Selecting first makes the typed text replace what is in the field instead of being added
        // to it.
        regularBulk->selectAll();
        QTest::keyClicks(regularBulk, QStringLiteral("12.345"));
        QCOMPARE(regularBulk->text(), QStringLiteral("12.34"));
        QCOMPARE(records.at(1)->regBulkDiscount, QStringLiteral("12.34"));
        // 12.34% off 100.00 leaves 87.66, so 8766 paise. The record keeps the exact price, while
        // the cell shows it to one decimal as 87.7.
        QCOMPARE(records.at(1)->regBulkPrice, std::optional<Money>(Money::fromPaise(8766)));
        QCOMPARE(packs->priceTexts().at(0), QStringLiteral("87.7"));

        // Loose: 10% off 100 is 90 a pack and 9 a unit of a pack of 10.
        QLineEdit *regularLoose = loose->fields().at(0);
        regularLoose->selectAll();
        QTest::keyClicks(regularLoose, QStringLiteral("10"));
        QCOMPARE(records.at(0)->regLooseDiscount, QStringLiteral("10"));
        QCOMPARE(loose->priceTexts().at(0), QStringLiteral("9.0"));

        // Letters leave the part before them; a pasted 5.5.5 leaves 5.5.
        QLineEdit *premiumBulk = packs->fields().at(1);
        premiumBulk->selectAll();
        QTest::keyClicks(premiumBulk, QStringLiteral("7a"));
        QCOMPARE(records.at(1)->preBulkDiscount, QStringLiteral("7"));
        premiumBulk->selectAll();
        QApplication::clipboard()->setText(QStringLiteral("5.5.5"));
        premiumBulk->paste();
        QCOMPARE(premiumBulk->text(), QStringLiteral("5.5"));
        QCOMPARE(records.at(1)->preBulkDiscount, QStringLiteral("5.5"));
        // 5.5% off 100.00 leaves 94.50. A paste arrives as one change, so this also shows that the
        // limit holds for whole texts and not just for single keys.
        QCOMPARE(records.at(1)->preBulkPrice, std::optional<Money>(Money::fromPaise(9450)));

        // The record keeps its texts when the row is drawn again.
        table->model()->rowChanged(1);
        // The editor is looked up again because redrawing the row may have replaced it; the older
        // pointer is not used after this point.
        QCOMPARE(editorOf(table, 1)->fields().at(0)->text(), QStringLiteral("12.34"));
        // Ending the selection ends edit mode: no editors remain.
        controller->toggleSelectAll(false);
        QVERIFY(!controller->isEditMode());
        QVERIFY(table->openEditorRows().isEmpty());
        QVERIFY(!editorOf(table, 0));
    }

    // The rule is to keep the longest beginning that is still a discount: digits, one point, then
    // at most two decimals. "7x5" stops at the x and gives 7, and "-5" fails at its first
    // character and gives nothing. "10." must survive, since it is what the field holds on the way
    // to typing 10.5.
    void limitDiscountText_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("three decimals") << "12.345" << "12.34";
        QTest::newRow("two points") << "5.5.5" << "5.5";
        QTest::newRow("letters") << "abc" << "";
        QTest::newRow("letters after") << "7x5" << "7";
        QTest::newRow("point first") << ".5" << ".5";
        QTest::newRow("trailing point") << "10." << "10.";
        QTest::newRow("minus") << "-5" << "";
        QTest::newRow("empty") << "" << "";
    }
    void limitDiscountText()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QCOMPARE(SalesDiscountEditor::limitDiscountText(typed), kept);
    }

    // With 300 ticked rows an editor on each would be costly, so only rows in view have one, and
    // scrolling moves them. The danger is an editor that still shows or writes the record of its
    // former row, which is what the checks after the scroll look for.
    void editorsOpenOnlyForTheRowsInView()
    {
        QList<InventoryRecordPtr> records;
        for (int i = 0; i < 300; ++i) {
            // Every third row is sold loose, so the number of fields changes from row to row and a
            // reused editor has to adapt.
            records << make({QStringLiteral("Item %1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("S"),
                             QDate(2026, 1, 1), 1, 0, 10000, i % 3 == 0});
            // The row number serves as the discount, so the text in a field tells which record it
            // came from.
            records.last()->regBulkDiscount = QString::number(i);
        }
        ViewInventoryScreen *screen = open(records);
        InventoryTable *table = screen->table();
        screen->controller()->toggleSelectAll(true);
        screen->controller()->setEditMode();
        const QSet<int> first = table->openEditorRows();
        QVERIFY(!first.isEmpty());
        // A loose upper bound: the exact number depends on the window and row height, but it must
        // stay far below 300.
        QVERIFY(first.size() < 40);
        QVERIFY(first.contains(0));
        QVERIFY(!first.contains(299));
        table->view()->verticalScrollBar()->setValue(table->view()->verticalScrollBar()->maximum());
        const QSet<int> last = table->openEditorRows();
        QVERIFY(last.contains(299));
        QVERIFY(!last.contains(0));
        QVERIFY(!editorOf(table, 0));
        QVERIFY(editorOf(table, 299));
        // Editors kept from rows scrolled away show the row they are on now.
        for (int row : last) {
            SalesDiscountEditor *editor = editorOf(table, row);
            QVERIFY(editor);
            QCOMPARE(editor->record(), records.at(row));
            QCOMPARE(editor->fields().size(), row % 3 == 0 ? 4 : 2);
            // Rows sold loose have RL before RB, so the regular bulk discount is at index 1 there
            // and at index 0 elsewhere. Row 297 is sold loose; 298 and 299 are not.
            QCOMPARE(editor->fields().at(row % 3 == 0 ? 1 : 0)->text(), QString::number(row));
            QVERIFY(editor->isVisible());
        }
        QLineEdit *field = editorOf(table, 298)->fields().first();
        field->selectAll();
        QTest::keyClicks(field, QStringLiteral("4"));
        // The typed 4 must reach only row 298. Its neighbour 297 and row 0, long scrolled out of
        // view, keep their own numbers.
        QCOMPARE(records.at(298)->regBulkDiscount, QStringLiteral("4"));
        QCOMPARE(records.at(297)->regBulkDiscount, QStringLiteral("297"));
        QCOMPARE(records.at(0)->regBulkDiscount, QStringLiteral("0"));
        // Enter on a row in view goes into its discount fields.
        table->view()->setFocus();
        table->view()->setCurrentIndex(table->model()->index(299, InventoryTableModel::ItemName));
        QTest::keyClick(table->view(), Qt::Key_Return);
        QVERIFY(editorOf(table, 299)->isAncestorOf(QApplication::focusWidget()));
    }

    // Clicks the painted buttons in the Actions cells. They are not widgets, so the test hits the
    // centre of the rectangles that the delegate computes for them.
    void theRowActions()
    {
        QList<InventoryRecordPtr> records{
            make({QStringLiteral("Sellable"), QStringLiteral("S"), QDate(2026, 1, 1), 3}),
            make({QStringLiteral("Returning"), QStringLiteral("S"), QDate(2026, 1, 1), 2, 0, 10000, false,
                  QStringLiteral("Being Returned")}),
            make({QStringLiteral("No status"), QStringLiteral("S"), QDate(2026, 1, 1), 2, 0, 10000, false,
                  std::nullopt})};
        ViewInventoryScreen *screen = open(records);
        InventoryTable *table = screen->table();
        QWidget *viewport = table->view()->viewport();
        // Purchase opens the purchase dialog for the row's record.
        QTest::mouseClick(viewport, Qt::LeftButton, {}, RowActionsDelegate::purchaseRect(actionCell(table, 1)).center());
        QCOMPARE(m_purchased, (QList<InventoryRecordPtr>{records.at(1)}));
        // A batch already being returned, or without status, has no return button.
        QTest::mouseClick(viewport, Qt::LeftButton, {}, RowActionsDelegate::returnRect(actionCell(table, 1)).center());
        QTest::mouseClick(viewport, Qt::LeftButton, {}, RowActionsDelegate::returnRect(actionCell(table, 2)).center());
        QVERIFY(m_returnOpened.isEmpty());
        QTest::mouseClick(viewport, Qt::LeftButton, {}, RowActionsDelegate::returnRect(actionCell(table, 0)).center());
        QCOMPARE(m_returnOpened, (QList<InventoryRecordPtr>{records.at(0)}));
        // The dialog's result comes back into the controller.
        records.at(0)->quantityBulk = 0;
        auto returned = make({QStringLiteral("Sellable"), QStringLiteral("S"), QDate(2026, 1, 1), 3, 0, 10000, false,
                              QStringLiteral("Being Returned")});
        // Calling an empty std::function would throw, so it is checked first.
        QVERIFY(m_returnDone);
        m_returnDone(returned);
        // Still three rows: the batch emptied above leaves, and the returned one joins at the end,
        // in row 2.
        QCOMPARE(table->model()->rowCount(), 3);
        QCOMPARE(table->model()->recordAt(2), returned);
        QVERIFY(!table->model()->recordAt(0)->status || table->model()->recordAt(0) != records.at(0));
    }

    // Moves over a purchase button, then a return button in another row, then a corner of a cell
    // that belongs to neither. Row and button are tracked together, so a stale value of either
    // shows up.
    void hoverColoursOnlyTheButtonUnderThePointer()
    {
        ViewInventoryScreen *screen = open(threeSuppliers());
        InventoryTable *table = screen->table();
        auto *delegate = qobject_cast<RowActionsDelegate *>(
            table->view()->itemDelegateForColumn(InventoryTableModel::Actions));
        QVERIFY(delegate);
        moveTo(table->view()->viewport(), RowActionsDelegate::purchaseRect(actionCell(table, 1)).center());
        // Retries for a while, so the hover state may be updated after the event instead of during
        // it.
        QTRY_COMPARE(delegate->hoveredRow(), 1);
        QCOMPARE(delegate->hoveredButton(), RowActionsDelegate::Button::Purchase);
        moveTo(table->view()->viewport(), RowActionsDelegate::returnRect(actionCell(table, 2)).center());
        QTRY_COMPARE(delegate->hoveredRow(), 2);
        QCOMPARE(delegate->hoveredButton(), RowActionsDelegate::Button::Return);
        moveTo(table->view()->viewport(), actionCell(table, 0).topLeft() + QPoint(1, 1));
        QTRY_COMPARE(delegate->hoveredButton(), RowActionsDelegate::Button::None);
    }

    // Spinner and table take turns: loading hides the table and shows the spinner, and the end of
    // loading puts the table back.
    void theSpinnerShowsWhileTheControllerIsLoading()
    {
        ViewInventoryScreen *screen = open(threeSuppliers());
        InventoryTable *table = screen->table();
        QVERIFY(!screen->showsSpinner());
        table->view()->verticalScrollBar()->setValue(0);
        screen->controller()->setLoading(true);
        QVERIFY(screen->showsSpinner());
        QVERIFY(screen->spinner()->isVisible());
        QVERIFY(!table->isVisible());
        screen->controller()->setLoading(false);
        QVERIFY(!screen->showsSpinner());
        QVERIFY(table->isVisible());
    }

    // The table's own dialogs, as a user meets them.
    void oneByOneOpensTheTickedRowsDiscounts()
    {
        QList<InventoryRecordPtr> records = threeSuppliers();
        // Built without actions(), unlike in open(), so the table opens its own dialog here.
        auto *screen = new ViewInventoryScreen(InventoryExpiry{QStringLiteral("Jan'26")}, records, 0);
        m_fixture->navigator()->push(screen);
        QCoreApplication::processEvents();
        InventoryTable *table = screen->table();
        screen->controller()->toggleSelection(records.at(1), true);
        table->salesPriceButton()->click();
        auto *choice = openDialog<SalesPriceEditDialog>(m_fixture->window());
        QVERIFY(choice);
        // The dialog gets its focus some time after it opens, and Return should be pressed as a
        // user would press it, on the focused button.
        QTRY_VERIFY(choice->oneByOneButton()->hasFocus());
        QTest::keyClick(choice->oneByOneButton(), Qt::Key_Return);
        // Edit mode starts only once the dialog's answer has come back to the table, so this waits
        // instead of checking at once.
        QTRY_VERIFY(screen->controller()->isEditMode());
        QTRY_COMPARE(table->openEditorRows(), (QSet<int>{1}));
        QCOMPARE(table->salesPriceButton()->text(), QStringLiteral("Sales Price Save"));
        QVERIFY(editorOf(table, 1)->fields().first()->isEnabled());
    }

    // Compares the two ways out of the real dialog, Escape and its button with nothing picked.
    // Both must leave all four rows and no active filter.
    void theSupplierDialogClosedWithoutAChoiceChangesNothing()
    {
        auto *screen = new ViewInventoryScreen(InventoryExpiry{QStringLiteral("Jan'26")}, threeSuppliers(), 0);
        m_fixture->navigator()->push(screen);
        QCoreApplication::processEvents();
        InventoryTable *table = screen->table();
        table->header()->supplierButton()->click();
        auto *dialog = openDialog<SupplierFilterDialog>(m_fixture->window());
        QVERIFY(dialog);
        QTest::keyClick(dialog, Qt::Key_Escape);
        // Waits for the dialog to be gone before the page is read, because its answer is handled
        // as it closes.
        QTRY_VERIFY(!openDialog<SupplierFilterDialog>(m_fixture->window()));
        QVERIFY(!screen->controller()->isSupplierFilterActive());
        QCOMPARE(table->model()->rowCount(), 4);
        // Its button with nothing picked gives the empty text: no supplier filter.
        table->header()->supplierButton()->click();
        // A second dialog, so the pointer is fetched again; the first one has closed.
        dialog = openDialog<SupplierFilterDialog>(m_fixture->window());
        QVERIFY(dialog);
        dialog->button()->click();
        QTRY_VERIFY(!openDialog<SupplierFilterDialog>(m_fixture->window()));
        QVERIFY(!screen->controller()->isSupplierFilterActive());
        QCOMPARE(table->model()->rowCount(), 4);
    }

    // While the ticked rows go back the page shows only its spinner; the reply
    // brings the table back with the returned packs on a row of their own.
    void aReturnOfTheTickedRowsShowsTheSpinnerUntilItsReply()
    {
        ScriptedServer server;
        // Has to be set before the click, which sends the request.
        ApiConstants::setBaseUrl(server.baseUrl());
        const QString path = QStringLiteral("/handlePurchaseReturnFromInventory/");
        server.setReply(path, {200, QJsonDocument(QJsonObject{{"success", true},
                                                              {"processed", 1},
                                                              {"failed", 0},
                                                              {"skippedCount", 0},
                                                              {"errors", QJsonArray()},
                                                              {"inventoryUpdateWarnings", QJsonArray()},
                                                              {"draftsCreated", QJsonArray{"PRD-1"}},
                                                              {"message", "Return processed"}})
                                      .toJson(QJsonDocument::Compact)});
        QList<InventoryRecordPtr> records = threeSuppliers();
        // Three whole packs and four loose units, so the result can show which part goes back.
        records.first()->quantityBulk = 3;
        records.first()->quantityLoose = 4;
        ViewInventoryScreen *screen = open(records);
        InventoryTable *table = screen->table();
        InventoryTableHeader *header = table->header();
        screen->controller()->toggleSelection(records.first(), true);
        // What the page shows at each step, after the page itself has followed the step.
        struct Seen {
            bool returning, pageSpinner, tableShown, headerSpinner;
        };
        QList<Seen> seen;
        // Direct slots run in the order they were connected. The page connected first, so each
        // entry holds what it shows after handling the change.
        connect(screen->controller(), &ChangeNotifier::changed, this, [&] {
            seen.append({screen->controller()->isReturning(), screen->showsSpinner(), !table->isHidden() && table->isVisible(),
                         !header->returnSpinner()->isHidden() && header->returnButton()->isHidden()});
        });
        header->returnButton()->click();
        // Keeps running the event loop until the last recorded step is no longer returning, so the
        // reply has been handled by then.
        QTRY_VERIFY(!seen.isEmpty() && !seen.last().returning);
        QCOMPARE(server.countFor(path), 1);
        // Without this flag the checks in the loop would pass even if no step had ever shown the
        // spinner.
        bool spunWhileReturning = false;
        for (const Seen &step : seen)
            if (step.returning && step.pageSpinner) {
                spunWhileReturning = true;
                QVERIFY(!step.tableShown);
                QVERIFY(step.headerSpinner);
            }
        QVERIFY(spunWhileReturning);
        QVERIFY(!screen->showsSpinner());
        QVERIFY(table->isVisible());
        QVERIFY(!header->returnButton()->isHidden());
        QVERIFY(header->returnSpinner()->isHidden());
        InventoryTableModel *model = table->model();
        // The four original rows plus one for what was returned. Only the packs go back: row 0
        // keeps "0.0 | 4.0" and the new row 4 gets "3.0 | 0.0".
        QCOMPARE(model->rowCount(), 5);
        QCOMPARE(model->index(0, InventoryTableModel::Quantity).data().toString(), QStringLiteral("0.0 | 4.0"));
        QCOMPARE(model->index(4, InventoryTableModel::Quantity).data().toString(), QStringLiteral("3.0 | 0.0"));
        QCOMPARE(model->index(4, InventoryTableModel::Status).data().toString(), QStringLiteral("Being Returned"));
        // A batch being returned must not offer its return button a second time.
        QVERIFY(!RowActionsDelegate::showsReturn(*model->recordAt(4)));
        QCOMPARE(table->view()->verticalScrollBar()->value(), 0);
    }

    // Covers the header's return icon at rest, under the pointer and clicked with nothing ticked.
    // Enter and leave events are sent by hand, so the real pointer plays no part.
    void theHeaderReturnIconRunsTheReturn()
    {
        ViewInventoryScreen *screen = open(threeSuppliers());
        InventoryTableHeader *header = screen->table()->header();
        QVERIFY(header->returnButton()->isVisible());
        QVERIFY(!header->returnSpinner()->isVisible());
        QCOMPARE(header->returnButton()->arrowColor(), QColor(0xFF7F7F7F));
        // Cyan only while the pointer is over it.
        QEnterEvent enter(QPointF(3, 3), QPointF(3, 3), QPointF(header->returnButton()->mapToGlobal(QPoint(3, 3))));
        QApplication::sendEvent(header->returnButton(), &enter);
        QVERIFY(header->returnButton()->isHovered());
        QVERIFY(header->returnButton()->arrowColor() != QColor(0xFF7F7F7F));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(header->returnButton(), &leave);
        QCOMPARE(header->returnButton()->arrowColor(), QColor(0xFF7F7F7F));
        // Nothing ticked: the controller says so and nothing is sent.
        header->returnButton()->click();
        QCOMPARE(flashText(m_fixture->window()), QStringLiteral("Please select one or more items to return"));
        QVERIFY(!screen->controller()->isReturning());
    }
};

// Supplies main() with a QApplication, which the widgets need. The .moc include after it is
// required because the Q_OBJECT class is defined in this .cpp and not in a header.
QTEST_MAIN(TestInventoryByExpiryTable)
#include "test_inventory_by_expiry_table.moc"
