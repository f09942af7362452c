/*
 * Attaches an event filter to a widget so that a handler sees its key events, and runs actions
 * that depend on the keys held at the moment of the call. The filter object is a child of the
 * watched widget and is destroyed with it. MultipleFunction also installs HeldKeys, the source
 * that ctrlBKey and changeScreen ask.
 */
#include "widgets/mouse_free_flow.h"

#include "core/platform/held_keys.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {

// Watches one widget's key events and hands them on; the event goes on to the widget.
class KeyListener : public QObject {
public:
    KeyListener(QWidget *node, MouseFreeFlow::KeyHandler handler, bool autoFocus)
        : QObject(node), m_handler(std::move(handler)), m_autoFocus(autoFocus)
    {
        node->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *node = static_cast<QWidget *>(watched);
        // Without a handler a key event matches neither branch, while autofocus on Show still
        // works.
        if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) && m_handler)
            m_handler(static_cast<QKeyEvent *>(event));
        else if (event->type() == QEvent::Show && m_autoFocus && !m_focusedOnce) {
            // Set before the focus is examined, so the first Show uses up the one attempt even
            // when another control keeps the focus.
            m_focusedOnce = true;
            QWidget *window = node->window();
            if (!window || !window->focusWidget() || !window->focusWidget()->hasFocus()) {
                // Asked again when the request runs: a control that took the
                // focus meanwhile keeps it.
                QPointer<QWidget> target(node);
                // The zero delay lets the current event finish first. With node as context, the
                // call is dropped if node is destroyed.
                QTimer::singleShot(0, node, [target] {
                    if (!target || !target->isVisible() || target->hasFocus())
                        return;
                    const QWidget *focused = QApplication::focusWidget();
                    // Focus in a different window does not stop the request.
                    if (focused && focused->window() == target->window())
                        return;
                    target->setFocus(Qt::OtherFocusReason);
                });
            }
        }
        // False lets the widget handle the event as usual.
        return false;
    }

private:
    MouseFreeFlow::KeyHandler m_handler;
    bool m_autoFocus = false;
    bool m_focusedOnce = false;
};

} // namespace

QWidget *MouseFreeFlow::MultipleFunction(QWidget *child, QWidget *focusNode, KeyHandler onKeyEvent, bool autoFocus)
{
    HeldKeys::install();
    if (focusNode)
        new KeyListener(focusNode, std::move(onKeyEvent), autoFocus);
    return child;
}

void MouseFreeFlow::ctrlBKey(const std::function<void()> &action)
{
    if (action && HeldKeys::isHeld(HeldKeys::Key::LeftControl) && HeldKeys::isHeld(HeldKeys::Key::B))
        action();
}

void MouseFreeFlow::changeScreen(const std::function<void()> &action)
{
    if (action && HeldKeys::isHeld(HeldKeys::Key::LeftAlt))
        action();
}
