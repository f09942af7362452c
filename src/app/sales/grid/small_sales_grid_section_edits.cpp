// What an edit in a compact row does: item search hand-off, pack, expiry and
// price cells, the quantity pause and allocation, manual and systematic
// batches, and the batch rows' edits.
#include "sales/grid/small_sales_grid_section.h"

#include "core/logging/logger.h"
#include "core/session/session_providers.h"
#include "core/session/store_settings.h"
#include "core/state/shared_states.h"
#include "core/utils/fire_and_forget.h"
#include "core/views/flash_bar.h"
#include "sales/controllers/batching_split_controller.h"
#include "sales/controllers/common_sales_controller.h"
#include "sales/grid/sales_row_operations.h"
#include "sales/grid/small_sales_grid_rows.h"
#include "sales/model/sales_grid_data.h"
#include "sales/model/sales_item_search_model.h"
#include "sales/model/small_sales_model.h"
#include "widgets/dialogs/warning_dialog.h"
#include "widgets/search/create_new_sku_dialog.h"

#include <QTimer>

namespace {

const QString kSalesTag = QStringLiteral("SALES      | ");
// A row whose batchNo equals this text exactly, case included, bypasses stock allocation in
// onChangingQuantity.
const QString kPlaceholderBatch = QStringLiteral("Dummy001");

// A Loss Alert: true unless the clerk cancels it.
QCoro::Task<bool> keepsLossDiscount(QWidget *context, QString title, QString message)
{
    co_return co_await WarningDialog::show(context, std::move(title), std::move(message));
}

// The compact grid's Loss Alert, asked over the grid.
SalesRowOperations::AskLossAlert lossAlertOver(QWidget *grid)
{
    // The lambda is a plain function that starts the coroutine, not a coroutine itself. The grid
    // pointer and both texts are copied into the coroutine's own frame, so the open dialog does
    // not depend on the closure staying alive.
    return [grid](QString title, QString message) { return keepsLossDiscount(grid, std::move(title), std::move(message)); };
}

} // namespace

// --- Item cells ---

void SmallSalesGridSection::onItemTextChanged(const std::shared_ptr<SalesGridData> &row, const QString &text)
{
    // Past and submitted rows keep their name: text arriving from their cells is neither stored
    // nor searched.
    if (row->isPastRow || row->isRowSubmitted)
        return;
    row->itemName = text;
    if (m_onSearchTextChanged)
        m_onSearchTextChanged(text, serialNumberOf(row.get()));
}

void SmallSalesGridSection::onItemChosen(const std::shared_ptr<SalesGridData> &row, const SalesItemSearchModel &item)
{
    // The number is looked up afresh because rows may have been added or removed since the search
    // began. A row no longer in the tab gives 0, and the choice is dropped.
    const int n = serialNumberOf(row.get());
    if (n == 0 || !m_tab)
        return;
    row->itemName = item.medicineName;
    // The tab's callback starts first and runs up to its first suspension before chooseItem fills
    // the row. Anything it does after that finds the row already filled.
    if (m_onSelectItem)
        fireAndForget(m_onSelectItem(item, n), QStringLiteral("compact item choice"));
    SalesRowOperations::chooseItem(SalesGridKind::Compact, *row, *m_tab, item, n);
    if (SharedStates::store())
        SharedStates::get<CollapseProvider>()->openSidebar();
    refreshRow(row.get());
}

SmallSalesGridSection::CreateSkuDialog SmallSalesGridSection::createSkuDialog = creatNewSkuDialog;

QCoro::Task<void> SmallSalesGridSection::onCreateNewSku(std::shared_ptr<SalesGridData> row)
{
    // The grid can be destroyed while the dialog is open, so members are reached through this
    // guard after the await. The row is kept alive by the coroutine's own shared pointer.
    const QPointer<SmallSalesGridSection> self(this);
    if (!createSkuDialog)
        co_return;
    const std::optional<QVariantMap> created = co_await createSkuDialog(this, row->itemName);
    if (!self || !created)
        co_return;
    // The new SKU takes the same path as a search hit. Keys absent from the map give empty
    // strings, and a row deleted while the dialog was open is turned away by onItemChosen, which
    // finds no serial number for it.
    SalesItemSearchModel item;
    item.skuID = created->value(QStringLiteral("skuID")).toString();
    item.medicineName = created->value(QStringLiteral("skuName")).toString();
    item.pack = created->value(QStringLiteral("pack")).toString();
    item.packagingType = created->value(QStringLiteral("packagingType")).toString();
    item.gst = created->value(QStringLiteral("gst")).toString();
    item.hsn = created->value(QStringLiteral("hsn")).toString();
    self->onItemChosen(row, item);
}

