#pragma once

#include "inventory/by_expiry/views/by_expiry_record_ref.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QString>
#include <functional>
#include <optional>
#include <variant>

class QWidget;
class SingleInputDialogContent;

namespace InventoryByExpiry {

// A batch of the by-expiry table: the dialog sends the return itself, then
// hands the table a new "Being Returned" record for the packs returned.
struct ByExpiryReturnItem {
    InventoryRecordPtr record;
    std::function<void(InventoryRecordPtr returned)> onComplete;
};

// A batch row of the edit-by-SKU grid, by the values the dialog reads of it;
// the grid's handler sends the return (given the text as typed) and tells
// whether it went through.
struct EditBySkuReturnItem {
    QString skuName;
    QString medicineName;
    QString quantityText; // the row's pack quantity as its field holds it
    std::function<QCoro::Task<bool>(QString typed)> handleReturn;
};

using ReturnItem = std::variant<ByExpiryReturnItem, EditBySkuReturnItem>;

// Asks how many whole packs of one batch go back to its supplier and starts
// that return. Loose units are never returned here.
class ReturnDialog {
public:
    // Opens the dialog over the context and returns at once.
    static void show(QWidget *context, ReturnItem item);
    static void show(QWidget *context, InventoryRecordPtr record,
                     std::function<void(InventoryRecordPtr returned)> onComplete);
    // The same, finishing when the dialog has closed.
    static QCoro::Task<void> open(QWidget *context, ReturnItem item);

    static QString titleFor(const ReturnItem &item);
    static QString messageFor(const ReturnItem &item);
    // The packs a typed text asks for: a whole number, 0 when it is not one.
    static qint64 typedPacks(const QString &typed);
    // The packs the batch holds: the record's, or the row's field read as a whole number.
    static double availablePacks(const ReturnItem &item);

    // What Proceed (or Enter) does with the typed text; closes the dialog when done.
    static QCoro::Task<void> submit(ReturnItem item, QString typed, SingleInputDialogContent *dialog);
    // The request body of a by-expiry return of that many packs.
    static QJsonObject returnBody(const InventoryModel &record, qint64 packs);
    // The record that stands for the packs returned: a copy of the batch with those packs,
    // no loose units, "Being Returned", default discounts, unselected and read-only.
    static InventoryRecordPtr returnedRecord(const InventoryModel &record, qint64 packs);
};

} // namespace InventoryByExpiry
