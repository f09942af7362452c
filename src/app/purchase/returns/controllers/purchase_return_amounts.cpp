/*
 * Works out return amounts from the cells' texts in whole-number arithmetic, so no binary fraction
 * error creeps in. A row's figures are read as decimals, multiplied in 128 bits and divided once
 * at the end, which is where the rounding happens. Row amounts and totals share this path, and a
 * product that does not fit gives nothing instead of a wrong figure.
 */
#include "purchase/returns/controllers/purchase_return_amounts.h"

#include "purchase/returns/models/purchase_return_grid_row_model.h"

#include <initializer_list>
#include <limits>

namespace {

__extension__ typedef __int128 Wide;

// The figures a row's amounts are made of.
struct RowFigures {
    Decimal rate;
    Decimal discount;
    Decimal gst;
    Decimal quantity;
    bool charged() const { return rate.sign() > 0 && quantity.sign() > 0; }
};

RowFigures figuresOf(const PurchaseReturnGridRowModel &row, bool isAux)
{
    return {Decimal::read(row.pRateInput), Decimal::read(row.pDiscInput),
            isAux ? Decimal() : Decimal::read(row.gstInput), Decimal::read(row.quantityInput)};
}

bool multiply(Wide &acc, Wide factor)
{
    // False on overflow, when acc holds a wrapped value and must not be used.
    return !__builtin_mul_overflow(acc, factor, &acc);
}

Wide power10(int n)
{
    Wide p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

// The product of exact factors divided by 10^divisorPower, to the paisa.
std::optional<Money> productToPaise(std::initializer_list<Decimal> factors, int divisorPower)
{
    Wide numerator = 100; // in paise
    // Collects the decimal places of all factors, so one division undoes them together with the
    // percent divisors.
    int scale = divisorPower;
    for (const Decimal &factor : factors) {
        if (!multiply(numerator, factor.units()))
            return std::nullopt;
        scale += factor.scale();
    }
    // 10^36 still fits in 128 bits, and so does twice a remainder below it, which the rounding
    // needs.
    if (scale > 36)
        return std::nullopt;
    const Wide divisor = power10(scale);
    const Wide quotient = numerator / divisor;
    const Wide remainder = numerator % divisor;
    // Division cuts toward zero and the remainder takes the numerator's sign, so -5 / 10 gives 0
    // and -5, and rounds to -1.
    Wide paise = quotient;
    // Halves away from zero.
    if (2 * (remainder < 0 ? -remainder : remainder) >= divisor)
        paise += numerator < 0 ? -1 : 1;
    if (paise > Wide(std::numeric_limits<qint64>::max()) || paise < Wide(std::numeric_limits<qint64>::min()))
        return std::nullopt;
    return Money::fromPaise(static_cast<qint64>(paise));
}

// Turns a percentage into a factor out of 100: 10 gives 90 with a negative sign, 110 with a
// positive one.
Decimal hundredPlus(const Decimal &percent, int sign)
{
    const Decimal hundred = Decimal::whole(100);
    return (sign > 0 ? Decimal::sum(hundred, percent) : Decimal::difference(hundred, percent)).value_or(hundred);
}

} // namespace

namespace PurchaseReturnAmounts {

std::optional<Money> rowAmount(const PurchaseReturnGridRowModel &row, bool isAux)
{
    const RowFigures f = figuresOf(row, isAux);
    if (!f.charged())
        return Money();
    // Two factors are out of 100, hence 10^4. Rate 100, discount 10, GST 5, quantity 2: 90 x 100 x
    // 105 x 2 / 10^4 = 189.00.
    return productToPaise({hundredPlus(f.discount, -1), f.rate, hundredPlus(f.gst, 1), f.quantity}, 4);
}

std::optional<PurchaseReturnTotals> totals(const QList<PurchaseReturnGridRowModel> &rows, bool isAux)
{
    PurchaseReturnTotals sum;
    for (const PurchaseReturnGridRowModel &row : rows) {
        if (row.isEmpty())
            continue;
        const RowFigures f = figuresOf(row, isAux);
        if (f.charged()) {
            // Each figure is rounded per row, then added. For rate 100, discount 10, GST 5,
            // quantity 2: goods 200, discount 20, GST 9.
            const std::optional<Money> goods = productToPaise({f.rate, f.quantity}, 0);
            const std::optional<Money> discount = productToPaise({f.discount, f.rate, f.quantity}, 2);
            const std::optional<Money> gst =
                productToPaise({f.rate, hundredPlus(f.discount, -1), f.gst, f.quantity}, 4);
            if (!goods || !discount || !gst)
                return std::nullopt;
            sum.valueOfGoods += *goods;
            sum.totalDiscount += *discount;
            sum.totalGst += *gst;
        }
        // Outside the charged() check, so an amount cell counts even when the row has no rate or
        // quantity.
        sum.totalReturnValue += Money::parse(row.amountInput).value_or(Money());
    }
    return sum;
}

} // namespace PurchaseReturnAmounts
