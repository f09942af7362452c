// The supplier page against the stand-in: SUP-0003's page pays one of its invoices, once
// with its seeded return SR-0001 as part of the payment, and the row, the return, the
// balance and what the service then holds all change.
#include "core/calculations/money.h"
#include "core/calculations/number_text.h"
#include "core/navigation/navigator.h"
#include "core/network/api_constants.h"
#include "core/network/custom_http_client.h"
#include "core/state/shared_states.h"
#include "purchase/models/purchase_view_model.h"
#include "supplier/controllers/supplier_provider.h"
#include "supplier/controllers/supplier_settlement_controller.h"
#include "supplier/models/supplier_model.h"
#include "supplier/models/supplier_settlement_model.h"
#include "supplier/models/supplier_transactions_model.h"
#include "supplier/views/invoice_payment_popup.h"
#include "supplier/views/supplier_side_panel.h"
#include "supplier/views/view_supplier.h"
#include "support/app_fixture.h"
#include "support/backend_process.h"
#include "support/purchase_stand_in.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>
#include <memory>

namespace {

// Reads the shared session list and asks the service nothing, so the answer is as fresh as the
// last reload. The first match wins. An unlisted supplier gives an empty object, whose "returns"
// and "invoices" then read as empty arrays.
QJsonObject outstandingOf(const QString &supplierID)
{
    for (const QJsonObject &record : PurchaseViewModel::session().topOutStandingListData())
        if (NumberText::textOf(record.value("supplierID")) == supplierID)
            return record;
    return {};
}

// A value that yields no number counts as zero, so a record without a pending amount can't pass a
// positive minimum in payableRow.
Money money(const QJsonValue &value)
{
    return Money::fromDouble(NumberText::toDouble(value).value_or(0.0));
}

} // namespace

// init() builds a new AppFixture for each test, and each test starts its own BackendProcess as a
// local. The process object is therefore destroyed when the test function returns, before
// cleanup() drops the fixture.
class TestViewSupplierPaymentsStandIn : public QObject {
    Q_OBJECT
    std::unique_ptr<AppFixture> m_fixture;

    // Gives a row among the shown rows, or -1 when none matches. A row number can go stale once
    // the model reloads, so the tests keep the invoice number and look the row up again.
    int rowOf(ViewSupplier *view, const QString &key, const QString &value) const
    {
        for (int i = 0; i < view->model()->shownCount(); ++i)
            if (NumberText::textOf(view->model()->shownRecord(i).value(key)) == value)
                return i;
        return -1;
    }

    // The first unpaid purchase whose pending amount covers the amount.
    int payableRow(ViewSupplier *view, Money atLeast) const
    {
        for (int i = 0; i < view->model()->shownCount(); ++i) {
            const QJsonObject r = view->model()->shownRecord(i);
            // Both conditions are needed: isPayable leaves out returns and paid rows, and the
            // minimum leaves out invoices too small for the payment. An amount equal to the
            // minimum is accepted.
            if (SupplierTransactionsModel::isPayable(r) && money(r.value("pendingAmount")) >= atLeast)
                return i;
        }
        return -1;
    }

    // Runs the event loop until the request's coroutine ends, so outstandingOf can be called
    // straight afterwards.
    void reloadOutstanding(QWidget *page)
    {
        QCoro::waitFor(SharedStates::get<SupplierSettlementController>()->getOutstandingSupplierList(page));
    }

private Q_SLOTS:
    void init() { m_fixture = std::make_unique<AppFixture>(); }
    // QtTest calls this after a failed test as well, so a check that returns early still releases
    // the fixture.
    void cleanup() { m_fixture.reset(); }

