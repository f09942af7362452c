// The four bills of a tab filled from its rows and totals, without a server
// or a screen: which rows go to which bill, how a row prints, the totals
// records and where the running numbers start.
#include "core/session/store_settings.h"
#include "printing/models/sales_aux_bill_model.h"
#include "printing/models/sales_bill_grid_data.h"
#include "printing/models/sales_bill_model.h"
#include "printing/models/sales_return_aux_bill_model.h"
#include "printing/models/sales_return_bill_model.h"
#include "sales/controllers/bill_print_filler.h"
#include "sales/controllers/common_sales_controller.h"
#include "sales/model/sales_grid_data.h"
#include "sales/model/sales_multiple_batch_grid_data.h"
#include "sales/model/sales_tab_model.h"
#include "support/app_fixture.h"

#include <QtTest>
#include <memory>

namespace {

using Row = std::shared_ptr<SalesGridData>;
using Paid = QMap<QString, qint64>;

// One grid line as a test describes it. The defaults give a plain sale from main stock: one pack
// at 100, nothing loose, batch B1, 12 % GST. Tests name just the fields that differ, and
// designated initialisers must follow the order of declaration, so moving a field here breaks the
// calls below. Prices and quantities are text, as the grid holds them.
struct Line {
    QString mrp = QStringLiteral("100");
    QString packs = QStringLiteral("1");
    QString loose = QStringLiteral("0");
    // Ends up on the batch's inventory, not on the row: the kind of stock belongs to the batch.
    bool auxStock = false;
    // Only marks the row. The packs keep the sign they were given, so a test that wants a negative
    // quantity writes it itself.
    bool isReturn = false;
    QString batchNo = QStringLiteral("B1");
    QString gst = QStringLiteral("12");
};

// Builds a row with a single batch, with IDs derived from the name: "Sold" gives "SKU-Sold" and
// "INV-Sold". The GST rate is set on the batch, the row and the selected item alike, so the result
// does not depend on which one is read. No amounts are set: tabWith() has them calculated, and
// printedRow() writes its own.
Row row(const QString &name, const Line &line)
{
    auto b = std::make_shared<SalesMultipleBatchGridData>();
    b->batchNo = line.batchNo;
    b->expiry = QStringLiteral("Jan-27");
    b->mrp = line.mrp;
    b->quantityBulk = line.packs;
    b->quantityLoose = line.loose;
    b->gst = line.gst;
    b->discount = QStringLiteral("0.00");
    b->batchInventory.inventoryID = QStringLiteral("INV-") + name;
    b->batchInventory.isAuxSale = line.auxStock;
    auto r = std::make_shared<SalesGridData>();
    r->skuID = QStringLiteral("SKU-") + name;
    r->itemName = name;
    r->selectedItem.medicineName = name;
    r->selectedItem.hsn = QStringLiteral("3004");
    r->selectedItem.pack = QStringLiteral("10");
    r->selectedItem.gst = line.gst;
    r->gst = line.gst;
    r->discount = QStringLiteral("0.00");
    r->isReturnRow = line.isReturn;
    r->multipleBatches = {b};
    return r;
}

// Makes a tab that is ready for filling. The list holds shared pointers, so the calculation works
// on the very rows the caller passed in, not on copies.
std::shared_ptr<SalesTabModel> tabWith(const QList<Row> &rows)
{
    auto tab = std::make_shared<SalesTabModel>();
    tab->itemsList = rows;
    // An empty row at the end. The expected lists have no unnamed entry, so the filler must pass
    // over it.
    tab->itemsList.append(std::make_shared<SalesGridData>());
    // Runs before any filling, because the rows carry only prices, quantities and rates, while the
    // totals records need calculated sums.
    CommonSalesController::completeCalculationController(*tab);
    return tab;
}

// Lists the names in printed order, so one comparison covers which rows are there, their order and
// any repeats.
QStringList names(const QList<SalesBillGridData> &rows)
{
    QStringList out;
    for (const SalesBillGridData &r : rows)
        out << r.itemName.toString();
    return out;
}

// A sale and a return of each kind of stock, one dropped row.
QList<Row> mixedRows()
{
    Row dropped = row(QStringLiteral("Dropped"), {});
    dropped->isDroppedRow = true;
    // Differs from a plain sale only in its empty SKU ID. The name stays, so the row would show up
    // as "NoSku" if it were not skipped.
    Row noSku = row(QStringLiteral("NoSku"), {});
    noSku->skuID.clear();
    // Seven rows, of which five can print. "Sold" and "Sold2" stand at opposite ends, so the tests
    // also see that rows keep their order when those between them go elsewhere.
    return {row(QStringLiteral("Sold"), {}),
            row(QStringLiteral("AuxSold"), {.auxStock = true}),
            dropped,
            row(QStringLiteral("Back"), {.isReturn = true}),
            row(QStringLiteral("AuxBack"), {.auxStock = true, .isReturn = true}),
            noSku,
            row(QStringLiteral("Sold2"), {.mrp = QStringLiteral("50")})};
}

} // namespace

