// The settlement dialog worked as a clerk works it: title, ticks by key, the amount input's
// filter and its evaluation, the mode picker (closed by "Done" or by a click outside), "Enter"
// and its conditions, and a refused payment that keeps the dialog open with its entries.
#include "core/network/api_constants.h"
#include "core/state/shared_states.h"
#include "core/utils/fire_and_forget.h"
#include "purchase/models/purchase_view_model.h"
#include "supplier/controllers/supplier_settlement_controller.h"
#include "supplier/models/supplier_model.h"
#include "supplier/views/supplier_settlement_dialog.h"
#include "core/calculations/date_selection.h"
#include "widgets/dates/date_picker_dialog.h"
#include "support/app_fixture.h"
#include "support/open_dialog.h"
#include "support/scripted_server.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QtTest>
#include <memory>

namespace {

// Shared by the tests that script, hold or count the payment request, so that they all name the
// same endpoint.
const QString kPayment = QStringLiteral("/add_supplier_invoice_payment/");

// Builds one supplier as the outstanding list holds it. Its two invoices are wholly unpaid, so the
// amounts tie up: 1000 for A plus 2000 for B is the 3000 outstanding.
QJsonObject record(const QString &supplierID, const QString &name, bool withReturn)
{
    // The newer invoice B stands first on purpose. The tests expect A in row 0, which holds only
    // if the dialog sorts by date instead of keeping the order given.
    QJsonArray invoices{QJsonObject{{"invoiceDate", "2024-02-01"}, {"invoiceNo", "B"}, {"purchaseID", "P2"},
                                    {"invoiceNetValue", 2000}, {"pendingAmount", 2000}, {"paymentStatus", "Unpaid"}},
                        QJsonObject{{"invoiceDate", "2024-01-05"}, {"invoiceNo", "A"}, {"purchaseID", "P1"},
                                    {"invoiceNetValue", 1000}, {"pendingAmount", 1000}, {"paymentStatus", "Unpaid"}}};
    QJsonArray returns;
    // The return of 250 is smaller than either invoice, so spreading it can only part-pay one of
    // them.
    if (withReturn)
        returns.append(QJsonObject{{"returnNo", "17"}, {"totalReturnValue", 250}, {"returnDate", "2024-03-05"}});
    return {{"supplierID", supplierID}, {"supplierName", name}, {"totalOutstandingValue", 3000},
            {"invoices", invoices},     {"returns", returns}};
}

} // namespace

