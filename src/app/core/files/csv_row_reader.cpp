#include "core/files/csv_row_reader.h"

#include "core/files/file_table.h"

#include <QStringDecoder>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cstring>
#include <optional>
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
    // Qt's ICU converter: the undefined bytes were refused above, every other byte is one character.
    if (!QStringDecoder("windows-1252").isValid()) {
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
        QStringDecoder decoder("windows-1252", QStringConverter::Flag::Stateless);
        const QString part = decoder.decode(QByteArrayView(bytes.constData() + from, to - from));
        invalid[size_t(k)] = decoder.hasError() ? 1 : 0;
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
        QStringDecoder decoder("windows-1252", QStringConverter::Flag::Stateless);
        text = decoder.decode(bytes);
        invalidChars = decoder.hasError() ? 1 : 0;
    }
    if (invalidChars > 0) {
        *error = QStringLiteral("%1 bytes without a character").arg(invalidChars);
        return std::nullopt;
    }
    return text;
}

} // namespace

qsizetype CsvRowReader::invalidUtf8Offset(const QByteArray &bytes)
{
    const auto *s = reinterpret_cast<const uchar *>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        // Plain ASCII 64 bytes at a time, then eight.
#if defined(__SSE2__)
        if (i + 64 <= n) {
            const auto *block = reinterpret_cast<const __m128i *>(s + i);
            const __m128i any = _mm_or_si128(_mm_or_si128(_mm_loadu_si128(block), _mm_loadu_si128(block + 1)),
                                             _mm_or_si128(_mm_loadu_si128(block + 2), _mm_loadu_si128(block + 3)));
            if (_mm_movemask_epi8(any) == 0) {
                i += 64;
                continue;
            }
        }
#endif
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

namespace {

using CellKind = FileTable::CellKind;

// Where the next comma or line feed lies, 64 bytes looked at together: the
// separators of a stretch are one mask, walked field by field.
class SeparatorFinder {
public:
    explicit SeparatorFinder(const char *end) : m_end(end), m_base(end) {}

    // The first separator at or after `from`, or the end.
    const char *next(const char *from)
    {
        for (;;) {
            const qsizetype offset = from - m_base;
            if (offset < 0 || offset >= 64) {
                if (from >= m_end)
                    return m_end;
                load(from);
                continue;
            }
            const quint64 mask = m_mask & (~quint64(0) << offset);
            if (mask)
                return m_base + __builtin_ctzll(mask);
            if (m_base + 64 >= m_end)
                return m_end;
            load(m_base + 64);
            from = m_base;
        }
    }

private:
    void load(const char *at)
    {
        m_base = at;
        const qsizetype left = m_end - at;
        if (left >= 64) {
            m_mask = maskOf(at);
            return;
        }
        // The last stretch, through a copy that reads nothing past the end.
        char tail[64] = {};
        std::memcpy(tail, at, size_t(left));
        m_mask = maskOf(tail) & ((quint64(1) << left) - 1);
    }

    static quint64 maskOf(const char *at)
    {
#if defined(__SSE2__)
        const __m128i comma = _mm_set1_epi8(',');
        const __m128i feed = _mm_set1_epi8('\n');
        quint64 mask = 0;
        for (int k = 0; k < 4; ++k) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at + 16 * k));
            const __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(bytes, comma), _mm_cmpeq_epi8(bytes, feed));
            mask |= quint64(quint32(_mm_movemask_epi8(hits))) << (16 * k);
        }
        return mask;
#else
        quint64 mask = 0;
        for (int k = 0; k < 64; ++k)
            mask |= quint64(at[k] == ',' || at[k] == '\n') << k;
        return mask;
#endif
    }

    const char *const m_end;
    const char *m_base; // of the stretch in m_mask; the end until one is loaded
    quint64 m_mask = 0;
};

