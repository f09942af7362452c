/*
 * Changes the batch list and converts it for allocation on demand. Each changing member resets the
 * prepared form, and a new one must do so too.
 */
#include "sales/model/sellable_batches.h"

#include "core/calculations/common_batching_logic.h"

SellableBatches &SellableBatches::operator=(List items)
{
    m_items = std::move(items);
    // Releases only this object's hold: a caller still holding the earlier form keeps the batches
    // as they were.
    m_prepared.reset();
    return *this;
}

void SellableBatches::append(const SalesInventoryItemData &item)
{
    m_items.append(item);
    m_prepared.reset();
}

void SellableBatches::replace(qsizetype i, const SalesInventoryItemData &item)
{
    m_items.replace(i, item);
    m_prepared.reset();
}

void SellableBatches::removeAt(qsizetype i)
{
    m_items.removeAt(i);
    m_prepared.reset();
}

void SellableBatches::clear()
{
    m_items.clear();
    m_prepared.reset();
}

std::shared_ptr<const PreparedBatches> SellableBatches::prepared() const
{
    // An empty list is converted as well, so the result is never null.
    if (!m_prepared) {
        QList<Batch> batches;
        batches.reserve(m_items.size());
        for (const SalesInventoryItemData &item : m_items)
            batches.append(item.toBatch());
        m_prepared = std::make_shared<const PreparedBatches>(std::move(batches));
    }
    return m_prepared;
}
