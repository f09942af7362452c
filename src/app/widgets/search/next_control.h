#pragma once

class QWidget;

// Moves the keyboard focus (on the next turn of the event loop, unless another control
// has taken it by then) to the control
// after `from` in its window's focus order, skipping what lies inside `from`
// and what cannot take the focus now. Nothing happens when there is none.
void focusNextControl(QWidget *from);
