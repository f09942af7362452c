/*
 * Imports a supplier's invoice file into the purchase invoice. The picker stores the chosen path
 * in the invoice state; processing then empties the grid, reads the file's rows, checks them in
 * parallel slices, asks the mapping service for the matching catalogue items and hands the
 * finished records to PurchaseDataController. Worker code touches no invoice state: it returns
 * records, errors and captured log lines, which the coroutine takes over after the wait. The state
 * and the page are held by guarded pointers and tested again after waits, since either can be gone
 * by then.
 */
#include "purchase/controllers/purchase_file_controller.h"

#include "core/calculations/excel_column.h"
#include "core/calculations/number_text.h"
#include "core/calculations/universal_date_formatter.h"
#include "core/platform/platform_services.h"
#include "core/utils/parallel_slices.h"
#include "core/utils/reusable_methods.h"
#include "core/utils/value_parsing.h"
#include "core/views/flash_bar.h"
#include "purchase/controllers/excel_data_validator.h"
#include "purchase/controllers/purchase_data_controller.h"
#include "purchase/controllers/purchase_invoice_provider.h"
#include "purchase/controllers/purchase_invoice_providers.h"
#include "purchase/controllers/purchase_item_provider.h"
#include "purchase/services/purchase_mapping_service.h"
#include "purchase/views/purchase_file_dialogs.h"

#include <QCoroFuture>
#include <QCoroTimer>
#include <QDir>
#include <QFileInfo>
#include <QWidget>
#include <QHash>
#include <QJsonDocument>
#include <QTimer>
#include <QWidget>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <array>
#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

namespace {

const QString kModuleTag = QStringLiteral("PURCHASE   | ");
const QString kFormatMissing = QStringLiteral("Excel format data is missing or invalid");
const QString kNoRows = QStringLiteral("No data found in Excel file");
const QString kNoValidRows = QStringLiteral("No valid data could be extracted from the Excel file");
const QString kExpirySource = QStringLiteral("PurchaseFileController -> extractData -> expiryVal");
// Rows in one parallel slice. Both passes of extractRows divide a slice's start by this number to
// find its result slot, so the slicing and the slot arithmetic must use the same value.
constexpr qsizetype kSliceRows = 4096;

// Where each field of a line is read; -1 where the format names no column.
struct Columns {
    // columnsOf fills these by position, so a field added or moved here needs the same change in
    // its brace list.
    int name, pack, batch, expiry, quantity, free, mrp, pRate, disc1, disc2, disc1Amount, sgst, igst, cgst, hsn;
};

// Resolved once per file, so column letters that cannot be read are logged once and not again for
// each row.
Columns columnsOf(const QJsonObject &format)
{
    const auto at = [&format](const char *key) {
        return PurchaseFileController::excelIndexFor(format, QString::fromLatin1(key));
    };
    return Columns{at("skuNameIndex"), at("packIndex"),   at("batchIndex"),   at("expiryIndex"),
                   at("quantityIndex"), at("freeIndex"),  at("MRPIndex"),     at("purchaseRateIndex"),
                   at("disc1Index"),    at("disc2Index"), at("disc1AmountIndex"), at("SGSTIndex"),
                   at("IGSTIndex"),     at("CGSTIndex"),  at("HSNIndex")};
}

// Text that gives no number, such as an empty cell, counts as 0.
double numberOr0(const QString &text)
{
    return NumberText::toDouble(text).value_or(0.0);
}

// Discount1% from the Discount1 Amount, when the percentage itself reads 0.
QString discountFromAmount(const QString &disc1, const QString &amountText, const QString &quantityText,
                           const QString &pRateText)
{
    const double amount = numberOr0(amountText);
    const qint64 quantity = NumberText::toWhole(quantityText).value_or(0);
    const double pRate = numberOr0(pRateText);
    // Amount 50 on 10 pieces at a rate of 100 gives 50 / 1000 * 100 = "5.00". A percentage that is
    // already there wins, and a quantity or rate of 0 would mean dividing by zero, so in those
    // cases the text comes back as it was.
    if (amount > 0 && numberOr0(disc1) == 0 && quantity > 0 && pRate > 0)
        return QString::number(amount / (double(quantity) * pRate) * 100.0, 'f', 2);
    return disc1;
}

// The line's total GST: IGST as written, else SGST + CGST.
QString gstOf(const QString &sgst, const QString &cgst, const QString &igst)
{
    // SGST 6 and CGST 6 with an empty IGST give a total of 12. An IGST of 18 is returned as its
    // own text and the other two are not added to it.
    if (igst.isEmpty() || igst == QLatin1String("0"))
        return NumberText::shortestWithFraction(numberOr0(sgst) + numberOr0(cgst));
    return igst;
}

// What one slice of rows yields. Each worker fills only its own Slice, so no lock is needed, and
// joining them in slice order restores the order of the file.
struct Slice {
    QList<QJsonObject> records;
    QStringList errors;
    int skipped = 0;
    QList<LogCapture::Line> log;
};

} // namespace

