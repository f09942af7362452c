#pragma once

#include <QtGlobal>
#include <memory>

struct SalesGridData;

// Numbers the item picks of each bill row, so that a reply for an earlier
// pick that arrives after a later one started is dropped. Rows are known by
// their object; a row that is gone starts again from nothing.
class RowPickCounter {
public:
    // Starts a new pick of the row and returns its number.
    static quint64 next(const std::shared_ptr<SalesGridData> &row);
    // The number of the row's latest pick; 0 before the first.
    static quint64 current(const std::shared_ptr<SalesGridData> &row);
    static bool isLatest(const std::shared_ptr<SalesGridData> &row, quint64 pick) { return current(row) == pick; }
};
