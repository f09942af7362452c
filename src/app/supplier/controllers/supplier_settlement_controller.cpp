/*
 * Settles a supplier's open invoices: it spreads an amount over the invoice rows, takes payment
 * modes or returns as the means of payment, and sends the result. beginSettlement fills the model
 * from the session's outstanding list; ticks, typed amounts and returns then change amountPaid and
 * the rows together. validateInputsAndSubmit checks the input, pushPayment builds the body from
 * the rows, and sendPayment posts it. A successful payment reloads the outstanding list, which
 * also ends the shared loading state. Coroutines test a guarded pointer to the controller after
 * waiting before they touch members again.
 */
#include "supplier/controllers/supplier_settlement_controller.h"

#include "core/calculations/number_text.h"
#include "core/logging/logger.h"
#include "core/network/api_constants.h"
#include "core/network/custom_http_client.h"
#include "core/state/shared_states.h"
#include "core/utils/fire_and_forget.h"
#include "core/views/flash_bar.h"
#include "purchase/models/purchase_view_model.h"
#include "purchase/services/purchase_request.h"
#include "purchase/services/purchase_services.h"
#include "supplier/controllers/supplier_provider.h"
#include "supplier/models/supplier_model.h"

#include <QJsonDocument>
#include <QLocale>
#include <QUrl>
#include <QUrlQuery>

namespace {

using Selection = SettlementInvoiceRow::Selection;
const Money kOneRupee = Money::fromRupees(1);

void log(const QString &text)
{
    Logger::writeLog(text);
}

// A value that cannot be read as a number, or is missing, counts as zero, so one bad record does
// not stop a sum.
Money moneyOf(const QJsonValue &value)
{
    return Money::fromDouble(NumberText::toDouble(value).value_or(0.0));
}

// Takes the first record with this supplier ID, compared as text. An unknown supplier, or a key
// that holds no array, gives an empty list.
QJsonArray listOf(const QString &supplierID, const char *key)
{
    for (const QJsonObject &record : PurchaseViewModel::session().topOutStandingListData())
        if (NumberText::textOf(record.value(QLatin1String("supplierID"))) == supplierID)
            return record.value(QLatin1String(key)).toArray();
    return {};
}

// The caller makes sure that remaining covers due. With 120 remaining and 100 due the row pays
// 100, owes 0, and 20 goes on to the next row.
void payInFull(SettlementInvoiceRow &row, Money &remaining, Money due)
{
    row.amountPaying = due;
    row.amtDue = row.originalAmtDue - due;
    row.isSelected = Selection::Full;
    remaining -= due;
}

// Uses up the rest: with 20 remaining and 50 due the row pays 20, still owes 30, and nothing is
// left for later rows.
void payInPart(SettlementInvoiceRow &row, Money &remaining)
{
    row.amountPaying = remaining;
    row.amtDue = row.originalAmtDue - remaining;
    row.isSelected = Selection::Partial;
    remaining = Money();
}

void leaveOut(SettlementInvoiceRow &row)
{
    row.isSelected = Selection::Out;
    row.amountPaying = Money();
    row.amtDue = row.originalAmtDue;
}

// The oldest-first spreading: a remainder below one rupee is put on no invoice.
void spread(QList<SettlementInvoiceRow> &rows, Money amount, bool chosenOnly)
{
    // With dues of 100, 50 and 30, an amount of 120 pays the first in full, puts 20 on the second
    // and leaves the third out. An amount of 100.40 pays the first and drops the 0.40.
    Money remaining = amount;
    for (SettlementInvoiceRow &row : rows) {
        // Unticked rows are passed over unchanged. A ticked row that the money does not reach is
        // marked Out below, so it leaves the selection.
        if (chosenOnly && !row.chosen())
            continue;
        if (remaining < kOneRupee)
            remaining = Money();
        const Money due = row.originalAmtDue;
        // The zero test matters for a row that owes nothing: once the money is used up, 0 >= 0
        // would otherwise mark it as paid in full.
        if (remaining >= due && !remaining.isZero())
            payInFull(row, remaining, due);
        else if (!remaining.isZero())
            payInPart(row, remaining);
        else
            leaveOut(row);
    }
}

} // namespace

