#pragma once

#include "core/change_notifier.h"

// State of the customer screen.
class CustomerViewController : public ChangeNotifier {
    Q_OBJECT
public:
    using ChangeNotifier::ChangeNotifier;
};
