/*
 * Takes the quantities and batches entered in an item row of the bill and keeps its batch rows in
 * line with them. Typed text is stored at once; after a pause the quantity is allocated over stock
 * batches, unless the row is a manual return, is batched by hand or carries the dummy batch. A
 * shortfall may lead to a question, and the row can disappear while it is open. The batch handlers
 * set isManualBatching, which then decides the path of the next quantity.
 */
#include "sales/grid/sales_grid_section.h"

#include "core/logging/logger.h"
#include "core/session/store_settings.h"
#include "core/utils/fire_and_forget.h"
#include "sales/controllers/batching_split_controller.h"
#include "sales/controllers/common_sales_controller.h"
#include "sales/controllers/common_sales_provider.h"
#include "sales/grid/sales_row_operations.h"
#include "sales/model/sales_tab_provider.h"
#include "widgets/focus_handle.h"

#include <cstdio>
#include <exception>

namespace {

const QString kSalesTag = QStringLiteral("SALES      | ");
// A row with this batch number skips the stock allocation: its quantities are copied unchanged to
// its first batch row, if it has one.
const QString kDummyBatch = QStringLiteral("Dummy001");

} // namespace

void SalesGridSection::onQuantityEdited(std::weak_ptr<SalesGridData> weakRow, bool bulk, const QString &text)
{
    const auto row = weakRow.lock();
    const auto t = tab();
    if (!row || !t)
        return;
    (bulk ? row->quantityBulk : row->quantityLoose) = text;
    t->markMedicineAsEdited();
    QPointer<SalesGridSection> self(this);
    scheduleQuantityHandling(row.get(), [self, weakRow] {
        const auto r = weakRow.lock();
        if (!self || !r)
            return;
        // A manual return bypasses onChangingQuantity, and with it the stock allocation and the
        // question about selling beyond stock.
        if (!r->isManualReturn) {
            fireAndForget(self->onChangingQuantity(r), QStringLiteral("quantity of a bill row"));
            return;
        }
        BatchingSplitController::addMultiBatchRowForManuManualReturn(*r);
        if (const auto tabNow = self->tab(); tabNow && self->m_commonSalesProvider)
            self->m_commonSalesProvider->completeCalculationController(*tabNow);
        self->notify();
    });
}

QCoro::Task<void> SalesGridSection::onChangingQuantity(std::shared_ptr<SalesGridData> row)
{
    const auto t = tab();
    if (!row || !t || !m_commonSalesProvider)
        co_return;
    QPointer<SalesGridSection> self(this);
    // Kept in a local because the section, and its members with it, may be destroyed while the
    // dialog is open.
    QPointer<CommonSalesProvider> provider = m_commonSalesProvider;
    // Notifying and focus only while the grid is shown.
    auto shown = [self] { return self && self->isVisible(); };
    auto notifyShown = [self, shown] {
        if (shown())
            self->notify();
    };

    if (row->isManualBatching) {
        Logger::writeLog(kSalesTag + QStringLiteral(" Skipping batching logic for manual sale entry"));
        ensureManualSaleBatch(*row);
        provider->completeCalculationController(*t);
        notifyShown();
        co_return;
    }
    if (row->batchNo == kDummyBatch) {
        if (!row->multipleBatches.isEmpty()) {
            row->multipleBatches.first()->quantityBulk = row->quantityBulk;
            row->multipleBatches.first()->quantityLoose = row->quantityLoose;
        }
        provider->completeCalculationController(*t);
        notifyShown();
        co_return;
    }
    const qint64 shortfall = provider->batchingLogicController(*row, this);
    // The new batch rows are billed: the totals follow them at once.
    provider->completeCalculationController(*t);
    notifyShown();
    if (shortfall <= 0) {
        notifyShown();
        co_return;
    }
    // A shortfall ends in one of three ways: a warning that stops here, nothing to ask, or a
    // question to the user.
    const SalesRowEditResult beyondStock = SalesRowOperations::afterAllocation(*row, shortfall);
    if (!beyondStock.warning.isEmpty()) {
        warn(beyondStock.warning);
        co_return;
    }
    if (!beyondStock.asks()) {
        notifyShown();
        co_return;
    }
    try {
        // Held weakly across the dialog: a row deleted or a tab closed meanwhile is not written.
        const HeldSalesRow held(row, SalesTab{t, nullptr});
        // The coroutine has to give up its own strong reference, or the lock after the dialog
        // would still find a row deleted from the bill in the meantime.
        row.reset();
        // Awaited in its own statement: g++ 12 miscompiles co_await inside ?:.
        bool yes = false;
        // With no hook set, yes stays false and the row is treated as if the user had declined.
        if (m_seams.askNegativeInventory)
            yes = co_await m_seams.askNegativeInventory(this);
        const std::optional<HeldSalesRow::Now> now = held.lock();
        if (!now)
            co_return;
        row = now->row;
        // The permission is set before allocating again, so that the second run can go past the
        // stock limit that caused the shortfall.
        if (yes && shown()) {
            SalesRowOperations::allowBeyondStock(*row);
            notifyShown();
            if (provider)
                provider->batchingLogicController(*row, self);
            // Two or more batch rows set the flag, exactly one clears it, and an empty list leaves
            // it as it was.
            if (row->multipleBatches.size() >= 2)
                row->hasMultipleBatches = true;
            else if (row->multipleBatches.size() == 1)
                row->hasMultipleBatches = false;
            if (provider)
                provider->completeCalculationController(*t);
            notifyShown();
        }
        if (shown()) {
            self->refreshNow();
            row->quantityBulkFocus.requestFocus();
        }
    } catch (const std::exception &error) {
        std::fprintf(stderr, "DEBUG: Dialog error: %s\n", error.what());
        notifyShown();
    }
    notifyShown();
}

