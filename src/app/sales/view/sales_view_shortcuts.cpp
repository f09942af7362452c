// The billing screen's keys: Escape and the store's "sales" shortcuts.
#include "sales/view/sales_view.h"

#include "core/logging/logger.h"
#include "core/utils/fire_and_forget.h"
#include "sales/controllers/common_sales_controller.h"
#include "sales/controllers/main_sales_controllers.h"
#include "sales/grid/sales_grid_section.h"
#include "sales/model/sales_error_provider.h"
#include "sales/model/sales_grid_data.h"
#include "sales/model/sales_model.h"
#include "sales/model/sales_tab_model.h"
#include "sales/view/sales_tab_focus.h"
#include "shortcuts/views/keyboard_shortcuts_dialog.h"
#include "widgets/close_action.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QTimer>
#include <exception>

namespace {
const QString kTag = QStringLiteral("SALES      | ");

int tabCount()
{
    return int(SalesModel::session().salesViewModel().size());
}
} // namespace

// Passes the same flag as showShortcutsHelpDialog. Keep the two alike, or the tooltip and the
// dialog may describe different sets of keys.
QString SalesView::buildShortcutsTooltipMessage() const
{
    return SalesShortcutsHelper::tooltipMessage(true);
}

void SalesView::showShortcutsHelpDialog()
{
    KeyboardShortcutsDialog::show(this, SalesShortcutsHelper::getSalesShortcuts(true));
}