SupplierSettlementController::SupplierSettlementController(QObject *parent) : ChangeNotifier(parent)
{
    m_debounce.setSingleShot(true);
    m_debounce.setInterval(kAmountEvaluationMs);
    connect(&m_debounce, &QTimer::timeout, this, &SupplierSettlementController::evaluateTypedAmount);
}

void SupplierSettlementController::resetModel()
{
    // A timer still running for the previous supplier would apply its typed amount to the fresh
    // model.
    m_debounce.stop();
    m_model = SupplierSettlementModel();
}

// The order matters: the reset wipes the model, then the supplier ID is stored, since both the
// returns and the invoices are looked up by it. The returns are loaded without a signal because
// initializeInvoiceState sends one at the end.
void SupplierSettlementController::beginSettlement(QDate today)
{
    resetModel();
    SupplierModel &shared = SupplierModel::session();
    m_model.supplierID = shared.supplierID;
    m_model.supplierName = shared.supplierName;
    shared.amountPaidController.clear();
    // The C locale keeps the month's short name in English whatever the system language.
    shared.paymentDate = QLocale::c().toString(today, QStringLiteral("dd-MMM-yy"));
    shared.paymentMethod.reset();
    addReturnNumbersToPaymentModes(false);
    initializeInvoiceState();
}

QJsonArray SupplierSettlementController::findInvoicesBySupplierID() const
{
    return listOf(m_model.supplierID, "invoices");
}

QJsonArray SupplierSettlementController::findReturnsBySupplierID() const
{
    return listOf(m_model.supplierID, "returns");
}

// Rebuilds the rows from the outstanding list, so ticks and amounts on the old rows are lost. List
// entries that are not objects are skipped.
void SupplierSettlementController::initializeInvoiceState()
{
    QList<QJsonObject> entries;
    for (const QJsonValue &entry : findInvoicesBySupplierID())
        if (entry.isObject())
            entries.append(entry.toObject());
    // The spreading pays rows in this order. Dates are compared as text, which is chronological
    // for year-first dates; equal dates keep the order of the list, and an entry without a date
    // comes first.
    std::stable_sort(entries.begin(), entries.end(), [](const QJsonObject &a, const QJsonObject &b) {
        return a.value(QLatin1String("invoiceDate")).toString() < b.value(QLatin1String("invoiceDate")).toString();
    });
    m_model.invoiceRows.clear();
    for (const QJsonObject &entry : entries)
        m_model.invoiceRows.append(SettlementInvoiceRow::fromInvoiceEntry(entry));
    notifyListeners();
}

void SupplierSettlementController::addReturnNumbersToPaymentModes(bool notify)
{
    SupplierModel &shared = SupplierModel::session();
    // Starts again from the regular modes, so a repeated call after a reload does not list the
    // returns twice.
    shared.paymentModes = SettlementModes::regularModes();
    m_model.supplierReturns = findReturnsBySupplierID();
    shared.returnList = m_model.supplierReturns;
    // A return without a number stays in supplierReturns but cannot be picked as a mode.
    for (const QJsonValue &entry : m_model.supplierReturns)
        if (entry.toObject().contains(QLatin1String("returnNo")))
            shared.paymentModes.append(SettlementModes::returnEntryText(entry.toObject()));
    if (notify)
        notifyListeners();
}

// Sums over the suppliers of the outstanding list, not just the one being settled.
Money SupplierSettlementController::getTotalOutstandingValue() const
{
    Money total;
    for (const QJsonObject &record : PurchaseViewModel::session().topOutStandingListData())
        total += moneyOf(record.value(QLatin1String("totalOutstandingValue")));
    return total;
}

