#pragma once

#include "core/change_notifier.h"

// Shared state of the supplier screens.
class SupplierProvider : public ChangeNotifier {
    Q_OBJECT
public:
    using ChangeNotifier::ChangeNotifier;
    bool loading = false;
};
