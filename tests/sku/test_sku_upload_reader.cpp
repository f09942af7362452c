// Reading a spreadsheet into SKU upload rows by a column format, over real workbooks
// written here with libxlsxwriter.
#include "sku/models/sku_profile1.h"
#include "sku/services/sku_upload_reader.h"
#include "support/app_fixture.h"
#include "support/wait_for.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <variant>
#include <xlsxwriter.h>

namespace {

// A cell of a fixture sheet: text, a number or a truth value; an empty text is left unwritten.
using Cell = std::variant<QString, double, bool>;
using SheetRows = QList<QList<Cell>>;

// Writes one worksheet per entry, with list positions as row and column, so index 0, 0 is cell A1.
// Returns false when the workbook cannot be created or the file cannot be written.
bool writeWorkbook(const QString &path, const QList<SheetRows> &sheets)
{
    lxw_workbook *wb = workbook_new(path.toUtf8().constData());
    if (!wb)
        return false;
    for (const SheetRows &rows : sheets) {
        // A null name lets the library number the sheets itself, so several sheets never clash by
        // name.
        lxw_worksheet *ws = workbook_add_worksheet(wb, nullptr);
        for (int r = 0; r < rows.size(); ++r) {
            for (int c = 0; c < rows.at(r).size(); ++c) {
                const Cell &cell = rows.at(r).at(c);
                // The library's row and column types are narrower than the list's index type and
                // unsigned, hence the explicit casts.
                const auto row = lxw_row_t(r);
                const auto col = lxw_col_t(c);
                // get_if gives null when the cell holds another type, so the chain tries text,
                // then number, and takes what is left as a truth value. A fourth type added to
                // Cell would reach std::get<bool> and throw.
                if (const QString *text = std::get_if<QString>(&cell)) {
                    if (!text->isEmpty())
                        worksheet_write_string(ws, row, col, text->toUtf8().constData(), nullptr);
                } else if (const double *number = std::get_if<double>(&cell)) {
                    worksheet_write_number(ws, row, col, *number, nullptr);
                } else {
                    worksheet_write_boolean(ws, row, col, std::get<bool>(cell) ? 1 : 0, nullptr);
                }
            }
        }
    }
    // The file is written only now, and the workbook is freed with it, so most write errors, such
    // as a bad path, show up in this result and not in the calls above.
    return workbook_close(wb) == LXW_NO_ERROR;
}

// Makes the text a QString explicitly. A bare literal is a pointer, which can also convert to
// bool, and a Cell could then end up as a truth value.
Cell t(const char *text)
{
    return QString::fromUtf8(text);
}

// A format as a user defines it: company A, product B, strength C, pack D, HSN E, GST F,
// trade status G, packaging H, salt I, variant J; data from row 2.
SkuProfile1 ordinaryFormat()
{
    // The source name's letters stay unset, so rows read by this format have no source name.
    SkuProfile1 f;
    f.profileName = QStringLiteral("Supplier list");
    f.rowStartIndex = QStringLiteral("2");
    f.company = QStringLiteral("A");
    f.product = QStringLiteral("b"); // typed in lower case
    f.strength = QStringLiteral("C");
    f.pack = QStringLiteral("D");
    f.hsn = QStringLiteral("E");
    f.GST = QStringLiteral("F");
    f.tradeStatus = QStringLiteral("G");
    f.package = QStringLiteral("H");
    f.salt = QStringLiteral("I");
    f.variant = QStringLiteral("J");
    return f;
}

// The GST is a Cell and not a text, so a test can pass a number as a spreadsheet stores it, or a
// word such as "null".
QList<Cell> ordinaryRow(const char *product, Cell gst, const char *trade = "Active")
{
    // The HSN is written as a number, to show that it comes back as "30049099" without decimals or
    // an exponent. The three empty texts fill J to L so that the truth value lands in the
    // thirteenth column, M.
    return {t("Acme Labs"), t(product), t("500mg"), t("10 Tablets"), 30049099.0, gst, t(trade), t("Strip"),
            t("Paracetamol"), t(""), t(""), t(""), true /* M: no skip flag outside migration */};
}

// A row of the migration's export: A source name, B product, C pack, D salt, E trade, F HSN,
// G GST, H strength, I company, J unused, K variant, L packaging, M skip flag.
QList<Cell> migrationRow(const char *source, const char *product, Cell skip)
{
    // Here the HSN is a text and the GST a number, the reverse of a fully typed sheet, since both
    // kinds must read alike. The word in column J must turn up in no field.
    return {t(source), t(product), t("15 Tablets"), t("Ibuprofen"), t("On hold"), t("300490"), 12.0, t("400mg"),
            t("Old Pharma"), t("ignored"), t("SR"), t("Strip"), skip};
}

} // namespace

