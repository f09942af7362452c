/*
 * Keeps the state of one purchase invoice and tells the screen when it changes. Header texts and
 * focus handles live in the form controller, with PurchaseInvoiceData as the fallback, while
 * history and Excel formats are passed on to their own providers when these are bound. Plain
 * setters notify directly; code resuming after a wait uses safeNotify, which is silent after
 * dispose. clearAllData returns the invoice to its blank state, and clearAllDataAndRefresh then
 * loads the surrounding data again.
 */
#include "purchase/controllers/purchase_invoice_provider.h"

#include "core/logging/logger.h"
#include "core/utils/json_values.h"
#include "purchase/controllers/excel_format_provider.h"
#include "purchase/controllers/purchase_history_provider.h"
#include "purchase/controllers/purchase_invoice_form_controller.h"
#include "purchase/models/purchase_invoice_data.h"
#include "purchase/services/purchase_invoice_services.h"

#include <QJsonArray>
#include <QTimer>
#include <exception>

namespace {

const QString kModuleTag = QStringLiteral("PURCHASE   | ");

} // namespace

PurchaseInvoiceProvider::PurchaseInvoiceProvider(QObject *parent) : ErrorProvider(parent) {}

PurchaseInvoiceProvider::~PurchaseInvoiceProvider() = default;
// Kept beside the invoice state, so the row record needs only its forward declaration.
PurchaseInvoiceRowData PurchaseInvoiceRowData::fromJson(const QJsonObject &map,
                                                        const PurchaseInvoiceProvider *provider)
{
    // Without a provider the row is read as a non-aux one.
    return fromJson(map, provider != nullptr && provider->isAux());
}

void PurchaseInvoiceProvider::addValidationError(const QString &message)
{
    m_validationErrors.append(message);
    notifyListeners();
}

void PurchaseInvoiceProvider::clearValidationErrors()
{
    m_validationErrors.clear();
    notifyListeners();
}

// Generates a setter that stores the value and notifies even when the value is unchanged, so a
// listener that calls the same setter again would recurse. Code that changes many fields at once,
// such as clearAllData, assigns the members directly and notifies once.
#define PURCHASE_SETTER(Name, member, Type)                                                                           \
    void PurchaseInvoiceProvider::Name(Type value)                                                                    \
    {                                                                                                                 \
        member = value;                                                                                               \
        notifyListeners();                                                                                            \
    }

// Larger types come in as const references and are copied by the assignment.
PURCHASE_SETTER(setIsAux, m_isAux, bool)
PURCHASE_SETTER(setIsAuxOriginal, m_isAuxOriginal, bool)
PURCHASE_SETTER(setIsViewMode, m_isViewMode, bool)
PURCHASE_SETTER(setIsPurchaseEdit, m_isPurchaseEdit, bool)
PURCHASE_SETTER(setIsSubmitLoading, m_isSubmitLoading, bool)
PURCHASE_SETTER(setIsSearchLoading, m_isSearchLoading, bool)
PURCHASE_SETTER(setPurchaseMode, m_purchaseMode, const QString &)
PURCHASE_SETTER(setPaymentStatus, m_paymentStatus, const QString &)
PURCHASE_SETTER(setTotalAmount, m_totalAmount, Money)
PURCHASE_SETTER(setTotalGoodsValue, m_totalGoodsValue, Money)
PURCHASE_SETTER(setTotalDiscount, m_totalDiscount, Money)
PURCHASE_SETTER(setTotalTaxes, m_totalTaxes, Money)
PURCHASE_SETTER(setTotalTaxableAmount, m_totalTaxableAmount, Money)
PURCHASE_SETTER(setDraftID, m_draftID, const QString &)
PURCHASE_SETTER(setDraftType, m_draftType, const QString &)
PURCHASE_SETTER(setPurchaseID, m_purchaseID, const QString &)
PURCHASE_SETTER(setOldSupplierID, m_oldSupplierID, const QString &)
PURCHASE_SETTER(setFileName, m_fileName, const QString &)
PURCHASE_SETTER(setSelectedSupplier, m_selectedSupplier, const SupplierSearchModel &)
PURCHASE_SETTER(setIsFileLoading, m_isFileLoading, bool)
PURCHASE_SETTER(setIsFilePickerOpen, m_isFilePickerOpen, bool)
PURCHASE_SETTER(setIsDuplicateInvoice, m_isDuplicateInvoice, bool)
PURCHASE_SETTER(setDuplicateInvoiceWarning, m_duplicateInvoiceWarning, const QString &)
PURCHASE_SETTER(setExcelFile, m_excelFile, const QString &)
PURCHASE_SETTER(setSupplierSearch, m_supplierSearch, const QList<SupplierSearchModel> &)
PURCHASE_SETTER(setLastPurchaseSalesDiscounts, m_lastPurchaseSalesDiscounts, const QList<QJsonObject> &)

