#pragma once

#include <functional>

class QLineEdit;

// The search-focus service of the keyboard shortcuts lives above the shared
// widgets; the top bar reaches it through these calls, which the root wires
// at start. Unwired, they do nothing and the bypass reads false.
class SearchFocusHooks {
public:
    struct Service {
        std::function<void(QLineEdit *)> setSearchFocusNode;
        std::function<void(QLineEdit *)> clear;
        std::function<bool()> focusBypassActive;
    };
    static void install(Service service);

    static void setSearchFocusNode(QLineEdit *node);
    static void clear(QLineEdit *node);
    // True for the moment in which the focus shortcut moves the focus to the search bar.
    static bool focusBypassActive();
};
