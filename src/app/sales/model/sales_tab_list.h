#pragma once

#include "core/calculations/insertion_ordered_map.h"

#include <QList>
#include <QString>
#include <memory>

class SalesTabBase;
class SalesTabModel;
class SmallSalesModel;

// One entry of the open bill tabs: a sales tab or the compact-sales tab.
struct SalesTab {
    std::shared_ptr<SalesTabModel> sales;
    std::shared_ptr<SmallSalesModel> small;
    bool isSmallSales() const { return small != nullptr; }
    // The members both kinds share.
    SalesTabBase *base() const;
    // The tab object, whichever its kind: the same for as long as the tab is open.
    const void *identity() const;
};

// The open tabs of the session and the customers' tabs among them. Every way
// of adding, moving or removing a tab goes through here, so every index the
// customer map holds names the tab at that position.
class SalesTabList {
public:
    using CustomerTabs = InsertionOrderedMap<QString, QList<int>>;

    // [compact-sales tab, bill tab], no customers.
    SalesTabList();

    const QList<SalesTab> &entries() const { return m_tabs; }
    int size() const { return int(m_tabs.size()); }
    bool isEmpty() const { return m_tabs.isEmpty(); }
    const SalesTab &at(int index) const { return m_tabs.at(index); }
    const SalesTab &operator[](int index) const { return m_tabs.at(index); }
    const SalesTab &first() const { return m_tabs.first(); }
    const SalesTab &last() const { return m_tabs.last(); }
    QList<SalesTab>::const_iterator begin() const { return m_tabs.cbegin(); }
    QList<SalesTab>::const_iterator end() const { return m_tabs.cend(); }
    // Position of the tab with that identity (SalesTab::identity), -1 when it is not open.
    int indexOf(const void *identity) const;
    bool compactFirst() const { return !m_tabs.isEmpty() && m_tabs.first().isSmallSales(); }

    // Appends a tab at the end and returns its index.
    int append(SalesTab tab);
    // Puts a new compact-sales tab first unless one is there; every tab (and
    // every index of the map) moves up a place. True when one was added.
    bool prependCompactTab();
    // Takes the compact-sales tab off the front when it is there; the tabs
    // after it move down a place. True when one was taken.
    bool dropCompactTab();
    // Closes the tab at `index`: it leaves the list of the customer holding
    // it (the last in the map's order when several do; the customer goes
    // when no tab is left) and every later tab moves down a place.
    void removeAt(int index);
    // The tabs given, in order, and no customers.
    void replaceAll(QList<SalesTab> tabs);
    // No tabs and no customers.
    void clear();
    // Back to [compact-sales tab, bill tab] and no customers.
    void reset();

    // Customer key (phone number, or the user ID of a credit sale) -> the
    // indices of the tabs open for that customer, in the order customers were
    // first mapped.
    const CustomerTabs &customerTabs() const { return m_customerTabs; }
    // The customer was chosen in the tab at `index`: the tab leaves the list
    // of any other customer (a customer left without tabs goes) and its index
    // is appended to this customer's list.
    void mapCustomer(const QString &key, int index);
    // Makes `indexes` the whole list of the customer (the customer page's
    // own tab for a customer).
    void setCustomerTabs(const QString &key, QList<int> indexes);
    void clearCustomerTabs() { m_customerTabs.clear(); }

private:
    // Moves every index at or above `from` by `delta`.
    void shiftIndexes(int from, int delta);
    // The index leaves the list of the customer that holds it (see removeAt).
    void unmapClosedTab(int index);

    QList<SalesTab> m_tabs;
    CustomerTabs m_customerTabs;
};
