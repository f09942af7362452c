// Key-combination texts matched against key events, and the lines they log.
#include "core/logging/logger.h"
#include "core/platform/held_keys.h"
#include "shortcuts/controllers/dynamic_keyboard_controller.h"
#include "shortcuts/services/shortcut_manager.h"

#include <QKeyEvent>
#include <QWidget>
#include <QtTest>

namespace {

using Mods = Qt::KeyboardModifiers;
// Typed as Mods and not as the single enum value, so that kCtrl and kCtrl | kShift have the same
// type. QtTest compares the type of each streamed value with that of its column, which is also why
// the key codes are wrapped in int().
constexpr Mods kNone = Qt::NoModifier;
constexpr Mods kCtrl = Qt::ControlModifier;
constexpr Mods kShift = Qt::ShiftModifier;
constexpr Mods kAlt = Qt::AltModifier;
constexpr Mods kMeta = Qt::MetaModifier;
constexpr Mods kPad = Qt::KeypadModifier;

// Marks the matcher's lines among the others in the log. matcherLines() cuts each line after it,
// so the expected texts in the rows do not repeat it.
const QString kPrefix = QStringLiteral("DYNAMIC_KEYBOARD: ");

// The matcher's log lines, without their time stamps, in order.
QStringList matcherLines()
{
    QStringList lines;
    for (const QString &line : Logger::bufferedLines()) {
        // The time stamp stands in front of the prefix, so the prefix is searched for anywhere in
        // the line. Lines without it come from other parts of the program and are left out.
        const qsizetype at = line.indexOf(kPrefix);
        if (at >= 0)
            lines << line.mid(at + kPrefix.size());
    }
    return lines;
}

// The platform's own press of the left or right Alt key, with native codes,
// as HeldKeys records it; the right one is how AltGr announces itself.
void pressNativeAlt(bool right)
{
#ifdef Q_OS_WIN
    // On Windows both keys arrive as Key_Alt, so only the scan code tells right from left.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Alt, Qt::NoModifier,
                    right ? HeldKeys::kWinScanAltR : HeldKeys::kWinScanAltL, 0, 0);
#else
    // Elsewhere the right key differs from the left in the Qt key, the native key code and the key
    // symbol, and the three have to change together to describe one real key.
    QKeyEvent press(QEvent::KeyPress, right ? Qt::Key_AltGr : Qt::Key_Alt, Qt::NoModifier,
                    right ? HeldKeys::kX11KeycodeAltR : 64, right ? HeldKeys::kXkbIsoLevel3Shift : HeldKeys::kXkbAltL, 0);
#endif
    // Goes straight into the shared record of held keys; no widget receives the press. The matcher
    // looks at that record when it judges a later event.
    HeldKeys::record(press);
}

// Releases everything first, so that at most the named key is held afterwards. The empty text used
// in most rows leaves no key held.
void hold(const QString &held)
{
    HeldKeys::releaseAll();
    if (held == QLatin1String("leftAlt"))
        pressNativeAlt(false);
    else if (held == QLatin1String("rightAlt"))
        pressNativeAlt(true);
}

// Besides ordinary bindings it holds the odd ones that withTemplate() asks for: blanks and small
// letters in print_bill, no keyCombination at all in delete_row, and modifiers without a key in
// refresh_screen.
const QByteArray kTemplate = R"({
  "templateName": "default",
  "shortcuts": {
    "sales": [
      {"action": "save_draft", "keyCombination": "Ctrl+S", "description": "Save draft"},
      {"action": "print_bill", "keyCombination": "ctrl + p", "description": "Print"},
      {"action": "delete_row", "description": "No keys"},
      {"action": "refresh_screen", "keyCombination": "ctrl+shift", "description": "Modifiers only"}
    ],
    "global_navigation": [
      {"action": "open_sales", "keyCombination": "Alt+S", "description": "Open sales"}
    ]
  }
})";

// Asks the matcher from inside a widget's key handling, as the handlers do.
class AskingWidget : public QWidget {
public:
    // One entry for each press of S, in the order of the presses.
    QList<bool> answers;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_S) // QTest presses the modifier keys first
            answers << DynamicKeyboardController::isShortcutPressed(event, QStringLiteral("global_navigation"),
                                                                QStringLiteral("open_sales"));
    }
};

} // namespace