bool SupplierSettlementController::hasAnyInvoiceSelected() const
{
    return std::any_of(m_model.invoiceRows.cbegin(), m_model.invoiceRows.cend(),
                       [](const SettlementInvoiceRow &row) { return row.chosen(); });
}

// With dues of 100, 50 and 30 and the 50 ticked, true gives 180 and false gives 50. With nothing
// ticked, or ticked rows that owe nothing, false falls back to the total of 180.
Money SupplierSettlementController::getTotalAmtDue(bool considerAllOnly) const
{
    Money all;
    Money chosen;
    for (const SettlementInvoiceRow &row : m_model.invoiceRows) {
        all += row.originalAmtDue;
        if (row.chosen())
            chosen += row.originalAmtDue;
    }
    return !considerAllOnly && chosen > Money() ? chosen : all;
}

void SupplierSettlementController::showAmountPaid()
{
    // Copies the amount into the input's text with two decimals; code that sets amountPaid calls
    // this when the input should follow.
    SupplierModel::session().amountPaidController = m_model.amountPaid.toText(2);
}

void SupplierSettlementController::toggleInvoiceSelection(int index)
{
    if (index < 0 || index >= m_model.invoiceRows.size())
        return;
    // Chosen returns were checked against the old selection, so a change of ticks makes the user
    // choose the means of payment again.
    m_model.selectedPaymentModes.clear();
    m_model.selectedReturns.clear();
    notifyListeners();
    SettlementInvoiceRow &row = m_model.invoiceRows[index];
    if (row.chosen()) {
        // Takes back what this row was paying, not its full due. With 120 spread as 100 and 20,
        // unticking the second row leaves 100.
        m_model.amountPaid -= row.amountPaying;
        leaveOut(row);
    } else {
        // On an unticked row amtDue is the full original due, so this adds the same amount that
        // the row is set to pay.
        m_model.amountPaid += row.amtDue;
        row.isSelected = Selection::Full;
        row.amtDue = Money();
        row.amountPaying = row.originalAmtDue;
    }
    // A rejected typed amount sets amountPaid to zero but leaves the rows as they were. Unticking
    // a row that pays 100 would then give -100.
    if (m_model.amountPaid < Money())
        m_model.amountPaid = Money();
    showAmountPaid();
    notifyListeners();
}

// Follows selectAll, which has to be set before the call. The amount is summed from zero, so rows
// that were already ticked are not counted twice.
void SupplierSettlementController::allInvoiceSelection()
{
    m_model.amountPaid = Money();
    m_model.selectedPaymentModes.clear();
    notifyListeners();
    for (SettlementInvoiceRow &row : m_model.invoiceRows) {
        if (m_model.selectAll) {
            row.isSelected = Selection::Full;
            row.amtDue = Money();
            row.amountPaying = row.originalAmtDue;
            m_model.amountPaid += row.originalAmtDue;
        } else {
            leaveOut(row);
        }
    }
    showAmountPaid();
    notifyListeners();
}

void SupplierSettlementController::handleManualAmountEdit(const QString &text)
{
    // Keeps just the latest text and restarts the delay; earlier texts typed within it are not
    // evaluated.
    m_pendingText = text;
    m_debounce.start();
}

