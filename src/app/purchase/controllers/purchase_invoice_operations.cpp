// The invoice state's operations that hand the work to the controllers
// bound to it; kept apart so the controllers can include the state.
#include "core/calculations/calculation_clock.h"
#include "core/calculations/universal_date_formatter.h"
#include "core/logging/logger.h"
#include "purchase/controllers/purchase_draft_controller.h"
#include "purchase/controllers/purchase_invoice_provider.h"
#include "purchase/controllers/purchase_item_controller.h"

#include <exception>

namespace {

const QString kModuleTag = QStringLiteral("PURCHASE   | ");

} // namespace

QCoro::Task<void> PurchaseInvoiceProvider::initialize(QWidget *context, std::optional<QString> aiDraftID)
{
    if (m_isDisposed || m_isInitialized)
        co_return;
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
        QString date = purchaseHistoryDateController();
        if (date.isEmpty()) {
            date = UniversalDateFormatter::format(CalculationClock::today().toString(QStringLiteral("yyyy-MM-dd")),
                                                  QStringLiteral("dd-MMM-yy"));
            purchaseHistoryDateController() = date;
        }
        co_await loadPurchaseHistoryWithContext(date, context);
        if (!self)
            co_return;
        if (aiDraftID && !aiDraftID->isEmpty()) {
            co_await PurchaseDraftController(this).setDraftDataToView(*aiDraftID, QStringLiteral("aiUpload"), context);
            if (!self)
                co_return;
        }
        m_isInitialized = true;
    } catch (const std::exception &error) {
        Logger::writeLog(kModuleTag + QStringLiteral(" error during PurchaseInvoiceProvider.initialize: ")
                             + QString::fromUtf8(error.what()),
                         true);
    }
    if (!self)
        co_return;
    if (!m_isDisposed)
        m_isInitializing = false;
    safeNotify();
}

QCoro::Task<void> PurchaseInvoiceProvider::loadDraft(QString draftID, QWidget *context)
{
    QPointer<PurchaseInvoiceProvider> self(this);
    const QString historyDate = purchaseHistoryDateController();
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
    if (self)
        safeNotify();
}

void PurchaseInvoiceProvider::deleteItem(int index, QWidget *context)
{
    PurchaseItemController(this).deleteItem(index, context);
    notifyListeners();
}
