/*
 * Decides what may be ticked, when a payment may go out and what it contains. m_modes holds the
 * texts of the ticked entries and m_returns the records behind the ticked returns; toggle()
 * changes both together and then recomputes the error. typedAmount() is the single reading of the
 * amount text, shared by the error check, enterEnabled(), enter() and paymentBody(). open() resets
 * the fields of one popup but keeps the ticks, which clearSelections() drops.
 */
#include "supplier/views/invoice_payment_state.h"

#include "core/calculations/number_text.h"
#include "purchase/models/purchase_view_model.h"
#include "purchase/services/purchase_request.h"
#include "supplier/models/supplier_settlement_model.h"

#include <QLocale>

namespace {

// Tells a missing or null member from a real 0, which moneyOf() would both turn into zero.
bool has(const QJsonObject &record, const char *key)
{
    const QJsonValue value = record.value(QLatin1String(key));
    return !value.isUndefined() && !value.isNull();
}

// A value that cannot be read as a number counts as 0.
Money moneyOf(const QJsonValue &value)
{
    return Money::fromDouble(NumberText::toDouble(value).value_or(0.0));
}

// Whole rupees rounded up.
qint64 ceilRupees(Money amount)
{
    const qint64 paise = amount.paise();
    // Integer division drops the fraction, so 99 is added first: 12345 paise give 12444 / 100 =
    // 124 rupees, while 12300 give 12399 / 100 = 123. For a negative amount dropping the fraction
    // already rounds up: -150 paise give -1.
    return paise >= 0 ? (paise + 99) / 100 : -((-paise) / 100);
}

} // namespace

QJsonArray InvoicePaymentState::findReturnsBySupplierID(const QString &supplierID)
{
    // IDs are compared as texts, so one sent as a number can match too. The search ends at the
    // first record of the supplier, even if its "returns" is empty.
    for (const QJsonObject &record : PurchaseViewModel::session().topOutStandingListData())
        if (NumberText::textOf(record.value(QLatin1String("supplierID"))) == supplierID)
            return record.value(QLatin1String("returns")).toArray();
    return {};
}

QStringList InvoicePaymentState::paymentModesFor(const QJsonArray &returns)
{
    QStringList modes = SettlementModes::regularModes();
    // The entry text is also the key by which toggle() finds the return again, so both must build
    // it with returnEntryText().
    for (const QJsonValue &entry : returns)
        if (entry.toObject().contains(QLatin1String("returnNo")))
            modes.append(SettlementModes::returnEntryText(entry.toObject()));
    return modes;
}

void InvoicePaymentState::open(QDate today)
{
    m_amountText.clear();
    m_error.reset();
    m_dateText = QLocale::c().toString(today, QStringLiteral("dd-MMM-yy"));
}

bool InvoicePaymentState::hasSelectedPaymentMode() const
{
    return std::any_of(m_modes.cbegin(), m_modes.cend(), [](const QString &m) { return SettlementModes::isRegular(m); });
}

// Whatever is not a regular mode counts as a return entry. Like its counterpart above, this is
// false when nothing is ticked.
bool InvoicePaymentState::hasSelectedNonPaymentMode() const
{
    return std::any_of(m_modes.cbegin(), m_modes.cend(),
                       [](const QString &m) { return !SettlementModes::isRegular(m); });
}

// With a regular mode ticked, only that entry stays enabled, so that it can be unticked. With
// returns ticked, further returns stay open and the regular modes are closed.
bool InvoicePaymentState::isDisabled(const QString &entry) const
{
    // One regular mode alone, or returns only.
    if (hasSelectedPaymentMode())
        return !m_modes.contains(entry);
    if (hasSelectedNonPaymentMode())
        return SettlementModes::isRegular(entry);
    return false;
}

void InvoicePaymentState::toggle(const QString &entry, const QJsonArray &returnList, const QJsonObject &record,
                                 const QJsonObject &shownRecord)
{
    // Callers may pass an entry directly, not just through the menu, so the rule is enforced here
    // as well.
    if (isDisabled(entry))
        return;
    std::optional<QJsonObject> found;
    // Finds the record behind a return entry by its text; the first match wins. A regular mode has
    // no record, so found stays empty and m_returns is not touched.
    if (!SettlementModes::isRegular(entry))
        for (const QJsonValue &value : returnList)
            if (SettlementModes::returnEntryText(value.toObject()) == entry) {
                found = value.toObject();
                break;
            }
    if (m_modes.contains(entry)) {
        m_modes.removeAll(entry);
        if (found)
            m_returns.removeAll(*found);
    } else {
        m_modes.append(entry);
        if (found && !m_returns.contains(*found))
            m_returns.append(*found);
    }
    // Without a return the amount is the clerk's to type again.
    if (m_returns.isEmpty())
        m_amountText.clear();
    // Has to come last, as it reads the returns and the amount text changed above.
    recomputeError(record, shownRecord);
}

// The invoice check comes first and wins when both apply. Returns of 500 against an invoice of 400
// exceed the invoice; against an invoice of 800 with 300 entered they exceed the amount; with 500
// entered there is no error, as equal sums pass. With no invoice value in either record the
// invoice counts as 0.
void InvoicePaymentState::recomputeError(const QJsonObject &record, const QJsonObject &shownRecord)
{
    Money returns;
    for (const QJsonObject &r : m_returns)
        returns += moneyOf(r.value(QLatin1String("totalReturnValue")));
    Money invoice;
    if (has(record, "invoiceNetValue"))
        invoice = moneyOf(record.value(QLatin1String("invoiceNetValue")));
    else if (has(shownRecord, "invoiceNetValue"))
        invoice = moneyOf(shownRecord.value(QLatin1String("invoiceNetValue")));
    // An empty or unreadable amount counts as 0 here.
    const Money entered = typedAmount().value_or(Money());
    if (returns > invoice)
        m_error = kReturnsOverInvoice;
    else if (returns > entered)
        m_error = kReturnsOverAmount;
    else
        m_error.reset();
}

