#include "core/files/cell_values.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

bool isBlank(char16_t c)
{
    return c == u' ' || c == u'\t';
}

bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// The powers of ten a double holds exactly.
constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The same digits in UTF-16 and in UTF-8: one reading for both.
template <typename Ch, typename Text>
QVariant unquotedValueOf(const Ch *const begin, const Ch *const end, Text textOf)
{
    const Ch *b = begin;
    const Ch *e = end;
    while (b < e && isBlank(*b))
        ++b;
    while (e > b && isBlank(e[-1]))
        --e;
    // Most text starts with a letter: no number to try.
    if (b == e || !(isDigit(*b) || *b == '-' || *b == '.'))
        return textOf();
    const Ch *p = b;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    const Ch *intBegin = p;
    // The digits are gathered as they are passed: most numbers have few enough
    // that this is their value, and nothing is read twice.
    quint64 gathered = 0;
    while (p < e && isDigit(*p)) {
        gathered = gathered * 10 + quint64(*p - '0');
        ++p;
    }
    const qsizetype intDigits = p - intBegin;
    // A leading zero, or a minus before a lone zero, would not survive.
    if (intDigits > 1 && *intBegin == '0')
        return textOf();
    if (p == e) {
        if (intDigits == 0 || (negative && intDigits == 1 && *intBegin == '0'))
            return textOf();
        if (intDigits <= 18) // below 10^18: no overflow, in either sign
            return QVariant(negative ? -qint64(gathered) : qint64(gathered));
        qint64 value = 0;
        for (const Ch *q = intBegin; q < e; ++q) {
            const int digit = *q - '0';
            // Accumulated as a negative number, so the smallest qint64 fits too.
            if (__builtin_mul_overflow(value, 10, &value) || __builtin_sub_overflow(value, digit, &value))
                return textOf();
        }
        if (!negative) {
            if (value == std::numeric_limits<qint64>::min())
                return textOf();
            value = -value;
        }
        return QVariant(value);
    }
    if (*p != '.')
        return textOf();
    ++p;
    const Ch *fracBegin = p;
    while (p < e && isDigit(*p)) {
        gathered = gathered * 10 + quint64(*p - '0'); // wraps past 19 digits, unused then
        ++p;
    }
    if (p != e || p == fracBegin)
        return textOf();
    // Fifteen digits at most, all of them the mantissa: exact, as is the power of
    // ten, so the quotient is the nearest double, as below with the zeros dropped.
    if (const qsizetype fraction = e - fracBegin; intDigits + fraction <= 15) {
        const double magnitude = double(gathered) / kPowersOfTen[fraction];
        return QVariant(negative ? -magnitude : magnitude);
    }
    // Digits that must survive a double: all but leading and trailing zeros.
    const Ch *firstSignificant = intBegin;
    while (firstSignificant < e && (*firstSignificant == '0' || *firstSignificant == '.'))
        ++firstSignificant;
    const Ch *lastSignificant = e;
    while (lastSignificant > fracBegin && lastSignificant[-1] == '0')
        --lastSignificant;
    qsizetype significant = 0;
    for (const Ch *q = firstSignificant; q < lastSignificant; ++q)
        significant += isDigit(*q) ? 1 : 0;
    if (significant > 15)
        return textOf();
    // At most fifteen significant digits: the digits as a whole number, divided by a
    // power of ten that a double holds exactly, round correctly.
    const qsizetype fractionDigits = lastSignificant - fracBegin;
    if (fractionDigits <= 22) {
        qint64 mantissa = 0;
        for (const Ch *q = firstSignificant; q < lastSignificant; ++q)
            if (isDigit(*q))
                mantissa = mantissa * 10 + (*q - '0');
        // Zeros between the point and the first significant digit are already in fractionDigits.
        const double magnitude = double(mantissa) / kPowersOfTen[std::max<qsizetype>(fractionDigits, 0)];
        return QVariant(negative ? -magnitude : magnitude);
    }
    char buffer[128];
    const qsizetype length = e - b;
    if (length >= static_cast<qsizetype>(sizeof buffer))
        return textOf();
    for (qsizetype i = 0; i < length; ++i)
        buffer[i] = static_cast<char>(b[i]);
    double value = 0;
    const auto [last, ec] = std::from_chars(buffer, buffer + length, value);
    if (ec != std::errc() || last != buffer + length)
        return textOf();
    return QVariant(value);
}