    void payingAnInvoiceWithAReturnAndThenWithout()
    {
        BackendProcess backend;
        QVERIFY2(startSignedIn(backend), backend.output().constData());
        QWidget *home = m_fixture->pushPage();
        m_fixture->window()->resize(1300, 800);
        m_fixture->window()->show();
        // The purchase home has loaded the outstanding list before the page opens.
        reloadOutstanding(home);
        // This copy is the baseline for the sums after the first payment. Later reloads replace
        // the session's list but not this object.
        const QJsonObject before = outstandingOf("SUP-0003");
        QVERIFY(!before.isEmpty());
        const QJsonArray returns = before.value("returns").toArray();
        QVERIFY(!returns.isEmpty());
        const QJsonObject seeded = returns.first().toObject();
        QCOMPARE(seeded.value("returnNo").toString(), QStringLiteral("SR-0001"));
        // The same text serves three times below: to find the return among the payment modes, to
        // choose it in the popup and to check the popup's button.
        const QString returnEntry = SettlementModes::returnEntryText(seeded);
        const QString balance = money(before.value("totalOutstandingValue")).toText(2);

        auto *view = new ViewSupplier(QStringLiteral("SUP-0003"), balance);
        m_fixture->navigator()->push(view);
        // Rows alone are not enough, since the loading flag may still be set when they appear.
        // Both must hold within ten seconds.
        QTRY_VERIFY_WITH_TIMEOUT(view->model()->shownCount() > 0 && !view->isTransactionLoading(), 10000);
        QCOMPARE(view->nameLabel()->text(), QStringLiteral("Quenvi Drug House"));
        QVERIFY(SupplierModel::session().paymentModes.contains(returnEntry));
        QVERIFY(rowOf(view, "returnNo", "SR-0001") >= 0);

        // With the return: 200 paid, 165.08 of it by SR-0001.
        const Money paid = Money::fromRupees(200);
        // Asks for at least 300 pending, so that paying 200 leaves 100 or more. With exactly 200
        // the invoice would be fully paid at once and the cash payment below would have nothing
        // left to pay.
        int row = payableRow(view, paid + Money::fromRupees(100));
        QVERIFY2(row >= 0, "SUP-0003 has no unpaid purchase to pay");
        // The number and the pending amount are taken now because the payment changes the record.
        const QString invoiceNo = NumberText::textOf(view->model()->shownRecord(row).value("invoiceNo"));
        const Money pending = money(view->model()->shownRecord(row).value("pendingAmount"));
        QTableView *table = view->table();
        table->setFocus();
        // The current cell has to be in the pay column for the Return key to open the popup. This
        // covers the keyboard route, and the second payment covers the click.
        table->setCurrentIndex(view->model()->index(row, SupplierTransactionsModel::PayAction));
        QTest::keyClick(table, Qt::Key_Return);
        // The cast gives null both when there is no popup and when it is of another type, so the
        // next check catches either.
        auto *popup = qobject_cast<InvoicePaymentPopup *>(view->paymentPopup());
        QVERIFY(popup);
        QTest::keyClicks(popup->amountField(), paid.toText(0));
        popup->toggleMode(returnEntry);
        QCOMPARE(popup->modesButton()->text(), returnEntry);
        QVERIFY(popup->enterButton()->isEnabled());
        QTest::keyClick(popup->amountField(), Qt::Key_Return);
        QTRY_VERIFY(!view->paymentPopup());
        // The row is looked up afresh on each poll, because the model may be refilled while this
        // waits.
        QTRY_VERIFY_WITH_TIMEOUT(view->model()->shownRecord(rowOf(view, "invoiceNo", invoiceNo)).value("paymentStatus")
                                         .toString() == QStringLiteral("Partially Paid"),
                                 10000);
        QCOMPARE(view->model()->shownRecord(rowOf(view, "returnNo", "SR-0001")).value("status_payment_settle").toString(),
                 QStringLiteral("Settled"));
        // The whole 200 comes off the balance, the return's 165.08 included, and not just the
        // remaining 34.92.
        const Money afterFirst = Money::read(balance) - paid;
        QCOMPARE(view->balanceLabel()->text(), QStringLiteral("₹ ") + afterFirst.toText(2));
        // The reload no longer offers the used return.
        QTRY_VERIFY_WITH_TIMEOUT(!SupplierModel::session().paymentModes.contains(returnEntry), 10000);
        // The loading flag is checked after the modes have changed, since on its own it could be
        // down before the reload has begun.
        QTRY_VERIFY(!SharedStates::get<SupplierProvider>()->isLoading());

        // The service holds the payment: the invoice's pending amount and the return.
        const QJsonObject stored = outstandingOf("SUP-0003");
        for (const QJsonValue &r : stored.value("returns").toArray())
            QVERIFY(r.toObject().value("returnNo").toString() != QStringLiteral("SR-0001"));
        // Without this flag a missing invoice would skip the comparison in the loop and the test
        // would pass unnoticed.
        bool found = false;
        for (const QJsonValue &entry : stored.value("invoices").toArray())
            if (NumberText::textOf(entry.toObject().value("invoiceNo")) == invoiceNo) {
                found = true;
                // The return counts as payment in full here too: an invoice with 300 pending must
                // now hold 100.
                QCOMPARE(money(entry.toObject().value("pendingAmount")), pending - paid);
            }
        QVERIFY(found);
        QCOMPARE(money(stored.value("totalOutstandingValue")), money(before.value("totalOutstandingValue")) - paid);

        // Without a return: the rest of the same invoice in cash makes it paid.
        row = rowOf(view, "invoiceNo", invoiceNo);
        const Money rest = pending - paid;
        // Emits the table's signal directly, so no cell has to be on screen or hit by coordinates.
        Q_EMIT table->clicked(view->model()->index(row, SupplierTransactionsModel::PayAction));
        popup = qobject_cast<InvoicePaymentPopup *>(view->paymentPopup());
        QVERIFY(popup);
        // The new popup starts with no mode chosen, so the first payment's return is not carried
        // over.
        QCOMPARE(popup->modesButton()->text(), QStringLiteral("Select Payment Modes"));
        popup->toggleMode(QStringLiteral("Cash"));
        // Two decimals keep any paise in the rest; whole rupees could leave a fraction unpaid. The
        // mode is chosen before the amount this time, and the button submits instead of the Return
        // key.
        QTest::keyClicks(popup->amountField(), rest.toText(2));
        QTest::mouseClick(popup->enterButton(), Qt::LeftButton);
        QTRY_VERIFY(!view->paymentPopup());
        QTRY_VERIFY_WITH_TIMEOUT(view->model()->shownRecord(rowOf(view, "invoiceNo", invoiceNo)).value("paymentStatus")
                                         .toString() == QStringLiteral("Paid"),
                                 10000);
        QVERIFY(!SupplierTransactionsModel::isPayable(view->model()->shownRecord(rowOf(view, "invoiceNo", invoiceNo))));
        // Both payments together take off exactly what was pending at the start.
        QCOMPARE(view->balanceLabel()->text(), QStringLiteral("₹ ") + (afterFirst - rest).toText(2));

        // A fresh query of the page shows the service's statuses.
        QCoro::waitFor(view->viewPressed());
        QCOMPARE(view->model()->shownRecord(rowOf(view, "invoiceNo", invoiceNo)).value("paymentStatus").toString(),
                 QStringLiteral("Paid"));
        QCOMPARE(view->model()->shownRecord(rowOf(view, "returnNo", "SR-0001")).value("status_payment_settle").toString(),
                 QStringLiteral("Settled"));
        QTRY_VERIFY(!SharedStates::get<SupplierProvider>()->isLoading());
        reloadOutstanding(home);
        // A paid invoice must be gone from the outstanding invoices altogether. If the supplier
        // itself is no longer listed, the loop has nothing to visit and the check still holds.
        bool stillOwed = false;
        for (const QJsonValue &entry : outstandingOf("SUP-0003").value("invoices").toArray())
            stillOwed |= NumberText::textOf(entry.toObject().value("invoiceNo")) == invoiceNo;
        QVERIFY(!stillOwed);
    }

