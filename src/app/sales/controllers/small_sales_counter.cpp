// The compact counter: picking an item into a row, checking and selling one
// row, the walk-in customer, the auto-drafts and correcting a sold row's pay mode.
#include "sales/controllers/small_sales_controllers.h"

#include "core/calculations/money.h"
#include "core/logging/logger.h"
#include "core/session/store_settings.h"
#include "core/views/flash_bar.h"
#include "sales/controllers/common_sales_controller.h"
#include "sales/controllers/sales_submission_seam.h"
#include "sales/model/sales_grid_data.h"
#include "sales/model/sales_item_search_model.h"
#include "sales/model/sales_model.h"
#include "sales/model/small_sales_model.h"
#include "sales/services/sales_services.h"

#include <QCoroSignal>
#include <QDateTime>
#include <QPointer>
#include <QUuid>
#include <QWidget>
#include <exception>

namespace {

const QString kSalesTag = QStringLiteral("SALES      | ");
const QString kSmallDraft = QStringLiteral("smallSalesDraft");

// The compact-sales tab is looked for at position 0 only. The result is null when there are no
// tabs or the first one is a bill, so callers have to test it.
std::shared_ptr<SmallSalesModel> compactTab()
{
    const QList<SalesTab> &tabs = SalesModel::session().salesViewModel();
    if (tabs.isEmpty() || !tabs.first().isSmallSales())
        return nullptr;
    return tabs.first().small;
}

// The comparisons are exact and case-sensitive, so "h1" would not count as "H1".
bool needsPrescription(const SalesItemSearchModel &item)
{
    return item.category == QLatin1String("Narcotic") || item.schedule == QLatin1String("H")
           || item.schedule == QLatin1String("H1");
}

// "yyyy-MM-dd HH:mm:ss.SSS" in local time; the clock gives no microseconds.
QString salesDateTimeNow()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

} // namespace

// Runs in two stages: the item and its stock are loaded and the grid is released for typing, then
// the image and the alternates follow. The result is n - 1 on the early exits too, so it does not
// tell whether the item was loaded.
QCoro::Task<int> SmallSalesControllers::onSelectSkuFromSearch(QWidget *context, std::shared_ptr<SmallSalesModel> tab,
                                                              SalesItemSearchModel item, int n)
{
    const QPointer<QWidget> page(context);
    if (!page || n < 1 || n > tab->itemsList.size())
        co_return n - 1;
    // Shared ownership keeps the row alive across the awaits below, even if it is removed from the
    // list meanwhile.
    const std::shared_ptr<SalesGridData> row = tab->itemsList.at(n - 1);
    tab->isLoading = true;
    tab->notifyListeners();

    // Stays without a value when the load throws. The method then carries on, so the loading state
    // ends and the stock warning is shown.
    std::optional<QJsonArray> reply;
    try {
        const SalesItemSelection selection =
            co_await CommonSalesController::onSelectItemController(row, item, page.data());
        reply = selection.inventoryReply;
    } catch (const std::exception &error) {
        Logger::writeLog(kSalesTag + QStringLiteral(" error found on selecting product : ") + QString::fromUtf8(error.what()));
    }
    // The page may be destroyed during an await, so it is tested again after each one before the
    // work goes on.
    if (!page)
        co_return n - 1;

    // Keeps a spare row at the end: one is added once the last row has an SKU. A salt search adds
    // one in any case.
    if ((!tab->itemsList.isEmpty() && !tab->itemsList.last()->skuID.isEmpty()) || item.isSaltSearch)
        tab->itemsList.append(std::make_shared<SalesGridData>());
    tab->isLoading = false;
    tab->showAlternateOnly = item.isSaltSearch;
    tab->showCashMngmt = false;
    SalesModel::session().sideViewRowIndex = n - 1;

    // The batch cell of the picked row comes first. Otherwise the next row's item cell is tried: n
    // is 1-based, so at(n) is the row after the picked one. With n = 2 the pick is at index 1 and
    // the fallback at index 2.
    if (row->batchSearchTextFocus.canRequestFocus())
        row->batchSearchTextFocus.requestFocus();
    else if (n < tab->itemsList.size() && tab->itemsList.at(n)->itemSearchTextFocus.canRequestFocus())
        tab->itemsList.at(n)->itemSearchTextFocus.requestFocus();
    tab->notifyListeners();

    // An empty reply gives an empty object, whose missing values are handled like any others by
    // the conversion below. Only the first stock entry is looked at, and both its figures must be
    // zero to warn: 0 packs with 4 loose does not. The warning leaves the picked item in the row.
    const QJsonObject first = reply && !reply->isEmpty() ? reply->first().toObject() : QJsonObject();
    if (!reply || (CommonSalesController::convertToDouble(first.value(QLatin1String("sellableInventory"))) == 0
                   && CommonSalesController::convertToDouble(first.value(QLatin1String("sellableInventoryLoose"))) == 0))
        showWarningFlashBar(page.data(), StoreSettings::allowNegativeInventory
                                             ? QStringLiteral("No sellable inventory found, still you can proceed with negative inventory.")
                                             : QStringLiteral("No Sellable Inventory"));

    const QString image = co_await CommonSalesController::getSkuImage(row->selectedItem.skuID, page.data());
    if (!page)
        co_return n - 1;
    row->selectedItem.skuImage = image;
    // A salt search has already switched the side view to alternates only, so they are fetched
    // here just for a direct pick.
    if (!item.isSaltSearch) {
        co_await CommonSalesController::getAlternateOnSelectItem(row, reply, page.data());
        if (!page)
            co_return n - 1;
    }
    // Set a second time because other code can run during the awaits above and point the side view
    // at another row.
    SalesModel::session().sideViewRowIndex = n - 1;
    tab->notifyListeners();
    co_return n - 1;
}

