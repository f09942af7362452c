#pragma once

class QAbstractButton;
class QKeyEvent;

// Enter or Return without modifiers (the keypad's too) clicks the button,
// once per press, not on auto-repeat. True when the key was taken.
bool clickOnPlainEnter(QAbstractButton *button, QKeyEvent *event);
