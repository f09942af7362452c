#include "core/utils/json_values.h"

#include <cmath>

QString jsonText(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 15);
    return {};
}

double jsonNumber(const QJsonValue &value)
{
    if (value.isDouble())
        return value.toDouble();
    if (value.isString()) {
        bool ok = false;
        const double parsed = value.toString().trimmed().toDouble(&ok);
        return ok ? parsed : 0.0;
    }
    return 0.0;
}

int jsonCount(const QJsonValue &value)
{
    const double number = jsonNumber(value);
    return std::isfinite(number) ? static_cast<int>(std::trunc(number)) : 0;
}
