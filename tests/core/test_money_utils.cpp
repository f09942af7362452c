/*
 * Checks the wording of amounts as printed words. convertAmountToWords rounds a double to paise,
 * then writes the rupees in capitals and any paise in small letters; numberToWords gives the plain
 * lower-case words for a whole number. Grouping is by thousand, million, billion and trillion.
 */
#include "core/calculations/money_utils.h"

#include <QtTest>
#include <cmath>

class TestMoneyUtils : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void words_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("expected");
        QTest::newRow("rupees and paise") << 1234.50
                                          << "ONE THOUSAND TWO HUNDRED THIRTY-FOUR RUPEES & fifty paise only";
        // Without paise the closing ONLY is in capitals; with paise it is a small "only".
        QTest::newRow("round thousands") << 2000.0 << "TWO THOUSAND RUPEES ONLY";
        QTest::newRow("paise only") << 0.5 << "ZERO RUPEES & fifty paise only";
        QTest::newRow("one rupee") << 1.0 << "ONE RUPEES ONLY";
        // The paise round up to 100 and must carry into the rupees, giving 101 and no paise.
        QTest::newRow("rounded up to the next rupee") << 100.999 << "ONE HUNDRED ONE RUPEES ONLY";
        // A double holds 0.125 exactly, so 12.5 paise is a true tie and becomes 13.
        QTest::newRow("exact tie rounds up") << 0.125 << "ZERO RUPEES & thirteen paise only";
        // The stored double is slightly under 1.005, so no paisa is added. Money::fromDouble gives
        // 101 paise for the same number, so the two are not interchangeable.
        QTest::newRow("binary value below the tie") << 1.005 << "ONE RUPEES ONLY";
        QTest::newRow("zero") << 0.0 << "ZERO RUPEES ONLY";
        QTest::newRow("teens and tens") << 519.0 << "FIVE HUNDRED NINETEEN RUPEES ONLY";
        QTest::newRow("hundred and a unit") << 105.07 << "ONE HUNDRED FIVE RUPEES & seven paise only";
        // The thousands group is zero and contributes no word.
        QTest::newRow("empty groups are skipped") << 1000001.0 << "ONE MILLION ONE RUPEES ONLY";
        QTest::newRow("billions") << 1234567891.0
                                  << "ONE BILLION TWO HUNDRED THIRTY-FOUR MILLION FIVE HUNDRED SIXTY-SEVEN THOUSAND "
                                     "EIGHT HUNDRED NINETY-ONE RUPEES ONLY";
        QTest::newRow("twelve digits")
            << 999999999999.0
            << "NINE HUNDRED NINETY-NINE BILLION NINE HUNDRED NINETY-NINE MILLION NINE HUNDRED NINETY-NINE THOUSAND "
               "NINE HUNDRED NINETY-NINE RUPEES ONLY";
        QTest::newRow("thirteen digits") << 1000000000000.0 << "ONE TRILLION RUPEES ONLY";
        QTest::newRow("negative") << -5.25 << "MINUS FIVE RUPEES & twenty-five paise only";
        // The sign is decided after rounding, so no MINUS stands before a zero.
        QTest::newRow("negative that rounds to zero") << -0.001 << "ZERO RUPEES ONLY";
    }
    void words()
    {
        QFETCH(double, amount);
        QFETCH(QString, expected);
        QCOMPARE(MoneyUtils::convertAmountToWords(amount), expected);
    }

    void notANumberHasNoWords()
    {
        QCOMPARE(MoneyUtils::convertAmountToWords(std::nan("")), QString());
        QCOMPARE(MoneyUtils::convertAmountToWords(INFINITY), QString());
        // A finite number that is too large is treated like the non-finite ones and gives an empty
        // text.
        QCOMPARE(MoneyUtils::convertAmountToWords(1e30), QString());
    }

    void numberWords()
    {
        QCOMPARE(MoneyUtils::numberToWords(0), QStringLiteral("zero"));
        QCOMPARE(MoneyUtils::numberToWords(42), QStringLiteral("forty-two"));
        QCOMPARE(MoneyUtils::numberToWords(90), QStringLiteral("ninety"));
        QCOMPARE(MoneyUtils::numberToWords(700), QStringLiteral("seven hundred"));
        // 13 has no hundreds, so its words follow "thousand" directly, without an "and".
        QCOMPARE(MoneyUtils::numberToWords(12013), QStringLiteral("twelve thousand thirteen"));
    }
};

QTEST_GUILESS_MAIN(TestMoneyUtils)
#include "test_money_utils.moc"
