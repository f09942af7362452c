/*
 * Wires the cells of a listed batch row to the section and writes what is typed or chosen there
 * into that batch row's data. Handlers lock their weak pointers first and drop the edit when the
 * batch row is gone. A chosen batch goes to the provider at once, and a typed quantity is stored
 * at once but allocated after a pause. Discount, sell rate and MRP edits end in a scheduled
 * recalculation instead of an immediate one.
 */
#include "sales/grid/sales_grid_section.h"

#include "core/utils/fire_and_forget.h"
#include "sales/controllers/common_sales_controller.h"
#include "sales/controllers/common_sales_provider.h"
#include "sales/grid/sales_batch_cell.h"
#include "sales/grid/sales_batch_row.h"
#include "sales/grid/sales_grid_cell_editor.h"
#include "sales/grid/sales_quantity_cell.h"
#include "sales/grid/sales_row_operations.h"
#include "sales/model/sales_tab_provider.h"
#include "widgets/focus_handle.h"

#include <QLineEdit>
#include <QTimer>

// The lambdas hold weak pointers, so a connection does not keep a deleted row alive. textEdited
// fires for the user's typing and not for setText, so text the grid itself writes into a line edit
// does not come back as an edit.
void SalesGridSection::connectBatchRowSignals(SalesBatchRow *w)
{
    std::weak_ptr<SalesGridData> row = w->parentRow();
    std::weak_ptr<SalesMultipleBatchGridData> batchRow = w->batchRow();
    connect(w->batch, &SalesBatchCell::suggestionChosen, this,
            [this, row, batchRow](const SalesInventoryItemData &batch) { onBatchRowChosen(row, batchRow, batch); });
    // Typing only searches: the batch row's batch changes by a choice alone,
    // so its line never carries a number that is not its stock batch's.
    connect(w->batch->field(), &QLineEdit::returnPressed, this, [row, batchRow] {
        // Enter moves on to the expiry cell when the row has no sellable batches to choose from;
        // otherwise this handler leaves the focus where it is.
        const auto r = row.lock();
        const auto b = batchRow.lock();
        if (r && b && r->sellableBatches.isEmpty())
            b->expiryFocus.requestFocus();
    });
    connect(w->expiry, &QLineEdit::textEdited, this,
            [this, row, batchRow](const QString &text) { onBatchRowExpiryEdited(row, batchRow, text); });
    connect(w->quantity->bulk(), &QLineEdit::textEdited, this,
            [this, row, batchRow](const QString &text) { onBatchRowQuantityEdited(row, batchRow, true, text); });
    connect(w->quantity->loose(), &QLineEdit::textEdited, this,
            [this, row, batchRow](const QString &text) { onBatchRowQuantityEdited(row, batchRow, false, text); });
    connect(w->discount, &QLineEdit::textEdited, this, [this, row, batchRow](const QString &text) {
        fireAndForget(onBatchRowDiscountEdited(row, batchRow, text), QStringLiteral("discount of a batch row"));
    });
    connect(w->sellRate, &QLineEdit::textEdited, this,
            [this, batchRow](const QString &text) { onBatchRowSellRateEdited(batchRow, text); });
    connect(w->mrp, &QLineEdit::textEdited, this,
            [this, batchRow](const QString &text) { onBatchRowMrpEdited(batchRow, text); });
}

void SalesGridSection::onBatchRowChosen(std::weak_ptr<SalesGridData> weakRow,
                                        std::weak_ptr<SalesMultipleBatchGridData> weakBatch,
                                        const SalesInventoryItemData &batch)
{
    const auto row = weakRow.lock();
    const auto batchRow = weakBatch.lock();
    if (!row || !batchRow || !m_commonSalesProvider)
        return;
    if (!m_commonSalesProvider->onSelectExpandedBatch(*row, batchRow, batch)) {
        // Refused: the cell shows the batch row's own batch again.
        if (SalesBatchRow *widget = m_batchRows.value(batchRow.get()))
            widget->batch->setModelText(batchRow->batchNo);
        return;
    }
    // The redraw comes before the focus request, so the cells already match the chosen batch when
    // one of them gets the keys.
    notify();
    refreshNow();
    batchRow->batchSearchTextFocus.requestFocus();
}

void SalesGridSection::onBatchRowExpiryEdited(std::weak_ptr<SalesGridData> weakRow,
                                              std::weak_ptr<SalesMultipleBatchGridData> weakBatch,
                                              const QString &text)
{
    const auto batchRow = weakBatch.lock();
    if (!batchRow)
        return;
    batchRow->expiry = text;
    // Clearing the cell empties the batch row's own expiry, but batchInventory keeps the last text
    // that was not empty.
    if (!text.isEmpty())
        batchRow->batchInventory.expiry = text;
    fireAndForget(validateExpiryDate(weakRow, weakBatch), QStringLiteral("expiry check of a batch row"));
}

