// Payment balance of a bill tab: what the entered amounts cover, in whole rupees.
#include "sales/controllers/main_sales_controllers.h"

#include "core/logging/logger.h"
#include "core/utils/rounding.h"
#include "sales/controllers/common_sales_controller.h"
#include "sales/model/sales_tab_model.h"

#include <exception>

namespace {

const QString kTag = QStringLiteral("SALES      | ");

double decimalOf(const QString &text)
{
    return CommonSalesController::convertToDouble(text);
}

qint64 wholeOf(const QString &text)
{
    return CommonSalesController::convertToInt(text);
}

qint64 rupees(double x)
{
    return Rounding::roundHalfAwayFromZero(x);
}

void focusSubmit(SalesTabModel &tab)
{
    try {
        tab.paymentSubmitButtonFocus.requestFocus();
    } catch (const std::exception &error) {
        Logger::writeLog(QStringLiteral("Error requesting focus: ") + QString::fromUtf8(error.what()), true);
    }
}

} // namespace

void MainSalesControllers::calculateRemainingBalanceAndPaymentMode(SalesTabModel &tab)
{
    tab.paymentModeAmounts.clear();
    const double upi = decimalOf(tab.upiAmountController);
    const double cash = decimalOf(tab.cashAmountController);
    const double card = decimalOf(tab.cardAmountController);
    const double credit = decimalOf(tab.creditAmountController);
    const double voucher = decimalOf(tab.voucherAmountController);
    const double hvVoucher = decimalOf(tab.hvVoucherAmountController);
    const double advances = decimalOf(tab.advancesAmountController);

    if (advances != 0) {
        Logger::writeLog(kTag + QStringLiteral(" advances is selected so adding amount to payment mode amounts."));
        tab.paymentModeAmounts.insert(QStringLiteral("Advances"), wholeOf(tab.advancesAmountController));
    }

    double paid = 0.0;
    if (upi > 0) {
        Logger::writeLog(kTag + QStringLiteral(" UPI amount is entered so adding it to payment mode amounts."));
        tab.paymentModeAmounts.insert(QStringLiteral("UPI"), rupees(upi));
        paid += upi;
    }
    if (cash != 0) {
        Logger::writeLog(kTag + QStringLiteral(" cash amount is entered so adding it to payment mode amounts."));
        tab.paymentModeAmounts.insert(QStringLiteral("Cash"), rupees(cash));
        paid += cash;
    }
    if (card > 0) {
        Logger::writeLog(kTag + QStringLiteral(" card amount is entered so adding it to payment mode amounts."));
        tab.paymentModeAmounts.insert(QStringLiteral("Card"), rupees(card));
        paid += card;
    }
    if (credit > 0) {
        Logger::writeLog(kTag + QStringLiteral(" credit amount is entered so adding it to payment mode amounts."));
        tab.paymentModeAmounts.insert(QStringLiteral("Credit"), rupees(credit));
        paid += credit;
    }
    if (voucher > 0 && tab.isVoucherVerified) {
        Logger::writeLog(kTag + QStringLiteral(" voucher amount is entered so adding it to payment mode amounts."));
        tab.paymentModeAmounts.insert(QStringLiteral("Voucher"), rupees(voucher));
        paid += voucher;
    }
    if (hvVoucher > 0) {
        Logger::writeLog(
            kTag + QStringLiteral(" halvestra voucher amount is entered so adding it to payment mode amounts."));
        tab.paymentModeAmounts.insert(QStringLiteral("HVVoucher"), rupees(hvVoucher));
        paid += hvVoucher;
    }

    const double net = static_cast<double>(rupees(tab.totalAmountNet));
    if (tab.totalAmountNet > 0) {
        Logger::writeLog(kTag + QStringLiteral(" net amount is positive so calling overflow function."));
        tab.remainingBalance = rupees(net - paid) - wholeOf(tab.advancesAmountController);
        calculateBalanceOverflow(tab);
    } else {
        tab.remainingBalance = rupees(net + paid);
        calculateBalanceOverflowForReturn(tab);
    }
}

void MainSalesControllers::calculateBalanceOverflow(SalesTabModel &tab)
{
    Logger::writeLog(kTag + QStringLiteral(" calculating remaining balance"));
    tab.toReturnAmountController.clear();
    tab.writeOffAmountController.clear();

    if (tab.remainingBalance < 0) {
        Logger::writeLog(kTag + QStringLiteral(" amount added is more than payable amount."));
        tab.isWriteOffSelected = false;
        const double addBalance = decimalOf(tab.addBalanceAmountController);
        if (addBalance > 0) {
            Logger::writeLog(kTag
                             + QStringLiteral(" add balance amount is entered so adding it to payment mode amounts."));
            tab.paymentModeAmounts.insert(QStringLiteral("Add Balance"), rupees(addBalance));
        } else if (tab.paymentModeAmounts.value(QStringLiteral("Cash")) > 0) {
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

    tab.unsettledBalance =
        wholeOf(tab.addBalanceAmountController) + tab.remainingBalance - wholeOf(tab.writeOffAmountController);
    if (tab.unsettledBalance == 0)
        focusSubmit(tab);
}

void MainSalesControllers::calculateBalanceOverflowForReturn(SalesTabModel &tab)
{
    Logger::writeLog(kTag + QStringLiteral(" calculating remaining balance fr=or return"));
    if (tab.remainingBalance < 0) {
        Logger::writeLog(kTag + QStringLiteral(" amount added is less than to return."));
        const double addBalance = decimalOf(tab.addBalanceAmountController);
        if (addBalance > 0) {
            tab.paymentModeAmounts.insert(QStringLiteral("Add Balance"), rupees(addBalance));
            Logger::writeLog(kTag
                             + QStringLiteral(" add balance amount is entered so adding it to payment mode amounts."));
        }
    }
    tab.unsettledBalance = wholeOf(tab.addBalanceAmountController) + tab.remainingBalance;
    if (tab.unsettledBalance == 0)
        focusSubmit(tab);
}
