#include "printing/models/abstract_print_data_model.h"

#include "core/calculations/money.h"
#include "core/calculations/price_calculation_functions.h"

#include <utility>

AbstractPrintDataModel::AbstractPrintDataModel(QString billName) : billName(std::move(billName)) {}

double AbstractPrintDataModel::parsed(const QString &text)
{
    return PriceCalculationFunctions::safeParseToDouble(text);
}

namespace {

// What the net total, taken to the paisa, moves by to the whole rupee the
// bill charges: the payment rounds the net halves away from zero, and so
// does the print (123.40 is charged and printed 123.00, 123.50 as 124.00).
Money roundingOf(double netTotal)
{
    const Money x = Money::fromDouble(netTotal);
    return x.roundedToRupee() - x;
}

} // namespace

double AbstractPrintDataModel::getRoundingOnNetTotalAmount() const
{
    return roundingOf(getNetTotalAmount()).toDouble();
}

double AbstractPrintDataModel::getNetTotalAmountCeil() const
{
    return getNetTotalAmount() + getRoundingOnNetTotalAmount();
}

double AbstractPrintDataModel::getAmountToPay() const
{
    return getNetTotalAmountCeil();
}

bool AbstractPrintDataModel::isRoundingPresent() const
{
    return !roundingOf(getNetTotalAmount()).isZero();
}

PrintAnswer<QString> AbstractPrintDataModel::getPremiumSavingsMessage() const
{
    const PrintAnswer<bool> premium = isCustomerPremium();
    const PrintAnswer<double> premiumSavings = getPremiumSavings();
    if (!premium.ok() || !premiumSavings.ok())
        return PrintAnswer<QString>::unsupported(QStringLiteral("getPremiumSavingsMessage"));

    const QString savingsText = PriceCalculationFunctions::applyPrecisionOnStringDouble(premiumSavings.value());
    if (!premium.value()) {
        if (premiumSavings.value() > 0)
            return QStringLiteral("With Halvestra Neighbourhood you could have saved Rs. ") + savingsText
                   + QStringLiteral(" more.");
        return QStringLiteral("-");
    }

    // A voucher is only worth a line from one rupee up.
    const QString voucherNote = PriceCalculationFunctions::safeParseToInt(savingsText) >= 1
                                    ? QStringLiteral("(₹ ") + savingsText
                                          + QStringLiteral(" Gift Voucher will be added to your a/c)")
                                    : QStringLiteral("-");
    return QStringLiteral("Your Total Savings: Rs. ")
           + PriceCalculationFunctions::applyPrecisionOnStringDouble(getTotalSavings()) + QStringLiteral(" ")
           + voucherNote;
}
