#pragma once

#include <QJsonObject>
#include <QList>
#include <memory>

class SalesTabModel;
class SmallSalesModel;

// One entry of the open bill tabs: a sales tab or the compact-sales tab.
struct SalesTab {
    std::shared_ptr<SalesTabModel> sales;
    std::shared_ptr<SmallSalesModel> small;
    bool isSmallSales() const { return small != nullptr; }
};

// Application-wide sales state.
class SalesModel {
public:
    static constexpr int kMaxSalesTabs = 9;
    // Open tabs; the compact-sales tab, when there is one, stands first.
    static QList<SalesTab> salesViewModel;
    static int currentTabIndex;
    // Compact sales is enabled for this terminal.
    static bool smallSalesEnabled;
    // The ordering platform's extra online discount: per category, and the
    // default for a category it does not name (read at start-up).
    static QJsonObject extraOnlineDiscountValueMap;
    static double extraOnlineDiscountValue;
};
