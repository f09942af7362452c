/*
 * Exercises the warning, single input, error and common popup dialogs through real key presses and
 * clicks on a shown window. The coroutine dialogs are started first, then looked up by openDialog
 * and worked, and at the end waitFor runs the event loop until their task gives its answer. Other
 * dialogs are built directly on the stack and opened. The tests share the window held by m_window,
 * which has to be made before a dialog and is dropped after each test. Static checks at the top
 * keep reference parameters out of the listed coroutines.
 */
#include "support/log_lines.h"
#include "support/open_dialog.h"
#include "core/logging/logger.h"
#include "widgets/buttons/focusable_button.h"
#include "widgets/buttons/highlighted_button.h"
#include "widgets/dates/date_picker_dialog.h"
#include "widgets/dialogs/common_popup_dialog.h"
#include "widgets/dialogs/single_input_dialog_content.h"
#include "widgets/dialogs/warning_dialog.h"
#include "widgets/drafts/drafts_drop_down_widget.h"
#include "widgets/errors/error_indicator_icon.h"
#include "widgets/network_state.h"
#include "widgets/responsive.h"

#include <QCoroTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>
#include <stdexcept>

namespace {
// The timer is a local of the coroutine, so it lives in the coroutine's frame and survives the
// suspension. The caller's thread keeps handling events during the wait, which a blocking sleep
// would not allow.
QCoro::Task<void> sleepMs(int ms)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(ms);
    co_await timer;
}

// Coroutines take their parameters by value: a reference may dangle after the
// first co_await. Checked for every coroutine and awaited callback of the kit.
template <class R, class... Args>
constexpr bool takesValues(R (*)(Args...))
{
    // The fold joins the parameters with &&, so a single reference parameter makes the result
    // false. With no parameters at all it is true.
    return (!std::is_reference_v<Args> && ...);
}
// Overload for callback types. It takes a pointer because just the type matters: the checks below
// pass a null pointer cast to the callback type, which is never dereferenced and so works at
// compile time.
template <class R, class... Args>
constexpr bool takesValues(std::function<R(Args...)> *)
{
    return (!std::is_reference_v<Args> && ...);
}
static_assert(takesValues(&WarningDialog::show));
static_assert(takesValues(&SingleInputDialogContent::show));
static_assert(takesValues(&ErrorPopup::show));
static_assert(takesValues(&getSelectedDate));
static_assert(takesValues(&stateOfNetwork));
static_assert(takesValues(static_cast<SingleInputDialogContent::SubmitCallback *>(nullptr)));
static_assert(takesValues(static_cast<HighlightedButton::AsyncAction *>(nullptr)));
static_assert(takesValues(static_cast<DraftsDropDownWidget::DeleteFn<QString> *>(nullptr)));

// Texts made at run time, so their buffers are freed when they go.
QString madeText(const char *prefix, int n)
{
    // A QStringLiteral keeps its data in the program image, so a dangling reference to one could
    // still read the right text. The buffer made here is on the heap and really goes away with its
    // last owner.
    return QString::fromLatin1(prefix) + QString::number(n);
}

// QCoro::waitFor never returns for a task that throws: catch inside a coroutine.
QCoro::Task<bool> throwsRuntimeError(QCoro::Task<void> task)
{
    // Gives true for a std::runtime_error and false when the task ends normally. Another exception
    // type is not caught here and leaves through the returned task.
    try {
        co_await std::move(task);
    } catch (const std::runtime_error &) {
        co_return true;
    }
    co_return false;
}

} // namespace

class TestDialogs : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> m_window;

    // Makes and shows the window that parents the dialogs, replacing an earlier one. The focus
    // checks need it active, but a platform that refuses activation gives just a warning here, and
    // the test goes on to fail or pass by its own checks.
    QWidget *window(int w = 1000, int h = 600)
    {
        m_window = std::make_unique<QWidget>();
        m_window->resize(w, h);
        m_window->show();
        m_window->activateWindow();
        if (!QTest::qWaitForWindowActive(m_window.get()))
            qWarning("window not active");
        return m_window.get();
    }

    // Starts WarningDialog::show and returns its task with the open dialog.
    std::pair<QCoro::Task<bool>, WarningDialog *> openWarning(const QString &proceed = QStringLiteral("Proceed"),
                                                              const QString &message = QStringLiteral("Sure?"))
    {
        // The coroutine runs up to its first suspension when called, so the dialog can be looked
        // up while the task is still pending. The title is fixed to "Delete Row", which the layout
        // test relies on.
        auto task = WarningDialog::show(m_window.get(), QStringLiteral("Delete Row"), message, proceed);
        WarningDialog *dialog = openDialog<WarningDialog>(m_window.get());
        // A task can be moved but not copied, so it is handed over with std::move.
        return {std::move(task), dialog};
    }

