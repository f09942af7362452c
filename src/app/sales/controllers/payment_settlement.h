#pragma once

#include "core/calculations/money.h"

#include <QJsonArray>
#include <QMap>
#include <QString>

class SalesTabModel;

// What the payment dialog holds of a bill: the amounts as typed (digit
// texts; unreadable ones count as 0) and its two switches.
struct PaymentFields {
    QString upi;
    QString cash;
    QString card;
    QString credit;
    QString voucher;
    QString hvVoucher;
    QString advances;
    QString addBalance;
    // What the dialog shows as change and as written off; settling a sale
    // writes both anew.
    QString toReturn;
    QString writeOff;
    bool isVoucherVerified = false;
    bool isWriteOffSelected = false;
};

// Where the payments of a bill stand: the amounts by method in whole rupees
// and the two balances the dialog shows.
struct PaymentBalance {
    QMap<QString, qint64> paymentModeAmounts;
    qint64 remainingBalance = 0;
    qint64 unsettledBalance = 0;
    QString toReturn;
    QString writeOff;
    bool isWriteOffSelected = false;

    // Nothing is left to settle: the dialog's Submit may be pressed.
    bool isSettled() const { return unsettledBalance == 0; }
    bool operator==(const PaymentBalance &) const = default;
};

// Settling a bill's payments: from the net and the payment fields to the
// balances and the settled modes ("Add Balance", "To Return", "Write Off"),
// and at submission the payment entries of its four bills. No widget, no
// request: the caller decides what the dialog does with the result.
namespace PaymentSettlement {

// The fields of the tab.
PaymentFields fieldsOf(const SalesTabModel &tab);
// The tab's balance as it stands.
PaymentBalance balanceOf(const SalesTabModel &tab);

// Rebuilds the amounts and both balances from the fields, then settles the
// sale (a net above 0) or the refund (a net of 0 or below).
PaymentBalance settle(Money net, const PaymentFields &fields);
// The settling steps alone, on a balance already rebuilt: an overpayment
// goes to "Add Balance" or back as "To Return", an unpaid rest to "Write
// Off" while write-off is on. addBalance is the Add Balance text.
PaymentBalance settleSale(PaymentBalance balance, const QString &addBalance);
PaymentBalance settleRefund(PaymentBalance balance, const QString &addBalance);

// The same on a tab, written back into it; true when nothing is left to settle.
bool recalculate(SalesTabModel &tab);
bool settleSale(SalesTabModel &tab);
void apply(const PaymentBalance &balance, SalesTabModel &tab);

// The tab's amounts split over its bills: {"main", "aux"} payment entries of
// the sale and of the return. Each works on its own copy of the amounts.
QMap<QString, QJsonArray> saleEntries(const SalesTabModel &tab);
QMap<QString, QJsonArray> returnEntries(const SalesTabModel &tab);

} // namespace PaymentSettlement
