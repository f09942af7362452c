// Settling a bill's payments without a dialog: the balances, the settled
// modes and the payment entries of its bills.
#include "core/logging/logger.h"
#include "sales/controllers/payment_settlement.h"
#include "sales/model/sales_tab_model.h"
#include "support/log_lines.h"

#include <QJsonObject>
#include <QtTest>

using Amounts = QMap<QString, qint64>;
// The alias is needed because the macro takes one argument: the comma inside QMap<QString, qint64>
// would be read as separating two.
Q_DECLARE_METATYPE(Amounts)

namespace {

// "upi=100 cash=600 voucher=300 ..." as the dialog's fields; "verified" and
// "writeoff" switch on.
PaymentFields fieldsFrom(const QString &typed)
{
    PaymentFields fields;
    // Each word maps to a pointer into the local fields object, so the loop can write any text
    // field without a branch for each. The pointers are used only while that object is alive.
    const QMap<QString, QString *> texts{{"upi", &fields.upi},           {"cash", &fields.cash},
                                         {"card", &fields.card},         {"credit", &fields.credit},
                                         {"voucher", &fields.voucher},   {"hv", &fields.hvVoucher},
                                         {"advances", &fields.advances}, {"addbalance", &fields.addBalance},
                                         {"toreturn", &fields.toReturn}, {"writeoffamount", &fields.writeOff}};
    // An empty string yields no words and so leaves every field at its default. When a name comes
    // twice, the later text replaces the earlier one.
    for (const QString &word : typed.split(' ', Qt::SkipEmptyParts)) {
        if (word == "verified") {
            fields.isVoucherVerified = true;
        } else if (word == "writeoff") {
            fields.isWriteOffSelected = true;
        } else {
            // Exactly one "=" and a known name are required. "cash=" still passes and sets an
            // empty text, while a misspelt name aborts the run instead of quietly testing a
            // different case.
            const QStringList pair = word.split('=');
            if (pair.size() != 2 || !texts.contains(pair.at(0)))
                qFatal("bad field %s", qPrintable(word));
            *texts.value(pair.at(0)) = pair.at(1);
        }
    }
    return fields;
}

// Keeps the array's order, so comparing the text also checks the order of the entries. An empty
// array gives an empty string, and an amount that is missing or not an integer shows as 0.
QString describe(const QJsonArray &list)
{
    QStringList parts;
    for (const QJsonValue &v : list)
        parts << v.toObject().value("paymentMethod").toString() + " "
                     + QString::number(v.toObject().value("paymentAmount").toInteger());
    return parts.join(", ");
}

} // namespace

