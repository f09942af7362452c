#pragma once

#include "core/files/file_rows.h"
#include "core/logging/logger.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>
#include <stdexcept>

class PurchaseInvoiceProvider;
class QWidget;

// A supplier invoice file turned into the open invoice's rows: picked, read with
// the supplier's column format, converted and checked on a worker, its line names
// mapped to SKUs and handed to the invoice loader as an "excelUpload". Bound to
// the invoice state for one call.
class PurchaseFileController {
public:
    // A failure of the import itself, with the text the warning shows.
    class ImportError : public std::runtime_error {
    public:
        explicit ImportError(const QString &message) : std::runtime_error(message.toStdString()) {}
    };

    explicit PurchaseFileController(PurchaseInvoiceProvider *provider);

    // The file dialog for one .xlsx, .xls or .csv file; ignored while one is open.
    // A chosen file becomes the invoice's file and name; cancelling changes nothing.
    // The dialog belongs to context's window, so the keys come back to it.
    QCoro::Task<void> pickInventoryFile(QWidget *context = nullptr);
    // Where the file dialog opens: "C:\\" where drives exist, the home folder elsewhere.
    static QString fileDialogStartFolder();
    // One import of the picked file into the invoice. The rows the invoice had come
    // back when the import fails or its rows are refused.
    QCoro::Task<void> onClickProcessFile(QWidget *context);
    // The import proper; true when its rows went to the loader.
    QCoro::Task<bool> extractData(QString file, QWidget *context);

    // The SKUs of the records' line names asked of the REST service and laid over
    // them (on a worker); the records as read when no mapping can be had.
    static QCoro::Task<QJsonArray> getSkuMappingResults(QJsonArray products, QJsonArray records, QString supplierID,
                                                        QWidget *context);

    // What the worker makes of the file's rows.
    struct Extracted {
        QJsonArray records;  // accepted row records, in file order
        QJsonArray products; // {"product": item name} per record
        QStringList validationErrors;
        int accepted = 0;
        int skipped = 0;
        QList<LogCapture::Line> log; // in file order, for the UI thread to write
    };
    // The rows from the format's first data row on: the file's date form, then each
    // row converted and checked. `done` (when given) counts rows worked, two per row.
    static Extracted extractRows(const FileRows &rows, const QJsonObject &format,
                                 std::atomic<qint64> *done = nullptr);
    // extractRows on a worker thread, its log lines all captured.
    static Extracted extractRowsCaptured(FileRows rows, QJsonObject format,
                                         std::shared_ptr<std::atomic<qint64>> done);
    struct Mapped {
        QJsonArray records;
        QList<LogCapture::Line> log;
    };
    // applySkuMapping on a worker thread, its log lines captured.
    static Mapped mapCaptured(QJsonArray records, QJsonArray reply);
    // The mapping reply laid over the records by position (lines without "skuID"
    // stay as the file gave them); lines written to the log as it goes.
    static void applySkuMapping(QJsonArray &records, const QJsonArray &reply);
    // {"bill_products", "supplierID"} as JSON text.
    static QString mappingRequest(const QJsonArray &products, const QString &supplierID);
    // The same, owning its products (let go on the thread that writes it).
    static QString mappingRequestOf(QJsonArray products, QString supplierID);

    // A cell's text, trimmed; empty for index -1, an index past the row's end, an
    // empty cell and "null" in any of its three spellings.
    static QString readCell(const FileRow &row, int index);
    // readCell, "0" where it gives an empty text.
    static QString readCellOrZero(const FileRow &row, int index);
    // The 0-based column of the format's letters under the key; -1 when absent or empty.
    static int excelIndexFor(const QJsonObject &format, const QString &key);
    // The 0-based first data row of the format ("rowStartIndex" from 1; missing,
    // not a number or 0 count as 1).
    static int firstDataRow(const QJsonObject &format);
    // The format the import uses: the personal one when chosen, else the predefined.
    static QJsonObject formatInUse(const PurchaseInvoiceProvider &invoice);
    static constexpr int kPauseMs = 1000;

private:
    QPointer<PurchaseInvoiceProvider> m_provider;
};
