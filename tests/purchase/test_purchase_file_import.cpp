// The supplier invoice file import: every row-check rule and its message, the
// ten-message cut, the file's date form, GST and discount derivation, the first data
// row, column letters in either case, the mapping laid over the rows by position,
// the import's own failures and a damaged workbook told, and the rows the invoice
// had put back when an import fails or its rows are refused.
#include "core/calculations/calculation_clock.h"
#include "core/logging/logger.h"
#include "purchase/controllers/excel_data_validator.h"
#include "purchase/controllers/excel_format_provider.h"
#include "purchase/controllers/purchase_file_controller.h"
#include "purchase/controllers/purchase_invoice_provider.h"
#include "purchase/controllers/purchase_invoice_providers.h"
#include "purchase/views/purchase_file_dialogs.h"
#include "support/fake_platform_services.h"
#include "widgets/buttons/raised_button.h"
#include "support/flash_text.h"
#include "support/log_lines.h"
#include "support/scripted_rest.h"
#include "support/wait_for.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>
#include <zip.h>

namespace {

using Cells = QHash<QChar, QString>;

// A format over the columns A (name) to O.
QJsonObject wideFormat(const QString &firstRow = QStringLiteral("2"))
{
    // Each entry names a column by its letter, A being the first cell of a row. The letters follow
    // the order of kHeader, and the two must change together. The first data row counts from 1, so
    // "2" passes over the header.
    return QJsonObject{{"rowStartIndex", firstRow}, {"skuNameIndex", "A"}, {"packIndex", "B"},
                       {"batchIndex", "C"},         {"expiryIndex", "D"},  {"quantityIndex", "E"},
                       {"freeIndex", "F"},          {"MRPIndex", "G"},     {"purchaseRateIndex", "H"},
                       {"disc1Index", "I"},         {"disc2Index", "J"},   {"disc1AmountIndex", "K"},
                       {"SGSTIndex", "L"},          {"CGSTIndex", "M"},    {"IGSTIndex", "N"},
                       {"HSNIndex", "O"}};
}

// Fifteen cells, for the columns A to O of wideFormat().
const QStringList kHeader{"Item", "Pack", "Batch", "Expiry", "Qty", "Free", "MRP", "Rate", "D1", "D2",
                          "D1 Amt", "SGST", "CGST", "IGST", "HSN"};

// A good line; `changes` sets columns by letter.
FileRow line(const Cells &changes = Cells())
{
    // Passes every row check as it stands, so a test changes only the cell it is about. SGST 6 and
    // CGST 6 make a GST of 12, and the discounts, the discount amount and IGST are left empty.
    QStringList cells{"Parlumo 500", "10 Tablets", "B1", "03/27", "10", "1", "120", "80", "", "", "",
                      "6", "6", "", "3004"};
    // The letter's distance from 'A' is the cell's place: 'E' gives 4, the quantity. Only the
    // capitals A to O have a cell here.
    for (auto it = changes.cbegin(); it != changes.cend(); ++it)
        cells[it.key().toLatin1() - 'A'] = it.value();
    FileRow row;
    for (const QString &cell : cells)
        row.append(cell);
    return row;
}

// Makes a row of any length, for the header and for lines that stop after a few cells.
FileRow cells(const QStringList &texts)
{
    FileRow row;
    for (const QString &text : texts)
        row.append(text);
    return row;
}

// The header takes the first place, so the first line given is "Row 2" in the messages.
FileRows withHeader(const QList<FileRow> &rows)
{
    FileRows all{cells(kHeader)};
    for (const FileRow &row : rows)
        all.append(row);
    return all;
}

// Goes through QVariant so that texts and numbers can be compared alike. A missing key and a null
// both read as an empty text, so tests that care about the JSON kind look at the value itself.
QString text(const QJsonValue &record, const char *key)
{
    return record.toObject().value(QLatin1String(key)).toVariant().toString();
}

// Nothing is quoted, so a cell must not hold a comma, a quotation mark or a line break. Every line
// ends in CR and LF, the last one too.
QString csvOf(const QList<QStringList> &rows)
{
    QStringList lines;
    for (const QStringList &row : rows)
        lines.append(row.join(QLatin1Char(',')));
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

} // namespace

// The tests work at three levels: extractRows() and its helpers on rows made in memory,
// extractData() on a file with a scripted mapping reply, and the invoice's processFile() and
// pickFile() as the screen calls them. All but the first need the page, the server and the invoice
// that init() sets up.
class TestPurchaseFileImport : public QObject {
    Q_OBJECT

    std::unique_ptr<ScriptedRest> m_rest;
    // Lives as long as the test object and not just for one test, so a second "bill.csv"
    // overwrites the first.
    QTemporaryDir m_dir;
    QWidget *m_page = nullptr;
    // Made for the page in each init(); cleanup() only clears the pointer.
    PurchaseInvoiceMultiProvider *m_bundle = nullptr;

    PurchaseInvoiceProvider *invoice() { return m_bundle->invoice(); }
    ScriptedServer &server() { return *m_rest->server; }

