// Key identity read from native codes: which Alt is held, the key an event
// names with Shift undone, and plain Alt presses that never type.
#include "core/platform/held_keys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>

namespace {

using Mods = Qt::KeyboardModifiers;

// One physical key as the platform delivers it: Qt's key, the native scan
// code and (X11) keysym as the native virtual key.
struct NativeKey {
    int qtKey;
    // Tells the position of the key on the keyboard, whatever the layout prints on it.
    quint32 scan;
    quint32 virtualKey;
};

#ifdef Q_OS_WIN
// On Windows both Alt keys share the Qt key and the virtual key, so the scan code alone tells left
// from right.
const NativeKey kLeftAlt{Qt::Key_Alt, HeldKeys::kWinScanAltL, 0x12};
const NativeKey kRightAlt{Qt::Key_Alt, HeldKeys::kWinScanAltR, 0x12};
// The same values as kRightAlt, so on Windows the level-3 cases repeat the right Alt with other
// modifiers.
const NativeKey kIsoLevel3{Qt::Key_Alt, HeldKeys::kWinScanAltR, 0x12};
// Positions count from 0 along the digit row: 0 is the 1 key, 2 is the 3 key and 9 is the 0 key.
quint32 digitScan(int position) { return HeldKeys::kWinScanDigit1 + quint32(position); }
#else
const NativeKey kLeftAlt{Qt::Key_Alt, 64, HeldKeys::kXkbAltL};
const NativeKey kRightAlt{Qt::Key_Alt, HeldKeys::kX11KeycodeAltR, HeldKeys::kXkbAltR};
// The same physical key as kRightAlt, by its key code, but with another Qt key and keysym, as a
// layout with AltGr reports it.
const NativeKey kIsoLevel3{Qt::Key_AltGr, HeldKeys::kX11KeycodeAltR, HeldKeys::kXkbIsoLevel3Shift};
quint32 digitScan(int position) { return HeldKeys::kX11KeycodeDigit1 + quint32(position); }
#endif

NativeKey keyNamed(const QString &name)
{
    if (name == QLatin1String("leftAlt"))
        return kLeftAlt;
    if (name == QLatin1String("rightAlt"))
        return kRightAlt;
    // Every other name ends here, among them the "level3" that the tables use.
    return kIsoLevel3;
}

void sendNative(QObject *to, QEvent::Type type, const NativeKey &key)
{
    // The event carries no modifiers, so which Alt went down can be learned from the key and its
    // native codes alone. sendEvent delivers before it returns, which lets the event live on the
    // stack and lets the next step rely on its effect.
    QKeyEvent event(type, key.qtKey, Qt::NoModifier, key.scan, key.virtualKey, 0);
    QApplication::sendEvent(to, &event);
}

// Records the presses of other than modifier keys that reach it, and accepts them or not.
class KeyRecorder : public QWidget {
public:
    using QWidget::QWidget;
    // Set before an event is sent. With false the press is ignored, and Qt then offers it to the
    // parent widget.
    bool accepts = true;
    // Key, modifiers and text as they arrived, so a test can see that the text was dropped while
    // the other two were kept.
    QList<std::tuple<int, Mods, QString>> presses;
    // Holds modifier keys as well, unlike presses.
    QList<int> everyKey;
    // The result of HeldKeys::unshiftedKey for each press, worked out while the event is still
    // alive.
    QList<int> unshifted;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        everyKey.append(event->key());
        unshifted.append(HeldKeys::unshiftedKey(*event));
        // Modifier presses stay out of presses. Without this the native Alt that a test sends
        // first would spoil the counts, since an ignored press climbs from the field to this
        // widget.
        static const QList<int> modifierKeys{Qt::Key_Shift, Qt::Key_Control, Qt::Key_Alt, Qt::Key_AltGr, Qt::Key_Meta};
        if (!modifierKeys.contains(event->key()))
            presses.append({event->key(), event->modifiers(), event->text()});
        // Decides whether the press stops here or goes on to the parent.
        event->setAccepted(accepts);
    }
};

} // namespace

