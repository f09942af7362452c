#pragma once

#include <QSharedPointer>

// What the dialogs need to name of the table's records and controller; the
// records header is included only where a record is read.
namespace InventoryByExpiry {
class InventoryModel;
class InventoryController;
using InventoryRecordPtr = QSharedPointer<InventoryModel>;
} // namespace InventoryByExpiry