    // Gives the full path, or an empty text when the file could not be opened or fully written.
    // The file is closed on return, so its bytes are written out before an import opens it.
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        QFile file(m_dir.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return {};
        return file.fileName();
    }

    // The invoice of a supplier with that personal format chosen.
    void chooseSupplier(const QJsonObject &format)
    {
        SupplierSearchModel supplier;
        supplier.supplierID = QStringLiteral("SUP-7");
        supplier.gstin = QStringLiteral("29ABCDE1234F1Z5");
        invoice()->setSelectedSupplier(supplier);
        invoice()->setExcelLocalFormat(format);
        // The format has to be set and also selected as the supplier's own. Tests that skip this
        // function have no format, which is the first failure in failuresAreTold_data().
        invoice()->setOwnFormatSelected(true);
    }

    // One filled row and one blank. The text "Typed before" and the count of 2 are how a test
    // recognises these rows when they are put back.
    QList<PurchaseInvoiceRowData> typedRows()
    {
        PurchaseInvoiceRowData typed;
        typed.skuID = QStringLiteral("SKU-9");
        typed.itemSearchText = QStringLiteral("Typed before");
        typed.quantity = QStringLiteral("4");
        return {typed, PurchaseInvoiceRowData()};
    }

private Q_SLOTS:
    void init()
    {
        m_rest = std::make_unique<ScriptedRest>();
        m_page = m_rest->page();
        m_page->show();
        m_bundle = new PurchaseInvoiceMultiProvider(m_page);
        // Comes before any use of the invoice, so that the tests work with the bundle as a
        // connected whole.
        m_bundle->wire();
        // Pins the present to 10 January 2026, so that results which depend on the date stay the
        // same on whatever day the tests run.
        CalculationClock::setNow([] { return QDateTime(QDate(2026, 1, 10), QTime(10, 0)); });
    }

    void cleanup()
    {
        // The replaced clock is a static setting and would otherwise stay in force after the test.
        CalculationClock::reset();
        m_bundle = nullptr;
        m_rest.reset();
    }

    // Each number rule of a row, and the record keys the row check reads.
    void rowCheckRules_data()
    {
        QTest::addColumn<Cells>("changes");
        QTest::addColumn<QStringList>("messages");
        // Each case has a single line below the header, hence the fixed "Row 2".
        const auto one = [](const QString &m) { return QStringList{QStringLiteral("Row 2: ") + m}; };
        QTest::newRow("good") << Cells{} << QStringList{};
        QTest::newRow("quantity 0") << Cells{{'E', "0"}}
                                    << one("Quantity must be greater than 0. Found: 0.0");
        // An empty quantity is read as 0 and fails the range rule, while an empty MRP or rate is
        // reported as missing.
        QTest::newRow("quantity empty reads 0") << Cells{{'E', ""}}
                                                << one("Quantity must be greater than 0. Found: 0.0");
        // The second character is the letter O, not a zero. Letters have a message of their own,
        // which comes before the one for an invalid number.
        QTest::newRow("quantity letters") << Cells{{'E', "1O"}}
                                          << one("Quantity must be a number. Found alphabetic characters in: \"1O\"");
        // No letters here, so the text gets past the first check and fails as a number: a comma is
        // not taken as a decimal sign.
        QTest::newRow("quantity not a number") << Cells{{'E', "1,5"}}
                                               << one("Quantity has invalid numeric value: \"1,5\"");
        QTest::newRow("quantity negative") << Cells{{'E', "-2"}}
                                           << one("Quantity must be greater than 0. Found: -2.0");
        QTest::newRow("free negative") << Cells{{'F', "-1"}}
                                       << one("Free cannot be negative. Found: -1.0");
        // Free goods may be left out or be 0; only a negative count is refused.
        QTest::newRow("free empty passes") << Cells{{'F', ""}} << QStringList{};
        QTest::newRow("free 0 passes") << Cells{{'F', "0"}} << QStringList{};
        QTest::newRow("MRP empty") << Cells{{'G', ""}}
                                   << one("MRP is required and cannot be empty.");
        QTest::newRow("MRP 0") << Cells{{'G', "0"}} << one("MRP must be greater than 0. Found: 0.0");
        QTest::newRow("rate empty") << Cells{{'H', ""}}
                                    << one("Purchase Rate is required and cannot be empty.");
        QTest::newRow("rate letters") << Cells{{'H', "Rs 80"}}
                                      << one("Purchase Rate must be a number. Found alphabetic characters in: \"Rs 80\"");
        // The range includes both ends. 100 passes below, and so does the 0 that an empty discount
        // is read as.
        QTest::newRow("discount over 100") << Cells{{'I', "120"}}
                                           << one("Discount1% must be between 0-100. Found: 120.0");
        QTest::newRow("discount below 0") << Cells{{'I', "-5"}}
                                          << one("Discount1% must be between 0-100. Found: -5.0");
        QTest::newRow("discount 100 passes") << Cells{{'I', "100"}} << QStringList{};
        QTest::newRow("discount2 letters") << Cells{{'J', "abc"}}
                                           << one("Discount2% must be a number between 0-100. Found alphabetic characters in: \"abc\"");
        QTest::newRow("discount2 not a number") << Cells{{'J', "1..5"}}
                                                << one("Discount2% has invalid numeric value: \"1..5\"");
        QTest::newRow("GST 18.5 passes") << Cells{{'N', "18.5"}} << QStringList{};
        // The percent sign is no letter, so this gets the message for an invalid number. IGST is
        // reported simply as GST, the one rate a row ends up with.
        QTest::newRow("IGST 18%") << Cells{{'N', "18%"}}
                                  << one("GST has invalid numeric value: \"18%\"");
        // No expiry is made up: an empty one and one no date form reads both fail.
        QTest::newRow("expiry empty") << Cells{{'D', ""}}
                                      << one("Expiry is required and cannot be empty.");
        // Looks like a date, but no month 13 exists, whichever of the first two parts is taken as
        // the month.
        QTest::newRow("expiry unreadable") << Cells{{'D', "13/13/26"}}
                                           << one("Expiry is not a date that can be read: \"13/13/26\"");
        QTest::newRow("expiry words") << Cells{{'D', "soon"}}
                                      << one("Expiry is not a date that can be read: \"soon\"");
        // The check does not stop at the first fault; it collects them in the order quantity, MRP,
        // expiry.
        QTest::newRow("all of a row's faults") << Cells{{'E', "0"}, {'G', ""}, {'D', ""}}
                                               << QStringList{"Row 2: Quantity must be greater than 0. Found: 0.0",
                                                              "Row 2: MRP is required and cannot be empty.",
                                                              "Row 2: Expiry is required and cannot be empty."};
    }
    void rowCheckRules()
    {
        QFETCH(Cells, changes);
        QFETCH(QStringList, messages);
        const PurchaseFileController::Extracted out =
            PurchaseFileController::extractRows(withHeader({line(changes)}), wideFormat());
        QCOMPARE(out.validationErrors, messages);
        // A row with even one message is not accepted.
        QCOMPARE(out.accepted, messages.isEmpty() ? 1 : 0);
    }

