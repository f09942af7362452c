/*
 * Writes the magnitude as fixed-point text, cuts its whole digits into comma groups from the
 * right, then puts fraction and sign back; the two public forms differ in the group size after the
 * first three digits.
 */
#include "core/calculations/number_format.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

QString NumberFormat::indian(double value, int decimals)
{
    return withGroups(value, decimals, true);
}

QString NumberFormat::grouped(double value, int decimals)
{
    return withGroups(value, decimals, false);
}

QString NumberFormat::withGroups(double value, int decimals, bool indian)
{
    // NaN and infinity have no digits to group, so they are written as zero.
    if (!std::isfinite(value))
        value = 0;
    // QString::number writes with '.' and no groups in every locale.
    const QString text = QString::number(std::fabs(value), 'f', std::max(decimals, 0));
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    const QString whole = point < 0 ? text : text.left(point);
    const QString fraction = point < 0 ? QString() : text.mid(point);
    QStringList parts;
    qsizetype remaining = whole.size();
    qsizetype group = 3;
    // Strictly greater, so that exactly one full group is left whole and no comma leads the text:
    // "1234567" gives 567, then 34, then the rest, 12.
    while (remaining > group) {
        parts.prepend(whole.mid(remaining - group, group));
        remaining -= group;
        if (indian)
            group = 2;
    }
    parts.prepend(whole.left(remaining));
    // A value that rounds to zero shows no minus sign.
    const bool negative =
        value < 0 && std::any_of(text.begin(), text.end(), [](QChar c) { return c.isDigit() && c != QLatin1Char('0'); });
    return (negative ? QStringLiteral("-") : QString()) + parts.join(QLatin1Char(',')) + fraction;
}