class TestHeldKeys : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once, before the first test, so every test works with HeldKeys installed.
    void initTestCase() { HeldKeys::install(); }
    // Runs before each data row. Rows such as "+leftAlt" leave their key down, and without the
    // release the next row would start with it held.
    void init() { HeldKeys::releaseAll(); }

    // "+" presses, "-" releases a native key before the event is read.
    void altSides_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<Mods>("modifiers");
        QTest::addColumn<bool>("left");
        QTest::addColumn<bool>("right");
        QTest::newRow("left Alt") << QStringList{"+leftAlt"} << Mods(Qt::AltModifier) << true << false;
        QTest::newRow("right Alt") << QStringList{"+rightAlt"} << Mods(Qt::AltModifier) << false << true;
        QTest::newRow("AltGr as level-3 shift") << QStringList{"+level3"} << Mods(Qt::GroupSwitchModifier) << false
                                                << true;
        // One Alt modifier stands for both keys here, so the two sides have to come from the
        // recorded presses.
        QTest::newRow("both") << QStringList{"+leftAlt", "+rightAlt"} << Mods(Qt::AltModifier) << true << true;
        QTest::newRow("left let go") << QStringList{"+leftAlt", "-leftAlt"} << Mods() << false << false;
        // Releasing one side must not clear the other, even though the modifier is the same for
        // both.
        QTest::newRow("right let go, left held") << QStringList{"+leftAlt", "+rightAlt", "-rightAlt"}
                                                 << Mods(Qt::AltModifier) << true << false;
        // With no recorded press to go by, an Alt modifier counts as the left Alt.
        QTest::newRow("no native press, Alt modifier") << QStringList{} << Mods(Qt::AltModifier) << true << false;
        QTest::newRow("no native press, no Alt") << QStringList{} << Mods(Qt::ControlModifier) << false << false;
        // The fallback to the left side must not apply once the right Alt is known to be held, or
        // this row would report both.
        QTest::newRow("right held, Alt modifier not made left") << QStringList{"+rightAlt"}
                                                                << Mods(Qt::ControlModifier | Qt::AltModifier)
                                                                << false << true;
    }
    void altSides()
    {
        QFETCH(QStringList, steps);
        QFETCH(Mods, modifiers);
        QFETCH(bool, left);
        QFETCH(bool, right);
        QWidget window;
        for (const QString &step : steps)
            sendNative(&window, step.startsWith('+') ? QEvent::KeyPress : QEvent::KeyRelease, keyNamed(step.mid(1)));
        // This event has no native codes and is not sent. altSides has to combine its modifiers
        // with what the steps before it recorded.
        const QKeyEvent event(QEvent::KeyPress, Qt::Key_S, modifiers);
        const HeldKeys::AltSides sides = HeldKeys::altSides(event);
        QCOMPARE(sides.left, left);
        QCOMPARE(sides.right, right);
    }

    void rightAltKey_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<quint32>("scan");
        QTest::addColumn<quint32>("virtualKey");
        QTest::addColumn<bool>("rightAlt");
        QTest::newRow("Qt's AltGr key") << int(Qt::Key_AltGr) << 0u << 0u << true;
        QTest::newRow("right Alt") << kRightAlt.qtKey << kRightAlt.scan << kRightAlt.virtualKey << true;
        QTest::newRow("level-3 shift") << kIsoLevel3.qtKey << kIsoLevel3.scan << kIsoLevel3.virtualKey << true;
        // The virtual key is 0 here, so the scan code must be enough.
        QTest::newRow("by position only") << int(Qt::Key_Alt) << kRightAlt.scan << 0u << true;
        QTest::newRow("left Alt") << kLeftAlt.qtKey << kLeftAlt.scan << kLeftAlt.virtualKey << false;
        // With neither native code there is no sign of the right side, so a bare Key_Alt is not
        // taken for it.
        QTest::newRow("Alt without native codes") << int(Qt::Key_Alt) << 0u << 0u << false;
        QTest::newRow("a letter") << int(Qt::Key_S) << 0u << 0u << false;
    }
    void rightAltKey()
    {
        QFETCH(int, key);
        QFETCH(quint32, scan);
        QFETCH(quint32, virtualKey);
        QFETCH(bool, rightAlt);
        // The event is built but not sent, so the answer rests on its own key and codes, not on a
        // key held earlier.
        const QKeyEvent event(QEvent::KeyPress, key, Qt::AltModifier, scan, virtualKey, 0);
        QCOMPARE(HeldKeys::isRightAltKey(event), rightAlt);
    }

    void unshiftedKey_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<Mods>("modifiers");
        QTest::addColumn<quint32>("scan"); // 0: no native code
        QTest::addColumn<int>("unshifted");
        const Mods shift(Qt::ShiftModifier);
        const Mods none;
        // With native codes the position tells the digit, whatever the layout prints.
        QTest::newRow("US Shift+3") << int(Qt::Key_NumberSign) << shift << digitScan(2) << int(Qt::Key_3);
        QTest::newRow("US Shift+1") << int(Qt::Key_Exclam) << shift << digitScan(0) << int(Qt::Key_1);
        // Position 9 is the last key of the row and has to give 0, so the digit is not simply the
        // position plus one.
        QTest::newRow("US Shift+0") << int(Qt::Key_ParenRight) << shift << digitScan(9) << int(Qt::Key_0);
        QTest::newRow("German Shift+3") << int(Qt::Key_section) << shift << digitScan(2) << int(Qt::Key_3);
        QTest::newRow("French 1 key unshifted") << int(Qt::Key_Ampersand) << none << digitScan(0) << int(Qt::Key_1);
        // Here Shift produces the digit itself, and the key must stay Key_1.
        QTest::newRow("French Shift+1") << int(Qt::Key_1) << shift << digitScan(0) << int(Qt::Key_1);
        QTest::newRow("main-row 5") << int(Qt::Key_5) << none << digitScan(4) << int(Qt::Key_5);
        // The scan code is that of the 1 key, yet the keypad modifier takes precedence and End
        // stays End.
        QTest::newRow("keypad keeps its key") << int(Qt::Key_End) << Mods(Qt::KeypadModifier) << digitScan(0)
                                              << int(Qt::Key_End);
        // Another key's # (a UK keyboard's) is no digit.
        QTest::newRow("# on its own key") << int(Qt::Key_NumberSign) << shift << 51u << int(Qt::Key_NumberSign);
        // Without native codes: the US layout.
        QTest::newRow("US table, Shift+3") << int(Qt::Key_NumberSign) << shift << 0u << int(Qt::Key_3);
        // With scan code 0 the symbol and Shift are all there is to go by: @ with Shift is taken
        // for the 2 key.
        QTest::newRow("US table, Shift+2") << int(Qt::Key_At) << shift << 0u << int(Qt::Key_2);
        QTest::newRow("US table, Shift+9") << int(Qt::Key_ParenLeft) << shift << 0u << int(Qt::Key_9);
        // Without Shift the US table does not apply, so the same # that gave 3 above stays as it
        // is.
        QTest::newRow("US table, # without Shift") << int(Qt::Key_NumberSign) << none << 0u << int(Qt::Key_NumberSign);
        // Shift+8 gives * on a US keyboard, but the keypad modifier marks this one as the keypad's
        // own key.
        QTest::newRow("keypad * with Shift") << int(Qt::Key_Asterisk) << Mods(Qt::ShiftModifier | Qt::KeypadModifier)
                                             << 0u << int(Qt::Key_Asterisk);
        QTest::newRow("letter with Shift") << int(Qt::Key_A) << shift << 0u << int(Qt::Key_A);
        // The code of 'q' is 113 while Qt::Key_Q is 81, so small letters have to be folded to the
        // capital's code.
        QTest::newRow("letter by its small code") << int('q') << none << 0u << int(Qt::Key_Q);
    }
    void unshiftedKey()
    {
        QFETCH(int, key);
        QFETCH(Mods, modifiers);
        QFETCH(quint32, scan);
        QFETCH(int, unshifted);
        const QKeyEvent event(QEvent::KeyPress, key, modifiers, scan, 0, 0);
        QCOMPARE(int(HeldKeys::unshiftedKey(event)), unshifted);
    }

    // A plain Alt press reaches the field without its text; AltGr still types.
    void altTextInAField_data()
    {
        QTest::addColumn<QString>("held"); // a native Alt key pressed first, or none
        QTest::addColumn<int>("key");
        QTest::addColumn<Mods>("modifiers");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("typed");
        // True when the field should leave the press alone, so that it climbs to the parent.
        QTest::addColumn<bool>("parentGetsIt");
        const Mods alt(Qt::AltModifier);
        QTest::newRow("Alt+B") << "" << int(Qt::Key_B) << alt << "b" << "" << true;
        QTest::newRow("left Alt+B") << "leftAlt" << int(Qt::Key_B) << alt << "b" << "" << true;
        QTest::newRow("Alt+Shift+B") << "" << int(Qt::Key_B) << Mods(Qt::AltModifier | Qt::ShiftModifier) << "B" << ""
                                     << true;
        QTest::newRow("Alt+3") << "" << int(Qt::Key_3) << alt << "3" << "" << true;
        QTest::newRow("Alt+Space") << "" << int(Qt::Key_Space) << alt << " " << "" << true;
        QTest::newRow("plain B") << "" << int(Qt::Key_B) << Mods() << "b" << "b" << false;
        // Control and Alt together are one way AltGr arrives, so the text is typed although Alt is
        // among the modifiers.
        QTest::newRow("AltGr as Control+Alt") << "" << int(Qt::Key_Q) << Mods(Qt::ControlModifier | Qt::AltModifier)
                                              << "@" << "@" << false;
        // The modifiers are the same as in the "left Alt+B" row. Only the native press sent
        // beforehand tells that this Alt is the right one and its text must be typed.
        QTest::newRow("AltGr as the right Alt") << "rightAlt" << int(Qt::Key_Q) << alt << "@" << "@" << false;
        QTest::newRow("AltGr as level-3 shift") << "level3" << int(Qt::Key_At) << Mods(Qt::GroupSwitchModifier)
                                                << "@" << "@" << false;
    }
    void altTextInAField()
    {
        QFETCH(QString, held);
        QFETCH(int, key);
        QFETCH(Mods, modifiers);
        QFETCH(QString, text);
        QFETCH(QString, typed);
        QFETCH(bool, parentGetsIt);
        KeyRecorder parent;
        auto *layout = new QVBoxLayout(&parent);
        auto *field = new QLineEdit(&parent);
        layout->addWidget(field);
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        field->setFocus();
        // The held key goes in first, so its side is known before the key under test arrives. It
        // is not released here; init clears it before the next row.
        if (!held.isEmpty())
            sendNative(field, QEvent::KeyPress, keyNamed(held));
        QTest::sendKeyEvent(QTest::Click, field, static_cast<Qt::Key>(key), text, modifiers);
        QCOMPARE(field->text(), typed);
        if (parentGetsIt) {
            // Exactly one press: the parent must not receive both the original and a copy without
            // text. For Alt+B the field stays empty and the parent records B, Alt and an empty
            // text.
            QCOMPARE(parent.presses.size(), 1);
            const auto &[parentKey, parentModifiers, parentText] = parent.presses.first();
            QCOMPARE(parentKey, key);
            QCOMPARE(parentModifiers, modifiers);
            QVERIFY(parentText.isEmpty());
        } else {
            // The field has taken the text as input and accepted the press, so nothing climbs to
            // the parent.
            QVERIFY(parent.presses.isEmpty());
        }
    }

    // The original press carries the copy's answer, and each widget on the
    // way up sees the press once.
    void altPressKeepsTheAnswer_data()
    {
        QTest::addColumn<bool>("parentAccepts");
        QTest::newRow("parent takes it") << true;
        QTest::newRow("nobody takes it") << false;
    }
    void altPressKeepsTheAnswer()
    {
        QFETCH(bool, parentAccepts);
        KeyRecorder outer;
        outer.accepts = parentAccepts;
        // Nested as outer, inner, field, so an ignored press climbs through two recorders and a
        // second delivery to either would show in its count.
        auto *inner = new KeyRecorder(&outer);
        inner->accepts = parentAccepts;
        auto *field = new QLineEdit(inner);
        // Built by hand rather than through QTest, because the accepted flag of this very event is
        // read after sending.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_B, Qt::AltModifier, QStringLiteral("b"));
        QApplication::sendEvent(field, &press);
        QCOMPARE(press.isAccepted(), parentAccepts);
        QVERIFY(field->text().isEmpty());
        QCOMPARE(inner->presses.size(), 1);
        // If inner accepts, the press stops there and outer records none. If inner ignores it,
        // outer gets it once, still without text.
        QCOMPARE(outer.presses.size(), parentAccepts ? 0 : 1);
        if (!parentAccepts)
            QVERIFY(std::get<2>(outer.presses.first()).isEmpty());
    }

    // The press without text keeps its native codes, so it still names its key.
    void altPressKeepsItsKey()
    {
        KeyRecorder parent;
        auto *field = new QLineEdit(&parent);
        // The key is a section sign, so Key_3 can only come from the scan code of position 2. Were
        // the codes lost along with the text, the parent could not name the digit.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_section, Qt::AltModifier | Qt::ShiftModifier, digitScan(2), 0, 0,
                        QStringLiteral("§"));
        QApplication::sendEvent(field, &press);
        QVERIFY(field->text().isEmpty());
        // The list has a single entry, so this also checks that the press came once.
        QCOMPARE(parent.unshifted, QList<int>{Qt::Key_3});
    }

    // The Alt key itself is only recorded, never swallowed.
    void altKeyItselfPassesThrough()
    {
        KeyRecorder widget;
        QKeyEvent press(QEvent::KeyPress, kLeftAlt.qtKey, Qt::AltModifier, kLeftAlt.scan, kLeftAlt.virtualKey, 0);
        QApplication::sendEvent(&widget, &press);
        // Looks at everyKey, because presses leaves Alt out.
        QCOMPARE(widget.everyKey, QList<int>{kLeftAlt.qtKey});
        // The press has to be both recorded as held and delivered; one must not replace the other.
        QVERIFY(HeldKeys::isHeld(HeldKeys::Key::LeftAlt));
    }
};

QTEST_MAIN(TestHeldKeys)
#include "test_held_keys.moc"