// The grid's form check comes first and ends the validation when it fails, with no row message
// added here. After that the checks for product or quantity, pay mode and prescription each add
// their own message, so one call can report up to three.
bool SmallSalesControllers::validationBeforeSubmission(QWidget *context, SalesGridData &row, int n,
                                                       SmallSalesModel &tab, double height, double width)
{
    Logger::writeLog(kSalesTag + QStringLiteral(" validating before submission for index ") + QString::number(n));
    // The result is read from this list at the end, so errors left from an earlier attempt would
    // block a row that has since been corrected.
    tab.errorProvider->clearErrors();
    // Every cell check of every row runs in the grid's form.
    if (tab.formKey && !tab.formKey())
        return false;
    const QString prefix = QStringLiteral("Row: ") + QString::number(n);
    // Quantity is looked at only when a product is set. Packs and loose units are added up: 0
    // packs and 5 loose give 5 and pass, while 0 and 0 are refused.
    if (row.skuID.isEmpty())
        tab.errorProvider->addError(prefix + QStringLiteral(" can not make an empty sale. Please select a product to complete sale."));
    else if (CommonSalesController::convertToInt(row.quantityBulk) + CommonSalesController::convertToInt(row.quantityLoose) == 0)
        tab.errorProvider->addError(prefix + QStringLiteral(" can not make an empty sale. Please add some quantity to complete sale."));
    if (row.paymentMode.isEmpty())
        tab.errorProvider->addError(prefix + QStringLiteral(" Please select a payment mode to complete sale."));
    // The alert is optional, but the error is added with or without it, so the sale stays blocked
    // until a prescription is attached.
    if (!tab.isPrescriptionAttached && needsPrescription(row.selectedItem)) {
        if (const auto &alert = SalesSubmissionSeam::instance().prescriptionAlert)
            alert(tab, context, height, width);
        tab.errorProvider->addError(QStringLiteral("Please upload prescription to complete bill."));
    }
    return tab.errorProvider->errors.isEmpty();
}

// Reads the session's customer at the moment of the call. An order built after an await therefore
// carries whoever is set by then.
QJsonObject SmallSalesControllers::getUserDetails()
{
    const SalesCustomerSearchData &c = SalesModel::session().cashUserDetails;
    return QJsonObject{{QStringLiteral("userID"), c.userID},       {QStringLiteral("patientName"), c.name},
                       {QStringLiteral("abhaNumber"), c.abhaNumber}, {QStringLiteral("mobileNo"), c.phoneNo},
                       {QStringLiteral("patienWhNo"), c.whatsappNo}, {QStringLiteral("dob"), c.dateOfBirth},
                       {QStringLiteral("patientAge"), c.age},        {QStringLiteral("address"), c.address},
                       {QStringLiteral("neighbour"), c.isPremium},   {QStringLiteral("pinCode"), c.pinCode},
                       {QStringLiteral("counterpartyGSTIN"), QString()}};
}

