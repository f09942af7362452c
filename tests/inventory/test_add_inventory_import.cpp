// Loading the add-inventory grid from a file through a column format: the row maps
// of the file's rows, the column letters, the SKU mapping laid over them, .xlsx and
// .csv files read against a scripted mapping service (also failing), bad formats
// and files told while the grid keeps its rows, the formats' list and the file picker.
#include "core/calculations/calculation_clock.h"
#include "core/network/api_constants.h"
#include "core/views/flash_bar.h"
#include "core/logging/logger.h"
#include "inventory/add/controllers/add_inventory_drafts.h"
#include "inventory/add/controllers/add_inventory_import.h"
#include "inventory/add/models/add_inventory_model.h"
#include "inventory/controllers/add_inventory_provider.h"
#include "purchase/models/purchase_invoice_data.h"
#include "support/fake_platform_services.h"
#include "support/log_lines.h"
#include "support/rest_targets.h"
#include "support/scripted_rest.h"
#include "support/wait_for.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <xlsxwriter.h>

using namespace InventoryAdd;

namespace {

// The full path is used both to script replies and to pick recorded requests by exact comparison,
// so its leading and trailing slashes matter.
const QString kMapping = QStringLiteral("/getPurchaseSkuMapping/");

// A format over the columns A (name) to P as the sample files lay them out.
ExcelFormatModel sampleFormat(const QString &firstRow = QStringLiteral("2"))
{
    ExcelFormatModel format;
    format.dropdownName = format.formatName = QStringLiteral("Medorra bill");
    // The first data row is a text counted from 1, as a spreadsheet shows it: "2" means position 1
    // in the rows and so skips a header at position 0.
    format.rowStartIndex = firstRow;
    format.skuNameIndex = "A";
    format.packIndex = "B";
    format.batchIndex = "C";
    format.expiryIndex = "D";
    format.quantityBulkIndex = "E";
    format.quantityLooseIndex = "F";
    format.purchaseDateIndex = "G";
    format.mfgDateIndex = "H";
    format.statusIndex = "I";
    format.MRPIndex = "J";
    format.supplierIndex = "K";
    format.effPPriceIndex = "L";
    format.marginIndex = "M";
    format.regLDIndex = "N";
    format.regBDIndex = "O";
    // No column is set for preBD on purpose of the checks: rowMap expects a discount without a
    // column to come out as "0". Giving it a letter here would break that case.
    format.preLDIndex = "P";
    return format;
}

// Cells made here hold strings, so dates and numbers in the tests using it go through the text
// parsing. Typed date and number cells are met in importsFiles, through a real workbook.
FileRow cellsOf(const QStringList &texts)
{
    FileRow row;
    for (const QString &t : texts)
        row.append(t);
    return row;
}

// The order has to follow the letters in sampleFormat: position 0 is A, position 10 (Supplier) is
// K and position 15 (PL) is P. Moving a title means moving the matching letter and the cells of
// the test rows too.
const QStringList kHeader{"Item", "Pack", "Batch", "Expiry", "Qty", "Loose", "Purchased", "Made", "Status",
                          "MRP",  "Supplier", "EffP", "Margin", "RL", "RB", "PL"};

// Tax number and city are the same for any supplier built here, so two namesakes can be told apart
// by their ID alone.
InventorySupplierSearchModel supplier(const QString &id, const QString &name)
{
    InventorySupplierSearchModel s;
    s.supplierID = id;
    s.entityName = name;
    s.gst = QStringLiteral("29ABCDE1234F1Z5");
    s.city = QStringLiteral("Pune");
    return s;
}

// QJsonValue::toString() gives an empty text for anything but a string, so booleans are spelled
// out first. A number or an absent key therefore reads as "", which means an expected "42" also
// proves that the value is stored as a string.
QString text(const QJsonObject &map, const char *key)
{
    const QJsonValue v = map.value(QLatin1String(key));
    return v.isBool() ? (v.toBool() ? "true" : "false") : v.toString();
}

// A workbook of one sheet: texts as strings, numbers as numbers, "date:yyyy-mm-dd" as
// a date cell.
bool writeWorkbook(const QString &path, const QList<QStringList> &rows)
{
    // The path goes through QFile::encodeName because the C library takes a byte string in the
    // file system's encoding, not a QString.
    lxw_workbook *book = workbook_new(QFile::encodeName(path).constData());
    if (!book)
        return false;
    lxw_worksheet *sheet = workbook_add_worksheet(book, nullptr);
    // In .xlsx a date is a plain serial number, and its number format is what marks it as a date.
    // Without this format the date cells would read back as bare numbers.
    lxw_format *dateFormat = workbook_add_format(book);
    format_set_num_format(dateFormat, "dd/mm/yyyy");
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows.at(r).size(); ++c) {
            const QString &t = rows.at(r).at(c);
            bool number = false;
            const double value = t.toDouble(&number);
            // An empty text leaves its cell unwritten, so the sheet has real gaps there, and an
            // empty list leaves the whole row out of the sheet.
            if (t.isEmpty())
                continue;
            if (t.startsWith("date:")) {
                // The 5 is the length of "date:", leaving the ISO date: "date:2027-03-01" gives
                // 2027-03-01.
                const QDate d = QDate::fromString(t.mid(5), Qt::ISODate);
                lxw_datetime when{d.year(), d.month(), d.day(), 0, 0, 0};
                worksheet_write_datetime(sheet, lxw_row_t(r), lxw_col_t(c), &when, dateFormat);
            } else if (number) {
                worksheet_write_number(sheet, lxw_row_t(r), lxw_col_t(c), value, nullptr);
            } else {
                worksheet_write_string(sheet, lxw_row_t(r), lxw_col_t(c), t.toUtf8().constData(), nullptr);
            }
        }
    // Closing is what writes the file and frees the book together with its sheet and format, so it
    // has to come last and none of the three may be used afterwards.
    return workbook_close(book) == LXW_NO_ERROR;
}