void SmallSalesGridSection::onPackEdited(const std::shared_ptr<SalesGridData> &row, const QString &text)
{
    if (!canEditPack(*row))
        return;
    apply(SalesRowOperations::editPack(*row, text), row.get());
}

// The common end of the item-row edits: the three parts of the result are independent, so an edit
// may warn without changing a figure. Recomputing comes before redrawing, otherwise the row's
// cells would show the figures from before the edit.
void SmallSalesGridSection::apply(const SalesRowEditResult &result, const SalesGridData *row)
{
    if (!result.warning.isEmpty())
        showWarningFlashBar(this, result.warning);
    if (result.recalculate)
        recalculate();
    if (result.refresh)
        refreshRow(row);
}

// The new text is read from the row itself, so the cell must have stored it in row->expiry before
// calling. The MRP, discount, sell rate and GST handlers expect the same of their fields.
void SmallSalesGridSection::onExpiryEdited(const std::shared_ptr<SalesGridData> &row)
{
    if (m_tab)
        apply(SalesRowOperations::editExpiry(SalesGridKind::Compact, *row, *m_tab, row->expiry), row.get());
}

void SmallSalesGridSection::onMrpEdited(const std::shared_ptr<SalesGridData> &row)
{
    if (m_tab)
        apply(SalesRowOperations::editMrp(SalesGridKind::Compact, *row, *m_tab, row->mrp), row.get());
}

QCoro::Task<void> SmallSalesGridSection::onDiscountEdited(std::shared_ptr<SalesGridData> row)
{
    const QPointer<SmallSalesGridSection> self(this);
    std::shared_ptr<SmallSalesModel> tab = m_tab;
    if (!tab)
        co_return;
    // The text is copied out before row is moved into the edit; after that move the local row is
    // null, which is why the end of the method uses settled->now.row.
    QString text = row->discount;
    SalesRowOperations::DiscountEdit edit{SalesGridKind::Compact, std::move(row), nullptr, SalesTab{nullptr, std::move(tab)},
                                          std::move(text)};
    const SalesRowOperations::AskLossAlert ask = lossAlertOver(this);
    const std::optional<SalesRowOperations::SettledDiscount> settled =
        co_await SalesRowOperations::editDiscountAcrossLossAlert(std::move(edit), ask);
    // No settled discount means there is nothing left to apply, and a destroyed grid has no cells
    // to redraw. Both are tested before anything is touched.
    if (!settled || !self)
        co_return;
    self->apply(settled->result, settled->now.row.get());
}

void SmallSalesGridSection::onSellRateEdited(const std::shared_ptr<SalesGridData> &row)
{
    if (m_tab)
        apply(SalesRowOperations::editSellRate(SalesGridKind::Compact, *row, *m_tab, row->sellRate), row.get());
}

void SmallSalesGridSection::onGstEdited(const std::shared_ptr<SalesGridData> &row)
{
    if (m_tab)
        apply(SalesRowOperations::editGst(SalesGridKind::Compact, *row, *m_tab, row->gst), row.get());
}

// --- Quantity entry ---

void SmallSalesGridSection::onQuantityEdited(const std::shared_ptr<SalesGridData> &row,
                                             const std::shared_ptr<SalesMultipleBatchGridData> &batchRow,
                                             bool packChange)
{
    bool pack = packChange;
    if (m_pendingQuantity) {
        // isBatchRow is compared as well as the pointers because an expired batch row locks to
        // null, just like an item-row edit. Without the flag, a pending change of a deleted batch
        // row would pass for one in its item row's own cells.
        const bool sameCell = m_pendingQuantity->row.lock() == row && m_pendingQuantity->isBatchRow == (batchRow != nullptr)
                              && m_pendingQuantity->batchRow.lock() == batchRow;
        if (sameCell)
            pack = pack || m_pendingQuantity->packChange;
        else
            // Another row's pause is cut short: its quantity is allocated now,
            // so its batch rows never disagree with its quantity cells.
            runPendingQuantityChange();
    }
    m_pendingQuantity = PendingQuantity{row, batchRow, batchRow != nullptr, pack};
    // Starting a running timer restarts it, so a burst of keystrokes leads to one allocation after
    // the last of them.
    m_quantityDebounceTimer->start();
}

bool SmallSalesGridSection::hasPendingQuantityChange() const
{
    return m_pendingQuantity.has_value();
}

