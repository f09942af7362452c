/*
 * Turns item searches, item choices and row deletions into changes of the invoice state held by
 * the PurchaseInvoiceProvider. A search reply fills the provider's suggestion list; a choice then
 * writes one row, using sale discounts fetched just before, and may add a free row below. The
 * coroutines copy the provider pointer into a local QPointer and test it again after each wait,
 * because the invoice can be closed while a request runs. Row indexes are checked again too, and
 * references into the row list are taken only after the last wait.
 */
#include "purchase/controllers/purchase_item_controller.h"

#include "core/calculations/number_text.h"
#include "core/calculations/price_calculation_functions.h"
#include "core/calculations/universal_date_formatter.h"
#include "core/logging/logger.h"
#include "core/state/search_request_counter.h"
#include "core/views/flash_bar.h"
#include "purchase/controllers/purchase_invoice_main_controller.h"
#include "purchase/controllers/purchase_invoice_provider.h"
#include "purchase/services/purchase_invoice_services.h"
#include "purchase/services/purchase_services.h"
#include "widgets/search/create_new_sku_dialog.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTimer>
#include <exception>
#include <stdexcept>

namespace {

const QString kModuleTag = QStringLiteral("PURCHASE   | ");

// The entry is recognised by its name alone: onSelectItem compares medicineName with the same
// constant to open the create dialog instead of filling the row.
PurchaseItemSearchModel createNewEntry()
{
    PurchaseItemSearchModel entry;
    entry.medicineName = PurchaseItemSearchModel::kCreateNewSku;
    return entry;
}

// A missing key gives an empty string, and so does a JSON number, because QJsonValue::toString
// does not convert. The discount texts read with this must therefore arrive as JSON strings.
QString textOf(const QJsonObject &map, const char *key)
{
    return map.value(QLatin1String(key)).toString();
}

// Unlike the JSON reader above, QVariant::toString converts numbers, so a numeric pack or HSN
// still arrives as text.
QString mapText(const QVariantMap &map, const char *key)
{
    return map.value(QLatin1String(key)).toString();
}

// Focus on a row's cell later, when the row is still there.
void focusLater(QPointer<PurchaseInvoiceProvider> provider, int index, int delayMs)
{
    // The provider is the timer's context object, so the call is dropped if the provider is
    // destroyed first. The index is tested when the timer fires, since rows can be removed during
    // the delay.
    QTimer::singleShot(delayMs, provider, [provider, index] {
        if (provider && index < provider->itemsList().size())
            provider->itemsList()[index].itemSearchTextFocus.requestFocus();
    });
}

} // namespace

// Exceptions leave through the task to the awaiting caller; PurchaseItemProvider::searchProduct
// catches them, logs them and empties its own suggestions.
QCoro::Task<void> PurchaseItemController::searchProduct(QString text, qint64 requestNumber, QWidget *context)
{
    QPointer<PurchaseInvoiceProvider> provider = m_provider;
    const QJsonObject reply = co_await searchProductForPurchases(text, int(requestNumber), context);
    if (!provider)
        co_return;
    // Only the latest search fills the list, whatever order replies come in.
    if (reply.isEmpty()
        || reply.value(QStringLiteral("requestID")).toString() != QString::number(SearchRequestCounter::current()))
        co_return;
    // The reference stays usable because nothing below waits. A co_await added after this line
    // would need the provider tested and the list fetched again.
    QList<PurchaseItemSearchModel> &list = provider->purchaseItemSearchList();
    list.clear();
    const QJsonValue results = reply.value(QStringLiteral("result"));
    // The old suggestions are already cleared at this point, so a malformed reply leaves the list
    // empty rather than showing results of an earlier text.
    if (!results.isArray())
        throw std::runtime_error("the search reply has no result list");
    // The reply may already carry a create-new entry. It is looked for while copying so that the
    // list does not end up with two.
    bool hasCreateNew = false;
    for (const QJsonValue &entry : results.toArray()) {
        list.append(PurchaseItemSearchModel::setItemsSearchDateToModel(entry.toObject()));
        hasCreateNew = hasCreateNew || list.last().medicineName == PurchaseItemSearchModel::kCreateNewSku;
    }
    if (!hasCreateNew)
        list.append(createNewEntry());
}