PurchaseFileController::PurchaseFileController(PurchaseInvoiceProvider *provider) : m_provider(provider) {}

QString PurchaseFileController::readCell(const FileRow &row, int index)
{
    // -1 is the ordinary "no such column" and passes silently. Rows can be shorter than the
    // format's furthest column, and the missing cells read as empty.
    if (index == -1 || index >= row.size())
        return {};
    if (index < 0) {
        Logger::writeLog(QStringLiteral("Error in _readCell at index ") + QString::number(index)
                         + QStringLiteral(": the index is negative"));
        return {};
    }
    const QVariant &cell = row.at(index);
    if (!cell.isValid() || cell.isNull())
        return {};
    const QString text = NumberText::textOf(cell).trimmed();
    // A cell that holds the word null in one of these three spellings counts as empty; other
    // spellings stay as text.
    if (text == QLatin1String("null") || text == QLatin1String("NULL") || text == QLatin1String("Null"))
        return {};
    return text;
}

// Only an empty cell turns into "0". Text that is not a number comes back unchanged, so the row
// check gets to see it.
QString PurchaseFileController::readCellOrZero(const FileRow &row, int index)
{
    const QString text = readCell(row, index);
    return text.isEmpty() ? QStringLiteral("0") : text;
}

// Missing letters and unreadable ones both end as -1, which readCell answers with empty text. A
// bad column setting therefore blanks that one field instead of stopping the extraction; only the
// unreadable one is logged.
int PurchaseFileController::excelIndexFor(const QJsonObject &format, const QString &key)
{
    const QJsonValue value = format.value(key);
    const QString letters = NumberText::textOf(value).trimmed();
    if (letters.isEmpty())
        return -1;
    const std::optional<int> index = getExcelIndex(letters);
    if (!index) {
        Logger::writeLog(QStringLiteral("Error in _excelIndexFor for key ") + key
                         + QStringLiteral(": not column letters: ") + letters);
        return -1;
    }
    return *index;
}

// The format counts rows from 1 and the code from 0: a rowStartIndex of 2 gives 1, which leaves
// out the first row. A missing number, one below 1 or one too large for an int means starting at
// the top.
int PurchaseFileController::firstDataRow(const QJsonObject &format)
{
    const std::optional<qint64> number = NumberText::toWhole(format.value(QLatin1String("rowStartIndex")));
    if (!number || *number < 1 || *number > std::numeric_limits<int>::max())
        return 0;
    return int(*number - 1);
}

QJsonObject PurchaseFileController::formatInUse(const PurchaseInvoiceProvider &invoice)
{
    // The format accessors are called through a non-const reference; the caller gets a QJsonObject
    // of its own, so nothing in the invoice changes through it.
    auto &state = const_cast<PurchaseInvoiceProvider &>(invoice);
    return invoice.ownFormatSelected() ? state.excelLocalFormat() : state.excelGlobalFormat();
}

