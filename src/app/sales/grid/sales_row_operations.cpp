/*
 * Applies one cell edit to a bill row and answers with flags and texts for the grid to act on. An
 * edit writes the typed text to the row, marks the sale as edited where the main grid calls for
 * it, carries the values into the row's batch rows and asks for a recomputation or a redraw. A
 * discount edit may stop halfway with a question; the finish functions complete it, and
 * editDiscountAcrossLossAlert() runs both halves around the awaited answer. In between, row and
 * tab are held weakly and checked again before the second half writes.
 */
#include "sales/grid/sales_row_operations.h"

#include "core/logging/logger.h"
#include "core/session/store_settings.h"
#include "sales/controllers/batching_split_controller.h"
#include "sales/controllers/common_sales_controller.h"
#include "sales/model/sales_grid_data.h"
#include "sales/model/sales_model.h"
#include "sales/model/sales_tab_model.h"
#include "sales/model/small_sales_model.h"

namespace {

const QString kSalesTag = QStringLiteral("SALES      | ");
const QString kStar = QStringLiteral("*");

// Edits of a past sale's items are sent with its update; the main grid marks them.
void markEdited(SalesTabBase &tab, bool onlyInPastSale)
{
    // The cast gives null for a tab of another model, which is then left unmarked. Expiry, MRP and
    // row discount pass true and mark a past sale only; sell rate, GST and batch-row discount pass
    // false and mark a new sale too.
    auto *sales = dynamic_cast<SalesTabModel *>(&tab);
    if (sales && (!onlyInPastSale || sales->isPastSales))
        sales->markMedicineAsEdited();
}

// The cost for the row's loss test comes from the first batch row alone; further batch rows are
// not looked at.
double firstBatchCost(const SalesGridData &row)
{
    return row.multipleBatches.isEmpty() ? 0.0 : row.multipleBatches.first()->batchInventory.effectivePurchaseRate;
}

SalesRowEditResult lossAlert(SalesGridKind grid)
{
    SalesRowEditResult result;
    result.question = SalesRowEditResult::Question::LossAlert;
    result.title = SalesRowOperations::lossAlertTitle();
    result.message = SalesRowOperations::lossAlertMessage(grid);
    return result;
}

SalesRowEditResult recalculated()
{
    SalesRowEditResult result;
    result.recalculate = true;
    result.refresh = true;
    return result;
}

} // namespace

// m_holdsBatchRow keeps whether a batch row was given. A weak pointer that was never set and one
// that has expired both lock to null, so without the flag lock() could not tell an item-row edit
// from a lost batch row.
HeldSalesRow::HeldSalesRow(const std::shared_ptr<SalesGridData> &row, const SalesTab &tab,
                           const std::shared_ptr<SalesMultipleBatchGridData> &batchRow)
    : m_row(row), m_batchRow(batchRow), m_holdsBatchRow(batchRow != nullptr), m_sales(tab.sales), m_small(tab.small)
{
}

// Checks from the outside in: objects alive, tab listed in the current session, row in the tab,
// batch row in the row. Being alive is not enough, since another owner may still hold a deleted
// row or a closed tab.
std::optional<HeldSalesRow::Now> HeldSalesRow::lock() const
{
    Now now;
    now.row = m_row.lock();
    now.tab = SalesTab{m_sales.lock(), m_small.lock()};
    if (!now.row || (!now.tab.sales && !now.tab.small))
        return std::nullopt;
    const QPointer<SalesModel> session = SalesModel::current();
    if (!session || session->tabs().indexOf(now.tab.identity()) < 0)
        return std::nullopt; // the tab was closed (or its session ended)
    if (!now.base().itemsList.contains(now.row))
        return std::nullopt; // the row was deleted
    if (m_holdsBatchRow) {
        now.batchRow = m_batchRow.lock();
        if (!now.batchRow || !now.row->multipleBatches.contains(now.batchRow))
            return std::nullopt; // the batch rows were made anew
    }
    return now;
}

