#include "core/files/csv_row_reader.h"

#include <QStringDecoder>
#include <QTextCodec>
#include <charconv>
#include <cstring>
#include <limits>
#include <optional>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr qint64 kProgressEveryRows = 8192;

bool hasUtf8Bom(const QByteArray &bytes)
{
    return bytes.size() >= 3 && static_cast<uchar>(bytes[0]) == 0xEF && static_cast<uchar>(bytes[1]) == 0xBB
        && static_cast<uchar>(bytes[2]) == 0xBF;
}

QString hexByte(uchar b)
{
    return QStringLiteral("0x") + QString::number(b, 16).toUpper().rightJustified(2, QLatin1Char('0'));
}

// Byte values that Windows-1252 leaves without a character.
bool undefinedIn1252(uchar b)
{
    return b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
}

// Offset of the first byte Windows-1252 leaves undefined, or -1; plain ASCII is
// passed eight bytes at a time.
qsizetype undefined1252Offset(const QByteArray &bytes)
{
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        if (i + 8 <= n) {
            quint64 word;
            std::memcpy(&word, data + i, 8);
            if ((word & 0x8080808080808080ULL) == 0) {
                i += 8;
                continue;
            }
        }
        if (undefinedIn1252(data[i]))
            return i;
        ++i;
    }
    return -1;
}

// Every byte is one character, so stretches decode apart on several threads,
// each with its own converter state, into their places in the text.
std::optional<QString> decode1252(const QByteArray &bytes, QString *error)
{
    if (const qsizetype bad = undefined1252Offset(bytes); bad >= 0) {
        *error = QStringLiteral("undefined byte %1 at offset %2").arg(hexByte(uchar(bytes[bad]))).arg(bad);
        return std::nullopt;
    }
    QTextCodec *codec = QTextCodec::codecForName("windows-1252");
    if (!codec) {
        *error = QStringLiteral("no Windows-1252 codec available");
        return std::nullopt;
    }
    constexpr qsizetype kBytesPerThread = 1 << 20;
    const qsizetype n = bytes.size();
    const int threads = int(std::min<qsizetype>({std::max<qsizetype>(1, n / kBytesPerThread),
                                                 qsizetype(std::thread::hardware_concurrency()), 8}));
    const qsizetype step = threads > 0 ? n / threads + 1 : n;
    QString text(n, Qt::Uninitialized);
    std::vector<int> invalid(size_t(threads), 0);
    std::vector<char> whole(size_t(threads), 1); // each byte gave one character
    auto decodeStretch = [&](int k) {
        const qsizetype from = std::min(n, k * step);
        const qsizetype to = std::min(n, from + step);
        QTextCodec::ConverterState state(QTextCodec::ConvertInvalidToNull);
        const QString part = codec->toUnicode(bytes.constData() + from, int(to - from), &state);
        invalid[size_t(k)] = state.invalidChars;
        if (part.size() != to - from) {
            whole[size_t(k)] = 0;
            return;
        }
        std::memcpy(text.data() + from, part.constData(), size_t(part.size()) * sizeof(QChar));
    };
    std::vector<std::thread> workers;
    for (int k = 1; k < threads; ++k)
        workers.emplace_back(decodeStretch, k);
    decodeStretch(0);
    for (std::thread &worker : workers)
        worker.join();
    int invalidChars = 0;
    bool oneForOne = true;
    for (int k = 0; k < threads; ++k) {
        invalidChars += invalid[size_t(k)];
        oneForOne = oneForOne && whole[size_t(k)];
    }
    if (invalidChars == 0 && !oneForOne) {
        QTextCodec::ConverterState state(QTextCodec::ConvertInvalidToNull);
        text = codec->toUnicode(bytes.constData(), int(n), &state);
        invalidChars = state.invalidChars;
    }
    if (invalidChars > 0) {
        *error = QStringLiteral("%1 bytes without a character").arg(invalidChars);
        return std::nullopt;
    }
    return text;
}

bool isBlank(char16_t c)
{
    return c == u' ' || c == u'\t';
}

bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

