#include "sales/model/sales_model.h"

#include "sales/model/sales_tab_model.h"
#include "sales/model/small_sales_model.h"

#include "core/state/shared_states.h"

SalesTabBase *SalesTab::base() const
{
    if (small)
        return small.get();
    return sales.get();
}

SalesModel &SalesModel::session()
{
    return *SharedStates::get<SalesModel>();
}

QList<SalesTab> &SalesModel::salesViewModel()
{
    if (!m_tabsMade) {
        m_tabsMade = true;
        m_tabs = {SalesTab{nullptr, std::make_shared<SmallSalesModel>()},
                  SalesTab{std::make_shared<SalesTabModel>(), nullptr}};
    }
    return m_tabs;
}

void SalesModel::resetSalesViewModel()
{
    m_tabs.clear();
    m_tabsMade = false;
    customerTabs.clear();
}
