#pragma once

#include "core/files/file_rows.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

// Shared helpers that every feature uses (the parse helpers live in value_parsing.h).
class ReusableMethods {
public:
    // Replaces the signed-in user's store list by the stores of the session's
    // entity among the given {"entityID", "storeID"} links.
    static QCoro::Task<void> getAllStoresWithSameEntity(QJsonArray storeList, QWidget *context);

    // The store-list request of start-up, supplied by the root at start.
    using StoreDetailsService =
        std::function<QCoro::Task<std::optional<QJsonArray>>(QStringList storeIDs, QWidget *context)>;
    static void setStoreDetailsService(StoreDetailsService service);
    static StoreDetailsService storeDetailsService();

    // Percent read so far (0 to 100), called on the caller's thread.
    using RowsProgress = std::function<void(int percent)>;

    // Every row of a .csv, .xlsx or .xls file (the extension decides, in any case).
    // CSV and XLSX are read on a worker thread; .xls goes to the REST service's
    // parser. Any failure is logged and thrown again: FileRowsError, or
    // HttpTransportError when the parser cannot be reached.
    static QCoro::Task<FileRows> loadRowsForExcel(QString file, RowsProgress progress = {});
    // The REST service's parsing of an .xls file: its rows, a null cell as an
    // invalid QVariant. Bypasses the response policy: no log line, no forced logout.
    static QCoro::Task<FileRows> loadXlsDataService(QString file);
};
