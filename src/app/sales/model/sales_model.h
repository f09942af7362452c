#pragma once

#include "core/calculations/insertion_ordered_map.h"
#include "sales/model/sales_customer_search_data.h"
#include "sales/model/sales_draft_model.h"

#include <QDate>
#include <QJsonArray>
#include <QString>

#include <QJsonObject>
#include <QList>
#include <memory>
#include <optional>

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
    // --- The day's sales history and the compact counter ---
    // The day's records but balance top-ups (revenue list) and all of them
    // (collection list), with their totals; replaced by each load.
    static QList<QJsonObject> salesData;
    static QList<QJsonObject> collectionData;
    static double totalRevenue;
    static QString totalRevenueText;
    static double totalCollection;
    static QString totalCollectionText;
    // "Cash: 30.00, Credit: 40.00": each method's total, in first-seen order.
    static QString revenueByPaymentMethod;
    static QString collectionByPaymentMethod;
    // "Revenue" or "Collection".
    static QString salesHistoryMode;
    // The pager, six records a page; the index is -1 for an empty list.
    static int salesHistoryPageIndex;
    static int salesHistoryPageCount;
    // The history date: "yyyy-MM-dd" at start, "dd-MMM-yy" after the first load.
    static QString saleHistoryDateController;
    // The day that field shows as "dd-MMM-yy"; nothing when it holds another
    // shape (the "yyyy-MM-dd" of today it starts with among them).
    static std::optional<QDate> saleHistoryDate();
    // The walk-in cash customer of compact sales, filled once per run.
    static SalesCustomerSearchData cashUserDetails;
    // The compact auto-drafts were loaded in this run.
    static bool smallSalesDraftsLoaded;
    // Empties both lists, zeroes both totals and empties the texts.
    static void clearAllSalesHistoryData();
    // --- end of history and compact counter ---
    // --- History view ---
    // A history load runs; every history view then shows only its loading
    // indicator. Set by whoever starts the load, cleared when it ends.
    static bool salesHistoryLoading;
    // --- end of history view ---
};
