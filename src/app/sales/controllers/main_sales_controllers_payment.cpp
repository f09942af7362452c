// Payment balance of a bill tab: what the entered amounts cover, in whole rupees.
#include "sales/controllers/main_sales_controllers.h"

#include "core/calculations/money.h"
#include "core/logging/logger.h"
#include "sales/controllers/common_sales_controller.h"
#include "sales/model/sales_tab_model.h"

namespace {

const QString kTag = QStringLiteral("SALES      | ");

// An amount field: its text as a decimal amount, 0 when it is none.
Money amountOf(const QString &text)
{
    return Money::read(text);
}

qint64 wholeOf(const QString &text)
{
    return CommonSalesController::convertToInt(text);
}

} // namespace

// Rebuilds the payment mode map from the entered fields and derives the remaining balance, then
// leaves the settling of that balance to one of the two overflow methods. The map is cleared
// first, so a mode whose field was emptied does not linger from the previous call.
void MainSalesControllers::calculateRemainingBalanceAndPaymentMode(SalesTabModel &tab)
{
    tab.paymentModeAmounts.clear();
    const Money upi = amountOf(tab.upiAmountController);
    const Money cash = amountOf(tab.cashAmountController);
    const Money card = amountOf(tab.cardAmountController);
    const Money credit = amountOf(tab.creditAmountController);
    const Money voucher = amountOf(tab.voucherAmountController);
    const Money hvVoucher = amountOf(tab.hvVoucherAmountController);
    const Money advances = amountOf(tab.advancesAmountController);
    const Money zero;

    // Advances are listed as a mode but kept out of the paid sum; for a positive net they are
    // subtracted separately, as whole rupees, further down.
    if (advances != zero) {
        Logger::writeLog(kTag + QStringLiteral(" advances is selected so adding amount to payment mode amounts."));
        tab.paymentModeAmounts.insert(QStringLiteral("Advances"), wholeOf(tab.advancesAmountController));
    }

    // The sum keeps the exact amounts, while the map gets each one rounded. UPI 100.60 and cash
    // 99.60 are listed as 101 and 100, yet count as 200.20 against the net.
    Money paid;
    if (upi > zero) {
        Logger::writeLog(kTag + QStringLiteral(" UPI amount is entered so adding it to payment mode amounts."));
        tab.paymentModeAmounts.insert(QStringLiteral("UPI"), upi.roundedRupees());
        paid += upi;
    }
    if (cash != zero) {
        Logger::writeLog(kTag + QStringLiteral(" cash amount is entered so adding it to payment mode amounts."));
        tab.paymentModeAmounts.insert(QStringLiteral("Cash"), cash.roundedRupees());
        paid += cash;
    }
    if (card > zero) {
        Logger::writeLog(kTag + QStringLiteral(" card amount is entered so adding it to payment mode amounts."));
        tab.paymentModeAmounts.insert(QStringLiteral("Card"), card.roundedRupees());
        paid += card;
    }
    if (credit > zero) {
        Logger::writeLog(kTag + QStringLiteral(" credit amount is entered so adding it to payment mode amounts."));
        tab.paymentModeAmounts.insert(QStringLiteral("Credit"), credit.roundedRupees());
        paid += credit;
    }
    // An entered voucher counts only once it has been verified; until then it neither appears in
    // the map nor lowers the balance.
    if (voucher > zero && tab.isVoucherVerified) {
        Logger::writeLog(kTag + QStringLiteral(" voucher amount is entered so adding it to payment mode amounts."));
        tab.paymentModeAmounts.insert(QStringLiteral("Voucher"), voucher.roundedRupees());
        paid += voucher;
    }
    if (hvVoucher > zero) {
        Logger::writeLog(
            kTag + QStringLiteral(" halvestra voucher amount is entered so adding it to payment mode amounts."));
        tab.paymentModeAmounts.insert(QStringLiteral("HVVoucher"), hvVoucher.roundedRupees());
        paid += hvVoucher;
    }

    // The bill charges its net in whole rupees; the print shows the same.
    const Money net = tab.totalAmountNet.roundedToRupee();
    // The unrounded net decides the direction, so a net of 0.40 still takes the sale path although
    // it is charged as 0.
    if (tab.totalAmountNet > zero) {
        Logger::writeLog(kTag + QStringLiteral(" net amount is positive so calling overflow function."));
        // The difference is rounded once at the end. Net 1000.40 is charged as 1000; with 600 paid
        // and advances of 100, 300 remains. A negative result means more was paid than is due.
        tab.remainingBalance = (net - paid).roundedRupees() - wholeOf(tab.advancesAmountController);
        calculateBalanceOverflow(tab);
    } else {
        // A return has a negative net, so payments to the customer move the balance towards zero:
        // net -300 with 200 paid leaves -100 still to give.
        tab.remainingBalance = (net + paid).roundedRupees();
        calculateBalanceOverflowForReturn(tab);
    }
}