// Checks the typed amount and spreads it if it is acceptable. It stops the timer because a submit
// can call it early, and the same text would otherwise be evaluated again.
void SupplierSettlementController::evaluateTypedAmount()
{
    m_debounce.stop();
    // Empty or unreadable text counts as zero, which is accepted and clears the rows concerned.
    const Money value = Money::parse(m_pendingText.trimmed()).value_or(Money());
    const bool chosen = hasAnyInvoiceSelected();
    if (value < Money()) {
        m_model.errorMessage = QStringLiteral("Amount cannot be negative");
        // Rejected amounts leave the rows alone, while the zero amount stops a submit.
        m_model.amountPaid = Money();
    } else if (!chosen && value > getTotalAmtDue()) {
        // The limit depends on the ticks. With dues of 100 and 50, typing 150 is accepted when
        // nothing is ticked and covers both; with just the 50 ticked, 60 is refused.
        m_model.errorMessage = QStringLiteral("Total amount paid cannot exceed total due");
        m_model.amountPaid = Money();
    } else if (chosen && value > getTotalAmtDue(false)) {
        m_model.errorMessage = QStringLiteral("Total amount paid cannot exceed total of selected invoices");
        m_model.amountPaid = Money();
    } else {
        m_model.errorMessage.reset();
        m_model.amountPaid = value;
        // With ticks the money stays within the ticked rows; without any it goes over the whole
        // list and ticks rows as it reaches them.
        if (chosen)
            distributeAmountPaidOverSelectedInvoices(value);
        else
            distributeAmountPaid(value);
    }
    notifyListeners();
}

void SupplierSettlementController::distributeAmountPaid(Money amount)
{
    if (amount.isZero()) {
        // A zero amount leaves each row out, so the select-all state may not stay on.
        m_model.selectAll = false;
        notifyListeners();
    }
    spread(m_model.invoiceRows, amount, false);
    notifyListeners();
}

void SupplierSettlementController::distributeAmountPaidOverSelectedInvoices(Money amount)
{
    spread(m_model.invoiceRows, amount, true);
    notifyListeners();
}

bool SupplierSettlementController::hasAnyPaymentModeSelectedExcludingReturns() const
{
    return std::any_of(m_model.selectedPaymentModes.cbegin(), m_model.selectedPaymentModes.cend(),
                       SettlementModes::isRegular);
}

bool SupplierSettlementController::hasAnyReturnPaymentModeSelected() const
{
    return std::any_of(m_model.selectedPaymentModes.cbegin(), m_model.selectedPaymentModes.cend(),
                       [](const QString &mode) { return !SettlementModes::isRegular(mode); });
}

// One regular mode excludes everything else, including returns, but stays enabled itself so it can
// be unticked. A ticked return disables the regular modes and leaves other returns open, so
// several returns can be combined.
bool SupplierSettlementController::isDisabled(const QString &modeText) const
{
    if (hasAnyPaymentModeSelectedExcludingReturns())
        return !m_model.selectedPaymentModes.contains(modeText);
    if (hasAnyReturnPaymentModeSelected())
        return SettlementModes::isRegular(modeText);
    return false;
}

void SupplierSettlementController::setPaymentModeTicked(const QString &modeText, bool ticked)
{
    if (ticked) {
        // The exclusion rule is tested here too, so the list stays valid even if a caller ticks a
        // disabled mode.
        if (!m_model.selectedPaymentModes.contains(modeText) && !isDisabled(modeText))
            m_model.selectedPaymentModes.append(modeText);
    } else {
        m_model.selectedPaymentModes.removeAll(modeText);
    }
    notifyListeners();
}

