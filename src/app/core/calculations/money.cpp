/*
 * Does decimal and money arithmetic on whole numbers, so that sums and roundings are exact to the
 * digit. A Decimal is units × 10^-scale and Money is a count of paise. Text and doubles both enter
 * through readPlain; calculations widen to 128 bits, round through roundedQuotient and are checked
 * on the way back to 64 bits. Operations returning an optional give nothing when a value does not
 * fit or a divisor is zero, while the read() functions and Money::fromDouble turn failure into
 * zero. Output is built from the digits by fixedText, without passing through a double.
 */
#include "core/calculations/money.h"

#include "core/calculations/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace {

__extension__ typedef __int128 Wide;

// Indexed by exponent. 10^18 is the largest power of ten that a qint64 holds, so scales added
// together for an index must not exceed 18.
constexpr qint64 kPow10[] = {1LL,
                             10LL,
                             100LL,
                             1000LL,
                             10000LL,
                             100000LL,
                             1000000LL,
                             10000000LL,
                             100000000LL,
                             1000000000LL,
                             10000000000LL,
                             100000000000LL,
                             1000000000000LL,
                             10000000000000LL,
                             100000000000000LL,
                             1000000000000000LL,
                             10000000000000000LL,
                             100000000000000000LL,
                             1000000000000000000LL};

// Below 2^53 in magnitude every whole number is exact in a double, so dividing by an exact power
// of ten rounds only once.
constexpr qint64 kExactInDouble = qint64(1) << 53;

bool fitsWhole(Wide x)
{
    return x >= Wide(std::numeric_limits<qint64>::min()) && x <= Wide(std::numeric_limits<qint64>::max());
}

// n / d rounded to the nearest whole number, halves away from zero.
Wide roundedQuotient(Wide n, Wide d)
{
    // Moves the sign into n, so the remainder test needs to handle only a positive divisor. The
    // divisor must not be zero.
    if (d < 0) {
        n = -n;
        d = -d;
    }
    Wide q = n / d;
    const Wide r = n % d;
    const Wide twice = (r < 0 ? -r : r) * 2;
    // Division truncates towards zero, so the correction moves away from it: -25 / 10 gives -2
    // with remainder -5, and 10 >= 10 makes it -3.
    if (twice >= d)
        q += n < 0 ? -1 : 1;
    return q;
}

std::optional<Wide> times(Wide a, Wide b)
{
    Wide out = 0;
    // The builtin returns true when the product does not fit in 128 bits.
    if (__builtin_mul_overflow(a, b, &out))
        return std::nullopt;
    return out;
}