void SalesGridSection::ensureManualSaleBatch(SalesGridData &row)
{
    SalesRowOperations::ensureManualSaleBatch(SalesGridKind::Main, row);
}

void SalesGridSection::onBatchTextEdited(std::weak_ptr<SalesGridData> weakRow, const QString &text)
{
    const auto row = weakRow.lock();
    if (!row)
        return;
    row->batchNo = text;
    if (text.isEmpty())
        return;
    bool matches = false;
    // The whole number must match, ignoring case: with "AB12" in stock, "ab12" matches and "ab1"
    // does not. A number typed key by key can therefore pass through manual batching before it
    // matches.
    for (const SalesInventoryItemData &batch : row->sellableBatches.items())
        if (batch.batchNo.compare(text, Qt::CaseInsensitive) == 0)
            matches = true;
    if (matches) {
        row->isManualBatching = false;
    } else if (!row->skuID.isEmpty()) {
        // Allocated batch rows are dropped once, at the switch; on later keystrokes the row is
        // already manual and keeps its batch rows.
        if (!row->isManualBatching && !row->multipleBatches.isEmpty()) {
            for (const auto &batchRow : row->multipleBatches)
                batchRow->dispose();
            row->multipleBatches.clear();
            row->hasMultipleBatches = false;
            Logger::writeLog(kSalesTag + QStringLiteral(" Switching from systematic to manual batching"));
        }
        row->isManualBatching = true;
        Logger::writeLog(kSalesTag + QStringLiteral(" Manual batch entry detected: ") + text + QStringLiteral(" for ")
                         + row->itemName);
    }
    requestRefresh();
}

void SalesGridSection::onBatchChosen(std::weak_ptr<SalesGridData> weakRow, const SalesInventoryItemData &batch)
{
    const auto row = weakRow.lock();
    const auto t = tab();
    if (!row || !t || t->isViewMode)
        return;
    // The batch the row already sells from alone, taken again (Enter on the
    // offered batch): accepted as it stands. Choosing it anew would make its
    // whole stock the clerk's preference and break packs at the next quantity.
    if (!row->isManualBatching && row->multipleBatches.size() == 1
        && row->multipleBatches.first()->batchInventory.inventoryID == batch.inventoryID
        && !batch.inventoryID.isEmpty()) {
        // Restores the stock batch's own spelling, since typing may have left "ab12" where the
        // batch is "AB12".
        row->batchNo = batch.batchNo;
        refreshNow();
        row->quantityBulkFocus.requestFocus(1);
        return;
    }
    if (t->isPastSales)
        t->markMedicineAsEdited();
    // Batch rows entered by hand do not come from the chosen stock batch, so they are disposed and
    // removed before the provider applies the choice.
    if (row->isManualBatching) {
        for (const auto &batchRow : row->multipleBatches)
            batchRow->dispose();
        row->multipleBatches.clear();
        Logger::writeLog(kSalesTag + QStringLiteral(" Switching from manual to systematic batching"));
    }
    // While this is true, onChangingQuantity skips the allocation, so it must be off before the
    // next quantity is handled.
    row->isManualBatching = false;
    row->batchNo = batch.batchNo;
    if (m_commonSalesProvider)
        m_commonSalesProvider->onSelectBatch(*row, batch);
    notify();
    refreshNow();
    // After the search box's own move to the next field.
    row->quantityBulkFocus.requestFocus(1);
}
