// What a submission posts, planned from a bill without any request: the
// split into the four bills, the payments of each and the order objects.
#include "core/session/store_settings.h"
#include "sales/controllers/submission_plan.h"
#include "sales/model/sales_grid_data.h"
#include "sales/model/sales_multiple_batch_grid_data.h"
#include "sales/model/sales_tab_model.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>
#include <memory>

namespace {

// An amount in rupees and, as grid text, the packs sold. The defaults let a plain main-stock batch
// of one pack be written as {"A1", 100.4}.
struct Batch {
    QString batchNo;
    double amount;
    bool aux = false;
    QString packs = QStringLiteral("1");
};

// Builds a grid row with one batch line per entry. The rate is the same for each line, 30 less 15%
// = 25.50, while the amount comes from the caller. For A1 that is 100.4 for one pack, so a plan
// that worked the amount out from rate and quantity would not match.
std::shared_ptr<SalesGridData> row(const QString &skuID, QList<Batch> batches, bool isReturn = false)
{
    auto r = std::make_shared<SalesGridData>();
    r->skuID = r->selectedItem.skuID = skuID;
    r->itemName = r->selectedItem.medicineName = QStringLiteral("Item ") + skuID;
    r->selectedItem.pack = QStringLiteral("10 Tablets");
    r->selectedItem.gst = QStringLiteral("12");
    r->isReturnRow = isReturn;
    for (const Batch &b : batches) {
        auto line = std::make_shared<SalesMultipleBatchGridData>();
        line->batchNo = line->batchInventory.batchNo = b.batchNo;
        line->batchInventory.inventoryID = QStringLiteral("INV-") + b.batchNo;
        // The stock kind sits on the batch and not on the row, which is what lets a single row be
        // split between the main and the auxiliary bill.
        line->batchInventory.isAuxSale = b.aux;
        line->quantityBulk = b.packs;
        line->quantityLoose = QStringLiteral("0");
        line->sellRate = QStringLiteral("25.50");
        line->mrp = QStringLiteral("30");
        line->discount = QStringLiteral("15");
        line->expiry = QStringLiteral("Sep-29");
        line->amount = Money::fromDouble(b.amount);
        r->multipleBatches.append(line);
    }
    return r;
}

// A bill of every kind: a row split over main and auxiliary stock, a manual
// return to the main bill and one to the auxiliary bill, a row let go at the
// quantity alert and a typed row without an item.
std::shared_ptr<SalesTabModel> bill(bool withSale = true)
{
    auto tab = std::make_shared<SalesTabModel>();
    // Drops whatever rows a new tab starts with, so that the rows appended below are the whole
    // bill.
    tab->itemsList.clear();
    tab->selectedCustomer.userID = QStringLiteral("CUS-0002");
    tab->selectedCustomer.name = QStringLiteral("Vikram Nair");
    tab->draftID = QStringLiteral("SDR-0042");
    tab->nameInInvoiceController = QStringLiteral("V. Nair");
    tab->premiumSavings = Money::fromRupees(7);
    // Without the sale, the two returns are what is left to post. The sold row goes in first
    // because thePlanIsTheBillAsSubmitted edits the first row of the list.
    if (withSale)
        tab->itemsList.append(row("SKU-A", {{"A1", 100.4}, {"A2", 50, true}}));
    auto manual = row("SKU-B", {{"B1", 30}}, true);
    manual->isManualReturn = true;
    tab->itemsList.append(manual);
    tab->itemsList.append(row("SKU-C", {{"C1", 20, true}}, true));
    // Zero packs and the dropped mark: this row must not reach a bill. The tests compare complete
    // batch lists, so a stray SKU-D/D1 would show up in them.
    auto dropped = row("SKU-D", {{"D1", 0, false, QStringLiteral("0")}});
    dropped->isDroppedRow = true;
    tab->itemsList.append(dropped);
    auto typed = std::make_shared<SalesGridData>();
    typed->itemName = QStringLiteral("Crocn");
    tab->itemsList.append(typed);

    // The totals are set by hand to match the rows, since nothing here calculates them. With the
    // sale the discount is 120 - 100.4 = 19.6. Returns are held as negative totals, so the net is
    // 100.4 + 50 - 30 - 20 = 100.4, and without the sale it is -50.
    tab->totalAmount = Money::fromDouble(withSale ? 100.4 : 0);
    tab->goodsValue = Money::fromDouble(withSale ? 120 : 0);
    tab->totalDiscountValue = tab->goodsValue - tab->totalAmount;
    tab->totalAmountAux = tab->goodsValueAux = Money::fromDouble(withSale ? 50 : 0);
    tab->totalAmountReturn = tab->goodsValueReturn = Money::fromDouble(-30);
    tab->totalAmountReturnAux = tab->goodsValueReturnAux = Money::fromDouble(-20);
    tab->totalAmountNet = tab->totalAmount + tab->totalAmountAux + tab->totalAmountReturn + tab->totalAmountReturnAux;
    return tab;
}

// Reduces a bill to "skuID/batchNo" texts in posting order, so that one comparison catches a
// missing, an extra, a misplaced or a reordered entry.
QStringList batchesOf(const PlannedBill &bill)
{
    QStringList found;
    for (const QJsonValue &v : bill.entries)
        found << v.toObject().value("skuID").toString() + "/" + v.toObject().value("batchNo").toString();
    return found;
}

// Writes payments as text such as "Cash 20, UPI 30". QJsonValue::toInteger gives 0 for a number
// with a fraction, so an amount that isn't in whole rupees fails the comparison as well.
QString describe(const QJsonArray &payments)
{
    QStringList parts;
    for (const QJsonValue &v : payments)
        parts << v.toObject().value("paymentMethod").toString() + " "
                     + QString::number(v.toObject().value("paymentAmount").toInteger());
    return parts.join(", ");
}

} // namespace