std::optional<QJsonArray> SmallSalesControllers::getPaymentArray(const QString &payMode, Money amount)
{
    // The names must match exactly. Anything else, an empty pay mode included, gives no array,
    // which the callers send as JSON null.
    if (payMode != QLatin1String("Card") && payMode != QLatin1String("UPI") && payMode != QLatin1String("Cash"))
        return std::nullopt;
    return QJsonArray{QJsonObject{{QStringLiteral("paymentMethod"), payMode},
                                  {QStringLiteral("paymentAmount"), amount.roundedRupees()}}};
}

QJsonObject SmallSalesControllers::createOrderObject(const QJsonArray &lines, const std::optional<QJsonArray> &payments,
                                                     const QString &invoiceNumber, const QString &saleType,
                                                     Money discountAmount, Money billAmount, Money goodsValue)
{
    QJsonObject order;
    order.insert(QStringLiteral("userID"), SalesModel::session().cashUserDetails.userID);
    order.insert(QStringLiteral("medicineArray"), lines);
    order.insert(QStringLiteral("salesInvoiceNumber"), invoiceNumber);
    order.insert(QStringLiteral("salesDatetime"), salesDateTimeNow());
    order.insert(QStringLiteral("discountAmount"), discountAmount.toDouble());
    // Goes through roundedRupees, as the payment amount does, so bill and payment agree when both
    // come from the same total. Discount and goods value are sent as they are.
    order.insert(QStringLiteral("billAmount"), billAmount.roundedRupees());
    // The key is present even without payments, holding an explicit null.
    order.insert(QStringLiteral("paymentArray"), payments ? QJsonValue(*payments) : QJsonValue(QJsonValue::Null));
    order.insert(QStringLiteral("userDetails"), getUserDetails());
    order.insert(QStringLiteral("gstAmount"), 0);
    order.insert(QStringLiteral("patientName"), SalesModel::session().cashUserDetails.name);
    order.insert(QStringLiteral("goodsValue"), goodsValue.toDouble());
    order.insert(QStringLiteral("saleType"), saleType);
    return order;
}

// The order of steps matters: the lines are built, the row is marked as being sold, running draft
// saves finish, the invoice number is fetched, and only then are the orders built and posted. An
// empty result means that a step before posting stopped the sale or that posting gave no reply.
QCoro::Task<std::optional<QJsonObject>> SmallSalesControllers::submitSmallSalesController(std::shared_ptr<SalesGridData> row,
                                                                                          QWidget *context)
{
    const SalesSubmissionSeam &seam = SalesSubmissionSeam::instance();
    // Both hooks are needed, one to build the lines and one to post them. Testing them here ends
    // the call before the row is marked as being sold.
    if (!seam.medicineEntry || !seam.submitSmallSale) {
        Logger::writeLog(kSalesTag + QStringLiteral(" error occured in submitting sales the submission is not set up"));
        co_return std::nullopt;
    }
    const QPointer<QWidget> page(context);
    // The walk-in customer and the invoice number are the session's store's.
    const QPointer<SalesModel> session = SalesModel::current();
    // The lines as the row stands now; its totals and pay mode are read once
    // the invoice number came.
    QJsonArray mainLines;
    // With cross sales allowed, a row marked auxiliary sends all its batches here. Otherwise each
    // batch decides for itself, so two batches with one marked give one main and one auxiliary
    // line.
    QJsonArray auxLines;
    for (const std::shared_ptr<SalesMultipleBatchGridData> &batchRow : row->multipleBatches) {
        // The compact tab's rule: with cross sales allowed the row's box decides.
        const bool aux = StoreSettings::isCrossSalesAllowed ? row->isAuxSale : batchRow->batchInventory.isAuxSale;
        (aux ? auxLines : mainLines).append(seam.medicineEntry(*batchRow, *row));
    }
    // A row being sold is left out of the auto-drafts; the saves already
    // under way land before the sale, which drops the row's stored lines.
    row->isRowSaving = true;
    // The mark above has to be set before this wait. A save still queued builds its lines when its
    // turn comes, and autoDraftLines then leaves the marked row out.
    co_await autoDraftsSaved();

    const QString number = co_await SalesServices::generateOrderIdSuffix(page.data());
    // Null once the session that started the sale is gone. Going on would put the next session's
    // customer on this order, since createOrderObject reads the current one.
    if (!session) {
        Logger::writeLog(kSalesTag + QStringLiteral(" the session ended before the compact sale, nothing posted"));
        co_return std::nullopt;
    }
    if (number.isEmpty()) {
        Logger::writeLog(kSalesTag + QStringLiteral(" no invoice number for the compact sale, nothing posted"));
        showWarningFlashBar(page.data(), QStringLiteral("Invoice number could not be fetched. Please try again."));
        co_return std::nullopt;
    }
    // Both orders carry the same invoice number, each with its own totals and its own payment. A
    // side without lines is passed as an empty object.
    const QJsonObject mainOrder =
        mainLines.isEmpty() ? QJsonObject()
                            : createOrderObject(mainLines, getPaymentArray(row->paymentMode, row->totalAmount), number,
                                                QStringLiteral("smallSales"), row->totalDiscountValue, row->totalAmount,
                                                row->goodsValue);
    const QJsonObject auxOrder =
        auxLines.isEmpty() ? QJsonObject()
                           : createOrderObject(auxLines, getPaymentArray(row->paymentMode, row->totalAmountAux), number,
                                               QStringLiteral("smallSalesAux"), row->totalDiscountValueAux,
                                               row->totalAmountAux, row->goodsValueAux);
    const std::shared_ptr<SmallSalesModel> tab = compactTab();
    const QString prescription = tab ? tab->attachedPrescription : QString();
    const std::optional<QJsonObject> reply =
        co_await seam.submitSmallSale(mainOrder, auxOrder, prescription, page.data(), row->rowDraftID);
    // A prescription belongs to the sale it went with; one attached meanwhile stays.
    const std::shared_ptr<SmallSalesModel> after = compactTab();
    // Cleared only after a reply, so a failed sale keeps its prescription for another try. The tab
    // must also be the same object as before the post, because a new one in its place has a
    // prescription of its own.
    if (reply && after && after == tab && after->attachedPrescription == prescription) {
        after->isPrescriptionAttached = false;
        after->attachedPrescription.clear();
    }
    co_return reply;
}

