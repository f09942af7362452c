#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <stdexcept>

// Rows read from a tabular file: each cell a QString, qint64, double or bool;
// an empty cell is the empty text, never an invalid QVariant.
using FileRow = QVariantList;
using FileRows = QList<FileRow>;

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
