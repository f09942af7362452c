#pragma once

#include "core/change_notifier.h"

// Control of the local backend server program.
class BackendProcessController : public ChangeNotifier {
    Q_OBJECT
public:
    using ChangeNotifier::ChangeNotifier;
    int status = 0;
};
