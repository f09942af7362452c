/*
 * Turns what the user does in one row of the bill into changes of that row's data and of its tab.
 * Signal handlers receive a weak reference to the row, lock it and do nothing if the row is gone.
 * Most cell edits go to SalesRowOperations, and apply() then carries out what the result asks for:
 * a warning, a recalculation, a redraw. Work that waits for a dialog runs as a coroutine and looks
 * at a QPointer to the section again before touching it. The icon handlers change the row or the
 * tab themselves and then notify.
 */
#include "sales/grid/sales_grid_section.h"

#include "core/calculations/calculation_clock.h"
#include "core/calculations/universal_date_formatter.h"
#include "core/logging/logger.h"
#include "core/session/session_providers.h"
#include "core/state/shared_states.h"
#include "core/utils/fire_and_forget.h"
#include "sales/controllers/common_sales_controller.h"
#include "sales/controllers/common_sales_provider.h"
#include "sales/controllers/main_sales_controllers.h"
#include "sales/grid/sales_batch_cell.h"
#include "sales/grid/sales_batch_row.h"
#include "sales/grid/sales_grid_cell_editor.h"
#include "sales/grid/sales_grid_icon_button.h"
#include "sales/grid/sales_item_row.h"
#include "sales/grid/sales_quantity_cell.h"
#include "sales/grid/sales_row_operations.h"
#include "sales/model/sales_model.h"
#include "sales/model/sales_tab_provider.h"
#include "widgets/focus_handle.h"

#include <QApplication>
#include <QLineEdit>
#include <QTimer>

namespace {

const QString kSalesTag = QStringLiteral("SALES      | ");

// Does nothing while there is no shared state store, so the handlers can call it without a check
// of their own.
void openSidePanel()
{
    if (SharedStates::store())
        SharedStates::get<CollapseProvider>()->openSidebar();
}

} // namespace

// Call once for each row widget: a second call would double the connections and handle each edit
// twice. The section is the context object, so the connections end when either the widget or the
// section is destroyed.
void SalesGridSection::connectRowSignals(SalesItemRow *w)
{
    // The lambdas live as long as the connections. A shared pointer in them would keep a deleted
    // row's data alive until its widget goes.
    std::weak_ptr<SalesGridData> row = w->row();
    connect(w->item, &SalesItemCell::textEdited, this, [this, row](const QString &text) { onItemTextEdited(row, text); });
    connect(w->item, &SalesItemCell::suggestionChosen, this, [this, row](const SalesItemSearchModel &suggestion) {
        fireAndForget(onItemChosen(row, suggestion), QStringLiteral("item choice in a bill row"));
    });
    connect(w->item, &SalesItemCell::createNewChosen, this,
            [this, row] { fireAndForget(onCreateNewSku(row), QStringLiteral("new SKU from a bill row")); });
    // QLineEdit sends textEdited for the user's typing only, not for setText(), so a text set by
    // code does not come back as an edit.
    connect(w->pack, &QLineEdit::textEdited, this, [this, row](const QString &text) { onPackEdited(row, text); });
    connect(w->expiry, &QLineEdit::textEdited, this, [this, row](const QString &text) { onExpiryEdited(row, text); });
    connect(w->mrp, &QLineEdit::textEdited, this, [this, row](const QString &text) { onMrpEdited(row, text); });
    connect(w->discount, &QLineEdit::textEdited, this, [this, row](const QString &text) {
        fireAndForget(onDiscountEdited(row, text), QStringLiteral("discount of a bill row"));
    });
    connect(w->sellRate, &QLineEdit::textEdited, this,
            [this, row](const QString &text) { onSellRateEdited(row, text); });
    connect(w->gst, &QLineEdit::textEdited, this, [this, row](const QString &text) { onGstEdited(row, text); });
    // Both quantity fields share one handler; the flag is true for the bulk field and false for
    // the loose one.
    connect(w->quantity->bulk(), &QLineEdit::textEdited, this,
            [this, row](const QString &text) { onQuantityEdited(row, true, text); });
    connect(w->quantity->loose(), &QLineEdit::textEdited, this,
            [this, row](const QString &text) { onQuantityEdited(row, false, text); });
    connect(w->batch->field(), &QLineEdit::textEdited, this,
            [this, row](const QString &text) { onBatchTextEdited(row, text); });
    connect(w->batch, &SalesBatchCell::suggestionChosen, this,
            [this, row](const SalesInventoryItemData &batch) { onBatchChosen(row, batch); });
    // Enter with nothing offered moves on: item cell to batch, batch to expiry.
    connect(w->item->field(), &QLineEdit::returnPressed, this, [this, row] {
        // With suggestions in the list this does nothing, so Enter does not carry the focus away
        // from them.
        const auto r = row.lock();
        const auto t = tab();
        if (r && t && t->itemsSearchList.isEmpty())
            r->batchSearchTextFocus.requestFocus();
    });
    connect(w->batch->field(), &QLineEdit::returnPressed, this, [row] {
        const auto r = row.lock();
        if (r && r->sellableBatches.isEmpty())
            r->expiryDateFocus.requestFocus();
    });
    connect(w->returnIcon, &QToolButton::clicked, this, [this, row] { onReturnPressed(row); });
    connect(w->deleteIcon, &QToolButton::clicked, this, [this, row] { onDeletePressed(row); });
    connect(w->alternateIcon, &QToolButton::clicked, this, [this, row] { onAlternatePressed(row); });
    connect(w->expandIcon, &QToolButton::clicked, this, [this, row] { onExpandPressed(row); });
}

