#pragma once

#include "core/calculations/money.h"
#include "core/models/error_provider.h"
#include "purchase/models/additional_cost.h"
#include "purchase/models/purchase_draft_model.h"
#include "purchase/models/purchase_invoice_row_data.h"
#include "purchase/models/purchase_item_search_model.h"
#include "purchase/models/supplier_search_model.h"

#include <QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QStringList>
#include <functional>
#include <optional>

class ExcelFormatProvider;
class PurchaseHistoryProvider;
class PurchaseInvoiceFormController;
class QWidget;

// State of the purchase invoice being entered: its rows, supplier, payment
// mode, totals, extra costs, draft and edit identity and validation messages.
// Controllers are bound to it for one call; it notifies its observers after
// every change they make.
class PurchaseInvoiceProvider : public ErrorProvider {
    Q_OBJECT
public:
    explicit PurchaseInvoiceProvider(QObject *parent = nullptr);
    ~PurchaseInvoiceProvider() override;

    // Server errors of a refused submission or edit: they replace the
    // messages and are removed again after kServerErrorsMs, whatever happens
    // meanwhile; dispose() stops that clearing.
    static constexpr int kServerErrorsMs = 10000;
    void showServerErrors(const QStringList &errors);
    bool serverErrorsPending() const;

    // The open invoice's validation messages, for its validators to fill;
    // call notifyListeners() after changing them.
    QStringList &validationErrors() { return m_validationErrors; }
    void addValidationError(const QString &message);
    void clearValidationErrors();

    bool hasErrors() const override { return !m_validationErrors.isEmpty(); }
    QStringList getErrors() const override { return m_validationErrors; }

    // Rows of the grid; the last one is the empty row that takes the next item.
    QList<PurchaseInvoiceRowData> &itemsList() { return m_itemsList; }
    const QList<PurchaseInvoiceRowData> &itemsList() const { return m_itemsList; }

    bool isAux() const { return m_isAux; }
    void setIsAux(bool value);
    bool isAuxOriginal() const { return m_isAuxOriginal; }
    void setIsAuxOriginal(bool value);
    bool isViewMode() const { return m_isViewMode; }
    void setIsViewMode(bool value);
    bool isPurchaseEdit() const { return m_isPurchaseEdit; }
    void setIsPurchaseEdit(bool value);
    bool isSubmitLoading() const { return m_isSubmitLoading; }
    void setIsSubmitLoading(bool value);
    bool isSearchLoading() const { return m_isSearchLoading; }
    void setIsSearchLoading(bool value);
    bool isFileLoading() const { return m_isFileLoading; }
    void setIsFileLoading(bool value);
    // A load of rows (PurchaseDataController) builds them off the UI thread: a newer
    // load makes an older one give up at its next wait, and the supplier choice
    // waits while rows are being built, as it never ran amid a build before.
    quint64 startRowsLoad() { return ++m_rowsLoad; }
    bool isLatestRowsLoad(quint64 load) const { return load == m_rowsLoad; }
    void setBuildingRows(bool building) { m_rowsBuilding += building ? 1 : -1; }
    bool isBuildingRows() const { return m_rowsBuilding > 0; }
    bool isFilePickerOpen() const { return m_isFilePickerOpen; }
    void setIsFilePickerOpen(bool value);
    bool isDuplicateInvoice() const { return m_isDuplicateInvoice; }
    void setIsDuplicateInvoice(bool value);
    QString duplicateInvoiceWarning() const { return m_duplicateInvoiceWarning; }
    void setDuplicateInvoiceWarning(const QString &value);
    // The pending delay before the duplicate-invoice check; the provider
    // takes the timer and cancels it when the invoice is cleared or left.
    QTimer *duplicateCheckTimer() const { return m_duplicateCheckTimer; }
    void setDuplicateCheckTimer(QTimer *timer);
    void cancelDuplicateCheck();
    // Progress of an imported file, 0 to 1.
    double progressValue() const { return m_progressValue; }
    void setProgressValue(double value) { m_progressValue = value; }
    // A saved purchase chosen in the history is being loaded: no last margins are fetched meanwhile.
    bool isLoadingFromSidePanel() const { return m_isLoadingFromSidePanel; }
    void setLoadingFromSidePanel(bool value) { m_isLoadingFromSidePanel = value; }
    // Path of the imported supplier file; empty for none.
    QString excelFile() const { return m_excelFile; }
    void setExcelFile(const QString &path);

    bool isInitialized() const { return m_isInitialized; }
    bool isInitializing() const { return m_isInitializing; }
    bool isDisposed() const { return m_isDisposed; }

    // "Credit", "Cash", ...; sent as "paymentType".
    QString purchaseMode() const { return m_purchaseMode; }
    void setPurchaseMode(const QString &value);
    // "Unpaid" while the mode is "Credit", else "Paid".
    QString paymentStatus() const { return m_paymentStatus; }
    void setPaymentStatus(const QString &value);

