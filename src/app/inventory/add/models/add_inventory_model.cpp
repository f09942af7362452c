#include "inventory/add/models/add_inventory_model.h"

#include "core/state/shared_states.h"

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

InventoryRowData *AddInventoryModel::row(int index)
{
    return index >= 0 && index < m_itemsList.size() ? &m_itemsList[index] : nullptr;
}

int AddInventoryModel::indexOfKey(quint64 key) const
{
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

InventoryRowData *AddInventoryModel::rowByKey(quint64 key)
{
    return key == 0 ? nullptr : row(indexOfKey(key));
}

InventoryRowData AddInventoryModel::stamped(InventoryRowData row)
{
    row.rowKey = ++m_lastRowKey;
    return row;
}

void AddInventoryModel::setItemsList(QList<InventoryRowData> rows)
{
    for (InventoryRowData &row : rows)
        row = stamped(std::move(row));
    m_itemsList = std::move(rows);
}

void AddInventoryModel::appendRow(InventoryRowData row)
{
    m_itemsList.append(stamped(std::move(row)));
}

void AddInventoryModel::removeRowAt(int index)
{
    if (index >= 0 && index < m_itemsList.size())
        m_itemsList.removeAt(index);
}

void AddInventoryModel::setFormChecks(QObject *form, std::function<bool()> checks)
{
    m_form = form;
    m_formChecks = std::move(checks);
}

std::optional<bool> AddInventoryModel::runFormChecks() const
{
    if (!m_form || !m_formChecks)
        return std::nullopt;
    return m_formChecks();
}

} // namespace InventoryAdd
