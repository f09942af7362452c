#pragma once

#include <QObject>

// Gives a window its activation back when a dialog or other window over it
// closes and nothing else took it: without a window manager (a bare virtual
// screen) no window is active then, and every key is lost until a click.
// One per application, installed on it.
class WindowFocusReturn : public QObject {
    Q_OBJECT
public:
    // Installs the application's one watcher; calling it again does nothing.
    static void install();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit WindowFocusReturn(QObject *parent);
};
