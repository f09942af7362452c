/*
 * Makes Qt values from cells held as byte spans, and builds the tables that hold them. Spans and
 * kinds run in parallel under one cell index, and a row's cells lie between its entry in
 * m_rowStart and the next. The builder fills these row by row while appending text to the buffer,
 * and finish() adds the closing row start that the table's reads rely on. Values are then made
 * lazily through a row source, or all at once over several threads.
 */
#include "core/files/file_table.h"

#include "core/files/cell_values.h"
#include "core/files/large_pages.h"

#include <QString>
#include <algorithm>
#include <limits>
#include <new>
#include <thread>

QVariant FileTable::value(size_t index) const
{
    using CellValues::DateKind;
    const QByteArrayView bytes(m_buffer.constData() + m_spans[index].offset, m_spans[index].length);
    switch (m_kinds[index]) {
    case CellKind::Empty:
        return QVariant(QString());
    case CellKind::Text:
        // The lookup masks with the key count less one, so it must not run on an empty key table.
        if (!m_repeatedKeys.empty()) {
            if (const QString *text = repeatedText(m_spans[index]))
                return QVariant(*text);
        }
        return QVariant(CellValues::text(bytes));
    case CellKind::CsvField:
        return bytes.isEmpty() ? QVariant(QString()) : CellValues::unquotedCsvField(bytes);
    case CellKind::Number:
        return CellValues::workbookNumber(bytes, DateKind::None, m_date1904);
    case CellKind::NumberDate:
        return CellValues::workbookNumber(bytes, DateKind::Date, m_date1904);
    case CellKind::NumberTime:
        return CellValues::workbookNumber(bytes, DateKind::Time, m_date1904);
    case CellKind::NumberDateTime:
        return CellValues::workbookNumber(bytes, DateKind::DateTime, m_date1904);
    case CellKind::True:
        return QVariant(true);
    case CellKind::False:
        return QVariant(false);
    }
    return QVariant(QString());
}

namespace {

// The product wraps at 32 bits and its top bits pick the slot: with 8 slots the shift is 29, and
// offsets 0, 1 and 2 go to slots 0, 4 and 1.
size_t slotOf(quint32 offset, unsigned shift)
{
    return size_t((offset * 0x9E3779B1u) >> shift);
}

} // namespace

// Probes from the hashed slot onwards, wrapping round, until the key or a free slot turns up. It
// ends because makeRepeatedTexts() leaves at least half the slots free. Offset and length must
// both match; on a miss value() makes the text itself.
const QString *FileTable::repeatedText(Span span) const
{
    const size_t mask = m_repeatedKeys.size() - 1;
    for (size_t slot = slotOf(span.offset, m_repeatedShift);; slot = (slot + 1) & mask) {
        const Span key = m_repeatedKeys[slot];
        if (key.length == 0)
            return nullptr;
        if (key.offset == span.offset && key.length == span.length)
            return &m_repeatedTexts[slot];
    }
}

// Runs once: it does nothing when the keys exist already. Three marked spans need at least 6
// slots, so bits becomes 3 and the table gets 8.
void FileTable::makeRepeatedTexts()
{
    if (m_repeated.empty() || !m_repeatedKeys.empty())
        return;
    // At most half full, so a miss ends soon.
    unsigned bits = 1;
    while ((size_t(1) << bits) < m_repeated.size() * 2)
        ++bits;
    m_repeatedShift = 32 - bits;
    m_repeatedKeys.assign(size_t(1) << bits, Span{0, 0});
    m_repeatedTexts.assign(size_t(1) << bits, QString());
    const size_t mask = m_repeatedKeys.size() - 1;
    for (const Span span : m_repeated) {
        // Length 0 marks a free slot, so an empty span cannot be a key.
        if (span.length == 0)
            continue;
        size_t slot = slotOf(span.offset, m_repeatedShift);
        // Stops at a free slot or at the same offset, so a span marked twice takes one slot and
        // the later mark replaces the earlier.
        while (m_repeatedKeys[slot].length != 0 && m_repeatedKeys[slot].offset != span.offset)
            slot = (slot + 1) & mask;
        m_repeatedKeys[slot] = span;
        m_repeatedTexts[slot] = CellValues::text(QByteArrayView(m_buffer.constData() + span.offset, span.length));
    }
    m_repeated = {};
}

