#pragma once

#include "core/change_notifier.h"

// State of the settings page.
class SettingsController : public ChangeNotifier {
    Q_OBJECT
public:
    using ChangeNotifier::ChangeNotifier;
};
