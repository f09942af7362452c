#include "core/platform/held_keys.h"

#include <QCoreApplication>
#include <QHash>
#include <QKeyEvent>
#include <optional>

namespace {

QSet<HeldKeys::Key> &held()
{
    static QSet<HeldKeys::Key> keys;
    return keys;
}

} // namespace

void HeldKeys::install()
{
    static HeldKeys *filter = nullptr;
    if (filter || !QCoreApplication::instance())
        return;
    filter = new HeldKeys(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(filter);
}

bool HeldKeys::isHeld(Key key)
{
    return held().contains(key);
}

void HeldKeys::releaseAll()
{
    held().clear();
}

std::optional<HeldKeys::Key> HeldKeys::keyOf(const QKeyEvent &event)
{
#ifdef Q_OS_WIN
    switch (event.nativeScanCode()) {
    case kWinScanControlL:
        return Key::LeftControl;
    case kWinScanControlR:
        return Key::RightControl;
    case kWinScanAltL:
        return Key::LeftAlt;
    case kWinScanAltR:
        return Key::RightAlt;
    default:
        break;
    }
#else
    switch (event.nativeVirtualKey()) {
    case kXkbControlL:
        return Key::LeftControl;
    case kXkbControlR:
        return Key::RightControl;
    case kXkbAltL:
        return Key::LeftAlt;
    case kXkbAltR:
        return Key::RightAlt;
    default:
        break;
    }
#endif
    // B is B on either side; Qt names it whatever the modifiers.
    if (event.key() == Qt::Key_B)
        return Key::B;
    return std::nullopt;
}

HeldKeys::AltSides HeldKeys::altSides(const QKeyEvent &event)
{
    AltSides sides{isHeld(Key::LeftAlt), isHeld(Key::RightAlt)};
    if (!sides.left && !sides.right && event.modifiers().testFlag(Qt::AltModifier) && !isRightAltKey(event))
        sides.left = true;
    return sides;
}

bool HeldKeys::isRightAltKey(const QKeyEvent &event)
{
    if (event.key() == Qt::Key_AltGr)
        return true;
    const std::optional<Key> key = keyOf(event);
    return key && *key == Key::RightAlt;
}

Qt::Key HeldKeys::unshiftedKey(const QKeyEvent &event)
{
    // Shifted symbols of the main row on a US layout.
    static const QHash<int, Qt::Key> usShifted{
        {Qt::Key_Exclam, Qt::Key_1},     {Qt::Key_At, Qt::Key_2},          {Qt::Key_NumberSign, Qt::Key_3},
        {Qt::Key_Dollar, Qt::Key_4},     {Qt::Key_Percent, Qt::Key_5},     {Qt::Key_AsciiCircum, Qt::Key_6},
        {Qt::Key_Ampersand, Qt::Key_7},  {Qt::Key_Asterisk, Qt::Key_8},    {Qt::Key_ParenLeft, Qt::Key_9},
        {Qt::Key_ParenRight, Qt::Key_0},
    };
    if (event.modifiers().testFlag(Qt::ShiftModifier) && !event.modifiers().testFlag(Qt::KeypadModifier)) {
        const auto it = usShifted.constFind(event.key());
        if (it != usShifted.cend())
            return *it;
    }
    return static_cast<Qt::Key>(event.key());
}

void HeldKeys::record(const QKeyEvent &event)
{
    const std::optional<Key> key = keyOf(event);
    if (!key)
        return;
    if (event.type() == QEvent::KeyPress)
        held().insert(*key);
    else if (event.type() == QEvent::KeyRelease && !event.isAutoRepeat())
        held().remove(*key);
}

bool HeldKeys::eventFilter(QObject *watched, QEvent *event)
{
    // A key event reaches several objects in turn (window, focus widget);
    // recording it each time does no harm.
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)
        record(*static_cast<QKeyEvent *>(event));
    else if (event->type() == QEvent::ApplicationDeactivate)
        releaseAll(); // keys let go while another program had the keyboard never reach us
    return QObject::eventFilter(watched, event);
}
