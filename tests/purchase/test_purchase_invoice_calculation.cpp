// The invoice's rows and totals worked out from the typed texts: the full
// calculation of the main controller and the quick one of the item provider.
#include "core/calculations/money.h"
#include "support/money_text.h"
#include "purchase/controllers/purchase_invoice_calculation.h"
#include "purchase/controllers/purchase_invoice_main_controller.h"
#include "purchase/controllers/purchase_invoice_provider.h"
#include "purchase/controllers/purchase_item_provider.h"
#include "purchase/models/purchase_invoice_row_data.h"
#include "support/app_fixture.h"

#include <QSignalSpy>
#include <QtTest>
#include <memory>

namespace {

// rate, quantity, disc1, disc2, gst, free, mrp, regBD, regLD, preBD, preLD, pack
PurchaseInvoiceRowData rowOf(const QStringList &t)
{
    // Texts are matched by position, and QStringList::value gives an empty string past the end, so
    // a short list such as {"2.5", "4"} leaves the remaining fields blank. The order must stay in
    // step with the list above.
    PurchaseInvoiceRowData row;
    row.skuID = QStringLiteral("K");
    row.pRate = t.value(0);
    row.quantity = t.value(1);
    row.disc1 = t.value(2);
    row.disc2 = t.value(3);
    row.gst = t.value(4);
    row.free = t.value(5);
    row.mrp = t.value(6);
    row.regBulkDiscount = t.value(7);
    row.regLooseDiscount = t.value(8);
    row.preBulkDiscount = t.value(9);
    row.preLooseDiscount = t.value(10);
    row.pack = t.value(11);
    return row;
}

Money rupees(const char *text)
{
    return Money::read(QString::fromLatin1(text));
}

} // namespace

// QtTest runs the private slots as tests. A slot ending in _data fills the table for the slot of
// the same name, which then runs once per table row.
class TestPurchaseInvoiceCalculation : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_fixture;

