#pragma once

#include "core/change_notifier.h"

// Controller of the compact sales screen.
class SmallSalesControllers : public ChangeNotifier {
    Q_OBJECT
public:
    using ChangeNotifier::ChangeNotifier;
};
