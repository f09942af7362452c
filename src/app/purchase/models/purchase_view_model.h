#pragma once

#include "core/change_notifier.h"
#include "purchase/models/purchase_order_model.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QStringList>
#include <utility>

// --- supplier form ---
// The inputs and choices of the supplier registration form (the name input is
// PurchaseViewModel::supplierController()). Plain texts; the form writes them as typed.
struct SupplierFormFields {
    QString gstNumberController;
    QString unitNoController;
    QString streetController;
    QString localityController;
    QString areaController;
    QString cityController;
    QString pincodeController;
    QString selectedState;
    QString contactNumberController;
    QString emailController;
    QString selectedSupplierType;
    QString selectedEntityType;
    QString panController;
    QString cinController;
    QString dLNumber20Controller;
    QString dLNumber21Controller;
    QString bankAccountNameController;
    QString bankNumberController;
    QString selectedBankAccType;
    QString bankIFSCController;
    QString bankNameController;
    QString bankBranchController;
    QString pocNameController;
    QString pocContactController;
    QString selectedCreditPeriod;
    QString creditController;
    QString selectedDoorDelivery;
    QString notesController;
    // The labels of the chosen supplier categories, in their order.
    QStringList category;
};
// --- end supplier form ---

// The purchase list of the signed-in store: an object of the session in the
// root state table, made anew at each sign-in and sign-out.
class PurchaseViewModel : public ChangeNotifier {
    Q_OBJECT
public:
    using ChangeNotifier::ChangeNotifier;
    // The session's object.
    static PurchaseViewModel &session();

    // The working list, in display order.
    const QList<PurchaseOrderModel> &allPurchaseItems() const { return m_allPurchaseItems; }
    void setAllPurchaseItems(QList<PurchaseOrderModel> items);
    // The item of the SKU; null when the list has none.
    PurchaseOrderModel *itemOf(const QString &skuID);
    // The item at a position of allPurchaseItems(); edit it, then call itemsChanged().
    PurchaseOrderModel &itemAt(int index) { return m_allPurchaseItems[index]; }
    void appendItem(PurchaseOrderModel item);
    // Removes the items at these positions of allPurchaseItems().
    void removeItems(QList<int> indexes);
    // After items were edited in place: the derived lists are built again, once.
    void itemsChanged();

    // Derived lists, as positions in allPurchaseItems(), rebuilt once per change.
    // "BuyNow" items through the supplier filter and the SKU search.
    const QList<int> &purchaseOrderList1() const { return m_purchaseOrderList1; }
    // "BuyLater" items through the same filters.
    const QList<int> &buyLaterList() const { return m_buyLaterList; }
    using SupplierGroup = std::pair<QString, QList<int>>;
    // "MovedToPurchaseOrder" items by supplier name text ("Unknown Supplier" for none),
    // groups in the order of their first item; no filter applies.
    const QList<SupplierGroup> &supplierItemMapPurchaseOrder() const { return m_supplierGroups; }
    int totalNumberOfItemsInpurchaseOrder() const { return m_totalInPurchaseOrder; }

    // Filters of the two lists; empty means off.
    const QString &supplierFilterText() const { return m_supplierFilterText; }
    const QString &skuSearchText() const { return m_skuSearchText; }
    void setFilters(const QString &supplierFilterText, const QString &skuSearchText);
    bool supplierFilterApplied() const { return m_supplierFilterApplied; }
    void setSupplierFilterApplied(bool on) { m_supplierFilterApplied = on; }
    bool skuSearchOpen() const { return m_skuSearchOpen; }
    void setSkuSearchOpen(bool open) { m_skuSearchOpen = open; }
    bool selectAllTicked() const { return m_selectAllTicked; }
    void setSelectAllTicked(bool ticked) { m_selectAllTicked = ticked; }
    // The SKU search box, shared with the outstanding supplier list.
    QString &skuSearchQuery() { return m_skuSearchQuery; }
    // The supplier chosen in the filter dialog.
    QString &supplierNameToFilter() { return m_supplierNameToFilter; }
    int purchaseListScroll = 0;
    int buyLaterListScroll = 0;

    // Lookups behind the rows' fields.
    QStringList &skuSuggestions() { return m_skuSuggestions; }
    // SKU name -> {"skuID", "hsn", "pack", "gst"} of every product search; never emptied.
    QHash<QString, QJsonObject> &allProductsPR() { return m_allProductsPR; }
    QStringList &supplierSuggestions() { return m_supplierSuggestions; }
    // Supplier name -> {"supplierID", "supplierGST"}.
    QHash<QString, QJsonObject> &supplierDetailsOrder() { return m_supplierDetailsOrder; }

