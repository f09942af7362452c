// Row and bill arithmetic of a bill tab: rates, amounts, buckets, totals.
#include "core/session/store_settings.h"
#include "sales/controllers/common_sales_controller.h"
#include "sales/controllers/common_sales_provider.h"
#include "sales/controllers/main_sales_controllers.h"
#include "sales/model/sales_grid_data.h"
#include "sales/model/sales_model.h"
#include "support/app_fixture.h"
#include "sales/model/sales_multiple_batch_grid_data.h"
#include "sales/model/sales_tab_model.h"
#include "sales/model/small_sales_model.h"
#include "support/log_lines.h"

#include <QDate>
#include <QJsonObject>
#include <QtTest>
#include <memory>

namespace {

using BatchRow = std::shared_ptr<SalesMultipleBatchGridData>;
using Row = std::shared_ptr<SalesGridData>;

// The batch number and inventory ID are both derived from the MRP text, so MRP "100" gives "B-100"
// and "INV-100". Two batch rows built with the same MRP therefore carry the same identifiers. The
// tax rate is fixed at 12 here whatever the item row says. Whether the discount or a typed rate
// drives the row is left at the type's default, and tests that need a typed rate change it
// afterwards.
BatchRow batchRow(const QString &mrp, const QString &packs, const QString &loose, const QString &discount = {},
               bool auxStock = false)
{
    auto b = std::make_shared<SalesMultipleBatchGridData>();
    b->batchNo = QStringLiteral("B-") + mrp;
    b->mrp = mrp;
    b->quantityBulk = packs;
    b->quantityLoose = loose;
    b->discount = discount;
    b->gst = QStringLiteral("12");
    b->batchInventory.inventoryID = QStringLiteral("INV-") + mrp;
    b->batchInventory.isAuxSale = auxStock;
    return b;
}

// An item row with its batch rows; a single batch row takes discount, rate
// and pricing mode from the item row.
Row itemRow(const QString &skuID, const QString &pack, const QString &gst, QList<BatchRow> batches,
            const QString &discount = {}, bool isReturn = false)
{
    auto r = std::make_shared<SalesGridData>();
    r->skuID = skuID;
    r->itemName = QStringLiteral("Item ") + skuID;
    r->pack = pack;
    // The pack text is stored twice, on the row and on its selected item. The arithmetic follows
    // the selected item's copy: the "pack text" edit in recalculationFollowsEveryEdit changes only
    // that one and expects different figures.
    r->selectedItem.pack = pack;
    r->selectedItem.gst = gst;
    r->gst = gst;
    r->discount = discount;
    r->isReturnRow = isReturn;
    // Moving the list moves only shared pointers. A test that kept its own pointer to a batch row
    // still sees the object the calculation writes to, which is how results are checked after the
    // call.
    r->multipleBatches = std::move(batches);
    return r;
}

// The worked example: 2 strips and 5 tablets at MRP 100 less 10 %.
Row workedExampleRow(bool isReturn)
{
    // The discount of 10 is given both here and on the item row below. With a single batch row the
    // item row's value counts, so the two are kept equal.
    BatchRow b = batchRow(QStringLiteral("100"), QStringLiteral("2"), QStringLiteral("5"), QStringLiteral("10"));
    // These four prices serve the premium savings alone: 2 packs at 95 - 90 give 10 and 5 loose at
    // 9.60 - 9.00 give 3, so 13 in all. The amount charged comes from the MRP and the discount
    // instead.
    b->batchInventory.regularBulkPrice = 95;
    b->batchInventory.regularLoosePrice = 9.6;
    b->batchInventory.premiumBulkPrice = 90;
    b->batchInventory.premiumLoosePrice = 9.0;
    return itemRow(QStringLiteral("SKU-1"), QStringLiteral("Strip of 10 tablets"), QStringLiteral("12"), {b},
                   QStringLiteral("10"), isReturn);
}

// Replaces whatever rows the tab held. The rows are shared, not copied, so a test can edit one
// after this call and recalculate. The appended row has no SKU and must add nothing to a total, as
// emptyRowContributesNothing checks.
void setRows(SalesTabBase &tab, const QList<Row> &rows)
{
    tab.itemsList = rows;
    tab.itemsList.append(std::make_shared<SalesGridData>()); // the trailing empty row
}

} // namespace

// Qt Test runs the private slots as tests and feeds a slot from the one of the same name ending in
// _data, so the two must be renamed together. Most tests build a tab of their own; those that call
// updateParentRowDisplay with the row alone work on the session's current tab instead.
class TestBillCalculation : public QObject {
    Q_OBJECT
    // The sales session the tests work in.
    AppFixture m_app;


private Q_SLOTS:
    // Qt Test calls this before each test and again before each data row. The settings and the
    // session are shared by the whole process, so without the reset a test that turns on cross
    // sales or the discount override would change the results of those after it.
    void init()
    {
        // Log lines from an earlier test would otherwise satisfy logContains, and would break the
        // checks that a line is absent.
        Logger::resetForTesting();
        StoreSettings::resetToDefaults();
        SalesModel::session().resetSalesViewModel();
        SalesModel::session().currentSalesTabIndex = 0;
        SalesModel::session().smallSalesEnabled = false;
    }

