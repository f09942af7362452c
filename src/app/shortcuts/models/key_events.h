#pragma once

#include <QEvent>
#include <QKeyEvent>

// A key event as the shortcut handlers see it: the first press of a key, its
// auto-repeats while held, and its release.
enum class KeyEventKind { Down, Repeat, Up, Other };

inline KeyEventKind keyEventKind(const QEvent *event)
{
    if (!event)
        return KeyEventKind::Other;
    if (event->type() == QEvent::KeyPress)
        return static_cast<const QKeyEvent *>(event)->isAutoRepeat() ? KeyEventKind::Repeat : KeyEventKind::Down;
    if (event->type() == QEvent::KeyRelease)
        return KeyEventKind::Up;
    return KeyEventKind::Other;
}

inline bool isKeyDownOrRepeat(const QEvent *event)
{
    const KeyEventKind kind = keyEventKind(event);
    return kind == KeyEventKind::Down || kind == KeyEventKind::Repeat;
}

// What a key handler tells its caller: a handled event goes no further.
enum class KeyEventResult { handled, ignored };
