#include "inventory/by_expiry/controllers/expiry_inventory_services.h"

#include "core/calculations/calculation_clock.h"
#include "core/logging/logger.h"
#include "core/platform/platform_services.h"
#include "core/state/shared_states.h"
#include "core/storage/worker_result.h"
#include "core/views/flash_bar.h"
#include "inventory/by_expiry/models/inventory_model.h"

#include <QCoroTimer>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTemporaryFile>
#include <QThreadPool>
#include <QUrl>
#include <QWidget>
#include <chrono>
#include <cmath>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>
#include <xlsxwriter.h>

#if defined(Q_OS_WIN)
#include <clocale>
#else
#include <locale.h>
#endif

namespace InventoryByExpiry {

namespace {

// Rows are copied from the table for at most this long in one turn of the event loop,
// looking at the clock every so many rows.
constexpr qint64 kMsPerTurn = 2;
constexpr qsizetype kRowsPerCheck = 200;

QString what(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

// The writer prints its numbers with the C library, which follows the locale that Qt
// adopted from the environment: on a machine whose decimals are commas the sheet would
// hold "12,5". Its thread writes with C numbers instead, the rest of the program untouched.
class CNumbersOnThisThread {
public:
    CNumbersOnThisThread()
    {
#if defined(Q_OS_WIN)
        m_previousMode = _configthreadlocale(_ENABLE_PER_THREAD_LOCALE);
        const char *current = setlocale(LC_NUMERIC, nullptr);
        m_previous = current ? current : "C";
        setlocale(LC_NUMERIC, "C");
#else
        m_c = newlocale(LC_NUMERIC_MASK, "C", duplocale(LC_GLOBAL_LOCALE));
        if (m_c)
            m_previous = uselocale(m_c);
#endif
    }
    ~CNumbersOnThisThread()
    {
#if defined(Q_OS_WIN)
        setlocale(LC_NUMERIC, m_previous.c_str());
        _configthreadlocale(m_previousMode);
#else
        if (m_c) {
            uselocale(m_previous);
            freelocale(m_c);
        }
#endif
    }
    CNumbersOnThisThread(const CNumbersOnThisThread &) = delete;
    CNumbersOnThisThread &operator=(const CNumbersOnThisThread &) = delete;

private:
#if defined(Q_OS_WIN)
    int m_previousMode = 0;
    std::string m_previous;
#else
    locale_t m_c = nullptr;
    locale_t m_previous = nullptr;
#endif
};

std::string utf8(const QString &text)
{
    return text.toStdString();
}

void check(lxw_error status, const char *step)
{
    if (status != LXW_NO_ERROR)
        throw std::runtime_error(std::string(step) + ": " + lxw_strerror(status));
}

QString dateText(const std::optional<QDateTime> &moment)
{
    if (!moment || !moment->isValid())
        return QString();
    return moment->date().toString(QStringLiteral("dd-MM-yyyy"));
}

// Every text cell is written as a string, never as a formula or a number, whatever it starts with.
void writeText(lxw_worksheet *sheet, lxw_row_t row, lxw_col_t col, const QString &text)
{
    // The writer leaves an empty text out, which reads back as the empty text.
    const std::string bytes = utf8(text);
    check(worksheet_write_string(sheet, row, col, bytes.c_str(), nullptr), "text cell");
}

void writeNumber(lxw_worksheet *sheet, lxw_row_t row, lxw_col_t col, double value)
{
    check(worksheet_write_number(sheet, row, col, std::isfinite(value) ? value : 0.0, nullptr), "number cell");
}

// Closes the workbook exactly once, also when a cell could not be written.
struct WorkbookHandle {
    lxw_workbook *book = nullptr;
    ~WorkbookHandle()
    {
        if (book)
            workbook_close(book);
    }
    lxw_error close()
    {
        lxw_workbook *b = book;
        book = nullptr;
        return b ? workbook_close(b) : LXW_NO_ERROR;
    }
};

double moneyValue(const std::optional<Money> &money)
{
    return money ? money->toDouble() : 0.0;
}

// Whole units with the fraction cut off (2.7 packs are 2); 0 for a count that is not a number.
qint64 wholeUnits(const std::optional<double> &count)
{
    if (!count || !std::isfinite(*count) || std::fabs(*count) >= 9.0e15)
        return 0;
    return qint64(std::trunc(*count));
}

} // namespace

InventoryExportRow InventoryExpiryServices::exportRow(const InventoryModel &record)
{
    InventoryExportRow row;
    if (record.sku) {
        row.medicineName = record.sku->medicine_name.value_or(QString());
        row.skuID = record.sku->skuID.value_or(QString());
    }
    if (record.supplier) {
        row.supplierName = record.supplier->entityName.value_or(QString());
        row.supplierID = record.supplier->supplierID.value_or(QString());
    }
    row.pack = record.pack.value_or(QString());
    row.batch = record.batch.value_or(QString());
    row.purchaseDate = record.purchaseDate;
    row.expiry = record.expiry;
    row.mrp = moneyValue(record.mrp);
    row.quantityBulk = wholeUnits(record.quantityBulk);
    row.quantityLoose = wholeUnits(record.quantityLoose);
    row.regLoosePrice = moneyValue(record.regLoosePrice);
    row.regBulkPrice = moneyValue(record.regBulkPrice);
    row.preLoosePrice = moneyValue(record.preLoosePrice);
    row.preBulkPrice = moneyValue(record.preBulkPrice);
    row.regLooseDiscount = record.regLooseDiscount;
    row.regBulkDiscount = record.regBulkDiscount;
    row.preLooseDiscount = record.preLooseDiscount;
    row.preBulkDiscount = record.preBulkDiscount;
    row.effectivePurchasePrice = moneyValue(record.effectivePurchasePrice);
    // An MRP of 0 has margin 0: a division by it would write NaN or infinity into the file.
    row.margin = record.shownMargin();
    row.status = record.status.value_or(QString());
    row.isAux = record.isAux;
    return row;
}

const QStringList &InventoryExpiryServices::columnTitles()
{
    static const QStringList titles{
        QStringLiteral("Medicine Name"),          QStringLiteral("SKU ID"),
        QStringLiteral("Supplier"),               QStringLiteral("Supplier ID"),
        QStringLiteral("Pack"),                   QStringLiteral("Batch"),
        QStringLiteral("Purchase Date"),          QStringLiteral("Expiry Date"),
        QStringLiteral("MRP"),                    QStringLiteral("Quantity (Bulk)"),
        QStringLiteral("Quantity (Loose)"),       QStringLiteral("Regular Loose Price"),
        QStringLiteral("Regular Bulk Price"),     QStringLiteral("Premium Loose Price"),
        QStringLiteral("Premium Bulk Price"),     QStringLiteral("Regular Loose Discount"),
        QStringLiteral("Regular Bulk Discount"),  QStringLiteral("Premium Loose Discount"),
        QStringLiteral("Premium Bulk Discount"),  QStringLiteral("Effective Purchase Price"),
        QStringLiteral("Margin (%)"),             QStringLiteral("Status"),
        QStringLiteral("Is Auxillary"),
    };
    return titles;
}

QString InventoryExpiryServices::exportFileName(const QDateTime &at)
{
    return QStringLiteral("inventory_export_") + at.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")) +
           QStringLiteral(".xlsx");
}

void InventoryExpiryServices::writeWorkbook(const std::vector<InventoryExportRow> &rows, const QString &path)
{
    CNumbersOnThisThread cNumbers;
    // Rows go out in order, so the writer keeps one row in memory, not the whole sheet.
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    const QByteArray file = QFile::encodeName(path);
    WorkbookHandle handle;
    handle.book = workbook_new_opt(file.constData(), &options);
    if (!handle.book)
        throw std::runtime_error("the workbook could not be made");
    lxw_worksheet *sheet = workbook_add_worksheet(handle.book, "Inventory");
    if (!sheet)
        throw std::runtime_error("the sheet could not be made");
    worksheet_activate(sheet);

    lxw_format *title = workbook_add_format(handle.book);
    format_set_bold(title);
    format_set_align(title, LXW_ALIGN_CENTER);
    const QStringList &titles = columnTitles();
    for (int col = 0; col < titles.size(); ++col) {
        const std::string text = utf8(titles.at(col));
        check(worksheet_write_string(sheet, 0, lxw_col_t(col), text.c_str(), title), "title cell");
    }

    lxw_row_t at = 1;
    for (const InventoryExportRow &r : rows) {
        writeText(sheet, at, 0, r.medicineName);
        writeText(sheet, at, 1, r.skuID);
        writeText(sheet, at, 2, r.supplierName);
        writeText(sheet, at, 3, r.supplierID);
        writeText(sheet, at, 4, r.pack);
        writeText(sheet, at, 5, r.batch);
        writeText(sheet, at, 6, dateText(r.purchaseDate));
        writeText(sheet, at, 7, dateText(r.expiry));
        writeNumber(sheet, at, 8, r.mrp);
        writeNumber(sheet, at, 9, double(r.quantityBulk));
        writeNumber(sheet, at, 10, double(r.quantityLoose));
        writeNumber(sheet, at, 11, r.regLoosePrice);
        writeNumber(sheet, at, 12, r.regBulkPrice);
        writeNumber(sheet, at, 13, r.preLoosePrice);
        writeNumber(sheet, at, 14, r.preBulkPrice);
        writeText(sheet, at, 15, r.regLooseDiscount);
        writeText(sheet, at, 16, r.regBulkDiscount);
        writeText(sheet, at, 17, r.preLooseDiscount);
        writeText(sheet, at, 18, r.preBulkDiscount);
        writeNumber(sheet, at, 19, r.effectivePurchasePrice);
        writeNumber(sheet, at, 20, r.margin);
        writeText(sheet, at, 21, r.status);
        writeText(sheet, at, 22, r.isAux ? QStringLiteral("Yes") : QStringLiteral("No"));
        ++at;
    }
    check(handle.close(), "saving the workbook");
}

QCoro::Task<void> InventoryExpiryServices::exportInventoryToExcel(QList<InventoryRecordPtr> rows, QWidget *context,
                                                                  std::function<void()> onStart,
                                                                  std::function<void()> onEnd)
{
    QPointer<QWidget> page(context);
    if (onStart)
        onStart();
    try {
        // The rows as shown, copied as plain values before the worker writes them: the records
        // belong to the UI thread. A slice at a time, so a large table never holds up the screen.
        std::vector<InventoryExportRow> sheet;
        sheet.reserve(size_t(rows.size()));
        QElapsedTimer turn;
        turn.start();
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (i % kRowsPerCheck == 0 && turn.elapsed() >= kMsPerTurn) {
                co_await QCoro::sleepFor(std::chrono::milliseconds(0));
                turn.restart();
            }
            if (const InventoryRecordPtr &record = rows.at(i))
                sheet.push_back(exportRow(*record));
        }
        rows.clear();

        FileDialogService *dialogs = PlatformServices::fileDialogs();
        QString folder;
        if (dialogs)
            folder = co_await dialogs->pickFolder(page, QStringLiteral("Choose a folder for the export"));
        if (folder.isEmpty()) {
            showWarningFlashBar(page, QStringLiteral("File save location not selected."));
            if (onEnd)
                onEnd();
            co_return;
        }
        const QString path = folder + QLatin1Char('/') + exportFileName(CalculationClock::now());

        // Written beside its place under another name and then put there, so a file of that
        // name (an export of the same second) is replaced whole or not at all.
        QFuture<qint64> written = runOnPool<qint64>(QThreadPool::globalInstance(), [sheet = std::move(sheet), path] {
            QTemporaryFile part(path + QStringLiteral(".XXXXXX.part"));
            if (!part.open())
                throw std::runtime_error(("the folder cannot be written: " + part.errorString()).toStdString());
            part.close();
            writeWorkbook(sheet, part.fileName());
            const qint64 size = QFileInfo(part.fileName()).size();
            if (size <= 0)
                return qint64(0);
            std::error_code error;
            std::filesystem::rename(std::filesystem::path(part.fileName().toStdU16String()),
                                    std::filesystem::path(path.toStdU16String()), error);
            if (error)
                throw std::runtime_error("the file could not be put in place: " + error.message());
            part.setAutoRemove(false); // it is the export now
            return size;
        });
        const qint64 size = co_await awaitFuture(std::move(written));
        if (size <= 0) {
            showWarningFlashBar(page, QStringLiteral("ERROR: Unable to export. File is empty."));
        } else {
            UrlLauncher *urls = PlatformServices::urls();
            if (!urls)
                Logger::writeLog(QStringLiteral("Auto-open failed: no way to open files"));
            else if (!urls->openUrl(QUrl::fromLocalFile(path)))
                Logger::writeLog(QStringLiteral("Auto-open failed: no program opened ") + path);
            showSuccessFlashBar(page, QStringLiteral("Inventory exported to ") + path);
        }
    } catch (const std::exception &error) {
        qWarning().noquote() << QStringLiteral("Export error: ") + what(error);
        Logger::writeLog(QStringLiteral("Export error: ") + what(error));
        showWarningFlashBar(page, QStringLiteral("ERROR: Export failed."));
    }
    if (onEnd)
        onEnd();
}

InventoryExpiryServices *useInventoryExpiryServices()
{
    return SharedStates::get<InventoryExpiryServices>();
}

} // namespace InventoryByExpiry
