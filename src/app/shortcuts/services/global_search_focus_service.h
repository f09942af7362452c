#pragma once

#include <QPointer>

class QLineEdit;

// The search field that the global focus shortcut moves the focus to: the
// one registered last. A field that is destroyed is forgotten by itself.
class GlobalSearchFocusService {
public:
    static constexpr int kFocusDelayMs = 200;
    static constexpr int kBypassHoldMs = 100;

    // True while the shortcut moves the focus to the bar, so the bar lets its
    // field keep it even while a search page is open.
    static inline bool focusBypassActive = false;

    // The last registration wins.
    static void setSearchFocusNode(QLineEdit *node);
    // Forgets the node only when it is the registered one; always ends the bypass.
    static void clear(QLineEdit *node);
    static QLineEdit *searchFocusNode();

    // Focuses the registered field kFocusDelayMs later, with the bypass on
    // until kBypassHoldMs after that. A field that can no longer take the
    // focus by then is forgotten and the bypass ends.
    static void focusOnSearchBar();
};
