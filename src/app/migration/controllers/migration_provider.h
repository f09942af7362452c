#pragma once

#include "core/change_notifier.h"

// Shared state of the data-migration screens.
class MigrationProvider : public ChangeNotifier {
    Q_OBJECT
public:
    using ChangeNotifier::ChangeNotifier;
};
