#pragma once

#include "shortcuts/models/key_events.h"

class QKeyEvent;
class QWidget;

// The application-wide actions of the template module "global_navigation".
class GlobalNavigationShortcutsHelper {
public:
    GlobalNavigationShortcutsHelper() = delete;

    // Acts on the first matching action, only while a user is signed in; an
    // open action only when the side navigation shows that screen's icon.
    // Context: the navigator's current page.
    static KeyEventResult handleGlobalNavigationShortcuts(const QKeyEvent *event, QWidget *context);
};
