#pragma once

#include "core/calculations/insertion_ordered_map.h"
#include "core/calculations/money.h"
#include "core/change_notifier.h"
#include "core/network/http_response.h"
#include "printing/models/bill_message_figures.h"
#include "sales/model/return_medicine_model.h"
#include "sales/model/sales_customer_search_data.h"
#include "sales/model/sales_doctor_search_data.h"
#include "sales/model/sales_draft_model.h"
#include "core/utils/ordered_json_object.h"

#include <QByteArray>
#include <QCoroTask>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class Doctor;
class QDate;
class QWidget;
class SalesTabBase;
class SalesTabModel;
class SalesBillGridData;
struct SalesGridData;
struct SalesMultipleBatchGridData;

// Past sales of one SKU by batch number: what was sold and returned of each.
using ReturnTally = InsertionOrderedMap<QString, QJsonObject>;

// Controller of the main sales screen.
class MainSalesControllers : public ChangeNotifier {
    Q_OBJECT
public:
    using ChangeNotifier::ChangeNotifier;

    // --- Bill message (BillMessage of the session) ---
    // A shared bill's WhatsApp message to the phone number while the network
    // is up: the given message, or, when it is empty, the one the figures the
    // bill printed word. No payment link goes with it.
    QCoro::Task<void> sendWhatsappMessageController(QWidget *context, QString phoneNumber, BillMessageFigures bill,
                                                    QString message = QString());
    // The bill message with the tab copy the submission took: its bill filled,
    // uploaded when the store sends bills, with the copy's payment link.
    QCoro::Task<void> sendWhatsappMessageController(QWidget *context, QString phoneNumber,
                                                    std::shared_ptr<SalesTabModel> tab, QString message = QString());
    // --- end of bill message ---
    // Bill tabs.
    // Focuses the item cell of the tab's first row with no item, batch or
    // quantity typed (row 0 when every row is filled); returns that row, or
    // -1 when the tab has no rows.
    int focusOnFirstEmptyRow(SalesTabBase &tab);

    // --- Drafts (entry points of SalesDrafts), return rows from past sales, loading stored bills ---
    // Whether the draft was saved (the screen then focuses its Edit button).
    static QCoro::Task<bool> saveEditSalesDraft(std::shared_ptr<SalesTabModel> tab, QWidget *context);
    static OrderedJsonObject arrangeDataToSubmitDraft(const SalesTabModel &tab);
    static QList<OrderedJsonObject> arrangeMedicineArrayDataToSubmitDraft(const SalesTabModel &tab);
    static QList<OrderedJsonObject> arrangePaymentDataForDraftToSend(const SalesTabModel &tab);
    static OrderedJsonObject arrangeCustomerDataToSubmit(const SalesTabModel &tab);

    // Offers the batches the customer bought of the row's SKU that may still
    // come back; true when there are some, false when the row became a
    // manual return.
    static QCoro::Task<bool> onSelectingReturnRowItem(std::shared_ptr<SalesGridData> row, QString userID,
                                                      QWidget *context);
    // Batch number -> what was sold and returned of it, in first-seen order.
    static ReturnTally tallyPastSales(const QJsonArray &pastSales, const std::optional<QJsonArray> &pastReturns,
                                      const QString &skuID);
    static ReturnMedicineModel addPastSalesToReturnDetails(const QString &batchNo, const QString &gstText,
                                                           const ReturnTally &tally);

    // Loads a stored sale ("mainPastSales"), return ("pastReturn") or draft
    // ("mainSalesDraft") into the tab. False, with a log line and the tab as
    // it was, when the record cannot be read or the tab closed meanwhile.
    static QCoro::Task<bool> setBackendDataToView(std::shared_ptr<SalesTabModel> tab, QJsonObject record,
                                                  QString source, QWidget *context);
    // False, with the tab unchanged, when the customer cannot be read.
    static bool setBackendCustomerDataToView(SalesTabModel &tab, const QJsonObject &customerData);
    // Rebuilds the rows in groups of five with a yield between groups; draft
    // rows load their current stock one after the other.
    static QCoro::Task<bool> setBackendGridData(std::shared_ptr<SalesTabModel> tab, QString source, QJsonArray items,
                                                QWidget *context);
    static void setBackendPaymentData(SalesTabModel &tab, const QJsonArray &payments);
    // --- end of drafts, return rows, loading ---

    // --- Payment balance ---

    // PaymentSettlement::recalculate and settleSale on the tab; a balance left
    // with nothing to settle puts the cursor on the payment dialog's Submit.
    static void calculateRemainingBalanceAndPaymentMode(SalesTabModel &tab);
    // The write-off switch: settles the sale as rebuilt last.
    static void calculateBalanceOverflow(SalesTabModel &tab);

    // --- Print hand-off (BillPrintFiller) ---
    static QCoro::Task<void> onPressPrint(std::shared_ptr<SalesTabModel> tab, QWidget *context, bool isPastSales,
                                          double width, double height);
    static QCoro::Task<bool> setDataInBillModel(std::shared_ptr<SalesTabModel> tab, QWidget *context,
                                                bool isPastSales);
    static QCoro::Task<QString> getSalesInvoiceNumber(std::shared_ptr<SalesTabModel> tab, QWidget *context,
                                                      bool isReturn = false);

