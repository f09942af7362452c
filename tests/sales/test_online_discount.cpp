// The extra online discount: re-pricing the sold batches by category, and
// taking it off again before a recalculation resets the payments.
#include "sales/controllers/common_sales_controller.h"
#include "sales/controllers/main_sales_controllers.h"
#include "core/state/shared_states.h"
#include "sales/model/extra_online_discount.h"
#include "sales/model/sales_grid_data.h"
#include "sales/model/sales_model.h"
#include "sales/model/sales_multiple_batch_grid_data.h"
#include "sales/model/sales_tab_model.h"
#include "support/app_fixture.h"
#include "support/log_lines.h"

#include <QtTest>
#include <memory>

namespace {

// Switches the extra online discount on and off on a small sales tab and compares the discount
// texts, the totals and the tab's flags. batchRow() and item() fill the rows, buildTab() puts them
// into the session and calculates them once, and discountsOf() turns the result into comparable
// text. The percentages come from the shared ExtraOnlineDiscount state, which init() sets and
// cleanup() empties again. Every test but the percentage lookup starts from the calculated tab,
// whose net amount is 175.
std::shared_ptr<SalesMultipleBatchGridData> batchRow(const QString &mrp, const QString &discount, const QString &packs)
{
    auto batch = std::make_shared<SalesMultipleBatchGridData>();
    // Built from price and discount, so row 2 gets B-5010 and B-5020; equal price and discount
    // give equal numbers, as in rows 1 and 3.
    batch->batchNo = QStringLiteral("B-") + mrp + discount;
    batch->mrp = mrp;
    batch->discount = discount;
    batch->quantityBulk = packs;
    batch->quantityLoose = QStringLiteral("0");
    batch->gst = QStringLiteral("12");
    return batch;
}

// Fills the identity of a row, both on the row and in its selectedItem, and leaves price, discount
// and quantity to the caller. The category pair is stored only in selectedItem.
void item(SalesGridData &row, const QString &sku, const QString &category, const QString &subCategory)
{
    row.skuID = sku;
    row.itemName = QStringLiteral("Item ") + sku;
    row.selectedItem.skuID = sku;
    row.selectedItem.pack = QStringLiteral("10 Tablets");
    row.selectedItem.category = category;
    row.selectedItem.subCategory = subCategory;
    row.gst = QStringLiteral("12");
}

QStringList discountsOf(const SalesTabModel &tab)
{
    QStringList out;
    for (const auto &row : tab.itemsList) {
        if (row->skuID.isEmpty())
            continue;
        QStringList cells{row->discount};
        for (const auto &batch : row->multipleBatches)
            cells << batch->discount;
        out << cells.join(QLatin1Char('/'));
    }
    return out;
}

} // namespace

