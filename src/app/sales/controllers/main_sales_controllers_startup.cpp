// What the billing screen loads when it opens, and the entry points of the
// drafts (SalesDrafts).
#include "sales/controllers/main_sales_controllers.h"

#include "core/logging/logger.h"
#include "core/utils/fire_and_forget.h"
#include "sales/controllers/bill_message.h"
#include "sales/controllers/common_sales_controller.h"
#include "sales/controllers/sales_drafts.h"
#include "sales/model/sales_model.h"
#include "sales/model/sales_tab_model.h"

#include <QPointer>
#include <QWidget>
#include <utility>

namespace {

const QString kSalesTag = QStringLiteral("SALES      | ");

} // namespace

// The day's history is the sales module's own; the bill logo comes through the
// wiring, as start-up services sit above sales.
MainSalesControllers::StartupSteps MainSalesControllers::startupSteps{
    [] { return SalesModel::session().salesData.isEmpty(); },
    [](QWidget *context) { return CommonSalesController::load_historical_sales(context); },
    nullptr};

// The steps run one after the other: the day's history, the message templates, the drafts, then
// the logo. The first three are skipped when their data is already there, so opening the screen
// again does not fetch them twice.
QCoro::Task<void> MainSalesControllers::functionsToCallAtSalesStartup(QWidget *context)
{
    Logger::writeLog(kSalesTag + QStringLiteral(" calling main sales startup function"));
    // Both the controller and the screen may be destroyed while a step is suspended. The
    // controller is tested after the awaits, and the screen is passed on through its guard, which
    // gives null once the widget is gone.
    const QPointer<MainSalesControllers> self(this);
    const QPointer<QWidget> screen(context);

    // A compact-sales terminal loads the day's history from its own screen.
    if (!SalesModel::session().smallSalesEnabled) {
        // A copy, so the loader being awaited stays alive even if startupSteps is assigned again
        // meanwhile.
        const StartupSteps steps = startupSteps;
        // Both functions must be set. If either is missing, the step is logged and skipped, and
        // the rest of the start-up goes on.
        if (steps.isSalesHistoryEmpty && steps.loadSalesHistory) {
            if (steps.isSalesHistoryEmpty())
                co_await steps.loadSalesHistory(screen.data());
        } else {
            Logger::writeLog(kSalesTag + QStringLiteral(" no sales history loader registered, history not loaded"));
        }
    }
    if (!self)
        co_return;
    // Not awaited, so the drafts and the logo do not wait for the templates.
    if (BillMessage &message = BillMessage::session(); message.templates.whatsappOrderMessage.isEmpty())
        fireAndForget(message.getWhatsappMessage(screen.data()),
                      QStringLiteral("fetching the WhatsApp message templates"));
    if (SalesModel::session().salesDrafts.isEmpty())
        co_await fetchAllMainSalesDrafts(screen.data());
    if (!self)
        co_return;
    co_await getStorePrintLogo(screen.data());
}

QCoro::Task<void> MainSalesControllers::fetchAllMainSalesDrafts(QWidget *context)
{
    const QPointer<MainSalesControllers> self(this);
    // The result says whether the draft list was replaced, and listeners are told only then. The
    // guard is needed because the controller may go during the request.
    const bool replaced = co_await SalesDrafts::fetchAllMainSalesDrafts(context);
    if (self && replaced)
        notifyListeners();
}

QCoro::Task<std::optional<QJsonObject>> MainSalesControllers::onSelectDraft(SalesDraftModel draft, QWidget *context)
{
    // The SalesDrafts task is handed straight back, so this is no coroutine itself and nothing
    // here touches the controller after the call. The other plain forwards below work the same
    // way.
    return SalesDrafts::onSelectDraft(std::move(draft), context);
}

QCoro::Task<std::shared_ptr<SalesTabModel>> MainSalesControllers::openDraftOnNewTab(SalesDraftModel draft,
                                                                                    QWidget *context)
{
    return SalesDrafts::openDraftOnNewTab(std::move(draft), context);
}

QCoro::Task<bool> MainSalesControllers::loadDraftsOnNewTab(std::shared_ptr<SalesTabModel> tab, QWidget *context)
{
    return SalesDrafts::loadDraftsOnNewTab(std::move(tab), context);
}

QCoro::Task<bool> MainSalesControllers::deleteMainSalesDraft(SalesDraftModel draft, QWidget *context)
{
    const QPointer<MainSalesControllers> self(this);
    // The outcome reaches the caller even when the controller has gone meanwhile; only the
    // notification is left out then.
    const bool deleted = co_await SalesDrafts::deleteMainSalesDraft(std::move(draft), context);
    if (self && deleted)
        notifyListeners();
    co_return deleted;
}

QCoro::Task<bool> MainSalesControllers::saveEditSalesDraft(std::shared_ptr<SalesTabModel> tab, QWidget *context)
{
    return SalesDrafts::saveEditSalesDraft(std::move(tab), context);
}

OrderedJsonObject MainSalesControllers::arrangeDataToSubmitDraft(const SalesTabModel &tab)
{
    return SalesDrafts::arrangeDataToSubmitDraft(tab);
}

QList<OrderedJsonObject> MainSalesControllers::arrangeMedicineArrayDataToSubmitDraft(const SalesTabModel &tab)
{
    return SalesDrafts::arrangeMedicineArrayDataToSubmitDraft(tab);
}

QList<OrderedJsonObject> MainSalesControllers::arrangePaymentDataForDraftToSend(const SalesTabModel &tab)
{
    return SalesDrafts::arrangePaymentDataForDraftToSend(tab);
}

OrderedJsonObject MainSalesControllers::arrangeCustomerDataToSubmit(const SalesTabModel &tab)
{
    return SalesDrafts::arrangeCustomerDataToSubmit(tab);
}

QCoro::Task<void> MainSalesControllers::getStorePrintLogo(QWidget *context)
{
    // Copied for the same reason as at start-up: the loader must outlive its own await.
    const StartupSteps steps = startupSteps;
    // The loader is null until the wiring sets one, and the screen then opens without a logo.
    if (!steps.loadStoreLogo) {
        Logger::writeLog(kSalesTag + QStringLiteral(" no store logo loader registered, logo not loaded"));
        co_return;
    }
    co_await steps.loadStoreLogo(context);
}