// Turns the ticked return texts back into records and uses their total as the amount to pay.
void SupplierSettlementController::applyReturnDistributionOnDone()
{
    QStringList chosenReturns;
    for (const QString &mode : std::as_const(m_model.selectedPaymentModes))
        if (!SettlementModes::isRegular(mode))
            chosenReturns.append(mode);
    // Without a return the amount becomes typeable again, and an earlier return error must not go
    // on blocking the submit.
    if (chosenReturns.isEmpty()) {
        m_model.selectedReturns.clear();
        m_model.isAmountEditable = true;
        m_model.isReturnInvalid = false;
        m_model.errorMessage.reset();
        notifyListeners();
        return;
    }
    QList<QJsonObject> resolved;
    for (const QString &text : std::as_const(chosenReturns)) {
        for (const QJsonValue &entry : std::as_const(m_model.supplierReturns)) {
            const QJsonObject r = entry.toObject();
            // The modes hold display texts, so a record is found by building its text again and
            // comparing. A record already in the list is not added twice and so is not counted
            // twice.
            if (SettlementModes::returnEntryText(r) == text) {
                if (!resolved.contains(r))
                    resolved.append(r);
                break;
            }
        }
    }
    m_model.selectedReturns = resolved;
    Money total;
    for (const QJsonObject &r : std::as_const(resolved))
        total += moneyOf(r.value(QLatin1String("totalReturnValue")));
    const Money limit = getTotalAmtDue(false);
    // A return has to be used up completely. Against ticked invoices of 100, returns of 70 and 30
    // fit exactly, while 80 and 40 are refused and neither rows nor amount change.
    if (limit < total) {
        m_model.isReturnInvalid = true;
        m_model.isAmountEditable = true;
        m_model.errorMessage = QStringLiteral("Partial return can't be done");
    } else {
        m_model.isReturnInvalid = false;
        // The returns fix the amount, so it may not be typed over.
        m_model.isAmountEditable = false;
        m_model.errorMessage.reset();
        if (hasAnyInvoiceSelected())
            distributeReturnAmongSelectedInvoices(total);
        else
            distributeAmountPaid(total);
        // distributeAmountPaid leaves amountPaid alone, so it is set here for both branches.
        m_model.amountPaid = total;
        showAmountPaid();
    }
    notifyListeners();
}

// Works like the spreading over ticked rows, but without the one-rupee rule: 100.40 over dues of
// 100 and 50 puts the 0.40 on the second row, so the returns are used to the last paisa.
void SupplierSettlementController::distributeReturnAmongSelectedInvoices(Money total)
{
    Money remaining = total;
    for (SettlementInvoiceRow &row : m_model.invoiceRows) {
        if (!row.chosen()) {
            row.amountPaying = Money();
            continue;
        }
        const Money due = row.originalAmtDue;
        if (remaining > Money() && remaining >= due)
            payInFull(row, remaining, due);
        else if (remaining > Money())
            payInPart(row, remaining);
        else
            leaveOut(row);
    }
    m_model.amountPaid = total;
    showAmountPaid();
    notifyListeners();
}

// Adds up what the ticked rows pay. This can be less than amountPaid: 100.40 typed against dues of
// 100 and 50 gives 100, as the 0.40 was put on no row.
Money SupplierSettlementController::paymentAmount() const
{
    Money sum;
    for (const SettlementInvoiceRow &row : m_model.invoiceRows)
        if (row.chosen())
            sum += row.amountPaying;
    return sum;
}

// Describes the payment from the current model, so it must be called before the chosen modes and
// returns are cleared. Unticked rows are left out, and paymentAmount matches the sum of the lines.
PurchaseRequest::OrderedJson SupplierSettlementController::paymentBody(const QString &supplierID) const
{
    QList<PurchaseRequest::OrderedJson> lines;
    for (const SettlementInvoiceRow &row : m_model.invoiceRows) {
        if (!row.chosen())
            continue;
        PurchaseRequest::OrderedJson line;
        line.add(QStringLiteral("invoiceNo"), row.invoiceNo)
            .add(QStringLiteral("purchaseID"), row.purchaseID)
            .add(QStringLiteral("amountPaying"), row.amountPaying.toDouble())
            .add(QStringLiteral("purchaseType"), row.purchaseType);
        lines.append(line);
    }
    QList<PurchaseRequest::OrderedJson> returns;
    for (const QJsonObject &r : m_model.selectedReturns) {
        PurchaseRequest::OrderedJson entry;
        // Number and value of the return are passed on as they stand in the record, without a
        // conversion.
        entry.add(QStringLiteral("returnNo"), r.value(QLatin1String("returnNo")))
            .add(QStringLiteral("returnAmount"), r.value(QLatin1String("totalReturnValue")));
        returns.append(entry);
    }
    PurchaseRequest::OrderedJson body;
    body.add(QStringLiteral("supplierID"), supplierID)
        .add(QStringLiteral("paymentMethod"), m_model.selectedPaymentModes.join(QStringLiteral(", ")))
        .add(QStringLiteral("paymentAmount"), paymentAmount().toDouble())
        .add(QStringLiteral("paymentDate"), SupplierModel::session().paymentDate)
        .add(QStringLiteral("paymentArray"), lines)
        .add(QStringLiteral("isReturnIncluded"), !m_model.selectedReturns.isEmpty())
        .add(QStringLiteral("returns"), returns);
    return body;
}

