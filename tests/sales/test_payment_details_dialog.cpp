// The payment dialog under the offscreen platform: its rows, the arrow
// order, the 500 ms recalculation against Enter, the credit cap, the payment
// QR conditions, Escape against the close icon, Submit's hand-over, the
// focus kept across application switches, write-off, and a voucher checked,
// its OTP read from the stand-in's outbox and verified.
#include "core/logging/logger.h"
#include "core/network/api_constants.h"
#include "core/session/session_context.h"
#include "core/session/store_settings.h"
#include "core/views/flash_bar.h"
#include "sales/controllers/main_sales_controllers.h"
#include "sales/model/sales_grid_data.h"
#include "sales/model/sales_model.h"
#include "sales/model/sales_tab_model.h"
#include "sales/view/payment_details_dialog.h"
#include "sales/view/sales_tab_focus.h"
#include "support/app_fixture.h"
#include "support/backend_process.h"
#include "support/log_lines.h"
#include "support/open_dialog.h"
#include "support/rest_targets.h"
#include "support/scripted_server.h"
#include "widgets/buttons/focusable_button.h"
#include "widgets/responsive.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

namespace {

// Written when a bill with a positive net is calculated, so counting it counts the recalculations.
// It suits sales; a refund logs another line.
const QString kRecalcLine = QStringLiteral(" net amount is positive so calling overflow function.");

// Sends the key to whichever widget has the focus, as a real keyboard would, and can mark it as a
// repeat. Both events are handled before it returns. A failed QVERIFY in here leaves this helper
// but does not stop the calling test.
void pressKey(Qt::Key key, bool autoRepeat = false)
{
    QWidget *target = QApplication::focusWidget();
    QVERIFY(target);
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(), autoRepeat);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(), autoRepeat);
    QApplication::sendEvent(target, &release);
}

} // namespace

// Each test gets a new fixture, page and tab from init(). Most set amounts in m_tab, open the
// dialog on it, and then compare the dialog's texts with the same tab, which dialog and session
// share.
class TestPaymentDetailsDialog : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_fixture;
    // Shared with the session's tab list and the dialog. It outlives a closed dialog, so the tests
    // can check what was kept or cleared.
    std::shared_ptr<SalesTabModel> m_tab;
    QWidget *m_page = nullptr;
    // Stand-ins for the grid's widgets the dialog hands the focus to.
    QLineEdit *m_lastRowItem = nullptr;
    // Created with m_page as parent and deleted along with it; init() makes new ones each time.
    QPushButton *m_gridSubmit = nullptr;
    // Started by the voucher test on first use. init() and cleanup() leave it alone, so it runs
    // until the test object is destroyed.
    std::unique_ptr<BackendProcess> m_backend;

    // Replaces the tab by a fresh one and makes it the session's single, current tab. The page's
    // widgets must exist already, as they are bound here; a dialog opened earlier still refers to
    // the former tab.
    void newTab(double net)
    {
        m_tab = std::make_shared<SalesTabModel>();
        m_tab->itemsList.append(std::make_shared<SalesGridData>());
        // With two rows, the last one differs from the first, so a focus move to the wrong row is
        // noticed.
        m_tab->itemsList.append(std::make_shared<SalesGridData>());
        m_tab->totalAmount = Money::fromDouble(net);
        m_tab->totalAmountNet = Money::fromDouble(net);
        SalesModel::session().resetSalesViewModel();
        SalesModel::session().tabs().replaceAll({SalesTab{m_tab, nullptr}});
        SalesModel::session().currentSalesTabIndex = 0;
        m_lastRowItem->setText(QString());
        // Closing with Escape sends the focus to the last row's item cell, and a submission sends
        // it to the grid's Submit. These two bindings let pageFocus() see both moves.
        m_tab->itemsList.last()->itemSearchTextFocus.bind(m_lastRowItem);
        SalesTabFocus::of(m_tab)->submitButtonFocus.bind(m_gridSubmit);
    }

    PaymentDetailsDialog *open(bool isReturn = false)
    {
        // Amounts that a test has put into m_tab are worked into the balances before the dialog is
        // built.
        MainSalesControllers::calculateRemainingBalanceAndPaymentMode(*m_tab);
        auto *dialog = new PaymentDetailsDialog(800, 1200, m_tab, isReturn, m_page);
        // Does not wait for the dialog to close. Tests that need its outcome use show() or
        // openForTab(), which return a task.
        dialog->open();
        return dialog;
    }

    // A sale paid in cash to the rupee: Submit is enabled.
    PaymentDetailsDialog *openSettled(bool isReturn = false)
    {
        // The refund is settled through UPI: -600 + 600 = 0.
        newTab(isReturn ? -600 : 1000);
        (isReturn ? m_tab->upiAmountController : m_tab->cashAmountController) = isReturn ? "600" : "1000";
        return open(isReturn);
    }

    // The widget of the billing page that has, or gets back, the focus once
    // the page's window is active again.
    QWidget *pageFocus() const { return m_fixture->window()->focusWidget(); }

    // Adds to what the field holds, without clearing it. Taking the focus also makes the previous
    // field lose it, which on the UPI field can trigger a payment QR request.
    static void typeInto(QLineEdit *field, const QString &text)
    {
        field->setFocus();
        QTest::keyClicks(field, text);
    }

