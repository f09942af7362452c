#include "core/utils/rounding.h"

#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

namespace {

// Exact decimal digits of |x| (to_chars writes the exact binary value, in
// no locale), then a manual round half away from zero at the wanted position.
std::string roundedDigits(double x, int decimals)
{
    constexpr int kExtra = 60; // far more digits than any tie decision needs
    char buf[512];
    const auto [end, error] =
        std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::fixed, decimals + kExtra);
    if (error != std::errc())
        return std::string("0");
    std::string s(buf, end);
    const auto dot = s.find('.');
    std::string intPart = s.substr(0, dot);
    std::string frac = s.substr(dot + 1);
    std::string kept = intPart + frac.substr(0, static_cast<size_t>(decimals));
    const bool roundUp = frac[static_cast<size_t>(decimals)] >= '5';
    if (roundUp) {
        int i = static_cast<int>(kept.size()) - 1;
        while (i >= 0) {
            if (kept[static_cast<size_t>(i)] == '9') {
                kept[static_cast<size_t>(i)] = '0';
                --i;
            } else {
                ++kept[static_cast<size_t>(i)];
                break;
            }
        }
        if (i < 0)
            kept.insert(kept.begin(), '1');
    }
    const size_t wholeDigits = kept.size() - static_cast<size_t>(decimals);
    std::string out(kept, 0, wholeDigits);
    if (decimals > 0) {
        out.push_back('.');
        out.append(kept, wholeDigits, std::string::npos);
    }
    return out;
}

} // namespace

QString Rounding::toFixed(double x, int decimals)
{
    if (std::isnan(x))
        return QStringLiteral("NaN");
    if (std::isinf(x))
        return x > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    if (decimals < 0)
        decimals = 0;
    QString text = QString::fromStdString(roundedDigits(x, decimals));
    if (x < 0)
        text.prepend(QLatin1Char('-'));
    return text;
}

double Rounding::r2(double x)
{
    if (!std::isfinite(x))
        return x;
    const double sign = std::signbit(x) ? -1.0 : 1.0;
    const double a = std::fabs(x);
    if (a < 1e13) {
        // The same decision on the exact value without writing digits: a × 100
        // is exactly p + e, and p's fraction and one half are multiples of
        // p's last bit, so only an exact half needs the error's sign.
        const double p = a * 100.0;
        const double e = std::fma(a, 100.0, -p);
        const double whole = std::floor(p);
        const double fraction = p - whole;
        const bool up = fraction > 0.5 || (fraction == 0.5 && e >= 0.0);
        // A whole number of hundredths divided once is the double nearest
        // to its two-decimal text, as reading that text gives.
        return (whole + (up ? 1.0 : 0.0)) / 100.0 * sign;
    }
    const std::string digits = roundedDigits(a, 2);
    double value = 0.0;
    std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return value * sign;
}

double Rounding::r2OrZero(double x)
{
    return std::isnan(x) ? 0.0 : r2(x);
}

long long Rounding::roundHalfAwayFromZero(double x)
{
    return static_cast<long long>(std::llround(x));
}
