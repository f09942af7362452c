/*
 * Checks the data models behind printed bills without painting anything: text is put into the
 * party, payment and supplier records, and the answers are read through the models' getters. The
 * four sales models share one customer record while each keeps its own payment record, and the
 * purchase return model works from a supplier record instead. Numbers travel as text, so many
 * cases concern empty or unparsable input, which reads as zero. Questions that a bill type cannot
 * answer come back as a PrintAnswer holding an error that names the operation, so ok() is checked
 * before value() is used.
 */
#include "core/calculations/number_text.h"
#include "core/calculations/price_calculation_functions.h"
#include "printing/models/purchase_return_print_model.h"
#include "printing/models/sales_aux_bill_model.h"
#include "printing/models/sales_bill_model.h"
#include "printing/models/sales_return_aux_bill_model.h"
#include "printing/models/sales_return_bill_model.h"

#include <QtTest>
#include <functional>
#include <memory>

namespace {

// Puts a double in its two-decimal text, so sums such as 123 - 123.46, which are not exact in
// binary, can be compared as the text "-0.46".
QString money(double x)
{
    return PriceCalculationFunctions::applyPrecisionOnStringDouble(x);
}

// The four bills of one sales tab over one party record.
struct SalesTab {
    // Must stay the first member: members are initialised in declaration order, and the four
    // models below take this pointer in their initialisers.
    std::shared_ptr<CustomerBillData> customer = std::make_shared<CustomerBillData>();
    SalesBillModel sale{customer};
    SalesAuxBillModel auxSale{customer, QStringLiteral("PRODUCT INFORMATION")};
    SalesReturnBillModel saleReturn{customer};
    SalesReturnAuxBillModel auxReturn{customer, QStringLiteral("RETURN PRODUCT INFORMATION")};

    // The order is part of the contract, since billKinds picks a model by its index here, 0 for
    // the sale up to 3 for the auxiliary return. The pointers refer to members, so they are good
    // as long as the tab lives.
    QList<SalesDocumentModel *> all() { return {&sale, &auxSale, &saleReturn, &auxReturn}; }
};

} // namespace

