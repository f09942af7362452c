#pragma once

#include "core/change_notifier.h"

// State of the purchase home screen.
class PurchaseHomeController : public ChangeNotifier {
    Q_OBJECT
public:
    using ChangeNotifier::ChangeNotifier;
};
