#pragma once

#include "core/change_notifier.h"

#include <QString>

// Shared inventory search state; the top bar resets it.
class InventorySearch : public ChangeNotifier {
    Q_OBJECT
public:
    using ChangeNotifier::ChangeNotifier;

    QString searchText;

    // Empties the search text and notifies.
    void resetState();
};
