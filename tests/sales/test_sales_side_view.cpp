/*
 * Drives the billing side panel through its three layouts and through swapping a row's item for an
 * alternate. Before a test, init() opens one bill tab and fills its first row with an item, two
 * batches and two alternates. The test sets the tab's flags, builds the panel over that row and
 * compares the child views with the row's data. Replacement tests let the coroutine end, then read
 * the row, the tab's loading flag, the flash bar and the number of rebuild requests. Session model
 * and picture cache are shared between tests, so init() and cleanup() put them back.
 */
#include "core/network/api_constants.h"
#include "core/session/store_settings.h"
#include "core/state/shared_states.h"
#include "core/views/flash_bar.h"
#include "sales/controllers/common_sales_controller.h"
#include "sales/controllers/row_pick_counter.h"
#include "sales/controllers/sales_side_view_controller.h"
#include "sales/model/sales_model.h"
#include "sales/model/sales_tab_model.h"
#include "sales/model/small_sales_model.h"
#include "sales/view/alternate_view.h"
#include "sales/view/inventory_view.h"
#include "sales/view/sales_history_view.h"
#include "sales/view/sales_side_view.h"
#include "support/app_fixture.h"
#include "support/backend_process.h"
#include "support/log_lines.h"
#include "support/rest_targets.h"
#include "support/sales_tabs.h"
#include "support/scripted_server.h"
#include "support/wait_for.h"

#include "widgets/images/sku_image_cache.h"
#include "widgets/images/sku_picture_box.h"
#include "widgets/responsive.h"
#include "widgets/text/elided_label.h"

#include <QCheckBox>
#include <QLayout>
#include <QVBoxLayout>
#include <QTableWidget>
#include <QLineEdit>
#include <QToolButton>
#include <QtTest>

namespace {

// Paracetamol SKUs of the demo store: the first has pictures and stock.
const QString kWithPicture = QStringLiteral("SKU-000001");
// The item the row starts with. After a replacement by the first SKU it has to turn up among that
// item's own alternates.
const QString kOtherParacetamol = QStringLiteral("SKU-000003");
// A SKU of the demo catalogue without stock in the first store.
const QString kWithoutStock = QStringLiteral("SKU-000045");

// Marketer and GST are the same for each alternate, because the tests tell them apart by SKU, or
// by their place in the list.
AlternativeMedicineData alternate(const QString &skuID, const QString &name, const QString &salt)
{
    AlternativeMedicineData a;
    a.skuID = skuID;
    a.medicineName = name;
    a.saltComposition = salt;
    a.marketedBy = QStringLiteral("Demo Pharma");
    a.gst = QStringLiteral("12");
    return a;
}

// The sellable figures are copied from the available ones. A test that needs them to differ
// changes the batch afterwards, as aStockLineIsTheBatchsFigures() does.
SalesInventoryItemData batch(const QString &batchNo, qint64 packs, qint64 loose = 0, bool aux = false)
{
    SalesInventoryItemData b;
    b.inventoryID = QStringLiteral("INV-") + batchNo;
    b.batchNo = batchNo;
    b.expiry = QStringLiteral("May-27");
    b.mrp = 100;
    b.effectivePurchaseRate = 80;
    b.availableBulk = packs;
    b.availableLoose = loose;
    b.sellableBulk = packs;
    b.sellableLoose = loose;
    b.isAuxSale = aux;
    return b;
}

// A row that holds an item with stock and alternates, as after a pick.
void fill(SalesGridData &row, const QString &skuID, const QString &name)
{
    // SKU and name are held twice, on the row and in its selected item, and both are read by the
    // tests: the panel's header is compared with the item, a finished replacement with both.
    // Fields not set here, such as the picture, the quantities and the return flags, keep their
    // values, so a row can be refilled in the middle of a test.
    row.skuID = skuID;
    row.itemName = name;
    row.selectedItem.skuID = skuID;
    row.selectedItem.medicineName = name;
    row.selectedItem.salt = QStringLiteral("Paracetamol");
    row.selectedItem.manufacturer = QStringLiteral("Sarvik Drugs");
    row.selectedItem.rackNo = QStringLiteral("R2");
    row.selectedItem.boxNo = QStringLiteral("B33");
    // B2 has no full packs but 4 loose units and is an auxiliary batch, so the stock table gets
    // both kinds of line.
    row.allBatches = {batch("B1", 5, 3), batch("B2", 0, 4, true)};
    // The order matters: replacement index 0 is the SKU with stock and pictures, index 1 the one
    // without stock, and index 2 is the first one past the end.
    row.alternativeMedicines = {alternate(kWithPicture, "Parsanvo 500 10 Tablets", "Paracetamol"),
                                alternate(kWithoutStock, "Cettrava 10 10 Tablets", "Cetirizine")};
}

} // namespace

// Lets the enum be a column type for QTest::addColumn and QFETCH. The macro has to stand at global
// scope, hence its place after the anonymous namespace.
Q_DECLARE_METATYPE(SalesSideView::Shown)