private Q_SLOTS:
    // Qt Test calls this before each test function, and again before each row of a data-driven
    // one.
    void init()
    {
        Responsive::init(1000);
        Logger::resetForTesting();
    }
    // Runs even after a failed check. Dialogs that a test keeps on its stack are already gone by
    // now, so the window does not delete them a second time.
    void cleanup() { m_window.reset(); }

    void warningEnterConfirms()
    {
        window();
        auto [task, dialog] = openWarning();
        QVERIFY(dialog);
        // Focus arrives through the event loop, so it is waited for. Without the wait,
        // focusWidget() could be null or another widget when the key is sent.
        QTRY_VERIFY(dialog->proceedButton()->hasFocus());
        QVERIFY(dialog->proceedButton()->showsFocusLook());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // waitFor spins a nested event loop until the task finishes, then returns its value. Here
        // that value is the answer the dialog's caller would get.
        QCOMPARE(QCoro::waitFor(std::move(task)), true);
    }

    void warningShiftTabThenEnterCancels()
    {
        window();
        auto [task, dialog] = openWarning();
        QTRY_VERIFY(dialog->proceedButton()->hasFocus());
        // Qt reports Shift+Tab as Key_Backtab, so a plain Key_Tab with the shift modifier would
        // not be the same event.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QTRY_VERIFY(dialog->cancelButton()->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // Read before waitFor runs the event loop, since the dialog may be gone once the task has
        // ended.
        QCOMPARE(dialog->result(), int(WarningDialog::Cancelled));
        QCOMPARE(QCoro::waitFor(std::move(task)), false);
    }

    // Two Tab presses go from Proceed to Cancel and back to Proceed, which shows that no other
    // widget of the dialog takes part in the focus chain. Space then presses the button that has
    // focus.
    void warningTabWrapsBetweenTheButtons()
    {
        window();
        auto [task, dialog] = openWarning();
        QTRY_VERIFY(dialog->proceedButton()->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTRY_VERIFY(dialog->cancelButton()->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTRY_VERIFY(dialog->proceedButton()->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(QCoro::waitFor(std::move(task)), true);
    }

    void warningDismissalsGiveNoAnswer_data()
    {
        QTest::addColumn<bool>("byEscape");
        QTest::newRow("Escape") << true;
        QTest::newRow("click outside") << false;
    }
    void warningDismissalsGiveNoAnswer()
    {
        QFETCH(bool, byEscape);
        window();
        auto [task, dialog] = openWarning();
        QTRY_VERIFY(dialog->proceedButton()->hasFocus());
        // The spy is connected before the dismissal, so a count of 1 shows that finished came
        // exactly once, and its argument holds the raw result code.
        QSignalSpy finished(dialog, &QDialog::finished);
        if (byEscape)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        else
            QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(finished.count(), 1);
        // The raw code still tells a dismissal apart: answerFor maps it to nullopt. The awaited
        // task folds it into false, so its caller sees the same value as for Cancel.
        QCOMPARE(WarningDialog::answerFor(finished.first().first().toInt()), std::nullopt);
        QCOMPARE(QCoro::waitFor(std::move(task)), false);
    }

    void warningClickInsideCardDoesNotDismiss()
    {
        window();
        auto [task, dialog] = openWarning();
        // A plain label ignores mouse presses, and Qt then passes them on to its parents. The
        // dialog may therefore receive this click too and must not take it for one outside the
        // card.
        QTest::mouseClick(dialog->messageLabel(), Qt::LeftButton);
        QVERIFY(dialog->isVisible());
        QTest::mouseClick(dialog->proceedButton(), Qt::LeftButton);
        QCOMPARE(QCoro::waitFor(std::move(task)), true);
    }

    void warningLayoutAndTexts()
    {
        window(1000, 600);
        auto [task, dialog] = openWarning(QStringLiteral("Delete"), QStringLiteral("Delete this row?\nIt cannot be undone."));
        QWidget *card = dialog->card();
        QCOMPARE(card->width(), 400);
        QVERIFY(card->height() >= 132);
        QCOMPARE(dialog->findChild<QWidget *>(QStringLiteral("warningDialogHeader"))->height(), 30);
        auto *title = dialog->findChild<QLabel *>(QStringLiteral("warningDialogTitle"));
        QCOMPARE(title->text(), QStringLiteral("Delete Row"));
        // The pixel size is a whole number, so 12.8 becomes 13.
        QCOMPARE(title->font().pixelSize(), 13); // 0.008 x 1600 = 12.8
        QVERIFY(title->font().bold());
        QCOMPARE(dialog->cancelButton()->text(), QStringLiteral("Cancel"));
        QCOMPARE(dialog->proceedButton()->text(), QStringLiteral("Delete"));
        // Both lines of the message are shown.
        QLabel *message = dialog->messageLabel();
        QCOMPARE(message->text(), QStringLiteral("Delete this row?\nIt cannot be undone."));
        const QFontMetrics fm(message->font());
        QVERIFY(message->height() >= 2 * fm.lineSpacing());
        QVERIFY(!message->font().bold());
        // Cancel sits left of Proceed, both at the right end.
        QVERIFY(dialog->cancelButton()->x() < dialog->proceedButton()->x());
        // geometry() and x() are relative to the parent widget. In the 400 px card the right edge
        // of Proceed must lie beyond 370, that is within 30 px of the card's end.
        QVERIFY(dialog->proceedButton()->geometry().right() > card->width() - 30);
        dialog->reject();
        QCOMPARE(QCoro::waitFor(std::move(task)), false);
    }

    void warningEnlargedArea()
    {
        window(1000, 600);
        auto task = WarningDialog::show(m_window.get(), QStringLiteral("Quantity Alert!"), QStringLiteral("?"),
                                        QStringLiteral("Proceed"), 1.1);
        auto *dialog = openDialog<WarningDialog>(m_window.get());
        // The last argument of show scales the card: 400 x 1.1 = 440.
        QCOMPARE(dialog->card()->width(), 440);
        dialog->reject();
        QCoro::waitFor(std::move(task));
    }

    void warningContextDeletedWhileOpen()
    {
        window();
        auto task = WarningDialog::show(m_window.get(), QStringLiteral("Data Loss!"), QStringLiteral("?"));
        // The window goes while the task is still waiting for an answer. The task must then end
        // with false; if it waited on for a dialog that no longer exists, waitFor would not
        // return.
        m_window.reset();
        QCOMPARE(QCoro::waitFor(std::move(task)), false);
    }

    // Runs three dialogs in turn. Each is started in an inner scope that ends before the dialog is
    // looked up, and its task is kept in an optional outside that scope so that it can still be
    // awaited. The texts read afterwards can thus come just from copies held by the coroutine or
    // the dialog.
    void dialogsOutliveTheCallersTemporaries()
    {
        window();
        // Each caller's texts, list and callback die before its dialog closes.
        std::optional<QCoro::Task<bool>> warning;
        std::optional<QCoro::Task<void>> input;
        std::optional<QCoro::Task<void>> popup;
        // Shared ownership lets the callback, which outlives the scope that creates it, hold the
        // list by value.
        auto submitted = std::make_shared<QStringList>();
        {
            QString title = madeText("Delete row ", 3);
            QString message = madeText("Remove batch B", 17);
            QString proceed = madeText("Delete ", 1);
            warning.emplace(WarningDialog::show(m_window.get(), title, message, proceed));
            // QString copies share their buffer until one is written. Filling changes the caller's
            // string alone, so a copy still reads "Delete row 3", while a reference to the
            // caller's string would show a row of x.
            title.fill(u'x');
            message.fill(u'x');
            proceed.fill(u'x');
        }
        WarningDialog *warningDialog = openDialog<WarningDialog>(m_window.get());
        QVERIFY(warningDialog);
        QCOMPARE(warningDialog->title(), QStringLiteral("Delete row 3"));
        QCOMPARE(warningDialog->message(), QStringLiteral("Remove batch B17"));
        QCOMPARE(warningDialog->proceedButton()->text(), QStringLiteral("Delete 1"));
        QTest::mouseClick(warningDialog->proceedButton(), Qt::LeftButton);
        QCOMPARE(QCoro::waitFor(std::move(*warning)), true);

        {
            const QString label = madeText("Quantity for row ", 2);
            SingleInputDialogContent::SubmitCallback callback =
                [submitted, tag = madeText("tag", 9)](QString text,
                                                     SingleInputDialogContent *dialog) -> QCoro::Task<void> {
                // The dialog can be deleted during the sleep, and the QPointer then turns null. A
                // raw pointer would give no sign of that.
                QPointer<SingleInputDialogContent> guard(dialog);
                // After this wait the callback still reads tag and submitted, which are stored in
                // the callback object. The object must therefore stay alive until the coroutine
                // ends.
                co_await sleepMs(10);
                *submitted << tag + u':' + text;
                if (guard)
                    guard->accept();
            };
            input.emplace(SingleInputDialogContent::show(m_window.get(), label, madeText("Enter ", 5),
                                                         std::move(callback), madeText("Save ", 4)));
        }
        auto *inputDialog = openDialog<SingleInputDialogContent>(m_window.get());
        QVERIFY(inputDialog);
        QCOMPARE(inputDialog->title(), QStringLiteral("Quantity for row 2"));
        QTest::keyClicks(inputDialog->input(), QStringLiteral("7"));
        QTest::keyClick(inputDialog->input(), Qt::Key_Return);
        QCoro::waitFor(std::move(*input));
        // "tag9" comes from the callback's own capture and "7" from the typed text, so both
        // survived the wait.
        QCOMPARE(*submitted, QStringList{QStringLiteral("tag9:7")});

        {
            QStringList messages{madeText("Row ", 1), madeText("Row ", 2)};
            popup.emplace(ErrorPopup::show(m_window.get(), messages));
            // Clears the caller's list before the popup is looked up. The popup must still show
            // "Row 1" and "Row 2" from its own copy.
            messages.clear();
        }
        auto *errors = openDialog<ErrorPopup>(m_window.get());
        QVERIFY(errors);
        QCOMPARE(errors->messages(), (QStringList{QStringLiteral("Row 1"), QStringLiteral("Row 2")}));
        errors->reject();
        QCoro::waitFor(std::move(*popup));
    }

    void singleInputFocusesTheFieldAndSubmitsOnce()
    {
        window();
        QStringList submitted;
        // This callback captures the local list by reference, which holds because the task is
        // awaited below, before the test returns.
        auto task = SingleInputDialogContent::show(
            m_window.get(), QStringLiteral("Purchase quantity"), QStringLiteral("Enter quantity"),
            [&](QString text, SingleInputDialogContent *dialog) -> QCoro::Task<void> {
                submitted << text;
                QPointer<SingleInputDialogContent> guard(dialog);
                co_await sleepMs(50);
                if (guard)
                    guard->accept();
            });
        auto *dialog = openDialog<SingleInputDialogContent>(m_window.get());
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->input()->hasFocus());
        QTest::keyClicks(dialog->input(), QStringLiteral("12"));
        QTest::keyClick(dialog->input(), Qt::Key_Return);
        // Key events are delivered synchronously, and the callback is now suspended in its 50 ms
        // sleep. The busy state can thus be checked here without waiting, before accept closes the
        // dialog.
        QVERIFY(dialog->isLoading());
        QVERIFY(!dialog->input()->isEnabled());
        QVERIFY(!dialog->closeButton()->isEnabled());
        QVERIFY(!dialog->submitButton()->isEnabled());
        QVERIFY(dialog->submitButton()->isLoading());
        // A second Enter and a button press while busy are dropped.
        QTest::keyClick(dialog->input(), Qt::Key_Return);
        // Calls the submit step directly, as a disabled button would swallow the click. It must
        // return without running the callback again, otherwise submitted would hold "12" twice.
        QCoro::waitFor(dialog->handleSubmit());
        QCoro::waitFor(std::move(task));
        QCOMPARE(submitted, QStringList{QStringLiteral("12")});
    }

    void singleInputCallbackThatClosesLeavesStateAlone()
    {
        window();
        // The dialog stands on the stack although it has the window as parent. It is destroyed
        // when the test returns, before cleanup deletes the window, and can still be examined
        // after it has closed.
        SingleInputDialogContent dialog(QStringLiteral("Return quantity"), QStringLiteral("Enter quantity"),
                                        [](QString, SingleInputDialogContent *d) -> QCoro::Task<void> {
                                            // Closes the dialog without suspending first, so
                                            // handleSubmit finds it already closed when the
                                            // callback comes back.
                                            d->accept();
                                            co_return;
                                        },
                                        QStringLiteral("Proceed"), m_window.get());
        dialog.open();
        QCoro::waitFor(dialog.handleSubmit());
        QVERIFY(!dialog.isVisible());
        // Closed by the callback: the busy state is not touched afterwards.
        QVERIFY(dialog.isLoading());
    }

    void singleInputFailureLeavesDialogUsable()
    {
        window();
        int calls = 0;
        SingleInputDialogContent dialog(QStringLiteral("Purchase quantity"), QStringLiteral("Enter quantity"),
                                        [&](QString text, SingleInputDialogContent *) -> QCoro::Task<void> {
                                            ++calls;
                                            co_await sleepMs(5);
                                            // The typed text is part of the message, so the log
                                            // check further down also shows that the callback got
                                            // the right input.
                                            throw std::runtime_error("Invalid quantity entered: " + text.toStdString());
                                        },
                                        QStringLiteral("Proceed"), m_window.get());
        dialog.open();
        QTRY_VERIFY(dialog.input()->hasFocus());
        QTest::keyClicks(dialog.input(), QStringLiteral("x"));
        // A direct call to handleSubmit passes the failure on to whoever awaits it. The busy state
        // must be undone on this path as well, or the field would stay disabled for the next try.
        QVERIFY(QCoro::waitFor(throwsRuntimeError(dialog.handleSubmit())));
        QVERIFY(!dialog.isLoading());
        QVERIFY(dialog.input()->isEnabled());
        QVERIFY(dialog.isVisible());
        // Through Enter the failure is logged, not lost, and the dialog stays usable.
        QTRY_VERIFY(dialog.input()->hasFocus());
        QTest::keyClick(dialog.input(), Qt::Key_Return);
        QTRY_VERIFY(!dialog.isLoading());
        QTRY_VERIFY(logContains(QStringLiteral("Invalid quantity entered: x")));
        // One call came from handleSubmit and one from Enter, so the first failure did not block
        // the second submit.
        QCOMPARE(calls, 2);
        QCOMPARE(dialog.lastText(), QStringLiteral("x"));
    }

    // The dialog does no check of its own on empty input; judging the text is left to the
    // callback. This callback returns without closing, so the dialog is still open for the close
    // button to reject.
    void singleInputEmptyTextGoesToTheCallback()
    {
        window();
        QStringList seen;
        SingleInputDialogContent dialog(QStringLiteral("t"), QStringLiteral("m"),
                                        [&](QString text, SingleInputDialogContent *) -> QCoro::Task<void> {
                                            seen << text;
                                            co_return;
                                        },
                                        QStringLiteral("Proceed"), m_window.get());
        dialog.open();
        QTest::mouseClick(dialog.submitButton(), Qt::LeftButton);
        QTRY_COMPARE(seen.size(), 1);
        // QString treats a null and an empty string as equal, so this passes for either.
        QCOMPARE(seen.first(), QString());
        QCOMPARE(dialog.submitButton()->text(), QStringLiteral("Proceed"));
        QTest::mouseClick(dialog.closeButton(), Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }

    void popupWidth_data()
    {
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<int>("expected");
        // 2000 x 0.85 = 1700 is above the limit of 900, so the limit wins. In the next row 800 x
        // 0.85 = 680 stays below it and is used as it is.
        QTest::newRow("wide window capped") << 2000 << 900;
        QTest::newRow("narrow window share") << 800 << 680;
    }
    void popupWidth()
    {
        QFETCH(int, windowWidth);
        QFETCH(int, expected);
        // Checks the bare calculation first and then the card of a real popup, so a failure tells
        // whether the sum or the layout is wrong.
        QCOMPARE(CommonPopupDialog::popupWidth(windowWidth, 900, 0.85), double(expected));
        window(windowWidth, 700);
        CommonPopupDialog::Params params;
        params.title = QStringLiteral("Register Supplier");
        params.maxWidth = 900;
        params.widthFactor = 0.85;
        CommonPopupDialog popup(m_window.get(), params);
        popup.open();
        QCOMPARE(popup.card()->width(), expected);
        popup.reject();
    }

    void popupEscapeCallsOnCloseOnce()
    {
        window();
        int closes = 0;
        CommonPopupDialog::Params params;
        params.title = QStringLiteral("Existing suppliers");
        params.contentBuilder = [] {
            auto *body = new QWidget;
            auto *col = new QVBoxLayout(body);
            col->addWidget(new QLineEdit);
            return body;
        };
        // The callback just counts and closes nothing, so the popup stays open and one instance
        // can serve all the steps below.
        params.onClose = [&](CommonPopupDialog &) { ++closes; };
        CommonPopupDialog popup(m_window.get(), params);
        popup.open();
        QTRY_VERIFY(popup.card()->hasFocus());
        // Press and release are sent apart to show that the press alone calls onClose. A handler
        // that also reacted to the release would count 2.
        QTest::keyPress(popup.card(), Qt::Key_Escape);
        QCOMPARE(closes, 1);
        QTest::keyRelease(popup.card(), Qt::Key_Escape);
        QCOMPARE(closes, 1);
        // It never closes itself, not on Escape either.
        QVERIFY(popup.isVisible());
        // Escape typed in a field of the body reaches the popup too.
        auto *field = popup.body()->findChild<QLineEdit *>();
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Escape);
        QCOMPARE(closes, 2);
        QTest::mouseClick(popup.closeButton(), Qt::LeftButton);
        QCOMPARE(closes, 3);
        QVERIFY(popup.isVisible());
        // A click beside the popup does not dismiss the page.
        QTest::mouseClick(&popup, Qt::LeftButton, {}, QPoint(2, 2));
        QVERIFY(popup.isVisible());
    }

    void popupActionsRow_data()
    {
        QTest::addColumn<bool>("showActions");
        QTest::addColumn<bool>("giveActions");
        QTest::addColumn<bool>("shown");
        // The row of actions needs both the flag and a widget; each of the other two rows leaves
        // one of them out.
        QTest::newRow("shown") << true << true << true;
        QTest::newRow("flag without actions") << true << false << false;
        QTest::newRow("actions without flag") << false << true << false;
    }
    void popupActionsRow()
    {
        QFETCH(bool, showActions);
        QFETCH(bool, giveActions);
        QFETCH(bool, shown);
        window();
        CommonPopupDialog::Params params;
        params.title = QStringLiteral("t");
        params.showActions = showActions;
        if (giveActions)
            params.actions = new QPushButton(QStringLiteral("Save"));
        // Unlike in the Escape test, this callback closes the popup itself, so the key press below
        // ends with it hidden.
        params.onClose = [](CommonPopupDialog &p) { p.reject(); };
        CommonPopupDialog popup(m_window.get(), params);
        popup.open();
        // Without the flag or without actions the row is not merely hidden: actionsRow() gives
        // null.
        QCOMPARE(popup.actionsRow() != nullptr, shown);
        if (giveActions)
            QCOMPARE(popup.findChild<QPushButton *>()->isVisible(), shown);
        QTest::keyClick(&popup, Qt::Key_Escape);
        QVERIFY(!popup.isVisible());
    }

    void popupBodyScrollsWhenTall()
    {
        window(1000, 400);
        CommonPopupDialog::Params params;
        params.title = QStringLiteral("Long");
        params.contentBuilder = [] {
            auto *body = new QWidget;
            auto *col = new QVBoxLayout(body);
            for (int i = 0; i < 60; ++i)
                col->addWidget(new QLabel(QStringLiteral("Row %1").arg(i)));
            return body;
        };
        CommonPopupDialog popup(m_window.get(), params);
        popup.open();
        QVERIFY(popup.card()->height() <= 400);
        // Sixty labels need far more than the 400 px of the window. The scroll range is set by the
        // layout, which may come after open(), so it is waited for.
        QTRY_VERIFY(popup.scrollArea()->verticalScrollBar()->maximum() > 0);
        popup.reject();
    }

    // A scroll area asks for some 70 px of its own; a one-line body must not leave a gap under it.
    void popupShortBodyLeavesNoGap()
    {
        window(1000, 700);
        CommonPopupDialog::Params params;
        params.title = QStringLiteral("Short");
        params.contentBuilder = [] { return new QLabel(QStringLiteral("One line")); };
        params.showActions = true;
        params.actions = new QPushButton(QStringLiteral("OK"));
        CommonPopupDialog popup(m_window.get(), params);
        popup.open();
        QTRY_VERIFY(popup.card()->isVisible());
        // The body's own size hint is the yardstick, so the check does not depend on the font. The
        // scroll area may exceed it by 4 px at most and must not be smaller.
        const int bodyHeight = popup.body()->sizeHint().height();
        QVERIFY2(popup.scrollArea()->height() <= bodyHeight + 4,
                 qPrintable(QStringLiteral("scroll area %1 px for a body of %2 px")
                                .arg(popup.scrollArea()->height())
                                .arg(bodyHeight)));
        QVERIFY(popup.scrollArea()->height() >= bodyHeight);
        // A maximum of 0 means that there is nothing to scroll, so the body fits completely.
        QCOMPARE(popup.scrollArea()->verticalScrollBar()->maximum(), 0);
        popup.reject();
    }
};

QTEST_MAIN(TestDialogs)
#include "test_dialogs.moc"