    // Only ISO dates, with or without a time part, give a month and year. Text that cannot be read
    // as one gives "NoExp" and not an error, and that includes a well-formed but impossible date
    // such as month 13 and the day-first form 25/01/2026.
    void dateAndGstTexts_data()
    {
        QTest::addColumn<QString>("iso");
        QTest::addColumn<QString>("mmmYy");
        QTest::newRow("iso date") << "2026-01-25" << "Jan-26";
        QTest::newRow("date and time") << "2027-12-31T00:00:00.000Z" << "Dec-27";
        QTest::newRow("empty") << "" << "NoExp";
        QTest::newRow("month 13") << "2026-13-01" << "NoExp";
        QTest::newRow("words") << "not a date" << "NoExp";
        QTest::newRow("screen format") << "25/01/2026" << "NoExp";
    }
    void dateAndGstTexts()
    {
        QFETCH(QString, iso);
        QFETCH(QString, mmmYy);
        QCOMPARE(CommonSalesController::convertStringToDate(iso), mmmYy);
    }

    void monthYearAndHalfRates()
    {
        QCOMPARE(CommonSalesController::convertDateTimeToMMMyy(QDate(2026, 1, 5)), QStringLiteral("Jan-26"));
        // The century is dropped, so 2216 reads the same as 2016. The short text cannot be turned
        // back into a full date.
        QCOMPARE(CommonSalesController::convertDateTimeToMMMyy(QDate(2216, 1, 1)), QStringLiteral("Jan-16"));
        // Half of the rate is shown with one decimal and a percent sign: 12 / 2 is "6.0%" and 5 /
        // 2 is "2.5%". Empty or unreadable text counts as 0, so the result is still a valid
        // percentage text.
        QCOMPARE(CommonSalesController::getotherGST(QStringLiteral("12")), QStringLiteral("6.0%"));
        QCOMPARE(CommonSalesController::getotherGST(QStringLiteral("5")), QStringLiteral("2.5%"));
        QCOMPARE(CommonSalesController::getotherGST(QStringLiteral("18")), QStringLiteral("9.0%"));
        QCOMPARE(CommonSalesController::getotherGST(QString()), QStringLiteral("0.0%"));
        QCOMPARE(CommonSalesController::getotherGST(QStringLiteral("abc")), QStringLiteral("0.0%"));
    }

    // discountDriven chooses the direction of the calculation. When true, the rate is worked out
    // from the MRP and the discount and the rate text is empty; when false, the typed rate stands
    // and the discount is worked out from it. The last four columns are the expected results.
    void batchRowArithmetic_data()
    {
        QTest::addColumn<QString>("mrp");
        QTest::addColumn<QString>("packs");
        QTest::addColumn<QString>("loose");
        QTest::addColumn<bool>("discountDriven");
        QTest::addColumn<QString>("pack");
        QTest::addColumn<QString>("discount");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<double>("sellRate");
        QTest::addColumn<double>("amount");
        QTest::addColumn<double>("mrpLoose");
        QTest::addColumn<double>("outDiscount");
        // 100 less 10 % is a pack rate of 90. Two packs cost 180, and 5 tablets at 90 / 10 cost
        // 45, which makes 225. The loose MRP is 100 / 10 = 10.
        QTest::newRow("worked example")
            << "100" << "2" << "5" << true << "Strip of 10 tablets" << "10" << "" << 90.0 << 225.0 << 10.0 << 10.0;
        // The discount is what the typed rate takes off the MRP: (120 - 102) / 120 = 15 %.
        QTest::newRow("typed rate decides the discount")
            << "120" << "1" << "0" << false << "10" << "" << "102" << 102.0 << 102.0 << 0.0 << 15.0;
        // mrpLoose stays 0 although 50 / 10 would be 5, because nothing is sold loose. The amount
        // is 3 x 50 = 150.
        QTest::newRow("loose 0: no loose prices") << "50" << "3" << "0" << true << "10" << "0" << "" << 50.0 << 150.0
                                                  << 0.0 << 0.0;
        // Without a number in the pack text the pack counts as one unit, so there is no division
        // by zero and 2 loose units cost 2 x 40 = 80.
        QTest::newRow("pack without digits: a tablet costs the pack")
            << "40" << "0" << "2" << true << "Bottle" << "0" << "" << 40.0 << 80.0 << 40.0 << 0.0;
        // A discount cannot be derived from an MRP of 0, since that would divide by it. The result
        // is 0, not the 5 passed in, while the typed rate of 30 is still charged.
        QTest::newRow("MRP 0 with a typed rate: discount 0")
            << "0" << "1" << "0" << false << "10" << "5" << "30" << 30.0 << 30.0 << 0.0 << 0.0;
        QTest::newRow("unreadable texts count as 0")
            << "abc" << "x" << "" << true << "10" << "?" << "" << 0.0 << 0.0 << 0.0 << 0.0;
        QTest::newRow("loose price rounds to paise")
            << "33.33" << "0" << "1" << true << "3" << "0" << "" << 33.33 << 11.11 << 11.11 << 0.0;
    }
    void batchRowArithmetic()
    {
        QFETCH(QString, mrp);
        QFETCH(QString, packs);
        QFETCH(QString, loose);
        QFETCH(bool, discountDriven);
        QFETCH(QString, pack);
        QFETCH(QString, discount);
        QFETCH(QString, rate);
        QFETCH(double, sellRate);
        QFETCH(double, amount);
        QFETCH(double, mrpLoose);
        QFETCH(double, outDiscount);
        // The results come back under text keys. QMap::value gives 0.0 for a key that is not
        // there, so it is the rows expecting non-zero figures that prove a key exists.
        const QMap<QString, double> r =
            CommonSalesController::batchRowCalculationController(mrp, packs, loose, discountDriven, pack, discount, rate);
        QCOMPARE(r.value("sellRate"), sellRate);
        QCOMPARE(r.value("amount"), amount);
        QCOMPARE(r.value("mrpLoose"), mrpLoose);
        QCOMPARE(r.value("discount"), outDiscount);
    }

