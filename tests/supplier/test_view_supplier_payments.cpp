/*
 * Checks the supplier payment feature at three levels, from plain rules to the whole page. The
 * first test class drives InvoicePaymentState alone with JSON rows, the second turns a transaction
 * into a purchase bill and item texts, and the third opens ViewSupplier against a scripted HTTP
 * server and follows a payment from popup to request, reply, row and balance. They share the JSON
 * builders and path constants of the unnamed namespace, so one record serves as server reply,
 * input and expected value. Page tests must wait for the four loaded rows before they touch the
 * table.
 */
#include "core/calculations/calculation_clock.h"
#include "core/navigation/navigator.h"
#include "core/network/api_constants.h"
#include "core/state/shared_states.h"
#include "printing/models/purchase_bill_model.h"
#include "purchase/models/purchase_view_model.h"
#include "purchase/services/purchase_request.h"
#include "supplier/controllers/supplier_provider.h"
#include "supplier/controllers/supplier_settlement_controller.h"
#include "supplier/models/supplier_model.h"
#include "supplier/models/supplier_transactions_model.h"
#include "supplier/views/invoice_payment_popup.h"
#include "supplier/views/invoice_payment_state.h"
#include "supplier/views/register_supplier_popup.h"
#include "supplier/views/supplier_side_panel.h"
#include "supplier/views/view_supplier.h"
#include "support/app_fixture.h"
#include "support/fake_platform_services.h"
#include "support/scripted_server.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>

namespace {

// The server's replies, held requests and recorded requests are all looked up by these paths. They
// are compared with the path alone, without the query string, so they must match exactly,
// including the closing slash.
const QString kLookup = QStringLiteral("/getSupplierByID/");
const QString kQuery = QStringLiteral("/get_supplier_all_invoices/");
const QString kPay = QStringLiteral("/add_supplier_invoice_payment/");
const QString kOutstanding = QStringLiteral("/get_outstanding_suppliers_list/");
// The text is the identity of a return in the payment modes: ticking, disabling and the sent
// paymentMethod all use the whole line. It has to agree with returnsOfSupplier(), where value 300
// becomes "₹300.00", followed by the return date and number. Changing one without the other makes
// the entry match no return.
const QString kReturn300 = QStringLiteral("₹300.00 | 2025-01-10 | Return No: R-1");
const QString kReturn250 = QStringLiteral("₹250.00 | 2025-01-20 | Return No: R-2");

// Has no supplier type and no credit period on purpose of the edit test, which expects the first
// to stay as it was in the form and the second to read "None".
QJsonObject supplierRecord()
{
    return QJsonObject{{QStringLiteral("supplierID"), QStringLiteral("SUP-7")},
                       {QStringLiteral("entityName"), QStringLiteral("Halvestra Distributors")},
                       {QStringLiteral("adminContactNo"), QStringLiteral("+919812345678")},
                       {QStringLiteral("adminEmail"), QStringLiteral("accounts@halvestra.in")},
                       {QStringLiteral("gst"), QStringLiteral("27AAACH1234F1Z5")},
                       {QStringLiteral("unitNo"), QStringLiteral("12")},
                       {QStringLiteral("street"), QStringLiteral("MG Road")},
                       {QStringLiteral("city"), QStringLiteral("Pune")},
                       {QStringLiteral("pin"), QStringLiteral("411001")},
                       {QStringLiteral("PAN"), QStringLiteral("AAACH1234F")},
                       {QStringLiteral("dlNO20"), QStringLiteral("DL-20-9")},
                       {QStringLiteral("bankAccNumber"), QStringLiteral("001122")}};
}

// The value stays a JSON number, so the tests also cover its formatting to two decimals in the
// mode line.
QJsonObject returnRecord(const QString &no, double value, const QString &date)
{
    return QJsonObject{{QStringLiteral("returnNo"), no},
                       {QStringLiteral("totalReturnValue"), value},
                       {QStringLiteral("returnDate"), date}};
}

// Together the two returns come to 550, the figure on which the limit cases turn: above an invoice
// of 500, above a typed 400, and equal to 550.
QJsonArray returnsOfSupplier()
{
    return {returnRecord(QStringLiteral("R-1"), 300, QStringLiteral("2025-01-10")),
            returnRecord(QStringLiteral("R-2"), 250, QStringLiteral("2025-01-20"))};
}

// PaidAmount is worked out as value minus pending, so 500 with nothing pending gives 500 paid. The
// status is not derived from the amounts: a caller that wants a paid row must pass "Paid" itself,
// as INV-3 does. The purchase ID is the invoice number with "P-" in front. There is no
// purchaseType and no item list unless the caller inserts them.
QJsonObject invoiceRow(const QString &no, double value, double pending, const QString &status = QStringLiteral("Unpaid"))
{
    return QJsonObject{{QStringLiteral("invoiceNo"), no},
                       {QStringLiteral("purchaseID"), QStringLiteral("P-") + no},
                       {QStringLiteral("invoiceDate"), QStringLiteral("2025-02-01")},
                       {QStringLiteral("invoiceNetValue"), value},
                       {QStringLiteral("pendingAmount"), pending},
                       {QStringLiteral("PaidAmount"), value - pending},
                       {QStringLiteral("paymentStatus"), status}};
}

// Four rows that differ in what can be done with them: INV-1 is unpaid and has an item, INV-2 is
// unpaid without items, R-1 is an unsettled return, and INV-3 is paid. The page tests rely on this
// mix, for example two rows left by an "Unpaid" filter and nothing to print for INV-2. Adding a
// row changes the count of 4 they wait for.
QJsonArray transactionRows()
{
    QJsonObject first = invoiceRow(QStringLiteral("INV-1"), 1000, 1000);
    // Differs from the "main" that is sent for a row without a type, so a test can tell that the
    // row's own value was used.
    first.insert(QStringLiteral("purchaseType"), QStringLiteral("aux"));
    first.insert(QStringLiteral("inventoryDetails"),
                 QJsonArray{QJsonObject{{QStringLiteral("skuName"), QStringLiteral("Paracip 500")},
                                        {QStringLiteral("pack"), QStringLiteral("10 Tablets")},
                                        {QStringLiteral("MRP"), 40},
                                        {QStringLiteral("purchasedPrice"), 25},
                                        {QStringLiteral("purchasedQuantity"), 10},
                                        {QStringLiteral("freeQuantity"), 2},
                                        {QStringLiteral("purchaseDiscountPercent"), 5},
                                        {QStringLiteral("gst"), 12}}});
    QJsonObject ret = returnRecord(QStringLiteral("R-1"), 300, QStringLiteral("2025-01-10"));
    // Settlement of a return is kept under its own key, not in paymentStatus, which is why a
    // filter on paymentStatus "Unpaid" leaves the return out.
    ret.insert(QStringLiteral("status_payment_settle"), QStringLiteral("Unsettled"));
    return {first, invoiceRow(QStringLiteral("INV-2"), 600, 600), ret,
            invoiceRow(QStringLiteral("INV-3"), 500, 0, QStringLiteral("Paid"))};
}

// An array is written as an array and anything else goes through toObject(), so a plain string or
// number would come out as an empty object. Pass only arrays and objects.
ScriptedReply json(const QJsonValue &value, int status = 200)
{
    const QJsonDocument doc = value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
    return ScriptedReply{status, doc.toJson(QJsonDocument::Compact)};
}

// The returns are a parameter so that a test can answer a later request with one return fewer, as
// after a payment that used it. The total of 1600 is the pending 1000 of INV-1 plus the 600 of
// INV-2; the page under test starts from the balance given to its constructor instead.
QJsonObject outstandingEntry(const QJsonArray &returns)
{
    return QJsonObject{{QStringLiteral("supplierID"), QStringLiteral("SUP-7")},
                       {QStringLiteral("supplierName"), QStringLiteral("Halvestra Distributors")},
                       {QStringLiteral("totalOutstandingValue"), 1600},
                       {QStringLiteral("invoices"), QJsonArray()},
                       {QStringLiteral("returns"), returns}};
}

} // namespace

