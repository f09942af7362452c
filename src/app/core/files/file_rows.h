#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <stdexcept>

class FileTable;


// A row read from a tabular file: each cell a QString, qint64, double or bool;
// an empty cell is the empty text, never an invalid QVariant.
using FileRow = QVariantList;

// What rows read from a file are made from when asked for: the reader's
// table, which includes this header and gives FileRows its rows this way.
class FileRowSource {
public:
    virtual ~FileRowSource() = default;
    virtual qsizetype rowCount() const = 0;
    virtual qsizetype columnCount(qsizetype row) const = 0;
    virtual FileRow row(qsizetype row) const = 0;
};

// The rows of a file. Rows read by the readers stay spans over the file's
// table and each is made into its cells when it is asked for, so a large file
// is never held as Qt values all at once; rows built by hand are kept as they
// are given. A row is handed out by value either way, made anew on each call:
// take it once, then read its cells.
class FileRows {
public:
    using value_type = FileRow;
    using size_type = qsizetype;

    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = FileRow;
        using difference_type = qsizetype;
        using pointer = void;
        using reference = FileRow;

        const_iterator() = default;
        const_iterator(const FileRows *rows, qsizetype at) : m_rows(rows), m_at(at) {}
        FileRow operator*() const { return m_rows->at(m_at); }
        FileRow operator[](qsizetype n) const { return m_rows->at(m_at + n); }
        const_iterator &operator++() { ++m_at; return *this; }
        const_iterator operator++(int) { const_iterator was = *this; ++m_at; return was; }
        const_iterator &operator--() { --m_at; return *this; }
        const_iterator operator--(int) { const_iterator was = *this; --m_at; return was; }
        const_iterator &operator+=(qsizetype n) { m_at += n; return *this; }
        const_iterator &operator-=(qsizetype n) { m_at -= n; return *this; }
        friend const_iterator operator+(const_iterator it, qsizetype n) { return it += n; }
        friend const_iterator operator+(qsizetype n, const_iterator it) { return it += n; }
        friend const_iterator operator-(const_iterator it, qsizetype n) { return it -= n; }
        friend qsizetype operator-(const const_iterator &a, const const_iterator &b) { return a.m_at - b.m_at; }
        friend bool operator==(const const_iterator &a, const const_iterator &b) { return a.m_at == b.m_at; }
        friend auto operator<=>(const const_iterator &a, const const_iterator &b) { return a.m_at <=> b.m_at; }

    private:
        const FileRows *m_rows = nullptr;
        qsizetype m_at = 0;
    };
    using iterator = const_iterator;

    FileRows() = default;
    FileRows(QList<FileRow> rows) : m_list(std::move(rows)) {}
    FileRows(std::initializer_list<FileRow> rows) : m_list(rows) {}
    // Every row of the table, made when asked for.
    explicit FileRows(FileTable table);

    qsizetype size() const { return m_table ? m_count : m_list.size(); }
    qsizetype count() const { return size(); }
    bool isEmpty() const { return size() == 0; }
    bool empty() const { return isEmpty(); }

    // Row i's cells; i must lie in 0 .. size() - 1.
    FileRow at(qsizetype i) const;
    FileRow operator[](qsizetype i) const { return at(i); }
    FileRow first() const { return at(0); }
    FileRow last() const { return at(size() - 1); }
    // Row i, or no cells past the end.
    FileRow value(qsizetype i) const { return i >= 0 && i < size() ? at(i) : FileRow(); }
    // Cells in row i, without making them.
    qsizetype columnCount(qsizetype i) const;
    // `length` rows from `from` (all to the end when negative), over the same table.
    FileRows mid(qsizetype from, qsizetype length = -1) const;

    // Rows read from a file are made into values first, all of them.
    void append(FileRow row);
    void reserve(qsizetype rows);
    void clear();
    // Every row as values at once.
    QList<FileRow> toList() const;

    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, size()); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

    friend bool operator==(const FileRows &a, const FileRows &b);

private:
    void makeList();

    std::shared_ptr<const FileRowSource> m_table; // rows still as spans, when set
    qsizetype m_first = 0;
    qsizetype m_count = 0;
    QList<FileRow> m_list;
};

// Work done so far out of the whole; called from the reading thread.
using ReadProgress = std::function<void(qint64 done, qint64 total)>;

// A file that could not be turned into rows, with a message fit for the log
// and the user.
class FileRowsError : public std::runtime_error {
public:
    enum class Kind {
        Unreadable,           // missing, locked, too large
        BadWorkbook,          // not a valid .xlsx, or one without sheets
        UnsupportedExtension, // neither .csv, .xlsx nor .xls
        HttpStatus,           // the .xls parser answered other than 200
        UnexpectedFormat,     // the .xls parser's reply has no "rows" list
    };
    FileRowsError(Kind kind, const QString &message)
        : std::runtime_error(message.toStdString()), m_kind(kind), m_message(message)
    {
    }
    Kind kind() const { return m_kind; }
    QString message() const { return m_message; }

private:
    Kind m_kind;
    QString m_message;
};
