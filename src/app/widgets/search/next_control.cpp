#include "widgets/search/next_control.h"

#include "widgets/focus_helper.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

void focusNextControl(QWidget *from)
{
    if (!from)
        return;
    // Decided on the next turn, and only while no other control of the window has the
    // keys: a host that placed them meanwhile (a grid moving to the row's next cell) keeps
    // them. A closing popup's list is another window and does not count.
    QTimer::singleShot(0, from, [from] {
        QWidget *window = from->window();
        QWidget *focus = QApplication::focusWidget();
        if (focus && focus->window() == window && focus != from && !from->isAncestorOf(focus))
            return;
        for (QWidget *next = from->nextInFocusChain(); next && next != from; next = next->nextInFocusChain()) {
            if (next->window() != window || from->isAncestorOf(next) || next->focusProxy())
                continue;
            if ((next->focusPolicy() & Qt::TabFocus) && next->isVisible() && next->isEnabled()) {
                if (FocusHelper::canTakeFocus(next))
                    next->setFocus(Qt::TabFocusReason);
                return;
            }
        }
    });
}