// WriteOnly truncates, so a file of the same name left by an earlier test is replaced. The file is
// closed as the function returns, which puts the bytes on disk before an import opens it.
bool writeText(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray json(const QJsonArray &array)
{
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

// With no bar shown the result is empty, so a check for a message fails with an ordinary mismatch
// and not with a null pointer.
QString flashText(QWidget *window)
{
    FlashBar *bar = FlashBar::current(window);
    return bar ? bar->text() : QString();
}

} // namespace

// QtTest runs init() before and cleanup() after each test function and each of its data rows, so
// the server and the page are new every time. The temporary directory lives as long as the test
// object and is shared by all of them.
class TestAddInventoryImport : public QObject {
    Q_OBJECT

    std::unique_ptr<ScriptedRest> m_rest;
    // Imports get this as a raw pointer and go on using it across their network waits, so a test
    // has to let an import finish before cleanup() drops the page.
    std::unique_ptr<AddInventoryModel> m_page;
    // Files written by one test are still there for the next ones. The name missing.csv must
    // therefore stay unused by any writer, since badInput counts on its absence.
    QTemporaryDir m_dir;

    ScriptedServer &server() { return *m_rest->server; }
    QWidget *window() { return m_rest->fixture->window(); }

    // The loop runs on after a match, so the last mapping request wins. With none sent the body is
    // an empty object.
    QJsonObject mappingBody() const
    {
        QJsonObject body;
        for (const RecordedRequest &r : m_rest->server->requests())
            if (r.path == kMapping)
                body = QJsonDocument::fromJson(r.body).object();
        return body;
    }

    // A page already holding one typed row, which a failed import must keep.
    void typeOneRow()
    {
        InventoryRowData row;
        row.itemName = QStringLiteral("Typed before");
        row.skuID = QStringLiteral("SKU-TYPED");
        row.quantityBulk = QStringLiteral("3");
        // The second, empty row stands for the blank line that the grid keeps after its data,
        // which is why badInput expects a row count of 2 for one typed row.
        m_page->setItemsList({row, InventoryRowData()});
    }

private Q_SLOTS:
    void init()
    {
        // With today fixed at 17 December 2026, an expiry of 10/26 has passed and one of 03/27 has
        // not, whatever day the tests run on.
        CalculationClock::setNow([] { return QDateTime(QDate(2026, 12, 17), QTime(10, 0)); });
        m_rest = std::make_unique<ScriptedRest>();
        m_page = std::make_unique<AddInventoryModel>();
        // The import calls take no format argument and use the one selected on the page, so tests
        // that need another format replace this one before they start.
        m_page->selectedExcelFormat = sampleFormat();
    }
    void cleanup()
    {
        // The page goes first, then the server, the reverse of their creation. The clock is set
        // through a static call and outlives this object's members, so it has to be reset as well.
        m_page.reset();
        m_rest.reset();
        CalculationClock::reset();
    }

    // The row map of one file row, key by key.
    void rowMap_data()
    {
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        // Dates are given in two spellings. "2027-03-01" is year first, and "01-02-2026" is day
        // first: it must give 02/26, where reading the month first would give 01/26. Positions 12
        // and 14 (margin and regBD) are left empty to compare how the two are treated.
        const QStringList full{"Parsanvo 500", "10 Tablets", "NN1", "2027-03-01", "4", "5", "2026-12-01",
                               "01-02-2026", "2", "120", "Medorra Medical Agencies", "90", "", "5", "", "7.5"};
        QTest::newRow("name") << full << "skuName" << "Parsanvo 500";
        // The file's name is stored under two keys. The mapping may later replace skuName by a
        // catalogue name, while bill_product keeps what the file said.
        QTest::newRow("name as written") << full << "bill_product" << "Parsanvo 500";
        QTest::newRow("no SKU yet") << full << "skuID" << "";
        QTest::newRow("pack") << full << "pack" << "10 Tablets";
        QTest::newRow("expiry as MM/yy") << full << "expDate" << "03/27";
        QTest::newRow("purchase date as dd-MMM-yy") << full << "purchaseDate" << "01-Dec-26";
        QTest::newRow("mfg date as MM/yy") << full << "mfgDate" << "02/26";
        QTest::newRow("status code") << full << "inventoryStatus" << "2";
        QTest::newRow("a supplier of exactly that name") << full << "supplierName" << "Medorra Medical Agencies";
        // An empty margin stays empty at this stage, although MRP 120 and EffP 90 are both there,
        // whereas an empty discount turns into "0". The figure worked out from the two prices
        // shows up later, in the grid row checked by importsFiles.
        QTest::newRow("margin as read") << full << "margin" << "";
        QTest::newRow("a discount") << full << "regLD" << "5";
        QTest::newRow("an empty discount is 0") << full << "regBD" << "0";
        QTest::newRow("a decimal discount") << full << "preLD" << "7.5";
        QTest::newRow("a discount without a column is 0") << full << "preBD" << "0";
        QTest::newRow("not sold loose until mapped") << full << "sellLoose" << "false";
        // All 16 cells exist but are empty apart from the name. This is a different case from a
        // row that ends early, which keptRows covers with its one-cell row.
        QStringList bare(16);
        bare[0] = "Zincora";
        // The two quantities differ in their default: an empty bulk quantity becomes "0", an empty
        // loose quantity stays empty.
        QTest::newRow("no quantity: 0") << bare << "quantity" << "0";
        QTest::newRow("no loose quantity: empty") << bare << "tablets" << "";
        QTest::newRow("no expiry stays empty") << bare << "expDate" << "";
        // Of the three dates only this one has a default, the date passed as the last argument of
        // buildRowMaps.
        QTest::newRow("no purchase date: today") << bare << "purchaseDate" << "17-Dec-26";
        QTest::newRow("no mfg date stays empty") << bare << "mfgDate" << "";
        // Supplier names are compared with their case. When none matches, supplierName is left
        // empty and the file's text does not appear there.
        QStringList cased = full;
        cased[10] = "medorra medical agencies";
        QTest::newRow("a supplier differing in case: none") << cased << "supplierName" << "";
        QStringList nulls = full;
        nulls[2] = "null";
        nulls[1] = "  Strip of 10  ";
        QTest::newRow("the text null is empty") << nulls << "batch" << "";
        QTest::newRow("blanks around are cut") << nulls << "pack" << "Strip of 10";
    }
    void rowMap()
    {
        QFETCH(QStringList, cells);
        QFETCH(QString, key);
        // The header sits at position 0 and the format starts at row 2, so exactly one map must
        // come back.
        const FileRows rows{cellsOf(kHeader), cellsOf(cells)};
        const QList<InventorySupplierSearchModel> suppliers{supplier("SUP-1", "Medorra Medical Agencies")};
        const ImportedRows imported =
            AddInventoryImport::buildRowMaps(rows, sampleFormat(), suppliers, QDate(2026, 12, 17));
        QCOMPARE(imported.rowMaps.size(), 1);
        // One data row checks one key, so a failure names the rule that broke. QTEST compares with
        // the "value" column of the current data row.
        QTEST(text(imported.rowMaps.at(0).toObject(), key.toLatin1().constData()), "value");
    }

    // Which file rows become rows: from the first data row on, those with a name.
    void keptRows_data()
    {
        QTest::addColumn<QString>("firstRow");
        QTest::addColumn<QString>("nameColumn");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("row 2 skips the header") << "2" << "A" << QStringList{"Parsanvo 500", "Zincora"};
        QTest::newRow("row 1 imports the header") << "1" << "A" << QStringList{"Item", "Parsanvo 500", "Zincora"};
        // Row 9 is position 8, past the four rows at positions 0 to 3. That is an empty result and
        // not an error.
        QTest::newRow("past the last row: none") << "9" << "A" << QStringList{};
        // An empty column letter means that the format has no such column, so every name reads as
        // empty and every row is dropped. Letters that cannot be read are an error instead, see
        // columnLetters.
        QTest::newRow("no name column: none") << "2" << "" << QStringList{};
    }
    void keptRows()
    {
        QFETCH(QString, firstRow);
        QFETCH(QString, nameColumn);
        QFETCH(QStringList, names);
        ExcelFormatModel format = sampleFormat(firstRow);
        format.skuNameIndex = nameColumn;
        // The third row has a quantity and an expiry but no name, so it must be dropped. The last
        // has one cell, so all its other columns lie past its end and must read as empty.
        const FileRows rows{cellsOf(kHeader), cellsOf({"Parsanvo 500", "10 Tablets"}),
                            cellsOf({"", "Strip", "B7", "03/28", "9"}), FileRow{QString("Zincora")}};
        const ImportedRows imported = AddInventoryImport::buildRowMaps(rows, format, {}, QDate(2026, 12, 17));
        QStringList got;
        QStringList products;
        for (const QJsonValue &map : imported.rowMaps)
            got.append(map.toObject().value("skuName").toString());
        for (const QJsonValue &p : imported.products)
            products.append(p.toObject().value("product").toString());
        QCOMPARE(got, names);
        // The products are what the mapping service is asked about, and its reply is laid over the
        // rows by position. The two lists must therefore match entry for entry, dropped rows
        // included in neither.
        QCOMPARE(products, names);
    }

    // A file of many rows is read in slices: the rows, their positions, the unreadable
    // ones, the statuses and the log lines come out in file order, as from one pass.
    void manyRowsKeepTheirOrder()
    {
        // The log lines are compared as a whole below, so the buffer starts afresh before each
        // step that is checked by its lines.
        Logger::resetForTesting();
        FileRows rows{cellsOf(kHeader)};
        QStringList names;
        QList<int> unreadable;
        QStringList statuses;
        QStringList discountLog;
        for (int i = 0; i < 10000; ++i) {
            // The remainders are spread so that the special rows fall at uneven places over the
            // file. Of the 10,000 rows 11 have no name (5, 1002, up to 9975), which leaves 9,989.
            const bool skipped = i % 997 == 5;
            const QString name = skipped ? QString() : QStringLiteral("Item %1").arg(i);
            const bool bad = i % 1231 == 7;
            const bool expired = i % 3 == 0;
            const QString discount = i % 500 == 1 ? QStringLiteral("5") : QString();
            rows.append(cellsOf({name, "10 Tablets", QStringLiteral("B%1").arg(i), expired ? "01/20" : "03/29",
                                 bad ? "two" : "2", "", "", "", "", "90", "", "", "", discount}));
            if (skipped)
                continue;
            names.append(name);
            statuses.append(expired ? QStringLiteral("Expired") : QStringLiteral("Sellable"));
            // Unreadable rows are counted from 1 among the kept rows, not by their place in the
            // file. Row i = 7 comes after the dropped row 5, so it is reported as 7 and not as 8.
            if (bad)
                unreadable.append(int(names.size()));
            if (!discount.isEmpty())
                discountLog.append(name);
        }
        const ImportedRows imported = AddInventoryImport::buildRowMaps(rows, sampleFormat(), {}, QDate(2026, 12, 17));
        QStringList got;
        for (const QJsonValue &map : imported.rowMaps)
            got.append(map.toObject().value("skuName").toString());
        QCOMPARE(got, names);
        QCOMPARE(imported.products.size(), names.size());
        QCOMPARE(imported.products.last().toObject().value("product").toString(), names.last());
        QCOMPARE(imported.unreadableRows, unreadable);
        // Returns what follows the mark in each buffered line, up to the next colon, in the order
        // of logging. Lines without the mark are passed over.
        const auto logged = [](const QString &mark) {
            QStringList found;
            for (const QString &line : Logger::bufferedLines()) {
                const qsizetype at = line.indexOf(mark);
                if (at >= 0)
                    found.append(line.mid(at + mark.size()).section(QLatin1Char(':'), 0, 0));
            }
            return found;
        };
        QCOMPARE(logged(QStringLiteral("CSV extracted reg/pre for ")), discountLog);

        // The mapping, also in slices: every third row gets a SKU, and every 2,100th an RB.
        QJsonArray reply;
        QStringList skus;
        QStringList overwritten;
        // Here i counts kept rows, not file rows. The discount is nested under the SKU, so it
        // needs a multiple of both 3 and 700: rows 0, 2100, 4200, 6300 and 8400.
        for (int i = 0; i < names.size(); ++i) {
            QJsonObject entry;
            if (i % 3 == 0) {
                entry.insert("skuID", QStringLiteral("SKU-%1").arg(i));
                if (i % 700 == 0) {
                    entry.insert("regBD", "7");
                    // The log names an item by its position from 0, unlike unreadableRows, which
                    // counts from 1.
                    overwritten.append(QString::number(i));
                }
            }
            // For an entry without a SKU this appends an empty text, which is what the row map
            // holds for an unmapped row.
            skus.append(entry.value("skuID").toString());
            reply.append(entry);
        }
        // The mapping changes the maps in place. Working on a copy keeps the unmapped ones for the
        // grid check further down, which expects the file's own names and values.
        ImportedRows mapped = imported;
        Logger::resetForTesting();
        AddInventoryImport::applySkuMapping(mapped.rowMaps, reply);
        QStringList gotSkus;
        for (const QJsonValue &map : mapped.rowMaps)
            gotSkus.append(map.toObject().value("skuID").toString());
        QCOMPARE(gotSkus, skus);
        QCOMPARE(mapped.rowMaps.at(2100).toObject().value("regBD").toString(), QStringLiteral("7"));
        // 2101 is no multiple of 3, so its entry is empty and the "0" from the file's missing RB
        // cell stays. A mapping shifted by one at a slice's edge would show here.
        QCOMPARE(mapped.rowMaps.at(2101).toObject().value("regBD").toString(), QStringLiteral("0"));
        QCOMPARE(mapped.rowMaps.at(701).toObject().value("skuName").toString(), names.at(701));
        QCOMPARE(logged(QStringLiteral("Mapping overwrote regBD for item ")), overwritten);

        Logger::resetForTesting();
        AddInventoryModel page;
        AddInventoryDrafts::setBackendDataToView(page, imported.rowMaps, QStringLiteral("excelUpload"));
        // One more than the names, for the blank row that follows the data. The loop below stops
        // before it through i + 1.
        QCOMPARE(page.rowCount(), names.size() + 1);
        QStringList pageNames;
        QStringList pageStatuses;
        for (int i = 0; i + 1 < page.rowCount(); ++i) {
            pageNames.append(page.itemsList().at(i).itemName);
            pageStatuses.append(page.itemsList().at(i).status);
        }
        QCOMPARE(pageNames, names);
        QCOMPARE(pageStatuses, statuses);
        // A quantity of "two" adds nothing to the total. Nine kept rows have it, so the sum is 2 *
        // (9989 - 9) = 19960.
        QCOMPARE(page.totalQuantityBulk, qint64(2 * (names.size() - unreadable.size())));
        // Loading with "excelUpload" sets this flag and leaves it set. The whole process run by
        // onClickProcessFile ends with it cleared, as importsFiles checks.
        QVERIFY(page.isExcelUploaded);
        QStringList added;
        // The 36 is the length of the mark, its closing blank included, so what is left of the
        // line is the bare name. It must change along with the mark.
        for (const QString &line : Logger::bufferedLines())
            if (const qsizetype at = line.indexOf(QStringLiteral("Adding data into model for skuName- ")); at >= 0)
                added.append(line.mid(at + 36));
        QCOMPARE(added, names);
    }

    // Of two suppliers with one name the later counts; its record travels with the row.
    void laterNamesakeCounts()
    {
        // "Apex" is the eleventh cell, column K, where sampleFormat has the supplier.
        const FileRows rows{cellsOf(kHeader), cellsOf({"Parsanvo 500", "", "", "", "", "", "", "", "", "", "Apex"})};
        const ImportedRows imported = AddInventoryImport::buildRowMaps(
            rows, sampleFormat(), {supplier("SUP-1", "Apex"), supplier("SUP-2", "Apex")}, QDate(2026, 12, 17));
        const QJsonObject chosen = imported.rowMaps.at(0).toObject().value("selectedSupplier").toObject();
        QCOMPARE(chosen.value("supplierID").toString(), QStringLiteral("SUP-2"));
        QCOMPARE(chosen.value("city").toString(), QStringLiteral("Pune"));
        // The row is built from the map's JSON to show that the nested supplier record survives
        // the step into the grid's own type, not just its name.
        const InventoryRowData row = InventoryRowData::fromJson(imported.rowMaps.at(0).toObject());
        QCOMPARE(row.selectedSupplier.supplierID, QStringLiteral("SUP-2"));
        QCOMPARE(row.supplier, QStringLiteral("Apex"));
    }

    void cellValues_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QVariant>("cell");
        QTest::addColumn<QString>("value");
        // An index of -1 is what columnOf returns for an empty letter, so a field without a column
        // reads as empty without a check by the caller.
        QTest::newRow("no column") << -1 << QVariant(QString("x")) << "";
        QTest::newRow("past the row's end") << 5 << QVariant(QString("x")) << "";
        QTest::newRow("a whole number") << 0 << QVariant(qint64(12)) << "12";
        // The decimal point must not depend on the system's locale, or the text could not be read
        // back as a number everywhere.
        QTest::newRow("a decimal, no locale") << 0 << QVariant(12.5) << "12.5";
        QTest::newRow("null") << 0 << QVariant(QString("null")) << "";
        // Only the lower-case spelling counts as no value. Any other case is kept as a real text.
        QTest::newRow("NULL is a text") << 0 << QVariant(QString("NULL")) << "NULL";
        QTest::newRow("blanks") << 0 << QVariant(QString("  ")) << "";
    }
    void cellValues()
    {
        QFETCH(int, index);
        QFETCH(QVariant, cell);
        QTEST(AddInventoryImport::getCellValue(index, FileRow{cell, QString()}), "value");
    }

    // Column letters by the SKU upload's rule, through purchase's hook; bad ones name
    // the field.
    void columnLetters_data()
    {
        // An index of -2 is a mark of this table for letters that must be refused, not a value of
        // columnOf. -1 is a real result, for a field without a column.
        QTest::addColumn<QString>("letters");
        QTest::addColumn<int>("index");
        QTest::newRow("A") << "A" << 0;
        QTest::newRow("Z") << "Z" << 25;
        // Letters count in base 26 without a zero digit: AA is 1 * 26 + 0 = 26, and ab is 1 * 26 +
        // 1 = 27.
        QTest::newRow("AA") << "AA" << 26;
        QTest::newRow("ab in lower case") << "ab" << 27;
        QTest::newRow("blanks around") << " C " << 2;
        QTest::newRow("empty: no column") << "" << -1;
        QTest::newRow("a cell reference") << "A1" << -2;
        QTest::newRow("a digit") << "3" << -2;
        // A general test for letters would accept this one, so the check has to be for the range A
        // to Z.
        QTest::newRow("a letter out of A to Z") << "Ä" << -2;
        // Eight letters would give a position above 200 billion, far past a 32-bit int, so the
        // length has to be refused before the sum overflows.
        QTest::newRow("too many letters") << "ZZZZZZZZ" << -2;
    }
    void columnLetters()
    {
        QFETCH(QString, letters);
        QFETCH(int, index);
        // The field is passed along with the letters so that an error can name it. Entry 1 is the
        // one labelled "Pack", and the message check below depends on that order.
        const ExcelFormatModel::ColumnField &pack = ExcelFormatModel::columnFields().at(1);
        if (index >= -1) {
            QCOMPARE(AddInventoryImport::columnOf(pack, letters), index);
            return;
        }
        // QVERIFY_THROWS_EXCEPTION would check the type alone. Catching by hand gives access to
        // the message, which has to tell the user which field to correct.
        try {
            AddInventoryImport::columnOf(pack, letters);
            QFAIL("bad letters were taken");
        } catch (const ImportError &error) {
            QVERIFY(QString::fromUtf8(error.what()).startsWith(QStringLiteral("The column of \"Pack\"")));
        }
    }

    void firstRows_data()
    {
        QTest::addColumn<QString>("text");
        // Positions count from 0 while the text counts from 1, so " 2 " gives 1. Here -1 marks
        // texts that must throw.
        QTest::addColumn<int>("position");
        QTest::newRow("1") << "1" << 0;
        QTest::newRow("2 with blanks") << " 2 " << 1;
        QTest::newRow("empty") << "" << -1;
        QTest::newRow("not a number") << "two" << -1;
        QTest::newRow("0") << "0" << -1;
        QTest::newRow("negative") << "-3" << -1;
        QTest::newRow("a fraction") << "1.5" << -1;
    }
    void firstRows()
    {
        QFETCH(QString, text);
        QFETCH(int, position);
        if (position >= 0) {
            QCOMPARE(AddInventoryImport::firstDataRow(text), position);
            return;
        }
        QVERIFY_THROWS_EXCEPTION(ImportError, AddInventoryImport::firstDataRow(text));
    }

    // The mapping reply over the row maps, position by position.
    void mapping_data()
    {
        QTest::addColumn<QJsonObject>("entry");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        // The reply is loosely typed on purpose: a discount as a text, as the number 0, as the
        // word "null" and as a blank, and sellLoose as an upper-case text. Only the "12" is a
        // discount that may replace the file's.
        const QJsonObject full{{"skuID", "SKU-7"}, {"pack", "15 Tablets"}, {"medicine_name", "Parsanvo 500 Tab"},
                               {"regBD", "12"},    {"preBD", 0},           {"regLD", "null"},
                               {"preLD", " "},     {"sellLoose", "TRUE"}};
        QTest::newRow("SKU") << full << "skuID" << "SKU-7";
        QTest::newRow("pack") << full << "pack" << "15 Tablets";
        QTest::newRow("catalogue name") << full << "skuName" << "Parsanvo 500 Tab";
        QTest::newRow("file name kept") << full << "bill_product" << "parsanvo 500mg";
        QTest::newRow("a discount replaces") << full << "regBD" << "12";
        QTest::newRow("0 keeps the file's") << full << "preBD" << "4";
        QTest::newRow("null keeps the file's") << full << "regLD" << "5";
        QTest::newRow("blank keeps the file's") << full << "preLD" << "0";
        QTest::newRow("sold loose") << full << "sellLoose" << "true";
        QTest::newRow("unmapped: no SKU") << QJsonObject() << "skuID" << "";
        QTest::newRow("unmapped: the file's name") << QJsonObject() << "skuName" << "parsanvo 500mg";
        // A SKU with a blank pack and name is still a match: the ID is taken, while the file's
        // pack and name stay, so a sparse catalogue entry cannot wipe them out.
        const QJsonObject bare{{"skuID", "SKU-8"}, {"pack", "  "}, {"medicine_name", ""}, {"sellLoose", 0}};
        QTest::newRow("a blank pack keeps the file's") << bare << "pack" << "10 Tablets";
        QTest::newRow("a blank name keeps the file's") << bare << "skuName" << "parsanvo 500mg";
        QTest::newRow("sellLoose 0") << bare << "sellLoose" << "false";
        QTest::newRow("sellLoose 1") << QJsonObject{{"skuID", "S"}, {"sellLoose", 1}} << "sellLoose" << "true";
        // The ID comes as a JSON number and has to be stored as a string, since text() would read
        // a number as empty.
        QTest::newRow("a numeric SKU ID") << QJsonObject{{"skuID", 42}} << "skuID" << "42";
    }
    void mapping()
    {
        QFETCH(QJsonObject, entry);
        QFETCH(QString, key);
        // The map has the shape that buildRowMaps gives: discounts as strings, sellLoose as a
        // boolean, and the same name under skuName and bill_product. Its discounts (5, 3, 0, 4)
        // are the values a useless reply must leave in place.
        QJsonArray maps{QJsonObject{{"skuName", "parsanvo 500mg"}, {"bill_product", "parsanvo 500mg"},
                                    {"skuID", ""}, {"pack", "10 Tablets"}, {"regLD", "5"}, {"regBD", "3"},
                                    {"preLD", "0"}, {"preBD", "4"}, {"sellLoose", false}}};
        AddInventoryImport::applySkuMapping(maps, QJsonArray{entry});
        QTEST(text(maps.at(0).toObject(), key.toLatin1().constData()), "value");
    }

    // A reply shorter than the rows leaves the rest unmapped; entries that are not
    // records map nothing.
    void mappingShorterOrNonsense()
    {
        QJsonArray maps;
        for (const char *name : {"A", "B", "C"})
            maps.append(QJsonObject{{"skuName", name}, {"skuID", ""}});
        // Two entries for three rows. The second is a bare string, so it must not be taken for an
        // ID, and the third row has no entry at all.
        AddInventoryImport::applySkuMapping(maps, QJsonArray{QJsonObject{{"skuID", "S-A"}}, "S-B"});
        QCOMPARE(maps.at(0).toObject().value("skuID").toString(), QStringLiteral("S-A"));
        QCOMPARE(maps.at(1).toObject().value("skuID").toString(), QString());
        QCOMPARE(maps.at(2).toObject().value("skuID").toString(), QString());
    }

    // Both file kinds, read, mapped through the scripted service, and in the grid.
    void importsFiles_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::newRow("xlsx") << "xlsx";
        QTest::newRow("csv") << "csv";
    }
    void importsFiles()
    {
        QFETCH(QString, suffix);
        const QString path = m_dir.filePath("bill." + suffix);
        // Both branches hold the same bill, so one set of checks serves them. The workbook has
        // date and number cells where the CSV has texts, and each has an empty line in the middle
        // that must neither become a row nor shift the mapping.
        if (suffix == "xlsx") {
            QVERIFY(writeWorkbook(path, {kHeader,
                                         {"parsanvo 500mg", "10 Tablets", "NN1", "date:2027-03-01", "4", "5",
                                          "date:2026-12-01", "", "", "120", "Apex", "90"},
                                         {},
                                         {"Zincora", "", "ZC2", "date:2026-10-01", "2", "", "", "", "", "80"},
                                         {"Unknown balm", "", "UB3", "", "1", "", "", "", "", "50"}}));
        } else {
            QVERIFY(writeText(path, "Item,Pack,Batch,Expiry,Qty,Loose,Purchased,Made,Status,MRP,Supplier,EffP\r\n"
                                    "parsanvo 500mg,10 Tablets,NN1,03/27,4,5,01-12-2026,,,120,Apex,90\r\n"
                                    ",,,,,,,,,,,\r\n"
                                    "Zincora,,ZC2,10/26,2,,,,,80,,\r\n"
                                    "Unknown balm,,UB3,,1,,,,,50,,\r\n"));
        }
        // Suppliers are looked up in the page's own list, so it has to be filled before the import
        // starts.
        m_page->availableSuppliersList = {supplier("SUP-1", "Apex")};
        // This supplier differs from the SUP-1 of the first row, so the request check below shows
        // that the invoice's supplier is the one sent and not a row's.
        PurchaseInvoiceData::selectedSupplier().supplierID = QStringLiteral("SUP-9");
        // Three entries for the three named rows; the empty line has none. The last is an empty
        // record, the answer for a product without a match.
        server().setReply(kMapping, {200, json({QJsonObject{{"skuID", "SKU-1"}, {"pack", "10 Tablets"},
                                                            {"medicine_name", "Parsanvo 500"}, {"sellLoose", true}},
                                                QJsonObject{{"skuID", "SKU-2"}, {"medicine_name", "Zincora 20"}},
                                                QJsonObject()})});
        m_page->excelFilePath = path;
        m_page->selectedFileName = "bill." + suffix;
        AddInventoryProvider provider(m_page.get());
        QVERIFY(waitForTask(AddInventoryImport::onClickProcessFile(m_page.get(), &provider, m_rest->page())));

        QCOMPARE(mappingBody(),
                 (QJsonObject{{"bill_products", QJsonArray{QJsonObject{{"product", "parsanvo 500mg"}},
                                                           QJsonObject{{"product", "Zincora"}},
                                                           QJsonObject{{"product", "Unknown balm"}}}},
                              {"supplierID", "SUP-9"}}));
        // Three imported rows and the blank one after them.
        QCOMPARE(m_page->rowCount(), 4);
        const InventoryRowData first = m_page->itemsList().at(0);
        QCOMPARE(first.skuID, QStringLiteral("SKU-1"));
        QCOMPARE(first.itemName, QStringLiteral("Parsanvo 500"));
        QCOMPARE(first.billProduct, QStringLiteral("parsanvo 500mg"));
        QCOMPARE(first.expiry, QStringLiteral("03/27"));
        QCOMPARE(first.purchaseDate, QStringLiteral("01-Dec-26"));
        QCOMPARE(first.quantityBulk, QStringLiteral("4"));
        QCOMPARE(first.quantityLoose, QStringLiteral("5"));
        QCOMPARE(first.mrp, QStringLiteral("120"));
        // Worked out from MRP 120 and the price 90 as a share of the MRP: (120 - 90) / 120 = 25 %.
        // Taken on the price it would be 33.33.
        QCOMPARE(first.margin, QStringLiteral("25.00"));
        QCOMPARE(first.status, QStringLiteral("Sellable"));
        QVERIFY(first.sellLoose);
        QCOMPARE(first.selectedSupplier.supplierID, QStringLiteral("SUP-1"));
        const InventoryRowData second = m_page->itemsList().at(1);
        QCOMPARE(second.skuID, QStringLiteral("SKU-2"));
        // Its expiry of 10/26 lies before the fixed December 2026. The file gives no status, so
        // this one comes from the date.
        QCOMPARE(second.status, QStringLiteral("Expired"));
        const InventoryRowData third = m_page->itemsList().at(2);
        QCOMPARE(third.skuID, QString());
        QCOMPARE(third.itemName, QStringLiteral("Unknown balm"));
        QCOMPARE(third.expiry, QString());
        QVERIFY(!m_page->itemsList().at(3).hasSku());
        // Bulk quantities add up to 4 + 2 + 1 = 7. The 5 loose ones are not part of this total.
        QCOMPARE(m_page->totalQuantityBulk, 7);
        // Processing is over: the rows are editable and a file must be chosen again.
        QVERIFY(!m_page->isExcelUploaded);
        QVERIFY(!provider.isFileProcessing());
        QVERIFY(!m_page->isFileProcessing);
        QCOMPARE(m_page->selectedFileName, QString());
        QCOMPARE(m_page->excelFilePath, path);

        // The same file again is mapped again.
        m_page->setItemsList({InventoryRowData()});
        QVERIFY(waitForTask(AddInventoryImport::onClickProcessFile(m_page.get(), &provider, m_rest->page())));
        QCOMPARE(m_page->rowCount(), 4);
        QCOMPARE(m_page->itemsList().at(0).skuID, QStringLiteral("SKU-1"));
        // Two requests prove that the reply is not remembered between runs.
        QCOMPARE(server().countFor(kMapping), 2);
    }

    // A mapping service that fails or answers nonsense: the rows still arrive, without
    // SKUs, and the user is told to search them.
    void mappingFailures_data()
    {
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("server error") << true << 500 << QByteArray(R"({"error": "down"})");
        QTest::newRow("not JSON") << true << 200 << QByteArray("<html>busy</html>");
        // Valid JSON of the wrong shape is a failure too: a single record cannot be matched to
        // rows by position.
        QTest::newRow("a record, not a list") << true << 200 << QByteArray(R"({"skuID": "SKU-1"})");
        QTest::newRow("unreachable") << false << 0 << QByteArray();
    }
    void mappingFailures()
    {
        QFETCH(bool, reachable);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        if (reachable)
            server().setReply(kMapping, {status, body, "application/json"});
        else
            ApiConstants::setBaseUrl(unreachableBaseUrl());
        // A failure gives no value at all instead of an empty list. An empty list is a good reply
        // that matches nothing, and the two must stay apart for the user to be told of the
        // failure.
        const std::optional<QJsonArray> reply = waitForTask(AddInventoryImport::getSkuMappingResults(
            QJsonArray{QJsonObject{{"product", "Zincora"}}}, m_rest->page()));
        QVERIFY(!reply);

        const QString path = m_dir.filePath("bill.csv");
        QVERIFY(writeText(path, "Item\nZincora\nParsanvo\n"));
        // Only the name column is set. The other fields keep empty letters, which have to read as
        // absent columns and not stop the import.
        ExcelFormatModel format;
        format.rowStartIndex = "2";
        format.skuNameIndex = "A";
        m_page->selectedExcelFormat = format;
        // The import counts as done although the mapping failed, because losing the SKUs must not
        // cost the user the rows of the file.
        QVERIFY(waitForTask(AddInventoryImport::extractData(m_page.get(), path, m_rest->page())));
        QCOMPARE(m_page->rowCount(), 3);
        QCOMPARE(m_page->itemsList().at(0).itemName, QStringLiteral("Zincora"));
        QVERIFY(!m_page->itemsList().at(0).hasSku());
        QVERIFY(flashText(window()).contains(QStringLiteral("could not be matched to SKUs")));
    }

    // What cannot be imported is told with its reason; the grid keeps what it held and
    // nothing is asked of the mapping service.
    void badInput_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("firstRow");
        QTest::addColumn<QString>("nameColumn");
        QTest::addColumn<QString>("message");
        // The expected texts are parts of the messages. For the missing and the broken file the
        // check is that the user is told the file's name.
        QTest::newRow("no file chosen") << "" << "2" << "A" << "No file is chosen";
        QTest::newRow("a missing file") << "missing.csv" << "2" << "A" << "missing.csv";
        QTest::newRow("an unsupported extension") << "bill.txt" << "2" << "A" << "Only .xlsx, .xls and .csv files";
        QTest::newRow("a broken workbook") << "broken.xlsx" << "2" << "A" << "broken.xlsx";
        QTest::newRow("a first row of 0") << "bill.csv" << "0" << "A" << "row no. of beginning data";
        QTest::newRow("a first row in words") << "bill.csv" << "two" << "A" << "row no. of beginning data";
        QTest::newRow("a bad column letter") << "bill.csv" << "2" << "A1" << "The column of \"Item Name\"";
    }
    void badInput()
    {
        QFETCH(QString, file);
        QFETCH(QString, firstRow);
        QFETCH(QString, nameColumn);
        QFETCH(QString, message);
        QVERIFY(writeText(m_dir.filePath("bill.csv"), "Item\nZincora\n"));
        QVERIFY(writeText(m_dir.filePath("bill.txt"), "Item\nZincora\n"));
        // The extension is one that is accepted but the content is no workbook, so the failure has
        // to come from reading the file and not from the check of its name.
        QVERIFY(writeText(m_dir.filePath("broken.xlsx"), "PK\x03\x04 not a workbook"));
        ExcelFormatModel format = sampleFormat(firstRow);
        format.skuNameIndex = nameColumn;
        m_page->selectedExcelFormat = format;
        typeOneRow();
        // Set beforehand so that a reset would show: an import that fails must leave the page's
        // flags alone as well as its rows.
        m_page->negativeInventoryPopupDismissed = true;
        // For an empty name filePath() would give the directory itself, so the case of no chosen
        // file needs a truly empty path.
        const QString path = file.isEmpty() ? QString() : m_dir.filePath(file);
        QVERIFY(!waitForTask(AddInventoryImport::extractData(m_page.get(), path, m_rest->page())));
        QVERIFY2(flashText(window()).contains(message), qPrintable(flashText(window())));
        QCOMPARE(m_page->rowCount(), 2);
        QCOMPARE(m_page->itemsList().at(0).skuID, QStringLiteral("SKU-TYPED"));
        QVERIFY(m_page->negativeInventoryPopupDismissed);
        // File, format and column letters are all checked before the network is used, so a bad one
        // costs no request.
        QCOMPARE(server().countFor(kMapping), 0);
        QVERIFY(logContains(QStringLiteral("INVENTORY  |  error in parsing data from excel: ")));
    }

    // Rows with numbers or dates that cannot be read arrive as written, and are named.
    void unreadableValuesAreNamed()
    {
        const QString path = m_dir.filePath("bill.csv");
        // The unquoted "12,5" in the last line splits at the comma into MRP 12 and a further cell
        // "5" in the supplier column. Its numbers can therefore be read, and row 4 must be missing
        // from the message.
        QVERIFY(writeText(path, "Item,Pack,Batch,Expiry,Qty,Loose,Purchased,Made,Status,MRP\n"
                                "Zincora,,B1,03/27,2,,,,,80\n"
                                "Parsanvo,,B2,03/27,two,,,,,80\n"
                                "Dolorin,,B3,someday,1,,,,,80\n"
                                "Feverin,,B4,03/27,1,,,,,12,5\n"));
        // An empty list is a good reply, so the message checked below is about unreadable values
        // and not about a failed mapping.
        server().setReply(kMapping, {200, "[]"});
        QVERIFY(waitForTask(AddInventoryImport::extractData(m_page.get(), path, m_rest->page())));
        QCOMPARE(m_page->rowCount(), 5);
        QCOMPARE(m_page->itemsList().at(1).quantityBulk, QStringLiteral("two"));
        // Rows are counted from 1 in the grid without the header: 2 is Parsanvo with the quantity
        // "two", 3 is Dolorin with the expiry "someday".
        QVERIFY2(flashText(window()).contains(QStringLiteral("rows 2, 3:")), qPrintable(flashText(window())));
    }

    // Processing is one at a time: a second press while a file is processed does nothing.
    void oneProcessingAtATime()
    {
        const QString path = m_dir.filePath("bill.csv");
        QVERIFY(writeText(path, "Item\nZincora\n"));
        m_page->excelFilePath = path;
        // Holding the reply stops the first run halfway, with its processing flag set, for as long
        // as the test needs.
        server().hold(kMapping);
        AddInventoryProvider provider(m_page.get());
        // A QCoro task starts running at the call and keeps using the provider and the page, so
        // the provider is declared before it and outlives it.
        QCoro::Task<bool> first = AddInventoryImport::onClickProcessFile(m_page.get(), &provider, m_rest->page());
        // Waiting for the request to reach the server makes sure that the first run is really
        // under way before the second press.
        QTRY_COMPARE(server().heldCount(kMapping), 1);
        QVERIFY(provider.isFileProcessing());
        QVERIFY(!waitForTask(AddInventoryImport::onClickProcessFile(m_page.get(), &provider, m_rest->page())));
        // The reply is scripted before the release, since the held request is answered from then
        // on.
        server().setReply(kMapping, {200, "[]"});
        QVERIFY(server().release(kMapping));
        QVERIFY(waitForTask(std::move(first)));
        // One request in total shows that the second press stopped before it reached the service.
        QCOMPARE(server().countFor(kMapping), 1);
        QVERIFY(!provider.isFileProcessing());
    }

    // The formats: the blank entry first, then the server's; a failed load keeps the list.
    void formatList()
    {
        server().setReply("/getExcelFormat/",
                          {200, QJsonDocument(QJsonObject{{"excelFormats",
                                                           QJsonArray{sampleFormat().toRecord().toJsonObject(),
                                                                      QJsonObject{{"formatName", "CSV bills"},
                                                                                  {"inventoryExcelFormatID", "F2"}}}}})
                                    .toJson()});
        QVERIFY(waitForTask(AddInventoryImport::getExcelFormatList(m_page.get(), m_rest->page())));
        QCOMPARE(ExcelFormatModel::getAvailableExcelFormatNameForDropDown(m_page->availableExcelFormats),
                 (QStringList{"Create New Format", "Medorra bill", "CSV bills"}));
        // The lookup hands out a copy, so editing a chosen format cannot change the list. Position
        // 2 is "CSV bills", after the blank entry and the first format from the server.
        ExcelFormatModel copy = AddInventoryImport::getExcelFormatByName(*m_page, "CSV bills");
        QCOMPARE(copy.inventoryExcelFormatID, QStringLiteral("F2"));
        copy.skuNameIndex = "Q";
        QCOMPARE(m_page->availableExcelFormats.at(2).skuNameIndex, QString());
        // An unknown name gives a format with default values and no error, so a caller that has to
        // know the difference must compare.
        QCOMPARE(AddInventoryImport::getExcelFormatByName(*m_page, "Nothing like it"), ExcelFormatModel());

        // One reply has a text where the list belongs, the other is a list where the record
        // belongs. Both must be refused before the old list is touched, which still holds 3
        // entries: the blank one and two from the server.
        for (const QByteArray &bad : {QByteArray(R"({"excelFormats": "none"})"), QByteArray("[]")}) {
            server().setReply("/getExcelFormat/", {200, bad});
            QVERIFY(!waitForTask(AddInventoryImport::getExcelFormatList(m_page.get(), m_rest->page())));
            QCOMPARE(m_page->availableExcelFormats.size(), 3);
        }
        server().setReply("/getExcelFormat/", {500, "{}"});
        QVERIFY(!waitForTask(AddInventoryImport::getExcelFormatList(m_page.get(), m_rest->page())));
        QCOMPARE(m_page->availableExcelFormats.size(), 3);
    }

    // The file dialog: a chosen file is kept by path and name, a cancelled one changes
    // nothing, and a second Browse while it is open asks nothing.
    void pickFile()
    {
        FakePlatform platform = FakePlatform::install();
        platform.fileDialogs->openAnswer = m_dir.filePath("bill.xlsx");
        waitForTask(AddInventoryImport::pickInventoryFile(m_page.get(), m_rest->page()));
        QCOMPARE(m_page->excelFilePath, m_dir.filePath("bill.xlsx"));
        QCOMPARE(m_page->selectedFileName, QStringLiteral("bill.xlsx"));
        QVERIFY(!m_page->isPickingFile);
        QCOMPARE(platform.fileDialogs->requests.size(), 1);
        // The blank after "*.xls" matters: without it the check would also be met by "*.xlsx"
        // alone.
        QVERIFY(platform.fileDialogs->requests.at(0).detail.contains(QStringLiteral("*.xls ")));
        QVERIFY(platform.fileDialogs->requests.at(0).detail.contains(QStringLiteral("*.csv")));

        // An empty answer stands for a cancelled dialog.
        platform.fileDialogs->openAnswer.clear();
        waitForTask(AddInventoryImport::pickInventoryFile(m_page.get(), m_rest->page()));
        QCOMPARE(m_page->selectedFileName, QStringLiteral("bill.xlsx"));

        // Setting the flag by hand stands for a dialog that is still open. The count stays at 2,
        // from the chosen and the cancelled pick, so no third dialog was asked for.
        m_page->isPickingFile = true;
        waitForTask(AddInventoryImport::pickInventoryFile(m_page.get(), m_rest->page()));
        QCOMPARE(platform.fileDialogs->requests.size(), 2);
    }

    // The progress must end at 1.0 from wherever it stood, so a bar stopped at 0.4 does not stay
    // there.
    void progressEndsFull()
    {
        m_page->fileProgress = 0.4;
        AddInventoryImport::showProgessIndicator(*m_page);
        QCOMPARE(m_page->fileProgress, 1.0);
    }
};

// The tests use widgets and wait for network replies, so they need the application object and
// event loop that this macro sets up. The .moc include has to follow the class, because Q_OBJECT
// is used in a .cpp file.
QTEST_MAIN(TestAddInventoryImport)
#include "test_add_inventory_import.moc"
