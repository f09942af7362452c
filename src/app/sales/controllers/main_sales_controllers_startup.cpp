// The main-sales drafts list, opening a draft in a tab of its own, and what the
// billing screen loads when it opens.
#include "sales/controllers/main_sales_controllers.h"

#include "core/logging/logger.h"
#include "core/utils/fire_and_forget.h"
#include "sales/controllers/bill_message.h"
#include "core/utils/json_values.h"
#include "sales/controllers/common_sales_controller.h"
#include "sales/model/sales_model.h"
#include "sales/model/sales_tab_model.h"
#include "sales/services/sales_services.h"

#include <QPointer>

namespace {

const QString kSalesTag = QStringLiteral("SALES      | ");

} // namespace

// The day's history is the sales module's own; the bill logo comes through the
// wiring, as start-up services sit above sales.
MainSalesControllers::StartupSteps MainSalesControllers::startupSteps{
    [] { return SalesModel::session().salesData.isEmpty(); },
    [](QWidget *context) { return CommonSalesController::load_historical_sales(context); },
    nullptr};

QCoro::Task<void> MainSalesControllers::functionsToCallAtSalesStartup(QWidget *context)
{
    Logger::writeLog(kSalesTag + QStringLiteral(" calling main sales startup function"));
    const QPointer<MainSalesControllers> self(this);
    const QPointer<QWidget> screen(context);

    // A compact-sales terminal loads the day's history from its own screen.
    if (!SalesModel::session().smallSalesEnabled) {
        const StartupSteps steps = startupSteps;
        if (steps.isSalesHistoryEmpty && steps.loadSalesHistory) {
            if (steps.isSalesHistoryEmpty())
                co_await steps.loadSalesHistory(screen.data());
        } else {
            Logger::writeLog(kSalesTag + QStringLiteral(" no sales history loader registered, history not loaded"));
        }
    }
    if (!self)
        co_return;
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
    const QPointer<SalesModel> session = SalesModel::current();
    session->salesDrafts.clear();
    const std::optional<QJsonObject> reply = co_await SalesServices::getSalesDraftService(context);
    // Another store's drafts stay out of a session that began meanwhile.
    if (!self || !session)
        co_return;
    // A second fetch that ran meanwhile has filled the list already.
    SalesModel::session().salesDrafts.clear();
    if (reply) {
        const QJsonValue drafts = reply->value(QLatin1String("drafts"));
        if (!drafts.isArray())
            Logger::writeLog(kSalesTag + QStringLiteral(" drafts reply without a \"drafts\" list"));
        for (const QJsonValue &draft : drafts.toArray())
            SalesModel::session().salesDrafts.append(SalesDraftModel::setDataFromJson(draft.toObject()));
    }
    notifyListeners();
}

QCoro::Task<std::optional<QJsonObject>> MainSalesControllers::onSelectDraft(SalesDraftModel draft, QWidget *context)
{
    QJsonObject body;
    body.insert(QStringLiteral("draftID"), draft.draftID);
    co_return co_await SalesServices::getDraftByIDService(body, context);
}

QCoro::Task<std::shared_ptr<SalesTabModel>> MainSalesControllers::openDraftOnNewTab(SalesDraftModel draft,
                                                                                    QWidget *context)
{
    const QPointer<QWidget> screen(context);
    const QPointer<SalesModel> session = SalesModel::current();
    const std::optional<QJsonObject> reply = co_await onSelectDraft(draft, context);
    // A draft asked for in a session that has ended is not opened in the next.
    if (!reply || !session)
        co_return std::shared_ptr<SalesTabModel>();
    const QJsonValue record = reply->value(QLatin1String("draft"));
    if (!record.isObject() || record.toObject().isEmpty()) {
        Logger::writeLog(kSalesTag + QStringLiteral(" draft reply without a draft: ") + draft.draftID);
        co_return std::shared_ptr<SalesTabModel>();
    }
    if (!CommonSalesController::newTab(screen.data()))
        co_return std::shared_ptr<SalesTabModel>();
    const std::shared_ptr<SalesTabModel> tab = SalesModel::session().salesViewModel().last().sales;
    if (tab)
        tab->draftResponse = record.toObject();
    co_return tab;
}

QCoro::Task<bool> MainSalesControllers::loadDraftsOnNewTab(std::shared_ptr<SalesTabModel> tab, QWidget *context)
{
    // The screen may go while a request runs; a gone one is not touched again.
    const QPointer<QWidget> screen(context);
    const QJsonObject draft = tab->draftResponse;
    const std::weak_ptr<SalesTabModel> weakTab = tab;
    const bool loaded = co_await setBackendDataToView(tab, draft, QStringLiteral("mainSalesDraft"), screen.data());
    tab.reset();
    std::shared_ptr<SalesTabModel> live = weakTab.lock();
    if (!loaded || !live) {
        Logger::writeLog(kSalesTag + QStringLiteral(" draft not loaded: ") + jsonText(draft.value(QLatin1String("draftID"))));
        co_return false;
    }
    // The message after a sale needs the ten digits of a stored "+91" number.
    live->selectedCustomer.phoneNo = tenDigitMobileNumber(live->selectedCustomer.phoneNo);
    live->selectedCustomer.whatsappNo = tenDigitMobileNumber(live->selectedCustomer.whatsappNo);
    live->mobileNumberController = tenDigitMobileNumber(live->mobileNumberController);
    const QString userID = live->selectedCustomer.userID;
    live.reset();

    const qint64 balance = co_await SalesServices::getCustomerBalanceService(userID, screen.data());
    live = weakTab.lock();
    if (!live) {
        Logger::writeLog(kSalesTag + QStringLiteral(" draft not loaded: its tab was closed"));
        co_return false;
    }
    if (live->selectedCustomer.userID == userID)
        live->selectedCustomer.advanceBalance = balance;
    live->draftID = jsonText(draft.value(QLatin1String("draftID")));
    live->isViewMode = true;
    Logger::writeLog(kSalesTag + QStringLiteral(" draft: ") + live->draftID + QStringLiteral(" is set to view."));
    co_return true;
}

QCoro::Task<bool> MainSalesControllers::deleteMainSalesDraft(SalesDraftModel draft, QWidget *context)
{
    const QPointer<MainSalesControllers> self(this);
    QJsonObject body;
    body.insert(QStringLiteral("draftID"), draft.draftID);
    const QPointer<SalesModel> session = SalesModel::current();
    const std::optional<QJsonDocument> reply = co_await SalesServices::deleteMainSalesDraftService(body, context);
    if (!reply)
        co_return false;
    if (session)
        session->salesDrafts.removeIf([&draft](const SalesDraftModel &entry) { return entry.draftID == draft.draftID; });
    if (self)
        notifyListeners();
    co_return true;
}

QCoro::Task<void> MainSalesControllers::getStorePrintLogo(QWidget *context)
{
    const StartupSteps steps = startupSteps;
    if (!steps.loadStoreLogo) {
        Logger::writeLog(kSalesTag + QStringLiteral(" no store logo loader registered, logo not loaded"));
        co_return;
    }
    co_await steps.loadStoreLogo(context);
}
