/*
 * Opens, switches and closes the tabs of the sales screen, and puts the keyboard on a bill's first
 * empty row. Opening and closing first edit the session's tab list and then go through changeTab,
 * which stores the current index, notifies SalesProvider and replaces the current route. closeTab
 * is the asking front: it refuses the last bill and the compact-sales tab, may wait for a dialog,
 * and then hands over to closeTabFunction, which removes without asking. Positions shift as tabs
 * go, so all three check the index before using it.
 */
#include "core/logging/logger.h"
#include "core/navigation/global_key_service.h"
#include "core/navigation/navigator.h"
#include "core/session/session_providers.h"
#include "core/state/shared_states.h"
#include "core/utils/dialog_await.h"
#include "core/views/flash_bar.h"
#include "sales/controllers/common_sales_controller.h"
#include "sales/controllers/main_sales_controllers.h"
#include "sales/model/sales_model.h"
#include "sales/model/sales_tab_model.h"
#include "sales/model/small_sales_model.h"
#include "widgets/buttons/focusable_button.h"
#include "widgets/dialogs/warning_dialog.h"
#include "widgets/styles.h"

#include <QPointer>
#include <exception>

namespace {

const QString kSalesTag = QStringLiteral("SALES      | ");

// The compact-sales tab comes on top of the bill tabs: were kMaxSalesTabs 5, the limit would be 6
// with compact sales enabled and 5 without.
int tabLimit()
{
    return SalesModel::kMaxSalesTabs + (SalesModel::session().smallSalesEnabled ? 1 : 0);
}

} // namespace

QString CommonSalesController::maxTabsMessage(int limit)
{
    return QStringLiteral("Max of ") + QString::number(limit)
           + QStringLiteral(" tabs can be opened, please close an existing tab to open a new one.");
}

bool CommonSalesController::newTab(QWidget *context)
{
    SalesTabList &tabs = SalesModel::session().tabs();
    const int limit = tabLimit();
    if (tabs.size() >= limit) {
        showWarningFlashBar(context, maxTabsMessage(limit));
        return false;
    }
    // The tab has to be in the list before changeTab runs, because changeTab turns away an index
    // outside it. What append returns is used as the new tab's index.
    changeTab(tabs.append(SalesTab{std::make_shared<SalesTabModel>(), nullptr}), context);
    return true;
}

void CommonSalesController::changeTab(int index, QWidget *context)
{
    Q_UNUSED(context)
    // A tab shortcut may name a tab that is not open.
    if (index < 0 || index >= SalesModel::session().salesViewModel().size()) {
        Logger::writeLog(kSalesTag + QStringLiteral(" no tab at index ") + QString::number(index)
                         + QStringLiteral(", tab not changed"));
        return;
    }
    // Stored before the notification and the redirect, so that whatever they rebuild reads the new
    // tab.
    SalesModel::session().currentSalesTabIndex = index;
    // Without a store or a navigator the index has still changed; only the notification or the
    // redirect is left out.
    if (SharedStates::store())
        SharedStates::get<SalesProvider>()->notifyListeners();
    if (Navigator *navigator = GlobalKeyService::navigator())
        navigator->replaceCurrent(CommonSalesController().salesScreenRedirection());
    Logger::writeLog(kSalesTag + QStringLiteral(" changed tab, current tab index: ")
                     + QString::number(SalesModel::session().currentSalesTabIndex));
}