    // The messages name each row by its place among all rows read, header included.
    void messagesNameTheRowsOfTheFile()
    {
        // The header is row 1 and the good line row 2. The line without a name is row 4: it is
        // skipped without a message but keeps its place, so the last fault is told as row 5, where
        // the user finds it in the file.
        const PurchaseFileController::Extracted out = PurchaseFileController::extractRows(
            withHeader({line(), line({{'E', "0"}}), cells({"", "no name"}), line({{'G', "x"}})}), wideFormat());
        QCOMPARE(out.validationErrors,
                 (QStringList{"Row 3: Quantity must be greater than 0. Found: 0.0",
                              "Row 5: MRP must be a number. Found alphabetic characters in: \"x\""}));
        QCOMPARE(out.accepted, 1);
        QCOMPARE(out.skipped, 1);
    }

    void validatorFieldChecks()
    {
        ExcelDataValidator validator;
        // Blanks around a number are ignored.
        QVERIFY(validator.validateNumericField(" 5 ", "Free", 4, false, true));
        QVERIFY(validator.validatePercentageField("0", "GST", 4));
        // An empty percentage passes, as GST and discounts may be left out.
        QVERIFY(validator.validatePercentageField("", "GST", 4));
        QVERIFY(!validator.validateDateField("  ", 4));
        // Only the expiry has left a message, so the three checks that passed added none. A field
        // of blanks counts as empty.
        QCOMPARE(validator.validationErrors(), QStringList{"Row 4: Expiry is required and cannot be empty."});
        // Messages pile up in the validator until they are cleared, so one that is used again has
        // to be cleared first.
        validator.clearErrors();
        QVERIFY(!validator.hasErrors());
    }

    // Ten messages are shown, the rest counted on one line.
    void tenMessagesAndTheRest_data()
    {
        // Ten and eleven are the two sides of the limit. With 25 messages, 25 - 10 = 15 are only
        // counted.
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("shown");
        QTest::addColumn<QString>("more");
        QTest::newRow("one") << 1 << 1 << QString();
        QTest::newRow("ten") << 10 << 10 << QString();
        QTest::newRow("eleven") << 11 << 10 << QStringLiteral("... and 1 more error(s).");
        QTest::newRow("twenty-five") << 25 << 10 << QStringLiteral("... and 15 more error(s).");
    }
    void tenMessagesAndTheRest()
    {
        QFETCH(int, count);
        QFETCH(int, shown);
        QFETCH(QString, more);
        QList<FileRow> rows;
        // One fault in each row, so the number of messages equals the number of rows.
        for (int i = 0; i < count; ++i)
            rows.append(line({{'E', "0"}}));
        const PurchaseFileController::Extracted out = PurchaseFileController::extractRows(withHeader(rows), wideFormat());
        // Extraction keeps every message; only the dialog cuts the list.
        QCOMPARE(out.validationErrors.size(), count);
        PurchaseImportMessageDialog *dialog = PurchaseFileDialogs::showValidationErrors(m_page, out.validationErrors);
        // Becomes null when the dialog is destroyed, so the wait at the end proves that OK removes
        // it and does not merely hide it.
        QPointer<PurchaseImportMessageDialog> guard(dialog);
        QCOMPARE(dialog->findChild<QLabel *>("purchaseImportTitle")->text(), QStringLiteral("Excel Validation Errors"));
        QCOMPARE(dialog->findChild<QLabel *>("purchaseImportLead")->text(),
                 QStringLiteral("Found %1 validation error(s) in your Excel file:").arg(count));
        const QList<QLabel *> messages = dialog->findChildren<QLabel *>("purchaseImportMessage");
        QCOMPARE(messages.size(), shown);
        QCOMPARE(messages.first()->text(), QStringLiteral("Row 2: Quantity must be greater than 0. Found: 0.0"));
        QLabel *moreLine = dialog->findChild<QLabel *>("purchaseImportMore");
        // With ten messages or fewer the label does not exist at all, which is compared here as an
        // empty text.
        QCOMPARE(moreLine ? moreLine->text() : QString(), more);
        dialog->okButton()->click();
        QTRY_VERIFY(!guard);
    }

