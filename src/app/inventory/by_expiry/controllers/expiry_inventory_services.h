#pragma once

#include "inventory/by_expiry/views/by_expiry_record_ref.h"

#include <QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace InventoryByExpiry {

// One record of the table as the sheet shows it: plain values taken on the UI
// thread, so the workbook can be written on a worker.
struct InventoryExportRow {
    QString medicineName;
    QString skuID;
    QString supplierName;
    QString supplierID;
    QString pack;
    QString batch;
    // Written as their day; the day is worked out with the file, off the UI thread, as the
    // local time zone is read for each.
    std::optional<QDateTime> purchaseDate;
    std::optional<QDateTime> expiry;
    double mrp = 0;
    qint64 quantityBulk = 0;
    qint64 quantityLoose = 0;
    double regLoosePrice = 0;
    double regBulkPrice = 0;
    double preLoosePrice = 0;
    double preBulkPrice = 0;
    QString regLooseDiscount;
    QString regBulkDiscount;
    QString preLooseDiscount;
    QString preBulkDiscount;
    double effectivePurchasePrice = 0;
    double margin = 0;
    QString status;
    bool isAux = false;
};

// Writes the rows the inventory table shows into a new spreadsheet in a folder
// the user picks, and opens it.
class InventoryExpiryServices : public QObject {
    Q_OBJECT
public:
    InventoryExpiryServices() = default;

    // The 23 column titles of the sheet "Inventory".
    static const QStringList &columnTitles();
    // "inventory_export_" with the moment as yyyy-MM-dd_HH-mm-ss, and ".xlsx".
    static QString exportFileName(const QDateTime &at);
    // A record's values as the sheet writes them: missing texts empty, missing numbers 0,
    // packs with the fraction cut off, and never a number that is not finite.
    static InventoryExportRow exportRow(const InventoryModel &record);
    // Writes the workbook (the title row, then one row per record) into the file, replacing
    // it. Throws std::runtime_error when it cannot be written.
    static void writeWorkbook(const std::vector<InventoryExportRow> &rows, const QString &path);

    // Asks for the folder, writes the rows there off the UI thread and opens the file,
    // telling the user how it went. onStart runs first and onEnd last on every path.
    QCoro::Task<void> exportInventoryToExcel(QList<InventoryRecordPtr> rows, QWidget *context,
                                             std::function<void()> onStart, std::function<void()> onEnd);
};

// The application's one export service, made on first use.
InventoryExpiryServices *useInventoryExpiryServices();

} // namespace InventoryByExpiry