// Reads [+-]digits[.digits] from a character source; false for any other
// form (left to the general number reading). Digits beyond kMaxScale after
// the point are rounded into the last kept one, halves away from zero.
template <typename CharAt>
bool readPlain(qsizetype size, CharAt at, qint64 &units, int &scale)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < size && (at(i) == u'-' || at(i) == u'+')) {
        negative = at(i) == u'-';
        ++i;
    }
    quint64 acc = 0;
    int digitsAfter = 0;
    bool point = false;
    bool anyDigit = false;
    bool dropped = false;
    bool roundUp = false;
    for (; i < size; ++i) {
        const char16_t c = at(i);
        if (c >= u'0' && c <= u'9') {
            anyDigit = true;
            if (point && digitsAfter == Decimal::kMaxScale) {
                // Only the first dropped digit decides the rounding. Later ones are skipped but
                // must still be digits, or the text is refused.
                if (!dropped) {
                    roundUp = c >= u'5';
                    dropped = true;
                }
                continue;
            }
            // Leaves room for ten times acc plus a 9, so the next step cannot wrap around.
            if (acc > (std::numeric_limits<quint64>::max() - 9) / 10)
                return false;
            acc = acc * 10 + quint64(c - u'0');
            if (point)
                ++digitsAfter;
        } else if (c == u'.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    // Refuses an empty text, a lone sign and a lone point, while "5." and ".5" are accepted.
    if (!anyDigit)
        return false;
    if (roundUp)
        ++acc;
    // Tested after rounding up, which may itself pass the limit. Because the magnitude fits a
    // qint64, negating it below cannot overflow.
    if (acc > quint64(std::numeric_limits<qint64>::max()))
        return false;
    units = negative ? -qint64(acc) : qint64(acc);
    scale = digitsAfter;
    return true;
}

// |x| as decimal digits.
QString magnitudeDigits(Wide x)
{
    if (x < 0)
        x = -x;
    char buf[48];
    int n = 0;
    // Runs at least once so that zero is written as "0". The digits come out last first and are
    // reversed below.
    do {
        buf[n++] = char('0' + int(x % 10));
        x /= 10;
    } while (x != 0);
    QString out;
    out.reserve(n);
    while (n > 0)
        out.append(QLatin1Char(buf[--n]));
    return out;
}

// units × 10^-scale written with exactly `scale` digits after the point.
QString fixedText(Wide units, int scale)
{
    QString digits = magnitudeDigits(units);
    // Pads so that a digit stands before the point: 5 units at scale 2 become "005" and then
    // "0.05".
    if (digits.size() <= scale)
        digits.prepend(QString(scale - digits.size() + 1, QLatin1Char('0')));
    if (scale > 0)
        digits.insert(digits.size() - scale, QLatin1Char('.'));
    // The sign goes on last, or the padding zeros would land in front of it.
    if (units < 0)
        digits.prepend(QLatin1Char('-'));
    return digits;
}

// The shortest form of a fixed text, with one fraction digit at least.
QString shortened(QString text)
{
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    if (point < 0)
        return text + QStringLiteral(".0");
    qsizetype end = text.size();
    // Stops one digit after the point: "12.50" becomes "12.5" and "12.00" becomes "12.0".
    while (end > point + 2 && text.at(end - 1) == QLatin1Char('0'))
        --end;
    text.truncate(end);
    return text;
}

// Used for values too large for the single division: from_chars reads the exact digits, rounds
// once to the nearest double and does not depend on the locale.
double viaText(const QString &text)
{
    const QByteArray latin = text.toLatin1();
    double value = 0.0;
    std::from_chars(latin.constData(), latin.constData() + latin.size(), value);
    return value;
}

// Both decimals on their common scale; nothing when one does not fit.
bool aligned(const Decimal &a, const Decimal &b, Wide &x, Wide &y, int &scale)
{
    // 1.5 and 0.25 meet at scale 2 as 150 and 25. Going to the finer scale loses no digit.
    scale = std::max(a.scale(), b.scale());
    const auto ax = times(a.units(), kPow10[scale - a.scale()]);
    const auto by = times(b.units(), kPow10[scale - b.scale()]);
    if (!ax || !by)
        return false;
    x = *ax;
    y = *by;
    return true;
}

std::optional<Decimal> decimalOf(Wide units, int scale)
{
    if (!fitsWhole(units))
        return std::nullopt;
    return Decimal::ofUnits(qint64(units), scale);
}

std::optional<Money> moneyOf(Wide paise)
{
    if (!fitsWhole(paise))
        return std::nullopt;
    return Money::fromPaise(qint64(paise));
}

} // namespace

std::optional<Decimal> Decimal::parse(QStringView text)
{
    text = text.trimmed();
    qint64 units = 0;
    int scale = 0;
    if (readPlain(text.size(), [text](qsizetype i) { return text.at(i).unicode(); }, units, scale))
        return Decimal(units, scale);
    if (text.isEmpty())
        return std::nullopt;
    // Reached by forms readPlain refuses, including plain numbers with too many digits for 64
    // bits. This path goes through a double, so it keeps only a double's precision.
    const std::optional<double> number = NumberText::toDouble(text.toString());
    if (!number)
        return std::nullopt;
    return fromDouble(*number);
}

Decimal Decimal::read(QStringView text)
{
    return parse(text).value_or(Decimal());
}

std::optional<Decimal> Decimal::fromDouble(double x)
{
    if (!std::isfinite(x))
        return std::nullopt;
    char buf[64];
    // Writes the shortest digits that read back as the same double, so 0.1 becomes 1 unit at scale
    // 1 and not its long binary expansion. A number too long for the buffer gives nothing.
    const auto [end, error] = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed);
    if (error != std::errc())
        return std::nullopt;
    qint64 units = 0;
    int scale = 0;
    if (!readPlain(end - buf, [&buf](qsizetype i) { return char16_t(buf[i]); }, units, scale))
        return std::nullopt;
    return Decimal(units, scale);
}

