#pragma once

#include "core/change_notifier.h"

// State of the sales side view (history, alternatives, stock).
class SalesSideViewController : public ChangeNotifier {
    Q_OBJECT
public:
    using ChangeNotifier::ChangeNotifier;
};
