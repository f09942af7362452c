#pragma once

#include "core/change_notifier.h"

// Supplier registration and update form.
class SupplierEditController : public ChangeNotifier {
    Q_OBJECT
public:
    using ChangeNotifier::ChangeNotifier;
};