double Decimal::toDouble() const
{
    if (m_units > -kExactInDouble && m_units < kExactInDouble)
        return double(m_units) / double(kPow10[m_scale]);
    return viaText(toText(m_scale));
}

Decimal Decimal::rounded(int decimals) const
{
    decimals = std::clamp(decimals, 0, kMaxScale);
    // Rounding never adds digits, so the result may have a smaller scale than asked for; toText()
    // fills in the missing zeros itself.
    if (decimals >= m_scale)
        return *this;
    return Decimal(qint64(roundedQuotient(m_units, kPow10[m_scale - decimals])), decimals);
}

QString Decimal::toText(int decimals) const
{
    decimals = std::max(decimals, 0);
    const Decimal r = rounded(decimals);
    QString text = fixedText(r.m_units, r.m_scale);
    // The zeros are added as text, so any number of decimals works without scaling the units. A
    // whole number needs its point first: 12 with 2 decimals becomes "12", "12." and "12.00".
    if (decimals > r.m_scale) {
        if (r.m_scale == 0)
            text += QLatin1Char('.');
        text += QString(decimals - r.m_scale, QLatin1Char('0'));
    }
    return text;
}

QString Decimal::toShortText() const
{
    return shortened(fixedText(m_units, m_scale));
}

std::optional<Decimal> Decimal::sum(const Decimal &a, const Decimal &b)
{
    Wide x = 0, y = 0;
    int scale = 0;
    if (!aligned(a, b, x, y, scale))
        return std::nullopt;
    // The result keeps the finer scale of the two, and it is the units at that scale that must fit
    // 64 bits.
    return decimalOf(x + y, scale);
}

std::optional<Decimal> Decimal::difference(const Decimal &a, const Decimal &b)
{
    Wide x = 0, y = 0;
    int scale = 0;
    if (!aligned(a, b, x, y, scale))
        return std::nullopt;
    return decimalOf(x - y, scale);
}

std::optional<Decimal> Decimal::percentage(const Decimal &part, const Decimal &whole)
{
    if (whole.isZero())
        return std::nullopt;
    Wide p = 0, w = 0;
    int scale = 0;
    if (!aligned(part, whole, p, w, scale))
        return std::nullopt;
    // Hundredths of a percent: part × 100 × 100 / whole.
    const auto numerator = times(p, 10000);
    if (!numerator)
        return std::nullopt;
    // 1 out of 3 gives 10000 / 3 = 3333, which is 33.33 percent at scale 2.
    return decimalOf(roundedQuotient(*numerator, w), 2);
}

// Compares values, not representations: 1.5 and 1.50 are equal.
int Decimal::compare(const Decimal &a, const Decimal &b)
{
    // 10^9 times any whole number of 64 bits still fits the wide type.
    const Wide x = Wide(a.m_units) * kPow10[kMaxScale - a.m_scale];
    const Wide y = Wide(b.m_units) * kPow10[kMaxScale - b.m_scale];
    return x < y ? -1 : (x > y ? 1 : 0);
}

std::optional<Money> Money::parse(QStringView text)
{
    const std::optional<Decimal> value = Decimal::parse(text);
    if (!value)
        return std::nullopt;
    return fromDecimal(*value);
}

Money Money::read(QStringView text)
{
    return parse(text).value_or(Money());
}

// NaN, infinities and amounts out of range become zero, so a caller cannot tell them from a real
// zero.
Money Money::fromDouble(double x)
{
    const std::optional<Decimal> value = Decimal::fromDouble(x);
    if (!value)
        return Money();
    return fromDecimal(*value).value_or(Money());
}

std::optional<Money> Money::fromDecimal(const Decimal &value)
{
    // Finer values are rounded to paise, 12.345 to 1235. Coarser ones are multiplied up, which may
    // overflow and is therefore checked by moneyOf.
    if (value.scale() >= 2)
        return Money(value.rounded(2).units());
    return moneyOf(Wide(value.units()) * kPow10[2 - value.scale()]);
}

double Money::toDouble() const
{
    if (m_paise > -kExactInDouble && m_paise < kExactInDouble)
        return double(m_paise) / 100.0;
    return viaText(toText(2));
}

QString Money::toText(int decimals) const
{
    if (decimals <= 0)
        return fixedText(roundedRupees(), 0);
    // Rounds the number of tenths: 1225 paise are 122.5 tenths, so 123 and "12.3".
    if (decimals == 1)
        return fixedText(roundedQuotient(m_paise, 10), 1);
    QString text = fixedText(m_paise, 2);
    if (decimals > 2)
        text += QString(decimals - 2, QLatin1Char('0'));
    return text;
}

