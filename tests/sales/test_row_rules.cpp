// Editing rules of bill rows: read-only cells by tab state, row colours,
// the loss alert, repeated items, deleting rows, GST and discounts.
#include "sales/controllers/common_sales_controller.h"
#include "sales/controllers/common_sales_provider.h"
#include "sales/controllers/main_sales_controllers.h"
#include "sales/controllers/sales_read_only_helper.h"
#include "sales/model/sales_model.h"
#include "sales/model/sales_tab_model.h"
#include "support/app_fixture.h"
#include "support/sales_tabs.h"

#include <QSignalSpy>
#include <QtTest>
#include <memory>

namespace {

// Tab and row states of the read-only table.
struct State {
    // All flags start false, so State{} is a new bill with an ordinary row whose item is not sold
    // loose. The data rows name only the flags they turn on, and designated initialisers must keep
    // the order declared here.
    bool view = false;
    bool past = false;
    bool fromPast = false;
    bool ret = false;
    bool manual = false;
    bool multi = false;
    bool loose = false;
};

// The read-only answer of each item-row cell, in the order of cellNames.
const QStringList cellNames{"item", "batch", "expiry", "packs", "loose", "mrp", "disc", "rate", "gst",
                            "batch row loose"};

// Turns the helper's answers for one row into a single text, so a failed compare shows by name
// which cells differ. An empty text means that no cell is locked.
QString readOnlyCells(const SalesTabModel &tab, const SalesGridData &row)
{
    // The position ties an answer to its name in cellNames, so both lists must change together.
    // Some cells share a check: expiry with mrp, disc with rate, packs with gst.
    const QList<bool> cells{SalesReadOnlyHelper::isViewOrPastSalesItemReadOnly(tab, row),
                            SalesReadOnlyHelper::isViewOrPastSalesItemOrMultiBatchReadOnly(tab, row),
                            SalesReadOnlyHelper::isViewOrNotManualReturnReadOnly(tab, row),
                            SalesReadOnlyHelper::isReadOnlyForParentRowQuantity(tab, row),
                            SalesReadOnlyHelper::isLooseQuantityReadOnly(tab, row),
                            SalesReadOnlyHelper::isViewOrNotManualReturnReadOnly(tab, row),
                            SalesReadOnlyHelper::isReadOnlyForParentRow(tab, row),
                            SalesReadOnlyHelper::isReadOnlyForParentRow(tab, row),
                            SalesReadOnlyHelper::isReadOnlyForParentRowQuantity(tab, row),
                            SalesReadOnlyHelper::isMultiBatchLooseQuantityReadOnly(tab, row)};
    QStringList ro;
    // The loop runs over cells and indexes cellNames, so an answer added without a name would read
    // past the end of the names.
    for (int i = 0; i < cells.size(); ++i)
        if (cells.at(i))
            ro.append(cellNames.at(i));
    return ro.join(QLatin1Char(' '));
}

// Builds a row with the SKU set both on the row and on its selected item. Quantities, prices and
// batches stay at their defaults; a caller that needs them adds them.
std::shared_ptr<SalesGridData> rowOf(const QString &skuID, QStringList type = {})
{
    auto row = std::make_shared<SalesGridData>();
    row->skuID = skuID;
    row->selectedItem.skuID = skuID;
    row->selectedItem.type = std::move(type);
    return row;
}

// One pack at MRP 100 with both customer discounts on its inventory, so a test can see which of
// the two is picked. The batch's own discount and GST are left unset, and what appears there later
// was written by the code under test.
std::shared_ptr<SalesMultipleBatchGridData> batchRow(double regularBulkDiscount, double premiumBulkDiscount)
{
    auto b = std::make_shared<SalesMultipleBatchGridData>();
    b->batchNo = "B1";
    b->quantityBulk = "1";
    b->mrp = "100";
    b->batchInventory.inventoryID = "INV-1";
    b->batchInventory.mrp = 100.0;
    b->batchInventory.regularBulkDiscount = regularBulkDiscount;
    b->batchInventory.premiumBulkDiscount = premiumBulkDiscount;
    return b;
}

} // namespace

// Lets State be used as a QTest data column. The macro has to stand outside any namespace, hence
// its place after the anonymous one and before the class.
Q_DECLARE_METATYPE(State)

class TestRowRules : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_fixture;
    // The tab that the slots work on. It is opened again for each data row, so flags set by one
    // case do not reach the next.
    std::shared_ptr<SalesTabModel> m_tab;