private Q_SLOTS:
    // The order matters: the fixture comes before the page, the page before its widgets, and
    // newTab() last because it binds them.
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        Responsive::init(1200);
        m_page = m_fixture->pushPage(QStringLiteral("Sell"));
        auto *column = new QVBoxLayout(m_page);
        m_lastRowItem = new QLineEdit(m_page);
        m_gridSubmit = new QPushButton(QStringLiteral("Submit"), m_page);
        column->addWidget(m_lastRowItem);
        column->addWidget(m_gridSubmit);
        m_fixture->window()->activateWindow();
        // hasFocus() is true only inside the active window, so every focus check depends on this
        // wait.
        QVERIFY(QTest::qWaitForWindowActive(m_fixture->window()));
        // A static setting, which a data row of rowsOfSaleAndRefund() turns off; it is set back
        // here for the next test.
        StoreSettings::allowWriteOff = true;
        newTab(1000);
    }
    void cleanup()
    {
        // Several tests end with their dialog still there. It goes first, while the tab and the
        // window are intact. findChildren() returns its own list, so deleting during the loop does
        // not disturb it.
        for (auto *dialog : m_fixture->window()->findChildren<PaymentDetailsDialog *>())
            delete dialog;
        m_tab.reset();
        SalesModel::session().resetSalesViewModel();
        // Last, because m_page and its widgets belong to the fixture's window.
        m_fixture.reset();
    }

    void rowsOfSaleAndRefund_data()
    {
        QTest::addColumn<double>("net");
        QTest::addColumn<bool>("isReturn");
        QTest::addColumn<bool>("writeOffAllowed");
        QTest::addColumn<QString>("cash");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QStringList>("rows");
        // The rows from top to bottom. The two variants below are derived from this list, so a new
        // row has to be added in one place.
        const QStringList sale{"Online Discount", "Advances", "UPI",  "Cash", "Card", "Credit", "Voucher",
                               "Halvestra Voucher", "Write off", "Add balance to customer advances"};
        QStringList noWriteOff = sale;
        noWriteOff.removeAll("Write off");
        QStringList withChange = sale;
        // Index 4 is the place right after "Cash".
        withChange.insert(4, "To return");
        QTest::newRow("sale") << 1000.4 << false << true << "" << "Payment Details" << "Rs. 1000" << sale;
        QTest::newRow("sale, store without write-off")
            << 1000.0 << false << false << "" << "Payment Details" << "Rs. 1000" << noWriteOff;
        QTest::newRow("sale overpaid in cash shows the change")
            << 1000.0 << false << true << "1200" << "Payment Details" << "Rs. 1000" << withChange;
        // -500.5 is shown as -501: a half is rounded away from zero.
        QTest::newRow("refund") << -500.5 << true << true << "" << "Return Payment Details" << "Rs. -501"
                                << QStringList{"UPI", "Cash", "Add balance to customer advances"};
    }
    void rowsOfSaleAndRefund()
    {
        QFETCH(double, net);
        QFETCH(bool, isReturn);
        QFETCH(bool, writeOffAllowed);
        QFETCH(QString, cash);
        QFETCH(QString, title);
        QFETCH(QString, total);
        QFETCH(QStringList, rows);
        // Set before open(), since the rows are checked as they stand on opening.
        StoreSettings::allowWriteOff = writeOffAllowed;
        newTab(net);
        m_tab->cashAmountController = cash;
        auto *dialog = open(isReturn);
        QCOMPARE(dialog->title(), title);
        QCOMPARE(dialog->totalText(), total);
        QCOMPARE(dialog->shownRowLabels(), rows);
        // The one row with cash pays 1200 on 1000, hence the fixed 200 of change.
        if (!cash.isEmpty())
            QCOMPARE(dialog->toReturnField()->text(), QStringLiteral("200"));
        // A refund has no card field at all, so cardField() returns null there and must not be
        // used unchecked.
        QCOMPARE(dialog->cardField() == nullptr, isReturn);
    }

    void arrowOrderWithoutWrap_data()
    {
        QTest::addColumn<bool>("isReturn");
        QTest::newRow("sale") << false;
        QTest::newRow("refund") << true;
    }
    void arrowOrderWithoutWrap()
    {
        QFETCH(bool, isReturn);
        auto *dialog = openSettled(isReturn);
        // The refund's order is the sale's without card, credit and Halvestra voucher. The voucher
        // code and the OTP field belong to neither.
        QList<QWidget *> order{dialog->upiField(), dialog->cashField()};
        if (!isReturn)
            order << dialog->cardField() << dialog->creditField() << dialog->hvVoucherField();
        order << dialog->addBalanceField() << dialog->submitButton();
        QCOMPARE(dialog->paymentFieldFocusNodes(), order);

        // A settled bill opens on Submit; Down there does nothing.
        QTRY_VERIFY(dialog->submitButton()->hasFocus());
        pressKey(Qt::Key_Down);
        // That nothing happens cannot be polled for; the short wait gives a delayed focus move
        // time to show up.
        QTest::qWait(50);
        QVERIFY(dialog->submitButton()->hasFocus());
        // Submit, the last entry, has the focus already, so the walk up starts one before it. The
        // signed index lets the loop end below 0.
        for (qsizetype i = order.size() - 2; i >= 0; --i) {
            pressKey(Qt::Key_Up);
            QTRY_VERIFY2(order.at(i)->hasFocus(), qPrintable(QString::number(i)));
        }
        // At the first entry Up stays where it is instead of going round to Submit.
        pressKey(Qt::Key_Up);
        QTest::qWait(50);
        QVERIFY(dialog->upiField()->hasFocus());
        for (qsizetype i = 1; i < order.size(); ++i) {
            pressKey(Qt::Key_Down);
            QTRY_VERIFY2(order.at(i)->hasFocus(), qPrintable(QString::number(i)));
        }
        QVERIFY(dialog->isVisible());
    }

    void arrowKeysOutsideTheOrder()
    {
        // Nothing is paid yet, so the dialog opens on UPI and Submit is disabled.
        auto *dialog = open();
        QTRY_VERIFY(dialog->upiField()->hasFocus());
        // From the voucher code (not in the order) Down goes to the first entry.
        dialog->voucherCodeField()->setFocus();
        QVERIFY(dialog->voucherCodeField()->hasFocus());
        pressKey(Qt::Key_Down);
        QTRY_VERIFY(dialog->upiField()->hasFocus());
        // Submit is disabled while the bill is not settled: Down stops at add balance.
        dialog->addBalanceField()->setFocus();
        QVERIFY(!dialog->submitButton()->isEnabled());
        pressKey(Qt::Key_Down);
        QTest::qWait(50);
        QVERIFY(dialog->addBalanceField()->hasFocus());
        // Repeats pass on to the field: only key-downs move.
        pressKey(Qt::Key_Up, true);
        QTest::qWait(50);
        QVERIFY(dialog->addBalanceField()->hasFocus());
        // A repeated Escape must not close the dialog either, for instance while the key is still
        // held from before.
        pressKey(Qt::Key_Escape, true);
        QTest::qWait(50);
        QVERIFY(dialog->isVisible());
    }

    void oneRecalculationAfterTheLastKeystroke()
    {
        auto *dialog = open();
        QTRY_VERIFY(dialog->upiField()->hasFocus());
        // open() has calculated once already; without the reset that line would be counted too.
        Logger::resetForTesting();
        typeInto(dialog->cashField(), "1234");
        // The tab receives the text with each keystroke. Just the calculation waits, which is why
        // the balance below still reads 1000.
        QCOMPARE(m_tab->cashAmountController, QStringLiteral("1234"));
        QVERIFY(dialog->isDebouncePending());
        QCOMPARE(dialog->balanceText(), QStringLiteral("Rs. 1000"));
        // The same one pause serves every field: typing on restarts it.
        QTest::qWait(200);
        // Starts again about 200 ms into the pause. A pause per field would calculate twice, once
        // for cash and once for card.
        typeInto(dialog->cardField(), "1");
        QTest::qWait(200);
        QCOMPARE(logCount(kRecalcLine), 0);
        QTRY_COMPARE(logCount(kRecalcLine), 1);
        // Longer than the 500 ms pause, so a second calculation still under way would raise the
        // count.
        QTest::qWait(600);
        QCOMPARE(logCount(kRecalcLine), 1);
        // 1,000 less 1,234 and 1: the change goes back as "To return".
        QCOMPARE(dialog->netBalanceText(), QStringLiteral("Rs. 0"));
        QCOMPARE(dialog->toReturnField()->text(), QStringLiteral("235"));
        // The ticks follow the amounts that were entered; UPI stayed empty.
        QVERIFY(dialog->tickBox("Cash")->isChecked());
        QVERIFY(dialog->tickBox("Card")->isChecked());
        QVERIFY(!dialog->tickBox("UPI")->isChecked());
    }

    void enterRecalculatesAtOnceAndMovesOn()
    {
        auto *dialog = open();
        QTRY_VERIFY(dialog->upiField()->hasFocus());
        Logger::resetForTesting();
        typeInto(dialog->cashField(), "500");
        QTest::keyClick(dialog->cashField(), Qt::Key_Return);
        // Compared without waiting: Enter calculates before the key event returns.
        QCOMPARE(logCount(kRecalcLine), 1);
        // Enter also ends the running pause; the 600 ms wait further down shows that it does not
        // calculate a second time.
        QVERIFY(!dialog->isDebouncePending());
        QCOMPARE(dialog->balanceText(), QStringLiteral("Rs. 500"));
        QVERIFY(dialog->tickBox("Cash")->isChecked());
        // On in reading order: the To return row is hidden, Card is next.
        QTRY_VERIFY(dialog->cardField()->hasFocus());
        QTest::qWait(600);
        QCOMPARE(logCount(kRecalcLine), 1);

        // Settling with Enter hands the focus to Submit, now enabled.
        typeInto(dialog->cardField(), "500");
        QTest::keyClick(dialog->cardField(), Qt::Key_Return);
        // 500 in cash and 500 by card make up the 1000.
        QCOMPARE(dialog->netBalanceText(), QStringLiteral("Rs. 0"));
        QVERIFY(dialog->submitButton()->isEnabled());
        QTRY_VERIFY(dialog->submitButton()->hasFocus());
    }

    // The pause after the last keystroke settles the bill as Enter does: the
    // focus goes on to Submit; an amount that leaves a balance keeps it.
    void theSettlingPauseHandsTheFocusToSubmit_data()
    {
        QTest::addColumn<bool>("isReturn");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<bool>("settled");
        QTest::newRow("sale paid in full") << false << "1000" << true;
        // 400 of 1000 leaves 600 open, so the typist stays in the field.
        QTest::newRow("sale paid in part") << false << "400" << false;
        QTest::newRow("refund paid out in full") << true << "600" << true;
    }
    void theSettlingPauseHandsTheFocusToSubmit()
    {
        QFETCH(bool, isReturn);
        QFETCH(QString, amount);
        QFETCH(bool, settled);
        // Opened unpaid, so the bill can be settled by the typed amount alone.
        newTab(isReturn ? -600 : 1000);
        auto *dialog = open(isReturn);
        QTRY_VERIFY(dialog->upiField()->hasFocus());
        typeInto(dialog->cashField(), amount);
        QVERIFY(dialog->isDebouncePending());
        // No Enter is sent: the pause has to run out by itself.
        QTRY_VERIFY(!dialog->isDebouncePending());
        // An unsettled balance of exactly 0 goes together with an enabled Submit, for sale and
        // refund alike.
        QCOMPARE(m_tab->unsettledBalance == 0, settled);
        QCOMPARE(dialog->submitButton()->isEnabled(), settled);
        if (settled) {
            QTRY_VERIFY(dialog->submitButton()->hasFocus());
        } else {
            QTest::qWait(100);
            QVERIFY(dialog->cashField()->hasFocus());
        }
    }

    void creditCap_data()
    {
        QTest::addColumn<QString>("upi");
        QTest::addColumn<QString>("credit");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("message"); // empty: no message
        // The cap is the bill less the other payments: 1000 - 600 = 400.
        QTest::newRow("500 against 400 is cut") << "600" << "500" << "400"
                                                << "Credit amount cannot exceed remaining balance of Rs. 400";
        QTest::newRow("exactly the rest stays") << "600" << "400" << "400" << "";
        QTest::newRow("below the rest stays") << "600" << "150" << "150" << "";
        // Other payments already beyond the bill leave no room, never a negative credit.
        QTest::newRow("no room left") << "1100" << "50" << "0"
                                      << "Credit amount cannot exceed remaining balance of Rs. 0";
    }
    void creditCap()
    {
        QFETCH(QString, upi);
        QFETCH(QString, credit);
        QFETCH(QString, after);
        QFETCH(QString, message);
        m_tab->upiAmountController = upi;
        auto *dialog = open();
        QTRY_VERIFY(dialog->upiField()->hasFocus());
        typeInto(dialog->creditField(), credit);
        // A timer of its own, apart from the recalculation's 500 ms: the amount is first
        // calculated as typed and cut later.
        QVERIFY(dialog->isCreditCheckPending());
        QCOMPARE(dialog->creditFieldMessage().isEmpty(), message.isEmpty());
        // Still as typed after the recalculation, until the second is up.
        QTest::qWait(650);
        // After 650 ms the recalculation has run but the cap has not, so an excessive amount still
        // stands here.
        QCOMPARE(dialog->creditField()->text(), credit);
        QTRY_VERIFY(!dialog->isCreditCheckPending());
        QCOMPARE(dialog->creditField()->text(), after);
        QCOMPARE(m_tab->creditAmountController, after);
        FlashBar *bar = FlashBar::current(dialog);
        // Without an excess there may be no bar at all; a null bar counts as an empty message.
        QCOMPARE(bar ? bar->text() : QString(), message);
        if (!message.isEmpty()) {
            // The bar is not null here, because the comparison above has matched its text with a
            // message that is not empty.
            QCOMPARE(bar->kind(), FlashBar::Kind::Warning);
            // The hint at the field goes once the flash bar has taken over the message.
            QVERIFY(dialog->creditFieldMessage().isEmpty());
            // The cut amount is calculated again, so 400 and not the typed 500 is booked. With no
            // room left, value() gives 0 whether or not there is an entry.
            QCOMPARE(m_tab->paymentModeAmounts.value("Credit"), after.toLongLong());
        }
    }

    void creditCheckStopsWithTheDialog()
    {
        m_tab->upiAmountController = "600";
        auto *dialog = open();
        QTRY_VERIFY(dialog->upiField()->hasFocus());
        // 900 exceeds the 400 left, so the cap would change it if the check still ran.
        typeInto(dialog->creditField(), "900");
        pressKey(Qt::Key_Escape);
        QVERIFY(!dialog->isVisible());
        QVERIFY(!dialog->isCreditCheckPending());
        QVERIFY(!dialog->isDebouncePending());
        // Outlasts both the 500 ms pause and the one-second credit check.
        QTest::qWait(1200);
        // Kept as typed: neither the cap nor the recalculation ran for a closed dialog.
        QCOMPARE(m_tab->creditAmountController, QStringLiteral("900"));
        // The modes date from open(), before any credit was typed; an entry would mean a
        // calculation after closing.
        QVERIFY(!m_tab->paymentModeAmounts.contains("Credit"));
    }

    // The first row meets all conditions and asks once; each of the others breaks a single one and
    // must send nothing.
    void paymentQrConditions_data()
    {
        QTest::addColumn<QString>("upi");
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<bool>("compatible");
        QTest::addColumn<QString>("customer");
        QTest::addColumn<int>("requests");
        QTest::newRow("all met") << "250" << true << true << "Vikram Nair" << 1;
        QTest::newRow("no amount") << "" << true << true << "Vikram Nair" << 0;
        QTest::newRow("amount 0") << "0" << true << true << "Vikram Nair" << 0;
        QTest::newRow("customer without a name") << "250" << true << true << "" << 0;
        QTest::newRow("store forbids payment QR") << "250" << false << true << "Vikram Nair" << 0;
        QTest::newRow("companion app not confirmed") << "250" << true << false << "Vikram Nair" << 0;
    }
    void paymentQrConditions()
    {
        QFETCH(QString, upi);
        QFETCH(bool, allowed);
        QFETCH(bool, compatible);
        QFETCH(QString, customer);
        QFETCH(int, requests);
        ScriptedServer server;
        server.setReply("/generatePaymentQrRequest/", {200, R"({"status":"sent"})"});
        ApiConstants::setBaseUrl(server.baseUrl());
        // Static settings, so both are set for each row, whatever the row before has left in them.
        StoreSettings::allowPaymentQrGeneration = allowed;
        SessionContext::hasCompatibleMobileVersion = compatible;
        m_tab->selectedCustomer.name = customer;
        auto *dialog = open();
        QTRY_VERIFY(dialog->upiField()->hasFocus());
        // With an empty amount nothing is typed, but the field still takes the focus and can be
        // left.
        typeInto(dialog->upiField(), upi);
        // Leaving the field asks for the QR; the arrow key is one way out.
        pressKey(Qt::Key_Down);
        QTRY_VERIFY(dialog->cashField()->hasFocus());
        if (requests > 0)
            QTRY_COMPARE(server.countFor("/generatePaymentQrRequest/"), requests);
        // Gives a late or repeated request time to arrive, which would make the exact count below
        // fail.
        QTest::qWait(200);
        QCOMPARE(server.countFor("/generatePaymentQrRequest/"), requests);
        if (requests > 0) {
            const QJsonObject body = QJsonDocument::fromJson(server.requests().last().body).object();
            // Comparing with a QJsonValue also checks the type: the amount must be sent as a
            // number, not as text.
            QCOMPARE(body.value("amount"), QJsonValue(upi.toInt()));
            QCOMPARE(body.value("customerName").toString(), customer);
        }
    }

    void everyExitFromUpiAsksAgainButOncePerDialog()
    {
        ScriptedServer server;
        server.setReply("/generatePaymentQrRequest/", {200, "{}"});
        ApiConstants::setBaseUrl(server.baseUrl());
        SessionContext::hasCompatibleMobileVersion = true;
        m_tab->selectedCustomer.name = "Asha";
        // Set before opening: an amount that was never typed in the dialog is asked for as well.
        m_tab->upiAmountController = "300";
        auto *first = open();
        QTRY_VERIFY(first->upiField()->hasFocus());
        first->cashField()->setFocus();
        QTRY_COMPARE(server.countFor("/generatePaymentQrRequest/"), 1);
        // An empty answer is only logged.
        QTRY_VERIFY(logContains(QStringLiteral("Failed to generate QR code")));
        // A click beside the field also takes the focus from it.
        first->upiField()->setFocus();
        QVERIFY(first->upiField()->hasFocus());
        // Hits the panel around the voucher message near its corner, where no input lies, so the
        // focus leaves the field without going to another one by key or call.
        QTest::mouseClick(first->voucherMessageLabel()->parentWidget(), Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(!first->upiField()->hasFocus());
        QTRY_COMPARE(server.countFor("/generatePaymentQrRequest/"), 2);
        first->upiField()->setFocus();
        pressKey(Qt::Key_Escape); // closing is no exit from the field
        delete first;

        // A new dialog asks anew, even though tab and amount are unchanged.
        auto *second = open();
        QTRY_VERIFY(second->upiField()->hasFocus());
        second->cashField()->setFocus();
        // Two requests from the first dialog and one from this one. Had the Escape above counted
        // as an exit, there would be four.
        QTRY_COMPARE(server.countFor("/generatePaymentQrRequest/"), 3);
        QTest::qWait(200);
        QCOMPARE(server.countFor("/generatePaymentQrRequest/"), 3);
    }

    // Cash is typed as 300 every time: Escape and a click beside the dialog keep it, the icon
    // clears it. On a past sale the icon also brings back the saved card payment of 700.
    void escapeAgainstCloseIcon_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("pastSale");
        QTest::addColumn<QString>("cash");
        QTest::addColumn<QString>("card");
        // The outcome is stored as int, the type in which the dialog's task returns it.
        QTest::addColumn<int>("outcome");
        QTest::newRow("Escape keeps the amounts") << "Escape" << false << "300" << "" << int(PaymentDetailsDialog::Escaped);
        QTest::newRow("Escape on a past sale keeps them too")
            << "Escape" << true << "300" << "" << int(PaymentDetailsDialog::Escaped);
        QTest::newRow("a click beside it keeps them")
            << "outside" << true << "300" << "" << int(PaymentDetailsDialog::Dismissed);
        QTest::newRow("the icon clears them") << "icon" << false << "" << "" << int(PaymentDetailsDialog::ClosedByIcon);
        QTest::newRow("the icon puts a past sale's payments back")
            << "icon" << true << "" << "700" << int(PaymentDetailsDialog::ClosedByIcon);
    }
    void escapeAgainstCloseIcon()
    {
        QFETCH(QString, way);
        const bool viaIcon = way == QLatin1String("icon");
        QFETCH(bool, pastSale);
        QFETCH(QString, cash);
        QFETCH(QString, card);
        QFETCH(int, outcome);
        m_tab->isPastSales = pastSale;
        // Set in every row, though it must show up in the card amount in just one of them: the
        // icon on a past sale.
        m_tab->paymentArray = QJsonArray{QJsonObject{{"paymentMethod", "Card"}, {"paymentAmount", 700}}};
        m_tab->voucherCodeController = "1000000001";
        // Gives the page a known focus to return to, distinct from the item cell that Escape moves
        // on to.
        m_gridSubmit->setFocus();
        // show() is called directly here, so the calculation that open() otherwise does is done by
        // hand.
        MainSalesControllers::calculateRemainingBalanceAndPaymentMode(*m_tab);
        auto task = PaymentDetailsDialog::show(m_page, 800, 1200, m_tab, false);
        auto *dialog = openDialog<PaymentDetailsDialog>(m_fixture->window());
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->upiField()->hasFocus());
        typeInto(dialog->cashField(), "300");
        if (viaIcon)
            QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
        else if (way == QLatin1String("outside"))
            QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(3, 3));
        else
            pressKey(Qt::Key_Escape);
        // Runs the event loop until the dialog's task has finished. The task is moved in and
        // cannot be used again.
        QCOMPARE(QCoro::waitFor(std::move(task)), std::optional<int>(outcome));
        QCOMPARE(m_tab->cashAmountController, cash);
        QCOMPARE(m_tab->cardAmountController, card);
        QCOMPARE(m_tab->voucherCodeController.isEmpty(), viaIcon);
        // The line is expected for the icon on a past sale, and its absence is checked in the
        // other rows.
        QCOMPARE(logContains("closed button clicked from past sales so reassigning to original modes"),
                 viaIcon && pastSale);
        // A click outside gives the focus back and leaves it there; the wait would reveal the
        // further move that follows Escape.
        if (way == QLatin1String("outside")) {
            QTest::qWait(100);
            QCOMPARE(pageFocus(), m_gridSubmit);
        } else if (!viaIcon) {
            // 50 ms later the bill goes on from its last row's item cell.
            QCOMPARE(pageFocus(), m_gridSubmit);
            QTRY_COMPARE(pageFocus(), m_lastRowItem);
        }
    }

    void closeIconSwitchesTheOnlineDiscountOff()
    {
        // The discount is set in the tab beforehand, so the dialog must open with the box ticked.
        m_tab->isOnlineDiscountSelected = true;
        m_tab->onlineDiscountAmountController = "50";
        auto *dialog = open();
        QVERIFY(dialog->tickBox("Online Discount")->isChecked());
        QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
        QVERIFY(!dialog->isVisible());
        // Both parts have to go: a switch turned off with the 50 left in place would not be
        // enough.
        QVERIFY(!m_tab->isOnlineDiscountSelected);
        QVERIFY(m_tab->onlineDiscountAmountController.isEmpty());
    }

    void submitHandsTheFocusToTheGrid()
    {
        newTab(1000);
        auto *dialog = open();
        // Not settled: Submit is disabled and a press does nothing.
        QVERIFY(!dialog->submitButton()->isEnabled());
        // Calls the handler directly, past the disabled button, so its own check of the balance is
        // tested.
        dialog->onSubmitPressed();
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->netBalanceText(), QStringLiteral("Rs. 1000"));
        // The next lookup searches the window for an open dialog and must find the second one.
        delete dialog;

        // Starts from the item cell, so that the final focus on the grid's Submit is a real move.
        m_lastRowItem->setFocus();
        auto task = PaymentDetailsDialog::show(m_page, 800, 1200, m_tab, false);
        dialog = openDialog<PaymentDetailsDialog>(m_fixture->window());
        QTRY_VERIFY(dialog->upiField()->hasFocus());
        typeInto(dialog->upiField(), "1000");
        QTest::keyClick(dialog->upiField(), Qt::Key_Return);
        QTRY_VERIFY(dialog->submitButton()->hasFocus());
        QCOMPARE(dialog->netBalanceText(), QStringLiteral("Rs. 0"));
        QTRY_VERIFY(logContains(
            "DEBUGFOCUS: Amount entered and balance settled, QR will show when submit button gets focus"));
        QTest::keyClick(dialog->submitButton(), Qt::Key_Return);
        QCOMPARE(QCoro::waitFor(std::move(task)), std::optional<int>(PaymentDetailsDialog::Submitted));
        // The focus is waited for, since it may move after the task has already returned its
        // outcome.
        QTRY_COMPARE(pageFocus(), m_gridSubmit);
        // The amounts stay for the submission.
        QCOMPARE(m_tab->paymentModeAmounts.value("UPI"), 1000);
        // The dialog's Submit button is released on closing, so the tab's focus handle no longer
        // refers to it.
        QVERIFY(!SalesTabFocus::of(m_tab)->paymentSubmitButtonFocus.isBound());
    }

    void openingFocus_data()
    {
        QTest::addColumn<double>("net");
        QTest::addColumn<qint64>("customerBalance");
        QTest::addColumn<QString>("advances");
        QTest::addColumn<bool>("onSubmit");
        QTest::addColumn<bool>("advancesLog");
        // Advances of 300 leave 700 of the 1000 to pay, so the focus goes to the first field.
        QTest::newRow("balance to pay: UPI") << 1000.0 << qint64(300) << "300" << false << false;
        // Of the customer's 2500 just the 1000 of the bill is used.
        QTest::newRow("advances cover the bill: Submit") << 1000.0 << qint64(2500) << "1000" << true << true;
        // 999.6 is rounded to 1000 before it limits the advances. A limit of 999 would leave a
        // rupee open and Submit disabled.
        QTest::newRow("rounded net caps the advances") << 999.6 << qint64(2500) << "1000" << true << true;
        QTest::newRow("refund: advances 0") << -400.0 << qint64(2500) << "0" << false << false;
    }
    void openingFocus()
    {
        QFETCH(double, net);
        QFETCH(qint64, customerBalance);
        QFETCH(QString, advances);
        QFETCH(bool, onSubmit);
        QFETCH(bool, advancesLog);
        newTab(net);
        m_tab->selectedCustomer.advanceBalance = customerBalance;
        // Unlike open(), this entry point decides by the sign of the net whether it is a return,
        // and fills in the advances from the customer's balance.
        auto task = PaymentDetailsDialog::openForTab(m_page, 800, 1200, m_tab);
        auto *dialog = openDialog<PaymentDetailsDialog>(m_fixture->window());
        QVERIFY(dialog);
        QCOMPARE(dialog->isReturn(), net < 0);
        QCOMPARE(m_tab->advancesAmountController, advances);
        // The two fields have different pointer types, so one of them is cast for the conditional
        // to compile.
        QWidget *expected = onSubmit ? static_cast<QWidget *>(dialog->submitButton()) : dialog->upiField();
        QTRY_VERIFY(expected->hasFocus());
        QCOMPARE(dialog->lastFocusedNode(), expected);
        QCOMPARE(logContains("DEBUGFOCUS: Advances cover full payment, focusing Submit button"), advancesLog);
        // A refund has no "Advances" row, and so no box to look up.
        if (!dialog->isReturn())
            QCOMPARE(dialog->tickBox("Advances")->isChecked(), advances != "0");
        // Closes the dialog so that the task can finish within the test.
        pressKey(Qt::Key_Escape);
        QCOMPARE(QCoro::waitFor(std::move(task)), std::optional<int>(PaymentDetailsDialog::Escaped));
    }

    void nothingOpensForANetOfZero()
    {
        // 0.3 rounds to 0: the rounded amount decides, not the exact one.
        newTab(0.3);
        // With no dialog to wait for, the task ends by itself and its result is empty, which sets
        // it apart from every way of closing.
        const auto outcome = QCoro::waitFor(PaymentDetailsDialog::openForTab(m_page, 800, 1200, m_tab));
        QVERIFY(!outcome);
        QVERIFY(!openDialog<PaymentDetailsDialog>(m_fixture->window()));
        QVERIFY(logContains("The amount is zero so there is no need to open payment popup"));
    }

    void focusComesBackAfterResume()
    {
        auto *dialog = open();
        QTRY_VERIFY(dialog->upiField()->hasFocus());
        dialog->cashField()->setFocus();
        // The signal is emitted by hand in place of a real switch between applications. Going
        // inactive is the moment at which the focused field is remembered.
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
        QCOMPARE(dialog->lastFocusedNode(), dialog->cashField());
        // Something else took the focus meanwhile; the resume gives it back 100 ms later.
        dialog->cardField()->setFocus();
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        // Handles what is due now. The 100 ms are not over, so the focus must still be on the card
        // field.
        QCoreApplication::processEvents();
        QVERIFY(dialog->cardField()->hasFocus());
        QTRY_VERIFY(dialog->cashField()->hasFocus());

        // A closed dialog no longer reacts.
        pressKey(Qt::Key_Escape);
        // Waits for the move that Escape itself causes, so that it is not mistaken for a reaction
        // to the signal below.
        QTRY_COMPARE(pageFocus(), m_lastRowItem);
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        // Twice the resume delay: a dialog still listening would have taken the focus by then.
        QTest::qWait(200);
        QCOMPARE(pageFocus(), m_lastRowItem);
        QVERIFY(!dialog->isVisible());
    }

    void writeOff()
    {
        m_tab->cashAmountController = "700";
        auto *dialog = open();
        QAbstractButton *box = dialog->tickBox("Write off");
        // This box can be reached with the keyboard, unlike those of the online discount and of
        // UPI.
        QVERIFY(box->focusPolicy() & Qt::TabFocus);
        // 1000 - 700 = 300, the amount that the tick then moves to the write-off.
        QCOMPARE(dialog->balanceText(), QStringLiteral("Rs. 300"));
        QTest::mouseClick(box, Qt::LeftButton);
        QVERIFY(box->isChecked());
        QCOMPARE(dialog->writeOffField()->text(), QStringLiteral("300"));
        QCOMPARE(dialog->netBalanceText(), QStringLiteral("Rs. 0"));
        QCOMPARE(m_tab->paymentModeAmounts.value("Write Off"), 300);
        QVERIFY(dialog->submitButton()->isEnabled());
        // Unticked, the write-off leaves the payments too.
        QTest::mouseClick(box, Qt::LeftButton);
        QVERIFY(!box->isChecked());
        QVERIFY(!m_tab->isWriteOffSelected);
        QVERIFY(!m_tab->paymentModeAmounts.contains("Write Off"));
        QCOMPARE(dialog->netBalanceText(), QStringLiteral("Rs. 300"));
        QVERIFY(!dialog->submitButton()->isEnabled());
        delete dialog;

        // Nothing left to write off: the box is ignored.
        m_tab->cashAmountController = "1000";
        // Now 1000 is paid on 1000. open() calculates again, so the new dialog starts with a
        // balance of 0.
        dialog = open();
        box = dialog->tickBox("Write off");
        QTest::mouseClick(box, Qt::LeftButton);
        QVERIFY(!box->isChecked());
        QVERIFY(!m_tab->isWriteOffSelected);
        QVERIFY(!m_tab->paymentModeAmounts.contains("Write Off"));
    }

    void onlineDiscountTickBoxSwitchesIt()
    {
        auto *dialog = open();
        QAbstractButton *box = dialog->tickBox("Online Discount");
        // Clickable, but never in the keyboard's way.
        QCOMPARE(box->focusPolicy(), Qt::NoFocus);
        QTest::mouseClick(box, Qt::LeftButton);
        QVERIFY(m_tab->isOnlineDiscountSelected);
        QVERIFY(box->isChecked());
        QTest::mouseClick(box, Qt::LeftButton);
        QVERIFY(!m_tab->isOnlineDiscountSelected);
        QVERIFY(!box->isChecked());
        // Switched off again, the field shows 0 and is not left empty.
        QCOMPARE(dialog->onlineDiscountField()->text(), QStringLiteral("0"));
    }

    void writeOffFromTheKeyboard()
    {
        m_tab->cashAmountController = "900";
        auto *dialog = open();
        QAbstractButton *box = dialog->tickBox("Write off");
        box->setFocus();
        // Space toggles a focused button, so no mouse is involved.
        QTest::keyClick(box, Qt::Key_Space);
        QVERIFY(m_tab->isWriteOffSelected);
        QCOMPARE(dialog->writeOffField()->text(), QStringLiteral("100"));
        // 1000 - 900 = 100 is written off, which settles the bill, and the focus goes on to Submit
        // as after a payment.
        QTRY_VERIFY(dialog->submitButton()->hasFocus());
    }

    void displayOnlyTickBoxesIgnoreClicks()
    {
        auto *dialog = open();
        QAbstractButton *upi = dialog->tickBox("UPI");
        QCOMPARE(upi->focusPolicy(), Qt::NoFocus);
        // The tick mirrors the entered amount. A click that set it would show a payment that does
        // not exist.
        QTest::mouseClick(upi, Qt::LeftButton);
        QVERIFY(!upi->isChecked());
        // Either way of blocking input will do: the advances come from the customer's balance and
        // are not typed.
        QVERIFY(!dialog->advancesField()->isEnabled() || dialog->advancesField()->isReadOnly());
        QCOMPARE(dialog->advancesField()->focusPolicy(), Qt::NoFocus);
    }

    void refreshAdvancesReadsTheBalanceAgain()
    {
        ScriptedServer server;
        // The balance of 400 is below the bill of 1000 and is therefore used in full.
        server.setReply("/getCustomerBalance/", {200, R"({"balance": 400})"});
        ApiConstants::setBaseUrl(server.baseUrl());
        m_tab->selectedCustomer.name = "Asha";
        m_tab->selectedCustomer.phoneNo = "9000001002";
        auto *dialog = open();
        // Without a user ID nothing is asked.
        QTest::mouseClick(dialog->refreshAdvancesButton(), Qt::LeftButton);
        // Leaves time for a request to arrive before the count of 0 is trusted.
        QTest::qWait(100);
        QCOMPARE(server.countFor("/getCustomerBalance/"), 0);
        m_tab->selectedCustomer.userID = "CUS-0002";
        QTest::mouseClick(dialog->refreshAdvancesButton(), Qt::LeftButton);
        QTRY_COMPARE(server.countFor("/getCustomerBalance/"), 1);
        // The reply comes in through the event loop, so this value is polled; the fields below are
        // compared at once, as they change along with it.
        QTRY_COMPARE(m_tab->advancesAmountController, QStringLiteral("400"));
        QCOMPARE(dialog->advancesField()->text(), QStringLiteral("400"));
        QCOMPARE(dialog->balanceText(), QStringLiteral("Rs. 600"));
        QVERIFY(dialog->tickBox("Advances")->isChecked());
    }

    void voucherCheckedAndVerifiedOnTheStandIn()
    {
        if (!m_backend) {
            m_backend = std::make_unique<BackendProcess>();
            // On failure the process's own output becomes the test message.
            QVERIFY2(m_backend->start(), m_backend->output().constData());
        }
        QVERIFY(useStandInSession(*m_backend));
        // Changes the tab from init() in place. A bill of 600 leaves 400 after the voucher of 200.
        m_tab->totalAmount = Money::fromDouble(600);
        m_tab->totalAmountNet = Money::fromDouble(600);
        auto *dialog = open();
        QTRY_VERIFY(dialog->upiField()->hasFocus());
        // Before verification the voucher's value is on show and the editable amount hidden. The
        // amount appears once the OTP has been accepted.
        QVERIFY(dialog->voucherValueField()->isVisibleTo(dialog));
        QVERIFY(!dialog->voucherAmountField()->isVisibleTo(dialog));

        typeInto(dialog->voucherCodeField(), "5100000200");
        QCOMPARE(dialog->voucherCodeField()->text(), QStringLiteral("5100000200"));
        QTest::mouseClick(dialog->checkButton(), Qt::LeftButton);
        // The busy sign must be up as soon as the click returns, before any answer has come.
        QVERIFY(dialog->isVoucherBusyShown());
        QTRY_VERIFY(!m_tab->isVoucherActionLoading);
        QVERIFY(!dialog->isVoucherBusyShown());
        QCOMPARE(dialog->voucherMessageLabel()->text(),
                 QStringLiteral("OTP sent to customer's halvestra mobile application. Please enter the OTP to "
                                "redeem the voucher."));
        QCOMPARE(dialog->voucherValueField()->text(), QStringLiteral("200"));

        // The customer's app gets the OTP: the stand-in writes it to its outbox.
        QFile outbox(QFileInfo(m_backend->dbPath()).absoluteDir().filePath("voucher_otp_outbox.jsonl"));
        QVERIFY(outbox.open(QIODevice::ReadOnly | QIODevice::Text));
        QString otp;
        // Reads to the end without stopping at a match, so the last OTP written for this voucher
        // is used.
        while (!outbox.atEnd()) {
            const QJsonObject message = QJsonDocument::fromJson(outbox.readLine()).object();
            if (message.value("voucherCode").toString() == QLatin1String("5100000200"))
                otp = message.value("otp").toString();
        }
        // Also fails when no line matched, since otp is then still empty.
        QCOMPARE(otp.size(), 6);
        typeInto(dialog->otpField(), otp);
        QTest::mouseClick(dialog->verifyButton(), Qt::LeftButton);
        QTRY_VERIFY(m_tab->isVoucherVerified);
        QTRY_COMPARE(dialog->voucherMessageLabel()->text(), QStringLiteral("Voucher redeemed successfully. Amount: 200"));
        QVERIFY(dialog->tickBox("Voucher")->isChecked());
        QVERIFY(dialog->voucherAmountField()->isVisibleTo(dialog));
        QCOMPARE(dialog->voucherAmountField()->text(), QStringLiteral("200"));
        QCOMPARE(dialog->balanceText(), QStringLiteral("Rs. 400"));

        // A verified voucher may be lowered, never raised above its value.
        QLineEdit *amount = dialog->voucherAmountField();
        // Three Backspaces remove the three digits of "200", because typeInto() would add to them.
        amount->setFocus();
        QTest::keyClick(amount, Qt::Key_Backspace);
        QTest::keyClick(amount, Qt::Key_Backspace);
        QTest::keyClick(amount, Qt::Key_Backspace);
        typeInto(amount, "250");
        // 2 and 25 are accepted, but the next digit would make 250, more than the 200 of the
        // voucher, and is refused.
        QCOMPARE(amount->text(), QStringLiteral("25"));
        typeInto(amount, "0");
        QCOMPARE(amount->text(), QStringLiteral("25"));
        QTest::keyClick(amount, Qt::Key_Return);
        QCOMPARE(m_tab->voucherAmountController, QStringLiteral("25"));
        QCOMPARE(m_tab->paymentModeAmounts.value("Voucher"), 25);
        // 600 - 25 = 575: the lowered amount replaces the 200 in the balance.
        QCOMPARE(dialog->balanceText(), QStringLiteral("Rs. 575"));
    }

    void verifyBeforeAnyVoucherWasChecked()
    {
        // Has no replies prepared, since the missing voucher must be noticed before anything is
        // sent; the empty request list confirms that.
        ScriptedServer server;
        ApiConstants::setBaseUrl(server.baseUrl());
        auto *dialog = open();
        typeInto(dialog->otpField(), "123456");
        QTest::mouseClick(dialog->verifyButton(), Qt::LeftButton);
        QTRY_COMPARE(dialog->voucherMessageLabel()->text(),
                     QStringLiteral("Please enter the valid voucher and try again."));
        QVERIFY(dialog->voucherMessageLabel()->isVisibleTo(dialog));
        QVERIFY(!dialog->tickBox("Voucher")->isChecked());
        QVERIFY(!dialog->isVoucherBusyShown());
        QVERIFY(server.requests().isEmpty());
        // Typing in the voucher inputs starts nothing.
        typeInto(dialog->voucherCodeField(), "1000000001");
        // Code and OTP are not payment amounts, so no recalculation may be waiting after them.
        QVERIFY(!dialog->isDebouncePending());
    }

    void voucherButtonsWhileTheAnswerIsPending()
    {
        ScriptedServer server;
        // This endpoint is left unanswered, which keeps the first action running for the rest of
        // the test.
        server.setSilent("/getVoucherDetailsForVoucherCode/");
        ApiConstants::setBaseUrl(server.baseUrl());
        auto *dialog = open();
        typeInto(dialog->voucherCodeField(), "1000000009");
        QTest::mouseClick(dialog->checkButton(), Qt::LeftButton);
        // The flag in the tab marks an action as running; it is set before the click returns.
        QVERIFY(m_tab->isVoucherActionLoading);
        QVERIFY(dialog->isVoucherBusyShown());
        // A second press while the first runs sends nothing more.
        QCoro::waitFor(dialog->runVoucherAction("Code"));
        // The second call has returned although no answer ever came, so it did not wait for the
        // server. The first request may still be on its way, hence the polling.
        QTRY_COMPARE(server.countFor("/getVoucherDetailsForVoucherCode/"), 1);
        // A second request would need a moment to arrive, so the count is taken again after a
        // pause.
        QTest::qWait(100);
        QCOMPARE(server.countFor("/getVoucherDetailsForVoucherCode/"), 1);
    }
};

QTEST_MAIN(TestPaymentDetailsDialog)
#include "test_payment_details_dialog.moc"