class TestPrintModels : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void netTotalRounding_data()
    {
        QTest::addColumn<QString>("netTotal");
        QTest::addColumn<QString>("rounding");
        QTest::addColumn<QString>("ceilTotal");
        QTest::addColumn<bool>("present");
        // The net charged: halves away from zero, as the payment rounds it.
        QTest::newRow("paise down") << "123.46" << "-0.46" << "123.00" << true;
        // The rounding is what must be added to reach the whole rupee: 123.40 goes to 123, so it
        // is 123 - 123.40 = -0.40.
        QTest::newRow("a sale of 123.40") << "123.40" << "-0.40" << "123.00" << true;
        QTest::newRow("paise up") << "123.51" << "0.49" << "124.00" << true;
        QTest::newRow("half a rupee up") << "123.50" << "0.50" << "124.00" << true;
        // When the net is already whole, the rounding is zero and isRoundingPresent() is false. In
        // this table the flag is true exactly where the rounding text differs from "0.00".
        QTest::newRow("whole") << "124" << "0.00" << "124.00" << false;
        QTest::newRow("whole with decimals") << "124.00" << "0.00" << "124.00" << false;
        QTest::newRow("one paisa") << "10.01" << "-0.01" << "10.00" << true;
        // The sign follows the same sum for negative totals: -12.40 goes to -12, and -12 -
        // (-12.40) gives +0.40.
        QTest::newRow("negative") << "-12.40" << "0.40" << "-12.00" << true;
        // A half moves away from zero, so -12.50 becomes -13 and the rounding is -0.50. Rounding
        // halves upwards would give -12 and fail here.
        QTest::newRow("negative half") << "-12.50" << "-0.50" << "-13.00" << true;
        QTest::newRow("empty") << "" << "0.00" << "0.00" << false;
        QTest::newRow("not a number") << "abc" << "0.00" << "0.00" << false;
        // The total is first taken to two decimals: 99.999 becomes 100.00, which is whole, so
        // nothing is left to round.
        QTest::newRow("three decimals round up to whole") << "99.999" << "0.00" << "100.00" << false;
        // Here the two-decimal value is 99.99, so the rounding is 100 - 99.99 = 0.01. Added to the
        // unrounded 99.994 it gives 100.004, which still prints as 100.00.
        QTest::newRow("three decimals") << "99.994" << "0.01" << "100.00" << true;
    }

    void netTotalRounding()
    {
        QFETCH(QString, netTotal);
        QFETCH(QString, rounding);
        QFETCH(QString, ceilTotal);
        QFETCH(bool, present);

        SalesTab tab;
        tab.sale.paymentData.netTotalAmount = netTotal;
        PurchaseReturnPrintModel purchaseReturn;
        purchaseReturn.supplierData.netTotalAmount = netTotal;

        // The list type is spelled out because the two addresses have different pointer types.
        // Going through the base class holds both models to the same rounding rule, although one
        // reads a payment record and the other a supplier record.
        for (const AbstractPrintDataModel *model : std::initializer_list<const AbstractPrintDataModel *>{
                 &tab.sale, &purchaseReturn}) {
            const double r = model->getRoundingOnNetTotalAmount();
            // Both ends are allowed, because 123.50 gives exactly 0.5 and -12.50 gives exactly
            // -0.5.
            QVERIFY(r >= -0.5 && r <= 0.5);
            QCOMPARE(money(r), rounding);
            QCOMPARE(money(model->getNetTotalAmountCeil()), ceilTotal);
            QCOMPARE(model->isRoundingPresent(), present);
        }
    }

    void ceilTotalKeepsUnroundedNet()
    {
        // Beyond two decimals the net total is lifted from x, not from itself.
        SalesTab tab;
        tab.sale.paymentData.netTotalAmount = QStringLiteral("99.999");
        // An exact comparison is intended: the rounding of 99.999 is a true zero, so the next
        // check gets the net total back unchanged instead of 100.
        QCOMPARE(tab.sale.getRoundingOnNetTotalAmount(), 0.0);
        QCOMPARE(tab.sale.getNetTotalAmountCeil(), 99.999);
        tab.sale.paymentData.netTotalAmount = QStringLiteral("123.46");
        // 123.46 plus a rounding of about -0.46 may miss 123 by a tiny binary error, hence the
        // tolerance.
        QVERIFY(std::abs(tab.sale.getNetTotalAmountCeil() - 123.0) < 1e-9);
    }

    void premiumSavingsMessage_data()
    {
        QTest::addColumn<bool>("premium");
        QTest::addColumn<QString>("premiumSavings");
        QTest::addColumn<QString>("totalSavings");
        QTest::addColumn<QString>("message");
        // For a customer who is not premium, the message depends on premiumSavings alone: any
        // positive amount, even 0.01, gives the sentence, while zero, negative, empty or
        // unparsable text gives "-". The total savings of 3 do not appear in it.
        QTest::newRow("could have saved") << false << "25.5" << "3" << "With Halvestra Neighbourhood you could have saved Rs. 25.50 more.";
        QTest::newRow("could have saved a paisa") << false << "0.01" << "" << "With Halvestra Neighbourhood you could have saved Rs. 0.01 more.";
        QTest::newRow("nothing to gain") << false << "0" << "12" << "-";
        QTest::newRow("not a number") << false << "n/a" << "12" << "-";
        QTest::newRow("empty") << false << "" << "" << "-";
        QTest::newRow("negative") << false << "-4" << "" << "-";
        // For a premium customer the total savings are printed in each case, and premiumSavings
        // decides the ending. From 0.5 upwards the voucher text follows; 0.3, 0.49 and empty text
        // end in "-".
        QTest::newRow("premium voucher") << true << "5" << "12.5"
                                         << "Your Total Savings: Rs. 12.50 (₹ 5.00 Gift Voucher will be added to your a/c)";
        QTest::newRow("premium small") << true << "0.3" << "12.5" << "Your Total Savings: Rs. 12.50 -";
        QTest::newRow("premium below half") << true << "0.49" << "1" << "Your Total Savings: Rs. 1.00 -";
        QTest::newRow("premium half") << true << "0.5" << "1"
                                      << "Your Total Savings: Rs. 1.00 (₹ 0.50 Gift Voucher will be added to your a/c)";
        QTest::newRow("premium no savings") << true << "" << "" << "Your Total Savings: Rs. 0.00 -";
    }

    void premiumSavingsMessage()
    {
        QFETCH(bool, premium);
        QFETCH(QString, premiumSavings);
        QFETCH(QString, totalSavings);
        QFETCH(QString, message);

        SalesTab tab;
        // One write is enough for all four models because they hold the same customer record. The
        // savings below must be set model by model, since payment records are not shared.
        tab.customer->isPremium = premium;
        for (SalesDocumentModel *model : tab.all()) {
            model->paymentData.premiumSavings = premiumSavings;
            model->paymentData.totalSavings = totalSavings;
            const PrintAnswer<QString> answer = model->getPremiumSavingsMessage();
            QVERIFY(answer.ok());
            QCOMPARE(answer.value(), message);
        }
    }

    void salesModelDefaults()
    {
        SalesTab tab;
        QCOMPARE(tab.sale.billName, QStringLiteral("GST INVOICE"));
        QCOMPARE(tab.saleReturn.billName, QStringLiteral("RETURN INVOICE"));
        // Without a name argument, the auxiliary models fall back to the name of the bill they
        // accompany. The tab passes its own names, so the fallback needs these separate objects.
        QCOMPARE(SalesAuxBillModel(tab.customer).getBillName(), QStringLiteral("GST INVOICE"));
        QCOMPARE(SalesReturnAuxBillModel(tab.customer).getBillName(), QStringLiteral("RETURN INVOICE"));
        QCOMPARE(SalesBillModel(tab.customer, QStringLiteral("X")).getBillName(), QStringLiteral("X"));
        QCOMPARE(tab.auxSale.getBillName(), QStringLiteral("PRODUCT INFORMATION"));
        QCOMPARE(tab.auxReturn.getBillName(), QStringLiteral("RETURN PRODUCT INFORMATION"));

        for (SalesDocumentModel *model : tab.all()) {
            const SalesPaymentBillData &p = model->paymentData;
            for (const QString &text : {p.invoiceNumber, p.totalSavings, p.aggregatedGSTInfo, p.totalBillAmount,
                                        p.netTotalAmount, p.premiumSavings, p.voucherAmount})
                QVERIFY(text.isEmpty());
            QVERIFY(!p.onlineDiscountSelected);
            QVERIFY(model->gridItems.isEmpty());
            QVERIFY(model->getBillGridItems().isEmpty());
            // Compares the pointers, not the contents: each model must hold the tab's own record,
            // or a later edit of the customer would not reach every bill.
            QCOMPARE(model->customerData, tab.customer);
            QCOMPARE(model->getNetTotalAmount(), 0.0);
            QCOMPARE(model->getTotalBillAmount(), 0.0);
            QCOMPARE(model->getTotalSavings(), 0.0);
        }
        // Each bill has its own totals record.
        tab.sale.paymentData.invoiceNumber = QStringLiteral("BRI1");
        // The number was written to the sale alone, so a value here would mean that the bills
        // share one payment record.
        QCOMPARE(tab.auxSale.getInvoiceId(), QString());

        // A null customer is replaced by an empty record, which lets the party getters answer with
        // empty text instead of dereferencing null.
        SalesBillModel alone(nullptr);
        QVERIFY(alone.customerData);
        QCOMPARE(alone.getCounterPartyName(), QString());
    }

    void billKinds_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<bool>("isReturn");
        QTest::addColumn<bool>("isAux");
        QTest::addColumn<bool>("gstSummary");
        // The first number is the position in SalesTab::all(). Only the two main bills carry a GST
        // summary; the auxiliary ones refuse the question.
        QTest::newRow("sale") << 0 << false << false << true;
        QTest::newRow("aux sale") << 1 << false << true << false;
        QTest::newRow("return") << 2 << true << false << true;
        QTest::newRow("aux return") << 3 << true << true << false;
    }

    void billKinds()
    {
        QFETCH(int, which);
        QFETCH(bool, isReturn);
        QFETCH(bool, isAux);
        QFETCH(bool, gstSummary);

        SalesTab tab;
        SalesDocumentModel *model = tab.all().at(which);
        // The summary is stored in auxiliary bills too, so their refusal comes from the kind of
        // bill and not from an empty record.
        model->paymentData.aggregatedGSTInfo = QStringLiteral("GST 12%: 10.71");
        QCOMPARE(model->isReturnBill(), isReturn);
        QCOMPARE(model->isAuxBill(), isAux);
        QVERIFY(!model->isPurchaseBill());
        QVERIFY(model->supportsCloudUpload());
        const PrintAnswer<QString> gst = model->getAggregatedGSTInfo();
        QCOMPARE(gst.ok(), gstSummary);
        if (gstSummary)
            QCOMPARE(gst.value(), QStringLiteral("GST 12%: 10.71"));
        else
            QVERIFY(gst.error().contains(QStringLiteral("getAggregatedGSTInfo")));
    }

    void salesAnswersFromRecords()
    {
        SalesTab tab;
        // This reference edits the record shared by the whole tab, whereas the payment values
        // further down belong to the sale return alone.
        CustomerBillData &c = *tab.customer;
        c.name = QStringLiteral("Asha");
        c.phoneNumber = QStringLiteral("9876543210");
        c.address = QStringLiteral("12 MG Road");
        c.doctorRegistrationNumber = QStringLiteral("KMC-77");
        c.doctorName = QStringLiteral("Dr. Rao");
        c.billDateTime = QStringLiteral("2025-01-31 14:05:09");
        c.posName = QStringLiteral("Counter 1");
        c.whatsappNumber = QStringLiteral("9876500000");
        c.gstin = QStringLiteral("29ABCDE1234F1Z5");
        c.isPremium = true;

        SalesPaymentBillData &p = tab.saleReturn.paymentData;
        p.invoiceNumber = QStringLiteral("RET42");
        p.totalSavings = QStringLiteral("12.5");
        p.totalBillAmount = QStringLiteral("1,000");
        p.netTotalAmount = QStringLiteral("980.4");
        p.premiumSavings = QStringLiteral("7.25");
        p.voucherAmount = QStringLiteral("50");
        p.onlineDiscountSelected = true;

        // Reading through the base class exercises the virtual getters, which is how code that
        // knows no concrete bill type gets its answers.
        const AbstractPrintDataModel &m = tab.saleReturn;
        QCOMPARE(m.getCounterPartyName(), QStringLiteral("Asha"));
        QCOMPARE(m.getCounterPartyPhoneNumber(), QStringLiteral("9876543210"));
        QCOMPARE(m.getCounterPartyAddress(), QStringLiteral("12 MG Road"));
        QCOMPARE(m.getDoctorRegistrationNumber(), QStringLiteral("KMC-77"));
        QCOMPARE(m.getDoctorName(), QStringLiteral("Dr. Rao"));
        QCOMPARE(m.getBillDateTime(), QStringLiteral("2025-01-31 14:05:09"));
        QCOMPARE(m.getPosName(), QStringLiteral("Counter 1"));
        QCOMPARE(m.getCounterPartyWhatsappNumber(), QStringLiteral("9876500000"));
        QCOMPARE(m.getCounterPartyGSTIN(), QStringLiteral("29ABCDE1234F1Z5"));
        QCOMPARE(m.isCustomerPremium().value(), true);
        QCOMPARE(m.getInvoiceId(), QStringLiteral("RET42"));
        QCOMPARE(m.getTotalSavings(), 12.5);
        // Group separators are not a number.
        QCOMPARE(m.getTotalBillAmount(), 0.0);
        QCOMPARE(m.getNetTotalAmount(), 980.4);
        QCOMPARE(m.getPremiumSavings().value(), 7.25);
        QCOMPARE(m.getVoucherAmount().value(), QStringLiteral("50"));
        QVERIFY(m.isOnlineDiscountSelected());
        // The flag was set on the return's payment record, so the sale must still report false.
        QVERIFY(!tab.sale.isOnlineDiscountSelected());
    }

    void sharedPartyRecord()
    {
        SalesTab tab;
        // Written through one model and read through all four, which works because customerData is
        // the same object everywhere.
        tab.auxReturn.customerData->name = QStringLiteral("Ravi");
        for (SalesDocumentModel *model : tab.all())
            QCOMPARE(model->getCounterPartyName(), QStringLiteral("Ravi"));

        // clone() has to give an independent record: after the copy is renamed to "Other", the
        // sale must still show "Ravi".
        const std::shared_ptr<CustomerBillData> copy = tab.customer->clone();
        QVERIFY(copy != tab.customer);
        QCOMPARE(copy->name, QStringLiteral("Ravi"));
        copy->name = QStringLiteral("Other");
        QCOMPARE(tab.sale.getCounterPartyName(), QStringLiteral("Ravi"));
    }

    void cloneCopiesEveryValue()
    {
        CustomerBillData c;
        c.name = "n";
        c.phoneNumber = "p";
        c.address = "a";
        c.doctorRegistrationNumber = "r";
        c.doctorName = "d";
        c.billDateTime = "t";
        c.posName = "s";
        c.whatsappNumber = "w";
        c.gstin = "g";
        c.isPremium = true;
        const auto k = c.clone();
        // Each field holds a different letter, so a field that was skipped or copied into the
        // wrong place shows up in the comparison. A field added to CustomerBillData needs a line
        // above and an entry in both lists.
        QCOMPARE(QStringList({k->name, k->phoneNumber, k->address, k->doctorRegistrationNumber, k->doctorName,
                              k->billDateTime, k->posName, k->whatsappNumber, k->gstin}),
                 QStringList({"n", "p", "a", "r", "d", "t", "s", "w", "g"}));
        QVERIFY(k->isPremium);
        // A new record is not premium, so the true value found in the clone can only have been
        // copied.
        QVERIFY(!CustomerBillData().isPremium);
    }

    void gridRowDefaults()
    {
        const SalesBillGridData sales;
        const PurchaseGridData purchase;
        for (const BillGridItemModel *row : std::initializer_list<const BillGridItemModel *>{&sales, &purchase}) {
            for (const QVariant &v : {row->itemName, row->hsnCode, row->batchNumber, row->expiry, row->mrp,
                                      row->discount}) {
                // An unset cell must hold an empty string, not an invalid QVariant, so that code
                // asking for its type or text gets a usable answer.
                QCOMPARE(v.typeId(), QMetaType::QString);
                QCOMPARE(NumberText::textOf(v), QString());
            }
            for (const QString &t : {row->quantity, row->cgst, row->sgst, row->totalAmount})
                QVERIFY(t.isEmpty());
        }
        QCOMPARE(sales.schedule, QString());
        // The loose quantity starts as the text "0", unlike the quantity and amounts above, which
        // start empty.
        QCOMPARE(sales.looseQuantity, QStringLiteral("0"));
        QVERIFY(purchase.supplierInvoiceNumber.isEmpty());
        QVERIFY(purchase.purchaseRate.isEmpty());
        QVERIFY(purchase.freeQuantity.isEmpty());
    }

    void gridRowsPrintThroughTheirText()
    {
        SalesTab tab;
        SalesBillGridData row;
        row.itemName = QStringLiteral("Paracetamol 500");
        row.hsnCode = 30049099; // straight from a server record
        row.mrp = 42.5;
        row.discount = 10.0;
        // Two number formats meet in this row: shortestWithFraction(100) keeps a fraction and
        // gives "100.0", while textOf() turns the discount 10.0 into "10". Changing one for the
        // other alters what is printed.
        row.totalAmount = NumberText::shortestWithFraction(100);
        row.looseQuantity = QStringLiteral("4");
        tab.sale.gridItems.append(row);
        tab.sale.gridItems.append(SalesBillGridData());

        // These are pointers to the elements of gridItems, not copies. Take them after the last
        // append, as here, because growing the list can move its elements.
        const QList<const BillGridItemModel *> rows = tab.sale.getBillGridItems();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(NumberText::textOf(rows[0]->itemName), QStringLiteral("Paracetamol 500"));
        QCOMPARE(NumberText::textOf(rows[0]->hsnCode), QStringLiteral("30049099"));
        QCOMPARE(NumberText::textOf(rows[0]->mrp), QStringLiteral("42.5"));
        QCOMPARE(NumberText::textOf(rows[0]->discount), QStringLiteral("10"));
        QCOMPARE(rows[0]->totalAmount, QStringLiteral("100.0"));
        // The cast succeeds because the pointer leads to the stored sales row itself. Fields that
        // exist just in sales rows, such as the loose quantity, are reached this way.
        const auto *salesRow = dynamic_cast<const SalesBillGridData *>(rows[0]);
        QVERIFY(salesRow);
        QCOMPARE(salesRow->looseQuantity, QStringLiteral("4"));
        QCOMPARE(rows[1], static_cast<const BillGridItemModel *>(&tab.sale.gridItems[1]));
        QVERIFY(tab.auxSale.getBillGridItems().isEmpty());
    }

    void halfGstRateText_data()
    {
        QTest::addColumn<double>("gst");
        QTest::addColumn<QString>("text");
        QTest::newRow("12") << 12.0 << "6.0%";
        QTest::newRow("18") << 18.0 << "9.0%";
        QTest::newRow("5") << 5.0 << "2.5%";
        QTest::newRow("0") << 0.0 << "0.0%";
        // Half of 0.25 is printed with all its digits as 0.125%, while whole halves keep one
        // decimal, as in 12 giving 6.0%.
        QTest::newRow("0.25") << 0.25 << "0.125%";
        QTest::newRow("200") << 200.0 << "100.0%";
    }

    void halfGstRateText()
    {
        QFETCH(double, gst);
        QFETCH(QString, text);
        QCOMPARE(BillGridItemModel::halfGstRateText(gst), text);
    }

    void purchaseReturnAnswers()
    {
        PurchaseReturnPrintModel m;
        QCOMPARE(m.billName, QStringLiteral("PURCHASE RETURN INVOICE"));
        QVERIFY(!m.isExpiryReturn);
        QVERIFY(m.gridItems.isEmpty());
        QVERIFY(m.isReturnBill());
        QVERIFY(m.isPurchaseBill());
        QVERIFY(!m.supportsCloudUpload());
        QVERIFY(!m.isOnlineDiscountSelected());
        QVERIFY(!m.isAuxBill());
        // Doctor and phone details have no source in a supplier record and answer with a fixed
        // "###". GSTIN and POS name answer with empty text instead, so the two groups must not be
        // merged.
        QCOMPARE(m.getCounterPartyPhoneNumber(), QStringLiteral("###"));
        QCOMPARE(m.getCounterPartyWhatsappNumber(), QStringLiteral("###"));
        QCOMPARE(m.getDoctorName(), QStringLiteral("###"));
        QCOMPARE(m.getDoctorRegistrationNumber(), QStringLiteral("###"));
        QCOMPARE(m.getCounterPartyGSTIN(), QString());
        QCOMPARE(m.getPosName(), QString());

        m.supplierData.name = QStringLiteral("Medi Distributors");
        m.supplierData.address = QStringLiteral("Peenya");
        m.supplierData.returnNumber = QStringLiteral("PR-9");
        m.supplierData.dateTime = QStringLiteral("2025-01-31 14:05:09");
        m.supplierData.totalSavings = QStringLiteral("3.5");
        m.supplierData.totalBillAmount = QStringLiteral("410");
        m.supplierData.netTotalAmount = QStringLiteral("409.6");
        m.supplierData.aggregatedGSTInfo = QStringLiteral("GST 5%: 19.50");
        QCOMPARE(m.getCounterPartyName(), QStringLiteral("Medi Distributors"));
        QCOMPARE(m.getCounterPartyAddress(), QStringLiteral("Peenya"));
        QCOMPARE(m.getInvoiceId(), QStringLiteral("PR-9"));
        QCOMPARE(m.getBillDateTime(), QStringLiteral("2025-01-31 14:05:09"));
        QCOMPARE(m.getTotalSavings(), 3.5);
        QCOMPARE(m.getTotalBillAmount(), 410.0);
        QCOMPARE(m.getNetTotalAmount(), 409.6);
        QCOMPARE(m.getAggregatedGSTInfo().value(), QStringLiteral("GST 5%: 19.50"));
        // 409.6 goes to 410: the rounding is 0.40, and the sum prints as 410.00.
        QCOMPARE(money(m.getNetTotalAmountCeil()), QStringLiteral("410.00"));
    }

    void purchaseReturnUnsupported_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::newRow("voucher") << "getVoucherAmount";
        QTest::newRow("premium savings") << "getPremiumSavings";
        QTest::newRow("premium") << "isCustomerPremium";
        QTest::newRow("savings message") << "getPremiumSavingsMessage";
    }

    void purchaseReturnUnsupported()
    {
        QFETCH(QString, operation);
        const PurchaseReturnPrintModel m;
        // The four answers carry different value types, so each lambda reduces its answer to the
        // success flag and the error text. That lets one test body handle all rows.
        const QMap<QString, std::function<std::pair<bool, QString>()>> calls{
            {"getVoucherAmount", [&] { auto a = m.getVoucherAmount(); return std::pair{a.ok(), a.error()}; }},
            {"getPremiumSavings", [&] { auto a = m.getPremiumSavings(); return std::pair{a.ok(), a.error()}; }},
            {"isCustomerPremium", [&] { auto a = m.isCustomerPremium(); return std::pair{a.ok(), a.error()}; }},
            {"getPremiumSavingsMessage",
             [&] { auto a = m.getPremiumSavingsMessage(); return std::pair{a.ok(), a.error()}; }},
        };
        // The operation text must match a key of the map. An unknown name would yield an empty
        // std::function, and calling that throws.
        const auto [ok, error] = calls.value(operation)();
        QVERIFY(!ok);
        QVERIFY2(error.contains(operation), qPrintable(error));
        // valueOr() gives the caller's fallback when the answer is an error, so -1.0 comes back
        // here.
        QCOMPARE(m.getPremiumSavings().valueOr(-1.0), -1.0);
    }

    void purchaseReturnReset()
    {
        PurchaseReturnPrintModel m;
        m.supplierData.name = QStringLiteral("Old");
        m.supplierData.additionalInfo = QStringLiteral("x");
        m.gridItems.append(PurchaseGridData());
        m.gridItems.append(PurchaseGridData());
        const QList<PurchaseGridData> *rows = &m.gridItems;

        // reset() does three things at once: it sets the expiry flag, renames the bill to match,
        // and empties both the rows and the supplier record, including additionalInfo.
        m.reset(true);
        QCOMPARE(m.getBillName(), QStringLiteral("PURCHASE EXPIRY RETURN INVOICE"));
        QVERIFY(m.isExpiryReturn);
        QVERIFY(m.gridItems.isEmpty());
        QCOMPARE(&m.gridItems, rows);
        QCOMPARE(m.getCounterPartyName(), QString());
        QCOMPARE(m.supplierData.additionalInfo, QString());

        m.reset(false);
        QCOMPARE(m.getBillName(), QStringLiteral("PURCHASE RETURN INVOICE"));
        // The name follows the flag at the moment of the call.
        m.isExpiryReturn = true;
        QCOMPARE(m.getBillName(), QStringLiteral("PURCHASE EXPIRY RETURN INVOICE"));
        // The stored billName changes in reset() but not when the flag is set directly. Code that
        // needs the right title must therefore call getBillName() instead of reading the field.
        QCOMPARE(m.billName, QStringLiteral("PURCHASE RETURN INVOICE"));
    }
};

// The models need no widgets or fonts, so this runs on a QCoreApplication without a display.
QTEST_GUILESS_MAIN(TestPrintModels)
#include "test_print_models.moc"