    // Goods at MRP are 2 x 100 + 5 x 10 = 250 and the amount is 225, so the discount is 25. The
    // tax is contained in the amount, not added to it: 225 - 225 / 1.12 = 24.11. With one sale row
    // and no fraction of a rupee, row totals, tab totals and net totals all agree.
    void workedExampleSale()
    {
        SalesTabModel tab;
        const Row row = workedExampleRow(false);
        setRows(tab, {row});
        const QMap<QString, double> totals = CommonSalesController::completeCalculationController(tab);

        QCOMPARE(row->sellRate, QStringLiteral("90.00"));
        QCOMPARE(row->multipleBatches.first()->sellRate, QStringLiteral("90.00"));
        QCOMPARE(row->multipleBatches.first()->amount.toDouble(), 225.0);
        QCOMPARE(row->rowAmount.toDouble(), 225.0);
        QCOMPARE(row->goodsValue.toDouble(), 250.0);
        QCOMPARE(row->totalAmount.toDouble(), 225.0);
        QCOMPARE(row->totalDiscountValue.toDouble(), 25.0);
        QCOMPARE(tab.goodsValue.toDouble(), 250.0);
        QCOMPARE(tab.totalAmount.toDouble(), 225.0);
        QCOMPARE(tab.totalDiscountValue.toDouble(), 25.0);
        QCOMPARE(tab.goodsValueNet.toDouble(), 250.0);
        QCOMPARE(tab.totalAmountNet.toDouble(), 225.0);
        QCOMPARE(tab.totalDiscountValueNet.toDouble(), 25.0);
        QCOMPARE(tab.totalGSTValue.toDouble(), 24.11);
        QCOMPARE(tab.premiumSavings.toDouble(), 13.0);
        QCOMPARE(tab.premiumSavingsOriginal.toDouble(), 13.0);
        // The returned map repeats the tab's figures under its own key names, so a renamed key has
        // to be changed here as well.
        QCOMPARE(totals.value("totalAmountValueNet"), 225.0);
        QCOMPARE(totals.value("totalGoodsValue"), 250.0);
        QVERIFY(logContains(QStringLiteral("SALES      |  Single Batch - SKU: SKU-1")));
        QVERIFY(logContains(QStringLiteral("SALES      |  Discount-to-Rate Sync - SKU: SKU-1 Parent SR: 90.00, Batch SR: 90.00")));
    }

    // Row amounts add up in whole paise: 163.20 + 199.60 + 66.70 is 429.50,
    // and the bill is charged 430 (summed as doubles it was 429.4999...: 429).
    void netEndingInHalfARupeeIsChargedTheRupeeAbove()
    {
        SalesTabModel tab;
        QList<Row> rows;
        // Each row is one pack at no discount, so its amount equals its MRP and the sum depends on
        // nothing but the addition.
        for (const QString &mrp : {QStringLiteral("163.20"), QStringLiteral("199.60"), QStringLiteral("66.70")})
            rows.append(itemRow(QStringLiteral("SKU-") + mrp, QStringLiteral("10"), QStringLiteral("12"),
                                {batchRow(mrp, QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("0"))},
                                QStringLiteral("0")));
        setRows(tab, rows);
        CommonSalesController::completeCalculationController(tab);
        // These are compared as text with two decimals because QCOMPARE on doubles allows a small
        // tolerance, which could hide the very difference this test is about.
        QCOMPARE(tab.totalAmount.toText(2), QStringLiteral("429.50"));
        QCOMPARE(tab.totalAmountNet.toText(2), QStringLiteral("430.00"));
        QCOMPARE(tab.goodsValueNet.toText(2), QStringLiteral("430.00"));

        // 430 in cash settles it, and the order bills 430.
        tab.cashAmountController = QStringLiteral("430");
        // The cash has to be entered after the calculation, because completeCalculationController
        // empties the payment fields. The balance is then taken against the rounded net: 430 - 430
        // = 0, where 429.50 would leave half a rupee.
        MainSalesControllers::calculateRemainingBalanceAndPaymentMode(tab);
        QCOMPARE(tab.remainingBalance, qint64(0));
        QCOMPARE(tab.unsettledBalance, qint64(0));
        // The totals handed over are the unrounded ones, 429.50 each. The order still bills the
        // whole-rupee 430, while its goods value keeps the 429.50.
        const QJsonObject order = MainSalesControllers::createSalesOrderObject(
            tab, {}, {}, {}, QStringLiteral("MG-1"), tab.totalDiscountValue, tab.totalAmount, Money(), tab.goodsValue,
            QStringLiteral("mainSales"));
        QCOMPARE(order.value("billAmount").toInteger(), 430);
        QCOMPARE(order.value("goodsValue").toDouble(), 429.5);
    }

