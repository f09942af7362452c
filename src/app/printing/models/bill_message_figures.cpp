/*
 * Collects the figures for a bill's message, asking first for the three answers a bill may not
 * support and giving up if one is missing.
 */
#include "printing/models/bill_message_figures.h"

#include "core/calculations/number_text.h"
#include "core/calculations/price_calculation_functions.h"
#include "core/utils/rounding.h"
#include "printing/models/abstract_print_data_model.h"

std::optional<BillMessageFigures> BillMessageFigures::of(const AbstractPrintDataModel &bill, QString *unsupported)
{
    const PrintAnswer<bool> premium = bill.isCustomerPremium();
    const PrintAnswer<QString> voucher = bill.getVoucherAmount();
    const PrintAnswer<double> premiumSavings = bill.getPremiumSavings();
    // The first error in this order is the one reported. Past the loop all three answers hold a
    // value, because an unsupported answer has a non-empty error; value() must not be read before
    // that.
    for (const QString &error : {premium.error(), voucher.error(), premiumSavings.error()}) {
        if (error.isEmpty())
            continue;
        if (unsupported)
            *unsupported = error;
        return std::nullopt;
    }
    BillMessageFigures figures;
    figures.isCustomerPremium = premium.value();
    figures.premiumSavings = Rounding::roundHalfAwayFromZero(premiumSavings.value());
    figures.voucherAmount = NumberText::toWhole(voucher.value()).value_or(0);
    figures.isOnlineDiscountSelected = bill.isOnlineDiscountSelected();
    // As the bill's totals print it.
    figures.savings = PriceCalculationFunctions::applyPrecisionOnStringDouble(bill.getTotalSavings());
    return figures;
}
