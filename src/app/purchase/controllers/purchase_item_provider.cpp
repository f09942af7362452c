/*
 * Connects the item grid to the invoice rows: it runs PurchaseItemController calls, keeps its own
 * copy of the suggestions and notifies its listeners around the work. Small accessors pick the
 * wired invoice or the fallback data each time they are called. Coroutines hold QPointers to this
 * object and the invoice, because either can be destroyed during a wait. Choosing an item leads on
 * to its last margin, which comes from a shared cache or from a request; a set of SKU IDs in
 * flight keeps overlapping calls from asking twice.
 */
#include "purchase/controllers/purchase_item_provider.h"

#include "core/calculations/calculation_clock.h"
#include "core/calculations/universal_date_formatter.h"
#include "core/utils/fire_and_forget.h"
#include "purchase/controllers/purchase_invoice_calculation.h"
#include "purchase/controllers/purchase_invoice_provider.h"
#include "purchase/controllers/purchase_item_controller.h"
#include "purchase/models/purchase_invoice_data.h"
#include "core/logging/logger.h"
#include "core/state/search_request_counter.h"

#include <exception>

// The choice is made at each call, and m_invoice turns null by itself when the invoice is
// destroyed. Fetch the list again after a wait instead of keeping the reference, which could
// belong to a destroyed invoice.
QList<PurchaseInvoiceRowData> &PurchaseItemProvider::items() const
{
    return m_invoice ? m_invoice->itemsList() : PurchaseInvoiceData::itemsList();
}

QHash<QString, double> &PurchaseItemProvider::marginCache() const
{
    return m_invoice ? m_invoice->lastMarginCache() : PurchaseInvoiceData::lastMarginCache();
}

QString PurchaseItemProvider::supplierID() const
{
    return m_invoice ? m_invoice->selectedSupplier().supplierID : PurchaseInvoiceData::selectedSupplier().supplierID;
}

void PurchaseItemProvider::searchProductWithDebounce(const QString &text, int, QWidget *context)
{
    // Taking the next number here outdates the searches already running, so the controller drops
    // their replies when they come in late. The task is not waited for, and no delay is added.
    fireAndForget(searchProduct(text, SearchRequestCounter::next(), context),
                  QStringLiteral("PURCHASE   |  item search"));
}

QCoro::Task<void> PurchaseItemProvider::searchProduct(QString text, qint64 requestID, QWidget *context)
{
    const QPointer<PurchaseItemProvider> self = this;
    const QPointer<PurchaseInvoiceProvider> invoice = m_invoice;
    const QPointer<QWidget> screen = context;
    notifyListeners();
    try {
        // The temporary controller lives until the whole co_await expression ends, so it outlasts
        // the search it runs.
        co_await PurchaseItemController(invoice).searchProduct(text, requestID, screen);
        if (!self)
            co_return;
        // A copy is taken, so later changes to the invoice's list do not show here until the next
        // search finishes.
        m_searchResults = invoice ? invoice->purchaseItemSearchList() : PurchaseInvoiceData::purchaseItemSearchList();
    } catch (const std::exception &error) {
        Logger::writeLog(QStringLiteral("PURCHASE   |  item search failed: ") + QString::fromUtf8(error.what()));
        if (!self)
            co_return;
        m_searchResults = {};
    }
    notifyListeners();
}

QCoro::Task<void> PurchaseItemProvider::selectItem(PurchaseItemSearchModel option, int rowIndex, QWidget *context)
{
    const QPointer<PurchaseItemProvider> self = this;
    const QPointer<PurchaseInvoiceProvider> invoice = m_invoice;
    const QPointer<QWidget> screen = context;
    notifyListeners();
    try {
        co_await PurchaseItemController(invoice).onSelectItem(option, rowIndex, screen);
        if (!self)
            co_return;
        // Empties this object's copy only; the invoice's own suggestion list stays as it is.
        m_searchResults.clear();
        notifyListeners();
        // The rows are fetched anew after the wait. The SKU test skips the margin request when the
        // choice ended without an item, for instance because the create dialog was closed on a
        // blank row.
        const QList<PurchaseInvoiceRowData> &rows = items();
        if (rowIndex >= 0 && rowIndex < rows.size() && !rows.at(rowIndex).skuID.isEmpty())
            fireAndForget(fetchLastMarginsForSkus({rows.at(rowIndex).skuID}, screen),
                          QStringLiteral("PURCHASE   |  last margin of the chosen item"));
    } catch (const std::exception &error) {
        Logger::writeLog(QStringLiteral("PURCHASE   |  item choice failed: ") + QString::fromUtf8(error.what()));
    }
    // Reached after an error as well, so listeners redraw even when the choice failed. This object
    // may have gone during the wait, hence the test.
    if (self)
        notifyListeners();
}

void PurchaseItemProvider::deleteItem(int rowIndex, QWidget *context)
{
    // The controller decides whether the row may go and shows the message if not; the
    // notifications below follow in both cases.
    PurchaseItemController(m_invoice).deleteItem(rowIndex, context);
    if (m_invoice)
        m_invoice->safeNotify();
    notifyListeners();
}

void PurchaseItemProvider::completeCalculation()
{
    if (m_invoice) {
        m_invoice->setTotalAmount(PurchaseInvoiceCalculation::computeQuick(m_invoice->itemsList(), m_invoice->isAux()));
    } else {
        // The fallback rows are always calculated as non-aux.
        PurchaseInvoiceCalculation::computeQuick(PurchaseInvoiceData::itemsList(), false);
    }
    notifyListeners();
}

