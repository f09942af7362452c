#pragma once

#include "core/files/cell_values.h"
#include "core/files/file_rows.h"
#include "core/files/file_table.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <optional>

// Bounds that keep memory and time flat on hostile workbooks.
struct XlsxReadLimits {
    qint64 maxCells = 10'000'000;                  // rows × columns, all sheets together
    qint64 maxInflatedBytes = 512LL * 1024 * 1024; // XML read from the archive, all parts together
};

// Office Open XML workbooks (.xlsx), from the file's bytes: every row of every
// worksheet, sheet after sheet in the workbook's order. Row i of a sheet is its
// row i + 1 and cell j its column j, through the last row and column holding a
// value; every row of a sheet as wide as the sheet. Cells: shared and inline
// text, booleans, errors as their text, whole numbers as qint64, other numbers
// as double, date-formatted numbers as ISO text, formulas as their cached value.
class XlsxRowReader {
public:
    using Limits = XlsxReadLimits;

    // The rows as a table over one buffer: shared strings are held once, every
    // other value as the workbook writes it. Throws FileRowsError (BadWorkbook)
    // whose message names fileName.
    static FileTable readTable(QByteArray bytes, const QString &fileName, const ReadProgress &progress = {},
                               const Limits &limits = {});

    // readTable's rows as FileRows: with threads 0 each row is made into cells
    // when it is asked for, otherwise every row at once, by that many threads.
    static FileRows read(const QByteArray &bytes, const QString &fileName, const ReadProgress &progress = {},
                         const Limits &limits = {}, int threads = 0);

    using DateKind = CellValues::DateKind;
    // What a number format shows of a date serial: its first section, quoted text
    // and bracketed colours or locales left out.
    static DateKind dateKindOfFormat(QStringView formatCode);
    static DateKind dateKindOfBuiltInFormat(int numFmtId);
    static std::optional<QString> serialToIsoText(double serial, DateKind kind, bool date1904)
    {
        return CellValues::serialToIsoText(serial, kind, date1904);
    }
};
