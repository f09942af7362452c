#pragma once

#include "core/change_notifier.h"

// Shared state object of the negative-inventory adjustment; it holds nothing
// of its own.
class NegativeinventoryProvider : public ChangeNotifier {
    Q_OBJECT
public:
    using ChangeNotifier::ChangeNotifier;
};