    // The file's date form is the latest known one that reads some expiry; every
    // expiry comes out "dd/MM/yy", day 25 where the text has none.
    void dateFormOfTheFile()
    {
        // One file mixes three ways of writing an expiry: month and year, a full date, and a
        // month's name with the year. The form chosen for the file must not make the lines written
        // in another form fail.
        const PurchaseFileController::Extracted out = PurchaseFileController::extractRows(
            withHeader({line({{'D', "03/26"}}), line({{'D', "15/03/26"}}), line({{'D', "11/27"}}),
                        line({{'D', "Mar-28"}})}),
            wideFormat());
        QVERIFY2(out.validationErrors.isEmpty(), qPrintable(out.validationErrors.join('\n')));
        QStringList expiries;
        for (const QJsonValue &record : out.records)
            expiries.append(text(record, "expiry"));
        // The full date keeps its own day 15. The others get day 25, so "Mar-28" becomes
        // "25/03/28".
        QCOMPARE(expiries, (QStringList{"25/03/26", "15/03/26", "25/11/27", "25/03/28"}));
    }

    void gstAndDiscountDerivation_data()
    {
        QTest::addColumn<Cells>("changes");
        QTest::addColumn<QString>("gst");
        QTest::addColumn<QString>("disc1");
        // The sum 6 + 6 is written with a decimal, "12.0", while a rate taken over from IGST keeps
        // the file's own text.
        QTest::newRow("SGST and CGST") << Cells{} << "12.0" << "0";
        QTest::newRow("no GST at all") << Cells{{'L', ""}, {'M', ""}} << "0.0" << "0";
        // An IGST of "0" gives way to SGST plus CGST, but "0.0" two cases below is kept as
        // written, so the sum of 12 does not appear there.
        QTest::newRow("IGST 0 sums the others") << Cells{{'N', "0"}} << "12.0" << "0";
        QTest::newRow("IGST as written") << Cells{{'N', "12"}} << "12" << "0";
        QTest::newRow("IGST 0.0 as written") << Cells{{'N', "0.0"}} << "0.0" << "0";
        QTest::newRow("halves") << Cells{{'L', "2.5"}, {'M', "2.5"}} << "5.0" << "0";
        // The amount is turned into a share of the line's value: 50 / (10 x 20) x 100 = 25.00.
        QTest::newRow("amount to percent")
            << Cells{{'E', "10"}, {'H', "20"}, {'K', "50"}} << "12.0" << "25.00";
        // A percentage given in the file wins, and the amount beside it is not used.
        QTest::newRow("amount beside a percent")
            << Cells{{'E', "10"}, {'H', "20"}, {'I', "5"}, {'K', "50"}} << "12.0" << "5";
        // With the quantity written "10.0" no percentage is worked out and the discount stays "0".
        QTest::newRow("amount, quantity 10.0")
            << Cells{{'E', "10.0"}, {'H', "20"}, {'K', "50"}} << "12.0" << "0";
        // 3 units at 7 make 21, and 1 / 21 x 100 = 4.7619..., rounded to two decimals.
        QTest::newRow("amount, rate 3")
            << Cells{{'E', "3"}, {'H', "7"}, {'K', "1"}} << "12.0" << "4.76";
    }
    void gstAndDiscountDerivation()
    {
        QFETCH(Cells, changes);
        QFETCH(QString, gst);
        QFETCH(QString, disc1);
        const PurchaseFileController::Extracted out =
            PurchaseFileController::extractRows(withHeader({line(changes)}), wideFormat());
        QCOMPARE(out.records.size(), 1);
        // The record holds the whole GST under "sgst", whichever columns it came from.
        QCOMPARE(text(out.records.first(), "sgst"), gst);
        QCOMPARE(text(out.records.first(), "pDisc1"), disc1);
    }

