// The settlement of a supplier's outstanding invoices: rows oldest first, an amount spread over
// chosen and unchosen invoices, returns standing as payment, the checks and their messages, the
// 800 ms evaluation, the payment body and the talk with the server, failures included.
#include "core/network/api_constants.h"
#include "core/state/shared_states.h"
#include "purchase/models/purchase_view_model.h"
#include "purchase/services/purchase_request.h"
#include "supplier/controllers/supplier_provider.h"
#include "supplier/controllers/supplier_settlement_controller.h"
#include "supplier/models/supplier_model.h"
#include "support/app_fixture.h"
#include "support/flash_text.h"
#include "support/scripted_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>
#include <memory>

namespace {

using Selection = SettlementInvoiceRow::Selection;
// The two paths serve both to script replies and to find or count requests, and they have to match
// the request path exactly, slashes included.
const QString kPayment = QStringLiteral("/add_supplier_invoice_payment/");
const QString kOutstanding = QStringLiteral("/get_outstanding_suppliers_list/");

// The net value is always 100 above the amount due, so a row that took the wrong one of the two
// would show: a due of 1000 comes with a net value of 1100. There is no purchase type in the
// record, and the rows are expected to say "main".
QJsonObject invoice(const QString &date, const QString &no, double due)
{
    return {{"invoiceDate", date}, {"invoiceNo", no}, {"purchaseID", "P-" + no}, {"invoiceNetValue", due + 100},
            {"pendingAmount", due}, {"paymentStatus", "Unpaid"}};
}

// The default date is also part of the text under which a return is offered as a mode, so the
// record and the text built from it must use the same one.
QJsonObject returnEntry(const QString &no, double value, const QString &date = "2024-03-05")
{
    return {{"returnNo", no}, {"totalReturnValue", value}, {"returnDate", date}};
}

// The supplier's outstanding record with invoices due as given, listed newest first so that
// building the rows must sort them.
QJsonObject supplierRecord(const QList<double> &dues, const QJsonArray &returns = {})
{
    // Index i becomes invoice number i + 1 on day i + 10 of January. Dues of 1000, 2500 and 800
    // are invoices 1 to 3 of the 10th to the 12th, appended as 3, 2, 1. Starting at 10 keeps the
    // day at two digits without padding, and the dates stay real for up to 22 dues.
    QJsonArray invoices;
    for (qsizetype i = dues.size() - 1; i >= 0; --i)
        invoices.append(invoice(QStringLiteral("2024-01-%1").arg(i + 10), QString::number(i + 1), dues.at(i)));
    return {{"supplierID", "S1"},    {"supplierName", "Ram Pharma"}, {"totalOutstandingValue", 0},
            {"invoices", invoices}, {"returns", returns}};
}

// Expected sums are turned into Money, so that they are compared in the type the controller
// calculates with and not as floating point numbers.
Money rupees(double x)
{
    return Money::fromDouble(x);
}

// The amounts come out in row order, oldest invoice first, which is also the order of the dues
// given to open(), so the two lists can be read side by side.
QList<double> paying(const SupplierSettlementController &c)
{
    QList<double> out;
    for (const SettlementInvoiceRow &row : c.model().invoiceRows)
        out << row.amountPaying.toDouble();
    return out;
}

QList<Selection> selection(const SupplierSettlementController &c)
{
    QList<Selection> out;
    for (const SettlementInvoiceRow &row : c.model().invoiceRows)
        out << row.isSelected;
    return out;
}

// The rule behind each change of the rows: what is being paid and what remains due add up to the
// original due. A failed QCOMPARE returns from this helper only; the test is marked as failed, but
// its function carries on.
void verifyBalanced(const SupplierSettlementController &c)
{
    for (const SettlementInvoiceRow &row : c.model().invoiceRows)
        QCOMPARE(row.amountPaying + row.amtDue, row.originalAmtDue);
}

} // namespace