QCoro::Task<std::optional<QJsonArray>> SmallSalesControllers::fetchCashUserDetails(QWidget *context)
{
    return SalesServices::getUserByContactNumber(context);
}

QString SmallSalesControllers::newDraftID(const QString &skuID)
{
    return QStringLiteral("BSD_") + skuID + QStringLiteral("_") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// One line stands for one batch: quantities, rates and amount come from the batch, product data
// from the picked item, and the pay mode from the row. Batches of the same row share the draftID,
// which ties their lines together.
QJsonObject SmallSalesControllers::getMedicineArrayForDraft(const QString &draftID,
                                                            const SalesMultipleBatchGridData &batchRow,
                                                            const SalesGridData &row)
{
    const SalesItemSearchModel &item = row.selectedItem;
    QJsonObject line;
    line.insert(QStringLiteral("draftID"), draftID);
    line.insert(QStringLiteral("skuID"), row.skuID);
    line.insert(QStringLiteral("quantity"), CommonSalesController::convertToInt(batchRow.quantityBulk));
    line.insert(QStringLiteral("tablets"), CommonSalesController::convertToInt(batchRow.quantityLoose));
    line.insert(QStringLiteral("unitPrice"), CommonSalesController::convertToDouble(batchRow.sellRate));
    line.insert(QStringLiteral("batchNo"), batchRow.batchNo);
    line.insert(QStringLiteral("mrp"), CommonSalesController::convertToDouble(batchRow.mrp));
    line.insert(QStringLiteral("pack"), item.pack);
    line.insert(QStringLiteral("expDate"), batchRow.expiry);
    line.insert(QStringLiteral("originalExpiryDate"), batchRow.originalExpiryDate);
    line.insert(QStringLiteral("packagingType"), item.packagingType);
    line.insert(QStringLiteral("discount"), CommonSalesController::convertToDouble(batchRow.discount));
    line.insert(QStringLiteral("medicineName"), item.medicineName);
    line.insert(QStringLiteral("gst"), item.gst);
    line.insert(QStringLiteral("hsn"), item.hsn);
    line.insert(QStringLiteral("sellLoose"), item.sellLoose);
    line.insert(QStringLiteral("totalAmount"), batchRow.amount.toDouble());
    line.insert(QStringLiteral("paymentMode"), row.paymentMode);
    line.insert(QStringLiteral("inventoryID"), batchRow.batchInventory.inventoryID);
    line.insert(QStringLiteral("isNegativeInventoryEnabled"), row.isNegativeInventoryEnabled);
    return line;
}

// Two open rows with two batches and one batch give three lines under two draft IDs. A row without
// batches adds no line.
QJsonArray SmallSalesControllers::autoDraftLines(SmallSalesModel &tab)
{
    QJsonArray lines;
    for (const std::shared_ptr<SalesGridData> &row : tab.itemsList) {
        // A row being sold or sold is no open draft.
        if (row->selectedItem.skuID.isEmpty() || row->isRowSubmitted || row->isRowSaving)
            continue;
        // Given once and kept on the row, so later saves send the same ID instead of starting
        // another draft.
        if (row->rowDraftID.isEmpty())
            row->rowDraftID = newDraftID(row->selectedItem.skuID);
        for (const std::shared_ptr<SalesMultipleBatchGridData> &batchRow : row->multipleBatches)
            lines.append(getMedicineArrayForDraft(row->rowDraftID, *batchRow, *row));
    }
    return lines;
}

// Calls made during a save are merged. If one save is running and two more calls arrive, each
// records its tab and returns; the running loop then makes one further save from the state at that
// time, so three calls cause two saves.
QCoro::Task<void> SmallSalesControllers::autoDraftController(std::shared_ptr<SmallSalesModel> tab, QWidget *context)
{
    Logger::writeLog(kSalesTag + QStringLiteral(" auto draft triggered saving draft to row: ")
                     + QString::number(tab->itemsList.size()));
    // The session's queue, held until its saves are done even when the session goes.
    const std::shared_ptr<CompactDraftQueue> held = SalesModel::session().compactDraftQueue();
    CompactDraftQueue &queue = *held;
    // A save still waiting is superseded: the newest state goes next.
    queue.pending = true;
    // Held weakly, as the lock() below shows, so a waiting save does not keep a closed tab alive.
    queue.tab = tab;
    queue.context = context;
    // A coroutine keeps its parameters until it finishes, so without this the tab would stay alive
    // through all the saves of the loop.
    tab.reset();
    // Nothing suspends between this test and setting the flag, so a second call cannot slip in and
    // start another loop.
    if (queue.running)
        co_return;
    queue.running = true;
    try {
        while (queue.pending) {
            // Cleared before the lines are built: a call that arrives during the await below sets
            // it again and brings another round, so its changes are not lost.
            queue.pending = false;
            // A copy, because a later call may replace the queue's context while this save is
            // under way.
            const QPointer<QWidget> page = queue.context;
            QJsonArray lines;
            if (const std::shared_ptr<SmallSalesModel> live = queue.tab.lock())
                lines = autoDraftLines(*live);
            // With the tab gone or no open rows there is nothing to send. This goes back to the
            // loop condition, so a call that came in meanwhile is still served.
            if (lines.isEmpty())
                continue;
            Logger::writeLog(kSalesTag + QStringLiteral(" triggered service to save draft as lenght of medicineArray is: ")
                             + QString::number(lines.size()));
            QJsonObject body;
            body.insert(QStringLiteral("medicineArray"), lines);
            co_await SalesServices::saveSmallSalesAutoDraftService(body, page.data());
        }
    } catch (...) {
        // The flags have to be reset before the exception leaves. Otherwise later calls would
        // return at the running test and no draft would be saved again, while autoDraftsSaved
        // would wait for a signal that never comes. A waiting save is dropped as well.
        queue.running = false;
        queue.pending = false;
        queue.drained.notifyListeners();
        throw;
    }
    // Cleared before the signal, so that a waiter resumed by it finds the queue idle.
    queue.running = false;
    queue.drained.notifyListeners();
}

QCoro::Task<void> SmallSalesControllers::autoDraftsSaved()
{
    // The shared pointer keeps the queue, and with it the signal being awaited, alive even if the
    // session ends during the wait.
    const std::shared_ptr<CompactDraftQueue> queue = SalesModel::session().compactDraftQueue();
    if (!queue->running)
        co_return;
    // The signal is sent when the loop ends, not after each save, so one wait also covers a save
    // that was still queued. Testing running first matters, because an idle queue would send
    // nothing to wake this call.
    co_await qCoro(&queue->drained, &ChangeNotifier::changed);
}

QCoro::Task<void> SmallSalesControllers::fetchAllAutoDrafts(QWidget *context)
{
    // One load per session; a second opening while the first load runs waits for nothing.
    const QPointer<SalesModel> session = SalesModel::current();
    if (session->smallSalesDraftsLoaded || session->smallSalesDraftsLoading)
        co_return;
    session->smallSalesDraftsLoading = true;
    const QPointer<QWidget> page(context);
    const std::optional<QJsonArray> drafts = co_await SalesServices::getSmallSalesDraftService(page.data());
    // The drafts of a session that has ended (another store's) stay out of the next one.
    if (!session)
        co_return;
    // Reset before the reply is examined, so that after a failed load, which leaves
    // smallSalesDraftsLoaded unset, the next opening tries again. An empty list is a valid answer
    // and counts as loaded.
    session->smallSalesDraftsLoading = false;
    if (!drafts)
        co_return;
    if (!drafts->isEmpty()) {
        Logger::writeLog(QStringLiteral("SALES      |  loaded drafts successfully. Assigning to view"));
        if (const std::shared_ptr<SmallSalesModel> tab = compactTab())
            setBackendDataToView(tab, drafts->first().toObject(), kSmallDraft, page.data());
    }
    session->smallSalesDraftsLoaded = true;
}

// The ID is taken by value because a reference could dangle once the coroutine suspends.
QCoro::Task<void> SmallSalesControllers::deleteDraft(QString draftID, QWidget *context)
{
    Logger::writeLog(kSalesTag + QStringLiteral(" deleting small sales draft for draftID: ") + draftID);
    QJsonObject body;
    body.insert(QStringLiteral("draftID"), draftID);
    co_await SalesServices::deleteSmallSalesAutoDraftService(body, context);
}

QCoro::Task<void> SmallSalesControllers::editSmallPastSales(std::shared_ptr<SalesGridData> row, QWidget *context)
{
    Logger::writeLog(QStringLiteral("SALES      |  editing past small sales."));
    const QPointer<QWidget> page(context);
    // The corrected payment covers both parts of the sale in one entry: a main total of 120 and an
    // auxiliary total of 30 are sent as 150.
    const std::optional<QJsonArray> payments = getPaymentArray(row->paymentMode, row->totalAmount + row->totalAmountAux);
    const QJsonObject body{{QStringLiteral("invoiceID"), row->rowDraftID},
                           {QStringLiteral("paymentArray"), payments ? QJsonValue(*payments) : QJsonValue(QJsonValue::Null)}};
    const std::optional<QJsonObject> reply = co_await SalesServices::updateSalesOrderService(page.data(), body);
    // Without a reply the row keeps its state and no success message appears; it becomes a past
    // row only once the update was answered.
    if (!reply)
        co_return;
    row->isPastRow = true;
    showSuccessFlashBar(page.data(), QStringLiteral("Sale Updated successfully"));
}

// A number outside 1 to the row count changes nothing. Deleting the last remaining row leaves the
// list empty, since no new row is added here, and the focus call then returns -1.
void SmallSalesControllers::deleteRow(SmallSalesModel &tab, int n)
{
    if (n < 1 || n > tab.itemsList.size())
        return;
    // The local pointer still owns the row after it leaves the list, so dispose() runs on a live
    // object.
    const std::shared_ptr<SalesGridData> row = tab.itemsList.takeAt(n - 1);
    row->dispose();
    tab.showCashMngmt = true;
    tab.showAlternateOnly = false;
    focusOnFirstEmptyRow(tab);
}

// Only the item name decides here, so a row with a quantity but no item still counts as empty,
// unlike on the bill screen, where four cells must be blank.
int SmallSalesControllers::focusOnFirstEmptyRow(SmallSalesModel &tab)
{
    Logger::writeLog(QStringLiteral("SALES      |  Small sales: Focus on first empty row function triggered"));
    if (tab.itemsList.isEmpty()) {
        Logger::writeLog(QStringLiteral("SALES      |  Small sales: No items in list, cannot focus"));
        return -1;
    }
    // Remains 0 when each row has an item, which sends the focus to the first row.
    int index = 0;
    for (int i = 0; i < tab.itemsList.size(); ++i)
        if (tab.itemsList.at(i)->itemName.trimmed().isEmpty()) {
            index = i;
            break;
        }
    const SalesGridData &row = *tab.itemsList.at(index);
    if (row.itemSearchTextFocus.canRequestFocus()) {
        row.itemSearchTextFocus.requestFocus();
        Logger::writeLog(kSalesTag + QStringLiteral(" Small sales: Focus moved to first empty row (index: ")
                         + QString::number(index) + QStringLiteral(")"));
    } else {
        Logger::writeLog(kSalesTag + QStringLiteral(" Small sales: Cannot request focus on row ") + QString::number(index));
    }
    Logger::writeLog(QStringLiteral("SALES      |  Small sales: Focus on first empty row completed successfully"));
    // Returned even if the row could not take the focus, so the value tells which row was chosen,
    // not that the focus moved.
    return index;
}
