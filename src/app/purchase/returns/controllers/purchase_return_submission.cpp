// Submission, return numbers and server drafts of PurchaseReturnController.
#include "purchase/controllers/purchase_return_controller.h"

#include "core/logging/logger.h"
#include "core/utils/json_values.h"
#include "core/views/flash_bar.h"
#include "core/utils/fire_and_forget.h"
#include "purchase/returns/controllers/purchase_return_documents.h"
#include "purchase/services/purchase_services.h"

#include <QPointer>

namespace {

const QString kModuleTag = QStringLiteral("PURCHASE   | ");

void log(const QString &text)
{
    Logger::writeLog(kModuleTag + text);
}

bool succeeded(const std::optional<QJsonValue> &reply)
{
    // A missing reply, a reply that is no object and a "success" that is absent or not a boolean
    // all count as failure.
    return reply && reply->toObject().value(QStringLiteral("success")).toBool();
}

} // namespace

void PurchaseReturnController::finishSubmit(bool manageDataLoading)
{
    // A caller that passed false raised m_isProcessing itself, as onPressSubmitPreview() does, and
    // lowers it when its own work is done.
    if (manageDataLoading)
        m_isProcessing = false;
    m_model.isSubmitting = false;
    notifyListeners();
}

QCoro::Task<bool> PurchaseReturnController::onPressSubmit(QWidget *context, FormCheck formCheck,
                                                          bool clearAfterSubmit, bool manageDataLoading)
{
    QPointer<PurchaseReturnController> self(this);
    // The screen may be destroyed during any of the waits below; page then turns null, where the
    // raw pointer would dangle.
    QPointer<QWidget> page(context);
    if (formCheck && !formCheck())
        co_return false;
    if (m_model.rows.isEmpty()) {
        showWarningFlashBar(page, QStringLiteral("Can not create an empty return"));
        co_return false;
    }
    // Without a confirmation callback the submission goes ahead unasked.
    bool proceed = true;
    if (m_confirmation) {
        // Named: g++ 12 destroys the temporaries of an awaited call twice.
        QCoro::Task<bool> asking = m_confirmation(context);
        proceed = co_await std::move(asking);
    }
    // The flags are raised only after this point, so a declined confirmation has nothing to lower.
    if (!self || !proceed)
        co_return false;
    if (manageDataLoading)
        m_isProcessing = true;
    m_model.isSubmitting = true;
    notifyListeners();
    try {
        if (m_model.returnNoInput.isEmpty()) {
            const QString number = co_await m_apiService.generateReturnNumber(page);
            if (!self)
                co_return false;
            // The number stays in the model, so another try after a failed request sends the same
            // number instead of asking for a new one.
            m_model.returnNoInput = number;
            notifyListeners();
            if (number.isEmpty()) {
                // A return without a number cannot be found again: keep it here.
                finishSubmit(manageDataLoading);
                showWarningFlashBar(page, kNoReturnNumber);
                co_return false;
            }
        }
        // Built only now because the document carries the return number, which may just have been
        // assigned.
        const PurchaseRequest::OrderedJson document =
            PurchaseReturnDocuments::returnDocument(m_model, m_currentReturnDraftID);
        log(QStringLiteral(" data being uploaded on submit: ") + document.text());
        const std::optional<QJsonValue> reply = co_await createPurchaseReturnService(document, page);
        if (!self)
            co_return false;
        // With no reply the rows, the number and the draft ID are all kept, so the user can submit
        // again.
        if (!reply) {
            finishSubmit(manageDataLoading);
            showWarningFlashBar(page, kReturnNotCreated);
            co_return false;
        }
        log(QStringLiteral(" response receieved on submit: ") + jsonText(*reply)
            + (reply->isObject() ? compactJson(reply->toObject()) : QString()));
        showSuccessFlashBar(page, QStringLiteral("Return succesfull"));
        if (clearAfterSubmit) {
            // The form is emptied and its draft ID dropped before the drafts are fetched, so the
            // old return is not left in the form during that wait.
            m_model.reset(true);
            calculateTotal();
            clearCurrentDraft();
            co_await fetchAllDrafts(page);
            // Still true: the return has been created, even though the controller went away while
            // the drafts were loading.
            if (!self)
                co_return true;
            // The history refresh is not awaited, so the submission finishes without waiting for
            // it.
            if (m_historyLoader)
                fireAndForget(m_historyLoader(page), QStringLiteral("loading the day's returns"));
        } else {
            // The form stays filled for the caller, but without the ID a later save of it makes a
            // new draft rather than updating the old one.
            m_currentReturnDraftID.clear();
        }
        finishSubmit(manageDataLoading);
        co_return true;
    } catch (const std::exception &error) {
        if (!self)
            co_return false;
        finishSubmit(manageDataLoading);
        showWarningFlashBar(page, QStringLiteral("Return Failed ") + QString::fromUtf8(error.what()));
        log(QStringLiteral(" error while submit purchase return: ") + QString::fromUtf8(error.what()));
        co_return false;
    }
}