void SupplierSettlementController::setLoading(bool loading)
{
    // The flag sits in a shared object, so screens without access to this controller can show the
    // same state.
    SharedStates::get<SupplierProvider>()->setIsLoading(loading);
}

// Evaluates a pending amount, checks the input and then pays. Busy means that a payment is already
// under way, Refused that nothing was sent.
QCoro::Task<SupplierSettlementController::Submission>
SupplierSettlementController::validateInputsAndSubmit(QWidget *context, bool fromSupplierView)
{
    if (m_paymentInProgress)
        co_return Submission::Busy;
    // "Enter" within 800 ms of the last keystroke: the text the input shows is what counts.
    if (m_debounce.isActive())
        evaluateTypedAmount();
    m_model.errorMessage.reset();
    // Gaps are collected and not reported one by one: with no amount and no date the text is
    // "Please enter amount, payment date".
    QStringList missing;
    if (SupplierModel::session().amountPaidController.isEmpty())
        missing << QStringLiteral("amount");
    if (m_model.selectedPaymentModes.isEmpty())
        missing << QStringLiteral("mode of payment");
    if (SupplierModel::session().paymentDate.isEmpty())
        missing << QStringLiteral("payment date");
    if (!missing.isEmpty()) {
        m_model.errorMessage = QStringLiteral("Please enter ") + missing.join(QStringLiteral(", "));
        notifyListeners();
        co_return Submission::Refused;
    }
    // Amount and rows are both tested. A typed 0.50 is not zero, but it is below one rupee and
    // reaches no row, so there would be nothing to pay.
    if (m_model.isReturnInvalid || m_model.amountPaid.isZero() || paymentAmount().isZero()) {
        notifyListeners();
        co_return Submission::Refused;
    }
    notifyListeners();
    const Submission outcome = co_await pushPayment(context, m_model.supplierID, fromSupplierView);
    co_return outcome;
}

