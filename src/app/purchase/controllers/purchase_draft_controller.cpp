/*
 * Moves purchase drafts between the server and the invoice state: it refills the drafts list,
 * loads one draft into the invoice, and sends the open invoice as a draft. Each method is a
 * coroutine that holds the state through a guarded pointer and tests it again after every wait,
 * because the invoice can be gone when the reply comes. Opening and saving raise the
 * search-loading flag before the request and lower it on the paths where the state still exists.
 */
#include "purchase/controllers/purchase_draft_controller.h"

#include "core/logging/logger.h"
#include "core/utils/fire_and_forget.h"
#include "core/utils/json_values.h"
#include "core/views/flash_bar.h"
#include "purchase/controllers/purchase_data_controller.h"
#include "purchase/controllers/purchase_invoice_main_controller.h"
#include "purchase/controllers/purchase_invoice_provider.h"
#include "purchase/models/purchase_draft_model.h"
#include "purchase/services/purchase_services.h"

#include <QJsonArray>
#include <stdexcept>

namespace {

const QString kModuleTag = QStringLiteral("PURCHASE   | ");

} // namespace

QCoro::Task<void> PurchaseDraftController::fetchAllDrafts(QWidget *context)
{
    QPointer<PurchaseInvoiceProvider> provider = m_provider;
    if (!provider)
        co_return;
    // Emptied and announced before the request, so views drop the old entries while the reply is
    // pending, and keep an empty list if none comes.
    provider->savedDrafts().clear();
    provider->notifyListeners();
    const std::optional<QJsonValue> reply = co_await getPurchaseDraftsService(context);
    if (!provider)
        co_return;
    if (reply) {
        // A later reload may have filled the list meanwhile: the last reply wins.
        provider->savedDrafts().clear();
        // A reply without a "drafts" array reads as an empty array here, so it leaves the list
        // empty instead of failing.
        for (const QJsonValue &entry : reply->toObject().value(QStringLiteral("drafts")).toArray())
            provider->savedDrafts().append(PurchaseDraftModel::fromJson(entry.toObject()));
    }
    provider->safeNotify();
}

QCoro::Task<void> PurchaseDraftController::setDraftDataToView(QString draftID, QString draftType, QWidget *context)
{
    QPointer<PurchaseInvoiceProvider> provider = m_provider;
    if (!provider)
        co_return;
    provider->setIsSearchLoading(true);
    const std::optional<QJsonObject> record = co_await getPurchaseDraftById(draftID, draftType, context);
    if (!provider)
        co_return;
    if (record) {
        // The fetched record's own type picks the loading mode; the draftType parameter only
        // serves the fetch above.
        const QString mode = record->value(QStringLiteral("draftType")).toString() == QLatin1String("purchaseCustomSave")
                                 ? QStringLiteral("draftUpload")
                                 : QStringLiteral("aiUpload");
        // Awaited, so the page shows itself loading until the draft's rows are in.
        PurchaseDataController loader(provider);
        // The loader is a local of this block, so it outlives the load awaited below.
        QCoro::Task<void> loading = loader.setBackendDataToView(*record, mode, context);
        try {
            // A failed load is logged and goes no further, so control still reaches the end, where
            // the loading flag is lowered.
            co_await std::move(loading);
        } catch (const std::exception &error) {
            Logger::writeLog(QStringLiteral("Error in loading purchase draft ") + draftID + QStringLiteral(": ")
                             + QString::fromUtf8(error.what()));
        }
    }
    if (!provider)
        co_return;
    provider->setIsSearchLoading(false);
}

