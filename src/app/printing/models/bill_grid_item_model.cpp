/*
 * Halves a GST rate and formats it, so 5 gives "2.5%".
 */
#include "printing/models/bill_grid_item_model.h"

#include "core/calculations/number_text.h"

QString BillGridItemModel::halfGstRateText(double gstRate)
{
    return NumberText::shortestWithFraction(gstRate / 2) + QStringLiteral("%");
}
