#pragma once

#include "core/calculations/insertion_ordered_map.h"
#include "sales/model/sales_draft_model.h"

#include <QJsonObject>
#include <QList>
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
};

// Application-wide sales state.
class SalesModel {
public:
    static constexpr int kMaxSalesTabs = 9;
    // Open tabs; the compact-sales tab, when there is one, stands first.
    // Made on first use as [compact-sales tab, bill tab]; the first
    // redirection to the billing screen drops the compact entry while
    // compact sales is off.
    static QList<SalesTab> &salesViewModel();
    // Forgets every tab: the next use makes the list anew (sign-out, tests).
    static void resetSalesViewModel();
    // Index in salesViewModel of the tab the billing screen shows.
    static int currentSalesTabIndex;
    // Compact sales is enabled for this terminal.
    static bool smallSalesEnabled;
    // The ordering platform's extra online discount: per category, and the
    // default for a category it does not name (read at start-up).
    static QJsonObject extraOnlineDiscountValueMap;
    static double extraOnlineDiscountValue;

    // Tabs and customers.
    // Customer's phone number -> indices of the tabs open for that customer,
    // in the order customers were first mapped; kept in step with the tab
    // list by removeTabByIndex when a tab closes.
    static InsertionOrderedMap<QString, QList<int>> customerTabs;

    // Main-sales drafts of the drafts list; a tab saved as a draft for the
    // first time appends its entry.
    static QList<SalesDraftModel> salesDrafts;

    // Numbers the customer searches of the bill screens; only grows.
    static qint64 customerSearchRequestCounter;
    // Row of the current tab whose stock, alternates and history the side
    // view shows.
    static int sideViewRowIndex;
};
