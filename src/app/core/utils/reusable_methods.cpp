/*
 * Loads table rows from spreadsheet files and refreshes the signed-in user's list of stores. CSV
 * and XLSX files are parsed on a pool thread, which hands rows, log lines and any error back
 * through a promise; XLS files are uploaded to a parser service and its JSON reply is turned into
 * rows. Loading errors are logged and rethrown to the caller, whereas the store refresh logs its
 * errors and keeps the old list. The store refresh needs a service registered beforehand through
 * setStoreDetailsService().
 */
#include "core/utils/reusable_methods.h"

#include "core/files/csv_row_reader.h"
#include "core/files/large_pages.h"
#include "core/files/xlsx_row_reader.h"
#include "core/logging/logger.h"
#include "core/network/api_constants.h"
#include "core/network/multipart_request.h"
#include "core/session/session_context.h"
#include "core/session/signed_in_user_state.h"
#include "core/state/shared_states.h"

#include <QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QJsonObject>
#include <QPromise>
#include <QThreadPool>
#include <cmath>

namespace {

// Larger files are refused before they are read: the whole file is held in memory.
constexpr qint64 kMaxRowFileBytes = 512LL * 1024 * 1024;

// What the worker hands back: the rows or the error, and the lines to log.
struct RowsOutcome {
    FileRows rows;
    QStringList logLines;
    // When set, rows is empty; the awaiting side throws it after writing the log lines.
    std::optional<FileRowsError> error;
};

QByteArray readWholeFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileRowsError(FileRowsError::Kind::Unreadable,
                            QStringLiteral("Cannot open file %1: %2").arg(path, file.errorString()));
    // Checked before the read, so an oversized file never gets a buffer.
    if (file.size() > kMaxRowFileBytes)
        throw FileRowsError(FileRowsError::Kind::Unreadable,
                            QStringLiteral("File %1 is larger than %2 bytes").arg(path).arg(kMaxRowFileBytes));
    QByteArray bytes = LargePages::readAll(file);
    // A read can fail partway, so the error state is checked before the bytes count as the whole
    // file.
    if (file.error() != QFileDevice::NoError)
        throw FileRowsError(FileRowsError::Kind::Unreadable,
                            QStringLiteral("Cannot read file %1: %2").arg(path, file.errorString()));
    return bytes;
}

// Returns these failures inside the outcome instead of throwing, so log lines gathered before the
// failure still reach the awaiting side.
RowsOutcome readRows(const QString &path, const QString &extension, const ReadProgress &progress)
{
    RowsOutcome out;
    try {
        QByteArray bytes = readWholeFile(path);
        // The CSV table is split over the file's own bytes: handed over, they are not copied.
        if (extension == QLatin1String(".csv"))
            out.rows = CsvRowReader::read(std::move(bytes), &out.logLines, progress);
        else
            out.rows = XlsxRowReader::read(bytes, QFileInfo(path).fileName(), progress);
    } catch (const FileRowsError &e) {
        // Drops rows so that an outcome never carries both an error and data.
        out.rows.clear();
        out.error = e;
    } catch (const std::bad_alloc &) {
        out.rows.clear();
        out.error = FileRowsError(FileRowsError::Kind::Unreadable,
                                  QStringLiteral("Not enough memory to read %1").arg(path));
    }
    return out;
}

// A cell of the parser's reply: null stays an invalid QVariant for the caller to fill.
QVariant cellOfJson(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool();
    case QJsonValue::Double: {
        const double d = value.toDouble();
        // Below 2^53 a whole double converts to an integer exactly, so 5.0 becomes the integer 5;
        // 12.5 and larger magnitudes stay doubles.
        if (std::floor(d) == d && std::fabs(d) < 9007199254740992.0)
            return QVariant(static_cast<qint64>(d));
        return d;
    }
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Array:
        // A cell holds one value, so a nested array or object is kept as its compact JSON text.
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    default:
        return {};
    }
}
// Holds a default-constructed service until one is registered, which getAllStoresWithSameEntity()
// tests for before calling it.
ReusableMethods::StoreDetailsService &registeredStoreDetailsService()
{
    static ReusableMethods::StoreDetailsService service;
    return service;
}
MultipartFile xlsUpload(const QString &file)
{
    // Reads the file on the calling thread, and throws FileRowsError before any request is sent if
    // that fails.
    return MultipartFile{QStringLiteral("file"), QFileInfo(file).fileName(), readWholeFile(file),
                         QByteArray("application/vnd.ms-excel")};
}

QString xlsParserUrl()
{
    return ApiConstants::URL() + QStringLiteral("parseXlsFormatFile/");
}

FileRows rowsOfXlsReply(const HttpResponse &response)
{
    if (response.statusCode != 200)
        throw FileRowsError(FileRowsError::Kind::HttpStatus, QStringLiteral("Failed to parse .xls (status %1): %2")
                                                                 .arg(response.statusCode)
                                                                 .arg(response.bodyText()));
    const std::optional<QJsonDocument> json = response.json();
    // A body that is not JSON, not an object or has no "rows" ends up as a non-array value here,
    // so a single check below rejects all three.
    const QJsonValue rows = json && json->isObject() ? json->object().value(QStringLiteral("rows")) : QJsonValue();
    const auto unexpected = [&response] {
        return FileRowsError(FileRowsError::Kind::UnexpectedFormat,
                             QStringLiteral("Unexpected response format: ") + response.bodyText());
    };
    if (!rows.isArray())
        throw unexpected();
    QList<FileRow> out;
    const QJsonArray list = rows.toArray();
    out.reserve(list.size());
    for (const QJsonValue &row : list) {
        // One row that is not an array rejects the whole reply; no partial table is returned.
        if (!row.isArray())
            throw unexpected();
        FileRow cells;
        const QJsonArray values = row.toArray();
        cells.reserve(values.size());
        for (const QJsonValue &value : values)
            cells.append(cellOfJson(value));
        out.append(std::move(cells));
    }
    return out;
}

} // namespace

