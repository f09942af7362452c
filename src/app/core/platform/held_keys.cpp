#include "core/platform/held_keys.h"

#include <QCoreApplication>
#include <QHash>
#include <QKeyEvent>
#include <QPointer>
#include <optional>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

QSet<HeldKeys::Key> &held()
{
    static QSet<HeldKeys::Key> keys;
    return keys;
}

// Windows keeps the state of each menu (Alt) key itself; it also knows the
// presses made before our window had the keyboard.
HeldKeys::AltSides systemAltSides()
{
#ifdef Q_OS_WIN
    return {(GetKeyState(VK_LMENU) & 0x8000) != 0, (GetKeyState(VK_RMENU) & 0x8000) != 0};
#else
    return {};
#endif
}

// The main-row digit a native scan code names, whatever the layout puts there.
std::optional<Qt::Key> mainRowDigit(quint32 scanCode)
{
#ifdef Q_OS_WIN
    const quint32 first = HeldKeys::kWinScanDigit1;
#else
    const quint32 first = HeldKeys::kX11KeycodeDigit1;
#endif
    if (scanCode < first || scanCode > first + 9)
        return std::nullopt;
    const quint32 index = scanCode - first; // 0 is the 1 key, 9 the 0 key
    return static_cast<Qt::Key>(index == 9 ? Qt::Key_0 : Qt::Key_1 + static_cast<int>(index));
}

// The plain Alt press last handed on without its text: Qt keeps offering the
// same event to the parents while it is not accepted, and those offers are
// swallowed with the copy's answer instead of sending a second copy.
struct Replaced {
    const QKeyEvent *event = nullptr;
    int key = 0;
    quint64 timestamp = 0;
    bool accepted = false;

    bool is(const QKeyEvent *other) const
    {
        return other == event && other->type() == QEvent::KeyPress && other->key() == key
            && other->timestamp() == timestamp;
    }
};
Replaced &replaced()
{
    static Replaced r;
    return r;
}

} // namespace

void HeldKeys::install()
{
    static QPointer<HeldKeys> filter;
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
    case kXkbIsoLevel3Shift:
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
    const AltSides system = systemAltSides();
    AltSides sides{isHeld(Key::LeftAlt) || system.left, isHeld(Key::RightAlt) || system.right};
    if (!sides.left && !sides.right && event.modifiers().testFlag(Qt::AltModifier) && !isRightAltKey(event))
        sides.left = true;
    return sides;
}

bool HeldKeys::isRightAltKey(const QKeyEvent &event)
{
    if (event.key() == Qt::Key_AltGr)
        return true;
#ifndef Q_OS_WIN
    if (event.nativeScanCode() == kX11KeycodeAltR)
        return true;
#endif
    const std::optional<Key> key = keyOf(event);
    return key && *key == Key::RightAlt;
}

Qt::Key HeldKeys::unshiftedKey(const QKeyEvent &event)
{
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    if (modifiers.testFlag(Qt::KeypadModifier))
        return static_cast<Qt::Key>(event.key());
    if (const std::optional<Qt::Key> digit = mainRowDigit(event.nativeScanCode()))
        return *digit;
    // Without a native code: the shifted symbols of the main row on a US layout.
    static const QHash<int, Qt::Key> usShifted{
        {Qt::Key_Exclam, Qt::Key_1},    {Qt::Key_At, Qt::Key_2},       {Qt::Key_NumberSign, Qt::Key_3},
        {Qt::Key_Dollar, Qt::Key_4},    {Qt::Key_Percent, Qt::Key_5},  {Qt::Key_AsciiCircum, Qt::Key_6},
        {Qt::Key_Ampersand, Qt::Key_7}, {Qt::Key_Asterisk, Qt::Key_8}, {Qt::Key_ParenLeft, Qt::Key_9},
        {Qt::Key_ParenRight, Qt::Key_0},
    };
    if (modifiers.testFlag(Qt::ShiftModifier) && event.nativeScanCode() == 0) {
        const auto it = usShifted.constFind(event.key());
        if (it != usShifted.cend())
            return *it;
    }
    // Qt names letters by their capital; an event built with a small letter's code is the same key.
    if (event.key() >= 'a' && event.key() <= 'z')
        return static_cast<Qt::Key>(event.key() - 'a' + Qt::Key_A);
    return static_cast<Qt::Key>(event.key());
}

bool HeldKeys::isPlainAltText(const QKeyEvent &event)
{
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    if (event.type() != QEvent::KeyPress || !modifiers.testFlag(Qt::AltModifier)
        || modifiers.testFlag(Qt::ControlModifier) || modifiers.testFlag(Qt::GroupSwitchModifier)
        || modifiers.testFlag(Qt::KeypadModifier))
        return false;
    const QString text = event.text();
    if (text.isEmpty() || !text.at(0).isPrint())
        return false;
    // AltGr (the right Alt) types its characters.
    return !altSides(event).right && !isRightAltKey(event);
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
    const QEvent::Type type = event->type();
    if (type == QEvent::ApplicationDeactivate) {
        releaseAll(); // keys let go while another program had the keyboard never reach us
        return QObject::eventFilter(watched, event);
    }
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
        return QObject::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    if (replaced().is(key)) {
        key->setAccepted(replaced().accepted);
        return true;
    }
    replaced() = {};
    // A key event reaches several objects in turn (window, focus widget,
    // parents); recording it each time does no harm.
    if (type != QEvent::ShortcutOverride)
        record(*key);

    // X11 types Alt+letter into a text field; here Alt combinations are
    // commands, as on Windows. The widget gets the same press without text,
    // so text fields pass it on towards the shortcut handlers.
    if (!watched->isWidgetType() || !isPlainAltText(*key))
        return QObject::eventFilter(watched, event);
    QKeyEvent bare(QEvent::KeyPress, key->key(), key->modifiers(), key->nativeScanCode(), key->nativeVirtualKey(),
                   key->nativeModifiers(), QString(), key->isAutoRepeat(), static_cast<quint16>(key->count()), key->device());
    bare.setTimestamp(key->timestamp());
    QCoreApplication::sendEvent(watched, &bare);
    key->setAccepted(bare.isAccepted());
    replaced() = {key, key->key(), key->timestamp(), bare.isAccepted()};
    return true;
}