// The payment rules of one purchase row, without widgets.
class TestInvoicePaymentState : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Plain modes exclude everything else, while returns may be combined with each other. The
    // ticked line itself must stay enabled, or it could not be unticked again.
    void whichLinesAreDisabled_data()
    {
        QTest::addColumn<QStringList>("ticked");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("disabled");
        QTest::newRow("nothing ticked") << QStringList() << kReturn300 << false;
        QTest::newRow("UPI ticked: cash off") << QStringList{"UPI"} << QStringLiteral("Cash") << true;
        QTest::newRow("UPI ticked: a return off") << QStringList{"UPI"} << kReturn300 << true;
        QTest::newRow("UPI ticked: UPI itself on") << QStringList{"UPI"} << QStringLiteral("UPI") << false;
        QTest::newRow("a return ticked: cash off") << QStringList{kReturn300} << QStringLiteral("Cash") << true;
        QTest::newRow("a return ticked: another return on") << QStringList{kReturn300} << kReturn250 << false;
    }
    void whichLinesAreDisabled()
    {
        QFETCH(QStringList, ticked);
        QFETCH(QString, entry);
        QFETCH(bool, disabled);
        InvoicePaymentState state;
        // The amount is set before ticking, and 900 is above both returns together, so neither
        // limit on returns plays a part in these rows.
        state.setAmountText(QStringLiteral("900"));
        // The last argument is the row shown in the table, which serves as a fallback for the
        // invoice value. It can stay empty here because the invoice row carries its own value.
        for (const QString &mode : ticked)
            state.toggle(mode, returnsOfSupplier(), invoiceRow("A", 1000, 1000), {});
        QCOMPARE(state.isDisabled(entry), disabled);
        // A disabled line cannot be ticked.
        if (disabled) {
            // Asks the state directly, since a disabled menu line would not let a click through.
            // The refusal must hold in toggle() itself, for callers that do not go through the
            // menu.
            state.toggle(entry, returnsOfSupplier(), invoiceRow("A", 1000, 1000), {});
            QVERIFY(!state.isTicked(entry));
        }
    }

    // Each error row breaks only one of the two limits, so the expected message is unambiguous.
    // With 550 in returns, an invoice of 500 and 600 typed only the invoice is exceeded; with an
    // invoice of 600 and 400 typed only the amount is. Both limits are inclusive: 550 against 550
    // passes.
    void returnsAgainstInvoiceAndAmount_data()
    {
        QTest::addColumn<double>("invoice");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("returns");
        QTest::addColumn<QString>("error");
        QTest::newRow("300 + 250 over an invoice of 500")
            << 500.0 << "600" << QStringList{kReturn300, kReturn250} << InvoicePaymentState::kReturnsOverInvoice;
        QTest::newRow("300 + 250 over 400 typed")
            << 600.0 << "400" << QStringList{kReturn300, kReturn250} << InvoicePaymentState::kReturnsOverAmount;
        QTest::newRow("equal is no error") << 550.0 << "550" << QStringList{kReturn300, kReturn250} << QString();
        QTest::newRow("one return within both") << 600.0 << "400" << QStringList{kReturn300} << QString();
    }
    void returnsAgainstInvoiceAndAmount()
    {
        QFETCH(double, invoice);
        QFETCH(QString, typed);
        QFETCH(QStringList, returns);
        QFETCH(QString, error);
        InvoicePaymentState state;
        state.open(QDate(2025, 3, 5));
        state.setAmountText(typed);
        // The returns are ticked one after the other, so the sum builds up over the calls: 300
        // alone is within 500, and only the second tick brings it to 550.
        for (const QString &entry : returns)
            state.toggle(entry, returnsOfSupplier(), invoiceRow("A", invoice, invoice), {});
        QCOMPARE(state.amountText(), typed); // a return keeps the amount
        // No error is an empty optional, which value_or() turns into the empty text that the data
        // rows use for "no error".
        QCOMPARE(state.paymentError().value_or(QString()), error);
        QCOMPARE(state.enterEnabled(), error.isEmpty());
        QCOMPARE(state.selectedReturns().size(), returns.size());
    }

    // The invoice value is read from the invoice row first and, when the key is missing, from the
    // row shown in the table. The first fallback of 200 is below the return of 300 and gives an
    // error; the second of 900 is above it and gives none.
    void theInvoiceValueFallsBackToTheShownRow()
    {
        InvoicePaymentState state;
        state.setAmountText(QStringLiteral("400"));
        QJsonObject bare = invoiceRow("A", 0, 0);
        // The key has to be removed, not left at 0: the case is about a row without a value, not
        // about an invoice worth nothing.
        bare.remove(QStringLiteral("invoiceNetValue"));
        state.toggle(kReturn300, returnsOfSupplier(), bare, invoiceRow("A", 200, 200));
        QCOMPARE(state.paymentError().value_or(QString()), InvoicePaymentState::kReturnsOverInvoice);
        // The second toggle of the same line unticks it, so the next one ticks it afresh against
        // the new fallback row. The amount is typed again so that the case does not depend on what
        // unticking did to it.
        state.toggle(kReturn300, returnsOfSupplier(), bare, invoiceRow("A", 200, 200));
        state.setAmountText(QStringLiteral("400"));
        state.toggle(kReturn300, returnsOfSupplier(), bare, invoiceRow("A", 900, 900));
        QVERIFY(!state.paymentError());
    }

    // Ticking a plain mode empties the typed amount, while ticking a return keeps it. Tests that
    // need both a plain mode and an amount therefore tick first and type afterwards. Unticking the
    // last mode brings the placeholder text back.
    void aModeWithoutReturnsClearsTheAmount()
    {
        InvoicePaymentState state;
        state.open(QDate(2025, 3, 5));
        state.setAmountText(QStringLiteral("250"));
        state.toggle(QStringLiteral("Cash"), returnsOfSupplier(), invoiceRow("A", 1000, 1000), {});
        QCOMPARE(state.amountText(), QString());
        QVERIFY(!state.enterEnabled());
        QCOMPARE(state.modesText(), QStringLiteral("Cash"));
        state.toggle(QStringLiteral("Cash"), returnsOfSupplier(), invoiceRow("A", 1000, 1000), {});
        QCOMPARE(state.modesText(), QStringLiteral("Select Payment Modes"));
    }

    // The typed amount is rounded to the nearest whole number and the pending amount is rounded up
    // before they are compared. So 100 passes against 99.20, which becomes 100, and 100.4 passes
    // against 100, but 100.6 becomes 101 and is refused. A missing pending amount counts as 0, so
    // 0.5, rounded to 1, is already too much. An amount that rounds to 0 or cannot be read does
    // nothing and shows no error.
    void enter_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QVariant>("pending"); // invalid: the row has none
        QTest::addColumn<int>("outcome");
        // The outcomes travel through the data table as int, a type Qt Test can store and print
        // without the enum being registered.
        const int refused = int(InvoicePaymentState::Enter::Refused);
        const int nothing = int(InvoicePaymentState::Enter::Nothing);
        const int pay = int(InvoicePaymentState::Enter::Pay);
        QTest::newRow("0.4 rounds to nothing") << "0.4" << QVariant(100.0) << nothing;
        QTest::newRow("0.5 rounds to 1, no pending amount") << "0.5" << QVariant() << refused;
        QTest::newRow("no pending amount refuses 1") << "1" << QVariant() << refused;
        QTest::newRow("pending 99.20 rounds up to 100") << "100" << QVariant(99.2) << pay;
        QTest::newRow("100.6 rounds to 101 over 100") << "100.6" << QVariant(100.0) << refused;
        QTest::newRow("100.4 rounds to 100") << "100.4" << QVariant(100.0) << pay;
        QTest::newRow("a lone point is no amount") << "." << QVariant(100.0) << nothing;
    }
    void enter()
    {
        QFETCH(QString, typed);
        QFETCH(QVariant, pending);
        QFETCH(int, outcome);
        InvoicePaymentState state;
        state.open(QDate(2025, 3, 5));
        // Ticked before the amount is set, because ticking a plain mode would empty the amount.
        state.toggle(QStringLiteral("UPI"), {}, invoiceRow("A", 1000, 1000), {});
        state.setAmountText(typed);
        // Built without the pending key first and given one only if the data row has a valid
        // value, since a pending amount of 0 and a missing one are different rows.
        QJsonObject row = invoiceRow("A", 1000, 0);
        row.remove(QStringLiteral("pendingAmount"));
        if (pending.isValid())
            row.insert(QStringLiteral("pendingAmount"), pending.toDouble());
        QCOMPARE(int(state.enter(row)), outcome);
        QCOMPARE(state.paymentError().value_or(QString()),
                 outcome == int(InvoicePaymentState::Enter::Refused) ? InvoicePaymentState::kOverPending : QString());
        // A refusal locks Enter, and toggling any mode lifts the error. Here the toggle unticks
        // UPI, which is enough of a change.
        if (outcome == int(InvoicePaymentState::Enter::Refused)) {
            QVERIFY(!state.enterEnabled()); // until the selection changes
            state.toggle(QStringLiteral("UPI"), {}, row, {});
            QVERIFY(!state.paymentError());
        }
    }

    // Rounding is used only for the comparison with the pending amount: the body carries 450.5 as
    // typed, both as the total and on the single invoice line. A row without purchaseType is sent
    // as "main". The ticked return is sent twice, as the display line in paymentMethod and as
    // number and amount in returns, where it sets isReturnIncluded.
    void theBodyOfOneInvoice()
    {
        InvoicePaymentState state;
        state.open(QDate(2025, 3, 5));
        state.setAmountText(QStringLiteral("450.5"));
        QJsonObject row = invoiceRow("INV-9", 1000, 1000);
        state.toggle(kReturn300, returnsOfSupplier(), row, {});
        // Gives the content alone; in the recorded request the page tests find the same object
        // under "data".
        const QJsonObject body = state.paymentBody(QStringLiteral("SUP-7"), row).toObject();
        QCOMPARE(body.value("supplierID").toString(), QStringLiteral("SUP-7"));
        QCOMPARE(body.value("paymentMethod").toString(), kReturn300);
        QCOMPARE(body.value("paymentAmount").toDouble(), 450.5);
        QCOMPARE(body.value("paymentDate").toString(), QStringLiteral("05-Mar-25"));
        QCOMPARE(body.value("isReturnIncluded").toBool(), true);
        const QJsonArray lines = body.value("paymentArray").toArray();
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.first().toObject(),
                 (QJsonObject{{"invoiceNo", "INV-9"}, {"purchaseID", "P-INV-9"}, {"amountPaying", 450.5},
                              {"purchaseType", "main"}}));
        QCOMPARE(body.value("returns").toArray(),
                 (QJsonArray{QJsonObject{{"returnNo", "R-1"}, {"returnAmount", 300}}}));
    }

    // The balance is a text that is read, reduced and written with two decimals: 1234.56 less
    // 100.4 is 1134.16. An empty balance counts as 0, and the result may go below zero.
    void balanceAfterPaying_data()
    {
        QTest::addColumn<QString>("balance");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("after");
        QTest::newRow("to two decimals, nothing rounded first") << "1234.56" << "100.4" << "1134.16";
        QTest::newRow("a balance of 0") << "0" << "100" << "-100.00";
        QTest::newRow("no balance") << "" << "100" << "-100.00";
    }
    void balanceAfterPaying()
    {
        QFETCH(QString, balance);
        QFETCH(QString, amount);
        QFETCH(QString, after);
        QCOMPARE(InvoicePaymentState::balanceAfter(balance, Money::read(amount)), after);
    }

    // The third row pays 499.5 on top of 500, which makes 999.5 against an invoice of 999.2.
    // Rounded up, both come to 1000, so the invoice counts as paid.
    void paidStatus_data()
    {
        QTest::addColumn<double>("invoice");
        QTest::addColumn<double>("paidBefore");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("status");
        QTest::newRow("all of it") << 1000.0 << 0.0 << "1000" << "Paid";
        QTest::newRow("part") << 1000.0 << 0.0 << "400" << "Partially Paid";
        QTest::newRow("the rest, rounded up alike") << 999.2 << 500.0 << "499.5" << "Paid";
    }
    void paidStatus()
    {
        QFETCH(double, invoice);
        QFETCH(double, paidBefore);
        QFETCH(QString, amount);
        QFETCH(QString, status);
        // Passing invoice minus paidBefore as pending makes invoiceRow() work back to paidBefore
        // as PaidAmount. The row's status stays "Unpaid" even where 500 was paid before, so the
        // new status has to come from the amounts.
        QJsonObject row = invoiceRow("A", invoice, invoice - paidBefore);
        const QJsonObject paid = InvoicePaymentState::paidRecord(row, Money::read(amount));
        QCOMPARE(paid.value("paymentStatus").toString(), status);
        // Compared as Money, because a sum of doubles may differ in its last digits while the
        // amounts are equal.
        QCOMPARE(Money::fromDouble(paid.value("PaidAmount").toDouble()), Money::read(amount) + Money::fromDouble(paidBefore));
        QCOMPARE(SupplierTransactionsModel::isPayable(paid), status != QLatin1String("Paid"));
    }
};