QCoro::Task<void> PurchaseDraftController::savePurchaseDraft(QWidget *context)
{
    QPointer<PurchaseInvoiceProvider> provider = m_provider;
    if (!provider)
        co_return;
    if (provider->selectedSupplier().supplierID.isEmpty()) {
        showWarningFlashBar(context, kSelectSupplier);
        // Thrown before the loading flag is raised, so there is nothing to undo. The exception
        // reaches whoever awaits the task, after the warning has been shown.
        throw std::runtime_error(kSelectSupplier.toStdString());
    }
    provider->setIsSearchLoading(true);
    const PurchaseSubmissionDocument document = PurchaseInvoiceMainController(provider).arrangeDataToSubmit(false, true);
    // Read before the wait: the list entry is later looked up by the identity the draft had when
    // it was sent, even if the invoice's draft ID changes meanwhile.
    const QString previousID = provider->draftID();
    const QString draftType = provider->draftType();
    Logger::writeLog(kModuleTag + QStringLiteral(" Saving draft - Current draftID: ") + previousID);
    Logger::writeLog(kModuleTag + QStringLiteral(" Saving draft - Current draftType: ") + draftType);
    const std::optional<QJsonValue> reply = co_await savePurchaseDraftService(document.draft, context, draftType);
    if (!provider)
        co_return;
    const QJsonObject saved = reply ? reply->toObject() : QJsonObject();
    // True only for a JSON string. A key that is absent, null or a number fails, so a numeric
    // draftID makes the reply count as unreadable.
    const auto isText = [&saved](const char *key) { return saved.value(QLatin1String(key)).isString(); };
    if (!reply || !isText("draftID") || !isText("draftType") || !isText("supplierName") || !isText("invoiceNo")
        || !isText("invoiceDate")) {
        // Without its identity the invoice could not save the same draft again.
        if (reply)
            Logger::writeLog(kModuleTag + QStringLiteral(" draft save reply lacks its texts: ")
                             + compactJson(QJsonArray{*reply}));
        provider->setIsSearchLoading(false);
        if (reply)
            showWarningFlashBar(context, QStringLiteral("The draft was saved, but its reply could not be read. "
                                                        "Please reopen it from the drafts list."));
        co_return;
    }
    const PurchaseDraftModel entry = PurchaseDraftModel::fromJson(saved);
    const QString newID = saved.value(QStringLiteral("draftID")).toString();
    const QString newType = saved.value(QStringLiteral("draftType")).toString();
    Logger::writeLog(kModuleTag + QStringLiteral(" Backend returned draftID: ") + newID);
    Logger::writeLog(kModuleTag + QStringLiteral(" Backend returned draftType: ") + newType);

    QList<PurchaseDraftModel> &drafts = provider->savedDrafts();
    if (!previousID.isEmpty()) {
        Logger::writeLog(kModuleTag + QStringLiteral(" Updating existing draft with ID: ") + previousID);
        // -1 means not found; the loop condition ends the search at the first entry with the ID.
        qsizetype index = -1;
        for (qsizetype i = 0; i < drafts.size() && index < 0; ++i)
            if (drafts.at(i).draftID == previousID)
                index = i;
        if (index < 0) {
            Logger::writeLog(kModuleTag + QStringLiteral(" Existing draft not found in list, adding new one as fallback"));
            drafts.append(entry);
        } else {
            Logger::writeLog(kModuleTag + QStringLiteral(" Found existing draft at index: ") + QString::number(index)
                             + QStringLiteral(", updating it"));
            drafts[index] = entry;
            // The controller here is a temporary that is gone after this statement. That works
            // because fetchAllDrafts starts at once and copies m_provider before its first wait,
            // using only that copy afterwards.
            fireAndForget(PurchaseDraftController(provider).fetchAllDrafts(context),
                          QStringLiteral("reloading purchase drafts"));
        }
    } else {
        Logger::writeLog(kModuleTag + QStringLiteral(" Creating new draft"));
        drafts.append(entry);
    }
    provider->setIsViewMode(true);
    provider->setIsSearchLoading(false);
    // With the returned identity in the state, the next save finds a non-empty previousID and
    // updates this entry instead of appending another.
    provider->setDraftID(newID);
    provider->setDraftType(newType);
    showSuccessFlashBar(context, QStringLiteral("Purchase Invoice Saved Successfully"));
}
