/*
 * Moves keyboard focus through queued calls, so a request made while widgets are being built or
 * shown is judged after that work is done.
 */
#include "widgets/focus_helper.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

bool FocusHelper::canTakeFocus(const QWidget *node)
{
    if (!node || !node->isVisible() || !node->isEnabled())
        return false;
    // Focus given to a widget goes to the end of its proxy chain, so that widget's policy decides.
    const QWidget *target = node;
    while (target->focusProxy())
        target = target->focusProxy();
    return target->focusPolicy() != Qt::NoFocus;
}

void FocusHelper::requestFocusSafely(QWidget *node, int delayMs)
{
    if (!node)
        return;
    // The widget is the timer's context: a widget deleted meanwhile cancels it.
    QTimer::singleShot(0, node, [node, delayMs] {
        if (!node->isVisible() || !canTakeFocus(node) || node->hasFocus())
            return;
        if (delayMs <= 0) {
            node->setFocus(Qt::OtherFocusReason);
            return;
        }
        // The widget may be hidden, disabled or focused during the delay, so the conditions are
        // tested again.
        QTimer::singleShot(delayMs, node, [node] {
            if (!node->hasFocus() && canTakeFocus(node))
                node->setFocus(Qt::OtherFocusReason);
        });
    });
}

void FocusHelper::moveFocusToNode(QWidget *from, QWidget *to)
{
    if (from)
        from->clearFocus();
    if (!to)
        return;
    QPointer<QWidget> target(to);
    // requestFocusSafely queues once more, so focus arrives a turn after this call runs.
    QTimer::singleShot(0, to, [target] {
        if (target)
            requestFocusSafely(target);
    });
}

bool FocusHelper::rememberFocusOnLeave(QWidget *screen, Qt::ApplicationState state, QPointer<QWidget> &lastFocused)
{
    if (state != Qt::ApplicationInactive && state != Qt::ApplicationSuspended && state != Qt::ApplicationHidden)
        return false;
    QWidget *focused = QApplication::focusWidget();
    // Focus outside the screen leaves the earlier lastFocused in place. The screen widget itself
    // does not count as its own ancestor.
    if (focused && screen && screen->isAncestorOf(focused))
        lastFocused = focused;
    return true;
}
