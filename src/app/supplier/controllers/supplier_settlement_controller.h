#pragma once

#include "core/calculations/money.h"
#include "core/change_notifier.h"
#include "supplier/models/supplier_settlement_model.h"

#include <QCoroTask>
#include <QDate>
#include <QJsonArray>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <optional>

class SupplierProvider;
struct HttpResponse;
namespace PurchaseRequest {
class OrderedJson;
}

// Payment and settlement of supplier invoices: the rows of one supplier's outstanding
// invoices, an amount spread over them oldest first, returns standing as payment, the checks,
// the payment request and the reload of the outstanding list. One for the application.
class SupplierSettlementController : public ChangeNotifier {
    Q_OBJECT
public:
    explicit SupplierSettlementController(QObject *parent = nullptr);

    static constexpr int kAmountEvaluationMs = 800;
    static inline const QString kFailed = QStringLiteral("Supplier payment settlement failed");

    SupplierSettlementModel &model() { return m_model; }
    const SupplierSettlementModel &model() const { return m_model; }

    void resetModel();
    // The dialog's opening: a fresh model for SupplierModel's supplier, the amount input
    // emptied, the payment date today, the return modes and the rows built.
    void beginSettlement(QDate today = QDate::currentDate());

    QJsonArray findInvoicesBySupplierID() const;
    QJsonArray findReturnsBySupplierID() const;
    void initializeInvoiceState();
    void addReturnNumbersToPaymentModes(bool notify = true);
    Money getTotalOutstandingValue() const;
    bool hasAnyInvoiceSelected() const;
    Money getTotalAmtDue(bool considerAllOnly = true) const;

    void toggleInvoiceSelection(int index);
    void setSelectAll(bool value) { m_model.selectAll = value; }
    void allInvoiceSelection();

    // Each call restarts the 800 ms evaluation of the text.
    void handleManualAmountEdit(const QString &text);
    bool amountEvaluationPending() const { return m_debounce.isActive(); }
    // Evaluates the amount input's text now (what the timer does).
    void evaluateTypedAmount();
    void cancelPendingEvaluation() { m_debounce.stop(); }

    void distributeAmountPaid(Money amount);
    void distributeAmountPaidOverSelectedInvoices(Money amount);

    bool hasAnyPaymentModeSelectedExcludingReturns() const;
    bool hasAnyReturnPaymentModeSelected() const;
    bool isDisabled(const QString &modeText) const;
    // A tick of the mode picker.
    void setPaymentModeTicked(const QString &modeText, bool ticked);
    void applyReturnDistributionOnDone();
    void distributeReturnAmongSelectedInvoices(Money total);

    // What the payment carries: the sum of the rows' amountPaying.
    Money paymentAmount() const;
    // The members of "data", in the order the server reads them.
    PurchaseRequest::OrderedJson paymentBody(const QString &supplierID) const;

    enum class Submission {
        Refused, // a message or nothing to send; the dialog stays open
        Busy,    // another payment is under way
        Sent,    // paid: the dialog closes
        Failed,  // the service refused or did not answer: entries kept, the message shown
    };
    // The checks, then the payment. The caller stays open until this ends.
    QCoro::Task<Submission> validateInputsAndSubmit(QWidget *context, bool fromSupplierView);
    // Posts "add_supplier_invoice_payment/" for the chosen rows: Sent on a 200, Failed otherwise.
    QCoro::Task<Submission> pushPayment(QWidget *context, QString supplierID, bool fromSupplierView);
    // The one post of a payment, for the settlement and the supplier page alike: refused
    // (nothing) while another runs; sets the shared loading flag, logs the reply and yields
    // it, nothing when none came. The caller clears the flag on a failure.
    QCoro::Task<std::optional<HttpResponse>> sendPayment(QWidget *context, PurchaseRequest::OrderedJson data);
    // One payment at a time, whichever screen sends it.
    bool paymentInProgress() const { return m_paymentInProgress; }

    QCoro::Task<void> getOutstandingSupplierList(QWidget *context);

    void intialiseDate(QDate today = QDate::currentDate());
    static QString formatDate(QDate date);
    // "get_supplier_all_invoices/" with SupplierModel's range, supplier and filters.
    static QString transactionQueryAddress();
    QCoro::Task<void> fetchtransactionDataByDateRange(QWidget *context);

private:
    void showAmountPaid();
    void setLoading(bool loading);

    SupplierSettlementModel m_model;
    QTimer m_debounce;
    QString m_pendingText;
    bool m_paymentInProgress = false;
};
