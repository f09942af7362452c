#include "widgets/window_focus_return.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

WindowFocusReturn::WindowFocusReturn(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("windowFocusReturn"));
}

void WindowFocusReturn::install()
{
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!app || app->findChild<WindowFocusReturn *>(QString(), Qt::FindDirectChildrenOnly))
        return;
    app->installEventFilter(new WindowFocusReturn(app));
}

bool WindowFocusReturn::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Hide || !watched->isWidgetType())
        return QObject::eventFilter(watched, event);
    auto *closing = static_cast<QWidget *>(watched);
    // Only windows over another one: dialogs, pop-up lists and windows opened from a window.
    if (!closing->isWindow() || closing->windowType() == Qt::ToolTip || !closing->parentWidget())
        return QObject::eventFilter(watched, event);
    QPointer<QWidget> owner(closing->parentWidget()->window());
    // After the hide is over: the platform or the next dialog may activate a window meanwhile.
    QTimer::singleShot(0, this, [owner] {
        if (!owner || !owner->isVisible() || QApplication::activeWindow() || QApplication::activeModalWidget())
            return;
        // Another window opened over the owner meanwhile (the next dialog, not
        // yet active): it takes the keys, not the owner.
        const QWidgetList windows = QApplication::topLevelWidgets();
        for (QWidget *other : windows) {
            if (other != owner && other->isVisible() && other->windowType() != Qt::ToolTip && other->parentWidget()
                && other->parentWidget()->window() == owner)
                return;
        }
        owner->activateWindow();
    });
    return QObject::eventFilter(watched, event);
}
