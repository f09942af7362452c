/*
 * Checks the button widgets through real focus changes, key presses and mouse clicks: colours,
 * elevation, label style, and whether the action runs. Most tests place a button in an active
 * window beside a line edit, move focus between the two, and count calls in a local variable that
 * the action captures by reference. Actions of some buttons are coroutines, so those tests run the
 * event loop until the action has ended, and also cover actions that throw or outlast their
 * button. Which keys count as a press differs between the button classes, and the data tables
 * record that.
 */
#include "support/log_lines.h"
#include "core/logging/logger.h"
#include "widgets/buttons/common_button.h"
#include "widgets/buttons/focusable_button.h"
#include "widgets/buttons/highlighted_button.h"
#include "widgets/buttons/top_action_button.h"
#include "widgets/app_icons.h"
#include "widgets/responsive.h"

#include <QCoroTimer>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QtTest>
#include <stdexcept>

namespace {
// Suspends the calling coroutine for the given time without blocking the event loop, which has to
// be running for it to resume. The timer lives in the coroutine's frame, so it survives the
// suspension.
QCoro::Task<void> sleepMs(int ms)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(ms);
    co_await timer;
}


// A shown, active window holding a line edit first (to take focus away) and the given widget.
struct Host {
    // Owns everything placed in it, including the content widget, which the layout reparents to
    // this window.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QLineEdit *other = nullptr;
    // Takes over the content widget, so the caller must not delete it while the window still holds
    // it by a plain pointer elsewhere. Counters captured by a button's action are declared before
    // the Host and therefore outlive the button.
    explicit Host(QWidget *content)
    {
        auto *row = new QHBoxLayout(window.get());
        other = new QLineEdit;
        row->addWidget(other);
        row->addWidget(content);
        window->resize(800, 400);
        window->show();
        window->activateWindow();
        // Widgets in an inactive window do not get keyboard focus. Only a warning is logged here,
        // so the later hasFocus() checks are what fail.
        if (!QTest::qWaitForWindowActive(window.get()))
            qWarning("window not active");
    }
};
} // namespace