// The side panel of the billing screens: the view the tab's flags choose,
// the stock lines it hands on, and putting an alternate into the row.
class TestSalesSideView : public QObject {
    Q_OBJECT

    BackendProcess m_backend;
    // Created in init() and destroyed as the last step of cleanup(), after the tab and the session
    // rows have been let go.
    std::unique_ptr<AppFixture> m_fixture;
    // The tab opened by init(). The session's tab list refers to it as well, so a test that closes
    // the tab has to clear that list and reset this pointer.
    std::shared_ptr<SalesTabModel> m_tab;
    // Not owned here: the fixture hands out a new page for each test. It is the parent of the
    // panel and of any helper widgets.
    QWidget *m_page = nullptr;
    // Counts the calls of the callback given to the panel, which is how the panel asks its screen
    // to rebuild. init() sets it to zero, so a test can compare it with an absolute number.
    int m_changed = 0;

    // Returns a shared pointer, so a row taken before it is removed from the tab stays alive for
    // the checks that follow.
    std::shared_ptr<SalesGridData> row(int i) const { return m_tab->itemsList.at(i); }

    // Without a tab argument the panel gets m_tab. The returned pointer owns the panel although
    // the page is its Qt parent, so it must go out of scope before the page is destroyed; as a
    // local of the test it ends before cleanup() runs.
    std::unique_ptr<SalesSideView> make(std::shared_ptr<SalesGridData> r, std::shared_ptr<SalesTabBase> tab = {})
    {
        // The callback counts and does nothing else. What the panel shows afterwards is therefore
        // its own work and not that of a surrounding screen.
        auto view = std::make_unique<SalesSideView>(std::move(r), tab ? tab : m_tab, [this] { ++m_changed; }, m_page);
        m_page->layout()->addWidget(view.get());
        // Several tests ask isVisible(), which is true only for a widget that is shown inside
        // shown parents.
        view->show();
        return view;
    }

    // Waits until the replacement has ended: the screen was asked to rebuild.
    bool waitForReplacement(int changesBefore)
    {
        // Polls while running the event loop and gives false after 15 seconds. With changesBefore
        // 0 it ends at the first callback, when the count becomes 1.
        return QTest::qWaitFor([&] { return m_changed > changesBefore; }, 15000);
    }

private Q_SLOTS:
    // One backend process serves the whole class. If it does not start, its output is printed as
    // the reason and QtTest runs none of the tests.
    void initTestCase() { QVERIFY2(m_backend.start(), m_backend.output().constData()); }