QCoro::Task<void> PurchaseReturnController::fetchAllDrafts(QWidget *context)
{
    QPointer<PurchaseReturnController> self(this);
    setLoading(true);
    log(QStringLiteral(" Fetching all purchase return drafts from MongoDB..."));
    const std::optional<QJsonValue> reply = co_await m_apiService.getPurchaseReturnDraftsService(context);
    if (!self)
        co_return;
    // Cleared before the reply is looked at, so a failed or unreadable fetch shows an empty list,
    // not an outdated one.
    m_model.draftsList.clear();
    if (reply) {
        const QJsonArray drafts = reply->toObject().value(QStringLiteral("drafts")).toArray();
        // Entries are gathered here and handed to the model only when all could be read, so the
        // list is never partly filled.
        QList<PurchaseReturnDraftModel> read;
        bool readable = true;
        for (const QJsonValue &entry : drafts) {
            // A count that is no whole number makes the whole list unreadable.
            const QJsonValue count = entry.toObject().value(QStringLiteral("itemCount"));
            // A count may be missing or null. Otherwise it must be a whole number: 3 passes, while
            // 3.5 and the text "3" do not, since toInteger() gives 0 for 3.5.
            if (!entry.isObject() || (!count.isUndefined() && !count.isNull()
                                      && (!count.isDouble() || count.toDouble() != double(count.toInteger())))) {
                readable = false;
                break;
            }
            read.append(PurchaseReturnDraftModel::fromJson(entry.toObject()));
        }
        if (readable) {
            m_model.draftsList = read;
            log(QStringLiteral(" Fetched ") + QString::number(read.size()) + QStringLiteral(" drafts from MongoDB"));
        } else {
            log(QStringLiteral(" Error in fetchAllDrafts: a draft entry cannot be read"));
        }
    }
    setLoading(false);
}

QCoro::Task<void> PurchaseReturnController::savePurchaseReturnDraftMongo(QWidget *context)
{
    QPointer<PurchaseReturnController> self(this);
    QPointer<QWidget> page(context);
    log(QStringLiteral(" Saving draft to MongoDB..."));
    setLoading(true);
    try {
        // The document is built before the wait begins, so what is typed while the request runs is
        // not part of this save.
        const std::optional<QJsonValue> reply = co_await m_apiService.savePurchaseReturnDraftService(
            PurchaseReturnDocuments::draftDocument(m_model, m_currentReturnDraftID), page);
        if (!self)
            co_return;
        if (succeeded(reply)) {
            // A draft that already has an ID keeps it. A first save takes the ID from the reply,
            // which makes the next save an update of the same draft.
            if (!m_currentReturnDraftID.isEmpty()) {
                log(QStringLiteral(" Draft updated: ") + m_currentReturnDraftID);
            } else {
                m_currentReturnDraftID = jsonText(reply->toObject().value(QStringLiteral("draftID")));
                log(QStringLiteral(" New draft created with ID: ") + m_currentReturnDraftID);
            }
            co_await fetchAllDrafts(page);
            if (!self)
                co_return;
            showSuccessFlashBar(page, QStringLiteral("Draft Saved Successfully"));
        } else {
            showWarningFlashBar(page, QStringLiteral("Error in saving draft"));
        }
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        log(QStringLiteral(" Error in savePurchaseReturnDraftMongo: ") + QString::fromUtf8(error.what()));
        showWarningFlashBar(page, QStringLiteral("Error in saving draft"));
    }
    // fetchAllDrafts() has already lowered the flag after a good save; the refused and failed
    // saves need it lowered here.
    setLoading(false);
}

