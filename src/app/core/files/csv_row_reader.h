#pragma once

#include "core/files/cell_values.h"
#include "core/files/file_rows.h"
#include "core/files/file_table.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

// Comma-separated values with double quotes, from the file's bytes.
class CsvRowReader {
public:
    enum class Decoding { Utf8, Windows1252, Latin1 };

    struct Decoded {
        QString text;
        Decoding decoding = Decoding::Utf8;
        QStringList logLines; // what the decoding tried, in order, for the caller to log
    };

    // UTF-8, else Windows-1252 (failing on the bytes it leaves undefined), else
    // Latin-1. A leading UTF-8 byte-order mark is dropped.
    static Decoded decode(const QByteArray &bytes);

    // Fields split by commas, rows by line feeds (a carriage return before the
    // line feed goes with it); quoted fields keep commas, line breaks and doubled
    // quotes; a line feed at the very end adds no row. Malformed quoting is
    // taken as it comes. With threads 0 each row is made into cells when it is
    // asked for; otherwise every row at once, by that many threads.
    static FileRows parse(QStringView text, const ReadProgress &progress = {}, int threads = 0);

    // The file's rows as a table over its own bytes: UTF-8 is split where it
    // lies (pass the bytes by move and they are not copied), anything else is
    // decoded as decode() does, once. logLines receives the decoding's lines.
    static FileTable readTable(QByteArray bytes, QStringList *logLines = nullptr, const ReadProgress &progress = {});

    // readTable's rows as FileRows, each made into cells when it is asked for.
    static FileRows read(QByteArray bytes, QStringList *logLines = nullptr, const ReadProgress &progress = {});

    // An unquoted field as a cell (CellValues::unquotedCsvField).
    static QVariant unquotedValue(QStringView field) { return CellValues::unquotedCsvField(field); }

    // Offset of the first byte that is not well-formed UTF-8, or -1.
    static qsizetype invalidUtf8Offset(const QByteArray &bytes);
};
