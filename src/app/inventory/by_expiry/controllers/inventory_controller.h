#pragma once

#include "core/change_notifier.h"
#include "inventory/by_expiry/models/inventory_model.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

class QWidget;

namespace InventoryByExpiry {

// State of one open inventory table by expiry or category: its batches, the
// filters by item name and supplier, the sort by expiry, the selection, the
// sales-price edit mode and the actions on rows. Made by the table screen and
// gone with it; every list holds the same record objects.
class InventoryController : public ChangeNotifier {
    Q_OBJECT
public:
    // Batches without packs and without loose units are left out.
    explicit InventoryController(QList<InventoryRecordPtr> rows, QObject *parent = nullptr);

    // Every batch kept for the screen, in the order given.
    const QList<InventoryRecordPtr> &originalInventoryItems() const { return m_originalInventoryItems; }
    // The batches shown, after the filters and the sort.
    const QList<InventoryRecordPtr> &inventoryItems() const { return m_inventoryItems; }
    // The ticked batches, in the order they were ticked.
    const QList<InventoryRecordPtr> &selectedItems() const { return m_selectedItems; }

    bool isLoading() const { return m_isLoading; }
    bool isEditMode() const { return m_isEditMode; }
    bool isReturning() const { return m_isReturning; }
    bool isSortAscending() const { return m_isSortAscending; }
    bool isSupplierFilterActive() const { return m_isSupplierFilterActive; }
    bool isSkuFilterActive() const { return m_isSkuFilterActive; }
    // Distinct non-empty supplier names of the batches, first occurrence first.
    const QStringList &supplierSuggestions() const { return m_supplierSuggestions; }

    // The filter texts; the table writes one and then calls its filter.
    QString supplierFilterText() const { return m_supplierFilterText; }
    void setSupplierFilterText(const QString &text) { m_supplierFilterText = text; }
    QString skuFilterText() const { return m_skuFilterText; }
    void setSkuFilterText(const QString &text) { m_skuFilterText = text; }

    void setLoading(bool value);
    // Edit mode on; the selected batches' discounts become editable.
    void setEditMode();
    void toggleSelection(const InventoryRecordPtr &record, bool value);
    void toggleSelectAll(bool value);
    bool atleastOneSelected() const { return !m_selectedItems.isEmpty(); }

    void filterBySupplier();
    void filterBySku();
    void resetFilterBySupplier();
    void resetFilterBySku();
    // Sorts the shown batches by expiry, earliest first and then latest first;
    // a batch without expiry goes last and then first.
    void onSortClick();

    // The four discount texts ("regLoose", "regBulk", "premLoose", "premBulk") on
    // every selected batch, with their prices worked out again.
    void applyBulkUpdate(const QMap<QString, QString> &values);
    // The four sale prices from the MRP, the discount texts and the pack; no
    // notification. In edit mode the batch is remembered for the next save.
    void completeCalculationFunction(const InventoryRecordPtr &record);

    // What "Sales Price Save" sends: the selected batches in selection order, then
    // those edited since edit mode began that are no longer selected.
    QList<InventoryRecordPtr> recordsToSave() const;
    // Saves the discounts and sale prices of recordsToSave. Edit mode ends only
    // when the server answered; otherwise selection, edit mode and the typed
    // discounts stay for another try, and the user is told.
    QCoro::Task<void> handleUpdate(QWidget *context);
    // Orders more of one batch: a purchase draft and, once it is saved, the
    // purchase list entry.
    QCoro::Task<void> processAdditionalPurchase(QWidget *context, InventoryRecordPtr record, qint64 quantity);
    // Returns the selected batches' packs to their suppliers.
    QCoro::Task<void> updateStatusToReturnForMultiple(QWidget *context);
    // Takes in a one-row return: the emptied batches go, the "Being Returned" one
    // joins both lists.
    void handleItemReturnCompletion(const InventoryRecordPtr &returnedRecord);
    // Writes the shown batches to a spreadsheet in a folder the user picks, loading meanwhile.
    QCoro::Task<void> exportInventoryToExcel(QWidget *context);

    // The request bodies, as sent.
    static QJsonObject discountUpdateBody(const QList<InventoryRecordPtr> &records);
    static QJsonObject purchaseDraftBody(const InventoryModel &record, qint64 quantity);
    static QJsonObject purchaseListItem(const InventoryModel &record, qint64 quantity);
    static QJsonObject returnBody(const QList<InventoryRecordPtr> &records);

private:
    void resetDependentObjects();
    void getSuppliersSuggestions();
    void beginEditMode();
    void endEditMode();
    void rememberEdited(const InventoryRecordPtr &record);
    bool passesSupplier(const InventoryModel &record) const;
    bool passesSku(const InventoryModel &record) const;

    QList<InventoryRecordPtr> m_originalInventoryItems;
    QList<InventoryRecordPtr> m_inventoryItems;
    QList<InventoryRecordPtr> m_selectedItems;
    // Batches edited since edit mode began, kept across filter changes.
    QList<InventoryRecordPtr> m_editedItems;
    // Membership of the two lists, so a table of 100,000 batches is not searched per batch.
    QSet<const InventoryModel *> m_selectedSet;
    QSet<const InventoryModel *> m_editedSet;
    QStringList m_supplierSuggestions;
    QString m_supplierFilterText;
    QString m_skuFilterText;
    bool m_isLoading = false;
    bool m_isEditMode = false;
    bool m_isReturning = false;
    bool m_isSortAscending = true;
    bool m_isSupplierFilterActive = false;
    bool m_isSkuFilterActive = false;
};

} // namespace InventoryByExpiry
