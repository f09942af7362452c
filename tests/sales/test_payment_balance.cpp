// Payment balance of a bill tab and the allocation of payments over its bills.
#include "core/logging/logger.h"
#include "sales/controllers/main_sales_controllers.h"
#include "sales/controllers/payment_array_calculator.h"
#include "sales/model/sales_tab_model.h"
#include "support/log_lines.h"
#include "support/money_text.h"

#include <QtTest>

using Amounts = QMap<QString, qint64>;

namespace {
Money rs(double rupees)
{
    return Money::fromDouble(rupees);
}
} // namespace
// The macro cannot take QMap<QString, qint64> itself, whose comma would split its argument, hence
// the alias. It specializes a template of Qt's and so stands outside the anonymous namespace.
Q_DECLARE_METATYPE(Amounts)

class TestPaymentBalance : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test and each data row, so a log line left by an earlier one cannot satisfy
    // logContains().
    void init() { Logger::resetForTesting(); }

    // Fields: net; UPI, Cash, Card, Credit, Voucher (verified?), HVVoucher,
    // Advances, Add Balance; write-off switch.
    void paymentCases_data()
    {
        QTest::addColumn<double>("net");
        // Each row fills all eight places in this order, empty string for nothing entered;
        // paymentCases() reads them by index without checking the length.
        QTest::addColumn<QStringList>("fields"); // upi, cash, card, credit, voucher, hv, advances, addBalance
        QTest::addColumn<bool>("voucherVerified");
        QTest::addColumn<bool>("writeOff");
        // Whole rupees. Write-off and Add Balance show up in the unsettled column and not here:
        // 500 less 300 cash with the rest written off is 200 remaining, 0 unsettled.
        QTest::addColumn<qint64>("remaining");
        QTest::addColumn<qint64>("unsettled");
        // The complete map: it is compared as a whole, so an entry too many fails like a missing
        // one.
        QTest::addColumn<Amounts>("modes");
        QTest::addColumn<QString>("toReturn");
        QTest::addColumn<QString>("writeOffText");
        QTest::addColumn<bool>("writeOffAfter");

        // 600 - 500.40 is 99.60, given back as a whole 100. Booking the change brings both
        // balances to 0.
        QTest::newRow("cash overpays: change back")
            << 500.40 << QStringList{"", "600", "", "", "", "", "", ""} << false << false << 0LL << 0LL
            << Amounts{{"Cash", 600}, {"To Return", 100}} << "100" << "" << false;
        // No change is given on UPI: the 100 too much stays as -100 in both balances, so the bill
        // is not settled.
        QTest::newRow("UPI overpays: nothing settles it")
            << 500.0 << QStringList{"600", "", "", "", "", "", "", ""} << false << false << -100LL << -100LL
            << Amounts{{"UPI", 600}} << "" << "" << false;
        // 600 - 500 is taken up entirely by the 100 for Add Balance, so no cash is left to return.
        QTest::newRow("overpayment kept as balance")
            << 500.0 << QStringList{"", "600", "", "", "", "", "", "100"} << false << false << -100LL << 0LL
            << Amounts{{"Cash", 600}, {"Add Balance", 100}} << "" << "" << false;
        QTest::newRow("rest written off")
            << 500.0 << QStringList{"", "300", "", "", "", "", "", ""} << false << true << 200LL << 0LL
            << Amounts{{"Cash", 300}, {"Write Off", 200}} << "" << "200" << true;
        // 700 covers the 500, so there is nothing to write off and the switch must come back
        // false.
        QTest::newRow("overpayment clears the write-off switch")
            << 500.0 << QStringList{"", "700", "", "", "", "", "", ""} << false << true << 0LL << 0LL
            << Amounts{{"Cash", 700}, {"To Return", 200}} << "200" << "" << false;
        QTest::newRow("unverified voucher is ignored")
            << 500.0 << QStringList{"", "200", "", "", "300", "", "", ""} << false << false << 300LL << 300LL
            << Amounts{{"Cash", 200}} << "" << "" << false;
        QTest::newRow("verified voucher counts")
            << 500.0 << QStringList{"", "200", "", "", "300", "", "", ""} << true << false << 0LL << 0LL
            << Amounts{{"Cash", 200}, {"Voucher", 300}} << "" << "" << false;
        QTest::newRow("advances and cash")
            << 500.0 << QStringList{"", "300", "", "", "", "", "200", ""} << false << false << 0LL << 0LL
            << Amounts{{"Cash", 300}, {"Advances", 200}} << "" << "" << false;
        // Five times 100.4 is 502, and 1000 - 502 = 498. Rounding each amount first would give
        // 500, although every mode on its own is booked as 100.
        QTest::newRow("every mode, paise add up before rounding")
            << 1000.0 << QStringList{"100.4", "100.4", "100.4", "100.4", "", "100.4", "", ""} << false << false
            << 498LL << 498LL << Amounts{{"UPI", 100}, {"Cash", 100}, {"Card", 100}, {"Credit", 100}, {"HVVoucher", 100}}
            << "" << "" << false;
        // Taking -50 off 100 raises the balance to 150, and the entry keeps its sign.
        QTest::newRow("negative cash counts") << 100.0 << QStringList{"", "-50", "", "", "", "", "", ""} << false
                                              << false << 150LL << 150LL << Amounts{{"Cash", -50}} << "" << "" << false;
        QTest::newRow("refund, nothing entered") << -300.0 << QStringList{"", "", "", "", "", "", "", ""} << false
                                                 << false << -300LL << -300LL << Amounts{} << "" << "" << false;
        // On a refund the payments are added to the negative net: -300 + 300 = 0.
        QTest::newRow("refund paid out by UPI") << -300.0 << QStringList{"300", "", "", "", "", "", "", ""} << false
                                                << false << 0LL << 0LL << Amounts{{"UPI", 300}} << "" << "" << false;
        QTest::newRow("refund kept as balance")
            << -300.0 << QStringList{"", "", "", "", "", "", "", "300"} << false << false << -300LL << 0LL
            << Amounts{{"Add Balance", 300}} << "" << "" << false;
        // A thousands separator makes the text unreadable too: "1,000" counts as 0, not as 1000,
        // and gets no entry.
        QTest::newRow("unreadable amounts count as 0")
            << 250.0 << QStringList{"abc", "1,000", "", "", "", "", "x", ""} << false << false << 250LL << 250LL
            << Amounts{} << "" << "" << false;
    }
    void paymentCases()
    {
        QFETCH(double, net);
        QFETCH(QStringList, fields);
        QFETCH(bool, voucherVerified);
        QFETCH(bool, writeOff);
        QFETCH(qint64, remaining);
        QFETCH(qint64, unsettled);
        QFETCH(Amounts, modes);
        QFETCH(QString, toReturn);
        QFETCH(QString, writeOffText);
        QFETCH(bool, writeOffAfter);

        SalesTabModel tab;
        tab.totalAmountNet = Money::fromDouble(net);
        tab.upiAmountController = fields[0];
        tab.cashAmountController = fields[1];
        tab.cardAmountController = fields[2];
        tab.creditAmountController = fields[3];
        tab.voucherAmountController = fields[4];
        tab.hvVoucherAmountController = fields[5];
        tab.advancesAmountController = fields[6];
        tab.addBalanceAmountController = fields[7];
        tab.isVoucherVerified = voucherVerified;
        tab.isWriteOffSelected = writeOff;
        // Left over from an earlier calculation, as it were: the sale rows that expect an empty
        // text fail unless the call overwrites it.
        tab.toReturnAmountController = QStringLiteral("stale");
        tab.paymentModeAmounts.insert(QStringLiteral("Credit"), 999); // rebuilt on every call

        MainSalesControllers::calculateRemainingBalanceAndPaymentMode(tab);
        QCOMPARE(tab.remainingBalance, remaining);
        QCOMPARE(tab.unsettledBalance, unsettled);
        QCOMPARE(tab.paymentModeAmounts, modes);
        // The two texts are compared for sales alone; the refund rows make no statement about
        // them.
        if (net > 0) {
            QCOMPARE(tab.toReturnAmountController, toReturn);
            QCOMPARE(tab.writeOffAmountController, writeOffText);
        }
        QCOMPARE(tab.isWriteOffSelected, writeOffAfter);
    }

    // One overpaid sale passes several branches at once: cash 600 and advances 10 against 500. The
    // refund further down takes the other side of the sign check.
    void logLinesOfTheRebuild()
    {
        SalesTabModel tab;
        tab.totalAmountNet = Money::fromDouble(500);
        tab.cashAmountController = QStringLiteral("600");
        tab.advancesAmountController = QStringLiteral("10");
        MainSalesControllers::calculateRemainingBalanceAndPaymentMode(tab);
        QVERIFY(logContains(QStringLiteral("SALES      |  advances is selected so adding amount to payment mode amounts.")));
        QVERIFY(logContains(QStringLiteral("SALES      |  cash amount is entered so adding it to payment mode amounts.")));
        QVERIFY(logContains(QStringLiteral("SALES      |  net amount is positive so calling overflow function.")));
        QVERIFY(logContains(QStringLiteral("SALES      |  amount added is more than payable amount.")));

        SalesTabModel refund;
        refund.totalAmountNet = Money::fromDouble(-10);
        MainSalesControllers::calculateRemainingBalanceAndPaymentMode(refund);
        // The text must match the logged line character for character, its spelling included.
        QVERIFY(logContains(QStringLiteral("SALES      |  calculating remaining balance fr=or return")));
        QVERIFY(logContains(QStringLiteral("SALES      |  amount added is less than to return.")));
    }

    // What is left to settle after each payment; the payment dialog moves the
    // focus to Submit when it reaches 0 (see the dialog's tests).
    void unsettledBalanceFollowsThePayments()
    {
        SalesTabModel tab;
        tab.totalAmountNet = Money::fromDouble(500);
        tab.cashAmountController = QStringLiteral("300");
        MainSalesControllers::calculateRemainingBalanceAndPaymentMode(tab);
        QCOMPARE(tab.unsettledBalance, qint64(200));

        // The second call starts from the net amount again: 500 - 500 = 0. Taking the new cash off
        // the 200 left before would give -300.
        tab.cashAmountController = QStringLiteral("500");
        MainSalesControllers::calculateRemainingBalanceAndPaymentMode(tab);
        QCOMPARE(tab.unsettledBalance, qint64(0));
    }

    // _allocateToColumn() books as much of an amount as the column has room for and returns what
    // it took. The caller subtracts that before offering the rest to the next column.
    void allocation()
    {
        PaymentArrayCalculator::Column main;
        PaymentArrayCalculator::Column aux;
        // 700 cash over a main sale of 500 and an auxiliary sale of 300.
        QCOMPARE(PaymentArrayCalculator::_allocateToColumn("Cash", main, rs(700), rs(500)), rs(500));
        // Main took 500 of the 700, so 200 is offered here; the column has room for 300 and takes
        // it all.
        QCOMPARE(PaymentArrayCalculator::_allocateToColumn("Cash", aux, rs(700 - 500), rs(300)), rs(200));
        // Then 100 UPI: main is full, auxiliary takes it.
        QCOMPARE(PaymentArrayCalculator::_allocateToColumn("UPI", main, rs(100), rs(500)), rs(0));
        // Its room is now 300 - 200 = 100, which the UPI amount fills exactly.
        QCOMPARE(PaymentArrayCalculator::_allocateToColumn("UPI", aux, rs(100), rs(300)), rs(100));
        // The outer parentheses keep the commas inside the braces from being read as further macro
        // arguments.
        QCOMPARE(main, (PaymentArrayCalculator::Column{{"Cash", rs(500)}}));
        QCOMPARE(aux, (PaymentArrayCalculator::Column{{"Cash", rs(200)}, {"UPI", rs(100)}}));
        // A full column gets no entry at all.
        QVERIFY(!main.contains("UPI"));
    }

    // The numbers build on the column that allocationRoom() prepares, with 50 of cash and -200 of
    // advances already in it.
    void allocationRoom_data()
    {
        QTest::addColumn<double>("columnTotal");
        QTest::addColumn<double>("amount");
        QTest::addColumn<double>("taken");
        QTest::addColumn<double>("booked");
        // A total of -300 counts as 300; less the 50 of cash, 250 of the 500 offered fit.
        QTest::newRow("return column: its size is the room") << -300.0 << 500.0 << 250.0 << 250.0;
        // 500 - 50 = 450. Had the -200 been counted, the room would have grown to 650.
        QTest::newRow("negative advances leave the room as it is") << 500.0 << 1000.0 << 450.0 << 450.0;
        QTest::newRow("nothing offered") << 500.0 << 0.0 << 0.0 << 0.0;
        // The 50 already booked exceeds the total of 0. The result is 0, never a negative amount.
        QTest::newRow("zero column") << 0.0 << 100.0 << 0.0 << 0.0;
        // There is room for 550, so the offer of 40 is the limit here.
        QTest::newRow("partly filled") << 600.0 << 40.0 << 40.0 << 40.0;
    }
    void allocationRoom()
    {
        QFETCH(double, columnTotal);
        QFETCH(double, amount);
        QFETCH(double, taken);
        QFETCH(double, booked);
        // Already in the column: 50 of cash, and a negative advance that takes no room.
        PaymentArrayCalculator::Column column{{"Cash", rs(50)}, {"Advances", rs(-200)}};
        QCOMPARE(PaymentArrayCalculator::_allocateToColumn("Card", column, rs(amount), rs(columnTotal)), rs(taken));
        QCOMPARE(column.value("Card"), rs(booked));
        // value() returns a default for a missing key, so this check is what tells a missing entry
        // from one booked with 0.
        QCOMPARE(column.contains("Card"), booked > 0);
        QCOMPARE(column.value("Cash"), rs(50));
    }

    // The negative return total must be kept with its sign, since allocation accepts negative
    // column totals.
    void calculatorKeepsItsInputs()
    {
        const PaymentArrayCalculator calc({{"Cash", 100}}, rs(100), rs(0), rs(-20), rs(0));
        QCOMPARE(calc.paymentModeAmounts.value("Cash"), qint64(100));
        QCOMPARE(calc.mainReturnTotal, rs(-20));
    }
};

// The class with Q_OBJECT is defined in this .cpp, so its moc output is included below, after the
// definition.
QTEST_MAIN(TestPaymentBalance)
#include "test_payment_balance.moc"