// Resolves to true only once closeTabFunction has been called; each refusal, including the
// clerk's, gives false and leaves the list as it was.
QCoro::Task<bool> CommonSalesController::closeTab(int index, QWidget *context, double dialogWidth,
                                                  double dialogHeight)
{
    const QList<SalesTab> &tabs = SalesModel::session().salesViewModel();
    // With compact sales enabled its tab takes one place, so two open tabs then mean a single bill
    // is left.
    if (tabs.size() == 1 || (tabs.size() == 2 && SalesModel::session().smallSalesEnabled)) {
        Logger::writeLog(QStringLiteral("One tab is mandatory, hence not closing!"));
        co_return false;
    }
    if (index < 0 || index >= tabs.size()) {
        Logger::writeLog(kSalesTag + QStringLiteral(" no tab at index ") + QString::number(index)
                         + QStringLiteral(", nothing closed"));
        co_return false;
    }
    if (tabs.at(index).isSmallSales()) {
        Logger::writeLog(kSalesTag + QStringLiteral(" the compact-sales tab is not closed"));
        co_return false;
    }
    // This reference points into the tab list, which can change while the dialog is open. Nothing
    // after the await reads it; the weak pointer takes over there.
    const std::shared_ptr<SalesTabModel> &tab = tabs.at(index).sales;
    // A saved draft shown read-only holds nothing unsaved: only a bill being
    // typed (or edited) asks first.
    if (!tab->isPastSales && !tab->isViewMode && tab->itemsList.size() > 1) {
        // Held loosely while the clerk answers: the tab may move or go meanwhile.
        const std::weak_ptr<SalesTabModel> asked = tab;
        QPointer<QWidget> screen(context);
        auto *dialog = new WarningDialog(dialogHeight, dialogWidth,
                                         QStringLiteral("You have some unsaved rows once cleared unsaved data can "
                                                        "not be retrived."),
                                         QStringLiteral("Data Loss!"), QStringLiteral("Proceed"), context);
        dialog->setDismissOnOutsideClick(false);
        dialog->proceedButton()->setBackground(QColor(AppColors::red));
        // Becomes null if the dialog is destroyed during the wait, for example along with its
        // parent, so deleteLater is never called on a dangling pointer.
        QPointer<WarningDialog> guard(dialog);
        const std::optional<int> code = co_await awaitDialog(dialog);
        if (guard)
            guard->deleteLater();
        // A dialog that ends without a usable answer counts as a refusal.
        if (!WarningDialog::answerFor(code).value_or(false))
            co_return false;
        // The position is looked up again by identity: if the tab was at 3 and the one at 1 was
        // closed meanwhile, it is now at 2, and the old index would remove its neighbour.
        const std::shared_ptr<SalesTabModel> still = asked.lock();
        const int now = still ? SalesModel::session().tabs().indexOf(still.get()) : -1;
        if (now < 0) {
            Logger::writeLog(kSalesTag + QStringLiteral(" the tab to close is gone already"));
            co_return false;
        }
        index = now;
        // Null when the screen was destroyed during the wait, instead of a stale pointer.
        context = screen.data();
    }
    closeTabFunction(index, context);
    co_return true;
}

void CommonSalesController::closeTabFunction(int index, QWidget *context)
{
    SalesTabList &tabs = SalesModel::session().tabs();
    if (index < 0 || index >= tabs.size())
        return;
    // The customers' tabs move along with the list.
    tabs.removeAt(index);
    // The tab that moves into the gap becomes current, or the new last one. Of four tabs, closing
    // index 1 gives 1, while closing index 3 leaves three tabs and gives min(3, 2) = 2.
    int next = qMin(index, static_cast<int>(tabs.size()) - 1);
    // Closing a bill tab never lands on the compact-sales tab.
    if (SalesModel::session().smallSalesEnabled && next == 0 && tabs.size() > 1)
        next = 1;
    SalesModel::session().currentSalesTabIndex = next;
    changeTab(next, context);
}

// Returns the index of the row it chose even when that row could not take the focus; -1 means an
// empty list or an exception.
int MainSalesControllers::focusOnFirstEmptyRow(SalesTabBase &tab)
{
    Logger::writeLog(kSalesTag + QStringLiteral(" Focus on first empty row function triggered"), true);
    try {
        if (tab.itemsList.isEmpty()) {
            Logger::writeLog(kSalesTag + QStringLiteral(" No items in list, cannot focus"), true);
            return -1;
        }
        // Stays 0 when no row is empty, so the first row is then the target.
        int index = 0;
        for (int i = 0; i < tab.itemsList.size(); ++i) {
            const SalesGridData &row = *tab.itemsList.at(i);
            // All four cells must be blank after trimming: a row with only a loose quantity typed
            // is already in use.
            if (row.itemName.trimmed().isEmpty() && row.batchNo.trimmed().isEmpty()
                && row.quantityBulk.trimmed().isEmpty() && row.quantityLoose.trimmed().isEmpty()) {
                index = i;
                Logger::writeLog(kSalesTag + QStringLiteral(" Found empty row at index ") + QString::number(i), true);
                break;
            }
        }
        const FocusHandle &focus = tab.itemsList.at(index)->itemSearchTextFocus;
        if (focus.canRequestFocus()) {
            focus.requestFocus(0);
            Logger::writeLog(kSalesTag + QStringLiteral(" Focus moved to first empty row (index: ")
                                 + QString::number(index) + QLatin1Char(')'),
                             true);
        } else {
            Logger::writeLog(kSalesTag + QStringLiteral(" Cannot request focus on row ") + QString::number(index),
                             true);
        }
        Logger::writeLog(kSalesTag + QStringLiteral(" Focus on first empty row completed successfully"), true);
        return index;
    } catch (const std::exception &error) {
        Logger::writeLog(kSalesTag + QStringLiteral(" Error in focus on first empty row: ")
                             + QString::fromUtf8(error.what()),
                         true);
    }
    return -1;
}
