/*
 * Turns text typed or scanned into a bill row into search results or, for a barcode, into a filled
 * row with stock allocated. A reply is used only if its request id is still current; ordinary
 * results go to the tab's search list, while a barcode hit runs item pick, inventory, allocation
 * and totals in that order. Rows and tabs are held weakly across requests and looked up again
 * afterwards, since either may be removed meanwhile. Quantity and batch edits go through
 * SmartBatchingSystem, after which the parent row's display is refreshed.
 */
#include "core/logging/logger.h"
#include "core/session/store_settings.h"
#include "core/state/search_request_counter.h"
#include "core/views/flash_bar.h"
#include "sales/controllers/common_sales_controller.h"
#include "sales/model/sales_grid_data.h"
#include "sales/model/sales_model.h"
#include "sales/model/sales_tab_base.h"
#include "sales/model/sales_tab_model.h"
#include "sales/model/smart_batching_system.h"
#include "sales/services/sales_services.h"

#include "core/calculations/number_text.h"

#include <QJsonObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <exception>
#include <stdexcept>

namespace {

const QString kSalesTag = QStringLiteral("SALES      | ");
constexpr int kNextScanFocusDelayMs = 100;

// Longer "/salt" texts search by salt; other texts beginning "/" never search.
bool isSaltSearchText(const QString &text)
{
    // The prefix has 5 characters and the whole text needs at least 9, so "/salt abc" searches and
    // "/salt ab" does not.
    return text.startsWith(QLatin1String("/salt")) && text.size() > 8;
}

bool isProductSearchText(const QString &text)
{
    // Needs at least three characters.
    return !text.startsWith(QLatin1Char('/')) && text.size() > 2;
}

void warn(const QPointer<QWidget> &context, const QString &text)
{
    Logger::writeLog(kSalesTag + text);
    showWarningFlashBar(context.data(), text);
}

} // namespace

QCoro::Task<void> CommonSalesController::onSearchItem(std::shared_ptr<SalesGridData> row, QString text,
                                                      qint64 requestID, std::shared_ptr<SalesTabBase> tab,
                                                      QWidget *context)
{
    const std::weak_ptr<SalesGridData> weakRow = row;
    const std::weak_ptr<SalesTabBase> weakTab = tab;
    const QPointer<QWidget> screen = context;
    // The reply may come after the row or tab went; nothing is kept alive for it.
    row.reset();
    tab.reset();
    QJsonObject reply;
    if (isSaltSearchText(text))
        reply = co_await SalesServices::searchSaltForSalesService(text, requestID, screen.data());
    else if (isProductSearchText(text))
        reply = co_await SalesServices::searchProductForSalesService(text, requestID, screen.data());

    const QJsonArray result = reply.value(QLatin1String("result")).toArray();
    const QJsonValue replyID = reply.value(QLatin1String("requestID"));
    // When the text fitted neither search the reply is empty, and its id becomes 0. That value
    // passes through the same check as a real reply.
    const qint64 answered = replyID.isUndefined() ? 0 : NumberText::toWhole(replyID).value_or(0);
    if (!SearchRequestCounter::isCurrent(answered))
        co_return;
    std::shared_ptr<SalesTabBase> liveTab = weakTab.lock();
    if (!liveTab)
        co_return;
    // Cleared only after the reply is known to be current, so a late answer cannot wipe the
    // results of a newer search.
    liveTab->itemsSearchList.clear();
    if (reply.value(QLatin1String("searchType")).toString() == QLatin1String("barcode_search") && !result.isEmpty()) {
        Logger::writeLog(kSalesTag + QStringLiteral(" Barcode search detected - triggering automatic processing"));
        std::shared_ptr<SalesGridData> liveRow = weakRow.lock();
        // Being alive is not enough: something else may still hold a row that was already taken
        // off the bill, so it must also be in the tab's list.
        if (!liveRow || !liveTab->itemsList.contains(liveRow)) {
            Logger::writeLog(kSalesTag + QStringLiteral(" the scanned row is gone; barcode dropped"));
            co_return;
        }
        // Only the first record is used. The search list stays empty, because a scan fills the row
        // without asking the user to choose.
        co_await _automaticBarcodeProcessing(std::move(liveRow), result.first().toObject(), std::move(liveTab),
                                             screen.data());
        co_return;
    }
    setSearchResultsToList(*liveTab, result);
}