    void aPurchasesItemsShowBesideIt()
    {
        BackendProcess backend;
        QVERIFY2(startSignedIn(backend), backend.output().constData());
        m_fixture->pushPage();
        m_fixture->window()->show();
        // The balance is only a filler here, as this test never reads it.
        auto *view = new ViewSupplier(QStringLiteral("SUP-0003"), QStringLiteral("0"));
        m_fixture->navigator()->push(view);
        QTRY_VERIFY_WITH_TIMEOUT(view->model()->shownCount() > 0 && !view->isTransactionLoading(), 10000);
        int purchase = -1;
        // The loop ends at the first row that is not a return, and the index stays -1 if there are
        // only returns.
        for (int i = 0; i < view->model()->shownCount() && purchase < 0; ++i)
            if (!SupplierTransactionsModel::isReturnRow(view->model()->shownRecord(i)))
                purchase = i;
        QVERIFY(purchase >= 0);
        view->selectRow(purchase);
        const QJsonArray items = view->model()->shownRecord(purchase).value("inventoryDetails").toArray();
        // Guards the count below, which would otherwise also match with zero items on both sides.
        QVERIFY(!items.isEmpty());
        QCOMPARE(view->sidePanel()->itemCount(), items.size());
        QVERIFY(!view->sidePanel()->showsNoData());
    }
};

// Supplies main(). The .moc include after it is needed because the Q_OBJECT class is defined in
// this .cpp.
QTEST_MAIN(TestViewSupplierPaymentsStandIn)
#include "test_view_supplier_payments_stand_in.moc"
