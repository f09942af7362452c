#pragma once

#include <functional>

class QKeyEvent;
class QWidget;

// Keyboard-only helpers: a key listener around a view, and tests of the keys
// held at this moment (left Control and left Alt told apart from the right ones).
class MouseFreeFlow {
public:
    using KeyHandler = std::function<void(QKeyEvent *event)>;

    // Passes every key press and release that reaches focusNode to onKeyEvent,
    // never consuming it, and returns child. With autoFocus, focusNode takes the
    // focus when it first appears, unless something in its window has it.
    static QWidget *MultipleFunction(QWidget *child, QWidget *focusNode, KeyHandler onKeyEvent, bool autoFocus = false);

    // Runs action when the left Control key and B are held now (the right Control does not count).
    static void ctrlBKey(const std::function<void()> &action);
    // Runs action when the left Alt key is held now.
    static void changeScreen(const std::function<void()> &action);
};
