#pragma once

#include "sku/models/sku.h"
#include "sku/models/sku_profile1.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QVariant>
#include <optional>

// The rows read from a spreadsheet, whole, or why none were.
struct SkuReadResult {
    QList<Sku> rows;
    std::optional<QString> error; // the message for the user

    bool ok() const { return !error.has_value(); }
};

// Reads an .xlsx file into upload rows by a column format.
class SkuUploadReader {
public:
    static const QString kUnreadableFile;   // "The file could not be read. Please check the file and its format."
    static const QString kNotXlsx;          // only .xlsx files are read
    static const QString kNoCurrentFormat;  // no format was picked or saved yet
    static const QString kFirstRowBelowOne; // the first data row is below 1
    static const QString kBadColumnLetters; // a column text that is not letters A to Z

    // The 0-based index of the first data row: the whole number less one; 2
    // (the third row) when the text is empty or not a whole number; nothing
    // for a number below 1.
    static std::optional<int> firstDataRow(const QString &rowStartIndex);
    // "null" is 5%, a bare rate gets its "%"; anything not a grid choice is empty.
    static QString normaliseGst(QString gst);
    // A trade status that is not a grid choice (exactly) is empty.
    static QString normaliseTradeStatus(QString tradeStatus);
    // A cell as the text the grid shows; numbers without a locale.
    static QString cellText(const QVariant &cell);

    // Reads every sheet of the file (the rows built off the UI thread), from
    // the format's first data row on. In migration mode the skip flag comes
    // from column M. Never half-read: all rows or an error.
    static QCoro::Task<SkuReadResult> extractData(QString file, SkuProfile1 format, bool isMigration);
};
