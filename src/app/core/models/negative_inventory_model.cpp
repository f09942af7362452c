/*
 * Gives the two static members their storage; both start out empty.
 */
#include "core/models/negative_inventory_model.h"

QList<DummyBatchInventory> NegativeInventoryModel::dummyBatchInventory;
QPointer<QObject> NegativeInventoryModel::negativeInventoryDialogKey;
