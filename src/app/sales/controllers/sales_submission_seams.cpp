/*
 * Defines the replaceable operations of the submission and their defaults. Callers go through the
 * static function members, which start out pointing at the local default functions; reset puts
 * these back. Most defaults forward to a controller, service or validator, while the loading one
 * sets a tab flag directly.
 */
#include "sales/controllers/sales_submission_seams.h"

#include "core/utils/fire_and_forget.h"
#include "core/utils/form_validators.h"
#include "inventory/services/inventory_services.h"
#include "sales/controllers/common_sales_controller.h"
#include "sales/model/sales_tab_model.h"
#include "sales/services/sales_services.h"

#include <QJsonObject>
#include <QWidget>

namespace {

// The defaults are the operations that own these topics.
std::shared_ptr<SalesTabModel> defaultClone(const SalesTabModel &tab)
{
    return tab.clone();
}

void defaultClearAllData(SalesTabModel &tab)
{
    tab.clearAllData();
}

// The alert is sized from the top-level window of the context. With a null context it gets width
// 1000 and height 700. The tab's shared pointer is moved into the alert, which runs on after this
// returns.
void defaultPrescriptionAlert(std::shared_ptr<SalesTabModel> tab, QWidget *context)
{
    const QWidget *window = context ? context->window() : nullptr;
    const double width = window ? window->width() : 1000;
    const double height = window ? window->height() : 700;
    fireAndForget(CommonSalesController::prescriptionAlert(std::move(tab), context, height, width),
                  QStringLiteral("the prescription alert"));
}

QCoro::Task<void> defaultLoadHistoricalSales(QWidget *context)
{
    co_await CommonSalesController::load_historical_sales(context);
}

// draftID and body both live in the coroutine's frame, so they last until the awaited deletion
// ends.
QCoro::Task<void> defaultDeleteDraft(QString draftID, QWidget *context)
{
    QJsonObject body;
    body.insert(QStringLiteral("draftID"), draftID);
    co_await SalesServices::deleteMainSalesDraftService(body, context);
}

std::optional<QString> defaultValidateGSTIN(const QString &text, bool required)
{
    return FormValidators::validateGSTIN(text, required);
}

// The SKU list is taken by value, so the caller's own list may go away while this is suspended.
QCoro::Task<QJsonArray> defaultFetchNegativeInventory(QWidget *context, QStringList skuIDs)
{
    co_return co_await InventoryServices::fetchCurrentNegativeInventory(context, std::move(skuIDs));
}

// Writes the flag and notifies no one; a replacement can add that.
void defaultSetSubmitLoading(SalesTabModel &tab, bool value)
{
    tab.isSubmitLoading = value;
}

} // namespace

// These members are set up during static initialization, whose order across source files isn't
// fixed. Replacements should therefore be assigned once the program is running, not from another
// file's static initializer.
std::function<std::shared_ptr<SalesTabModel>(const SalesTabModel &)> SalesSubmissionSeams::cloneTab = defaultClone;
std::function<void(SalesTabModel &)> SalesSubmissionSeams::clearAllData = defaultClearAllData;
std::function<void(std::shared_ptr<SalesTabModel>, QWidget *)> SalesSubmissionSeams::prescriptionAlert =
    defaultPrescriptionAlert;
std::function<QCoro::Task<void>(QWidget *)> SalesSubmissionSeams::loadHistoricalSales = defaultLoadHistoricalSales;
std::function<QCoro::Task<void>(QString, QWidget *)> SalesSubmissionSeams::deleteMainSalesDraft = defaultDeleteDraft;
std::function<std::optional<QString>(const QString &, bool)> SalesSubmissionSeams::validateGSTIN =
    defaultValidateGSTIN;
std::function<QCoro::Task<QJsonArray>(QWidget *, QStringList)> SalesSubmissionSeams::fetchCurrentNegativeInventory =
    defaultFetchNegativeInventory;
std::function<void(SalesTabModel &, bool)> SalesSubmissionSeams::setSubmitLoading = defaultSetSubmitLoading;

// This also discards replacements the application installed. A new member needs its default both
// in its definition above and here, or a replacement would survive the reset.
void SalesSubmissionSeams::reset()
{
    cloneTab = defaultClone;
    clearAllData = defaultClearAllData;
    prescriptionAlert = defaultPrescriptionAlert;
    loadHistoricalSales = defaultLoadHistoricalSales;
    deleteMainSalesDraft = defaultDeleteDraft;
    validateGSTIN = defaultValidateGSTIN;
    fetchCurrentNegativeInventory = defaultFetchNegativeInventory;
    setSubmitLoading = defaultSetSubmitLoading;
}