    // --- Customer and doctor of a bill: entry points of BillPartyLookup ---
    static QCoro::Task<void> searchCustomerByXParameter(std::shared_ptr<SalesTabModel> tab, QWidget *context);
    static QCoro::Task<void> onSelectCustomerFromSearch(std::shared_ptr<SalesTabModel> tab,
                                                        SalesCustomerSearchData customer, QWidget *context);
    static QCoro::Task<std::optional<QString>> editOrAddCustomer(bool isEdit, QWidget *context);
    static FormFields customerFormFields();
    static QCoro::Task<void> searchDoctorByRegNo(std::shared_ptr<SalesTabModel> tab, QWidget *context);
    static void onSelectDoctorFromSearch(SalesTabModel &tab, const SalesDoctorSearchData &doctor);
    static QString tenDigitMobileNumber(const QString &number);
    static const QString &kCreateNewCustomer;
    static const QString &kCreateNewDoctor;

    // --- Drafts list and start-up of the billing screen ---
    // History, message templates, drafts and the bill logo, as far as each is
    // not loaded yet.
    QCoro::Task<void> functionsToCallAtSalesStartup(QWidget *context);
    // The drafts list (SalesDrafts); the two that change the list notify.
    QCoro::Task<void> fetchAllMainSalesDrafts(QWidget *context);
    static QCoro::Task<std::optional<QJsonObject>> onSelectDraft(SalesDraftModel draft, QWidget *context);
    static QCoro::Task<std::shared_ptr<SalesTabModel>> openDraftOnNewTab(SalesDraftModel draft, QWidget *context);
    static QCoro::Task<bool> loadDraftsOnNewTab(std::shared_ptr<SalesTabModel> tab, QWidget *context);
    QCoro::Task<bool> deleteMainSalesDraft(SalesDraftModel draft, QWidget *context);
    // Loads the store's bill logo for printing (startupSteps.loadStoreLogo).
    static QCoro::Task<void> getStorePrintLogo(QWidget *context);
    // Start-up steps owned by other modules, registered when the application
    // is wired: the day's sales history (the history view's controller) and
    // the store's bill logo (start-up content). An unset step is skipped.
    struct StartupSteps {
        std::function<bool()> isSalesHistoryEmpty;
        std::function<QCoro::Task<void>(QWidget *)> loadSalesHistory;
        std::function<QCoro::Task<void>(QWidget *)> loadStoreLogo;
    };
    static StartupSteps startupSteps;
    // --- end of customer, doctor, drafts and start-up ---
    // --- Returning items of a past sale ---
    // Makes the row a return row whose batch rows are the past batches with a
    // quantity typed in the return dialog, then recomputes the tab. With nothing
    // typed the row stays as it was.
    static QCoro::Task<void> onPressReturn(std::shared_ptr<SalesTabModel> tab, std::shared_ptr<SalesGridData> row);
    // Sets the tab's busy flag and notifies.
    void setLoading(SalesTabBase &tab, bool value);

    // --- Vouchers, redemption OTP, online discount ---
    // The payment dialog's inputs: field is the input's hint, "Code", "OTP" or
    // "amount"; every call ends with the balance recomputed.
    static QCoro::Task<void> functionsToCallFromAmountInputBasedOnField(QString field,
                                                                        std::shared_ptr<SalesTabModel> tab,
                                                                        QString text, QWidget *context);
    static QCoro::Task<void> onClickingCheckVoucher(std::shared_ptr<SalesTabModel> tab, QString code,
                                                    QWidget *context);
    static QCoro::Task<void> onClickingVerifyOTP(std::shared_ptr<SalesTabModel> tab, QString otp, QWidget *context);
    // Why a looked-up voucher cannot be redeemed on this bill; nothing when it can.
    static std::optional<QString> voucherRefusal(const QJsonObject &voucher, Money saleAmount, const QDate &today);
    // Switches the extra online discount on or off; a switch to the state the
    // tab is already in changes nothing.
    static void onChangingOnlineDiscount(bool selected, SalesTabModel &tab);
    // Takes the online discount off the discount cells it raised and clears it,
    // before a recalculation resets the payments.
    static void takeOffOnlineDiscount(SalesTabModel &tab);
    static double getExtraOnlineDiscountForCategory(const QString &category, const QString &subCategory);
    // --- end of vouchers ---
    // Stock of the bill's items and deleting rows.
    // Refreshes the batches of every item row of the tab in one request for
    // all its SKUs; rows of SKUs the reply does not cover keep theirs.
    static QCoro::Task<void> loadInventoryForAllItemsInBatch(std::shared_ptr<SalesTabModel> tab, QWidget *context);
    // The row's batch lists from one SKU record of that reply, with what the
    // row's past sale took added back. Throws std::runtime_error (nothing of
    // the row changed) when the record cannot be read.
    static void _processInventoryDataForRow(SalesGridData &row, const QJsonObject &skuRecord);
    // Removes the row at the 1-based position (nothing beyond the last row).
    static void deleteRow(SalesTabModel &tab, int position);
    // --- Updating a past sale or return ---
    // Sends the edited past sale; the payment list sent on success, nothing
    // (the tab as it was) on failure.
    static QCoro::Task<std::optional<QJsonArray>> updateSales(std::shared_ptr<SalesTabModel> tab, QWidget *context);
    static QCoro::Task<std::optional<QJsonArray>> updateReturn(std::shared_ptr<SalesTabModel> tab, QWidget *context);
    // The bodies they send.
    static QJsonObject updateSalesBody(SalesTabModel &tab, const QJsonArray &payments);
    static QJsonObject updateReturnBody(const SalesTabModel &tab, const QJsonArray &payments);
    // --- end of past-bill updates ---
    // --- Submission: validation, the four bills, payments, link, bill message ---

