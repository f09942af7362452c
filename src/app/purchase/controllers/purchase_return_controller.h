#pragma once

#include "core/change_notifier.h"

// State of the purchase and expiry return screen.
class PurchaseReturnController : public ChangeNotifier {
    Q_OBJECT
public:
    using ChangeNotifier::ChangeNotifier;
};
