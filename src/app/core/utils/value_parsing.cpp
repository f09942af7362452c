/*
 * Turns loosely typed values into a bool, a double or a whole number, with false or 0 where
 * nothing fits. The JSON forms of parseBool and parseInt convert to a variant and go on there,
 * while both forms of parseDouble ask NumberText directly.
 */
#include "core/utils/value_parsing.h"

#include "core/calculations/number_text.h"

namespace {
bool isWhole(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}
bool isReal(const QVariant &v)
{
    return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
}
} // namespace

bool parseBool(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return false;
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (value.typeId() == QMetaType::QString) {
        // Only "true" in any case and exactly "1" count: "TRUE" gives true, while "yes", "2" and "
        // true" give false.
        const QString s = value.toString();
        return s.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0 || s == QStringLiteral("1");
    }
    if (isWhole(value))
        return value.toLongLong() != 0;
    if (isReal(value))
        return value.toDouble() != 0.0; // NaN != 0 holds, as intended
    return false;
}

double parseDouble(const QVariant &value)
{
    return NumberText::toDouble(value).value_or(0.0);
}

long long parseInt(const QVariant &value)
{
    if (const std::optional<qint64> whole = NumberText::toWhole(value))
        return *whole;
    // A real number is cut towards zero; a text must be a whole number.
    if (isReal(value)) {
        // 2.9 becomes 2 and -2.9 becomes -2; a number that gives no whole value ends as 0.
        if (const std::optional<double> number = NumberText::toDouble(value))
            return NumberText::truncatedWhole(*number).value_or(0);
    }
    return 0;
}

bool parseBool(const QJsonValue &value)
{
    return parseBool(value.toVariant());
}

double parseDouble(const QJsonValue &value)
{
    return NumberText::toDouble(value).value_or(0.0);
}

long long parseInt(const QJsonValue &value)
{
    // toVariant() can hand over an integer-stored JSON number as a whole type; going through a
    // double treats 5 and 5.0 alike.
    if (value.isDouble())
        return parseInt(QVariant(value.toDouble()));
    return parseInt(value.toVariant());
}