void MainSalesControllers::calculateBalanceOverflow(SalesTabModel &tab)
{
    Logger::writeLog(kTag + QStringLiteral(" calculating remaining balance"));
    // Both texts are results of this method. The write-off is read again at the end, so an old
    // value left here would be subtracted from the new balance.
    tab.toReturnAmountController.clear();
    tab.writeOffAmountController.clear();

    if (tab.remainingBalance < 0) {
        Logger::writeLog(kTag + QStringLiteral(" amount added is more than payable amount."));
        tab.isWriteOffSelected = false;
        const Money addBalance = amountOf(tab.addBalanceAmountController);
        // An overpayment is first kept as added balance if such an amount was entered; otherwise
        // it is handed back as change, provided cash is among the modes.
        if (addBalance > Money()) {
            Logger::writeLog(kTag
                             + QStringLiteral(" add balance amount is entered so adding it to payment mode amounts."));
            tab.paymentModeAmounts.insert(QStringLiteral("Add Balance"), addBalance.roundedRupees());
        } else if (tab.paymentModeAmounts.value(QStringLiteral("Cash")) > 0) {
            // Net 500 with 700 in cash gives -200 here: 200 is shown and recorded as the amount to
            // return, and the balance becomes 0.
            const qint64 change = -tab.remainingBalance;
            tab.toReturnAmountController = QString::number(change);
            tab.paymentModeAmounts.insert(QStringLiteral("To Return"), change);
            tab.remainingBalance = 0;
        }
    } else {
        Logger::writeLog(kTag
                         + QStringLiteral(" amount added is less than or equal to payable amount so balance amount is ")
                         + QString::number(tab.remainingBalance));
        if (tab.isWriteOffSelected) {
            tab.writeOffAmountController = QString::number(tab.remainingBalance);
            tab.paymentModeAmounts.insert(QStringLiteral("Write Off"), tab.remainingBalance);
        }
    }

    // Zero means the bill is settled. An overpayment of 200 kept as added balance gives 200 - 200
    // = 0; a remaining 5 that is written off gives 5 - 5 = 0, although remainingBalance itself
    // stays 5.
    tab.unsettledBalance =
        wholeOf(tab.addBalanceAmountController) + tab.remainingBalance - wholeOf(tab.writeOffAmountController);
}

void MainSalesControllers::calculateBalanceOverflowForReturn(SalesTabModel &tab)
{
    Logger::writeLog(kTag + QStringLiteral(" calculating remaining balance fr=or return"));
    if (tab.remainingBalance < 0) {
        Logger::writeLog(kTag + QStringLiteral(" amount added is less than to return."));
        const Money addBalance = amountOf(tab.addBalanceAmountController);
        if (addBalance > Money()) {
            tab.paymentModeAmounts.insert(QStringLiteral("Add Balance"), addBalance.roundedRupees());
            Logger::writeLog(kTag
                             + QStringLiteral(" add balance amount is entered so adding it to payment mode amounts."));
        }
    }
    // With -100 still owed to the customer and 100 entered as added balance, the result is 0;
    // without that entry it stays at -100.
    tab.unsettledBalance = wholeOf(tab.addBalanceAmountController) + tab.remainingBalance;
}