// Tries Escape first, then the store's shortcuts, then Qt's default handling. An accepted event
// stops here; an unhandled one goes to QWidget, which by default ignores it so that the parent
// widget gets its turn.
void SalesView::keyPressEvent(QKeyEvent *event)
{
    // Auto-repeat is left out so that holding Escape closes one thing, not a whole series. A
    // repeated Escape falls through to the shortcut lookup below.
    if (event->key() == Qt::Key_Escape && !event->isAutoRepeat()) {
        // The dialog or page in front closes; the last page stays.
        closeTopmostRoute(this);
        event->accept();
        return;
    }
    if (SalesShortcutsHelper::handleSalesShortcuts(event, shortcutCallbacks()) == KeyEventResult::handled) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Builds a fresh set of callbacks for each key press. Each one holds a QPointer rather than a bare
// this, so a callback run after the screen was deleted does nothing.
SalesShortcutCallbacks SalesView::shortcutCallbacks()
{
    QPointer<SalesView> self(this);
    // Wraps a plain void handler. With inViewMode false the key is dead while the tab is in view
    // mode, which protects a bill that is only being looked at; with true the key works in both
    // modes. The mode is read when the callback runs, not when it is made.
    const auto guard = [self](void (SalesView::*handler)(), bool inViewMode) {
        return [self, handler, inViewMode] {
            if (!self || (!inViewMode && self->m_tab->isViewMode))
                return;
            (self.data()->*handler)();
        };
    };
    SalesShortcutCallbacks c;
    c.onNewTab = guard(&SalesView::onNewTab, true);
    c.onCloseTab = guard(&SalesView::onCloseTab, true);
    // The coroutine handlers do not fit guard, which takes only void members, so they repeat its
    // two checks by hand and are started with fireAndForget.
    c.onSaveDraft = [self] {
        if (self && !self->m_tab->isViewMode)
            fireAndForget(self->onSaveDraftShortcut(), QStringLiteral("save draft"));
    };
    c.onPrintBill = guard(&SalesView::onPrintBill, true);
    c.onToggleCustomer = guard(&SalesView::onToggleCustomer, false);
    c.onRefreshScreen = guard(&SalesView::onRefreshScreen, true);
    c.onDeleteRow = [self] {
        if (self && !self->m_tab->isViewMode)
            fireAndForget(self->onDeleteRow(), QStringLiteral("delete row"));
    };
    c.onCustomerPayment = guard(&SalesView::onCustomerPayment, false);
    c.onReturnRow = guard(&SalesView::onReturnRow, false);
    c.onNextTab = guard(&SalesView::onNextTab, true);
    c.onPreviousTab = guard(&SalesView::onPreviousTab, true);
    c.onMoveToFirstRow = guard(&SalesView::onMoveToFirstRow, false);
    // Takes a tab number, so it cannot go through guard either. It works in view mode, like the
    // other keys that move between tabs.
    c.onOpenTab = [self](int number) {
        if (self)
            self->onOpenTab(number);
    };
    // As a press of the grid's Submit: only while it is enabled.
    c.onSubmitBill = [self] {
        if (self && self->m_grid && self->m_grid->isSubmitEnabled())
            fireAndForget(self->m_grid->submit(), QStringLiteral("submit by key"));
    };
    return c;
}

// Runs the body and turns a std::exception into a log line and, unless failureWarning is empty, a
// message to the user. Returns true when nothing was thrown, even if the body gave up early with a
// warning of its own. It covers only what the body does before it returns: a failure in a task
// that is still running later does not arrive here.
bool SalesView::runGuarded(const QString &failureLog, const QString &failureWarning,
                           const std::function<void()> &body)
{
    try {
        body();
        return true;
    } catch (const std::exception &e) {
        Logger::writeLog(kTag + failureLog + QString::fromUtf8(e.what()));
        if (!failureWarning.isEmpty())
            warn(failureWarning);
        return false;
    }
}

// Finds the grid row that holds the keyboard focus by asking each row's focus handles in turn.
// Returns the index from 0, or -1 when nothing has focus or the focus is outside the grid. A new
// focusable cell must be added to the list below, or keys pressed in it will not find their row.
int SalesView::findFocusedRowIndex() const
{
    QWidget *focused = QApplication::focusWidget();
    if (!focused)
        return -1;
    // A cell may be a composite widget whose inner editor has the real focus, so an ancestor of
    // the focused widget counts as well. A handle without a widget is skipped.
    const auto holds = [focused](const FocusHandle &handle) {
        QWidget *node = handle.widget();
        return node && (node == focused || node->isAncestorOf(focused));
    };
    const QList<std::shared_ptr<SalesGridData>> &rows = m_tab->itemsList;
    for (int i = 0; i < rows.size(); ++i) {
        const SalesGridData &r = *rows.at(i);
        for (const FocusHandle *handle :
             {&r.itemSearchTextFocus, &r.batchSearchTextFocus, &r.quantityBulkFocus, &r.quantityLooseFocus,
              &r.expiryDateFocus, &r.mrpFocus, &r.discountFocus, &r.sellRateFocus, &r.gstFocus,
              &r.alternateIconFocus, &r.returnIconFocus, &r.deleteIconFocus})
            if (holds(*handle))
                return i;
    }
    return -1;
}

void SalesView::onMoveToFirstRow()
{
    runGuarded(QStringLiteral(" Error moving to first row: "), QStringLiteral("Failed to move to first row. Please try again."),
               [this] {
                   Logger::writeLog(kTag + QStringLiteral(" Move to first row shortcut triggered"));
                   // m_mainSalesCtrl is a QPointer and turns null when the controller object is
                   // destroyed; the focus then stays where it is.
                   if (m_mainSalesCtrl)
                       m_mainSalesCtrl->focusOnFirstEmptyRow(*m_tab);
                   Logger::writeLog(kTag + QStringLiteral(" Move to first row completed successfully"));
               });
}

// Maps the number of the key to a position in the tab list and switches there. A number beyond the
// open tabs is only logged, and a failure is too, because the warning text is empty.
void SalesView::onOpenTab(int number)
{
    runGuarded(QStringLiteral(" Error opening tab ") + QString::number(number) + QStringLiteral(": "), QString(),
               [this, number] {
                   const int count = tabCount();
                   if (count == 0) {
                       warn(QStringLiteral("No tabs available to switch to"));
                       return;
                   }
                   // With compact sales on, position 0 is the compact tab and bill tabs start at
                   // 1, so key 3 opens index 3. With it off the bill tabs start at 0, so key 3
                   // opens index 2 and keys 0 and 1 both open the first tab.
                   const int index = number == 0 ? 0 : (SalesModel::session().smallSalesEnabled ? number : number - 1);
                   if (index < count)
                       CommonSalesController::changeTab(index, this);
                   else
                       Logger::writeLog(QStringLiteral("Tab ") + QString::number(number)
                                        + QStringLiteral(" does not exist. Only ") + QString::number(count)
                                        + QStringLiteral(" tabs are open."));
               });
}

// Steps one tab back and wraps round to the last one. With compact sales on, the walk passes over
// the compact tab at position 0, which onOpenTab reaches with number 0.
void SalesView::onPreviousTab()
{
    runGuarded(QStringLiteral(" Error switching to previous tab: "),
               QStringLiteral("Error switching to previous tab. Please try again."), [this] {
                   const int count = tabCount();
                   if (count < 2) {
                       warn(QStringLiteral("Need at least 2 tabs to navigate between"));
                       return;
                   }
                   int target = SalesModel::session().currentSalesTabIndex - 1;
                   // The lowest target is the first bill tab. With four tabs and compact sales on,
                   // going back from index 1 gives 0, which is below 1, so the target becomes 3.
                   // With compact sales off, 0 is still valid and only -1 wraps.
                   if (target < (SalesModel::session().smallSalesEnabled ? 1 : 0))
                       target = count - 1;
                   CommonSalesController::changeTab(target, this);
                   Logger::writeLog(kTag + QStringLiteral(" Previous tab via dynamic shortcut: ") + QString::number(target));
               });
}

// The mirror of onPreviousTab: one step forward, wrapping to the first bill tab.
void SalesView::onNextTab()
{
    runGuarded(QStringLiteral(" Error switching to next tab: "),
               QStringLiteral("Error switching to next tab. Please try again."), [this] {
                   const int count = tabCount();
                   if (count < 2) {
                       warn(QStringLiteral("Need at least 2 tabs to navigate between"));
                       return;
                   }
                   int target = SalesModel::session().currentSalesTabIndex + 1;
                   // With four tabs the last index is 3, so a step from there gives 4 and wraps to
                   // 1 with compact sales on, or to 0 with it off.
                   if (target > count - 1)
                       target = SalesModel::session().smallSalesEnabled ? 1 : 0;
                   CommonSalesController::changeTab(target, this);
                   Logger::writeLog(kTag + QStringLiteral(" Next tab via dynamic shortcut: ") + QString::number(target));
               });
}

// Switches the return mark on the first row without an item name, not on the row that has the
// focus. It is a toggle: a second press before an item is chosen takes the mark off again.
void SalesView::onReturnRow()
{
    runGuarded(QStringLiteral(" Error marking row as return row: "), QString(), [this] {
        const QList<std::shared_ptr<SalesGridData>> &rows = m_tab->itemsList;
        int index = -1;
        // The loop stops at the first match because index is then no longer negative. Names made
        // only of spaces count as empty.
        for (int i = 0; i < rows.size() && index < 0; ++i)
            if (rows.at(i)->itemName.trimmed().isEmpty())
                index = i;
        if (index < 0) {
            warn(QStringLiteral("No empty rows found to mark as return row"));
            return;
        }
        // Checked before the row is touched, so a refused return leaves the bill unchanged.
        if (m_tab->selectedCustomer.userID.isEmpty()) {
            warn(QStringLiteral("Please select customer to proceed with return"));
            return;
        }
        std::shared_ptr<SalesGridData> row = rows.at(index);
        row->isReturnRow = !row->isReturnRow;
        m_currentRowIndex = index;
        buildView();
        // The timer holds the row weakly: a row deleted within the delay is not kept alive, and
        // the focus request is dropped. The delay leaves time for the rebuild above to settle
        // before the cell is asked to take focus.
        std::weak_ptr<SalesGridData> weak = row;
        QTimer::singleShot(kFocusDelayMs, this, [weak] {
            if (auto r = weak.lock())
                r->itemSearchTextFocus.requestFocus();
        });
    });
}

// Goes straight to the payment details when the bill has a customer. Otherwise it opens the
// customer popup and lets that popup's "Next" handler continue to the payment.
void SalesView::onCustomerPayment()
{
    if (!m_tab->selectedCustomer.userID.isEmpty()) {
        openPaymentDetailsDialog();
    } else if (m_seams.openCustomerPopup) {
        // The popup's handlers may run long after this method has returned, by which time the
        // screen may be gone, so both check self first.
        QPointer<SalesView> self(this);
        m_seams.openCustomerPopup(
            m_tab,
            [self] {
                if (!self)
                    return;
                // The total is read when "Next" is pressed, so changes made while the popup was
                // open count. With a zero total there is nothing to pay, and the focus goes to the
                // last row's item cell instead.
                if (!self->m_tab->totalAmountNet.isZero()) {
                    self->openPaymentDetailsDialog();
                    return;
                }
                Logger::writeLog(QStringLiteral("The amount is zero so there is no need to open payment popup"));
                if (!self->m_tab->itemsList.isEmpty()) {
                    std::weak_ptr<SalesGridData> weak = self->m_tab->itemsList.last();
                    QTimer::singleShot(kFocusDelayMs, self, [weak] {
                        if (auto r = weak.lock(); r && r->itemSearchTextFocus.canRequestFocus())
                            r->itemSearchTextFocus.requestFocus();
                    });
                }
            },
            [self] {
                if (self)
                    self->buildView();
            },
            this);
    }
    // Reached on both paths, also when there is no customer and no popup function is set.
    buildView();
}

// Deletes the focused row after a question. The order matters: the row is chosen and checked
// first, the question is awaited, and then the screen and the row's position are checked afresh,
// because both may have changed in the meantime.
QCoro::Task<void> SalesView::onDeleteRow()
{
    QPointer<SalesView> self(this);
    // Keeps the tab alive across the wait even if the screen is deleted, so the list can still be
    // read.
    std::shared_ptr<SalesTabModel> tab = m_tab;
    int index = findFocusedRowIndex();
    // The focus may be outside the grid, for example in the customer section; the last known
    // current row is used then.
    if (index < 0)
        index = m_currentRowIndex;
    if (tab->itemsList.isEmpty() || index >= tab->itemsList.size() || index < 0) {
        warn(QStringLiteral("No row available to delete"));
        co_return;
    }
    // Held by pointer, not by index, so that the same row can be found again after the wait.
    std::shared_ptr<SalesGridData> row = tab->itemsList.at(index);
    // A row without a SKU is an entry row, and the grid must keep at least one. With two such rows
    // one may go; with one, the request is refused. Rows with a SKU skip this test.
    if (row->skuID.trimmed().isEmpty()) {
        int withoutSku = 0;
        for (const std::shared_ptr<SalesGridData> &r : tab->itemsList)
            withoutSku += r->skuID.trimmed().isEmpty() ? 1 : 0;
        if (withoutSku == 1) {
            warn(QStringLiteral("Cannot delete the last remaining empty row"));
            co_return;
        }
    }
    // Awaited in its own statement: g++ 12 miscompiles co_await inside ?:.
    bool proceed = false;
    // Without a confirm function proceed stays false, so nothing is ever deleted unasked.
    if (m_seams.confirm)
        proceed = co_await m_seams.confirm(this, QStringLiteral("Delete Row"),
                                           QStringLiteral("Are you sure you want to delete row ")
                                               + QString::number(index + 1)
                                               + QStringLiteral("?\nThis action cannot be undone."));
    // After the wait no member may be used until this check has passed.
    if (!self)
        co_return;
    if (!proceed) {
        // The index is tested again because the list may have become shorter during the question.
        if (index < tab->itemsList.size())
            tab->itemsList.at(index)->itemSearchTextFocus.requestFocus();
        co_return;
    }
    // The row may have moved while the question was open.
    const int position = int(tab->itemsList.indexOf(row));
    if (position < 0)
        co_return;
    // deleteRow counts rows from 1, while position counts from 0: position 2 is passed as 3.
    MainSalesControllers::deleteRow(*tab, position + 1);
    CommonSalesController::completeCalculationController(*tab);
    // Keeps the grid from becoming empty; the clamp and the at() call below also need at least one
    // row.
    if (tab->itemsList.isEmpty())
        tab->itemsList.append(std::make_shared<SalesGridData>());
    // Selects the row that moved up into the gap, or the new last row. Deleting position 2 of
    // three rows leaves two, so the index becomes 1.
    self->m_currentRowIndex = std::clamp(position, 0, int(tab->itemsList.size()) - 1);
    self->buildView();
    std::weak_ptr<SalesGridData> weak = tab->itemsList.at(self->m_currentRowIndex);
    QTimer::singleShot(kFocusDelayMs, self, [weak] {
        if (auto r = weak.lock(); r && r->itemSearchTextFocus.canRequestFocus())
            r->itemSearchTextFocus.requestFocus();
    });
    Logger::writeLog(kTag + QStringLiteral(" Row deleted via dynamic shortcut: ") + QString::number(position));
}

// The clearing is done by clearBill. If it throws, the success line is skipped and the user gets
// the warning.
void SalesView::onRefreshScreen()
{
    runGuarded(QStringLiteral(" Error refreshing sales data: "),
               QStringLiteral("Failed to refresh sales data. Please try again."), [this] {
                   Logger::writeLog(kTag + QStringLiteral(" Sales data refreshed via dynamic shortcut"));
                   clearBill(kTag + QStringLiteral(" cleared all sales data via dynamic shortcut"));
                   Logger::writeLog(kTag + QStringLiteral(" Sales data refreshed successfully via dynamic shortcut"));
               });
}

// Flips the customer section and moves the focus to match: into the customer search on opening,
// back to the grid on closing.
void SalesView::onToggleCustomer()
{
    runGuarded(QStringLiteral(" Error toggling customer section: "),
               QStringLiteral("Failed to toggle customer section. Please try again."), [this] {
                   m_tab->isCustomerSectionExpanded = !m_tab->isCustomerSectionExpanded;
                   if (m_tab->isCustomerSectionExpanded) {
                       // The timer's copy keeps the tab alive until it fires. The delay lets
                       // buildView show the section first, since a hidden field cannot take the
                       // focus.
                       std::shared_ptr<SalesTabModel> tab = m_tab;
                       QTimer::singleShot(kFocusDelayMs, this, [tab] { SalesTabFocus::of(tab)->customerSearchFocus.requestFocus(); });
                       Logger::writeLog(kTag + QStringLiteral(" Customer section opened via dynamic shortcut"));
                   } else {
                       const QList<std::shared_ptr<SalesGridData>> &rows = m_tab->itemsList;
                       // The stored index can be out of date after rows were removed, so it is
                       // checked against the list. If the row or its cell cannot be used, the
                       // focus moves to the next widget in tab order.
                       if (m_currentRowIndex >= 0 && m_currentRowIndex < rows.size()
                           && rows.at(m_currentRowIndex)->itemSearchTextFocus.canRequestFocus())
                           rows.at(m_currentRowIndex)->itemSearchTextFocus.requestFocus();
                       else
                           focusNextChild();
                       Logger::writeLog(kTag + QStringLiteral(" Customer section closed via dynamic shortcut"));
                   }
                   buildView();
               });
}

void SalesView::onPrintBill()
{
    runGuarded(QStringLiteral(" Error opening print dialog: "),
               QStringLiteral("Failed to open print dialog. Please try again."), [this] {
                   Logger::writeLog(kTag + QStringLiteral(" Print bill opened via dynamic shortcut"));
                   if (m_seams.print)
                       m_seams.print(this);
               });
}

// Saves the bill as a draft, which needs a customer. The tab is marked as loading, with its old
// errors cleared, before buildView, so that the redraw already shows both.
QCoro::Task<void> SalesView::onSaveDraftShortcut()
{
    QPointer<SalesView> self(this);
    std::shared_ptr<SalesTabModel> tab = m_tab;
    if (tab->selectedCustomer.userID.isEmpty()) {
        warn(QStringLiteral("Please select a customer to save draft."));
        co_return;
    }
    Logger::writeLog(kTag + QStringLiteral(" Save draft triggered via dynamic shortcut"));
    tab->isLoading = true;
    tab->errorProvider->clearErrors();
    buildView();
    try {
        const bool saved = co_await MainSalesControllers::saveEditSalesDraft(tab, this);
        if (saved)
            SalesTabFocus::of(tab)->editButtonFocus.requestFocus();
    } catch (const std::exception &e) {
        Logger::writeLog(kTag + QStringLiteral(" Error saving draft: ") + QString::fromUtf8(e.what()));
        if (self)
            self->warn(QStringLiteral("Failed to save draft. Please try again."));
    }
    // Reset before the screen check on purpose: the tab outlives the screen, and returning first
    // would leave it marked as loading for the next screen that shows it.
    tab->isLoading = false;
    if (!self)
        co_return;
    self->buildView();
    SalesTabFocus::of(tab)->editButtonFocus.requestFocus();
}

void SalesView::onCloseTab()
{
    // One tab has to stay open. The compact tab counts, so a single bill tab beside it can be
    // closed.
    if (tabCount() < 2) {
        Logger::writeLog(QStringLiteral("One tab is mandatory, hence not closing!"));
        return;
    }
    // The lambda captures nothing and takes its values as parameters. Parameters are copied into
    // the coroutine's frame, while captures would die with the temporary lambda at the end of this
    // statement.
    fireAndForget(
        [](QWidget *ctx, double h, double w) -> QCoro::Task<void> {
            co_await CommonSalesController::closeTab(SalesModel::session().currentSalesTabIndex, ctx, h, w);
        }(this, windowHeight(), windowWidth()),
        QStringLiteral("close tab"));
    Logger::writeLog(kTag + QStringLiteral(" Current tab closed via dynamic shortcut"));
}

void SalesView::onNewTab()
{
    runGuarded(QStringLiteral(" Error creating new tab: "), QString(), [this] {
        // The compact tab takes one place of its own, so the limit is 10 with it and 9 without:
        // nine bill tabs in both cases. Reaching the limit is only logged.
        const int limit = SalesModel::session().smallSalesEnabled ? 10 : 9;
        if (tabCount() < limit) {
            CommonSalesController::newTab(this);
            Logger::writeLog(kTag + QStringLiteral(" New tab created via dynamic shortcut"));
        } else {
            Logger::writeLog(QStringLiteral("Max of ") + QString::number(limit)
                             + QStringLiteral(" tabs can be opened, please close an existing tab to open a new one."));
        }
    });
}
