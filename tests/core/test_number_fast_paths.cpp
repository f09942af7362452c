// The number reader and the two-decimal rounding take short cuts for the
// common cases (plain decimal texts; amounts below 10^13); each must give
// exactly what the full text forms give: Qt's C-locale reading, and the
// rounded digits read back.
#include "core/calculations/number_text.h"
#include "core/utils/rounding.h"

#include <QRandomGenerator>
#include <QtTest>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

std::optional<double> fullReading(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// The rounded digits of |x| read back, the sign put back.
double textRounding(double x)
{
    // The sign is taken off first and multiplied back at the end, so a small negative amount keeps
    // it: -0.001 gives "0.00", then 0.0 * -1.0 = -0.0.
    return Rounding::toFixed(std::fabs(x), 2).toDouble() * (std::signbit(x) ? -1.0 : 1.0);
}

// Compares the bytes, since == holds -0.0 and 0.0 to be equal and would hide a lost sign.
bool sameDouble(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0; // -0.0 apart from 0.0
}

// 17 significant digits tell any two different doubles apart, so a mismatch in the last bit shows
// in the failure message.
QString describe(const std::optional<double> &value)
{
    return value ? QString::number(*value, 'g', 17) : QStringLiteral("none");
}

} // namespace

// Each test runs the short cut and its reference on the same input and demands the same bits, or
// no value from both. The references are written out above, so a change to a short cut cannot move
// them along with it.
class TestNumberFastPaths : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsAsTheFullReader_data()
    {
        QTest::addColumn<QString>("text");
        for (const char *text :
             {"0", "-0", "12", "20.50", "-3.5", " 7.25 ", "0.1", "0.30000000000000004", "007", "00.5", ".5", "5.",
              "-", "-.5", "+5", "1e3", "1E-2", "1,000", "1.2.3", "12a", "a12", "", "  ", "inf", "-inf", "nan",
              "1e400", "9007199254740993", "123456789012345678901234567890.123456789",
              "1234567890123456789012345678901234567890123", "0.000000000000000000000000000001", "٣", "１２",
              "12\u00a0", "- 5", "5-", "2.5e", "0x10"})
            QTest::newRow(text) << QString::fromUtf8(text);
    }
    void readsAsTheFullReader()
    {
        QFETCH(QString, text);
        const std::optional<double> fast = NumberText::toDouble(text);
        const std::optional<double> full = fullReading(text);
        QVERIFY2(fast.has_value() == full.has_value() && (!fast || sameDouble(*fast, *full)),
                 qPrintable(describe(fast) + QStringLiteral(" vs ") + describe(full)));
    }

    void readsRandomDecimalsAsTheFullReader()
    {
        // The seed is fixed, so a failing text comes up again on the next run.
        QRandomGenerator random(37);
        for (int i = 0; i < 20000; ++i) {
            QString text;
            if (random.bounded(4) == 0)
                text += QLatin1Char('-');
            // Up to 18 whole and 20 fraction digits, 38 in all, reach well past the 17 or so that
            // a double can carry, so both short and overlong texts come up.
            const int whole = 1 + random.bounded(18);
            for (int d = 0; d < whole; ++d)
                text += QChar(u'0' + random.bounded(10));
            if (random.bounded(3) != 0) {
                text += QLatin1Char('.');
                const int fraction = 1 + random.bounded(20);
                for (int d = 0; d < fraction; ++d)
                    text += QChar(u'0' + random.bounded(10));
            }
            const std::optional<double> fast = NumberText::toDouble(text);
            const std::optional<double> full = fullReading(text);
            QVERIFY2(fast.has_value() == full.has_value() && (!fast || sameDouble(*fast, *full)),
                     qPrintable(text + QStringLiteral(": ") + describe(fast) + QStringLiteral(" vs ")
                                + describe(full)));
        }
    }

    void roundsAsTheRoundedDigits_data()
    {
        QTest::addColumn<double>("x");
        // 0.125 is an exact tie in binary, while 1.005 is stored slightly below its written value,
        // so a short cut that multiplies by 100 can see a tie that is not there. 9999999999999.995
        // and 1e13 stand at the limit of the short cut.
        for (double x : {0.0, -0.0, 0.005, 0.015, 0.025, 1.005, 2.675, 0.125, -0.125, 0.004999, -0.001, 1e-300,
                         99.995, 12.345, 8.345, 1234567.895, 4503599627370495.5, 9999999999999.995, 1e13, 2.5e15,
                         -7.5e14, 1e300, std::numeric_limits<double>::denorm_min(), 0.5 - 0.5 / 9007199254740992.0,
                         1.0 / 3.0, 2.0 / 3.0, 1e-3, 5e-3})
            QTest::newRow(qPrintable(QString::number(x, 'g', 17))) << x;
    }
    void roundsAsTheRoundedDigits()
    {
        QFETCH(double, x);
        QVERIFY2(sameDouble(Rounding::r2(x), textRounding(x)),
                 qPrintable(QString::number(Rounding::r2(x), 'g', 17) + QStringLiteral(" vs ")
                            + QString::number(textRounding(x), 'g', 17)));
    }

    // Ties and their neighbours at every magnitude, where a short cut would
    // round the wrong way, and random amounts as the rows make them.
    void roundsTiesAndRandomAmountsAsTheRoundedDigits()
    {
        QRandomGenerator random(13);
        QList<double> values;
        // 17 magnitudes with 400 rounds of six values give 40800 amounts.
        for (int exponent = -3; exponent <= 13; ++exponent) {
            for (int i = 0; i < 400; ++i) {
                const double scale = std::pow(10.0, exponent);
                const double hundredths = std::floor(random.generateDouble() * scale * 100.0);
                // Halfway between two hundredths: at exponent 0 a random 0.3712 gives hundredths
                // 37 and the tie 0.375. The doubles next to it on both sides, added below, must
                // round by their own digits and not as the tie.
                const double tie = (hundredths + 0.5) / 100.0;
                values << tie << std::nextafter(tie, 0.0) << std::nextafter(tie, 1e300) << -tie
                       << random.generateDouble() * scale
                       << std::ldexp(1.0, exponent * 3) * (1.0 + random.generateDouble());
            }
        }
        for (int i = 0; i < 5000; ++i) {
            // Rate × quantity less discounts, with GST: the row arithmetic's doubles.
            const double rate = random.bounded(100000) / 100.0;
            // Starts at 1, so the divisions by quantity below cannot meet zero.
            const double quantity = 1 + random.bounded(500);
            const double discount = random.bounded(1500) / 100.0;
            // For example, rate 100, quantity 3 and discount 10 give 270; the values added below
            // are then 270, 302.4 with 12 percent on top, and 270 shared over 3 to 7 units.
            const double base = rate * quantity * (100 - discount) / 100;
            values << base << base * 12 / 100 + base << base / (quantity + random.bounded(5));
        }
        // as_const keeps the loop from detaching the list, which would copy it if it were shared.
        for (double x : std::as_const(values))
            QVERIFY2(sameDouble(Rounding::r2(x), textRounding(x)),
                     qPrintable(QString::number(x, 'g', 17) + QStringLiteral(": ")
                                + QString::number(Rounding::r2(x), 'g', 17) + QStringLiteral(" vs ")
                                + QString::number(textRounding(x), 'g', 17)));
    }
};

QTEST_MAIN(TestNumberFastPaths)
#include "test_number_fast_paths.moc"
