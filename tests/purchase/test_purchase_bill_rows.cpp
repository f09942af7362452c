// The purchase invoice's rows as the A5 purchase bill prints them.
#include "purchase/models/purchase_bill_rows.h"
#include "purchase/models/purchase_invoice_row_data.h"

#include <QtTest>

namespace {

// Each cell gets a text that no other cell has, so two swapped columns can't pass unnoticed. The
// amount is the only number and is left to the caller.
PurchaseInvoiceRowData invoiceRow(double amount)
{
    PurchaseInvoiceRowData row;
    row.itemSearchText = QStringLiteral("Dolo 650");
    row.batch = QStringLiteral("B-9");
    row.mrp = QStringLiteral("30.5");
    row.expiry = QStringLiteral("31/12/26");
    row.quantity = QStringLiteral("10");
    row.free = QStringLiteral("2");
    row.pRate = QStringLiteral("20");
    row.disc1 = QStringLiteral("5");
    row.disc2 = QStringLiteral("1.5");
    row.gst = QStringLiteral("12");
    row.pack = QStringLiteral("15 Tablets");
    row.skuHsn = QStringLiteral("3004");
    row.amount = amount;
    return row;
}

} // namespace

// Checks the copy from an invoice row to a bill row: cell texts pass over unchanged, and only the
// amount is turned from a number into text.
class TestPurchaseBillRows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void setDataToBillTakesTheCells()
    {
        const BillPurchaseGridData row = PurchaseBillRows::setDataToBill(invoiceRow(120.0));
        QCOMPARE(row.skuName, QStringLiteral("Dolo 650"));
        QCOMPARE(row.pack, QStringLiteral("15 Tablets"));
        QCOMPARE(row.hsn, QStringLiteral("3004"));
        QCOMPARE(row.batchNo, QStringLiteral("B-9"));
        QCOMPARE(row.mrp, QStringLiteral("30.5"));
        QCOMPARE(row.expiry, QStringLiteral("31/12/26"));
        QCOMPARE(row.purchasedQuantity, QStringLiteral("10"));
        QCOMPARE(row.freeQuantity, QStringLiteral("2"));
        QCOMPARE(row.purchasedPrice, QStringLiteral("20"));
        QCOMPARE(row.purchaseDiscountPercent, QStringLiteral("5"));
        QCOMPARE(row.purchaseDiscountPercent2, QStringLiteral("1.5"));
        QCOMPARE(row.gst, QStringLiteral("12"));
        // The amount comes in as a double, and a whole one keeps one decimal.
        QCOMPARE(row.amountWithGst, QStringLiteral("120.0"));
        // The printed-row fields of the base stay empty.
        QCOMPARE(row.itemName.toString(), QString());
        QCOMPARE(row.hsnCode.toString(), QString());
        QCOMPARE(row.quantity, QString());
        QCOMPARE(row.totalAmount, QString());
        // The purchase row has its own mrp and expiry, which hide the base's members of the same
        // names. The cast reaches the base's pair, which must stay empty although the row's own
        // are filled.
        QCOMPARE(static_cast<const BillGridItemModel &>(row).mrp.toString(), QString());
        QCOMPARE(static_cast<const BillGridItemModel &>(row).expiry.toString(), QString());
    }

    // Blanks are not trimmed, "abc" is not refused as a price, and a cell never set stays empty
    // instead of turning into "0".
    void setDataToBillKeepsCellTextsAsTyped()
    {
        PurchaseInvoiceRowData typed;
        typed.quantity = QStringLiteral(" 10 ");
        typed.mrp = QStringLiteral("abc");
        typed.gst = QString();
        const BillPurchaseGridData row = PurchaseBillRows::setDataToBill(typed);
        QCOMPARE(row.purchasedQuantity, QStringLiteral(" 10 "));
        QCOMPARE(row.mrp, QStringLiteral("abc"));
        QCOMPARE(row.gst, QString());
        QCOMPARE(row.freeQuantity, QString());
    }

    // The text is the shortest that reads back as the same double, with ".0" added to whole
    // numbers. That is why 99.999 is not rounded to two decimals.
    void amountWithGstText_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("expected");
        QTest::newRow("whole") << 120.0 << "120.0";
        QTest::newRow("zero") << 0.0 << "0.0";
        QTest::newRow("two decimals") << 1180.46 << "1180.46";
        QTest::newRow("not rounded") << 99.999 << "99.999";
        // The sum of 0.1 and 0.2 is not exactly 0.3 in binary, and the extra digits are shown.
        QTest::newRow("binary fraction") << 0.1 + 0.2 << "0.30000000000000004";
        QTest::newRow("negative") << -12.5 << "-12.5";
    }
    void amountWithGstText()
    {
        QFETCH(double, amount);
        QFETCH(QString, expected);
        // Goes through the whole row copy, so the text is checked where the bill reads it.
        QCOMPARE(PurchaseBillRows::setDataToBill(invoiceRow(amount)).amountWithGst, expected);
    }
};

// No widgets are involved, so the core application is enough.
QTEST_GUILESS_MAIN(TestPurchaseBillRows)
#include "test_purchase_bill_rows.moc"
