#pragma once

#include "core/change_notifier.h"

// Supplier invoice files being imported.
class PurchaseFileProvider : public ChangeNotifier {
    Q_OBJECT
public:
    using ChangeNotifier::ChangeNotifier;
};
