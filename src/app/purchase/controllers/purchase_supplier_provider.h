#pragma once

#include "core/change_notifier.h"

// Supplier section of the purchase invoice being entered.
class PurchaseSupplierProvider : public ChangeNotifier {
    Q_OBJECT
public:
    using ChangeNotifier::ChangeNotifier;
};