    Money totalAmount() const { return m_totalAmount; }
    void setTotalAmount(Money value);
    Money totalGoodsValue() const { return m_totalGoodsValue; }
    void setTotalGoodsValue(Money value);
    Money totalDiscount() const { return m_totalDiscount; }
    void setTotalDiscount(Money value);
    Money totalTaxes() const { return m_totalTaxes; }
    void setTotalTaxes(Money value);
    Money totalTaxableAmount() const { return m_totalTaxableAmount; }
    void setTotalTaxableAmount(Money value);

    QString draftID() const { return m_draftID; }
    void setDraftID(const QString &value);
    QString draftType() const { return m_draftType; }
    void setDraftType(const QString &value);
    QString purchaseID() const { return m_purchaseID; }
    void setPurchaseID(const QString &value);
    QString oldSupplierID() const { return m_oldSupplierID; }
    void setOldSupplierID(const QString &value);
    QString fileName() const { return m_fileName; }
    void setFileName(const QString &value);

    const SupplierSearchModel &selectedSupplier() const { return m_selectedSupplier; }
    void setSelectedSupplier(const SupplierSearchModel &value);
    QList<SupplierSearchModel> &availableSuppliersList() { return m_availableSuppliersList; }
    // Suggestions of the supplier field.
    QList<SupplierSearchModel> &supplierSearch() { return m_supplierSearch; }
    void setSupplierSearch(const QList<SupplierSearchModel> &value);
    QList<PurchaseItemSearchModel> &purchaseItemSearchList() { return m_purchaseItemSearchList; }
    QList<PurchaseDraftModel> &savedDrafts() { return m_savedDrafts; }
    QHash<QString, double> &lastMarginCache() { return m_lastMarginCache; }
    QList<QJsonObject> &lastPurchaseSalesDiscounts() { return m_lastPurchaseSalesDiscounts; }
    void setLastPurchaseSalesDiscounts(const QList<QJsonObject> &value);

    const QList<AdditionalCost> &additionalCosts() const { return m_additionalCosts; }
    QList<AdditionalCost> &additionalCosts() { return m_additionalCosts; }
    void pushAdditionalCost(const AdditionalCost &cost);
    // An index outside the list changes nothing and notifies no one.
    void removeAdditionalCost(int index);

    // The invoice amount plus every extra cost whose trimmed amount text reads
    // as a number (others count 0); unrounded.
    double displayTotal() const;

    // Header texts of the invoice form: the form controller's while one is
    // attached, else the session's fallback copies.
    QString &invoiceNoController();
    QString &invoiceDateController();
    QString &supplierSearchTextController();
    // Writes that keep the session's copies in step.
    void setInvoiceNoText(const QString &text);
    void setInvoiceDateText(const QString &text);
    void setSupplierSearchText(const QString &text);
    // Focus handles of the supplier section and the screen's buttons, the
    // form controller's while one is attached, else the session's.
    FocusHandle &supplierParentFocus();
    FocusHandle &supplierTextFocus();
    FocusHandle &editButtonFocus();
    FocusHandle &submitButtonFocus();
    FocusHandle &auxCheckBox();
    FocusHandle &invoiceDateFocus();
    FocusHandle &invoiceNoFocus();
    FocusHandle &paymentModeFocus();
    FocusHandle &ownFormatFocus();
    FocusHandle &viewFocus();
    FocusHandle &uploadFileFocus();
    FocusHandle &processFileFocus();

    // The screen's form validation (its field validators in screen order);
    // without a screen every row's Item Name validator runs.
    using FormValidator = std::function<bool()>;
    void setFormValidator(FormValidator validator) { m_formValidator = std::move(validator); }
    const FormValidator &formValidator() const { return m_formValidator; }

    // Resets the invoice. The supplier list, the form, the history and format
    // states, the initialisation flags and the validator stay.
    void clearAllData(bool clearDrafts = true, bool clearGrid = true);

    // The screen's sister states, attached by its bundle without a notification.
    void setFormController(PurchaseInvoiceFormController *controller);
    PurchaseInvoiceFormController *formController() const;
    void setHistoryProvider(PurchaseHistoryProvider *provider);
    PurchaseHistoryProvider *historyProvider() const;
    void setExcelFormatProvider(ExcelFormatProvider *provider);
    ExcelFormatProvider *excelFormatProvider() const;

    // Forwarded to the history state; the fallbacks without one: page 0, no
    // records, "Invoice Date", not loading, and a date text nobody keeps.
    int totalPageItems() const { return 6; }
    int currentPage() const;
    void setCurrentPage(int page);
    QList<QJsonObject> purchaseHistoryData() const;
    QString &purchaseHistoryDateController();
    bool ispurchaseHistoryDataLoading() const;
    QString purchaseHistoryFilterMode() const;
    void setPurchaseHistoryFilterMode(const QString &mode);
    QCoro::Task<void> loadPurchaseHistoryWithContext(QString date, QWidget *context);