// Every test gets its own window and scripted server from init(), opens the dialog through
// openFor(), then drives the real widgets by key and mouse. Results are read back from the
// widgets, the shared controller and session models, and the requests the server counted.
class TestSupplierSettlementDialog : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_fixture;
    std::unique_ptr<ScriptedServer> m_server;
    QWidget *m_page = nullptr;

    SupplierSettlementController &controller() { return *SharedStates::get<SupplierSettlementController>(); }

    // Puts a single supplier into the session list, starts the settlement without waiting for it
    // to end, and polls the window until the dialog shows. The result is null if it never appears.
    SupplierSettlementDialog *openFor(const QString &name, bool withReturn = true)
    {
        PurchaseViewModel::session().setTopOutStandingList({record("S1", name, withReturn)});
        // The page and name go in as parameters, not captures: a coroutine keeps its parameters in
        // its own frame, while captures would die with this temporary lambda at its first
        // suspension.
        fireAndForget([](QWidget *page, QString name) -> QCoro::Task<void> {
            co_await openSupplierSettlement(page, "S1", name, false);
        }(m_page, name), "the settlement");
        SupplierSettlementDialog *dialog = nullptr;
        // QTRY_VERIFY leaves by a plain return on failure, which does not compile in a function
        // that returns a pointer. The inner void lambda takes that return, so the failure is
        // recorded and openFor() goes on.
        [&] { QTRY_VERIFY((dialog = openDialog<SupplierSettlementDialog>(m_fixture->window()))); }();
        return dialog;
    }

    // Replaces the whole amount as a user would, key by key, so the input's filter and its change
    // handling both run.
    static void typeAmount(SupplierSettlementDialog *dialog, const QString &text)
    {
        dialog->amountInput()->setFocus();
        dialog->amountInput()->selectAll();
        QTest::keyClicks(dialog->amountInput(), text);
        // The amount is evaluated some time after the last key. Without this wait, the checks that
        // follow could still see ticks and errors of the previous amount.
        QTRY_VERIFY_WITH_TIMEOUT(!SharedStates::get<SupplierSettlementController>()->amountEvaluationPending(), 2000);
    }

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        m_server = std::make_unique<ScriptedServer>();
        // The address exists only once the server does, and it must be set before a test triggers
        // a request.
        ApiConstants::setBaseUrl(m_server->baseUrl());
        m_page = m_fixture->pushPage();
        // Focus and mouse events need a shown window, and the size leaves room around the dialog
        // for the clicks near its corner.
        m_fixture->window()->resize(1200, 800);
        m_fixture->window()->show();
    }
    void cleanup()
    {
        // Many tests end with a dialog still open. Rejecting it lets the settlement started by
        // openFor() come to its end.
        for (QDialog *d : m_fixture->window()->findChildren<QDialog *>())
            d->reject();
        // Runs the events that the rejects queued while the server and the window still exist.
        QTest::qWait(0);
        m_server.reset();
        m_fixture.reset();
    }

    void titles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("title");
        QTest::newRow("named") << "Ram Pharma" << "Ram Pharma - Settlement";
        QTest::newRow("no name") << "" << "Supplier Settlement";
    }
    void titles()
    {
        QFETCH(QString, name);
        QFETCH(QString, title);
        SupplierSettlementDialog *dialog = openFor(name);
        QCOMPARE(dialog->title(), title);
        QCOMPARE(dialog->table()->model()->rowCount(), 2);
        QCOMPARE(dialog->table()->model()->index(0, 2).data().toString(), QStringLiteral("A")); // oldest first
        QCOMPARE(dialog->modesButton()->toolTip(), SupplierSettlementDialog::kNoModes);
        QVERIFY(!dialog->enterButton()->isEnabled());
    }

    void theAmountInputHoldsOnlyADecimalNumber()
    {
        SupplierSettlementDialog *dialog = openFor("Ram");
        dialog->amountInput()->setFocus();
        // Traced key by key: "-" and "a" are dropped, the first point is kept, the second point
        // and "x" are dropped, which leaves 12.50.
        QTest::keyClicks(dialog->amountInput(), "-1a2.5.0x");
        QCOMPARE(dialog->amountInput()->text(), QStringLiteral("12.50"));
    }

    void ticksByKeyAndTheTypedAmount()
    {
        SupplierSettlementDialog *dialog = openFor("Ram");
        QTableView *table = dialog->table();
        // Focus arrives through the event loop, so it is polled. Row 0 is current from the start,
        // and one Down therefore reaches invoice B.
        QTRY_VERIFY(table->hasFocus());
        QCOMPARE(table->currentIndex().row(), 0);
        QTest::keyClick(table, Qt::Key_Down);
        QTest::keyClick(table, Qt::Key_Space);
        QCOMPARE(table->model()->index(1, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        // Ticking an invoice fills in the amount from what is pending on it, here the 2000 of B.
        QCOMPARE(dialog->amountInput()->text(), QStringLiteral("2000.00"));
        // Unticking again makes the typed amount below start with no invoice chosen.
        QTest::keyClick(table, Qt::Key_Space);
        QCOMPARE(table->model()->index(1, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));

        // With nothing ticked, a typed amount is spread from the oldest invoice on: 1000 settles A
        // in full, and the remaining 500 goes to B, which is only partly ticked.
        typeAmount(dialog, "1500");
        QCOMPARE(table->model()->index(0, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QCOMPARE(table->model()->index(1, 0).data(Qt::CheckStateRole).toInt(), int(Qt::PartiallyChecked));
        QCOMPARE(table->model()->index(1, 6).data().toString(), QStringLiteral("500.00"));
        // Both invoices are in the payment now.
        typeAmount(dialog, "3001");
        // One more than the 3000 that the two invoices come to.
        QCOMPARE(dialog->errorLabel()->text(),
                 QStringLiteral("Total amount paid cannot exceed total of selected invoices"));
    }

    void theModePickerAppliesHoweverItCloses_data()
    {
        QTest::addColumn<bool>("byDone");
        QTest::newRow("Done") << true;
        QTest::newRow("click outside") << false;
    }
    // Runs once per way of closing. Both must lead to the same result, since ticks count as soon
    // as they are made and no way of closing discards them.
    void theModePickerAppliesHoweverItCloses()
    {
        QFETCH(bool, byDone);
        SupplierSettlementDialog *dialog = openFor("Ram");
        dialog->modesButton()->click();
        PaymentModePickerDialog *picker = nullptr;
        QTRY_VERIFY((picker = openDialog<PaymentModePickerDialog>(m_fixture->window())));
        QCOMPARE(picker->modeBoxes().size(), 7);
        QCheckBox *ret = picker->modeBoxes().last();
        // Only the start of the label is compared, so whatever follows the return number is left
        // open.
        QVERIFY(ret->text().startsWith(QStringLiteral("₹250.00\n2024-03-05 | Return #17")));
        ret->click();
        QVERIFY(!picker->modeBoxes().first()->isEnabled()); // a return disables the regular modes
        // The click goes to the picker itself, near its top left corner and away from its content,
        // which it treats as a click outside.
        if (byDone)
            picker->doneButton()->click();
        else
            QTest::mouseClick(picker, Qt::LeftButton, {}, QPoint(3, 3));
        QTRY_VERIFY(!openDialog<PaymentModePickerDialog>(m_fixture->window()));
        // The return was spread: it pays part of the oldest invoice, and the amount is locked.
        QTRY_COMPARE(dialog->amountInput()->text(), QStringLiteral("250.00"));
        QVERIFY(!dialog->amountInput()->isEnabled());
        QCOMPARE(controller().model().selectedReturns.size(), 1);
        // 250 of the 1000 due on A leaves it partly paid. The return alone supplies both amount
        // and mode, so Enter is available without typing.
        QCOMPARE(dialog->table()->model()->index(0, 0).data(Qt::CheckStateRole).toInt(), int(Qt::PartiallyChecked));
        QVERIFY(dialog->enterButton()->isEnabled());
    }

    // Closing either picker gives the keys back to its field of this dialog, so the walk by
    // Tab goes on from there.
    void theKeysComeBackFromThePickers()
    {
        SupplierSettlementDialog *dialog = openFor("Ram");
        QTRY_VERIFY(dialog->table()->hasFocus());
        dialog->modesButton()->setFocus();
        QTest::keyClick(dialog->modesButton(), Qt::Key_Return);
        PaymentModePickerDialog *picker = nullptr;
        QTRY_VERIFY((picker = openDialog<PaymentModePickerDialog>(m_fixture->window())));
        // Focus must have moved into the picker before it is moved on by hand, or the late arrival
        // could take it away again. A null focus widget simply counts as not yet.
        QTRY_VERIFY(picker->isAncestorOf(QApplication::focusWidget()));
        picker->modeBoxes().first()->setFocus();
        QTest::keyClick(picker->modeBoxes().first(), Qt::Key_Space);
        QVERIFY(picker->modeBoxes().first()->isChecked());
        picker->doneButton()->setFocus();
        QTest::keyClick(picker->doneButton(), Qt::Key_Return);
        QTRY_VERIFY(!openDialog<PaymentModePickerDialog>(m_fixture->window()));
        QTRY_COMPARE(QApplication::focusWidget(), dialog->modesButton());

        // The key goes to whatever really has the focus, so the walk proves where it continues
        // from.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), dialog->dateButton());
        QTest::keyClick(dialog->dateButton(), Qt::Key_Return);
        DatePickerDialog *date = nullptr;
        QTRY_VERIFY((date = openDialog<DatePickerDialog>(m_fixture->window())));
        // Cancelling must hand the focus back just as a confirmed choice does.
        date->reject();
        QTRY_VERIFY(!openDialog<DatePickerDialog>(m_fixture->window()));
        QTRY_COMPARE(QApplication::focusWidget(), dialog->dateButton());
    }

    // The reply is held on the server, which makes the time between sending and answer long enough
    // to inspect. The first half checks that nothing can close or resend, the second that the
    // entries survive the refusal.
    void aRefusedPaymentKeepsTheDialogBusyUntilTheReply()
    {
        SupplierSettlementDialog *dialog = openFor("Ram", false);
        typeAmount(dialog, "1200");
        // Ticks the mode straight on the controller. The picker has its own tests.
        controller().setPaymentModeTicked("Cash", true);
        QVERIFY(dialog->enterButton()->isEnabled());
        m_server->setReply(kPayment, {400, R"({"error":"Invoice B: 1200 paid, only 200 is due."})"});
        // Must come before the key press, or the reply could arrive before the busy state is
        // checked.
        m_server->hold(kPayment);
        dialog->amountInput()->setFocus();
        // Return in the amount input submits just like the Enter button.
        QTest::keyClick(dialog->amountInput(), Qt::Key_Return);
        QTRY_COMPARE(m_server->heldCount(kPayment), 1);
        QVERIFY(dialog->busy());
        QVERIFY(!dialog->enterButton()->isEnabled());
        dialog->closeButton()->click(); // not while busy
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(3, 3));
        QVERIFY(dialog->isVisible());
        QVERIFY(m_server->release(kPayment));
        QTRY_VERIFY(!dialog->busy());
        QVERIFY(dialog->isVisible());
        QVERIFY(dialog->errorLabel()->text().startsWith(SupplierSettlementController::kFailed));
        // The text is still exactly as typed, not rewritten as 1200.00.
        QCOMPARE(dialog->amountInput()->text(), QStringLiteral("1200"));
        QCOMPARE(dialog->modesButton()->toolTip(), QStringLiteral("Cash"));
        QVERIFY(dialog->enterButton()->isEnabled());
    }

    void aPaymentClosesTheDialog()
    {
        SupplierSettlementDialog *dialog = openFor("Ram", false);
        typeAmount(dialog, "1000");
        controller().setPaymentModeTicked("Card", true);
        m_server->setReply(kPayment, {200, "{}"});
        // Gives an answer to a reload of the outstanding list as well.
        m_server->setReply("/get_outstanding_suppliers_list/", {200, "[]"});
        dialog->enterButton()->click();
        QTRY_VERIFY(!openDialog<SupplierSettlementDialog>(m_fixture->window()));
        // The dialog closed after exactly one payment request, so the click was not sent twice.
        QCOMPARE(m_server->countFor(kPayment), 1);
    }

    void aClickOutsideClosesIt()
    {
        SupplierSettlementDialog *dialog = openFor("Ram");
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(3, 3));
        QTRY_VERIFY(!openDialog<SupplierSettlementDialog>(m_fixture->window()));
        // Leaving the dialog this way must not post a payment.
        QCOMPARE(m_server->countFor(kPayment), 0);
    }

    void tabWalksTheInputsInVisualOrder()
    {
        SupplierSettlementDialog *dialog = openFor("Ram");
        QTRY_VERIFY(dialog->table()->hasFocus());
        // Tab skips disabled widgets, so an amount and a mode are needed first for Enter to be a
        // stop on the walk.
        typeAmount(dialog, "100");
        controller().setPaymentModeTicked("Cash", true);
        dialog->table()->setFocus();
        const QList<QWidget *> order{dialog->amountInput(), dialog->modesButton(), dialog->dateButton(),
                                     dialog->enterButton()};
        for (QWidget *next : order) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QTRY_COMPARE(QApplication::focusWidget(), next);
        }
    }

    void theDatePickerRangeAndAPickedDate()
    {
        SupplierSettlementDialog *dialog = openFor("Ram");
        dialog->dateButton()->click();
        DatePickerDialog *picker = nullptr;
        QTRY_VERIFY((picker = openDialog<DatePickerDialog>(m_fixture->window())));
        QCOMPARE(picker->dateEdit()->minimumDate(), QDate(2022, 1, 1));
        QCOMPARE(picker->dateEdit()->maximumDate(), DateSelection::defaultFinalDate());
        // A picked date ends up in two places, the button's text and the session's payment date,
        // both in the same dd-MMM-yy form.
        picker->dateEdit()->setDate(QDate(2024, 3, 5));
        picker->accept();
        QTRY_COMPARE(dialog->dateButton()->text(), QStringLiteral("05-Mar-24"));
        QCOMPARE(SupplierModel::session().paymentDate, QStringLiteral("05-Mar-24"));
    }

    // Adds one input at a time: an amount alone is not enough, and amount plus mode is. The date
    // needs no step, because it starts as today.
    void enterNeedsAllInputs()
    {
        SupplierSettlementDialog *dialog = openFor("Ram");
        QVERIFY(!dialog->enterButton()->isEnabled());
        typeAmount(dialog, "100");
        QVERIFY(!dialog->enterButton()->isEnabled()); // no mode
        controller().setPaymentModeTicked("Cash", true);
        QVERIFY(dialog->enterButton()->isEnabled());
        // The C locale gives English month names whatever the machine's own settings are.
        QCOMPARE(dialog->dateButton()->text(), QLocale::c().toString(QDate::currentDate(), "dd-MMM-yy"));
    }
};

// Supplies main() with an application object. The .moc include has to follow because a Q_OBJECT
// class defined in a .cpp needs its generated code in the same file.
QTEST_MAIN(TestSupplierSettlementDialog)
#include "test_supplier_settlement_dialog.moc"
