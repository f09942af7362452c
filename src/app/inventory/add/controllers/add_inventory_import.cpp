/*
 * Turns a spreadsheet or CSV file into the rows of the add-inventory grid, by a format that tells
 * which column letters hold which value. onClickProcessFile shows the busy state and awaits
 * extractData, which checks the format, loads the cells, has buildRowMaps make one JSON map per
 * named row, lays the SKU reply over the maps and hands them to AddInventoryDrafts. Row maps,
 * product names and reply entries are tied together by position alone, so none of them may be
 * reordered or filtered separately. The page can be destroyed during a wait, so the coroutines
 * that use it test its QPointer again afterwards.
 */
#include "inventory/add/controllers/add_inventory_import.h"

#include "core/calculations/calculation_clock.h"
#include "core/calculations/excel_column.h"
#include "core/calculations/number_text.h"
#include "core/calculations/date_column.h"
#include "core/calculations/universal_date_formatter.h"
#include "core/utils/parallel_slices.h"
#include "core/logging/logger.h"
#include "core/platform/platform_services.h"
#include "core/utils/reusable_methods.h"
#include "core/utils/value_parsing.h"
#include "core/views/flash_bar.h"
#include "inventory/add/controllers/add_inventory_drafts.h"
#include "inventory/add/models/add_inventory_model.h"
#include "inventory/add/services/add_inventory_services.h"
#include "inventory/controllers/add_inventory_provider.h"
#include "inventory/services/inventory_services.h"

#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWidget>
#include <algorithm>
#include <array>
#include <exception>
#include <limits>