// The data-driven slots take their rows from the function of the same name ending in _data. The
// later tests run single steps alone, or carry a settled tab on to the payment entries and their
// log lines.
class TestPaymentSettlement : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this before each test function and again before each data row.
    void init() { Logger::resetForTesting(); }

    // Values in a row must follow the order of the columns and match their types exactly, which is
    // why whole amounts carry the LL suffix: a plain int does not match a qint64 column.
    void settle_data()
    {
        QTest::addColumn<double>("net");
        QTest::addColumn<QString>("fields");
        QTest::addColumn<Amounts>("modes");
        // Signed: on a sale, positive is still owed by the customer and negative is overpaid; on a
        // refund, negative is still to be paid out.
        QTest::addColumn<qint64>("remaining");
        // What is left of the remainder after a kept balance or a write-off. Only zero counts as
        // settled, so an overpayment blocks as much as a shortfall.
        QTest::addColumn<qint64>("unsettled");
        QTest::addColumn<QString>("toReturn");
        QTest::addColumn<QString>("writeOff");
        QTest::addColumn<bool>("writeOffAfter");

        // 500 - 650 leaves -150. The cash covers it, so 150 becomes change and the remainder goes
        // back to 0.
        QTest::newRow("overpaid in cash: change back") << 500.0 << "cash=650" << Amounts{{"Cash", 650}, {"To Return", 150}}
                                                       << 0LL << 0LL << "150" << "" << false;
        // A typed add balance takes the place of change. The remainder stays at -150, and only the
        // unsettled amount moves: -150 + 150 = 0.
        QTest::newRow("overpaid, the rest kept as balance")
            << 500.0 << "cash=650 addbalance=150" << Amounts{{"Cash", 650}, {"Add Balance", 150}} << -150LL << 0LL << ""
            << "" << false;
        // Keeping 100 of 150 leaves -150 + 100 = -50. The missing 50 is not turned into change,
        // although the cash would cover it.
        QTest::newRow("overpaid, less kept than overpaid")
            << 500.0 << "cash=650 addbalance=100" << Amounts{{"Cash", 650}, {"Add Balance", 100}} << -150LL << -50LL
            << "" << "" << false;
        QTest::newRow("overpaid by card: no change from a card")
            << 500.0 << "card=650" << Amounts{{"Card", 650}} << -150LL << -150LL << "" << "" << false;
        // The typed 30 is dropped along with the switch, since an overpaid sale has no rest to
        // write off.
        QTest::newRow("overpaid with write-off on: the switch goes off")
            << 500.0 << "cash=650 writeoff writeoffamount=30" << Amounts{{"Cash", 650}, {"To Return", 150}} << 0LL
            << 0LL << "150" << "" << false;
        QTest::newRow("unpaid rest, no write-off") << 500.0 << "upi=420" << Amounts{{"UPI", 420}} << 80LL << 80LL
                                                   << "" << "" << false;
        // The write-off clears the unsettled amount but is not counted as a payment, so the
        // remainder still reads 80.
        QTest::newRow("unpaid rest written off") << 500.0 << "upi=420 writeoff"
                                                 << Amounts{{"UPI", 420}, {"Write Off", 80}} << 80LL << 0LL << ""
                                                 << "80" << true;
        // With the switch on, a rest of 0 still gives a "Write Off" entry of 0 and the text "0",
        // unlike the switched-off rows, which have neither.
        QTest::newRow("paid exactly, write-off on books nothing")
            << 500.0 << "cash=500 writeoff" << Amounts{{"Cash", 500}, {"Write Off", 0}} << 0LL << 0LL << "" << "0"
            << true;
        QTest::newRow("stale change and write-off texts are replaced")
            << 500.0 << "upi=500 toreturn=99 writeoffamount=77" << Amounts{{"UPI", 500}} << 0LL << 0LL << "" << ""
            << false;
        QTest::newRow("advances cover part, cash the rest")
            << 500.0 << "advances=120 cash=380" << Amounts{{"Advances", 120}, {"Cash", 380}} << 0LL << 0LL << "" << ""
            << false;
        // 300 + 300 is 100 over. The change is its own entry, so both the voucher and the cash
        // keep the amounts entered.
        QTest::newRow("verified voucher kept whole, change from the cash")
            << 500.0 << "voucher=300 verified cash=300" << Amounts{{"Voucher", 300}, {"Cash", 300}, {"To Return", 100}}
            << 0LL << 0LL << "100" << "" << false;
        // The voucher is missing from the modes and from the sum: 500 - 200 leaves 300.
        QTest::newRow("voucher not yet verified pays nothing")
            << 500.0 << "voucher=300 cash=200" << Amounts{{"Cash", 200}} << 300LL << 300LL << "" << "" << false;
        // 499.5 becomes 500 first, so 500 in cash leaves 0 and no change of a rupee or less
        // appears.
        QTest::newRow("net rounds to the rupee before the payments")
            << 499.5 << "cash=500" << Amounts{{"Cash", 500}} << 0LL << 0LL << "" << "" << false;
        QTest::newRow("refund, nothing paid out yet") << -250.0 << "" << Amounts{} << -250LL << -250LL << "" << ""
                                                      << false;
        // Paying out moves a refund towards zero: -250 + 100 = -150. Keeping 150 then settles it
        // without touching the remainder.
        QTest::newRow("refund partly paid out, the rest kept")
            << -250.0 << "cash=100 addbalance=150" << Amounts{{"Cash", 100}, {"Add Balance", 150}} << -150LL << 0LL
            << "" << "" << false;
        // Unlike a sale, a refund neither clears nor rewrites these texts and leaves the switch
        // on, yet no write-off is booked.
        QTest::newRow("refund keeps the dialog's texts")
            << -250.0 << "upi=250 toreturn=5 writeoffamount=6 writeoff" << Amounts{{"UPI", 250}} << 0LL << 0LL << "5"
            << "6" << true;
        QTest::newRow("zero bill, nothing entered") << 0.0 << "" << Amounts{} << 0LL << 0LL << "" << "" << false;
        // Zero follows the refund's sign, 0 + 40 = 40. Counted as a sale it would be 40 overpaid,
        // and the cash would come back as change.
        QTest::newRow("zero bill with cash typed is not settled")
            << 0.0 << "cash=40" << Amounts{{"Cash", 40}} << 40LL << 40LL << "" << "" << false;
        // The amount is above zero before rounding, so this row also goes through the repeated
        // recalculation in settle().
        QTest::newRow("net under half a rupee is a sale of nothing")
            << 0.4 << "" << Amounts{} << 0LL << 0LL << "" << "" << false;
    }
    void settle()
    {
        QFETCH(double, net);
        QFETCH(QString, fields);
        QFETCH(Amounts, modes);
        QFETCH(qint64, remaining);
        QFETCH(qint64, unsettled);
        QFETCH(QString, toReturn);
        QFETCH(QString, writeOff);
        QFETCH(bool, writeOffAfter);

        const PaymentBalance balance = PaymentSettlement::settle(Money::fromDouble(net), fieldsFrom(fields));
        QCOMPARE(balance.paymentModeAmounts, modes);
        QCOMPARE(balance.remainingBalance, remaining);
        QCOMPARE(balance.unsettledBalance, unsettled);
        QCOMPARE(balance.toReturn, toReturn);
        QCOMPARE(balance.writeOff, writeOff);
        QCOMPARE(balance.isWriteOffSelected, writeOffAfter);
        // Ties the yes-or-no answer to the amount, so negative leftovers must also read as not
        // settled.
        QCOMPARE(balance.isSettled(), unsettled == 0);

        // On a tab the same, and again from the tab's own state: nothing of
        // an earlier settlement stays behind.
        SalesTabModel tab;
        tab.totalAmountNet = Money::fromDouble(net);
        const PaymentFields f = fieldsFrom(fields);
        tab.upiAmountController = f.upi;
        tab.cashAmountController = f.cash;
        tab.cardAmountController = f.card;
        tab.creditAmountController = f.credit;
        tab.voucherAmountController = f.voucher;
        tab.hvVoucherAmountController = f.hvVoucher;
        tab.advancesAmountController = f.advances;
        tab.addBalanceAmountController = f.addBalance;
        tab.toReturnAmountController = f.toReturn;
        tab.writeOffAmountController = f.writeOff;
        tab.isVoucherVerified = f.isVoucherVerified;
        tab.isWriteOffSelected = f.isWriteOffSelected;
        // Planted leftovers. No row expects a "Credit" mode, so the comparison with the fresh
        // balance fails if a recalculation adds to the old map instead of replacing it.
        tab.paymentModeAmounts.insert("Credit", 999);
        tab.unsettledBalance = 12345;
        QCOMPARE(PaymentSettlement::recalculate(tab), unsettled == 0);
        QCOMPARE(PaymentSettlement::balanceOf(tab), balance);
        // The second pass starts from what the first one left on the tab. For "cash=650" that
        // already includes 150 to return, which must not be counted again. Refunds and zero bills
        // are not run twice.
        if (net > 0) {
            PaymentSettlement::recalculate(tab);
            QCOMPARE(PaymentSettlement::balanceOf(tab), balance);
        }
    }

    // The write-off switch settles the sale as rebuilt last, on and off again.
    void writeOffSwitch()
    {
        PaymentBalance balance = PaymentSettlement::settle(Money::fromRupees(500), fieldsFrom("cash=300 card=120"));
        QCOMPARE(balance.unsettledBalance, qint64(80));
        QVERIFY(!balance.isSettled());

        balance.isWriteOffSelected = true;
        // No payment fields are passed in: the step works from the remainder of 80 already in the
        // balance, so settle() has to come first.
        balance = PaymentSettlement::settleSale(balance, QString());
        QVERIFY(balance.isSettled());
        QCOMPARE(balance.writeOff, QStringLiteral("80"));
        QCOMPARE(balance.paymentModeAmounts.value("Write Off"), qint64(80));
        // What was paid stays as it was.
        QCOMPARE(balance.paymentModeAmounts.value("Cash"), qint64(300));
        QCOMPARE(balance.paymentModeAmounts.value("Card"), qint64(120));
        // The remainder must survive the write-off, because switching off again works the
        // unsettled 80 out from it.
        QCOMPARE(balance.remainingBalance, qint64(80));

        balance.isWriteOffSelected = false;
        balance = PaymentSettlement::settleSale(balance, QString());
        QVERIFY(!balance.isSettled());
        QCOMPARE(balance.writeOff, QString());
        QCOMPARE(balance.unsettledBalance, qint64(80));
    }

    // The switch on a tab reads what the last rebuild left there.
    void writeOffSwitchOnATab()
    {
        SalesTabModel tab;
        tab.totalAmountNet = Money::fromRupees(900);
        tab.upiAmountController = "850";
        // This has to run before settleSale(tab), as it leaves the modes and the remainder of 900
        // - 850 = 50 on the tab for that step to read.
        QVERIFY(!PaymentSettlement::recalculate(tab));
        tab.isWriteOffSelected = true;
        QVERIFY(PaymentSettlement::settleSale(tab));
        QCOMPARE(tab.writeOffAmountController, QStringLiteral("50"));
        // The extra parentheses keep the commas of the braced list from being taken as further
        // macro arguments.
        QCOMPARE(tab.paymentModeAmounts, (Amounts{{"UPI", 850}, {"Write Off", 50}}));
        QCOMPARE(tab.unsettledBalance, qint64(0));
    }

    void refundStepAlone_data()
    {
        QTest::addColumn<qint64>("remaining");
        QTest::addColumn<QString>("addBalance");
        QTest::addColumn<qint64>("unsettled");
        QTest::addColumn<bool>("booked");
        QTest::newRow("kept in full") << -200LL << "200" << 0LL << true;
        // -200 + 50 = -150 is still to be paid out, but the kept 50 is booked all the same.
        QTest::newRow("kept in part") << -200LL << "50" << -150LL << true;
        QTest::newRow("nothing kept") << -200LL << "" << -200LL << false;
        // The typed 30 still counts in the sum, 0 + 30 = 30, so the refund is left unsettled
        // although no entry is made.
        QTest::newRow("paid out already: a typed add balance books nothing") << 0LL << "30" << 30LL << false;
    }
    void refundStepAlone()
    {
        QFETCH(qint64, remaining);
        QFETCH(QString, addBalance);
        QFETCH(qint64, unsettled);
        QFETCH(bool, booked);
        // Only the remainder is set, so the outcome depends on that and the typed text alone, with
        // no payments or net amount involved.
        PaymentBalance balance;
        balance.remainingBalance = remaining;
        balance = PaymentSettlement::settleRefund(balance, addBalance);
        QCOMPARE(balance.unsettledBalance, unsettled);
        QCOMPARE(balance.paymentModeAmounts.contains("Add Balance"), booked);
        QCOMPARE(balance.remainingBalance, remaining);
    }

    // From the typed fields to what each bill is paid with.
    void entriesOfASettledBill_data()
    {
        QTest::addColumn<double>("mainSale");
        QTest::addColumn<double>("auxSale");
        QTest::addColumn<double>("mainReturn");
        QTest::addColumn<QString>("fields");
        // The four places are fixed, and an empty string means that bill gets no entries.
        QTest::addColumn<QStringList>("expected"); // sale main, sale aux, return main, return aux

        // The 150 of change comes off the cash, 650 - 150 = 500, so the entry matches the bill and
        // not the money handed over.
        QTest::newRow("change is not booked") << 500.0 << 0.0 << 0.0 << "cash=650"
                                              << QStringList{"Cash 500", "", "", ""};
        // 200 + 450 is 150 too much. Cash is the larger payment, so it drops to 300 and UPI stays
        // at 200. The entries come out in order of mode name, not as typed.
        QTest::newRow("kept balance comes off the largest payment")
            << 500.0 << 0.0 << 0.0 << "upi=200 cash=450 addbalance=150"
            << QStringList{"Cash 300, UPI 200", "", "", ""};
        QTest::newRow("written-off rest goes on the bill") << 500.0 << 0.0 << 0.0 << "upi=420 writeoff"
                                                           << QStringList{"UPI 420, Write Off 80", "", "", ""};
        // One payment is split over two bills: the main sale takes 300 of the 500 and the
        // auxiliary sale gets the remaining 200.
        QTest::newRow("main sale, then the auxiliary sale") << 300.0 << 200.0 << 0.0 << "card=500"
                                                            << QStringList{"Card 300", "Card 200", "", ""};
        QTest::newRow("verified voucher on the sale") << 500.0 << 0.0 << 0.0 << "voucher=100 verified upi=400"
                                                      << QStringList{"UPI 400, Voucher 100", "", "", ""};
        // The net is 800 - 300 = 500. The sale lists only the 500 actually paid, and the return
        // gets no entry for the part set off against it.
        QTest::newRow("sale less a return, the rest in cash")
            << 800.0 << 0.0 << -300.0 << "cash=500" << QStringList{"Cash 500", "", "", ""};
    }
    void entriesOfASettledBill()
    {
        QFETCH(double, mainSale);
        QFETCH(double, auxSale);
        QFETCH(double, mainReturn);
        QFETCH(QString, fields);
        QFETCH(QStringList, expected);

        SalesTabModel tab;
        tab.totalAmount = Money::fromDouble(mainSale);
        tab.totalAmountAux = Money::fromDouble(auxSale);
        tab.totalAmountReturn = Money::fromDouble(mainReturn);
        // A plain sum works because returns are held as negative amounts.
        tab.totalAmountNet = tab.totalAmount + tab.totalAmountAux + tab.totalAmountReturn;
        const PaymentBalance balance = PaymentSettlement::settle(tab.totalAmountNet, fieldsFrom(fields));
        // The expected entries hold only for a settled bill, so a row that leaves a rest stops
        // here.
        QVERIFY(balance.isSettled());
        PaymentSettlement::apply(balance, tab);

        const QMap<QString, QJsonArray> sale = PaymentSettlement::saleEntries(tab);
        const QMap<QString, QJsonArray> refund = PaymentSettlement::returnEntries(tab);
        // Both keys must be there even when a bill has no entries. QMap returns its keys sorted,
        // which puts "aux" first.
        QCOMPARE(sale.keys(), (QStringList{"aux", "main"}));
        QCOMPARE(refund.keys(), (QStringList{"aux", "main"}));
        QCOMPARE(describe(sale.value("main")), expected.at(0));
        QCOMPARE(describe(sale.value("aux")), expected.at(1));
        QCOMPARE(describe(refund.value("main")), expected.at(2));
        QCOMPARE(describe(refund.value("aux")), expected.at(3));
        // Working out the entries leaves the tab's amounts as settled.
        QCOMPARE(tab.paymentModeAmounts, balance.paymentModeAmounts);
    }

    void entriesAreLogged()
    {
        SalesTabModel tab;
        tab.totalAmount = Money::fromRupees(100);
        tab.paymentModeAmounts = {{"Cash", 100}};
        PaymentSettlement::saleEntries(tab);
        PaymentSettlement::returnEntries(tab);
        // Both calls log the full result, sales and returns together, and differ only in the
        // prefix. The text is matched literally, so the order of the names and the empty arrays
        // are part of what is checked.
        const QString all = QStringLiteral(
            "result: {auxReturn: [], auxSales: [], mainReturn: [], mainSales: [{\"paymentAmount\":100,\"paymentMethod\":\"Cash\"}]}");
        QVERIFY(logContains(QStringLiteral("getPaymentArraySales ") + all));
        QVERIFY(logContains(QStringLiteral("getPaymentArrayReturn ") + all));
    }
};

// Runs on a QCoreApplication, so no display is needed. The .moc include below is required because
// the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestPaymentSettlement)
#include "test_payment_settlement.moc"