// Appends without clearing; onSearchItem empties the list beforehand. Records with "medicine_name"
// are read as products, other objects as salt summaries, and values that are not objects are
// skipped.
void CommonSalesController::setSearchResultsToList(SalesTabBase &tab, const QJsonArray &result)
{
    tab.itemsSearchList.reserve(result.size());
    for (const QJsonValue &value : result) {
        if (!value.isObject())
            continue;
        const QJsonObject record = value.toObject();
        if (record.contains(QLatin1String("medicine_name")))
            tab.itemsSearchList.append(SalesItemSearchModel::fromJson(record));
        else
            tab.itemsSearchList.append(SalesItemSearchModel::fromSaltSummary(record));
    }
}

// Does for a scan what picking an item and typing a quantity would do: fills the row with one bulk
// unit, allocates stock, recalculates, and adds an empty row for the next scan. Failures thrown on
// the way end in the catch block, which logs them and shows a general message.
QCoro::Task<void> CommonSalesController::_automaticBarcodeProcessing(std::shared_ptr<SalesGridData> row,
                                                                     QJsonObject record,
                                                                     std::shared_ptr<SalesTabBase> tab,
                                                                     QWidget *context)
{
    const QPointer<QWidget> screen = context;
    const std::weak_ptr<SalesGridData> weakRow = row;
    const std::weak_ptr<SalesTabBase> weakTab = tab;
    tab.reset();
    // The row and tab are looked up again after every request.
    auto live = [&]() -> std::pair<std::shared_ptr<SalesGridData>, std::shared_ptr<SalesTabBase>> {
        auto r = weakRow.lock();
        auto t = weakTab.lock();
        // Throwing lets each caller use the result without its own null checks; a row or tab
        // removed during a request leaves through the catch block.
        if (!r || !t || !t->itemsList.contains(r))
            throw std::runtime_error("the row was removed");
        return {r, t};
    };
    try {
        const SalesItemSearchModel item = SalesItemSearchModel::fromJson(record);
        Logger::writeLog(kSalesTag + QStringLiteral(" barcode item ") + item.medicineName + QStringLiteral(" skuID ")
                         + item.skuID);
        // The strong row reference is given away here, so from now on the row is reachable only
        // through weakRow.
        const std::optional<QJsonArray> inventory = co_await onActualProductSearch(std::move(row), item, context);
        if (!inventory) {
            warn(screen, QStringLiteral("No inventory found for this item"));
            co_return;
        }
        // Calls live() again because the inventory request has just suspended this coroutine.
        co_await getAlternateOnSelectItem(live().first, inventory, screen.data());
        // No request follows this point, so the strong references are held only until this
        // function finishes.
        auto [liveRow, liveTab] = live();
        // Must be set before batchingLogicController, which reads the quantities from these two
        // texts.
        liveRow->quantityBulk = QStringLiteral("1");
        liveRow->quantityLoose = QStringLiteral("0");
        const qint64 shortfall = batchingLogicController(*liveRow, screen.data());
        Logger::writeLog(kSalesTag + QStringLiteral(" barcode allocation shortfall ") + QString::number(shortfall));
        // Without negative inventory the scan stops here, before the totals are recalculated and
        // the next row is added. With it, the user is warned and the row is completed anyway.
        if (shortfall > 0) {
            if (!StoreSettings::allowNegativeInventory) {
                warn(screen, QStringLiteral("Insufficient inventory for this item"));
                co_return;
            }
            warn(screen, QStringLiteral("Insufficient inventory, proceeding with negative inventory"));
        }
        // The second argument is true for any tab that is not a SalesTabModel.
        completeCalculationController(*liveTab, dynamic_cast<SalesTabModel *>(liveTab.get()) == nullptr);
        liveTab->showCashMngmt = false;
        // Looked up before the empty row is appended; the side view is pointed at the scanned row,
        // not at the new one.
        const qsizetype position = liveTab->itemsList.indexOf(liveRow);
        SalesModel::session().sideViewRowIndex = position < 0 ? 0 : int(position);
        auto next = std::make_shared<SalesGridData>();
        liveTab->itemsList.append(next);
        Logger::writeLog(kSalesTag + QStringLiteral(" barcode row filled, new row ") + QString::number(liveTab->itemsList.size()));
        // The timer holds the row weakly, so a row deleted within the delay is neither kept alive
        // nor focused.
        const std::weak_ptr<SalesGridData> weakNext = next;
        // The grid binds the new row's editor on its next redraw.
        QTimer::singleShot(kNextScanFocusDelayMs, [weakNext]() {
            if (auto nextRow = weakNext.lock())
                nextRow->itemSearchTextFocus.requestFocus();
        });
    } catch (const std::exception &error) {
        Logger::writeLog(kSalesTag + QStringLiteral("Error in automatic barcode processing: ")
                         + QString::fromUtf8(error.what()));
        showWarningFlashBar(screen.data(), QStringLiteral("Error processing barcode. Please try again."));
    }
}

