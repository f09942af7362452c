// The compact screen's keys: tabs, deleting a row, refreshing, the first empty row.
#include "sales/view/small_sales_view.h"

#include "core/logging/logger.h"
#include "core/utils/fire_and_forget.h"
#include "core/views/flash_bar.h"
#include "sales/controllers/common_sales_controller.h"
#include "sales/model/sales_grid_data.h"
#include "sales/model/sales_model.h"
#include "sales/model/small_sales_model.h"
#include "shortcuts/helpers/sales_shortcuts_helper.h"
#include "widgets/dialogs/warning_dialog.h"
#include "widgets/focus_handle.h"

#include <QKeyEvent>
#include <algorithm>
#include <exception>

namespace {

const QString kTag = QStringLiteral("SALES      | Small sales: ");

void log(const QString &text)
{
    Logger::writeLog(kTag + text);
}

QString errorText(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

// Counts every open tab, the compact one included, so with compact sales on a single bill already
// gives two.
int tabCount()
{
    return int(SalesModel::session().salesViewModel().size());
}

} // namespace

// Offers the key to the shortcuts helper first. A handled key is accepted and stops here; any
// other goes to QWidget, whose default ignores it so that a parent widget can still receive it.
void SmallSalesView::keyPressEvent(QKeyEvent *event)
{
    SalesShortcutCallbacks callbacks;
    callbacks.onNewTab = [this] { onNewTab(); };
    callbacks.onCloseTab = [this] { onCloseTab(); };
    callbacks.onNextTab = [this] { onNextTab(); };
    callbacks.onPreviousTab = [this] { onPreviousTab(); };
    callbacks.onOpenTab = [this](int n) { onOpenTab(n); };
    // Deleting and refreshing are coroutines that may wait for an answer, and a key handler cannot
    // await them, so they are started and left to finish on their own.
    callbacks.onDeleteRow = [this] { fireAndForget(onDeleteRow(), QStringLiteral("compact row deletion")); };
    callbacks.onRefreshScreen = [this] { fireAndForget(onRefreshByShortcut(), QStringLiteral("compact refresh")); };
    callbacks.onMoveToFirstRow = [this] { onMoveToFirstRow(); };
    // Drafts, printing, the customer, payment and return rows are the main
    // screen's; here their keys are swallowed.
    if (SalesShortcutsHelper::handleSalesShortcuts(event, callbacks) == KeyEventResult::handled)
        event->accept();
    else
        QWidget::keyPressEvent(event);
}

// Opens a tab unless the limit is reached; at the limit the key only leaves a log line.
void SmallSalesView::onNewTab()
{
    try {
        // The compact tab does not use up a bill's place: with a maximum of 9, ten tabs may be
        // open while compact sales is on. TabsSection hides its "+" by the same sum, so change
        // both together.
        const int limit = SalesModel::session().smallSalesEnabled ? SalesModel::kMaxSalesTabs + 1 : SalesModel::kMaxSalesTabs;
        if (tabCount() >= limit) {
            log(QStringLiteral("Max of ") + QString::number(limit)
                + QStringLiteral(" tabs can be opened, please close an existing tab to open a new one."));
            return;
        }
        CommonSalesController::newTab(this);
        log(QStringLiteral("New tab created via dynamic shortcut"));
    } catch (const std::exception &error) {
        log(QStringLiteral("Error creating new tab: ") + errorText(error));
    }
}

// Closes the current tab only when compact sales is off and at least two tabs are open, so the
// last tab stays.
void SmallSalesView::onCloseTab()
{
    try {
        const int count = tabCount();
        if (count < 2) {
            log(QStringLiteral("One tab is mandatory, hence not closing!"));
            return;
        }
        // The compact tab this screen shows is never closed.
        if (SalesModel::session().smallSalesEnabled) {
            // Two tabs here are the compact one and one bill. Only that case is logged; with more
            // tabs the key does nothing and says nothing.
            if (count == 2)
                log(QStringLiteral("Cannot close small sales tab when it's the only remaining tab"));
            return;
        }
        fireAndForget(closeCurrentTab(), QStringLiteral("compact tab close"));
    } catch (const std::exception &error) {
        log(QStringLiteral("Error closing tab: ") + errorText(error));
    }
}

// The size and the tab index are read before the wait. After it no member is touched, so the
// coroutine can finish even if closing the tab took this screen with it; keep it that way.
QCoro::Task<void> SmallSalesView::closeCurrentTab()
{
    const QSizeF size = screenSize();
    co_await CommonSalesController::closeTab(SalesModel::session().currentSalesTabIndex, this, size.width(), size.height());
    log(QStringLiteral("Tab closed via dynamic shortcut"));
}

// Steps one tab to the right and wraps at the end. With fewer than two tabs there is nowhere to
// go.
void SmallSalesView::onNextTab()
{
    try {
        const int count = tabCount();
        if (count < 2)
            return;
        int next = SalesModel::session().currentSalesTabIndex + 1;
        // Wrapping passes over the compact tab at 0: with 4 tabs and compact sales on, going on
        // from tab 3 gives 4, which becomes 1. With it off, the same step lands on 0.
        if (next >= count)
            next = SalesModel::session().smallSalesEnabled ? 1 : 0;
        CommonSalesController::changeTab(next, this);
        log(QStringLiteral("Next tab via dynamic shortcut: ") + QString::number(next));
    } catch (const std::exception &error) {
        log(QStringLiteral("Error switching to next tab: ") + errorText(error));
    }
}

void SmallSalesView::onPreviousTab()
{
    try {
        const int count = tabCount();
        if (count < 2)
            return;
        // The lowest index the step may reach. With compact sales on and 4 tabs, going back from
        // tab 1 gives 0, which is below 1 and becomes 3; from the compact tab itself, -1 also
        // becomes 3.
        const int first = SalesModel::session().smallSalesEnabled ? 1 : 0;
        int previous = SalesModel::session().currentSalesTabIndex - 1;
        if (previous < first)
            previous = count - 1;
        CommonSalesController::changeTab(previous, this);
        log(QStringLiteral("Previous tab via dynamic shortcut: ") + QString::number(previous));
    } catch (const std::exception &error) {
        log(QStringLiteral("Error switching to previous tab: ") + errorText(error));
    }
}

void SmallSalesView::onOpenTab(int n)
{
    try {
        const int count = tabCount();
        if (count == 0)
            return;
        // With compact sales on, tab 0 is the compact one, so n is already the index of the nth
        // bill. With it off, n counts from 1: 3 opens index 2, and 0 is held at index 0.
        const int index = SalesModel::session().smallSalesEnabled ? n : qMax(0, n - 1);
        if (index < count) {
            CommonSalesController::changeTab(index, this);
            log(QStringLiteral("Open tab ") + QString::number(n) + QStringLiteral(" via dynamic shortcut: ")
                + QString::number(index));
        } else {
            log(QStringLiteral("Tab ") + QString::number(n) + QStringLiteral(" does not exist. Only ")
                + QString::number(count) + QStringLiteral(" tabs are open."));
        }
    } catch (const std::exception &error) {
        log(QStringLiteral("Error opening tab ") + QString::number(n) + QStringLiteral(": ") + errorText(error));
    }
}

// Deletes the focused row, or the current row when none has the focus, after asking. The list is
// checked again after the answer, because rows and even the screen can change while the question
// is open.
QCoro::Task<void> SmallSalesView::onDeleteRow()
{
    // The guard tells after the wait whether the screen still exists, and the shared pointer keeps
    // the tab's model alive until the coroutine ends.
    const QPointer<SmallSalesView> self(this);
    const std::shared_ptr<SmallSalesModel> tab = m_tab;
    const int focused = findFocusedRowIndex();
    const int index = focused >= 0 ? focused : m_currentRowIndex;
    if (tab->itemsList.isEmpty() || index < 0 || index >= tab->itemsList.size()) {
        showWarningFlashBar(this, QStringLiteral("No row available to delete"));
        co_return;
    }
    // Holding the row itself, not its index, lets it be found again after the question, wherever
    // it has moved to.
    const std::shared_ptr<SalesGridData> row = tab->itemsList.at(index);
    if (row->skuID.trimmed().isEmpty()) {
        // One row without an item has to stay for the next entry. With two such rows either may
        // go; with one, the key is refused before any question is asked.
        const auto withoutItem = std::count_if(tab->itemsList.cbegin(), tab->itemsList.cend(),
                                               [](const auto &r) { return r->skuID.trimmed().isEmpty(); });
        if (withoutItem == 1) {
            showWarningFlashBar(this, QStringLiteral("Cannot delete the last remaining empty row"));
            co_return;
        }
    }
    const bool proceed = co_await WarningDialog::show(
        this, QStringLiteral("Delete Row"),
        QStringLiteral("Are you sure you want to delete row ") + QString::number(index + 1)
            + QStringLiteral("?\nThis action cannot be undone."));
    if (!self)
        co_return;
    // The list may have changed while the question was open: the row asked about is the one removed.
    const qsizetype at = tab->itemsList.indexOf(row);
    // Ends here on a "no" or when the row has already left the list. The focus goes back to the
    // row's item cell only if the row is still listed.
    if (!proceed || at < 0) {
        if (at >= 0)
            row->itemSearchTextFocus.requestFocus();
        co_return;
    }
    tab->itemsList.removeAt(at);
    // A sold row leaves the leading sold rows one shorter.
    if (at < tab->submittedRowCount)
        --tab->submittedRowCount;
    // The local pointer keeps the row alive after its removal from the list, so it can still be
    // disposed of here.
    row->dispose();
    // Deleting the only row, one with an item, would leave nothing to type in, so a blank row
    // takes its place.
    if (tab->itemsList.isEmpty())
        tab->itemsList.append(std::make_shared<SalesGridData>());
    // The row that moved up into the gap becomes current, or the new last one: deleting index 4 of
    // 5 rows gives min(4, 3) = 3. This is set before the listeners and the rebuild run, so neither
    // meets an index past the end.
    m_currentRowIndex = qMax(0, qMin(int(at), int(tab->itemsList.size()) - 1));
    tab->notifyListeners();
    buildView();
    focusItemCell(m_currentRowIndex, kDeleteFocusDelayMs);
    log(QStringLiteral("Row deleted via dynamic shortcut: ") + QString::number(at));
}

// Clears the tab, asking first only when rows are still unsold; otherwise it runs through without
// waiting.
QCoro::Task<void> SmallSalesView::onRefreshByShortcut()
{
    const QPointer<SmallSalesView> self(this);
    try {
        log(QStringLiteral("Refresh screen shortcut triggered"));
        if (hasUnsavedRows()) {
            const bool proceed = co_await askDataLoss(this);
            // The screen may be gone once the question is answered, so the guard is tested before
            // any member is used.
            if (!self || !proceed)
                co_return;
        }
        clearTabAndFocus();
        log(QStringLiteral("Sales data refreshed successfully via dynamic shortcut"));
    } catch (const std::exception &error) {
        log(QStringLiteral("Error refreshing sales data: ") + errorText(error));
    }
}

// Moves the focus to the first row whose item name is blank. It goes by the name, while
// onDeleteRow judges a row empty by its skuID.
void SmallSalesView::onMoveToFirstRow()
{
    try {
        log(QStringLiteral("Move to first row shortcut triggered"));
        // Stays 0 when every row has an item, so the focus then goes to the first row. In an empty
        // list 0 fails the size check below and nothing is focused.
        int index = 0;
        for (int i = 0; i < m_tab->itemsList.size(); ++i)
            if (m_tab->itemsList.at(i)->itemName.trimmed().isEmpty()) {
                index = i;
                break;
            }
        if (index < m_tab->itemsList.size()) {
            const FocusHandle &cell = m_tab->itemsList.at(index)->itemSearchTextFocus;
            // The cell's widget is used only once the handle says it can take the focus.
            if (cell.canRequestFocus()) {
                cell.widget()->setFocus(Qt::ShortcutFocusReason);
                log(QStringLiteral("Focus moved to first blank row (index: ") + QString::number(index)
                    + QStringLiteral(")"));
            }
        }
        log(QStringLiteral("Move to first row completed successfully"));
    } catch (const std::exception &error) {
        log(QStringLiteral("Error moving to first row: ") + errorText(error));
    }
}