#undef PURCHASE_SETTER

void PurchaseInvoiceProvider::showServerErrors(const QStringList &errors)
{
    // Replaces the whole list, including messages from addValidationError.
    m_validationErrors = errors;
    // Created at the first server error and reused afterwards. As a child of the provider it is
    // deleted with it, and with the provider as context the timeout handler cannot run on a
    // destroyed one.
    if (!m_serverErrorTimer) {
        m_serverErrorTimer = new QTimer(this);
        m_serverErrorTimer->setSingleShot(true);
        connect(m_serverErrorTimer, &QTimer::timeout, this, [this] {
            m_validationErrors = {};
            safeNotify();
        });
    }
    // Starting a running timer begins its time again, so a second list shown before the first has
    // expired stays for the full kServerErrorsMs.
    m_serverErrorTimer->start(kServerErrorsMs);
    safeNotify();
}

bool PurchaseInvoiceProvider::serverErrorsPending() const
{
    // True from showServerErrors until the timeout, and false before the first server error, when
    // there is no timer yet.
    return m_serverErrorTimer != nullptr && m_serverErrorTimer->isActive();
}

void PurchaseInvoiceProvider::setDuplicateCheckTimer(QTimer *timer)
{
    // A different timer replaces the pending check, which is stopped and deleted. Setting the same
    // timer again leaves it running, and null just cancels.
    if (m_duplicateCheckTimer != timer)
        cancelDuplicateCheck();
    // The provider becomes the timer's parent and so its owner; callers must not delete it
    // themselves.
    m_duplicateCheckTimer = timer;
    if (timer)
        timer->setParent(this);
}

void PurchaseInvoiceProvider::cancelDuplicateCheck()
{
    if (m_duplicateCheckTimer) {
        m_duplicateCheckTimer->stop();
        // The deletion waits for the event loop, so a check can be cancelled from within the
        // timer's own timeout handler.
        m_duplicateCheckTimer->deleteLater();
    }
    m_duplicateCheckTimer = nullptr;
}

void PurchaseInvoiceProvider::pushAdditionalCost(const AdditionalCost &cost)
{
    m_additionalCosts.append(cost);
    notifyListeners();
}

void PurchaseInvoiceProvider::removeAdditionalCost(int index)
{
    // An index outside the list is ignored without a notification.
    if (index < 0 || index >= m_additionalCosts.size())
        return;
    m_additionalCosts.removeAt(index);
    notifyListeners();
}

double PurchaseInvoiceProvider::displayTotal() const
{
    // The extra costs are texts and are added for display: a total of 1000.00 with costs "50" and
    // "25.5" gives 1075.5. m_totalAmount itself is left as the calculation set it.
    double extra = 0.0;
    for (const AdditionalCost &cost : m_additionalCosts)
        extra += jsonNumber(QJsonValue(cost.amount.trimmed()));
    return m_totalAmount.toDouble() + extra;
}

QString &PurchaseInvoiceProvider::invoiceNoController()
{
    // The result is a reference to the live text. Writing through it while a form controller is
    // bound changes the field but not the session's copy, so changes belong in setInvoiceNoText
    // and its siblings.
    return m_formController ? m_formController->invoiceNoController() : PurchaseInvoiceData::invoiceNo();
}

QString &PurchaseInvoiceProvider::invoiceDateController()
{
    return m_formController ? m_formController->invoiceDateController() : PurchaseInvoiceData::invoiceDate();
}

QString &PurchaseInvoiceProvider::supplierSearchTextController()
{
    return m_formController ? m_formController->supplierSearchTextController()
                            : PurchaseInvoiceData::supplierSearchText();
}