    // A recalculation that changes nothing writes and logs nothing; an edit
    // writes and logs the row it changed, and only that row.
    void onlyTheEditedRowIsWrittenAndLogged()
    {
        SalesTabModel tab;
        // The discount is given on the item row only and the batch row's own is left empty. The
        // row comes to 100 less 10 % = 90 and the second one to 2 x 50 = 100, hence the 190 below.
        const Row first = itemRow(QStringLiteral("SKU-E1"), QStringLiteral("10"), QStringLiteral("12"),
                                  {batchRow(QStringLiteral("100"), QStringLiteral("1"), QStringLiteral("0"))},
                                  QStringLiteral("10"));
        const Row second = itemRow(QStringLiteral("SKU-E2"), QStringLiteral("10"), QStringLiteral("12"),
                                   {batchRow(QStringLiteral("50"), QStringLiteral("2"), QStringLiteral("0"))},
                                   QStringLiteral("0"));
        setRows(tab, {first, second});
        CommonSalesController::completeCalculationController(tab);
        QVERIFY(logContains(QStringLiteral("Single Batch - SKU: SKU-E1")));
        QVERIFY(logContains(QStringLiteral("Single Batch - SKU: SKU-E2")));

        // Clearing the log leaves only the lines of the next run, so the missing "Single Batch"
        // line shows that an unchanged bill was not written again. The total of 190 must hold all
        // the same.
        Logger::resetForTesting();
        CommonSalesController::completeCalculationController(tab);
        QVERIFY(!logContains(QStringLiteral("Single Batch - SKU:")));
        QCOMPARE(tab.totalAmount.toText(2), QStringLiteral("190.00"));

        // The edit goes straight into the shared batch row with no notice to the tab, so the
        // calculation has to find the change by itself. The row becomes 3 x 90 = 270 and the bill
        // 270 + 100 = 370, which still includes the row that was not rewritten.
        first->multipleBatches.first()->quantityBulk = QStringLiteral("3");
        CommonSalesController::completeCalculationController(tab);
        QVERIFY(logContains(QStringLiteral("Single Batch - SKU: SKU-E1")));
        QVERIFY(!logContains(QStringLiteral("Single Batch - SKU: SKU-E2")));
        QCOMPARE(first->multipleBatches.first()->amount.toText(2), QStringLiteral("270.00"));
        QCOMPARE(tab.totalAmount.toText(2), QStringLiteral("370.00"));
    }

    // The same row as in workedExampleSale with every bill figure negated, the contained tax
    // included. The money goes to the return totals, so the sale total stays 0 and the net is
    // -225.
    void workedExampleReturn()
    {
        SalesTabModel tab;
        const Row row = workedExampleRow(true);
        // The 7 is a marker that these rows could not produce, so finding it afterwards proves the
        // field was not written.
        row->totalAmount = Money::fromDouble(7); // a return row keeps its sale totals as they were
        setRows(tab, {row});
        CommonSalesController::completeCalculationController(tab);

        QCOMPARE(row->rowAmount.toDouble(), -225.0);
        QCOMPARE(row->totalAmount.toDouble(), 7.0);
        QCOMPARE(tab.goodsValueReturn.toDouble(), -250.0);
        QCOMPARE(tab.totalAmountReturn.toDouble(), -225.0);
        QCOMPARE(tab.totalDiscountValueReturn.toDouble(), -25.0);
        QCOMPARE(tab.totalGSTValue.toDouble(), -24.11);
        QCOMPARE(tab.totalAmountNet.toDouble(), -225.0);
        QCOMPARE(tab.goodsValueNet.toDouble(), -250.0);
        QCOMPARE(tab.totalAmount.toDouble(), 0.0);
        // A return pays back; it earns no premium savings.
        QCOMPARE(tab.premiumSavings.toDouble(), 0.0);
    }

    // A bill with a sale and a return: only the sale earns savings.
    void returnsEarnNoPremiumSavings()
    {
        SalesTabModel tab;
        setRows(tab, {workedExampleRow(false), workedExampleRow(true)});
        CommonSalesController::completeCalculationController(tab);
        // The two rows cancel, 225 - 225 = 0, yet the savings stay at 13. Counting the return as a
        // negative saving would give 0, and counting it as a sale would give 26.
        QCOMPARE(tab.totalAmountNet.toDouble(), 0.0);
        QCOMPARE(tab.premiumSavings.toDouble(), 13.0);
    }

    // The tie is rounded by size and not by direction: 224.50 becomes 225 and -224.50 becomes
    // -225, so a return mirrors the sale it undoes. Adding a half and rounding down would give
    // -224. The net discount is the difference of the rounded figures, 300 - 225 = 75, and not
    // 75.50 rounded by itself to 76.
    void netTiesRoundAwayFromZero_data()
    {
        QTest::addColumn<bool>("isReturn");
        QTest::addColumn<double>("net");
        QTest::addColumn<double>("goodsNet");
        QTest::addColumn<double>("discountNet");
        QTest::newRow("sale 224.5") << false << 225.0 << 300.0 << 75.0;
        QTest::newRow("return -224.5") << true << -225.0 << -300.0 << -75.0;
    }
    void netTiesRoundAwayFromZero()
    {
        QFETCH(bool, isReturn);
        QFETCH(double, net);
        QFETCH(double, goodsNet);
        QFETCH(double, discountNet);
        SalesTabModel tab;
        BatchRow b = batchRow(QStringLiteral("300"), QStringLiteral("1"), QStringLiteral("0"));
        Row row = itemRow(QStringLiteral("SKU-T"), QStringLiteral("10"), QStringLiteral("5"), {b}, {}, isReturn);
        // With the flag off, the typed rate of 224.50 decides and the discount follows from it:
        // 75.50 / 300 is 25.17 % to two decimals.
        row->isDiscountBased = false;
        row->sellRate = QStringLiteral("224.50");
        setRows(tab, {row});
        CommonSalesController::completeCalculationController(tab);
        QCOMPARE(tab.totalAmountNet.toDouble(), net);
        QCOMPARE(tab.goodsValueNet.toDouble(), goodsNet);
        QCOMPARE(tab.totalDiscountValueNet.toDouble(), discountNet);
        QCOMPARE(row->discount, QStringLiteral("25.17"));
        QCOMPARE((isReturn ? tab.totalAmountReturn : tab.totalAmount).toDouble(), isReturn ? -224.5 : 224.5);
    }

