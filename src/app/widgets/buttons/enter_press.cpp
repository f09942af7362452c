/*
 * Turns a plain Enter key press into a button click for key handlers.
 */
#include "widgets/buttons/enter_press.h"

#include <QAbstractButton>
#include <QKeyEvent>

bool clickOnPlainEnter(QAbstractButton *button, QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (!enter || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    event->accept();
    // Repeats are still accepted, so callers don't pass them on.
    if (!event->isAutoRepeat())
        button->click();
    return true;
}
