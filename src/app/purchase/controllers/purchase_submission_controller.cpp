/*
 * Submits, edits and deletes purchase invoices on the server and brings the outcome back to the
 * screen. A new purchase passes from submitPurchase (confirmation) to reviewNegativeInventory,
 * which either goes straight to upsertPurchase or first opens a dialog whose update action posts
 * through onSubmitPurchaseNegativeInventory. The rows of that dialog live in the session's
 * NegativeinventoryProvider, so the review must fill them before the adjustments are read. Work is
 * asynchronous, and the provider is held in a QPointer and checked again after waits.
 * submitAndRefresh and editAndRefresh wrap the submit and edit flows and reset the form once the
 * server has accepted the data.
 */
#include "purchase/controllers/purchase_submission_controller.h"

#include "core/calculations/number_text.h"
#include "core/logging/logger.h"
#include "core/models/negativeinventory_provider.h"
#include "core/network/api_constants.h"
#include "core/network/custom_http_client.h"
#include "core/session/session_providers.h"
#include "core/utils/json_values.h"
#include "core/views/flash_bar.h"
#include "inventory/services/inventory_services.h"
#include "purchase/controllers/purchase_data_controller.h"
#include "purchase/controllers/purchase_dialog_runner.h"
#include "purchase/controllers/purchase_invoice_main_controller.h"
#include "purchase/controllers/purchase_invoice_provider.h"
#include "purchase/services/purchase_invoice_services.h"
#include "purchase/services/purchase_services.h"

#include <QJsonObject>
#include <QWidget>
#include <exception>

namespace {

const QString kTag = QStringLiteral("PURCHASE   | ");

void log(const QString &text)
{
    Logger::writeLog(kTag + text);
}

// An adjustment typed in the negative-stock dialog: digits only, empty as 0.
qint64 typedWhole(QString &text)
{
    // Writes the 0 back into the caller's text, so an empty field in the dialog's row also becomes
    // "0". Text that is not a whole number counts as 0 but stays as typed.
    if (text.trimmed().isEmpty())
        text = QStringLiteral("0");
    return NumberText::toWhole(text).value_or(0);
}

// Width handed to the negative-stock dialog: that of the top-level window, not of the widget
// itself, or 1000 when there is no context.
double screenWidth(QWidget *context)
{
    if (context && context->window())
        return context->window()->width();
    return 1000;
}

// A finished submission's state: not loading, observers told.
void endLoading(PurchaseInvoiceProvider *provider)
{
    if (provider)
        provider->setIsSubmitLoading(false);
}

} // namespace

// Hands the lines over and leaves an empty array behind, so a second call without a new submission
// in between gets nothing.
QJsonArray PurchaseSubmissionController::takeNotInsertedLines()
{
    return std::exchange(m_notInserted, QJsonArray());
}

void PurchaseSubmissionController::showServerErrors(const QJsonValue &errors, bool blankAfterEach)
{
    if (!m_provider)
        return;
    QStringList messages;
    // An array gives one message per entry, and any other value becomes a single message. With
    // blankAfterEach, array entries get a trailing space: ["a","b"] becomes "a " and "b ".
    if (errors.isArray()) {
        for (const QJsonValue &entry : errors.toArray())
            messages.append(blankAfterEach ? jsonText(entry) + QLatin1Char(' ') : jsonText(entry));
    } else {
        messages.append(jsonText(errors));
    }
    m_provider->showServerErrors(messages);
}

// True only when the purchase was stored. A declined confirmation and an exception both come back
// as false, so the caller cannot tell them apart by the result.
QCoro::Task<bool> PurchaseSubmissionController::submitPurchase(QWidget *context)
{
    log(QStringLiteral(" inside submit purchase invoice"));
    // The provider can be destroyed while the dialog is open. The QPointer then turns null, which
    // the check after the wait relies on.
    const QPointer<PurchaseInvoiceProvider> provider = m_provider;
    const bool proceed = co_await PurchaseDialogRunner::runConfirm(
        context, QStringLiteral("Confirm Submission"),
        QStringLiteral("Please review all items and their quantities before submitting because these can't be "
                       "edited after submission."));
    // The loading state has not been set yet at this point, so leaving here needs no endLoading.
    if (!proceed || !provider)
        co_return false;
    try {
        co_return co_await reviewNegativeInventory(context);
    } catch (const std::exception &error) {
        log(QStringLiteral(" error while submitting purchase: ") + QString::fromUtf8(error.what()));
    }
    endLoading(provider);
    co_return false;
}