// A column past the row's stored cells reads as Empty, as a row may be wider than what is stored
// for it. The row itself is not checked.
FileTable::CellKind FileTable::kind(qsizetype row, qsizetype column) const
{
    const size_t at = m_rowStart[size_t(row)] + size_t(column);
    return at < m_rowStart[size_t(row) + 1] ? m_kinds[at] : CellKind::Empty;
}

// The view points into the table's buffer and holds only as long as that does.
QByteArrayView FileTable::bytes(qsizetype row, qsizetype column) const
{
    const size_t at = m_rowStart[size_t(row)] + size_t(column);
    if (at >= m_rowStart[size_t(row) + 1])
        return {};
    return QByteArrayView(m_buffer.constData() + m_spans[at].offset, m_spans[at].length);
}

QVariant FileTable::cell(qsizetype row, qsizetype column) const
{
    const size_t at = m_rowStart[size_t(row)] + size_t(column);
    return at < m_rowStart[size_t(row) + 1] ? value(at) : QVariant(QString());
}

// The width decides the number of cells: a row 5 wide with 3 stored gets two empty texts at its
// end, and stored cells beyond the width are left out.
FileRow FileTable::row(qsizetype row) const
{
    const qsizetype width = columnCount(row);
    FileRow cells(width);
    QVariant *out = cells.data();
    QVariant *const last = out + width;
    const size_t end = m_rowStart[size_t(row) + 1];
    // A default QVariant holds nothing to release, so each cell's value is made
    // straight in its place: no temporary to move from and destroy, a cell a time.
    for (size_t at = m_rowStart[size_t(row)]; at < end && out < last; ++at, ++out)
        new (out) QVariant(value(at));
    for (; out < last; ++out)
        new (out) QVariant(QString());
    return cells;
}

namespace {

// The table as the source of a lazy FileRows.
class TableRows final : public FileRowSource {
public:
    // The repeated texts are made here, while the table can still be changed; afterwards it is
    // shared as const.
    explicit TableRows(FileTable table) : m_table(std::move(table)) { m_table.makeRepeatedTexts(); }
    qsizetype rowCount() const override { return m_table.rowCount(); }
    qsizetype columnCount(qsizetype row) const override { return m_table.columnCount(row); }
    FileRow row(qsizetype row) const override { return m_table.row(row); }

private:
    FileTable m_table;
};

} // namespace

// m_count can read through m_table because m_table is declared, and so initialised, first.
FileRows::FileRows(FileTable table)
    : m_table(std::make_shared<const TableRows>(std::move(table))), m_count(m_table->rowCount())
{
}

FileRows FileTable::toRows(int threads) const
{
    constexpr size_t kCellsPerThread = 256 * 1024;
    const qsizetype rows = rowCount();
    // One thread for each 262,144 cells, within the processor's count and 8: 1,000,000 cells ask
    // for 3. The inner maximum covers hardware_concurrency() returning 0.
    if (threads <= 0)
        threads = int(std::min<size_t>({std::max<size_t>(1, m_spans.size() / kCellsPerThread),
                                        size_t(std::max(1u, std::thread::hardware_concurrency())), 8}));
    threads = int(std::min<qsizetype>(threads, std::max<qsizetype>(1, rows)));
    auto range = [&](qsizetype from, qsizetype to) {
        QList<FileRow> out;
        out.reserve(to - from);
        for (qsizetype r = from; r < to; ++r)
            out.append(row(r));
        return out;
    };
    if (threads <= 1)
        return range(0, rows);
    std::vector<QList<FileRow>> parts(static_cast<size_t>(threads));
    std::vector<std::thread> workers;
    // Neighbouring ranges share their bound, so no row is missed or made twice: 10 rows on 3
    // threads split into 0-3, 3-6 and 6-10, ends excluded. Each worker writes only its own element
    // of parts, which is never resized; the calling thread takes the first range.
    for (int k = 1; k < threads; ++k)
        workers.emplace_back([&, k] { parts[size_t(k)] = range(rows * k / threads, rows * (k + 1) / threads); });
    parts[0] = range(0, rows / threads);
    for (std::thread &worker : workers)
        worker.join();
    QList<FileRow> out = std::move(parts[0]);
    out.reserve(rows);
    // Joined in range order, which keeps the file's row order.
    for (size_t k = 1; k < parts.size(); ++k)
        out.append(std::move(parts[k]));
    return FileRows(std::move(out));
}