// Works in two passes over the same slices. The first settles a single date form for the whole
// file, which no slice could decide from its own rows; the second builds and checks the records
// with it. Each pass adds its rows to `done`, so the counter ends at twice the row count.
PurchaseFileController::Extracted PurchaseFileController::extractRows(const FileRows &rows, const QJsonObject &format,
                                                                      std::atomic<qint64> *done)
{
    const int first = firstDataRow(format);
    const Columns col = columnsOf(format);
    // A start row beyond the end of the file gives 0 rows and not a negative count; then there are
    // no slices and the result is empty.
    const qsizetype count = std::max<qsizetype>(0, rows.size() - first);
    // Rounds up, so a partly filled last slice gets a slot: 5000 rows give 9095 / 4096 = 2 slices.
    const qsizetype slices = (count + kSliceRows - 1) / kSliceRows;

    // The file's date form: the latest of the known forms that reads some expiry.
    std::vector<int> forms(static_cast<size_t>(slices), -1);
    std::vector<QList<LogCapture::Line>> formLogs(static_cast<size_t>(slices));
    inParallelSlices(count, kSliceRows, [&](qsizetype from, qsizetype to) {
        // Collects this slice's log lines so they can be returned and written later in file order
        // instead of in the order the workers happen to run.
        LogCapture capture;
        QHash<QString, int> seen;
        int best = -1;
        for (qsizetype r = first + from; r < first + to; ++r) {
            try {
                const FileRow cells = rows.at(r);
                const QString expiry = cells.isEmpty() ? QString() : readCell(cells, col.expiry);
                if (expiry.isEmpty())
                    continue;
                // Each distinct text is examined once per slice. Unreadable texts are remembered
                // too, as -1, so they are not tried again.
                auto known = seen.constFind(expiry);
                if (known == seen.constEnd())
                    known = seen.insert(expiry, UniversalDateFormatter::detectFormatIndex(expiry).value_or(-1));
                best = std::max(best, *known);
            } catch (const std::exception &error) {
                Logger::writeLog(QStringLiteral("Error processing row ") + QString::number(r)
                                 + QStringLiteral(" for date format detection: ") + QString::fromUtf8(error.what()));
            }
        }
        // A slice that starts at 4096 writes slot 1. The vectors have their full size before the
        // workers start, and no two slices share a slot.
        forms[size_t(from / kSliceRows)] = best;
        formLogs[size_t(from / kSliceRows)] = capture.takeLines();
        // Added once per finished slice, so progress moves in steps of up to kSliceRows rows.
        if (done)
            *done += to - from;
    });
    // Slices that found -1, 2 and 4 give 4. With no rows or no readable expiry the result stays
    // -1, and detectedFormatIndex is then left unset.
    const int form = forms.empty() ? -1 : *std::max_element(forms.cbegin(), forms.cend());
    UniversalDateFormatOptions dateOptions;
    if (form >= 0)
        dateOptions.detectedFormatIndex = form;
    dateOptions.customDay = 25;
    dateOptions.sourceLocation = kExpirySource;

    std::vector<Slice> parts(static_cast<size_t>(slices));
    inParallelSlices(count, kSliceRows, [&](qsizetype from, qsizetype to) {
        Slice &out = parts[size_t(from / kSliceRows)];
        LogCapture capture;
        ExcelDataValidator validator;
        // Each distinct expiry text is converted once: a file repeats a few dates.
        QHash<QString, std::optional<QString>> expiries;
        out.records.reserve(to - from);
        for (qsizetype r = first + from; r < first + to; ++r) {
            // The validator's messages count rows from 1: r = 1 is reported as row 2. The log
            // lines below write r itself.
            const int rowNumber = int(r + 1);
            try {
                const FileRow cells = rows.at(r);
                const QString name = cells.isEmpty() ? QString() : readCell(cells, col.name);
                // A row without a name, such as a blank line or a totals line, is counted as
                // skipped and raises no validation error, so it does not block the file.
                if (name.isEmpty()) {
                    ++out.skipped;
                    continue;
                }
                const QString expiryCell = readCell(cells, col.expiry);
                // No expiry is ever made up: an empty cell fails the check, and so does
                // one that no date form reads.
                std::optional<QString> expiry = QString();
                // The expiry ends in one of three states: empty text for an empty cell, a dd/MM/yy
                // text for a date that was read, or no value for a text that no form reads. The
                // last is reported after the row check.
                if (!expiryCell.isEmpty()) {
                    auto known = expiries.constFind(expiryCell);
                    if (known == expiries.constEnd()) {
                        const QString written =
                            UniversalDateFormatter::format(expiryCell, QStringLiteral("dd/MM/yy"), dateOptions);
                        // Parsing the result back strictly is how an unreadable text is told
                        // apart: whatever format() returns for it counts only if it is a real
                        // dd/MM/yy date.
                        const bool read = UniversalDateFormatter::parseStrict(written, QStringLiteral("dd/MM/yy"))
                                              .has_value();
                        known = expiries.insert(expiryCell, read ? std::optional<QString>(written) : std::nullopt);
                    }
                    expiry = *known;
                }
                const QString quantity = readCellOrZero(cells, col.quantity);
                // Unlike the quantity, an empty rate stays empty and does not become "0".
                const QString pRate = readCell(cells, col.pRate);
                QString disc1 = readCellOrZero(cells, col.disc1);
                // Has its own try, so a failing calculation costs the row only its discount and
                // not the whole row.
                try {
                    disc1 = discountFromAmount(disc1, readCellOrZero(cells, col.disc1Amount), quantity, pRate);
                } catch (const std::exception &error) {
                    Logger::writeLog(QStringLiteral("Error calculating discount for row ") + QString::number(r)
                                     + QStringLiteral(": ") + QString::fromUtf8(error.what()));
                    disc1 = QStringLiteral("0");
                }
                const QString gst = gstOf(readCell(cells, col.sgst), readCell(cells, col.cgst), readCell(cells, col.igst));

                QJsonObject record;
                record.insert(QStringLiteral("skuName"), name);
                // Empty until applySkuMapping finds a catalogue item for the line.
                record.insert(QStringLiteral("skuID"), QString());
                record.insert(QStringLiteral("pack"), readCell(cells, col.pack));
                record.insert(QStringLiteral("batch"), readCell(cells, col.batch));
                // An unreadable expiry keeps the cell's own text, so the row check sees what the
                // file says.
                record.insert(QStringLiteral("expiry"), expiry ? *expiry : expiryCell);
                record.insert(QStringLiteral("quantity"), quantity);
                record.insert(QStringLiteral("free"), readCellOrZero(cells, col.free));
                record.insert(QStringLiteral("mrp"), readCell(cells, col.mrp));
                record.insert(QStringLiteral("pRate"), pRate);
                // Holds the total GST, not the SGST half. applySkuMapping later reads it to see
                // whether the file gave a tax at all.
                record.insert(QStringLiteral("sgst"), gst);
                record.insert(QStringLiteral("margin"), QStringLiteral("0"));
                record.insert(QStringLiteral("hsn"), readCell(cells, col.hsn));
                record.insert(QStringLiteral("pDisc1"), disc1);
                record.insert(QStringLiteral("pDisc2"), readCellOrZero(cells, col.disc2));
                // The file gives none of these eight. The four BD and LD keys are filled by
                // applySkuMapping when the line is matched; the other four leave this class empty.
                for (const char *key : {"regBD", "preBD", "regLD", "preLD", "regLSP", "regBSP", "preLSP", "preBSP"})
                    record.insert(QLatin1String(key), QString());
                record.insert(QStringLiteral("sellLoose"), false);
                // Keeps the name as the file has it, since applySkuMapping replaces skuName with
                // the catalogue's name.
                record.insert(QStringLiteral("bill_product"), name);

                bool valid = validator.validateExcelRow(record, rowNumber);
                // Checked after the validator has run, so a row with a bad date also reports its
                // other errors in the same pass.
                if (!expiry) {
                    validator.addUnreadableDate(expiryCell, rowNumber);
                    valid = false;
                }
                // A refused row is counted neither as accepted nor as skipped; its messages are
                // what makes extractData stop.
                if (valid)
                    out.records.append(std::move(record));
            } catch (const std::exception &error) {
                Logger::writeLog(QStringLiteral("Error processing row ") + QString::number(r) + QStringLiteral(": ")
                                 + QString::fromUtf8(error.what()));
                ++out.skipped;
            }
        }
        out.errors = validator.validationErrors();
        out.log = capture.takeLines();
        if (done)
            *done += to - from;
    });

    Extracted result;
    // The log lines of the date pass come first for all slices, then those of the row pass, each
    // in file order.
    for (QList<LogCapture::Line> &lines : formLogs)
        result.log.append(std::move(lines));
    for (Slice &part : parts) {
        result.log.append(std::move(part.log));
        result.validationErrors.append(part.errors);
        result.skipped += part.skipped;
        for (QJsonObject &record : part.records) {
            // Products and records grow together, so product i always names record i. The mapping
            // reply is matched by that position. The name is read here because the record is moved
            // away on the next line.
            result.products.append(QJsonObject{{QStringLiteral("product"), record.value(QLatin1String("skuName"))}});
            result.records.append(std::move(record));
        }
    }
    result.accepted = int(result.records.size());
    return result;
}