// Looks for products of this invoice that the server lists with negative stock. If there are any,
// the user's adjustments are sent along with the purchase; otherwise the purchase is posted
// directly. Exceptions are logged and become false.
QCoro::Task<bool> PurchaseSubmissionController::reviewNegativeInventory(QWidget *context)
{
    log(QStringLiteral(" inside review negative inventory"));
    const QPointer<PurchaseInvoiceProvider> provider = m_provider;
    if (!provider)
        co_return false;
    provider->setIsSubmitLoading(true);
    bool result = false;
    try {
        PurchaseSubmissionDocument document = PurchaseInvoiceMainController(provider).arrangeDataToSubmit();
        const QJsonArray records = co_await InventoryServices::fetchCurrentNegativeInventory(context,
                                                                                             document.skuIDsList);
        if (!provider)
            co_return false;
        QList<DummyBatchInventory> &review = NegativeinventoryProvider::session().dummyBatchInventory;
        // The list is shared by the session, so rows left from an earlier submission must go
        // before this one is matched; otherwise their adjustments would be sent with this
        // purchase.
        review.clear();
        const QJsonArray entries = document.purchaseData.toObject().value(QLatin1String("purchaseInventory")).toArray();
        for (const QJsonValue &value : entries) {
            const QJsonObject entry = value.toObject();
            const QString skuID = jsonText(entry.value(QLatin1String("skuID")));
            // Free goods count as received stock too: 10 purchased and 2 free give 12. A missing
            // or unreadable quantity counts as 0.
            const double bought = NumberText::toDouble(entry.value(QLatin1String("purchasedQuantity"))).value_or(0)
                                  + NumberText::toDouble(entry.value(QLatin1String("freeQuantity"))).value_or(0);
            // Each invoice entry takes the first record with its skuID, and an entry without one
            // adds no row. Two batches of the same product therefore give two rows, each with its
            // own batch number and quantity.
            for (const QJsonValue &record : records) {
                if (jsonText(record.toObject().value(QLatin1String("skuID"))) != skuID)
                    continue;
                review.append(InventoryServices::setNegativeInventoryDataToDummyModel(
                    record.toObject(), jsonText(entry.value(QLatin1String("batchNo"))), QStringLiteral("0"),
                    jsonText(entry.value(QLatin1String("pack"))), bought));
                break;
            }
        }
        if (!review.isEmpty()) {
            log(QStringLiteral(" some products found to review negative inventory."));
            const PurchaseRequest::OrderedJson purchaseData = document.purchaseData;
            // The closure keeps its own copy of the purchase data and a guarded provider, as it
            // runs later, when the user confirms in the dialog. Being a coroutine, it reads its
            // captures from the closure object, which must therefore outlive the running task.
            PurchaseDialogRunner::UpdateAction onUpdate = [provider,
                                                           purchaseData](QWidget *dialog) -> QCoro::Task<bool> {
                if (!provider)
                    co_return false;
                PurchaseSubmissionController controller(provider);
                co_return co_await controller.onSubmitPurchaseNegativeInventory(purchaseData, dialog);
            };
            const std::optional<bool> answer =
                co_await PurchaseDialogRunner::runNegativeStock(context, screenWidth(context), std::move(onUpdate));
            // A dialog closed without an answer counts as not stored.
            result = answer.value_or(false);
        } else {
            log(QStringLiteral(" no products found to review negative inventory. Proceeding to purchase"));
            // Additional costs are added here because this path skips
            // onSubmitPurchaseNegativeInventory, which adds them for the dialog path. Each path
            // thus adds them once.
            PurchaseRequest::OrderedJson purchaseData = document.purchaseData;
            purchaseData.add(QStringLiteral("additionalCosts"),
                             PurchaseInvoiceMainController(provider).additionalCostsJson());
            result = co_await upsertPurchase(purchaseData, context);
        }
    } catch (const std::exception &error) {
        log(QStringLiteral(" error while reviewing negative inventory: ") + QString::fromUtf8(error.what()));
        result = false;
    }
    // Reached from both paths and after an exception. upsertPurchase may have ended the loading
    // state already; setting it to false again covers a dialog closed without sending.
    endLoading(provider);
    co_return result;
}