void SmallSalesGridSection::runPendingQuantityChange()
{
    // The timer is stopped for callers that cut the pause short; otherwise it would fire later for
    // a change already handled.
    m_quantityDebounceTimer->stop();
    if (!m_pendingQuantity)
        return;
    // The pending change is copied and cleared before it is processed, so an edit arriving during
    // processing is stored as a new one instead of being wiped or handled twice.
    const PendingQuantity pending = *m_pendingQuantity;
    m_pendingQuantity.reset();
    std::shared_ptr<SalesGridData> row = pending.row.lock();
    std::shared_ptr<SalesMultipleBatchGridData> batchRow = pending.batchRow.lock();
    // A vanished batch row must end here, since processQuantityChange would take its null pointer
    // for an item-row edit. The serial number check catches rows removed from the tab but still
    // held by someone else.
    if (!row || (pending.isBatchRow && !batchRow) || serialNumberOf(row.get()) == 0)
        return;
    processQuantityChange(std::move(row), std::move(batchRow), pending.packChange);
}

void SmallSalesGridSection::processQuantityChange(std::shared_ptr<SalesGridData> row,
                                                  std::shared_ptr<SalesMultipleBatchGridData> batchRow, bool packChange)
{
    // A batch row's quantity is handed over as two whole numbers, bulk and loose, and the method
    // ends there. The allocation over stock below is for the item row's own quantity.
    if (batchRow) {
        CommonSalesController::handleMultiBatchQuantityChange(*row, batchRow,
                                                              CommonSalesController::convertToInt(batchRow->quantityBulk),
                                                              CommonSalesController::convertToInt(batchRow->quantityLoose));
        refreshRow(row.get());
        return;
    }
    // Runs until it finishes or waits for the negative-stock question.
    fireAndForget(onChangingQuantity(row), QStringLiteral("compact quantity change"));
    // This is reached as soon as the coroutine finishes or suspends, so the draft does not wait
    // for the answer to an open negative-stock question.
    if (packChange)
        autoDraft();
}

// Chooses between three ways to settle an item row's quantity: copy it to the placeholder batch,
// mirror it in the manual batch, or spread it over stock. The placeholder test comes first and so
// wins over the manual flag.
QCoro::Task<void> SmallSalesGridSection::onChangingQuantity(std::shared_ptr<SalesGridData> row)
{
    const QPointer<SmallSalesGridSection> self(this);
    if (row->batchNo == kPlaceholderBatch) {
        if (!row->multipleBatches.isEmpty()) {
            row->multipleBatches.first()->quantityBulk = row->quantityBulk;
            row->multipleBatches.first()->quantityLoose = row->quantityLoose;
        }
        recalculate();
        refreshRow(row.get());
        co_return;
    }
    if (row->isManualBatching) {
        Logger::writeLog(QStringLiteral("SALES      |  Skipping batching logic for manual sale entry"));
        ensureManualSaleBatch(*row);
        recalculate();
        refreshRow(row.get());
        co_return;
    }
    // The allocation is shown before its shortfall is judged, so the clerk sees the batch rows
    // behind the warning or question that may follow.
    const qint64 shortfall = CommonSalesController::batchingLogicController(*row, this);
    refreshRow(row.get());
    const SalesRowEditResult beyondStock = SalesRowOperations::afterAllocation(*row, shortfall);
    if (!beyondStock.warning.isEmpty()) {
        showWarningFlashBar(this, beyondStock.warning);
        co_return;
    }
    if (beyondStock.asks()) {
        // Held weakly across the dialog: a row deleted or a tab closed meanwhile is not written.
        const HeldSalesRow held(row, SalesTab{nullptr, m_tab});
        // The coroutine's own strong reference is dropped here; keeping it would hold a deleted
        // row alive and the weak hold could not notice the deletion.
        row.reset();
        // Awaited in its own statement: g++ 12 miscompiles co_await inside ?:.
        bool allowed = false;
        if (negativeInventoryDialog)
            allowed = co_await negativeInventoryDialog(this, m_height, m_width);
        // A refusal, or no dialog being set, leaves the row as the first allocation made it. The
        // grid is checked before anything of it is used again.
        if (!allowed || !self)
            co_return;
        const std::optional<HeldSalesRow::Now> now = held.lock();
        if (!now)
            co_return;
        row = now->row;
        // The permission is recorded on the row before the second allocation, which otherwise
        // would run under the same conditions as the first and meet the same shortfall.
        SalesRowOperations::allowBeyondStock(*row);
        CommonSalesController::batchingLogicController(*row, self.data());
        self->recalculate();
        self->refreshRow(row.get());
        row->quantityBulkFocus.requestFocus();
    }
    if (self)
        self->refreshRow(row.get());
}

void SmallSalesGridSection::ensureManualSaleBatch(SalesGridData &row)
{
    SalesRowOperations::ensureManualSaleBatch(SalesGridKind::Compact, row);
}

// --- Batch choice ---

