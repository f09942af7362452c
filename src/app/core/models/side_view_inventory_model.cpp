/*
 * Turns a batch's MRP and effective price into margin text.
 */
#include "core/models/side_view_inventory_model.h"

#include "core/utils/rounding.h"

#include <cmath>

QString SideViewInventoryModel::getMarginString(const QString &excludedBatchNo) const
{
    if (batchNo == excludedBatchNo)
        return QStringLiteral("-");
    const double margin = (mrp - effectivePrice) / mrp * 100;
    // An MRP of 0 makes the division infinite or NaN, which ends here.
    if (!std::isfinite(margin))
        return QStringLiteral("-");
    return Rounding::toFixed(margin, 1);
}