    // Forwarded to the column-format state; empty maps and false without one.
    QJsonObject &excelLocalFormat();
    void setExcelLocalFormat(const QJsonObject &format);
    QJsonObject &excelGlobalFormat();
    void setExcelGlobalFormat(const QJsonObject &format);
    bool ownFormatSelected() const;
    void setOwnFormatSelected(bool value);
    QString formatSelected() const;
    void setFormatSelected(const QString &value);
    void setIsExcelFormatSubmitLoading(bool value);
    void clearExcelFormatData();
    void assignValuesFromExcelFormat(const QJsonObject &format);
    QStringList getFormatsAvailableList(const QJsonObject &localFormat, const QJsonObject &globalFormat);

    // The supplier file import: the file dialog, then one import of the chosen file.
    QCoro::Task<void> pickFile(QWidget *context = nullptr);
    QCoro::Task<void> processFile(QWidget *context);

    // First load of the screen: suppliers, drafts, the history of the date
    // field (today when empty) and, given an ID, that draft as "aiUpload".
    // An error is logged and leaves the invoice not initialised.
    QCoro::Task<void> initialize(QWidget *context, std::optional<QString> aiDraftID = std::nullopt);
    // Refills the store's suppliers; a reply that is not a list keeps the old ones.
    QCoro::Task<void> loadAvailableSuppliers(QWidget *context);
    // Replaces the invoice by a saved draft; the drafts list and the history date stay.
    QCoro::Task<void> loadDraft(QString draftID, QWidget *context);
    QCoro::Task<void> saveDraft(QWidget *context);
    // Deletes a saved purchase on the server; a failure is shown as a warning.
    QCoro::Task<void> deleteInvoice(QString purchaseID, QString supplierID, QString purchaseDate, bool isAux,
                                    QWidget *context);
    // Submit and Update: stored, the invoice is refreshed and then the refused
    // lines loaded into it; true when the server took it.
    QCoro::Task<bool> submitPurchase(QWidget *context);
    QCoro::Task<bool> editPurchase(QWidget *context);
    // Removes a row through the item rules, then notifies.
    void deleteItem(int index, QWidget *context);
    // clearAllData(), then a fresh initialize() without a draft.
    QCoro::Task<void> clearAllDataAndRefresh(QWidget *context);

    // Notifies unless the provider was disposed.
    void safeNotify();
    // End of the screen: no more notifications, pending timers stopped, the
    // session's fallback copies cleared.
    void dispose();

private:
    QStringList m_validationErrors;
    QList<PurchaseInvoiceRowData> m_itemsList{PurchaseInvoiceRowData()};
    bool m_isAux = false;
    bool m_isAuxOriginal = false;
    bool m_isViewMode = false;
    bool m_isPurchaseEdit = false;
    bool m_isSubmitLoading = false;
    bool m_isSearchLoading = false;
    bool m_isFileLoading = false;
    quint64 m_rowsLoad = 0;
    int m_rowsBuilding = 0;
    bool m_isFilePickerOpen = false;
    bool m_isDuplicateInvoice = false;
    QString m_duplicateInvoiceWarning;
    QPointer<QTimer> m_duplicateCheckTimer;
    double m_progressValue = 0.0;
    bool m_isLoadingFromSidePanel = false;
    QString m_excelFile;
    bool m_isInitialized = false;
    bool m_isInitializing = false;
    bool m_isDisposed = false;
    QTimer *m_serverErrorTimer = nullptr;
    QString m_purchaseMode = QStringLiteral("Credit");
    QString m_paymentStatus = QStringLiteral("Unpaid");
    Money m_totalAmount;
    Money m_totalGoodsValue;
    Money m_totalDiscount;
    Money m_totalTaxes;
    Money m_totalTaxableAmount;
    QString m_draftID;
    QString m_draftType;
    QString m_purchaseID;
    QString m_oldSupplierID;
    QString m_fileName;
    SupplierSearchModel m_selectedSupplier;
    QList<SupplierSearchModel> m_availableSuppliersList;
    QList<SupplierSearchModel> m_supplierSearch;
    QList<PurchaseItemSearchModel> m_purchaseItemSearchList;
    QList<PurchaseDraftModel> m_savedDrafts;
    QHash<QString, double> m_lastMarginCache;
    QList<QJsonObject> m_lastPurchaseSalesDiscounts;
    QList<AdditionalCost> m_additionalCosts;
    FormValidator m_formValidator;
    QPointer<PurchaseInvoiceFormController> m_formController;
    QPointer<PurchaseHistoryProvider> m_historyProvider;
    QPointer<ExcelFormatProvider> m_excelFormatProvider;
    // What the forwarders hand out while no sister state is attached.
    QString m_unkeptDateText;
    QJsonObject m_unkeptLocalFormat;
    QJsonObject m_unkeptGlobalFormat;
};