// Splits UTF-8 text into cells over the buffer it lives in, from `from` on.
// Quoted fields that hold doubled quotes or text after the closing quote are
// rewritten in place: the text of a field is never longer than the field.
FileTable splitRows(FileTableBuilder &table, qsizetype from, const ReadProgress &progress)
{
    QByteArray &buffer = table.buffer();
    const qsizetype size = buffer.size();
    // Only a quote makes a field change: without one the bytes stay shared with the caller's.
    const bool quoted = std::memchr(buffer.constData() + from, '"', size_t(size - from)) != nullptr;
    char *const writable = quoted ? buffer.data() : nullptr;
    const char *const begin = buffer.constData();
    const char *const end = begin + size;
    const char *p = begin + from;

    // Room for every row and cell at once: rows by line feeds, cells by the first row's commas.
    {
        qsizetype feeds = 0;
        for (const char *q = p; (q = static_cast<const char *>(std::memchr(q, '\n', size_t(end - q)))); ++q)
            ++feeds;
        const char *firstFeed = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
        qsizetype commas = 0;
        for (const char *q = p; q < (firstFeed ? firstFeed : end); ++q)
            commas += *q == ',' ? 1 : 0;
        table.reserve(feeds + 1, (feeds + 1) * (commas + 1));
    }

    SeparatorFinder separators(end);
    qsizetype rows = 0;
    qsizetype width = 0;
    while (p < end) {
        CellKind kind;
        const char *at;
        qsizetype length;
        if (*p == '"') {
            // The field's text is written over the field, starting at its opening quote.
            char *const out = writable + (p - begin);
            char *w = out;
            const char *textStart = p + 1; // while nothing moved, the text stays where it is
            bool moved = false;
            ++p;
            for (;;) {
                const char *chunk = p;
                const char *close = static_cast<const char *>(std::memchr(p, '"', size_t(end - p)));
                p = close ? close : end;
                if (moved)
                    std::memmove(w, chunk, size_t(p - chunk));
                w += p - chunk;
                if (p == end)
                    break; // an unterminated quote runs to the end
                ++p;
                if (p < end && *p == '"') {
                    if (!moved) {
                        std::memmove(out, textStart, size_t(w - out));
                        moved = true;
                    }
                    *w++ = '"';
                    ++p;
                    continue;
                }
                break;
            }
            // Anything between the closing quote and the separator is kept as it stands.
            const char *tail = p;
            p = separators.next(p);
            const char *tailEnd = p;
            if (p < end && *p == '\n' && tailEnd > tail && tailEnd[-1] == '\r')
                --tailEnd;
            if (tailEnd > tail) {
                if (!moved) {
                    std::memmove(out, textStart, size_t(w - out));
                    moved = true;
                }
                std::memmove(w, tail, size_t(tailEnd - tail));
                w += tailEnd - tail;
            }
            kind = CellKind::Text;
            at = moved ? out : textStart;
            length = w - out;
        } else {
            const char *start = p;
            p = separators.next(p);
            const char *fieldEnd = p;
            if (p < end && *p == '\n' && fieldEnd > start && fieldEnd[-1] == '\r')
                --fieldEnd;
            kind = fieldEnd == start ? CellKind::Empty : CellKind::CsvField;
            at = start;
            length = fieldEnd - start;
        }
        if (width == 0)
            table.startRow();
        table.addCell(kind, FileTableBuilder::span(at - begin, length));
        ++width;
        if (p < end && *p == ',') {
            ++p;
            if (p < end)
                continue;
            table.addCell(CellKind::Empty, FileTableBuilder::span(p - begin, 0));
            ++width;
        } else if (p < end) {
            ++p; // the line feed
        }
        table.setWidth(rows, width);
        ++rows;
        width = 0;
        if (progress && rows % kProgressEveryRows == 0)
            progress(p - begin - from, size - from);
    }
    if (progress)
        progress(size - from, size - from);
    return table.finish();
}

} // namespace

FileTable CsvRowReader::readTable(QByteArray bytes, QStringList *logLines, const ReadProgress &progress)
{
    const qsizetype from = hasUtf8Bom(bytes) ? 3 : 0;
    // Well-formed UTF-8 is read where it lies; anything else is decoded to UTF-8 once.
    if (invalidUtf8Offset(from ? QByteArray::fromRawData(bytes.constData() + from, bytes.size() - from) : bytes) < 0) {
        if (logLines)
            *logLines << QStringLiteral("CSV file decoded successfully with UTF-8");
        FileTableBuilder table(std::move(bytes));
        return splitRows(table, from, progress);
    }
    const Decoded decoded = decode(bytes);
    if (logLines)
        *logLines << decoded.logLines;
    bytes = QByteArray();
    FileTableBuilder table(decoded.text.toUtf8());
    return splitRows(table, 0, progress);
}

FileRows CsvRowReader::parse(QStringView text, const ReadProgress &progress, int threads)
{
    FileTableBuilder table(text.toUtf8());
    FileTable rows = splitRows(table, 0, progress);
    return threads > 0 ? rows.toRows(threads) : FileRows(std::move(rows));
}

FileRows CsvRowReader::read(QByteArray bytes, QStringList *logLines, const ReadProgress &progress)
{
    return FileRows(readTable(std::move(bytes), logLines, progress));
}
