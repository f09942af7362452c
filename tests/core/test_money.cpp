// Whole paise and exact decimals: reading, writing, the bill's rounding
// steps and the price rules, each with its ties decided on the decimal.
#include "core/calculations/money.h"

#include <QtTest>
#include <cmath>
#include <limits>

namespace {

// Turns a literal into a Decimal. A mistyped literal is a mistake in the test, so it aborts the
// run; QVERIFY cannot be used here because it returns without a value.
Decimal dec(const char *text)
{
    const std::optional<Decimal> d = Decimal::parse(QString::fromLatin1(text));
    if (!d)
        qFatal("not a decimal in the test: %s", text);
    return *d;
}

// The same for amounts. Money::parse rounds to whole paise, so a literal with more than two
// decimals would already be rounded before the step under test.
Money rs(const char *text)
{
    const std::optional<Money> m = Money::parse(QString::fromLatin1(text));
    if (!m)
        qFatal("not an amount in the test: %s", text);
    return *m;
}

} // namespace

class TestMoney : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // For texts that cannot be read, the paise column holds the zero that Money::read falls back
    // to.
    void readsTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<qint64>("paise");
        QTest::newRow("two decimals") << "12.30" << true << qint64(1230);
        QTest::newRow("negative whole") << "-3" << true << qint64(-300);
        QTest::newRow("blanks around") << " 12 " << true << qint64(1200);
        QTest::newRow("plus sign") << "+5" << true << qint64(500);
        QTest::newRow("no leading digit") << ".5" << true << qint64(50);
        // This is exactly half a paisa, and ties go away from zero: 0.5 becomes 1 here and -0.5
        // becomes -1 in the next row.
        QTest::newRow("half paisa away from zero") << "0.005" << true << qint64(1);
        QTest::newRow("negative half paisa") << "-0.005" << true << qint64(-1);
        // 0.49999 of a paisa lies just under the tie and must not be rounded up in two stages.
        QTest::newRow("below half a paisa") << "0.0049999" << true << qint64(0);
        // Its double is 12.3449999...; the text is the tie.
        QTest::newRow("decimal tie the double misses") << "12.345" << true << qint64(1235);
        // The surplus digits must not make the text unreadable: 100.5 paise and a trace more give
        // 101.
        QTest::newRow("more digits than kept") << "1.00500000000000000001" << true << qint64(101);
        // 1e3 is 1000 rupees, hence 100000 paise.
        QTest::newRow("exponent form") << "1e3" << true << qint64(100000);
        QTest::newRow("empty") << "" << false << qint64(0);
        QTest::newRow("blank") << "   " << false << qint64(0);
        QTest::newRow("words") << "abc" << false << qint64(0);
        QTest::newRow("decimal comma") << "12,50" << false << qint64(0);
        QTest::newRow("two points") << "1.2.3" << false << qint64(0);
        QTest::newRow("sign only") << "-" << false << qint64(0);
        QTest::newRow("not finite") << "inf" << false << qint64(0);
        // The text is a valid number, but a qint64 of paise ends near 92 thousand million million
        // rupees, so it is refused rather than wrapped around.
        QTest::newRow("beyond paise") << "99999999999999999999" << false << qint64(0);
    }
    void readsTexts()
    {
        QFETCH(QString, text);
        QFETCH(bool, readable);
        QFETCH(qint64, paise);
        const std::optional<Money> m = Money::parse(text);
        // parse tells an unreadable text from a zero, while read gives zero for both; the pair of
        // checks pins down that difference.
        QCOMPARE(m.has_value(), readable);
        QCOMPARE(Money::read(text).paise(), paise);
    }

    // The columns are the same amount written with two, one and no decimals, and in the short
    // form, which drops a trailing zero but keeps at least one decimal.
    void writesTexts_data()
    {
        QTest::addColumn<qint64>("paise");
        QTest::addColumn<QString>("two");
        QTest::addColumn<QString>("one");
        QTest::addColumn<QString>("none");
        QTest::addColumn<QString>("shortest");
        QTest::newRow("whole") << qint64(2500) << "25.00" << "25.0" << "25" << "25.0";
        // Without decimals 12.50 is a tie and goes up to 13.
        QTest::newRow("tenths") << qint64(1250) << "12.50" << "12.5" << "13" << "12.5";
        // Each form is rounded from the paise, not from another rounded form: 12.35 gives 12.4
        // with one decimal but 12 with none.
        QTest::newRow("paise") << qint64(1235) << "12.35" << "12.4" << "12" << "12.35";
        QTest::newRow("tenth tie") << qint64(1225) << "12.25" << "12.3" << "12" << "12.25";
        QTest::newRow("negative") << qint64(-1225) << "-12.25" << "-12.3" << "-12" << "-12.25";
        QTest::newRow("rupee tie") << qint64(12350) << "123.50" << "123.5" << "124" << "123.5";
        QTest::newRow("negative rupee tie") << qint64(-12350) << "-123.50" << "-123.5" << "-124" << "-123.5";
        // An amount that rounds to zero loses its minus sign, so "-0.0" and "-0" must not appear.
        QTest::newRow("small negative") << qint64(-4) << "-0.04" << "0.0" << "0" << "-0.04";
        QTest::newRow("zero") << qint64(0) << "0.00" << "0.0" << "0" << "0.0";
        // Rounding by first adding half a step would overflow a qint64 on this amount, so the row
        // guards the arithmetic at the upper end.
        QTest::newRow("largest") << std::numeric_limits<qint64>::max() << "92233720368547758.07"
                                 << "92233720368547758.1" << "92233720368547758" << "92233720368547758.07";
    }
    void writesTexts()
    {
        QFETCH(qint64, paise);
        QFETCH(QString, two);
        QFETCH(QString, one);
        QFETCH(QString, none);
        QFETCH(QString, shortest);
        const Money m = Money::fromPaise(paise);
        QCOMPARE(m.toText(2), two);
        QCOMPARE(m.toText(1), one);
        QCOMPARE(m.toText(0), none);
        QCOMPARE(m.toShortText(), shortest);
        // The text with two decimals loses nothing: reading it back gives the same amount.
        QCOMPARE(Money::read(two), m);
    }

    void doublesAtTheEdges_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<qint64>("paise");
        QTest::newRow("sum of doubles") << 0.1 + 0.2 << qint64(30);
        // The double nearest to 1.005 lies slightly below it, yet the result is 101. The tie is
        // therefore decided on the short decimal the double stands for, not on its exact binary
        // value.
        QTest::newRow("decimal tie") << 1.005 << qint64(101);
        QTest::newRow("negative tie") << -2.675 << qint64(-268);
        QTest::newRow("a sum of doubles, to the paisa") << 163.2 + 199.6 + 66.7 << qint64(42950);
        // Values that are not finite or do not fit give zero paise, since fromDouble returns a
        // plain Money and has no way to report a failure.
        QTest::newRow("not a number") << std::nan("") << qint64(0);
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << qint64(0);
        QTest::newRow("too large") << 1e300 << qint64(0);
    }
    void doublesAtTheEdges()
    {
        QFETCH(double, x);
        QFETCH(qint64, paise);
        QCOMPARE(Money::fromDouble(x).paise(), paise);
    }

    void toDoubleIsTheNumberOfItsText()
    {
        // The largest value has more digits than a double can hold. Turning the paise into a
        // double and then dividing by 100 could round twice, so the text serves as the reference.
        for (const qint64 paise : {qint64(0), qint64(1), qint64(-1), qint64(1235), qint64(42950), qint64(-99999),
                                   qint64(123456789012345), std::numeric_limits<qint64>::max()}) {
            const Money m = Money::fromPaise(paise);
            QCOMPARE(m.toDouble(), m.toText(2).toDouble());
        }
    }

    void billRoundingSteps()
    {
        // Three row amounts summed in paise: the net is 429.50, charged 430.
        const Money net = rs("163.20") + rs("199.60") + rs("66.70");
        QCOMPARE(net, rs("429.50"));
        // 429.50 is a tie and goes up to 430; the negated amount goes to -430, so a return mirrors
        // its bill.
        QCOMPARE(net.roundedRupees(), 430);
        QCOMPARE((-net).roundedRupees(), -430);
        QCOMPARE(rs("224.49").roundedRupees(), 224);
        // 225.05 is 2250.5 tenths, a tie that goes to 2251, while 225.04 below stays at 225.0.
        QCOMPARE(rs("225.05").roundedToTenth(), rs("225.1"));
        QCOMPARE(rs("-225.05").roundedToTenth(), rs("-225.1"));
        QCOMPARE(rs("225.04").roundedToTenth(), rs("225.0"));
        QCOMPARE(rs("12.99").floorToRupee(), rs("12"));
        // Flooring goes down, not towards zero, so a single paisa below zero already gives -1.
        QCOMPARE(rs("-0.01").floorToRupee(), rs("-1"));
        QCOMPARE(rs("12.5").floorToRupee(), rs("12"));
        // 2411 paise do not split evenly: the halves are 1206 and 1205, and this one is the
        // larger. An even amount gives two equal halves, and for a negative amount larger means
        // further from zero.
        QCOMPARE(rs("24.11").largerHalf(), rs("12.06"));
        QCOMPARE(rs("24.12").largerHalf(), rs("12.06"));
        QCOMPARE(rs("-24.11").largerHalf(), rs("-12.06"));
        QCOMPARE(rs("-3.5").abs(), rs("3.5"));
        QCOMPARE(rs("2.5") * 3, rs("7.5"));
    }

    // What a and b mean depends on the rule: price and discount percent for sale, two factors for
    // product, dividend and divisor for divide, amount and tax rate for tax, MRP and rate for
    // discount.
    void priceRules_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<QString>("expected"); // "none" when there is no result
        // 10 % off 99.99 leaves 89.991, which is rounded to paise only at the end.
        QTest::newRow("sale price 89.991") << "sale" << "99.99" << "10" << "89.99";
        QTest::newRow("sale price full discount") << "sale" << "99.99" << "100" << "0.00";
        // 50 % of 2.01 is 1.005: the double arithmetic gave 1.00.
        QTest::newRow("sale price exact tie") << "sale" << "2.01" << "50" << "1.01";
        QTest::newRow("sale price fractional discount") << "sale" << "100" << "12.5" << "87.50";
        // A negative discount is not clamped to zero; it raises the price by 10 %.
        QTest::newRow("sale price above the MRP") << "sale" << "100" << "-10" << "110.00";
        QTest::newRow("product of rate and packs") << "product" << "90.00" << "2" << "180.00";
        // The factor keeps its third decimal until the product is formed. 102.555 is then a tie
        // and goes up to 102.56.
        QTest::newRow("product to the paisa") << "product" << "102.555" << "1" << "102.56";
        QTest::newRow("product half a pack") << "product" << "45.5" << "0.5" << "22.75";
        QTest::newRow("per loose unit") << "divide" << "90.00" << "10" << "9.00";
        QTest::newRow("per loose unit of three") << "divide" << "25" << "3" << "8.33";
        // 0.25 divided by 10 is 0.025, a tie that goes up to 0.03.
        QTest::newRow("per loose unit tie") << "divide" << "0.25" << "10" << "0.03";
        QTest::newRow("decimal pack") << "divide" << "10" << "2.5" << "4.00";
        QTest::newRow("divided by nothing") << "divide" << "10" << "0" << "none";
        // The tax is already contained in the amount, so it is 225 * 12 / 112 = 24.107, not 12 %
        // of 225, which would be 27.
        QTest::newRow("GST inside 225") << "tax" << "225" << "12" << "24.11";
        QTest::newRow("GST inside a return") << "tax" << "-225" << "12" << "-24.11";
        QTest::newRow("no GST") << "tax" << "225" << "0" << "0.00";
        // At -100 the divisor 100 + rate becomes zero. The rule answers with no tax here, whereas
        // a plain division by zero has no result.
        QTest::newRow("GST of a rate of -100") << "tax" << "225" << "-100" << "0.00";
        QTest::newRow("GST inside 112") << "tax" << "112" << "12" << "12.00";
        QTest::newRow("discount from a rate") << "discount" << "100" << "89.5" << "10.50";
        // The discount is (3 - 2) / 3 of the MRP, 33.333 %, written with two decimals.
        QTest::newRow("discount of thirds") << "discount" << "3" << "2" << "33.33";
        QTest::newRow("discount from the rate typed") << "discount" << "120" << "102" << "15.00";
        // An MRP of zero or less cannot serve as the base of a percentage, so the discount is zero
        // rather than missing.
        QTest::newRow("discount without MRP") << "discount" << "0" << "10" << "0.00";
        QTest::newRow("discount of a negative MRP") << "discount" << "-5" << "10" << "0.00";
        // A rate above the MRP shows up as a negative discount, the counterpart of the sale row
        // with -10.
        QTest::newRow("rate above the MRP") << "discount" << "100" << "120" << "-20.00";
    }
    void priceRules()
    {
        QFETCH(QString, rule);
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(QString, expected);
        const Decimal x = dec(a.toLatin1().constData());
        const Decimal y = dec(b.toLatin1().constData());
        // Stays empty when the rule gives no result, and is then compared as "none". A rule name
        // that matches no branch leaves it empty as well, so a new rule needs its own branch here.
        std::optional<QString> got;
        if (rule == QLatin1String("sale")) {
            if (const auto m = Money::salePrice(x, y))
                got = m->toText(2);
        } else if (rule == QLatin1String("product")) {
            if (const auto m = Money::product(x, y))
                got = m->toText(2);
        } else if (rule == QLatin1String("divide")) {
            if (const auto m = Money::quotient(x, y))
                got = m->toText(2);
        } else if (rule == QLatin1String("tax")) {
            if (const auto m = Money::fromDecimal(x)->taxWithin(y))
                got = m->toText(2);
        } else if (rule == QLatin1String("discount")) {
            if (const auto d = Money::discountPercent(x, y))
                got = d->toText(2);
        }
        QCOMPARE(got.value_or(QStringLiteral("none")), expected);
    }

    void figuresTooLargeGiveNothing()
    {
        // Built from the largest qint64, so the next step up no longer fits. Each operation has to
        // report this with an empty result instead of overflowing.
        const Decimal huge = Decimal::ofUnits(std::numeric_limits<qint64>::max(), 0);
        QVERIFY(!Money::salePrice(huge, dec("10")).has_value());
        QVERIFY(!Money::product(huge, huge).has_value());
        QVERIFY(!Money::fromDecimal(huge).has_value());
        QVERIFY(!Decimal::sum(huge, Decimal::whole(1)).has_value());
        QVERIFY(!Decimal::fromDouble(1e300).has_value());
    }

    void decimals_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("two");
        QTest::addColumn<QString>("shortest");
        QTest::addColumn<double>("number");
        QTest::newRow("whole") << "18" << "18.00" << "18.0" << 18.0;
        QTest::newRow("trailing zeros") << "10.00" << "10.00" << "10.0" << 10.0;
        QTest::newRow("tie to two places") << "12.345" << "12.35" << "12.345" << 12.345;
        QTest::newRow("negative tie") << "-0.125" << "-0.13" << "-0.125" << -0.125;
        // Nine places are kept: the tenth digit, a 5, rounds ...789 up to ...790, and the short
        // form then drops the trailing zero, leaving 0.12345679.
        QTest::newRow("beyond nine places") << "0.1234567895" << "0.12" << "0.12345679" << 0.12345679;
    }
    void decimals()
    {
        QFETCH(QString, text);
        QFETCH(QString, two);
        QFETCH(QString, shortest);
        QFETCH(double, number);
        // The result is dereferenced unchecked, so rows of this table must hold readable texts.
        const Decimal d = *Decimal::parse(text);
        QCOMPARE(d.toText(2), two);
        QCOMPARE(d.toShortText(), shortest);
        QCOMPARE(d.toDouble(), number);
        // Going through a double and back must give the same decimal, so a value passed on as a
        // double is not changed by it.
        QCOMPARE(*Decimal::fromDouble(number), d);
    }

    void decimalSumsAreExact()
    {
        // As doubles 10.1 + 2.2 is 12.299999999999999, and back 10.099999999999998.
        const Decimal raised = *Decimal::sum(dec("10.1"), *Decimal::fromDouble(2.2));
        QCOMPARE(raised.toShortText(), QStringLiteral("12.3"));
        QCOMPARE(Decimal::difference(raised, *Decimal::fromDouble(2.2))->toShortText(), QStringLiteral("10.1"));
        // Comparison goes by value, so trailing zeros make no difference.
        QVERIFY(dec("12.5") == dec("12.50"));
        QVERIFY(dec("12.49") < dec("12.5"));
        QVERIFY(dec("-1") < dec("0.001"));
        QCOMPARE(Decimal::percentage(dec("1"), dec("3"))->toText(2), QStringLiteral("33.33"));
        // A share of zero has no result here, unlike Money::discountPercent, which answers zero
        // for an MRP of zero.
        QVERIFY(!Decimal::percentage(dec("1"), dec("0")).has_value());
    }
};

QTEST_GUILESS_MAIN(TestMoney)
#include "test_money.moc"
