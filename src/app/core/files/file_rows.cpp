/*
 * Serves rows from one of two stores: a window of m_count rows from m_first over a shared table,
 * or a plain list. While m_table is set the list stays empty and reads add m_first to the index,
 * so a slice copies only the pointer and the window. Appending first turns the window into a list.
 */
#include "core/files/file_rows.h"

FileRow FileRows::at(qsizetype i) const
{
    Q_ASSERT(i >= 0 && i < size());
    return m_table ? m_table->row(m_first + i) : m_list.at(i);
}

qsizetype FileRows::columnCount(qsizetype i) const
{
    return m_table ? m_table->columnCount(m_first + i) : m_list.at(i).size();
}

// With 10 rows, mid(-2, 5) spends two of the five before row 0 and gives rows 0 to 2; mid(8, 5) is
// cut to rows 8 and 9.
FileRows FileRows::mid(qsizetype from, qsizetype length) const
{
    if (!m_table)
        return FileRows(m_list.mid(from, length));
    // The bounds as QList::mid takes them.
    const qsizetype total = size();
    if (from > total) {
        from = 0;
        length = 0;
    } else if (from < 0) {
        if (length < 0 || length + from >= total) {
            from = 0;
            length = total;
        } else if (length + from <= 0) {
            from = 0;
            length = 0;
        } else {
            length += from;
            from = 0;
        }
    } else if (length < 0 || length > total - from) {
        length = total - from;
    }
    FileRows out;
    out.m_table = m_table;
    out.m_first = m_first + from;
    out.m_count = length;
    return out;
}

void FileRows::makeList()
{
    if (!m_table)
        return;
    // Made before the reset, since toList() reads through m_table, m_first and m_count.
    QList<FileRow> list = toList();
    m_table.reset();
    m_first = 0;
    m_count = 0;
    m_list = std::move(list);
}

void FileRows::append(FileRow row)
{
    makeList();
    m_list.append(std::move(row));
}

void FileRows::reserve(qsizetype rows)
{
    if (!m_table)
        m_list.reserve(rows);
}

void FileRows::clear()
{
    m_table.reset();
    m_first = 0;
    m_count = 0;
    m_list.clear();
}

QList<FileRow> FileRows::toList() const
{
    if (!m_table)
        return m_list;
    QList<FileRow> out;
    out.reserve(m_count);
    for (qsizetype i = 0; i < m_count; ++i)
        out.append(m_table->row(m_first + i));
    return out;
}

bool operator==(const FileRows &a, const FileRows &b)
{
    if (a.size() != b.size())
        return false;
    // Equal table, start and size mean the same rows, so none needs making.
    if (a.m_table && a.m_table == b.m_table && a.m_first == b.m_first)
        return true;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a.at(i) != b.at(i))
            return false;
    return true;
}
