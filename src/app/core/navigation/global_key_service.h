#pragma once

#include <QPointer>
#include <QWidget>

class Navigator;

// Application-wide way to the navigator for code with no screen of its own.
class GlobalKeyService {
public:
    static Navigator *navigator();
    static void setNavigator(Navigator *navigator);
    // The navigator's current page: the "current context" of code without one.
    static QWidget *currentContext();
    // True while the widget lives and is on a page of the navigator (or the navigator itself).
    static bool isMounted(const QPointer<QWidget> &context);
};
