/*
 * Turns loosely typed JSON values into text, doubles and ints, falling back to an empty string or
 * 0 instead of failing, and writes objects and arrays as compact text.
 */
#include "core/utils/json_values.h"

#include "core/calculations/number_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <limits>

QString jsonText(const QJsonValue &value)
{
    if (value.isString() || value.isDouble())
        return NumberText::textOf(value);
    return {};
}

double jsonNumber(const QJsonValue &value)
{
    return NumberText::toDouble(value).value_or(0.0);
}

int jsonCount(const QJsonValue &value)
{
    const std::optional<double> number = NumberText::toDouble(value);
    if (!number)
        return 0;
    const qint64 whole = NumberText::truncatedWhole(*number).value_or(0);
    // Clamped before the cast, because a qint64 outside int's range would not survive it:
    // 3000000000 gives 2147483647.
    return static_cast<int>(std::clamp<qint64>(whole, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

QString compactJson(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QString compactJson(const QJsonArray &array)
{
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}