    // The number counts rows from 1, so 3 passes over two rows and may be a text or a JSON number.
    // With 1, 0 or anything that is no number, reading starts at the first row, so a bad entry
    // loses no lines.
    void firstDataRow_data()
    {
        QTest::addColumn<QJsonValue>("rowStart");
        QTest::addColumn<QStringList>("names");
        const QStringList all{"R1", "R2", "R3", "R4"};
        QTest::newRow("3") << QJsonValue("3") << QStringList{"R3", "R4"};
        QTest::newRow("number 3") << QJsonValue(3) << QStringList{"R3", "R4"};
        QTest::newRow("1") << QJsonValue("1") << all;
        QTest::newRow("0") << QJsonValue("0") << all;
        QTest::newRow("empty") << QJsonValue("") << all;
        QTest::newRow("letters") << QJsonValue("two") << all;
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << all;
    }
    void firstDataRow()
    {
        QFETCH(QJsonValue, rowStart);
        QFETCH(QStringList, names);
        QJsonObject format = wideFormat();
        // An undefined value stands for a format that has no such entry.
        if (rowStart.isUndefined())
            format.remove("rowStartIndex");
        else
            format.insert("rowStartIndex", rowStart);
        // No header here: the first row is a line too.
        const FileRows rows{line({{'A', "R1"}}), line({{'A', "R2"}}), line({{'A', "R3"}}), line({{'A', "R4"}})};
        const PurchaseFileController::Extracted out = PurchaseFileController::extractRows(rows, format);
        // The names show which rows were read and also that they keep the order of the file.
        QStringList got;
        for (const QJsonValue &record : out.records)
            got.append(text(record, "skuName"));
        QCOMPARE(got, names);
    }

    // Column letters in either case; an empty entry reads empty ("0" for the counts
    // and discounts); the cells as the import reads them.
    void columnsAndCells()
    {
        QJsonObject format = wideFormat();
        format.insert("skuNameIndex", "a");
        format.insert("batchIndex", "c");
        format.insert("freeIndex", "");
        format.insert("disc2Index", "");
        // Column Z is past the fifteen cells of a line, so the pack must read as empty rather than
        // fail the import.
        format.insert("packIndex", "Z");
        const PurchaseFileController::Extracted out =
            PurchaseFileController::extractRows(withHeader({line({{'F', "3"}, {'J', "4"}})}), format);
        QCOMPARE(out.records.size(), 1);
        const QJsonValue record = out.records.first();
        QCOMPARE(text(record, "skuName"), QStringLiteral("Parlumo 500"));
        // "bill_product" keeps the name as the supplier wrote it, beside "skuName", which a
        // mapping may replace.
        QCOMPARE(text(record, "bill_product"), QStringLiteral("Parlumo 500"));
        QCOMPARE(text(record, "batch"), QStringLiteral("B1"));
        QCOMPARE(text(record, "free"), QStringLiteral("0"));
        QCOMPARE(text(record, "pDisc2"), QStringLiteral("0"));
        QCOMPARE(text(record, "pack"), QString());
        QCOMPARE(text(record, "skuID"), QString());
        // Compared as a JSON value, since it has to be a real boolean and not a text.
        QCOMPARE(record.toObject().value("sellLoose"), QJsonValue(false));
        // One entry for each record, in the same order. The mapping reply is matched by position,
        // so this order must hold.
        QCOMPARE(out.products, (QJsonArray{QJsonObject{{"product", "Parlumo 500"}}}));

        QCOMPARE(PurchaseFileController::excelIndexFor(format, "skuNameIndex"), 0);
        // The letters go on past Z, which is 25, so "aa" is 26.
        QCOMPARE(PurchaseFileController::excelIndexFor(QJsonObject{{"k", "aa"}}, "k"), 26);
        // A digit makes the entry unusable. It gives -1 like a missing entry, and readCell() reads
        // -1 as an empty cell.
        QCOMPARE(PurchaseFileController::excelIndexFor(QJsonObject{{"k", "A1"}}, "k"), -1);
        QCOMPARE(PurchaseFileController::excelIndexFor(QJsonObject{}, "k"), -1);
        // A number, the word null in two spellings, a cell without a value and a text with blanks
        // around it.
        const FileRow row{QVariant(12.5), QString(" Null "), QString("NULL"), QVariant(), QString("  x ")};
        QCOMPARE(PurchaseFileController::readCell(row, 0), QStringLiteral("12.5"));
        // The word null counts as empty in any case and with blanks around it.
        QCOMPARE(PurchaseFileController::readCell(row, 1), QString());
        QCOMPARE(PurchaseFileController::readCell(row, 2), QString());
        QCOMPARE(PurchaseFileController::readCell(row, 3), QString());
        QCOMPARE(PurchaseFileController::readCell(row, 4), QStringLiteral("x"));
        // Places past the end and below 0 read as empty, so lines shorter than the format are no
        // error.
        QCOMPARE(PurchaseFileController::readCell(row, 9), QString());
        QCOMPARE(PurchaseFileController::readCell(row, -1), QString());
        QCOMPARE(PurchaseFileController::readCell(row, -3), QString());
        QCOMPARE(PurchaseFileController::readCellOrZero(row, 2), QStringLiteral("0"));
    }