void SmallSalesGridSection::onBatchTyped(const std::shared_ptr<SalesGridData> &row, const QString &text)
{
    if (row->isPastRow || row->isRowSubmitted || row->hasMultipleBatches)
        return;
    // Typed text is matched against the sellable batches without regard to case, so "ab12" finds
    // "AB12". A match leaves batchNo alone, because onBatchChosen does the actual selection.
    for (const SalesInventoryItemData &batch : row->sellableBatches.items())
        if (batch.batchNo.compare(text, Qt::CaseInsensitive) == 0) {
            // A stock batch keeps the row systematic; it is sold once chosen.
            row->isManualBatching = false;
            refreshRow(row.get());
            return;
        }
    if (text.isEmpty() || row->skuID.trimmed().isEmpty())
        return;
    // Allocated batch rows are discarded on the first manual keystroke alone. Typing "X" sets the
    // manual flag, so at "X1" this block is skipped and the row's manual batch survives.
    if (!row->isManualBatching && !row->multipleBatches.isEmpty()) {
        for (const std::shared_ptr<SalesMultipleBatchGridData> &batch : row->multipleBatches)
            batch->dispose();
        row->multipleBatches.clear();
        Logger::writeLog(QStringLiteral("SALES      |  Switching from systematic to manual batching"));
    }
    row->isManualBatching = true;
    row->batchNo = text;
    refreshRow(row.get());
    Logger::writeLog(kSalesTag + QStringLiteral(" Manual batch entry detected: ") + text + QStringLiteral(" for ")
                     + row->itemName);
}

void SmallSalesGridSection::onBatchChosen(const std::shared_ptr<SalesGridData> &row, const SalesInventoryItemData &batch)
{
    // The old flag is read before it is cleared below: rows left from manual entry must go before
    // the chosen stock batch is applied, while those of a systematic row are left to
    // onSelectBatch.
    if (row->isManualBatching) {
        for (const std::shared_ptr<SalesMultipleBatchGridData> &b : row->multipleBatches)
            b->dispose();
        row->multipleBatches.clear();
        Logger::writeLog(QStringLiteral("SALES      |  Switching from manual to systematic batching"));
    }
    row->isManualBatching = false;
    CommonSalesController::onSelectBatch(*row, batch, true);
    refreshRow(row.get());
    row->quantityBulkFocus.requestFocus();
}

void SmallSalesGridSection::onExpandedBatchChosen(const std::shared_ptr<SalesGridData> &row,
                                                  const std::shared_ptr<SalesMultipleBatchGridData> &batchRow,
                                                  const SalesInventoryItemData &batch)
{
    CommonSalesController::onSelectExpandedBatch(*row, batchRow, batch);
    refreshRow(row.get());
    // The focus goes to the batch row's own quantity, not the item row's as in onBatchChosen,
    // since the next entry belongs to this batch.
    batchRow->quantityBulkFocus.requestFocus();
}

// Same course as onDiscountEdited, but with the batch row in the edit, so the discount settled is
// that batch's. The tab is recomputed and the whole item row redrawn without consulting the
// result's flags.
QCoro::Task<void> SmallSalesGridSection::onBatchRowDiscountEdited(std::shared_ptr<SalesGridData> row,
                                                                  std::shared_ptr<SalesMultipleBatchGridData> batchRow)
{
    const QPointer<SmallSalesGridSection> self(this);
    std::shared_ptr<SmallSalesModel> tab = m_tab;
    if (!tab)
        co_return;
    QString text = batchRow->discount;
    SalesRowOperations::DiscountEdit edit{SalesGridKind::Compact, std::move(row), std::move(batchRow),
                                          SalesTab{nullptr, std::move(tab)}, std::move(text)};
    const SalesRowOperations::AskLossAlert ask = lossAlertOver(this);
    const std::optional<SalesRowOperations::SettledDiscount> settled =
        co_await SalesRowOperations::editDiscountAcrossLossAlert(std::move(edit), ask);
    if (!settled || !self)
        co_return;
    self->recalculate();
    self->refreshRow(settled->now.row.get());
}

void SmallSalesGridSection::onBatchRowSellRateEdited(const std::shared_ptr<SalesGridData> &row,
                                                     const std::shared_ptr<SalesMultipleBatchGridData> &batchRow)
{
    // The rate was entered directly, so the flag is cleared before the recompute that follows, not
    // after it.
    batchRow->isDiscountBased = false;
    recalculate();
    refreshRow(row.get());
}

// The batch row is not passed because its changed figure is already in the model; the recompute
// covers the tab, and redrawing the item row includes its listed batch rows.
void SmallSalesGridSection::onBatchRowFigureEdited(const std::shared_ptr<SalesGridData> &row)
{
    recalculate();
    refreshRow(row.get());
}