// ---- Item cell ----

void SalesGridSection::onItemTextEdited(std::weak_ptr<SalesGridData> weakRow, const QString &text)
{
    const auto row = weakRow.lock();
    const auto t = tab();
    if (!row || !t)
        return;
    // Stored before the search starts, because SalesItemRow::refresh() writes itemName back into
    // the cell: a redraw with the old name would undo the typing.
    row->itemName = text;
    t->markMedicineAsEdited();
    if (m_config.onSearchTextChanged)
        m_config.onSearchTextChanged(text, rowNumberOf(row.get()));
}

// There is no co_await here, so the method runs through in one go. The loading is started before
// chooseItem() and not waited for; whatever it does after its first wait therefore lands on top of
// what chooseItem() wrote.
QCoro::Task<void> SalesGridSection::onItemChosen(std::weak_ptr<SalesGridData> weakRow,
                                                 SalesItemSearchModel suggestion)
{
    const auto row = weakRow.lock();
    const auto t = tab();
    if (!row || !t)
        co_return;
    const int n = rowNumberOf(row.get());
    if (m_config.onSelectItem)
        fireAndForget(m_config.onSelectItem(suggestion, n), QStringLiteral("loading the chosen item"));
    const SalesRowEditResult result = SalesRowOperations::chooseItem(SalesGridKind::Main, *row, *t, suggestion, n);
    openSidePanel();
    if (!result.warning.isEmpty())
        warn(result.warning);
    notify();
    co_return;
}

// Waits for the create step with a strong reference to the row, so the row's data outlives the
// wait even if the row is deleted meanwhile.
QCoro::Task<void> SalesGridSection::onCreateNewSku(std::weak_ptr<SalesGridData> weakRow)
{
    const auto row = weakRow.lock();
    if (!row || !m_seams.createSku)
        co_return;
    // The section can be destroyed during the wait below, so everything after it goes through self
    // instead of this.
    QPointer<SalesGridSection> self(this);
    const QString initialName = row->itemName;
    // The box showed the create entry's label: the cell shows the row's text again.
    if (SalesItemRow *widget = m_itemRows.value(row.get()))
        widget->item->setModelText(initialName);
    const std::optional<QVariantMap> created = co_await m_seams.createSku(this, initialName);
    // No result means nothing was created; the row then stays as it was.
    if (!self || !created)
        co_return;
    SalesItemSearchModel suggestion;
    // A key that is not in the map gives an empty string, not an error.
    suggestion.skuID = created->value(QStringLiteral("skuID")).toString();
    suggestion.medicineName = created->value(QStringLiteral("skuName")).toString();
    suggestion.pack = created->value(QStringLiteral("pack")).toString();
    suggestion.packagingType = created->value(QStringLiteral("packagingType")).toString();
    suggestion.gst = created->value(QStringLiteral("gst")).toString();
    suggestion.hsn = created->value(QStringLiteral("hsn")).toString();
    // Looked up after the wait because rows can move during it: if row 1 is deleted meanwhile, the
    // former row 3 is now row 2. A number of 0 or less is treated as a row that has left the tab,
    // and nothing is loaded for it.
    const int n = self->rowNumberOf(row.get());
    if (self->m_config.onSelectItem && n > 0)
        fireAndForget(self->m_config.onSelectItem(suggestion, n), QStringLiteral("loading the created item"));
    // The listed suggestions belong to the text typed before the creation, so they are dropped
    // before the redraw.
    if (const auto t = self->tab())
        t->itemsSearchList.clear();
    openSidePanel();
    self->notify();
}

