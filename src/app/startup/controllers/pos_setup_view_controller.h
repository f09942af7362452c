#pragma once

#include "core/change_notifier.h"

// State of the point-of-sale registration screen.
class POSSetupViewController : public ChangeNotifier {
    Q_OBJECT
public:
    using ChangeNotifier::ChangeNotifier;
};