// Fills the bill models that hang on a tab and reads them back. The path is the same throughout:
// tabWith() calculates the sums, fillPartyAndRows() writes the party record and spreads the rows
// over four bills, then one function per bill writes its totals and raises the flag that the bill
// exists. The filler changes the tab in place and returns little, so the checks look at the tab.
// The row printing and the running numbers are tested apart, without a filled tab.
class TestBillPrintFiller : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_fixture;

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        StoreSettings::isCrossSalesAllowed = false;
    }
    // The setting is static and outlasts a test. It is put back here since cleanup() also runs
    // when a check has failed halfway through.
    void cleanup()
    {
        StoreSettings::isCrossSalesAllowed = false;
        m_fixture.reset();
    }

    // Each batch row goes to the bill of its kind: by its stock, or by the
    // tab's Aux box where cross sales are allowed; rows left from an earlier
    // filling are gone.
    void rowsGoToTheirBills_data()
    {
        QTest::addColumn<bool>("crossSales");
        QTest::addColumn<bool>("tabAux");
        QTest::addColumn<QStringList>("sale");
        QTest::addColumn<QStringList>("aux");
        QTest::addColumn<QStringList>("ret");
        QTest::addColumn<QStringList>("retAux");
        // The tab's Aux box is ticked on purpose: with cross sales off it must have no effect, and
        // each row follows its own stock.
        QTest::newRow("by stock") << false << true << QStringList{"Sold", "Sold2"} << QStringList{"AuxSold"}
                                  << QStringList{"Back"} << QStringList{"AuxBack"};
        // Now the stock has no say: "AuxSold" prints on the GST bill, between the two others as in
        // the grid. Sales and returns still go to separate bills.
        QTest::newRow("cross sales, main box") << true << false << QStringList{"Sold", "AuxSold", "Sold2"}
                                               << QStringList{} << QStringList{"Back", "AuxBack"} << QStringList{};
        QTest::newRow("cross sales, Aux box") << true << true << QStringList{} << QStringList{"Sold", "AuxSold", "Sold2"}
                                              << QStringList{} << QStringList{"Back", "AuxBack"};
    }
    void rowsGoToTheirBills()
    {
        QFETCH(bool, crossSales);
        QFETCH(bool, tabAux);
        QFETCH(QStringList, sale);
        QFETCH(QStringList, aux);
        QFETCH(QStringList, ret);
        QFETCH(QStringList, retAux);
        StoreSettings::isCrossSalesAllowed = crossSales;
        // The cross sales setting is already in place here, so calculation and filling work under
        // the same rule.
        const auto tab = tabWith(mixedRows());
        tab->isAuxSale = tabAux;
        // A row from an earlier filling is put into all four bills. No expected list names it, so
        // a bill that ends up without rows must be emptied too.
        SalesBillGridData stale;
        stale.itemName = QStringLiteral("Stale");
        for (auto *items : {&tab->salesBillModel->gridItems, &tab->salesAuxBillModel->gridItems,
                            &tab->salesReturnBillModel->gridItems, &tab->salesReturnAuxBillModel->gridItems})
            items->append(stale);

        BillPrintFiller::fillPartyAndRows(*tab, QStringLiteral("Counter 2"));
        QCOMPARE(names(tab->salesBillModel->gridItems), sale);
        QCOMPARE(names(tab->salesAuxBillModel->gridItems), aux);
        QCOMPARE(names(tab->salesReturnBillModel->gridItems), ret);
        QCOMPARE(names(tab->salesReturnAuxBillModel->gridItems), retAux);
    }

    // The one mobile number serves as both phone and WhatsApp number, the date is taken over as
    // typed, and the counter's name comes from the argument, not from the tab.
    void partyRecordFromTheTab()
    {
        const auto tab = tabWith({row(QStringLiteral("Sold"), {})});
        tab->nameInInvoiceController = QStringLiteral("Asha Rao");
        tab->mobileNumberController = QStringLiteral("9000000001");
        tab->addressController = QStringLiteral("4 Lake Road");
        tab->doctorNameController = QStringLiteral("Dr Menon");
        tab->doctorRegNoController = QStringLiteral("KMC-9");
        tab->invoiceDateController = QStringLiteral("2026-12-15");
        tab->gstinController = QStringLiteral("29ABCDE1234F1Z5");
        tab->isPremiumCustomer = true;
        BillPrintFiller::fillPartyAndRows(*tab, QStringLiteral("Counter 2"));
        const CustomerBillData &party = *tab->customerBillInfo;
        // Compared as a single list, so a failure reports the index of the first field that
        // differs.
        QCOMPARE((QStringList{party.name, party.phoneNumber, party.whatsappNumber, party.address,
                              party.doctorName, party.doctorRegistrationNumber, party.billDateTime, party.posName,
                              party.gstin}),
                 (QStringList{"Asha Rao", "9000000001", "9000000001", "4 Lake Road", "Dr Menon", "KMC-9",
                              "2026-12-15", "Counter 2", "29ABCDE1234F1Z5"}));
        QVERIFY(party.isPremium);
    }

    // How one batch row prints on the GST bill and on the auxiliary bill.
    void printedRow_data()
    {
        // The first three columns go in, the last three are the expected print. The loose quantity
        // is not among the inputs, as printedRow() sets it to 3 for each case.
        QTest::addColumn<QString>("packs");
        QTest::addColumn<QString>("batchNo");
        QTest::addColumn<bool>("isReturn");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("loose");
        QTest::addColumn<QString>("batchPrinted");
        QTest::newRow("a sale") << "2" << "B1" << false << "2" << "3" << "B1";
        // The packs lose their sign, "-2" printing as "2", and the loose quantity prints as "0"
        // although the row holds 3.
        QTest::newRow("a return's packs without the sign") << "-2" << "B1" << true << "2" << "0" << "B1";
        // Text that is not a number passes through unchanged instead of turning into 0.
        QTest::newRow("typed text as typed") << "2 strips" << "B1" << false << "2 strips" << "3" << "B1";
        // An empty batchPrinted also makes printedRow() expect an empty expiry, although the batch
        // has one.
        QTest::newRow("the placeholder batch prints none") << "1" << "Dummy001" << false << "1" << "3" << "";
    }
    // Formats the same batch twice, once for each kind of bill. Quantities and total agree on
    // both, while HSN code, GST shares and batch number appear on the GST bill only.
    void printedRow()
    {
        QFETCH(QString, packs);
        QFETCH(QString, batchNo);
        QFETCH(bool, isReturn);
        QFETCH(QString, quantity);
        QFETCH(QString, loose);
        QFETCH(QString, batchPrinted);
        // The row is not marked as a return even in the return case: the formatting functions are
        // told so by their last argument.
        const Row r = row(QStringLiteral("Alpha"), {.mrp = QStringLiteral("100"), .packs = packs,
                                                    .loose = QStringLiteral("3"), .batchNo = batchNo,
                                                    .gst = QStringLiteral("18")});
        SalesMultipleBatchGridData &batch = *r->multipleBatches.first();
        // No calculation runs in this test, so the amount is set by hand, negative for a return as
        // the grid would have it. Both signs must print as "230.5".
        batch.amount = Money::fromDouble(isReturn ? -230.5 : 230.5);

        const SalesBillGridData main = BillPrintFiller::setGridDataToModel(batch, *r, isReturn);
        QCOMPARE(main.quantity, quantity);
        QCOMPARE(main.looseQuantity, loose);
        QCOMPARE(main.batchNumber.toString(), batchPrinted);
        QCOMPARE(main.expiry.toString(), batchPrinted.isEmpty() ? QString() : QStringLiteral("Jan-27"));
        QCOMPARE(main.hsnCode.toString(), QStringLiteral("3004"));
        // The 18 % rate is split evenly between the two taxes: 18 / 2 = 9.0.
        QCOMPARE(main.cgst, QStringLiteral("9.0%"));
        QCOMPARE(main.sgst, QStringLiteral("9.0%"));
        QCOMPARE(main.totalAmount, QStringLiteral("230.5"));

        const SalesBillGridData aux = BillPrintFiller::setAuxGridDataToModel(batch, *r, isReturn);
        QCOMPARE(aux.quantity, quantity);
        QCOMPARE(aux.looseQuantity, loose);
        QCOMPARE(aux.totalAmount, QStringLiteral("230.5"));
        // The auxiliary bill prints no GST details.
        QVERIFY(aux.hsnCode.toString().isEmpty());
        QVERIFY(aux.cgst.isEmpty());
        QVERIFY(aux.batchNumber.toString().isEmpty());
    }

    // The totals records of the four bills: the sale's with its GST summary,
    // the auxiliary net in whole rupees, the returns without their sign.
    void totalsRecords()
    {
        // 2 x 112.00 at 12 % on the GST bill, 10.50 on the auxiliary one,
        // 50.00 back at 5 % and 30.00 back from auxiliary stock.
        const auto tab = tabWith({row(QStringLiteral("Sold"), {.mrp = QStringLiteral("112"), .packs = QStringLiteral("2")}),
                                  row(QStringLiteral("AuxSold"), {.mrp = QStringLiteral("10.50"), .auxStock = true}),
                                  row(QStringLiteral("Back"), {.mrp = QStringLiteral("50"), .isReturn = true,
                                                               .gst = QStringLiteral("5")}),
                                  row(QStringLiteral("AuxBack"), {.mrp = QStringLiteral("30"), .auxStock = true,
                                                                  .isReturn = true})});
        tab->voucherAmountController = QStringLiteral("20");
        tab->isOnlineDiscountSelected = true;
        // Comes before the totals, in the order in which a bill is filled.
        BillPrintFiller::fillPartyAndRows(*tab, QString());

        BillPrintFiller::fillSaleTotals(*tab, BillFigures::invoiceGst(*tab));
        // Held by reference, so the last check of this test reads the sale's record again after
        // the other three bills have been filled.
        const SalesPaymentBillData &sale = tab->salesBillModel->paymentData;
        // The voucher of 20 does not lower the total here: 2 x 112 stays 224.00, and the voucher
        // is handed on as a figure of its own.
        QCOMPARE(sale.netTotalAmount, QStringLiteral("224.00"));
        QCOMPARE(sale.totalBillAmount, QStringLiteral("224.00"));
        // The prices include the tax: 224.00 / 1.12 = 200.00 before tax, which leaves 24.00, or
        // 12.00 for each half.
        QCOMPARE(sale.aggregatedGSTInfo, QStringLiteral("GST : 12.00% CGST: 12.00 SGST: 12.00"));
        QCOMPARE(sale.voucherAmount, QStringLiteral("20"));
        QVERIFY(sale.onlineDiscountSelected);
        // Raised by filling the totals. The choice of bills builds its buttons from these flags.
        QVERIFY(tab->hasSalesBill);

        BillPrintFiller::fillAuxTotals(*tab);
        const SalesPaymentBillData &aux = tab->salesAuxBillModel->paymentData;
        // Only the net is rounded, from 10.50 to 11; the bill's total keeps its paise.
        QCOMPARE(aux.netTotalAmount, QStringLiteral("11"));
        QCOMPARE(aux.totalBillAmount, QStringLiteral("10.50"));
        QVERIFY(tab->hasAuxBill);

        BillPrintFiller::fillReturnTotals(*tab);
        BillPrintFiller::fillReturnAuxTotals(*tab);
        // The return is a plain 50.00 here; that it is money going back shows from the bill it
        // stands on.
        QCOMPARE(tab->salesReturnBillModel->paymentData.totalBillAmount, QStringLiteral("50.00"));
        QCOMPARE(tab->salesReturnAuxBillModel->paymentData.totalBillAmount, QStringLiteral("30.00"));
        QVERIFY(tab->hasReturnBill && tab->hasReturnAuxBill);
        // The GST summary of the sale is not the returns'.
        QVERIFY(!sale.aggregatedGSTInfo.contains(QStringLiteral("5.00%")));
    }

    // What the payment code of each sale bill asks for: what its payments
    // leave unpaid, credit included. A 224.00 sale and an 11 auxiliary one.
    void amountStillToPay_data()
    {
        // Payments are whole rupees by mode, and both bills together ask for 224 + 11 = 235. They
        // cover the sale first, and only what is left over goes to the auxiliary bill. Amounts
        // under "Credit" count as unpaid.
        QTest::addColumn<QMap<QString, qint64>>("paid");
        QTest::addColumn<QString>("sale");
        QTest::addColumn<QString>("aux");
        using Paid = QMap<QString, qint64>;
        QTest::newRow("nothing paid yet") << Paid{} << "224.00" << "11.00";
        // 200 + 35 = 235 covers both bills, whatever the mix of modes.
        QTest::newRow("paid in full") << Paid{{"Cash", 200}, {"UPI", 35}} << "0.00" << "0.00";
        // Only the 215 in cash counts: 224 - 215 = 9 is still open on the sale, and nothing is
        // left for the auxiliary 11. Together that is the 20 on credit.
        QTest::newRow("part on credit") << Paid{{"Cash", 215}, {"Credit", 20}} << "9.00" << "11.00";
        QTest::newRow("all on credit") << Paid{{"Credit", 235}} << "224.00" << "11.00";
        // The 65 is change, 300 - 235. It must neither appear as still to pay nor push an amount
        // below zero.
        QTest::newRow("cash over the bill") << Paid{{"Cash", 300}, {"To Return", 65}} << "0.00" << "0.00";
        // 224 - 100 = 124. The payment is not shared out between the bills, so the auxiliary one
        // stays open in full.
        QTest::newRow("short of the sale") << Paid{{"Card", 100}} << "124.00" << "11.00";
    }
    void amountStillToPay()
    {
        // The alias is needed here: the comma in QMap<QString, qint64> would split the macro's
        // arguments.
        QFETCH(Paid, paid);
        QFETCH(QString, sale);
        QFETCH(QString, aux);
        const auto tab = tabWith({row(QStringLiteral("Sold"), {.mrp = QStringLiteral("112"), .packs = QStringLiteral("2")}),
                                  row(QStringLiteral("AuxSold"), {.mrp = QStringLiteral("10.50"), .auxStock = true})});
        // Set before the totals are filled, as the amounts to pay are worked out there.
        tab->paymentModeAmounts = paid;
        BillPrintFiller::fillPartyAndRows(*tab, QString());
        BillPrintFiller::fillSaleTotals(*tab, BillFigures::invoiceGst(*tab));
        BillPrintFiller::fillAuxTotals(*tab);
        QCOMPARE(tab->salesBillModel->paymentData.amountToPay, sale);
        QCOMPARE(tab->salesAuxBillModel->paymentData.amountToPay, aux);
        // The numeric getter must agree with the printed text, so "224.00" reads back as 224.0.
        QCOMPARE(tab->salesBillModel->getAmountToPay(), sale.toDouble());
    }

    // Sale and auxiliary bills share one running number, returns another.
    void startingNumbers_data()
    {
        // The first six columns describe the tab, the last two the expected numbers. An empty
        // result means that the tab holds no number to start from.
        QTest::addColumn<QString>("saleBill");
        QTest::addColumn<QString>("auxBill");
        QTest::addColumn<QString>("returnAuxBill");
        QTest::addColumn<QString>("storedNumber");
        QTest::addColumn<QString>("invoiceID");
        QTest::addColumn<bool>("pastSale");
        QTest::addColumn<QString>("sale");
        QTest::addColumn<QString>("ret");
        QTest::newRow("new bill: both fetched") << "" << "" << "" << "" << "" << false << "" << "";
        // Where both bills carry a number the sale's wins: S-1, not S-9.
        QTest::newRow("the sale bill's number") << "S-1" << "S-9" << "" << "" << "" << false << "S-1" << "";
        // With no number on the sale bill the auxiliary bill's S-9 stands in for it, while R-4
        // goes to the returns and does not mix with the sales.
        QTest::newRow("the aux bill's number") << "" << "S-9" << "R-4" << "" << "" << false << "S-9" << "R-4";
        QTest::newRow("a stored sale") << "" << "" << "" << "MG-5" << "BRI-5" << false << "MG-5" << "";
        // The ID decides before the past sale flag: "RET-6" makes MG-6 a return's number although
        // pastSale is set.
        QTest::newRow("a stored return") << "" << "" << "" << "MG-6" << "RET-6" << true << "" << "MG-6";
        // Without an ID there is no prefix to go by, so the flag alone makes MG-7 a sale's number.
        QTest::newRow("a past sale without its ID") << "" << "" << "" << "MG-7" << "" << true << "MG-7" << "";
        // Neither an ID nor the flag says that the bill was stored, so MG-8 is not taken for
        // either side.
        QTest::newRow("a number but no stored bill") << "" << "" << "" << "MG-8" << "" << false << "" << "";
        // A number already on the bill goes before the stored one, so S-2 is kept and MG-9
        // ignored.
        QTest::newRow("the bill's number first") << "S-2" << "" << "" << "MG-9" << "BRI-9" << false << "S-2" << "";
    }
    void startingNumbers()
    {
        QFETCH(QString, saleBill);
        QFETCH(QString, auxBill);
        QFETCH(QString, returnAuxBill);
        QFETCH(QString, storedNumber);
        QFETCH(QString, invoiceID);
        QFETCH(bool, pastSale);
        QFETCH(QString, sale);
        QFETCH(QString, ret);
        // No rows and no filling are needed: the bill models exist from the tab's construction,
        // and the numbers are read from them and from the tab's own fields.
        SalesTabModel tab;
        tab.salesBillModel->paymentData.invoiceNumber = saleBill;
        tab.salesAuxBillModel->paymentData.invoiceNumber = auxBill;
        tab.salesReturnAuxBillModel->paymentData.invoiceNumber = returnAuxBill;
        tab.salesInvoiceNumber = storedNumber;
        tab.invoiceID = invoiceID;
        tab.isPastSales = pastSale;
        const BillPrintFiller::StartingNumbers start = BillPrintFiller::startingNumbers(tab);
        QCOMPARE(start.sale, sale);
        QCOMPARE(start.ret, ret);
    }
};

QTEST_MAIN(TestBillPrintFiller)
#include "test_bill_print_filler.moc"
