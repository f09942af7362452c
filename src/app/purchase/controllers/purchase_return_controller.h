#pragma once

#include "core/change_notifier.h"
#include "purchase/returns/controllers/purchase_return_print_controller.h"
#include "purchase/returns/models/purchase_return_model.h"
#include "purchase/returns/services/purchase_api_service.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QVariantMap>
#include <functional>

class QWidget;

// State of the purchase and expiry return screen: one for the whole run,
// every visit starts it afresh (init).
class PurchaseReturnController : public ChangeNotifier {
    Q_OBJECT
public:
    static inline const QString kAddSupplier = QStringLiteral("To make a return please add supplier");
    static inline const QString kNoHistory = QStringLiteral("No purchase history exists. Please do manual return.");
    static inline const QString kHistoryFailed =
        QStringLiteral("Purchase history could not be loaded. Please do manual return.");
    static inline const QString kNoSupplierFound = QStringLiteral("No supplier found for GSTIN ");
    static inline const QString kNoReturnNumber =
        QStringLiteral("Could not get a return number from the server. The return was not sent.");
    static inline const QString kReturnNotCreated =
        QStringLiteral("The return could not be created. Nothing was changed, please try again.");

    // Hooks the screens set. The systematic popup over a row's past purchases
    // answers true when it made the row's return; the history loader fills
    // the side list of the day's returns.
    using SystematicPopup = std::function<QCoro::Task<bool>(int rowIndex, QJsonArray history, QWidget *context)>;
    using HistoryLoader = std::function<QCoro::Task<void>(QWidget *context)>;
    using Confirmation = std::function<QCoro::Task<bool>(QWidget *context)>;
    using FormCheck = std::function<bool()>;

    explicit PurchaseReturnController(QObject *parent = nullptr);

    PurchaseReturnModel &model() { return m_model; }
    const PurchaseReturnModel &model() const { return m_model; }
    PurchaseApiService &apiService() { return m_apiService; }

    bool isGridEditable() const { return m_isGridEditable; }
    void setGridEditable(bool editable);
    bool isLoading() const { return m_isLoading; }
    bool isProcessing() const { return m_isProcessing; }
    void setProcessing(bool processing);
    bool isHistoryLoading() const { return m_isHistoryLoading; }
    void setHistoryLoading(bool loading);
    const QString &currentReturnDraftID() const { return m_currentReturnDraftID; }

    void setSystematicPopup(SystematicPopup popup) { m_systematicPopup = std::move(popup); }
    void setHistoryLoader(HistoryLoader loader) { m_historyLoader = std::move(loader); }
    // The submit confirmation; by default the warning dialog.
    void setConfirmation(Confirmation confirmation) { m_confirmation = std::move(confirmation); }

    QCoro::Task<void> init(QWidget *context, bool isExpiryReturn);
    QCoro::Task<void> initializeDatabase(QWidget *context);
    QStringList onSupplierSearchFetchSuggestions(const QString &value) const;
    QCoro::Task<void> onSupplierSearchSelect(QString gstin, QWidget *context);
    QCoro::Task<void> searchProduct(QString text, qint64 requestID, QWidget *context);
    QCoro::Task<void> onSelectSearchSuggestionSku(PurchaseReturnSuggestion suggestion, int rowIndex,
                                                  QWidget *context);
    void addEmptyRow();
    void calculateAmount(int rowIndex);
    void calculateTotal();
    void handleAuxCheckboxChange(bool value);
    QCoro::Task<void> loadFromPurchaseData(QVariantMap data);
    void setRowsFromJsonList(const QList<QJsonObject> &list);
    QCoro::Task<void> cleanAllData();
    void clearCurrentDraft();

    // Submission and drafts.
    QCoro::Task<bool> onPressSubmit(QWidget *context, FormCheck formCheck = {}, bool clearAfterSubmit = true,
                                    bool manageDataLoading = true);
    QCoro::Task<void> fetchAllDrafts(QWidget *context);
    QCoro::Task<void> savePurchaseReturnDraftMongo(QWidget *context);
    QCoro::Task<void> loadPurchaseReturnDraftMongo(QWidget *context, QString draftID);
    QCoro::Task<bool> deletePurchaseReturnDraft(QWidget *context, QString draftID);

    // The side list of the day's returns; date as "yyyy-MM-dd". A failed or
    // unreadable reply keeps the list; the latest load owns it.
    QCoro::Task<void> loadPurchaseReturnHistoryData(QString date, QWidget *context, QString dateType,
                                                    bool isExpiryReturn);
    void reloadPurchaseReturnHistoryData(QWidget *context);
    QCoro::Task<void> onHistoricalLookupDateChange(QDateTime date, QWidget *context);
    void onChangeDateTypeForHistoricalLookup(const QString &value);
    // page: 1-based.
    void onHistoryPageChanged(int page);
    // A past return in the form, read-only, with its own totals.
    void loadHistoricalRecord(const QJsonObject &record);

    // ---- Printing and preview (print controller, preview, submit & preview) ----
    PurchaseReturnPrintController &printController();
    // The form as a bill on the preview page, without submitting it; a
    // number is fetched first when the return has none.
    QCoro::Task<void> onPressPreview(QWidget *context, FormCheck formCheck = {});
    // Submits, then previews the submitted return and empties the form; a
    // refused submission opens nothing and keeps the form.
    QCoro::Task<void> onPressSubmitPreview(QWidget *context, FormCheck formCheck = {});

    // ---- Systematic return (the popup's Return) ----
    // The popup's Return. The entries are checked through the popup's form,
    // which shows what is wrong under its fields (without a popup, the entries
    // alone). When all are valid, one row per entry above 0 takes the place
    // of the row at gridRowIndex, in the order given, an empty row is
    // appended and the popup closes with true. False, with nothing changed,
    // when an entry is not valid.
    bool onSubmitSystematicReturnPopup(QList<struct InventoryReturnOptionRow> optionRows, int gridRowIndex,
                                       class SystematicReturnInputPopup *popup);

Q_SIGNALS:
    // The grid gives this row's item cell the keys after the next frame.
    void itemFocusRequested(int rowIndex);

private:
    void setLoading(bool loading);
    void finishSubmit(bool manageDataLoading);

    PurchaseApiService m_apiService;
    PurchaseReturnModel m_model;
    bool m_isGridEditable = true;
    bool m_isLoading = true;
    bool m_isProcessing = false;
    bool m_isHistoryLoading = false;
    QString m_currentReturnDraftID;
    quint64 m_historyLoad = 0;
    SystematicPopup m_systematicPopup;
    HistoryLoader m_historyLoader;
    Confirmation m_confirmation;
    // ---- Printing members ----
    PurchaseReturnPrintController m_printController;
};