// Handles two kinds of choice: the create-new entry opens a dialog and fills the row from its map,
// and an ordinary item fills the row from the suggestion plus the latest discounts. The option is
// taken by value because it must outlive the waits. Until the awaited part returns, the row is
// left unchanged.
QCoro::Task<void> PurchaseItemController::onSelectItem(PurchaseItemSearchModel option, int index, QWidget *context)
{
    QPointer<PurchaseInvoiceProvider> provider = m_provider;
    if (!provider || index < 0 || index >= provider->itemsList().size())
        co_return;
    if (option.medicineName == PurchaseItemSearchModel::kCreateNewSku) {
        // This reference is read only before the wait. While the dialog is open the list may grow
        // or shrink, which would leave it dangling.
        const PurchaseInvoiceRowData &typed = provider->itemsList().at(index);
        // The typed name and HSN are passed through static members, so they have to be set before
        // the dialog is started.
        NewSkuCreationPopupModel::productNameController = typed.itemSearchText;
        NewSkuCreationPopupModel::hsnController = typed.skuHsn;
        std::optional<QVariantMap> created;
        // A dialog set through setCreateSkuDialog takes precedence over the built-in one.
        if (m_createSku)
            created = co_await m_createSku(context);
        else
            created = co_await creatNewSkuDialog(context);
        // Closing the dialog without a SKU leaves the row as typed. The index needs a new upper
        // check because rows may have been deleted meanwhile.
        if (!provider || !created || index >= provider->itemsList().size())
            co_return;
        QList<PurchaseInvoiceRowData> &rows = provider->itemsList();
        PurchaseInvoiceRowData &row = rows[index];
        row.itemSearchText = mapText(*created, "skuName");
        row.skuID = mapText(*created, "skuID");
        row.pack = mapText(*created, "pack");
        row.packagingType = mapText(*created, "packagingType");
        row.skuHsn = mapText(*created, "hsn");
        row.hsn = row.skuHsn;
        // Asked before a row is added: adding may move the rows, and a moved
        // row's handles are bound again only when the grid next redraws.
        row.batchFocus.requestFocus();
        // With three rows and a choice in the third, the last row now has a SKU and a fourth is
        // added. With a choice in the first and the third still free, nothing is added, so
        // repeated choices do not pile up free rows.
        if (!rows.last().skuID.isEmpty())
            rows.append(PurchaseInvoiceRowData());
        co_return;
    }

    const QStringList chosenSku{option.skuID};
    // Has to finish before the row is filled: it leaves its answer in lastPurchaseSalesDiscounts,
    // which is read below.
    co_await fetchLatestSalesDiscounts(chosenSku, context);
    if (!provider || index >= provider->itemsList().size())
        co_return;
    QList<PurchaseInvoiceRowData> &rows = provider->itemsList();
    PurchaseInvoiceRowData &row = rows[index];
    row.itemSearchText = option.medicineName;
    row.skuID = option.skuID;
    row.pack = option.pack;
    // On an aux invoice the row's own GST stays blank, while skuGst still keeps the item's rate.
    row.gst = provider->isAux() ? QString() : option.gst;
    row.skuGst = option.gst;
    row.packagingType = option.packagingType;
    row.sellLoose = option.sellLoose;
    row.gstPackFlag = option.gstPackFlag;
    row.isNewRowAdded = true;
    row.skuHsn = option.hsn;
    row.hsn = option.hsn;
    // Only the first record is used, as a single SKU was asked for. Without a record the row keeps
    // the discounts it already had.
    if (!provider->lastPurchaseSalesDiscounts().isEmpty()) {
        const QJsonObject latest = provider->lastPurchaseSalesDiscounts().first();
        row.regBulkDiscount = textOf(latest, "regBD");
        row.regLooseDiscount = textOf(latest, "regLD");
        row.preBulkDiscount = textOf(latest, "preBD");
        row.preLooseDiscount = textOf(latest, "preLD");
    }
    // Asked before a row is added: adding may move the rows, and a moved
    // row's handles are bound again only when the grid next redraws.
    row.batchFocus.requestFocus();
    if (!rows.last().skuID.isEmpty()) {
        PurchaseInvoiceRowData empty;
        empty.isNewRowAdded = true;
        rows.append(empty);
    }
    // Runs last, so that the recalculation sees the new item, its GST and its discounts.
    PurchaseInvoiceMainController(provider).completeCalculationFunction();
}

// The result is stored in the provider rather than returned. A failed or non-array reply stores an
// empty list, which keeps onSelectItem from giving one item the discounts fetched for another.
QCoro::Task<void> PurchaseItemController::fetchLatestSalesDiscounts(QStringList skuIDs, QWidget *context)
{
    QPointer<PurchaseInvoiceProvider> provider = m_provider;
    if (!provider)
        co_return;
    const QJsonObject body{{QStringLiteral("skuIDList"), QJsonArray::fromStringList(skuIDs)},
                           {QStringLiteral("supplierID"), provider->selectedSupplier().supplierID}};
    const std::optional<QJsonValue> reply = co_await PurchaseInvoiceServices().getLatestPurchaseService(body, context);
    if (!provider)
        co_return;
    QList<QJsonObject> latest;
    if (reply && reply->isArray())
        for (const QJsonValue &entry : reply->toArray())
            latest.append(entry.toObject());
    provider->setLastPurchaseSalesDiscounts(latest);
}