class TestOnlineDiscount : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_fixture;
    // Also held by the session's tab list, so changes made through either are seen by both.
    std::shared_ptr<SalesTabModel> m_tab;

    // Row 1: one batch, 2 packs at MRP 100, 10 % (a mapped category, 5 %).
    // Row 2: two batches at 10 % and 20 %, one pack each at MRP 50 (not mapped: 2 %).
    // Row 3: a return row, never re-priced.
    void buildTab()
    {
        m_tab = std::make_shared<SalesTabModel>();
        SalesModel::session().resetSalesViewModel();
        SalesModel::session().tabs().replaceAll({SalesTab{m_tab, nullptr}});
        SalesModel::session().currentSalesTabIndex = 0;

        // A new tab must already hold a first row, which is filled here instead of appending one.
        auto one = m_tab->itemsList.first();
        item(*one, QStringLiteral("SKU-1"), QStringLiteral("Medicine"), QStringLiteral("Tablet"));
        one->mrp = QStringLiteral("100");
        one->discount = QStringLiteral("10");
        one->quantityBulk = QStringLiteral("2");
        one->multipleBatches = {batchRow("100", "10", "2")};

        auto two = std::make_shared<SalesGridData>();
        item(*two, QStringLiteral("SKU-2"), QStringLiteral("OTC"), QStringLiteral("Syrup"));
        // The two batches differ in discount, so the row shows a star; re-pricing changes the
        // batches and leaves the star.
        two->discount = QStringLiteral("*");
        two->hasMultipleBatches = true;
        two->multipleBatches = {batchRow("50", "10", "1"), batchRow("50", "20", "1")};
        m_tab->itemsList.append(two);

        auto back = std::make_shared<SalesGridData>();
        item(*back, QStringLiteral("SKU-3"), QStringLiteral("Medicine"), QStringLiteral("Tablet"));
        back->isReturnRow = true;
        back->mrp = QStringLiteral("100");
        back->discount = QStringLiteral("10");
        back->quantityBulk = QStringLiteral("1");
        back->multipleBatches = {batchRow("100", "10", "1")};
        m_tab->itemsList.append(back);

        // A row without a SKU, which must not disturb the totals or the re-pricing.
        m_tab->itemsList.append(std::make_shared<SalesGridData>());
        // Sets the starting totals: row 1 gives 2 x 90 = 180, row 2 gives 45 + 40 = 85, and the
        // return takes off 90, so the net amount is 175.
        CommonSalesController::completeCalculationController(*m_tab);
    }

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        // A key is sub-category, space, category. One value is a number and the other a text,
        // since both forms must be read.
        SharedStates::get<ExtraOnlineDiscount>()->extraOnlineDiscountValueMap = QJsonObject{{"Tablet Medicine", 5}, {"Gel Derma", "7.5"}};
        // The percentage for every pair that the map does not hold, such as row 2's.
        SharedStates::get<ExtraOnlineDiscount>()->extraOnlineDiscountValue = 2;
        buildTab();
    }
    void cleanup()
    {
        m_tab.reset();
        SalesModel::session().resetSalesViewModel();
        // This state is shared beyond the single test, so the percentages are emptied here and
        // cannot reach the next one.
        SharedStates::get<ExtraOnlineDiscount>()->extraOnlineDiscountValueMap = {};
        SharedStates::get<ExtraOnlineDiscount>()->extraOnlineDiscountValue = 0;
        m_fixture.reset();
    }

    void percentageByCategory_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("subCategory");
        QTest::addColumn<double>("percentage");
        QTest::newRow("mapped number") << "Medicine" << "Tablet" << 5.0;
        QTest::newRow("mapped text") << "Derma" << "Gel" << 7.5;
        QTest::newRow("pair not in the map") << "OTC" << "Syrup" << 2.0;
        // With an empty sub-category the pair does not match "Tablet Medicine", so the general 2
        // applies.
        QTest::newRow("category alone is no key") << "Medicine" << "" << 2.0;
        // The swapped pair would read "Medicine Tablet", which is not in the map either.
        QTest::newRow("order is sub-category first") << "Tablet" << "Medicine" << 2.0;
    }
    void percentageByCategory()
    {
        QFETCH(QString, category);
        QFETCH(QString, subCategory);
        QFETCH(double, percentage);
        QCOMPARE(MainSalesControllers::getExtraOnlineDiscountForCategory(category, subCategory), percentage);
    }

    void switchingOnRepricesTheSoldBatches()
    {
        QCOMPARE(m_tab->totalAmountNet.toDouble(), 180.0 + 85.0 - 90.0);
        m_tab->premiumSavings = Money::fromDouble(12);
        m_tab->cashAmountController = QStringLiteral("100");
        MainSalesControllers::onChangingOnlineDiscount(true, *m_tab);

        // Row 1 gains 5 and row 2's batches gain 2 each. Re-priced texts carry one decimal, while
        // the return row keeps its "10" untouched.
        QCOMPARE(discountsOf(*m_tab), (QStringList{"15.0/15.0", "*/12.0/22.0", "10/10"}));
        // 2 x 85 + 44 + 39 - 90, the return row unchanged.
        QCOMPARE(m_tab->totalAmountNet.toDouble(), 163.0);
        // The amount given is the drop in the net amount: 175 - 163 = 12.
        QCOMPARE(m_tab->onlineDiscountAmountController, QStringLiteral("12"));
        // The goods value counts the sold rows at MRP, 2 x 100 + 2 x 50; the return is not in it.
        // The discount value below is 300 - 163 = 137.
        QCOMPARE(m_tab->goodsValueNet.toDouble(), 300.0);
        QCOMPARE(m_tab->totalDiscountValueNet.toDouble(), 137.0);
        QVERIFY(m_tab->isOnlineDiscountSelected);
        // The premium savings are set aside while the online discount is on, so that switching it
        // off can bring them back.
        QCOMPARE(m_tab->premiumSavingsOriginal.toDouble(), 12.0);
        QCOMPARE(m_tab->premiumSavings.toDouble(), 0.0);
        // The payments stay and the balance follows the new net amount.
        QCOMPARE(m_tab->cashAmountController, QStringLiteral("100"));
        QCOMPARE(m_tab->paymentModeAmounts.value("Cash"), 100);
        // 163 net less the 100 paid in cash.
        QCOMPARE(m_tab->remainingBalance, 63);
        QVERIFY(logContains(QStringLiteral("SALES      |  giving extra online discount")));
        QVERIFY(logContains(QStringLiteral("SALES      |  amount after giving extra online discount 163")));
    }

    void switchingOffRestoresEverything()
    {
        m_tab->premiumSavings = Money::fromDouble(12);
        MainSalesControllers::onChangingOnlineDiscount(true, *m_tab);
        MainSalesControllers::onChangingOnlineDiscount(false, *m_tab);
        // The values are back but not the exact texts: "10" has become "10.0" on the re-priced
        // rows, while the return row still reads "10".
        QCOMPARE(discountsOf(*m_tab), (QStringList{"10.0/10.0", "*/10.0/20.0", "10/10"}));
        QCOMPARE(m_tab->totalAmountNet.toDouble(), 175.0);
        QVERIFY(!m_tab->isOnlineDiscountSelected);
        QCOMPARE(m_tab->premiumSavings.toDouble(), 12.0);
        QCOMPARE(m_tab->onlineDiscountAmountController, QStringLiteral("0"));
    }

    // The tab's flag has to make a repeated call harmless: a second addition would give 20.0 on
    // row 1, and a second removal 5.0.
    void switchingOnTwiceAddsThePercentageOnce()
    {
        MainSalesControllers::onChangingOnlineDiscount(true, *m_tab);
        MainSalesControllers::onChangingOnlineDiscount(true, *m_tab);
        QCOMPARE(discountsOf(*m_tab), (QStringList{"15.0/15.0", "*/12.0/22.0", "10/10"}));
        QCOMPARE(m_tab->onlineDiscountAmountController, QStringLiteral("12"));
        // Off while already off takes nothing off.
        MainSalesControllers::onChangingOnlineDiscount(false, *m_tab);
        MainSalesControllers::onChangingOnlineDiscount(false, *m_tab);
        QCOMPARE(discountsOf(*m_tab), (QStringList{"10.0/10.0", "*/10.0/20.0", "10/10"}));
    }

    // A recalculation resets the payments and with them the online discount:
    // the percentage must leave the discounts, or switching on again adds it twice.
    void recalculationTakesTheDiscountOffFirst()
    {
        m_tab->premiumSavings = Money::fromDouble(12);
        MainSalesControllers::onChangingOnlineDiscount(true, *m_tab);
        // Called without its second argument, the calculation takes the online discount off and
        // clears the flag before it works out the totals, so the net amount is 175 again.
        CommonSalesController::completeCalculationController(*m_tab);
        QVERIFY(!m_tab->isOnlineDiscountSelected);
        QCOMPARE(discountsOf(*m_tab), (QStringList{"10.0/10.0", "*/10.0/20.0", "10/10"}));
        QCOMPARE(m_tab->totalAmountNet.toDouble(), 175.0);

        MainSalesControllers::onChangingOnlineDiscount(true, *m_tab);
        // 10 + 5 once more; had the first 5 stayed in, row 1 would now read 20.0.
        QCOMPARE(discountsOf(*m_tab), (QStringList{"15.0/15.0", "*/12.0/22.0", "10/10"}));
        QCOMPARE(m_tab->totalAmountNet.toDouble(), 163.0);
        QVERIFY(logContains(QStringLiteral("SALES      |  taking the extra online discount off")));
    }

    // Taking the discount off must only lower values that the switch itself wrote. The batch went
    // from 10 to 12.0 and was then overwritten with 7.00; subtracting 2 from that would leave 5.
    // The other batches still go back to 10.0 and 20.0.
    void aDiscountRewrittenSinceKeepsItsValue()
    {
        MainSalesControllers::onChangingOnlineDiscount(true, *m_tab);
        // A default discount or the clerk's own replaced one batch's discount.
        m_tab->itemsList.at(1)->multipleBatches.at(0)->discount = QStringLiteral("7.00");
        CommonSalesController::completeCalculationController(*m_tab);
        QCOMPARE(discountsOf(*m_tab), (QStringList{"10.0/10.0", "*/7.00/20.0", "10/10"}));
    }

    void theCompactRecalculationKeepsTheDiscount()
    {
        MainSalesControllers::onChangingOnlineDiscount(true, *m_tab);
        // With true as second argument the calculation leaves the flag and the raised discounts as
        // they are.
        CommonSalesController::completeCalculationController(*m_tab, true);
        QVERIFY(m_tab->isOnlineDiscountSelected);
        QCOMPARE(discountsOf(*m_tab), (QStringList{"15.0/15.0", "*/12.0/22.0", "10/10"}));
    }

    void clearingTheTabLeavesNoDiscountToTakeOff()
    {
        MainSalesControllers::onChangingOnlineDiscount(true, *m_tab);
        // The clearing keeps this row object in the tab, so the new bill below is written into the
        // same row that was re-priced before.
        auto kept = m_tab->itemsList.first();
        m_tab->clearAllDataExceptFirstRowFocus();
        QVERIFY(!m_tab->isOnlineDiscountSelected);
        item(*kept, QStringLiteral("SKU-9"), QStringLiteral("Medicine"), QStringLiteral("Tablet"));
        kept->mrp = QStringLiteral("100");
        // Exactly the text that switching on had written into this row. If any memory of the old
        // re-pricing survived the clearing, the calculation would lower it to 10.0.
        kept->discount = QStringLiteral("15.0");
        kept->quantityBulk = QStringLiteral("1");
        kept->multipleBatches = {batchRow("100", "15.0", "1")};
        CommonSalesController::completeCalculationController(*m_tab);
        // A new bill's discounts that happen to read as before are not lowered.
        QCOMPARE(discountsOf(*m_tab), (QStringList{"15.0/15.0"}));
    }
};

QTEST_MAIN(TestOnlineDiscount)
#include "test_online_discount.moc"