QString Money::toShortText() const
{
    return shortened(fixedText(m_paise, 2));
}

qint64 Money::roundedRupees() const
{
    return qint64(roundedQuotient(m_paise, 100));
}

Money Money::roundedToTenth() const
{
    return Money(qint64(roundedQuotient(m_paise, 10) * 10));
}

Money Money::floorToRupee() const
{
    qint64 rupees = m_paise / 100;
    // Division truncates towards zero, so a negative amount with paise left over needs one rupee
    // less: -150 paise give -1 and then -2.
    if (m_paise % 100 < 0)
        --rupees;
    return fromRupees(rupees);
}

Money Money::largerHalf() const
{
    // An odd paisa goes to this half, 5 giving 3. A negative amount rounds away from zero as well,
    // so -5 gives -3.
    return Money(qint64(roundedQuotient(m_paise, 2)));
}

std::optional<Money> Money::salePrice(const Decimal &mrp, const Decimal &discountPercent)
{
    // mrp × (100 - d) / 100 in paise: mrp.units × (100·10^ds - d.units) / 10^(ms + ds).
    const Wide rest = Wide(100) * kPow10[discountPercent.scale()] - discountPercent.units();
    const auto numerator = times(mrp.units(), rest);
    if (!numerator)
        return std::nullopt;
    // An MRP of 99.50 less 10 percent is 9950 × 90 = 895500, divided by 10^2 gives 8955 paise. The
    // price is rounded only here, not at the discount as well.
    return moneyOf(roundedQuotient(*numerator, kPow10[mrp.scale() + discountPercent.scale()]));
}

std::optional<Money> Money::product(const Decimal &a, const Decimal &b)
{
    const Wide units = Wide(a.units()) * b.units();
    const int scale = a.scale() + b.scale();
    // 2.5 × 1.25 is 25 × 125 = 3125 at scale 3; dividing by 10 gives 312.5, rounded to 313 paise.
    // Below scale 2 the units are multiplied up instead and need no rounding.
    if (scale >= 2)
        return moneyOf(roundedQuotient(units, kPow10[scale - 2]));
    const auto paise = times(units, kPow10[2 - scale]);
    if (!paise)
        return std::nullopt;
    return moneyOf(*paise);
}

std::optional<Money> Money::quotient(const Decimal &a, const Decimal &b)
{
    if (b.isZero())
        return std::nullopt;
    // (a.units / 10^as) / (b.units / 10^bs) in paise: a.units × 10^(bs + 2) / (b.units × 10^as).
    const auto numerator = times(Wide(a.units()) * kPow10[b.scale()], 100);
    const auto denominator = times(b.units(), kPow10[a.scale()]);
    if (!numerator || !denominator)
        return std::nullopt;
    // 10 / 2.5 is 10 × 10 × 100 = 10000 over 25, which gives 400 paise. The zero test above keeps
    // the denominator from being zero.
    return moneyOf(roundedQuotient(*numerator, *denominator));
}

std::optional<Money> Money::taxWithin(const Decimal &ratePercent) const
{
    // The amount already contains the tax, so the share is rate / (100 + rate): 118.00 at 18
    // percent gives 11800 × 18 / 118 = 1800 paise. Both parts of the fraction carry the rate's
    // scale, which cancels out.
    const Wide denominator = Wide(100) * kPow10[ratePercent.scale()] + ratePercent.units();
    // A rate of -100 percent would divide by zero; it gives no tax instead.
    if (denominator == 0)
        return Money();
    return moneyOf(roundedQuotient(Wide(m_paise) * ratePercent.units(), denominator));
}

std::optional<Decimal> Money::discountPercent(const Decimal &mrp, const Decimal &rate)
{
    // Without a positive MRP the discount is 0 percent rather than nothing, which is kept for
    // overflow. An MRP of 200 and a rate of 150 give 25.00; a rate above the MRP gives a negative
    // percentage.
    if (mrp.sign() <= 0)
        return Decimal();
    const std::optional<Decimal> off = Decimal::difference(mrp, rate);
    if (!off)
        return std::nullopt;
    return Decimal::percentage(*off, mrp);
}
