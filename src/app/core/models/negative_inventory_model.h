#pragma once

#include "core/models/dummy_batch_inventory.h"

#include <QList>
#include <QObject>
#include <QPointer>

// Application-wide state of the negative-inventory adjustment under review.
class NegativeInventoryModel {
public:
    // Rows under review; a review step refills it before opening the dialog
    // and reads the rows' two entries afterwards.
    static QList<DummyBatchInventory> dummyBatchInventory;
    // The adjustment dialog's form, through which it validates its inputs;
    // null while no dialog is open.
    static QPointer<QObject> negativeInventoryDialogKey;
};