void PurchaseItemProvider::updateQuantity(int index)
{
    QList<PurchaseInvoiceRowData> &rows = items();
    if (index < 0 || index >= rows.size())
        return;
    // Marked before the recalculation, whose closing notification then shows both changes at once.
    rows[index].isRowEdited = true;
    completeCalculation();
}

void PurchaseItemProvider::clearRowErasingSkuName(int index)
{
    QList<PurchaseInvoiceRowData> &rows = items();
    if (index < 0 || index >= rows.size())
        return;
    rows[index].clearRowErasingSkuName();
    notifyListeners();
}

// A typed 05-Mar-24 fits the input format dd-MMM-yy and is turned into the year-first form. Text
// the formatter gives nothing for is returned as typed, so the result is not guaranteed to be in
// the request format, but it is not empty.
QString PurchaseItemProvider::getInvoiceDateForApi() const
{
    const QString typed =
        (m_invoice ? m_invoice->invoiceDateController() : PurchaseInvoiceData::invoiceDate()).trimmed();
    if (typed.isEmpty())
        return CalculationClock::today().toString(QStringLiteral("yyyy-MM-dd"));
    UniversalDateFormatOptions options;
    options.inputFormat = QStringLiteral("dd-MMM-yy");
    const QString converted = UniversalDateFormatter::format(typed, QStringLiteral("yyyy-MM-dd"), options);
    return converted.isEmpty() ? typed : converted;
}

// IDs are collected with repeats; fetchLastMarginsForSkus trims them and drops the duplicates.
QCoro::Task<void> PurchaseItemProvider::fetchLastMarginsForExistingRows(QWidget *context)
{
    QStringList ids;
    for (const PurchaseInvoiceRowData &row : std::as_const(items()))
        if (!row.skuID.trimmed().isEmpty())
            ids.append(row.skuID);
    if (!ids.isEmpty())
        fireAndForget(fetchLastMarginsForSkus(ids, context), QStringLiteral("PURCHASE   |  last margins of the rows"));
    co_return;
}

// Works in two passes over the rows. The first fills cached margins and marks the others as
// loading; the second, after the reply, writes the new margins and ends the loading marks.
// Supplier and date are fixed before the wait, so the request uses the values from the time of the
// call.
QCoro::Task<void> PurchaseItemProvider::fetchLastMarginsForSkus(QStringList skuIDs, QWidget *context)
{
    const QPointer<PurchaseItemProvider> self = this;
    const QPointer<PurchaseInvoiceProvider> invoice = m_invoice;
    // Remembers whether an invoice was wired at the start. After the wait a null pointer alone
    // could mean either "never had one" or "destroyed meanwhile".
    const bool wired = invoice;
    if (invoice && invoice->isLoadingFromSidePanel())
        co_return;
    // The IDs "A", " A " and "" become the single entry "A".
    QStringList wanted;
    for (const QString &id : std::as_const(skuIDs)) {
        const QString trimmed = id.trimmed();
        if (!trimmed.isEmpty() && !wanted.contains(trimmed))
            wanted.append(trimmed);
    }
    if (wanted.isEmpty())
        co_return;
    const QString supplier = supplierID();
    const QString invoiceDate = getInvoiceDateForApi();
    if (supplier.isEmpty() || invoiceDate.isEmpty())
        co_return;

    QList<PurchaseInvoiceRowData> &rows = items();
    bool anyRow = false;
    QStringList chosen;
    const QHash<QString, double> &cache = marginCache();
    for (PurchaseInvoiceRowData &row : rows) {
        if (!wanted.contains(row.skuID))
            continue;
        anyRow = true;
        // With A cached, C in flight and rows A, B, B, C, row A gets its margin at once, the
        // others are marked as loading, and chosen ends up as B alone. C is left to the request
        // already running.
        if (const auto it = cache.constFind(row.skuID); it != cache.cend()) {
            row.lastMargin = *it;
            row.isLastMarginLoading = false;
        } else {
            row.isLastMarginLoading = true;
            if (!m_inFlightMarginSkuIDs.contains(row.skuID) && !chosen.contains(row.skuID))
                chosen.append(row.skuID);
        }
    }
    if (!anyRow)
        co_return;
    // Shows cached margins and loading marks before the wait, and also when nothing remains to be
    // asked for.
    notifyListeners();
    if (chosen.isEmpty())
        co_return;

    // Recorded before the wait, so that a second call arriving meanwhile finds these SKUs taken.
    for (const QString &id : std::as_const(chosen))
        m_inFlightMarginSkuIDs.insert(id);
    const QHash<QString, double> margins =
        co_await PurchaseItemController(invoice).fetchRetailLastMargins(chosen, supplier, invoiceDate, context);
    if (!self)
        co_return;
    // Done before the invoice test below and also after a failed request; an ID left in the set
    // would never be asked for again by this object.
    for (const QString &id : std::as_const(chosen))
        m_inFlightMarginSkuIDs.remove(id);
    // Without this, margins asked for a destroyed invoice would go into the fallback rows and
    // cache.
    if (wired && !invoice)
        co_return;
    // The rows may have changed during the wait: they are looked up again.
    QHash<QString, double> &liveCache = marginCache();
    // The cache is filled first because the loop below reads the margins from it.
    for (auto it = margins.cbegin(); it != margins.cend(); ++it)
        liveCache.insert(it.key(), it.value());
    for (PurchaseInvoiceRowData &row : items()) {
        if (!wanted.contains(row.skuID))
            continue;
        if (const auto it = liveCache.constFind(row.skuID); it != liveCache.cend())
            row.lastMargin = *it;
        // Ends the loading mark even when the reply had no margin for the SKU; the row then keeps
        // its earlier value. SKUs covered by another request stay marked until that one returns.
        if (chosen.contains(row.skuID))
            row.isLastMarginLoading = false;
    }
    notifyListeners();
}