// The purchase bill of a transaction.
class TestSupplierBill : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The bill is filled in two steps: billMap() joins the transaction with the supplier record,
    // and setDataToBillModel() writes the result into the texts of the bill. Numbers lose needless
    // decimals on the way, so 12.5 stays "12.5" and 1000 has no ".00".
    void theBillOfATransaction()
    {
        const QJsonObject transaction = transactionRows().first().toObject();
        QJsonObject withTotals = transaction;
        // The totals are inserted here because the shared transaction has none. They do not match
        // the item on purpose of the check: a goods value or tax taken from the grid instead of
        // the record would show.
        withTotals.insert("purchaseDiscountAmount", 12.5);
        withTotals.insert("totalGSTAmount", 30);
        withTotals.insert("valueOfGoods", 250);
        PurchaseBillModel bill;
        // A row left over from an earlier bill must not be printed again. Without the emptying,
        // the size below would be 2 and the first row blank.
        bill.rows.append(BillPurchaseGridData()); // emptied first
        SupplierBill::setDataToBillModel(bill, SupplierBill::billMap(withTotals, supplierRecord()));
        QCOMPARE(bill.party.supplierName, QStringLiteral("Halvestra Distributors"));
        QCOMPARE(bill.party.supplierAddress, QStringLiteral("12, MG Road, Pune, 411001"));
        QCOMPARE(bill.party.supplierContactNo, QStringLiteral("+919812345678"));
        QCOMPARE(bill.party.supplierGst, QStringLiteral("27AAACH1234F1Z5"));
        QCOMPARE(bill.party.invoiceNo, QStringLiteral("INV-1"));
        QCOMPARE(bill.party.invoiceDate, QStringLiteral("2025-02-01"));
        QCOMPARE(bill.payment.totalAmount, QStringLiteral("1000"));
        QCOMPARE(bill.payment.totalDiscount, QStringLiteral("12.5"));
        QCOMPARE(bill.payment.totalTax, QStringLiteral("30"));
        QCOMPARE(bill.payment.totalGoodsValue, QStringLiteral("250"));
        QVERIFY(bill.payment.amountInWords.contains(QStringLiteral("Thousand"), Qt::CaseInsensitive));
        QCOMPARE(bill.rows.size(), 1);
        const BillPurchaseGridData &row = bill.rows.first();
        QCOMPARE(row.skuName, QStringLiteral("Paracip 500"));
        QCOMPARE(row.mrp, QStringLiteral("40"));
        QCOMPARE(row.purchasedQuantity, QStringLiteral("10"));
        // The item has no batch number, and a missing text becomes an empty cell rather than a
        // placeholder. The 2 free units of the same item do not enter the amount: 266 is worked
        // out for the 10 purchased ones.
        QCOMPARE(row.batchNo, QString());
        // 10 at 25, 5 % off, 12 % GST: 237.50 + 28.50.
        QCOMPARE(row.amountWithGst, QStringLiteral("266"));
    }

    // A return has returnNo, returnDate and totalReturnValue, and none of them is used in place of
    // the invoice fields: the number and date stay empty and the total is "0", not "300". An empty
    // supplier record also gives an empty address, without stray commas.
    void aReturnPrintsWithoutInvoiceNumberAndTotalsAreZero()
    {
        PurchaseBillModel bill;
        SupplierBill::setDataToBillModel(
            bill, SupplierBill::billMap(returnRecord("R-1", 300, "2025-01-10"), QJsonObject{}));
        QCOMPARE(bill.party.invoiceNo, QString());
        QCOMPARE(bill.party.invoiceDate, QString());
        QCOMPARE(bill.party.supplierAddress, QString());
        QCOMPARE(bill.payment.totalAmount, QStringLiteral("0"));
        QCOMPARE(bill.payment.totalTax, QStringLiteral("0"));
        QVERIFY(bill.rows.isEmpty());
    }

    // Missing numbers and missing texts are shown differently: discount, MRP and price fall back
    // to 0, while the name and both quantities stay empty, which leaves " + " as the last text.
    void itemLineTexts()
    {
        QCOMPARE(SupplierSidePanel::itemTexts(transactionRows().first().toObject()
                                                  .value("inventoryDetails").toArray().first().toObject()),
                 (QStringList{"Paracip 500", "Discount 5%", "MRP Rs. 40", "Pur. Price Rs. 25", "10 + 2"}));
        QCOMPARE(SupplierSidePanel::itemTexts(QJsonObject{}),
                 (QStringList{"", "Discount 0%", "MRP Rs. 0", "Pur. Price Rs. 0", " + "}));
    }
};

