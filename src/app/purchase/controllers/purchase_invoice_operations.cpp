// The invoice state's operations that hand the work to the controllers
// bound to it; kept apart so the controllers can include the state.
#include "core/calculations/calculation_clock.h"
#include "core/calculations/universal_date_formatter.h"
#include "core/logging/logger.h"
#include "purchase/controllers/purchase_draft_controller.h"
#include "purchase/controllers/purchase_file_controller.h"
#include "purchase/controllers/purchase_invoice_provider.h"
#include "purchase/controllers/purchase_item_controller.h"
#include "purchase/controllers/purchase_submission_controller.h"

#include <exception>

namespace {

const QString kModuleTag = QStringLiteral("PURCHASE   | ");

// What a stored purchase leaves: a fresh invoice, while the state still exists.
QCoro::Task<void> refreshIfAlive(QPointer<PurchaseInvoiceProvider> self, QWidget *context)
{
    // clearAllDataAndRefresh resets the initialized flag, so this runs the whole of initialize
    // again.
    if (self)
        co_await self->clearAllDataAndRefresh(context);
}

} // namespace

QCoro::Task<void> PurchaseInvoiceProvider::initialize(QWidget *context, std::optional<QString> aiDraftID)
{
    // A finished start-up is not repeated. To load everything again, m_isInitialized must first be
    // set back to false, as clearAllDataAndRefresh does.
    if (m_isDisposed || m_isInitialized)
        co_return;
    // The state can be destroyed while a load is suspended. self then becomes null, and it has to
    // be checked after each co_await before a member is touched.
    QPointer<PurchaseInvoiceProvider> self(this);
    m_isInitializing = true;
    safeNotify();
    try {
        co_await loadAvailableSuppliers(context);
        if (!self)
            co_return;
        co_await PurchaseDraftController(this).fetchAllDrafts(context);
        if (!self)
            co_return;
        // A local copy, because without a history provider the stored text is emptied on every
        // access and today's date written to it below would be lost before the load.
        QString date = purchaseHistoryDateController();
        if (date.isEmpty()) {
            date = UniversalDateFormatter::format(CalculationClock::today().toString(QStringLiteral("yyyy-MM-dd")),
                                                  QStringLiteral("dd-MMM-yy"));
            purchaseHistoryDateController() = date;
        }
        co_await loadPurchaseHistoryWithContext(date, context);
        if (!self)
            co_return;
        // The AI draft is filled in last, after the suppliers, the saved drafts and the history
        // have been loaded.
        if (aiDraftID && !aiDraftID->isEmpty()) {
            co_await PurchaseDraftController(this).setDraftDataToView(*aiDraftID, QStringLiteral("aiUpload"), context);
            if (!self)
                co_return;
        }
        // Reached only when no step threw. After an exception the flag stays false, so a later
        // call to initialize tries again.
        m_isInitialized = true;
    } catch (const std::exception &error) {
        Logger::writeLog(kModuleTag + QStringLiteral(" error during PurchaseInvoiceProvider.initialize: ")
                             + QString::fromUtf8(error.what()),
                         true);
    }
    if (!self)
        co_return;
    // Runs after success and failure alike, so the loading state does not stay on after an error.
    if (!m_isDisposed)
        m_isInitializing = false;
    safeNotify();
}

QCoro::Task<void> PurchaseInvoiceProvider::loadDraft(QString draftID, QWidget *context)
{
    QPointer<PurchaseInvoiceProvider> self(this);
    // The date is copied before anything is cleared, and put back both after the clearing and
    // after the draft is shown, so opening a draft does not move the history to another day. An
    // empty date is not put back.
    const QString historyDate = purchaseHistoryDateController();
    // The saved drafts are kept, since the one being opened belongs to them; the grid goes back to
    // one blank row.
    clearAllData(false, true);
    if (!historyDate.isEmpty())
        purchaseHistoryDateController() = historyDate;
    co_await PurchaseDraftController(this).setDraftDataToView(draftID, QStringLiteral("purchaseCustomSave"), context);
    if (!self)
        co_return;
    if (!historyDate.isEmpty())
        purchaseHistoryDateController() = historyDate;
    safeNotify();
}

QCoro::Task<void> PurchaseInvoiceProvider::saveDraft(QWidget *context)
{
    QPointer<PurchaseInvoiceProvider> self(this);
    co_await PurchaseDraftController(this).savePurchaseDraft(context);
    // Notifies when the save returns, whatever its outcome, provided the state still exists.
    if (self)
        safeNotify();
}

void PurchaseInvoiceProvider::deleteItem(int index, QWidget *context)
{
    PurchaseItemController(this).deleteItem(index, context);
    notifyListeners();
}

// The texts are taken by value: a coroutine keeps its own copies across a suspension, where
// references could outlive the caller's strings. They are then moved on, as they are not needed
// here again.
QCoro::Task<void> PurchaseInvoiceProvider::deleteInvoice(QString purchaseID, QString supplierID, QString purchaseDate,
                                                         bool isAux, QWidget *context)
{
    co_await PurchaseSubmissionController(this).deleteInvoice(std::move(purchaseID), std::move(supplierID),
                                                              std::move(purchaseDate), isAux, context);
}

QCoro::Task<bool> PurchaseInvoiceProvider::submitPurchase(QWidget *context)
{
    const QPointer<PurchaseInvoiceProvider> self(this);
    // The lambda is no coroutine itself: it passes self by value to refreshIfAlive, whose frame
    // keeps the pointer even if the lambda is destroyed while the refresh is suspended. The
    // QPointer lets the refresh find out that the state has gone.
    PurchaseSubmissionController::Refresh refresh = [self](QWidget *where) { return refreshIfAlive(self, where); };
    co_return co_await PurchaseSubmissionController::submitAndRefresh(this, context, std::move(refresh));
}

QCoro::Task<bool> PurchaseInvoiceProvider::editPurchase(QWidget *context)
{
    const QPointer<PurchaseInvoiceProvider> self(this);
    // Same guard as in submitPurchase; the result of the edit is handed to the caller unchanged.
    PurchaseSubmissionController::Refresh refresh = [self](QWidget *where) { return refreshIfAlive(self, where); };
    co_return co_await PurchaseSubmissionController::editAndRefresh(this, context, std::move(refresh));
}

QCoro::Task<void> PurchaseInvoiceProvider::pickFile(QWidget *context)
{
    QPointer<PurchaseInvoiceProvider> self(this);
    try {
        // The controller and its task are named: GCC 12 destroys an awaited temporary twice.
        PurchaseFileController files(this);
        // files is declared before step, so it is destroyed after the task that works on it. A
        // std::exception from the task ends in the log and does not reach the caller, and the
        // notification is then skipped.
        QCoro::Task<void> step = files.pickInventoryFile(context);
        co_await std::move(step);
        if (self)
            safeNotify();
    } catch (const std::exception &error) {
        Logger::writeLog(kModuleTag + QStringLiteral(" error picking file: ") + QString::fromUtf8(error.what()));
    }
}

QCoro::Task<void> PurchaseInvoiceProvider::processFile(QWidget *context)
{
    QPointer<PurchaseInvoiceProvider> self(this);
    try {
        // The controller and its task are named: GCC 12 destroys an awaited temporary twice.
        PurchaseFileController files(this);
        // Same order as in pickFile: the controller must outlive its task.
        QCoro::Task<void> step = files.onClickProcessFile(context);
        co_await std::move(step);
        if (self)
            safeNotify();
    } catch (const std::exception &error) {
        Logger::writeLog(kModuleTag + QStringLiteral(" error processing file: ") + QString::fromUtf8(error.what()));
    }
}
