/*
 * Checks rounding to two decimals, as a number and as text, and rounding to whole numbers, with
 * halves going away from zero. The stored binary value decides, not the decimal that was typed.
 */
#include "core/utils/rounding.h"

#include <QtTest>
#include <cmath>

class TestRounding : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void r2_data()
    {
        QTest::addColumn<double>("in");
        QTest::addColumn<double>("out");
        QTest::addColumn<QString>("text");
        QTest::newRow("exact tie up") << 0.125 << 0.13 << "0.13";
        QTest::newRow("exact tie 50.125") << 50.125 << 50.13 << "50.13";
        // 1.005 is stored slightly below the tie, so it goes down to 1.00. Adding a small
        // correction before rounding would break this row.
        QTest::newRow("binary below tie") << 1.005 << 1.00 << "1.00";
        QTest::newRow("negative tie") << -0.125 << -0.13 << "-0.13";
        QTest::newRow("carry") << 9.995 << 9.99 << "9.99"; // 9.9949999... in binary
        QTest::newRow("carry into units") << 99.995000000000005 << 100.0 << "100.00";
        QTest::newRow("whole") << 12.0 << 12.0 << "12.00";
        QTest::newRow("tie carry over") << 0.375 << 0.38 << "0.38";
        QTest::newRow("nines up") << 0.996 << 1.0 << "1.00";
        QTest::newRow("large") << 123456789.125 << 123456789.13 << "123456789.13";
        QTest::newRow("zero") << 0.0 << 0.0 << "0.00";
    }
    void r2()
    {
        QFETCH(double, in);
        QFETCH(double, out);
        QFETCH(QString, text);
        QCOMPARE(Rounding::r2(in), out);
        // toFixed() gets the unrounded input, so it must reach the same decimals as r2() by
        // itself.
        QCOMPARE(Rounding::toFixed(in, 2), text);
    }
    void nonFinite()
    {
        QVERIFY(std::isnan(Rounding::r2(std::nan(""))));
        // r2() lets NaN through; r2OrZero() is the variant for sums that must not be spoiled by
        // it.
        QCOMPARE(Rounding::r2OrZero(std::nan("")), 0.0);
        QVERIFY(std::isinf(Rounding::r2(INFINITY)));
    }
    void halfAwayFromZero()
    {
        QCOMPARE(Rounding::roundHalfAwayFromZero(2.5), 3LL);
        QCOMPARE(Rounding::roundHalfAwayFromZero(-2.5), -3LL);
        QCOMPARE(Rounding::roundHalfAwayFromZero(0.49), 0LL);
    }
};

QTEST_GUILESS_MAIN(TestRounding)
#include "test_rounding.moc"