    // Savings round per row (half away from zero) before the bill's floor.
    void premiumSavingsTies_data()
    {
        QTest::addColumn<QList<double>>("rowSavings");
        QTest::addColumn<double>("billSavings");
        QTest::newRow("12.5 gives 13") << QList<double>{12.5} << 13.0;
        QTest::newRow("12.4 gives 12") << QList<double>{12.4} << 12.0;
        // This row tells the two orders of rounding apart. Each 12.5 is rounded to 13 first, which
        // gives 26; adding first would give 25.
        QTest::newRow("two rows of 12.5 give 26") << QList<double>{12.5, 12.5} << 26.0;
        QTest::newRow("no difference") << QList<double>{0.0} << 0.0;
    }
    void premiumSavingsTies()
    {
        QFETCH(QList<double>, rowSavings);
        QFETCH(double, billSavings);
        SalesTabModel tab;
        QList<Row> rows;
        for (double saving : rowSavings) {
            BatchRow b = batchRow(QStringLiteral("200"), QStringLiteral("1"), QStringLiteral("0"), {});
            b->batchInventory.regularBulkPrice = 200;
            // One pack and no loose quantity make the row's saving equal to the price difference,
            // for example 200 - 187.50 = 12.50. The discount of 0 shows that savings come from the
            // two stored prices and not from the discount.
            b->batchInventory.premiumBulkPrice = 200 - saving;
            rows.append(itemRow(QStringLiteral("SKU-P%1").arg(rows.size()), QStringLiteral("10"), QStringLiteral("5"),
                                {b}, QStringLiteral("0")));
        }
        setRows(tab, rows);
        CommonSalesController::completeCalculationController(tab);
        QCOMPARE(tab.premiumSavings.toDouble(), billSavings);
    }

    // Which of the four bills a batch row's money goes to.
    void buckets_data()
    {
        // Two rules combine. Without cross sales the stock's own flag picks main or aux and the
        // tab's switch has no say; with cross sales the tab's switch decides, even against the
        // stock. The return flag then picks the return twin of that bill.
        QTest::addColumn<bool>("crossSales");
        QTest::addColumn<bool>("auxStock");
        QTest::addColumn<bool>("tabAux");
        QTest::addColumn<bool>("isReturn");
        QTest::addColumn<QString>("bucket");
        QTest::newRow("main stock") << false << false << false << false << "main";
        QTest::newRow("aux stock") << false << true << false << false << "aux";
        QTest::newRow("aux stock, tab switch ignored") << false << true << false << false << "aux";
        QTest::newRow("tab switch without cross sales") << false << false << true << false << "main";
        QTest::newRow("cross sales: tab switch on") << true << false << true << false << "aux";
        QTest::newRow("cross sales: tab switch off over aux stock") << true << true << false << false << "main";
        QTest::newRow("return of main stock") << false << false << false << true << "return";
        QTest::newRow("return of aux stock") << false << true << false << true << "returnAux";
        QTest::newRow("cross sales return, tab aux") << true << false << true << true << "returnAux";
    }
    void buckets()
    {
        QFETCH(bool, crossSales);
        QFETCH(bool, auxStock);
        QFETCH(bool, tabAux);
        QFETCH(bool, isReturn);
        QFETCH(QString, bucket);
        StoreSettings::isCrossSalesAllowed = crossSales;
        SalesTabModel tab;
        tab.isAuxSale = tabAux;
        BatchRow b = batchRow(QStringLiteral("100"), QStringLiteral("1"), QStringLiteral("0"), {}, auxStock);
        setRows(tab, {itemRow(QStringLiteral("SKU-B"), QStringLiteral("10"), QStringLiteral("12"), {b},
                              QStringLiteral("0"), isReturn)});
        CommonSalesController::completeCalculationController(tab);
        // Return totals are held as negative amounts. They are negated here so that the chosen
        // bucket reads 100 in each case.
        const QMap<QString, double> amounts{{"main", tab.totalAmount.toDouble()},
                                            {"aux", tab.totalAmountAux.toDouble()},
                                            {"return", -tab.totalAmountReturn.toDouble()},
                                            {"returnAux", -tab.totalAmountReturnAux.toDouble()}};
        // All four buckets are checked, not just the expected one, so money counted twice or left
        // in a second bill fails too.
        for (auto it = amounts.cbegin(); it != amounts.cend(); ++it)
            QCOMPARE(it.value(), it.key() == bucket ? 100.0 : 0.0);
        // The net covers all four buckets: an aux sale adds its 100 and an aux return takes its
        // 100 off, just like main stock.
        QCOMPARE(tab.totalAmountNet.toDouble(), isReturn ? -100.0 : 100.0);
    }

    // In compact sales with cross sales the row's own box decides.
    void compactSalesRowBoxDecides()
    {
        StoreSettings::isCrossSalesAllowed = true;
        SmallSalesModel tab;
        // The stock flags are set against the expected outcome. This batch is main stock in a row
        // with its box ticked, and the next is aux stock in a row without, so the 100 in aux and
        // the 50 in main can only come from the box.
        BatchRow aux = batchRow(QStringLiteral("100"), QStringLiteral("1"), QStringLiteral("0"));
        BatchRow main = batchRow(QStringLiteral("50"), QStringLiteral("1"), QStringLiteral("0"), {}, true);
        Row boxed = itemRow(QStringLiteral("SKU-A"), QStringLiteral("10"), QStringLiteral("12"), {aux}, "0");
        boxed->isAuxSale = true;
        Row plain = itemRow(QStringLiteral("SKU-M"), QStringLiteral("10"), QStringLiteral("12"), {main}, "0");
        setRows(tab, {boxed, plain});
        const QMap<QString, double> totals = CommonSalesController::completeCalculationController(tab);
        QCOMPARE(totals.value("totalAmountAux"), 100.0);
        QCOMPARE(totals.value("totalAmountValue"), 50.0);
        QCOMPARE(boxed->totalAmountAux.toDouble(), 100.0);
        QCOMPARE(plain->totalAmount.toDouble(), 50.0);
    }

