// Workbook rows from small archives written entry by entry: sheet order, cell
// kinds, dates, formulas, gaps, and files built to hurt.
#include "core/files/xlsx_row_reader.h"
#include "test_rows_text.h"
#include "test_rows_zip.h"

#include <QDate>
#include <QRandomGenerator>
#include <QtTest>
#include <charconv>
#include <cmath>
#include <string>

namespace {

// The name handed to every read here. The reader puts it at the front of its messages, and
// hostileFiles checks for exactly that start.
const QString kFile = QStringLiteral("invoice.xlsx");

// Builds a styles part whose cellXfs follow cellFormatIds in order. A cell's s attribute is a
// position in that list, not a format id: with {0, 14}, s="1" means format 14. numFmts goes in as
// it stands, so quotes inside a format code must already be written as &quot;.
QByteArray stylesWith(const QByteArray &numFmts, const QList<int> &cellFormatIds)
{
    QByteArray xfs;
    for (int id : cellFormatIds)
        xfs += "<xf numFmtId=\"" + QByteArray::number(id) + "\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>";
    // The cell style formats come first and must not be taken for cell formats.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><styleSheet xmlns=\"" + WorkbookFixture::mainNs() + "\">"
        + (numFmts.isEmpty() ? QByteArray() : "<numFmts>" + numFmts + "</numFmts>")
        + "<cellStyleXfs count=\"1\"><xf numFmtId=\"14\"/></cellStyleXfs><cellXfs>" + xfs + "</cellXfs></styleSheet>";
}

// Turns a read that should fail into text. The two marker results, "wrong kind: " and "<no
// error>", show in the test's output what happened instead of the failure that was looked for.
QString readError(const QByteArray &bytes, const XlsxReadLimits &limits = {})
{
    try {
        XlsxRowReader::read(bytes, kFile, {}, limits);
    } catch (const FileRowsError &e) {
        // Another kind of FileRowsError gets a prefix, so a check on how the message starts fails
        // even when the wording after it would match.
        if (e.kind() != FileRowsError::Kind::BadWorkbook)
            return QStringLiteral("wrong kind: ") + e.message();
        return e.message();
    }
    return QStringLiteral("<no error>");
}


// A sheet of `rows` varied rows after row `after`: shared, inline, boolean, number,
// date and empty cells, references given and left out, a gap now and then.
QByteArray variedRows(int rows, int after = 0)
{
    QByteArray out;
    // r is the number of the last row written, so the first row is after + 1 and a second call can
    // carry on where another block of rows ended.
    int r = after;
    for (int i = 0; i < rows; ++i) {
        // When i % 17 is 5 the number jumps by three, leaving two rows out. From after = 0, i = 4
        // writes row 5 and i = 5 writes row 8, so rows 6 and 7 have to come back empty.
        r += i % 17 == 5 ? 3 : 1;
        const QByteArray n = QByteArray::number(r);
        // Column A points at shared strings 0 to 2, so a workbook using these rows needs three of
        // them. The next two cells carry no reference and fall into B and C; E is named outright,
        // which leaves D as a gap. Style 1 makes E a date only where the styles say so, and F
        // appears in every ninth row.
        out += "<row r=\"" + n + "\" spans=\"1:6\"><c r=\"A" + n + "\" t=\"s\"><v>" + QByteArray::number(i % 3)
            + "</v></c><c t=\"inlineStr\"><is><t>x&amp;" + QByteArray::number(i) + "</t></is></c>"
            + (i % 4 ? "<c><v>" + QByteArray::number(i * 7) + "</v></c>" : "<c s=\"1\"/>")
            + "<c r=\"E" + n + "\" s=\"1\"><v>" + QByteArray::number(45000 + i) + "</v></c>"
            + (i % 9 == 0 ? "<c r=\"F" + n + "\" t=\"b\"><v>1</v></c>" : QByteArray()) + "</row>\n";
    }
    return out;
}

// Rows or the failure's message, whichever reading gives.
QString outcome(const QByteArray &bytes, int threads, const XlsxReadLimits &limits = {})
{
    try {
        return rowsText(XlsxRowReader::read(bytes, kFile, {}, limits, threads));
    } catch (const FileRowsError &e) {
        // A failure is turned into text like the rows are, so a reading with several threads can
        // be compared with a reading on one thread even when both must fail, and must fail with
        // the same words.
        return QStringLiteral("error: ") + e.message();
    }
}

} // namespace