class TestSupplierSettlement : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_fixture;
    // Kept apart from the fixture so that a test can destroy the server by itself and leave the
    // application running without anyone to answer.
    std::unique_ptr<ScriptedServer> m_server;
    QWidget *m_page = nullptr;

    // Fetched from the shared states at each call and not stored in a member, so no test holds on
    // to a controller from an earlier fixture.
    SupplierSettlementController &controller() { return *SharedStates::get<SupplierSettlementController>(); }

    // The list and the supplier ID have to be in place before beginSettlement(), which picks the
    // supplier's record out of that list by its ID. The fixed day makes the payment date
    // "09-Mar-24" in every test that opens this way.
    SupplierSettlementController &open(const QList<double> &dues, const QJsonArray &returns = {})
    {
        PurchaseViewModel::session().setTopOutStandingList({supplierRecord(dues, returns)});
        SupplierModel::session().supplierID = "S1";
        SupplierModel::session().supplierName = "Ram Pharma";
        SupplierSettlementController &c = controller();
        c.beginSettlement(QDate(2024, 3, 9));
        return c;
    }

    // Types the amount and lets its evaluation run.
    static void typeAmount(SupplierSettlementController &c, const QString &text)
    {
        // The text goes into the session as well as to the handler, as it would with a bound
        // input. Calling the evaluation directly spares each test the 800 ms; only the test of the
        // delay leaves it to the timer.
        SupplierModel::session().amountPaidController = text;
        c.handleManualAmountEdit(text);
        c.evaluateTypedAmount();
    }

    // The payment lies under "data" in the request body. Only the first payment sent is read, and
    // an empty object comes back if there was none.
    QJsonObject sentData() const
    {
        for (const RecordedRequest &r : m_server->requests())
            if (r.path == kPayment)
                return QJsonDocument::fromJson(r.body).object().value("data").toObject();
        return {};
    }

