#pragma once

#include "core/change_notifier.h"

// Payment and settlement of supplier invoices.
class SupplierSettlementController : public ChangeNotifier {
    Q_OBJECT
public:
    using ChangeNotifier::ChangeNotifier;
};
