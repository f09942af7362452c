#pragma once

#include "core/change_notifier.h"

// State of the top bar; only the top bar reads it, so it comes into being
// with the first working screen.
class TopBarController : public ChangeNotifier {
    Q_OBJECT
public:
    using ChangeNotifier::ChangeNotifier;
};