// The entry point on the worker thread. It takes the rows by value, so they are released there,
// and shares ownership of the counter that the UI thread polls.
PurchaseFileController::Extracted PurchaseFileController::extractRowsCaptured(FileRows rows, QJsonObject format,
                                                                              std::shared_ptr<std::atomic<qint64>> done)
{
    // Must exist before extractRows runs, because the column letters are resolved on this thread,
    // outside the slices' own captures.
    LogCapture capture;
    Extracted extracted = extractRows(rows, format, done.get());
    // The worker's own lines (a bad column letter) come before the rows'.
    QList<LogCapture::Line> lines = capture.takeLines();
    lines.append(std::move(extracted.log));
    extracted.log = std::move(lines);
    return extracted;
}

// Works on its own arrays and returns the log lines with the records, so the caller can write them
// once the worker is done.
PurchaseFileController::Mapped PurchaseFileController::mapCaptured(QJsonArray records, QJsonArray reply)
{
    LogCapture capture;
    applySkuMapping(records, reply);
    return Mapped{std::move(records), capture.takeLines()};
}

// By-value form for QtConcurrent::run: the products are moved in and released on the worker.
QString PurchaseFileController::mappingRequestOf(QJsonArray products, QString supplierID)
{
    return mappingRequest(products, supplierID);
}

