#pragma once

#include <QObject>
#include <QSet>
#include <qnamespace.h>
#include <optional>

class QKeyEvent;

// Which keys are held down right now, told apart by side. Qt's key codes and
// modifiers do not say left from right Control or Alt, so this reads the
// native codes of every key event (X11 keysyms, Windows scan codes). One
// application-wide filter records them and never consumes an event.
class HeldKeys : public QObject {
    Q_OBJECT
public:
    enum class Key { LeftControl, RightControl, LeftAlt, RightAlt, B };

    // Installs the one filter on the application (once).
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
    // The event's own key is the right Alt (AltGr) key.
    static bool isRightAltKey(const QKeyEvent &event);
    // The key with Shift undone: Shift+3 on the main row is Qt::Key_3, not
    // "#"; letters are their capital key in any case.
    static Qt::Key unshiftedKey(const QKeyEvent &event);

    // Native codes of the followed keys, for building events.
    static constexpr quint32 kXkbControlL = 0xffe3;
    static constexpr quint32 kXkbControlR = 0xffe4;
    static constexpr quint32 kXkbAltL = 0xffe9;
    static constexpr quint32 kXkbAltR = 0xffea;
    static constexpr quint32 kWinScanControlL = 0x1d;
    static constexpr quint32 kWinScanControlR = 0x11d; // extended-key bit set
    static constexpr quint32 kWinScanAltL = 0x38;
    static constexpr quint32 kWinScanAltR = 0x138;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
};