void ReusableMethods::setStoreDetailsService(StoreDetailsService service)
{
    registeredStoreDetailsService() = std::move(service);
}

ReusableMethods::StoreDetailsService ReusableMethods::storeDetailsService()
{
    return registeredStoreDetailsService();
}

QCoro::Task<void> ReusableMethods::getAllStoresWithSameEntity(QJsonArray storeList, QWidget *context)
{
    if (storeList.isEmpty())
        co_return;
    try {
        QStringList ids;
        for (const QJsonValue &entry : storeList) {
            const QJsonObject link = entry.toObject();
            // Going through QVariant lets an ID arrive as a number or as text: 12 and "12" compare
            // equal.
            if (link.value(QStringLiteral("entityID")).toVariant().toString() == SessionContext::currentEntityID)
                ids << link.value(QStringLiteral("storeID")).toVariant().toString();
        }
        // A local copy stays alive across the co_await, so registering another service meanwhile
        // does not destroy the one being awaited.
        const StoreDetailsService service = storeDetailsService();
        if (!service) {
            Logger::writeLog(QStringLiteral("Error in getAllStoresWithSameEntity: no store list service"));
            co_return;
        }
        const auto stores = co_await service(ids, context);
        if (!stores)
            co_return;
        QList<EntityStore> list;
        for (const QJsonValue &store : *stores)
            list << EntityStore::fromStoreRecord(store.toObject());
        // Assigned only once the full list is built, so an exception or a missing reply leaves the
        // previous stores in place.
        SharedStates::get<SignedInUserState>()->userData.entityStores = list;
    } catch (const std::exception &e) {
        Logger::writeLog(QStringLiteral("Error in getAllStoresWithSameEntity: ") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<FileRows> ReusableMethods::loadRowsForExcel(QString file, RowsProgress progress)
{
    try {
        const QString suffix = QFileInfo(file).suffix().toLower();
        // The lower-cased last suffix decides the reader: "Sales.XLSX" gives ".xlsx", and a name
        // without a suffix gives an empty text, which is refused below.
        const QString extension = suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix;
        if (extension == QLatin1String(".xls")) {
            QList<FileRow> rows = (co_await loadXlsDataService(file)).toList();
            // Null cells of the reply are invalid QVariants; they become empty strings here. This
            // branch does not call progress.
            for (FileRow &row : rows)
                for (QVariant &cell : row)
                    if (!cell.isValid())
                        cell = QString();
            co_return FileRows(std::move(rows));
        }
        if (extension != QLatin1String(".csv") && extension != QLatin1String(".xlsx"))
            throw FileRowsError(FileRowsError::Kind::UnsupportedExtension,
                                QStringLiteral("Unsupported file extension: ") + extension);

        auto promise = std::make_shared<QPromise<RowsOutcome>>();
        QFutureWatcher<RowsOutcome> watcher;
        // Connected before setFuture() so that early progress is not missed. The watcher belongs
        // to the calling thread, so progress runs there, through its event loop, and not on the
        // pool thread.
        if (progress)
            QObject::connect(&watcher, &QFutureWatcherBase::progressValueChanged, &watcher,
                             [progress](int percent) { progress(percent); });
        promise->setProgressRange(0, 100);
        QFuture<RowsOutcome> future = promise->future();
        watcher.setFuture(future);
        promise->start();
        // The task holds its own copies and a share of the promise, since it may still run after
        // the coroutine is gone. The shared pointer also makes the lambda copyable, which a
        // move-only QPromise would not.
        QThreadPool::globalInstance()->start([promise, file, extension] {
            int reported = -1;
            const ReadProgress onProgress = [&promise, &reported](qint64 done, qint64 total) {
                // For example, 512 of 2048 gives 25; a total of 0 counts as complete instead of
                // dividing by zero.
                const int percent = total > 0 ? static_cast<int>(done * 100 / total) : 100;
                // Reports only a changed percentage, sparing the event loop repeated
                // notifications; starting from -1 lets 0 through.
                if (percent != reported) {
                    reported = percent;
                    promise->setProgressValue(percent);
                }
            };
            RowsOutcome outcome = readRows(file, extension, onProgress);
            promise->setProgressValue(100);
            // The result must be added before finish(), which is what lets the awaiting coroutine
            // resume and read it.
            promise->addResult(std::move(outcome));
            promise->finish();
        });
        RowsOutcome outcome = co_await future;
        // Logged on the awaiting side, and before the error is thrown, so the reader's notes about
        // a bad file are kept.
        for (const QString &line : outcome.logLines)
            Logger::writeLog(line);
        if (outcome.error)
            throw *outcome.error;
        co_return std::move(outcome.rows);
    } catch (const std::exception &e) {
        Logger::writeLog(QStringLiteral("Error in loadRowsForExcel: ") + QString::fromUtf8(e.what()));
        throw;
    }
}

// Returns the cells as the service sent them, nulls still invalid; loadRowsForExcel() is what
// fills them with empty strings.
QCoro::Task<FileRows> ReusableMethods::loadXlsDataService(QString file)
{
    QList<MultipartFile> files{xlsUpload(file)};
    const HttpResponse response =
        co_await MultipartRequest::post(xlsParserUrl(), ApiConstants::auxHeaderCopy(), {}, std::move(files));
    co_return rowsOfXlsReply(response);
}