private Q_SLOTS:
    // Called before each run of a test, including each data row, so every case gets a new fixture;
    // cleanup destroys it before the next one starts.
    void init() { m_fixture = std::make_unique<AppFixture>(); }
    void cleanup() { m_fixture.reset(); }

    void row_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<bool>("aux");
        QTest::addColumn<bool>("final");
        // amount, effective price, margin, regBP, regLP, preBP, preLP
        QTest::addColumn<QList<double>>("expected");
        // Only seven texts, so the sale discounts and pack are empty and the four sale prices stay
        // 0 while the row is not final.
        const QStringList worked{"100", "10", "10", "5", "5", "2", "150"};
        // 100 x 10 = 1000, less 10% is 900, less a further 5% is 855, plus 5% gst is 897.75. The
        // effective price spreads that over the 10 bought and 2 free: 897.75 / 12 = 74.81. The
        // margin is measured against the mrp: (150 - 74.81) / 150 = 50.13%.
        QTest::newRow("worked example") << worked << false << false
                                        << QList<double>{897.75, 74.81, 50.13, 0, 0, 0, 0};
        // Aux drops the gst from the amount only: 855 instead of 897.75. The effective price and
        // margin still include the tax, so they equal those of the row above.
        QTest::newRow("worked example, aux") << worked << true << false
                                             << QList<double>{855, 74.81, 50.13, 0, 0, 0, 0};
        // With nothing bought and nothing free there are no units to divide by, so the effective
        // price and margin must come out as 0 even though rate and mrp are given.
        QTest::newRow("nothing bought") << QStringList{"100", "0", "", "", "5", "0", "150"} << false << false
                                        << QList<double>{0, 0, 0, 0, 0, 0, 0};
        // Margin and sale prices all depend on the mrp. Without it they are 0 despite four typed
        // discounts and a pack, while amount (20 + 5% = 21) and effective price (21 / 2 = 10.5)
        // are still worked out.
        QTest::newRow("no mrp") << QStringList{"10", "2", "", "", "5", "", "", "10", "10", "10", "10", "1x10"}
                                << false << false << QList<double>{21, 10.5, 0, 0, 0, 0, 0};
        // Text that is no number counts as 0 and does not stop the calculation.
        QTest::newRow("quantity no number") << QStringList{"10", "ten", "", "", "5", "", "50"} << false << false
                                            << QList<double>{0, 0, 0, 0, 0, 0, 0};
        // The bulk price is the mrp less its discount: 100 - 10% = 90. The loose price is also
        // divided by the 10 in the pack: (100 - 20%) / 10 = 8. The pre discounts are empty and the
        // row is not final, so their prices stay 0.
        QTest::newRow("sale discounts typed")
            << QStringList{"50", "1", "", "", "", "", "100", "10", "20", "", "", "1x10"} << false << false
            << QList<double>{50, 50, 50, 90, 8, 0, 0};
        // In a final row an empty discount is taken as 0%, so the bulk prices become the full mrp
        // of 100 and the loose prices 100 / 10 = 10.
        QTest::newRow("empty discounts at submission")
            << QStringList{"50", "1", "", "", "", "", "100", "", "", "", "", "1x10"} << false << true
            << QList<double>{50, 50, 50, 100, 10, 100, 10};
        // A pack text without digits divides by 1, which makes the loose price equal the bulk
        // price.
        QTest::newRow("pack without digits")
            << QStringList{"50", "1", "", "", "", "", "100", "", "", "", "", "Bottle"} << false << true
            << QList<double>{50, 50, 50, 100, 100, 100, 100};
    }
    void row()
    {
        QFETCH(QStringList, texts);
        QFETCH(bool, aux);
        QFETCH(bool, final);
        QFETCH(QList<double>, expected);
        PurchaseInvoiceRowData r = rowOf(texts);
        PurchaseInvoiceCalculation::computeRow(r, aux, final);
        // The results must already be rounded to two decimals: an unrounded 74.8125 would not
        // equal 74.81. The extra parentheses keep the commas of the braced list from splitting the
        // macro's arguments.
        QCOMPARE((QList<double>{r.amount, r.effectivePurchasePrice, r.margin, r.regBulkPrice, r.regLoosePrice,
                                r.preBulkPrice, r.preLoosePrice}),
                 expected);
    }

    void totals_data()
    {
        QTest::addColumn<bool>("aux");
        QTest::addColumn<QStringList>("expected"); // amount, goods, taxes, discount, taxable
        // Goods are 1000 + 20.5 x 11 = 1225.50, and the first row's discounts take off 145,
        // leaving 1080.50 taxable. Taxes are 42.75 (5% of 855) + 40.59 (18% of 225.50) = 83.34,
        // which brings the amount to 1163.84.
        QTest::newRow("gst") << false << QStringList{"1163.84", "1225.50", "83.34", "145.00", "1080.50"};
        // Aux sets the taxes to zero, so the amount equals the taxable amount; goods and discount
        // do not change.
        QTest::newRow("aux") << true << QStringList{"1080.50", "1225.50", "0.00", "145.00", "1080.50"};
    }
    void totals()
    {
        QFETCH(bool, aux);
        QFETCH(QStringList, expected);
        PurchaseInvoiceProvider invoice;
        invoice.setIsAux(aux);
        invoice.itemsList() = {rowOf({"100", "10", "10", "5", "5", "2", "150"}),
                               rowOf({"20.5", "11", "", "", "18", "3", "30"}),
                               // free goods only: no goods value, no amount
                               rowOf({"", "", "", "", "12", "5", "40"}), PurchaseInvoiceRowData()};
        // Created after the aux flag and the rows are set, so that only notifications from the
        // calculation itself are counted.
        QSignalSpy changes(&invoice, &ChangeNotifier::changed);
        PurchaseInvoiceMainController(&invoice).completeCalculationFunction();
        QCOMPARE(changes.count(), 5);
        QCOMPARE((QStringList{invoice.totalAmount().toText(), invoice.totalGoodsValue().toText(),
                              invoice.totalTaxes().toText(), invoice.totalDiscount().toText(),
                              invoice.totalTaxableAmount().toText()}),
                 expected);
    }

    // A blank or unreadable rate or quantity makes a row worth nothing without spoiling the
    // others: only 2.5 x 4 = 10 is left in the total.
    void goodsValueNeedsRateAndQuantity()
    {
        PurchaseInvoiceProvider invoice;
        invoice.itemsList() = {rowOf({"10", "  ", "", "", "", "", "50"}), rowOf({"abc", "3", "", "", "", "", "50"}),
                               rowOf({"2.5", "4"})};
        PurchaseInvoiceMainController(&invoice).completeCalculationFunction();
        QCOMPARE(invoice.totalGoodsValue(), rupees("10"));
    }

    // The item provider works on the rows of the invoice it was given, so setInvoiceProvider has
    // to come first. The total amount gets the full calculation's figure for this row, but the
    // taxes keep their initial value. One pass notifies once on each provider.
    void quickRecalculationSetsOnlyTheAmount()
    {
        PurchaseInvoiceProvider invoice;
        PurchaseItemProvider items;
        items.setInvoiceProvider(&invoice);
        invoice.itemsList() = {rowOf({"100", "10", "10", "5", "5", "2", "150"}), PurchaseInvoiceRowData()};
        QSignalSpy invoiceChanges(&invoice, &ChangeNotifier::changed);
        QSignalSpy itemChanges(&items, &ChangeNotifier::changed);
        items.completeCalculation();
        QCOMPARE(invoice.totalAmount(), rupees("897.75"));
        QCOMPARE(invoice.totalTaxes(), Money());
        QCOMPARE(invoiceChanges.count(), 1);
        QCOMPARE(itemChanges.count(), 1);
        invoice.setIsAux(true);
        items.completeCalculation();
        QCOMPARE(invoice.totalAmount(), rupees("855"));
    }

    // The edit keys are sent only while a saved purchase is edited, so an
    // edited cell marks its row in every mode.
    void aCellEditMarksTheRow()
    {
        PurchaseInvoiceProvider invoice;
        PurchaseItemProvider items;
        items.setInvoiceProvider(&invoice);
        invoice.itemsList() = {rowOf({"10", "1"}), PurchaseInvoiceRowData()};
        // The new text is written straight into the row, and updateQuantity is then told only the
        // row index. It marks that row alone as edited and brings the total up to date: 10 x 3 =
        // 30.
        invoice.itemsList()[0].quantity = QStringLiteral("3");
        items.updateQuantity(0);
        QVERIFY(invoice.itemsList().at(0).isRowEdited);
        QVERIFY(!invoice.itemsList().at(1).isRowEdited);
        QCOMPARE(invoice.totalAmount(), rupees("30"));
    }
};

QTEST_MAIN(TestPurchaseInvoiceCalculation)
#include "test_purchase_invoice_calculation.moc"
