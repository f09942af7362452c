#pragma once

#include "shortcuts/models/key_events.h"

#include <functional>

class QKeyEvent;

// The "customer" module's keys of the customer page: its five tabs.
class CustomerShortcutsHelper {
public:
    CustomerShortcutsHelper() = delete;

    // The template's tab bindings 1 to 5 first, then Control with a main-row
    // digit 1 to 5, which works without any template. `onOpenTab` gets the
    // tab number (1 to 5).
    static KeyEventResult handleCustomerShortcuts(const QKeyEvent *event,
                                                  const std::function<void(int tab)> &onOpenTab);
};
