/*
 * Decides from a row's data alone whether its cells may be edited and which colour it gets.
 */
#include "sales/grid/small_sales_row_actions.h"

#include "sales/model/sales_grid_data.h"

// Submitted rows are not locked by this test; canEditPack refuses them separately.
bool SmallSalesRowActions::isLocked(const SalesGridData &row)
{
    return row.isPastRow;
}

bool SmallSalesRowActions::canEditPack(const SalesGridData &row)
{
    return !row.isPastRow && !row.isRowSubmitted && !row.selectedItem.subscriptionGroup.trimmed().isEmpty();
}

std::optional<quint32> SmallSalesRowActions::rowBackground(const SalesGridData &row)
{
    if (row.isReturnRow)
        return 0xFFFBCBB3;
    if (row.isDuplicateSku)
        return 0xFF34A0A4;
    // Matches any type text containing this word, case included.
    if (row.selectedItem.type.contains(QStringLiteral("Narcotic")))
        return 0xFFF6BCCA;
    return std::nullopt;
}
