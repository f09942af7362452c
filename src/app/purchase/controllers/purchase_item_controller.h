#pragma once

#include "purchase/models/purchase_item_search_model.h"

#include <QCoroTask>
#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <optional>

class PurchaseInvoiceProvider;
struct PurchaseInvoiceRowData;
class QWidget;

// Item search and choice into the invoice's rows, the last purchase's sale
// discounts and margins, row deletion and the focus on the first free row.
// Bound to the invoice state for one call; keeps nothing of its own.
class PurchaseItemController {
public:
    // The create-SKU dialog: the created SKU's map, or nothing when closed without one.
    using CreateSkuDialog = std::function<QCoro::Task<std::optional<QVariantMap>>(QWidget *)>;

    explicit PurchaseItemController(PurchaseInvoiceProvider *provider) : m_provider(provider) {}
    void setCreateSkuDialog(CreateSkuDialog dialog) { m_createSku = std::move(dialog); }

    // Fills the suggestions from the reply numbered requestNumber, only while
    // it is still the latest search; the list ends with the create-new entry.
    QCoro::Task<void> searchProduct(QString text, qint64 requestNumber, QWidget *context);
    // Puts the chosen item (or a newly created SKU) into the row; a choice in
    // the last row appends a new empty one.
    QCoro::Task<void> onSelectItem(PurchaseItemSearchModel option, int index, QWidget *context);
    // The latest purchases of the SKUs from the invoice's supplier; none gives an empty list.
    QCoro::Task<void> fetchLatestSalesDiscounts(QStringList skuIDs, QWidget *context);
    // SKU ID to last margin percent; empty without SKUs, supplier or date.
    QCoro::Task<QHash<QString, double>> fetchRetailLastMargins(QStringList skuIDs, QString supplierID,
                                                               QString invoiceDate, QWidget *context);
    static void extractMarginsFromResponse(const QJsonValue &reply, QHash<QString, double> &result);
    // Removes the row unless it is the only row or the only empty row.
    void deleteItem(int index, QWidget *context);
    void focusOnFirstEmptyRow();
    // The row focusOnFirstEmptyRow aims at: the first without an item, else the first.
    static qsizetype firstEmptyRowIndex(const QList<PurchaseInvoiceRowData> &rows);

private:
    QPointer<PurchaseInvoiceProvider> m_provider;
    CreateSkuDialog m_createSku;
};