    // Runs before each test and again before each row of a data table, so no row sees what another
    // one changed.
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        QVERIFY(useStandInSession(m_backend));
        m_tab = openOneBillTab();
        // The session's row index has to point at the row filled next, since it says which row the
        // side view stands for.
        SalesModel::session().sideViewRowIndex = 0;
        fill(*row(0), kOtherParacetamol, "Parsanvo 650 10 Tablets");
        m_page = m_fixture->pushPage();
        // The layout installs itself on the page. make() adds the panel through m_page->layout(),
        // which would be null without it.
        new QVBoxLayout(m_page);
        m_changed = 0;
        // A picture left over from an earlier test would satisfy the cache checks even if this
        // test's own load did nothing.
        SkuImageCache::clear();
    }
    // QtTest calls this after a failed test too, so the shared session is put back in either case.
    // The fixture goes last because the session state is reset while the application objects still
    // exist.
    void cleanup()
    {
        m_tab.reset();
        SalesModel::session().resetSalesViewModel();
        SalesModel::session().currentSalesTabIndex = 0;
        SalesModel::session().sideViewRowIndex = 0;
        m_fixture.reset();
    }

    // Cash management wins over alternates only when both are set, and with neither flag the
    // combined layout appears. The compact rows repeat the three results on the other tab class.
    void theTabsFlagsChooseTheView_data()
    {
        QTest::addColumn<bool>("cashManagement");
        QTest::addColumn<bool>("alternatesOnly");
        QTest::addColumn<bool>("compactTab");
        QTest::addColumn<SalesSideView::Shown>("shown");
        using S = SalesSideView::Shown;
        QTest::newRow("cash management") << true << false << false << S::CashManagement;
        QTest::newRow("cash management over alternates only") << true << true << false << S::CashManagement;
        QTest::newRow("alternates only") << false << true << false << S::AlternatesOnly;
        QTest::newRow("stock and alternates") << false << false << false << S::StockAndAlternates;
        QTest::newRow("compact tab, cash management") << true << false << true << S::CashManagement;
        QTest::newRow("compact tab, alternates only") << false << true << true << S::AlternatesOnly;
        QTest::newRow("compact tab, stock and alternates") << false << false << true << S::StockAndAlternates;
    }
    void theTabsFlagsChooseTheView()
    {
        QFETCH(bool, cashManagement);
        QFETCH(bool, alternatesOnly);
        QFETCH(bool, compactTab);
        QFETCH(SalesSideView::Shown, shown);
        // Held by its base type, so the code below sets the flags and builds the panel the same
        // way for either kind of tab.
        std::shared_ptr<SalesTabBase> tab = m_tab;
        std::shared_ptr<SalesGridData> r = row(0);
        if (compactTab) {
            auto compact = std::make_shared<SmallSalesModel>();
            // Relies on a new compact tab already having a first row. This tab is not put into the
            // session; the panel has to work from the row and tab it is handed.
            fill(*compact->itemsList.first(), kOtherParacetamol, "Parsanvo 650 10 Tablets");
            r = compact->itemsList.first();
            tab = compact;
        }
        // Both flags are set before make(), because the panel picks its layout from them as it is
        // built and shown() is read straight afterwards.
        tab->showCashMngmt = cashManagement;
        tab->showAlternateOnly = alternatesOnly;
        auto view = make(r, tab);
        QCOMPARE(view->shown(), shown);
        const QSizeF window = Responsive::windowSize(view.get());
        // The panel may take 95 % of the window height, cut to a whole number: a window of 1000
        // gives 950.
        QCOMPARE(view->maximumHeight(), int(window.height() * 0.95));
        switch (shown) {
        case SalesSideView::Shown::CashManagement:
            QVERIFY(view->cashManagementView() && view->cashManagementView()->isVisible());
            // The day's history beside this very tab.
            QCOMPARE(view->cashManagementView()->tab().base(), tab.get());
            QCOMPARE(view->cashManagementView()->tab().isSmallSales(), compactTab);
            // Views of the other layouts must be null and not merely hidden, as callers test these
            // pointers.
            QVERIFY(!view->inventoryView() && !view->alternateView());
            break;
        case SalesSideView::Shown::AlternatesOnly:
            QVERIFY(view->alternateView() && view->alternateView()->isVisible());
            // The minimise button belongs to this layout. In the combined one the stock panel's
            // close icon leads back, and the alternates have no button of their own.
            QVERIFY(view->alternateView()->minimiseButton());
            QVERIFY(!view->inventoryView() && !view->cashManagementView());
            QCOMPARE(view->alternateView()->maximumHeight(), int(window.height()));
            break;
        case SalesSideView::Shown::StockAndAlternates:
            QVERIFY(view->inventoryView() && view->inventoryView()->isVisible());
            QVERIFY(view->alternateView() && view->alternateView()->isVisible());
            QVERIFY(!view->alternateView()->minimiseButton());
            QCOMPARE(view->inventoryView()->minimumHeight(), 100);
            // The share of the window has a floor of 100. A window of 1000 gives 300 for the stock
            // and 630 for the alternates; one of 300 would give 90 for the stock, which is raised
            // to 100.
            QCOMPARE(view->inventoryView()->maximumHeight(), qMax(100, int(window.height() * 0.3)));
            QCOMPARE(view->alternateView()->maximumHeight(), qMax(100, int(window.height() * 0.63)));
            QCOMPARE(view->alternateView()->tiles().size(), 2);
            QVERIFY(!view->cashManagementView());
            break;
        }
    }

    // Opening the panel, or building it twice, must not cost a request in any of the three
    // layouts.
    void showingItRequestsNothing()
    {
        ScriptedServer server;
        // Set after init() has prepared its session, so a request made by the panel would be
        // recorded by this server.
        ApiConstants::setBaseUrl(server.baseUrl());
        for (const auto &[cash, alone] : {std::pair{true, false}, std::pair{false, true}, std::pair{false, false}}) {
            m_tab->showCashMngmt = cash;
            m_tab->showAlternateOnly = alone;
            auto view = make(row(0));
            view->buildView();
            QTest::qWait(20);
        }
        // Requests leave through the event loop. Checking at once could miss one that is queued
        // but not yet received.
        QTest::qWait(100);
        QVERIFY(server.requests().isEmpty());
    }

    void aNewOrClearedTabShowsCashManagement()
    {
        auto fresh = std::make_shared<SalesTabModel>();
        auto view = make(fresh->itemsList.first(), fresh);
        QCOMPARE(view->shown(), SalesSideView::Shown::CashManagement);
        // Turned off first, so that clearAllData() has a changed flag to bring back.
        m_tab->showCashMngmt = false;
        m_tab->clearAllData();
        // The row is read after the clearing, so this is the first row the cleared tab has, not
        // the one filled in init().
        auto cleared = make(row(0));
        QCOMPARE(cleared->shown(), SalesSideView::Shown::CashManagement);
    }

    // The index is clamped to the rows there are. With three rows, 7 becomes 2 and -1 becomes 0.
    void theRowAtTheSideViewIndex_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("row");
        QTest::newRow("the first") << 0 << 0;
        QTest::newRow("the last") << 2 << 2;
        QTest::newRow("beyond the last row: the last") << 7 << 2;
        QTest::newRow("below the first row: the first") << -1 << 0;
    }
    void theRowAtTheSideViewIndex()
    {
        QFETCH(int, index);
        // This local hides the helper row(), which is why the rows are reached through itemsList
        // below.
        QFETCH(int, row);
        // Two more rows join the one from init(), giving the indices 0 to 2 that the table counts
        // on.
        m_tab->itemsList.append(std::make_shared<SalesGridData>());
        m_tab->itemsList.append(std::make_shared<SalesGridData>());
        SalesModel::session().sideViewRowIndex = index;
        QCOMPARE(SalesSideView::rowForSideView(*m_tab), m_tab->itemsList.at(row));
        // Clamping has no valid result in an empty list, so callers must be ready for a null row.
        m_tab->itemsList.clear();
        QCOMPARE(SalesSideView::rowForSideView(*m_tab), nullptr);
    }

    // A rebuild with nothing new keeps the panels; any change of what they
    // show is on screen after the next rebuild.
    void aRebuildShowsWhatChanged_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("the alternates come") << QStringLiteral("alternates");
        QTest::newRow("a batch is added") << QStringLiteral("batch");
        QTest::newRow("another item in the row") << QStringLiteral("item");
        QTest::newRow("sell loose is ticked") << QStringLiteral("loose");
        QTest::newRow("the alternates alone") << QStringLiteral("alternatesOnly");
    }
    void aRebuildShowsWhatChanged()
    {
        QFETCH(QString, change);
        m_tab->showCashMngmt = false;
        auto r = row(0);
        auto view = make(r);
        // A QPointer turns null when the old view is destroyed. A plain pointer could equal the
        // new view's address if the memory were used again, and the rebuild would look as if it
        // had kept the old one.
        QPointer<AlternateView> before = view->alternateView();
        QVERIFY(before);
        // Nothing has changed since make(), so this rebuild must leave the same widget in place.
        view->buildView();
        QCOMPARE(view->alternateView(), before.data());

        // The branches write to the row or tab directly and tell nobody, so the panel can notice
        // the difference only in the next buildView().
        if (change == QLatin1String("alternates"))
            r->alternativeMedicines.append(alternate(QStringLiteral("SKU-000002"), "Parlumo 500 10 Tablets", "Paracetamol"));
        else if (change == QLatin1String("batch"))
            r->allBatches.append(batch("B3", 2));
        else if (change == QLatin1String("item"))
            fill(*r, kWithPicture, "Parsanvo 500 10 Tablets");
        else if (change == QLatin1String("loose"))
            r->selectedItem.sellLoose = true;
        else
            m_tab->showAlternateOnly = true;
        view->buildView();

        QVERIFY(view->alternateView());
        QVERIFY(view->alternateView() != before.data());
        // Three tiles after an alternate was added, two in the other cases, since a refilled row
        // gets two again.
        QCOMPARE(view->alternateView()->tiles().size(), int(r->alternativeMedicines.size()));
        QCOMPARE(view->alternateView()->titleText(), QStringLiteral("Alternatives of ") + r->selectedItem.medicineName);
        if (change == QLatin1String("alternatesOnly")) {
            QCOMPARE(view->shown(), SalesSideView::Shown::AlternatesOnly);
            // The alternates-only layout has no stock panel, so the lines below would use a null
            // pointer.
            return;
        }
        QCOMPARE(view->shown(), SalesSideView::Shown::StockAndAlternates);
        // The extra row is the table's heading in row 0. Two batches make 3 rows, and 4 once B3 is
        // added.
        QCOMPARE(view->inventoryView()->batchTable()->rowCount(), int(SalesSideView::stockLines(*r).size()) + 1);
        QCOMPARE(view->inventoryView()->sellLooseBox()->isChecked(), r->selectedItem.sellLoose);
    }

    // A line is left out only if it has the placeholder's batch number and exactly 100000 packs.
    // The same name with 1000000 packs stays, and so does another batch with 100000. A batch with
    // no stock at all is listed too.
    void theStockPanelGetsTheRowsBatches_data()
    {
        QTest::addColumn<QList<SalesInventoryItemData>>("batches");
        QTest::addColumn<QStringList>("shown"); // batch numbers, in order
        QTest::newRow("in their order, with and without stock")
            << QList<SalesInventoryItemData>{batch("B2", 0, 4), batch("B1", 5, 3), batch("B3", 0, 0)}
            << QStringList{"B2", "B1", "B3"};
        QTest::newRow("the placeholder at exactly 100000 packs is left out")
            << QList<SalesInventoryItemData>{batch("B1", 5), batch("Dummy001", 100000)} << QStringList{"B1"};
        QTest::newRow("the placeholder at 1000000 packs is listed")
            << QList<SalesInventoryItemData>{batch("Dummy001", 1000000, 10000000), batch("B1", 5)}
            << QStringList{"Dummy001", "B1"};
        QTest::newRow("another batch at 100000 packs is listed")
            << QList<SalesInventoryItemData>{batch("B100K", 100000)} << QStringList{"B100K"};
        QTest::newRow("no batches") << QList<SalesInventoryItemData>{} << QStringList{};
    }
    // Checks the filter twice: first on the list stockLines() returns, then on the table the panel
    // builds from the same row.
    void theStockPanelGetsTheRowsBatches()
    {
        QFETCH(QList<SalesInventoryItemData>, batches);
        QFETCH(QStringList, shown);
        row(0)->allBatches = batches;
        const QList<SideViewInventoryModel> lines = SalesSideView::stockLines(*row(0));
        QStringList numbers;
        for (const SideViewInventoryModel &l : lines)
            numbers << l.batchNo;
        QCOMPARE(numbers, shown);
        m_tab->showCashMngmt = false;
        auto view = make(row(0));
        QTableWidget *table = view->inventoryView()->batchTable();
        // Row 0 holds the headings, so batch i sits in row i + 1. For B2, B1, B3 the table has 4
        // rows and B1 is in row 2.
        QCOMPARE(table->rowCount(), shown.size() + 1);
        for (int i = 0; i < shown.size(); ++i) {
            // The separator is part of the comparison, so that B1 would not also match a cell
            // starting with B10.
            QVERIFY(table->item(i + 1, 0)->text().startsWith(shown.at(i) + QStringLiteral(" | ")));
            // The placeholder's margin is not shown.
            if (shown.at(i) == QLatin1String("Dummy001"))
                QCOMPARE(table->item(i + 1, 3)->text(), QStringLiteral("-"));
        }
    }

    // Available and sellable stock differ here, 7 packs against 1, and the line must carry the 7.
    void aStockLineIsTheBatchsFigures()
    {
        SalesInventoryItemData b = batch("B9", 7, 2, true);
        b.mrp = 50;
        b.effectivePurchaseRate = 40;
        b.sellableBulk = 1; // what the allocation may still take is not the stock shown
        row(0)->allBatches = {b};
        const QList<SideViewInventoryModel> lines = SalesSideView::stockLines(*row(0));
        // The list is wrapped in parentheses because the preprocessor would otherwise split it
        // into several macro arguments at the commas inside the braces.
        QCOMPARE(lines, (QList<SideViewInventoryModel>{{"B9", "May-27", 50, 40, 7, 2, true}}));
    }

    // The texts are the ones fill() wrote into the row's selected item. No picture name was set
    // there, hence the placeholder.
    void theHeaderIsTheRowsItem()
    {
        m_tab->showCashMngmt = false;
        auto view = make(row(0));
        InventoryView *stock = view->inventoryView();
        QCOMPARE(stock->nameLabel()->fullText(), QStringLiteral("Parsanvo 650 10 Tablets"));
        QCOMPARE(stock->marketerLabel()->fullText(), QStringLiteral("Sarvik Drugs"));
        QCOMPARE(stock->rackBoxLabel()->text(), QStringLiteral("Rack No: R2, Box No: B33"));
        QVERIFY(!stock->sellLooseBox()->isChecked());
        QVERIFY(stock->pictureBox()->showsPlaceholder());
    }

    void sellLooseChangesOnlyTheRowsItem()
    {
        m_tab->showCashMngmt = false;
        auto view = make(row(0));
        // A copy taken before the click. Comparing whole items later catches a change in a field
        // this test does not name.
        const SalesItemSearchModel before = row(0)->selectedItem;
        const QString itemName = row(0)->itemName;
        view->inventoryView()->sellLooseBox()->click();
        QVERIFY(row(0)->selectedItem.sellLoose);
        SalesItemSearchModel expected = before;
        expected.sellLoose = true;
        QCOMPARE(row(0)->selectedItem, expected);
        QCOMPARE(row(0)->itemName, itemName);
        // One click asks the screen for one rebuild. The panel has redrawn itself by then, as the
        // next checks show, without waiting for the screen.
        QCOMPARE(m_changed, 1);
        // Redrawn from the row: the box shows the new choice.
        QCOMPARE(view->shown(), SalesSideView::Shown::StockAndAlternates);
        QVERIFY(view->inventoryView()->sellLooseBox()->isChecked());
        QVERIFY(!m_tab->showCashMngmt);
    }

    void backToCashManagement_data()
    {
        QTest::addColumn<bool>("alternatesOnly");
        QTest::newRow("the stock panel's close icon") << false;
        QTest::newRow("the alternates' minimise button") << true;
    }
    // Each layout has its own way back, so the flag that picks the layout also picks the button to
    // press.
    void backToCashManagement()
    {
        QFETCH(bool, alternatesOnly);
        m_tab->showCashMngmt = false;
        m_tab->showAlternateOnly = alternatesOnly;
        auto view = make(row(0));
        QToolButton *button =
            alternatesOnly ? view->alternateView()->minimiseButton() : view->inventoryView()->closeButton();
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(view->shown(), SalesSideView::Shown::CashManagement);
        // The button changes the tab's flag and not just the panel, so a panel built later for
        // this tab starts with cash management as well.
        QVERIFY(m_tab->showCashMngmt);
        // The alternates-only choice stays for the next time the item is shown.
        QCOMPARE(m_tab->showAlternateOnly, alternatesOnly);
        QVERIFY(view->cashManagementView() && view->cashManagementView()->isVisible());
    }

    void theSharedControllerRebuildsIt()
    {
        auto view = make(row(0));
        // No flag has been touched yet; a newly opened tab begins with cash management.
        QCOMPARE(view->shown(), SalesSideView::Shown::CashManagement);
        // The compact grid's alternates button changes the flags, then notifies.
        m_tab->showCashMngmt = false;
        m_tab->showAlternateOnly = false;
        // Setting the flags alone does not redraw an open panel. It listens to this shared
        // controller, and the flags must be set before the notice because the rebuild reads them.
        SharedStates::get<SalesSideViewController>()->notifyListeners();
        QCOMPARE(view->shown(), SalesSideView::Shown::StockAndAlternates);
    }

    void theScreensRebuildHandsOverAnotherRow()
    {
        m_tab->showCashMngmt = false;
        auto second = std::make_shared<SalesGridData>();
        fill(*second, kWithPicture, "Parsanvo 500 10 Tablets");
        // With no alternates the panel must show its label for the empty case instead of tiles.
        second->alternativeMedicines = {};
        m_tab->itemsList.append(second);
        auto view = make(row(0));
        QCOMPARE(view->alternateView()->tiles().size(), 2);
        // setRow() is enough: no buildView() follows, yet header and alternates belong to the
        // second row.
        view->setRow(second);
        QCOMPARE(view->inventoryView()->nameLabel()->fullText(), QStringLiteral("Parsanvo 500 10 Tablets"));
        QVERIFY(view->alternateView()->emptyLabel());
    }

    void replacingWithAnAlternate_data()
    {
        QTest::addColumn<bool>("alternatesOnly");
        QTest::addColumn<bool>("returnRow");
        QTest::newRow("from the stock and alternates") << false << false;
        QTest::newRow("from the alternates alone") << true << false;
        QTest::newRow("a return row becomes a sale row") << false << true;
    }
    // Runs a full replacement through the button against the backend, then checks the row, the
    // tab, the panel and the keyboard focus in turn.
    void replacingWithAnAlternate()
    {
        QFETCH(bool, alternatesOnly);
        QFETCH(bool, returnRow);
        m_tab->showCashMngmt = false;
        m_tab->showAlternateOnly = alternatesOnly;
        auto r = row(0);
        // Both return flags are set together; choosing an alternate must clear both.
        r->isReturnRow = returnRow;
        r->isManualReturn = returnRow;
        r->quantityBulk = QStringLiteral("3");
        auto *batchCell = new QLineEdit(m_page);
        m_page->layout()->addWidget(batchCell);
        // Stands for the batch cell of the billing grid. The row reaches that cell through this
        // focus handle, not through the panel.
        r->batchSearchTextFocus.bind(batchCell);
        auto view = make(r);
        // A widget has focus only inside an active window. The panel takes the focus first, so
        // that finding it in the batch cell later can only come from the replacement.
        m_fixture->window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_fixture->window()));
        view->setFocus();

        QTest::mouseClick(view->alternateView()->tiles().at(0)->replaceButton(), Qt::LeftButton);
        // The spinner is on while the alternate loads.
        QVERIFY(m_tab->isLoading);
        // The click returns as soon as the coroutine waits for its first answer. The rebuild
        // callback marks the end of the work.
        QVERIFY(waitForReplacement(0));

        QCOMPARE(r->skuID, kWithPicture);
        QCOMPARE(r->selectedItem.skuID, kWithPicture);
        QCOMPARE(r->selectedItem.medicineName, QStringLiteral("Parsanvo 500 10 Tablets"));
        QVERIFY(!r->isReturnRow);
        QVERIFY(!r->isManualReturn);
        QVERIFY(!r->allBatches.isEmpty());
        QVERIFY(!r->sellableBatches.isEmpty());
        // The row is put on the first sellable batch without a further choice by the clerk.
        QCOMPARE(r->batchNo, r->sellableBatches.first().batchNo);
        // The alternate's picture and its own alternates.
        QVERIFY(!r->selectedItem.skuImage.isEmpty());
        QVERIFY(!SkuImageCache::image(r->selectedItem.skuImage).isNull());
        QVERIFY(!r->alternativeMedicines.isEmpty());
        QStringList alternateSkus;
        for (const AlternativeMedicineData &a : r->alternativeMedicines)
            alternateSkus << a.skuID;
        // An item must not be offered as its own alternate, while the SKU just replaced is offered
        // again.
        QVERIFY(!alternateSkus.contains(kWithPicture));
        QVERIFY(alternateSkus.contains(kOtherParacetamol));

        QVERIFY(!m_tab->isLoading);
        QVERIFY(!m_tab->showCashMngmt);
        // Cleared even if the panel started with the alternates alone, so the new item's stock
        // comes into view.
        QVERIFY(!m_tab->showAlternateOnly);
        QCOMPARE(m_changed, 1);
        QCOMPARE(view->shown(), SalesSideView::Shown::StockAndAlternates);
        QVERIFY(!view->inventoryView()->pictureBox()->showsPlaceholder());
        QCOMPARE(view->inventoryView()->batchTable()->rowCount(), int(SalesSideView::stockLines(*r).size()) + 1);
        QCOMPARE(FlashBar::current(m_fixture->window()), nullptr);
        // From the combined view the batch cell of the row is next to fill.
        if (alternatesOnly) {
            // That something does not happen cannot be polled for, so a late focus change is given
            // 50 ms to show up.
            QTest::qWait(50);
            QVERIFY(!batchCell->hasFocus());
        } else {
            // The focus may arrive after the rebuild callback, therefore this check is repeated
            // until it holds or times out.
            QTRY_VERIFY(batchCell->hasFocus());
        }
    }

    void replacingWithAnAlternateWithoutStock_data()
    {
        QTest::addColumn<bool>("negativeInventory");
        QTest::addColumn<QString>("warning");
        QTest::newRow("negative inventory allowed")
            << true << "No sellable inventory found, still you can proceed with negative inventory.";
        QTest::newRow("negative inventory not allowed") << false << "No Sellable Inventory";
    }
    // The setting changes the wording of the warning and nothing else: either way the row takes
    // the alternate and the stock panel opens.
    void replacingWithAnAlternateWithoutStock()
    {
        QFETCH(bool, negativeInventory);
        QFETCH(QString, warning);
        StoreSettings::allowNegativeInventory = negativeInventory;
        m_tab->showCashMngmt = false;
        m_tab->showAlternateOnly = true;
        auto r = row(0);
        auto view = make(r);
        // Index 1 is the alternate without stock. The coroutine is called directly, so its end can
        // be awaited without watching the callback.
        waitForTask(view->replaceItemWithAlternate(1));
        QCOMPARE(m_changed, 1);
        FlashBar *bar = FlashBar::current(m_fixture->window());
        QVERIFY(bar);
        QCOMPARE(bar->text(), warning);
        // The row keeps the alternate; its stock panel is shown.
        QCOMPARE(r->skuID, kWithoutStock);
        QCOMPARE(view->shown(), SalesSideView::Shown::StockAndAlternates);
        // Nothing can be sold, yet the row keeps its new SKU. Code that follows a replacement
        // cannot assume a first sellable batch.
        QVERIFY(r->sellableBatches.isEmpty());
        // Without a picture of its own the placeholder is drawn.
        QVERIFY(r->selectedItem.skuImage.isEmpty());
        QVERIFY(view->inventoryView()->pictureBox()->showsPlaceholder());
        // Its own alternates: the other Cetirizine SKUs.
        for (const AlternativeMedicineData &a : r->alternativeMedicines)
            QVERIFY(a.skuID != kWithoutStock);
        QVERIFY(!m_tab->isLoading);
    }

    void theAlternatesStockCannotBeLoaded()
    {
        // Changed after the panel's data is in place, so the stock request made by the replacement
        // is the one that fails.
        ApiConstants::setBaseUrl(unreachableBaseUrl());
        StoreSettings::allowNegativeInventory = false;
        m_tab->showCashMngmt = false;
        m_tab->showAlternateOnly = true;
        auto r = row(0);
        auto view = make(r);
        waitForTask(view->replaceItemWithAlternate(0));
        FlashBar *bar = FlashBar::current(m_fixture->window());
        QVERIFY(bar);
        // A failed load gives the clerk the same message as an item without stock. The cause is
        // found in the log alone.
        QCOMPARE(bar->text(), QStringLiteral("No Sellable Inventory"));
        // The old item is gone; nothing half-loaded is left in the row.
        QVERIFY(r->allBatches.isEmpty());
        QVERIFY(r->multipleBatches.isEmpty());
        QVERIFY(r->selectedItem.skuImage.isEmpty());
        QVERIFY(!m_tab->isLoading);
        QCOMPARE(m_changed, 1);
        QCOMPARE(view->shown(), SalesSideView::Shown::StockAndAlternates);
        QVERIFY(logContains(QStringLiteral("SALES      |  error found on loading the alternates")));
        // No picture is asked for a row left without item.
        QVERIFY(!logContains(QStringLiteral("fetchResourceFromGcp/?orderID&")));
    }

    void anAlternateThatIsNoLongerThereIsIgnored()
    {
        m_tab->showCashMngmt = false;
        auto r = row(0);
        auto view = make(r);
        // The row has the alternates 0 and 1, so 2 is just past the end and -1 just before the
        // start. Both calls must end quietly, without spinner or callback.
        waitForTask(view->replaceItemWithAlternate(2));
        waitForTask(view->replaceItemWithAlternate(-1));
        QCOMPARE(r->skuID, kOtherParacetamol);
        QCOMPARE(r->alternativeMedicines.size(), 2);
        QVERIFY(!m_tab->isLoading);
        QCOMPARE(m_changed, 0);
    }

    void theViewClosedDuringTheReplacement()
    {
        m_tab->showCashMngmt = false;
        m_tab->showAlternateOnly = true;
        auto r = row(0);
        auto view = make(r);
        // The task is kept, so the test can act while the coroutine is suspended on its request.
        QCoro::Task<void> replacing = view->replaceItemWithAlternate(0);
        QVERIFY(m_tab->isLoading);
        // Destroys the panel under the suspended coroutine. From here on it may touch the row and
        // the tab, which are held by shared pointers, but not the panel.
        view.reset();
        waitForTask(std::move(replacing));
        // The row got the alternate's stock and the tab's view flags stay;
        // its spinner ends with the request all the same.
        QCOMPARE(r->skuID, kWithPicture);
        // With the panel open, a replacement clears this flag. Here no panel is left to switch, so
        // the tab keeps its choice.
        QVERIFY(m_tab->showAlternateOnly);
        QVERIFY(!m_tab->isLoading);
        // The callback belongs to the closed screen and must not be called for it.
        QCOMPARE(m_changed, 0);
    }

    // The picture fetched after an item is chosen belongs to the row that
    // asked for it, whichever row is current when it arrives.
    void thePictureGoesToTheRowThatAsked()
    {
        m_tab->showCashMngmt = false;
        m_tab->showAlternateOnly = true;
        auto asking = row(0);
        auto other = std::make_shared<SalesGridData>();
        fill(*other, kOtherParacetamol, "Parsanvo 650 10 Tablets");
        m_tab->itemsList.append(other);
        auto view = make(asking);
        QCoro::Task<void> replacing = view->replaceItemWithAlternate(0);
        // The clerk moves on to the other row while the alternate loads.
        SalesModel::session().sideViewRowIndex = 1;
        // Index and panel move on together before the answer arrives. Storing the result by
        // current row would now hit the wrong one.
        view->setRow(other);
        waitForTask(std::move(replacing));
        QCOMPARE(asking->skuID, kWithPicture);
        QVERIFY(!asking->selectedItem.skuImage.isEmpty());
        // Neither the item nor the picture of the newly shown row may be touched by the late
        // answer.
        QVERIFY(other->selectedItem.skuImage.isEmpty());
        QCOMPARE(other->skuID, kOtherParacetamol);
    }

    // Being current is not what counts. A picture is stored if the asking row is still in an open
    // tab and still holds the item it was asked for.
    void aPictureAnswer_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<bool>("stored");
        QTest::newRow("another row became current") << "current" << true;
        QTest::newRow("nothing") << "" << true;
        QTest::newRow("the row got another item") << "repicked" << false;
        QTest::newRow("the row was removed") << "removed" << false;
        QTest::newRow("the tab was closed") << "closed" << false;
    }
    void aPictureAnswer()
    {
        QFETCH(QString, meanwhile);
        QFETCH(bool, stored);
        auto asking = row(0);
        fill(*asking, kWithPicture, "Parsanvo 500 10 Tablets");
        auto other = std::make_shared<SalesGridData>();
        m_tab->itemsList.append(other);
        // Runs up to its first wait and returns. The branches below then change the situation
        // before the picture arrives.
        QCoro::Task<bool> loading = CommonSalesController::loadSkuImageOfRow(asking, m_page);
        if (meanwhile == QLatin1String("current")) {
            SalesModel::session().sideViewRowIndex = 1;
        } else if (meanwhile == QLatin1String("repicked")) {
            // Imitates a second pick in the same row: the pick counter moves on and the SKU
            // changes.
            RowPickCounter::next(asking);
            asking->selectedItem.skuID = kOtherParacetamol;
        } else if (meanwhile == QLatin1String("removed")) {
            // The local pointer keeps the removed row alive, so the checks below can still see
            // whether anything was written to it.
            m_tab->itemsList.removeFirst();
        } else if (meanwhile == QLatin1String("closed")) {
            // Both holders of the tab are let go, the session list and the test's own pointer, so
            // the tab can end while its row lives on.
            SalesModel::session().tabs().clear();
            m_tab.reset();
        }
        // The result tells whether the picture was stored. The row itself is checked next, so
        // result and effect cannot drift apart.
        QCOMPARE(waitForTask(std::move(loading)), stored);
        QCOMPARE(!asking->selectedItem.skuImage.isEmpty(), stored);
        QVERIFY(other->selectedItem.skuImage.isEmpty());
        if (stored)
            QVERIFY(!SkuImageCache::image(asking->selectedItem.skuImage).isNull());
    }
};

// Supplies main() with an application object. The moc output is included after it because a
// Q_OBJECT class declared in a .cpp file has no header for moc to work from.
QTEST_MAIN(TestSalesSideView)
#include "test_sales_side_view.moc"
