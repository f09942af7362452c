#pragma once

#include "core/change_notifier.h"

// Shared state of the type-ahead search boxes.
class CommonSearchProvider : public ChangeNotifier {
    Q_OBJECT
public:
    using ChangeNotifier::ChangeNotifier;
};