// Buttons given to a Host are freed with its window; tests that use no Host delete their button
// themselves.
class TestButtons : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test and each data row, so all of them start from the same logger state and
    // the same Responsive setup.
    void init()
    {
        Logger::resetForTesting();
        Responsive::init(780);
    }

    // The number selects the class to build in the test, since the four constructors take
    // different arguments.
    void focusShowsCyanAndRaises_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("Commonbutton") << 0;
        QTest::newRow("FocusableButton") << 1;
        QTest::newRow("HighlightedButton") << 2;
        QTest::newRow("CallToActionButton") << 3;
    }
    void focusShowsCyanAndRaises()
    {
        QFETCH(int, kind);
        const QColor base(0xFF112233);
        // Held by the common base class, so the same checks on background and elevation serve all
        // four kinds.
        RaisedButton *button = nullptr;
        if (kind == 0)
            button = new Commonbutton(true, false, [] {}, QStringLiteral("Process File"));
        else if (kind == 1)
            button = new FocusableButton(800, 400, base, [] {}, QStringLiteral("Submit"));
        else if (kind == 2)
            button = new HighlightedButton(base, []() -> QCoro::Task<void> { co_return; }, QStringLiteral("Go"));
        else
            button = new CallToActionButton(QStringLiteral("Submit"), false, true, 120, 40,
                                            []() -> QCoro::Task<void> { co_return; }, {}, base);
        Host host(button);
        // Focus is put on the line edit explicitly, because the resting look can only be checked
        // while the button is unfocused.
        host.other->setFocus();
        QTRY_VERIFY(host.other->hasFocus());
        QVERIFY(button->currentBackground() != QColor(0xFF00F0FF));
        QCOMPARE(button->currentElevation(), 2.0);
        auto *shadow = qobject_cast<QGraphicsDropShadowEffect *>(button->graphicsEffect());
        QVERIFY(shadow);
        // The blur radius of the shadow follows the elevation: 2 at rest, 8 with focus, and 2
        // again afterwards.
        QCOMPARE(shadow->blurRadius(), 2.0);
        button->setFocus();
        QTRY_VERIFY(button->hasFocus());
        QCOMPARE(button->currentBackground(), QColor(0xFF00F0FF));
        QCOMPARE(button->currentElevation(), 8.0);
        QCOMPARE(shadow->blurRadius(), 8.0);
        host.other->setFocus();
        QTRY_VERIFY(!button->hasFocus());
        // Commonbutton is given no colour and returns to its own; the other three return to the
        // base colour passed in.
        QCOMPARE(button->currentBackground(), kind == 0 ? QColor(0xFF34A0A4) : base);
        QCOMPARE(shadow->blurRadius(), 2.0);
    }

    void keysPressAFocusedButton_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier);
        // Qt reports the keypad's Enter as a separate key with the keypad modifier, so it needs a
        // row of its own besides Return.
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
        QTest::newRow("Space") << int(Qt::Key_Space) << int(Qt::NoModifier);
    }
    void keysPressAFocusedButton()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        int pressed = 0;
        auto *button = new FocusableButton(800, 400, Qt::darkCyan, [&] { ++pressed; }, QStringLiteral("Yes"));
        Host host(button);
        button->setFocus();
        QTRY_VERIFY(button->hasFocus());
        QTest::keyClick(button, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(pressed, 1);
        // Other keys do nothing.
        QTest::keyClick(button, Qt::Key_A);
        QCOMPARE(pressed, 1);
    }

    // While loading, this button is really disabled, unlike Commonbutton, which stays enabled and
    // only ignores presses. Both a simulated mouse click and a direct click() have to be without
    // effect.
    void focusableButtonIgnoresPressesWhileLoading()
    {
        int pressed = 0;
        auto *button = new FocusableButton(800, 400, Qt::darkCyan, [&] { ++pressed; }, QStringLiteral("Return"), true);
        Host host(button);
        QVERIFY(button->isLoading());
        QVERIFY(!button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        button->click();
        QCOMPARE(pressed, 0);
        button->setLoading(false);
        QVERIFY(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(pressed, 1);
        // The label has to be intact once loading is over.
        QCOMPARE(button->text(), QStringLiteral("Return"));
    }

    void focusableButtonLook()
    {
        auto *button = new FocusableButton(1000, 500, Qt::darkCyan, [] {}, QStringLiteral("Submit"));
        QCOMPARE(button->labelStyle().size, 16.0);
        QCOMPARE(button->labelStyle().weight, 700);
        QCOMPARE(button->labelStyle().color, QColor(Qt::white));
        delete button;
    }

    // Two ways of being inert are compared: the first button is disabled, the second is loading
    // but enabled. Both share one counter, so 0 means that neither reacted.
    void commonButtonDisabledAndLoading()
    {
        int pressed = 0;
        auto *disabled = new Commonbutton(false, false, [&] { ++pressed; }, QStringLiteral("View Format"));
        auto *loading = new Commonbutton(true, true, [&] { ++pressed; }, QStringLiteral("Process File"));
        // Host takes a single widget, so both buttons are put into one box.
        auto *box = new QWidget;
        auto *row = new QHBoxLayout(box);
        row->addWidget(disabled);
        row->addWidget(loading);
        Host host(box);
        QVERIFY(!disabled->isEnabled());
        QTest::mouseClick(disabled, Qt::LeftButton);
        QTest::mouseClick(loading, Qt::LeftButton);
        QCOMPARE(pressed, 0);
        // Still focusable while loading (it is not disabled, only inert).
        QVERIFY(loading->isEnabled());
        loading->setFocus();
        QTest::keyClick(loading, Qt::Key_Return);
        QCOMPARE(pressed, 0);
        // The same button works again once loading ends; the count of 1 comes from the Return key
        // that follows.
        loading->setLoading(false);
        QTest::keyClick(loading, Qt::Key_Return);
        QCOMPARE(pressed, 1);
        QCOMPARE(loading->background(), QColor(0xFF34A0A4));
        // Label sized from the window: (800 + 400) * 0.0055 = 6.6.
        QVERIFY(qAbs(loading->labelStyle().size - 6.6) < 1e-9);
    }

    // The action throws only after it has been suspended, when the click has long returned. The
    // exception therefore has to be caught in the coroutine that awaits the action, logged, and
    // still followed by actionFinished.
    void highlightedButtonLogsFailureAndStaysUsable()
    {
        int runs = 0;
        auto *button = new HighlightedButton(
            Qt::darkCyan,
            [&]() -> QCoro::Task<void> {
                ++runs;
                co_await sleepMs(5);
                throw std::runtime_error("boom");
            },
            QStringLiteral("Proceed"));
        Host host(button);
        QSignalSpy finished(button, &HighlightedButton::actionFinished);
        QTest::mouseClick(button, Qt::LeftButton);
        // Waits for the first run to end, so the second click meets a button whose failed action
        // is over.
        QTRY_COMPARE(finished.count(), 1);
        QVERIFY(logContains(QStringLiteral("Error in button handler: boom")));
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_COMPARE(finished.count(), 2);
        QCOMPARE(runs, 2);
    }

    void highlightedButtonAwaitsItsAction()
    {
        bool done = false;
        auto *button = new HighlightedButton(
            Qt::darkCyan,
            [&]() -> QCoro::Task<void> {
                co_await sleepMs(30);
                done = true;
            },
            QStringLiteral("Proceed"));
        // The returned task must not finish before the action does. waitFor() runs the event loop
        // meanwhile, and "done" is set only after the 30 ms pause, so a task that ended early
        // would leave it false.
        QCoro::waitFor(button->runAction());
        QVERIFY(done);
        delete button;
    }

    // The captures of a coroutine lambda live in the lambda object, not in the coroutine's frame.
    // That object therefore has to be kept alive by something other than the button, or "captured"
    // would dangle when the action resumes.
    void highlightedButtonDeletedWhileActionRuns()
    {
        bool done = false;
        QPointer<HighlightedButton> button = new HighlightedButton(
            Qt::darkCyan,
            [&done, captured = QString(QStringLiteral("kept"))]() -> QCoro::Task<void> {
                co_await sleepMs(30);
                // The captures must still be alive here.
                done = captured == QStringLiteral("kept");
            },
            QStringLiteral("Proceed"));
        button->click();
        // No event loop runs between the click and this line, so the action cannot have got past
        // its 30 ms pause yet.
        delete button;
        QTRY_VERIFY(done);
    }

    void highlightedButtonLoading()
    {
        int runs = 0;
        auto *button = new HighlightedButton(
            Qt::darkCyan,
            [&]() -> QCoro::Task<void> {
                ++runs;
                co_return;
            },
            QStringLiteral("Proceed"), true);
        Host host(button);
        QVERIFY(!button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        // Gives an action that was started with a delay the chance to show up in the count.
        QTest::qWait(10);
        QCOMPARE(runs, 0);
    }

    // The grey flag matters only when the button is disabled: an enabled one keeps its colour
    // either way. "runs" is the number of calls expected for each press, not for the whole test.
    void callToActionButton_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("greyWhenDisabled");
        QTest::addColumn<int>("runs");
        QTest::addColumn<QColor>("colour");
        const QColor own(0xFF34A0A4);
        QTest::newRow("enabled") << true << false << 1 << own;
        QTest::newRow("enabled, grey flag") << true << true << 1 << own;
        QTest::newRow("disabled keeps colour") << false << false << 0 << own;
        QTest::newRow("disabled greyed") << false << true << 0 << QColor(0xFF7F7F7F);
    }
    void callToActionButton()
    {
        QFETCH(bool, enabled);
        QFETCH(bool, greyWhenDisabled);
        QFETCH(int, runs);
        QFETCH(QColor, colour);
        int ran = 0;
        auto *button = new CallToActionButton(
            QStringLiteral("Submit"), false, enabled, 150, 44,
            [&]() -> QCoro::Task<void> {
                ++ran;
                co_return;
            },
            QStringLiteral("userFinalAction"), QColor(0xFF34A0A4), greyWhenDisabled);
        Host host(button);
        QCOMPARE(button->size(), QSize(150, 44));
        QCOMPARE(button->objectName(), QStringLiteral("userFinalAction"));
        QCOMPARE(button->background(), colour);
        QTest::mouseClick(button, Qt::LeftButton);
        button->setFocus();
        // Expected in the disabled rows too. Qt gives no focus to a disabled widget, so "disabled"
        // here means that presses are ignored while the widget itself stays enabled.
        QTRY_VERIFY(button->hasFocus());
        QVERIFY(button->showsFocusLook());
        QTest::keyClick(button, Qt::Key_Return);
        QTest::qWait(10);
        // The button was pressed twice, once by mouse and once by Return: 2 * 1 = 2 when enabled,
        // 2 * 0 = 0 when disabled.
        QCOMPARE(ran, 2 * runs);
    }

    void registerButtonReportsFocus()
    {
        QList<bool> changes;
        int pressed = 0;
        // The second callback is told of focus changes, with true for gained and false for lost.
        RaisedButton *button = commonButton(false, [&] { ++pressed; }, [&](bool f) { changes.append(f); });
        Host host(button);
        QCOMPARE(button->text(), QStringLiteral("Register"));
        QCOMPARE(button->currentBackground(), QColor(0xFF548235));
        button->setFocus();
        QTRY_VERIFY(button->hasFocus());
        QCOMPARE(button->currentBackground(), QColor(0xFF00F0FF));
        host.other->setFocus();
        QTRY_VERIFY(host.other->hasFocus());
        QCOMPARE(button->currentBackground(), QColor(0xFF548235));
        // One report for each change, in order. An extra entry would mean that the button had also
        // taken focus when the window opened, or reported a change twice.
        QCOMPARE(changes, QList<bool>({true, false}));
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(pressed, 1);
    }

    // Only Return on a focusable tile triggers the action. Keypad Enter and Space, which do press
    // a FocusableButton, have no effect here.
    void topActionButtonKeys_data()
    {
        QTest::addColumn<bool>("focusable");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("runs");
        QTest::newRow("focusable Return") << true << int(Qt::Key_Return) << int(Qt::NoModifier) << 1;
        QTest::newRow("focusable keypad Enter") << true << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << 0;
        QTest::newRow("focusable Space") << true << int(Qt::Key_Space) << int(Qt::NoModifier) << 0;
        QTest::newRow("plain Return") << false << int(Qt::Key_Return) << int(Qt::NoModifier) << 0;
    }
    void topActionButtonKeys()
    {
        QFETCH(bool, focusable);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, runs);
        int ran = 0;
        TopActionButton *tile =
            topActionButton(QStringLiteral("Save"), QColor(0xFF503D33), QColor(0xFF7F7F7F),
                            AppIcons::icon(AppIcons::Kind::Save), [&] { ++ran; }, 40, 120, 0.1, focusable);
        Host host(tile);
        tile->setFocus();
        // A fixed wait instead of polling for focus, because the tile that is not focusable would
        // never get it.
        QTest::qWait(10);
        QCOMPARE(tile->focusPolicy() != Qt::NoFocus, focusable);
        QCOMPARE(tile->showsFocusLook(), focusable);
        QTest::keyClick(tile, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(ran, runs);
        QTest::mouseClick(tile, Qt::LeftButton);
        // The mouse works in all rows, focusable or not, and adds one call to those made by the
        // key: 1 + 1 = 2 for the first row, 0 + 1 = 1 for the others.
        QCOMPARE(ran, runs + 1);
        // 16 equals (40 + 120) * 0.1, the height and width given above times the factor; the
        // tolerance absorbs floating-point rounding.
        QVERIFY(qAbs(tile->contentSize() - 16.0) < 1e-9);
        // topActionButton() takes height before width, so 40, 120 becomes a size of 120 by 40.
        // CallToActionButton takes them the other way round.
        QCOMPARE(tile->size(), QSize(120, 40));
    }

    void topActionButtonFocusLookFollowsFocus()
    {
        // The empty braces stand for an empty action, so a press has nothing to call and must not
        // try to.
        auto *tile = topActionButton(QStringLiteral("Print"), Qt::black, Qt::gray, AppIcons::icon(AppIcons::Kind::Print),
                                     {}, 40, 120, 0.1, true);
        Host host(tile);
        host.other->setFocus();
        QTRY_VERIFY(host.other->hasFocus());
        QVERIFY(!tile->showsFocusLook());
        // Focus arrives by Tab this time, which also proves that the tile is part of the window's
        // tab order.
        QTest::keyClick(host.other, Qt::Key_Tab);
        QTRY_VERIFY(tile->hasFocus());
        QVERIFY(tile->showsFocusLook());
        // No action given: Return is consumed quietly.
        QTest::keyClick(tile, Qt::Key_Return);
        // grab() makes the tile paint itself, so its drawing code runs with the focus look on,
        // after the press without an action.
        QVERIFY(!tile->grab().isNull());
    }
};

// As in the other test program, the .moc include has to follow the class, since its Q_OBJECT code
// is generated from this .cpp.
QTEST_MAIN(TestButtons)
#include "test_buttons.moc"