// One product gives {"bill_products":[{"product":"X"}],"supplierID":"S1"}. The products must keep
// the order of the records, as the body carries no other key to match the reply by.
QString PurchaseFileController::mappingRequest(const QJsonArray &products, const QString &supplierID)
{
    return QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("bill_products"), products},
                                                       {QStringLiteral("supplierID"), supplierID}})
                                 .toJson(QJsonDocument::Compact));
}

void PurchaseFileController::applySkuMapping(QJsonArray &records, const QJsonArray &reply)
{
    // Entries are paired by position. With 3 entries for 5 records, the last two records stay as
    // the file gave them; surplus entries are ignored.
    const qsizetype count = std::min(reply.size(), records.size());
    const auto textOrEmpty = [](const QJsonObject &entry, const char *key) {
        return NumberText::textOf(entry.value(QLatin1String(key)));
    };
    for (qsizetype i = 0; i < count; ++i) {
        try {
            const QJsonObject entry = reply.at(i).toObject();
            // An entry without a skuID key means no match: the record keeps its file values and
            // its empty skuID.
            if (!entry.contains(QLatin1String("skuID")))
                continue;
            QJsonObject record = records.at(i).toObject();
            record.insert(QStringLiteral("skuID"), textOrEmpty(entry, "skuID"));
            record.insert(QStringLiteral("pack"), textOrEmpty(entry, "pack"));
            record.insert(QStringLiteral("skuName"), textOrEmpty(entry, "medicine_name"));
            for (const char *key : {"regBD", "preBD", "regLD", "preLD"})
                record.insert(QLatin1String(key), textOrEmpty(entry, key));
            record.insert(QStringLiteral("sellLoose"), parseBool(entry.value(QLatin1String("sellLoose"))));
            // The file's tax wins over the catalogue's: "12" stays even if the catalogue says 5.
            // An empty, zero or non-numeric value takes the catalogue's, or "0" when that is empty
            // too.
            const QString gst = NumberText::textOf(record.value(QLatin1String("sgst")));
            if (gst.isEmpty() || numberOr0(gst) == 0) {
                const QString catalogue = textOrEmpty(entry, "gst");
                record.insert(QStringLiteral("sgst"), catalogue.isEmpty() ? QStringLiteral("0") : catalogue);
            }
            // The same rule for the HSN: the catalogue only fills a gap.
            if (NumberText::textOf(record.value(QLatin1String("hsn"))).isEmpty())
                record.insert(QStringLiteral("hsn"), textOrEmpty(entry, "hsn"));
            // The record was a copy, so it has to be stored back. Doing this last means an
            // exception on the way leaves the old record whole.
            records[i] = record;
        } catch (const std::exception &error) {
            Logger::writeLog(QStringLiteral("Error mapping SKU data for index ") + QString::number(i)
                             + QStringLiteral(": ") + QString::fromUtf8(error.what()));
        }
    }
}

