#pragma once

#include "core/change_notifier.h"
#include "core/models/dummy_batch_inventory.h"

#include <QList>
#include <QObject>
#include <QPointer>

// Shared state object of the negative-inventory adjustment under review: an
// object of the signed-in session, made anew at each sign-in and sign-out.
class NegativeinventoryProvider : public ChangeNotifier {
    Q_OBJECT
public:
    using ChangeNotifier::ChangeNotifier;
    // The session's object in the root state table.
    static NegativeinventoryProvider &session();

    // Rows under review; a review step refills it before opening the dialog
    // and reads the rows' two entries afterwards.
    QList<DummyBatchInventory> dummyBatchInventory;
    // The adjustment dialog's form, through which it validates its inputs;
    // null while no dialog is open.
    QPointer<QObject> negativeInventoryDialogKey;
};
