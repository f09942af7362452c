// The grids' question before selling beyond the stock: "Yes" has the focus
// on opening, and every way out but "Yes" answers no.
#include "core/logging/logger.h"
#include "sales/view/negative_inventory_dialog.h"
#include "support/open_dialog.h"
#include "widgets/buttons/focusable_button.h"
#include "widgets/responsive.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QtTest>
#include <memory>

// Opens the stock question over a real window, answers it with keys and mouse clicks, and checks
// the bool its task yields. ask() starts the question and finds the dialog; a test then acts on
// that dialog and lets QCoro::waitFor run the event loop until the task ends. init() gives each
// test a fresh, active window, and cleanup() destroys it with whatever is still open on it. Tests
// that send keys first wait for the focus, because the keys go to the focused widget.
class TestNegativeInventoryQuestion : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> m_window;

    std::pair<QCoro::Task<bool>, NegativeInventoryDialog *> ask()
    {
        // The arguments are height, then width: in layout() the same pair gives a label 180 wide
        // (15% of 1200) and 120 high (15% of 800).
        auto task = NegativeInventoryDialog::show(m_window.get(), 800, 1200);
        // A QCoro task can be moved but not copied, so it is handed over with std::move.
        return {std::move(task), openDialog<NegativeInventoryDialog>(m_window.get())};
    }

private Q_SLOTS:
    void init()
    {
        Responsive::init(1200);
        Logger::resetForTesting();
        m_window = std::make_unique<QWidget>();
        m_window->resize(1200, 800);
        m_window->show();
        m_window->activateWindow();
        // Qt gives the keyboard focus only inside the active window; without this wait the
        // hasFocus() checks could time out.
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    }
    void cleanup()
    {
        m_window.reset();
        // Runs deletions queued with deleteLater() now, so that none is left over for the next
        // test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void layout()
    {
        NegativeInventoryDialog dialog(800, 1200, m_window.get());
        QCOMPARE(dialog.messageLabel()->text(),
                 QStringLiteral("Inventory not sufficient, would you still like to proceed?"));
        QCOMPARE(dialog.noButton()->text(), QStringLiteral("No"));
        QCOMPARE(dialog.yesButton()->text(), QStringLiteral("Yes"));
        // The text area is 15% of each side of the window.
        QCOMPARE(dialog.messageLabel()->size(), QSize(180, 120));
        QVERIFY(!dialog.dismissOnOutsideClick());
        // "No" left of "Yes".
        dialog.open();
        // Both corners are mapped into the card's coordinates, so they compare correctly even if
        // the buttons have different parents.
        QVERIFY(dialog.noButton()->mapTo(dialog.card(), QPoint()).x()
                < dialog.yesButton()->mapTo(dialog.card(), QPoint()).x());
    }

    void enterRightAfterOpeningConfirms_data()
    {
        QTest::addColumn<Qt::Key>("key");
        QTest::newRow("Enter") << Qt::Key_Return;
        QTest::newRow("Space") << Qt::Key_Space;
    }
    void enterRightAfterOpeningConfirms()
    {
        QFETCH(Qt::Key, key);
        auto [task, dialog] = ask();
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->yesButton()->hasFocus());
        // The key goes to the focused widget, not straight to the button, so the focus itself is
        // tested.
        QTest::keyClick(QApplication::focusWidget(), key);
        QCOMPARE(QCoro::waitFor(std::move(task)), true);
    }

    void everyOtherWayOutAnswersNo_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("No") << "No";
        QTest::newRow("close icon") << "close icon";
        QTest::newRow("Escape") << "Escape";
        QTest::newRow("Tab to No, then Enter") << "Tab";
    }
    void everyOtherWayOutAnswersNo()
    {
        QFETCH(QString, way);
        auto [task, dialog] = ask();
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->yesButton()->hasFocus());
        if (way == QLatin1String("No")) {
            QTest::mouseClick(dialog->noButton(), Qt::LeftButton);
        } else if (way == QLatin1String("close icon")) {
            QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
        } else if (way == QLatin1String("Escape")) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        } else {
            // Shift+Tab reaches Qt widgets as Key_Backtab with the Shift modifier.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            // If Enter were sent before the focus moved, it would still hit "Yes" and answer true.
            QTRY_VERIFY(dialog->noButton()->hasFocus());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        }
        QCOMPARE(QCoro::waitFor(std::move(task)), false);
    }

    void aClickBesideItDoesNotClose()
    {
        auto [task, dialog] = ask();
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->yesButton()->hasFocus());
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(3, 3));
        // Lets any close that the click may have queued take effect before visibility is checked.
        QCoreApplication::processEvents();
        QVERIFY(dialog->isVisible());
        QTest::mouseClick(dialog->yesButton(), Qt::LeftButton);
        QCOMPARE(QCoro::waitFor(std::move(task)), true);
    }

    void theOpenerClosingFirstAnswersNo()
    {
        auto [task, dialog] = ask();
        QPointer<NegativeInventoryDialog> guard(dialog);
        QVERIFY(guard);
        // Destroys the dialog as a child of the window, so only the guard may be read afterwards;
        // the task must still finish.
        m_window.reset();
        QCOMPARE(QCoro::waitFor(std::move(task)), false);
        QVERIFY(!guard);
    }
};

QTEST_MAIN(TestNegativeInventoryQuestion)
#include "test_negative_inventory_question.moc"