class TestSubmissionPlan : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QtTest runs this before each test function and each data row. The setting is static and two
    // of the tests switch it on, so without this reset it would carry over into the tests that
    // follow.
    void init() { StoreSettings::isCrossSalesAllowed = false; }

    void batchRowsGoToTheirBills()
    {
        // The tab is a temporary that is gone after this statement, so the plan has to hold its
        // own copy of whatever is checked below.
        const SubmissionPlan plan = SubmissionPlan::fromTab(*bill());
        QCOMPARE(batchesOf(plan.mainSale), QStringList{"SKU-A/A1"});
        QCOMPARE(batchesOf(plan.auxSale), QStringList{"SKU-A/A2"});
        QCOMPARE(batchesOf(plan.mainReturn), QStringList{"SKU-B/B1"});
        QCOMPARE(batchesOf(plan.auxReturn), QStringList{"SKU-C/C1"});
        QVERIFY(plan.hasSales() && plan.hasReturn());

        const QJsonObject sold = plan.mainSale.entries.first().toObject();
        QCOMPARE(sold.value("quantity").toInteger(), 1);
        QCOMPARE(sold.value("unitPrice").toDouble(), 25.5);
        // The entry keeps the paise of the line amount, while the bill amount of the order goes
        // out in whole rupees.
        QCOMPARE(sold.value("totalAmount").toDouble(), 100.4);
        QCOMPARE(sold.value("inventoryID").toString(), QStringLiteral("INV-A1"));
        const QJsonObject manual = plan.mainReturn.entries.first().toObject();
        QCOMPARE(manual.value("userID").toString(), QStringLiteral("CUS-0002"));
        QCOMPARE(manual.value("quantityReturned").toInteger(), 1);
        QVERIFY(manual.value("manualReturn").toBool());
        QVERIFY(!manual.value("aux").toBool());
        // This return is auxiliary but not manual, the reverse of the one above, so the two flags
        // are shown to be set independently.
        const QJsonObject auxReturn = plan.auxReturn.entries.first().toObject();
        QVERIFY(auxReturn.value("aux").toBool());
        QVERIFY(!auxReturn.value("manualReturn").toBool());

        // With cross sales the tab's switch sends every batch to the auxiliary bills.
        StoreSettings::isCrossSalesAllowed = true;
        auto crossed = bill();
        crossed->isAuxSale = true;
        const SubmissionPlan aux = SubmissionPlan::fromTab(*crossed);
        QVERIFY(aux.mainSale.isEmpty() && aux.mainReturn.isEmpty());
        // A1 and B1 are main-stock batches, yet they move to the auxiliary bills and keep their
        // place in grid order ahead of A2 and C1.
        QCOMPARE(batchesOf(aux.auxSale), (QStringList{"SKU-A/A1", "SKU-A/A2"}));
        QCOMPARE(batchesOf(aux.auxReturn), (QStringList{"SKU-B/B1", "SKU-C/C1"}));
    }

    // The payment modes are used up bill by bill. The main sale needs 100 and takes it from the
    // 120 in cash; the auxiliary sale needs 50 and takes the 20 left in cash plus 30 by UPI. The
    // refunds of 30 and 20 are booked as negative UPI payments.
    void paymentsAreSplitOverTheBills()
    {
        auto tab = bill();
        tab->paymentModeAmounts = {{"Cash", 120}, {"UPI", 100}};
        const SubmissionPlan plan = SubmissionPlan::fromTab(*tab);
        QCOMPARE(describe(plan.mainSale.payments), QStringLiteral("Cash 100"));
        QCOMPARE(describe(plan.auxSale.payments), QStringLiteral("Cash 20, UPI 30"));
        QCOMPARE(describe(plan.mainReturn.payments), QStringLiteral("UPI -30"));
        QCOMPARE(describe(plan.auxReturn.payments), QStringLiteral("UPI -20"));
        QVERIFY(!plan.addBalance);
    }

    void theOrdersCarryTheBillsFigures()
    {
        auto tab = bill();
        tab->paymentModeAmounts = {{"Cash", 120}, {"UPI", 100}};
        const SubmissionPlan plan = SubmissionPlan::fromTab(*tab);
        const QString at = QStringLiteral("2026-12-16 10:00:00.123");

        // The first argument picks the bill, false for main and true for auxiliary. Number and
        // time are passed in as text and come back unchanged in the order.
        const QJsonObject main = plan.saleOrder(false, "MG-000001", at);
        QCOMPARE(main.value("salesInvoiceNumber").toString(), QStringLiteral("MG-000001"));
        QCOMPARE(main.value("salesDatetime").toString(), at);
        QCOMPARE(main.value("draftID").toString(), QStringLiteral("SDR-0042"));
        QCOMPARE(main.value("saleType").toString(), QStringLiteral("mainSales"));
        QCOMPARE(main.value("billAmount").toInteger(), 100); // whole rupees
        QCOMPARE(main.value("goodsValue").toDouble(), 120.0);
        QCOMPARE(main.value("discountAmount").toDouble(), 19.6);
        QCOMPARE(main.value("premiumSavings").toDouble(), 7.0);
        // The name typed for the invoice is sent here, not the name of the selected customer,
        // which differs in this bill.
        QCOMPARE(main.value("patientName").toString(), QStringLiteral("V. Nair"));
        QCOMPARE(main.value("medicineArray").toArray(), plan.mainSale.entries);
        QCOMPARE(describe(main.value("paymentArray").toArray()), QStringLiteral("Cash 100"));
        QCOMPARE(main.value("userDetails").toObject().value("userID").toString(), QStringLiteral("CUS-0002"));

        const QJsonObject aux = plan.saleOrder(true, "MG-000002", at);
        QCOMPARE(aux.value("saleType").toString(), QStringLiteral("auxSales"));
        QCOMPARE(aux.value("gstAmount").toDouble(), 0.0);
        QCOMPARE(aux.value("billAmount").toInteger(), 50);

        const QJsonArray adjust{QJsonObject{{"skuID", "SKU-B"}, {"batchNo", "B1"}}};
        const QJsonObject refund = plan.returnOrder(false, "MG-R000001", at, adjust);
        QCOMPARE(refund.value("returnInvoiceNumber").toString(), QStringLiteral("MG-R000001"));
        QCOMPARE(refund.value("returnDateTime").toString(), at);
        QCOMPARE(refund.value("billAmount").toInteger(), 30); // a return's amount goes out positive
        QCOMPARE(refund.value("goodsValue").toDouble(), 30.0);
        QCOMPARE(refund.value("returnArray").toArray(), plan.mainReturn.entries);
        QCOMPARE(refund.value("negativeInventoryToAdjust").toArray(), adjust);
        // When no adjustments are passed the key is left out altogether, not sent as an empty
        // array.
        QVERIFY(!plan.returnOrder(true, "MG-R000002", at).contains("negativeInventoryToAdjust"));
    }

    // The advance is taken once and the balance goes with one post only.
    void advanceAndBalanceGoOnce_data()
    {
        QTest::addColumn<bool>("withSale");
        QTest::addColumn<bool>("crossSales");
        QTest::addColumn<bool>("mainAdvance");
        QTest::addColumn<bool>("auxAdvance");
        QTest::newRow("main and auxiliary sale: the main one") << true << false << true << false;
        // Cross sales together with the tab's switch send A1 to the auxiliary bill too. The main
        // sale is then empty, and the advance falls to the auxiliary one.
        QTest::newRow("auxiliary sale only: the auxiliary one") << true << true << false << true;
        QTest::newRow("return only: no sale takes it") << false << false << false << false;
    }
    void advanceAndBalanceGoOnce()
    {
        QFETCH(bool, withSale);
        QFETCH(bool, crossSales);
        QFETCH(bool, mainAdvance);
        QFETCH(bool, auxAdvance);
        StoreSettings::isCrossSalesAllowed = crossSales;
        auto tab = bill(withSale);
        tab->isAuxSale = crossSales;
        tab->advancesAmountController = QStringLiteral("10");
        // "Advances" and "Add Balance" stand among the payment modes, next to the cash. The tests
        // below follow the 10 into the order's advance and the 5 into the balance.
        tab->paymentModeAmounts = {{"Advances", 10}, {"Cash", 150}, {"Add Balance", 5}};
        const SubmissionPlan plan = SubmissionPlan::fromTab(*tab);
        const QString at = QStringLiteral("2026-12-16 10:00:00.000");
        if (!plan.mainSale.isEmpty())
            QCOMPARE(plan.saleOrder(false, "MG-1", at).value("advance").toInteger(), mainAdvance ? 10 : 0);
        // Tests for the key itself: next to a main sale the auxiliary order must carry no advance
        // at all, not even a zero.
        if (!plan.auxSale.isEmpty())
            QCOMPARE(plan.saleOrder(true, "MG-2", at).contains("advance"), auxAdvance);
        QCOMPARE(plan.hasSales(), withSale);
        // The balance goes with the sale if there is one and with the return otherwise. The other
        // side must be nullopt, so that the 5 is not posted twice.
        QCOMPARE(plan.saleBalance(), withSale ? std::optional<qint64>(5) : std::nullopt);
        QCOMPARE(plan.returnBalance(), withSale ? std::nullopt : std::optional<qint64>(5));
    }

    // The plan is what gets posted: a tab cleared or edited afterwards
    // changes none of it.
    void thePlanIsTheBillAsSubmitted()
    {
        auto tab = bill();
        tab->paymentModeAmounts = {{"Cash", 120}, {"UPI", 100}};
        const SubmissionPlan plan = SubmissionPlan::fromTab(*tab);
        const QJsonObject before = plan.saleOrder(false, "MG-1", "t");
        // Edits the batch line in place through its shared pointer. A plan that kept pointers to
        // the rows would now report 9 packs.
        tab->itemsList.first()->multipleBatches.first()->quantityBulk = QStringLiteral("9");
        tab->clearAllData();
        QCOMPARE(plan.saleOrder(false, "MG-1", "t"), before);
        // Shows that the order held real content before the change, so the comparison above cannot
        // pass on two empty orders.
        QCOMPARE(before.value("medicineArray").toArray().first().toObject().value("quantity").toInteger(), 1);
    }
};

// Generates main() for the test class. The .moc include after it is needed because a Q_OBJECT
// class declared in a .cpp file has its meta-object code generated into that file.
QTEST_MAIN(TestSubmissionPlan)
#include "test_submission_plan.moc"
