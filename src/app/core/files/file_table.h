#pragma once

#include "core/files/file_rows.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QVariant>
#include <cstring>
#include <vector>

// Rows read from a file, held as spans over one buffer of UTF-8: a cell is an
// offset, a length and a kind until it is asked for, and only then becomes the
// QString, number or bool that FileRows would hold. A 100,000-row file takes
// its bytes plus nine bytes a cell, where FileRows takes a QVariant a cell and
// a QString for every text.
class FileTable {
public:
    enum class CellKind : quint8 {
        Empty,          // no value: the empty text
        Text,           // the bytes as text
        CsvField,       // an unquoted CSV field: a number when its digits survive, else text
        Number,         // a workbook's number, as written
        NumberDate,     // ... shown as a date, time or both
        NumberTime,
        NumberDateTime,
        True,
        False,
    };

    qsizetype rowCount() const { return qsizetype(m_rowWidth.size()); }
    // Every row of a sheet is as wide as the sheet.
    qsizetype columnCount(qsizetype row) const { return m_rowWidth[size_t(row)]; }
    CellKind kind(qsizetype row, qsizetype column) const;
    QByteArrayView bytes(qsizetype row, qsizetype column) const; // as read, before any conversion
    QVariant cell(qsizetype row, qsizetype column) const;         // as FileRows holds it
    FileRow row(qsizetype row) const;
    // Every row made into values at once; large tables are turned on several
    // threads (0: chosen by size). FileRows(table) makes them one by one instead.
    FileRows toRows(int threads = 0) const;

    // Where a cell's bytes lie in the buffer.
    struct Span {
        quint32 offset;
        quint32 length;
    };

    // Made once, the texts that several cells show, shared by every row made
    // afterwards; FileRows(table) does this for its rows.
    void makeRepeatedTexts();

private:
    friend class FileTableBuilder;
    QVariant value(size_t index) const;
    const QString *repeatedText(Span span) const;

    QByteArray m_buffer;
    std::vector<Span> m_spans;
    std::vector<CellKind> m_kinds;
    std::vector<size_t> m_rowStart;   // first cell of each row, then the end
    std::vector<quint32> m_rowWidth;  // columns of each row, stored or not
    bool m_date1904 = false;
    std::vector<Span> m_repeated;     // texts more than one cell shows
    // Their QStrings once made, by offset: open addressing over a power of two.
    std::vector<Span> m_repeatedKeys; // length 0: a free slot
    std::vector<QString> m_repeatedTexts;
    unsigned m_repeatedShift = 0;
};

// Builds a table row after row, cell after cell, over a buffer it owns.
class FileTableBuilder {
public:
    using CellKind = FileTable::CellKind;
    using Span = FileTable::Span;

    // The buffer the spans point into; text appended later goes at its end.
    explicit FileTableBuilder(QByteArray buffer = {});

    QByteArray &buffer() { return m_table.m_buffer; }
    // Bytes at the end of the buffer, for cells to point at.
    Span append(QByteArrayView bytes)
    {
        const qsizetype n = bytes.size();
        if (n > m_room)
            makeRoom(n);
        std::memcpy(m_write, bytes.data(), size_t(n));
        const Span at = span(m_used, n);
        m_write += n;
        m_used += n;
        m_room -= n;
        return at;
    }
    static Span span(qsizetype offset, qsizetype length) { return {quint32(offset), quint32(length)}; }

    void startRow() { m_table.m_rowStart.push_back(m_table.m_spans.size()); m_table.m_rowWidth.push_back(0); }
    void addCell(CellKind kind, Span span)
    {
        m_table.m_kinds.push_back(kind);
        m_table.m_spans.push_back(span);
    }
    qsizetype rowCount() const { return qsizetype(m_table.m_rowWidth.size()); }
    qsizetype cellCount() const { return qsizetype(m_table.m_spans.size()); }
    // Cells stored in a row so far.
    qsizetype storedCells(qsizetype row) const
    {
        const auto &starts = m_table.m_rowStart;
        const size_t end = size_t(row) + 1 < starts.size() ? starts[size_t(row) + 1] : m_table.m_spans.size();
        return qsizetype(end - starts[size_t(row)]);
    }
    // Replaces a stored cell.
    void setCell(qsizetype row, qsizetype column, CellKind kind, Span span);
    CellKind kindAt(qsizetype row, qsizetype column) const;
    Span spanAt(qsizetype row, qsizetype column) const;
    // Drops rows from `row` on.
    void truncateRows(qsizetype row);
    void setWidth(qsizetype row, qsizetype width) { m_table.m_rowWidth[size_t(row)] = quint32(width); }
    void setDate1904(bool date1904) { m_table.m_date1904 = date1904; }
    // Text that more than one cell shows, worth making once when rows are made.
    void markRepeated(Span span) { m_table.m_repeated.push_back(span); }
    void reserve(qsizetype rows, qsizetype cells);
    // Room for text appended later, so the buffer is not copied as it grows.
    void reserveText(qsizetype bytes)
    {
        if (bytes > m_room)
            makeRoom(bytes);
    }

    FileTable finish();

private:
    void makeRoom(qsizetype bytes);

    FileTable m_table;
    // Appended text is written into room the buffer keeps past its used bytes.
    qsizetype m_used = 0;
    qsizetype m_room = 0;
    char *m_write = nullptr;
};