    // A row without a SKU is skipped even though its batch has an MRP and a quantity that would
    // come to 100. It is not written to either: the rate stays empty. The trailing entry row of a
    // tab relies on this.
    void emptyRowContributesNothing()
    {
        SalesTabModel tab;
        Row empty = itemRow(QString(), QStringLiteral("10"), QStringLiteral("12"),
                            {batchRow(QStringLiteral("100"), QStringLiteral("1"), QStringLiteral("0"))}, "0");
        tab.itemsList = {empty};
        CommonSalesController::completeCalculationController(tab);
        QCOMPARE(tab.totalAmountNet.toDouble(), 0.0);
        QCOMPARE(empty->multipleBatches.first()->amount.toDouble(), 0.0);
        QVERIFY(empty->sellRate.isEmpty());
    }

    // With more than one batch row, each works from its own discount or rate, and the item row
    // shows "*" where a single value would mislead. The item row's discount of 50 and rate of 1
    // are decoys; using either would change the total.
    void severalBatchRowsWorkPerBatch()
    {
        SalesTabModel tab;
        BatchRow first = batchRow(QStringLiteral("100"), QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("10"));
        BatchRow second = batchRow(QStringLiteral("110"), QStringLiteral("2"), QStringLiteral("0"), QStringLiteral("0"));
        second->isDiscountBased = false;
        second->sellRate = QStringLiteral("99");
        Row row = itemRow(QStringLiteral("SKU-M"), QStringLiteral("10"), QStringLiteral("12"), {first, second},
                          QStringLiteral("50"));
        row->sellRate = QStringLiteral("1");
        setRows(tab, {row});
        // This call does more than set the display: it re-applies default discounts and
        // recalculates the tab as well. The first batch has no default discount set, so its 10
        // becomes 0 and it sells at 100.
        CommonSalesController::updateParentRowDisplay(tab, *row, false, false);
        QCOMPARE(row->batchNo, QStringLiteral("*"));
        QCOMPARE(row->expiry, QStringLiteral("*"));
        QCOMPARE(row->mrp, QStringLiteral("*"));
        QCOMPARE(row->discount, QStringLiteral("*"));
        QVERIFY(row->hasMultipleBatches);
        QCOMPARE(first->sellRate, QStringLiteral("100.00")); // default discount 0 re-applied
        // The second batch is driven by its rate, so the default discount leaves it alone: (110 -
        // 99) / 110 = 10 %, and 2 x 99 = 198.
        QCOMPARE(second->discount, QStringLiteral("10.00"));
        QCOMPARE(row->sellRate, QStringLiteral("1")); // the item row's cells are not used
        QCOMPARE(tab.totalAmount.toDouble(), 100.0 + 198.0);
        QVERIFY(logContains(QStringLiteral("SALES      |  Multi Batch - SKU: SKU-M")));
    }

    // Two choices pick the discount. A pack quantity selects the bulk figure and a loose quantity
    // alone the loose one; the premium flag selects the price group. An empty pack text counts as
    // no packs, just like "0".
    void defaultDiscountByQuantity_data()
    {
        QTest::addColumn<QString>("packs");
        QTest::addColumn<QString>("loose");
        QTest::addColumn<bool>("premium");
        QTest::addColumn<QString>("discount");
        QTest::newRow("loose only, regular") << "0" << "3" << false << "4.00";
        QTest::newRow("one pack, regular") << "1" << "0" << false << "8.00";
        QTest::newRow("one pack, premium") << "1" << "0" << true << "12.50";
        QTest::newRow("loose only, premium") << "" << "3" << true << "6.25";
    }
    void defaultDiscountByQuantity()
    {
        QFETCH(QString, packs);
        QFETCH(QString, loose);
        QFETCH(bool, premium);
        QFETCH(QString, discount);
        BatchRow b = batchRow(QStringLiteral("100"), packs, loose);
        // Four different values, so that picking the wrong one cannot pass by chance.
        b->batchInventory.regularBulkDiscount = 8;
        b->batchInventory.regularLooseDiscount = 4;
        b->batchInventory.premiumBulkDiscount = 12.5;
        b->batchInventory.premiumLooseDiscount = 6.25;
        Row row = itemRow(QStringLiteral("SKU-D"), QStringLiteral("10"), QStringLiteral("12"), {b});
        // The chosen discount is written to the batch row and to the item row, as text with two
        // decimals. Both have to match, since a single batch row is calculated from the item row's
        // discount.
        CommonSalesController::applyDefaultDiscount(*row, *b, premium);
        QCOMPARE(b->discount, discount);
        QCOMPARE(row->discount, discount);
    }

    void typedDiscountAndTheSystematicOverride_data()
    {
        QTest::addColumn<bool>("override");
        QTest::addColumn<QString>("discount");
        QTest::newRow("typed discount survives") << false << "3.00";
        QTest::newRow("override puts the default back") << true << "12.50";
    }
    void typedDiscountAndTheSystematicOverride()
    {
        QFETCH(bool, override);
        QFETCH(QString, discount);
        StoreSettings::saleDiscountSystematicOverride = override;
        SalesModel::session().currentSalesTabIndex = 1; // the bill tab after the compact one
        // This has to be a reference to the session's own tab. The form of updateParentRowDisplay
        // used below takes no tab and works on the current one, so the index is set first and a
        // separate tab would never be updated.
        SalesTabModel &tab = *SalesModel::session().salesViewModel().at(1).sales;
        tab.selectedCustomer.isPremium = true; // a change of customer re-applies discounts
        BatchRow b = batchRow(QStringLiteral("100"), QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("3.00"));
        b->batchInventory.premiumBulkDiscount = 12.5;
        Row row = itemRow(QStringLiteral("SKU-O"), QStringLiteral("10"), QStringLiteral("12"), {b},
                          QStringLiteral("3.00"));
        // Marks the 3.00 as typed by hand. That protects it from the premium default of 12.50
        // unless the override setting is on.
        row->isManualDiscount = true;
        setRows(tab, {row});
        CommonSalesController::updateParentRowDisplay(*row);
        QCOMPARE(b->discount, discount);
        QCOMPARE(row->discount, discount);
        // The total must follow whichever discount won: 100 - 3 = 97 or 100 - 12.50 = 87.50.
        QCOMPARE(tab.totalAmount.toDouble(), 100.0 - discount.toDouble());
        // The log line is expected only when the typed discount is kept, so the override case also
        // checks that it is absent.
        QCOMPARE(logContains(QStringLiteral(" skipping discount application for batch: B-100 as manual override is enabled")),
                 !override);
    }