// The page's payments, printing and supplier form against a scripted service.
class TestViewSupplierPayments : public QObject {
    Q_OBJECT
private:
    // Rebuilt for each test function and each data row, so that no window, held reply or recorded
    // request reaches the next one.
    std::unique_ptr<AppFixture> m_fixture;
    std::unique_ptr<ScriptedServer> m_server;

    // Returns as soon as the page is shown, before its rows have arrived; callers wait for the row
    // count. The page is handed to the navigator by push(), and callers do not delete it. The
    // balance is the page's starting value and is not read from the scripted replies.
    ViewSupplier *open(const QString &balance = QStringLiteral("1234.56"))
    {
        auto *view = new ViewSupplier(QStringLiteral("SUP-7"), balance);
        m_fixture->navigator()->push(view);
        m_fixture->window()->resize(1300, 800);
        m_fixture->window()->show();
        return view;
    }

    // Filters a copy of the record on every call, so it can be polled by QTRY_COMPARE while
    // requests are still coming in.
    QList<RecordedRequest> requestsTo(const QString &path) const
    {
        QList<RecordedRequest> list;
        for (const RecordedRequest &r : m_server->requests())
            if (r.path == path)
                list.append(r);
        return list;
    }

    // Searches the shown rows only, so a filtered-out record gives -1. The result holds until the
    // next load or filter change and has to be asked for again after one. The number must not be
    // empty: a return has no invoiceNo, which reads as an empty text and would match.
    int rowOf(ViewSupplier *view, const QString &no) const
    {
        for (int i = 0; i < view->model()->shownCount(); ++i) {
            const QJsonObject r = view->model()->shownRecord(i);
            if (r.value("invoiceNo").toString() == no || r.value("returnNo").toString() == no)
                return i;
        }
        return -1;
    }

    // Emits the table's clicked signal instead of aiming the mouse at a cell, so scrolling and
    // column widths do not matter. The popup must exist when the signal returns. The result is
    // null when the page opens none, as for a paid row or while another payment is out.
    InvoicePaymentPopup *openPopup(ViewSupplier *view, const QString &no)
    {
        const int row = rowOf(view, no);
        Q_EMIT view->table()->clicked(view->model()->index(row, SupplierTransactionsModel::PayAction));
        return qobject_cast<InvoicePaymentPopup *>(view->paymentPopup());
    }