// The dialog's update action: turns the reviewed rows into negativeInventoryToAdjust and posts
// them in the same request as the purchase. The data arrives by value, so the additions do not
// reach the caller's copy.
QCoro::Task<bool>
PurchaseSubmissionController::onSubmitPurchaseNegativeInventory(PurchaseRequest::OrderedJson purchaseData,
                                                                QWidget *context)
{
    log(QStringLiteral(" inside negative inventory submit."));
    QList<PurchaseRequest::OrderedJson> adjustments;
    // The rows are taken by reference because typedWhole may write "0" into their fields.
    for (DummyBatchInventory &row : NegativeinventoryProvider::session().dummyBatchInventory) {
        const qint64 packs = typedWhole(row.bulkAdjustController);
        const qint64 loose = typedWhole(row.looseAdjustController);
        // A row is dropped only when neither amount is above 0: 0 packs with 5 loose is sent, 0
        // with 0 is not. With no row left, the purchase still goes out with an empty list.
        if (packs <= 0 && loose <= 0)
            continue;
        PurchaseRequest::OrderedJson entry;
        entry.add(QStringLiteral("skuID"), row.skuID)
            .add(QStringLiteral("salesID"), row.salesID)
            .add(QStringLiteral("userID"), row.userID)
            .add(QStringLiteral("batchNo"), row.batchNo)
            .add(QStringLiteral("pack"), row.pack)
            .add(QStringLiteral("quantityAdjusting"), packs)
            .add(QStringLiteral("tabletsAdjusting"), loose);
        adjustments.append(entry);
    }
    purchaseData.add(QStringLiteral("additionalCosts"), PurchaseInvoiceMainController(m_provider).additionalCostsJson())
        .add(QStringLiteral("negativeInventoryToAdjust"), adjustments);
    co_return co_await upsertPurchase(purchaseData, context);
}

// Posts the purchase and returns true only for status 200. Failures are shown through the provider
// and end the loading state here, so callers need not report them again.
QCoro::Task<bool> PurchaseSubmissionController::upsertPurchase(PurchaseRequest::OrderedJson purchaseData,
                                                               QWidget *context)
{
    log(QStringLiteral(" Entered into Upsert Purchase"));
    const QPointer<PurchaseInvoiceProvider> provider = m_provider;
    const QPointer<QWidget> screen = context;
    if (!provider)
        co_return false;
    // Read once before the request, so the log line and the post use the same value.
    const bool aux = provider->isAux();
    log(aux ? QStringLiteral(" purchase data uploading for aux") : QStringLiteral(" purchase data uploading for main"));
    // Read before the wait: the invoice may change while the request runs.
    const QString draftID = provider->draftID();
    const QString draftType = provider->draftType();
    const QString invoiceNo = provider->invoiceNoController();

    std::optional<HttpResponse> response;
    try {
        response = co_await CustomHttpClient::post(ApiConstants::URL() + QStringLiteral("upsert_purchase/"),
                                                   purchaseData.text(), context, aux);
    } catch (const std::exception &error) {
        log(QStringLiteral(" error while uploading purchase: ") + QString::fromUtf8(error.what()));
    }
    if (!provider)
        co_return false;
    // Nothing was sent (no screen to send from) or nothing came back.
    if (response && response->statusCode == 0 && response->body.isEmpty())
        response.reset();
    // Covers a request that threw as well, since response then was never assigned.
    if (!response) {
        showServerErrors(kNoReplyMessage, false);
        endLoading(provider);
        co_return false;
    }
    log(QStringLiteral(" upsert purchase reply: ") + QString::fromUtf8(response->body));
    const std::optional<QJsonValue> reply = PurchaseRequest::decode(*response);
    // A reply that is not a JSON object becomes an empty object, so the lookups below yield
    // undefined instead of failing.
    const QJsonObject body = reply && reply->isObject() ? reply->toObject() : QJsonObject();

    // The status alone decides: with 200 the purchase counts as stored even if the reply cannot be
    // read. Reporting a failure here would invite the user to submit the same purchase twice.
    if (response->statusCode == 200) {
        if (!reply)
            log(QStringLiteral(" the purchase was stored; its reply is not JSON"));
        // The draft's status changes only after the purchase is stored, so a refused purchase
        // leaves its draft as it was. The ID, number and type are those read before the request.
        if (!draftID.isEmpty())
            co_await changePurchaseDraftStatus(draftID, invoiceNo, context, draftType);
        const QJsonValue notInserted = body.value(QLatin1String("not_inserted_combinations"));
        // Assigned even when the reply has no such list, so lines from an earlier submission on
        // this controller do not linger.
        m_notInserted = notInserted.isArray() ? notInserted.toArray() : QJsonArray();
        if (screen)
            showSuccessFlashBar(screen, kStoredMessage);
        endLoading(provider);
        co_return true;
    }

    const QJsonValue errors = body.value(QLatin1String("errors"));
    log(QStringLiteral(" upsert purchase errors: ") + jsonText(errors));
    // A missing key reads as undefined and an explicit null as null; both would give the user no
    // reason, so the status is shown instead.
    if (errors.isUndefined() || errors.isNull())
        showServerErrors(QStringLiteral("The server did not store the purchase (status %1).")
                             .arg(response->statusCode),
                         false);
    else
        showServerErrors(errors, false);
    endLoading(provider);
    co_return false;
}