void PurchaseInvoiceProvider::setInvoiceNoText(const QString &text)
{
    // Through the form controller the session's copy follows as well. Neither branch notifies; a
    // caller that wants the screen redrawn has to do so itself.
    if (m_formController)
        m_formController->setInvoiceNoText(text);
    else
        PurchaseInvoiceData::invoiceNo() = text;
}

void PurchaseInvoiceProvider::setInvoiceDateText(const QString &text)
{
    if (m_formController)
        m_formController->setInvoiceDateText(text);
    else
        PurchaseInvoiceData::invoiceDate() = text;
}

void PurchaseInvoiceProvider::setSupplierSearchText(const QString &text)
{
    if (m_formController)
        m_formController->setSupplierSearchText(text);
    else
        PurchaseInvoiceData::supplierSearchText() = text;
}

// The same name serves as a member of the form controller and as a function of
// PurchaseInvoiceData. Both sides are the handle itself, not a copy, so binding or unbinding the
// result affects the shared one.
#define PURCHASE_FOCUS(Name)                                                                                          \
    FocusHandle &PurchaseInvoiceProvider::Name()                                                                      \
    {                                                                                                                 \
        return m_formController ? m_formController->Name : PurchaseInvoiceData::Name();                               \
    }

PURCHASE_FOCUS(supplierParentFocus)
PURCHASE_FOCUS(supplierTextFocus)
PURCHASE_FOCUS(editButtonFocus)
PURCHASE_FOCUS(submitButtonFocus)
PURCHASE_FOCUS(auxCheckBox)
PURCHASE_FOCUS(invoiceDateFocus)
PURCHASE_FOCUS(invoiceNoFocus)
PURCHASE_FOCUS(paymentModeFocus)
PURCHASE_FOCUS(ownFormatFocus)
PURCHASE_FOCUS(viewFocus)
PURCHASE_FOCUS(uploadFileFocus)
PURCHASE_FOCUS(processFileFocus)

#undef PURCHASE_FOCUS

void PurchaseInvoiceProvider::clearAllData(bool clearDrafts, bool clearGrid)
{
    // The members are assigned directly instead of through their setters, so the provider notifies
    // once, at the end, when everything has been reset. The available suppliers and the
    // initialized flag are left alone.
    m_isSearchLoading = false;
    m_isSubmitLoading = false;
    m_isFileLoading = false;
    m_isViewMode = false;
    m_isPurchaseEdit = false;
    m_isAux = false;
    m_isAuxOriginal = false;
    m_isFilePickerOpen = false;
    m_isDuplicateInvoice = false;
    m_duplicateInvoiceWarning.clear();
    // A check still waiting would otherwise report on an invoice that is no longer there.
    cancelDuplicateCheck();
    // A blank invoice starts as an unpaid credit purchase.
    m_paymentStatus = QStringLiteral("Unpaid");
    m_purchaseMode = QStringLiteral("Credit");
    m_fileName.clear();
    m_totalAmount = m_totalGoodsValue = m_totalDiscount = m_totalTaxes = m_totalTaxableAmount = Money();
    m_draftID.clear();
    m_draftType.clear();
    m_purchaseID.clear();
    m_oldSupplierID.clear();
    m_progressValue = 0.0;
    m_isLoadingFromSidePanel = false;
    m_validationErrors = {};
    m_excelFile.clear();
    // The cleared grid holds one blank row rather than none, so there is a row to type into.
    // arrangeDataToSubmit relies on this when it takes one off the row count.
    if (clearGrid)
        m_itemsList = {PurchaseInvoiceRowData()};
    // loadDraft passes false here to keep the list of saved drafts.
    if (clearDrafts)
        m_savedDrafts = {};
    m_supplierSearch = {};
    m_purchaseItemSearchList = {};
    m_lastPurchaseSalesDiscounts = {};
    m_additionalCosts = {};
    m_lastMarginCache = {};
    m_selectedSupplier = SupplierSearchModel();
    // Empties the header texts along with their session copies. The form controller notifies its
    // own listeners at this point, before the format data below is cleared.
    if (m_formController)
        m_formController->clearAll();
    if (m_excelFormatProvider) {
        m_excelFormatProvider->clearFormatData();
        // The formats were the cleared supplier's.
        m_excelFormatProvider->clearSupplierFormats();
    }
    notifyListeners();
}