    void singleBatchRowCopiesItsBatchIntoTheItemRow()
    {
        SalesModel::session().currentSalesTabIndex = 1;
        SalesTabModel &tab = *SalesModel::session().salesViewModel().at(1).sales;
        BatchRow b = batchRow(QStringLiteral("80"), QStringLiteral("1"), QStringLiteral("0"));
        b->expiry = QStringLiteral("Mar-27");
        b->originalExpiryDate = QStringLiteral("25/03/2027");
        b->batchInventory.regularBulkDiscount = 5;
        Row row = itemRow(QStringLiteral("SKU-S"), QStringLiteral("10"), QStringLiteral("12"), {b});
        // Starts with the wrong value on purpose: a row that is down to one batch must have the
        // flag cleared and real values in its cells, not "*".
        row->hasMultipleBatches = true;
        setRows(tab, {row});
        CommonSalesController::updateParentRowDisplay(*row);
        QCOMPARE(row->batchNo, QStringLiteral("B-80"));
        QCOMPARE(row->expiry, QStringLiteral("Mar-27"));
        QCOMPARE(row->originalExpiryDate, QStringLiteral("25/03/2027"));
        QCOMPARE(row->mrp, QStringLiteral("80"));
        // Neither row had a discount, so this is the batch's regular default of 5 being applied
        // and copied up. The bill is then 80 less 5 % = 76.
        QCOMPARE(row->discount, QStringLiteral("5.00"));
        QVERIFY(!row->hasMultipleBatches);
        QCOMPARE(tab.totalAmount.toDouble(), 76.0);
    }

    // Amounts entered against an old total no longer fit a new one, so a recalculation drops the
    // entered cash, the amounts by mode, both balances and the write-off choice. The payments
    // already in paymentArray are kept.
    void recalculationClearsEnteredPayments()
    {
        SalesTabModel tab;
        setRows(tab, {workedExampleRow(false)});
        tab.cashAmountController = QStringLiteral("500");
        tab.paymentModeAmounts.insert(QStringLiteral("Cash"), 500);
        // What 500 in cash leaves on a bill of 225: 225 - 500 = -275.
        tab.remainingBalance = -275;
        tab.unsettledBalance = -275;
        tab.isWriteOffSelected = true;
        tab.paymentArray = QJsonArray{QJsonObject{{"paymentMethod", "Cash"}, {"paymentAmount", 225}}};
        CommonSalesController::completeCalculationController(tab);
        QVERIFY(tab.cashAmountController.isEmpty());
        QVERIFY(tab.paymentModeAmounts.isEmpty());
        QCOMPARE(tab.remainingBalance, qint64(0));
        QCOMPARE(tab.unsettledBalance, qint64(0));
        QVERIFY(!tab.isWriteOffSelected);
        QCOMPARE(tab.paymentArray.size(), 1);
    }

