/*
 * Turns the filled rows of the add-inventory grid into batch records and uploads them, with a
 * negative stock review in between when one is due. The submit step validates, marks the provider
 * busy and hands over to the review step, which uploads directly or opens a dialog whose update
 * does the upload. Both upload paths clear the page only after a 200, so a failed attempt leaves
 * the rows in place. Page, provider and widgets can be destroyed while a coroutine is suspended,
 * so they are held through QPointer and tested again before they are used.
 */
#include "inventory/add/controllers/add_inventory_submission.h"

#include "core/calculations/number_text.h"
#include "core/calculations/universal_date_formatter.h"
#include "core/logging/logger.h"
#include "core/models/negativeinventory_provider.h"
#include "core/utils/json_values.h"
#include "core/views/flash_bar.h"
#include "inventory/add/controllers/add_inventory_dialog_runner.h"
#include "inventory/add/models/add_inventory_model.h"
#include "inventory/controllers/add_inventory_controllers.h"
#include "inventory/controllers/add_inventory_provider.h"
#include "inventory/services/inventory_services.h"

#include <QWidget>
#include <exception>
#include <utility>

namespace InventoryAdd {

namespace {

const QString kPurchaseTag = QStringLiteral("PURCHASE   | ");
const QString kUploaded = QStringLiteral("Inventory uploaded successfully");

// The source label is passed along as the formatter's sourceLocation, so each caller names the
// field it converts.
QString isoDate(const QString &text, const char *source)
{
    return UniversalDateFormatter::format(text, QStringLiteral("yyyy-MM-dd"),
                                          {.sourceLocation = QString::fromLatin1(source)});
}

QString priceText(const Money &price)
{
    return NumberText::shortestWithFraction(price.toDouble());
}

// The width comes from the top-level window, not from the widget itself, which may be only a part
// of it. With no widget left, 1000 stands in so that the dialog still gets a usable width.
double screenWidth(QWidget *context)
{
    if (context && context->window())
        return context->window()->width();
    return 1000;
}

// The upload's outcome told: true for a 200. A request that got no response at all
// says so, since the service's wrapper shows nothing then.
bool uploaded(const std::optional<HttpResponse> &response, QWidget *screen)
{
    if (response && response->statusCode == 200) {
        Logger::writeLog(kUploaded);
        showSuccessFlashBar(screen, kUploaded);
        return true;
    }
    Logger::writeLog(QStringLiteral("Failed to update inventory. Status code: ")
                     + (response ? QString::number(response->statusCode) : QStringLiteral("null")));
    if (!response)
        showWarningFlashBar(screen, QStringLiteral("Nothing was uploaded: the server did not answer. The rows are kept."));
    return false;
}

} // namespace

// Gives the records as Qt's own JSON values, the form the upload takes and the review step reads
// back by key.
QJsonArray AddInventoryPayload::inventoryArray() const
{
    QJsonArray records;
    for (const OrderedJsonObject &record : inventoryData)
        records.append(record.toJsonObject());
    return records;
}

// Works from the ordered records and not from inventoryArray, because QJsonObject sorts its keys
// and the insertion order would be lost.
QString AddInventoryPayload::toJsonText() const
{
    OrderedJsonObject payload;
    payload.insert(QStringLiteral("inventoryData"), inventoryData);
    payload.insert(QStringLiteral("skuIDsList"), QJsonArray::fromStringList(skuIDsList));
    return payload.toJsonText();
}

// Reads the row without changing it. Typed cells are trimmed and sent as text, the four selling
// prices are formatted from Money, and sellLoose, isAux and billProduct are passed on as the row
// holds them.
OrderedJsonObject AddInventorySubmission::batchRecord(const InventoryRowData &row, const QString &draftID)
{
    // Static, so the controllers object is built once and shared by all records instead of once
    // per row.
    static const AddInventoryControllers controllers;
    // Trimming has to come before the length test on the expiry: "08/27" with a trailing space
    // would count six characters and miss the month-and-year case. Trimmed it has five and becomes
    // "25/08/27", while a full date such as "14/08/27" has eight and stays as typed.
    const QString mfgDate = row.mfgDate.trimmed();
    QString expiry = row.expiry.trimmed();
    // An expiry of month and year is stored as the 25th of its month.
    if (!expiry.isEmpty() && expiry.size() <= 5)
        expiry.prepend(QStringLiteral("25/"));
    OrderedJsonObject record;
    record.insert(QStringLiteral("skuID"), row.skuID);
    record.insert(QStringLiteral("mfgDate"), isoDate(mfgDate, "AddInventory -> saveToDatabase -> mfgDate"));
    record.insert(QStringLiteral("tablets"), row.quantityLoose.trimmed());
    record.insert(QStringLiteral("effectivePurchasePrice"), row.effectivePurchasePrice.trimmed());
    record.insert(QStringLiteral("inventoryStatus"), QString::number(controllers.statusCodeOf(row.status)));
    record.insert(QStringLiteral("editorVisibility"), QStringLiteral("false"));
    record.insert(QStringLiteral("packagingType"), row.packagingType);
    record.insert(QStringLiteral("skuName"), row.itemName.trimmed());
    record.insert(QStringLiteral("pack"), row.pack.trimmed());
    record.insert(QStringLiteral("batch"), row.batch.trimmed());
    record.insert(QStringLiteral("expDate"), isoDate(expiry, "AddInventory -> saveToDatabase -> expDate"));
    record.insert(QStringLiteral("quantity"), row.quantityBulk.trimmed());
    record.insert(QStringLiteral("mrp"), row.mrp.trimmed());
    // The same cell as effectivePurchasePrice above, sent under a second key, so a change to one
    // line has to be made to the other too.
    record.insert(QStringLiteral("pRate"), row.effectivePurchasePrice.trimmed());
    record.insert(QStringLiteral("margin"), row.margin.trimmed());
    record.insert(QStringLiteral("regBD"), row.regBulkDiscount.trimmed());
    record.insert(QStringLiteral("preBD"), row.preBulkDiscount.trimmed());
    record.insert(QStringLiteral("regLD"), row.regLooseDiscount.trimmed());
    record.insert(QStringLiteral("preLD"), row.preLooseDiscount.trimmed());
    record.insert(QStringLiteral("regLSP"), priceText(row.regLoosePrice));
    record.insert(QStringLiteral("regBSP"), priceText(row.regBulkPrice));
    record.insert(QStringLiteral("preLSP"), priceText(row.preLoosePrice));
    record.insert(QStringLiteral("preBSP"), priceText(row.preBulkPrice));
    // The ID comes from the supplier chosen in the row, while the name below is the text of the
    // supplier cell. The two are separate fields of the row.
    record.insert(QStringLiteral("supplierID"), row.selectedSupplier.supplierID);
    record.insert(QStringLiteral("supplierName"), row.supplier.trimmed());
    record.insert(QStringLiteral("purchaseDate"),
                  isoDate(row.purchaseDate.trimmed(), "AddInventory -> saveToDatabase -> purchaseDate"));
    record.insert(QStringLiteral("sellLoose"), row.sellLoose);
    record.insert(QStringLiteral("aux"), row.isAux);
    record.insert(QStringLiteral("bill_product"), row.billProduct);
    record.insert(QStringLiteral("draftID"), draftID);
    return record;
}

// Rows without a SKU are skipped, which also drops the empty row at the end of the grid. Both
// lists grow together, so entry i of one belongs to entry i of the other, and a SKU used in two
// rows is listed twice.
AddInventoryPayload AddInventorySubmission::arrangeInventoryDataToSubmit(const AddInventoryModel &page)
{
    AddInventoryPayload payload;
    for (const InventoryRowData &row : page.itemsList()) {
        if (!row.hasSku())
            continue;
        payload.inventoryData.append(batchRecord(row, page.currentInventoryDraftID));
        payload.skuIDsList.append(row.skuID);
    }
    return payload;
}

// The listeners are told last, so they see the page fully reset and not half of it.
void AddInventorySubmission::clearAddInventoryPage(AddInventoryModel &page)
{
    // The new row gets a fresh key, so a key kept from before the upload no longer finds a row.
    page.setItemsList({InventoryRowData()});
    // These public totals are plain fields that setItemsList does not touch; it resets only the
    // model's internal quantity counts.
    page.totalQuantityBulk = 0;
    page.totalQuantityLoose = 0;
    page.currentInventoryDraftID.clear();
    page.negativeInventoryPopupDismissed = false;
    page.notifyListeners();
}

QCoro::Task<bool> AddInventorySubmission::submit(QPointer<AddInventoryProvider> provider, QWidget *context)
{
    // One submission at a time: a second press while one runs is ignored.
    if (!provider || provider->isSubmitLoading())
        co_return false;
    QPointer<AddInventoryModel> page = provider->page();
    if (!page || !provider->validateInventory())
        co_return false;
    // Set before the first suspension, so a second press that arrives while the lookup, dialog or
    // upload is pending meets the check above.
    provider->setIsSubmitLoading(true);
    const bool done = co_await reviewNegativeInventory(page, context);
    if (provider)
        provider->setIsSubmitLoading(false);
    co_return done;
}

// Returns true only after a successful upload; a dismissed dialog, a failed upload or a vanished
// page gives false.
QCoro::Task<bool> AddInventorySubmission::reviewNegativeInventory(QPointer<AddInventoryModel> page, QWidget *context)
{
    Logger::writeLog(kPurchaseTag + QStringLiteral(" inside review negative inventory"));
    const QPointer<QWidget> screen(context);
    if (!page)
        co_return false;
    // The rows are copied here, before the first wait. The review and either upload work from this
    // copy, so edits made in the grid meanwhile do not change what is sent.
    const AddInventoryPayload payload = arrangeInventoryDataToSubmit(*page);
    const QJsonArray inventoryData = payload.inventoryArray();
    const QString draftID = page->currentInventoryDraftID;
    const QJsonArray negative = co_await InventoryServices::fetchCurrentNegativeInventory(context, payload.skuIDsList);
    if (!page)
        co_return false;

    // A reference to the session's shared list, so the entries appended below land there directly.
    // It is emptied first so that nothing from an earlier attempt is mixed in.
    QList<DummyBatchInventory> &review = NegativeinventoryProvider::session().dummyBatchInventory;
    review.clear();
    for (const QJsonValue &value : inventoryData) {
        const QJsonObject record = value.toObject();
        // A quantity that cannot be read as a number counts as 0 for the review; the uploaded
        // record keeps its text.
        const double quantity = NumberText::toDouble(record.value(QLatin1String("quantity"))).value_or(0);
        const QString skuID = jsonText(record.value(QLatin1String("skuID")));
        for (const QJsonValue &entry : negative) {
            if (jsonText(entry.toObject().value(QLatin1String("skuID"))) != skuID)
                continue;
            review.append(InventoryServices::setNegativeInventoryDataToDummyModel(
                entry.toObject(), jsonText(record.value(QLatin1String("batch"))), QStringLiteral("0"),
                jsonText(record.value(QLatin1String("pack"))), quantity));
            // Each record takes at most one entry, the first with its SKU. Two rows of the same
            // SKU therefore give two review entries, each with its own batch, pack and quantity.
            break;
        }
    }

    // An earlier dismissal counts even though the review list has entries: the rows then go up
    // with an empty adjustments array.
    if (review.isEmpty() || page->negativeInventoryPopupDismissed) {
        if (review.isEmpty())
            Logger::writeLog(kPurchaseTag
                             + QStringLiteral(" no products found to review negative inventory. Proceeding to purchase"));
        else
        {
            Logger::writeLog(kPurchaseTag + QStringLiteral(" some products found to review negative inventory."));
            Logger::writeLog(kPurchaseTag
                             + QStringLiteral(" negative inventory popup previously dismissed; proceeding to upload "
                                              "without adjustments"));
        }
        const std::optional<HttpResponse> response =
            co_await InventoryServices::upsertInventory(inventoryData, QJsonArray(), draftID, screen.data());
        if (!uploaded(response, screen.data()))
            co_return false;
        // The page may have gone during the upload. The rows are stored by then, so the result is
        // still true.
        if (page)
            clearAddInventoryPage(*page);
        co_return true;
    }

    Logger::writeLog(kPurchaseTag + QStringLiteral(" some products found to review negative inventory."));
    // The captures live in the function object and not in the coroutine's frame, so the object has
    // to stay alive until the update task has finished. The page is captured weakly and the rows
    // by value.
    AddInventoryDialogRunner::UpdateAction onUpdate = [page, inventoryData](QWidget *dialog) -> QCoro::Task<bool> {
        co_return co_await onSubmitPurchaseNegativeInventory(page, inventoryData, dialog);
    };
    // An empty result and false are both treated as a dismissal.
    const std::optional<bool> closed =
        co_await AddInventoryDialogRunner::runNegativeStock(screen.data(), screenWidth(screen.data()), std::move(onUpdate));
    if (closed.value_or(false))
        co_return true;
    // Dismissed: the next Submit uploads without asking again.
    if (page)
        page->negativeInventoryPopupDismissed = true;
    co_return false;
}

// Runs from inside the open dialog, so the upload's messages appear on the dialog and not on the
// page. False means that nothing was uploaded or that the upload failed, and the grid keeps its
// rows.
QCoro::Task<bool> AddInventorySubmission::onSubmitPurchaseNegativeInventory(QPointer<AddInventoryModel> page,
                                                                            QJsonArray inventoryData,
                                                                            QWidget *dialogContext)
{
    Logger::writeLog(kPurchaseTag + QStringLiteral(" inside negative inventory submit."));
    const QPointer<QWidget> dialog(dialogContext);
    if (!page)
        co_return false;
    QJsonArray adjustments;
    // Collecting the typed settlements can throw. It is done before the upload, so a failure here
    // ends the update with a log entry and nothing sent.
    try {
        adjustments = InventoryServices::collectAdjustments();
    } catch (const std::exception &error) {
        Logger::writeLog(kPurchaseTag + QStringLiteral(" ") + QString::fromUtf8(error.what()));
        co_return false;
    }
    // Copied before the wait, since the page may no longer exist when the upload returns.
    const QString draftID = page->currentInventoryDraftID;
    const std::optional<HttpResponse> response =
        co_await InventoryServices::upsertInventory(inventoryData, adjustments, draftID, dialog.data());
    if (!uploaded(response, dialog.data()))
        co_return false;
    if (page)
        clearAddInventoryPage(*page);
    co_return true;
}

} // namespace InventoryAdd
