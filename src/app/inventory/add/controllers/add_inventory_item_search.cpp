/*
 * Fills rows of the add-inventory grid from an item search and a supplier list. startItemSearch
 * empties the page's suggestions and takes a new request number, and onSearchItem puts in the hits
 * only if that number is still the latest when the reply arrives. onSelectItemController then
 * writes the chosen item, or one newly created in a dialog, into the row. Rows are named by key
 * rather than by pointer or index, because the list can change during a wait. Suppliers are loaded
 * once into the page's list and filtered from it in memory.
 */
#include "inventory/add/controllers/add_inventory_item_search.h"

#include "core/calculations/number_text.h"
#include "core/logging/logger.h"
#include "core/state/search_request_counter.h"
#include "inventory/add/controllers/add_inventory_dialog_runner.h"
#include "inventory/add/models/add_inventory_model.h"
#include "inventory/add/services/add_inventory_services.h"
#include "inventory/services/inventory_services.h"

#include <QJsonArray>
#include <QWidget>

namespace InventoryAdd {

namespace {

const QString kInventoryTag = QStringLiteral("INVENTORY  | ");

// Keeps an empty row at the end for the next item. Choosing an item in a middle row adds nothing
// as long as the last row has no SKU. The count is tested first because last() must not be called
// on an empty list.
void appendEmptyRowAfterAChosenLastRow(AddInventoryModel &page)
{
    if (page.rowCount() > 0 && page.itemsList().last().hasSku())
        page.appendEmptyRow();
}

} // namespace

QCoro::Task<void> AddInventoryItemSearch::startItemSearch(QPointer<AddInventoryModel> page, QString text,
                                                          QWidget *context)
{
    if (!page)
        co_return;
    // Cleared and announced before the wait, so hits of the previous text do not stand under the
    // new one.
    page->inventoryItemSearchList.clear();
    page->notifyListeners();
    // The number is drawn before the request goes out, which makes replies to earlier searches
    // stale from this moment.
    co_await onSearchItem(page, text, SearchRequestCounter::next(), context);
}

QCoro::Task<void> AddInventoryItemSearch::onSearchItem(QPointer<AddInventoryModel> page, QString text,
                                                       qint64 requestNumber, QWidget *context)
{
    const QJsonObject reply =
        co_await AddInventoryServices::searchProductForInventoryService(text, requestNumber, context);
    if (!page)
        co_return;
    const QJsonValue result = reply.value(QLatin1String("result"));
    // A reply without a readable number counts as 0, so it is dropped once the current number is
    // anything else.
    const qint64 number = NumberText::toWhole(reply.value(QLatin1String("requestID"))).value_or(0);
    // A reply without hits, or of a search overtaken by a newer one, is dropped.
    if (!result.isArray() || number != SearchRequestCounter::current())
        co_return;
    // Hits are added to what the list holds; it is startItemSearch that empties it beforehand.
    for (const QJsonValue &hit : result.toArray())
        if (hit.isObject())
            page->inventoryItemSearchList.append(InventoryItemSearchModel::setItemsSearchDateToModel(hit.toObject()));
    bool hasCreateNew = false;
    for (const InventoryItemSearchModel &entry : page->inventoryItemSearchList)
        hasCreateNew = hasCreateNew || entry.medicineName == InventoryItemSearchModel::createNewSkuName();
    // Added only if the reply did not bring such an entry itself, so it appears once. An empty
    // array of hits still gives the user this one choice.
    if (!hasCreateNew)
        page->inventoryItemSearchList.append(InventoryItemSearchModel::createNewSkuEntry());
    page->notifyListeners();
}

QCoro::Task<void> AddInventoryItemSearch::onSelectItemController(QPointer<AddInventoryModel> page, quint64 rowKey,
                                                                 InventoryItemSearchModel suggestion,
                                                                 QWidget *context)
{
    Logger::writeLog(kInventoryTag + QStringLiteral(" user selected ") + suggestion.medicineName
                     + QStringLiteral(" from search list"));
    if (!page || !page->rowByKey(rowKey))
        co_return;
    if (!suggestion.isCreateNewSku()) {
        // This reference is valid only until the list changes. The helper below may append a row
        // and move the others in memory, so the row must not be used after that call.
        InventoryRowData &row = *page->rowByKey(rowKey);
        row.itemName = suggestion.medicineName;
        row.skuID = suggestion.skuID;
        row.pack = suggestion.pack;
        row.packagingType = suggestion.packagingType;
        row.sellLoose = suggestion.sellLoose;
        // Reset first, so no field of an earlier choice survives among those not copied below.
        row.selectedItem = InventoryItemSearchModel();
        row.selectedItem.skuID = suggestion.skuID;
        row.selectedItem.medicineName = suggestion.medicineName;
        row.selectedItem.category = suggestion.category;
        row.selectedItem.pack = suggestion.pack;
        row.selectedItem.sellLoose = suggestion.sellLoose;
        appendEmptyRowAfterAChosenLastRow(*page);
        page->notifyListeners();
        co_return;
    }

    // Saved before the name is cleared, so the dialog can start from what the user typed. If the
    // dialog ends without a new SKU, the row's name stays empty.
    const QString typed = page->rowByKey(rowKey)->itemName;
    page->rowByKey(rowKey)->itemName.clear();
    page->notifyListeners();
    const std::optional<QVariantMap> created = co_await AddInventoryDialogRunner::runCreateNewSku(context, typed);
    if (!created || !page)
        co_return;
    // Looked up again because the row may have been removed, or moved in memory, while the dialog
    // was open.
    InventoryRowData *row = page->rowByKey(rowKey);
    if (!row) {
        Logger::writeLog(kInventoryTag + QStringLiteral(" the row of the new SKU is no longer on the page"));
        co_return;
    }
    const auto text = [&created](const char *key) {
        return NumberText::textOf(created->value(QLatin1String(key)));
    };
    row->itemName = text("skuName");
    row->skuID = text("skuID");
    row->pack = text("pack");
    row->packagingType = text("packagingType");
    row->selectedItem = InventoryItemSearchModel();
    row->selectedItem.skuID = row->skuID;
    row->selectedItem.medicineName = row->itemName;
    row->selectedItem.pack = row->pack;
    appendEmptyRowAfterAChosenLastRow(*page);
    page->notifyListeners();
}

QCoro::Task<void> AddInventoryItemSearch::getAvailableSuppliersList(QPointer<AddInventoryModel> page,
                                                                    QWidget *context)
{
    const auto &load = InventoryServices::purchaseHooks().getSuppliersService;
    if (!load) {
        Logger::writeLog(kInventoryTag + QStringLiteral(" no supplier service is set"));
        co_return;
    }
    const std::optional<QJsonValue> reply = co_await load(context);
    if (!page)
        co_return;
    // A missing reply and one that is no array are treated alike, and the suppliers loaded earlier
    // remain usable.
    if (!reply || !reply->isArray()) {
        Logger::writeLog(kInventoryTag + QStringLiteral(" the suppliers could not be loaded; the list is kept"));
        co_return;
    }
    // Collected aside and assigned at the end, so the page does not see a half-filled list.
    QList<InventorySupplierSearchModel> suppliers;
    for (const QJsonValue &supplier : reply->toArray())
        if (supplier.isObject())
            suppliers.append(InventorySupplierSearchModel::setSupplierSearchDataToModel(supplier.toObject()));
    page->availableSuppliersList = suppliers;
    page->notifyListeners();
}

QList<InventorySupplierSearchModel>
AddInventoryItemSearch::searchSuppliers(const QList<InventorySupplierSearchModel> &suppliers, const QString &query)
{
    const QString wanted = query.toLower();
    Logger::writeLog(QStringLiteral("PURCHASE   |  supplier search triggered for query :") + wanted);
    // The first character decides the field: "27a" is matched against the start of the GST number,
    // "med" anywhere in the name, both ignoring case. An empty query counts as a name search and
    // matches every supplier, which gives the first ten.
    const bool byGst = !wanted.isEmpty() && wanted.at(0).isDigit();
    QList<InventorySupplierSearchModel> found;
    for (const InventorySupplierSearchModel &supplier : suppliers) {
        // Stops at ten hits in list order, with no ranking, so later matches show up only once the
        // query is narrower.
        if (found.size() == 10)
            break;
        const bool match =
            byGst ? supplier.gst.toLower().startsWith(wanted) : supplier.entityName.toLower().contains(wanted);
        if (match)
            found.append(supplier);
    }
    return found;
}

void AddInventoryItemSearch::onSelectSupplier(const InventorySupplierSearchModel &supplier, InventoryRowData &row)
{
    // Starts from a blank record and takes over only the ID and name, so nothing of the previous
    // supplier is left. The row's supplier text is set along with it to keep the two in step.
    row.selectedSupplier = InventorySupplierSearchModel();
    row.selectedSupplier.supplierID = supplier.supplierID;
    row.selectedSupplier.entityName = supplier.entityName;
    row.supplier = supplier.entityName;
}

} // namespace InventoryAdd
