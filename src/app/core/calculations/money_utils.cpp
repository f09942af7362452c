/*
 * Says an amount in the English words of a bill by way of its printed text. The double is rounded
 * to two decimals as text, the text is cut at the point, and both sides are read back as whole
 * numbers, so no second rounding of the double can disagree with the first. Each whole number is
 * then worded in groups of three digits, lowest group first, and joined with its scale words.
 */
#include "core/calculations/money_utils.h"

#include "core/logging/logger.h"
#include "core/utils/rounding.h"

#include <QStringList>
#include <cmath>

namespace {

// Indexed by the number itself, 0 to 19; the empty entry keeps index and value equal.
const char *const kUnits[] = {"",        "one",     "two",       "three",    "four",
                              "five",    "six",     "seven",     "eight",    "nine",
                              "ten",     "eleven",  "twelve",    "thirteen", "fourteen",
                              "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
// Indexed by the tens digit; the first two stay empty because 1 to 19 come from kUnits.
const char *const kTens[] = {"", "", "twenty", "thirty", "forty", "fifty", "sixty", "seventy", "eighty", "ninety"};
// Groups of three digits from the right; a whole number holds up to seven.
const char *const kScales[] = {"", "thousand", "million", "billion", "trillion", "quadrillion", "quintillion"};

// Takes 0 to 999 and gives the empty text for 0: 342 is "three hundred forty-two", 300 is "three
// hundred" with nothing after it.
QString belowThousand(unsigned n)
{
    QStringList words;
    if (n >= 100) {
        words << QString::fromLatin1(kUnits[n / 100]) + QStringLiteral(" hundred");
        n %= 100;
    }
    if (n >= 20) {
        QString tens = QString::fromLatin1(kTens[n / 10]);
        if (n % 10 != 0)
            tens += QLatin1Char('-') + QString::fromLatin1(kUnits[n % 10]);
        words << tens;
    } else if (n > 0) {
        words << QString::fromLatin1(kUnits[n]);
    }
    return words.join(QLatin1Char(' '));
}

} // namespace

QString MoneyUtils::numberToWords(quint64 number)
{
    // The loop below would not run for 0 and would leave an empty text.
    if (number == 0)
        return QStringLiteral("zero");
    QStringList groups;
    int scale = 0;
    while (number > 0) {
        const auto group = static_cast<unsigned>(number % 1000);
        if (group != 0) {
            QString words = belowThousand(group);
            if (scale > 0)
                words += QLatin1Char(' ') + QString::fromLatin1(kScales[scale]);
            groups.prepend(words);
        }
        number /= 1000;
        // Advances for an all-zero group too, which adds no words but still holds its place:
        // 1000005 gives "one million five".
        ++scale;
    }
    return groups.join(QLatin1Char(' '));
}

QString MoneyUtils::convertAmountToWords(double amount)
{
    // Rounded the way it is printed beside the words.
    const QString fixed = Rounding::toFixed(amount, 2);
    QString digits = fixed;
    const bool negative = digits.startsWith(QLatin1Char('-'));
    if (negative)
        digits.remove(0, 1);
    const qsizetype dot = digits.indexOf(QLatin1Char('.'));
    bool rupeesOk = false;
    bool paiseOk = false;
    // A text without a point leaves both flags false, which leads to the empty result below.
    const quint64 rupees = dot > 0 ? digits.left(dot).toULongLong(&rupeesOk) : 0;
    const unsigned paise = dot > 0 ? digits.mid(dot + 1).toUInt(&paiseOk) : 0;
    if (!std::isfinite(amount) || !rupeesOk || !paiseOk) {
        Logger::writeLog(QStringLiteral("SERVICES   |  amount cannot be said in words: ") + fixed);
        return QString();
    }
    // A tiny negative amount may print as "-0.00"; it is said without the minus.
    const bool sayMinus = negative && (rupees != 0 || paise != 0);
    // One space between words, as the bill reads them out.
    const QString rupeePart = (sayMinus ? QStringLiteral("MINUS ") : QString()) + numberToWords(rupees).toUpper()
        + QStringLiteral(" RUPEES");
    if (paise == 0)
        return rupeePart + QStringLiteral(" ONLY");
    return rupeePart + QStringLiteral(" & ") + numberToWords(paise) + QStringLiteral(" paise only");
}