void PurchaseInvoiceProvider::setFormController(PurchaseInvoiceFormController *controller)
{
    // Binding copies no text and does not notify. From here on the header accessors use this
    // controller, and null sends them back to PurchaseInvoiceData.
    m_formController = controller;
}

void PurchaseInvoiceProvider::setHistoryProvider(PurchaseHistoryProvider *provider)
{
    m_historyProvider = provider;
}

void PurchaseInvoiceProvider::setExcelFormatProvider(ExcelFormatProvider *provider)
{
    m_excelFormatProvider = provider;
}

PurchaseInvoiceFormController *PurchaseInvoiceProvider::formController() const
{
    return m_formController;
}

PurchaseHistoryProvider *PurchaseInvoiceProvider::historyProvider() const
{
    return m_historyProvider;
}

ExcelFormatProvider *PurchaseInvoiceProvider::excelFormatProvider() const
{
    return m_excelFormatProvider;
}

int PurchaseInvoiceProvider::currentPage() const
{
    // Page 0 stands for "no history bound".
    return m_historyProvider ? m_historyProvider->currentPage() : 0;
}

void PurchaseInvoiceProvider::setCurrentPage(int page)
{
    // Without a history provider the page is dropped, but listeners are still told.
    if (m_historyProvider)
        m_historyProvider->setCurrentPage(page);
    notifyListeners();
}

QList<QJsonObject> PurchaseInvoiceProvider::purchaseHistoryData() const
{
    return m_historyProvider ? m_historyProvider->purchaseHistoryData() : QList<QJsonObject>();
}

QString &PurchaseInvoiceProvider::purchaseHistoryDateController()
{
    if (m_historyProvider)
        return m_historyProvider->dateText();
    // A reference has to be returned even with no history provider. Emptying the member first
    // means a text written through an earlier call is gone at the next one, so the fallback cannot
    // pass for a stored date.
    m_unkeptDateText.clear();
    return m_unkeptDateText;
}

bool PurchaseInvoiceProvider::ispurchaseHistoryDataLoading() const
{
    return m_historyProvider && m_historyProvider->isLoading();
}

QString PurchaseInvoiceProvider::purchaseHistoryFilterMode() const
{
    // The filter named here when no history provider is bound; setting another mode has no effect
    // in that case.
    return m_historyProvider ? m_historyProvider->filterMode() : QStringLiteral("Invoice Date");
}

void PurchaseInvoiceProvider::setPurchaseHistoryFilterMode(const QString &mode)
{
    if (m_historyProvider)
        m_historyProvider->setFilterMode(mode);
    notifyListeners();
}

QCoro::Task<void> PurchaseInvoiceProvider::loadPurchaseHistoryWithContext(QString date, QWidget *context)
{
    // Both objects may go away during the load, so the provider is watched here and the history
    // provider is held by a QPointer as well. The date is taken by value so that it outlasts the
    // suspension.
    QPointer<PurchaseInvoiceProvider> self(this);
    if (QPointer<PurchaseHistoryProvider> history = m_historyProvider)
        co_await history->loadHistory(date, context);
    if (self)
        safeNotify();
}

QJsonObject &PurchaseInvoiceProvider::excelLocalFormat()
{
    if (m_excelFormatProvider)
        return m_excelFormatProvider->localFormat();
    // Same rule as for the history date: without a format provider the caller gets an empty
    // object, and what it writes there is discarded by the next call.
    m_unkeptLocalFormat = {};
    return m_unkeptLocalFormat;
}

void PurchaseInvoiceProvider::setExcelLocalFormat(const QJsonObject &format)
{
    // A format set while no format provider is bound is not kept; excelLocalFormat goes on
    // returning an empty one.
    if (m_excelFormatProvider)
        m_excelFormatProvider->setLocalFormat(format);
    notifyListeners();
}

QJsonObject &PurchaseInvoiceProvider::excelGlobalFormat()
{
    if (m_excelFormatProvider)
        return m_excelFormatProvider->globalFormat();
    m_unkeptGlobalFormat = {};
    return m_unkeptGlobalFormat;
}

void PurchaseInvoiceProvider::setExcelGlobalFormat(const QJsonObject &format)
{
    if (m_excelFormatProvider)
        m_excelFormatProvider->setGlobalFormat(format);
    notifyListeners();
}

