#pragma once

#include "core/change_notifier.h"
#include "sales/model/sales_customer_search_data.h"
#include "sales/model/sales_draft_model.h"
#include "sales/model/sales_tab_list.h"

#include <QDate>
#include <QJsonArray>
#include <QString>

#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <memory>
#include <optional>

class QWidget;
class SmallSalesModel;

// The compact auto-draft saves: the terminal has one stored auto-draft
// document, so its saves form one queue. Shared by the session and the save
// under way, so a save that outlives its session still ends and tells its
// waiters.
struct CompactDraftQueue {
    bool running = false;
    bool pending = false;
    std::weak_ptr<SmallSalesModel> tab;
    QPointer<QWidget> context;
    // Told when the queue has run dry.
    ChangeNotifier drained;
};

// Sales state of the signed-in session: one object of the root state table,
// made anew at each sign-in (a store switch is one) and sign-out. Code that
// waits for a reply holds it through a QPointer (current()) and leaves the
// reply alone when the session it was asked for has gone.
class SalesModel : public ChangeNotifier {
    Q_OBJECT
public:
    // Follows the terminal's compact-sales permission from the start.
    SalesModel();
    ~SalesModel() override;
    static constexpr int kMaxSalesTabs = 9;
    // The session's object in the root state table.
    static SalesModel &session();
    // The same, to hold across a wait.
    static QPointer<SalesModel> current();
    // Open tabs; the compact-sales tab, when there is one, stands first.
    // Made as [compact-sales tab, bill tab]; the first redirection to the
    // billing screen drops the compact entry while compact sales is off.
    const QList<SalesTab> &salesViewModel() const { return m_tabs.entries(); }
    // The same list with its operations: the only way to add, move or remove
    // tabs and to map customers to them.
    SalesTabList &tabs() { return m_tabs; }
    // Back to the first list [compact-sales tab, bill tab], no customers (tests).
    void resetSalesViewModel();
    // Index in salesViewModel of the tab the billing screen shows.
    int currentSalesTabIndex = 0;
    // Compact sales is enabled for this terminal: follows the terminal's
    // record (PosTerminalState). Switched on, the compact-sales tab is put
    // first and the tab in front stays the same bill.
    bool smallSalesEnabled = false;
    // Drops the compact-sales tab standing first while compact sales is off;
    // the current index keeps naming the same bill.
    void dropCompactTabWhileDisabled();

    // Customer key -> indices of the tabs open for that customer (read only;
    // tabs().mapCustomer writes it).
    const SalesTabList::CustomerTabs &customerTabs() const { return m_tabs.customerTabs(); }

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
    // The walk-in cash customer of compact sales, filled once per session:
    // each store has its own.
    SalesCustomerSearchData cashUserDetails;
    // The compact auto-drafts were loaded in this session; a load is running.
    bool smallSalesDraftsLoaded = false;
    bool smallSalesDraftsLoading = false;
    // The session's compact auto-draft saves.
    std::shared_ptr<CompactDraftQueue> compactDraftQueue() const { return m_compactDraftQueue; }
    // Empties both lists, zeroes both totals and empties the texts.
    void clearAllSalesHistoryData();
    // --- end of history and compact counter ---
    // --- History view ---
    // A history load runs; every history view then shows only its loading
    // indicator. Set by whoever starts the load, cleared when it ends.
    bool salesHistoryLoading = false;
    // --- end of history view ---

private:
    void followTerminal();

    SalesTabList m_tabs;
    std::shared_ptr<CompactDraftQueue> m_compactDraftQueue = std::make_shared<CompactDraftQueue>();
};
