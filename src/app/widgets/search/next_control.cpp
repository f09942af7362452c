#include "widgets/search/next_control.h"

#include "widgets/focus_helper.h"

#include <QWidget>

void focusNextControl(QWidget *from)
{
    if (!from)
        return;
    QWidget *window = from->window();
    for (QWidget *next = from->nextInFocusChain(); next && next != from; next = next->nextInFocusChain()) {
        if (next->window() != window || from->isAncestorOf(next) || next->focusProxy())
            continue;
        if ((next->focusPolicy() & Qt::TabFocus) && next->isVisible() && next->isEnabled()) {
            FocusHelper::requestFocusSafely(next);
            return;
        }
    }
}
