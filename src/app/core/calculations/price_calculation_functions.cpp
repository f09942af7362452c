/*
 * Works out purchase rows, sale and loose prices, margins and discounts from the texts and doubles
 * of the callers. The purchase row is computed in doubles and rounded at the end, while the price
 * rules first turn their figures into exact decimals and use Money or Decimal. Where the exact way
 * gives nothing, most of them fall back to the same formula in doubles; the loose price of a row
 * logs the failure and gives 0. Texts that are no number count as 0, so a half-filled row still
 * yields figures.
 */
#include "core/calculations/price_calculation_functions.h"

#include "core/calculations/money.h"
#include "core/calculations/number_text.h"
#include "core/calculations/pack_size.h"
#include "core/logging/logger.h"
#include "core/utils/rounding.h"

#include <QLoggingCategory>
#include <cmath>
#include <exception>

// The row arithmetic's steps, written to the log only when this category's
// debug output is on: the grids work out every row on each keystroke.
Q_LOGGING_CATEGORY(lcPriceCalc, "brivana.calculations.price", QtWarningMsg)

namespace {

const QString kServicesTag = QStringLiteral("SERVICES   | ");

// A blank or unreadable cell counts as 0, which for a discount means none and for an MRP turns the
// margin off.
double readNumber(const QString &text)
{
    return NumberText::toDouble(text).value_or(0.0);
}

double readNumber(const QVariant &value)
{
    return NumberText::toDouble(value).value_or(0.0);
}

QString shortest(double x)
{
    return NumberText::shortestWithFraction(x);
}

// The exact decimal of each double (its shortest text), or nothing when one
// is not a finite number; the rules then fall back to the double arithmetic.
std::optional<Decimal> exact(double x)
{
    return Decimal::fromDouble(x);
}

// Sale price of one loose unit, from the pack size read once for the row.
double saleLoosePrice(const QString &pack, const PackSize::Reading &packSize, double mrp, double discount)
{
    // The reading was made without logging, so its fallback is written here, where the size is
    // used.
    if (!packSize.fallbackLog.isEmpty())
        Logger::writeLog(packSize.fallbackLog);
    const std::optional<Decimal> units = exact(packSize.value);
    const std::optional<Decimal> d = exact(discount);
    const std::optional<Decimal> m = exact(mrp);
    std::optional<Money> price;
    // Rounds twice, to the paisa for the pack and again for the unit. An MRP of 0.29 at 50 % is
    // 0.145, so 0.15; for a pack of 2 that is 0.075, so 0.08. Dividing the unrounded 0.145 would
    // give 0.07.
    if (units && d && m)
        if (const std::optional<Money> sale = Money::salePrice(*m, *d))
            price = sale->dividedBy(*units);
    // Reached when a figure is not finite or too large for the exact types, or when the pack size
    // is 0 as a decimal.
    if (!price) {
        Logger::writeLog(kServicesTag + QStringLiteral(" error in calculating loose price: ")
                         + QStringLiteral("not a finite price for pack '") + pack + QStringLiteral("'"));
        return 0.0;
    }
    return price->toDouble();
}

} // namespace

// Runs calculateRowAmounts and copies its figures into a map by name. The row's quantity is not
// among the keys, so a caller that needs it has to use the struct.
std::optional<QMap<QString, double>> PriceCalculationFunctions::calculateAmount(
    const QString &purchaseRate, const QString &quantity, const QString &discount1, const QString &discount2,
    const QString &gst, const QString &freeQuantity, const QString &mrp, const QString &regularBulkDiscount,
    const QString &regularLooseDiscount, const QString &premiumBulkDiscount, const QString &premiumLooseDiscount,
    const QString &pack)
{
    const std::optional<PurchaseRowAmounts> a =
        calculateRowAmounts(purchaseRate, quantity, discount1, discount2, gst, freeQuantity, mrp, regularBulkDiscount,
                            regularLooseDiscount, premiumBulkDiscount, premiumLooseDiscount, pack);
    if (!a)
        return std::nullopt;
    QMap<QString, double> result;
    result.insert(QStringLiteral("amountWithGst"), a->amountWithGst);
    result.insert(QStringLiteral("amountWithoutGst"), a->amountWithoutGst);
    result.insert(QStringLiteral("margin"), a->margin);
    result.insert(QStringLiteral("effectivePurchasePrice"), a->effectivePurchasePrice);
    result.insert(QStringLiteral("discountAmount1"), a->discountAmount1);
    result.insert(QStringLiteral("discountAmount2"), a->discountAmount2);
    result.insert(QStringLiteral("totalDiscountAmount"), a->totalDiscountAmount);
    result.insert(QStringLiteral("taxableRate"), a->taxableRate);
    result.insert(QStringLiteral("regBP"), a->regBP);
    result.insert(QStringLiteral("preBP"), a->preBP);
    result.insert(QStringLiteral("regLP"), a->regLP);
    result.insert(QStringLiteral("preLP"), a->preLP);
    return result;
}

