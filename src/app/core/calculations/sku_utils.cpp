#include "core/calculations/sku_utils.h"

#include "core/calculations/number_text.h"
#include "core/utils/rounding.h"

#include <QRegularExpression>

qint64 SKUUtils::packInt(const QString &pack)
{
    static const QRegularExpression firstNumber(QStringLiteral("(\\d*\\.?\\d+)"));
    const QRegularExpressionMatch match = firstNumber.match(pack);
    if (!match.hasMatch())
        return 0;
    const std::optional<double> value = NumberText::toDouble(match.captured(1));
    if (!value || *value >= 9.2e18)
        return 0;
    return Rounding::roundHalfAwayFromZero(*value);
}
