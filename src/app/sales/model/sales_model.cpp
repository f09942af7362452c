#include "sales/model/sales_model.h"

#include "sales/model/sales_tab_model.h"
#include "sales/model/small_sales_model.h"

namespace {

struct TabList {
    QList<SalesTab> tabs;
    bool made = false;
};

TabList &tabList()
{
    static TabList list;
    return list;
}

} // namespace

SalesTabBase *SalesTab::base() const
{
    if (small)
        return small.get();
    return sales.get();
}

QList<SalesTab> &SalesModel::salesViewModel()
{
    TabList &list = tabList();
    if (!list.made) {
        list.made = true;
        list.tabs = {SalesTab{nullptr, std::make_shared<SmallSalesModel>()},
                     SalesTab{std::make_shared<SalesTabModel>(), nullptr}};
    }
    return list.tabs;
}

void SalesModel::resetSalesViewModel()
{
    tabList() = TabList();
    customerTabs.clear();
}

int SalesModel::currentSalesTabIndex = 0;
bool SalesModel::smallSalesEnabled = false;
QJsonObject SalesModel::extraOnlineDiscountValueMap;
double SalesModel::extraOnlineDiscountValue = 0;
InsertionOrderedMap<QString, QList<int>> SalesModel::customerTabs;
QList<SalesDraftModel> SalesModel::salesDrafts;
