#pragma once

#include "core/calculations/insertion_ordered_map.h"
#include "core/change_notifier.h"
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

// Sales state of the signed-in session: one object of the root state table.
class SalesModel : public ChangeNotifier {
    Q_OBJECT
public:
    using ChangeNotifier::ChangeNotifier;
    static constexpr int kMaxSalesTabs = 9;
    // The session's object in the root state table.
    static SalesModel &session();
    // Open tabs; the compact-sales tab, when there is one, stands first.
    // Made on first use as [compact-sales tab, bill tab]; the first
    // redirection to the billing screen drops the compact entry while
    // compact sales is off.
    QList<SalesTab> &salesViewModel();
    // Forgets every tab: the next use makes the list anew (sign-out, tests).
    void resetSalesViewModel();
    // Index in salesViewModel of the tab the billing screen shows.
    int currentSalesTabIndex = 0;
    // Compact sales is enabled for this terminal.
    bool smallSalesEnabled = false;
    // The ordering platform's extra online discount: per category, and the
    // default for a category it does not name (read at start-up).
    QJsonObject extraOnlineDiscountValueMap;
    double extraOnlineDiscountValue = 0;

    // Tabs and customers.
    // Customer's phone number -> indices of the tabs open for that customer,
    // in the order customers were first mapped; kept in step with the tab
    // list by removeTabByIndex when a tab closes.
    InsertionOrderedMap<QString, QList<int>> customerTabs;

    // Main-sales drafts of the drafts list; a tab saved as a draft for the
    // first time appends its entry.
    QList<SalesDraftModel> salesDrafts;

    // Numbers the customer searches of the bill screens; only grows.
    qint64 customerSearchRequestCounter = 0;
    // Row of the current tab whose stock, alternates and history the side
    // view shows.
    int sideViewRowIndex = 0;
    // --- The day's sales history and the compact counter ---
    // The day's records but balance top-ups (revenue list) and all of them
    // (collection list), with their totals; replaced by each load.
    QList<QJsonObject> salesData;
    QList<QJsonObject> collectionData;
    double totalRevenue = 0.0;
    QString totalRevenueText;
    double totalCollection = 0.0;
    QString totalCollectionText;
    // "Cash: 30.00, Credit: 40.00": each method's total, in first-seen order.
    QString revenueByPaymentMethod;
    QString collectionByPaymentMethod;
    // "Revenue" or "Collection".
    QString salesHistoryMode = QStringLiteral("Revenue");
    // The pager, six records a page; the index is -1 for an empty list.
    int salesHistoryPageIndex = 0;
    int salesHistoryPageCount = 0;
    // The history date: "yyyy-MM-dd" at start, "dd-MMM-yy" after the first load.
    QString saleHistoryDateController = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    // The day that field shows as "dd-MMM-yy"; nothing when it holds another
    // shape (the "yyyy-MM-dd" of today it starts with among them).
    std::optional<QDate> saleHistoryDate() const;
    // The walk-in cash customer of compact sales, filled once per run.
    SalesCustomerSearchData cashUserDetails;
    // The compact auto-drafts were loaded in this run.
    bool smallSalesDraftsLoaded = false;
    // Empties both lists, zeroes both totals and empties the texts.
    void clearAllSalesHistoryData();
    // --- end of history and compact counter ---
    // --- History view ---
    // A history load runs; every history view then shows only its loading
    // indicator. Set by whoever starts the load, cleared when it ends.
    bool salesHistoryLoading = false;
    // --- end of history view ---

private:
    QList<SalesTab> m_tabs;
    bool m_tabsMade = false;
};
