// The inventory import as a user feels it, with a supplier file of 100,000 rows of 16
// columns (.xlsx and .csv): the file read through a column format, the names mapped
// (the mapping service's reply fed from memory, two rows in three mapped) and the rows
// put into the page in one go, also with the grid showing the page and drawn; and one keystroke in a cell of that page (the row's
// prices and the page's totals worked out again).
#include "core/calculations/calculation_clock.h"
#include "inventory/add/controllers/add_inventory_import.h"
#include "inventory/add/models/add_inventory_model.h"
#include "inventory/add/views/inventory_grid_section.h"
#include "inventory/controllers/add_inventory_provider.h"
#include "inventory/controllers/add_inventory_controllers.h"
#include "inventory/services/inventory_services.h"

#include <QApplication>
#include <QCoroTask>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTableView>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>
#include <xlsxwriter.h>
#include "offscreen_bench_main.h"

using namespace InventoryAdd;

namespace {

constexpr int kRows = 100000;

// Gives the 16 cells of file row i in the order of the CSV header and of the letters A to P in
// format(), so a column moved here has to move there too. No cell holds a comma, which lets
// writeCsv() join them without quoting.
QStringList line(int i)
{
    // Row 42, for example, gets batch B000042, expiry 07/28 and purchase date 15-11-2026; its
    // cells F and N stay empty because 42 divides by neither 4 nor 5.
    return {QStringLiteral("Supplier name %1").arg(i),
            QStringLiteral("%1 Tablets").arg(10 + i % 20),
            QStringLiteral("B%1").arg(i, 6, 10, QLatin1Char('0')),
            QStringLiteral("%1/28").arg(1 + i % 12, 2, 10, QLatin1Char('0')),
            QString::number(1 + i % 40),
            i % 4 ? QString() : QString::number(i % 9),
            QStringLiteral("%1-11-2026").arg(1 + i % 28, 2, 10, QLatin1Char('0')),
            QStringLiteral("%1/26").arg(1 + i % 12, 2, 10, QLatin1Char('0')),
            QStringLiteral("1"),
            QString::number(50 + i % 400),
            QStringLiteral("Supplier %1").arg(i % 30),
            QString::number(30 + i % 200),
            QString(),
            i % 5 ? QString() : QStringLiteral("5"),
            QStringLiteral("3"),
            QString()};
}

bool writeWorkbook(const QString &path)
{
    lxw_workbook *book = workbook_new(path.toUtf8().constData());
    if (!book)
        return false;
    lxw_worksheet *sheet = workbook_add_worksheet(book, "Bill");
    for (int i = 0; i < kRows; ++i) {
        // The library counts rows from 0, so row i goes to index i + 1 and the sheet's first row
        // stays empty; the data then starts at row 2, as in the CSV and in format().
        const QStringList cells = line(i);
        for (int c = 0; c < cells.size(); ++c) {
            const QString &t = cells.at(c);
            bool number = false;
            const double value = t.toDouble(&number);
            if (t.isEmpty())
                continue;
            // Numeric text is stored as a number and the rest as text, so the sheet mixes both:
            // quantity 1 is a number, while 01/28 stays text.
            if (number)
                worksheet_write_number(sheet, lxw_row_t(i + 1), lxw_col_t(c), value, nullptr);
            else
                worksheet_write_string(sheet, lxw_row_t(i + 1), lxw_col_t(c), t.toUtf8().constData(), nullptr);
        }
    }
    // Closing is what writes the file to disk, and it also frees the workbook with its sheet, so
    // neither may be used afterwards.
    return workbook_close(book) == LXW_NO_ERROR;
}

bool writeCsv(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write("Item,Pack,Batch,Expiry,Qty,Loose,Purchased,Made,Status,MRP,Supplier,EffP,Margin,RL,RB,PL\r\n");
    for (int i = 0; i < kRows; ++i)
        file.write(line(i).join(QLatin1Char(',')).toUtf8() + "\r\n");
    return file.error() == QFile::NoError;
}

ExcelFormatModel format()
{
    ExcelFormatModel f;
    f.dropdownName = f.formatName = QStringLiteral("Bench");
    f.rowStartIndex = QStringLiteral("2");
    f.skuNameIndex = "A";
    f.packIndex = "B";
    f.batchIndex = "C";
    f.expiryIndex = "D";
    f.quantityBulkIndex = "E";
    f.quantityLooseIndex = "F";
    f.purchaseDateIndex = "G";
    f.mfgDateIndex = "H";
    f.statusIndex = "I";
    f.MRPIndex = "J";
    f.supplierIndex = "K";
    f.effPPriceIndex = "L";
    f.marginIndex = "M";
    f.regLDIndex = "N";
    f.regBDIndex = "O";
    f.preLDIndex = "P";
    return f;
}

// The directory is deleted with its files when the fixture is destroyed, so the two paths are good
// only while the fixture lives. Entry i of the mapping answers for file row i.
struct Fixture {
    QTemporaryDir dir;
    QString xlsx;
    QString csv;
    QJsonArray mapping;
};

// Hands out the pointer itself, so that fixture() can fill it, mappingFromMemory() can read it and
// main() can empty it.
std::unique_ptr<Fixture> &fixtureSlot()
{
    static std::unique_ptr<Fixture> slot;
    return slot;
}

// Ignores both arguments and gives the whole stored mapping for any request. It needs a filled
// slot, which holds because fixture() fills the slot before it installs this function as the hook.
QCoro::Task<std::optional<QJsonArray>> mappingFromMemory(QString, QWidget *)
{
    // A copy: co_return may move from the value it is given.
    QJsonArray reply = fixtureSlot()->mapping;
    co_return reply;
}

// The first call writes both files, builds the mapping and sets the hook and the clock; later
// calls return the same fixture. The benchmarks call it before their loops, so none of this is
// timed.
Fixture &fixture()
{
    std::unique_ptr<Fixture> &made = fixtureSlot();
    if (!made) {
        made = std::make_unique<Fixture>();
        made->xlsx = made->dir.filePath(QStringLiteral("bill.xlsx"));
        made->csv = made->dir.filePath(QStringLiteral("bill.csv"));
        if (!writeWorkbook(made->xlsx) || !writeCsv(made->csv))
            qFatal("cannot write the files");
        // Rows 0 and 1 get a SKU and row 2 an empty object, and so on in threes; importFile()
        // checks rows 0 and 2 against this pattern.
        for (int i = 0; i < kRows; ++i)
            made->mapping.append(i % 3 == 2 ? QJsonObject()
                                            : QJsonObject{{"skuID", QStringLiteral("SKU-%1").arg(i)},
                                                          {"pack", "10 Tablets"},
                                                          {"medicine_name", QStringLiteral("Medicine %1").arg(i)},
                                                          {"regBD", "10"},
                                                          {"sellLoose", i % 2 == 0}});
        // The current hooks are taken over and one is replaced, so the others stay as they were.
        InventoryPurchaseHooks hooks = InventoryServices::purchaseHooks();
        hooks.getPurchaseMappingService = &mappingFromMemory;
        InventoryServices::setPurchaseHooks(hooks);
        // A fixed clock keeps work that asks it for the date the same in every run.
        CalculationClock::setNow([] { return QDateTime(QDate(2026, 12, 17), QTime(10, 0)); });
    }
    return *made;
}

// With `onScreen`, the page is shown by the add-inventory grid, and each import ends
// when the grid has followed the new rows and drawn them.
void importFile(benchmark::State &state, const QString &path, bool onScreen = false)
{
    // One page serves all iterations. Each import has to replace the rows of the last one, or the
    // row count checked at the end would be too high.
    AddInventoryModel page;
    page.selectedExcelFormat = format();
    // Declared after the page, so it is destroyed before the page that the provider and the grid
    // point to.
    std::unique_ptr<QWidget> window;
    InventoryGridSection *section = nullptr;
    if (onScreen) {
        window = std::make_unique<QWidget>();
        auto *provider = new AddInventoryProvider(&page, window.get());
        section = new InventoryGridSection(&page, provider, window.get());
        window->resize(1366, 768);
        section->resize(1366, 700);
        window->show();
        QCoreApplication::processEvents();
        // Reset only now, so that showing the window does not count as the longest event.
        OffscreenBench::timedApp()->resetLongestEvent();
    }
    bool ok = true;
    for (auto _ : state) {
        // The import stands left of && so that it runs even after an earlier failure, while ok
        // stays false once it has been false.
        ok = QCoro::waitFor(AddInventoryImport::extractData(&page, path, nullptr)) && ok;
        if (section) {
            // Pending events run first so the grid can catch up with the page; repaint() then
            // draws at once, inside the timed iteration, instead of queuing a paint.
            QCoreApplication::processEvents();
            section->view()->viewport()->repaint();
            ok = ok && section->view()->model()->rowCount() == page.rowCount();
        }
    }
    if (section)
        state.counters["longest_event_ms"] = OffscreenBench::timedApp()->longestEventMs();
    // The row count is compared first, which keeps at(0) and at(2) from reading past the end of a
    // short page.
    if (!ok || page.rowCount() != kRows + 1 || page.itemsList().at(0).skuID != QStringLiteral("SKU-0")
        || page.itemsList().at(2).hasSku()) {
        // Static, so the text outlives this function and the pointer given to SkipWithError stays
        // good.
        static QByteArray why;
        why = "the page does not hold every row as mapped: " + QByteArray::number(page.rowCount())
            + " rows, the first mapped to "
            + (page.rowCount() > 2 ? page.itemsList().at(0).skuID.toUtf8() : QByteArray());
        state.SkipWithError(why.constData());
    }
}

void BM_ImportXlsx(benchmark::State &state)
{
    importFile(state, fixture().xlsx);
}
// Wall-clock time is measured because the default, the main thread's CPU time, would leave out
// waiting and work on other threads.
BENCHMARK(BM_ImportXlsx)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ImportCsv(benchmark::State &state)
{
    importFile(state, fixture().csv);
}
BENCHMARK(BM_ImportCsv)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ImportXlsxOnScreen(benchmark::State &state)
{
    importFile(state, fixture().xlsx, true);
}
BENCHMARK(BM_ImportXlsxOnScreen)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ImportCsvOnScreen(benchmark::State &state)
{
    importFile(state, fixture().csv, true);
}
BENCHMARK(BM_ImportCsvOnScreen)->Unit(benchmark::kMillisecond)->UseRealTime();

// A digit typed into the MRP of a row in the middle of an imported page.
void BM_KeystrokeOnImportedPage(benchmark::State &state)
{
    Fixture &f = fixture();
    AddInventoryModel page;
    page.selectedExcelFormat = format();
    // No return is needed: after SkipWithError the loop below does not run, so the missing row is
    // never touched.
    if (!QCoro::waitFor(AddInventoryImport::extractData(&page, f.csv, nullptr)))
        state.SkipWithError("the file was not imported");
    int typed = 0;
    for (auto _ : state) {
        InventoryRowData *row = page.row(kRows / 2);
        // The MRP runs from 100 to 108 and starts over, so it differs from the one before in every
        // iteration. The row's prices are worked out before the totals, which then see the edited
        // row.
        row->mrp = QString::number(100 + (typed++ % 9));
        AddInventoryControllers::calculatePrices(*row);
        AddInventoryControllers::calculateTotalInventory(page);
        benchmark::DoNotOptimize(page.totalQuantityBulk);
    }
}
BENCHMARK(BM_KeystrokeOnImportedPage)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    // Emptying the slot deletes the temporary directory and both files.
    return OffscreenBench::run(argc, argv, [] { fixtureSlot().reset(); });
}