// Does not use m_provider, so it also works on a controller built without an invoice. Standard
// exceptions are logged and end in whatever was gathered, usually an empty map, so the caller can
// go on to clear its loading marks.
QCoro::Task<QHash<QString, double>> PurchaseItemController::fetchRetailLastMargins(QStringList skuIDs,
                                                                                   QString supplierID,
                                                                                   QString invoiceDate,
                                                                                   QWidget *context)
{
    QHash<QString, double> result;
    if (skuIDs.isEmpty() || supplierID.isEmpty() || invoiceDate.isEmpty())
        co_return result;
    try {
        UniversalDateFormatOptions options;
        options.sourceLocation = QStringLiteral("PurchaseInvoice -> InvoiceDate");
        // The date is formatted again here, so callers may pass other forms the formatter can
        // read.
        const QJsonObject body{
            {QStringLiteral("supplierID"), supplierID},
            {QStringLiteral("invoiceDate"),
             UniversalDateFormatter::format(invoiceDate, QStringLiteral("yyyy-MM-dd"), options)},
            {QStringLiteral("skuIDList"), QJsonArray::fromStringList(skuIDs)}};
        const std::optional<QJsonValue> reply =
            co_await PurchaseInvoiceServices().getRetailPurchaseLastMargin(body, context);
        if (reply)
            extractMarginsFromResponse(*reply, result);
    } catch (const std::exception &error) {
        Logger::writeLog(kModuleTag + QStringLiteral(" error while fetching last margins: ")
                         + QString::fromUtf8(error.what()));
    }
    co_return result;
}

// Expects an object under lastMargins, keyed by SKU ID. For an entry "A" with rate 80 and mrp 100,
// the margin calculated from 80 and 100 is stored under "A". Entries are added to result,
// replacing a value already there for the same SKU.
void PurchaseItemController::extractMarginsFromResponse(const QJsonValue &reply, QHash<QString, double> &result)
{
    const QJsonValue margins = reply.toObject().value(QStringLiteral("lastMargins"));
    if (!margins.isObject())
        return;
    const QJsonObject map = margins.toObject();
    for (auto it = map.begin(); it != map.end(); ++it) {
        const QJsonObject entry = it.value().toObject();
        const std::optional<double> rate =
            NumberText::toDouble(entry.value(QStringLiteral("effectivePurchaseRateIncFreeQty")));
        const std::optional<double> mrp = NumberText::toDouble(entry.value(QStringLiteral("mrp")));
        // A SKU with an unreadable rate or MRP is left out, so that a missing key means "no margin
        // known" and is not mistaken for a margin of zero.
        if (!rate || !mrp)
            continue;
        result.insert(it.key(), PriceCalculationFunctions::calculateMarginFromMrpAndEffectivePurchasePrice(*rate, *mrp));
    }
}

void PurchaseItemController::deleteItem(int index, QWidget *context)
{
    QPointer<PurchaseInvoiceProvider> provider = m_provider;
    if (!provider || index < 0 || index >= provider->itemsList().size())
        return;
    QList<PurchaseInvoiceRowData> &rows = provider->itemsList();
    // Tested before the empty-row rule, so a single row gets this message whether or not it holds
    // an item.
    if (rows.size() == 1) {
        showWarningFlashBar(context, QStringLiteral("At least one item is required"));
        focusLater(provider, index, 100);
        return;
    }
    // An ID made of blanks counts as empty. With rows A, empty, the empty one is refused because
    // emptyRows is 1; with A, empty, empty, either empty one may go. A row with an item passes
    // this test regardless of the count.
    int emptyRows = 0;
    for (const PurchaseInvoiceRowData &row : rows)
        emptyRows += row.skuID.trimmed().isEmpty() ? 1 : 0;
    if (rows.at(index).skuID.trimmed().isEmpty() && emptyRows <= 1) {
        showWarningFlashBar(context, QStringLiteral("Cannot delete the only empty row"));
        focusLater(provider, index, 100);
        return;
    }
    rows.removeAt(index);
    PurchaseInvoiceMainController(provider).completeCalculationFunction();
    // The callback builds a new controller because this one may be gone by then:
    // PurchaseItemProvider::deleteItem calls it on a temporary.
    QTimer::singleShot(100, provider, [provider] {
        if (provider)
            PurchaseItemController(provider).focusOnFirstEmptyRow();
    });
}

void PurchaseItemController::focusOnFirstEmptyRow()
{
    if (!m_provider)
        return;
    QList<PurchaseInvoiceRowData> &rows = m_provider->itemsList();
    if (rows.isEmpty()) {
        Logger::writeLog(kModuleTag + QStringLiteral(" No items in list, cannot focus"), true);
        return;
    }
    // The index is valid because the list is not empty: firstEmptyRowIndex returns a position
    // inside it or 0.
    rows[firstEmptyRowIndex(rows)].itemSearchTextFocus.requestFocus();
}

// For IDs "A", " ", "" the answer is 1. It is also 0 for an empty list, where 0 is no valid row,
// so callers must test for that first.
qsizetype PurchaseItemController::firstEmptyRowIndex(const QList<PurchaseInvoiceRowData> &rows)
{
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows.at(i).skuID.trimmed().isEmpty())
            return i;
    }
    return 0;
}
