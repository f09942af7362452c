#include "core/utils/value_parsing.h"

#include <cmath>
#include <limits>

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
    if (!value.isValid() || value.isNull())
        return 0.0;
    if (isReal(value) || isWhole(value))
        return value.toDouble();
    if (value.typeId() == QMetaType::QString) {
        bool ok = false;
        const double d = value.toString().trimmed().toDouble(&ok);
        return ok ? d : 0.0;
    }
    return 0.0;
}

long long parseInt(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return 0;
    if (isWhole(value))
        return value.toLongLong();
    if (isReal(value)) {
        const double d = value.toDouble();
        if (!std::isfinite(d))
            return 0;
        if (d >= static_cast<double>(std::numeric_limits<long long>::max()))
            return std::numeric_limits<long long>::max();
        if (d <= static_cast<double>(std::numeric_limits<long long>::min()))
            return std::numeric_limits<long long>::min();
        return static_cast<long long>(std::trunc(d));
    }
    if (value.typeId() == QMetaType::QString) {
        bool ok = false;
        const long long n = value.toString().trimmed().toLongLong(&ok);
        return ok ? n : 0;
    }
    return 0;
}

bool parseBool(const QJsonValue &value)
{
    return parseBool(value.toVariant());
}

double parseDouble(const QJsonValue &value)
{
    return parseDouble(value.toVariant());
}

long long parseInt(const QJsonValue &value)
{
    if (value.isDouble())
        return parseInt(QVariant(value.toDouble()));
    return parseInt(value.toVariant());
}