// Span offsets are 32 bits wide, so a larger buffer is refused. No room is set aside yet; the
// first text appended goes through makeRoom().
FileTableBuilder::FileTableBuilder(QByteArray buffer)
{
    if (buffer.size() > qsizetype(std::numeric_limits<quint32>::max()))
        throw FileRowsError(FileRowsError::Kind::Unreadable,
                            QStringLiteral("The file is larger than %1 bytes").arg(std::numeric_limits<quint32>::max()));
    m_table.m_buffer = std::move(buffer);
    m_used = m_table.m_buffer.size();
    m_table.m_rowStart.reserve(1);
}

// Growing may move the buffer, so m_write is taken anew; spans hold offsets and stay valid. A full
// buffer of 10,000 bytes asked for 100 more grows to 15,000, leaving room for 5,000.
void FileTableBuilder::makeRoom(qsizetype bytes)
{
    QByteArray &buffer = m_table.m_buffer;
    if (m_used + bytes > qsizetype(std::numeric_limits<quint32>::max()))
        throw FileRowsError(FileRowsError::Kind::Unreadable,
                            QStringLiteral("The file's text is larger than %1 bytes").arg(std::numeric_limits<quint32>::max()));
    // Half as much again each time: the room left unused at the end stays a third at most.
    const qsizetype size = std::min(std::max({m_used + bytes, buffer.size() + buffer.size() / 2, qsizetype(4096)}),
                                    qsizetype(std::numeric_limits<quint32>::max()));
    buffer.resize(size);
    LargePages::advise(buffer.constData() + m_used, size - m_used);
    m_write = buffer.data() + m_used;
    m_room = size - m_used;
}

// The column must be below storedCells(row): a larger one would land in a later row's cells.
void FileTableBuilder::setCell(qsizetype row, qsizetype column, CellKind kind, Span span)
{
    const size_t at = m_table.m_rowStart[size_t(row)] + size_t(column);
    m_table.m_kinds[at] = kind;
    m_table.m_spans[at] = span;
}

FileTableBuilder::CellKind FileTableBuilder::kindAt(qsizetype row, qsizetype column) const
{
    return m_table.m_kinds[m_table.m_rowStart[size_t(row)] + size_t(column)];
}

FileTableBuilder::Span FileTableBuilder::spanAt(qsizetype row, qsizetype column) const
{
    return m_table.m_spans[m_table.m_rowStart[size_t(row)] + size_t(column)];
}

// Until finish() there is one row start per row and no closing one, so starts and widths are cut
// to the same length. Text of the dropped cells stays in the buffer.
void FileTableBuilder::truncateRows(qsizetype row)
{
    if (row >= rowCount())
        return;
    const size_t firstCell = m_table.m_rowStart[size_t(row)];
    m_table.m_rowStart.resize(size_t(row));
    m_table.m_rowWidth.resize(size_t(row));
    m_table.m_spans.resize(firstCell);
    m_table.m_kinds.resize(firstCell);
}

void FileTableBuilder::reserve(qsizetype rows, qsizetype cells)
{
    // One more than the rows, for the closing entry finish() adds.
    m_table.m_rowStart.reserve(size_t(rows) + 1);
    m_table.m_rowWidth.reserve(size_t(rows));
    m_table.m_spans.reserve(size_t(cells));
    m_table.m_kinds.reserve(size_t(cells));
    // Reserved, not yet written: the cells' room can still take large pages.
    LargePages::advise(m_table.m_spans.data() + m_table.m_spans.size(),
                       qsizetype((m_table.m_spans.capacity() - m_table.m_spans.size()) * sizeof(Span)));
    // A kind is one byte, so the count of free entries is also their size in bytes.
    LargePages::advise(m_table.m_kinds.data() + m_table.m_kinds.size(),
                       qsizetype(m_table.m_kinds.capacity() - m_table.m_kinds.size()));
}

// To be called once, last: the table is moved out of the builder.
FileTable FileTableBuilder::finish()
{
    if (m_room > 0) {
        // Not squeezed: a copy now would stand beside the whole table at its largest.
        m_table.m_buffer.truncate(m_used);
        m_room = 0;
        m_write = nullptr;
    }
    // Gives the last row an end, as every read looks at the start of the row after.
    m_table.m_rowStart.push_back(m_table.m_spans.size());
    // Room reserved from a guess is given back only when much of it went unused.
    if (m_table.m_spans.capacity() > m_table.m_spans.size() + m_table.m_spans.size() / 4) {
        m_table.m_spans.shrink_to_fit();
        m_table.m_kinds.shrink_to_fit();
    }
    return std::move(m_table);
}
