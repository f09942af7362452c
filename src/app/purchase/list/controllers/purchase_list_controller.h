#pragma once

#include "core/change_notifier.h"
#include "purchase/services/purchase_request.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <optional>

class PurchaseViewModel;
struct PurchaseOrderModel;
class QTimer;
class QWidget;

// The working logic of the purchase list screen: loading, lookups, filters, tick
// boxes, the automatic saving and the status actions. The screen calls these and
// redraws on changed(); rows are addressed by their position in the derived list
// that shows them.
class PurchaseListController : public ChangeNotifier {
    Q_OBJECT
public:
    using Reply = std::optional<QJsonValue>;
    // What the controller sends and shows; the defaults use the REST services and
    // flash bars, tests put their own.
    struct Services {
        std::function<QCoro::Task<Reply>(QWidget *)> getPurchaseList;
        std::function<QCoro::Task<Reply>(QWidget *)> getSuppliers;
        std::function<QCoro::Task<QJsonObject>(QString, int, QWidget *)> searchProduct;
        std::function<QCoro::Task<void>(QJsonObject, QWidget *)> saveRow;
        std::function<QCoro::Task<Reply>(QStringList, QString, QWidget *)> updateStatus;
        std::function<QCoro::Task<Reply>(PurchaseRequest::OrderedJson, QWidget *)> saveDraft;
        std::function<void(QWidget *, const QString &)> warn;
        std::function<void(QWidget *, const QString &)> success;
        // The "Supplier is empty" dialog for a row number.
        std::function<void(QWidget *, int)> showMissingSupplier;
        static Services standard();
    };
    struct Intervals {
        int dirtyCheckMs = 2000;
        int autoSaveMs = 5000;
        int searchMs = 500;
        int messageMs = 3000;
    };

    PurchaseListController(PurchaseViewModel &model, Services services, Intervals intervals, QWidget *context,
                           QObject *parent = nullptr);
    ~PurchaseListController() override;

    PurchaseViewModel &model() { return m_model; }
    void open();
    void close();
    bool isSaving() const { return m_isSaving; }
    bool autoSavePending() const;
    // The red message under the screen ("SKU is already present in ..."); empty when none.
    const QString &bottomMessage() const { return m_bottomMessage; }

    // Loading.
    // false when a row could not be read: the previous rows stay.
    bool addAllToPurchaseModel(bool actionByRefresh = false);
    QCoro::Task<void> getSuppliersSuggestions();
    QCoro::Task<void> getPurchaseList();
    QCoro::Task<void> refreshPurchaseList();

    // Row fields of the purchase list (index in purchaseOrderList1).
    void onSkuTextChanged(int index, const QString &text);
    QCoro::Task<void> searchProduct(QString text, int requestNumber);
    // Where the SKU already stands ("purchase list", "buy later", "purchase order",
    // "purchase draft"), or empty.
    QString duplicatePlaceOf(const QString &skuID) const;
    void onSkuChosen(int index, const QString &name);
    QStringList supplierChoicesFor(const QString &typed) const;
    void onSupplierTextChanged(int index, const QString &text);
    void onSupplierChosen(int index, const QString &name);
    void onQuantityTextChanged(int index, const QString &text);
    void setRowTicked(int index, bool ticked);
    void makeAllCheckBoxValueChangeLeft(bool value);

    // Filter and search.
    void filterList();
    void undoFilterList();
    void toggleSkuSearch();
    void searchSkuInPurchaseList(const QString &text);
    void addRow();

    // Automatic saving.
    void triggerAutoSaveDebounce();
    QCoro::Task<void> savePurchaseList();
    // The warning for a row that may not be sent, or empty when it may.
    static QString validationMessage(const PurchaseOrderModel &item, int rowNumber);
    bool finalPurchaseListValidation(const PurchaseOrderModel &item, int rowNumber);

    // Status actions.
    void onBuyLater(int index);
    void onBuyLaterSelected();
    void deleteRow(int index);
    void parentDeleteFun();
    void moveRow(int index);
    void moveTickedRows();
    void onBuyNow(int index);
    void onDeleteBuyLaterItem(int index);
    void moveBuyLaterRow(int index);
    void returnRow(const QString &group, int index);
    void returnGroup(const QString &group);
    // The draft of a supplier group; nothing for an empty group.
    std::optional<PurchaseRequest::OrderedJson> draftDocument(const QString &group) const;
    // A message when the group's items carry different supplier IDs.
    QString mixedSupplierMessage(const QString &group) const;
    bool isCreatingDraft(const QString &group) const { return m_draftsUnderWay.contains(group); }
    QCoro::Task<void> createPurchase(QString group);

    // "Export Report": the store's list written by the report exporter into a folder the user
    // picks; the list shows as loading while it runs.
    QCoro::Task<void> exportReport();

private:
    QList<int> groupItems(const QString &group) const;
    void sendStatus(const QStringList &skuIDs, const QString &status);
    void showBottomMessage(const QString &text);

    PurchaseViewModel &m_model;
    Services m_services;
    Intervals m_intervals;
    QPointer<QWidget> m_context;
    QTimer *m_dirtyCheckTimer;
    QTimer *m_autoSaveDebounce;
    QTimer *m_searchDebounce;
    QTimer *m_messageTimer;
    QString m_pendingSearch;
    int m_searchRequestCounter = 0;
    bool m_isSaving = false;
    QString m_bottomMessage;
    QStringList m_draftsUnderWay;
};
