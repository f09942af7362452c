// Payment balance of a bill: what the entered amounts cover, in whole rupees.
#include "sales/controllers/payment_settlement.h"

#include "core/logging/logger.h"
#include "sales/controllers/common_sales_controller.h"
#include "sales/controllers/payment_array_calculator.h"
#include "sales/model/sales_tab_model.h"

#include <QJsonDocument>
#include <QStringList>
#include <utility>

namespace {

const QString kTag = QStringLiteral("SALES      | ");

Money amountOf(const QString &text)
{
    return Money::read(text);
}

qint64 wholeOf(const QString &text)
{
    return CommonSalesController::convertToInt(text);
}

QString resultText(const QMap<QString, QJsonArray> &result)
{
    QStringList parts;
    for (auto it = result.cbegin(); it != result.cend(); ++it)
        parts << it.key() + QStringLiteral(": ")
                     + QString::fromUtf8(QJsonDocument(it.value()).toJson(QJsonDocument::Compact));
    return QStringLiteral("{") + parts.join(QStringLiteral(", ")) + QStringLiteral("}");
}

// Passes the stored paymentModeAmounts, not the typed texts, so these must be up to date before
// entries are built. The four totals share one type, so the compiler would not notice a swap.
QMap<QString, QJsonArray> calculatePayments(const SalesTabModel &tab)
{
    PaymentArrayCalculator calculator(tab.paymentModeAmounts, tab.totalAmount, tab.totalAmountAux,
                                      tab.totalAmountReturn, tab.totalAmountReturnAux);
    return calculator.calculate();
}

} // namespace