QCoro::Task<void> PurchaseReturnController::loadPurchaseReturnDraftMongo(QWidget *context, QString draftID)
{
    QPointer<PurchaseReturnController> self(this);
    QPointer<QWidget> page(context);
    log(QStringLiteral(" Loading draft from MongoDB: ") + draftID);
    const std::optional<QJsonValue> reply = co_await m_apiService.getPurchaseReturnDraftByIdService(draftID, page);
    if (!self)
        co_return;
    // The form is touched only after a good reply, so a draft that cannot be loaded leaves the
    // current return as it was.
    if (!succeeded(reply)) {
        showWarningFlashBar(page, QStringLiteral("Error loading draft"));
        co_return;
    }
    const QJsonObject draft = reply->toObject().value(QStringLiteral("draft")).toObject();
    const auto text = [&draft](const char *key) { return jsonText(draft.value(QLatin1String(key))); };
    m_model.reset(false);
    // Remembered so that the next save updates this draft and deletePurchaseReturnDraft() can tell
    // that it is the open one.
    m_currentReturnDraftID = draftID;
    // This matches the text draftDocument() writes; any other type opens as an ordinary return.
    m_model.isExpiryReturn = text("draftType") == QLatin1String("expiryReturn");
    m_model.supplierID = text("supplierID");
    m_model.supplierNameInput = text("supplierName");
    m_model.gstinInput = text("gstIN");
    m_model.addressInput = text("address");
    m_model.returnNoInput = text("returnNo");
    m_model.returnDateInput = text("returnDate");
    m_model.isAux = draft.value(QStringLiteral("isAux")).toBool(false);
    m_model.originalSupplierGst = text("originalSupplierGst");
    if (m_model.isAux) {
        // As the switch leaves it: the GSTIN put aside, to come back when it is turned off.
        if (m_model.originalSupplierGst.isEmpty())
            m_model.originalSupplierGst = m_model.gstinInput;
        m_model.gstinInput.clear();
    }
    for (const QJsonValue &entry : draft.value(QStringLiteral("gridData")).toArray()) {
        PurchaseReturnGridRowModel row = PurchaseReturnGridRowModel::fromJson(entry.toObject());
        row.isManualReturn = true;
        // A row with no GST put aside gets it done here: a gstInput of "12" moves to hiddenGst and
        // the cell is left empty. A hiddenGst already present is kept.
        if (m_model.isAux && !row.isEmpty() && row.hiddenGst.isEmpty()) {
            row.hiddenGst = row.gstInput;
            row.gstInput.clear();
        }
        m_model.rows.append(row);
        // The amount is worked out by row index, so the row has to be appended first; the third
        // row is index 2.
        calculateAmount(static_cast<int>(m_model.rows.size()) - 1);
    }
    m_isGridEditable = true;
    m_model.isViewMode = false;
    // The totals stored with the draft are not read back, so they are worked out once all rows are
    // in.
    calculateTotal();
    log(QStringLiteral(" Draft loaded successfully: ") + draftID);
    notifyListeners();
}

QCoro::Task<bool> PurchaseReturnController::deletePurchaseReturnDraft(QWidget *context, QString draftID)
{
    QPointer<PurchaseReturnController> self(this);
    QPointer<QWidget> page(context);
    log(QStringLiteral(" Deleting draft from MongoDB: ") + draftID);
    try {
        const std::optional<QJsonValue> reply =
            co_await m_apiService.deletePurchaseReturnDraftService(draftID, page);
        if (!self)
            co_return false;
        if (succeeded(reply)) {
            // Deleting the draft that is open also empties the form. Were the ID kept, the next
            // save would send the ID of a deleted draft.
            if (draftID == m_currentReturnDraftID) {
                m_currentReturnDraftID.clear();
                m_model.reset(false);
            }
            co_await fetchAllDrafts(page);
            // The draft is already deleted, so the result is true even if the controller is gone.
            if (!self)
                co_return true;
            showSuccessFlashBar(page, QStringLiteral("Draft Deleted Successfully"));
            notifyListeners();
            co_return true;
        }
    } catch (const std::exception &error) {
        if (!self)
            co_return false;
        log(QStringLiteral(" Error in deletePurchaseReturnDraft: ") + QString::fromUtf8(error.what()));
    }
    // Reached both after a refused reply and after an exception; the open form and its draft ID
    // are kept when the deletion itself was refused.
    showWarningFlashBar(page, QStringLiteral("Error in deleting draft"));
    co_return false;
}