namespace SalesRowOperations {

QString lossAlertTitle()
{
    return QStringLiteral("Loss Alert!");
}

QString lossAlertMessage(SalesGridKind grid)
{
    if (grid == SalesGridKind::Main)
        return QStringLiteral("Entered discount is more than margin. It will incur losses. Do you still want to proceed?");
    return QStringLiteral("Enter discount is more than margin. It will incur losses. Do you still want to proceed?");
}

QString beyondStockOffWarning()
{
    return QStringLiteral(
        "You have entered quantity more than avialable. Please enable negative inventory from setup if you want.");
}

// Only the first batch row is written; any further ones stay as they are. An empty list gets a new
// entry first, so first() below has something to return.
void ensureManualSaleBatch(SalesGridKind grid, SalesGridData &row)
{
    const bool made = row.multipleBatches.isEmpty();
    if (made)
        row.multipleBatches.append(std::make_shared<SalesMultipleBatchGridData>());
    SalesMultipleBatchGridData &target = *row.multipleBatches.first();
    target.batchNo = row.batchNo;
    target.expiry = row.expiry;
    target.mrp = row.mrp;
    target.discount = row.discount;
    target.sellRate = row.sellRate;
    target.gst = row.gst;
    target.quantityBulk = row.quantityBulk;
    target.quantityLoose = row.quantityLoose;
    const double mrp = CommonSalesController::convertToDouble(row.mrp);
    if (grid == SalesGridKind::Main) {
        target.originalExpiryDate = row.originalExpiryDate;
        target.isDiscountBased = row.isDiscountBased;
        // An existing batch row keeps its stock record, and with it the purchase rate that
        // firstBatchCost() reads.
        if (made) {
            target.batchInventory = SalesInventoryItemData();
            target.batchInventory.batchNo = row.batchNo;
            target.batchInventory.mrp = mrp;
            target.batchInventory.isAuxSale = false;
        }
        return;
    }
    target.batchInventory.batchNo = row.batchNo;
    target.batchInventory.expiry = row.expiry;
    // A hand-typed batch costs its MRP.
    target.batchInventory.mrp = mrp;
    // With a typed MRP of 100 the cost becomes 100 too, so the next editDiscount() hands 100 to
    // the loss test both as price and as cost.
    target.batchInventory.effectivePurchaseRate = mrp;
}

void syncBatchRows(SalesGridKind grid, SalesGridData &row)
{
    if (row.isManualBatching)
        ensureManualSaleBatch(grid, row);
    else
        CommonSalesController::assignItemsToMultiBatchRow(row);
}

SalesRowEditResult chooseItem(SalesGridKind grid, SalesGridData &row, SalesTabBase &tab,
                              const SalesItemSearchModel &item, int n)
{
    SalesRowEditResult result;
    result.refresh = true;
    tab.itemsSearchList.clear();
    // The compact grid takes the name alone here: no SKU is set and no duplicate is looked for.
    if (grid == SalesGridKind::Compact) {
        row.itemName = item.medicineName;
        return result;
    }
    // An item without a SKU leaves the row's present one in place; the search list is already
    // emptied and the redraw still follows.
    if (item.skuID.isEmpty())
        return result;
    row.skuID = item.skuID;
    // Row n took the SKU just above, so it is removed from the list or it would warn about itself.
    // If rows 2 and 5 come back and n is 5, the warning names row 2.
    QList<int> rows = CommonSalesController::evaluateDuplicateSkus(tab.itemsList, item.skuID);
    rows.removeAll(n);
    if (!rows.isEmpty()) {
        QStringList numbers;
        for (int number : rows)
            numbers.append(QString::number(number));
        result.warning = QStringLiteral("This item is already added in row ") + numbers.join(QStringLiteral(", "))
                         + QStringLiteral(".");
    }
    return result;
}

SalesRowEditResult editPack(SalesGridData &row, const QString &text)
{
    // packController keeps the text as typed, because that is what the cell is compared with on a
    // redraw; the trimmed form there would take away a space while the clerk is still typing.
    row.packController = text;
    row.pack = text.trimmed();
    row.selectedItem.pack = row.pack;
    return recalculated();
}

SalesRowEditResult editExpiry(SalesGridKind grid, SalesGridData &row, SalesTabBase &tab, const QString &text)
{
    SalesRowEditResult result;
    result.refresh = true;
    row.expiry = text;
    if (grid == SalesGridKind::Main) {
        markEdited(tab, true);
        // An emptied expiry is not passed on to the stock record here.
        if (!text.isEmpty() && !row.multipleBatches.isEmpty())
            row.multipleBatches.first()->batchInventory.expiry = text;
        result.checkExpiry = true;
    }
    syncBatchRows(grid, row);
    return result;
}

SalesRowEditResult editMrp(SalesGridKind grid, SalesGridData &row, SalesTabBase &tab, const QString &text)
{
    row.mrp = text;
    if (grid == SalesGridKind::Main)
        markEdited(tab, true);
    syncBatchRows(grid, row);
    return recalculated();
}

SalesRowEditResult editDiscount(SalesGridKind grid, SalesGridData &row, SalesTabBase &tab, const QString &text)
{
    row.discount = text;
    if (grid == SalesGridKind::Main) {
        row.isManualDiscount = true;
        markEdited(tab, true);
        // A hand-typed batch is mirrored, not tested for a loss.
        if (row.isManualBatching) {
            ensureManualSaleBatch(grid, row);
            return finishDiscount(grid, row, tab, true);
        }
        // The row already holds the new discount when the question goes out; a refusal takes it
        // back in finishDiscount(). A main-grid row without batch rows is tested against a cost of
        // 0.0, whereas the compact grid skips the test for such a row.
        if (text != kStar && CommonSalesController::giveLossAlert(row.discount, row.mrp, firstBatchCost(row)))
            return lossAlert(grid);
        return finishDiscount(grid, row, tab, true);
    }
    // A star is no percentage, so it is not tested. In this grid it also leaves isManualDiscount
    // as it was, while the main grid sets the flag for a star too.
    if (text != kStar) {
        row.isManualDiscount = true;
        // A row without batch rows has no cost to test against.
        if (!row.multipleBatches.isEmpty()
            && CommonSalesController::giveLossAlert(row.discount, row.mrp, firstBatchCost(row)))
            return lossAlert(grid);
    }
    return finishDiscount(grid, row, tab, true);
}

// Runs after the clerk's answer, or directly when nothing had to be asked. A refused discount is
// emptied, not set back to its earlier value, and the row counts as discount based either way.
SalesRowEditResult finishDiscount(SalesGridKind grid, SalesGridData &row, SalesTabBase &tab, bool keep)
{
    if (!keep)
        row.discount.clear();
    row.isDiscountBased = true;
    if (grid == SalesGridKind::Main) {
        // A manual row was mirrored by editDiscount() before it came here, so the copy is needed
        // for a systematic row only.
        if (!row.isManualBatching)
            CommonSalesController::assignItemsToMultiBatchRow(row);
        markEdited(tab, true);
    } else {
        syncBatchRows(grid, row);
    }
    return recalculated();
}

SalesRowEditResult editSellRate(SalesGridKind grid, SalesGridData &row, SalesTabBase &tab, const QString &text)
{
    row.sellRate = text;
    if (grid == SalesGridKind::Main) {
        markEdited(tab, false);
        // A systematic row's batch rows follow through the recomputation.
        if (row.isManualBatching)
            ensureManualSaleBatch(grid, row);
    } else {
        syncBatchRows(grid, row);
    }
    // finishDiscount() sets this flag and a typed rate clears it, so it tells which of the two was
    // edited last.
    row.isDiscountBased = false;
    return recalculated();
}

SalesRowEditResult editGst(SalesGridKind grid, SalesGridData &row, SalesTabBase &tab, const QString &text)
{
    row.gst = text;
    if (grid == SalesGridKind::Main)
        markEdited(tab, false);
    CommonSalesController::onChangingGST(row);
    return recalculated();
}

SalesRowEditResult editBatchRowDiscount(SalesGridKind grid, SalesGridData &row, SalesMultipleBatchGridData &batchRow,
                                        SalesTabBase &tab, const QString &text)
{
    batchRow.discount = text;
    if (grid == SalesGridKind::Main)
        markEdited(tab, false);
    // The flag stands on the item row although the discount was typed in one of its batch rows.
    row.isManualDiscount = true;
    // The batch row's own batch is what it sells from.
    if (CommonSalesController::giveLossAlert(batchRow.discount, batchRow.mrp,
                                             batchRow.batchInventory.effectivePurchaseRate)) {
        // Both grids ask a batch row with the compact grid's words.
        return lossAlert(SalesGridKind::Compact);
    }
    return finishBatchRowDiscount(batchRow, true);
}

SalesRowEditResult finishBatchRowDiscount(SalesMultipleBatchGridData &batchRow, bool keep)
{
    if (!keep)
        batchRow.discount.clear();
    // Only the batch row changes its pricing base; isDiscountBased of the item row stays as it is.
    batchRow.isDiscountBased = true;
    return recalculated();
}

QCoro::Task<std::optional<SettledDiscount>> editDiscountAcrossLossAlert(DiscountEdit edit, AskLossAlert ask)
{
    // The pointers are moved out of edit, so now is the one place in this coroutine that holds
    // them strongly.
    HeldSalesRow::Now now{std::move(edit.row), std::move(edit.batchRow), std::move(edit.tab)};
    if (!now.row || !now.tab.base())
        co_return std::nullopt;
    // Noted now, because now is emptied before the answer arrives and the second half must still
    // know which kind of edit it finishes.
    const bool batchRowEdit = now.batchRow != nullptr;
    SalesRowEditResult result =
        batchRowEdit ? editBatchRowDiscount(edit.grid, *now.row, *now.batchRow, now.base(), edit.text)
                     : editDiscount(edit.grid, *now.row, now.base(), edit.text);
    if (!result.asks())
        co_return SettledDiscount{std::move(result), std::move(now)};
    const HeldSalesRow held(now.row, now.tab, now.batchRow);
    // Lets go of the strong references before the coroutine suspends; otherwise it would itself
    // keep a deleted row or a closed tab alive for as long as the question stands.
    now = {};
    // Without a callback to ask, the discount is kept.
    bool keep = true;
    if (ask)
        keep = co_await ask(result.title, result.message);
    std::optional<HeldSalesRow::Now> after = held.lock();
    // The answer is dropped here, but what the first half wrote before the question stays written.
    if (!after)
        co_return std::nullopt;
    result = batchRowEdit ? finishBatchRowDiscount(*after->batchRow, keep)
                          : finishDiscount(edit.grid, *after->row, after->base(), keep);
    co_return SettledDiscount{std::move(result), std::move(*after)};
}

SalesRowEditResult afterAllocation(const SalesGridData &row, qint64 shortfall)
{
    SalesRowEditResult result;
    if (shortfall <= 0)
        return result;
    Logger::writeLog(kSalesTag + QStringLiteral(" executing -ve inventory logic as ") + QString::number(shortfall)
                     + QStringLiteral(" not available"));
    // With the setting off the clerk gets the warning at each shortfall; the per-row permission
    // below is not even looked at.
    if (!StoreSettings::allowNegativeInventory) {
        result.warning = beyondStockOffWarning();
        Logger::writeLog(kSalesTag + result.warning);
        return result;
    }
    // Allowed once per row: the placeholder batch then takes the rest.
    if (row.isNegativeInventoryEnabled)
        return result;
    result.question = SalesRowEditResult::Question::NegativeInventory;
    return result;
}

void allowBeyondStock(SalesGridData &row)
{
    // The flag keeps afterAllocation() from asking again when the next allocation still falls
    // short.
    row.isNegativeInventoryEnabled = true;
    BatchingSplitController::addDummyBatchToInventory(row);
}

} // namespace SalesRowOperations
