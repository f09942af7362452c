// Loading stored compact sales and the compact-sales auto-drafts.
#include "sales/controllers/small_sales_controllers.h"

#include "core/calculations/number_text.h"
#include "core/logging/logger.h"
#include "core/utils/fire_and_forget.h"
#include "core/utils/value_parsing.h"
#include "core/views/flash_bar.h"
#include "sales/controllers/batching_split_controller.h"
#include "sales/controllers/common_sales_controller.h"
#include "sales/controllers/sales_load_steps.h"
#include "sales/model/sales_grid_data.h"
#include "sales/model/sales_model.h"
#include "sales/model/small_sales_model.h"
#include "sales/utils/sales_data_normalize_util.h"
#include "sales/utils/sales_utils.h"

namespace {

const QString kSalesTag = QStringLiteral("SALES      | ");
const QString kPastSmallSales = QStringLiteral("smallPastSales");
const QString kSmallDraft = QStringLiteral("smallSalesDraft");

// A rebuilt cell takes its text through NumberText, so a value stored as a JSON number and one
// stored as a string are read by the same path.
QString text(const QJsonObject &from, const char *key)
{
    return NumberText::textOf(from.value(QLatin1String(key)));
}

// A missing or null value becomes "0". A stored empty string is neither, so it still goes through
// textOf.
QString textOrZero(const QJsonObject &from, const char *key)
{
    const QJsonValue v = from.value(QLatin1String(key));
    return v.isUndefined() || v.isNull() ? QStringLiteral("0") : NumberText::textOf(v);
}

// A stored batch's stock record: the row's loaded batch of that number, or an
// empty record when the row has none.
SalesInventoryItemData stockOfBatch(const SalesGridData &row, const QString &batchNo)
{
    // The first match wins when two loaded batches share a number. The caller gets a copy, so
    // later changes to the row's list do not reach the batch row that keeps it.
    for (const SalesInventoryItemData &batch : row.sellableBatches)
        if (batch.batchNo == batchNo)
            return batch;
    return SalesInventoryItemData();
}

// Counts by flag, because the size of the list also takes in the blank row that the rebuild
// appends.
qint64 submittedRows(const SmallSalesModel &tab)
{
    qint64 n = 0;
    for (const std::shared_ptr<SalesGridData> &row : tab.itemsList)
        n += row->isRowSubmitted ? 1 : 0;
    return n;
}

} // namespace

bool SmallSalesControllers::openSmallSalesFromSalesHistory(const QJsonObject &record, QWidget *context)
{
    Logger::writeLog(kSalesTag + QStringLiteral(" opening past small sales"));
    const QList<SalesTab> &tabs = SalesModel::session().salesViewModel();
    // The compact tab is looked for in first place only. The emptiness test has to come before
    // first(), which must not be called on an empty list.
    if (!SalesModel::session().smallSalesEnabled || tabs.isEmpty() || !tabs.first().isSmallSales()) {
        Logger::writeLog(kSalesTag + QStringLiteral(" small sales not available for this pos."));
        showWarningFlashBar(context, QStringLiteral("Small sales not allowed for this device. Please contact store admin."));
        return false;
    }
    // A refused record ends here, before the view is switched, so the tab on screen stays where it
    // is.
    if (!setBackendDataToView(tabs.first().small, record, kPastSmallSales, context))
        return false;
    SalesLoadSteps::showTab(0, context);
    return true;
}

bool SmallSalesControllers::setBackendDataToView(std::shared_ptr<SmallSalesModel> tab, const QJsonObject &record,
                                                 const QString &source, QWidget *context)
{
    Logger::writeLog(kSalesTag + QStringLiteral(" setting backend data to view for small sales called from source: ")
                     + source);
    // Checked before anything in the tab is touched, so an unreadable record leaves the present
    // rows and the loading flag as they were.
    if (const std::optional<QString> unreadable = SalesDataNormalizeUtil::unreadableReason(record)) {
        Logger::writeLog(kSalesTag + QStringLiteral(" stored compact sale not loaded: ") + *unreadable);
        return false;
    }
    QJsonArray rows;
    bool hasRows = true;
    if (source == kPastSmallSales)
        rows = SalesDataNormalizeUtil::normalizePastSmallSales(record).value(QLatin1String("salesItemizedData")).toArray();
    else if (source == kSmallDraft)
        rows = SalesDataNormalizeUtil::normalizeDraftDataSmallSales(record).value(QLatin1String("salesItemizedData")).toArray();
    else
        hasRows = false;
    // A source other than the two known ones starts no rebuild and the tab keeps its rows, but the
    // flag and the listeners below are still served.
    if (hasRows)
        fireAndForget(setBackendGridData(tab, rows, source, context), QStringLiteral("compact sales load"));
    // The flag falls without waiting for a draft's stock look-ups. Its remaining rows arrive
    // later, and the rebuild notifies the listeners again when it ends.
    tab->isLoading = false;
    // An auto-draft's rows are open rows: the rebuild counts the submitted
    // ones when it ends.
    if (source != kSmallDraft)
        tab->submittedRowCount = tab->itemsList.size();
    tab->notifyListeners();
    return true;
}