    // Reads the same role that the view gets from the model, so it covers the row's own status as
    // well as the block during a running payment.
    bool payable(ViewSupplier *view, const QString &no) const
    {
        return view->model()
            ->index(rowOf(view, no), SupplierTransactionsModel::PayAction)
            .data(SupplierTransactionsModel::PayableRole)
            .toBool();
    }

    // A negative index means the latest payment. At least one must have been recorded, since
    // last() may not be called on an empty list, so callers first wait for the count to reach 1.
    QJsonObject sentData(int index = -1) const
    {
        const QList<RecordedRequest> sent = requestsTo(kPay);
        const RecordedRequest &r = index < 0 ? sent.last() : sent.at(index);
        return QJsonDocument::fromJson(r.body).object().value("data").toObject();
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and each data row. The clock, the base URL and
    // the replies must all be in place before open(), because the page starts loading once it is
    // shown. The fixed date of 5 March 2025 is what the popup shows as "05-Mar-25".
    void init()
    {
        CalculationClock::setNow([] { return QDateTime(QDate(2025, 3, 5), QTime(11, 0)); });
        m_fixture = std::make_unique<AppFixture>();
        m_server = std::make_unique<ScriptedServer>();
        ApiConstants::setBaseUrl(m_server->baseUrl());
        m_server->setReply(kLookup, json(supplierRecord()));
        m_server->setReply(kQuery, json(transactionRows()));
        m_server->setReply(kPay, json(QJsonObject{{"message", "ok"}}));
        m_server->setReply(kOutstanding, json(QJsonArray{outstandingEntry(returnsOfSupplier())}));
        // The outstanding list is also put straight into the session, so the supplier's returns
        // are known without a request for it. Tests can then expect exactly one such request after
        // a payment.
        PurchaseViewModel::session().setTopOutStandingList({outstandingEntry(returnsOfSupplier())});
    }
    // Runs after a failed test too. The fixture goes first, while the server its requests go to
    // still exists, and the clock comes last.
    void cleanup()
    {
        m_fixture.reset();
        m_server.reset();
        CalculationClock::reset();
    }

    // The six fixed modes come first and the returns follow in the order of the list. The menu
    // test relies on these positions, with the returns at index 6 and 7.
    void theModesHoldTheSuppliersReturns()
    {
        ViewSupplier *view = open();
        QTRY_COMPARE(view->model()->rowCount(), 4);
        QCOMPARE(SupplierModel::session().paymentModes,
                 (QStringList{"Cash", "UPI", "Card", "Net Banking", "Cheque", "Wallet", kReturn300, kReturn250}));
        QCOMPARE(SupplierModel::session().returnList, returnsOfSupplier());
    }

    // Checks both the role and the action: even a click signal on the pay cell of a paid row opens
    // no popup.
    void aPaidRowAndAReturnHaveNoPayControl()
    {
        ViewSupplier *view = open();
        QTRY_COMPARE(view->model()->rowCount(), 4);
        QVERIFY(payable(view, "INV-1"));
        QVERIFY(!payable(view, "INV-3"));
        QVERIFY(!payable(view, "R-1"));
        QCOMPARE(openPopup(view, "INV-3"), nullptr);
    }

    // Follows one payment from keyboard to refreshed page. The order of the waits is that of the
    // flow: the popup closes, the request arrives, the balance drops from 1234.56 by 100.4 to
    // 1134.16, the row is updated, and the outstanding list is fetched once.
    void payingByKeysSendsTheRowAndUpdatesIt()
    {
        ViewSupplier *view = open();
        QTRY_COMPARE(view->model()->rowCount(), 4);
        QTableView *table = view->table();
        table->setFocus();
        table->setCurrentIndex(view->model()->index(rowOf(view, "INV-1"), SupplierTransactionsModel::PayAction));
        QTest::keyClick(table, Qt::Key_Return);
        auto *popup = qobject_cast<InvoicePaymentPopup *>(view->paymentPopup());
        QVERIFY(popup);
        QVERIFY(popup->headline().contains("<b>INV-1</b>"));
        QCOMPARE(popup->dateButton()->text(), QStringLiteral("05-Mar-25"));
        QVERIFY(!popup->enterButton()->isEnabled());
        // The mode comes before the amount, because ticking a plain mode empties the field.
        popup->toggleMode(QStringLiteral("UPI"));
        QTest::keyClicks(popup->amountField(), QStringLiteral("100.4"));
        QCOMPARE(popup->modesButton()->text(), QStringLiteral("UPI"));
        QVERIFY(popup->enterButton()->isEnabled());
        QTest::keyClick(popup->amountField(), Qt::Key_Return);
        QTRY_VERIFY(!view->paymentPopup());
        QTRY_COMPARE(requestsTo(kPay).size(), 1);
        const QJsonObject data = sentData();
        QCOMPARE(data.value("paymentMethod").toString(), QStringLiteral("UPI"));
        QCOMPARE(data.value("paymentAmount").toDouble(), 100.4);
        QCOMPARE(data.value("supplierID").toString(), QStringLiteral("SUP-7"));
        QCOMPARE(data.value("isReturnIncluded").toBool(), false);
        QCOMPARE(data.value("paymentArray").toArray().first().toObject().value("purchaseType").toString(),
                 QStringLiteral("aux"));
        QTRY_COMPARE(view->balanceLabel()->text(), QStringLiteral("₹ 1134.16"));
        const QJsonObject row = view->model()->shownRecord(rowOf(view, "INV-1"));
        // 100.4 of 1000 is only a part, so the row stays payable. The row is updated in place from
        // the amount paid: the scripted reply holds no more than a message, and the rows are not
        // fetched again.
        QCOMPARE(row.value("paymentStatus").toString(), QStringLiteral("Partially Paid"));
        QCOMPARE(row.value("PaidAmount").toDouble(), 100.4);
        QCOMPARE(row.value("isIconLoading").toBool(), false);
        QVERIFY(payable(view, "INV-1"));
        QTRY_COMPARE(requestsTo(kOutstanding).size(), 1);
        // Success clears the ticks for the next popup; the test of a failed payment expects them
        // to be kept.
        QVERIFY(view->paymentState().selectedPaymentModes().isEmpty());
        QTRY_VERIFY(!SharedStates::get<SupplierProvider>()->isLoading());
    }

    // Pays INV-2 in full with 600 while a return of 300 is ticked. One success changes two rows:
    // the invoice becomes paid and the return named in the payment becomes settled. The used
    // return then leaves the payment modes once the outstanding list has been fetched again.
    void payingByAReturnSettlesItsRow()
    {
        ViewSupplier *view = open();
        QTRY_COMPARE(view->model()->rowCount(), 4);
        InvoicePaymentPopup *popup = openPopup(view, "INV-2");
        QVERIFY(popup);
        // Here the amount can be typed first, since ticking a return keeps it.
        QTest::keyClicks(popup->amountField(), QStringLiteral("600"));
        popup->toggleMode(kReturn300);
        // toggleMode() changes the selection directly and must not leave a menu open.
        QVERIFY(popup->modesMenu() == nullptr);
        QCOMPARE(popup->amountField()->text(), QStringLiteral("600"));
        // The service no longer lists the return once it is used.
        m_server->setReply(kOutstanding, json(QJsonArray{outstandingEntry({returnsOfSupplier().at(1)})}));
        // Pressed only after the new outstanding reply is set, because the payment's success
        // triggers that request.
        QTest::mouseClick(popup->enterButton(), Qt::LeftButton);
        QTRY_COMPARE(requestsTo(kPay).size(), 1);
        const QJsonObject data = sentData();
        QCOMPARE(data.value("paymentMethod").toString(), kReturn300);
        QCOMPARE(data.value("isReturnIncluded").toBool(), true);
        QCOMPARE(data.value("returns").toArray().first().toObject().value("returnNo").toString(), QStringLiteral("R-1"));
        QTRY_COMPARE(view->model()->shownRecord(rowOf(view, "INV-2")).value("paymentStatus").toString(),
                     QStringLiteral("Paid"));
        QVERIFY(!payable(view, "INV-2"));
        QCOMPARE(view->model()->shownRecord(rowOf(view, "R-1")).value("status_payment_settle").toString(),
                 QStringLiteral("Settled"));
        QTRY_VERIFY(!SupplierModel::session().paymentModes.contains(kReturn300));
        QVERIFY(SupplierModel::session().paymentModes.contains(kReturn250));
    }

    // A refusal with status 400 and a connection that cannot be made must end alike: the same
    // message, an unchanged row and balance, and the payment block lifted.
    void aRefusedPaymentChangesNothingAndSaysSo_data()
    {
        QTest::addColumn<bool>("answered");
        QTest::newRow("refused") << true;
        QTest::newRow("no reply") << false;
    }
    void aRefusedPaymentChangesNothingAndSaysSo()
    {
        QFETCH(bool, answered);
        if (answered)
            m_server->setReply(kPay, json(QJsonObject{{"error", "too much"}}, 400));
        else
            m_server->setReply(kPay, ScriptedReply{200, "not json"}); // replaced below
        ViewSupplier *view = open();
        QTRY_COMPARE(view->model()->rowCount(), 4);
        InvoicePaymentPopup *popup = openPopup(view, "INV-1");
        popup->toggleMode(QStringLiteral("Cash"));
        QTest::keyClicks(popup->amountField(), QStringLiteral("500"));
        // The address is changed only now, after the rows have been loaded and the popup opened,
        // so that the payment is the request that fails.
        if (!answered)
            ApiConstants::setBaseUrl(QStringLiteral("http://127.0.0.1:1/")); // nobody listens
        QTest::mouseClick(popup->enterButton(), Qt::LeftButton);
        QTRY_COMPARE(view->pageMessage(), ViewSupplier::kPaymentFailed);
        // isVisibleTo() asks whether the button would be shown with the page, so the check does
        // not depend on the window itself being on screen.
        QVERIFY(view->findChild<QPushButton *>("pageMessageClose")->isVisibleTo(view));
        const QJsonObject row = view->model()->shownRecord(rowOf(view, "INV-1"));
        QCOMPARE(row.value("paymentStatus").toString(), QStringLiteral("Unpaid"));
        QCOMPARE(row.value("PaidAmount").toDouble(), 0.0);
        QCOMPARE(row.value("isIconLoading").toBool(), false);
        QCOMPARE(view->balanceLabel()->text(), QStringLiteral("₹ 1234.56"));
        QCOMPARE(view->paymentState().selectedPaymentModes(), QStringList{"Cash"}); // kept
        QTRY_VERIFY(!SharedStates::get<SupplierProvider>()->isLoading());
        // Another row is asked about because a running payment blocks all pay controls; INV-2
        // being payable again shows that the block was lifted after the failure.
        QVERIFY(payable(view, "INV-2"));
        QTest::mouseClick(view->findChild<QPushButton *>("pageMessageClose"), Qt::LeftButton);
        QCOMPARE(view->pageMessage(), QString());
    }

    // With the reply held back, the time between request and answer lasts as long as the test
    // needs. During it the paying row shows the hourglass, no unpaid row is payable and no second
    // popup opens.
    void onePaymentAtATime()
    {
        m_server->hold(kPay);
        ViewSupplier *view = open();
        QTRY_COMPARE(view->model()->rowCount(), 4);
        InvoicePaymentPopup *popup = openPopup(view, "INV-1");
        popup->toggleMode(QStringLiteral("Card"));
        QTest::keyClicks(popup->amountField(), QStringLiteral("1000"));
        popup->pressEnter();
        // Waits until the request has reached the server; before that, release() would have
        // nothing to let go.
        QTRY_COMPARE(m_server->heldCount(kPay), 1);
        const QModelIndex paying = view->model()->index(rowOf(view, "INV-1"), SupplierTransactionsModel::PayAction);
        QCOMPARE(paying.data().toString(), QStringLiteral("⏳"));
        QVERIFY(!payable(view, "INV-1"));
        QVERIFY(!payable(view, "INV-2")); // the other row waits too
        QCOMPARE(openPopup(view, "INV-2"), nullptr);
        QVERIFY(SharedStates::get<SupplierSettlementController>()->paymentInProgress());
        QVERIFY(m_server->release(kPay));
        QTRY_VERIFY(payable(view, "INV-2"));
        QCOMPARE(view->model()->shownRecord(rowOf(view, "INV-1")).value("paymentStatus").toString(),
                 QStringLiteral("Paid"));
        QCOMPARE(requestsTo(kPay).size(), 1);
    }

    // A payment remembers the load its row came from. When the rows were fetched again in the
    // meantime, the late reply still lowers the balance, 1234.56 less 1000 being 234.56, but
    // leaves the new row as the service delivered it. Otherwise an amount that fresh data may
    // already include could be counted twice.
    void aReplyGoesToItsOwnRowNotToANewerLoad()
    {
        m_server->hold(kPay);
        ViewSupplier *view = open();
        QTRY_COMPARE(view->model()->rowCount(), 4);
        InvoicePaymentPopup *popup = openPopup(view, "INV-1");
        popup->toggleMode(QStringLiteral("Card"));
        QTest::keyClicks(popup->amountField(), QStringLiteral("1000"));
        popup->pressEnter();
        QTRY_COMPARE(m_server->heldCount(kPay), 1);
        // The rows are loaded again while the payment is out.
        QTest::mouseClick(view->viewButton(), Qt::LeftButton);
        QTRY_COMPARE(requestsTo(kQuery).size(), 2);
        // The second load must be finished before the payment is released, or the reply could
        // still meet the old rows.
        QTRY_VERIFY(!view->isTransactionLoading());
        QVERIFY(m_server->release(kPay));
        QTRY_COMPARE(view->balanceLabel()->text(), QStringLiteral("₹ 234.56"));
        const QJsonObject row = view->model()->shownRecord(rowOf(view, "INV-1"));
        QCOMPARE(row.value("PaidAmount").toDouble(), 0.0);
        QCOMPARE(row.value("paymentStatus").toString(), QStringLiteral("Unpaid"));
    }

    // The ticks belong to the page, not to a row: Wallet, ticked for INV-1, is still ticked in the
    // popup of INV-2. The amount belongs to the popup and starts empty. Neither Escape nor the
    // close button sends anything.
    void aPopupClosedKeepsItsTicksAndAPaymentClearsThem()
    {
        ViewSupplier *view = open();
        QTRY_COMPARE(view->model()->rowCount(), 4);
        InvoicePaymentPopup *popup = openPopup(view, "INV-1");
        popup->toggleMode(QStringLiteral("Wallet"));
        QTest::keyClicks(popup->amountField(), QStringLiteral("10"));
        QTest::keyClick(popup->amountField(), Qt::Key_Escape);
        QTRY_VERIFY(!view->paymentPopup());
        QCOMPARE(m_fixture->navigator()->currentPage(), view); // only the popup closed
        QCOMPARE(requestsTo(kPay).size(), 0);
        popup = openPopup(view, "INV-2");
        QVERIFY(popup);
        QCOMPARE(popup->modesButton()->text(), QStringLiteral("Wallet"));
        QCOMPARE(popup->amountField()->text(), QString()); // the amount does not outlive its popup
        QTest::mouseClick(popup->closeButton(), Qt::LeftButton);
        QTRY_VERIFY(!view->paymentPopup());
        QCOMPARE(requestsTo(kPay).size(), 0);
    }

    void theModeMenuByKeys()
    {
        ViewSupplier *view = open();
        QTRY_COMPARE(view->model()->rowCount(), 4);
        InvoicePaymentPopup *popup = openPopup(view, "INV-1");
        QTest::keyClicks(popup->amountField(), QStringLiteral("500"));
        popup->modesButton()->setFocus();
        QTest::keyClick(popup->modesButton(), Qt::Key_Return);
        // The pointer is good only for this opening. Once an entry is chosen or the menu closes,
        // modesMenu() becomes null, so it is fetched again after each opening.
        QMenu *menu = popup->modesMenu();
        QVERIFY(menu);
        QCOMPARE(menu->actions().size(), 8);
        // Keys are sent only after the menu is really on screen, since it has to be open to act on
        // Return.
        QTRY_VERIFY(menu->isVisible());
        // The return entries follow the six modes; a return keeps the typed amount.
        QAction *ret = menu->actions().at(6);
        QCOMPARE(ret->text(), kReturn300);
        menu->setActiveAction(ret);
        QTest::keyClick(menu, Qt::Key_Return);
        QTRY_VERIFY(!popup->modesMenu());
        QCOMPARE(popup->modesButton()->text(), kReturn300);
        QCOMPARE(popup->amountField()->text(), QStringLiteral("500"));
        // Reopened: the six modes are off, the other return is on.
        QTest::keyClick(popup->modesButton(), Qt::Key_Return);
        menu = popup->modesMenu();
        QVERIFY(menu);
        for (int i = 0; i < 6; ++i)
            QVERIFY(!menu->actions().at(i)->isEnabled());
        QVERIFY(menu->actions().at(6)->isChecked());
        QVERIFY(menu->actions().at(7)->isEnabled());
        menu->close();
        QTRY_VERIFY(!popup->modesMenu());
        QCOMPARE(popup->modesButton()->text(), kReturn300); // closing changes nothing
    }

    // 600.6 rounds to 601, which is over the pending 600. The refusal happens inside the popup,
    // which stays open with its error and a disabled button.
    void anAmountOverThePendingAmountIsRefusedInThePopup()
    {
        ViewSupplier *view = open();
        QTRY_COMPARE(view->model()->rowCount(), 4);
        InvoicePaymentPopup *popup = openPopup(view, "INV-2");
        popup->toggleMode(QStringLiteral("Cash"));
        QTest::keyClicks(popup->amountField(), QStringLiteral("600.6"));
        popup->pressEnter();
        QCOMPARE(popup->errorLabel()->text(), InvoicePaymentState::kOverPending);
        QVERIFY(!popup->enterButton()->isEnabled());
        QCOMPARE(view->paymentPopup(), popup);
        // That nothing was sent cannot be waited for, so the event loop gets a short time in which
        // a wrongly sent request would arrive.
        QTest::qWait(30);
        QCOMPARE(requestsTo(kPay).size(), 0);
        // The field takes digits and one point only.
        popup->amountField()->clear();
        // Refused characters are dropped one by one while the rest goes on: the "a" and the second
        // point vanish, so "1a2.3.4" leaves "12.34".
        QTest::keyClicks(popup->amountField(), QStringLiteral("1a2.3.4"));
        QCOMPARE(popup->amountField()->text(), QStringLiteral("12.34"));
    }

    // The page listens to the shared supplier model and takes over balance, dates and rows when it
    // is notified. The settlement is imitated by writing these fields and notifying, in that
    // order, as listeners read them during the call.
    void aSettlementFromThePageShowsItsReloadedRows()
    {
        ViewSupplier *view = open();
        QTRY_COMPARE(view->model()->rowCount(), 4);
        view->model()->setColumnFilter(QStringLiteral("paymentStatus"), {QStringLiteral("Unpaid")});
        QCOMPARE(view->model()->rowCount(), 2);
        // What the settlement does on a success from this page.
        SupplierModel &shared = SupplierModel::session();
        shared.totalOutstandingValue = QStringLiteral("634.56");
        shared.fromDate = QStringLiteral("2024-09-11");
        shared.toDate = QStringLiteral("2025-03-05");
        const QJsonArray reloaded{invoiceRow("INV-1", 1000, 0, "Paid"), invoiceRow("INV-2", 600, 600)};
        shared.transactionextractedData = reloaded;
        shared.notifyListeners();
        QCOMPARE(view->balanceLabel()->text(), QStringLiteral("₹ 634.56"));
        QCOMPARE(view->fromButton()->text(), QStringLiteral("2024-09-11"));
        QCOMPARE(view->model()->allTransactions().size(), 2);
        // Both new rows are held, but INV-1 is now paid and the filter set before the publication
        // is still active, so only INV-2 is shown.
        QCOMPARE(view->model()->rowCount(), 1); // the active filter applies
        QCOMPARE(view->model()->shownRecord(0).value("invoiceNo").toString(), QStringLiteral("INV-2"));
        // Its own rows published again are no news.
        const quint64 generation = view->model()->loadGeneration();
        shared.notifyListeners();
        QCOMPARE(view->model()->loadGeneration(), generation);
    }

    // Without a selection the panel shows the items of the first shown row, here the one item of
    // INV-1. INV-2 has no item list, and a filter that matches nothing leaves no row at all; both
    // end in the no-data display.
    void theSidePanelShowsTheSelectedItems()
    {
        ViewSupplier *view = open();
        QTRY_COMPARE(view->model()->rowCount(), 4);
        SupplierSidePanel *panel = view->sidePanel();
        QCOMPARE(panel->itemCount(), 1); // the first row without a selection
        view->selectRow(rowOf(view, "INV-2"));
        QVERIFY(panel->showsNoData());
        QCOMPARE(panel->itemCount(), 0);
        view->selectRow(rowOf(view, "INV-1"));
        QVERIFY(!panel->showsNoData());
        QCOMPARE(panel->itemCount(), 1);
        view->model()->setColumnFilter(QStringLiteral("invoiceNo"), {QStringLiteral("nothing")});
        QVERIFY(panel->showsNoData());
    }

    void printWritesTheBillAndOpensIt()
    {
        // Installed before the page is opened, so that the finished bill is recorded as an opened
        // URL instead of being started in a viewer.
        FakePlatform platform = FakePlatform::install();
        ViewSupplier *view = open();
        QTRY_COMPARE(view->model()->rowCount(), 4);
        view->selectRow(rowOf(view, "INV-1"));
        QTest::mouseClick(view->sidePanel()->printButton(), Qt::LeftButton);
        QTRY_COMPARE(platform.urls->opened.size(), 1);
        const QFileInfo file(platform.urls->opened.first().toLocalFile());
        QVERIFY(file.exists());
        QVERIFY(file.fileName().startsWith(QStringLiteral("bill_Halvestra Distributors_")));
        QCOMPARE(file.suffix(), QStringLiteral("pdf"));
        // Nothing to print: refused, nothing opened.
        view->selectRow(rowOf(view, "INV-2"));
        QTest::mouseClick(view->sidePanel()->printButton(), Qt::LeftButton);
        // A refusal leaves nothing to wait for, so the loop runs briefly before the count is
        // checked to be still 1.
        QTest::qWait(50);
        QCOMPARE(platform.urls->opened.size(), 1);
    }

    // Both ways of leaving the form are covered: saving fetches the transactions a second time,
    // closing leaves it at the one load.
    void editFillsTheFormAndReloadsAfterASave_data()
    {
        QTest::addColumn<bool>("saved");
        QTest::newRow("saved") << true;
        QTest::newRow("closed") << false;
    }
    void editFillsTheFormAndReloadsAfterASave()
    {
        QFETCH(bool, saved);
        ViewSupplier *view = open();
        QTRY_COMPARE(view->model()->rowCount(), 4);
        // Set beforehand because the supplier record has no type: filling the form must leave this
        // field untouched rather than empty it.
        PurchaseViewModel::session().supplierForm().selectedSupplierType = QStringLiteral("Distributor");
        // Holding the lookup shows that the fields checked below are filled at once from the
        // record the page already has, and not by the reply to the form's own request.
        m_server->hold(kLookup); // the form's own load by ID waits
        QTest::mouseClick(view->editButton(), Qt::LeftButton);
        auto *popup = qobject_cast<RegisterSupplierPopup *>(view->supplierPopup());
        QVERIFY(popup);
        QCOMPARE(popup->title(), QStringLiteral("Update Halvestra Distributors"));
        const SupplierFormFields &f = PurchaseViewModel::session().supplierForm();
        QCOMPARE(PurchaseViewModel::session().supplierController(), QStringLiteral("Halvestra Distributors"));
        QCOMPARE(f.panController, QStringLiteral("AAACH1234F"));
        QCOMPARE(f.gstNumberController, QStringLiteral("27AAACH1234F1Z5"));
        QCOMPARE(f.dLNumber20Controller, QStringLiteral("DL-20-9"));
        QCOMPARE(f.selectedCreditPeriod, QStringLiteral("None"));
        QCOMPARE(f.cityController, QStringLiteral("Pune"));
        QCOMPARE(f.selectedSupplierType, QStringLiteral("Distributor")); // left as it was
        const int lookups = requestsTo(kLookup).size();
        // release() tells whether there was a held reply to let go, so the empty loop runs until
        // none is left.
        while (m_server->release(kLookup)) {
        }
        if (saved)
            popup->accept();
        else
            popup->reject();
        QTRY_VERIFY(!view->supplierPopup());
        QTest::qWait(50);
        // Lookups that arrived after the first round may be held as well. The wait above gives
        // them time to come in, and they are let go before the reload is checked.
        while (m_server->release(kLookup)) {
        }
        if (saved) {
            QTRY_COMPARE(requestsTo(kQuery).size(), 2);
            QCOMPARE(QUrlQuery(requestsTo(kQuery).last().query).queryItemValue("supplierID"), QStringLiteral("SUP-7"));
        } else {
            // Gives a mistaken reload time to show up before the count is expected to be still 1.
            QTest::qWait(50);
            QCOMPARE(requestsTo(kQuery).size(), 1);
        }
        QVERIFY(requestsTo(kLookup).size() >= lookups);
    }

    // The form lives in the session and outlasts its popup, so values from an earlier edit could
    // end up in a new supplier. The two fields are filled first to prove that opening the form for
    // a new supplier empties them and sets the defaults. After the save the page reloads its own
    // rows and keeps showing its own supplier.
    void addingASupplierStartsAnEmptyForm()
    {
        ViewSupplier *view = open();
        QTRY_COMPARE(view->model()->rowCount(), 4);
        PurchaseViewModel::session().supplierForm().bankNumberController = QStringLiteral("998877");
        PurchaseViewModel::session().supplierForm().gstNumberController = QStringLiteral("27AAACH1234F1Z5");
        Q_EMIT view->addSupplierRequested();
        auto *popup = qobject_cast<RegisterSupplierPopup *>(view->supplierPopup());
        QVERIFY(popup);
        QCOMPARE(popup->title(), QStringLiteral("Register Supplier"));
        const SupplierFormFields &f = PurchaseViewModel::session().supplierForm();
        QCOMPARE(f.bankNumberController, QString());
        QCOMPARE(f.gstNumberController, QString());
        QCOMPARE(f.selectedCreditPeriod, QStringLiteral("None"));
        QCOMPARE(f.selectedDoorDelivery, QStringLiteral("Yes"));
        popup->accept();
        QTRY_COMPARE(requestsTo(kQuery).size(), 2);
        QCOMPARE(view->nameLabel()->text(), QStringLiteral("Halvestra Distributors"));
    }
};

// Runs the three classes one after the other with the same arguments. qExec() returns 0 only when
// nothing failed, and combining the results with a bitwise or keeps an earlier failure in the exit
// code. The application object must exist before the first widget and outlive the last, so each
// test object has its own block inside its lifetime.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    int status = 0;
    {
        TestInvoicePaymentState state;
        status |= QTest::qExec(&state, argc, argv);
    }
    {
        TestSupplierBill bill;
        status |= QTest::qExec(&bill, argc, argv);
    }
    {
        TestViewSupplierPayments page;
        status |= QTest::qExec(&page, argc, argv);
    }
    return status;
}

#include "test_view_supplier_payments.moc"
