#pragma once

#include "core/change_notifier.h"

// State of the administration screen.
class SetupModuleProvider : public ChangeNotifier {
    Q_OBJECT
public:
    using ChangeNotifier::ChangeNotifier;
};
