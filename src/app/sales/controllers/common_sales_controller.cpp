#include "sales/controllers/common_sales_controller.h"

#include "core/calculations/number_text.h"
#include "core/logging/logger.h"
#include "core/utils/rounding.h"

#include <QRegularExpression>

namespace {

const QString kSalesTag = QStringLiteral("SALES      | ");

} // namespace

double CommonSalesController::convertToDouble(const QVariant &value)
{
    return convertToDouble(NumberText::textOf(value));
}

double CommonSalesController::convertToDouble(const QJsonValue &value)
{
    return convertToDouble(NumberText::textOf(value));
}

double CommonSalesController::convertToDouble(const QString &value)
{
    return NumberText::toDouble(value).value_or(0.0);
}

qint64 CommonSalesController::convertToInt(const QVariant &value)
{
    return convertToInt(NumberText::textOf(value));
}

qint64 CommonSalesController::convertToInt(const QJsonValue &value)
{
    return convertToInt(NumberText::textOf(value));
}

qint64 CommonSalesController::convertToInt(const QString &value)
{
    return NumberText::toWhole(value).value_or(0);
}

double CommonSalesController::getPackValue(const QString &pack)
{
    static const QRegularExpression firstNumber(QStringLiteral("(\\d*\\.?\\d+)"));
    const QRegularExpressionMatch match = firstNumber.match(pack);
    if (!match.hasMatch()) {
        Logger::writeLog(kSalesTag + QStringLiteral(" no numeric value found in pack '") + pack
                         + QStringLiteral("', using 1.0 as default"));
        return 1.0;
    }
    const std::optional<double> value = NumberText::toDouble(match.captured(1));
    if (!value) {
        Logger::writeLog(kSalesTag + QStringLiteral(" error parsing pack '") + pack
                         + QStringLiteral("': not a number, using 1.0 as default"));
        return 1.0;
    }
    if (*value <= 0.0) {
        Logger::writeLog(kSalesTag + QStringLiteral(" pack value is zero or negative: ")
                         + NumberText::shortestWithFraction(*value) + QStringLiteral(", using 1.0 as default"));
        return 1.0;
    }
    return *value;
}

qint64 CommonSalesController::getPackIntValue(const QString &pack)
{
    return Rounding::roundHalfAwayFromZero(getPackValue(pack));
}
