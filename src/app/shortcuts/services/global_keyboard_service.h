#pragma once

#include <QObject>
#include <QPointer>

class Navigator;
class QKeyEvent;

// Application-wide keyboard handling for the global navigation actions.
class GlobalKeyboardService {
public:
    // A second call does nothing.
    static void initialize(Navigator *navigatorKey);
    static bool isInitialized();
    // Key-down and key-repeat events of the whole application; true when handled.
    static bool handleKeyEvent(QKeyEvent *event);
};

// Listens to the keyboard of the whole application and passes key-down and
// key-repeat events to GlobalKeyboardService.
class GlobalKeyboardWrapper : public QObject {
    Q_OBJECT
public:
    explicit GlobalKeyboardWrapper(QObject *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
