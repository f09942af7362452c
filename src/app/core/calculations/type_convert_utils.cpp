/*
 * Turns the value into text, drops one trailing percent sign, halves the number and writes it back
 * with "%"; blank and "null" texts count as zero.
 */
#include "core/calculations/type_convert_utils.h"

#include "core/calculations/number_text.h"

QString divideBy2(const QVariant &value)
{
    QString text = NumberText::textOf(value).trimmed();
    if (text.isEmpty() || text == QLatin1String("null"))
        text = QStringLiteral("0");
    if (text.endsWith(QLatin1Char('%')))
        text.chop(1);
    const std::optional<double> number = NumberText::toDouble(text);
    if (!number)
        return QStringLiteral("0%");
    return NumberText::shortestWithFraction(*number / 2) + QLatin1Char('%');
}