// Reports failure by throwing PurchaseEditError, unlike the submission methods, which return
// false. A normal return means the server accepted the edit.
QCoro::Task<void> PurchaseSubmissionController::editPurchase(QWidget *context)
{
    log(QStringLiteral(" inside edit purchase invoice"));
    const QPointer<PurchaseInvoiceProvider> provider = m_provider;
    const QPointer<QWidget> screen = context;
    if (!provider)
        throw PurchaseEditError("Purchase update failed");
    // The server checks the role too; asking first keeps a refused edit from
    // touching the invoice at all.
    if (!UIComponentEntitlementController::getUIControlForRole(QStringLiteral("purchase_edit"))) {
        log(QStringLiteral(" purchase edit refused: the role lacks purchase_edit"));
        if (screen)
            showWarningFlashBar(screen, kNoEditRightMessage);
        throw PurchaseEditError(kNoEditRightMessage.toStdString());
    }
    provider->setIsSubmitLoading(true);
    PurchaseRequest::OrderedJson purchaseData =
        PurchaseInvoiceMainController(provider).arrangeDataToSubmit(true).purchaseData;
    purchaseData.add(QStringLiteral("additionalCosts"), PurchaseInvoiceMainController(provider).additionalCostsJson());

    const std::optional<HttpResponse> response =
        co_await PurchaseInvoiceServices().editPurchaseService(purchaseData.toObject(), context);
    // The form is gone, so nothing can be shown or reset; the exception still tells the caller not
    // to carry on.
    if (!provider)
        throw PurchaseEditError("Purchase update failed");
    if (!response || response->statusCode != 200) {
        QString message;
        if (!response) {
            showServerErrors(kNoReplyMessage, false);
        } else {
            const std::optional<QJsonValue> reply = PurchaseRequest::decode(*response);
            const QJsonObject body = reply && reply->isObject() ? reply->toObject() : QJsonObject();
            const QJsonValue errors = body.value(QLatin1String("errors"));
            if (errors.isUndefined() || errors.isNull())
                showServerErrors(QStringLiteral("The server did not update the purchase (status %1).")
                                     .arg(response->statusCode),
                                 false);
            else
                showServerErrors(errors, errors.isArray());
            // Without a reply the message stays empty, and the exception then carries the fixed
            // text. The user sees the errors entries, while message goes into the exception.
            message = jsonText(body.value(QLatin1String("message")));
        }
        provider->setIsSearchLoading(false);
        endLoading(provider);
        throw PurchaseEditError(message.isEmpty() ? "Purchase update failed" : message.toStdString());
    }
    if (screen)
        showSuccessFlashBar(screen, kUpdatedMessage);
    // An accepted edit locks the form into view mode before the history reloads. The loading state
    // lasts until that reload is done.
    provider->setIsViewMode(true);
    // The side panel shows the day's purchases: the edited one changed there too.
    co_await provider->loadPurchaseHistoryWithContext(provider->purchaseHistoryDateController(), context);
    endLoading(provider);
}

