// The counter worked from the keyboard on the demo data of the stand-in: the
// suggestion list under its field, Tab through a row's cells, the save-draft
// key without a customer, the submit key and its line in the shortcuts
// dialog, and the window taking the keys again after a dialog closes. The
// steps build on one another and run in order on one signed-in window.
#include "backend/backend_test_client.h"
#include "core/navigation/navigator.h"
#include "core/navigation/screen_factory.h"
#include "core/views/flash_bar.h"
#include "sales/grid/sales_batch_cell.h"
#include "sales/grid/sales_grid_cell_editor.h"
#include "sales/grid/sales_grid_section.h"
#include "sales/grid/sales_item_cell.h"
#include "sales/grid/sales_item_row.h"
#include "sales/grid/sales_quantity_cell.h"
#include "sales/model/sales_grid_data.h"
#include "sales/model/sales_tab_model.h"
#include "sales/view/customer_section.h"
#include "sales/view/payment_details_dialog.h"
#include "sales/view/sales_view.h"
#include "shortcuts/services/shortcut_manager.h"
#include "shortcuts/views/keyboard_shortcuts_dialog.h"
#include "startup/views/phone_number_screen.h"
#include "support/app_fixture.h"
#include "support/backend_process.h"
#include "support/counter_fixture.h"
#include "support/open_dialog.h"
#include "widgets/buttons/focusable_button.h"
#include "widgets/buttons/highlighted_button.h"
#include "widgets/drafts/drafts_drop_down_widget.h"
#include "widgets/search/common_search.h"

#include <QApplication>
#include <QCheckBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QtTest>
#include <memory>

namespace {
// Gives the y of a widget's top edge in the coordinates of its own top-level window. Two results
// can be compared only while both widgets sit in the same window; a widget that is itself a window
// gives 0.
int windowTop(const QWidget *widget)
{
    return widget->mapTo(widget->window(), QPoint(0, 0)).y();
}
} // namespace

// Qt Test calls the private slots in the order they are declared, so moving one changes the bill
// the later ones find. The quantity 2 typed after the batch is still expected by the save-draft
// step, which also needs the customer to be empty; the customer is chosen only in the payment
// step.
class TestCounterKeys : public QObject, public CounterFixture {
    Q_OBJECT

    QStringList flashTexts() const
    {
        QStringList texts;
        // The search goes through the whole widget tree and takes in hidden bars too, so a caller
        // should look for its message among the texts instead of expecting it to be the only one.
        for (FlashBar *bar : m_fixture->window()->findChildren<FlashBar *>())
            texts << bar->text();
        return texts;
    }

private Q_SLOTS:
    void initTestCase() { setUp(QSize(1366, 768)); }
    void cleanupTestCase() { tearDown(); }