    // The mapping reply by position: a shorter reply leaves the rest unmapped; an
    // entry without "skuID" leaves its row as read; missing keys empty the row's;
    // the catalogue's GST and HSN only where the file gives none.
    void mappingByPosition()
    {
        // The first line has no GST and the second no HSN, so each can show the catalogue's value
        // stepping in for one field while the file's own value stays in the other.
        QJsonArray records = PurchaseFileController::extractRows(
                                 withHeader({line({{'L', ""}, {'M', ""}}), line({{'A', "Own name"}, {'O', ""}}),
                                             line({{'A', "Third"}}), line({{'A', "Fourth"}})}),
                                 wideFormat())
                                 .records;
        QCOMPARE(records.size(), 4);
        // Three entries for four records: one nearly full, one with only some keys, and one empty.
        const QJsonArray reply{
            QJsonObject{{"skuID", "SKU-1"}, {"pack", "15 Tablets"}, {"medicine_name", "Parlumo 500 15 Tablets"},
                        {"gst", "5"}, {"hsn", "9999"}, {"regBD", "5"}, {"preBD", QJsonValue::Null},
                        {"regLD", "4"}, {"preLD", "3"}, {"sellLoose", "true"}},
            QJsonObject{{"skuID", "SKU-2"}, {"gst", "18"}, {"hsn", "3003"}},
            QJsonObject{},
        };
        // Changes the records in place.
        PurchaseFileController::applySkuMapping(records, reply);
        const QJsonValue first = records.at(0);
        QCOMPARE(text(first, "skuID"), QStringLiteral("SKU-1"));
        QCOMPARE(text(first, "pack"), QStringLiteral("15 Tablets"));
        QCOMPARE(text(first, "skuName"), QStringLiteral("Parlumo 500 15 Tablets"));
        QCOMPARE(text(first, "sgst"), QStringLiteral("5")); // the file's 0.0
        QCOMPARE(text(first, "hsn"), QStringLiteral("3004")); // the file's stays
        QCOMPARE(text(first, "regBD"), QStringLiteral("5"));
        QCOMPARE(text(first, "preBD"), QString());
        // The reply's text "true" becomes a real boolean; the second entry, which lacks the key,
        // ends as false.
        QCOMPARE(first.toObject().value("sellLoose"), QJsonValue(true));
        // The supplier's own name survives the mapping, although "skuName" now holds the
        // catalogue's.
        QCOMPARE(text(first, "bill_product"), QStringLiteral("Parlumo 500"));
        const QJsonValue second = records.at(1);
        QCOMPARE(text(second, "skuID"), QStringLiteral("SKU-2"));
        QCOMPARE(text(second, "pack"), QString()); // no "pack": emptied
        QCOMPARE(text(second, "skuName"), QString());
        QCOMPARE(text(second, "sgst"), QStringLiteral("12.0")); // the file's non-zero GST stays
        QCOMPARE(text(second, "hsn"), QStringLiteral("3003"));
        QCOMPARE(text(second, "bill_product"), QStringLiteral("Own name"));
        QCOMPARE(second.toObject().value("sellLoose"), QJsonValue(false));
        QCOMPARE(text(records.at(2), "skuID"), QString());
        // An entry without "skuID" changes nothing, so the name from the file stays. With an entry
        // that only lacks other keys, such as the second, the name is emptied instead.
        QCOMPARE(text(records.at(2), "skuName"), QStringLiteral("Third"));
        QCOMPARE(text(records.at(3), "skuID"), QString());

        // The request is compared after parsing, so the order of its keys does not matter.
        QCOMPARE(QJsonDocument::fromJson(PurchaseFileController::mappingRequest(
                                             QJsonArray{QJsonObject{{"product", "A"}}}, "SUP-7")
                                             .toUtf8())
                     .object(),
                 (QJsonObject{{"bill_products", QJsonArray{QJsonObject{{"product", "A"}}}}, {"supplierID", "SUP-7"}}));
    }

    // A whole import of a .csv file against a scripted mapping: the rows reach the
    // invoice in file order, mapped or not, and the progress ends full.
    void importsACsvFile()
    {
        chooseSupplier(wideFormat());
        const QString path = writeFile(
            "bill.csv", csvOf({kHeader,
                               {"Parlumo 500", "10 Tablets", "B1", "03/27", "10", "1", "120", "80", "", "", "", "6",
                                "6", "", "3004"},
                               {"Unknown cream", "30 g", "B2", "05/28", "2", "0", "60", "40", "10", "", "", "9", "9",
                                "", ""}})
                            .toUtf8());
        // The second entry is empty: the cream has no match and must still reach the invoice, with
        // its name but without an SKU.
        server().setReply("/getPurchaseSkuMapping/",
                          {200, R"([{"skuID":"SKU-1","pack":"10 Tablets","medicine_name":"Parlumo 500 10 Tablets",
                                     "gst":"12","hsn":"3004","regBD":"5","preBD":"5","regLD":"5","preLD":"5"},{}])"});
        // These two give empty lists, so no earlier purchases and no margins come into the rows.
        server().setReply("/getLatestPurchaseForSkuID/", {200, "[]"});
        server().setReply("/getRetailPurchaseLastMargin/", {200, "[]"});
        QVERIFY(waitForTask(PurchaseFileController(invoice()).extractData(path, m_page)));
        // The two lines of the file and one further row after them.
        QTRY_COMPARE(invoice()->itemsList().size(), 3);
        const QList<PurchaseInvoiceRowData> &rows = invoice()->itemsList();
        QCOMPARE(rows.at(0).skuID, QStringLiteral("SKU-1"));
        QCOMPARE(rows.at(0).expiry, QStringLiteral("25/03/27"));
        QCOMPARE(rows.at(1).skuID, QString());
        QCOMPARE(rows.at(1).billProduct, QStringLiteral("Unknown cream"));
        QVERIFY(invoice()->totalAmount() > Money());
        QCOMPARE(invoice()->progressValue(), 1.0);
        // The mapping is asked first, in one request that covers both products.
        const QJsonObject body = QJsonDocument::fromJson(server().requests().first().body).object();
        QCOMPARE(server().requests().first().path, QStringLiteral("/getPurchaseSkuMapping/"));
        QCOMPARE(body.value("supplierID").toString(), QStringLiteral("SUP-7"));
        QCOMPARE(body.value("bill_products").toArray().size(), 2);
    }

