#pragma once

#include "core/change_notifier.h"
#include "core/session/user_data.h"

// The state object that holds the signed-in user's record. The start-up
// controller is the one object of this kind; the core and the shared widgets
// read the record through this base without knowing start-up.
class SignedInUserState : public ChangeNotifier {
    Q_OBJECT
public:
    using ChangeNotifier::ChangeNotifier;

    UserData userData;
};
