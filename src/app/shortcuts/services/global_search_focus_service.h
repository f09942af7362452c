#pragma once

#include <QPointer>

class QLineEdit;

// The top bar's search field that the search-focus key moves the cursor to:
// the one registered last. A field that is destroyed is forgotten by itself.
class GlobalSearchFocusService {
public:
    static constexpr int kFocusDelayMs = 200;
    static constexpr int kBypassHoldMs = 100;

    // True while a focus sequence runs, so the bar lets its field take the
    // focus even while the search page is open. One flag for every sequence:
    // a second press shares it with the first.
    static inline bool focusBypassActive = false;

    // The last registration wins.
    static void setSearchFocusNode(QLineEdit *node);
    // Forgets the node only when it is the registered one; always ends the bypass.
    static void clear(QLineEdit *node);
    static QLineEdit *searchFocusNode();

    // Focuses the registered field kFocusDelayMs later, with the bypass on
    // until kBypassHoldMs after that. A field that is unusable at the start
    // or after the wait is forgotten.
    static void focusOnSearchBar();

    // The field lives, its window is shown, and it can take the focus.
    static bool _isUsableFocusNode(const QLineEdit *node);
};
