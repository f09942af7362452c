/*
 * Opens the help dialog over a 1280 by 800 window and checks its texts, its layout, its focus and
 * how it closes. The entries come either from a template loaded into ShortcutManager and read
 * through SalesShortcutsHelper, or straight from maps built by entry(). Tests hold the dialog
 * through a QPointer because it deletes itself after closing, and a null pointer is how they see
 * that it has gone. ShortcutManager and Responsive keep state outside the test object, so it is
 * set up before each test and reset after it.
 */
#include "core/logging/logger.h"
#include "shortcuts/helpers/sales_shortcuts_helper.h"
#include "shortcuts/services/shortcut_manager.h"
#include "shortcuts/views/keyboard_shortcuts_dialog.h"
#include "support/open_dialog.h"
#include "widgets/buttons/focusable_button.h"
#include "widgets/responsive.h"
#include "widgets/styles.h"
#include "widgets/text/elided_label.h"

#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>
#include <memory>

namespace {
// Builds one list entry in the form the dialog takes. The two map keys are case-sensitive and have
// to be spelled exactly like this.
QVariantMap entry(const QString &keys, const QString &description)
{
    return {{QStringLiteral("keys"), keys}, {QStringLiteral("description"), description}};
}

// Far longer than two lines at the dialog's width, so the cut is certain to happen.
const QString kLongDescription = QStringLiteral(
    "Moves the cursor into the first empty row of the bill in front, opening a new row when every row is filled, "
    "and keeps the customer section as it was, so that billing can go on without the mouse at all, even while "
    "a payment dialog waits for its amounts and the print preview is still being prepared in the background");

// The single ellipsis character, not three dots, so endsWith() compares just one character.
const QChar kEllipsis(0x2026);
} // namespace

// The help dialog of a screen's bindings, under the offscreen platform.
class TestKeyboardShortcutsDialog : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> m_window;

    // Opens the dialog over the window and waits until it is shown and active.
    QPointer<KeyboardShortcutsDialog> open(const QList<QVariantMap> &shortcuts)
    {
        // The guard turns null when the dialog is destroyed, so callers can go on testing it after
        // the dialog has closed.
        QPointer<KeyboardShortcutsDialog> dialog = KeyboardShortcutsDialog::show(m_window.get(), shortcuts);
        // Not shown and active: no dialog, so the caller's check fails.
        if (!dialog || !QTest::qWaitForWindowExposed(dialog.data()) || !QTest::qWaitForWindowActive(dialog.data()))
            return {};
        return dialog;
    }