    // A bill is recomputed after every edit; each kind of edit must show in
    // the totals exactly as a bill built with it from the start.
    void recalculationFollowsEveryEdit_data()
    {
        // The number selects a case in the switch of the apply lambda below. A new row needs a
        // matching case; without one nothing is edited and the last check of the test fails.
        QTest::addColumn<int>("edit");
        QTest::newRow("pack quantity") << 0;
        QTest::newRow("loose quantity") << 1;
        QTest::newRow("discount") << 2;
        QTest::newRow("typed rate") << 3;
        QTest::newRow("premium price") << 4;
        QTest::newRow("marked as return") << 5;
        QTest::newRow("tab sent to the auxiliary bill") << 6;
        QTest::newRow("batch row replaced by an equal one of auxiliary stock") << 7;
        QTest::newRow("second batch row added") << 8;
        QTest::newRow("pack text") << 9;
        QTest::newRow("MRP") << 10;
    }
    void recalculationFollowsEveryEdit()
    {
        QFETCH(int, edit);
        // Needed for the edit that sends the tab to the auxiliary bill, because the tab's switch
        // counts only while cross sales are allowed.
        StoreSettings::isCrossSalesAllowed = true;
        // Each call creates new row objects. Rows are held by shared pointers, so bills built from
        // the same rows would pass an edit on to each other and the comparison would prove
        // nothing.
        const auto build = [] {
            auto tab = std::make_unique<SalesTabModel>();
            setRows(*tab, {workedExampleRow(false),
                           itemRow(QStringLiteral("SKU-2"), QStringLiteral("10"), QStringLiteral("5"),
                                   {batchRow(QStringLiteral("60"), QStringLiteral("1"), QStringLiteral("3"))},
                                   QStringLiteral("5"))});
            return tab;
        };
        const auto apply = [edit](SalesTabModel &tab) {
            SalesGridData &row = *tab.itemsList.first();
            SalesMultipleBatchGridData &batch = *row.multipleBatches.first();
            switch (edit) {
            case 0: batch.quantityBulk = QStringLiteral("3"); break;
            case 1: batch.quantityLoose = QStringLiteral("7"); break;
            case 2: row.discount = QStringLiteral("20"); break;
            case 3: row.isDiscountBased = false; row.sellRate = QStringLiteral("85"); break;
            // Leaves the amounts alone and moves only the savings, from 13 to 2 x (95 - 80) + 3 =
            // 33. This is why premiumSavings is among the compared figures.
            case 4: batch.batchInventory.premiumBulkPrice = 80; break;
            case 5: row.isReturnRow = true; break;
            case 6: tab.isAuxSale = true; break;
            // The new batch row matches the old one in every text and differs only in its stock
            // flag, so comparing the visible cells is not enough to notice the swap. Cross sales
            // are turned off because the stock flag picks the bill only then.
            case 7: {
                auto copy = std::make_shared<SalesMultipleBatchGridData>();
                *copy = batch;
                copy->batchInventory.isAuxSale = true;
                tab.isAuxSale = false;
                StoreSettings::isCrossSalesAllowed = false;
                // This drops the list's hold on the old batch row, which may be destroyed at once.
                // The batch reference must not be used after this line.
                row.multipleBatches = {copy};
                break;
            }
            case 8: row.multipleBatches.append(batchRow(QStringLiteral("100"), QStringLiteral("1"), QStringLiteral("0"),
                                                        QStringLiteral("10")));
                break;
            case 9: row.selectedItem.pack = QStringLiteral("Strip of 15"); break;
            case 10: batch.mrp = QStringLiteral("120"); break;
            }
        };
        // Flattens a bill into one list of numbers, so two bills can be compared in a single step.
        // Positions depend on the number of rows and batch rows, so the lists line up only for
        // bills of the same shape.
        const auto figures = [](const SalesTabModel &t) {
            QList<double> out;
            for (const Money m : {t.goodsValue, t.totalAmount, t.goodsValueAux, t.totalAmountAux, t.goodsValueReturn,
                                  t.totalAmountReturn, t.goodsValueReturnAux, t.totalAmountReturnAux, t.totalAmountNet,
                                  t.goodsValueNet, t.totalGSTValue, t.premiumSavings})
                out << m.toDouble();
            for (const auto &row : t.itemsList) {
                out << row->rowAmount.toDouble();
                if (row->multipleBatches.size() == 1) // several: the item row's cells are not worked out
                    out << row->sellRate.toDouble() << row->discount.toDouble();
                for (const auto &b : row->multipleBatches)
                    out << b->amount.toDouble();
            }
            return out;
        };

        // Worked out once, then edited and worked out again...
        auto edited = build();
        CommonSalesController::completeCalculationController(*edited);
        // Runs over rows that already hold results. The edit then meets a settled bill, where a
        // recalculation that misses a change would leave old figures standing.
        CommonSalesController::completeCalculationController(*edited);
        apply(*edited);
        CommonSalesController::completeCalculationController(*edited);
        // ... against a bill that had the edit from the start.
        StoreSettings::isCrossSalesAllowed = true;
        auto fresh = build();
        // The edit is repeated before the first calculation. For the replaced batch row it also
        // turns cross sales off again, so both bills are worked out under the same setting.
        apply(*fresh);
        CommonSalesController::completeCalculationController(*fresh);
        QCOMPARE(figures(*edited), figures(*fresh));
        // And the edit changed something.
        auto untouched = build();
        // The same edit may have left cross sales off, and the untouched bill must be calculated
        // with the setting the test started from.
        StoreSettings::isCrossSalesAllowed = true;
        CommonSalesController::completeCalculationController(*untouched);
        // Without this check an edit that had no effect on the figures would pass the comparison
        // above and test nothing.
        QVERIFY(figures(*edited) != figures(*untouched));
    }

    void providerFacadesNotify()
    {
        CommonSalesProvider provider;
        // The spy counts only signals sent after it is created, so it has to be set up before the
        // call.
        QSignalSpy changed(&provider, &ChangeNotifier::changed);
        SalesTabModel tab;
        setRows(tab, {workedExampleRow(false)});
        const QMap<QString, double> totals = provider.completeCalculationController(tab);
        QCOMPARE(totals.value("totalAmountValue"), 225.0);
        QCOMPARE(tab.totalAmount.toDouble(), 225.0);
        // Once before the work and once after it.
        QCOMPARE(changed.count(), 2);
    }

    // The compact form recomputes rows but leaves totals and payments.
    void smallSalesFormKeepsTotalsAndPayments()
    {
        SalesTabModel tab;
        const Row row = workedExampleRow(false);
        setRows(tab, {row});
        // 999 and the cash of 10 are markers. The row is recalculated and the returned map holds
        // the new net of 225, but with the second argument true neither is written over. A caller
        // of this form must take the totals from the map.
        tab.totalAmountNet = Money::fromDouble(999);
        tab.cashAmountController = QStringLiteral("10");
        const QMap<QString, double> totals = CommonSalesController::completeCalculationController(tab, true);
        QCOMPARE(row->rowAmount.toDouble(), 225.0);
        QCOMPARE(totals.value("totalAmountValueNet"), 225.0);
        QCOMPARE(tab.totalAmountNet.toDouble(), 999.0);
        QCOMPARE(tab.cashAmountController, QStringLiteral("10"));
    }
};

// Supplies main() and runs the slots of the class. Because the class with Q_OBJECT is defined in a
// .cpp file, the generated .moc file has to be included after it, or the build lacks its
// meta-object code.
QTEST_MAIN(TestBillCalculation)
#include "test_bill_calculation.moc"