    // The grid's Submit: the zero-quantity warning, validation, then the
    // submission, with the tab's isSubmitting and isSubmitLoading set from the
    // first line to the last (submissionStateChanged on the way in and out).
    QCoro::Task<void> onPressSubmit(std::shared_ptr<SalesTabModel> tab, QWidget *context, double height, double width);
    // True when the tab may be submitted; the reasons otherwise are in the
    // tab's error list. Opens one prescription alert at most.
    QCoro::Task<bool> validationsBeforeSalesSubmission(std::shared_ptr<SalesTabModel> tab, QWidget *context,
                                                       double height, double width);
    // The zero-quantity alert for the row that rowNumber names (1-based over
    // the rows that are not empty).
    static QCoro::Task<void> quantityValidation(std::shared_ptr<SalesTabModel> tab, int rowNumber, QWidget *context,
                                                double height, double width);
    // Posts the sale and then the return, links the bills, clears the tab and
    // schedules the bill message. What is posted is planned first
    // (SubmissionPlan); the tab is held loosely across the requests, so a tab
    // closed meanwhile ends the submission.
    QCoro::Task<void> submitSalesAndReturn(std::shared_ptr<SalesTabModel> tab, QWidget *context);
    // After a failed return: only the return rows stay.
    static void cleanOnlySalesRowData(SalesTabModel &tab);
    static QCoro::Task<QList<QJsonObject>> reviewNegativeInventoryForReturn(QList<QJsonObject> returnEntries,
                                                                            QWidget *context, double width = 0);
    static QList<QJsonObject> collectNegativeInventoryAdjustmentData();
    // False, with "Invoice number could not be fetched. Please try again.",
    // when a bill that needs a number got none; the compact sale asks too.
    static bool invoiceNumberFetched(const QString &number, QWidget *context);
    static const QString kInvoiceNumberMissing;
    // A prescription belongs to the sale it was sent with: once a sale of the
    // tab (main or compact) is stored, the tab holds none.
    static void clearSentPrescription(SalesTabBase &tab);

    // Payment entries of the tab's bills: {"main", "aux"} each (PaymentSettlement).
    static QMap<QString, QJsonArray> getPaymentArraySales(const SalesTabModel &tab);
    static QMap<QString, QJsonArray> getPaymentArrayReturn(const SalesTabModel &tab);
    // The order objects of a sale and of a return (SubmissionPlan builds them).
    // The amounts go out as JSON numbers; "billAmount" in whole rupees.
    static QJsonObject createSalesOrderObject(const SalesTabModel &tab, const QJsonArray &medicineEntries,
                                              const QJsonArray &payments, const QJsonObject &userDetails,
                                              const QString &invoiceNumber, Money discountAmount, Money billAmount,
                                              Money gstAmount, Money goodsValue, const QString &saleType,
                                              std::optional<qint64> advance = std::nullopt);
    static QJsonObject createReturnOrderObject(const SalesTabModel &tab, const QJsonArray &returnEntries,
                                               const QJsonArray &payments, const QJsonObject &userDetails,
                                               const QString &returnNumber, Money totalAmountReturn,
                                               Money goodsValueReturn);
    // A return entry; its "aux" is the choice of the tab that holds the row.
    static QJsonObject getReturnMedicineArray(const SalesMultipleBatchGridData &batchRow, const SalesGridData &row,
                                              const QString &userID, bool manualReturn);
    // "yyyy-MM-dd HH:mm:ss.SSS", then the microseconds' three digits when not 0.
    static QString orderDateTimeText(const QDateTime &time, int microseconds);

    // --- end of submission ---
    // --- The doctor field's entry points of BillPartyLookup ---
    static QCoro::Task<void> searchLatestDoctorByRegNo(std::shared_ptr<SalesTabModel> tab, QWidget *context);
    static void onDoctorRegistered(SalesTabModel &tab, const Doctor &doctor);
    // --- end of the doctor field ---

Q_SIGNALS:
    // A submission of the tab began or ended: its isSubmitting and
    // isSubmitLoading changed. Sent at once, so the Submit button follows
    // the press without waiting for a redraw.
    void submissionStateChanged(const SalesTabModel *tab);
};
