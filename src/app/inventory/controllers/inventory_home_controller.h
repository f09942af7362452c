#pragma once

#include "core/change_notifier.h"

// State of the inventory home screen.
class InventoryHomeController : public ChangeNotifier {
    Q_OBJECT
public:
    using ChangeNotifier::ChangeNotifier;
};
