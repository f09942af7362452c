#pragma once

#include "core/change_notifier.h"
#include "purchase/models/purchase_item_search_model.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QStringList>

class PurchaseInvoiceProvider;
struct PurchaseInvoiceRowData;
class QWidget;

// Item rows of the purchase invoice being entered: works on the invoice
// state wired into it, else on the session's fallback rows.
class PurchaseItemProvider : public ChangeNotifier {
    Q_OBJECT
public:
    using ChangeNotifier::ChangeNotifier;

    void setInvoiceProvider(PurchaseInvoiceProvider *provider) { m_invoice = provider; }
    PurchaseInvoiceProvider *invoiceProvider() const { return m_invoice; }

    // The suggestions under the Item Name cell being typed in.
    QList<PurchaseItemSearchModel> &searchResults() { return m_searchResults; }
    // SKUs whose last margin is being asked for now: one request per SKU.
    const QSet<QString> &inFlightMarginSkuIDs() const { return m_inFlightMarginSkuIDs; }

    // A new numbered item search for the text, at once: the grid asks only
    // for texts longer than two characters.
    void searchProductWithDebounce(const QString &text, int rowIndex, QWidget *context);
    // Runs the search numbered requestID; searchResults then holds the
    // invoice's suggestions (empty after an error). Notifies before and after.
    QCoro::Task<void> searchProduct(QString text, qint64 requestID, QWidget *context);
    // Puts the chosen suggestion (or a created SKU) into the row, empties the
    // suggestions, then asks for the row's last margin. Errors are logged.
    QCoro::Task<void> selectItem(PurchaseItemSearchModel option, int rowIndex, QWidget *context);
    // Deletes the row, or refuses with a message; then notifies.
    void deleteItem(int rowIndex, QWidget *context);

    // The quick recalculation after a cell edit: every row's numbers and the
    // invoice amount (stored only on a wired invoice state); then notifies.
    void completeCalculation();
    // A numeric or sale-discount cell of the row changed: the row counts as
    // edited and the invoice is recalculated. An index outside the rows does nothing.
    void updateQuantity(int index);
    // The Item Name text became empty: the row forgets its item.
    void clearRowErasingSkuName(int index);

    // Last-purchase margins of every row with an item; not waited for inside.
    QCoro::Task<void> fetchLastMarginsForExistingRows(QWidget *context);
    // Cached margins are shown at once; the rest are asked for, one request
    // for the SKUs no running request covers. Nothing while a saved purchase
    // from the side panel loads, without a supplier or without SKUs.
    QCoro::Task<void> fetchLastMarginsForSkus(QStringList skuIDs, QWidget *context);

    // The invoice date for requests, "yyyy-MM-dd": the typed date, else today.
    QString getInvoiceDateForApi() const;

private:
    QList<PurchaseInvoiceRowData> &items() const;
    QHash<QString, double> &marginCache() const;
    QString supplierID() const;

    QPointer<PurchaseInvoiceProvider> m_invoice;
    QList<PurchaseItemSearchModel> m_searchResults;
    QSet<QString> m_inFlightMarginSkuIDs;
};
