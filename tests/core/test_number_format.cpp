// Amounts with digit groups: Indian grouping and groups of three, in any locale.
#include "core/calculations/number_format.h"
#include "support/comma_decimal_locale.h"

#include <QLocale>
#include <QTemporaryDir>
#include <QtTest>
#include <limits>

// The same value goes through both groupings, so each row shows where they part: after the last
// three digits, indian() goes on in twos and grouped() in threes.
class TestNumberFormat : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void groups_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("indian");
        QTest::addColumn<QString>("grouped");
        QTest::newRow("lakhs") << 1234567.5 << 2 << "12,34,567.50" << "1,234,567.50";
        QTest::newRow("crores") << 123456789.0 << 2 << "12,34,56,789.00" << "123,456,789.00";
        QTest::newRow("thousand") << 1000.0 << 2 << "1,000.00" << "1,000.00";
        QTest::newRow("hundreds") << 999.994 << 2 << "999.99" << "999.99";
        // Rounding comes before grouping: 99999.996 becomes 100000.00 and needs one digit more
        // than the value it came from.
        QTest::newRow("rounds up a group") << 99999.996 << 2 << "1,00,000.00" << "100,000.00";
        QTest::newRow("zero") << 0.0 << 2 << "0.00" << "0.00";
        QTest::newRow("negative") << -1234567.5 << 2 << "-12,34,567.50" << "-1,234,567.50";
        // The sign is judged after rounding, so an amount that rounds to zero shows no minus.
        QTest::newRow("negative zero") << -0.001 << 2 << "0.00" << "0.00";
        QTest::newRow("whole count") << 1234567.0 << 0 << "12,34,567" << "1,234,567";
        // Values that are not finite are written as zero, with the decimals asked for.
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 2 << "0.00" << "0.00";
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << 0 << "0" << "0";
    }
    void groups()
    {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(QString, indian);
        QFETCH(QString, grouped);
        QCOMPARE(NumberFormat::indian(value, decimals), indian);
        QCOMPARE(NumberFormat::grouped(value, decimals), grouped);
    }

    // A C library that writes a comma for the decimal point changes nothing.
    void underACommaDecimalLocale()
    {
        QTemporaryDir locales;
        const QString failure = CommaDecimalLocale::activate(locales.path());
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        // Qt's default locale is switched as well as the C library's; German writes 1.234.567,50.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // Both texts are made first and compared only after the locales are back, because a failed
        // QCOMPARE leaves the function at once and later tests would run under the German
        // settings.
        const QString indian = NumberFormat::indian(1234567.5);
        const QString grouped = NumberFormat::grouped(1234567.5);
        QLocale::setDefault(QLocale::c());
        CommaDecimalLocale::restore();
        QCOMPARE(indian, "12,34,567.50");
        QCOMPARE(grouped, "1,234,567.50");
    }
};

QTEST_GUILESS_MAIN(TestNumberFormat)
#include "test_number_format.moc"
