#pragma once

#include <QPointer>
#include <Qt>

class QWidget;

// Focus moves made from code. A request that cannot be met (the widget is
// gone, hidden, disabled, refuses focus or already has it) is dropped quietly.
class FocusHelper {
public:
    // Gives the widget focus on the next turn of the event loop, after
    // delayMs more milliseconds when delayMs > 0. Returns at once.
    static void requestFocusSafely(QWidget *node, int delayMs = 0);

    // Takes focus from `from` now; `to` gets it through requestFocusSafely on
    // the next turn of the event loop.
    static void moveFocusToNode(QWidget *from, QWidget *to);

    // Whether the widget can be given focus now: shown, enabled and accepting focus.
    static bool canTakeFocus(const QWidget *node);

    // When the application is left (inactive, suspended or hidden), keeps in
    // `lastFocused` the control of `screen` that has the focus, for the return.
    // True when the state was such a leaving one.
    static bool rememberFocusOnLeave(QWidget *screen, Qt::ApplicationState state, QPointer<QWidget> &lastFocused);
};