// Builds the request and applies the reply on workers, with the service call between them made
// from the calling coroutine. The records come back in the same number and order as they went in.
QCoro::Task<QJsonArray> PurchaseFileController::getSkuMappingResults(QJsonArray products, QJsonArray records,
                                                                     QString supplierID, QWidget *context)
{
    const QPointer<QWidget> screen(context);
    QFuture<QString> writing = QtConcurrent::run(&PurchaseFileController::mappingRequestOf, std::move(products), supplierID);
    const QString body = co_await writing;
    QCoro::Task<std::optional<QJsonArray>> asking = getPurchaseMappingService(body, screen.data());
    std::optional<QJsonArray> reply = co_await std::move(asking);
    // Without a reply the records go on unmapped, so the import still loads the lines, with empty
    // skuIDs.
    if (!reply)
        co_return records;
    const auto out = std::make_shared<Mapped>();
    QFuture<void> mapping = QtConcurrent::run([out, lines = std::move(records), entries = std::move(*reply)]() mutable {
        *out = mapCaptured(std::move(lines), std::move(entries));
    });
    reply.reset();
    co_await mapping;
    Mapped mapped = std::move(*out);
    Logger::writeCaptured(mapped.log);
    co_return std::move(mapped.records);
}

QString PurchaseFileController::fileDialogStartFolder()
{
#ifdef Q_OS_WIN
    if (QDir(QStringLiteral("C:/")).exists())
        return QStringLiteral("C:\\");
#endif
    return QDir::homePath();
}

QCoro::Task<void> PurchaseFileController::pickInventoryFile(QWidget *context)
{
    const QPointer<PurchaseInvoiceProvider> invoice = m_provider;
    // The flag is raised before the wait below, so a second click while the dialog is open ends
    // here.
    if (!invoice || invoice->isFilePickerOpen())
        co_return;
    FileDialogService *dialogs = PlatformServices::fileDialogs();
    if (!dialogs)
        co_return;
    invoice->setIsFilePickerOpen(true);
    try {
        QCoro::Task<QString> asking = dialogs->openFile(context ? context->window() : nullptr,
                                                        QStringLiteral("Choose the supplier's invoice file"),
                                                        QStringLiteral("Invoice files (*.xlsx *.xls *.csv)"),
                                                        fileDialogStartFolder());
        const QString path = co_await std::move(asking);
        // An empty path means the dialog was cancelled; the file chosen earlier and its name then
        // stay.
        if (invoice && !path.isEmpty()) {
            invoice->setExcelFile(path);
            invoice->setFileName(QFileInfo(path).fileName());
        }
    } catch (const std::exception &error) {
        Logger::writeLog(QStringLiteral("Error in pickInventoryFile: ") + QString::fromUtf8(error.what()));
    }
    // Reached after a failure too, since the exception ends in the catch above. Otherwise the
    // raised flag would block every later pick.
    if (invoice) {
        invoice->setIsFilePickerOpen(false);
        invoice->safeNotify();
    }
}

