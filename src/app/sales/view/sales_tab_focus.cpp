/*
 * Finds the focus handles that belong to a bill tab through one table shared by the session.
 * Entries hold the tab weakly and its handles strongly, so the table never keeps a closed tab
 * alive.
 */
#include "sales/view/sales_tab_focus.h"

#include "core/state/shared_states.h"

#include <algorithm>

std::shared_ptr<SalesTabFocus> SalesTabFocus::of(const std::shared_ptr<const SalesTabModel> &tab)
{
    return SharedStates::get<SalesTabFocusTable>()->of(tab);
}

std::shared_ptr<SalesTabFocus> SalesTabFocus::made(const std::shared_ptr<const SalesTabModel> &tab)
{
    if (!SharedStates::exists<SalesTabFocusTable>())
        return nullptr;
    return SharedStates::get<SalesTabFocusTable>()->find(tab);
}

std::shared_ptr<SalesTabFocus> SalesTabFocusTable::of(const std::shared_ptr<const SalesTabModel> &tab)
{
    // These handles are not entered in the table, so two calls with a null tab give two separate
    // sets.
    if (!tab)
        return std::make_shared<SalesTabFocus>();
    // A gone tab's address may be taken by a new one: its entry goes first.
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(), [](const Entry &e) { return e.tab.expired(); }),
                    m_entries.end());
    if (std::shared_ptr<SalesTabFocus> known = find(tab))
        return known;
    m_entries.push_back({tab, std::make_shared<SalesTabFocus>()});
    return m_entries.back().focus;
}

std::shared_ptr<SalesTabFocus> SalesTabFocusTable::find(const std::shared_ptr<const SalesTabModel> &tab) const
{
    if (!tab)
        return nullptr;
    // An expired entry locks to null, which cannot match, since a null tab was turned away above.
    for (const Entry &entry : m_entries)
        if (entry.tab.lock() == tab)
            return entry.focus;
    return nullptr;
}