QVariant textOf(QStringView field)
{
    return QVariant(field.toString());
}

} // namespace

qsizetype CsvRowReader::invalidUtf8Offset(const QByteArray &bytes)
{
    const auto *s = reinterpret_cast<const uchar *>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        // Plain ASCII eight bytes at a time.
        if (i + 8 <= n) {
            quint64 word;
            std::memcpy(&word, s + i, 8);
            if ((word & 0x8080808080808080ULL) == 0) {
                i += 8;
                continue;
            }
        }
        const uchar c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int length = 0;
        uchar lo = 0x80, hi = 0xBF; // allowed range of the second byte
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            if (c == 0xE0)
                lo = 0xA0; // no overlong forms
            else if (c == 0xED)
                hi = 0x9F; // no surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            if (c == 0xF0)
                lo = 0x90;
            else if (c == 0xF4)
                hi = 0x8F; // nothing past U+10FFFF
        } else {
            return i;
        }
        if (i + length > n)
            return i;
        if (s[i + 1] < lo || s[i + 1] > hi)
            return i;
        for (int k = 2; k < length; ++k)
            if ((s[i + k] & 0xC0) != 0x80)
                return i;
        i += length;
    }
    return -1;
}

CsvRowReader::Decoded CsvRowReader::decode(const QByteArray &input)
{
    const QByteArray bytes = hasUtf8Bom(input) ? input.sliced(3) : input;
    Decoded out;
    const qsizetype bad = invalidUtf8Offset(bytes);
    if (bad < 0) {
        // Only the one mark is dropped; a second one is a character of the text.
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
        out.text = utf8.decode(bytes);
        out.decoding = Decoding::Utf8;
        out.logLines << QStringLiteral("CSV file decoded successfully with UTF-8");
        return out;
    }
    out.logLines << QStringLiteral("UTF-8 decoding failed, attempting Windows-1252: ")
            + QStringLiteral("invalid byte %1 at offset %2")
                  .arg(hexByte(static_cast<uchar>(bytes[bad])))
                  .arg(bad);
    QString error;
    if (std::optional<QString> text = decode1252(bytes, &error)) {
        out.text = std::move(*text);
        out.decoding = Decoding::Windows1252;
        out.logLines << QStringLiteral("CSV file decoded successfully with Windows-1252");
        return out;
    }
    out.logLines << QStringLiteral("Windows-1252 decoding also failed: ") + error;
    out.text = QString::fromLatin1(bytes);
    out.decoding = Decoding::Latin1;
    out.logLines << QStringLiteral("CSV file decoded with latin1 as final fallback");
    return out;
}

