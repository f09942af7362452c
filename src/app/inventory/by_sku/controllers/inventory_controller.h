#pragma once

#include "core/calculations/money.h"
#include "core/change_notifier.h"
#include "inventory/by_sku/models/inventory_edit_row_data.h"
#include "inventory/models/inventory_item.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

namespace InventoryBySku {

using RowPtr = std::shared_ptr<InventoryEditRowData>;

// The state behind the batch grid of one SKU: its batches as editable rows, the
// filters, the selection, the stock totals, and the saves, status changes, deletions
// and returns that change stored stock. Loads are tagged so one that was overtaken
// never replaces the rows of a later one; one save, status change, deletion or return
// runs at a time.
class InventoryController : public ChangeNotifier {
    Q_OBJECT
public:
    // Told the SKU's summary after each change of stock or status.
    using ChangedCallback = std::function<void(const InventoryItem &, Money potentialRevenue, Money valueAtCost)>;

    InventoryController(QWidget *context, InventoryItem inventoryItem, QString medicineName,
                        ChangedCallback onInventoryChanged, bool showAllInventory, QString skuID,
                        QObject *parent = nullptr);
    ~InventoryController() override;

    // The statuses the grid shows outside "All Inventory": Banned, Sellable, Hold, Being
    // Returned.
    static bool isShownStatus(int status);
    // The categories whose batches may have no expiry date.
    static bool isExpiryExempt(const QString &category);

    // Loads. Each ends with isLoading false, whatever the server did.
    QCoro::Task<void> fetchInitialData();
    QCoro::Task<void> fetchSkuDetails();
    // Whether the reply replaced the rows (a reply overtaken by a later load does not).
    QCoro::Task<bool> fetchInventoryBySkuID();
    QCoro::Task<void> getAllSupplierList();
    QCoro::Task<void> fetchAllInventoryDetailsToggle();
    QCoro::Task<void> refreshData();

    void initialFiltering();
    void createSupplierFilterSuggestions();
    void filterBySupplier(const QString &name);
    void resetFilterBySupplier();
    void filterByBatchNo(const QString &text);
    void toggleCheckbox(qsizetype index, bool value = false);
    void toggleSelectAll(bool value);
    int selectedCount() const;
    void calculateTotalValues();
    void addNewRow();
    void setPendingFocus(const QString &inventoryID, bool onReturn);
    // The row the next rebuild focuses: true for its return button, false for its save
    // button; nothing when the row is not the one pending (the pending ID is cleared
    // when it is).
    std::optional<bool> takePendingFocus(const InventoryEditRowData &row);
    // {"status", "text"} entries of a new row's status cell.
    static QList<QJsonObject> getNewRowStatusesWithExpired(bool isExpired);

    // The messages for the displayed row at index, in order; empty when it is valid.
    QStringList validateRow(qsizetype index);
    // Rewrites the two dates of a batch record as "yyyy-MM-dd".
    static void processDateFields(QJsonObject &record);
    // Whether the row was saved: a new batch only once the server gave its ID.
    QCoro::Task<bool> saveRow(qsizetype index);
    QCoro::Task<bool> updateMultipleInventoryStatus(QString statusText);
    QCoro::Task<bool> deleteSelectedItems();
    // Puts packs of a batch on return to its supplier; whether the server took them.
    QCoro::Task<bool> handleReturn(RowPtr row, QString quantityText);
    static QJsonObject returnRequest(const InventoryEditRowData &row, qint64 packs);

    // State read by the screens.
    QString skuID() const { return m_skuID; }
    QString medicineName() const { return m_medicineName; }
    bool isLoading() const { return m_isLoading; }
    bool isDeleting() const { return m_isDeleting; }
    // A save, status change, deletion or return is waiting for the server.
    bool isActionRunning() const { return m_actionRunning; }
    const InventoryItem &inventoryItems() const { return m_inventoryItems; }
    const QList<RowPtr> &inventoryRows() const { return m_inventoryRows; }
    const QList<RowPtr> &unfilteredRows() const { return m_unfilteredRows; }
    Money totalPotentialRevenue() const { return m_totalPotentialRevenue; }
    Money totalValueAtCost() const { return m_totalValueAtCost; }
    QString pack() const { return m_pack; }
    bool sellLoose() const { return m_sellLoose; }
    QString category() const { return m_category; }
    bool isAllInventory() const { return m_isAllInventory; }
    bool isSupplierFilterActive() const { return m_isSupplierFilterActive; }
    const QList<QJsonObject> &allSuppliers() const { return m_allSuppliers; }
    const QStringList &supplierFilterSuggestions() const { return m_supplierFilterSuggestions; }
    const QStringList &validationErrors() const { return m_validationErrors; }
    std::optional<QString> pendingFocusInventoryID() const { return m_pendingFocusInventoryID; }

private:
    void setLoading(bool value);
    void prepareLoadedRow(InventoryEditRowData &row) const;
    void setItemsFromEntry(const QJsonObject &entry);
    void tellChanged();
    // Moves one of the SKU's whole-number totals by delta; false when it is no whole number.
    static bool shiftTotal(QString &total, qint64 delta);
    void removeRow(const RowPtr &row);

    QPointer<QWidget> m_context;
    QString m_skuID;
    QString m_medicineName;
    ChangedCallback m_onInventoryChanged;
    bool m_isLoading = false;
    bool m_isDeleting = false;
    bool m_actionRunning = false;
    InventoryItem m_inventoryItems;
    QList<RowPtr> m_inventoryRows;
    QList<RowPtr> m_unfilteredRows;
    Money m_totalPotentialRevenue;
    Money m_totalValueAtCost;
    QString m_pack;
    bool m_sellLoose = false;
    bool m_isAllInventory = false;
    bool m_isSupplierFilterActive = false;
    // The supplier last filtered by, applied again when the batch filter is cleared.
    QString m_lastSupplierFilter;
    QList<QJsonObject> m_allSuppliers;
    QStringList m_supplierFilterSuggestions;
    QString m_category;
    QStringList m_validationErrors;
    std::optional<QString> m_pendingFocusInventoryID;
    bool m_pendingFocusOnReturn = true;
    // Number of the latest load of the rows; a reply of an older one is dropped.
    quint64 m_loadTag = 0;
    // Guards the coroutines left running when the controller goes.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace InventoryBySku
