#include "sales/controllers/row_pick_counter.h"

#include <QHash>

namespace {

struct Entry {
    std::weak_ptr<SalesGridData> row;
    quint64 latest = 0;
};

QHash<const SalesGridData *, Entry> &entries()
{
    static QHash<const SalesGridData *, Entry> table;
    return table;
}

// The entry of this very row: one left by a freed row at the same address is
// not it.
Entry *entryOf(const std::shared_ptr<SalesGridData> &row)
{
    auto it = entries().find(row.get());
    if (it == entries().end())
        return nullptr;
    if (it->row.lock() != row) {
        entries().erase(it);
        return nullptr;
    }
    return &it.value();
}

void dropFreedRows()
{
    for (auto it = entries().begin(); it != entries().end();) {
        if (it->row.expired())
            it = entries().erase(it);
        else
            ++it;
    }
}

} // namespace

quint64 RowPickCounter::next(const std::shared_ptr<SalesGridData> &row)
{
    if (!row)
        return 0;
    if (Entry *entry = entryOf(row))
        return ++entry->latest;
    // Bounded by the rows alive now, not by all the rows there ever were.
    if (entries().size() >= 256)
        dropFreedRows();
    entries().insert(row.get(), Entry{row, 1});
    return 1;
}

quint64 RowPickCounter::current(const std::shared_ptr<SalesGridData> &row)
{
    if (!row)
        return 0;
    const Entry *entry = entryOf(row);
    return entry ? entry->latest : 0;
}
