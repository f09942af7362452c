// Every cell of a bill line stands under its column's heading: the main and
// the compact grid on the screens that hold them, with a line spread over two
// batches, at the window widths of the counter. The screen is grabbed as a
// picture (a paint pass lays every cell out), then each cell's span is
// compared with its heading's.
#include "core/navigation/navigator.h"
#include "core/navigation/screen_factory.h"
#include "core/session/store_settings.h"
#include "sales/grid/sales_batch_cell.h"
#include "sales/grid/sales_batch_row.h"
#include "sales/grid/sales_grid_cell_editor.h"
#include "sales/grid/sales_grid_section.h"
#include "sales/grid/sales_item_cell.h"
#include "sales/grid/sales_item_row.h"
#include "sales/grid/sales_quantity_cell.h"
#include "sales/grid/small_sales_grid_section.h"
#include "sales/model/sales_grid_data.h"
#include "sales/model/sales_multiple_batch_grid_data.h"
#include "sales/model/sales_model.h"
#include "sales/model/sales_tab_list.h"
#include "sales/model/sales_tab_model.h"
#include "sales/model/small_sales_model.h"
#include "sales/view/sales_view.h"
#include "sales/view/small_sales_view.h"
#include "support/app_fixture.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

namespace {

// A line of 30 packs from two batches, as the counter spreads it, and the empty row after it.
QList<std::shared_ptr<SalesGridData>> spreadLine()
{
    // The row holds the whole quantity and the batches hold the shares: 24 + 6 makes the 30 packs.
    // A star stands in the row's batch, MRP and rate, whose real values are in the batch entries.
    auto row = std::make_shared<SalesGridData>();
    // The same values go into the row's own fields and into selectedItem, so both describe one
    // item.
    row->skuID = row->selectedItem.skuID = QStringLiteral("SKU-000001");
    row->itemName = row->selectedItem.medicineName = QStringLiteral("Parsanvo 500 10 Tablets");
    row->pack = row->packController = row->selectedItem.pack = QStringLiteral("10 Tablets");
    row->batchNo = QStringLiteral("*");
    row->mrp = row->sellRate = QStringLiteral("*");
    row->quantityBulk = QStringLiteral("30");
    row->gst = QStringLiteral("5");
    row->rowAmount = Money::fromDouble(1114.16);
    const QList<std::pair<QString, QString>> batches{{QStringLiteral("RP20242"), QStringLiteral("24")},
                                                     {QStringLiteral("MH20001"), QStringLiteral("6")}};
    for (const auto &[batchNo, packs] : batches) {
        auto batch = std::make_shared<SalesMultipleBatchGridData>();
        batch->batchNo = batchNo;
        batch->expiry = QStringLiteral("Sep-29");
        batch->quantityBulk = packs;
        batch->quantityLoose = QStringLiteral("0");
        batch->mrp = QStringLiteral("42.55");
        batch->discount = QStringLiteral("5");
        batch->sellRate = QStringLiteral("40.42");
        batch->gst = QStringLiteral("5");
        // The amount follows from the packs: 40.42 x 24 = 970.08 for the first batch and 40.42 x 6
        // = 242.52 for the second.
        batch->amount = Money::fromDouble(40.42 * packs.toInt());
        // The batch number is part of the inventory ID, as in INV-RP20242, which keeps the two
        // batches apart.
        batch->batchInventory.inventoryID = QStringLiteral("INV-") + batchNo;
        batch->batchInventory.batchNo = batchNo;
        row->multipleBatches.append(batch);
    }
    row->hasMultipleBatches = true;
    return {row, std::make_shared<SalesGridData>()};
}

// The horizontal span of a widget in window coordinates.
std::pair<int, int> span(const QWidget *widget)
{
    // Cells and headings have different parents, so their own x positions cannot be compared;
    // window coordinates give both the same origin. The right end is left plus width, so a widget
    // at 100 that is 80 wide spans 100 to 180.
    const int left = widget->mapTo(widget->window(), QPoint(0, 0)).x();
    return {left, left + widget->width()};
}

// The heading is both the text used in messages and the last part of the heading widget's object
// name. The cell is only pointed to, and is null when a lookup by name found nothing.
struct Placed {
    QString heading;
    const QWidget *cell;
};

// Each cell shown lies under its heading: its span is the heading's, within a pixel or two.
void compareWithHeadings(const QWidget *grid, const QList<Placed> &cells, const QString &line)
{
    // QVERIFY2 returns from this helper only, so after a failure here the calling test is marked
    // as failed but still runs its next lines.
    for (const Placed &placed : cells) {
        QVERIFY2(placed.cell, qPrintable(line + QStringLiteral(": no cell for ") + placed.heading));
        // A hidden cell has no place on the screen to compare, so it is passed over before its
        // heading is looked up.
        if (!placed.cell->isVisible())
            continue;
        const auto *heading = grid->findChild<QWidget *>(QStringLiteral("column:") + placed.heading);
        QVERIFY2(heading && heading->isVisible(), qPrintable(QStringLiteral("no heading ") + placed.heading));
        const auto [cellLeft, cellRight] = span(placed.cell);
        const auto [headLeft, headRight] = span(heading);
        // The two texts go in with one arg() call and the numbers follow. The percent sign in a
        // heading such as Disc% is followed by a colon there, so the later calls do not take it
        // for a place marker.
        const QString where = QStringLiteral("%1, %2: cell %3..%4, heading %5..%6")
                                  .arg(line, placed.heading)
                                  .arg(cellLeft)
                                  .arg(cellRight)
                                  .arg(headLeft)
                                  .arg(headRight);
        // Both edges count, so a cell of the wrong width fails even if it starts in the right
        // place. Against a heading at 100..180, a cell at 102..179 passes and one at 103..180
        // fails.
        QVERIFY2(qAbs(cellLeft - headLeft) <= 2 && qAbs(cellRight - headRight) <= 2, qPrintable(where));
    }
}

} // namespace