QString InvoicePaymentState::modesText() const
{
    return m_modes.isEmpty() ? QStringLiteral("Select Payment Modes") : m_modes.join(QStringLiteral(", "));
}

std::optional<Money> InvoicePaymentState::typedAmount() const
{
    // Blank text means no amount, which is different from a typed 0: enterEnabled() accepts the 0,
    // and enter() then answers Nothing.
    if (m_amountText.trimmed().isEmpty())
        return std::nullopt;
    return Money::parse(m_amountText);
}

bool InvoicePaymentState::enterEnabled() const
{
    // A lone decimal point is no amount: "Enter" stays off for it.
    return !m_error && typedAmount().has_value() && !m_modes.isEmpty() && !m_dateText.isEmpty();
}

// Compares whole rupees, with the pending amount rounded up so that a bill with paise can be
// settled in full. With 250.30 pending the limit is 251: typing 251 gives Pay, 252 gives Refused.
// A record without "pendingAmount" has a limit of 0.
InvoicePaymentState::Enter InvoicePaymentState::enter(const QJsonObject &record)
{
    const std::optional<Money> typed = typedAmount();
    if (!enterEnabled() || !typed)
        return Enter::Nothing;
    const qint64 amount = typed->roundedRupees();
    const qint64 pending = has(record, "pendingAmount") ? ceilRupees(moneyOf(record.value(QLatin1String("pendingAmount"))))
                                                        : 0;
    if (amount > pending) {
        m_error = kOverPending;
        return Enter::Refused;
    }
    return amount > 0 ? Enter::Pay : Enter::Nothing;
}

PurchaseRequest::OrderedJson InvoicePaymentState::paymentBody(const QString &supplierID,
                                                              const QJsonObject &record) const
{
    // The amount goes out as typed, paise included; the rounding in enter() serves only its
    // comparison.
    const double amount = typedAmount().value_or(Money()).toDouble();
    // A missing or null "purchaseType" is sent as "main".
    const QJsonValue type = record.value(QLatin1String("purchaseType"));
    PurchaseRequest::OrderedJson line;
    line.add(QStringLiteral("invoiceNo"), record.value(QLatin1String("invoiceNo")))
        .add(QStringLiteral("purchaseID"), record.value(QLatin1String("purchaseID")))
        .add(QStringLiteral("amountPaying"), amount)
        .add(QStringLiteral("purchaseType"), type.isUndefined() || type.isNull() ? QJsonValue(QStringLiteral("main")) : type);
    QList<PurchaseRequest::OrderedJson> returns;
    // Each ticked return is sent with its full value, passed on just as the record holds it.
    for (const QJsonObject &r : m_returns) {
        PurchaseRequest::OrderedJson entry;
        entry.add(QStringLiteral("returnNo"), r.value(QLatin1String("returnNo")))
            .add(QStringLiteral("returnAmount"), r.value(QLatin1String("totalReturnValue")));
        returns.append(entry);
    }
    PurchaseRequest::OrderedJson body;
    // "paymentMethod" joins all ticked entries, so the texts of ticked returns appear there as
    // well as in "returns". "paymentArray" holds a single line because one payment covers one
    // invoice.
    body.add(QStringLiteral("supplierID"), supplierID)
        .add(QStringLiteral("paymentMethod"), m_modes.join(QStringLiteral(", ")))
        .add(QStringLiteral("paymentAmount"), amount)
        .add(QStringLiteral("paymentDate"), m_dateText)
        .add(QStringLiteral("paymentArray"), QList<PurchaseRequest::OrderedJson>{line})
        .add(QStringLiteral("isReturnIncluded"), !m_returns.isEmpty())
        .add(QStringLiteral("returns"), returns);
    return body;
}

QString InvoicePaymentState::balanceAfter(const QString &balance, Money amount)
{
    // The subtraction is done in Money rather than on doubles: "900.50" less 400.25 gives
    // "500.25".
    return (Money::read(balance.trimmed()) - amount).toText(2);
}

// Works on its own copy of the record and returns it; the caller's record stays unchanged. A
// missing "PaidAmount" counts as 0.
QJsonObject InvoicePaymentState::paidRecord(QJsonObject record, Money amount)
{
    const Money paid = moneyOf(record.value(QLatin1String("PaidAmount"))) + amount;
    record.insert(QStringLiteral("PaidAmount"), paid.toDouble());
    // Both sides are rounded up, in line with the limit in enter(): for an invoice of 250.30, a
    // total of 251 paid gives 251 on both sides and "Paid", while 250 gives "Partially Paid".
    const bool full = ceilRupees(paid) == ceilRupees(moneyOf(record.value(QLatin1String("invoiceNetValue"))));
    record.insert(QStringLiteral("paymentStatus"), full ? QStringLiteral("Paid") : QStringLiteral("Partially Paid"));
    return record;
}

// Both lists are emptied together, since m_returns must not keep records whose entries are no
// longer ticked. Amount, date and error stay until the next open().
void InvoicePaymentState::clearSelections()
{
    m_modes.clear();
    m_returns.clear();
}