// Tests the reader from single cells up to whole files. The static helpers for first row, GST,
// trade status and cell text are checked alone with tables; then workbooks are written to a
// temporary directory and read back through extractData(), which has to apply those same rules. A
// read gives either rows or one error text. The application fixture is made anew for each test,
// while the directory is shared by all of them.
class TestSkuUploadReader : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_fixture;
    // Lives as long as the test object and is removed with it. Since tests share it, a file name
    // used twice overwrites the earlier file.
    QTemporaryDir m_dir;

    QString workbook(const QString &name, const QList<SheetRows> &sheets)
    {
        const QString path = m_dir.filePath(name);
        // QVERIFY leaves its function with a bare return, which does not compile in one that
        // returns a QString. The lambda takes that return; a failure is still recorded, but
        // workbook() goes on and hands back the path.
        [&] { QVERIFY(writeWorkbook(path, sheets)); }();
        return path;
    }

    // extractData() gives back a task, so the result is waited for here and the tests can read on
    // as if the call were synchronous.
    SkuReadResult read(const QString &path, const SkuProfile1 &format, bool isMigration = false)
    {
        return waitForTask(SkuUploadReader::extractData(path, format, isMigration));
    }

private slots:
    // Runs before every test function and every table row, so no read sees state left in the
    // fixture by another.
    void init() { m_fixture = std::make_unique<AppFixture>(); }
    // Destroys the fixture before init() builds the next. Without it the new one would be built
    // while the old one still existed, as assignment replaces the pointer last.
    void cleanup() { m_fixture.reset(); }

    void firstDataRow_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("index"); // -1: refused
        QTest::newRow("1 reads the first row") << "1" << 0;
        QTest::newRow("2 skips one") << "2" << 1;
        QTest::newRow("10") << "10" << 9;
        QTest::newRow("blanks around") << " 4 " << 3;
        // Three outcomes are kept apart: a whole number from 1 up gives that number minus one, a
        // text that is no whole number falls back to index 2, and a whole number below 1 is
        // refused.
        QTest::newRow("empty: the third row") << "" << 2;
        QTest::newRow("not a number: the third row") << "two" << 2;
        QTest::newRow("not whole: the third row") << "2.5" << 2;
        // Zero does parse as a number, so it is an error and does not get the fallback that "two"
        // gets.
        QTest::newRow("0 is below 1") << "0" << -1;
        QTest::newRow("negative") << "-3" << -1;
    }
    void firstDataRow()
    {
        QFETCH(QString, text);
        QFETCH(int, index);
        // The table's -1 stands for an empty optional. Both sides must have the same type for
        // QCOMPARE, hence the explicit optional; "10" gives 9.
        QCOMPARE(SkuUploadReader::firstDataRow(text), index < 0 ? std::nullopt : std::optional<int>(index));
    }

    void gstIsNormalised_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("gst");
        // A bare number gets its percent sign and is kept only if the result is one the grid
        // offers: "18" becomes "18%", while "40" would be "40%", which is not in the list, and so
        // becomes empty.
        QTest::newRow("5") << "5" << "5%";
        QTest::newRow("5%") << "5%" << "5%";
        QTest::newRow("18") << "18" << "18%";
        QTest::newRow("0") << "0" << "0%";
        // The lower-case word "null" stands for 5%. The match is exact, so "NULL" below is just an
        // unknown text and becomes empty.
        QTest::newRow("null") << "null" << "5%";
        // "Nil" is in the grid's list but is not taken from a file; the cell comes in empty and
        // the user has to pick it.
        QTest::newRow("Nil only by choice") << "Nil" << "";
        // Excel stores a cell shown as 5% as the number 0.05. It is not scaled back, so such a
        // cell gives an empty GST.
        QTest::newRow("0.05") << "0.05" << "";
        QTest::newRow("40 is no choice") << "40" << "";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("NULL in capitals") << "NULL" << "";
    }
    void gstIsNormalised()
    {
        QFETCH(QString, cell);
        QFETCH(QString, gst);
        QCOMPARE(SkuUploadReader::normaliseGst(cell), gst);
    }

    void tradeStatusIsNormalised_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("trade");
        QTest::newRow("Active") << "Active" << "Active";
        QTest::newRow("On hold") << "On hold" << "On hold";
        QTest::newRow("Banned") << "Banned" << "Banned";
        // The match is exact: no change of case and no trimming, so "active" and "Active " both
        // become empty. Empty is a value the grid's choice cell accepts.
        QTest::newRow("active") << "active" << "";
        QTest::newRow("On Hold") << "On Hold" << "";
        QTest::newRow("blank after") << "Active " << "";
        QTest::newRow("empty") << "" << "";
    }
    void tradeStatusIsNormalised()
    {
        QFETCH(QString, cell);
        QFETCH(QString, trade);
        QCOMPARE(SkuUploadReader::normaliseTradeStatus(cell), trade);
    }

    void cellsAsText()
    {
        // A whole number must not gain decimals or an exponent, or an HSN read from a number cell
        // would fail the digit check in the grid.
        QCOMPARE(SkuUploadReader::cellText(QVariant(qint64(30049099))), QStringLiteral("30049099"));
        QCOMPARE(SkuUploadReader::cellText(QVariant(0.05)), QStringLiteral("0.05"));
        QCOMPARE(SkuUploadReader::cellText(QVariant(2.5)), QStringLiteral("2.5"));
        // A truth value becomes "TRUE" in capitals, the same text as a typed TRUE, so both kinds
        // of skip flag can be handled alike.
        QCOMPARE(SkuUploadReader::cellText(QVariant(true)), QStringLiteral("TRUE"));
        QCOMPARE(SkuUploadReader::cellText(QVariant(QStringLiteral("x"))), QStringLiteral("x"));
        QCOMPARE(SkuUploadReader::cellText(QVariant()), QString());
    }

    void readsByTheFormatFromItsFirstRow()
    {
        // The outer braces list the sheets, the next the rows, the inner ones the cells. Here
        // there is one sheet with a header and three data rows.
        const QString path = workbook(QStringLiteral("list.xlsx"),
                                      {{{t("Company"), t("Product"), t("Strength")},
                                        ordinaryRow("Pyrexol", 5.0),
                                        ordinaryRow("Coldex", t("null"), "active"),
                                        ordinaryRow("Dolo", t("Nil"), "On hold")}});
        const SkuReadResult result = read(path, ordinaryFormat());
        QVERIFY2(result.ok(), qPrintable(result.error.value_or(QString())));
        // The format starts at row 2, so the header is left out and result row 0 is sheet row 2.
        QCOMPARE(result.rows.size(), 3);
        const Sku &first = result.rows.at(0);
        QCOMPARE(first.value(Sku::Field::company), QStringLiteral("Acme Labs"));
        // The format gives this column as a lower-case "b", so column letters are read in either
        // case.
        QCOMPARE(first.value(Sku::Field::product), QStringLiteral("Pyrexol"));
        QCOMPARE(first.value(Sku::Field::hsn), QStringLiteral("30049099"));
        QCOMPARE(first.value(Sku::Field::GST), QStringLiteral("5%"));
        QCOMPARE(first.value(Sku::Field::tradeStatus), QStringLiteral("Active"));
        QCOMPARE(first.value(Sku::Field::package), QStringLiteral("Strip"));
        QCOMPARE(first.value(Sku::Field::salt), QStringLiteral("Paracetamol"));
        QCOMPARE(first.value(Sku::Field::variant), QString());
        // The name is composed, trimmed, never read.
        QCOMPARE(first.skuNameText(), QStringLiteral("Pyrexol 500mg 10 Tablets"));
        // Outside the migration no skip flag and no source name are read.
        QCOMPARE(first.skipNewSkuCreation(), QStringLiteral("false"));
        QCOMPARE(first.sourceMedicineName(), QString());
        // The second row's GST cell holds "null", which becomes 5%, and its "active" is not an
        // exact status, so it comes in empty. The third row's "Nil" is dropped in the same way.
        QCOMPARE(result.rows.at(1).value(Sku::Field::GST), QStringLiteral("5%"));
        QCOMPARE(result.rows.at(1).value(Sku::Field::tradeStatus), QString());
        QCOMPARE(result.rows.at(2).value(Sku::Field::GST), QString());
        QCOMPARE(result.rows.at(2).value(Sku::Field::tradeStatus), QStringLiteral("On hold"));
    }

    void firstRowOneReadsTheHeaderAndEmptyRowsStay()
    {
        SkuProfile1 format = ordinaryFormat();
        format.rowStartIndex = QStringLiteral("1");
        // The middle row's only text is empty, so nothing is written for it and the file has a gap
        // between rows 1 and 3. The reader must fill that gap, or later rows would move up.
        const QString path = workbook(QStringLiteral("header.xlsx"),
                                      {{{t("Company"), t("Product")}, {t("")}, ordinaryRow("Pyrexol", 5.0)}});
        const SkuReadResult result = read(path, format);
        QVERIFY(result.ok());
        // Header, empty row and data row: with first row 1 nothing is skipped.
        QCOMPARE(result.rows.size(), 3);
        QCOMPARE(result.rows.at(0).value(Sku::Field::product), QStringLiteral("Product"));
        // The empty row within the used area is an upload row with every value empty.
        for (int f = 0; f < Sku::kFieldCount; ++f)
            QCOMPARE(result.rows.at(1).value(static_cast<Sku::Field>(f)), QString());
        QCOMPARE(result.rows.at(2).value(Sku::Field::product), QStringLiteral("Pyrexol"));

        // A first row that is no number starts at the third row.
        format.rowStartIndex = QStringLiteral("first");
        const SkuReadResult third = read(path, format);
        QCOMPARE(third.rows.size(), 1);
        QCOMPARE(third.rows.first().value(Sku::Field::product), QStringLiteral("Pyrexol"));
    }

    void everySheetIsReadOneAfterAnother()
    {
        // The rows of both sheets are joined before the first row is applied. The two sheets hold
        // four rows, the format skips one, and three remain.
        const QString path = workbook(QStringLiteral("two.xlsx"),
                                      {{{t("Company"), t("Product")}, ordinaryRow("Alpha", 5.0)},
                                       {{t("Company"), t("Product")}, ordinaryRow("Beta", 18.0)}});
        const SkuReadResult result = read(path, ordinaryFormat());
        QVERIFY(result.ok());
        QStringList products;
        for (const Sku &sku : result.rows)
            products << sku.value(Sku::Field::product);
        // The second sheet's header is a row like any other.
        QCOMPARE(products, QStringList({"Alpha", "Product", "Beta"}));
    }

    void migrationReadsTheFixedFormatAndTheSkipFlag()
    {
        QList<Cell> shortRow = migrationRow("OLD-3", "Shortone", t(""));
        // Keeps columns A to L. The row then has no cell in M at all, which must read as "do not
        // skip" just as an empty M does.
        shortRow = shortRow.mid(0, 12); // no column M at all
        const QString path = workbook(QStringLiteral("migration.xlsx"),
                                      {{{t("Name"), t("Product")},
                                        migrationRow("OLD-1", "Brufen", true),
                                        migrationRow("OLD-2", "Combiflam", t("TRUE")),
                                        shortRow,
                                        migrationRow("OLD-4", "Emptyflag", t(""))}});
        // Migration mode is asked for by the third argument. The column format alone does not turn
        // on the reading of the skip flag.
        const SkuReadResult result = read(path, migrationSkuProfile(), true);
        QVERIFY2(result.ok(), qPrintable(result.error.value_or(QString())));
        QCOMPARE(result.rows.size(), 4);
        const Sku &first = result.rows.first();
        QCOMPARE(first.sourceMedicineName(), QStringLiteral("OLD-1"));
        QCOMPARE(first.skipNewSkuCreation(), QStringLiteral("true"));
        QCOMPARE(first.value(Sku::Field::product), QStringLiteral("Brufen"));
        QCOMPARE(first.value(Sku::Field::pack), QStringLiteral("15 Tablets"));
        QCOMPARE(first.value(Sku::Field::salt), QStringLiteral("Ibuprofen"));
        QCOMPARE(first.value(Sku::Field::tradeStatus), QStringLiteral("On hold"));
        QCOMPARE(first.value(Sku::Field::hsn), QStringLiteral("300490"));
        // The cell holds the number 12, which passes through the same steps as in an ordinary
        // file: "12", then "12%".
        QCOMPARE(first.value(Sku::Field::GST), QStringLiteral("12%"));
        QCOMPARE(first.value(Sku::Field::strength), QStringLiteral("400mg"));
        QCOMPARE(first.value(Sku::Field::company), QStringLiteral("Old Pharma"));
        QCOMPARE(first.value(Sku::Field::variant), QStringLiteral("SR"));
        QCOMPARE(first.value(Sku::Field::package), QStringLiteral("Strip"));
        QCOMPARE(first.skuNameText(), QStringLiteral("Brufen SR 400mg 15 Tablets"));
        // The flag was the text "TRUE" here and a real truth value in the row above; both give
        // "true".
        QCOMPARE(result.rows.at(1).skipNewSkuCreation(), QStringLiteral("true"));
        // A missing column M and an empty one both give "false", so a new SKU is left out only
        // where the file says so.
        QCOMPARE(result.rows.at(2).skipNewSkuCreation(), QStringLiteral("false"));
        QCOMPARE(result.rows.at(3).skipNewSkuCreation(), QStringLiteral("false"));

        // The same file in ordinary mode with the same format reads no flag.
        const SkuReadResult ordinary = read(path, migrationSkuProfile(), false);
        QCOMPARE(ordinary.rows.first().skipNewSkuCreation(), QStringLiteral("false"));
        // The source name is still read, because the format names column A for it. Only the skip
        // flag depends on the mode.
        QCOMPARE(ordinary.rows.first().sourceMedicineName(), QStringLiteral("OLD-1"));
    }

    // Every row of a longer file carries its texts and its composed name.
    void aFewHundredRowsAreReadWhole()
    {
        SheetRows rows{{t("Company")}};
        // qPrintable() points into a temporary that lives to the end of the statement. That is
        // long enough, as ordinaryRow() copies the text into a QString at once.
        for (int i = 0; i < 400; ++i)
            rows.append(ordinaryRow(qPrintable(QStringLiteral("Item%1").arg(i)), 18.0));
        const SkuReadResult result = read(workbook(QStringLiteral("long.xlsx"), {rows}), ordinaryFormat());
        QCOMPARE(result.rows.size(), 400);
        // Each name carries its row number, so a lost, doubled or swapped row fails at its own
        // index. The right count alone would not show that.
        for (int i = 0; i < 400; ++i)
            QCOMPARE(result.rows.at(i).skuNameText(), QStringLiteral("Item%1 500mg 10 Tablets").arg(i));
    }

    // A column past a row's last cell is empty, not the end of the reading.
    void aColumnPastTheRowsCellsIsEmpty()
    {
        SkuProfile1 format = ordinaryFormat();
        // AZ is column 52 (26 for A to Z, then 26 more), while the rows written here have 13
        // cells.
        format.salt = QStringLiteral("AZ");
        const SkuReadResult result =
            read(workbook(QStringLiteral("narrow.xlsx"), {{{t("h")}, ordinaryRow("Alpha", 5.0), ordinaryRow("Beta", 5.0)}}),
                 format);
        QVERIFY(result.ok());
        // Both rows must be there: a missing cell in the first may not end the reading before the
        // second.
        QCOMPARE(result.rows.size(), 2);
        QCOMPARE(result.rows.at(1).value(Sku::Field::salt), QString());
    }

    // The README's sample, read with the format it names, and its migration twin.
    void theSamplesReadWithTheirFormats()
    {
        // The columns follow the sample's own layout and differ from ordinaryFormat(). If the
        // sample's columns are moved, this format has to move with them.
        SkuProfile1 format;
        format.rowStartIndex = QStringLiteral("2");
        format.company = QStringLiteral("A");
        format.product = QStringLiteral("B");
        format.variant = QStringLiteral("C");
        format.strength = QStringLiteral("D");
        format.pack = QStringLiteral("E");
        format.salt = QStringLiteral("F");
        format.package = QStringLiteral("G");
        format.tradeStatus = QStringLiteral("H");
        format.hsn = QStringLiteral("I");
        format.GST = QStringLiteral("J");
        // The directory macro is a string literal, joined with the rest when compiling, so the
        // samples are found whatever the working directory is.
        const QString samples = QStringLiteral(BRIVANA_SEED_DIR "/samples/");
        const SkuReadResult result = read(samples + QStringLiteral("sku_upload_sample.xlsx"), format);
        QVERIFY2(result.ok(), qPrintable(result.error.value_or(QString())));
        QCOMPARE(result.rows.size(), 12);
        QCOMPARE(result.rows.at(1).skuNameText(), QStringLiteral("Feverin Plus 650mg 15 Tablets"));
        QCOMPARE(result.rows.at(1).value(Sku::Field::hsn), QStringLiteral("30049099"));
        QCOMPARE(result.rows.at(2).value(Sku::Field::GST), QStringLiteral("18%"));
        QCOMPARE(result.rows.at(10).value(Sku::Field::GST), QStringLiteral("0%"));
        // This row's status is not one of the exact texts, so it comes in empty; the sample shows
        // what a user gets for such a cell.
        QCOMPARE(result.rows.at(7).value(Sku::Field::tradeStatus), QString());

        const SkuReadResult migration =
            read(samples + QStringLiteral("sku_upload_migration_sample.xlsx"), migrationSkuProfile(), true);
        QVERIFY2(migration.ok(), qPrintable(migration.error.value_or(QString())));
        QCOMPARE(migration.rows.size(), 12);
        QCOMPARE(migration.rows.first().skipNewSkuCreation(), QStringLiteral("true"));
        QCOMPARE(migration.rows.first().sourceMedicineName(), QStringLiteral("FEVERIN 500MG"));
        QCOMPARE(migration.rows.at(1).skipNewSkuCreation(), QStringLiteral("false"));
        // Both samples hold the same twelve items in different columns, so names and all fields
        // must agree row by row. An edit to one file has to be made in the other too.
        for (int i = 0; i < 12; ++i) {
            QCOMPARE(migration.rows.at(i).skuNameText(), result.rows.at(i).skuNameText());
            for (int f = 0; f < Sku::kFieldCount; ++f)
                QCOMPARE(migration.rows.at(i).value(static_cast<Sku::Field>(f)),
                         result.rows.at(i).value(static_cast<Sku::Field>(f)));
        }
    }

    void badInputGetsAMessageAndNoRows_data()
    {
        // The kind is only a word that the chain of ifs in the test turns into a file or a changed
        // format. A word the chain does not know would read the good file and fail at the first
        // check.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("csv") << "csv" << SkuUploadReader::kNotXlsx;
        QTest::newRow("no extension") << "bare" << SkuUploadReader::kNotXlsx;
        QTest::newRow("damaged workbook") << "damaged" << SkuUploadReader::kUnreadableFile;
        QTest::newRow("zip without sheets") << "empty zip" << SkuUploadReader::kUnreadableFile;
        QTest::newRow("missing file") << "missing" << SkuUploadReader::kUnreadableFile;
        QTest::newRow("first row 0") << "row 0" << SkuUploadReader::kFirstRowBelowOne;
        QTest::newRow("cell reference as letters") << "letters C1" << SkuUploadReader::kBadColumnLetters;
        // The source name's letters are checked in ordinary mode too, since this read does not ask
        // for migration.
        QTest::newRow("bad source letters") << "source 9" << SkuUploadReader::kBadColumnLetters;
    }
    void badInputGetsAMessageAndNoRows()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        // Written again for every table row. Cases that only change the format read this file, so
        // the error can come only from the format.
        const QString good = workbook(QStringLiteral("good.xlsx"), {{{t("h")}, ordinaryRow("Alpha", 5.0)}});
        SkuProfile1 format = ordinaryFormat();
        QString path = good;
        // Writes raw bytes under the given name and returns the full path. The file is closed when
        // the QFile goes out of scope, before any read starts.
        const auto file = [&](const QString &name, const QByteArray &bytes) {
            QFile f(m_dir.filePath(name));
            if (f.open(QIODevice::WriteOnly))
                f.write(bytes);
            return f.fileName();
        };
        // Each branch changes either the path or the format, never both, so one cause stands
        // behind each message. The damaged file begins like a zip and goes on with filler, and the
        // empty zip is an archive with no entries, so both get past the check of the file name and
        // fail on their content.
        if (kind == QLatin1String("csv"))
            path = file(QStringLiteral("list.csv"), "Company,Product\nAcme,Alpha\n");
        else if (kind == QLatin1String("bare"))
            path = file(QStringLiteral("list"), "x");
        else if (kind == QLatin1String("damaged"))
            path = file(QStringLiteral("damaged.xlsx"), QByteArray("PK\x03\x04", 4) + QByteArray(500, '\x7f'));
        else if (kind == QLatin1String("empty zip"))
            path = file(QStringLiteral("nosheets.xlsx"), QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'));
        else if (kind == QLatin1String("missing"))
            path = m_dir.filePath(QStringLiteral("gone.xlsx"));
        else if (kind == QLatin1String("row 0"))
            format.rowStartIndex = QStringLiteral("0");
        else if (kind == QLatin1String("letters C1"))
            format.hsn = QStringLiteral("C1");
        else if (kind == QLatin1String("source 9"))
            format.sourceMedicineName = QStringLiteral("9");
        const SkuReadResult result = read(path, format);
        // Also guards the next line, which dereferences the error: on a successful read the test
        // stops here.
        QVERIFY(!result.ok());
        QCOMPARE(*result.error, message);
        QVERIFY(result.rows.isEmpty());
        // The good file still reads: nothing was left half-done.
        QCOMPARE(read(good, ordinaryFormat()).rows.size(), 1);
    }
};

// Creates an application object before the test object and keeps it for the whole run, unlike the
// appless main that suits tests of plain models.
QTEST_MAIN(TestSkuUploadReader)
#include "test_sku_upload_reader.moc"
