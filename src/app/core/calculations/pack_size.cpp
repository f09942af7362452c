/*
 * Finds the units of a pack with two patterns, a whole-text product first and the first number
 * second, and sorts the outcome into no number, unreadable or a number. unitsOf passes that on as
 * it is, while reading turns the failures and zero into 1 together with a log text that it does
 * not write. The whole-number forms round one of these two, and so differ in what they give for a
 * pack without a number.
 */
#include "core/calculations/pack_size.h"

#include "core/calculations/number_text.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace {

const QString kSalesTag = QStringLiteral("SALES      | ");

// The two failures are kept apart because reading words their log lines differently.
enum class Form { NoNumber, Unreadable, Number };

struct Units {
    Form reading = Form::NoNumber;
    double value = 0.0;
};

Units read(const QString &pack)
{
    // Anchored at both ends, so "10 x 500mg" is no product and falls to the first-number pattern,
    // giving 10 and not 5000.
    static const QRegularExpression product(QStringLiteral("^\\s*(\\d+)\\s*[xX\\x{00D7}]\\s*(\\d+)\\s*$"));
    // Takes ".5" as well as "2.5", but no sign, so a reading cannot be negative.
    static const QRegularExpression firstNumber(QStringLiteral("(\\d*\\.?\\d+)"));

    const QRegularExpressionMatch counts = product.match(pack);
    if (counts.hasMatch()) {
        const std::optional<double> a = NumberText::toDouble(counts.captured(1));
        const std::optional<double> b = NumberText::toDouble(counts.captured(2));
        // Two finite counts can still multiply to infinity.
        if (!a || !b || !std::isfinite(*a * *b))
            return {Form::Unreadable, 0.0};
        return {Form::Number, *a * *b};
    }
    const QRegularExpressionMatch first = firstNumber.match(pack);
    if (!first.hasMatch())
        return {};
    const std::optional<double> units = NumberText::toDouble(first.captured(1));
    return units ? Units{Form::Number, *units} : Units{Form::Unreadable, 0.0};
}

} // namespace

std::optional<double> PackSize::unitsOf(const QString &pack)
{
    const Units units = read(pack);
    if (units.reading != Form::Number)
        return std::nullopt;
    return units.value;
}

PackSize::Reading PackSize::reading(const QString &pack)
{
    const Units units = read(pack);
    switch (units.reading) {
    case Form::NoNumber:
        return {1.0, kSalesTag + QStringLiteral(" no numeric value found in pack '") + pack
                         + QStringLiteral("', using 1.0 as default")};
    case Form::Unreadable:
        return {1.0, kSalesTag + QStringLiteral(" error parsing pack '") + pack
                         + QStringLiteral("': not a finite number, using 1.0 as default")};
    case Form::Number:
        break;
    }
    // A pack of 0 would otherwise become a divisor in the loose price.
    if (units.value <= 0.0)
        return {1.0, kSalesTag + QStringLiteral(" pack value is zero or negative: ")
                         + NumberText::shortestWithFraction(units.value) + QStringLiteral(", using 1.0 as default")};
    return {units.value, QString()};
}

qint64 PackSize::count(const QString &pack)
{
    const std::optional<double> units = unitsOf(pack);
    // No number, an unreadable one and one beyond a qint64 all give 0 here, where reading falls
    // back to 1.
    return units ? NumberText::nearestWhole(*units).value_or(0) : 0;
}

std::optional<qint64> PackSize::stockUnits(const QString &pack)
{
    const std::optional<qint64> units = NumberText::nearestWhole(reading(pack).value);
    if (!units)
        return std::nullopt;
    // A pack of 0.4 rounds to 0 and is raised to 1; 2.5 becomes 3.
    return std::max<qint64>(1, *units);
}
