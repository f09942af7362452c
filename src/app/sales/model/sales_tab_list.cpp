/*
 * Keeps two things in step: the ordered list of open tabs and a map from customer key to tab
 * positions. The map stores positions, not tab objects, so a tab put in front or taken out has to
 * shift the stored indices along with the list, while an append leaves them as they are. Replacing
 * the whole list empties the map, whose positions belonged to the old tabs.
 */
#include "sales/model/sales_tab_list.h"

#include "sales/model/sales_tab_model.h"
#include "sales/model/small_sales_model.h"

#include <QDebug>

SalesTabBase *SalesTab::base() const
{
    if (small)
        return small.get();
    return sales.get();
}

const void *SalesTab::identity() const
{
    if (small)
        return small.get();
    return sales.get();
}

SalesTabList::SalesTabList()
{
    reset();
}

int SalesTabList::indexOf(const void *identity) const
{
    // An entry with neither kind of tab has a null identity too, so null is refused before it
    // could match one.
    if (!identity)
        return -1;
    for (int i = 0; i < m_tabs.size(); ++i)
        if (m_tabs.at(i).identity() == identity)
            return i;
    return -1;
}

int SalesTabList::append(SalesTab tab)
{
    m_tabs.append(std::move(tab));
    return int(m_tabs.size()) - 1;
}

bool SalesTabList::prependCompactTab()
{
    if (compactFirst())
        return false;
    m_tabs.prepend(SalesTab{nullptr, std::make_shared<SmallSalesModel>()});
    // The old tab 0 is now tab 1, so a customer's [0, 2] becomes [1, 3].
    shiftIndexes(0, 1);
    return true;
}

bool SalesTabList::dropCompactTab()
{
    if (!compactFirst())
        return false;
    removeAt(0);
    return true;
}

void SalesTabList::removeAt(int index)
{
    if (index < 0 || index >= m_tabs.size())
        return;
    // Has to run before the shift. With A on [1] and B on [2], closing tab 1 removes A and then
    // moves B to [1]; shifted first, B would already hold 1 and lose its tab instead.
    unmapClosedTab(index);
    // Tabs after the closed one move down a place; so do their indices, or a
    // later hand-off would land in a neighbour's bill.
    shiftIndexes(index + 1, -1);
    m_tabs.removeAt(index);
}

void SalesTabList::replaceAll(QList<SalesTab> tabs)
{
    m_tabs = std::move(tabs);
    m_customerTabs.clear();
}

void SalesTabList::clear()
{
    replaceAll({});
}

void SalesTabList::reset()
{
    replaceAll({SalesTab{nullptr, std::make_shared<SmallSalesModel>()}, SalesTab{std::make_shared<SalesTabModel>(), nullptr}});
}

void SalesTabList::mapCustomer(const QString &key, int index)
{
    // A tab is one customer's bill: re-choosing its customer moves it.
    const QList<QString> keys = m_customerTabs.keys();
    // The loop walks a copy of the keys, because it removes customers from the map on the way.
    for (const QString &other : keys) {
        if (other == key)
            continue;
        QList<int> &indexes = *m_customerTabs.find(other);
        if (indexes.removeAll(index) > 0 && indexes.isEmpty())
            m_customerTabs.remove(other);
    }
    if (QList<int> *indexes = m_customerTabs.find(key))
        indexes->append(index);
    else
        m_customerTabs.insert(key, {index});
}

void SalesTabList::setCustomerTabs(const QString &key, QList<int> indexes)
{
    if (indexes.isEmpty())
        m_customerTabs.remove(key);
    else
        m_customerTabs.insert(key, std::move(indexes));
}

void SalesTabList::shiftIndexes(int from, int delta)
{
    for (const QString &key : m_customerTabs.keys())
        for (int &tab : *m_customerTabs.find(key))
            if (tab >= from)
                tab += delta;
}

void SalesTabList::unmapClosedTab(int index)
{
    // The last customer in the map's order that holds the index.
    QString owner;
    // Kept apart from the owner, since an empty key would look the same as no owner.
    bool found = false;
    for (const QString &key : m_customerTabs.keys()) {
        if (const QList<int> *tabs = m_customerTabs.find(key); tabs && tabs->contains(index)) {
            owner = key;
            found = true;
        }
    }
    if (!found)
        return;
    QList<int> &tabs = *m_customerTabs.find(owner);
    // Takes out every copy, as mapCustomer appends an index without looking whether the list
    // already has it.
    tabs.removeAll(index);
    if (tabs.isEmpty()) {
        m_customerTabs.remove(owner);
        qDebug().noquote() << QStringLiteral("Removed customer ") + owner
                                  + QStringLiteral(" because no more tabIndices are left.");
    } else {
        qDebug().noquote() << QStringLiteral("Removed tabsIndex ") + QString::number(index)
                                  + QStringLiteral(" for customer ") + owner + QStringLiteral(".");
    }
}
