/*
 * Checks the building of UPI payment links, from single values up to the whole link. The encoder
 * and the amount formatter are pinned separately first, and the link test then compares whole
 * strings, so its expected text relies on both sets of rules. Qt Test runs a test body once per
 * row of its matching _data function.
 */
#include "core/utils/upi_link.h"

#include <QtTest>

class TestUpiLink : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void encodeValue_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("encoded");
        QTest::newRow("plain") << "citycare@upi" << "citycare@upi";
        QTest::newRow("spaces stay") << "City Care Pharmacy" << "City Care Pharmacy";
        QTest::newRow("ampersand") << "Care & Cure" << "Care %26 Cure";
        QTest::newRow("equals") << "a=b" << "a%3Db";
        QTest::newRow("hash") << "Shop #1" << "Shop %231";
        // A raw + in a query may be read as a space, so it is escaped, while @ stays as typed.
        QTest::newRow("plus") << "care+cure@upi" << "care%2Bcure@upi";
        // Encoded first, so an encoded-looking value is not read as one.
        QTest::newRow("percent") << "10%26" << "10%2526";
        // With & and = both escaped, x&am=1 remains one value and cannot set the amount.
        QTest::newRow("a whole parameter") << "x&am=1" << "x%26am%3D1";
        QTest::newRow("slashes and unicode stay") << "INV/24/007 ₹" << "INV/24/007 ₹";
        QTest::newRow("empty") << "" << "";
    }

    void encodeValue()
    {
        QFETCH(QString, value);
        QFETCH(QString, encoded);
        QCOMPARE(UpiLink::encodeValue(value), encoded);
    }

    void amountText_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("text");
        // Whole amounts keep one decimal, so 124 gives "124.0", while 10.25 keeps both of its
        // digits.
        QTest::newRow("whole") << 124.0 << "124.0";
        QTest::newRow("half") << 99.5 << "99.5";
        QTest::newRow("paise") << 10.25 << "10.25";
        QTest::newRow("zero") << 0.0 << "0.0";
    }

    void amountText()
    {
        QFETCH(double, amount);
        QFETCH(QString, text);
        QCOMPARE(UpiLink::amountText(amount), text);
    }

    void paymentLink_data()
    {
        QTest::addColumn<QString>("upiId");
        QTest::addColumn<QString>("payee");
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("link");
        QTest::newRow("as the bill prints it")
            << "citycare@upi" << "City Care Pharmacy" << 124.0 << "INV/24/007"
            << "upi://pay?pa=citycare@upi&pn=City Care Pharmacy&am=124.0&tn=INV/24/007";
        // Left raw, this payee address would bring a second pa, and the note a second am of 0
        // beside the real 99.5.
        QTest::newRow("values that would add parameters")
            << "a@upi&pa=evil@upi" << "A+B #2" << 99.5 << "N=1&am=0"
            << "upi://pay?pa=a@upi%26pa%3Devil@upi&pn=A%2BB %232&am=99.5&tn=N%3D1%26am%3D0";
    }

    void paymentLink()
    {
        QFETCH(QString, upiId);
        QFETCH(QString, payee);
        QFETCH(double, amount);
        QFETCH(QString, note);
        QFETCH(QString, link);
        const QString built = UpiLink::paymentLink(upiId, payee, amount, note);
        QCOMPARE(built, link);
        // Whatever the values, the link has exactly its four parameters.
        const QString query = built.mid(built.indexOf(QLatin1Char('?')) + 1);
        // Escaped separators appear as %26 and %3D, so a raw one leaking from a value would raise
        // these counts.
        QCOMPARE(query.count(QLatin1Char('&')), 3);
        QCOMPARE(query.count(QLatin1Char('=')), 4);
    }
};

QTEST_MAIN(TestUpiLink)
#include "test_upi_link.moc"