// Reads the pack without logging; the fallback text travels with the reading and is written when
// the loose prices are worked out.
std::optional<PriceCalculationFunctions::PurchaseRowAmounts> PriceCalculationFunctions::calculateRowAmounts(
    const QString &purchaseRate, const QString &quantity, const QString &discount1, const QString &discount2,
    const QString &gst, const QString &freeQuantity, const QString &mrp, const QString &regularBulkDiscount,
    const QString &regularLooseDiscount, const QString &premiumBulkDiscount, const QString &premiumLooseDiscount,
    const QString &pack)
{
    return calculateRowAmounts(purchaseRate, quantity, discount1, discount2, gst, freeQuantity, mrp,
                               regularBulkDiscount, regularLooseDiscount, premiumBulkDiscount, premiumLooseDiscount,
                               pack, PackSize::reading(pack));
}

// The reading in units must come from the same pack text, since pack itself serves just the log.
// For rate 100, quantity 10, discounts 10 and 5, GST 12, 2 free and MRP 120: 1000 less 100 less 45
// is 855, with GST 957.60, which over 12 units is 79.80 each and a margin of 33.5 %.
std::optional<PriceCalculationFunctions::PurchaseRowAmounts> PriceCalculationFunctions::calculateRowAmounts(
    const QString &purchaseRate, const QString &quantity, const QString &discount1, const QString &discount2,
    const QString &gst, const QString &freeQuantity, const QString &mrp, const QString &regularBulkDiscount,
    const QString &regularLooseDiscount, const QString &premiumBulkDiscount, const QString &premiumLooseDiscount,
    const QString &pack, const PackSize::Reading &units)
{
    try {
        const double rate = readNumber(purchaseRate);
        const double qty = readNumber(quantity);
        const double d1 = readNumber(discount1);
        const double d2 = readNumber(discount2);
        const double g = readNumber(gst);
        const double free = readNumber(freeQuantity);
        const double m = readNumber(mrp);

        const double initial = rate * qty;
        const double discountAmount1 = initial * d1 / 100;
        const double afterDiscount1 = initial - discountAmount1;
        // The second discount is taken from what the first one leaves, so 10 % and 5 % together
        // take off 14.5 % and not 15 %.
        const double discountAmount2 = afterDiscount1 * d2 / 100;
        const double afterDiscount2 = afterDiscount1 - discountAmount2;
        const double withGst = g * afterDiscount2 / 100 + afterDiscount2;
        // Per unit received, free units included.
        const double effective = withGst / (free + qty);
        // The margin is a share of the MRP, not of the cost, and is negative when a unit costs
        // more than its MRP. Without an MRP it is 0 instead of a division by zero.
        const double margin = m != 0 ? (m - effective) / m * 100 : 0.0;
        // Spread over the paid quantity alone, unlike the effective price: 855 over 10 is 85.50
        // even with 2 units free. A quantity of 0 or below gives 0.
        const double taxableRate = qty > 0 ? afterDiscount2 / qty : 0.0;

        // The test spares the building of this long text when the category is off.
        if (lcPriceCalc().isDebugEnabled())
            Logger::writeLog(QStringLiteral("PRICE CALC DEBUG: pRate: ") + shortest(rate) + QStringLiteral(", qty: ")
                             + shortest(qty) + QStringLiteral(", disc1: ") + shortest(d1)
                             + QStringLiteral(", disc2: ") + shortest(d2) + QStringLiteral(", initialAmount: ")
                             + shortest(initial) + QStringLiteral(", afterDisc1: ") + shortest(afterDiscount1)
                             + QStringLiteral(", afterDisc2: ") + shortest(afterDiscount2)
                             + QStringLiteral(", taxableRate: ") + shortest(taxableRate));

        PurchaseRowAmounts a;
        // Rounding waits until here so that each step above works on unrounded values; rounding
        // earlier would carry small errors into the margin and the effective price.
        a.amountWithGst = Rounding::r2OrZero(withGst);
        a.amountWithoutGst = Rounding::r2OrZero(afterDiscount2);
        a.margin = Rounding::r2OrZero(margin);
        a.effectivePurchasePrice = Rounding::r2OrZero(effective);
        a.discountAmount1 = Rounding::r2OrZero(discountAmount1);
        a.discountAmount2 = Rounding::r2OrZero(discountAmount2);
        // Rounds the sum, not the parts, so it can differ by a paisa from the two amounts shown:
        // 0.334 and 0.334 show as 0.33 each but total 0.67.
        a.totalDiscountAmount = Rounding::r2OrZero(discountAmount1 + discountAmount2);
        a.taxableRate = Rounding::r2OrZero(taxableRate);
        // The sale prices depend on the MRP and their own discounts alone, not on the purchase
        // figures; a blank discount gives the MRP itself.
        a.regBP = Rounding::r2OrZero(calculateSalePrice(readNumber(regularBulkDiscount), m));
        a.preBP = Rounding::r2OrZero(calculateSalePrice(readNumber(premiumBulkDiscount), m));
        // The pack is read once for both loose prices; its fallback is logged for each, as each reads it.
        a.regLP = Rounding::r2OrZero(saleLoosePrice(pack, units, m, readNumber(regularLooseDiscount)));
        a.preLP = Rounding::r2OrZero(saleLoosePrice(pack, units, m, readNumber(premiumLooseDiscount)));
        // Kept as read, without rounding.
        a.quantity = qty;
        return a;
    } catch (const std::exception &e) {
        Logger::writeLog(kServicesTag + QStringLiteral(" error in calculating amount with gst: ")
                         + QString::fromUtf8(e.what()));
        // Nothing tells the caller that the row failed, as opposed to a row of zeros.
        return std::nullopt;
    }
}