QCoro::Task<void> PurchaseFileController::onClickProcessFile(QWidget *context)
{
    const QPointer<PurchaseInvoiceProvider> invoice = m_provider;
    const QPointer<QWidget> screen(context);
    if (!invoice)
        co_return;
    invoice->setIsFileLoading(true);
    // The import replaces the rows; they are kept to come back if it gives none.
    const QList<PurchaseInvoiceRowData> previous = invoice->itemsList();
    // The grid keeps one blank row while the import runs. The restore step below relies on finding
    // exactly that row.
    invoice->itemsList() = {PurchaseInvoiceRowData()};
    invoice->setProgressValue(0.0);
    invoice->safeNotify();

    // Returns to the event loop, so the loading state can be painted before the work starts.
    co_await QCoro::sleepFor(std::chrono::milliseconds(kPauseMs));
    bool loaded = false;
    if (invoice) {
        try {
            // No temporaries in an awaited expression: GCC 12 destroys them twice.
            PurchaseFileController import(invoice);
            const QString file = invoice->excelFile();
            QCoro::Task<bool> run = import.extractData(file, screen.data());
            loaded = co_await std::move(run);
        } catch (const std::exception &error) {
            Logger::writeLog(kModuleTag + QStringLiteral(" error in parsing data from excel: ")
                             + QString::fromUtf8(error.what()));
        }
    }
    if (!invoice)
        co_return;
    // Covers each way the import gives nothing: an exception, refused rows or a file without
    // usable lines.
    if (!loaded) {
        // Only while nobody has typed into the emptied grid meanwhile.
        const QList<PurchaseInvoiceRowData> &now = invoice->itemsList();
        // A chosen item or search text in the single row, or a second row, shows that the grid has
        // been used since; the old rows then stay out.
        if (now.size() == 1 && now.first().skuID.isEmpty() && now.first().itemSearchText.isEmpty())
            invoice->itemsList() = previous;
    }
    invoice->setIsFileLoading(false);
    // Cleared after success and failure alike; the path in excelFile is not touched here.
    invoice->setFileName(QString());
    invoice->safeNotify();
}

