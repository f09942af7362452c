#pragma once

#include <QObject>
#include <QSet>
#include <qnamespace.h>
#include <optional>

class QKeyEvent;

// Which keys are held down right now, told apart by side, and what key an
// event names whatever Shift and the layout did to it. Qt's key codes and
// modifiers do not say left from right Control or Alt, and Qt reports Shift+3
// as "#", so this reads the native codes of every key event (X11 keysyms and
// keycodes, Windows scan codes). One application-wide filter records them; it
// consumes no event, except that a plain Alt press is handed on without its
// text (see eventFilter).
class HeldKeys : public QObject {
    Q_OBJECT
public:
    enum class Key { LeftControl, RightControl, LeftAlt, RightAlt, B };

    // Installs the one filter on the application (once per application).
    static void install();
    static bool isHeld(Key key);
    // Forgets every key, as when the window loses the keyboard.
    static void releaseAll();

    // The key a native event names, if it is one we follow.
    static std::optional<Key> keyOf(const QKeyEvent &event);
    // Records a press or release as the filter does; tests feed it directly.
    static void record(const QKeyEvent &event);

    // Which Alt keys are held at this event. Where the platform told us
    // neither side, an Alt modifier counts as the left (plain) Alt.
    struct AltSides {
        bool left = false;
        bool right = false;
    };
    static AltSides altSides(const QKeyEvent &event);
    // The event's own key is the right Alt (AltGr) key, by position or by name.
    static bool isRightAltKey(const QKeyEvent &event);
    // The key with Shift undone: Shift+3 on the main row is Qt::Key_3, not
    // "#", on any layout where the native code tells the key, else by a US
    // layout; letters are their capital key in any case. A keypad key keeps
    // its key code; callers tell it apart by Qt::KeypadModifier.
    static Qt::Key unshiftedKey(const QKeyEvent &event);
    // A press of Alt without Control (not AltGr) that carries printable text:
    // a command in this application, never typing.
    static bool isPlainAltText(const QKeyEvent &event);

    // Native codes, for reading and for building events.
    static constexpr quint32 kXkbControlL = 0xffe3;
    static constexpr quint32 kXkbControlR = 0xffe4;
    static constexpr quint32 kXkbAltL = 0xffe9;
    static constexpr quint32 kXkbAltR = 0xffea;
    static constexpr quint32 kXkbIsoLevel3Shift = 0xfe03; // AltGr on most layouts
    static constexpr quint32 kX11KeycodeAltR = 108;       // the right Alt's position (evdev + 8)
    static constexpr quint32 kX11KeycodeDigit1 = 10;      // 1..9 then 0 at 10..19
    static constexpr quint32 kWinScanControlL = 0x1d;
    static constexpr quint32 kWinScanControlR = 0x11d; // extended-key bit set
    static constexpr quint32 kWinScanAltL = 0x38;
    static constexpr quint32 kWinScanAltR = 0x138;
    static constexpr quint32 kWinScanDigit1 = 0x02; // 1..9 then 0 at 0x02..0x0b

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
};
