/*
 * Holds the rows of the add-inventory grid, finds them by keys that survive shifts in position,
 * and keeps quantity sums that need not reread the whole page. Rows are lent out as writable
 * pointers, so the model cannot see an edit; it marks a row as touched when lending it and rereads
 * it at each count. The touched flags and the cached quantities run parallel to the row list, so
 * every change to the list must update or reset them.
 */
#include "inventory/add/models/add_inventory_model.h"

#include "core/state/shared_states.h"

#include <algorithm>
#include <utility>

namespace InventoryAdd {

AddInventoryModel::AddInventoryModel(QObject *parent) : ChangeNotifier(parent)
{
    appendEmptyRow();
}

AddInventoryModel &AddInventoryModel::session()
{
    return *SharedStates::get<AddInventoryModel>();
}

// The row is marked before it is handed out because the caller may write its quantities unseen.
// The pointer is good only until rows are added, removed or replaced.
InventoryRowData *AddInventoryModel::row(int index)
{
    if (index < 0 || index >= m_itemsList.size())
        return nullptr;
    touch(index);
    return &m_itemsList[index];
}

int AddInventoryModel::indexOfKey(quint64 key) const
{
    // Keys are handed out in increasing order and rows keep their order, so the list is
    // sorted by key; a list changed behind that gets the plain scan.
    const auto byKey = [](const InventoryRowData &row, quint64 k) { return row.rowKey < k; };
    const auto found = std::lower_bound(m_itemsList.cbegin(), m_itemsList.cend(), key, byKey);
    if (found != m_itemsList.cend() && found->rowKey == key)
        return int(found - m_itemsList.cbegin());
    for (int i = 0; i < m_itemsList.size(); ++i)
        if (m_itemsList.at(i).rowKey == key)
            return i;
    return -1;
}

int AddInventoryModel::firstRowWithoutSku() const
{
    for (int i = 0; i < m_itemsList.size(); ++i)
        if (!m_itemsList.at(i).hasSku())
            return i;
    return -1;
}

// Keys start at 1, so 0 names no row. An unknown key becomes position -1, which row() turns into
// null.
InventoryRowData *AddInventoryModel::rowByKey(quint64 key)
{
    return key == 0 ? nullptr : row(indexOfKey(key));
}

// The counter only rises and is not reset with a new list, so a key is not used twice within a
// session's page.
InventoryRowData AddInventoryModel::stamped(InventoryRowData row)
{
    row.rowKey = ++m_lastRowKey;
    return row;
}

// Keys the rows bring along are overwritten, even when they came from this page.
void AddInventoryModel::setItemsList(QList<InventoryRowData> rows)
{
    for (InventoryRowData &row : rows)
        row = stamped(std::move(row));
    m_itemsList = std::move(rows);
    forgetQuantities();
}

void AddInventoryModel::appendRow(InventoryRowData row)
{
    m_itemsList.append(stamped(std::move(row)));
    // Keeps one flag per row, even before the first count.
    m_touched.push_back(false);
    if (m_quantitiesRead) {
        // The new row enters with a cached 0 and 0 and is touched at once, so its real quantities
        // are read at the next count and nothing is added to the settled sums.
        m_quantities.emplace_back(0, 0);
        touch(int(m_itemsList.size()) - 1);
    }
}

void AddInventoryModel::removeRowAt(int index)
{
    if (index >= 0 && index < m_itemsList.size()) {
        m_itemsList.removeAt(index);
        forgetQuantities();
    }
}

void AddInventoryModel::setAuxOfFilledRows(bool value)
{
    // Stops one short of the end, so a grid with only its empty row changes nothing. The rows need
    // no touch, since the flag does not affect quantities.
    for (qsizetype i = 0; i + 1 < m_itemsList.size(); ++i)
        m_itemsList[i].isAux = value;
}

void AddInventoryModel::touch(int index)
{
    // Also before the first count: a row handed out then may be written after it.
    if (m_touched[size_t(index)])
        return;
    m_touched[size_t(index)] = true;
    m_touchedRows.push_back(index);
    if (m_quantitiesRead) {
        // Takes the row's cached share out of the settled sums: with 30 settled and 10 from this
        // row, 20 remain. The flag test above keeps it from being subtracted twice.
        m_settledBulk -= m_quantities[size_t(index)].first;
        m_settledLoose -= m_quantities[size_t(index)].second;
    }
}

// Must run after the list has changed, because the flags are sized from its new length.
void AddInventoryModel::forgetQuantities()
{
    // Rows handed out before a new list or a deletion are no longer where they were.
    m_quantitiesRead = false;
    m_quantities.clear();
    m_touched.assign(size_t(m_itemsList.size()), false);
    m_touchedRows.clear();
    m_settledBulk = m_settledLoose = 0;
}

std::pair<qint64, qint64> AddInventoryModel::quantityTotals(WholeReader whole)
{
    if (!m_quantitiesRead) {
        const size_t count = size_t(m_itemsList.size());
        m_quantities.resize(count);
        m_settledBulk = m_settledLoose = 0;
        for (size_t i = 0; i < count; ++i) {
            const InventoryRowData &row = m_itemsList.at(qsizetype(i));
            m_quantities[i] = {whole(row.quantityBulk), whole(row.quantityLoose)};
            // Rows lent out before this first count stay out of the settled sums, as the loop
            // below adds them. With quantities 2, 3 and 5 and the second row touched, 7 is settled
            // and the total is 10; edited to 4, it gives 11.
            if (!m_touched[i]) {
                m_settledBulk += m_quantities[i].first;
                m_settledLoose += m_quantities[i].second;
            }
        }
        m_quantitiesRead = true;
    }
    qint64 bulk = m_settledBulk;
    qint64 loose = m_settledLoose;
    for (const int index : m_touchedRows) {
        const InventoryRowData &row = m_itemsList.at(index);
        bulk += whole(row.quantityBulk);
        loose += whole(row.quantityLoose);
    }
    return {bulk, loose};
}

void AddInventoryModel::setFormChecks(QObject *form, std::function<bool()> checks)
{
    m_form = form;
    m_formChecks = std::move(checks);
}

// The form is held weakly, so checks left behind by a closed grid are not run. An empty result
// means no form, which differs from false for failed checks.
std::optional<bool> AddInventoryModel::runFormChecks() const
{
    if (!m_form || !m_formChecks)
        return std::nullopt;
    return m_formChecks();
}

} // namespace InventoryAdd
