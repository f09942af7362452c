#pragma once

#include "inventory/by_expiry/views/by_expiry_record_ref.h"

#include <QCoroTask>
#include <QString>
#include <optional>

class QWidget;
class SingleInputDialogContent;

namespace InventoryByExpiry {

// Asks how many packs of one batch to buy again and, for a whole number above
// 0, closes and orders them through the controller.
class PurchaseDialog {
public:
    // Opens the dialog over the context and returns at once.
    static void show(QWidget *context, InventoryRecordPtr record, InventoryController *controller);
    // The same, finishing when the dialog has closed and the order (if any) has been placed.
    static QCoro::Task<void> open(QWidget *context, InventoryRecordPtr record, InventoryController *controller);

    // "Purchasing " and the item's name.
    static QString titleFor(const InventoryModel &record);
    // The packs a typed text asks for: a whole number above 0, nothing otherwise.
    static std::optional<qint64> quantityOf(const QString &typed);
};

} // namespace InventoryByExpiry