// Answers true only when the records have been loaded into the invoice. Exceptions are caught and
// reported at the end, so the caller sees them as false.
QCoro::Task<bool> PurchaseFileController::extractData(QString file, QWidget *context)
{
    const QPointer<PurchaseInvoiceProvider> invoice = m_provider;
    const QPointer<QWidget> screen(context);
    if (!invoice)
        co_return false;
    // Progress: reading the file is the first 40 %, checking the rows the next 45 %,
    // the mapping the rest.
    const auto progressTo = [invoice](double value) {
        // The bar only moves forward: a late or repeated report with a smaller value is dropped.
        if (invoice && value > invoice->progressValue()) {
            invoice->setProgressValue(value);
            invoice->safeNotify();
        }
    };
    try {
        // A copy taken before the first wait, so choosing another format during the import does
        // not mix two layouts.
        const QJsonObject format = formatInUse(*invoice);
        if (format.isEmpty())
            throw ImportError(kFormatMissing);
        const ReusableMethods::RowsProgress readProgress = [progressTo](int percent) {
            // Half the file read, 50 percent, shows as 0.2.
            progressTo(0.4 * percent / 100.0);
        };
        QCoro::Task<FileRows> reading = ReusableMethods::loadRowsForExcel(file, readProgress);
        FileRows rows = co_await std::move(reading);
        if (!invoice)
            co_return false;
        if (rows.isEmpty())
            throw ImportError(kNoRows);
        progressTo(0.4);

        const auto done = std::make_shared<std::atomic<qint64>>(0);
        // Twice the rows, as extractRows counts each one in both passes: 1001 rows with the data
        // starting at the second give 2000. The minimum of 1 keeps the division below from
        // dividing by zero.
        const qint64 total = 2 * std::max<qint64>(1, rows.size() - firstDataRow(format));
        // The rows, and below the names and the reply, go to the workers by move: a whole
        // file's values are let go there, not on the UI thread.
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, &ticker, [done, total, progressTo] {
            // 1000 of 2000 gives 0.4 + 0.225 = 0.625. The cap at `total` holds this stage to 0.85
            // at most.
            progressTo(0.4 + 0.45 * double(std::min(done->load(), total)) / double(total));
        });
        // The timer fires while the coroutine waits. The workers only raise the atomic counter,
        // and the invoice is updated from this thread.
        ticker.start(50);
        // Awaited things are named first throughout: GCC 12 destroys a temporary of an
        // awaited expression twice.
        // The result comes back through `out`, not the future, whose own copy would be let
        // go later on this thread.
        const auto out = std::make_shared<Extracted>();
        QFuture<void> working = QtConcurrent::run([out, file = std::move(rows), format, done]() mutable {
            *out = extractRowsCaptured(std::move(file), format, done);
        });
        co_await working;
        Extracted extracted = std::move(*out);
        ticker.stop();
        Logger::writeCaptured(extracted.log);
        Logger::writeLog(QStringLiteral("Excel processing completed: ") + QString::number(extracted.accepted)
                         + QStringLiteral(" rows processed, ") + QString::number(extracted.skipped)
                         + QStringLiteral(" rows skipped"));
        if (!invoice)
            co_return false;
        progressTo(0.85);

        if (!extracted.validationErrors.isEmpty()) {
            // A single failing row blocks the whole file: nothing is mapped or loaded.
            ExcelDataValidator::logErrors(extracted.validationErrors);
            // The dialog appears only over a page that is still visible; the log has the errors in
            // either case.
            if (screen && screen->isVisible())
                PurchaseFileDialogs::showValidationErrors(screen.data(), extracted.validationErrors);
            co_return false;
        }
        // No errors and no records: each row was skipped, for want of a name or through an
        // exception.
        if (extracted.records.isEmpty())
            throw ImportError(kNoValidRows);

        const QString supplierID = invoice->selectedSupplier().supplierID;
        QCoro::Task<QJsonArray> mapping =
            getSkuMappingResults(std::move(extracted.products), std::move(extracted.records), supplierID, screen.data());
        QJsonArray records = co_await std::move(mapping);
        if (!invoice)
            co_return false;
        progressTo(1.0);
        // The item provider is looked up through the page, so it is null when the page has closed
        // during the mapping.
        const QPointer<PurchaseItemProvider> items = screen ? PurchaseInvoiceProviders::item(screen.data()) : nullptr;
        // Awaited: the file's flag stays up until its rows and totals are in the invoice.
        PurchaseDataController loader(invoice, items);
        QCoro::Task<void> loading =
            loader.setBackendDataToView(std::move(records), PurchaseDataController::kExcelUpload, screen.data());
        co_await std::move(loading);
        if (!invoice)
            co_return false;
        // Once more after the rows are in, for views that follow them.
        QTimer::singleShot(100, invoice.data(), [invoice, items, screen] {
            // Runs later, so the page and both providers are tested again. The invoice is also the
            // timer's context, which drops the call if it is destroyed first.
            if (!screen || !screen->isVisible())
                return;
            if (invoice)
                invoice->safeNotify();
            if (items)
                items->notifyListeners();
        });
        co_return true;
    } catch (const std::exception &error) {
        QString message = QString::fromUtf8(error.what());
        // Only the import's own errors, such as a missing format or an empty file, get this
        // prefix; other exceptions keep their text.
        if (dynamic_cast<const ImportError *>(&error))
            message = QStringLiteral("Exception: ") + message;
        Logger::writeLog(kModuleTag + QStringLiteral(" error in parsing data from excel: ") + message);
        const auto *fileError = dynamic_cast<const FileRowsError *>(&error);
        // Damaged styles are recognised either by the full message or by a bad-workbook error that
        // mentions styles. They get the details dialog, where other errors show their text in the
        // flash bar.
        const bool damagedStyles = message.contains(QLatin1String("Damaged Excel file: styles"))
            || (fileError && fileError->kind() == FileRowsError::Kind::BadWorkbook
                && message.contains(QLatin1String("styles")));
        if (damagedStyles) {
            showWarningFlashBar(screen.data(), QStringLiteral("Excel file is damaged or corrupted. See details."));
            if (screen)
                PurchaseFileDialogs::showDamagedFile(screen.data());
        } else {
            showWarningFlashBar(screen.data(), QStringLiteral("Error processing Excel file: ") + message);
        }
    }
    // Reached after a caught exception; onClickProcessFile then brings the previous rows back.
    co_return false;
}