// Tests the matcher at three depths: _parseKey() for single words, _parseKeyCombination() for a
// whole text against an event, and isShortcutPressed(), which first looks up the text in the
// loaded template. The answer depends on the event, on the keys recorded in HeldKeys and on the
// template in ShortcutManager, while the log shows how the text was read. These are shared by the
// whole process, so each test and each row starts from a reset.
class TestDynamicKeyboardController : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before every data row as well. Emptying the log here is what lets a row compare the
    // complete list of lines.
    void init()
    {
        Logger::resetForTesting();
        ShortcutManager::resetForTesting();
        HeldKeys::releaseAll();
    }
    // Repeats the reset so that neither a template nor a held key outlives the last test.
    void cleanup()
    {
        ShortcutManager::resetForTesting();
        HeldKeys::releaseAll();
    }

    // Each row gives the written combination, the event as Qt would report it, and the lines
    // expected in the log, complete and in order. An empty list therefore also claims that nothing
    // was logged.
    void combinations_data()
    {
        QTest::addColumn<QString>("combination");
        QTest::addColumn<int>("key");
        QTest::addColumn<Mods>("modifiers");
        QTest::addColumn<QString>("held"); // "", "leftAlt" or "rightAlt", pressed natively before the event
        QTest::addColumn<bool>("matches");
        QTest::addColumn<QStringList>("logs");

        const QStringList none;
        // Expected where an event is recognised as AltGr and the combination asks for Control
        // without Alt; the combination follows as it was written.
        const QString altGrLine = QStringLiteral("AltGr detected, treating as Alt key for shortcut: ");
        // Blanks and case.
        QTest::newRow("ctrl+s") << "ctrl+s" << int(Qt::Key_S) << kCtrl << "" << true << none;
        QTest::newRow("Ctrl+S") << "Ctrl+S" << int(Qt::Key_S) << kCtrl << "" << true << none;
        QTest::newRow("ctrl + s") << "ctrl + s" << int(Qt::Key_S) << kCtrl << "" << true << none;
        // Blanks and tabs around each word are dropped, not only those at the ends of the text.
        QTest::newRow("blanks all round") << "  CTRL +\ts " << int(Qt::Key_S) << kCtrl << "" << true << none;
        QTest::newRow("order does not matter") << "shift+ctrl+s" << int(Qt::Key_S) << (kCtrl | kShift) << ""
                                               << true << none;
        // Naming a modifier twice asks for nothing more than naming it once.
        QTest::newRow("repeated modifier") << "ctrl+Ctrl+s" << int(Qt::Key_S) << kCtrl << "" << true << none;
        QTest::newRow("letter with Shift") << "shift+S" << int(Qt::Key_S) << kShift << "" << true << none;
        // The event carries 97, the code of the small letter, instead of Qt::Key_A, which is 65.
        // Both have to be taken as A.
        QTest::newRow("letter by its small code") << "a" << int('a') << kNone << "" << true << none;
        // Control and Shift exactly.
        QTest::newRow("ctrl+s, Control+Shift+S") << "ctrl+s" << int(Qt::Key_S) << (kCtrl | kShift) << "" << false
                                                 << none;
        QTest::newRow("ctrl+s, plain S") << "ctrl+s" << int(Qt::Key_S) << kNone << "" << false << none;
        // Control and Alt together are not enough to be taken as AltGr. With no right Alt
        // recorded, the Alt is a real one that ctrl+s did not ask for, so it misses.
        QTest::newRow("ctrl+s, Control+Alt+S, Alt without side") << "ctrl+s" << int(Qt::Key_S) << (kCtrl | kAlt)
                                                                 << "" << false << none;
        QTest::newRow("ctrl+s, Control+left Alt+S") << "ctrl+s" << int(Qt::Key_S) << (kCtrl | kAlt) << "leftAlt"
                                                    << false << none;
        QTest::newRow("ctrl+s, Control+T") << "ctrl+s" << int(Qt::Key_T) << kCtrl << "" << false << none;
        QTest::newRow("s, plain S") << "s" << int(Qt::Key_S) << kNone << "" << true << none;
        QTest::newRow("s, Control+S") << "s" << int(Qt::Key_S) << kCtrl << "" << false << none;
        QTest::newRow("s, Shift+S") << "s" << int(Qt::Key_S) << kShift << "" << false << none;
        QTest::newRow("s, Alt+S") << "s" << int(Qt::Key_S) << kAlt << "" << false << none;
        QTest::newRow("shift+s, plain S") << "shift+s" << int(Qt::Key_S) << kNone << "" << false << none;
        // Alt, left and right.
        QTest::newRow("alt+s, Alt+S without side") << "alt+s" << int(Qt::Key_S) << kAlt << "" << true << none;
        QTest::newRow("alt+s, left Alt+S") << "alt+s" << int(Qt::Key_S) << kAlt << "leftAlt" << true << none;
        QTest::newRow("alt+s, plain S") << "alt+s" << int(Qt::Key_S) << kNone << "" << false << none;
        QTest::newRow("ctrl+alt+s, Control+left Alt+S") << "ctrl+alt+s" << int(Qt::Key_S) << (kCtrl | kAlt)
                                                        << "leftAlt" << true << none;
        QTest::newRow("ctrl+alt+s, Control+Alt+S without side") << "ctrl+alt+s" << int(Qt::Key_S) << (kCtrl | kAlt)
                                                                << "" << true << none;
        // The combination asks for Alt itself, so AltGr satisfies it without the special
        // treatment, and nothing is logged.
        QTest::newRow("ctrl+alt+s, AltGr+S") << "ctrl+alt+s" << int(Qt::Key_S) << (kCtrl | kAlt) << "rightAlt"
                                             << true << none;
        // AltGr is reported as Control and Alt together. With the right Alt recorded as held, the
        // Alt part is not held against ctrl+s, so this matches where the same event with the left
        // Alt misses.
        QTest::newRow("ctrl+s, AltGr+S") << "ctrl+s" << int(Qt::Key_S) << (kCtrl | kAlt) << "rightAlt" << true
                                         << QStringList{altGrLine + "ctrl+s"};
        // AltGr brings Control with it, and alt+s does not ask for Control.
        QTest::newRow("alt+s, AltGr+S") << "alt+s" << int(Qt::Key_S) << (kCtrl | kAlt) << "rightAlt" << false
                                        << none;
        // The line is written before the key is compared, so it appears even though T is not S.
        QTest::newRow("ctrl+s, AltGr+T logs and misses") << "ctrl+s" << int(Qt::Key_T) << (kCtrl | kAlt)
                                                         << "rightAlt" << false
                                                         << QStringList{altGrLine + "ctrl+s"};
        // No key is recorded as held here, so the event's own key, Key_AltGr, is enough for the
        // detection.
        QTest::newRow("ctrl+s, the AltGr key itself") << "ctrl+s" << int(Qt::Key_AltGr) << (kCtrl | kAlt) << ""
                                                      << false << QStringList{altGrLine + "ctrl+s"};
        // The event reports no modifier at all. It misses because the recorded right Alt counts as
        // well, not only the modifiers in the event.
        QTest::newRow("s, S with the right Alt held alone") << "s" << int(Qt::Key_S) << kNone << "rightAlt" << false
                                                            << none;
        // Words outside the table.
        QTest::newRow("control+s, plain S") << "control+s" << int(Qt::Key_S) << kNone << "" << true
                                            << QStringList{"Unknown key: control"};
        QTest::newRow("control+s, Control+S") << "control+s" << int(Qt::Key_S) << kCtrl << "" << false
                                              << QStringList{"Unknown key: control"};
        // A combination has room for one key, and the last one written counts: ctrl+a+b means
        // Control+B, and A is lost without a log line.
        QTest::newRow("ctrl+a+b, Control+B") << "ctrl+a+b" << int(Qt::Key_B) << kCtrl << "" << true << none;
        QTest::newRow("ctrl+a+b, Control+A") << "ctrl+a+b" << int(Qt::Key_A) << kCtrl << "" << false << none;
        // The last word decides even when it is unknown: xyz wipes out the b before it, no key
        // remains and the whole text is invalid. In the next row the b comes last and the
        // combination works.
        QTest::newRow("ctrl+b+xyz") << "ctrl+b+xyz" << int(Qt::Key_B) << kCtrl << "" << false
                                    << QStringList{"Unknown key: xyz", "Invalid key combination: ctrl+b+xyz"};
        QTest::newRow("ctrl+xyz+b") << "ctrl+xyz+b" << int(Qt::Key_B) << kCtrl << "" << true
                                    << QStringList{"Unknown key: xyz"};
        // The word is logged without its blanks but in its own case, the whole text exactly as
        // written, including the blank at its end.
        QTest::newRow("word logged as written") << "Ctrl+ Esc " << int(Qt::Key_Escape) << kCtrl << "" << false
                                                << QStringList{"Unknown key: Esc", "Invalid key combination: Ctrl+ Esc "};
        QTest::newRow("no short form of delete") << "del" << int(Qt::Key_Delete) << kNone << "" << false
                                                 << QStringList{"Unknown key: del", "Invalid key combination: del"};
        QTest::newRow("no thirteenth function key") << "f13" << int(Qt::Key_F13) << kNone << "" << false
                                                    << QStringList{"Unknown key: f13", "Invalid key combination: f13"};
        // Modifiers alone never match, even when exactly those are held, because without a key the
        // combination is invalid.
        QTest::newRow("ctrl+shift, modifiers only") << "ctrl+shift" << int(Qt::Key_S) << (kCtrl | kShift) << ""
                                                    << false << QStringList{"Invalid key combination: ctrl+shift"};
        QTest::newRow("alt alone") << "alt" << int(Qt::Key_Alt) << kAlt << "" << false
                                   << QStringList{"Invalid key combination: alt"};
        // Splitting an empty text still gives one empty word, so there are two lines: one for the
        // word and one for the combination.
        QTest::newRow("empty text") << "" << int(Qt::Key_S) << kNone << "" << false
                                    << QStringList{"Unknown key: ", "Invalid key combination: "};
        // The plus sign is always a separator. "ctrl++" splits into "ctrl" and two empty words,
        // hence two lines for unknown keys before the final one.
        QTest::newRow("plus cannot be bound") << "ctrl++" << int(Qt::Key_Plus) << kCtrl << "" << false
                                              << QStringList{"Unknown key: ", "Unknown key: ",
                                                             "Invalid key combination: ctrl++"};
        // The Windows key is neither a modifier word nor examined.
        QTest::newRow("ctrl+s with the Windows key held") << "ctrl+s" << int(Qt::Key_S) << (kCtrl | kMeta) << ""
                                                          << true << none;
        QTest::newRow("s with the Windows key held") << "s" << int(Qt::Key_S) << kMeta << "" << true << none;
        QTest::newRow("win+s is the word win and S") << "win+s" << int(Qt::Key_S) << kNone << "" << true
                                                     << QStringList{"Unknown key: win"};
        // Main-row digits, keypad digits and the US layout.
        QTest::newRow("ctrl+1, main-row 1") << "ctrl+1" << int(Qt::Key_1) << kCtrl << "" << true << none;
        // Qt uses Key_1 for both digits, so the keypad modifier alone tells them apart, and a
        // written digit means the main row.
        QTest::newRow("ctrl+1, keypad 1") << "ctrl+1" << int(Qt::Key_1) << (kCtrl | kPad) << "" << false << none;
        QTest::newRow("1, keypad 1") << "1" << int(Qt::Key_1) << kPad << "" << false << none;
        QTest::newRow("enter, main Enter") << "enter" << int(Qt::Key_Return) << kNone << "" << true << none;
        // The two Enter keys have codes of their own: the word stands for Key_Return, while the
        // keypad sends Key_Enter.
        QTest::newRow("enter, keypad Enter") << "enter" << int(Qt::Key_Enter) << kPad << "" << false << none;
        // With Shift held, a US keyboard reports the 3 key as the # character. The matcher has to
        // lead that back to the digit, or ctrl+shift+3 could not be pressed there.
        QTest::newRow("ctrl+shift+3, US Control+Shift+3") << "ctrl+shift+3" << int(Qt::Key_NumberSign)
                                                          << (kCtrl | kShift) << "" << true << none;
        // Leading # back to 3 does not excuse the Shift: the combination must name it.
        QTest::newRow("ctrl+3, US Control+Shift+3") << "ctrl+3" << int(Qt::Key_NumberSign) << (kCtrl | kShift) << ""
                                                    << false << none;
        // Without Shift, # is a key of its own and not a shifted 3.
        QTest::newRow("ctrl+3, # without Shift") << "ctrl+3" << int(Qt::Key_NumberSign) << kCtrl << "" << false
                                                 << none;
        // The closing parenthesis is on the 0 key in the US layout.
        QTest::newRow("shift+0, US Shift+0") << "shift+0" << int(Qt::Key_ParenRight) << kShift << "" << true << none;
        QTest::newRow("ctrl+shift+1, keypad 1 with Shift") << "ctrl+shift+1" << int(Qt::Key_1)
                                                           << (kCtrl | kShift | kPad) << "" << false << none;
        QTest::newRow("f12") << "F12" << int(Qt::Key_F12) << kNone << "" << true << none;
        QTest::newRow("shift+pagedown") << "shift+PageDown" << int(Qt::Key_PageDown) << kShift << "" << true << none;
    }
    // Calls the parser directly, without a template. The result and the log are both compared,
    // since two different readings of a text can give the same answer.
    void combinations()
    {
        QFETCH(QString, combination);
        QFETCH(int, key);
        QFETCH(Mods, modifiers);
        QFETCH(QString, held);
        QFETCH(bool, matches);
        QFETCH(QStringList, logs);
        // Must come before the call, because the matcher reads the held keys at that moment.
        hold(held);
        const QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QCOMPARE(DynamicKeyboardController::_parseKeyCombination(&event, combination), matches);
        QCOMPARE(matcherLines(), logs);
    }

    // Nothing is kept between tests: the same text logs again at every event.
    void everyTestParsesAgain()
    {
        const QKeyEvent event(QEvent::KeyPress, Qt::Key_S, Qt::ControlModifier);
        QVERIFY(!DynamicKeyboardController::_parseKeyCombination(&event, QStringLiteral("ctrl+shift")));
        QVERIFY(!DynamicKeyboardController::_parseKeyCombination(&event, QStringLiteral("ctrl+shift")));
        // Two calls give two lines; a remembered result would have left only one.
        QCOMPARE(matcherLines(), (QStringList{"Invalid key combination: ctrl+shift", "Invalid key combination: ctrl+shift"}));
    }

    // A null event is reported in the log and answered with false. The single line shows that no
    // message about the words of the combination is added.
    void errorIsLoggedAndMisses()
    {
        QVERIFY(!DynamicKeyboardController::_parseKeyCombination(nullptr, QStringLiteral("ctrl+s")));
        QCOMPARE(matcherLines(), QStringList{"Error parsing key combination ctrl+s: no key event"});
    }

    // Zero can stand for "no key" because none of the keys expected here has that code.
    void keyWords_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<int>("key"); // 0: no key
        for (char c = 'A'; c <= 'Z'; ++c) {
            // The letter codes follow each other in Qt as in the alphabet, so C is Key_A + 2.
            const int key = Qt::Key_A + (c - 'A');
            QTest::addRow("%c", c) << QString(QChar(c)) << key;
            QTest::addRow("%c small", c) << QString(QChar(c)).toLower() << key;
        }
        for (int d = 0; d <= 9; ++d)
            QTest::addRow("%d", d) << QString::number(d) << int(Qt::Key_0 + d);
        // The count starts at 1, so f12 is Key_F1 + 11.
        for (int f = 1; f <= 12; ++f)
            QTest::addRow("f%d", f) << QStringLiteral("f%1").arg(f) << int(Qt::Key_F1 + f - 1);
        // The mixed spelling is deliberate: the words must be recognised in capital and small
        // letters alike.
        const QList<std::pair<const char *, int>> named{
            {"ENTER", Qt::Key_Return},   {"Space", Qt::Key_Space},     {"tab", Qt::Key_Tab},
            {"Escape", Qt::Key_Escape},  {"delete", Qt::Key_Delete},   {"BackSpace", Qt::Key_Backspace},
            {"insert", Qt::Key_Insert},  {"home", Qt::Key_Home},       {"End", Qt::Key_End},
            {"pageup", Qt::Key_PageUp},  {"PAGEDOWN", Qt::Key_PageDown}, {"up", Qt::Key_Up},
            {"Down", Qt::Key_Down},      {"left", Qt::Key_Left},       {"RIGHT", Qt::Key_Right},
        };
        for (const auto &[word, key] : named)
            QTest::newRow(word) << QString::fromLatin1(word) << key;
        // Words that look plausible but have no key. Among them are the modifier names, which
        // belong to the combination and not to the key, the neighbours f0 and f13 of the valid
        // range, and "10" and "ss", which only begin like a valid word.
        for (const char *word : {"esc", "del", "return", "pgup", "f0", "f13", "f24", "plus", "+", "#", "numpad1",
                                 "kp_1", "ctrl", "control", "shift", "alt", "altgr", "meta", "win", "", "ss", "10"})
            QTest::addRow("unknown '%s'", word) << QString::fromLatin1(word) << 0;
    }
    void keyWords()
    {
        QFETCH(QString, word);
        QFETCH(int, key);
        const std::optional<Qt::Key> parsed = DynamicKeyboardController::_parseKey(word);
        // Compared before the value, so that a word wrongly recognised or wrongly unknown fails
        // here; the dereference below is reached only when there is a key.
        QCOMPARE(parsed.has_value(), key != 0);
        if (parsed)
            QCOMPARE(int(*parsed), key);
    }

    // Here the row names a module and an action, and the combination comes from kTemplate.
    void withTemplate_data()
    {
        QTest::addColumn<QString>("module");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("kind"); // down, repeat or up
        QTest::addColumn<int>("key");
        QTest::addColumn<Mods>("modifiers");
        QTest::addColumn<bool>("pressed");
        QTest::addColumn<QStringList>("logs");

        const QString sales = QStringLiteral("sales");
        const QStringList none;
        QTest::newRow("key-down") << sales << "save_draft" << "down" << int(Qt::Key_S) << kCtrl << true << none;
        // A held key that repeats counts as pressed again, while the release in the next row does
        // not.
        QTest::newRow("key-repeat") << sales << "save_draft" << "repeat" << int(Qt::Key_S) << kCtrl << true << none;
        QTest::newRow("key-up never") << sales << "save_draft" << "up" << int(Qt::Key_S) << kCtrl << false << none;
        QTest::newRow("other key") << sales << "save_draft" << "down" << int(Qt::Key_P) << kCtrl << false << none;
        QTest::newRow("blanks in the template") << sales << "print_bill" << "down" << int(Qt::Key_P) << kCtrl << true
                                                << none;
        QTest::newRow("global Alt+S") << "global_navigation" << "open_sales" << "down" << int(Qt::Key_S) << kAlt
                                      << true << none;
        // An action or module that the template lacks is answered with false and without a log
        // line, as there is no text to parse.
        QTest::newRow("action not bound") << sales << "new_tab" << "down" << int(Qt::Key_T) << kCtrl << false << none;
        QTest::newRow("module not in the template") << "purchase" << "save_draft" << "down" << int(Qt::Key_S) << kCtrl
                                                    << false << none;
        // Module names are compared with their case, unlike the words of a combination.
        QTest::newRow("module name's case") << "Sales" << "save_draft" << "down" << int(Qt::Key_S) << kCtrl << false
                                            << none;
        // A binding without keyCombination is treated as an empty text and logs the same two lines
        // as the empty combination above.
        QTest::newRow("binding without keys") << sales << "delete_row" << "down" << int(Qt::Key_Delete) << kNone
                                              << false << QStringList{"Unknown key: ", "Invalid key combination: "};
        // The invalid text is read, and logged, at each press, repeats included.
        QTest::newRow("modifiers only, every press") << sales << "refresh_screen" << "repeat" << int(Qt::Key_R)
                                                     << (kCtrl | kShift) << false
                                                     << QStringList{"Invalid key combination: ctrl+shift"};
        // The same binding as in the row before, but the empty log shows that a release is turned
        // away before the text is read.
        QTest::newRow("key-up parses nothing") << sales << "refresh_screen" << "up" << int(Qt::Key_R)
                                               << (kCtrl | kShift) << false << none;
    }
    void withTemplate()
    {
        QFETCH(QString, module);
        QFETCH(QString, action);
        QFETCH(QString, kind);
        QFETCH(int, key);
        QFETCH(Mods, modifiers);
        QFETCH(bool, pressed);
        QFETCH(QStringList, logs);
        QVERIFY(ShortcutManager::loadTemplate(QStringLiteral("default"), kTemplate));
        // Loading comes first and the log is emptied after it, so only lines from the question
        // below are compared.
        Logger::resetForTesting();
        // The last argument is the auto-repeat flag. A repeat is thus a key press with the flag
        // set, "down" one without it, and "up" a release.
        const QKeyEvent event(kind == QLatin1String("up") ? QEvent::KeyRelease : QEvent::KeyPress, key, modifiers,
                              QString(), kind == QLatin1String("repeat"));
        QCOMPARE(DynamicKeyboardController::isShortcutPressed(&event, module, action), pressed);
        QCOMPARE(matcherLines(), logs);
    }

    // Depends on init() having removed the template. With no binding to find, the answer is false
    // and nothing is parsed or logged.
    void withoutTemplateNothingIsPressed()
    {
        const QKeyEvent event(QEvent::KeyPress, Qt::Key_S, Qt::ControlModifier);
        QVERIFY(!DynamicKeyboardController::isShortcutPressed(&event, QStringLiteral("sales"),
                                                              QStringLiteral("save_draft")));
        QVERIFY(matcherLines().isEmpty());
    }

    // A template loaded between two presses applies at the next one.
    void newTemplateAppliesAtTheNextKey()
    {
        const QKeyEvent event(QEvent::KeyPress, Qt::Key_S, Qt::ControlModifier);
        const QString sales = QStringLiteral("sales");
        const QString action = QStringLiteral("save_draft");
        // The same event is asked about three times, and only the loaded template changes in
        // between.
        QVERIFY(!DynamicKeyboardController::isShortcutPressed(&event, sales, action));
        QVERIFY(ShortcutManager::loadTemplate(QStringLiteral("default"), kTemplate));
        QVERIFY(DynamicKeyboardController::isShortcutPressed(&event, sales, action));
        // The new template replaces the old one: save_draft is now on F9, so Control+S, which
        // matched a moment ago, must miss.
        QVERIFY(ShortcutManager::loadTemplate(
            QStringLiteral("other"),
            R"({"templateName": "other", "shortcuts": {"sales": [{"action": "save_draft", "keyCombination": "F9"}]}})"));
        QVERIFY(!DynamicKeyboardController::isShortcutPressed(&event, sales, action));
    }

    // QTest's Alt+S, which carries no native codes, is the plain (left) Alt.
    void qtestAltClickMatches()
    {
        // open_sales is bound to Alt+S in this template.
        QVERIFY(ShortcutManager::loadTemplate(QStringLiteral("default"), kTemplate));
        AskingWidget widget;
        QTest::keyClick(&widget, Qt::Key_S, Qt::AltModifier);
        // Control is one modifier too many for Alt+S. No right Alt is recorded either, so the pair
        // is not taken as AltGr.
        QTest::keyClick(&widget, Qt::Key_S, Qt::ControlModifier | Qt::AltModifier);
        QTest::keyClick(&widget, Qt::Key_S);
        // Exactly three answers for three clicks, so the presses of the modifier keys added none.
        QCOMPARE(widget.answers, (QList<bool>{true, false, false}));
    }
};

// Provides main() with the application object, which the widget in the last test needs. The moc
// file is included because the class with Q_OBJECT is defined in a source file.
QTEST_MAIN(TestDynamicKeyboardController)
#include "test_dynamic_keyboard_controller.moc"