// Sends the payment and brings session and model in line with the outcome.
QCoro::Task<SupplierSettlementController::Submission>
SupplierSettlementController::pushPayment(QWidget *context, QString supplierID, bool fromSupplierView)
{
    if (m_paymentInProgress)
        co_return Submission::Busy;
    const QPointer<SupplierSettlementController> self(this);
    const QPointer<QWidget> page(context);
    log(QStringLiteral("Initiating pushPayment for supplierID: ") + supplierID);
    // Body and sum are taken before the wait, so ticks changed in the meantime affect neither the
    // request nor the balance computed from it afterwards.
    const PurchaseRequest::OrderedJson body = paymentBody(supplierID);
    const Money sent = paymentAmount();
    SupplierModel::session().paymentMethod = m_model.selectedPaymentModes.join(QStringLiteral(", "));
    QCoro::Task<std::optional<HttpResponse>> sending = sendPayment(context, body);
    std::optional<HttpResponse> reply = co_await std::move(sending);
    // The controller may have been destroyed during the wait; from here on its members would be
    // invalid.
    if (!self)
        co_return Submission::Failed;
    if (!reply) {
        setLoading(false);
        m_model.errorMessage = kFailed + QStringLiteral(": no reply from the server");
        showWarningFlashBar(page, *m_model.errorMessage);
        notifyListeners();
        // Whether it was recorded is unknown: show what the server now holds.
        fireAndForget(getOutstandingSupplierList(page), QStringLiteral("the outstanding suppliers"));
        co_return Submission::Failed;
    }
    if (reply->statusCode != 200) {
        // A refused payment starts no reload, which would otherwise end the loading state, so it
        // is ended here.
        setLoading(false);
        QString reason;
        if (const std::optional<QJsonDocument> json = reply->json(); json && json->isObject()) {
            // The reason comes from "error", then from "message". Without either, or if the body
            // is not a JSON object, the general text stands alone.
            reason = json->object().value(QLatin1String("error")).toString();
            if (reason.isEmpty())
                reason = json->object().value(QLatin1String("message")).toString();
        }
        m_model.errorMessage = reason.isEmpty() ? kFailed : kFailed + QStringLiteral(": ") + reason;
        showWarningFlashBar(page, kFailed);
        notifyListeners();
        co_return Submission::Failed;
    }
    log(QStringLiteral("payment added and response came 200 so starts pulling outstanding suppliers for refreshing"));
    showSuccessFlashBar(page, QStringLiteral("Balance updated successfully"));
    if (fromSupplierView) {
        SupplierModel &shared = SupplierModel::session();
        // Lowers the shown balance at once, without waiting for the server: 500.00 less a payment
        // of 120 becomes 380.00. An unreadable old balance counts as zero.
        const Money before = Money::parse(shared.totalOutstandingValue.trimmed()).value_or(Money());
        shared.totalOutstandingValue = (before - sent).toText(2);
        // Sets the date range first, because the fetch below ends early when either date is empty.
        intialiseDate();
        fireAndForget(fetchtransactionDataByDateRange(page), QStringLiteral("the supplier's transactions"));
    }
    // Not awaited, so the caller gets Sent at once; the loading state goes on until this reload
    // ends.
    fireAndForget(getOutstandingSupplierList(page), QStringLiteral("the outstanding suppliers"));
    m_model.selectedReturns.clear();
    m_model.selectedPaymentModes.clear();
    notifyListeners();
    co_return Submission::Sent;
}

// Posts the body and returns the reply, whatever its status code, or nothing if the request
// failed.
QCoro::Task<std::optional<HttpResponse>> SupplierSettlementController::sendPayment(QWidget *context,
                                                                                PurchaseRequest::OrderedJson data)
{
    if (m_paymentInProgress)
        co_return std::nullopt;
    const QPointer<SupplierSettlementController> self(this);
    const QString request = QStringLiteral("{\"data\":") + data.text() + QLatin1Char('}');
    // Set with no wait since the test above, so a second call on the same thread cannot slip in
    // between and send the payment twice.
    m_paymentInProgress = true;
    setLoading(true);
    notifyListeners();
    std::optional<HttpResponse> reply;
    // A failed request is turned into an empty result, so the code below still runs and releases
    // the in-progress flag.
    try {
        HttpResponse response =
            co_await CustomHttpClient::post(ApiConstants::URL() + QStringLiteral("add_supplier_invoice_payment/"),
                                            RequestBody(request), context);
        reply = std::move(response);
    } catch (const std::exception &error) {
        log(QStringLiteral("Supplier payment got no reply: ") + QString::fromUtf8(error.what()));
    }
    if (!self)
        co_return reply;
    // The loading state is left on for pushPayment to end, directly or through the reload.
    m_paymentInProgress = false;
    if (reply)
        log(QStringLiteral("add_supplier_invoice_payment reply: ") + reply->bodyText());
    notifyListeners();
    co_return reply;
}

