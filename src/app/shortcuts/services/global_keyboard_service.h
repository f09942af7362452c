#pragma once

#include "shortcuts/models/key_events.h"

#include <QPointer>
#include <QWidget>

class Navigator;
class QKeyEvent;

// The application-wide navigation keys.
class GlobalKeyboardService {
public:
    GlobalKeyboardService() = delete;

    // The first call keeps the navigator; later calls change nothing.
    static void initialize(Navigator *navigatorKey);
    static bool isInitialized();
    static Navigator *navigatorKey();
    // Key-down and key-repeat events that nothing below the listener took.
    static KeyEventResult handleGlobalKeyboardEvent(const QKeyEvent *event);

    static void resetForTesting();
};

// The view around the whole application, between the root and its
// navigator. Key events reach it only when no focused widget and no screen
// accepted them (Qt passes an ignored key event on to the parent). It takes
// the focus whenever no widget of its window holds it, so those keys still
// arrive; it never takes the focus from a widget, and neither a click nor
// Tab lands on it.
class GlobalKeyboardWrapper : public QWidget {
    Q_OBJECT
public:
    explicit GlobalKeyboardWrapper(QWidget *parent = nullptr);

    // The view it surrounds; it goes into the wrapper's layout.
    void setChild(QWidget *child);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    void handle(QKeyEvent *event);
    // Deferred: Qt may be handing the focus over, or a widget may be going.
    void takeFocusSoonIfFree();
    void takeFocusIfFree();
};