QVariant CsvRowReader::unquotedValue(QStringView field)
{
    const char16_t *b = field.utf16();
    const char16_t *e = b + field.size();
    while (b < e && isBlank(*b))
        ++b;
    while (e > b && isBlank(e[-1]))
        --e;
    // Most text starts with a letter: no number to try.
    if (b == e || !(isDigit(*b) || *b == u'-' || *b == u'.'))
        return textOf(field);
    const char16_t *p = b;
    const bool negative = *p == u'-';
    if (negative)
        ++p;
    const char16_t *intBegin = p;
    while (p < e && isDigit(*p))
        ++p;
    const qsizetype intDigits = p - intBegin;
    // A leading zero, or a minus before a lone zero, would not survive.
    if (intDigits > 1 && *intBegin == u'0')
        return textOf(field);
    if (p == e) {
        if (intDigits == 0 || (negative && intDigits == 1 && *intBegin == u'0'))
            return textOf(field);
        qint64 value = 0;
        for (const char16_t *q = intBegin; q < e; ++q) {
            const int digit = *q - u'0';
            // Accumulated as a negative number, so the smallest qint64 fits too.
            if (__builtin_mul_overflow(value, 10, &value) || __builtin_sub_overflow(value, digit, &value))
                return textOf(field);
        }
        if (!negative) {
            if (value == std::numeric_limits<qint64>::min())
                return textOf(field);
            value = -value;
        }
        return QVariant(value);
    }
    if (*p != u'.')
        return textOf(field);
    ++p;
    const char16_t *fracBegin = p;
    while (p < e && isDigit(*p))
        ++p;
    if (p != e || p == fracBegin)
        return textOf(field);
    // Digits that must survive a double: all but leading and trailing zeros.
    const char16_t *firstSignificant = intBegin;
    while (firstSignificant < e && (*firstSignificant == u'0' || *firstSignificant == u'.'))
        ++firstSignificant;
    const char16_t *lastSignificant = e;
    while (lastSignificant > fracBegin && lastSignificant[-1] == u'0')
        --lastSignificant;
    qsizetype significant = 0;
    for (const char16_t *q = firstSignificant; q < lastSignificant; ++q)
        significant += isDigit(*q) ? 1 : 0;
    if (significant > 15)
        return textOf(field);
    // At most fifteen significant digits: the digits as a whole number, divided by a
    // power of ten that a double holds exactly, round correctly.
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const qsizetype fractionDigits = lastSignificant - fracBegin;
    if (fractionDigits <= 22) {
        qint64 mantissa = 0;
        for (const char16_t *q = firstSignificant; q < lastSignificant; ++q)
            if (isDigit(*q))
                mantissa = mantissa * 10 + (*q - u'0');
        // Zeros between the point and the first significant digit are already in fractionDigits.
        const double magnitude = double(mantissa) / kPowers[std::max<qsizetype>(fractionDigits, 0)];
        return QVariant(negative ? -magnitude : magnitude);
    }
    char buffer[128];
    const qsizetype length = e - b;
    if (length >= static_cast<qsizetype>(sizeof buffer))
        return textOf(field);
    for (qsizetype i = 0; i < length; ++i)
        buffer[i] = static_cast<char>(b[i]);
    double value = 0;
    const auto [end, ec] = std::from_chars(buffer, buffer + length, value);
    if (ec != std::errc() || end != buffer + length)
        return textOf(field);
    return QVariant(value);
}

namespace {

// Parses one stretch of whole rows.
FileRows parseRows(QStringView text, const ReadProgress &progress)
{
    FileRows rows;
    const char16_t *const begin = text.utf16();
    const char16_t *const end = begin + text.size();
    const char16_t *p = begin;
    FileRow row;
    qsizetype lastWidth = 0;
    auto endRow = [&] {
        lastWidth = row.size();
        rows.append(std::move(row));
        row = FileRow();
        row.reserve(lastWidth);
        if (progress && rows.size() % kProgressEveryRows == 0)
            progress(p - begin, end - begin);
    };
    row.reserve(16);
    while (p < end) {
        if (*p == u'"') {
            QString value;
            ++p;
            for (;;) {
                const char16_t *chunk = p;
                while (p < end && *p != u'"')
                    ++p;
                value.append(QStringView(chunk, p - chunk));
                if (p == end)
                    break; // an unterminated quote runs to the end
                ++p;
                if (p < end && *p == u'"') {
                    value.append(QLatin1Char('"'));
                    ++p;
                    continue;
                }
                break;
            }
            // Anything between the closing quote and the separator is kept as it stands.
            const char16_t *tail = p;
            while (p < end && *p != u',' && *p != u'\n')
                ++p;
            const char16_t *tailEnd = p;
            if (p < end && *p == u'\n' && tailEnd > tail && tailEnd[-1] == u'\r')
                --tailEnd;
            if (tailEnd > tail)
                value.append(QStringView(tail, tailEnd - tail));
            row.emplaceBack(std::move(value));
        } else {
            const char16_t *start = p;
            while (p < end && *p != u',' && *p != u'\n')
                ++p;
            const char16_t *fieldEnd = p;
            if (p < end && *p == u'\n' && fieldEnd > start && fieldEnd[-1] == u'\r')
                --fieldEnd;
            if (fieldEnd == start)
                row.emplaceBack(QString());
            else
                row.emplaceBack(CsvRowReader::unquotedValue(QStringView(start, fieldEnd - start)));
        }
        if (p == end) {
            endRow();
            break;
        }
        if (*p == u',') {
            ++p;
            if (p == end) {
                row.append(QVariant(QString()));
                endRow();
            }
            continue;
        }
        ++p; // the line feed
        endRow();
    }
    if (progress)
        progress(end - begin, end - begin);
    return rows;
}

// Offsets where rows start, near `parts` equal stretches of the text. A line
// feed ends a row unless a quoted field is open; quotes open only at the start
// of a field, as the parser reads them, so the stretches parse alone to the
// same rows.
QList<qsizetype> rowStarts(QStringView text, int parts)
{
    QList<qsizetype> starts{0};
    const qsizetype size = text.size();
    bool quoted = false;
    qsizetype quote = text.indexOf(u'"');
    qsizetype scanned = 0; // line feeds before this are behind us, their quotes followed
    for (int k = 1; k < parts; ++k) {
        qsizetype at = std::max(size * k / parts, scanned);
        for (;;) {
            const qsizetype feed = text.indexOf(u'\n', at);
            if (feed < 0)
                return starts;
            scanned = feed + 1;
            // Follow the quotes before this line feed.
            while (quote >= 0 && quote < feed) {
                if (quoted) {
                    if (quote + 1 < size && text[quote + 1] == u'"') {
                        quote = text.indexOf(u'"', quote + 2);
                        continue;
                    }
                    quoted = false;
                } else if (quote == 0 || text[quote - 1] == u',' || text[quote - 1] == u'\n') {
                    quoted = true;
                }
                quote = text.indexOf(u'"', quote + 1);
            }
            if (!quoted) {
                if (feed + 1 < size && feed + 1 > starts.last())
                    starts.append(feed + 1);
                break;
            }
            at = feed + 1;
        }
    }
    return starts;
}

} // namespace