// ---- Other cells of the item row ----

void SalesGridSection::onPackEdited(std::weak_ptr<SalesGridData> weakRow, const QString &text)
{
    const auto row = weakRow.lock();
    const auto t = tab();
    if (!row || !t)
        return;
    // The pack edit itself needs only the row; the tab is passed on for the recalculation.
    apply(SalesRowOperations::editPack(*row, text), *t);
}

void SalesGridSection::onExpiryEdited(std::weak_ptr<SalesGridData> weakRow, const QString &text)
{
    const auto row = weakRow.lock();
    const auto t = tab();
    if (!row || !t)
        return;
    const SalesRowEditResult result = SalesRowOperations::editExpiry(SalesGridKind::Main, *row, *t, text);
    // The empty second reference makes the check read the item row's own expiry and not that of a
    // batch row.
    if (result.checkExpiry)
        fireAndForget(validateExpiryDate(weakRow, {}), QStringLiteral("expiry check"));
    // Redrawn after the frame: the check above may already have run.
    requestRefresh();
}

void SalesGridSection::onMrpEdited(std::weak_ptr<SalesGridData> weakRow, const QString &text)
{
    const auto row = weakRow.lock();
    const auto t = tab();
    // The provider is checked before the edit: without it apply() would skip the recalculation,
    // and the new MRP would stand beside totals worked out from the old one.
    if (!row || !t || !m_commonSalesProvider)
        return;
    apply(SalesRowOperations::editMrp(SalesGridKind::Main, *row, *t, text), *t);
}

// The text is taken by value because the coroutine can wait for a dialog, by which time the string
// the signal referred to is gone.
QCoro::Task<void> SalesGridSection::onDiscountEdited(std::weak_ptr<SalesGridData> weakRow, QString text)
{
    auto row = weakRow.lock();
    auto t = tab();
    if (!row || !t || !m_commonSalesProvider)
        co_return;
    QPointer<SalesGridSection> self(this);
    // row and t are moved from here and must not be used below; the tab comes back in
    // settled->now.
    SalesRowOperations::DiscountEdit edit{SalesGridKind::Main, std::move(row), nullptr, SalesTab{std::move(t), nullptr},
                                          std::move(text)};
    // Asked at once, while the grid is there; the dialog may outlive it.
    const SalesRowOperations::AskLossAlert ask = [this](QString title, QString message) {
        return confirm(std::move(title), std::move(message));
    };
    const std::optional<SalesRowOperations::SettledDiscount> settled =
        co_await SalesRowOperations::editDiscountAcrossLossAlert(std::move(edit), ask);
    // The dialog may have outlived the grid: the row is written, no widget touched.
    if (!settled || !self)
        co_return;
    // Uses the tab the edit was made in, not tab(): the user may have changed tabs while the
    // dialog was open, and the recalculation belongs to the edited bill.
    self->apply(settled->result, *settled->now.tab.sales);
    self->refreshNow();
}