// Takes the discount first, while Money::salePrice takes the MRP first; both are plain numbers, so
// a swap would compile. An MRP of 120 at 12.5 % gives 105.
double PriceCalculationFunctions::calculateSalePrice(double discount, double mrp)
{
    const std::optional<Decimal> d = exact(discount);
    const std::optional<Decimal> m = exact(mrp);
    if (d && m)
        if (const std::optional<Money> price = Money::salePrice(*m, *d))
            return price->toDouble();
    // The same formula in doubles, for figures the exact types cannot hold; ties may round
    // differently here, because a double seldom holds a decimal half exactly.
    return Rounding::r2((100 - discount) * mrp / 100);
}

// Unlike calculateLoosePrice, this starts from the MRP and a discount and takes the discount off
// before dividing by the pack.
double PriceCalculationFunctions::calculateSaleLoosePrice(const QString &pack, double mrp, double discount)
{
    return saleLoosePrice(pack, PackSize::reading(pack), mrp, discount);
}

QString PriceCalculationFunctions::calculateLoosePrice(const QString &price, const QString &pack, bool sellLoose)
{
    // The price text goes back untouched, not reformatted, when the item is not sold loose.
    if (!sellLoose)
        return price;
    // Going through value logs the fallback and gives 1 for a pack without a usable number, so the
    // price then stays that of the pack.
    const std::optional<Decimal> units = exact(PackSize::value(pack));
    // A price that is no number reads as 0 and comes out as "0.00"; "25" for a pack of 10 gives
    // "2.50".
    if (units)
        if (const std::optional<Money> loose = Money::quotient(Decimal::read(price), *units))
            return loose->toText(2);
    return Rounding::toFixed(readNumber(price) / PackSize::value(pack), 2);
}

double PriceCalculationFunctions::calculateDiscountFromSellRate(double mrp, double sellRate)
{
    // Written as a negation so that NaN, which fails every ordering comparison, also ends here.
    if (!(mrp > 0))
        return 0.0;
    const std::optional<Decimal> m = exact(mrp);
    const std::optional<Decimal> rate = exact(sellRate);
    // The reverse of calculateSalePrice, but held to two decimals, so the way back can miss: a
    // rate of 2000 on an MRP of 3000 is 33.33 %, and that discount gives 2000.10.
    if (m && rate)
        if (const std::optional<Decimal> discount = Money::discountPercent(*m, *rate))
            return discount->toDouble();
    return Rounding::r2((mrp - sellRate) * 100 / mrp);
}

