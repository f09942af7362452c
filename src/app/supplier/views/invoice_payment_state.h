#pragma once

#include "core/calculations/money.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace PurchaseRequest {
class OrderedJson;
}

// The payment popup of one unpaid purchase on the supplier page, without widgets: the
// ticked modes and returns (kept from one popup to the next until a payment succeeds), the
// amount, date and error of the open popup, the "Enter" rules, the body sent and the row's
// and balance's figures after a paid reply.
class InvoicePaymentState {
public:
    static inline const QString kReturnsOverInvoice = QStringLiteral("Selected returns exceed invoice amount");
    static inline const QString kReturnsOverAmount = QStringLiteral("Selected returns exceed entered amount");
    static inline const QString kOverPending = QStringLiteral("Amount entered is more than pending amount");

    // The supplier's returns: the "returns" of its first outstanding record, none without one.
    static QJsonArray findReturnsBySupplierID(const QString &supplierID);
    // The six regular modes followed by one entry per return with a "returnNo".
    static QStringList paymentModesFor(const QJsonArray &returns);

    // A popup opens: amount and error emptied, the date today ("dd-MMM-yy").
    void open(QDate today);

    bool hasSelectedPaymentMode() const;    // a regular mode is ticked
    bool hasSelectedNonPaymentMode() const; // a return entry is ticked
    bool isDisabled(const QString &entry) const;
    bool isTicked(const QString &entry) const { return m_modes.contains(entry); }

    // Ticks or unticks an entry (a disabled one is left alone), then works out the error.
    // The invoice value is the record's "invoiceNetValue", else the shown row's at its place.
    void toggle(const QString &entry, const QJsonArray &returnList, const QJsonObject &record,
                const QJsonObject &shownRecord);

    void setAmountText(const QString &text) { m_amountText = text; }
    QString amountText() const { return m_amountText; }
    void setPaymentDateText(const QString &text) { m_dateText = text; }
    QString paymentDateText() const { return m_dateText; }
    std::optional<QString> paymentError() const { return m_error; }
    QStringList selectedPaymentModes() const { return m_modes; }
    QList<QJsonObject> selectedReturns() const { return m_returns; }
    // "Select Payment Modes", or the ticked entries joined by ", ".
    QString modesText() const;

    // No error, a number typed, a mode ticked and a date.
    bool enterEnabled() const;
    enum class Enter {
        Refused, // the pending-amount error is now set
        Nothing, // the amount rounds to 0
        Pay,
    };
    Enter enter(const QJsonObject &record);

    // The amount as typed, to the paisa; nothing when it is no number.
    std::optional<Money> typedAmount() const;
    // The "data" members of the payment of the row.
    PurchaseRequest::OrderedJson paymentBody(const QString &supplierID, const QJsonObject &record) const;
    // The balance after paying: the balance less the amount, two decimals.
    static QString balanceAfter(const QString &balance, Money amount);
    // "PaidAmount" raised by the amount and "paymentStatus" "Paid" or "Partially Paid".
    static QJsonObject paidRecord(QJsonObject record, Money amount);
    // A successful payment: nothing ticked any more.
    void clearSelections();

private:
    void recomputeError(const QJsonObject &record, const QJsonObject &shownRecord);

    QStringList m_modes;
    QList<QJsonObject> m_returns;
    QString m_amountText;
    QString m_dateText;
    std::optional<QString> m_error;
};