FileRows CsvRowReader::parse(QStringView text, const ReadProgress &progress, int threads)
{
    constexpr qsizetype kBytesPerThread = 1 << 20;
    if (threads <= 0) {
        const qsizetype byLength = std::max<qsizetype>(1, text.size() / kBytesPerThread);
        threads = int(std::min<qsizetype>({byLength, qsizetype(std::thread::hardware_concurrency()), 8}));
    }
    const QList<qsizetype> starts = threads > 1 ? rowStarts(text, threads) : QList<qsizetype>{0};
    if (starts.size() == 1)
        return parseRows(text, progress);

    std::vector<FileRows> parts(size_t(starts.size()));
    std::vector<std::thread> workers;
    auto stretch = [&](qsizetype i) {
        const qsizetype from = starts[i];
        const qsizetype to = i + 1 < starts.size() ? starts[i + 1] : text.size();
        return text.sliced(from, to - from);
    };
    std::exception_ptr failure;
    std::mutex failureMutex;
    for (qsizetype i = 1; i < starts.size(); ++i)
        workers.emplace_back([&, i] {
            try {
                parts[size_t(i)] = parseRows(stretch(i), {});
            } catch (...) {
                const std::lock_guard lock(failureMutex);
                failure = std::current_exception();
            }
        });
    try {
        parts[0] = parseRows(stretch(0), {});
    } catch (...) {
        const std::lock_guard lock(failureMutex);
        failure = std::current_exception();
    }
    FileRows rows;
    qsizetype total = 0;
    for (qsizetype i = 0; i < starts.size(); ++i) {
        if (i > 0)
            workers[size_t(i - 1)].join();
        total += parts[size_t(i)].size();
        if (progress && i + 1 < starts.size())
            progress(starts[i + 1], text.size());
    }
    if (failure)
        std::rethrow_exception(failure);
    rows.reserve(total);
    for (FileRows &part : parts)
        rows.append(std::move(part));
    if (progress)
        progress(text.size(), text.size());
    return rows;
}

FileRows CsvRowReader::read(const QByteArray &bytes, QStringList *logLines, const ReadProgress &progress)
{
    const Decoded decoded = decode(bytes);
    if (logLines)
        *logLines << decoded.logLines;
    return parse(decoded.text, progress);
}
