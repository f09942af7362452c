#pragma once

#include "core/change_notifier.h"

// Controller of the main sales screen.
class MainSalesControllers : public ChangeNotifier {
    Q_OBJECT
public:
    using ChangeNotifier::ChangeNotifier;
};