// Replaces the rows of the tab with the stored ones, one after another. The arguments are taken by
// value because the coroutine can outlive the caller's own. Between waits it holds the tab and the
// current row weakly, so closing either one ends the load.
QCoro::Task<void> SmallSalesControllers::setBackendGridData(std::shared_ptr<SmallSalesModel> tab, QJsonArray rows,
                                                            QString source, QWidget *context)
{
    const std::weak_ptr<SmallSalesModel> weakTab = tab;
    const bool pastSale = source == kPastSmallSales;
    const bool draft = source == kSmallDraft;
    for (const std::shared_ptr<SalesGridData> &row : tab->itemsList)
        row->dispose();
    tab->itemsList.clear();
    // The parameter lives as long as the coroutine. Kept, it would hold a closed tab alive and the
    // expiry checks below would never fire.
    tab.reset();

    for (const QJsonValue &value : rows) {
        const QJsonObject entry = value.toObject();
        std::shared_ptr<SalesGridData> row = std::make_shared<SalesGridData>();
        {
            // The inner block drops this strong reference again before the wait further down.
            const std::shared_ptr<SmallSalesModel> live = weakTab.lock();
            if (!live)
                co_return;
            // The row joins the list before it is filled, so the list owns it while the local
            // pointer is released for the stock look-up.
            live->itemsList.append(row);
        }
        SalesLoadSteps::fillItemOfRow(*row, entry);

        if (draft) {
            const std::weak_ptr<SalesGridData> weakRow = row;
            row.reset();
            // The stock has to be there before the batch loop, which looks for each stored batch
            // among the row's sellable ones.
            co_await SalesLoadSteps::loadCurrentStock(weakRow, context, QString());
            row = weakRow.lock();
            if (!row || weakTab.expired()) {
                Logger::writeLog(kSalesTag + QStringLiteral(" compact draft load stopped: its tab or row was closed"));
                co_return;
            }
            if (row->isNegativeInventoryEnabled)
                BatchingSplitController::addDummyBatchToInventory(*row);
        }

        // Runs after the stock look-up, so where both set the same cell the stored value stands.
        SalesLoadSteps::fillCellsOfRow(*row, entry);
        row->sellRate = textOrZero(entry, "sellRate");
        row->paymentMode = text(entry, "paymentMode");
        row->isRowSubmitted = parseBool(entry.value(QLatin1String("isRowSubmitted")));
        row->rowDraftID = text(entry, "draftID");
        // The stored draft ID tells an auxiliary row, and it is asked only for a past sale. A
        // draft's rows take the other branch in the batch loop.
        const bool auxRow = pastSale && SalesUtils::isSalesOrderAux(row->rowDraftID);
        if (pastSale) {
            row->isPastRow = true;
            row->isAuxSale = auxRow;
        }

        for (const QJsonValue &batchValue : entry.value(QLatin1String("multipleBatches")).toArray()) {
            const QJsonObject batchEntry = batchValue.toObject();
            auto batch = std::make_shared<SalesMultipleBatchGridData>();
            SalesLoadSteps::fillBatchRow(*batch, batchEntry);
            // An auxiliary batch takes its inventory ID from the stored entry and not from loaded
            // stock. Other batches are matched by number.
            if (auxRow) {
                batch->batchInventory.inventoryID = text(batchEntry, "inventoryID");
                batch->batchInventory.isAuxSale = true;
            } else {
                batch->batchInventory = stockOfBatch(*row, batch->batchNo);
            }
            row->multipleBatches.append(batch);
        }
        SalesLoadSteps::showBatchCells(*row);
    }

    const std::shared_ptr<SmallSalesModel> live = weakTab.lock();
    if (!live)
        co_return;
    // A blank row closes the list even when nothing was stored: three stored rows give four, none
    // gives one.
    live->itemsList.append(std::make_shared<SalesGridData>());
    // Recalculated once, with the last row in place, and before the listeners are told, so they do
    // not read totals of half a sale.
    SalesLoadSteps::recalculate(*live, true);
    if (draft)
        live->submittedRowCount = submittedRows(*live);
    live->notifyListeners();
}