void SalesGridSection::onSellRateEdited(std::weak_ptr<SalesGridData> weakRow, const QString &text)
{
    const auto row = weakRow.lock();
    const auto t = tab();
    if (!row || !t || !m_commonSalesProvider)
        return;
    apply(SalesRowOperations::editSellRate(SalesGridKind::Main, *row, *t, text), *t);
    // apply() notifies only if the result asks for it; this redraw happens in any case, so cells
    // that follow from the rate are brought up to date too.
    refreshNow();
}

void SalesGridSection::onGstEdited(std::weak_ptr<SalesGridData> weakRow, const QString &text)
{
    const auto row = weakRow.lock();
    const auto t = tab();
    if (!row || !t || !m_commonSalesProvider)
        return;
    apply(SalesRowOperations::editGst(SalesGridKind::Main, *row, *t, text), *t);
    refreshNow();
}

// Shared last step of the cell edits. The recalculation is called before notify(), so that a
// redraw it sets off finds the new figures. The caller passes the tab because an edit that waited
// may belong to a tab that is no longer the current one.
void SalesGridSection::apply(const SalesRowEditResult &result, SalesTabModel &rowTab)
{
    if (!result.warning.isEmpty())
        warn(result.warning);
    if (result.recalculate && m_commonSalesProvider)
        m_commonSalesProvider->completeCalculationController(rowTab);
    if (result.refresh)
        notify();
}

// ---- Icons ----

void SalesGridSection::onReturnPressed(std::weak_ptr<SalesGridData> weakRow)
{
    const auto row = weakRow.lock();
    const auto t = tab();
    if (!row || !t)
        return;
    if (!row->isReturnRow) {
        // Only setting the mark needs a customer; taking it off does not. The early return skips
        // notify() because nothing changed.
        if (t->selectedCustomer.userID.isEmpty()) {
            warn(QStringLiteral("Please select customer to proceed with return"));
            return;
        }
        row->isReturnRow = true;
    } else {
        row->isReturnRow = false;
    }
    notify();
}

// A row with an item can be deleted at any time, an empty one only while another empty row
// remains. The focus then goes to the row that took its place, also when the deletion was refused.
void SalesGridSection::onDeletePressed(std::weak_ptr<SalesGridData> weakRow)
{
    const auto row = weakRow.lock();
    const auto t = tab();
    if (!row || !t)
        return;
    const int n = rowNumberOf(row.get());
    // The row is no longer in the tab, so there is no position to delete.
    if (n <= 0)
        return;
    // The pressed row is counted too. With one item row and one empty row the count is 1: the
    // empty row is refused, the item row can go. With two empty rows either of them can go.
    int emptyRows = 0;
    for (const auto &other : t->itemsList)
        emptyRows += other->skuID.trimmed().isEmpty() ? 1 : 0;
    // Noted before the deletion because the check for past sales needs it afterwards.
    const bool hasItem = !row->skuID.trimmed().isEmpty();
    if (hasItem || emptyRows > 1) {
        MainSalesControllers::deleteRow(*t, n);
        // Removing an empty row leaves the items of a past sale as they were, so it does not count
        // as an edit.
        if (t->isPastSales && hasItem)
            t->markMedicineAsEdited();
        if (m_commonSalesProvider)
            m_commonSalesProvider->completeCalculationController(*t);
    } else {
        warn(QStringLiteral("Cannot delete the only empty row."));
    }
    notify();
    refreshNow();
    // Without rows the target below would be -1.
    if (t->itemsList.isEmpty())
        return;
    Logger::writeLog(kSalesTag + QStringLiteral(" Focus on first empty row function triggered ") + QString::number(n));
    if (QWidget *focused = QApplication::focusWidget())
        focused->clearFocus();
    // n counts from 1 and the list from 0, so n - 1 is the row that moved up into the gap.
    // Deleting row 2 of 5 gives min(1, 3) = 1, the former third row; deleting row 5 gives min(4,
    // 3) = 3, the new last row. After a refusal it is the same row again.
    const int target = std::min(n - 1, int(t->itemsList.size()) - 1);
    ensureItemRow(target); // its cells exist and are in view before the focus comes
    t->itemsList.at(target)->itemSearchTextFocus.requestFocus(50);
    notify();
}

