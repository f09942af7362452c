/*
 * Names match exactly, case included. An empty text is still an answer, unlike nullopt.
 */
#include "printing/models/bill_purchase_grid_data.h"

std::optional<QString> BillPurchaseGridData::field(const QString &name) const
{
    if (name == QLatin1String("pack"))
        return pack;
    if (name == QLatin1String("expiry"))
        return expiry;
    if (name == QLatin1String("mrp"))
        return mrp;
    return std::nullopt;
}