namespace InventoryAdd {

namespace {

const QString kInventoryTag = QStringLiteral("INVENTORY  | ");

// Where each value of a row map is read; -1 where the format names no column.
struct ColumnPlan {
    // The default of -1 is below the range getCellValue accepts, so a value without a column reads
    // as empty text and the row loop needs no separate test for it.
    int skuName = -1, pack = -1, batch = -1, expiry = -1, quantityBulk = -1, quantityLoose = -1, purchaseDate = -1,
        mfgDate = -1, status = -1, mrp = -1, supplier = -1, effPPrice = -1, margin = -1, regLD = -1, regBD = -1,
        preLD = -1, preBD = -1;
};

// Resolves the format's letters to positions once, so that the row loop only indexes. Each entry
// of columnFields carries a pointer to the format's member holding its letters; columnOf converts
// them and throws ImportError at the first text it cannot use.
ColumnPlan planOf(const ExcelFormatModel &format)
{
    QHash<QString, int> columns;
    for (const ExcelFormatModel::ColumnField &field : ExcelFormatModel::columnFields())
        columns.insert(QString::fromLatin1(field.key), AddInventoryImport::columnOf(field, format.*field.field));
    // A key that columnFields does not list also gives -1, just like a blank column, so the keys
    // below must match that table exactly or their value silently reads as empty.
    const auto at = [&columns](const char *key) { return columns.value(QString::fromLatin1(key), -1); };
    ColumnPlan plan;
    plan.skuName = at("skuNameIndex");
    plan.pack = at("packIndex");
    plan.batch = at("batchIndex");
    plan.expiry = at("expiryIndex");
    plan.quantityBulk = at("quantityBulkIndex");
    plan.quantityLoose = at("quantityLooseIndex");
    plan.purchaseDate = at("purchaseDateIndex");
    plan.mfgDate = at("mfgDateIndex");
    plan.status = at("statusIndex");
    plan.mrp = at("MRPIndex");
    plan.supplier = at("supplierIndex");
    plan.effPPrice = at("effPPriceIndex");
    plan.margin = at("marginIndex");
    plan.regLD = at("regLDIndex");
    plan.regBD = at("regBDIndex");
    plan.preLD = at("preLDIndex");
    plan.preBD = at("preBDIndex");
    return plan;
}

// Only an empty text becomes "0". A text that is no number passes through unchanged, so the row
// keeps what the file said and can be pointed out to the user.
QString orZero(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("0") : text;
}

// An empty text passes, because a missing value is no reading error; only a text that is there and
// cannot be parsed counts against the row.
bool readableNumber(const QString &text)
{
    return text.isEmpty() || NumberText::toDouble(text).has_value();
}

// The same rule for bulk and loose quantities, which have to be whole numbers.
bool readableWhole(const QString &text)
{
    return text.isEmpty() || NumberText::toWhole(text).has_value();
}


// A mapping value that says something: not blank, "null" or "0".
bool overrides(const QJsonValue &value)
{
    // The comparison is with the exact trimmed text, so a text of "0.00" still counts as a value.
    const QString text = NumberText::textOf(value).trimmed();
    return !text.isEmpty() && text != QLatin1String("null") && text != QLatin1String("0");
}

QString listOf(const QList<int> &positions)
{
    // Keeps the warning short: 13 positions give the first ten numbers followed by " and 3 more".
    constexpr int kNamed = 10;
    QStringList named;
    for (int i = 0; i < positions.size() && i < kNamed; ++i)
        named.append(QString::number(positions.at(i)));
    QString text = named.join(QStringLiteral(", "));
    if (positions.size() > kNamed)
        text += QStringLiteral(" and ") + QString::number(positions.size() - kNamed) + QStringLiteral(" more");
    return text;
}

} // namespace

QCoro::Task<void> AddInventoryImport::pickInventoryFile(QPointer<AddInventoryModel> page, QWidget *context)
{
    if (!page || page->isPickingFile)
        co_return;
    FileDialogService *dialogs = PlatformServices::fileDialogs();
    if (!dialogs)
        co_return;
    // Set before the wait, so a second click while the dialog is open returns at the check above.
    page->isPickingFile = true;
    QString path;
    try {
        path = co_await dialogs->openFile(context, QStringLiteral("Choose the inventory file"),
                                          QStringLiteral("Spreadsheets (*.xlsx *.xls *.csv)"));
    } catch (...) {
        // The flag has to fall on this path too, or the dialog could not be opened again for this
        // page; the error itself goes on to the caller.
        if (page)
            page->isPickingFile = false;
        throw;
    }
    if (!page)
        co_return;
    page->isPickingFile = false;
    // An empty path means nothing was picked, and the file chosen earlier stays chosen.
    if (!path.isEmpty()) {
        page->excelFilePath = path;
        page->selectedFileName = QFileInfo(path).fileName();
    }
    page->notifyListeners();
}

QCoro::Task<bool> AddInventoryImport::getExcelFormatList(QPointer<AddInventoryModel> page, QWidget *context)
{
    if (!page)
        co_return false;
    const std::optional<QJsonObject> reply = co_await AddInventoryServices::getExcelFormatsService(context);
    if (!page || !reply)
        co_return false;
    const QJsonValue records = reply->value(QLatin1String("excelFormats"));
    if (!records.isArray()) {
        Logger::writeLog(kInventoryTag + QStringLiteral(" the column formats' reply holds no list; the list is kept"));
        co_return false;
    }
    // The new list is built aside and starts with the blank format, so that entry is there even
    // when the service has no saved formats.
    QList<ExcelFormatModel> formats{ExcelFormatModel::getDefaultNewFormat()};
    for (const QJsonValue &record : records.toArray())
        if (record.isObject() && !record.toObject().isEmpty())
            formats.append(ExcelFormatModel::assignValuesFromExcelFormat(record.toObject()));
    // The page's list is replaced in one step, after all records are converted; the early returns
    // above therefore leave it untouched.
    page->availableExcelFormats = std::move(formats);
    page->notifyListeners();
    co_return true;
}

ExcelFormatModel AddInventoryImport::getExcelFormatByName(const AddInventoryModel &page, const QString &name)
{
    // The first format wins when two carry the same name.
    for (const ExcelFormatModel &format : page.availableExcelFormats)
        if (format.dropdownName == name)
            return ExcelFormatModel::cloneFormat(format);
    return ExcelFormatModel();
}

void AddInventoryImport::showProgessIndicator(AddInventoryModel &page)
{
    for (int step = 0; step <= 10; ++step)
        page.fileProgress = step / 10.0;
}

QCoro::Task<bool> AddInventoryImport::onClickProcessFile(QPointer<AddInventoryModel> page,
                                                         QPointer<AddInventoryProvider> provider, QWidget *context)
{
    // Either flag blocks a new start, since the busy state may be held by the provider or by the
    // page.
    if (!page || page->isFileProcessing || (provider && provider->isFileProcessing()))
        co_return false;
    // The captured references are to the coroutine's own parameters, which live in its frame
    // across the wait. Both pointers are tested at each call, so a provider or page destroyed
    // meanwhile is passed over.
    const auto setProcessing = [&page, &provider](bool value) {
        if (provider)
            provider->setIsFileProcessing(value);
        else if (page)
            page->isFileProcessing = value;
    };
    // Must come before the first wait, so that a second call finds the flag set and returns.
    setProcessing(true);
    bool replaced = false;
    try {
        replaced = co_await extractData(page, page->excelFilePath, context);
    } catch (...) {
        // extractData tells every failure itself; nothing else may leave the panel busy.
    }
    // Comes before the page is tested, because the provider may outlive the page and would
    // otherwise stay busy.
    setProcessing(false);
    if (!page)
        co_return replaced;
    // setProcessing touches the page's own flag only when there is no provider; here it is cleared
    // in both cases.
    page->isFileProcessing = false;
    page->selectedFileName.clear();
    page->isExcelUploaded = false;
    page->notifyListeners();
    co_return replaced;
}

QCoro::Task<bool> AddInventoryImport::extractData(QPointer<AddInventoryModel> page, QString file, QWidget *context)
{
    if (!page)
        co_return false;
    // The widget can be destroyed while the file is read; the warnings below go through this
    // pointer, which then gives null instead of a dangling address.
    const QPointer<QWidget> screen(context);
    try {
        // Thrown rather than returned, so a missing file takes the same path as other failures:
        // the catch below logs it, shows it and ends with false.
        if (file.trimmed().isEmpty())
            throw ImportError(QStringLiteral("No file is chosen. Please choose a file first."));
        // A copy taken before the wait, so choosing another format while the file loads does not
        // change how this file is read.
        const ExcelFormatModel format = page->selectedExcelFormat;
        // The format is checked before the file is read, so a bad letter costs no reading.
        firstDataRow(format.rowStartIndex);
        // The plan is discarded; the call is made only for the ImportError it throws on bad
        // letters. buildRowMaps works the plan out again for its own use.
        planOf(format);
        const FileRows cells = co_await ReusableMethods::loadRowsForExcel(file);
        if (!page)
            co_return false;
        ImportedRows imported = buildRowMaps(cells, format, page->availableSuppliersList, CalculationClock::today());
        // Stays without a value when the service gave no answer, which is told below. An empty
        // array is an answer and causes no warning.
        std::optional<QJsonArray> mapping;
        if (!imported.products.isEmpty()) {
            mapping = co_await getSkuMappingResults(imported.products, context);
            if (!page)
                co_return false;
            // Applied before the grid is filled, so the rows appear once with their SKUs already
            // in place.
            if (mapping)
                applySkuMapping(imported.rowMaps, *mapping);
        }
        // The grid changes only here, after the steps that can reject the file or format, so an
        // error before this point leaves the old rows. A file without a single named row also gets
        // here, and then only the empty row is left.
        AddInventoryDrafts::setBackendDataToView(*page, imported.rowMaps, QStringLiteral("excelUpload"));
        QStringList notes;
        if (!imported.products.isEmpty() && !mapping)
            notes.append(QStringLiteral("The items could not be matched to SKUs now: search each row's item by hand."));
        if (!imported.unreadableRows.isEmpty())
            notes.append(QStringLiteral("Check the numbers and dates of rows ") + listOf(imported.unreadableRows)
                         + QStringLiteral(": they could not be read."));
        if (!notes.isEmpty())
            showWarningFlashBar(screen.data(), notes.join(QLatin1Char(' ')));
        co_return true;
    } catch (const std::exception &error) {
        QString message = QString::fromUtf8(error.what());
        // The hint about file types is added for this one kind of error; other errors keep their
        // own text. An exception not derived from std::exception passes this handler and ends in
        // onClickProcessFile.
        const auto *fileError = dynamic_cast<const FileRowsError *>(&error);
        if (fileError && fileError->kind() == FileRowsError::Kind::UnsupportedExtension)
            message += QStringLiteral(". Only .xlsx, .xls and .csv files can be read.");
        Logger::writeLog(kInventoryTag + QStringLiteral(" error in parsing data from excel: ") + message);
        showWarningFlashBar(screen.data(), message);
    }
    // Reached only after an exception was caught, as the other paths return inside the try block.
    co_return false;
}

QString AddInventoryImport::getCellValue(int index, const FileRow &cells)
{
    // Rows may be shorter than the format expects, so a column past the end is a normal case and
    // counts as empty.
    if (index < 0 || index >= cells.size())
        return {};
    const QString text = NumberText::textOf(cells.at(index)).trimmed();
    return text == QLatin1String("null") ? QString() : text;
}

int AddInventoryImport::firstDataRow(const QString &rowStartIndex)
{
    // Users count rows from 1 and the file's rows are indexed from 0: "2" gives 1, which skips one
    // heading row, and "1" gives 0. The upper limit keeps the cast to int below from overflowing.
    const std::optional<qint64> number = NumberText::toWhole(rowStartIndex.trimmed());
    if (!number || *number < 1 || *number > std::numeric_limits<int>::max())
        throw ImportError(QStringLiteral("The row no. of beginning data should be a whole number of 1 or more, not \"")
                          + rowStartIndex + QStringLiteral("\"."));
    return int(*number - 1);
}

int AddInventoryImport::columnOf(const ExcelFormatModel::ColumnField &field, const QString &letters)
{
    const QString text = letters.trimmed();
    if (text.isEmpty())
        return -1;
    // A hook, when set, takes the place of the built-in conversion. Whichever is used, its result
    // indexes the cells directly, so column "A" has to come out as 0.
    const auto &hook = InventoryServices::purchaseHooks().getExcelIndex;
    const std::optional<int> index = hook ? hook(text) : excelColumnIndex(text);
    if (!index)
        throw ImportError(QStringLiteral("The column of \"") + QString::fromLatin1(field.label)
                          + QStringLiteral("\" should be letters A to Z, not \"") + text
                          + QStringLiteral("\". Please correct the format."));
    return *index;
}

ImportedRows AddInventoryImport::buildRowMaps(const FileRows &rows, const ExcelFormatModel &format,
                                              const QList<InventorySupplierSearchModel> &suppliers,
                                              const QDate &today)
{
    const int first = firstDataRow(format.rowStartIndex);
    const ColumnPlan plan = planOf(format);
    // Each supplier's record written once, not once per row.
    QHash<QString, QJsonObject> supplierByName;
    for (const InventorySupplierSearchModel &supplier : suppliers)
        supplierByName.insert(supplier.entityName, supplier.toJson());
    // Written in the same form as the purchase date column below, so a filled-in date looks like
    // one read from the file.
    const QString todayText = UniversalDateFormatter::write(today, QStringLiteral("dd-MMM-yy")).value_or(QString());
    // Stands in for a supplier that is not found, so the selectedSupplier key of each map holds a
    // full record.
    const QJsonObject noSupplier = InventorySupplierSearchModel().toJson();

    // The rows are read in slices on the pool's threads; each slice keeps its own date
    // memos and log lines, and the slices are joined in file order.
    struct Slice {
        QList<QJsonObject> maps;
        QList<int> unreadable; // positions from 1 within the slice
        QList<LogCapture::Line> log;
    };
    // A first data row beyond the end of the file gives 0 rather than a negative count, and the
    // result is then empty.
    const qsizetype count = std::max<qsizetype>(0, rows.size() - first);
    constexpr qsizetype kSliceRows = 4096;
    // Rounds up, so a last partial slice gets its place: 5000 rows give (5000 + 4095) / 4096 = 2
    // slices, and 4096 rows give 1.
    std::vector<Slice> slices(size_t((count + kSliceRows - 1) / kSliceRows));
    // Each call writes only to its own element of slices and merely reads what else it captures,
    // so no lock is needed. The element is found from the start position, which must therefore be
    // a multiple of kSliceRows: from = 4096 gives slice 1.
    inParallelSlices(count, kSliceRows, [&](qsizetype from, qsizetype to) {
        Slice &out = slices[size_t(from / kSliceRows)];
        LogCapture capture;
        DateColumn expiries(QStringLiteral("MM/yy"), QStringLiteral("ManageInventory -> extractData -> expiryVal"));
        DateColumn purchaseDates(QStringLiteral("dd-MMM-yy"),
                                 QStringLiteral("ManageInventory -> extractData -> purchaseDateVal"));
        DateColumn mfgDates(QStringLiteral("MM/yy"), QStringLiteral("ManageInventory -> extractData -> mfgDateVal"));
        out.maps.reserve(to - from);
        // Slice positions count from the first data row, so that offset is added to reach the
        // file's row: with first = 1, position 0 is the file's second row.
        for (qsizetype r = first + from; r < first + to; ++r) {
            const FileRow &cells = rows.at(r);
            const auto cell = [&cells](int column) { return getCellValue(column, cells); };
            const QString name = cell(plan.skuName);
            // A skipped row leaves no gap, so from here on a row's place in the grid can differ
            // from its place in the file.
            if (name.isEmpty())
                continue;
            // A missing expiry stays missing, so the grid asks for it rather than
            // booking the batch as expired this month.
            const QString expiry = expiries.rewritten(cell(plan.expiry));
            QString purchaseDate = cell(plan.purchaseDate);
            if (purchaseDate.isEmpty())
                purchaseDate = todayText;
            // The filled-in date of today goes through the same rewriting as a date from the file,
            // and the readability check further down then treats both alike.
            purchaseDate = purchaseDates.rewritten(purchaseDate);
            const QString mfgDate = mfgDates.rewritten(cell(plan.mfgDate));
            const QString supplierName = cell(plan.supplier);
            // An empty name goes straight to the end iterator, so it cannot match a supplier whose
            // own name is empty.
            const auto supplier = supplierName.isEmpty() ? supplierByName.constEnd() : supplierByName.constFind(supplierName);
            const bool known = supplier != supplierByName.constEnd();
            const std::array<QString, 4> discounts{cell(plan.regLD), cell(plan.regBD), cell(plan.preLD),
                                                   cell(plan.preBD)};
            const QString quantity = cell(plan.quantityBulk);
            const QString tablets = cell(plan.quantityLoose);
            const QString mrp = cell(plan.mrp);
            const QString price = cell(plan.effPPrice);
            const QString margin = cell(plan.margin);

            QJsonObject map;
            map.insert(QStringLiteral("skuName"), name);
            // Empty until applySkuMapping fills it from the service's reply.
            map.insert(QStringLiteral("skuID"), QString());
            map.insert(QStringLiteral("pack"), cell(plan.pack));
            map.insert(QStringLiteral("batch"), cell(plan.batch));
            map.insert(QStringLiteral("expDate"), expiry);
            // A missing bulk quantity becomes "0", while the loose quantity on the next line stays
            // empty when the file has none.
            map.insert(QStringLiteral("quantity"), orZero(quantity));
            map.insert(QStringLiteral("tablets"), tablets);
            map.insert(QStringLiteral("purchaseDate"), purchaseDate);
            map.insert(QStringLiteral("mfgDate"), mfgDate);
            map.insert(QStringLiteral("inventoryStatus"), cell(plan.status));
            map.insert(QStringLiteral("mrp"), mrp);
            // A name missing from the supplier list is not carried over: name and record are both
            // blank, so the two cannot disagree.
            map.insert(QStringLiteral("supplierName"), known ? supplierName : QString());
            map.insert(QStringLiteral("selectedSupplier"), known ? *supplier : noSupplier);
            map.insert(QStringLiteral("effectivePurchasePrice"), price);
            map.insert(QStringLiteral("margin"), margin);
            map.insert(QStringLiteral("regLD"), orZero(discounts[0]));
            map.insert(QStringLiteral("regBD"), orZero(discounts[1]));
            map.insert(QStringLiteral("preLD"), orZero(discounts[2]));
            map.insert(QStringLiteral("preBD"), orZero(discounts[3]));
            map.insert(QStringLiteral("sellLoose"), false);
            // Keeps the name as the file gave it; skuName may later be replaced by the name from
            // the mapping reply.
            map.insert(QStringLiteral("bill_product"), name);
            if (std::any_of(discounts.cbegin(), discounts.cend(), [](const QString &d) { return !d.isEmpty(); }))
                Logger::writeLog(kInventoryTag + QStringLiteral(" CSV extracted reg/pre for ") + name
                                 + QStringLiteral(": regLD=") + discounts[0] + QStringLiteral(", regBD=") + discounts[1]
                                 + QStringLiteral(", preLD=") + discounts[2] + QStringLiteral(", preBD=") + discounts[3]);

            // Numbers are tested as read, before orZero, and dates after their rewriting. A
            // failing row is still imported and only has its position noted for the warning.
            const bool readable = readableWhole(quantity) && readableWhole(tablets) && readableNumber(mrp)
                && readableNumber(price) && readableNumber(margin)
                && std::all_of(discounts.cbegin(), discounts.cend(), readableNumber)
                && expiries.readable(expiry) && mfgDates.readable(mfgDate) && purchaseDates.readable(purchaseDate);
            out.maps.append(std::move(map));
            // Taken after the append, so the size is this row's position counted from 1 among the
            // rows kept in the slice.
            if (!readable)
                out.unreadable.append(int(out.maps.size()));
        }
        out.log = capture.takeLines();
    });

    ImportedRows imported;
    for (Slice &slice : slices) {
        Logger::writeCaptured(slice.log);
        // Turns slice positions into grid positions: if the first slice kept 4000 rows, position 5
        // of the second becomes 4005. It has to be read before this slice's maps are added.
        const int before = int(imported.rowMaps.size());
        for (const int at : std::as_const(slice.unreadable))
            imported.unreadableRows.append(before + at);
        for (const QJsonObject &map : std::as_const(slice.maps)) {
            // Added in step with rowMaps, one entry for one, because applySkuMapping later pairs
            // reply entry i with row i.
            imported.products.append(QJsonObject{{QStringLiteral("product"), map.value(QLatin1String("skuName"))}});
            imported.rowMaps.append(map);
        }
    }
    return imported;
}

QString AddInventoryImport::mappingRequest(const QJsonArray &products, const QString &supplierID)
{
    return QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("bill_products"), products},
                                                       {QStringLiteral("supplierID"), supplierID}})
                                 .toJson(QJsonDocument::Compact));
}

