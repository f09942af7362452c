/*
 * Keeps the pick count in the row object itself, so no table is needed and nothing outlives the
 * row.
 */
#include "sales/controllers/row_pick_counter.h"

#include "sales/model/sales_grid_data.h"

quint64 RowPickCounter::next(const std::shared_ptr<SalesGridData> &row)
{
    if (!row)
        return 0;
    return ++row->latestPick;
}

quint64 RowPickCounter::current(const std::shared_ptr<SalesGridData> &row)
{
    return row ? row->latestPick : 0;
}
