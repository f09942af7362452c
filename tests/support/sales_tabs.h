#pragma once

#include "sales/model/sales_model.h"
#include "sales/model/sales_tab_model.h"

#include <memory>

// The sales state with one open bill tab, the current one; compact sales off.
inline std::shared_ptr<SalesTabModel> openOneBillTab()
{
    SalesModel::session().resetSalesViewModel();
    SalesModel::session().smallSalesEnabled = false;
    SalesTabList &tabs = SalesModel::session().tabs();
    tabs.clear();
    auto tab = std::make_shared<SalesTabModel>();
    tabs.append(SalesTab{tab, nullptr});
    SalesModel::session().currentSalesTabIndex = 0;
    return tab;
}