double PriceCalculationFunctions::calculateMarginFromMrpAndEffectivePurchasePrice(double effectivePurchasePrice,
                                                                                  double mrp)
{
    // The MRP is the divisor; without one there is no margin to state.
    if (mrp == 0)
        return 0.0;
    const std::optional<Decimal> m = exact(mrp);
    const std::optional<Decimal> price = exact(effectivePurchasePrice);
    if (m && price) {
        // The difference may not fit the exact type, in which case the margin stays empty and the
        // double formula below takes over. MRP 120 and price 79.80 leave 40.20, which is 33.5 %; a
        // price above the MRP gives a negative margin.
        const std::optional<Decimal> off = Decimal::difference(*m, *price);
        if (const std::optional<Decimal> margin = off ? Decimal::percentage(*off, *m) : std::nullopt)
            return margin->toDouble();
    }
    const double margin = Rounding::r2OrZero((mrp - effectivePurchasePrice) / mrp * 100);
    if (!std::isfinite(margin)) {
        Logger::writeLog(kServicesTag + QStringLiteral(" error in calculateMarginFromMrp: ")
                         + QStringLiteral("not a finite margin"));
        return 0.0;
    }
    return margin;
}

double PriceCalculationFunctions::calculateEffectivePurchasePriceFromMrpAndMargin(double margin, double mrp)
{
    // Returns the MRP as it came, without rounding it to the paisa as the other paths do.
    if (margin == 0)
        return mrp;
    // mrp × (1 - margin / 100) is the sale price rule with the margin as the discount.
    const std::optional<Decimal> m = exact(mrp);
    const std::optional<Decimal> g = exact(margin);
    // Undoes the margin calculation up to rounding: 33.5 % on an MRP of 120 gives back 79.80.
    if (m && g)
        if (const std::optional<Money> price = Money::salePrice(*m, *g))
            return price->toDouble();
    const double price = Rounding::r2OrZero(mrp * (1 - margin / 100));
    if (!std::isfinite(price)) {
        Logger::writeLog(kServicesTag + QStringLiteral(" error in calculateEffectivePurchasePriceFromMrpAndMargin: ")
                         + QStringLiteral("not a finite price"));
        return 0.0;
    }
    return price;
}

// Splits a quantity into paid and free parts in the proportion of the paid and free quantities
// given. With 10 paid and 2 free, a quantity of 6 has a free share of 2/12, so 1 free and 5 paid.
QList<double> PriceCalculationFunctions::calculateFreePaidQuantityRatio(const QVariant &quantity,
                                                                        const QVariant &paidQuantity,
                                                                        const QVariant &freeQuantity)
{
    Logger::writeLog(QStringLiteral("Calculating quantity:free ratio..."));
    const double total = readNumber(quantity);
    const double paid = readNumber(paidQuantity);
    const double free = readNumber(freeQuantity);
    // With nothing paid or free there is no proportion, and the whole quantity counts as paid.
    const double ratio = paid + free == 0 ? 0.0 : free / (paid + free);
    const double freePart = Rounding::r2(ratio * total);
    // Taken as the remainder and not from its own ratio, so that rounding the free part cannot
    // make the two parts miss the total: 5 split by 10 and 1 is 0.45 free and 4.55 paid.
    const double paidPart = total - freePart;
    Logger::writeLog(QStringLiteral("Returned free quantity: ") + Rounding::toFixed(freePart, 2)
                     + QStringLiteral(" and quantity: ") + Rounding::toFixed(paidPart, 2));
    // The paid part comes first, although the method's name puts free first; callers go by
    // position.
    return {paidPart, freePart};
}

QString PriceCalculationFunctions::applyPrecisionOnStringDouble(const QVariant &value)
{
    const double number = readNumber(value);
    // Blank and unreadable values read as 0 and so also show as "0.00"; a negative zero loses its
    // sign here.
    if (number == 0)
        return QStringLiteral("0.00");
    return Rounding::toFixed(number, 2);
}

// Gives text callers the same reading as the row arithmetic, with 0 for a text that is no number.
double PriceCalculationFunctions::safeParseToDouble(const QString &text)
{
    return readNumber(text);
}

// Reads a decimal first and rounds it, so "2.5" is 3 and "-2.5" is -3, where a strict whole-number
// reading would refuse both.
qint64 PriceCalculationFunctions::safeParseToInt(const QString &text)
{
    // Beyond the range of a whole number there is no sensible reading.
    return NumberText::nearestWhole(readNumber(text)).value_or(0);
}