// Allocates the row's typed quantity to batches and returns what stock could not cover. The result
// is also 0 for return rows, rows without an item and rows in no tab, so 0 alone does not show
// that an allocation took place.
qint64 CommonSalesController::batchingLogicController(SalesGridData &row, QWidget *context)
{
    Q_UNUSED(context);
    if (row.isReturnRow) {
        Logger::writeLog(kSalesTag + QStringLiteral(" skipping batching logic for return row skuID: ") + row.skuID);
        return 0;
    }
    if (row.selectedItem.skuID.isEmpty())
        return 0;
    // The row's own tab: the tab on screen may be another by now.
    std::shared_ptr<SalesTabBase> tab = tabOfRow(&row);
    if (!tab) {
        Logger::writeLog(kSalesTag + QStringLiteral(" no tab holds the row to allocate skuID ") + row.skuID);
        return 0;
    }
    // Text that is not a whole number is allocated as 0.
    const qint64 bulk = NumberText::toWhole(row.quantityBulk).value_or(0);
    const qint64 loose = NumberText::toWhole(row.quantityLoose).value_or(0);
    const qint64 shortfall = SmartBatchingSystem::instance().handleQuantityChange(*tab, row, bulk, loose);
    updateParentRowDisplay(row);
    return shortfall;
}

void CommonSalesController::handleMultiBatchQuantityChange(SalesGridData &row,
                                                           std::shared_ptr<SalesMultipleBatchGridData> batchRow,
                                                           qint64 bulk, qint64 loose)
{
    std::shared_ptr<SalesTabBase> tab = tabOfRow(&row);
    if (!tab || !batchRow)
        return;
    // The parent row is refreshed only when the batching system reports that it applied the
    // change.
    if (SmartBatchingSystem::instance().handleMultiBatchQuantityChange(*tab, row, std::move(batchRow), bulk, loose))
        updateParentRowDisplay(row);
}

// Switches an expanded batch row to another batch, identified by its inventoryID, and returns
// whether the switch was made.
bool CommonSalesController::onSelectExpandedBatch(SalesGridData &row,
                                                  std::shared_ptr<SalesMultipleBatchGridData> batchRow,
                                                  const SalesInventoryItemData &batch)
{
    std::shared_ptr<SalesTabBase> tab = tabOfRow(&row);
    if (!tab || !batchRow)
        return false;
    // Has to come before the call below, which moves batchRow away and leaves the pointer empty.
    // The old number is recorded even when the change is then refused.
    batchRow->previousBatchNo = batchRow->batchNo;
    const bool changed =
        SmartBatchingSystem::instance().handleMultiBatchChange(*tab, row, std::move(batchRow), batch.inventoryID);
    if (changed)
        updateParentRowDisplay(row);
    return changed;
}

// Copies the parent's batch details to the first batch row while the row is not split. Once
// hasMultipleBatches is set the batch rows carry their own values, and copying would overwrite
// them.
void CommonSalesController::assignItemsToMultiBatchRow(SalesGridData &row)
{
    if (row.hasMultipleBatches || row.multipleBatches.isEmpty())
        return;
    SalesMultipleBatchGridData &batchRow = *row.multipleBatches.first();
    batchRow.batchNo = row.batchNo;
    batchRow.expiry = row.expiry;
    batchRow.originalExpiryDate = row.originalExpiryDate;
    batchRow.mrp = row.mrp;
    // Comes from the selected item, unlike onChangingGST, which copies the GST held on the row.
    batchRow.gst = row.selectedItem.gst;
    batchRow.discount = row.discount;
    batchRow.sellRate = row.sellRate;
}