private Q_SLOTS:
    // The server has to exist before the base URL can be set, because its address is known only
    // then. The page is what the calls to the server are given as their context.
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        m_server = std::make_unique<ScriptedServer>();
        ApiConstants::setBaseUrl(m_server->baseUrl());
        m_page = m_fixture->pushPage();
    }
    void cleanup()
    {
        // The server may already be gone when a test has destroyed it; resetting an empty pointer
        // does nothing.
        m_server.reset();
        m_fixture.reset();
    }

    void openingBuildsRowsOldestFirst()
    {
        SupplierSettlementController &c = open({1000, 2500, 800}, {returnEntry("17", 250)});
        QCOMPARE(c.model().invoiceRows.size(), 3);
        // The invoice of 10 January is the last one in the record and the first one in the rows,
        // so the rows were sorted by date and not simply taken over.
        QCOMPARE(c.model().invoiceRows.at(0).date, QStringLiteral("10-Jan-24"));
        QCOMPARE(c.model().invoiceRows.at(2).originalAmtDue, rupees(800));
        QCOMPARE(c.model().invoiceRows.at(0).purchaseType.toString(), QStringLiteral("main"));
        QCOMPARE(SupplierModel::session().paymentDate, QStringLiteral("09-Mar-24"));
        QVERIFY(!SupplierModel::session().paymentMethod);
        // The six regular modes come first, followed by one entry for each return. The text of a
        // return entry doubles as its identity when it is ticked.
        QCOMPARE(SupplierModel::session().paymentModes,
                 (QStringList{"Cash", "UPI", "Card", "Net Banking", "Cheque", "Wallet",
                              QStringLiteral("₹250.00 | 2024-03-05 | Return No: 17")}));
        // The total is 1000 + 2500 + 800 = 4300. The return of 250 is not taken off; it counts
        // only once it is chosen as payment.
        QCOMPARE(c.getTotalAmtDue(), rupees(4300));
    }

    // The list holds a record, but for another ID. Finding none is no error: the rows and the
    // returns are just empty.
    void aSupplierWithoutRecordHasNoRows()
    {
        PurchaseViewModel::session().setTopOutStandingList({supplierRecord({100})});
        SupplierModel::session().supplierID = "S-OTHER";
        controller().beginSettlement();
        QVERIFY(controller().model().invoiceRows.isEmpty());
        QVERIFY(controller().model().supplierReturns.isEmpty());
    }

    // Each row gives the dues, the indexes ticked beforehand and the amount typed. When a message
    // is expected, the paid and state columns are not compared; only the message, the zero amount,
    // the kept text and the balance are.
    void spreading_data()
    {
        QTest::addColumn<QList<double>>("dues");
        QTest::addColumn<QList<int>>("ticked"); // invoices chosen before typing
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QList<double>>("paid");
        QTest::addColumn<QList<Selection>>("state");
        QTest::addColumn<QString>("message");
        const auto F = Selection::Full, P = Selection::Partial, O = Selection::Out;
        QTest::newRow("all paid in full") << QList<double>{1000, 500} << QList<int>{} << "1500"
                                          << QList<double>{1000, 500} << QList<Selection>{F, F} << "";
        QTest::newRow("one rupee over the total") << QList<double>{1000, 500} << QList<int>{} << "1501"
                                                  << QList<double>{0, 0} << QList<Selection>{O, O}
                                                  << "Total amount paid cannot exceed total due";
        // After the first invoice 0.60 is left, which is less than a rupee, so the second gets
        // nothing and stays out. The model's amount still reads 1000.60, although the rows add up
        // to 1000.
        QTest::newRow("remainder below a rupee dropped") << QList<double>{1000, 500} << QList<int>{} << "1000.60"
                                                         << QList<double>{1000, 0} << QList<Selection>{F, O} << "";
        QTest::newRow("one rupee reaches the next") << QList<double>{1000, 500} << QList<int>{} << "1001"
                                                    << QList<double>{1000, 1} << QList<Selection>{F, P} << "";
        // The limit of one rupee concerns what is left for an invoice, not fractions as such:
        // 3000.40 - 1000 leaves 2000.40, and the second invoice takes all of it, paise included.
        QTest::newRow("part of the second") << QList<double>{1000, 2500, 800} << QList<int>{} << "3000.40"
                                            << QList<double>{1000, 2000.40, 0} << QList<Selection>{F, P, O} << "";
        // Only the chosen invoices share the amount, still oldest first. The second is due 2500
        // and absorbs the whole 2000, so the third loses its tick, and the first gets nothing
        // because it was not chosen.
        QTest::newRow("chosen second and third, below the second")
            << QList<double>{1000, 2500, 800} << QList<int>{1, 2} << "2000" << QList<double>{0, 2000, 0}
            << QList<Selection>{O, P, O} << "";
        // The two chosen invoices come to 2500 + 800 = 3300, one rupee less than the amount. The
        // total of 4300 is not exceeded, so the message speaks of the selected invoices.
        QTest::newRow("chosen over their total")
            << QList<double>{1000, 2500, 800} << QList<int>{1, 2} << "3301" << QList<double>{0, 2500, 800}
            << QList<Selection>{O, F, F} << "Total amount paid cannot exceed total of selected invoices";
        QTest::newRow("empty text is nothing") << QList<double>{1000} << QList<int>{} << "" << QList<double>{0}
                                               << QList<Selection>{O} << "";
    }
    void spreading()
    {
        QFETCH(QList<double>, dues);
        QFETCH(QList<int>, ticked);
        QFETCH(QString, amount);
        QFETCH(QList<double>, paid);
        QFETCH(QList<Selection>, state);
        QFETCH(QString, message);
        SupplierSettlementController &c = open(dues);
        // Ticking has to come before typing, because a tick writes its own sum into the amount.
        // The typed text then replaces that sum and is spread over the invoices ticked.
        for (int index : ticked)
            c.toggleInvoiceSelection(index);
        typeAmount(c, amount);
        QCOMPARE(c.model().errorMessage.value_or(QString()), message);
        if (message.isEmpty()) {
            QCOMPARE(paying(c), paid);
            QCOMPARE(selection(c), state);
            // An empty text does not have to parse; the fallback to zero makes the same comparison
            // serve the empty row.
            QCOMPARE(c.model().amountPaid, Money::parse(amount).value_or(Money()));
        } else {
            // A refused amount leaves the rows as they were and pays nothing.
            QCOMPARE(c.model().amountPaid, Money());
            QCOMPARE(SupplierModel::session().amountPaidController, amount);
        }
        verifyBalanced(c);
    }

    void negativeAmountIsRefused()
    {
        SupplierSettlementController &c = open({100});
        typeAmount(c, "-5");
        QCOMPARE(*c.model().errorMessage, QStringLiteral("Amount cannot be negative"));
        QCOMPARE(c.model().amountPaid, Money());
    }

    void tickingAndUntickingInvoices()
    {
        SupplierSettlementController &c = open({1000, 2500});
        c.toggleInvoiceSelection(1);
        // Ticking pays an invoice in full and adds it to the amount: 2500, then 2500 + 1000 =
        // 3500, then 1000 once the second is unticked. The input text follows with two decimals.
        QCOMPARE(c.model().amountPaid, rupees(2500));
        QCOMPARE(SupplierModel::session().amountPaidController, QStringLiteral("2500.00"));
        c.toggleInvoiceSelection(0);
        QCOMPARE(c.model().amountPaid, rupees(3500));
        c.toggleInvoiceSelection(1);
        QCOMPARE(c.model().amountPaid, rupees(1000));
        QCOMPARE(selection(c), (QList<Selection>{Selection::Full, Selection::Out}));
        verifyBalanced(c);
        // Selecting all takes two steps: the flag is set first, and allInvoiceSelection() then
        // brings the rows and the amount into line with it.
        c.setSelectAll(true);
        c.allInvoiceSelection();
        QCOMPARE(c.model().amountPaid, rupees(3500));
        c.setSelectAll(false);
        c.allInvoiceSelection();
        QCOMPARE(c.model().amountPaid, Money());
        QCOMPARE(paying(c), (QList<double>{0, 0}));
    }

    void theEvaluationWaitsFor800msAfterTheLastChange()
    {
        SupplierSettlementController &c = open({1000});
        QSignalSpy spy(&c, &ChangeNotifier::changed);
        // The pauses of 200 ms are shorter than the delay of 800 ms, so no text is evaluated
        // between the keystrokes. After the last pause the evaluation is still pending and the
        // amount still zero; then only "125" is spread, never "1" or "12".
        for (const QString &text : QStringList{"1", "12", "125"}) {
            SupplierModel::session().amountPaidController = text;
            c.handleManualAmountEdit(text);
            QTest::qWait(200);
        }
        QVERIFY(c.amountEvaluationPending());
        QCOMPARE(c.model().amountPaid, Money());
        QTRY_VERIFY_WITH_TIMEOUT(!c.amountEvaluationPending(), 2000);
        QCOMPARE(c.model().amountPaid, rupees(125));
        QCOMPARE(paying(c), QList<double>{125});
    }

    void modesThatCanBeTicked()
    {
        const QString ret = QStringLiteral("₹250.00 | 2024-03-05 | Return No: 17");
        SupplierSettlementController &c = open({1000}, {returnEntry("17", 250)});
        // With nothing ticked, each mode is open. A regular mode then shuts out the other regular
        // modes and the returns, and a ticked return shuts out the regular modes, while the mode
        // that is ticked stays enabled so that it can be unticked.
        QVERIFY(!c.isDisabled("Cash") && !c.isDisabled(ret));
        c.setPaymentModeTicked("Cash", true);
        QVERIFY(!c.isDisabled("Cash"));
        QVERIFY(c.isDisabled("UPI") && c.isDisabled(ret));
        c.setPaymentModeTicked("UPI", true); // disabled: not taken
        // A disabled mode is turned away by the controller itself and not only by the look of the
        // list, so the selection is unchanged after the attempt.
        QCOMPARE(c.model().selectedPaymentModes, QStringList{"Cash"});
        c.setPaymentModeTicked("Cash", false);
        c.setPaymentModeTicked(ret, true);
        QVERIFY(c.isDisabled("Cash") && c.isDisabled("Wallet") && !c.isDisabled(ret));
    }

    // Returns can pay only up to what the invoices concerned are due, since a return cannot be
    // split. Where the row is invalid, the paid column shows the state left by the ticks, because
    // the refused returns change nothing.
    void returnsAsPayment_data()
    {
        QTest::addColumn<QList<int>>("ticked");
        QTest::addColumn<QStringList>("returns");
        QTest::addColumn<bool>("invalid");
        QTest::addColumn<QList<double>>("paid");
        QTest::addColumn<QString>("amount");
        // Dues 300 and 200; returns of 250 and 250.
        QTest::newRow("two returns equal to the total due")
            << QList<int>{} << QStringList{"17", "18"} << false << QList<double>{300, 200} << "500.00";
        // With no invoice chosen, the return is set against all of them, oldest first: the first
        // takes 250 of its 300, and nothing is left for the second.
        QTest::newRow("one return over all invoices")
            << QList<int>{} << QStringList{"17"} << false << QList<double>{250, 0} << "250.00";
        // The chosen invoice is due 200, less than the return of 250, so the return is refused and
        // the row keeps the 200 it got when it was ticked.
        QTest::newRow("one return over the chosen second")
            << QList<int>{1} << QStringList{"17"} << true << QList<double>{0, 200} << "200.00";
        // Ticking both had set 300 and 200. "Done" spreads the 250 afresh, so the first goes down
        // to 250 and the second to zero.
        QTest::newRow("one return over both chosen")
            << QList<int>{0, 1} << QStringList{"17"} << false << QList<double>{250, 0} << "250.00";
    }
    void returnsAsPayment()
    {
        QFETCH(QList<int>, ticked);
        QFETCH(QStringList, returns);
        QFETCH(bool, invalid);
        QFETCH(QList<double>, paid);
        QFETCH(QString, amount);
        SupplierSettlementController &c = open({300, 200}, {returnEntry("17", 250), returnEntry("18", 250)});
        for (int index : ticked)
            c.toggleInvoiceSelection(index);
        // The entry text is built by the same function that the mode list relies on, since a tick
        // is matched by its full text.
        for (const QString &no : returns)
            c.setPaymentModeTicked(SettlementModes::returnEntryText(returnEntry(no, 250)), true);
        c.applyReturnDistributionOnDone();
        QCOMPARE(c.model().isReturnInvalid, invalid);
        // Returns fix the amount, so the input is locked once they are accepted. A refused return
        // leaves it open for typing.
        QCOMPARE(c.model().isAmountEditable, invalid);
        if (invalid) {
            QCOMPARE(*c.model().errorMessage, QStringLiteral("Partial return can't be done"));
        } else {
            QVERIFY(!c.model().errorMessage);
            QCOMPARE(SupplierModel::session().amountPaidController, amount);
            QCOMPARE(c.model().selectedReturns.size(), returns.size());
        }
        QCOMPARE(paying(c), paid);
        verifyBalanced(c);
    }

    void changingTheInvoicesAfterReturnsEmptiesTheModes()
    {
        SupplierSettlementController &c = open({300, 200}, {returnEntry("17", 250)});
        c.setPaymentModeTicked(SettlementModes::returnEntryText(returnEntry("17", 250)), true);
        c.applyReturnDistributionOnDone();
        QVERIFY(!c.model().isAmountEditable);
        // Choosing other invoices makes the spread of the returns stale, so the modes and returns
        // are dropped together. The input stays locked until "Done" is pressed with a regular
        // mode, here Cash.
        c.toggleInvoiceSelection(1);
        QVERIFY(c.model().selectedPaymentModes.isEmpty());
        QVERIFY(c.model().selectedReturns.isEmpty());
        QVERIFY(!c.model().isAmountEditable); // locked until "Done" with a regular mode
        c.setPaymentModeTicked("Cash", true);
        c.applyReturnDistributionOnDone();
        QVERIFY(c.model().isAmountEditable);
    }

    // The missing inputs are joined into one message in a fixed order: amount, mode of payment,
    // payment date.
    void missingInputs_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<bool>("mode");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("message");
        QTest::newRow("all") << "" << false << "" << "Please enter amount, mode of payment, payment date";
        QTest::newRow("mode") << "100" << false << "09-Mar-24" << "Please enter mode of payment";
        QTest::newRow("amount and date") << "" << true << "" << "Please enter amount, payment date";
    }
    void missingInputs()
    {
        QFETCH(QString, amount);
        QFETCH(bool, mode);
        QFETCH(QString, date);
        QFETCH(QString, message);
        SupplierSettlementController &c = open({1000});
        typeAmount(c, amount);
        if (mode)
            c.setPaymentModeTicked("Cash", true);
        // Set after open(), because beginSettlement() writes a payment date of its own and would
        // replace an empty one set earlier.
        SupplierModel::session().paymentDate = date;
        // waitFor() runs an event loop until the coroutine has finished, which lets an ordinary
        // test slot check its result. The false means that the payment is not made from the
        // supplier view.
        QCOMPARE(QCoro::waitFor(c.validateInputsAndSubmit(m_page, false)),
                 SupplierSettlementController::Submission::Refused);
        QCOMPARE(c.model().errorMessage.value_or(QString()), message);
        QCOMPARE(m_server->countFor(kPayment), 0);
    }

    // Amounts of 0.4 and 0.9 are below one rupee, so no invoice gets anything, and 5000 is more
    // than the 3000 due. In all three cases there is nothing to pay.
    void nothingIsSentForLessThanARupeeOrARefusedAmount_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::newRow("below half a rupee") << "0.4";
        QTest::newRow("below a rupee") << "0.9";
        QTest::newRow("refused") << "5000";
    }
    void nothingIsSentForLessThanARupeeOrARefusedAmount()
    {
        QFETCH(QString, amount);
        SupplierSettlementController &c = open({1000, 2000});
        typeAmount(c, amount);
        // With a mode ticked and the date set by open(), the amount is the only possible reason
        // for the refusal.
        c.setPaymentModeTicked("Cash", true);
        QCOMPARE(QCoro::waitFor(c.validateInputsAndSubmit(m_page, false)),
                 SupplierSettlementController::Submission::Refused);
        QCOMPARE(m_server->countFor(kPayment), 0);
    }

    // The amount sent is the sum of the lines and not the text typed: 2499.50 goes out as 1000 +
    // 1499.5, while 1000.60 goes out as 1000 with a single line.
    void thePaymentBody_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<double>("paymentAmount");
        QTest::addColumn<QList<double>>("lines");
        QTest::newRow("half a rupee is sent as it is") << "2499.50" << 2499.5 << QList<double>{1000, 1499.5};
        QTest::newRow("a dropped remainder is not sent") << "1000.60" << 1000.0 << QList<double>{1000};
        QTest::newRow("whole") << "3000" << 3000.0 << QList<double>{1000, 2000};
    }
    void thePaymentBody()
    {
        QFETCH(QString, amount);
        QFETCH(double, paymentAmount);
        QFETCH(QList<double>, lines);
        SupplierSettlementController &c = open({1000, 2000});
        typeAmount(c, amount);
        c.setPaymentModeTicked("UPI", true);
        // A successful payment is followed by a reload of the outstanding list, so both endpoints
        // need a reply before the submission starts.
        m_server->setReply(kPayment, {200, R"({"message":"ok"})"});
        m_server->setReply(kOutstanding, {200, "[]"});
        QCOMPARE(QCoro::waitFor(c.validateInputsAndSubmit(m_page, false)),
                 SupplierSettlementController::Submission::Sent);
        const QJsonObject data = sentData();
        QCOMPARE(data.value("supplierID").toString(), QStringLiteral("S1"));
        QCOMPARE(data.value("paymentMethod").toString(), QStringLiteral("UPI"));
        QCOMPARE(data.value("paymentAmount").toDouble(), paymentAmount);
        QCOMPARE(data.value("paymentDate").toString(), QStringLiteral("09-Mar-24"));
        QCOMPARE(data.value("isReturnIncluded").toBool(), false);
        QList<double> sent;
        // Only invoices that receive something have a line, so the number of lines is checked
        // along with their amounts.
        for (const QJsonValue &line : data.value("paymentArray").toArray()) {
            sent << line.toObject().value("amountPaying").toDouble();
            QVERIFY(line.toObject().value("purchaseID").toString().startsWith("P-"));
            QCOMPARE(line.toObject().value("purchaseType").toString(), QStringLiteral("main"));
        }
        QCOMPARE(sent, lines);
        QCOMPARE(*SupplierModel::session().paymentMethod, QStringLiteral("UPI"));
        QCOMPARE(flashText(m_fixture->window()), QStringLiteral("Balance updated successfully"));
        // The reload ends the loading flag and clears the modes.
        QTRY_VERIFY(!SharedStates::get<SupplierProvider>()->isLoading());
        QVERIFY(c.model().selectedPaymentModes.isEmpty());
    }

    void aReturnPaymentNamesItsReturns()
    {
        SupplierSettlementController &c = open({300, 200}, {returnEntry("17", 250), returnEntry("18", 100)});
        // The returns are ticked as 18 and then 17, against their order in the record, and the
        // body lists 18 first: the order of ticking is kept. Their sum of 100 + 250 is the payment
        // of 350.
        c.setPaymentModeTicked(SettlementModes::returnEntryText(returnEntry("18", 100)), true);
        c.setPaymentModeTicked(SettlementModes::returnEntryText(returnEntry("17", 250)), true);
        c.applyReturnDistributionOnDone();
        m_server->setReply(kPayment, {200, "{}"});
        m_server->setReply(kOutstanding, {200, "[]"});
        QCOMPARE(QCoro::waitFor(c.validateInputsAndSubmit(m_page, false)),
                 SupplierSettlementController::Submission::Sent);
        const QJsonObject data = sentData();
        QCOMPARE(data.value("isReturnIncluded").toBool(), true);
        QCOMPARE(data.value("paymentAmount").toDouble(), 350.0);
        const QJsonArray returns = data.value("returns").toArray();
        QCOMPARE(returns.size(), 2);
        QCOMPARE(returns.at(0).toObject().value("returnNo").toString(), QStringLiteral("18"));
        QCOMPARE(returns.at(0).toObject().value("returnAmount").toDouble(), 100.0);
        // The text of the mode is made of the ticked entries joined by a comma and a blank, so the
        // return number of the first entry is followed by that separator.
        QVERIFY(data.value("paymentMethod").toString().contains("Return No: 18, "));
    }

    // A refusal by the server is reported as the fixed failure text, a colon and the server's own
    // "error". The mode and the spread of 1000 and 500 stay for another attempt, the loading and
    // progress flags are released, and no reload is asked for.
    void aRefusedPaymentKeepsTheEntries()
    {
        SupplierSettlementController &c = open({1000, 2000});
        typeAmount(c, "1500");
        c.setPaymentModeTicked("Cash", true);
        m_server->setReply(kPayment, {400, R"({"error":"Invoice 1: 1500 paid, only 1000 is due."})"});
        QCOMPARE(QCoro::waitFor(c.validateInputsAndSubmit(m_page, false)),
                 SupplierSettlementController::Submission::Failed);
        QCOMPARE(*c.model().errorMessage,
                 SupplierSettlementController::kFailed + ": Invoice 1: 1500 paid, only 1000 is due.");
        QCOMPARE(c.model().selectedPaymentModes, QStringList{"Cash"});
        QCOMPARE(paying(c), (QList<double>{1000, 500}));
        QVERIFY(!SharedStates::get<SupplierProvider>()->isLoading());
        QVERIFY(!c.paymentInProgress());
        QCOMPARE(m_server->countFor(kOutstanding), 0);
    }

    void onePaymentAtATime()
    {
        SupplierSettlementController &c = open({1000});
        typeAmount(c, "100");
        c.setPaymentModeTicked("Cash", true);
        // Holding the reply keeps the first payment under way for as long as the test needs. It
        // has to be set before the submission, or the reply could be out already.
        m_server->hold(kPayment);
        m_server->setReply(kPayment, {200, "{}"});
        m_server->setReply(kOutstanding, {200, "[]"});
        // The task is kept in a variable and not waited for, so that a second attempt can be made
        // while the first is unfinished. The held count tells when its request has reached the
        // server.
        QCoro::Task<SupplierSettlementController::Submission> first = c.validateInputsAndSubmit(m_page, false);
        QTRY_COMPARE(m_server->heldCount(kPayment), 1);
        QVERIFY(c.paymentInProgress());
        QVERIFY(SharedStates::get<SupplierProvider>()->isLoading());
        QCOMPARE(QCoro::waitFor(c.validateInputsAndSubmit(m_page, false)),
                 SupplierSettlementController::Submission::Busy);
        // pushPayment() is tried directly as well: the guard against a second payment must also
        // hold for a caller that skips the validation.
        QCOMPARE(QCoro::waitFor(c.pushPayment(m_page, "S1", true)), SupplierSettlementController::Submission::Busy);
        QVERIFY(m_server->release(kPayment));
        // The task is moved into waitFor() because it cannot be copied. The count of one
        // afterwards shows that neither busy attempt was sent later.
        QCOMPARE(QCoro::waitFor(std::move(first)), SupplierSettlementController::Submission::Sent);
        QCOMPARE(m_server->countFor(kPayment), 1);
    }

    void aPaymentWithoutReplyClearsLoadingAndReloads()
    {
        SupplierSettlementController &c = open({1000});
        typeAmount(c, "100");
        c.setPaymentModeTicked("Cash", true);
        // Destroying the server leaves the base URL pointing at nobody, so the request fails
        // without any HTTP status, unlike the refusal with a 400.
        m_server.reset();
        QCOMPARE(QCoro::waitFor(c.validateInputsAndSubmit(m_page, false)),
                 SupplierSettlementController::Submission::Failed);
        // Only the beginning is compared, since the rest of the text depends on the network error.
        QVERIFY(c.model().errorMessage->startsWith(SupplierSettlementController::kFailed));
        QTRY_VERIFY(!SharedStates::get<SupplierProvider>()->isLoading());
        // The list shown stays when the reload fails too.
        QCOMPARE(PurchaseViewModel::session().topOutStandingListData().size(), 1);
    }

    void fromTheSupplierViewTheBalanceDropsByWhatWasSent()
    {
        SupplierSettlementController &c = open({1234.56});
        // The balance is held as text in the session and is reckoned anew after the payment:
        // 1234.56 - 100.40 = 1134.16.
        SupplierModel::session().totalOutstandingValue = "1234.56";
        typeAmount(c, "100.40");
        c.setPaymentModeTicked("Cash", true);
        m_server->setReply(kPayment, {200, "{}"});
        m_server->setReply(kOutstanding, {200, "[]"});
        m_server->setReply("/get_supplier_all_invoices/", {200, "[]"});
        QCOMPARE(QCoro::waitFor(c.validateInputsAndSubmit(m_page, true)),
                 SupplierSettlementController::Submission::Sent);
        QCOMPARE(SupplierModel::session().totalOutstandingValue, QStringLiteral("1134.16"));
        // Paying from the supplier view also resets the range of its transactions to the 175 days
        // up to today and fetches them again. That request may come after the submission has
        // ended, which is why its count is polled for.
        QCOMPARE(SupplierModel::session().toDate, QDate::currentDate().toString("yyyy-MM-dd"));
        QCOMPARE(SupplierModel::session().fromDate, QDate::currentDate().addDays(-175).toString("yyyy-MM-dd"));
        QTRY_COMPARE(m_server->countFor("/get_supplier_all_invoices/"), 1);
    }

    void theReloadReplacesTheListAndItsTotal()
    {
        open({1000});
        QJsonObject a = supplierRecord({500}, {returnEntry("9", 20)});
        a["totalOutstandingValue"] = 500.25;
        // A record without invoices and returns is accepted by the reload and still counts towards
        // the total.
        QJsonObject b{{"supplierID", "S2"}, {"supplierName", "Anvi"}, {"totalOutstandingValue", 99.5}};
        m_server->setReply(kOutstanding, {200, QJsonDocument(QJsonArray{a, b}).toJson()});
        // The supplier sent second comes out first in the list, so the reload puts the records
        // into an order of its own. The overall figure is added up from the records: 500.25 + 99.5
        // = 599.75.
        QCoro::waitFor(controller().getOutstandingSupplierList(m_page));
        QCOMPARE(PurchaseViewModel::session().topOutStandingListData().first().value("supplierName").toString(),
                 QStringLiteral("Anvi"));
        QCOMPARE(SupplierModel::session().totalOutstandingOfSuppliers, rupees(599.75));
        // Six regular modes and the return of S1, which is still the current supplier, make seven.
        // The reload therefore refreshes the modes offered as well as the list.
        QCOMPARE(SupplierModel::session().paymentModes.size(), 7);
    }

    void theTransactionQueryIsEncoded()
    {
        SupplierModel &shared = SupplierModel::session();
        shared.fromDate = "2024-01-01";
        shared.toDate = "2024-06-29";
        // The blank and the ampersand are the point of this ID: sent raw, "&x" would end the value
        // and begin another parameter, and the server would look for "S 1".
        shared.supplierID = "S 1&x";
        shared.selectedPaymentStatuses = {"Unpaid", "Partially Paid"};
        shared.selectedTransactionTypes = {"Purchase", "Expiry Return"};
        m_server->setReply("/get_supplier_all_invoices/", {200, R"([{"invoiceNo":"7"}])"});
        QCoro::waitFor(controller().fetchtransactionDataByDateRange(m_page));
        QCOMPARE(m_server->countFor("/get_supplier_all_invoices/"), 1);
        const RecordedRequest &sent = m_server->requests().last();
        QUrlQuery query(sent.query);
        // Asking for the fully decoded value undoes the encoding, so the comparison is with the
        // text as it was set. The statuses travel as a single parameter, joined by commas without
        // blanks.
        QCOMPARE(query.queryItemValue("supplierID", QUrl::FullyDecoded), QStringLiteral("S 1&x"));
        QCOMPARE(query.queryItemValue("paymentStatuses", QUrl::FullyDecoded), QStringLiteral("Unpaid,Partially Paid"));
        QCOMPARE(shared.transactionextractedData.size(), 1);
        // A reply that is no list keeps the rows.
        m_server->setReply("/get_supplier_all_invoices/", {200, "{\"oops\":1}"});
        // The second reply is valid JSON with status 200 but an object instead of an array, so the
        // shape alone makes it unusable, and the row fetched before has to survive.
        QCoro::waitFor(controller().fetchtransactionDataByDateRange(m_page));
        QCOMPARE(shared.transactionextractedData.size(), 1);
    }
};

QTEST_MAIN(TestSupplierSettlement)
#include "test_supplier_settlement.moc"
