// Held keys told apart by side, and the key listener that never eats a key.
#include "core/platform/held_keys.h"
#include "widgets/mouse_free_flow.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// One native key as the X11 platform delivers it: Qt's key, the keysym as the native virtual key.
struct NativeKey {
    // The same for the left and the right key, so it cannot tell the sides apart.
    int qtKey;
    // Differs by side. It goes into the event as the native virtual key, except on Windows, where
    // send() turns it into a scan code.
    quint32 keysym;
};

const NativeKey kLeftControl{Qt::Key_Control, HeldKeys::kXkbControlL};
const NativeKey kRightControl{Qt::Key_Control, HeldKeys::kXkbControlR};
const NativeKey kLeftAlt{Qt::Key_Alt, HeldKeys::kXkbAltL};
const NativeKey kRightAlt{Qt::Key_Alt, HeldKeys::kXkbAltR};
const NativeKey kB{Qt::Key_B, 0x62};

// Sends one key event with the native code by which the platform tells left from right. Built by
// hand because QTest's key functions take no native codes.
void send(QWidget *to, QEvent::Type type, const NativeKey &key)
{
#ifdef Q_OS_WIN
    // On Windows the side is read from the scan code. B needs no side and falls through to 0, so
    // only its Qt key identifies it.
    const quint32 scan = key.keysym == HeldKeys::kXkbControlL   ? HeldKeys::kWinScanControlL
                         : key.keysym == HeldKeys::kXkbControlR ? HeldKeys::kWinScanControlR
                         : key.keysym == HeldKeys::kXkbAltL     ? HeldKeys::kWinScanAltL
                         : key.keysym == HeldKeys::kXkbAltR     ? HeldKeys::kWinScanAltR
                                                                : 0;
    QKeyEvent event(type, key.qtKey, Qt::NoModifier, scan, 0, 0);
#else
    QKeyEvent event(type, key.qtKey, Qt::NoModifier, 0, key.keysym, 0);
#endif
    // Delivered before the call returns, and through the application's event filters, so the held
    // keys are up to date for the next line.
    QApplication::sendEvent(to, &event);
}

} // namespace

class TestMouseFreeFlow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Installed once for the whole run; the tests below share the one record of held keys.
    void initTestCase() { HeldKeys::install(); }
    // Most rows end with keys still down, and these would count as held in the next row.
    void init() { HeldKeys::releaseAll(); }

    // Which keys are down when the action is asked for: "+" presses, "-" releases.
    void heldKeyTests_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("ctrlB");
        QTest::addColumn<bool>("leftAlt");
        QTest::newRow("left Control and B") << QStringList{"+lctrl", "+b"} << true << false;
        QTest::newRow("B then left Control") << QStringList{"+b", "+lctrl"} << true << false;
        QTest::newRow("right Control and B") << QStringList{"+rctrl", "+b"} << false << false;
        QTest::newRow("left Control let go") << QStringList{"+lctrl", "+b", "-lctrl"} << false << false;
        QTest::newRow("B let go") << QStringList{"+lctrl", "+b", "-b"} << false << false;
        // Releasing the right Control must not clear the left one: both go down, the right comes
        // up, and B then still finds left Control held.
        QTest::newRow("both Controls, right let go") << QStringList{"+lctrl", "+rctrl", "-rctrl", "+b"} << true << false;
        QTest::newRow("left Control alone") << QStringList{"+lctrl"} << false << false;
        QTest::newRow("left Alt") << QStringList{"+lalt"} << false << true;
        QTest::newRow("right Alt") << QStringList{"+ralt"} << false << false;
        QTest::newRow("left Alt let go") << QStringList{"+lalt", "-lalt"} << false << false;
    }
    void heldKeyTests()
    {
        QFETCH(QStringList, steps);
        QFETCH(bool, ctrlB);
        QFETCH(bool, leftAlt);
        const QHash<QString, NativeKey> keys{{"lctrl", kLeftControl}, {"rctrl", kRightControl}, {"lalt", kLeftAlt},
                                             {"ralt", kRightAlt}, {"b", kB}};
        QWidget window;
        auto *field = new QLineEdit(&window);
        window.show();
        // The sign gives the event type and the rest of the step names the key, so "-lctrl"
        // releases left Control. A name missing from the table would send an empty key without
        // complaint.
        for (const QString &step : steps)
            send(field, step.startsWith('+') ? QEvent::KeyPress : QEvent::KeyRelease, keys.value(step.mid(1)));
        // Both helpers run their action at once or not at all, so the flags can be compared
        // straight after the calls.
        bool ranCtrlB = false;
        bool ranAlt = false;
        MouseFreeFlow::ctrlBKey([&ranCtrlB] { ranCtrlB = true; });
        MouseFreeFlow::changeScreen([&ranAlt] { ranAlt = true; });
        QCOMPARE(ranCtrlB, ctrlB);
        QCOMPARE(ranAlt, leftAlt);
    }

    // Keys let go while another program had the keyboard are forgotten.
    void leavingTheApplicationForgetsHeldKeys()
    {
        QWidget window;
        window.show();
        send(&window, QEvent::KeyPress, kLeftControl);
        send(&window, QEvent::KeyPress, kB);
        // No release events are sent here, as none arrive when the keys come up in another
        // program. This event alone has to clear the record.
        QEvent deactivate(QEvent::ApplicationDeactivate);
        QApplication::sendEvent(qApp, &deactivate);
        bool ran = false;
        MouseFreeFlow::ctrlBKey([&ran] { ran = true; });
        QVERIFY(!ran);
    }

    // The listener sees presses and releases and the field still gets its text.
    void listenerSeesEveryKeyAndEatsNone()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *other = new QLineEdit(&window);
        auto *node = new QLineEdit(&window);
        layout->addWidget(other);
        QList<QEvent::Type> seen;
        // Hangs the listener on the field and asks for the focus with the last argument. The field
        // itself comes back, not a wrapper around it.
        QWidget *wrapped = MouseFreeFlow::MultipleFunction(node, node, [&seen](QKeyEvent *e) { seen.append(e->type()); },
                                                           true);
        QCOMPARE(wrapped, node);
        layout->addWidget(wrapped);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(node->hasFocus()); // nothing else had the focus
        QTest::keyClicks(node, QStringLiteral("ab"));
        QCOMPARE(node->text(), QStringLiteral("ab"));
        // Two characters make four events, press before release for each, so none was missed or
        // seen twice.
        QCOMPARE(seen, (QList<QEvent::Type>{QEvent::KeyPress, QEvent::KeyRelease, QEvent::KeyPress, QEvent::KeyRelease}));
    }

    void autoFocusLeavesAnotherFocusAlone()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *other = new QLineEdit(&window);
        layout->addWidget(other);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The other field has to hold the focus before the new one is added, as that is the case
        // in which auto focus must hold back.
        other->setFocus();
        QTRY_VERIFY(other->hasFocus());
        // Made without a parent; the layout gives it to the window, which then deletes it.
        auto *node = new QLineEdit;
        layout->addWidget(MouseFreeFlow::MultipleFunction(node, node, {}, true));
        node->show();
        // Auto focus may act a little after the field is shown. Without this pause the check could
        // pass before it had its chance.
        QTest::qWait(20);
        QVERIFY(other->hasFocus());
    }
};

QTEST_MAIN(TestMouseFreeFlow)
#include "test_mouse_free_flow.moc"
