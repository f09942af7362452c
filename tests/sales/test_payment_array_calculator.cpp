// Splitting a tab's payments over its main and auxiliary sale and return.
#include "sales/controllers/main_sales_controllers.h"
#include "sales/controllers/payment_array_calculator.h"
#include "sales/model/sales_tab_model.h"

#include <QJsonObject>
#include <QtTest>

namespace {

using Amounts = QMap<QString, qint64>;

// "Cash 500, UPI 500" of a payment list, in its order.
QString describe(const QJsonArray &list)
{
    // An empty list gives an empty string, which is how the expected texts below say that a bill
    // received no payment.
    QStringList parts;
    for (const QJsonValue &v : list)
        parts << v.toObject().value("paymentMethod").toString() + " "
                     + QString::number(v.toObject().value("paymentAmount").toInteger());
    return parts.join(", ");
}

} // namespace

// Checks how payments are shared out over four bills, filled in the order main sale, auxiliary
// sale, main return, auxiliary return. The table tests the calculator alone; the last test reaches
// the same rules through a tab.
class TestPaymentArrayCalculator : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Return totals are passed as negative numbers, and what is placed on a return is negative
    // too. Amounts that find no room in any bill are dropped.
    void calculate_data()
    {
        QTest::addColumn<double>("mainSale");
        QTest::addColumn<double>("auxSale");
        QTest::addColumn<double>("mainReturn");
        QTest::addColumn<double>("auxReturn");
        QTest::addColumn<Amounts>("amounts");
        QTest::addColumn<QStringList>("expected"); // mainSales, auxSales, mainReturn, auxReturn

        // The 100 comes off Cash, the larger payment. Cash 500 and UPI 500 then fill the sale, so
        // Add Balance itself finds no room.
        QTest::newRow("add balance off the largest payment")
            << 1000.0 << 0.0 << 0.0 << 0.0 << Amounts{{"Cash", 600}, {"UPI", 500}, {"Add Balance", 100}}
            << QStringList{"Cash 500, UPI 500", "", "", ""};
        // The advance of -200 is listed first and leaves 500 + 200 = 700 for Cash to cover.
        QTest::newRow("negative advance raises the sale")
            << 500.0 << 0.0 << 0.0 << 0.0 << Amounts{{"Advances", -200}, {"Cash", 700}}
            << QStringList{"Advances -200, Cash 700", "", "", ""};
        QTest::newRow("main then auxiliary") << 800.0 << 200.0 << 0.0 << 0.0 << Amounts{{"Cash", 1000}}
                                             << QStringList{"Cash 800", "Cash 200", "", ""};
        QTest::newRow("return only") << 0.0 << 0.0 << -300.0 << 0.0 << Amounts{{"Cash", 300}}
                                     << QStringList{"", "", "Cash -300", ""};
        // Cash drops to 700, which leaves 300 of the sale open, so Add Balance is listed with its
        // 100. Nothing remains for the return.
        QTest::newRow("sale and return with add balance")
            << 1000.0 << 0.0 << -300.0 << 0.0 << Amounts{{"Cash", 800}, {"Add Balance", 100}}
            << QStringList{"Cash 700, Add Balance 100", "", "", ""};
        // The 200 comes off UPI although Cash is equally large. QMap sorts its keys, so the order
        // inside these braces does not reach the calculator.
        QTest::newRow("tie goes to the method named first")
            << 1000.0 << 0.0 << 0.0 << 0.0 << Amounts{{"UPI", 600}, {"Cash", 600}, {"Add Balance", 200}}
            << QStringList{"Cash 600, UPI 400", "", "", ""};
        QTest::newRow("no payments") << 100.0 << 50.0 << -20.0 << -10.0 << Amounts{}
                                     << QStringList{"", "", "", ""};
        QTest::newRow("surplus dropped, To Return never placed")
            << 100.0 << 0.0 << 0.0 << 0.0 << Amounts{{"Cash", 500}, {"To Return", 400}}
            << QStringList{"Cash 100", "", "", ""};
        QTest::newRow("unknown methods ignored") << 100.0 << 0.0 << 0.0 << 0.0 << Amounts{{"Cheque", 100}}
                                                 << QStringList{"", "", "", ""};
        // There is no sale to raise, so the -50 disappears and does not change what the return
        // receives.
        QTest::newRow("negative advance without a sale is dropped")
            << 0.0 << 0.0 << -100.0 << 0.0 << Amounts{{"Advances", -50}, {"Cash", 100}}
            << QStringList{"", "", "Cash -100", ""};
        QTest::newRow("negative advance on the auxiliary sale")
            << 0.0 << 300.0 << 0.0 << 0.0 << Amounts{{"Advances", -100}, {"UPI", 400}}
            << QStringList{"", "Advances -100, UPI 400", "", ""};
        // Card falls to 0 and is left out of the list; the sale is then open again and Add Balance
        // fills it.
        QTest::newRow("add balance equal to the payment removes it")
            << 100.0 << 0.0 << 0.0 << 0.0 << Amounts{{"Card", 100}, {"Add Balance", 100}}
            << QStringList{"Add Balance 100", "", "", ""};
        // Online Discount is not reduced by the add balance. It fills the sale alone, so the 30 is
        // not listed.
        QTest::newRow("add balance with nothing to take from")
            << 100.0 << 0.0 << 0.0 << 0.0 << Amounts{{"Online Discount", 100}, {"Add Balance", 30}}
            << QStringList{"Online Discount 100", "", "", ""};
        // 99.5 becomes 100 and -49.5 becomes -50; the last 50 of the cash is dropped.
        QTest::newRow("totals rounded half away from zero")
            << 99.5 << 0.0 << -49.5 << 0.0 << Amounts{{"Cash", 200}}
            << QStringList{"Cash 100", "", "Cash -50", ""};
        // Cash gives 100 to the main sale and 20 to the auxiliary one. UPI adds the missing 30
        // there, then covers 30 and 20 of the returns, and its last 20 is dropped.
        QTest::newRow("spill over all four bills")
            << 100.0 << 50.0 << -30.0 << -20.0 << Amounts{{"Cash", 120}, {"UPI", 100}}
            << QStringList{"Cash 100", "Cash 20, UPI 30", "UPI -30", "UPI -20"};
    }
    void calculate()
    {
        QFETCH(double, mainSale);
        QFETCH(double, auxSale);
        QFETCH(double, mainReturn);
        QFETCH(double, auxReturn);
        QFETCH(Amounts, amounts);
        QFETCH(QStringList, expected);
        const Amounts given = amounts;
        PaymentArrayCalculator calculator(amounts, Money::fromDouble(mainSale), Money::fromDouble(auxSale),
                                          Money::fromDouble(mainReturn), Money::fromDouble(auxReturn));
        const QMap<QString, QJsonArray> result = calculator.calculate();
        // All four keys must be present even when their lists are empty. QMap returns them in
        // alphabetical order, not in filling order.
        QCOMPARE(result.keys(), (QStringList{"auxReturn", "auxSales", "mainReturn", "mainSales"}));
        QCOMPARE(describe(result.value("mainSales")), expected.at(0));
        QCOMPARE(describe(result.value("auxSales")), expected.at(1));
        QCOMPARE(describe(result.value("mainReturn")), expected.at(2));
        QCOMPARE(describe(result.value("auxReturn")), expected.at(3));
        QCOMPARE(amounts, given); // the caller's map is never changed
    }

    void salesAndReturnArraysOfATabAgree()
    {
        SalesTabModel tab;
        // The same figures as the table row "sale and return with add balance", so the same split
        // is expected.
        tab.totalAmount = Money::fromDouble(1000);
        tab.totalAmountReturn = Money::fromDouble(-300);
        tab.paymentModeAmounts = {{"Cash", 800}, {"Add Balance", 100}};
        const Amounts before = tab.paymentModeAmounts;
        const QMap<QString, QJsonArray> sales = MainSalesControllers::getPaymentArraySales(tab);
        const QMap<QString, QJsonArray> returns = MainSalesControllers::getPaymentArrayReturn(tab);
        QCOMPARE(describe(sales.value("main")), QStringLiteral("Cash 700, Add Balance 100"));
        QCOMPARE(describe(sales.value("aux")), QString());
        QCOMPARE(describe(returns.value("main")), QString());
        // The second run removes the add balance the same way, from the tab's own amounts.
        QCOMPARE(tab.paymentModeAmounts, before);
        // If the first run had reduced the tab's own Cash from 800 to 700, this one would show
        // Cash 600.
        QCOMPARE(describe(MainSalesControllers::getPaymentArraySales(tab).value("main")),
                 describe(sales.value("main")));
    }
};

QTEST_GUILESS_MAIN(TestPaymentArrayCalculator)
#include "test_payment_array_calculator.moc"