// Both tests fill the sales session with the same spread line first and only then build the screen
// through showScreen(). Positions are read after the window has been exposed and painted, since
// widget geometry is not settled before that.
class TestGridCellAlignment : public QObject {
    Q_OBJECT
    std::unique_ptr<AppFixture> m_fixture;

    // Shows the screen at the window size and grabs it, as a screenshot would.
    template <typename View>
    View *showScreen(const QString &screen, QSize size)
    {
        // Any step that fails returns null, which the caller's QVERIFY reports. The session and
        // the settings must be ready before the call.
        m_fixture->window()->resize(size);
        m_fixture->window()->show();
        if (!QTest::qWaitForWindowExposed(m_fixture->window()))
            return nullptr;
        // The screen is made from its name, so View has to be the matching class; for another
        // class the cast gives null.
        auto *view = qobject_cast<View *>(ScreenFactory::create(screen));
        if (!view)
            return nullptr;
        m_fixture->navigator()->push(view);
        if (!QTest::qWaitFor([view] { return view->isVisible(); }))
            return nullptr;
        // A short run of the event loop lets layout work that is still queued finish before the
        // grab.
        QTest::qWait(50);
        const QImage shot = m_fixture->window()->grab().toImage();
        // The picture is measured in device pixels: 1280 x 800 at a ratio of 1.5 gives 1920 x
        // 1200. If the window did not take the requested size, the test stops here instead of
        // passing at another width.
        if (shot.size() != size * m_fixture->window()->devicePixelRatio())
            return nullptr;
        return view;
    }

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        // The setting is static and the compact test turns it on, so it is put back both before
        // and after each test.
        StoreSettings::isCrossSalesAllowed = false;
    }
    void cleanup()
    {
        m_fixture.reset();
        StoreSettings::isCrossSalesAllowed = false;
    }

    // Qt Test does not run a slot whose name ends in _data as a test of its own, so this one can
    // serve as a shared table.
    void widths_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::newRow("1600 wide") << QSize(1600, 900);
        QTest::newRow("1366 wide") << QSize(1366, 768);
        QTest::newRow("1280 wide") << QSize(1280, 800);
    }

    // Qt Test finds a test's table by its name plus _data, so this forwarder is what ties the
    // widths to the main grid test.
    void mainGridCellsStandUnderTheirHeadings_data() { widths_data(); }
    void mainGridCellsStandUnderTheirHeadings()
    {
        QFETCH(QSize, window);
        SalesModel::session().resetSalesViewModel();
        SalesModel::session().smallSalesEnabled = false;
        auto tab = std::make_shared<SalesTabModel>();
        tab->itemsList = spreadLine();
        SalesModel::session().tabs().clear();
        // The main model fills the first place and the compact one stays null; the compact test
        // does it the other way round.
        SalesModel::session().tabs().append(SalesTab{tab, nullptr});
        SalesModel::session().currentSalesTabIndex = 0;
        auto *view = showScreen<SalesView>(QStringLiteral("SalesView"), window);
        QVERIFY(view);
        SalesGridSection *grid = view->gridSection();
        QVERIFY(grid);
        // All three row widgets must exist before their cells are read, as the pointers are used
        // below without further checks.
        QTRY_VERIFY(grid->itemRowWidget(0) && grid->batchRowWidget(0, 0) && grid->batchRowWidget(0, 1));
        QApplication::processEvents();

        const SalesItemRow *item = grid->itemRowWidget(0);
        // For S.Rate the parent of the field is measured, as that is the widget compared with the
        // column here. In the batch rows sellRate itself is measured.
        compareWithHeadings(grid,
                            {{QStringLiteral("S.No."), item->serial},
                             {QStringLiteral("Item Name"), item->item},
                             {QStringLiteral("Pack"), item->pack},
                             {QStringLiteral("Batch"), item->batch},
                             {QStringLiteral("Expiry"), item->expiry},
                             {QStringLiteral("Quantity"), item->quantity},
                             {QStringLiteral("MRP"), item->mrp},
                             {QStringLiteral("Disc%"), item->discount},
                             {QStringLiteral("S.Rate"), item->sellRate->parentWidget()},
                             {QStringLiteral("GST%"), item->gst},
                             {QStringLiteral("Amount"), item->amount}},
                            QStringLiteral("item row"));
        for (int b = 0; b < 2; ++b) {
            const SalesBatchRow *batch = grid->batchRowWidget(0, b);
            // Item Name and Pack are left out, since only the cells listed here are compared for a
            // batch row.
            compareWithHeadings(grid,
                                {{QStringLiteral("S.No."), batch->serial},
                                 {QStringLiteral("Batch"), batch->batch},
                                 {QStringLiteral("Expiry"), batch->expiry},
                                 {QStringLiteral("Quantity"), batch->quantity},
                                 {QStringLiteral("MRP"), batch->mrp},
                                 {QStringLiteral("Disc%"), batch->discount},
                                 {QStringLiteral("S.Rate"), batch->sellRate},
                                 {QStringLiteral("GST%"), batch->gst},
                                 {QStringLiteral("Amount"), batch->amount}},
                                QStringLiteral("batch row %1").arg(b + 1));
            // Position alone would not show an empty cell, so two values from spreadLine() are
            // checked as text as well.
            QCOMPARE(batch->gst->text(), QStringLiteral("5"));
            QCOMPARE(batch->discount->text(), QStringLiteral("5"));
        }
    }

    void compactGridCellsStandUnderTheirHeadings_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<bool>("crossSales");
        QTest::newRow("1600 wide") << QSize(1600, 900) << false;
        QTest::newRow("1280 wide") << QSize(1280, 800) << false;
        // The Aux column takes room from the others, so it is tried at the smallest width of the
        // table.
        QTest::newRow("1280 wide, with Aux") << QSize(1280, 800) << true;
    }
    void compactGridCellsStandUnderTheirHeadings()
    {
        QFETCH(QSize, window);
        QFETCH(bool, crossSales);
        // Set before the screen is built, so that the grid comes up with or without the Aux column
        // as the row asks.
        StoreSettings::isCrossSalesAllowed = crossSales;
        SalesModel::session().resetSalesViewModel();
        SalesModel::session().smallSalesEnabled = true;
        auto compact = std::make_shared<SmallSalesModel>();
        compact->itemsList = spreadLine();
        compact->itemsList.first()->paymentMode = QStringLiteral("Cash");
        SalesModel::session().tabs().clear();
        SalesModel::session().tabs().append(SalesTab{nullptr, compact});
        SalesModel::session().currentSalesTabIndex = 0;
        auto *view = showScreen<SmallSalesView>(QStringLiteral("SmallSalesView"), window);
        QVERIFY(view);
        auto *grid = view->findChild<SmallSalesGridSection *>();
        QVERIFY(grid);
        QTRY_VERIFY(grid->findChild<QWidget *>(QStringLiteral("batchRow:mrp")));
        QApplication::processEvents();

        // The cells are found by object name. A name that matches nothing gives null, which
        // compareWithHeadings() reports with the heading concerned.
        auto cell = [grid](const char *name) { return grid->findChild<QWidget *>(QLatin1String(name)); };
        QList<Placed> itemCells{{QStringLiteral("Item Name"), cell("cell:item")},
                                {QStringLiteral("Pack"), cell("cell:pack")},
                                {QStringLiteral("Batch"), cell("cell:batch")},
                                {QStringLiteral("Expiry"), cell("cell:expiry")},
                                {QStringLiteral("Quantity"), cell("cell:quantity")},
                                {QStringLiteral("MRP"), cell("cell:mrp")},
                                {QStringLiteral("Disc%"), cell("cell:discount")},
                                {QStringLiteral("S.Rate"), cell("cell:sellRateStar")},
                                {QStringLiteral("GST%"), cell("cell:gst")},
                                {QStringLiteral("Amount"), cell("cell:amount")}};
        if (crossSales)
            itemCells.append({QStringLiteral("Aux"), cell("cell:aux")});
        compareWithHeadings(grid, itemCells, QStringLiteral("item row"));
        const QList<QWidget *> batchMrps = grid->findChildren<QWidget *>(QStringLiteral("batchRow:mrp"));
        // The loop below checks only the lines it finds, so without this count a batch line that
        // was not shown would go unnoticed.
        QCOMPARE(batchMrps.size(), 2);
        for (QWidget *mrp : batchMrps) {
            // Both batch lines use the same object names. Searching from the parent of this MRP
            // cell keeps the lookup within one line, which requires the line's cells to stay under
            // that parent.
            QWidget *line = mrp->parentWidget();
            auto in = [line](const char *name) { return line->findChild<QWidget *>(QLatin1String(name)); };
            compareWithHeadings(grid,
                                {{QStringLiteral("Batch"), in("batchRow:batch")},
                                 {QStringLiteral("Expiry"), in("batchRow:expiry")},
                                 {QStringLiteral("MRP"), mrp},
                                 {QStringLiteral("Disc%"), in("batchRow:discount")},
                                 {QStringLiteral("S.Rate"), in("batchRow:sellRate")},
                                 {QStringLiteral("GST%"), in("batchRow:gst")},
                                 {QStringLiteral("Amount"), in("batchRow:amount")}},
                                QStringLiteral("batch row"));
        }
    }
};

// QTEST_MAIN creates the QApplication that the widgets need before any test runs.
QTEST_MAIN(TestGridCellAlignment)
#include "test_grid_cell_alignment.moc"
