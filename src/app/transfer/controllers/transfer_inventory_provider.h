#pragma once

#include "core/change_notifier.h"
#include "transfer/models/transfer_records.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>

class QTimer;
class QWidget;

// State of the transfer order screen: the target store, the rows with their batches, the
// item search and the submission. A root state object, so an order survives its screen.
class TransferInventoryProvider : public ChangeNotifier {
    Q_OBJECT
public:
    explicit TransferInventoryProvider(QObject *parent = nullptr);
    ~TransferInventoryProvider() override;

    // Asked before an order is sent; true goes on. The default opens the confirmation dialog.
    using Confirmation = std::function<QCoro::Task<bool>(QWidget *context)>;
    void setConfirmation(Confirmation confirmation);
    // The item search's pause (500 ms).
    void setSearchDebounceInterval(int milliseconds);

    // Stores.
    QList<Transfer::Store> stores;
    QList<Transfer::Store> filteredStores;
    std::optional<Transfer::Store> selectedStore;
    QString storeSearchText;
    QString storeAddress;
    std::optional<QString> storeError;

    // Rows and what the screen shows of them.
    QList<Transfer::TransferOrderItem> orderItems;
    QStringList errorMessages;
    Money grandTotal;
    QList<Transfer::Product> productSuggestions;
    QHash<QString, QList<Transfer::BatchInventory>> batchesBySku;
    bool isHeaderChecked = false;
    bool isHeaderExpanded = true;
    std::optional<qsizetype> selectedItemIndex;

    // History of one day.
    QList<Transfer::HistoryEntry> historyEntries;
    QDateTime historyDate;
    bool isViewMode = false;
    std::optional<Transfer::HistoryEntry> selectedHistoryEntry;
    int historyPage = 1;
    bool isHistoryLoading = false;
    bool isSubmitting = false;

    QCoro::Task<void> fetchStores(QWidget *context);
    void onSearchStore(const QString &text);
    void onSelectStore(const Transfer::Store &store);

    void addItem();
    void removeItem(qsizetype index);
    void removeSelectedItems();
    void updateCheckbox(qsizetype index, bool value);
    void updateHeaderCheckbox(bool value);
    void toggleExpanded(qsizetype index);
    void toggleExpandedView();

    void onSearchItem(const QString &text, QWidget *context);
    // Stops a pending item search: its screen closed.
    void cancelSearch();
    void onSelectItem(const Transfer::Product &product, qsizetype index, QWidget *context);
    QCoro::Task<void> fetchBatchesForProduct(QString skuID, QWidget *context);
    static Transfer::BatchInventory setFetchedInventoryDataToBatchInventory(const QJsonObject &record);

    void selectBatch(qsizetype index, const QString &batchNo);
    // False when the stock does not cover the quantities (the row's quantityError says so).
    bool updateItemQuantity(qsizetype index, const QString &bulkText, const QString &looseText);
    void selectItem(std::optional<qsizetype> index);

    QCoro::Task<void> submitOrder(QWidget *context);
    void clear_grid();

    // The transfers of historyDate.
    QCoro::Task<void> fetchHistory(QWidget *context);

    // The transfer lines of the rows' batches that take anything.
    QJsonArray transferLines() const;

Q_SIGNALS:
    // The screen moves the focus: to the Transfer To field, or to a row's cell.
    void storeFocusRequested();
    void itemFocusRequested(qsizetype index);
    void bulkFocusRequested(qsizetype index);

private:
    QCoro::Task<void> runSearch(QString text, QWidget *context);
    QCoro::Task<void> loadImage(QString skuID, qsizetype index, QWidget *context);
    bool validate();
    void updateTotal();

    Confirmation m_confirmation;
    QTimer *m_searchDebounce = nullptr;
    QString m_pendingSearch;
    QPointer<QWidget> m_searchContext;

    // ---- history (transferside) ----
public:
    static constexpr int kHistoryPageSize = 6;
    // The day as the history request sends it: local year, month and day, "2026-03-05".
    static QString historyDayText(const QDateTime &date);
    // Shows another day: its list empty, no entry highlighted, page 1, then reloads.
    void changeDate(const QDateTime &date, QWidget *context);
    void onPageChanged(int page);
    // The past transfer read-only in the grid: one row per SKU, its lines as the batches.
    void loadHistoryIntoGrid(const Transfer::HistoryEntry &entry);
    // The page the history shows: 1 while the list is empty.
    int shownHistoryPage() const;
    // The entries [start, end) of the page shown.
    std::pair<qsizetype, qsizetype> historyPageRange() const;

private:
    // Numbers the history loads, so a reply for a day no longer shown is dropped.
    quint64 m_historyRequest = 0;
};
