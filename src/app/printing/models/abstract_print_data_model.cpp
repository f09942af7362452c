#include "printing/models/abstract_print_data_model.h"

#include "core/calculations/price_calculation_functions.h"

#include <cmath>
#include <utility>

AbstractPrintDataModel::AbstractPrintDataModel(QString billName) : billName(std::move(billName)) {}

double AbstractPrintDataModel::parsed(const QString &text)
{
    return PriceCalculationFunctions::safeParseToDouble(text);
}

double AbstractPrintDataModel::getRoundingOnNetTotalAmount() const
{
    const double x =
        parsed(PriceCalculationFunctions::applyPrecisionOnStringDouble(getNetTotalAmount()));
    return std::ceil(x) - x;
}

double AbstractPrintDataModel::getNetTotalAmountCeil() const
{
    return getNetTotalAmount() + getRoundingOnNetTotalAmount();
}

bool AbstractPrintDataModel::isRoundingPresent() const
{
    return getRoundingOnNetTotalAmount() > 0;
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
