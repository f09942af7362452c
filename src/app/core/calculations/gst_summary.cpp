/*
 * Formats GST sums per rate into one line; sums given as doubles are first converted to exact
 * decimals and then take the same path.
 */
#include "core/calculations/gst_summary.h"

#include <QStringList>
#include <optional>

QString GstSummary::text(const GstByRate &sums)
{
    QStringList parts;
    for (auto it = sums.cbegin(); it != sums.cend(); ++it) {
        if (it.value() <= Money())
            continue;
        const Money cgst = it.value().largerHalf();
        // Subtracting instead of halving again keeps the total exact: 0.05 splits into 0.03 and
        // 0.02.
        const Money sgst = it.value() - cgst;
        parts.append(QStringLiteral("GST : ") + it.key().toText(2) + QStringLiteral("% CGST: ") + cgst.toText(2)
                     + QStringLiteral(" SGST: ") + sgst.toText(2));
    }
    return parts.join(QStringLiteral(" | "));
}

QString GstSummary::displayGST(const QMap<double, double> &sums)
{
    GstByRate exact;
    // Rates that become equal as decimals are added together.
    for (auto it = sums.cbegin(); it != sums.cend(); ++it)
        if (const std::optional<Decimal> rate = Decimal::fromDouble(it.key()))
            exact[*rate] += Money::fromDouble(it.value());
    return text(exact);
}
