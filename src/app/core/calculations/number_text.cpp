/*
 * Reads texts, variants and JSON values as doubles or whole numbers, and writes numbers back as
 * text. Variants and most JSON values go through textOf and then the text reading, so 7 and "7"
 * give the same result however they were stored; JSON numbers can skip the text where it would
 * change nothing. A failed reading is an empty optional and not a 0, so callers can tell a bad
 * text from a real zero.
 */
#include "core/calculations/number_text.h"

#include <QLocale>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace {

// 2^63: the first double beyond the range of qint64.
constexpr double kWholeLimit = 9223372036854775808.0;

// Digits with an optional minus and fraction ("12", "-0.5", "20.50"), as
// cells mostly hold them, read without the locale machinery; both readings
// give the double nearest to the text. Anything else: nothing.
std::optional<double> plainDecimal(QStringView text)
{
    // Bounds the stack buffer; a longer text is left to the full reader.
    constexpr qsizetype kMaxLength = 40;
    const qsizetype size = text.size();
    if (size == 0 || size > kMaxLength)
        return std::nullopt;
    char ascii[kMaxLength];
    qsizetype i = 0;
    // Checks the bound before the character, so asking about the position past the end is false.
    // Only ASCII digits pass, which is why the casts to char below lose nothing.
    const auto digitAt = [&](qsizetype at) { return at < size && text[at] >= u'0' && text[at] <= u'9'; };
    if (text[0] == u'-')
        ascii[i++] = '-';
    const qsizetype wholeStart = i;
    while (digitAt(i)) {
        ascii[i] = char(text[i].unicode());
        ++i;
    }
    const qsizetype wholeDigits = i - wholeStart;
    // Leading zeros ("007") are left to the full reader.
    if (wholeDigits == 0 || (wholeDigits > 1 && ascii[wholeStart] == '0'))
        return std::nullopt;
    if (i < size) {
        // The point needs a digit after it: "12." is not decided here but passed on to the full
        // reader.
        if (text[i] != u'.' || !digitAt(i + 1))
            return std::nullopt;
        ascii[i++] = '.';
        while (digitAt(i)) {
            ascii[i] = char(text[i].unicode());
            ++i;
        }
        if (i < size)
            return std::nullopt;
    }
    double value = 0.0;
    // Takes the end of the range explicitly, so the buffer needs no terminating zero.
    const auto [end, error] = std::from_chars(ascii, ascii + size, value);
    if (error != std::errc() || end != ascii + size)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<double> NumberText::toDouble(const QString &text)
{
    const QStringView trimmed = QStringView(text).trimmed();
    // An empty result here means "not in the plain form", not "no number": "1e3" or "007" still
    // gets its chance below.
    if (const std::optional<double> plain = plainDecimal(trimmed))
        return plain;
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<double> NumberText::toDouble(const QVariant &value)
{
    return toDouble(textOf(value));
}

std::optional<double> NumberText::toDouble(const QJsonValue &value)
{
    // A JSON number's shortest text reads back as the same double.
    if (value.isDouble()) {
        const double x = value.toDouble();
        return std::isfinite(x) ? std::optional<double>(x) : std::nullopt;
    }
    return toDouble(textOf(value));
}

std::optional<qint64> NumberText::toWhole(const QString &text)
{
    bool ok = false;
    // Base 10 is fixed, so a leading zero does not make the text octal and "0x10" is refused.
    const qint64 value = text.trimmed().toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

std::optional<qint64> NumberText::toWhole(const QVariant &value)
{
    return toWhole(textOf(value));
}

std::optional<qint64> NumberText::toWhole(const QJsonValue &value)
{
    // As its text reads: a whole number below 9e15 counts, a fraction does not.
    if (value.isDouble()) {
        const double x = value.toDouble();
        // Below 9e15, under 2^53, doubles hold whole numbers exactly, so the cast loses nothing.
        // Other values are judged by their text: 7.5 becomes "7.5", which is not a whole number.
        if (std::isfinite(x) && x == std::trunc(x) && std::fabs(x) < 9.0e15)
            return static_cast<qint64>(x);
    }
    return toWhole(textOf(value));
}

std::optional<qint64> NumberText::nearestWhole(double x)
{
    const double rounded = std::round(x); // halves away from zero
    // The limits differ because -2^63 fits a qint64 and 2^63 does not. NaN and infinity come
    // through the rounding unchanged and are caught here, before a cast that would be undefined
    // for them.
    if (!std::isfinite(rounded) || rounded >= kWholeLimit || rounded < -kWholeLimit)
        return std::nullopt;
    return static_cast<qint64>(rounded);
}

std::optional<qint64> NumberText::truncatedWhole(double x)
{
    // Must come first: NaN fails both comparisons below and would reach the cast.
    if (std::isnan(x))
        return std::nullopt;
    if (x >= kWholeLimit)
        return std::numeric_limits<qint64>::max();
    if (x <= -kWholeLimit)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(std::trunc(x));
}

QString NumberText::textOf(double x)
{
    // Whole values are written as integers because the 'g' form may choose an exponent, which
    // toWhole would refuse.
    if (std::isfinite(x) && x == std::trunc(x) && std::fabs(x) < 9.0e15)
        return QString::number(static_cast<qint64>(x));
    return QString::number(x, 'g', QLocale::FloatingPointShortest);
}

QString NumberText::textOf(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QString();
    switch (value.typeId()) {
    // Floating values are taken out before the variant's own toString, so their text follows the
    // same rule as a plain double.
    case QMetaType::Double:
    case QMetaType::Float:
        return textOf(value.toDouble());
    case QMetaType::QJsonValue:
        return textOf(value.toJsonValue());
    default:
        return value.toString();
    }
}

QString NumberText::textOf(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double:
        return textOf(value.toDouble());
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // Null, undefined, arrays and objects give the empty text, which then reads as no number.
    default:
        return QString();
    }
}

QString NumberText::shortestWithFraction(double x)
{
    if (std::isnan(x))
        return QStringLiteral("NaN");
    if (std::isinf(x))
        return x > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    // The 'f' form has no exponent, and a whole value comes out without a point: 9 is "9" here and
    // "9.0" after the next step.
    QString text = QString::number(x, 'f', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}