// Tests of the workbook reader on archives built in memory by WorkbookFixture. QtTest runs a slot
// ending in _data first and then the slot of the same name once for each row it added. Results are
// mostly compared as the text rowsText gives: i for a whole number, d for a double, b for a
// boolean and s for a string, with " | " between cells, a line break between rows, and s"" for an
// empty cell.
class TestXlsxRows : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sheetsFollowTheWorkbookOrder()
    {
        WorkbookFixture wb;
        wb.sheets = {{QStringLiteral("Invoice"), "<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><v>2</v></c></row>"
                                                 "<row r=\"2\"><c r=\"A2\"><v>3</v></c></row>"},
                     {QStringLiteral("Notes"), "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>second</t></is></c></row>"}};
        // The first sheet is stored as sheet2.xml, the second as sheet1.xml.
        const FileRows rows = XlsxRowReader::read(wb.bytes(), kFile);
        // The rows of both sheets come as one run, in the order of the workbook's sheet list. Each
        // sheet is padded to its own width: A2 stands alone and gains an empty second cell, while
        // the one-column sheet after it gains none.
        QCOMPARE(rowsText(rows), QStringLiteral("i1 | i2\ni3 | s\"\"\ns\"second\""));
    }

    void cellKinds_data()
    {
        QTest::addColumn<QByteArray>("cells");
        QTest::addColumn<QString>("expected");
        // The three indexes point at the shared strings set in cellKinds(). The second joins the
        // runs "Dolo " and "650 mg" and drops the text inside rPh; the third keeps the spaces at
        // both ends.
        QTest::newRow("shared strings, rich runs joined, phonetic hints left out")
            << QByteArray("<c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c><c r=\"C1\" t=\"s\"><v>2</v></c>")
            << QStringLiteral("s\"Crocin 500\" | s\"Dolo 650 mg\" | s\"  spaced  \"");
        QTest::newRow("inline strings") << QByteArray(
            "<c r=\"A1\" t=\"inlineStr\"><is><t>plain &amp; simple</t></is></c>"
            "<c r=\"B1\" t=\"inlineStr\"><is><r><t>ri</t></r><r><rPr><b/></rPr><t>ch</t></r></is></c>")
                                        << QStringLiteral("s\"plain & simple\" | s\"rich\"");
        // Booleans stay booleans rather than becoming 1 and 0, and an error cell gives its code as
        // plain text.
        QTest::newRow("booleans and errors")
            << QByteArray("<c r=\"A1\" t=\"b\"><v>1</v></c><c r=\"B1\" t=\"b\"><v>0</v></c><c r=\"C1\" t=\"e\"><v>#DIV/0!</v></c>")
            << QStringLiteral("b1 | b0 | s\"#DIV/0!\"");
        // What decides between whole and double is the value, not the writing: 1.0E3 comes out as
        // i1000. The last number lies above 2^53 and is no exact double, so it survives only if
        // its digits are read as a 64-bit integer.
        QTest::newRow("numbers") << QByteArray("<c r=\"A1\"><v>42</v></c><c r=\"B1\" t=\"n\"><v>7.5</v></c>"
                                               "<c r=\"C1\"><v>-3</v></c><c r=\"D1\"><v>1.0E3</v></c><c r=\"E1\"><v>0.1</v></c>"
                                               "<c r=\"F1\"><v>123456789012345678</v></c>")
                                 << QStringLiteral("i42 | d7.5 | i-3 | i1000 | d0.1 | i123456789012345678");
        // The formula text itself must not leak into a value. F1 has a formula but no cached
        // value, so it counts as no cell at all: the row ends at E with five cells, not six.
        QTest::newRow("formulas give their cached values")
            << QByteArray("<c r=\"A1\"><f>B1*2</f><v>84</v></c><c r=\"B1\" t=\"str\"><f>\"Rx\"&amp;C1</f><v>Rx12</v></c>"
                          "<c r=\"C1\" t=\"b\"><f>TRUE()</f><v>1</v></c><c r=\"D1\" t=\"e\"><f>1/0</f><v>#DIV/0!</v></c>"
                          "<c r=\"E1\" t=\"s\"><f>X</f><v>0</v></c><c r=\"F1\"><f>NOW()</f></c>")
            << QStringLiteral("i84 | s\"Rx12\" | b1 | s\"#DIV/0!\" | s\"Crocin 500\"");
        QTest::newRow("ISO dates kept as text") << QByteArray("<c r=\"A1\" t=\"d\"><v>2024-02-29T10:30:00</v></c>")
                                                << QStringLiteral("s\"2024-02-29T10:30:00\"");
        // A cell without a type is taken as a number, but when its content does not parse the text
        // is handed on instead of being dropped or failing the read.
        QTest::newRow("text in a number cell stays text") << QByteArray("<c r=\"A1\"><v>N/A</v></c>")
                                                          << QStringLiteral("s\"N/A\"");
    }

    void cellKinds()
    {
        QFETCH(QByteArray, cells);
        QFETCH(QString, expected);
        WorkbookFixture wb;
        wb.sheets = {{QStringLiteral("S"), "<row r=\"1\">" + cells + "</row>"}};
        // Addressed by position, 0 to 2, from the shared cells in cellKinds_data(). The second
        // entry mixes runs, run formatting and a phonetic hint, and the third has spaces that must
        // outlive the XML parsing.
        wb.sharedStrings = "<si><t>Crocin 500</t></si>"
                           "<si><r><t>Dolo </t></r><r><rPr><i/></rPr><t>650 mg</t></r><rPh sb=\"0\" eb=\"1\"><t>ドロ</t></rPh></si>"
                           "<si><t xml:space=\"preserve\">  spaced  </t></si>";
        QCOMPARE(rowsText(XlsxRowReader::read(wb.bytes(), kFile)), expected);
    }

    void gapsAndWidths()
    {
        WorkbookFixture wb;
        // F1 and A9 have a style but no value, so they widen nothing and add no rows: the sheet is
        // three columns wide because of C1 and ends at row 4. Row 2 is never written and is filled
        // in. The row without a number follows row 3 and becomes row 4.
        wb.sheets = {{QStringLiteral("S"),
                      "<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"C1\"><v>3</v></c><c r=\"F1\" s=\"0\"/></row>"
                      "<row r=\"3\"><c r=\"B3\"><v>5</v></c></row>"
                      // Rows and cells without references follow the previous ones.
                      "<row><c><v>6</v></c><c><v>7</v></c></row>"
                      "<row r=\"9\" spans=\"1:3\"><c r=\"A9\" s=\"0\"/></row>"},
                     {QStringLiteral("Empty"), ""}};
        // Four rows in all. Row 9 is not there because its only cell is empty, and the second
        // sheet, which has no cells, adds nothing.
        QCOMPARE(rowsText(XlsxRowReader::read(wb.bytes(), kFile)),
                 QStringLiteral("i1 | s\"\" | i3\n"
                                "s\"\" | s\"\" | s\"\"\n"
                                "s\"\" | i5 | s\"\"\n"
                                "i6 | i7 | s\"\""));
    }

    void cellsOutOfOrder_data()
    {
        QTest::addColumn<QByteArray>("sheetData");
        QTest::addColumn<QString>("expected");
        // A1 is written as 1 and later as 3; the last one written stays, and B1 between them is
        // not disturbed.
        QTest::newRow("a later value replaces an earlier one")
            << QByteArray("<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><v>2</v></c><c r=\"A1\"><v>3</v></c></row>")
            << QStringLiteral("i3 | i2");
        // Row 1 comes again after row 3. Its C1 widens the whole sheet to three columns after
        // narrower rows were already read, and its A1 replaces the 1 with 8. Row 2 then fills the
        // gap left before row 3, and row 4 goes on as usual.
        QTest::newRow("a row that goes back fills an earlier row")
            << QByteArray("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row><row r=\"3\"><c r=\"B3\"><v>5</v></c></row>"
                          "<row r=\"1\"><c r=\"C1\"><v>9</v></c><c r=\"A1\"><v>8</v></c></row>"
                          "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>two</t></is></c></row>"
                          "<row r=\"4\"><c r=\"B4\" t=\"b\"><v>1</v></c></row>")
            << QStringLiteral("i8 | s\"\" | i9\ns\"two\" | s\"\" | s\"\"\ns\"\" | i5 | s\"\"\ns\"\" | b1 | s\"\"");
        // Both the cells within a row and the rows themselves run backwards; the result is still
        // in sheet order, row 1 before row 2 and A before C.
        QTest::newRow("cells of a row backwards")
            << QByteArray("<row r=\"2\"><c r=\"C2\"><v>3</v></c><c r=\"A2\"><v>1</v></c></row>"
                          "<row r=\"1\"><c r=\"B1\"><v>7</v></c></row>")
            << QStringLiteral("s\"\" | i7 | s\"\"\ni1 | s\"\" | i3");
    }

    void cellsOutOfOrder()
    {
        QFETCH(QByteArray, sheetData);
        QFETCH(QString, expected);
        WorkbookFixture wb;
        // Sheet T starts at row 2, so it adds one empty row and then its value, both two cells
        // wide. Its rows would show it if places or widths from the out-of-order first sheet were
        // carried over.
        wb.sheets = {{QStringLiteral("S"), sheetData}, {QStringLiteral("T"), "<row r=\"2\"><c r=\"B2\"><v>4</v></c></row>"}};
        // The second sheet keeps its own width after the first one's.
        QCOMPARE(rowsText(XlsxRowReader::read(wb.bytes(), kFile)), expected + QStringLiteral("\ns\"\" | s\"\"\ns\"\" | i4"));
    }

    void tableHoldsSharedStringsOnce()
    {
        WorkbookFixture wb;
        wb.sheets = {{QStringLiteral("S"), "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" s=\"1\"><v>45000</v></c>"
                                           "<c r=\"C1\"><v>7.50</v></c></row>"
                                           "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>0</v></c></row>"}};
        wb.sharedStrings = "<si><t>Crocin 500</t></si>";
        // Position 1 is format 14, a date, which is what makes B1 with s="1" a date below.
        wb.styles = stylesWith({}, {0, 14});
        const FileTable table = XlsxRowReader::readTable(wb.bytes(), kFile);
        QCOMPARE(table.rowCount(), 2);
        QCOMPARE(table.columnCount(1), 3);
        // Both cells point at the one text; numbers stay as written until asked for.
        QCOMPARE(table.bytes(0, 0).data(), table.bytes(1, 0).data());
        QCOMPARE(table.bytes(0, 2), QByteArrayView("7.50"));
        // The kind says date while the cell's bytes remain a plain serial; cell() then turns 45000
        // into the ISO text.
        QCOMPARE(int(table.kind(0, 1)), int(FileTable::CellKind::NumberDate));
        QCOMPARE(table.cell(0, 1), QVariant(QStringLiteral("2023-03-15")));
        // The second row holds only A2. The columns after it, up to the sheet's width of three,
        // read as Empty here and as empty strings from toRows().
        QCOMPARE(int(table.kind(1, 2)), int(FileTable::CellKind::Empty));
        QCOMPARE(rowsText(table.toRows(1)), QStringLiteral("s\"Crocin 500\" | s\"2023-03-15\" | d7.5\ns\"Crocin 500\" | s\"\" | s\"\""));
    }

    void datesFromStyles_data()
    {
        QTest::addColumn<bool>("date1904");
        QTest::addColumn<QString>("expected");
        // The nine expected values stand in the order of cells A1 to I1 in datesFromStyles(). The
        // two times and the two plain numbers are the same in both systems, since no day count
        // goes into them.
        QTest::newRow("1900 system") << false
                                     << QStringLiteral("s\"2023-03-15\" | s\"2023-03-15\" | s\"18:00:00\" | "
                                                       "s\"2023-03-15T12:00:00\" | s\"2023-03-15T12:00:00\" | "
                                                       "s\"2023-03-15\" | d45000.5 | i45000 | s\"06:30:00\"");
        // The 1904 system counts from 1 January 1904: the same serial is 1,462 days later.
        QTest::newRow("1904 system") << true
                                     << QStringLiteral("s\"2027-03-16\" | s\"2027-03-16\" | s\"18:00:00\" | "
                                                       "s\"2027-03-16T12:00:00\" | s\"2027-03-16T12:00:00\" | "
                                                       "s\"2027-03-16\" | d45000.5 | i45000 | s\"06:30:00\"");
    }

    void datesFromStyles()
    {
        QFETCH(bool, date1904);
        QFETCH(QString, expected);
        WorkbookFixture wb;
        wb.date1904 = date1904;
        // The list at the end gives the meaning of s in the cells: 1 is format 164, 2 is 14, 3 is
        // 165, 4 is 166, 5 is 22, 6 is 167, 7 is 168, 8 is 2 and 9 is 21. Changing its order
        // changes every expected value. Format 168 has "dd" in quotes and a colour in brackets,
        // and must still count as a number format.
        wb.styles = stylesWith("<numFmt numFmtId=\"164\" formatCode=\"dd/mm/yyyy\"/>"
                               "<numFmt numFmtId=\"165\" formatCode=\"[$-409]h:mm AM/PM;@\"/>"
                               "<numFmt numFmtId=\"166\" formatCode=\"yyyy\\-mm\\-dd hh:mm:ss\"/>"
                               "<numFmt numFmtId=\"167\" formatCode=\"mmm\\-yy\"/>"
                               "<numFmt numFmtId=\"168\" formatCode=\"[Red]0.00;&quot;dd&quot;0\"/>",
                               {0, 164, 14, 165, 166, 22, 167, 168, 2, 21});
        // Values with their cell format index; the last is a time-only builtin.
        wb.sheets = {{QStringLiteral("S"), "<row r=\"1\"><c r=\"A1\" s=\"1\"><v>45000</v></c><c r=\"B1\" s=\"2\"><v>45000</v></c>"
                                           "<c r=\"C1\" s=\"3\"><v>0.75</v></c><c r=\"D1\" s=\"4\"><v>45000.5</v></c>"
                                           "<c r=\"E1\" s=\"5\"><v>45000.5</v></c><c r=\"F1\" s=\"6\"><v>45000</v></c>"
                                           "<c r=\"G1\" s=\"7\"><v>45000.5</v></c><c r=\"H1\" s=\"8\"><v>45000</v></c>"
                                           "<c r=\"I1\" s=\"9\"><v>0.2708333333333333</v></c></row>"}};
        // In the 1900 system serial 45000 is 15 March 2023.
        QCOMPARE(rowsText(XlsxRowReader::read(wb.bytes(), kFile)), expected);
    }

    void formatKinds_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("kind");
        // The enum goes through the data table as int, so it needs no registration with Qt's
        // meta-type system; formatKinds() casts the result the same way before comparing.
        const int none = int(XlsxRowReader::DateKind::None), date = int(XlsxRowReader::DateKind::Date),
                  time = int(XlsxRowReader::DateKind::Time), both = int(XlsxRowReader::DateKind::DateTime);
        QTest::newRow("General") << QStringLiteral("General") << none;
        QTest::newRow("two decimals") << QStringLiteral("#,##0.00") << none;
        // The bracket holds a currency sign and a locale, nothing that counts as a date or time.
        QTest::newRow("rupees") << QStringLiteral("[$\u20B9-4009] #,##0.00") << none;
        // Only letters outside quotes count, so the d, a, y and s of " days" do not make this a
        // date.
        QTest::newRow("quoted day text") << QStringLiteral("0\" days\"") << none;
        // A backslash makes the next character literal; without that rule the d and y here would
        // read as day and year.
        QTest::newRow("escaped letters") << QStringLiteral("0\\d\\y") << none;
        QTest::newRow("scientific") << QStringLiteral("0.00E+00") << none;
        QTest::newRow("text") << QStringLiteral("@") << none;
        QTest::newRow("day month year") << QStringLiteral("dd/mm/yyyy") << date;
        // The letter m means month or minutes depending on what stands near it. Alone it is a
        // month; in the next case, beside ss, it is minutes.
        QTest::newRow("month name") << QStringLiteral("mmmm") << date;
        QTest::newRow("minutes seconds") << QStringLiteral("mm:ss") << time;
        // Brackets cannot simply be skipped: [h] is a count of hours and makes this a time, while
        // [Blue] and [Red] below are colours and say nothing about the kind.
        QTest::newRow("elapsed hours") << QStringLiteral("[h]:mm") << time;
        QTest::newRow("am pm") << QStringLiteral("h AM/PM") << time;
        QTest::newRow("date and time") << QStringLiteral("d-mmm-yy h:mm") << both;
        // Only the first section, up to the semicolon, decides. Here it is a date, although the
        // second section is a plain number; the next case has them the other way round.
        QTest::newRow("coloured date") << QStringLiteral("[Blue]yyyy-mm-dd;[Red]0") << date;
        QTest::newRow("second section ignored") << QStringLiteral("0.00;dd/mm/yyyy") << none;
    }

    void formatKinds()
    {
        QFETCH(QString, code);
        QFETCH(int, kind);
        QCOMPARE(int(XlsxRowReader::dateKindOfFormat(code)), kind);
    }

    void serials_data()
    {
        QTest::addColumn<double>("serial");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("date1904");
        QTest::addColumn<QString>("expected"); // empty: no date
        const int date = int(XlsxRowReader::DateKind::Date), both = int(XlsxRowReader::DateKind::DateTime);
        // Serials 1 to 59 count from 31 December 1899: 59 is 28 February 1900. From 61 on the
        // count is one day off that, as the next cases show.
        QTest::newRow("first day") << 1.0 << date << false << QStringLiteral("1900-01-01");
        QTest::newRow("before the day that never was") << 59.0 << date << false << QStringLiteral("1900-02-28");
        // Serial 60 stands for 29 February 1900, which the 1900 system counts although that year
        // had no such day. No real date matches, so the answer is no value rather than a
        // neighbouring day.
        QTest::newRow("the day that never was") << 60.0 << date << false << QString();
        QTest::newRow("after it") << 61.0 << date << false << QStringLiteral("1900-03-01");
        QTest::newRow("1904 day zero") << 0.0 << date << true << QStringLiteral("1904-01-01");
        // The fraction is less than a hundredth of a second short of midnight. Rounding to whole
        // seconds has to carry into the day: 16 March at 00:00:00, not 15 March at 24:00:00.
        QTest::newRow("rounds to the next midnight") << 45000.9999999 << both << false
                                                     << QStringLiteral("2023-03-16T00:00:00");
        const int time = int(XlsxRowReader::DateKind::Time);
        // For a time the whole days are dropped and only .75 of a day counts.
        QTest::newRow("time of day") << 45000.75 << time << false << QStringLiteral("18:00:00");
        QTest::newRow("time with seconds") << (3600.0 * 9 + 60 * 5 + 7) / 86400 << time << false << QStringLiteral("09:05:07");
        // Rounds up to a full 24 hours, which has to wrap to 00:00:00, as a time has no day to
        // carry into.
        QTest::newRow("time rounding to midnight") << 0.999999999 << time << false << QStringLiteral("00:00:00");
        QTest::newRow("date and time in 1904") << 1.5 << both << true << QStringLiteral("1904-01-02T12:00:00");
        // The highest serial with a date in the 1900 system; one more would need a five-digit
        // year.
        QTest::newRow("last day") << 2958465.0 << date << false << QStringLiteral("9999-12-31");
        QTest::newRow("negative") << -1.0 << date << false << QString();
        QTest::newRow("past 9999") << 3e6 << date << false << QString();
        // NaN compares false with every number, so a check that only asks whether a serial is too
        // small or too large would let it through.
        QTest::newRow("not a number") << std::nan("") << date << false << QString();
    }

    void serials()
    {
        QFETCH(double, serial);
        QFETCH(int, kind);
        QFETCH(bool, date1904);
        QFETCH(QString, expected);
        // A serial without a date gives an empty optional, turned here into an empty string to
        // match the empty expected values.
        QCOMPARE(XlsxRowReader::serialToIsoText(serial, XlsxRowReader::DateKind(kind), date1904).value_or(QString()),
                 expected);
    }

    // A cell's reference, style and type are read as they are scanned when
    // written plainly; the same cell written otherwise (a line break before
    // '>' sends it through the tokens) must read alike, failures included.
    void plainAttributesReadAsTokens_data()
    {
        QTest::addColumn<QByteArray>("attributes");
        QTest::newRow("reference and type") << QByteArray("r=\"C2\" t=\"s\"");
        QTest::newRow("lower-case letters") << QByteArray("r=\"c2\"");
        // Leading zeros leave the number as it is: B0002 is row 2.
        QTest::newRow("leading zeros in the row") << QByteArray("r=\"B0002\"");
        QTest::newRow("last column") << QByteArray("r=\"XFD2\"");
        // XFD is column 16384, the last one, so XFE is the first that must be refused.
        QTest::newRow("column past the last") << QByteArray("r=\"XFE2\"");
        QTest::newRow("four letters") << QByteArray("r=\"AAAA2\"");
        QTest::newRow("last row") << QByteArray("r=\"A1048576\"");
        QTest::newRow("row past the last") << QByteArray("r=\"A1048577\"");
        // The value is only 2, but written with more digits than the seven of the last row,
        // 1048576.
        QTest::newRow("eight digits") << QByteArray("r=\"A00000002\"");
        QTest::newRow("row zero") << QByteArray("r=\"A0\"");
        QTest::newRow("no letters") << QByteArray("r=\"12\"");
        QTest::newRow("no digits") << QByteArray("r=\"AB\"");
        QTest::newRow("empty reference") << QByteArray("r=\"\"");
        QTest::newRow("single quotes") << QByteArray("r='D2' s='1'");
        QTest::newRow("the first reference counts") << QByteArray("r=\"B2\" r=\"D2\"");
        QTest::newRow("a date style") << QByteArray("r=\"B2\" s=\"1\"");
        QTest::newRow("a style with leading zeros") << QByteArray("s=\"001\" r=\"B2\"");
        // The styles in this test hold two formats, so index 7 points at none.
        QTest::newRow("a style past the formats") << QByteArray("r=\"B2\" s=\"7\"");
        QTest::newRow("an empty style") << QByteArray("r=\"B2\" s=\"\"");
        QTest::newRow("the first style counts") << QByteArray("r=\"B2\" s=\"0\" s=\"1\"");
        QTest::newRow("a boolean") << QByteArray("t=\"b\" r=\"B2\"");
        QTest::newRow("an unknown type") << QByteArray("r=\"B2\" t=\"zz\"");
        // Starts like the shared string type "s" but is another word, so comparing only the first
        // letter would misread it.
        QTest::newRow("a type with a digit") << QByteArray("r=\"B2\" t=\"s1\"");
        QTest::newRow("the first type counts") << QByteArray("r=\"B2\" t=\"n\" t=\"s\"");
    }

    void plainAttributesReadAsTokens()
    {
        QFETCH(QByteArray, attributes);
        // Reads one cell placed in row 2 below a plain first row, and gives either the rows or the
        // failure as text, so that failures can be compared too.
        auto read = [&](const QByteArray &cell) {
            WorkbookFixture wb;
            wb.sheets = {{QStringLiteral("S"), "<row r=\"1\"><c r=\"A1\"><v>45000</v></c></row><row r=\"2\">" + cell + "</row>"}};
            // The tested cell has the value 1, which means something under each reading: string 1
            // is "Dolo", a boolean is true, a date is 1 January 1900 and a number is 1. A type or
            // style read differently therefore shows in the text.
            wb.sharedStrings = "<si><t>Crocin</t></si><si><t>Dolo</t></si>";
            wb.styles = stylesWith({}, {0, 14});
            try {
                return rowsText(XlsxRowReader::read(wb.bytes(), kFile));
            } catch (const FileRowsError &e) {
                return QStringLiteral("error: ") + e.message();
            }
        };
        const QString plain = read("<c " + attributes + "><v>1</v></c>");
        const QString tokens = read("<c " + attributes + "\n><v>1</v></c>");
        // Only agreement is asked for here, not a particular result. What the cases should give is
        // settled by other tests, such as cellKinds() and hostileFiles().
        QCOMPARE(plain, tokens);
    }

    // Row tags written plainly are read without tokens, their attributes after the
    // number compared with the last row's; written otherwise they must read alike.
    void rowTagsReadAsTokens_data()
    {
        QTest::addColumn<QByteArray>("attributes"); // %1: the row's number
        QTest::newRow("number and span") << QByteArray("r=\"%1\" spans=\"1:2\"");
        QTest::newRow("a namespaced attribute") << QByteArray("r=\"%1\" spans=\"1:2\" x14ac:dyDescent=\"0.25\"");
        QTest::newRow("the number last") << QByteArray("x14ac:dyDescent=\"0.25\" ht=\"12.8\" r=\"%1\"");
        // Without a number each row follows the one before, so the values land in rows 1 to 5
        // instead of the rows they name.
        QTest::newRow("no number") << QByteArray("ht=\"12.8\" customHeight=\"1\"");
        QTest::newRow("the number twice") << QByteArray("r=\"%1\" hidden=\"false\" r=\"1\"");
        // Both ways have to fail, and with the same message.
        QTest::newRow("a bad number") << QByteArray("r=\"x%1\" hidden=\"false\"");
        QTest::newRow("single quotes") << QByteArray("r='%1' ht='12.8'");
        QTest::newRow("an entity in a value") << QByteArray("r=\"%1\" t=\"a&amp;b\"");
        // A > is allowed inside a quoted value. Ending the tag at the first > found would cut it
        // in the middle of the attribute.
        QTest::newRow("a greater-than sign in a value") << QByteArray("r=\"%1\" t=\"a>b\"");
    }

    void rowTagsReadAsTokens()
    {
        QFETCH(QByteArray, attributes);
        auto read = [&](const QByteArray &beforeClose) {
            QByteArray sheet;
            // The numbers cover a next row, a gap, a step from one digit to two and a next row
            // with two digits. Each cell holds its own row's number, so a row put in the wrong
            // place can be told from its value.
            for (const int n : {2, 3, 5, 50, 51})
                sheet += "<row " + QString::fromLatin1(attributes).arg(n).toLatin1() + beforeClose + "><c><v>" + QByteArray::number(n)
                    + "</v></c></row>";
            WorkbookFixture wb;
            wb.sheets = {{QStringLiteral("S"), sheet}};
            try {
                const FileRows rows = XlsxRowReader::read(wb.bytes(), kFile);
                QStringList at;
                // Gives "index:value" for each row with a number in it and leaves out the empty
                // ones. With numbers read properly that is "1:2 2:3 4:5 49:50 50:51", the index
                // being one less than the row.
                for (qsizetype r = 0; r < rows.size(); ++r)
                    if (rows.at(r).first().typeId() == QMetaType::LongLong)
                        at << QStringLiteral("%1:%2").arg(r).arg(rows.at(r).first().toLongLong());
                return at.join(QLatin1Char(' '));
            } catch (const FileRowsError &e) {
                return QStringLiteral("error: ") + e.message();
            }
        };
        QCOMPARE(read(""), read("\n"));
    }

    // A reference whose row is written as the last one's is taken at once; rows
    // whose digits begin alike, or cells of another row, must not be.
    void rowDigitsReadAsTokens()
    {
        // The row tags have no number, so each cell's reference alone decides its row. The lists
        // switch between numbers that begin alike, such as 1, 12 and 120 or 10, 100 and 1001,
        // where comparing only the first digits would put a cell in the wrong row.
        const QList<QByteArrayList> rows = {{"A1", "B1", "C12", "D1"}, {"A12", "B12", "C1", "D120"},
                                            {"A10", "B100", "C10", "D11"}, {"A100", "B100", "C1001", "D100"}};
        auto read = [&](const QByteArray &beforeClose) {
            QByteArray sheet;
            int value = 0;
            for (const QByteArrayList &refs : rows) {
                sheet += "<row>";
                // Values count up from 1 in the order written, so every cell can be told apart:
                // C12 holds 3 and C1001 holds 15. B100 comes twice, first with 10 and then with
                // 14, and keeps the 14.
                for (const QByteArray &ref : refs)
                    sheet += "<c r=\"" + ref + "\"" + beforeClose + "><v>" + QByteArray::number(++value) + "</v></c>";
                sheet += "</row>";
            }
            WorkbookFixture wb;
            wb.sheets = {{QStringLiteral("S"), sheet}};
            const FileRows read = XlsxRowReader::read(wb.bytes(), kFile);
            QStringList cells;
            // Rows and columns are given counting from 0, and only cells with a whole number are
            // listed; the padding between far-apart rows is skipped.
            for (qsizetype r = 0; r < read.size(); ++r) {
                const FileRow row = read.at(r);
                for (qsizetype c = 0; c < row.size(); ++c)
                    if (row.at(c).typeId() == QMetaType::LongLong)
                        cells << QStringLiteral("%1,%2=%3").arg(r).arg(c).arg(row.at(c).toLongLong());
            }
            return cells.join(QLatin1Char(' '));
        };
        const QString plain = read("");
        QCOMPARE(plain, read("\n"));
        // Two ways that agree could still both be wrong, so two places are checked outright: C12
        // at "11,2=3" and C1001 at "1000,2=15". The space after the first keeps a longer number
        // starting with 3 from matching; the second is the last cell, so nothing follows it.
        QVERIFY2(plain.contains(QStringLiteral("11,2=3 ")) && plain.contains(QStringLiteral("1000,2=15")), qPrintable(plain.left(200)));
    }

    // Items of one run are read whole from the buffer; every other way of writing
    // an item goes through the tokens, and each reads as its text.
    void sharedStringForms_data()
    {
        QTest::addColumn<QByteArray>("item");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << QByteArray("<si><t>Dolo 650</t></si>") << QStringLiteral("Dolo 650");
        QTest::newRow("space kept") << QByteArray("<si><t xml:space=\"preserve\"> Dolo </t></si>") << QStringLiteral(" Dolo ");
        QTest::newRow("space kept, single quotes") << QByteArray("<si><t xml:space='preserve'>x</t></si>") << QStringLiteral("x");
        // An empty item still takes up an index. Skipping it would move "after" from index 2 to
        // index 1.
        QTest::newRow("empty run") << QByteArray("<si><t></t></si>") << QString();
        QTest::newRow("self-closing run") << QByteArray("<si><t/></si>") << QString();
        QTest::newRow("no run") << QByteArray("<si/>") << QString();
        QTest::newRow("an entity") << QByteArray("<si><t>A &amp; B</t></si>") << QStringLiteral("A & B");
        QTest::newRow("an entity, space kept") << QByteArray("<si><t xml:space=\"preserve\">&lt;1&gt;</t></si>")
                                                << QStringLiteral("<1>");
        // XML turns a carriage return and line feed into one line feed, so an item with a carriage
        // return cannot be copied from the buffer byte by byte.
        QTest::newRow("a carriage return") << QByteArray("<si><t>a\r\nb</t></si>") << QStringLiteral("a\nb");
        QTest::newRow("two runs") << QByteArray("<si><r><t>Do</t></r><r><t>lo</t></r></si>") << QStringLiteral("Dolo");
        // Begins just like a plain item; only what follows </t> tells that there is more to it,
        // and that the second <t> is not part of the text.
        QTest::newRow("a phonetic hint after the run") << QByteArray("<si><t>x</t><rPh sb=\"0\" eb=\"1\"><t>y</t></rPh></si>")
                                                        << QStringLiteral("x");
        QTest::newRow("another attribute on the run") << QByteArray("<si><t xml:lang=\"hi\">z</t></si>") << QStringLiteral("z");
    }

    void sharedStringForms()
    {
        QFETCH(QByteArray, item);
        QFETCH(QString, expected);
        WorkbookFixture wb;
        // The item between plain ones, so an item misread would shift the others.
        wb.sharedStrings = "<si><t>before</t></si>" + item + "<si><t>after</t></si>";
        // Cells A1 to C1 show all three indexes, with the tested item at index 1 between its two
        // neighbours.
        wb.sheets = {{QStringLiteral("S"), "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
                                           "<c r=\"C1\" t=\"s\"><v>2</v></c></row>"}};
        QCOMPARE(rowsText(XlsxRowReader::read(wb.bytes(), kFile)),
                 QStringLiteral("s\"before\" | s\"%1\" | s\"after\"").arg(expected));
    }

    // The sheet is inflated in chunks: cells cut by a chunk's end, short ones and
    // ones longer than the room kept before the next chunk, read whole.
    void cellsCutByChunksReadWhole()
    {
        QByteArray sheet;
        QStringList expected;
        for (int r = 1; r <= 700; ++r) {
            // Lengths jump about between 0 and 8999 characters, so chunk ends fall at many
            // different places within cells. The letter changes with the row and the row number
            // closes the text, which makes a cut or swapped cell differ from the expected one.
            const QByteArray text = QByteArray(r * 997 % 9000, char('a' + r % 26)) + QByteArray::number(r);
            const QByteArray n = QByteArray::number(r);
            sheet += "<row r=\"" + n + "\"><c r=\"A" + n + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c><c r=\"B" + n
                + "\"><v>" + n + "</v></c></row>";
            expected << QStringLiteral("s\"%1\" | i%2").arg(QString::fromLatin1(text)).arg(r);
        }
        WorkbookFixture wb;
        wb.sheets = {{QStringLiteral("S"), sheet}};
        const QString rows = rowsText(XlsxRowReader::read(wb.bytes(), kFile));
        // The texts run to about three million characters each, so only their equality is
        // reported, not their content.
        QVERIFY(rows == expected.join(QLatin1Char('\n')));
    }

    // Shared strings that several cells show are made once; every cell still
    // reads its own string, the empty ones (whose bytes start where the next
    // string's do) and those shown once among them.
    void repeatedSharedStringsReadAsTheirOwn()
    {
        constexpr int kStrings = 300;
        // Three shapes of string: empty ones where i % 7 is 3, plain ASCII where i is a multiple
        // of 5, and the others ending in one to four è, which take two bytes each in UTF-8.
        // Lengths in bytes and in characters therefore differ for many of them.
        auto textOf = [](int i) { return i % 7 == 3 ? QString() : QStringLiteral("Item %1 ").arg(i) + QString(i % 5, QChar(0xE8)); };
        WorkbookFixture wb;
        for (int i = 0; i < kStrings; ++i)
            wb.sharedStrings += "<si><t>" + textOf(i).toUtf8() + "</t></si>";
        QByteArray rows;
        QStringList expected;
        for (int r = 1; r <= 400; ++r) {
            // As r goes from 1 to 400, repeated passes through all of 0 to 39 in every 40 rows, so
            // each is shown at least ten times. once passes through 40 to 299 and meets each a
            // single time in the first 260 rows; after that it would start again, which is why
            // column B changes over to repeated.
            const int repeated = (r * 31) % 40, once = 40 + r % 260;
            const QByteArray n = QByteArray::number(r);
            rows += "<row r=\"" + n + "\"><c r=\"A" + n + "\" t=\"s\"><v>" + QByteArray::number(repeated) + "</v></c><c r=\"B" + n
                + "\" t=\"s\"><v>" + QByteArray::number(r <= 260 ? once : repeated) + "</v></c><c r=\"C" + n
                + "\" t=\"inlineStr\"><is><t>" + textOf(repeated).toUtf8() + "</t></is></c></row>";
            expected << QStringLiteral("s\"%1\" | s\"%2\" | s\"%1\"").arg(textOf(repeated), textOf(r <= 260 ? once : repeated));
        }
        wb.sheets = {{QStringLiteral("S"), rows}};
        const FileRows read = XlsxRowReader::read(wb.bytes(), kFile);
        QCOMPARE(rowsText(read), expected.join(QLatin1Char('\n')));
        // Made once: two cells of the same repeated string hold the same characters.
        QVERIFY(!read.at(1).at(0).toString().isEmpty());
        // Index 1 is row 2 and index 41 is row 42: 2 * 31 = 62 and 42 * 31 = 1302 both leave 22
        // when divided by 40, so both cells show string 22. What is compared are the pointers, not
        // the characters.
        QCOMPARE(read.at(1).at(0).toString().constData(), read.at(41).at(0).toString().constData());
    }

    // Days are counted out by arithmetic; every one falls on the calendar's date.
    void serialsFollowTheCalendar()
    {
        for (const bool date1904 : {false, true}) {
            // Day zero of the 1900 system is put at 30 December 1899, one day early, to make up
            // for the 29 February 1900 that is counted but never was. This holds only from serial
            // 61 on, hence the skip below.
            const QDate zero = date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
            // Every serial is tried up to 1000, then every thirteenth, which still spreads over
            // all the years to 9999 at a fraction of the cost.
            for (qint64 serial = 0; serial < 2958466; serial += serial < 1000 ? 1 : 13) {
                if (!date1904 && serial <= 60)
                    continue; // the serials before the day that never was are in serials()
                const QDate date = zero.addDays(serial);
                const std::optional<QString> ours
                    = XlsxRowReader::serialToIsoText(double(serial), XlsxRowReader::DateKind::Date, date1904);
                // Happens only in the 1904 system, where 31 December 9999 is serial 2957003, 1,462
                // before the end of this loop. Serials past it must give no date.
                if (date.year() > 9999) {
                    QVERIFY2(!ours, qPrintable(QString::number(serial)));
                    continue;
                }
                QCOMPARE(ours.value_or(QStringLiteral("none")), date.toString(Qt::ISODate));
            }
        }
    }

    // Plainly written numbers take a short way; every one must come out as the
    // library's correctly rounded parse of its digits.
    void numbersReadAsAFullParse()
    {
        // The reading to compare with. Whole values below 2^53, the range where a double holds
        // every integer exactly, are expected as qint64, and all others as double.
        auto expected = [](const std::string &digits) -> QVariant {
            double value = 0;
            const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
            if (ec != std::errc() || end != digits.data() + digits.size())
                return QStringLiteral("unparsed");
            if (std::floor(value) == value && std::fabs(value) < 9007199254740992.0)
                return QVariant(qint64(value));
            return QVariant(value);
        };
        // A fixed seed, so each run tries the same digits and a failure can be repeated.
        QRandomGenerator random(31);
        for (int length = 1; length <= 20; ++length) {
            for (int round = 0; round < 400; ++round) {
                std::string digits;
                for (int i = 0; i < length; ++i)
                    digits += char('0' + random.bounded(10));
                // Drawn from 0 to length. Both ends mean no point is written, so a point has
                // digits on either side; forms like ".5" and "5." are in numberEdges_data().
                const int point = int(random.bounded(length + 1)); // at the end: no point
                if (point > 0 && point < length)
                    digits.insert(size_t(point), 1, '.');
                // The minus goes in after the point has been placed; put in first, it would shift
                // the position drawn for the point by one.
                if (random.bounded(2))
                    digits.insert(0, 1, '-');
                const QByteArrayView raw(digits.data(), qsizetype(digits.size()));
                const QVariant ours = CellValues::workbookNumber(raw, CellValues::DateKind::None, false);
                const QVariant want = expected(digits);
                // Beyond 18 digits whole numbers stay doubles, as the library reads them; below, qint64 exactly.
                if (digits.find('.') == std::string::npos && length <= 18)
                    QCOMPARE(ours, QVariant(QByteArray(digits.data()).toLongLong()));
                else
                    QVERIFY2(ours == want && ours.typeId() == want.typeId(),
                             qPrintable(QString::fromStdString(digits) + QStringLiteral(" read as ") + ours.toString()));
            }
        }
    }

    void numberEdges_data()
    {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("expected");
        const int none = int(CellValues::DateKind::None), date = int(CellValues::DateKind::Date);
        // A double would keep the sign of -0; as a whole number it comes out as a plain 0.
        QTest::newRow("minus zero") << QByteArray("-0") << none << QStringLiteral("i0");
        QTest::newRow("minus zero with a point") << QByteArray("-0.0") << none << QStringLiteral("i0");
        QTest::newRow("trailing zeros") << QByteArray("10.50") << none << QStringLiteral("d10.5");
        QTest::newRow("leading zeros") << QByteArray("007") << none << QStringLiteral("i7");
        QTest::newRow("white space around") << QByteArray(" 7.25\n") << none << QStringLiteral("d7.25");
        QTest::newRow("point first") << QByteArray(".5") << none << QStringLiteral("d0.5");
        QTest::newRow("point last") << QByteArray("5.") << none << QStringLiteral("i5");
        QTest::newRow("exponent") << QByteArray("1.5E2") << none << QStringLiteral("i150");
        // Input that is no number comes back as its own text, here and for "1.2.3", instead of as
        // zero or as the part that could be read.
        QTest::newRow("a lone minus") << QByteArray("-") << none << QStringLiteral("s\"-\"");
        QTest::newRow("two points") << QByteArray("1.2.3") << none << QStringLiteral("s\"1.2.3\"");
        // Fifteen digits: 999999999999999 is below 2^53 and so is still exact as a double before
        // the point is taken into account.
        QTest::newRow("largest exact digits") << QByteArray("999999999999.999") << none
                                              << QStringLiteral("d999999999999.999");
        QTest::newRow("a whole date") << QByteArray("45000") << date << QStringLiteral("s\"2023-03-15\"");
        // The cell's format names a day only, so the half day is dropped rather than added as a
        // time.
        QTest::newRow("a date with a time left out") << QByteArray("45000.5") << date << QStringLiteral("s\"2023-03-15\"");
        // There is no day before the first, so the serial stays what it was written as, a double,
        // even though the cell is formatted as a date.
        QTest::newRow("no day of a date") << QByteArray("-3.5") << date << QStringLiteral("d-3.5");
    }

    void numberEdges()
    {
        QFETCH(QByteArray, raw);
        QFETCH(int, kind);
        QFETCH(QString, expected);
        // Calls the number reader directly, without a workbook around it, so white space and odd
        // digits reach it just as written here.
        QCOMPARE(cellText(CellValues::workbookNumber(raw, CellValues::DateKind(kind), false)), expected);
    }

    // ASCII text is widened byte by byte; any other byte, wherever it stands in
    // the cell, leaves the text to the UTF-8 decoder.
    void cellTextAsUtf8()
    {
        const QByteArray ascii = "Paracetamol 500mg Tab";
        // Lengths 0 to 21 take in texts shorter and longer than 8 and 16 bytes, so a conversion
        // that works in blocks is tried with every remainder.
        for (qsizetype length = 0; length <= ascii.size(); ++length) {
            const QByteArray plain = ascii.first(length);
            QCOMPARE(CellValues::text(plain), QString::fromLatin1(plain));
            for (qsizetype at = 0; at < length; ++at) {
                QByteArray accented = plain;
                // One ASCII byte is replaced by the two bytes of è, at each position in turn, so
                // the text grows by one byte and the first non-ASCII byte is met at every possible
                // place.
                accented.replace(at, 1, "\xC3\xA8"); // è
                QCOMPARE(CellValues::text(accented), QString::fromUtf8(accented));
            }
        }
        // An empty cell gives a null string, not merely an empty one; the comparison in the loop
        // cannot tell the two apart.
        QVERIFY(CellValues::text("").isNull());
        // A byte order mark at the start of a cell is kept as the character U+FEFF.
        QCOMPARE(CellValues::text("\xEF\xBB\xBFx"), QString(QChar(0xFEFF)) + QLatin1Char('x'));
        // 0x7F is the highest ASCII byte and 0x01 a control character; both pass through
        // unchanged.
        QCOMPARE(CellValues::text("\x7F\x01"), QString::fromLatin1("\x7F\x01"));
    }

    void hostileFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");

        WorkbookFixture good;
        good.sheets = {{QStringLiteral("S"), "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"}};
        const QByteArray goodBytes = good.bytes();

        // Builds a workbook around the given rows, so whatever is wrong lies in the sheet data
        // alone.
        auto withSheet = [](const QByteArray &sheetData) {
            WorkbookFixture wb;
            wb.sheets = {{QStringLiteral("S"), sheetData}};
            return wb.bytes();
        };
        // Copies the good workbook and supplies one part by name, so the failure can be traced to
        // that part.
        auto withPart = [&good](const QString &name, const QByteArray &xml) {
            WorkbookFixture wb = good;
            wb.extra = {{name, xml}};
            return wb.bytes();
        };

        QTest::newRow("not a zip") << QByteArray("Name,Qty\nCrocin,2\n") << QStringLiteral("not a zip archive");
        QTest::newRow("no bytes") << QByteArray() << QStringLiteral("not a zip archive");
        // A zip archive keeps its directory at the end, so half a file has none and fails as an
        // archive before any part is looked at.
        QTest::newRow("truncated") << goodBytes.left(goodBytes.size() / 2) << QStringLiteral("not a zip archive");
        QTest::newRow("zip without workbook") << zipOf({{QStringLiteral("readme.txt"), "hello"}})
                                              << QStringLiteral("no workbook part");
        QTest::newRow("no sheet") << withPart(QStringLiteral("xl/workbook.xml"),
                                              "<workbook xmlns=\"" + WorkbookFixture::mainNs() + "\"><sheets/></workbook>")
                                  << QStringLiteral("it has no sheet");
        QTest::newRow("sheet without relation")
            << withPart(QStringLiteral("xl/workbook.xml"),
                        "<workbook xmlns=\"" + WorkbookFixture::mainNs() + "\" xmlns:r=\"" + WorkbookFixture::relNs()
                            + "\"><sheets><sheet name=\"Lost\" sheetId=\"1\" r:id=\"rId99\"/></sheets></workbook>")
            << QStringLiteral("the sheet \"Lost\" has no part");
        QTest::newRow("sheet part missing")
            << withPart(QStringLiteral("xl/_rels/workbook.xml.rels"),
                        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                        "<Relationship Id=\"rIdSheet0\" Type=\"" + WorkbookFixture::relType("worksheet")
                            + "\" Target=\"worksheets/gone.xml\"/></Relationships>")
            << QStringLiteral("the part xl/worksheets/gone.xml is missing");
        // The row and cell are never closed, so the closing tags of the sheet that follow do not
        // match what is open. The case "part ends early" differs: there the text stops without any
        // wrong tag and gets its own message.
        QTest::newRow("XML cut short") << withSheet("<row r=\"1\"><c r=\"A1\"><v>1</v>")
                                       << QStringLiteral("broken XML in xl/worksheets/sheet1.xml");
        QTest::newRow("XML not well formed") << withSheet("<row r=\"1\"><c r=\"A1\"><v>1</c></row>")
                                             << QStringLiteral("broken XML in xl/worksheets/sheet1.xml");
        QTest::newRow("part ends early") << withPart(QStringLiteral("xl/worksheets/sheet1.xml"),
                                                     "<worksheet xmlns=\"" + WorkbookFixture::mainNs() + "\"><sheetData>")
                                         << QStringLiteral("ends before its XML does");
        // Refused for the declaration as such. The entities are nested, each use of b standing for
        // four of a, so expanding them first would already be the work the refusal is there to
        // avoid.
        QTest::newRow("entity declarations")
            << withPart(QStringLiteral("xl/sharedStrings.xml"),
                        "<?xml version=\"1.0\"?><!DOCTYPE sst [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]>"
                        "<sst><si><t>&b;</t></si></sst>")
            << QStringLiteral("document type declaration");
        QTest::newRow("column past XFD") << withSheet("<row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row>")
                                         << QStringLiteral("XFE1 in xl/worksheets/sheet1.xml lies past XFD1048576");
        QTest::newRow("row past 1048576") << withSheet("<row r=\"1\"><c r=\"A1048577\"><v>1</v></c></row>")
                                          << QStringLiteral("A1048577 in xl/worksheets/sheet1.xml lies past XFD1048576");
        // The cell has no reference, so the row element's own number has to be checked against the
        // limit as well.
        QTest::newRow("row element past 1048576") << withSheet("<row r=\"1048577\"><c><v>1</v></c></row>")
                                                  << QStringLiteral("lies past XFD1048576");
        // Twenty nines do not fit into 64 bits. The number has to be recognised as too large while
        // it is read; wrapped round, it could pass for an ordinary row.
        QTest::newRow("very long reference") << withSheet("<row r=\"1\"><c r=\"A99999999999999999999\"><v>1</v></c></row>")
                                             << QStringLiteral("lies past XFD1048576");
        QTest::newRow("malformed reference") << withSheet("<row r=\"1\"><c r=\"1A\"><v>1</v></c></row>")
                                             << QStringLiteral("the cell reference \"1A\"");
        QTest::newRow("row zero") << withSheet("<row r=\"0\"><c><v>1</v></c></row>")
                                  << QStringLiteral("the row number \"0\"");
        QTest::newRow("shared string that is not there")
            << withSheet("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>7</v></c></row>")
            << QStringLiteral("the shared string \"7\"");
        // One valid cell in the last corner makes a used range of over 17 thousand million cells.
        // It has to be refused by its count, before rows are made for it.
        QTest::newRow("huge used range") << withSheet("<row r=\"1048576\"><c r=\"XFD1048576\"><v>1</v></c></row>")
                                         << QStringLiteral("uses 1048576 rows by 16384 columns");
        // The archive's entry gets a checksum that does not match its content; the XML itself is
        // well formed, so nothing but the CRC can tell.
        QTest::newRow("sheet failing its CRC")
            << withCrc(withSheet("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"), QStringLiteral("xl/worksheets/sheet1.xml"), 0x1234)
            << QStringLiteral("the part xl/worksheets/sheet1.xml cannot be inflated (CRC error)");
        // Inflated in many chunks, the cells read long before the check at the end.
        WorkbookFixture longSheet;
        longSheet.sheets = {{QStringLiteral("S"), variedRows(20000)}};
        longSheet.sharedStrings = "<si><t>Crocin</t></si><si><t>Dolo</t></si><si><t>Pan 40</t></si>";
        QTest::newRow("long sheet failing its CRC")
            << withCrc(longSheet.bytes(), QStringLiteral("xl/worksheets/sheet1.xml"), 0x1234)
            << QStringLiteral("the part xl/worksheets/sheet1.xml cannot be inflated (CRC error)");
        // The only cell comes at the start and the rest of the part holds no rows. The checksum is
        // known to be wrong only after the last byte, so the part must be inflated to its end even
        // when sheetData is already closed.
        QTest::newRow("damage after the cells, failing the CRC")
            << withCrc(withPart(QStringLiteral("xl/worksheets/sheet1.xml"),
                                "<worksheet xmlns=\"" + WorkbookFixture::mainNs() + "\"><sheetData><row r=\"1\"><c><v>1</v></c></row>"
                                "</sheetData>" + QByteArray("<pageMargins left=\"0.7\"/>").repeated(20000) + "</worksheet>"),
                       QStringLiteral("xl/worksheets/sheet1.xml"), 0x1234)
            << QStringLiteral("the part xl/worksheets/sheet1.xml cannot be inflated (CRC error)");
        // None of the cells use a shared string here, yet the damaged part still fails the read.
        QTest::newRow("shared strings failing their CRC")
            << withCrc(withPart(QStringLiteral("xl/sharedStrings.xml"),
                                "<sst xmlns=\"" + WorkbookFixture::mainNs() + "\"><si><t>Crocin</t></si></sst>"),
                       QStringLiteral("xl/sharedStrings.xml"), 0x1234)
            << QStringLiteral("the part xl/sharedStrings.xml cannot be inflated (CRC error)");
        // The empty rows come to 1.2 million bytes while the archive declares 300, so the declared
        // size cannot be relied on as the real one.
        QTest::newRow("entry inflating past its declared size")
            << withDeclaredSize(withSheet(QByteArray("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>").repeated(1)
                                          + QByteArray("<row/>").repeated(200000)),
                                QStringLiteral("xl/worksheets/sheet1.xml"), 300)
            << QStringLiteral("the part xl/worksheets/sheet1.xml inflates past its declared 300 bytes");
    }

    void hostileFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        const QString message = readError(bytes);
        // The start of the message also rules out the two markers readError() gives for another
        // kind of error and for no error.
        QVERIFY2(message.startsWith(kFile + QStringLiteral(" is not a valid workbook: ")), qPrintable(message));
        QVERIFY2(message.contains(reason), qPrintable(message));
    }


    void threadsReadTheSameRows_data()
    {
        QTest::addColumn<QByteArray>("sheetData");
        QTest::addColumn<qint64>("maxCells");
        const QByteArray rows = variedRows(300);
        QTest::newRow("varied rows") << rows << qint64(10'000'000);
        // The 100 varied rows end at row 112, so the 50 without a number become rows 113 to 162.
        // Where they go depends on all that came before, which a thread starting in the middle
        // cannot know by itself. In the last block the row tags lose their number, but the A cells
        // still name rows from 301 on.
        QTest::newRow("rows without numbers follow the previous ones")
            << variedRows(100) + QByteArray("<row><c><v>1</v></c></row>").repeated(50)
                + variedRows(100, 300).replace("<row r=", "<row x=")
            << qint64(10'000'000);
        // Row 3 comes again with a cell in H, which widens the sheet to eight columns, and then
        // the first 150 rows are written once more over the old ones. Later rows win, so pieces
        // read apart must be joined in the order of the sheet.
        QTest::newRow("rows that go back") << variedRows(150) + "<row r=\"3\"><c r=\"H3\"><v>9</v></c></row>" + variedRows(150)
                                           << qint64(10'000'000);
        // Looks like rows to a search for "<row" but is a comment. A split landing inside it would
        // read rows that do not exist.
        QTest::newRow("a comment holding rows")
            << variedRows(100) + "<!-- <row r=\"1\"><c><v>5</v></c></row> " + QByteArray("<row r=\"2\"> ").repeated(300)
                + " -->" + variedRows(200, 200)
            << qint64(10'000'000);
        // The same trap within a cell's text: the tags in the CDATA section are characters of the
        // string, and the string is long enough for a split to fall into it.
        QTest::newRow("CDATA holding rows")
            << rows + "<row r=\"900\"><c t=\"inlineStr\"><is><t><![CDATA[<row r=\"1\"> & " + QByteArray(2000, 'x')
                + "<row>]]></t></is></c></row>"
            << qint64(10'000'000);
        QTest::newRow("rows inside another element")
            << variedRows(150) + "<extLst>" + variedRows(100, 200) + "</extLst>" + variedRows(50, 400)
            << qint64(10'000'000);
        // Good rows follow the bad reference, so a thread may well finish them first; the failure
        // must still be the one a single thread meets.
        QTest::newRow("a bad reference late") << rows + "<row r=\"800\"><c r=\"1A\"><v>1</v></c></row>" + rows
                                              << qint64(10'000'000);
        QTest::newRow("cut short") << rows + "<row r=\"9999\"><c>" << qint64(10'000'000);
        // The 300 varied rows reach row 336 and are six columns wide, 2016 cells against a cap of
        // 1000.
        QTest::newRow("past the cells cap") << rows << qint64(1000);
        // Before the last row the sheet uses 336 by 6 cells, far below the cap. Row 5000 raises
        // that to 30,000, past 20,000, so only the joined pieces show that the limit is broken.
        QTest::newRow("past the cap only by the last row") << rows + "<row r=\"5000\"><c r=\"A5000\"><v>1</v></c></row>"
                                                           << qint64(20'000);
        QTest::newRow("nothing read after sheetData ends")
            << variedRows(150) + "</sheetData><sheetData>" + variedRows(150, 300) << qint64(10'000'000);
    }

    void threadsReadTheSameRows()
    {
        QFETCH(QByteArray, sheetData);
        QFETCH(qint64, maxCells);
        WorkbookFixture wb;
        // The second sheet shows whether the reading goes on properly after a first one that was
        // split.
        wb.sheets = {{QStringLiteral("A"), sheetData}, {QStringLiteral("B"), variedRows(40)}};
        wb.sharedStrings = "<si><t>Crocin</t></si><si><t>Dolo</t></si><si><t>Pan 40</t></si>";
        wb.styles = stylesWith({}, {0, 14});
        const QByteArray bytes = wb.bytes();
        const XlsxReadLimits limits{maxCells, 64LL * 1024 * 1024};
        // The reading on one thread is the measure. It may be rows or a failure; the other thread
        // counts have to give the same text either way.
        const QString alone = outcome(bytes, 1, limits);
        for (int threads : {2, 3, 4, 8, 0})
            QCOMPARE(outcome(bytes, threads, limits), alone);
    }

    void largeSheetsSplitByThemselves()
    {
        // Past the size from which a sheet is split without being asked.
        WorkbookFixture wb;
        wb.sheets = {{QStringLiteral("S"), variedRows(30000)}};
        wb.sharedStrings = "<si><t>Crocin</t></si><si><t>Dolo</t></si><si><t>Pan 40</t></si>";
        wb.styles = stylesWith({}, {0, 14});
        const QByteArray bytes = wb.bytes();
        const FileRows rows = XlsxRowReader::read(bytes, kFile);
        QCOMPARE(rowsText(rows), rowsText(XlsxRowReader::read(bytes, kFile, {}, {}, 1)));
        // variedRows leaves out two rows whenever i % 17 is 5. Up to 29999 there are 1764 full
        // rounds of 17 and a rest of 11, which holds one more gap: 30000 + 3528 + 2 = 33530 rows.
        QCOMPARE(rows.size(), 30000 + 29999 / 17 * 2 + (29999 % 17 >= 5 ? 2 : 0));
        // The last row being in last place, with its entity decoded, shows that the end of the
        // sheet was neither lost nor joined out of order.
        QCOMPARE(rows.last().at(1).toString(), QStringLiteral("x&29999"));
    }

    void storedEntriesReadAlike()
    {
        // Parts stored without compression go through libzip as they are; deflated ones may not.
        WorkbookFixture wb;
        wb.sheets = {{QStringLiteral("A"), variedRows(3000)}, {QStringLiteral("B"), variedRows(40)}};
        wb.sharedStrings = "<si><t>Crocin</t></si><si><t>Dolo</t></si><si><t>Pan 40</t></si>";
        wb.styles = stylesWith({}, {0, 14});
        const QByteArray deflated = wb.bytes();
        const QByteArray stored = wb.bytes(ZipMethod::Store);
        // Makes sure the second archive really is uncompressed; otherwise the comparison below
        // would read the same kind of entry twice.
        QVERIFY(stored.size() > 2 * deflated.size());
        const QString rows = rowsText(XlsxRowReader::read(deflated, kFile));
        // Looks for the last row of sheet A, so that two readings that both came out empty or
        // short cannot pass as equal.
        QVERIFY(rows.contains(QStringLiteral("s\"x&2999\"")));
        QCOMPARE(rowsText(XlsxRowReader::read(stored, kFile)), rows);
        // The fixture numbers the sheet parts the other way round, so with two sheets sheet2.xml
        // is sheet A. A stored part must have its checksum tested just like a deflated one.
        QVERIFY(readError(withCrc(stored, QStringLiteral("xl/worksheets/sheet2.xml"), 0x1234))
                    .contains(QStringLiteral("the part xl/worksheets/sheet2.xml cannot be inflated (CRC error)")));
    }

    void boundsHold()
    {
        WorkbookFixture wb;
        QByteArray cells;
        for (int r = 1; r <= 4; ++r)
            cells += "<row r=\"" + QByteArray::number(r) + "\"><c><v>1</v></c><c><v>2</v></c><c><v>3</v></c></row>";
        wb.sheets = {{QStringLiteral("A"), cells}, {QStringLiteral("B"), cells}};
        const QByteArray bytes = wb.bytes();
        // Each sheet uses 4 rows by 3 columns, 12 cells, so the two make exactly 24. A total equal
        // to the limit still passes; with 23, below, the second sheet fails.
        QCOMPARE(XlsxRowReader::read(bytes, kFile, {}, {24, 1 << 20}).size(), 8);
        // The cells of both sheets count together.
        QVERIFY(readError(bytes, {23, 1 << 20}).contains(QStringLiteral("the sheet \"B\" uses")));
        // The second limit counts inflated bytes over the parts of the workbook, not the size of
        // the archive.
        QVERIFY(readError(bytes, {1000, 600}).contains(QStringLiteral("past the 600 bytes read of a workbook")));
    }

    void bombStopsAtTheBudget()
    {
        // Ten megabytes of empty rows that deflate to a few kilobytes, read under a one-megabyte budget.
        WorkbookFixture wb;
        // 1,747,626 rows of six bytes make 10,485,756 bytes. The message below names 10,485,984,
        // the other 228 being the XML the fixture puts around them, so a change to that wrapping
        // changes the expected number.
        wb.sheets = {{QStringLiteral("S"), QByteArray("<row/>").repeated(10 * 1024 * 1024 / 6)}};
        const QByteArray bytes = wb.bytes();
        // Shows that the input really is small; a limit on the size of the file alone would not
        // stop it.
        QVERIFY(bytes.size() < 200 * 1024);
        const QString message = readError(bytes, {1000, 1024 * 1024});
        QVERIFY2(message.contains(QStringLiteral("the part xl/worksheets/sheet1.xml declares 10485984 bytes")),
                 qPrintable(message));
        // With the size hidden, reading stops at the budget all the same.
        const QString hidden = readError(withDeclaredSize(bytes, QStringLiteral("xl/worksheets/sheet1.xml"), 100), {1000, 1024 * 1024});
        QVERIFY2(hidden.contains(QStringLiteral("the part xl/worksheets/sheet1.xml inflates past its declared 100 bytes")),
                 qPrintable(hidden));
        // Declared honestly but past the budget once shared strings used some of it.
        WorkbookFixture heavy;
        heavy.sheets = {{QStringLiteral("S"), QByteArray("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>")}};
        heavy.sharedStrings = "<si><t>" + QByteArray(4000, 'x') + "</t></si>";
        // The shared strings take more than 4000 of the 4500 bytes, and the small sheet is honest
        // about its size, so only a budget shared by the parts can refuse this workbook.
        const QString budget = readError(heavy.bytes(), {1000, 4500});
        QVERIFY2(budget.contains(QStringLiteral("past the 4500 bytes read of a workbook")), qPrintable(budget));
    }

    void progressRunsToTheEnd()
    {
        WorkbookFixture wb;
        QByteArray cells;
        for (int r = 1; r <= 20000; ++r)
            cells += "<row r=\"" + QByteArray::number(r) + "\"><c><v>" + QByteArray::number(r) + "</v></c></row>";
        wb.sheets = {{QStringLiteral("S"), cells}};
        QList<qint64> done;
        qint64 total = 0;
        // Keeps every figure reported as done but only the last total, which is what the final
        // figure is compared with.
        const FileRows rows = XlsxRowReader::read(wb.bytes(), kFile, [&](qint64 d, qint64 t) {
            done.append(d);
            total = t;
        });
        QCOMPARE(rows.size(), 20000);
        QCOMPARE(rows.last().first().toLongLong(), 20000);
        QVERIFY(done.size() > 1);
        // Progress may repeat a figure but must not go back, and the check after this one asks
        // that it ends exactly at the total.
        QVERIFY(std::is_sorted(done.begin(), done.end()));
        QCOMPARE(done.last(), total);
    }
};

// Supplies main(), which runs the slots of the class. As the class is defined in a .cpp file, the
// code moc generates for its Q_OBJECT must be included after it; without that the test does not
// link.
QTEST_MAIN(TestXlsxRows)
#include "test_xlsx_rows.moc"