    void signInByKeys()
    {
        m_fixture->navigator()->replaceAll(
            ScreenFactory::create(QStringLiteral("PhoneNumberScreen"), {false, QString()}));
        auto *screen = qobject_cast<PhoneNumberScreen *>(m_fixture->navigator()->currentPage());
        QVERIFY(screen);
        // A widget reports hasFocus() only while its window is the active one, so the focus checks
        // below would fail without this.
        m_fixture->window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_fixture->window()));
        screen->phoneField()->setFocus();
        QTest::keyClicks(screen->phoneField(), kDemoPhone);
        screen->passwordField()->setFocus();
        QTest::keyClicks(screen->passwordField(), kDemoPassword);
        // Enter on the last control of the form, the remember box, signs in.
        screen->rememberBox()->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(screen->rememberBox()->hasFocus());
        QTest::keyClick(screen->rememberBox(), Qt::Key_Return);
        // The QTRY macros keep events running while they poll, which lets the server's answer
        // arrive. On a timeout the message names the screen that was showing instead.
        QTRY_VERIFY2_WITH_TIMEOUT(screenClass(m_fixture->navigator()) == QLatin1String("SalesView"),
                                  qPrintable(screenClass(m_fixture->navigator())), kServerWait);
        // The sales screen alone is not enough to go on: later steps look up a binding and press
        // shortcut keys, so the shortcuts have to be ready as well.
        QTRY_VERIFY_WITH_TIMEOUT(ShortcutManager::isInitialized(), kServerWait);
        // The row is tested before its cell is used because this condition is polled, and early
        // rounds may come before the row exists.
        QTRY_VERIFY2_WITH_TIMEOUT(itemRow(0) && itemRow(0)->item->field()->hasFocus(),
                                  "the first item cell has no focus", 2000);
    }

    void theFirstSuggestionListStandsUnderItsField()
    {
        // A failed QVERIFY returns from the slot, so a null view ends the step here instead of
        // being dereferenced below.
        QVERIFY(sell());
        // The bill-to section is open on a fresh bill: the search folds it away.
        QVERIFY(bill()->isCustomerSectionExpanded);
        QLineEdit *field = itemRow(0)->item->field();
        QTest::keyClicks(field, QStringLiteral("Parsanvo"));
        // All three parts have to hold in the same poll: a list can be up while the search for the
        // full word is still running. The list is left open at the end, as the next step picks
        // from it without typing again.
        QTRY_VERIFY_WITH_TIMEOUT(itemSearch(0)->isListShown() && itemSearch(0)->optionCount() > 0
                                     && !sell()->isSearchPending(),
                                 kServerWait);
        QTRY_VERIFY(!bill()->isCustomerSectionExpanded);
        // The screen settles after the fold.
        QTest::qWait(200);
        // findChild returns the first such view in the window, whichever box it serves, hence the
        // checks that it is visible and that its field is the one typed into.
        auto *list = m_fixture->window()->findChild<AdaptiveOptionsView *>();
        QVERIFY(list && list->isVisible() && list->field());
        // The box the list belongs to: the cell around the typed field.
        QWidget *shownField = list->field();
        QVERIFY(shownField->isAncestorOf(itemRow(0)->item->field()) || shownField == itemRow(0)->item->field());
        // A worked case: a field at 300 with a height of 40 ends at 340, so a list below it passes
        // with its top from 338 to 342. A list 200 high placed above must end near 300, so its top
        // lies from 98 to 102.
        const int fieldBottom = windowTop(shownField) + shownField->height();
        const int fieldTop = windowTop(shownField);
        const int listTop = windowTop(list);
        const int listBottom = listTop + list->height();
        // Right under the field, or right over it when the room below is short.
        QVERIFY2(qAbs(listTop - fieldBottom) <= 2 || qAbs(listBottom - fieldTop) <= 2,
                 qPrintable(QStringLiteral("field %1..%2, list %3..%4")
                                .arg(fieldTop)
                                .arg(fieldBottom)
                                .arg(listTop)
                                .arg(listBottom)));
    }

    void tabFromTheBatchGoesToTheQuantity()
    {
        QVERIFY(sell());
        CommonSearchBase *search = itemSearch(0);
        QLineEdit *field = itemRow(0)->item->field();
        // The entry is found by its exact label, and the loop ends at the first match, so the step
        // does not depend on the order of the suggestions.
        int index = -1;
        for (int i = 0; i < search->optionCount() && index < 0; ++i)
            if (search->optionLabelAt(i) == QLatin1String("Parsanvo 500 10 Tablets"))
                index = i;
        QVERIFY(index >= 0);
        // The highlight is read back after each press instead of counting presses. For index 2, a
        // list that opens with nothing highlighted (-1) takes three presses, one that opens on its
        // first entry takes two.
        while (search->highlightedIndex() < index)
            QTest::keyClick(field, Qt::Key_Down);
        QTest::keyClick(field, Qt::Key_Return);
        // The batches arrive after the item is chosen; the batch cell is checked only once the row
        // has some to sell.
        QTRY_VERIFY_WITH_TIMEOUT(!bill()->isLoading && !bill()->itemsList.first()->sellableBatches.items().isEmpty(),
                                 kServerWait);
        QTRY_VERIFY2(itemRow(0)->batch->field()->hasFocus(), "the chosen item does not hand over to its batch");
        // Leaves time for focus moves the screen has put off, which could otherwise land after the
        // Tab and hide where it went.
        QTest::qWait(150);
        pressKeys(Qt::Key_Tab);
        QTRY_VERIFY2(itemRow(0)->quantity->bulk()->hasFocus(),
                     qPrintable(QStringLiteral("Tab from the batch went to ")
                                + (QApplication::focusWidget() ? QApplication::focusWidget()->objectName()
                                                                : QStringLiteral("nothing"))));
        // Typed into whatever has the focus, which the check above has just shown to be the
        // quantity field.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("2"));
        QTRY_COMPARE(bill()->itemsList.first()->quantityBulk, QStringLiteral("2"));
        // The total is read only after both the quantity and the recalculation have settled;
        // before that it could still be the old one.
        QTRY_VERIFY_WITH_TIMEOUT(!grid()->isQuantityPending() && !grid()->isRecalculationPending(), 3000);
        QTRY_VERIFY(bill()->totalAmountNet.toDouble() > 0);
    }

    void saveDraftKeyWithoutACustomerAsksForOne()
    {
        QVERIFY(sell());
        QVERIFY(bill()->selectedCustomer.userID.isEmpty());
        // Ties the key pressed below to the binding: if the action moves to another key, the step
        // fails here and not at the missing message.
        const auto binding = ShortcutManager::getShortcutForAction(QStringLiteral("sales"), QStringLiteral("save_draft"));
        QVERIFY(binding);
        QCOMPARE(binding->keyCombination, QStringLiteral("Ctrl+D"));
        itemRow(0)->quantity->bulk()->setFocus();
        QTRY_VERIFY(itemRow(0)->quantity->bulk()->hasFocus());
        pressKeys(Qt::Key_D, Qt::ControlModifier);
        QTRY_VERIFY2(flashTexts().contains(QStringLiteral("Please select a customer to save draft.")),
                     qPrintable(flashTexts().join(QStringLiteral(" | "))));
        // The refused draft leaves the row as it was, and the D of the shortcut was not typed into
        // the focused quantity field.
        QCOMPARE(bill()->itemsList.first()->quantityBulk, QStringLiteral("2"));
    }

    void theShortcutsDialogListsTheSubmitKey()
    {
        QVERIFY(sell());
        sell()->showShortcutsHelpDialog();
        KeyboardShortcutsDialog *dialog = nullptr;
        // The assignment is part of the polled condition, so the pointer from the successful round
        // is kept for the lines below.
        QTRY_VERIFY((dialog = openDialog<KeyboardShortcutsDialog>(m_fixture->window())));
        bool listed = false;
        // Both texts must match within one entry; the right keys on one line and the right
        // description on another do not count.
        for (const QVariantMap &entry : dialog->shortcuts())
            listed |= entry.value(QStringLiteral("keys")).toString() == QLatin1String("Shift+Enter")
                      && entry.value(QStringLiteral("description")).toString() == QLatin1String("Submit bill");
        QVERIFY2(listed, "no submit key in the shortcuts dialog");
        QTest::keyClick(dialog, Qt::Key_Escape);
        // Asks the window again instead of using the dialog pointer, which may no longer be valid
        // once the dialog has closed.
        QTRY_VERIFY(!openDialog<KeyboardShortcutsDialog>(m_fixture->window()));
        // Closing the dialog gives the window its keys back, with no click.
        QTRY_VERIFY2(QApplication::activeWindow() == m_fixture->window(), "no window has the keys after the dialog");
        QTRY_VERIFY(QApplication::focusWidget());
    }

    void payByKeysAndSubmitWithTheSubmitKey()
    {
        QVERIFY(sell());
        // The customer, from the bill-to list as the walk-through picks one.
        m_fixture->window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_fixture->window()));
        QTest::qWait(150);
        CustomerSection *section = sell()->customerSection();
        // The first search folded this section away, so the input may be missing or hidden; a
        // click on the pill brings it back.
        if (!section->billToInput() || !section->billToInput()->isVisible()) {
            QWidget *pill = section->findChild<QWidget *>(QStringLiteral("customerHeaderPill"));
            QVERIFY(pill);
            QTest::mouseClick(pill, Qt::LeftButton, {}, pill->rect().center());
            QTRY_VERIFY(section->billToInput() && section->billToInput()->isVisible());
            QTRY_VERIFY(section->billToInput()->hasFocus());
        }
        QLineEdit *billTo = section->billToInput();
        billTo->setFocus();
        if (!billTo->text().isEmpty()) {
            billTo->selectAll();
            QTest::keyClick(billTo, Qt::Key_Backspace);
        }
        QTest::keyClicks(billTo, QStringLiteral("Siddharth"));
        CommonSearchBase *box = section->billToBox();
        QTRY_VERIFY_WITH_TIMEOUT(box->isListShown() && box->optionCount() > 0, kServerWait);
        // No arrow key comes first, so this relies on the list offering an entry to Enter by
        // itself. The next check asks only that some customer was taken, not which one.
        QTest::keyClick(billTo, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!bill()->selectedCustomer.userID.isEmpty(), kServerWait);
        QTest::qWait(200);

        // F8 opens the payment; Enter in the cash field and on the dialog's Submit closes it.
        grid()->ensureItemRow(0)->quantity->bulk()->setFocus();
        QTRY_VERIFY(QApplication::focusWidget());
        pressKeys(Qt::Key_F8);
        PaymentDetailsDialog *dialog = nullptr;
        QTRY_VERIFY2_WITH_TIMEOUT((dialog = openDialog<PaymentDetailsDialog>(m_fixture->window())),
                                  "F8 did not open the payment", kServerWait);
        // The amount comes from the bill itself, in whole rupees, so the step does not depend on
        // particular demo prices.
        const qint64 due = bill()->totalAmountNet.roundedRupees();
        dialog->cashField()->setFocus();
        dialog->cashField()->selectAll();
        QTest::keyClicks(dialog->cashField(), QString::number(due));
        QTest::keyClick(dialog->cashField(), Qt::Key_Return);
        // The button has to become enabled before it is used; if it does not, the message shows
        // the balance the dialog still reports.
        QTRY_VERIFY2(dialog->submitButton()->isEnabled(), qPrintable(dialog->netBalanceText()));
        dialog->submitButton()->setFocus();
        QTest::keyClick(dialog->submitButton(), Qt::Key_Return);
        QTRY_VERIFY(!openDialog<PaymentDetailsDialog>(m_fixture->window()));
        QTRY_VERIFY2(QApplication::activeWindow() == m_fixture->window(),
                     "the window did not get the keys back after the payment");
        // The payment alone does not end the sale: the bill is now ready to submit, and the submit
        // key below is what has to store it.
        QTRY_VERIFY(grid()->isSubmitEnabled());

        // The key works from any control of the bill: here from the quantity.
        // (After the payment the window loses its activation again under the
        // offscreen platform, with no window opening: given back as a click would.)
        QTest::qWait(300);
        m_fixture->window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_fixture->window()));
        grid()->ensureItemRow(0)->quantity->bulk()->setFocus();
        QTRY_VERIFY(grid()->ensureItemRow(0)->quantity->bulk()->hasFocus());
        // Counted just before the key, so sales already stored today do not matter. With 4 before,
        // 5 passes, 4 means nothing was stored in time, and 6 would fail as a double submit.
        const int before = int(todaysRecords().size());
        pressKeys(Qt::Key_Return, Qt::ShiftModifier);
        QDeadlineTimer deadline(kServerWait);
        while (!deadline.hasExpired() && int(todaysRecords().size()) == before)
            QTest::qWait(100);
        QVERIFY2(int(todaysRecords().size()) == before + 1, "Shift+Enter stored no sale");
    }

    void escapeClosesTheDraftsList()
    {
        // The bill may still be loading after the sale, so this waits for it before the list is
        // touched.
        QTRY_VERIFY_WITH_TIMEOUT(sell() && !bill()->isLoading, kServerWait);
        DraftsDropDownWidget *drafts = sell()->draftsList();
        QVERIFY(drafts);
        // The click lands near the left edge at half height, not in the widget's centre.
        QTest::mouseClick(drafts, Qt::LeftButton, {}, QPoint(10, drafts->height() / 2));
        QTRY_VERIFY(drafts->isOpen());
        // The key goes where the keyboard's keys go: the focused control, else the window.
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : m_fixture->window();
        QTest::keyClick(target, Qt::Key_Escape);
        QTRY_VERIFY2(!drafts->isOpen(), "Escape left the drafts list open");
        // The screen is still the bill's.
        QVERIFY(sell());
    }
};

// Supplies main() with a QApplication. The moc include has to come after the class, because the
// generated code needs its full definition.
QTEST_MAIN(TestCounterKeys)
#include "test_counter_keys.moc"