    // Takes in a purchase-list entry the server stored: the SKU's item gets the
    // entry's buying quantity, supplier name and ID and counts as saved; a SKU not
    // in the list is added. An entry that cannot be read, or names no SKU,
    // changes nothing.
    // Whether the list changed.
    bool mergeStoredEntry(const QJsonObject &entry);

    // Name field of the supplier registration form, filled before it opens.
    QString &supplierController() { return m_supplierController; }
    // --- supplier form ---
    SupplierFormFields &supplierForm() { return m_supplierForm; }
    const SupplierFormFields &supplierForm() const { return m_supplierForm; }
    const QString &supplierName() const { return m_supplierController; }
    // --- end supplier form ---

    // What the purchase home's cards show, read also by the purchase list, supplier
    // and search screens; empty until first loaded.
    // "purchase_list" rows of "get_purchase_list/" ("medicine_name", "buyingQuantity").
    const QList<QJsonObject> &purchaseListData() const { return m_purchaseListData; }
    void setPurchaseListData(QList<QJsonObject> rows) { m_purchaseListData = std::move(rows); }
    // Takes a reply of "get_purchase_list/": its "purchase_list" rows (missing: none) and,
    // when it holds a list (or none), its "draft_sku_ids" as texts without empty ones.
    void takePurchaseListReply(const QJsonObject &reply);
    // SKUs already in an open purchase draft.
    const QStringList &draftSkuIds() const { return m_draftSkuIds; }
    void setDraftSkuIds(QStringList ids) { m_draftSkuIds = std::move(ids); }
    const QList<QJsonObject> &recentPurchaseListData() const { return m_recentPurchaseListData; }
    void setRecentPurchaseListData(QList<QJsonObject> rows) { m_recentPurchaseListData = std::move(rows); }
    const QList<QJsonObject> &topSuppliersListData() const { return m_topSuppliersListData; }
    void setTopSuppliersListData(QList<QJsonObject> rows) { m_topSuppliersListData = std::move(rows); }
    // The outstanding suppliers in the service's order, and the same sorted by "supplierName".
    const QList<QJsonObject> &topOutStandingListDataWithoutSorting() const
    {
        return m_topOutStandingListDataWithoutSorting;
    }
    const QList<QJsonObject> &topOutStandingListData() const { return m_topOutStandingListData; }
    // Keeps the list in both forms.
    void setTopOutStandingList(QList<QJsonObject> rows);

    // While the purchase list is fetched. The purchase list screen sets and clears it
    // around its reloads; the home only clears it when its own fetch ends. It starts set,
    // so the first visit shows the list as loading until its fetch ends.
    bool purchaseListLoading() const { return m_purchaseListLoading; }
    void setPurchaseListLoading(bool loading) { m_purchaseListLoading = loading; }
    // While the home fetches the outstanding suppliers.
    bool outstandingListLoading() const { return m_outstandingListLoading; }
    void setOutstandingListLoading(bool loading) { m_outstandingListLoading = loading; }

private:
    void rebuildDerived();

    QList<PurchaseOrderModel> m_allPurchaseItems;
    QList<int> m_purchaseOrderList1;
    QList<int> m_buyLaterList;
    QList<SupplierGroup> m_supplierGroups;
    int m_totalInPurchaseOrder = 0;
    QString m_supplierFilterText;
    QString m_skuSearchText;
    bool m_supplierFilterApplied = false;
    bool m_skuSearchOpen = false;
    bool m_selectAllTicked = false;
    QString m_skuSearchQuery;
    QString m_supplierNameToFilter;
    QStringList m_skuSuggestions;
    QHash<QString, QJsonObject> m_allProductsPR;
    QStringList m_supplierSuggestions;
    QHash<QString, QJsonObject> m_supplierDetailsOrder;
    QString m_supplierController;
    SupplierFormFields m_supplierForm; // supplier form
    QList<QJsonObject> m_purchaseListData;
    QStringList m_draftSkuIds;
    QList<QJsonObject> m_recentPurchaseListData;
    QList<QJsonObject> m_topSuppliersListData;
    QList<QJsonObject> m_topOutStandingListDataWithoutSorting;
    QList<QJsonObject> m_topOutStandingListData;
    bool m_purchaseListLoading = true;
    bool m_outstandingListLoading = false;
};