private Q_SLOTS:
    // QTest runs this before each test function and again for each of its data rows.
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        m_tab = openOneBillTab();
    }
    void cleanup()
    {
        // Undoes init() in reverse: the tab goes first and the fixture last. The session model is
        // reached through a static accessor, so it is reset here or its tabs would carry over into
        // the next test.
        m_tab.reset();
        SalesModel::session().resetSalesViewModel();
        m_fixture.reset();
    }

    // The expected text lists the locked cells in the order of cellNames. Most cases set loose,
    // because otherwise the two loose cells are locked for that reason alone and hide the effect
    // of the other flags.
    void cellsReadOnlyByState_data()
    {
        QTest::addColumn<State>("state");
        QTest::addColumn<QString>("readOnly");
        QTest::newRow("new bill, loose item") << State{.loose = true} << "";
        // Reads as two cells, "loose" and "batch row loose"; the second name contains spaces
        // itself.
        QTest::newRow("new bill, item not sold loose") << State{} << "loose batch row loose";
        QTest::newRow("view mode, loose item") << State{.view = true, .loose = true}
                                               << "item batch expiry packs loose mrp disc rate gst batch row loose";
        QTest::newRow("view mode of a past sale keeps loose editable")
            << State{.view = true, .past = true, .fromPast = true, .loose = true}
            << "item batch expiry packs mrp disc rate gst batch row loose";
        // Compare with the next case: the tab is the same, and only fromPast decides whether item
        // and batch are locked.
        QTest::newRow("past sale row being edited") << State{.past = true, .fromPast = true, .loose = true}
                                                    << "item batch";
        QTest::newRow("row added to a past sale") << State{.past = true, .loose = true} << "";
        // The parent row of several batches keeps packs, loose and gst open, while the batch,
        // expiry and price cells are locked.
        QTest::newRow("multi-batch row") << State{.multi = true, .loose = true} << "batch expiry mrp disc rate";
        // The manual flag makes the difference for returns: without it six cells are locked here,
        // with it none are in the next case.
        QTest::newRow("return taken from a past bill") << State{.ret = true, .loose = true}
                                                       << "expiry packs mrp disc rate gst";
        QTest::newRow("manual return outside a past sale") << State{.ret = true, .manual = true, .loose = true} << "";
        QTest::newRow("manual return in a past sale") << State{.past = true, .ret = true, .manual = true, .loose = true}
                                                      << "packs disc rate gst";
    }
    void cellsReadOnlyByState()
    {
        QFETCH(State, state);
        QFETCH(QString, readOnly);
        m_tab->isViewMode = state.view;
        m_tab->isPastSales = state.past;
        // A default row is enough, since the answers depend on flags only. Four of them sit on the
        // row, and sellLoose sits on its selected item.
        SalesGridData row;
        row.isFromPastSale = state.fromPast;
        row.isReturnRow = state.ret;
        row.isManualReturn = state.manual;
        row.hasMultipleBatches = state.multi;
        row.selectedItem.sellLoose = state.loose;
        QCOMPARE(readOnlyCells(*m_tab, row), readOnly);
    }

    // The doctor field depends on the customer: with an empty user ID it is locked even on a new
    // bill, where the customer search stays open. View mode and past sales lock both.
    void partyFieldsReadOnlyByState_data()
    {
        QTest::addColumn<bool>("view");
        QTest::addColumn<bool>("past");
        QTest::addColumn<QString>("customer");
        QTest::addColumn<bool>("customerReadOnly");
        QTest::addColumn<bool>("doctorReadOnly");
        QTest::newRow("new bill with a customer") << false << false << "USR-1" << false << false;
        QTest::newRow("new bill without a customer") << false << false << "" << false << true;
        QTest::newRow("view mode") << true << false << "USR-1" << true << true;
        QTest::newRow("past sale") << false << true << "USR-1" << true << true;
    }
    void partyFieldsReadOnlyByState()
    {
        QFETCH(bool, view);
        QFETCH(bool, past);
        QFETCH(QString, customer);
        QFETCH(bool, customerReadOnly);
        QFETCH(bool, doctorReadOnly);
        m_tab->isViewMode = view;
        m_tab->isPastSales = past;
        m_tab->selectedCustomer.userID = customer;
        QCOMPARE(SalesReadOnlyHelper::isCustomerSearchReadOnly(*m_tab), customerReadOnly);
        QCOMPARE(SalesReadOnlyHelper::isDoctorFieldReadOnly(*m_tab), doctorReadOnly);
    }

    // Background and text colour are decided separately. For the background a return comes before
    // a duplicate, and a duplicate before a narcotic item; a schedule H label alone changes just
    // the text.
    void rowColours_data()
    {
        QTest::addColumn<QStringList>("type");
        QTest::addColumn<bool>("ret");
        QTest::addColumn<bool>("duplicate");
        QTest::addColumn<quint32>("background");
        QTest::addColumn<quint32>("text");
        QTest::newRow("plain") << QStringList{"OTC"} << false << false << 0x00000000u << 0xFF000000u;
        QTest::newRow("return beats duplicate") << QStringList{} << true << true << 0xFFFBCBB3u << 0xFF000000u;
        QTest::newRow("duplicate beats narcotic") << QStringList{"Narcotic"} << false << true << 0xFF34A0A4u << 0xFF000000u;
        QTest::newRow("H1 and narcotic: blue on pink") << QStringList{"Schedule H1", "Narcotic"} << false << false
                                                       << 0xFFF6BCCAu << 0xFF28589Cu;
        QTest::newRow("schedule H") << QStringList{"Schedule H"} << false << false << 0x00000000u << 0xFF28589Cu;
        // Both labels contain a known label as a part, so a substring search would colour this row
        // wrongly.
        QTest::newRow("only whole labels count") << QStringList{"Schedule HX", "Non Narcotic"} << false << false
                                                 << 0x00000000u << 0xFF000000u;
    }
    void rowColours()
    {
        QFETCH(QStringList, type);
        QFETCH(bool, ret);
        QFETCH(bool, duplicate);
        QFETCH(quint32, background);
        QFETCH(quint32, text);
        SalesGridData row;
        row.selectedItem.type = type;
        row.isReturnRow = ret;
        row.isDuplicateSku = duplicate;
        QCOMPARE(CommonSalesController::getSalesGridRowColor(row), background);
        QCOMPARE(CommonSalesController::getSalesGridTextColor(row), text);
    }

    // The selling price is the MRP less the discount, and only a price strictly below cost is a
    // loss: 100 less 20% is 80, which is no loss at cost 80 but is one at 80.01.
    void lossAlert_data()
    {
        QTest::addColumn<QString>("discount");
        QTest::addColumn<QString>("mrp");
        QTest::addColumn<double>("cost");
        QTest::addColumn<bool>("loss");
        QTest::newRow("20% of 100, cost 80: equal is no loss") << "20" << "100" << 80.0 << false;
        QTest::newRow("20% of 100, cost 80.01") << "20" << "100" << 80.01 << true;
        // With the discount counted as 0 the price stays 100, above the cost of 99.
        QTest::newRow("discount no number counts 0") << "abc" << "100" << 99.0 << false;
        QTest::newRow("empty MRP sells at 0") << "0" << "" << 0.5 << true;
    }
    void lossAlert()
    {
        QFETCH(QString, discount);
        QFETCH(QString, mrp);
        QFETCH(double, cost);
        QFETCH(bool, loss);
        QCOMPARE(CommonSalesController::giveLossAlert(discount, mrp, cost), loss);
    }

    // One call does two things: it refreshes the duplicate marks of all rows and returns the row
    // numbers that hold the given SKU, if it is repeated.
    void repeatedItemsAreMarked()
    {
        QList<std::shared_ptr<SalesGridData>> rows{rowOf("A"), rowOf("B"), rowOf("A"), std::make_shared<SalesGridData>(),
                                                   std::make_shared<SalesGridData>()};
        // Row numbers count from 1, so list positions 0 and 2 come back as 1 and 3. The extra
        // parentheses keep the comma in the braces from splitting the macro's arguments.
        QCOMPARE(CommonSalesController::evaluateDuplicateSkus(rows, "A"), (QList<int>{1, 3}));
        QList<bool> marks;
        for (const auto &row : rows)
            marks.append(row->isDuplicateSku);
        // Empty rows are never duplicates of each other.
        QCOMPARE(marks, (QList<bool>{true, false, true, false, false}));
        QCOMPARE(CommonSalesController::getSalesGridRowColor(*rows.at(0)), 0xFF34A0A4u);
        // B occurs once, so there is nothing to report. Without a SKU the list is empty too, but
        // the marks are still refreshed, which the last step relies on.
        QVERIFY(CommonSalesController::evaluateDuplicateSkus(rows, "B").isEmpty());
        QVERIFY(CommonSalesController::evaluateDuplicateSkus(rows).isEmpty());
        // Once the repeat is gone the mark goes too.
        rows[2]->skuID = "C";
        // Only the row's own skuID was changed, not the one in its selected item, so the marks
        // must follow the row's.
        CommonSalesController::evaluateDuplicateSkus(rows);
        QVERIFY(!rows.at(0)->isDuplicateSku);
    }

    void deletingARow()
    {
        // The second A is the row to be deleted, and the marks are set beforehand so that their
        // removal can be seen.
        m_tab->itemsList = {rowOf("A"), rowOf("B"), rowOf("A"), std::make_shared<SalesGridData>()};
        CommonSalesController::evaluateDuplicateSkus(m_tab->itemsList);
        // Both flags start opposite to what a deletion leaves behind, so a call that does nothing
        // can be told from one that works.
        m_tab->showCashMngmt = false;
        m_tab->showAlternateOnly = true;
        // Beyond the last row: nothing changes.
        MainSalesControllers::deleteRow(*m_tab, 5);
        // Row numbers count from 1 here as well, so 0 is outside the list just like 5.
        MainSalesControllers::deleteRow(*m_tab, 0);
        QCOMPARE(m_tab->itemsList.size(), 4);
        QVERIFY(!m_tab->showCashMngmt);
        // Row 3 is the second A at position 2. What remains is A, B and the empty row, and the
        // first A loses its mark without a separate evaluateDuplicateSkus() call.
        MainSalesControllers::deleteRow(*m_tab, 3);
        QCOMPARE(m_tab->itemsList.size(), 3);
        QCOMPARE(m_tab->itemsList.at(1)->skuID, QStringLiteral("B"));
        QVERIFY(!m_tab->itemsList.at(0)->isDuplicateSku);
        QVERIFY(m_tab->showCashMngmt);
        QVERIFY(!m_tab->showAlternateOnly);
    }

    // batchRow() sets no GST, so the 18 found in both batches can only come from the parent row.
    void gstGoesIntoEveryBatchRow()
    {
        SalesGridData row;
        row.gst = "18";
        row.multipleBatches = {batchRow(0, 0), batchRow(0, 0)};
        CommonSalesController::onChangingGST(row);
        QCOMPARE(row.multipleBatches.at(0)->gst, QStringLiteral("18"));
        QCOMPARE(row.multipleBatches.at(1)->gst, QStringLiteral("18"));
    }

    // The batch offers 5 to regular and 12 to premium customers; the chosen one is written as text
    // with two decimals.
    void theCustomersDiscountsAreAppliedAgain_data()
    {
        QTest::addColumn<bool>("premium");
        QTest::addColumn<QString>("discount");
        QTest::newRow("regular customer") << false << "5.00";
        QTest::newRow("premium customer") << true << "12.00";
    }
    void theCustomersDiscountsAreAppliedAgain()
    {
        QFETCH(bool, premium);
        QFETCH(QString, discount);
        auto row = rowOf("A");
        row->pack = "10 Tablets";
        row->multipleBatches = {batchRow(5, 12)};
        m_tab->itemsList = {row};
        m_tab->selectedCustomer.isPremium = premium;
        // A payment is entered first, otherwise its clearing could not be seen.
        m_tab->cashAmountController = "50";
        CommonSalesController::changeDiscounts(*m_tab);
        QCOMPARE(row->multipleBatches.first()->discount, discount);
        // The bill is recomputed, which clears the entered payments.
        QVERIFY(m_tab->cashAmountController.isEmpty() || m_tab->cashAmountController == "0");
        // One pack at MRP 100 leaves an amount above zero after either discount, so a total of 0
        // would mean the row was not counted.
        QVERIFY(m_tab->totalAmount.toDouble() > 0);
    }

    // The provider passes work on and signals its listeners when a row or tab was changed. Calls
    // that only compute an answer must stay silent, so the running count is checked after each
    // group.
    void theProviderTellsItsListenersAfterRowChanges()
    {
        CommonSalesProvider provider;
        QSignalSpy changed(&provider, &ChangeNotifier::changed);
        SalesGridData row;
        row.gst = "5";
        row.multipleBatches = {batchRow(0, 0)};
        // 100 less 20% is 80, below the cost of 90.
        QCOMPARE(provider.giveLossAlert("20", "100", 90.0), true);
        QCOMPARE(provider.convertToInt("12"), 12);
        QCOMPARE(changed.count(), 0);
        provider.onChangingGST(row);
        QCOMPARE(changed.count(), 1);
        provider.assignItemsToMultiBatchRow(row);
        QCOMPARE(changed.count(), 2);
        // Although this call sets marks on the rows, it sends no signal and the count stays at 2.
        QCOMPARE(provider.evaluateDuplicateSkus({rowOf("A"), rowOf("A")}, "A"), (QList<int>{1, 2}));
        QCOMPARE(changed.count(), 2);
        m_tab->itemsList = {std::make_shared<SalesGridData>()};
        provider.completeCalculationController(*m_tab);
        // Two signals come from this one call, taking the count from 2 to 4.
        QCOMPARE(changed.count(), 4); // before the work and after it
    }
};

// The class with Q_OBJECT is defined in this .cpp, so the moc output has to be included after it.
QTEST_MAIN(TestRowRules)
#include "test_row_rules.moc"
