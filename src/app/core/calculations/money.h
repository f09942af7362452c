#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <compare>
#include <optional>

// An exact decimal number, units × 10^-scale: the percentages, rates,
// quantities and pack sizes that amounts are multiplied or divided by. Read
// from texts digit by digit and from doubles through their shortest text, so
// "12.5" is twelve and a half and 0.1 is one tenth, never 0.1000000000000000055.
class Decimal {
public:
    // Digits kept after the point; a reading with more is rounded to this many.
    static constexpr int kMaxScale = 9;

    constexpr Decimal() = default;
    static constexpr Decimal whole(qint64 n) { return Decimal(n, 0); }
    // units × 10^-scale, scale 0 to kMaxScale.
    static constexpr Decimal ofUnits(qint64 units, int scale) { return Decimal(units, scale); }

    // A decimal text: blanks around, an optional sign, digits with one
    // optional point ("12.30", "-3", " 12 ", ".5"). Other forms a number text
    // may take ("1e3") are read as NumberText reads them. Nothing for a text
    // that is no finite number.
    static std::optional<Decimal> parse(QStringView text);
    // parse, 0 when the text is no number.
    static Decimal read(QStringView text);
    // The double's shortest text read as above; nothing when it is not
    // finite or too large to hold.
    static std::optional<Decimal> fromDouble(double x);

    constexpr qint64 units() const { return m_units; }
    constexpr int scale() const { return m_scale; }
    double toDouble() const;
    bool isZero() const { return m_units == 0; }
    int sign() const { return m_units > 0 ? 1 : (m_units < 0 ? -1 : 0); }
    // Rounded to `decimals` places (0 to kMaxScale), halves away from zero.
    Decimal rounded(int decimals) const;
    // Written with exactly `decimals` digits after the point, rounded halves
    // away from zero ("12.30"); no point for 0 decimals.
    QString toText(int decimals) const;
    // The shortest text, always with a fraction digit ("10.0", "12.5").
    QString toShortText() const;

    // part × 100 / whole to two decimals, halves away from zero: the percent
    // one figure is of another. Nothing when whole is 0 or a figure is too large.
    static std::optional<Decimal> percentage(const Decimal &part, const Decimal &whole);
    // Exact sum and difference; nothing when the result does not fit.
    static std::optional<Decimal> sum(const Decimal &a, const Decimal &b);
    static std::optional<Decimal> difference(const Decimal &a, const Decimal &b);

    friend bool operator==(const Decimal &a, const Decimal &b) { return compare(a, b) == 0; }
    friend std::strong_ordering operator<=>(const Decimal &a, const Decimal &b) { return compare(a, b) <=> 0; }

private:
    constexpr Decimal(qint64 units, int scale) : m_units(units), m_scale(scale) {}
    static int compare(const Decimal &a, const Decimal &b);

    qint64 m_units = 0;
    int m_scale = 0;
};

// An amount of money in whole paise (signed 64 bits). Bill arithmetic is
// carried in it: sums and differences are exact, and every rounding step of
// the bill is an integer operation with exact decimal ties, so 163.20 +
// 199.60 + 66.70 is 429.50 and rounds to 430. Texts and doubles are made only
// at the edges (cells, print texts, JSON numbers).
class Money {
public:
    constexpr Money() = default;
    static constexpr Money fromPaise(qint64 paise) { return Money(paise); }
    static constexpr Money fromRupees(qint64 rupees) { return Money(rupees * 100); }

    // A decimal text as Decimal::parse reads it (so to nine decimals at
    // most), rounded to the paisa with halves away from zero ("12.30", "-3",
    // " 12 "). Nothing for a text that is no number or an amount beyond what
    // paise can hold.
    static std::optional<Money> parse(QStringView text);
    // parse, 0 when the text is no amount.
    static Money read(QStringView text);
    // The double's shortest text, to the paisa (halves away from zero); 0
    // for a value that is not finite or too large.
    static Money fromDouble(double x);
    // A decimal to the paisa, halves away from zero; nothing when too large.
    static std::optional<Money> fromDecimal(const Decimal &value);

    constexpr qint64 paise() const { return m_paise; }
    // The nearest double (the one that "12.35" reads as).
    double toDouble() const;
    Decimal toDecimal() const { return Decimal::ofUnits(m_paise, 2); }
    constexpr bool isZero() const { return m_paise == 0; }

    // Written with `decimals` digits after the point (0, 1 or 2; more adds
    // zeros), rounded halves away from zero: "12.30", "-3.0", "124".
    QString toText(int decimals = 2) const;
    // The shortest text with at least one fraction digit: "25.0", "12.5", "12.35".
    QString toShortText() const;

    // Whole rupees, halves away from zero (224.50 gives 225, -224.50 gives -225).
    qint64 roundedRupees() const;
    Money roundedToRupee() const { return fromRupees(roundedRupees()); }
    // To ten paise, halves away from zero.
    Money roundedToTenth() const;
    // Down to the whole rupee (toward minus infinity).
    Money floorToRupee() const;
    Money abs() const { return Money(m_paise < 0 ? -m_paise : m_paise); }
    // The larger half of an amount split in two whole-paise parts: 24.11
    // gives 12.06, whose other part is 12.05.
    Money largerHalf() const;

    // The price rules, each rounded once to the paisa with exact decimal ties
    // away from zero. Nothing when a figure is too large to work out.
    // (100 - discount %) × mrp / 100.
    static std::optional<Money> salePrice(const Decimal &mrp, const Decimal &discountPercent);
    // a × b: a rate times a quantity, an MRP times a count.
    static std::optional<Money> product(const Decimal &a, const Decimal &b);
    // a / b; nothing when b is 0.
    static std::optional<Money> quotient(const Decimal &a, const Decimal &b);
    // This amount divided by a pack size; nothing when the divisor is 0.
    std::optional<Money> dividedBy(const Decimal &divisor) const { return quotient(toDecimal(), divisor); }
    // The GST inside an amount that includes it: amount × rate / (100 + rate);
    // 0 for a rate of -100.
    std::optional<Money> taxWithin(const Decimal &ratePercent) const;
    // The discount % a rate gives off an MRP, (mrp - rate) × 100 / mrp to two
    // decimals; 0 when the MRP is not above 0.
    static std::optional<Decimal> discountPercent(const Decimal &mrp, const Decimal &rate);

    constexpr Money operator-() const { return Money(-m_paise); }
    constexpr Money &operator+=(Money other)
    {
        m_paise += other.m_paise;
        return *this;
    }
    constexpr Money &operator-=(Money other)
    {
        m_paise -= other.m_paise;
        return *this;
    }
    friend constexpr Money operator+(Money a, Money b) { return a += b; }
    friend constexpr Money operator-(Money a, Money b) { return a -= b; }
    friend constexpr Money operator*(Money a, qint64 n) { return Money(a.m_paise * n); }
    friend constexpr bool operator==(Money a, Money b) = default;
    friend constexpr auto operator<=>(Money a, Money b) = default;

private:
    constexpr explicit Money(qint64 paise) : m_paise(paise) {}

    qint64 m_paise = 0;
};