    // The import's own failures end with their warnings; a failed mapping loads the
    // rows unmapped.
    void failuresAreTold_data()
    {
        // The first column says whether a format is chosen at all, and the last holds the start of
        // the expected warning.
        QTest::addColumn<bool>("ownFormat");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("warning");
        QTest::newRow("no format") << false << QByteArray("a,b\r\n") << "bill.csv"
                                   << "Error processing Excel file: Exception: Excel format data is missing or invalid";
        // An empty file gives no rows, while the next case has rows but no line with a name. The
        // two have different messages.
        QTest::newRow("no rows") << true << QByteArray() << "bill.csv"
                                 << "Error processing Excel file: Exception: No data found in Excel file";
        QTest::newRow("no names") << true << csvOf({kHeader, {"", "10 Tablets"}}).toUtf8() << "bill.csv"
                                  << "Error processing Excel file: Exception: No valid data could be extracted from the Excel file";
        // For a file that cannot be read as its ending says, only the lead is compared; the rest
        // of the text is left open.
        QTest::newRow("not a workbook") << true << QByteArray("plain text") << "bill.xlsx"
                                        << "Error processing Excel file: ";
        QTest::newRow("another kind of file") << true << QByteArray("x") << "bill.pdf" << "Error processing Excel file: ";
    }
    void failuresAreTold()
    {
        QFETCH(bool, ownFormat);
        QFETCH(QByteArray, file);
        QFETCH(QString, name);
        QFETCH(QString, warning);
        if (ownFormat)
            chooseSupplier(wideFormat());
        const QString path = writeFile(name, file);
        QVERIFY(!waitForTask(PurchaseFileController(invoice()).extractData(path, m_page)));
        QVERIFY2(flashText(m_page->window()).startsWith(warning), qPrintable(flashText(m_page->window())));
        // Each of these imports ends before the mapping, so the service is not asked for rows that
        // will not be loaded.
        QCOMPARE(server().countFor("/getPurchaseSkuMapping/"), 0);
    }