bool PurchaseInvoiceProvider::ownFormatSelected() const
{
    // False without a format provider, whatever was passed to setOwnFormatSelected.
    return m_excelFormatProvider && m_excelFormatProvider->ownFormatSelected();
}

void PurchaseInvoiceProvider::setOwnFormatSelected(bool value)
{
    if (m_excelFormatProvider)
        m_excelFormatProvider->setOwnFormatSelected(value);
    notifyListeners();
}

QString PurchaseInvoiceProvider::formatSelected() const
{
    return m_excelFormatProvider ? m_excelFormatProvider->formatSelected() : QString();
}

void PurchaseInvoiceProvider::setFormatSelected(const QString &value)
{
    if (m_excelFormatProvider)
        m_excelFormatProvider->setFormatSelected(value);
    notifyListeners();
}

void PurchaseInvoiceProvider::setIsExcelFormatSubmitLoading(bool value)
{
    if (m_excelFormatProvider)
        m_excelFormatProvider->setIsSubmitLoading(value);
    notifyListeners();
}

void PurchaseInvoiceProvider::clearExcelFormatData()
{
    if (m_excelFormatProvider)
        m_excelFormatProvider->clearFormatData();
    notifyListeners();
}

void PurchaseInvoiceProvider::assignValuesFromExcelFormat(const QJsonObject &format)
{
    if (m_excelFormatProvider)
        m_excelFormatProvider->assignValuesFromFormat(format);
    notifyListeners();
}

QStringList PurchaseInvoiceProvider::getFormatsAvailableList(const QJsonObject &localFormat,
                                                             const QJsonObject &globalFormat)
{
    // The two formats are passed in by the caller, so the ones stored in the provider are not
    // consulted here; without a provider there are no names to offer.
    return m_excelFormatProvider ? m_excelFormatProvider->getFormatsAvailableList(localFormat, globalFormat)
                                 : QStringList();
}

QCoro::Task<void> PurchaseInvoiceProvider::loadAvailableSuppliers(QWidget *context)
{
    QPointer<PurchaseInvoiceProvider> self(this);
    const std::optional<QJsonValue> reply = co_await PurchaseInvoiceServices().getSuppliersService(context);
    // No reply leaves the suppliers loaded earlier in place.
    if (!self || !reply)
        co_return;
    // The reply is wrapped in an array for the log because it may be a bare value and not an
    // object. Nothing is thrown, so initialize carries on with its next step.
    if (!reply->isArray()) {
        // An error map or any other shape is no supplier list: the old one stays.
        Logger::writeLog(kModuleTag + QStringLiteral(" (_loadAvailableSuppliers) error loading suppliers: ")
                             + QStringLiteral("the reply is not a list: ") + compactJson(QJsonArray{*reply}),
                         true);
        co_return;
    }
    // Emptied only now that the reply is known to be a list, which then replaces the old one
    // completely. An entry that is no object is read as an empty one.
    m_availableSuppliersList.clear();
    for (const QJsonValue &entry : reply->toArray())
        m_availableSuppliersList.append(SupplierSearchModel::setSupplierSearchDataToModel(entry.toObject()));
    safeNotify();
}

QCoro::Task<void> PurchaseInvoiceProvider::clearAllDataAndRefresh(QWidget *context)
{
    clearAllData();
    // clearAllData does not touch this flag, and initialize would return at once if it were still
    // set.
    m_isInitialized = false;
    co_await initialize(context);
}

void PurchaseInvoiceProvider::safeNotify()
{
    // Meant for code that resumes after a wait, when the screen may already have disposed of the
    // state.
    if (!m_isDisposed)
        notifyListeners();
}

void PurchaseInvoiceProvider::dispose()
{
    // Set first, so a load that resumes later stays silent and a new initialize returns at once.
    // The object itself lives on until its owner deletes it.
    m_isDisposed = true;
    cancelDuplicateCheck();
    // Stopping is enough here: the timer is a child and is deleted with the provider.
    if (m_serverErrorTimer)
        m_serverErrorTimer->stop();
    PurchaseInvoiceData::clearAllData();
    // Direct calls of notifyListeners do not check m_isDisposed; cutting the connections keeps
    // those from reaching listeners attached before dispose.
    disconnect(this, &ChangeNotifier::changed, nullptr, nullptr);
}