std::optional<double> parseDouble(QByteArrayView text)
{
    if (text.isEmpty())
        return std::nullopt;
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// A workbook number written plainly: "-12", "13.33", with no white space, exponent
// or more digits than come out exact. The value is then that of a full parse: the
// digits as a whole number, divided by a power of ten that a double holds exactly,
// round correctly.
struct PlainNumber {
    bool whole = false; // no point: the digits are the number
    qint64 integer = 0;
    double value = 0;
};

std::optional<PlainNumber> plainNumber(QByteArrayView text)
{
    const char *p = text.data();
    const char *const end = p + text.size();
    const bool negative = p < end && *p == '-';
    if (negative)
        ++p;
    const char *const first = p;
    quint64 mantissa = 0;
    for (; p < end && unsigned(*p - '0') <= 9 && p - first < 18; ++p)
        mantissa = mantissa * 10 + unsigned(*p - '0');
    const qsizetype wholeDigits = p - first;
    if (wholeDigits == 0)
        return std::nullopt;
    PlainNumber out;
    if (p == end) {
        out.whole = true;
        out.integer = negative ? -qint64(mantissa) : qint64(mantissa);
        out.value = negative ? -double(mantissa) : double(mantissa);
        return out;
    }
    if (*p != '.')
        return std::nullopt;
    const char *const fraction = ++p;
    constexpr qsizetype kExactDigits = 15; // below 2^53
    for (; p < end && unsigned(*p - '0') <= 9 && wholeDigits + (p - fraction) < kExactDigits; ++p)
        mantissa = mantissa * 10 + unsigned(*p - '0');
    if (p != end || p == fraction)
        return std::nullopt;
    const double magnitude = double(mantissa) / kPowersOfTen[p - fraction];
    out.value = negative ? -magnitude : magnitude;
    return out;
}

// A workbook number's value as a cell: a date when its format shows one, whole numbers as qint64.
QVariant numberValue(double value, CellValues::DateKind kind, bool date1904)
{
    if (kind != CellValues::DateKind::None) {
        if (std::optional<QString> iso = CellValues::serialToIsoText(value, kind, date1904))
            return QVariant(std::move(*iso));
    }
    constexpr double kExactWhole = 9007199254740992.0; // 2^53
    if (std::floor(value) == value && std::fabs(value) < kExactWhole)
        return QVariant(static_cast<qint64>(value));
    return QVariant(value);
}

std::optional<qint64> parsePlainInteger(QByteArrayView text)
{
    const bool negative = !text.isEmpty() && text[0] == '-';
    const std::optional<qint64> value = CellValues::digits(negative ? text.sliced(1) : text);
    if (!value)
        return std::nullopt;
    return negative ? -*value : *value;
}

} // namespace

QString CellValues::text(QByteArrayView utf8)
{
    const qsizetype n = utf8.size();
    if (n == 0)
        return QString();
    const char *const in = utf8.data();
    // Most cells are ASCII: each byte widened as it is, without the decoder's set-up.
    quint64 high = 0;
    qsizetype i = 0;
    for (; i + 8 <= n; i += 8) {
        quint64 word;
        std::memcpy(&word, in + i, sizeof word);
        high |= word;
    }
    for (; i < n; ++i)
        high |= uchar(in[i]);
    // Qt widens Latin-1 sixteen bytes at a time.
    if ((high & 0x8080808080808080ULL) == 0)
        return QString::fromLatin1(in, n);
    if (utf8.startsWith("\xEF\xBB\xBF"))
        return QChar(0xFEFF) + text(utf8.sliced(3));
    return QString::fromUtf8(utf8);
}