void AddInventoryImport::applySkuMapping(QJsonArray &rowMaps, const QJsonArray &reply)
{
    static const std::array<const char *, 4> kDiscounts{"regBD", "preBD", "regLD", "preLD"};
    // A reply of another length is accepted: surplus entries are ignored, and rows past its end
    // keep what the file gave.
    const qsizetype count = std::min(reply.size(), rowMaps.size());
    // The mapped records are made in slices on the pool's threads, each slice keeping its
    // log lines; they are put in place and logged in row order afterwards.
    struct Slice {
        QList<std::pair<qsizetype, QJsonObject>> mapped;
        QList<LogCapture::Line> log;
    };
    constexpr qsizetype kSliceRows = 4096;
    std::vector<Slice> slices(size_t((count + kSliceRows - 1) / kSliceRows));
    // The threads only read the row maps; changed copies wait in the slices and are written back
    // after the parallel part has ended.
    const QJsonArray &maps = rowMaps;
    inParallelSlices(count, kSliceRows, [&](qsizetype from, qsizetype to) {
        Slice &out = slices[size_t(from / kSliceRows)];
        LogCapture capture;
        for (qsizetype i = from; i < to; ++i) {
            const QJsonObject entry = reply.at(i).toObject();
            // An entry without this key, or one that is no object and so converts to an empty one,
            // leaves its row wholly as it was, pack and discounts included.
            if (!entry.contains(QLatin1String("skuID")))
                continue;
            QJsonObject map = maps.at(i).toObject();
            map.insert(QStringLiteral("skuID"), NumberText::textOf(entry.value(QLatin1String("skuID"))));
            const QString pack = NumberText::textOf(entry.value(QLatin1String("pack")));
            // A blank pack or name in the reply does not wipe out the one read from the file.
            if (!pack.trimmed().isEmpty())
                map.insert(QStringLiteral("pack"), pack);
            const QString name = NumberText::textOf(entry.value(QLatin1String("medicine_name")));
            if (!name.trimmed().isEmpty())
                map.insert(QStringLiteral("skuName"), name);
            for (const char *key : kDiscounts) {
                const QJsonValue value = entry.value(QLatin1String(key));
                // With "5" from the file, a reply of "0" keeps 5 and a reply of "7.5" replaces it.
                if (!overrides(value))
                    continue;
                const QString was = NumberText::textOf(map.value(QLatin1String(key)));
                const QString now = NumberText::textOf(value).trimmed();
                Logger::writeLog(kInventoryTag + QStringLiteral(" Mapping overwrote ") + QString::fromLatin1(key)
                                 + QStringLiteral(" for item ") + QString::number(i) + QStringLiteral(": ") + was
                                 + QStringLiteral(" -> ") + now);
                map.insert(QString::fromLatin1(key), now);
            }
            // Without the key the row keeps the false that buildRowMaps put in.
            if (entry.contains(QLatin1String("sellLoose")))
                map.insert(QStringLiteral("sellLoose"), parseBool(entry.value(QLatin1String("sellLoose"))));
            // The row's index travels with the map, because skipped entries make the position in
            // this list differ from the row's.
            out.mapped.append({i, std::move(map)});
        }
        out.log = capture.takeLines();
    });
    for (Slice &slice : slices) {
        Logger::writeCaptured(slice.log);
        for (auto &[at, map] : slice.mapped)
            rowMaps[at] = std::move(map);
    }
}

QCoro::Task<std::optional<QJsonArray>> AddInventoryImport::getSkuMappingResults(QJsonArray products,
                                                                                QWidget *context)
{
    const InventoryPurchaseHooks &hooks = InventoryServices::purchaseHooks();
    // Without the hook the answer is "no value", which extractData turns into the advice to search
    // the items by hand.
    if (!hooks.getPurchaseMappingService) {
        Logger::writeLog(kInventoryTag + QStringLiteral(" no SKU mapping service is set"));
        co_return std::nullopt;
    }
    // The supplier is optional: with no hook set, the request carries an empty supplierID.
    const QString supplierID = hooks.selectedSupplierID ? hooks.selectedSupplierID() : QString();
    co_return co_await hooks.getPurchaseMappingService(mappingRequest(products, supplierID), context);
}

} // namespace InventoryAdd
