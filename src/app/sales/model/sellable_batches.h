#pragma once

#include "sales/model/sales_inventory_item_data.h"

#include <QList>
#include <initializer_list>
#include <memory>

class PreparedBatches;

// The batches offered to a bill row, together with the form in which the
// batch allocation takes them. That form is made on first use and dropped by
// every change of the list; the list can be changed only through the members
// below, so the allocation never works on batches the row no longer has.
class SellableBatches {
public:
    using List = QList<SalesInventoryItemData>;

    SellableBatches() = default;
    SellableBatches(List items) : m_items(std::move(items)) {}
    SellableBatches(std::initializer_list<SalesInventoryItemData> items) : m_items(items) {}
    SellableBatches &operator=(List items);

    const List &items() const { return m_items; }
    operator const List &() const { return m_items; }
    qsizetype size() const { return m_items.size(); }
    bool isEmpty() const { return m_items.isEmpty(); }
    const SalesInventoryItemData &operator[](qsizetype i) const { return m_items[i]; }
    const SalesInventoryItemData &at(qsizetype i) const { return m_items.at(i); }
    const SalesInventoryItemData &first() const { return m_items.first(); }
    const SalesInventoryItemData &last() const { return m_items.last(); }
    List::const_iterator begin() const { return m_items.cbegin(); }
    List::const_iterator end() const { return m_items.cend(); }
    List::const_iterator cbegin() const { return m_items.cbegin(); }
    List::const_iterator cend() const { return m_items.cend(); }

    void append(const SalesInventoryItemData &item);
    void replace(qsizetype i, const SalesInventoryItemData &item);
    void removeAt(qsizetype i);
    void clear();

    // The batches converted for the allocation (SalesInventoryItemData::toBatch),
    // in the same order; shared, so it stays valid while the caller holds it.
    std::shared_ptr<const PreparedBatches> prepared() const;

    bool operator==(const SellableBatches &other) const { return m_items == other.m_items; }

private:
    List m_items;
    mutable std::shared_ptr<const PreparedBatches> m_prepared;
};