    // A failed or refused import puts back the rows the invoice had, and the
    // same file must be chosen again.
    void aFailedImportPutsThePreviousRowsBack_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("warning");
        // The line has no expiry, so the row check refuses it. The empty warning marks the case
        // that is told in a dialog instead of the flash bar.
        QTest::newRow("refused rows") << csvOf({kHeader, {"Parlumo", "", "B1", "", "10", "0", "120", "80"}}).toUtf8()
                                      << QString();
        // Only the header, which the format passes over, so nothing is left to read.
        QTest::newRow("no valid rows") << csvOf({kHeader}).toUtf8()
                                       << "Error processing Excel file: Exception: No valid data could be extracted from the Excel file";
    }
    void aFailedImportPutsThePreviousRowsBack()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, warning);
        chooseSupplier(wideFormat());
        invoice()->itemsList() = typedRows();
        // The file is set directly, as a pick would have left it, so the file dialog plays no part
        // here.
        invoice()->setExcelFile(writeFile("bill.csv", file));
        invoice()->setFileName("bill.csv");
        // Notes the number of rows at every change. The count is 2 before and after, so only this
        // record can show what happened in between.
        QList<int> sizesSeen;
        connect(invoice(), &PurchaseInvoiceProvider::changed, this,
                [this, &sizesSeen] { sizesSeen.append(int(invoice()->itemsList().size())); });
        waitForTask(invoice()->processFile(m_page));
        QCOMPARE(invoice()->itemsList().size(), 2);
        QCOMPARE(invoice()->itemsList().first().itemSearchText, QStringLiteral("Typed before"));
        QVERIFY(sizesSeen.contains(1)); // the grid was emptied while it ran
        QVERIFY(!invoice()->isFileLoading());
        QVERIFY(invoice()->fileName().isEmpty());
        // Only the name is cleared; the path stays set.
        QVERIFY(!invoice()->excelFile().isEmpty());
        if (warning.isEmpty()) {
            QPointer<PurchaseImportMessageDialog> dialog = m_page->window()->findChild<PurchaseImportMessageDialog *>();
            QVERIFY(dialog);
            QCOMPARE(dialog->findChild<QLabel *>("purchaseImportMessage")->text(),
                     QStringLiteral("Row 2: Expiry is required and cannot be empty."));
            dialog->okButton()->click();
            QTRY_VERIFY(!dialog);
        } else {
            QCOMPARE(flashText(m_page->window()), warning);
        }
        QCOMPARE(server().countFor("/getPurchaseSkuMapping/"), 0);
    }

    // A workbook whose styles cannot be read gets the damaged-file warning and dialog.
    void aDamagedWorkbookIsTold()
    {
        chooseSupplier(wideFormat());
        const QString path = m_dir.filePath("damaged.xlsx");
        // QFile::copy() does not overwrite, so the target must not exist yet. The copy also takes
        // over the sample's permissions, which may be read-only, hence the next line.
        QVERIFY(QFile::copy(QStringLiteral(BRIVANA_SEED_DIR "/samples/purchase_invoice_sample.xlsx"), path));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        int error = 0;
        // No flags: the archive must already exist and is opened for changes.
        zip_t *archive = zip_open(path.toLocal8Bit().constData(), 0, &error);
        QVERIFY(archive);
        // Breaks off in the middle of a tag, so it cannot be parsed as XML. It is static because
        // libzip does not copy the buffer and reads it only on closing.
        static const char broken[] = "<styleSheet><cellXfs><xf";
        // The size leaves out the terminating zero. The last argument 0 keeps libzip from freeing
        // the buffer, which is not on the heap.
        zip_source_t *source = zip_source_buffer(archive, broken, sizeof broken - 1, 0);
        // The flag replaces the workbook's own styles; without it, a name already in the archive
        // is an error. On success the archive owns the source.
        QVERIFY(zip_file_add(archive, "xl/styles.xml", source, ZIP_FL_OVERWRITE) >= 0);
        // The change is written to disk only here, so the import must not start earlier.
        QCOMPARE(zip_close(archive), 0);

        invoice()->itemsList() = typedRows();
        invoice()->setExcelFile(path);
        invoice()->setFileName("damaged.xlsx");
        waitForTask(invoice()->processFile(m_page));
        // The flash bar gives the short notice and the dialog the explanation; both must appear.
        QCOMPARE(flashText(m_page->window()), QStringLiteral("Excel file is damaged or corrupted. See details."));
        QPointer<PurchaseImportMessageDialog> dialog = m_page->window()->findChild<PurchaseImportMessageDialog *>();
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<QLabel *>("purchaseImportTitle")->text(), QStringLiteral("Excel File Error"));
        QVERIFY(dialog->findChild<QLabel *>("purchaseImportLead")->text().startsWith(
            "The Excel file you uploaded appears to be damaged or corrupted."));
        QCOMPARE(invoice()->itemsList().first().itemSearchText, QStringLiteral("Typed before"));
        dialog->okButton()->click();
        QTRY_VERIFY(!dialog);
    }

    // The file dialog: one .xlsx, .xls or .csv; a cancel keeps the file before; a
    // second pick while one is open asks nothing.
    void pickingAFile()
    {
        // Installed before the first pick, so that the scripted answers stand in for the system's
        // file dialog.
        FakePlatform platform = FakePlatform::install();
        platform.fileDialogs->openAnswer = m_dir.filePath("zorvik bill.xlsx");
        // Asked from a control of the page: the dialog belongs to its window, so the
        // keys come back there, and it opens in the home folder.
        auto *control = new QWidget(m_page);
        waitForTask(invoice()->pickFile(control));
        QCOMPARE(invoice()->excelFile(), m_dir.filePath("zorvik bill.xlsx"));
        QCOMPARE(invoice()->fileName(), QStringLiteral("zorvik bill.xlsx"));
        // The flag must be down again after a pick, since pickFile() does nothing while it is up.
        QVERIFY(!invoice()->isFilePickerOpen());
        QCOMPARE(platform.fileDialogs->requests.at(0).parent, m_page->window());
        QCOMPARE(platform.fileDialogs->requests.at(0).startFolder, QDir::homePath());
        const QString filter = platform.fileDialogs->requests.at(0).detail;
        for (const char *kind : {"*.xlsx", "*.xls", "*.csv"})
            QVERIFY(filter.contains(QLatin1String(kind)));

        // An empty answer is a cancelled dialog.
        platform.fileDialogs->openAnswer.clear();
        waitForTask(invoice()->pickFile());
        QCOMPARE(invoice()->fileName(), QStringLiteral("zorvik bill.xlsx"));

        invoice()->setIsFilePickerOpen(true);
        waitForTask(invoice()->pickFile());
        // The pick and the cancel made one request each; the third call, with the flag up, added
        // none.
        QCOMPARE(platform.fileDialogs->requests.size(), 2);
    }
};

QTEST_MAIN(TestPurchaseFileImport)
#include "test_purchase_file_import.moc"