QVariant CellValues::unquotedCsvField(QStringView field)
{
    const char16_t *b = field.utf16();
    return unquotedValueOf(b, b + field.size(), [field] { return QVariant(field.toString()); });
}

QVariant CellValues::unquotedCsvField(QByteArrayView utf8Field)
{
    const char *b = utf8Field.data();
    return unquotedValueOf(b, b + utf8Field.size(), [utf8Field] { return QVariant(text(utf8Field)); });
}


std::optional<qint64> CellValues::digits(QByteArrayView text)
{
    if (text.isEmpty() || text.size() > 18)
        return std::nullopt;
    qint64 value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

QByteArrayView CellValues::trimmed(QByteArrayView text)
{
    while (!text.isEmpty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n' || text.front() == '\r'))
        text = text.sliced(1);
    while (!text.isEmpty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n' || text.back() == '\r'))
        text.chop(1);
    return text;
}

std::optional<QString> CellValues::serialToIsoText(double serial, DateKind kind, bool date1904)
{
    constexpr double kLastSerial = 2958466.0; // 10000-01-01 in the 1900 system
    if (kind == DateKind::None || !std::isfinite(serial) || serial < 0 || serial >= kLastSerial)
        return std::nullopt;
    qint64 days = static_cast<qint64>(std::floor(serial));
    qint64 seconds = std::llround((serial - static_cast<double>(days)) * 86400.0);
    if (seconds >= 86400) {
        ++days;
        seconds -= 86400;
    }
    // Written digit by digit: a format string costs thousands of instructions a cell.
    char16_t out[19];
    qsizetype length = 0;
    auto digits = [&](int value, int width) {
        for (int i = width - 1; i >= 0; --i, value /= 10)
            out[length + i] = char16_t(u'0' + value % 10);
        length += width;
    };
    auto clock = [&] {
        const int secs = int(seconds);
        digits(secs / 3600, 2);
        out[length++] = u':';
        digits(secs / 60 % 60, 2);
        out[length++] = u':';
        digits(secs % 60, 2);
    };
    if (kind == DateKind::Time) {
        clock();
        return QString(reinterpret_cast<const QChar *>(out), length);
    }
    // Days from 1970-01-01 of the serial's day zero.
    qint64 fromEpoch = 0;
    if (date1904)
        fromEpoch = days - 24107; // 1904-01-01
    else if (days < 60)
        fromEpoch = days - 25568; // 1899-12-31
    else if (days > 60)
        fromEpoch = days - 25569; // 1899-12-30: day 60 is 1900-02-29, which never was
    else
        return std::nullopt;
    // The Gregorian calendar's day, month and year of a day count, by whole eras of 400 years.
    const qint64 z = fromEpoch + 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const qint64 dayOfEra = z - era * 146097;
    const qint64 yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const qint64 shiftedMonth = (5 * dayOfYear + 2) / 153; // from March
    const int day = int(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    const int month = int(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    const qint64 year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    if (year < 0 || year > 9999)
        return std::nullopt;
    digits(int(year), 4);
    out[length++] = u'-';
    digits(month, 2);
    out[length++] = u'-';
    digits(day, 2);
    if (kind == DateKind::DateTime) {
        out[length++] = u'T';
        clock();
    }
    return QString(reinterpret_cast<const QChar *>(out), length);
}

QVariant CellValues::workbookNumber(QByteArrayView raw, DateKind kind, bool date1904)
{
    if (const std::optional<PlainNumber> plain = plainNumber(raw)) {
        if (plain->whole && kind == DateKind::None)
            return QVariant(plain->integer);
        return numberValue(plain->value, kind, date1904);
    }
    const QByteArrayView number = trimmed(raw);
    if (kind == DateKind::None) {
        if (const std::optional<qint64> whole = parsePlainInteger(number))
            return QVariant(*whole);
    }
    const std::optional<double> value = parseDouble(number);
    if (!value)
        return QVariant(text(raw));
    return numberValue(*value, kind, date1904);
}