namespace PaymentSettlement {

PaymentFields fieldsOf(const SalesTabModel &tab)
{
    PaymentFields fields;
    fields.upi = tab.upiAmountController;
    fields.cash = tab.cashAmountController;
    fields.card = tab.cardAmountController;
    fields.credit = tab.creditAmountController;
    fields.voucher = tab.voucherAmountController;
    fields.hvVoucher = tab.hvVoucherAmountController;
    fields.advances = tab.advancesAmountController;
    fields.addBalance = tab.addBalanceAmountController;
    fields.toReturn = tab.toReturnAmountController;
    fields.writeOff = tab.writeOffAmountController;
    fields.isVoucherVerified = tab.isVoucherVerified;
    fields.isWriteOffSelected = tab.isWriteOffSelected;
    return fields;
}

// Reads back the same six values that apply() writes, so a later step can go on from a stored
// result. A value added to one of the two belongs in the other as well.
PaymentBalance balanceOf(const SalesTabModel &tab)
{
    PaymentBalance balance;
    balance.paymentModeAmounts = tab.paymentModeAmounts;
    balance.remainingBalance = tab.remainingBalance;
    balance.unsettledBalance = tab.unsettledBalance;
    balance.toReturn = tab.toReturnAmountController;
    balance.writeOff = tab.writeOffAmountController;
    balance.isWriteOffSelected = tab.isWriteOffSelected;
    return balance;
}

// Works out the balance from the typed fields without touching a tab. The map of amounts starts
// empty, so a method whose field was cleared drops out. A net above zero is settled as a sale;
// otherwise, zero included, as a refund.
PaymentBalance settle(Money net, const PaymentFields &fields)
{
    PaymentBalance balance;
    balance.toReturn = fields.toReturn;
    balance.writeOff = fields.writeOff;
    balance.isWriteOffSelected = fields.isWriteOffSelected;
    QMap<QString, qint64> &modes = balance.paymentModeAmounts;

    const Money zero;
    // Advances counts with either sign and is not part of paid, so the sale branch below has to
    // subtract it separately.
    if (amountOf(fields.advances) != zero) {
        Logger::writeLog(kTag + QStringLiteral(" advances is selected so adding amount to payment mode amounts."));
        modes.insert(QStringLiteral("Advances"), wholeOf(fields.advances));
    }

    // The methods in the order they are entered; only "Cash" counts when negative.
    struct Method {
        const char *name;
        const QString *text;
        bool negativeCounts;
        // False keeps an entered amount out of both the map and paid, as for a voucher that is not
        // verified.
        bool allowed;
        const char *log;
    };
    const Method methods[] = {
        {"UPI", &fields.upi, false, true, " UPI amount is entered so adding it to payment mode amounts."},
        {"Cash", &fields.cash, true, true, " cash amount is entered so adding it to payment mode amounts."},
        {"Card", &fields.card, false, true, " card amount is entered so adding it to payment mode amounts."},
        {"Credit", &fields.credit, false, true, " credit amount is entered so adding it to payment mode amounts."},
        {"Voucher", &fields.voucher, false, fields.isVoucherVerified,
         " voucher amount is entered so adding it to payment mode amounts."},
        {"HVVoucher", &fields.hvVoucher, false, true,
         " halvestra voucher amount is entered so adding it to payment mode amounts."},
    };
    // Paid adds the amounts as typed; each method is booked rounded.
    Money paid;
    for (const Method &method : methods) {
        const Money amount = amountOf(*method.text);
        // A negative Cash amount lowers paid and so raises the remaining balance of a sale; a
        // negative amount in another method is ignored.
        const bool entered = method.negativeCounts ? amount != zero : amount > zero;
        if (!entered || !method.allowed)
            continue;
        Logger::writeLog(kTag + QLatin1String(method.log));
        modes.insert(QLatin1String(method.name), amount.roundedRupees());
        paid += amount;
    }

    // The bill charges its net in whole rupees; the print shows the same.
    const Money rounded = net.roundedToRupee();
    if (net > zero) {
        Logger::writeLog(kTag + QStringLiteral(" net amount is positive so calling overflow function."));
        // Net 1000 with Cash 700, UPI 200 and Advances 150 gives 1000 - 900 - 150 = -50, so 50 too
        // much was paid. The difference is rounded once, after the sum, so fractions of several
        // methods can make up a whole rupee.
        balance.remainingBalance = (rounded - paid).roundedRupees() - wholeOf(fields.advances);
        return settleSale(std::move(balance), fields.addBalance);
    }
    // Net is zero or negative here, so the amounts are added to bring it towards zero: -500 with
    // Cash 300 leaves -200 still to be paid out.
    balance.remainingBalance = (rounded + paid).roundedRupees();
    return settleRefund(std::move(balance), fields.addBalance);
}

// Needs remainingBalance set beforehand: below zero means overpaid, otherwise that much is still
// due. An overpayment goes to the added balance if one is entered, else back as change if cash was
// taken. If neither applies, it stays negative.
PaymentBalance settleSale(PaymentBalance balance, const QString &addBalanceText)
{
    Logger::writeLog(kTag + QStringLiteral(" calculating remaining balance"));
    // Both texts are results of this function, so old ones are cleared first. A write-off left
    // over would be subtracted in the last step.
    balance.toReturn.clear();
    balance.writeOff.clear();

    if (balance.remainingBalance < 0) {
        Logger::writeLog(kTag + QStringLiteral(" amount added is more than payable amount."));
        balance.isWriteOffSelected = false;
        const Money addBalance = amountOf(addBalanceText);
        if (addBalance > Money()) {
            Logger::writeLog(kTag
                             + QStringLiteral(" add balance amount is entered so adding it to payment mode amounts."));
            balance.paymentModeAmounts.insert(QStringLiteral("Add Balance"), addBalance.roundedRupees());
        } else if (balance.paymentModeAmounts.value(QStringLiteral("Cash")) > 0) {
            // A remainder of -50 becomes a change of 50, and the remainder is then set to 0
            // because handing back the change closes the gap.
            const qint64 change = -balance.remainingBalance;
            balance.toReturn = QString::number(change);
            balance.paymentModeAmounts.insert(QStringLiteral("To Return"), change);
            balance.remainingBalance = 0;
        }
    } else {
        Logger::writeLog(kTag
                         + QStringLiteral(" amount added is less than or equal to payable amount so balance amount is ")
                         + QString::number(balance.remainingBalance));
        if (balance.isWriteOffSelected) {
            // The remaining balance keeps its value when written off; only unsettledBalance
            // reflects it, as 30 due less 30 written off.
            balance.writeOff = QString::number(balance.remainingBalance);
            balance.paymentModeAmounts.insert(QStringLiteral("Write Off"), balance.remainingBalance);
        }
    }

    // An added balance of 50 cancels a remainder of -50. Its text is counted even when nothing was
    // overpaid, so entering 50 on an exactly paid bill raises the unsettled amount by 50.
    balance.unsettledBalance = wholeOf(addBalanceText) + balance.remainingBalance - wholeOf(balance.writeOff);
    return balance;
}

// A remainder below zero means the refund is not fully paid out; with -200 left, an added balance
// of 200 brings the unsettled amount to 0. Unlike settleSale(), this leaves toReturn, writeOff and
// the write-off choice as they came.
PaymentBalance settleRefund(PaymentBalance balance, const QString &addBalanceText)
{
    Logger::writeLog(kTag + QStringLiteral(" calculating remaining balance fr=or return"));
    if (balance.remainingBalance < 0) {
        Logger::writeLog(kTag + QStringLiteral(" amount added is less than to return."));
        const Money addBalance = amountOf(addBalanceText);
        if (addBalance > Money()) {
            balance.paymentModeAmounts.insert(QStringLiteral("Add Balance"), addBalance.roundedRupees());
            Logger::writeLog(kTag
                             + QStringLiteral(" add balance amount is entered so adding it to payment mode amounts."));
        }
    }
    balance.unsettledBalance = wholeOf(addBalanceText) + balance.remainingBalance;
    return balance;
}

void apply(const PaymentBalance &balance, SalesTabModel &tab)
{
    tab.paymentModeAmounts = balance.paymentModeAmounts;
    tab.remainingBalance = balance.remainingBalance;
    tab.unsettledBalance = balance.unsettledBalance;
    tab.toReturnAmountController = balance.toReturn;
    tab.writeOffAmountController = balance.writeOff;
    tab.isWriteOffSelected = balance.isWriteOffSelected;
}

// Starts over from the typed fields and so rebuilds paymentModeAmounts too. The new state is
// written to the tab whether or not the bill is settled; the result only tells the caller which.
bool recalculate(SalesTabModel &tab)
{
    const PaymentBalance balance = settle(tab.totalAmountNet, fieldsOf(tab));
    apply(balance, tab);
    return balance.isSettled();
}

// Goes on from the stored remainder and amounts without reading the method fields again, so after
// an edited payment recalculate() is the one to call.
bool settleSale(SalesTabModel &tab)
{
    const PaymentBalance balance = settleSale(balanceOf(tab), tab.addBalanceAmountController);
    apply(balance, tab);
    return balance.isSettled();
}

// Runs the full split and keeps the sale half; returnEntries() runs it again for the other half.
// The two halves match only if the tab does not change in between.
QMap<QString, QJsonArray> saleEntries(const SalesTabModel &tab)
{
    const QMap<QString, QJsonArray> result = calculatePayments(tab);
    Logger::writeLog(QStringLiteral("getPaymentArraySales result: ") + resultText(result));
    return {{QStringLiteral("main"), result.value(QStringLiteral("mainSales"))},
            {QStringLiteral("aux"), result.value(QStringLiteral("auxSales"))}};
}

QMap<QString, QJsonArray> returnEntries(const SalesTabModel &tab)
{
    const QMap<QString, QJsonArray> result = calculatePayments(tab);
    Logger::writeLog(QStringLiteral("getPaymentArrayReturn result: ") + resultText(result));
    return {{QStringLiteral("main"), result.value(QStringLiteral("mainReturn"))},
            {QStringLiteral("aux"), result.value(QStringLiteral("auxReturn"))}};
}

} // namespace PaymentSettlement