private Q_SLOTS:
    // Runs once, before any widget exists, because the tests below measure text and check the font
    // that was really used.
    void initTestCase() { Styles::installFonts(); }
    void init()
    {
        Logger::resetForTesting();
        ShortcutManager::resetForTesting();
        // The same width as the window below. Font sizes derive from it, so it has to be set
        // before a dialog is built.
        Responsive::init(1280);
        m_window = std::make_unique<QWidget>();
        m_window->resize(1280, 800);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    void cleanup()
    {
        m_window.reset();
        // Destroying the window takes an open dialog with it, but objects waiting on deleteLater()
        // go only when their event is delivered. They are flushed here, before the state they may
        // have been built from is reset.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ShortcutManager::resetForTesting();
        Responsive::resetForTesting();
    }

    // Without a template a screen's list is empty and the dialog says so.
    void emptyListSaysNoShortcutsConfigured()
    {
        // init() has reset the manager and no template is loaded, so the helper returns an empty
        // list.
        const QPointer<KeyboardShortcutsDialog> dialog = open(SalesShortcutsHelper::getSalesShortcuts());
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Keyboard Shortcuts"));
        // Searched from the dialog and not from its body: the title lies outside the body, as the
        // check for a single body label further down requires.
        const auto *title = dialog->findChild<QLabel *>(QStringLiteral("commonPopupTitle"));
        QVERIFY(title);
        QCOMPARE(title->text(), QStringLiteral("Keyboard Shortcuts"));
        QVERIFY(dialog->emptyLabel());
        QVERIFY(dialog->emptyLabel()->isVisible());
        QCOMPARE(dialog->emptyLabel()->text(), QStringLiteral("No shortcuts configured"));
        QVERIFY(dialog->keyLabels().isEmpty());
        // The only text in the body.
        const QList<QLabel *> bodyLabels = dialog->body()->findChildren<QLabel *>();
        QCOMPARE(bodyLabels, QList<QLabel *>{dialog->emptyLabel()});
        QCOMPARE(dialog->okButton()->text(), QStringLiteral("OK"));
    }

    // The template's texts one line per entry, in order, nothing reformatted.
    void showsTheTemplatesTextsInOrder()
    {
        // The key texts differ in case and spacing, "ctrl+s" against "Ctrl + T", so any tidying up
        // on the way from the template to the label would show.
        QVERIFY(ShortcutManager::loadTemplate(QStringLiteral("t"), R"({"shortcuts": {"sales": [
            {"action": "save_draft", "keyCombination": "ctrl+s", "description": "save the draft"},
            {"action": "new_tab", "keyCombination": "Ctrl + T", "description": "New Tab"},
            {"action": "refresh_screen", "keyCombination": "F5", "description": "Refresh"}
        ]}})"));
        const QPointer<KeyboardShortcutsDialog> dialog = open(SalesShortcutsHelper::getSalesShortcuts());
        QVERIFY(dialog);
        QVERIFY(!dialog->emptyLabel());
        // Checks the widget tree as well as the accessor, which could return null while the label
        // still existed.
        QVERIFY(dialog->findChildren<QLabel *>(QStringLiteral("keyboardShortcutsEmpty")).isEmpty());
        const QList<ElidedLabel *> keys = dialog->keyLabels();
        const QList<QLabel *> descriptions = dialog->descriptionLabels();
        QCOMPARE(keys.size(), 3);
        QCOMPARE(descriptions.size(), 3);
        const QStringList expectedKeys{QStringLiteral("ctrl+s"), QStringLiteral("Ctrl + T"), QStringLiteral("F5")};
        const QStringList expectedDescriptions{QStringLiteral("save the draft"), QStringLiteral("New Tab"),
                                               QStringLiteral("Refresh")};
        for (int i = 0; i < 3; ++i) {
            // Compares the text as drawn, after any cutting, so this also shows that these keys
            // fit their column whole.
            QCOMPARE(keys[i]->shownText(), expectedKeys[i]);
            QCOMPARE(descriptions[i]->text(), expectedDescriptions[i]);
            QVERIFY(keys[i]->isVisible());
            // Line i sits below line i - 1, its description beside its keys.
            if (i > 0)
                QVERIFY(keys[i]->mapTo(dialog->body(), QPoint()).y()
                        > keys[i - 1]->mapTo(dialog->body(), QPoint()).y());
            // Both positions are mapped to the body because the labels need not share a parent.
            // With keys starting at x = 10 and 140 wide, the description must start at 150 or
            // further right.
            QVERIFY(descriptions[i]->mapTo(dialog->body(), QPoint()).x()
                    >= keys[i]->mapTo(dialog->body(), QPoint()).x() + keys[i]->width());
        }
    }

    void keyColumnIsBoldMonospaceAndFixed()
    {
        const QPointer<KeyboardShortcutsDialog> dialog =
            open({entry(QStringLiteral("Ctrl+Shift+PageDown+Insert+Home"), QStringLiteral("Very long binding")),
                  entry(QStringLiteral("F2"), QStringLiteral("Search"))});
        QVERIFY(dialog);
        for (ElidedLabel *keys : dialog->keyLabels()) {
            // The same width for the long binding and for "F2": the column does not follow its
            // text, so the descriptions line up.
            QCOMPARE(keys->width(), 140);
            // QFontInfo describes the font actually found, while QFont only repeats the request. A
            // fallback to a proportional font would therefore fail here.
            const QFontInfo info(keys->font());
            QVERIFY(info.bold());
            QVERIFY(info.fixedPitch());
            QCOMPARE(keys->font().pixelSize(), qRound(Responsive::f(4)));
            // One line: the label is one line high and the text holds no break.
            QCOMPARE(keys->height(), keys->fontMetrics().height());
            QVERIFY(!keys->wordWrap());
            QVERIFY(!keys->shownText().contains(QLatin1Char('\n')));
            QVERIFY(keys->fontMetrics().horizontalAdvance(keys->shownText()) <= keys->contentsRect().width());
        }
        // Too long for the column: cut on its line, never into the description.
        ElidedLabel *longKeys = dialog->keyLabels().at(0);
        QVERIFY(longKeys->isElided());
        QVERIFY(longKeys->shownText().endsWith(kEllipsis));
        // The full binding stays readable in the tooltip once the label shows only a part of it.
        QCOMPARE(longKeys->toolTip(), QStringLiteral("Ctrl+Shift+PageDown+Insert+Home"));
        QLabel *description = dialog->descriptionLabels().at(0);
        QVERIFY(description->mapTo(dialog->body(), QPoint()).x()
                >= longKeys->mapTo(dialog->body(), QPoint()).x() + longKeys->width());
        QCOMPARE(dialog->keyLabels().at(1)->shownText(), QStringLiteral("F2"));
    }

    void longDescriptionIsCutAfterTwoLines()
    {
        const QPointer<KeyboardShortcutsDialog> dialog =
            open({entry(QStringLiteral("Ctrl+Home"), kLongDescription),
                  entry(QStringLiteral("F2"), QStringLiteral("Search"))});
        QVERIFY(dialog);
        QLabel *longOne = dialog->descriptionLabels().at(0);
        // The dialog writes the line break into the text itself, so splitting the text gives the
        // lines as shown.
        const QStringList lines = longOne->text().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines[1].endsWith(kEllipsis));
        // Only the end of the second line is cut. The first must be an unchanged beginning of the
        // description, which the next check confirms.
        QVERIFY(!lines[0].endsWith(kEllipsis));
        QVERIFY(kLongDescription.startsWith(lines[0]));
        for (const QString &line : lines)
            QVERIFY(longOne->fontMetrics().horizontalAdvance(line) <= longOne->contentsRect().width());
        // Tall enough for both lines, no more.
        QVERIFY(longOne->height() >= 2 * longOne->fontMetrics().lineSpacing());
        // Together with the check above this leaves room for two lines but not three: at a line
        // spacing of 15 the height must be from 30 to 44.
        QVERIFY(longOne->height() < 3 * longOne->fontMetrics().lineSpacing());
        QCOMPARE(longOne->toolTip(), kLongDescription);
        // A short one stays whole on one line.
        QLabel *shortOne = dialog->descriptionLabels().at(1);
        QCOMPARE(shortOne->text(), QStringLiteral("Search"));
        // The tooltip is there only for cut texts; a description shown whole needs none.
        QVERIFY(shortOne->toolTip().isEmpty());
    }

    // About 500 wide, as tall as the list, and scrolling once the list outgrows the window.
    void sizeFollowsTheList()
    {
        const QPointer<KeyboardShortcutsDialog> few = open({entry(QStringLiteral("F2"), QStringLiteral("Search"))});
        QVERIFY(few);
        // Allows a body width from 470 to 530.
        QVERIFY(qAbs(few->body()->width() - 500) <= 30);
        QVERIFY(few->card()->height() < 400);
        // A scroll bar maximum of 0 means that the whole list fits and there is nothing to scroll.
        QCOMPARE(few->scrollArea()->verticalScrollBar()->maximum(), 0);
        few->reject();
        // The first dialog is modal and deletes itself only once events run, so the test waits for
        // it to go before opening the second.
        QTRY_VERIFY(!few);

        QList<QVariantMap> many;
        // The keys repeat every ten entries, so entry 37 has "Ctrl+7" just like entry 7. The 80
        // labels counted at the end show that repeated bindings are not merged.
        for (int i = 0; i < 80; ++i)
            many.append(entry(QStringLiteral("Ctrl+") + QString::number(i % 10),
                              QStringLiteral("Entry ") + QString::number(i)));
        const QPointer<KeyboardShortcutsDialog> dialog = open(many);
        QVERIFY(dialog);
        QVERIFY(dialog->card()->height() <= m_window->height());
        QVERIFY(dialog->scrollArea()->verticalScrollBar()->maximum() > 0);
        QCOMPARE(dialog->keyLabels().size(), 80);
    }

    void showReturnsWhileTheDialogStaysOpen()
    {
        // Calls show() directly and not open(), whose waits would run the event loop. The dialog
        // must already be visible and modal when the call returns.
        const QPointer<KeyboardShortcutsDialog> dialog =
            KeyboardShortcutsDialog::show(m_window.get(), {entry(QStringLiteral("F2"), QStringLiteral("Search"))});
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        QVERIFY(dialog->isModal());
        QCOMPARE(dialog->parentWidget(), m_window.get());
        QCOMPARE(openDialog<KeyboardShortcutsDialog>(m_window.get()), dialog.data());
        // Runs the event loop for a while: the dialog must stay open with nobody waiting on it.
        QTest::qWait(50);
        QVERIFY(dialog && dialog->isVisible());
    }

    void okHasTheFocusAndCloses_data()
    {
        QTest::addColumn<int>("key"); // 0: a mouse click
        // The Return key of the main block; the keypad's Enter has a code of its own, Key_Enter.
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("Space") << int(Qt::Key_Space);
        QTest::newRow("click") << 0;
    }
    void okHasTheFocusAndCloses()
    {
        QFETCH(int, key);
        const QPointer<KeyboardShortcutsDialog> dialog = open({entry(QStringLiteral("F2"), QStringLiteral("Search"))});
        QVERIFY(dialog);
        // The cast gives both sides the same type, which the comparison needs. The wait matters
        // because the focus may arrive only after the window becomes active.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(dialog->okButton()));
        // Has to exist before the key or click, since a spy records only what is emitted after it
        // was created. Its record also outlives the dialog.
        QSignalSpy finished(dialog.data(), &QDialog::finished);
        if (key == 0) {
            QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
        } else {
            // A standard Qt button acts on Space at the release, so both halves of the keystroke
            // are sent.
            QTest::keyPress(dialog->okButton(), Qt::Key(key));
            QTest::keyRelease(dialog->okButton(), Qt::Key(key));
        }
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(0).toInt(), int(QDialog::Accepted));
        // Nobody awaits it: it deletes itself.
        QTRY_VERIFY(!dialog);
    }

    void escapeCloses()
    {
        // An empty list will do, since closing does not depend on the entries.
        const QPointer<KeyboardShortcutsDialog> dialog = open({});
        QVERIFY(dialog);
        QSignalSpy finished(dialog.data(), &QDialog::finished);
        QTRY_VERIFY(QApplication::focusWidget());
        // Sent to the widget that has the focus, as a real keystroke would be, so Escape must work
        // from there and not only on the dialog itself.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_COMPARE(finished.size(), 1);
        // Escape ends in Rejected while the OK button ends in Accepted, so the two ways out stay
        // distinguishable.
        QCOMPARE(finished.at(0).at(0).toInt(), int(QDialog::Rejected));
        QTRY_VERIFY(!dialog);
        QVERIFY(!openDialog<KeyboardShortcutsDialog>(m_window.get()));
    }

    // The window going away first takes the dialog with it.
    void closingTheWindowFirstLeavesNothingBehind()
    {
        const QPointer<KeyboardShortcutsDialog> dialog = open({entry(QStringLiteral("F2"), QStringLiteral("Search"))});
        QVERIFY(dialog);
        m_window.reset();
        // No wait is needed here: the window is the dialog's parent, and a parent deletes its
        // children at once, unlike the deferred deletion after a normal close.
        QVERIFY(!dialog);
    }
};

QTEST_MAIN(TestKeyboardShortcutsDialog)
#include "test_keyboard_shortcuts_dialog.moc"