void SalesGridSection::onAlternatePressed(std::weak_ptr<SalesGridData> weakRow)
{
    const auto row = weakRow.lock();
    const auto t = tab();
    if (!row || !t)
        return;
    openSidePanel();
    // The side view counts rows from 0, rowNumberOf() from 1. The index and both flags are set
    // before notify(), so listeners see them together.
    SalesModel::session().sideViewRowIndex = rowNumberOf(row.get()) - 1;
    t->showAlternateOnly = false;
    t->showCashMngmt = false;
    notify();
    if (m_config.onRefresh)
        m_config.onRefresh();
}

void SalesGridSection::onExpandPressed(std::weak_ptr<SalesGridData> weakRow)
{
    const auto row = weakRow.lock();
    if (!row)
        return;
    // Only the flag changes, the batches stay. SalesItemRow::refresh() reads the same flag for the
    // arrow and the star in the rate column, and the batch cell stops offering batches while it is
    // set.
    row->hasMultipleBatches = !row->hasMultipleBatches;
    notify();
    refreshNow();
}

// ---- Expiry check ----

QCoro::Task<void> SalesGridSection::validateExpiryDate(std::weak_ptr<SalesGridData> weakRow,
                                                       std::weak_ptr<SalesMultipleBatchGridData> weakBatch)
{
    // The address serves only to tell edited rows apart: the batch row's if there is one,
    // otherwise the item row's.
    const void *key = weakBatch.lock() ? static_cast<const void *>(weakBatch.lock().get())
                                       : static_cast<const void *>(weakRow.lock().get());
    QPointer<SalesGridSection> self(this);
    // One pending check per edited row; another row's edit runs the pending one now.
    scheduleExpiryCheck(key, [self, weakRow, weakBatch] {
        if (!self)
            return;
        // The lambda captures nothing and takes all it needs as parameters. Parameters are copied
        // into the coroutine's frame, whereas captures would vanish with the temporary lambda at
        // the first wait.
        fireAndForget(
            [](QPointer<SalesGridSection> section, std::weak_ptr<SalesGridData> rowRef,
               std::weak_ptr<SalesMultipleBatchGridData> batchRef) -> QCoro::Task<void> {
                // Settled once, before the dialog, so that a refusal clears the same field whose
                // text is read below.
                const bool forBatchRow = !batchRef.expired();
                const auto batchRow = batchRef.lock();
                const auto row = rowRef.lock();
                if (!row)
                    co_return;
                // Read when the check runs and not when it was scheduled, so it sees the latest
                // typing.
                const QString text = batchRow ? batchRow->expiry : row->expiry;
                if (text.trimmed().isEmpty())
                    co_return;
                UniversalDateFormatOptions options;
                options.sourceLocation = QStringLiteral("SalesGridSection expiry validation");
                options.customDay = 1; // a month-year expiry counts from the first of the month
                const QDate date = QDate::fromString(
                    UniversalDateFormatter::format(text, QStringLiteral("yyyy-MM-dd"), options), QStringLiteral("yyyy-MM-dd"));
                // Text that gives no valid date passes without a question, as does today's date.
                // An expiry given as March becomes 1 March: no question on that day, but one from
                // 2 March on.
                if (!date.isValid() || date >= CalculationClock::today())
                    co_return;
                if (!section)
                    co_return;
                const bool proceed = co_await section->confirm(
                    QStringLiteral("Expired Product"),
                    QStringLiteral("The expiry date you entered is in the past. Do you want to proceed?"));
                if (proceed)
                    co_return;
                if (forBatchRow) {
                    if (const auto b = batchRef.lock())
                        b->expiry.clear();
                } else if (const auto r = rowRef.lock()) {
                    r->expiry.clear();
                }
                // The expiry is cleared even if the section went away during the dialog; only the
                // redraw is left out.
                if (section) {
                    section->notify();
                    section->refreshNow();
                }
            }(self, weakRow, weakBatch),
            QStringLiteral("expiry check"));
    });
    // The task ends once the check is scheduled, so awaiting it does not wait for the user's
    // answer.
    co_return;
}