// Replaces the outstanding list and what is derived from it. If the reply is no array, the old
// list stays and a warning is shown.
QCoro::Task<void> SupplierSettlementController::getOutstandingSupplierList(QWidget *context)
{
    const QPointer<SupplierSettlementController> self(this);
    const QPointer<QWidget> page(context);
    const std::optional<QJsonValue> reply = co_await getOutstandingSupplierListService(context);
    if (!self)
        co_return;
    if (reply && reply->isArray()) {
        QList<QJsonObject> rows;
        for (const QJsonValue &row : reply->toArray())
            if (row.isObject())
                rows.append(row.toObject());
        PurchaseViewModel &purchases = PurchaseViewModel::session();
        // The list is stored first, because the total and the supplier's returns below are both
        // read from it.
        purchases.setTopOutStandingList(std::move(rows));
        purchases.notifyListeners();
        SupplierModel &shared = SupplierModel::session();
        shared.totalOutstandingOfSuppliers = getTotalOutstandingValue();
        shared.notifyListeners();
        addReturnNumbersToPaymentModes();
    } else {
        log(QStringLiteral("The outstanding suppliers could not be reloaded; the list shown is kept"));
        showWarningFlashBar(page, QStringLiteral("Could not reload the outstanding suppliers"));
    }
    // Reached with and without a usable reply, so a failed reload does not leave the spinners
    // running.
    setLoading(false);
}

// The range ends today and starts 175 days earlier; both ends are stored as text in the form that
// the query uses.
void SupplierSettlementController::intialiseDate(QDate today)
{
    SupplierModel &shared = SupplierModel::session();
    shared.toDate = formatDate(today);
    shared.fromDate = formatDate(today.addDays(-175));
}

QString SupplierSettlementController::formatDate(QDate date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

// Builds the request from the session's filters. The lists are joined with commas, and an empty
// one is still sent, with an empty value. Encoding keeps special characters in a value from
// breaking the query apart.
QString SupplierSettlementController::transactionQueryAddress()
{
    const SupplierModel &shared = SupplierModel::session();
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("fromDate"), shared.fromDate);
    query.addQueryItem(QStringLiteral("toDate"), shared.toDate);
    query.addQueryItem(QStringLiteral("supplierID"), shared.supplierID);
    query.addQueryItem(QStringLiteral("paymentStatuses"), shared.selectedPaymentStatuses.join(QLatin1Char(',')));
    query.addQueryItem(QStringLiteral("transactionTypes"), shared.selectedTransactionTypes.join(QLatin1Char(',')));
    return ApiConstants::URL() + QStringLiteral("get_supplier_all_invoices/?")
           + query.toString(QUrl::FullyEncoded);
}

// Loads the supplier's transactions for the stored date range into the session. On failure the
// transactions already held are kept, and the error goes to the log.
QCoro::Task<void> SupplierSettlementController::fetchtransactionDataByDateRange(QWidget *context)
{
    const QPointer<SupplierSettlementController> self(this);
    {
        const SupplierModel &shared = SupplierModel::session();
        log(QStringLiteral("from date is ") + shared.fromDate);
        log(QStringLiteral("to date is ") + shared.toDate);
        if (shared.fromDate.isEmpty() || shared.toDate.isEmpty()) {
            log(QStringLiteral("Both from and to dates are required."));
            notifyListeners();
            co_return;
        }
    }
    const QString address = transactionQueryAddress();
    log(QStringLiteral("the url is ") + address);
    try {
        const std::optional<HttpResponse> reply = co_await CustomHttpClient::get(address, context);
        if (!self)
            co_return;
        const std::optional<QJsonDocument> json = reply ? reply->json() : std::nullopt;
        // Thrown to the handler below, so no reply, an unreadable one and a wrong type end the
        // same way as a network error.
        if (!json || !json->isArray())
            throw std::runtime_error("the reply is not a list of transactions");
        log(QStringLiteral("json: received %1 transactions").arg(json->array().size()));
        SupplierModel &shared = SupplierModel::session();
        shared.transactionextractedData = json->array();
        shared.notifyListeners();
    } catch (const std::exception &error) {
        log(QStringLiteral("An error occurred while fetching data: ") + QString::fromUtf8(error.what()));
    }
    // Tested again because the handler above can also be reached after the controller is gone; the
    // log call there uses no member.
    if (self)
        notifyListeners();
}
