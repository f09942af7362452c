// One fuzz entry point over both byte cores of the row readers. The first byte
// picks what the rest is: CSV bytes, a whole .xlsx archive, or one XML part
// (sheet, shared strings, styles) placed in an otherwise sound workbook, so
// mutations reach the XML readers instead of dying at the archive's checks.
#include "core/files/csv_row_reader.h"
#include "core/files/xlsx_row_reader.h"
#include "test_rows_zip.h"

#include <QTextCodec>
#include <cstdint>
#include <cstdlib>

namespace {

// Small enough that a hostile input cannot exhaust the fuzzer's memory.
const XlsxReadLimits kLimits{1'000'000, 64LL * 1024 * 1024};

void require(bool condition)
{
    if (!condition)
        std::abort();
}

// Every cell is one of the four kinds; none is absent.
void checkCells(const FileRows &rows)
{
    for (const FileRow &row : rows)
        for (const QVariant &cell : row) {
            const int type = cell.typeId();
            require(type == QMetaType::QString || type == QMetaType::LongLong || type == QMetaType::Double
                    || type == QMetaType::Bool);
        }
}

bool sameRows(const FileRows &a, const FileRows &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype r = 0; r < a.size(); ++r) {
        if (a[r].size() != b[r].size())
            return false;
        for (qsizetype c = 0; c < a[r].size(); ++c)
            if (a[r][c].typeId() != b[r][c].typeId() || a[r][c] != b[r][c])
                return false;
    }
    return true;
}

void readCsv(const QByteArray &bytes)
{
    const CsvRowReader::Decoded decoded = CsvRowReader::decode(bytes);
    require(!decoded.logLines.isEmpty());
    // Each decoding gives back exactly the bytes it read (the byte-order mark aside).
    const QByteArray body = bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
    switch (decoded.decoding) {
    case CsvRowReader::Decoding::Utf8:
        require(decoded.text.toUtf8() == body);
        break;
    case CsvRowReader::Decoding::Windows1252:
        require(QTextCodec::codecForName("windows-1252")->fromUnicode(decoded.text) == body);
        break;
    case CsvRowReader::Decoding::Latin1:
        require(decoded.text.toLatin1() == body);
        break;
    }
    const FileRows rows = CsvRowReader::parse(decoded.text, {}, 1);
    checkCells(rows);
    // Split between threads, the text gives the very same rows.
    for (int threads : {2, 3, 7})
        require(sameRows(CsvRowReader::parse(decoded.text, {}, threads), rows));
    // A whole number keeps its digits: they stand in the text as written.
    for (const FileRow &row : rows)
        for (const QVariant &cell : row)
            if (cell.typeId() == QMetaType::LongLong)
                require(decoded.text.contains(QString::number(cell.toLongLong())));
}

// The rows, or the failure's message.
struct XlsxOutcome {
    FileRows rows;
    QString error;
};

XlsxOutcome xlsxOutcome(const QByteArray &bytes, int threads)
{
    XlsxOutcome out;
    try {
        out.rows = XlsxRowReader::read(bytes, QStringLiteral("fuzz.xlsx"), {}, kLimits, threads);
    } catch (const FileRowsError &e) {
        require(e.kind() == FileRowsError::Kind::BadWorkbook);
        require(e.message().startsWith(QStringLiteral("fuzz.xlsx is not a valid workbook: ")));
        out.error = e.message();
    }
    return out;
}

void readXlsx(const QByteArray &bytes)
{
    const XlsxOutcome alone = xlsxOutcome(bytes, 1);
    if (alone.error.isEmpty()) {
        checkCells(alone.rows);
        qint64 cells = 0;
        for (const FileRow &row : alone.rows)
            cells += row.size();
        require(cells <= kLimits.maxCells);
    }
    // Split between threads, a sheet gives the very same rows, or fails the same way.
    for (int threads : {2, 5}) {
        const XlsxOutcome split = xlsxOutcome(bytes, threads);
        require(split.error == alone.error);
        require(sameRows(split.rows, alone.rows));
    }
}

QByteArray workbookWith(const QString &part, const QByteArray &xml)
{
    WorkbookFixture wb;
    wb.sheets = {{QStringLiteral("S"),
                  "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" s=\"1\"><v>45000.25</v></c>"
                  "<c r=\"C1\" s=\"2\"><v>0.5</v></c><c r=\"D1\" t=\"s\"><v>1</v></c></row>"}};
    wb.sharedStrings = "<si><t>a</t></si><si><r><t>b</t></r><rPh><t>c</t></rPh></si>";
    wb.styles = "<styleSheet xmlns=\"" + WorkbookFixture::mainNs()
        + "\"><numFmts><numFmt numFmtId=\"164\" formatCode=\"dd/mm/yyyy\"/></numFmts>"
          "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"164\"/><xf numFmtId=\"21\"/></cellXfs></styleSheet>";
    wb.extra = {{part, xml}};
    return wb.bytes();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray payload(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    switch (data[0] % 5) {
    case 0:
        readCsv(payload);
        break;
    case 1:
        readXlsx(payload);
        break;
    case 2:
        readXlsx(workbookWith(QStringLiteral("xl/worksheets/sheet1.xml"), payload));
        break;
    case 3:
        readXlsx(workbookWith(QStringLiteral("xl/sharedStrings.xml"), payload));
        break;
    default:
        readXlsx(workbookWith(QStringLiteral("xl/styles.xml"), payload));
        break;
    }
    return 0;
}