// Deletes a whole purchase by its IDs and date. It uses no provider, so the caller must refresh
// its own view after true. A missing right, an exception, no response and any status other than
// 200 give false.
QCoro::Task<bool> PurchaseSubmissionController::deleteInvoice(QString purchaseID, QString supplierID,
                                                              QString purchaseDate, bool isAux, QWidget *context)
{
    const QPointer<QWidget> screen = context;
    if (!UIComponentEntitlementController::getUIControlForRole(QStringLiteral("purchase_edit"))) {
        log(QStringLiteral(" deleteInvoice refused: the role lacks purchase_edit, for: ") + purchaseID);
        if (screen)
            showWarningFlashBar(screen, kNoEditRightMessage);
        co_return false;
    }
    const QJsonObject body{{QStringLiteral("purchaseID"), purchaseID},
                           {QStringLiteral("supplierID"), supplierID},
                           {QStringLiteral("purchaseDate"), purchaseDate},
                           {QStringLiteral("isAux"), isAux}};
    // Stays empty when the request throws, so an exception ends in the same failure message as a
    // refused request.
    std::optional<HttpResponse> response;
    try {
        response = co_await PurchaseInvoiceServices().deleteCompletePurchaseService(body, context);
    } catch (const std::exception &error) {
        log(QStringLiteral(" error deleting invoice: ") + QString::fromUtf8(error.what()));
    }
    if (response && response->statusCode == 200) {
        log(QStringLiteral(" deleteInvoice success: ") + purchaseID);
        co_return true;
    }
    log(QStringLiteral(" deleteInvoice failed for: ") + purchaseID);
    if (screen)
        showWarningFlashBar(screen, kDeleteFailedMessage);
    co_return false;
}

// Runs the whole submission with a controller of its own, then resets the form. A given refresh
// replaces clearAllData rather than adding to it.
QCoro::Task<bool> PurchaseSubmissionController::submitAndRefresh(PurchaseInvoiceProvider *invoice, QWidget *context,
                                                                 Refresh refresh)
{
    const QPointer<PurchaseInvoiceProvider> provider = invoice;
    const QPointer<QWidget> screen = context;
    if (!provider)
        co_return false;
    PurchaseSubmissionController controller(provider);
    const bool stored = co_await controller.submitPurchase(context);
    // With the form gone there is nothing to refresh, but the caller still learns whether the
    // purchase was stored.
    if (!provider)
        co_return stored;
    if (!stored) {
        // Also reached when the user declined the confirmation, so listeners are told even though
        // nothing was sent.
        provider->notifyListeners();
        co_return false;
    }
    const QJsonArray refused = controller.takeNotInsertedLines();
    if (refresh)
        co_await refresh(context);
    else
        provider->clearAllData();
    // Refused lines go back into the form only after the reset; loaded earlier, they could be
    // wiped by it. The provider and screen are checked again because refresh may have waited.
    if (provider && screen && !refused.isEmpty()) {
        PurchaseDataController loader(provider);
        co_await loader.setBackendDataToView(refused, PurchaseDataController::kNotInserted, screen);
    }
    co_return true;
}

// Edit counterpart of submitAndRefresh: turns the PurchaseEditError from editPurchase into false
// and resets the form only after an accepted edit.
QCoro::Task<bool> PurchaseSubmissionController::editAndRefresh(PurchaseInvoiceProvider *invoice, QWidget *context,
                                                               Refresh refresh)
{
    const QPointer<PurchaseInvoiceProvider> provider = invoice;
    if (!provider)
        co_return false;
    try {
        // The temporary controller lives until the end of this full expression, wait included, so
        // editPurchase can use its members throughout.
        co_await PurchaseSubmissionController(provider).editPurchase(context);
    } catch (const PurchaseEditError &error) {
        log(QStringLiteral(" purchase edit failed: ") + QString::fromUtf8(error.what()));
        if (provider)
            provider->notifyListeners();
        co_return false;
    }
    // The server has already accepted the edit, so the result stays true even though no form is
    // left to reset.
    if (!provider)
        co_return true;
    if (refresh)
        co_await refresh(context);
    else
        provider->clearAllData();
    co_return true;
}