void SalesGridSection::onBatchRowQuantityEdited(std::weak_ptr<SalesGridData> weakRow,
                                                std::weak_ptr<SalesMultipleBatchGridData> weakBatch, bool bulk,
                                                const QString &text)
{
    const auto batchRow = weakBatch.lock();
    const auto t = tab();
    if (!batchRow || !t)
        return;
    (bulk ? batchRow->quantityBulk : batchRow->quantityLoose) = text;
    if (bulk || t->isPastSales)
        t->markMedicineAsEdited();
    // Copied now because the allocation may replace the batch row objects; the number is then the
    // way back to the edited line.
    const QString batchNo = batchRow->batchNo;
    QPointer<SalesGridSection> self(this);
    // The batch row's address is the key, so a quantity typed in another row makes this pending
    // handler run at once. The quantity is not captured: the handler reads the stored text when it
    // runs, so "1" and then "12" typed within the pause allocate 12.
    scheduleQuantityHandling(batchRow.get(), [self, weakRow, weakBatch, bulk, batchNo] {
        if (self)
            self->handleBatchRowQuantity(weakRow, weakBatch, bulk, batchNo);
    });
}

void SalesGridSection::handleBatchRowQuantity(std::weak_ptr<SalesGridData> weakRow,
                                              std::weak_ptr<SalesMultipleBatchGridData> weakBatch, bool bulk,
                                              QString batchNo)
{
    const auto row = weakRow.lock();
    const auto batchRow = weakBatch.lock();
    const auto t = tab();
    if (!row || !batchRow || !t || !m_commonSalesProvider)
        return;
    const qint64 bulkQty = CommonSalesController::convertToInt(batchRow->quantityBulk);
    const qint64 looseQty = CommonSalesController::convertToInt(batchRow->quantityLoose);
    // The totals follow the allocation and the default discount, and the redraw follows the
    // totals, so the cells show finished figures.
    m_commonSalesProvider->handleMultiBatchQuantityChange(*row, batchRow, bulkQty, looseQty);
    m_commonSalesProvider->applyDefaultDiscount(*row, *batchRow, t->selectedCustomer.isPremium);
    m_commonSalesProvider->completeCalculationController(*t);
    notify();
    refreshNow();
    if (!isVisible() || row->multipleBatches.isEmpty())
        return;
    // The allocation replaced the batch rows: the focus is found again by batch number.
    std::shared_ptr<SalesMultipleBatchGridData> target = row->multipleBatches.first();
    // The first batch row is the fallback when the number is gone: after an edit in "B2", a new
    // list of "B1" and "B3" gives the focus to "B1". If a number occurs twice, the earlier batch
    // row wins.
    for (const auto &candidate : row->multipleBatches) {
        if (candidate->batchNo == batchNo) {
            target = candidate;
            break;
        }
    }
    (bulk ? target->quantityBulkFocus : target->quantityLooseFocus).requestFocus();
}

QCoro::Task<void> SalesGridSection::onBatchRowDiscountEdited(std::weak_ptr<SalesGridData> weakRow,
                                                             std::weak_ptr<SalesMultipleBatchGridData> weakBatch,
                                                             QString text)
{
    auto row = weakRow.lock();
    auto batchRow = weakBatch.lock();
    auto t = tab();
    if (!row || !batchRow || !t)
        co_return;
    QPointer<SalesGridSection> self(this);
    // The shared pointers are moved into the edit, so row, batchRow and t are empty from here on
    // and must not be used after the await.
    SalesRowOperations::DiscountEdit edit{SalesGridKind::Main, std::move(row), std::move(batchRow),
                                          SalesTab{std::move(t), nullptr}, std::move(text)};
    // Asked at once, while the grid is there; the dialog may outlive it.
    const SalesRowOperations::AskLossAlert ask = [this](QString title, QString message) {
        return confirm(std::move(title), std::move(message));
    };
    const std::optional<SalesRowOperations::SettledDiscount> settled =
        co_await SalesRowOperations::editDiscountAcrossLossAlert(std::move(edit), ask);
    // Without a settled discount there is nothing to recalculate; self is tested because the
    // section may have been destroyed during the wait.
    if (settled && self)
        self->scheduleRecalculation();
}

void SalesGridSection::onBatchRowSellRateEdited(std::weak_ptr<SalesMultipleBatchGridData> weakBatch,
                                                const QString &text)
{
    const auto batchRow = weakBatch.lock();
    const auto t = tab();
    if (!batchRow || !t)
        return;
    batchRow->sellRate = text;
    t->markMedicineAsEdited();
    // Cleared before the recalculation is scheduled, so that it finds the typed rate with the flag
    // already off.
    batchRow->isDiscountBased = false;
    scheduleRecalculation();
}

void SalesGridSection::onBatchRowMrpEdited(std::weak_ptr<SalesMultipleBatchGridData> weakBatch, const QString &text)
{
    const auto batchRow = weakBatch.lock();
    if (!batchRow)
        return;
    batchRow->mrp = text;
    scheduleRecalculation();
}
