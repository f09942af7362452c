/*
 * Exercises the supplier list page inside a window and navigator, checking what it shows, filters
 * and opens. A test usually puts rows into the purchase session, pushes the page by its route name
 * and then acts on its buttons and search box. Results are read from the view and from the
 * purchase and supplier sessions it shares with other pages. The rows must be in the session
 * before the page opens, or before the loading flag falls, since the tests expect them to be
 * picked up then.
 */
#include "core/navigation/navigator.h"
#include "core/state/shared_states.h"
#include "purchase/models/purchase_view_model.h"
#include "supplier/controllers/supplier_provider.h"
#include "supplier/models/supplier_model.h"
#include "supplier/views/settlement_opening.h"
#include "supplier/views/suppliers_list_view.h"
#include "support/app_fixture.h"
#include "widgets/busy_spinner.h"

#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QToolButton>
#include <QtTest>

namespace {

QJsonObject owed(const QString &id, const QString &name, double outstanding)
{
    return QJsonObject{{QStringLiteral("supplierID"), id},
                       {QStringLiteral("supplierName"), name},
                       {QStringLiteral("totalOutstandingValue"), outstanding},
                       {QStringLiteral("lastPaymentAmount"), 500},
                       {QStringLiteral("lastPaymentDate"), QStringLiteral("03-Mar-25")},
                       {QStringLiteral("lastPaymentMethod"), QStringLiteral("UPI")}};
}

// Keeps the order of the records, so a comparison checks sorting as well as content. A record
// without a name gives an empty string.
QStringList names(const QList<QJsonObject> &records)
{
    QStringList list;
    for (const QJsonObject &record : records)
        list << record.value(QStringLiteral("supplierName")).toString();
    return list;
}

} // namespace

// "Manage Suppliers": the rows and total from the outstanding list, the search shared with
// the purchase list's box, the loading flag, and the two ways on from a row.
class TestSuppliersListView : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<AppFixture> m_fixture;

    // Goes through the route name, so the page's registration is tested too. The cast gives null
    // when the route yields some other page.
    SuppliersListView *open()
    {
        QWidget *page = m_fixture->navigator()->pushNamed(QStringLiteral("SuppliersListView"));
        return qobject_cast<SuppliersListView *>(page);
    }
    // Replaces the session's list rather than adding to it: after the second call in the loading
    // test the total is 42.50, without the earlier 100.
    static void setList(QList<QJsonObject> rows) { PurchaseViewModel::session().setTopOutStandingList(std::move(rows)); }

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        m_fixture->window()->resize(1300, 800);
    }
    void cleanup()
    {
        // Runs after a failed test as well. The opener set by the pay test holds a reference to a
        // local list, so it must not outlive that test.
        SettlementOpening::setOpener({});
        m_fixture.reset();
    }

    void anEmptyListShowsAZeroTotal()
    {
        SuppliersListView *view = open();
        QVERIFY(view);
        QVERIFY(view->shownRecords().isEmpty());
        QVERIFY(!view->nameButton(0));
        QCOMPARE(view->totalLabel()->text(), QStringLiteral("Total OutStanding 0.00"));
    }

    // The rows go in as Zeta, Alpha, Mediline and must come out by name. The total is 100025 + 10
    // + 20 = 100055 paise, shown as 1000.55.
    void rowsInNameOrderAndTheirTotal()
    {
        setList({owed(QStringLiteral("S2"), QStringLiteral("Zeta Pharma"), 1000.25),
                 owed(QStringLiteral("S1"), QStringLiteral("Alpha Meds"), 0.1),
                 owed(QStringLiteral("S3"), QStringLiteral("Mediline"), 0.2)});
        SuppliersListView *view = open();
        QCOMPARE(names(view->shownRecords()), QStringList({"Alpha Meds", "Mediline", "Zeta Pharma"}));
        // Added in paise: 0.1 + 0.2 does not drift.
        QCOMPARE(view->totalLabel()->text(), QStringLiteral("Total OutStanding 1000.55"));
        QCOMPARE(view->nameButton(2)->text(), QStringLiteral("Zeta Pharma"));
        QCOMPARE(view->rowsHost()->findChildren<QLabel *>(QStringLiteral("supplierCell1")).value(0)->text(),
                 QStringLiteral("0.10"));
    }

    // Pairs a record with the five texts of its row: name, outstanding, last amount, last date,
    // last method. The outstanding value gets two decimals while the last amount stays as it came:
    // 1234.5 becomes 1234.50, but 500 stays 500.
    void rowTexts_data()
    {
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("full") << owed(QStringLiteral("S"), QStringLiteral("Alpha"), 1234.5)
                              << QStringList({"Alpha", "1234.50", "500", "03-Mar-25", "UPI"});
        // Missing payment fields differ by column: the amount is left blank, the date and method
        // become a dash.
        QTest::newRow("never paid")
            << QJsonDocument::fromJson(R"({"supplierName":"Beta","totalOutstandingValue":10})").object()
            << QStringList({"Beta", "10.00", "", "-", "-"});
        // The outstanding value may arrive as text, here "7.5" for 7.50, and an empty date or
        // method counts as missing.
        QTest::newRow("empty payment texts")
            << QJsonDocument::fromJson(
                   R"({"supplierName":"Gamma","totalOutstandingValue":"7.5","lastPaymentDate":"","lastPaymentMethod":""})")
                   .object()
            << QStringList({"Gamma", "7.50", "", "-", "-"});
        QTest::newRow("no name") << QJsonDocument::fromJson(R"({"totalOutstandingValue":0})").object()
                                 << QStringList({"", "0.00", "", "-", "-"});
    }
    void rowTexts()
    {
        QFETCH(QJsonObject, record);
        QFETCH(QStringList, texts);
        QCOMPARE(SuppliersListView::rowTexts(record), texts);
    }

    // The expected order is by character code, capitals before small letters, so "aB Meds" comes
    // after "Zed". The match may sit anywhere in the name: "ab" finds "Cab Co".
    void searchMatchesInAnyCase_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("ab") << "ab" << QStringList({"AB Traders", "Cab Co", "aB Meds", "lab ab"});
        QTest::newRow("AB") << "AB" << QStringList({"AB Traders", "Cab Co", "aB Meds", "lab ab"});
        QTest::newRow("empty") << "" << QStringList({"AB Traders", "Cab Co", "Zed", "aB Meds", "lab ab"});
        QTest::newRow("none") << "xyz" << QStringList();
    }
    // Types into the open box and expects the view, the supplier session's filtered list and the
    // shared query to agree. Each data row counts on the box starting empty, since keyClicks adds
    // to what is there.
    void searchMatchesInAnyCase()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, shown);
        setList({owed(QStringLiteral("1"), QStringLiteral("AB Traders"), 1), owed(QStringLiteral("2"), QStringLiteral("Cab Co"), 1),
                 owed(QStringLiteral("3"), QStringLiteral("Zed"), 1), owed(QStringLiteral("4"), QStringLiteral("aB Meds"), 1),
                 owed(QStringLiteral("5"), QStringLiteral("lab ab"), 1)});
        SuppliersListView *view = open();
        QTest::mouseClick(view->searchButton(), Qt::LeftButton);
        QVERIFY(view->isSearching());
        QTest::keyClicks(view->searchBox(), text);
        QCOMPARE(names(view->shownRecords()), shown);
        QCOMPARE(names(SupplierModel::session().topOutStandingWithFilterListData), shown);
        // The same text as the purchase list's box.
        QCOMPARE(PurchaseViewModel::session().skuSearchQuery(), text);
    }

    // Closing drops the filter but not the text. Opening the box again does not filter by the kept
    // "alp" either: both names are still shown.
    void closingTheSearchShowsAllAndKeepsTheText()
    {
        setList({owed(QStringLiteral("1"), QStringLiteral("Alpha"), 1), owed(QStringLiteral("2"), QStringLiteral("Beta"), 1)});
        SuppliersListView *view = open();
        QTest::mouseClick(view->searchButton(), Qt::LeftButton);
        QTest::keyClicks(view->searchBox(), QStringLiteral("alp"));
        QCOMPARE(names(view->shownRecords()), QStringList({"Alpha"}));
        QTest::mouseClick(view->closeSearchButton(), Qt::LeftButton);
        QVERIFY(!view->isSearching());
        QCOMPARE(names(view->shownRecords()), QStringList({"Alpha", "Beta"}));
        QCOMPARE(view->searchBox()->text(), QStringLiteral("alp"));
        QTest::mouseClick(view->searchButton(), Qt::LeftButton);
        QCOMPARE(names(view->shownRecords()), QStringList({"Alpha", "Beta"}));
        QCOMPARE(view->searchBox()->text(), QStringLiteral("alp"));
    }

    void theSearchTextComesFromThePurchaseListsBox()
    {
        PurchaseViewModel::session().skuSearchQuery() = QStringLiteral("para");
        SuppliersListView *view = open();
        QCOMPARE(view->searchBox()->text(), QStringLiteral("para"));
    }

    // The flag lives on the shared provider, so code outside this page can raise it. The rows are
    // gone while it is up and come back from the session when it falls, which picks up the balance
    // lowered from 100 to 40: 40 + 2.5 = 42.50.
    void whileAPaymentIsSentTheRowsGiveWayToTheSpinner()
    {
        setList({owed(QStringLiteral("1"), QStringLiteral("Alpha"), 100)});
        SuppliersListView *view = open();
        auto *provider = SharedStates::get<SupplierProvider>();
        provider->setIsLoading(true);
        // The spinner sits inside a page of the stack, so the stack is two parents up. The check
        // after the cast catches a change in that nesting.
        auto *stack = qobject_cast<QStackedWidget *>(view->spinner()->parentWidget()->parentWidget());
        QVERIFY(stack);
        QCOMPARE(stack->currentWidget(), view->spinner()->parentWidget());
        QVERIFY(!view->nameButton(0));
        setList({owed(QStringLiteral("1"), QStringLiteral("Alpha"), 40), owed(QStringLiteral("2"), QStringLiteral("Beta"), 2.5)});
        provider->setIsLoading(false);
        QVERIFY(stack->currentWidget() != view->spinner()->parentWidget());
        QCOMPARE(names(view->shownRecords()), QStringList({"Alpha", "Beta"}));
        QCOMPARE(view->totalLabel()->text(), QStringLiteral("Total OutStanding 42.50"));
        QVERIFY(view->nameButton(1));
    }

    // The route arguments are the supplier id and the amount already formatted as text, so 1234.5
    // travels as "1234.50".
    void aNameOpensTheSupplierView()
    {
        setList({owed(QStringLiteral("SUP-4"), QStringLiteral("Alpha"), 1234.5)});
        SuppliersListView *view = open();
        m_fixture->window()->show();
        QTest::mouseClick(view->nameButton(0), Qt::LeftButton);
        QWidget *page = m_fixture->navigator()->currentPage();
        QCOMPARE(Navigator::routeName(page), QStringLiteral("ViewSupplier"));
        QCOMPARE(Navigator::routeArguments(page),
                 QVariantList({QStringLiteral("SUP-4"), QStringLiteral("1234.50")}));
    }

    // Focus goes from name to pay, then to the next row's name. Return on the second name must
    // open S2, which shows that the button acts for its own row.
    void theKeyboardReachesEveryRow()
    {
        setList({owed(QStringLiteral("S1"), QStringLiteral("Alpha"), 1), owed(QStringLiteral("S2"), QStringLiteral("Beta"), 2)});
        SuppliersListView *view = open();
        m_fixture->window()->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_fixture->window()));
        view->nameButton(0)->setFocus();
        QTRY_VERIFY(view->nameButton(0)->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), view->payButton(0));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), view->nameButton(1));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(Navigator::routeArguments(m_fixture->navigator()->currentPage()).value(0).toString(),
                 QStringLiteral("S2"));
    }

    // Pay leaves the supplier's id and name in the session, emits the signal once and calls the
    // opener with false, meaning that the request came from the list and not from a supplier's
    // page.
    void payNamesTheSupplierAndOpensTheSettlement()
    {
        setList({owed(QStringLiteral("S1"), QStringLiteral("Alpha"), 1), owed(QStringLiteral("S2"), QStringLiteral("Beta"), 2)});
        SuppliersListView *view = open();
        QList<bool> opened;
        SettlementOpening::setOpener([&opened](QWidget *, bool fromSupplierView) { opened << fromSupplierView; });
        QSignalSpy requested(view, &SuppliersListView::settlementRequested);
        view->payButton(1)->setFocus();
        QTest::keyClick(view->payButton(1), Qt::Key_Return);
        QCOMPARE(SupplierModel::session().supplierID, QStringLiteral("S2"));
        QCOMPARE(SupplierModel::session().supplierName, QStringLiteral("Beta"));
        QCOMPARE(requested.size(), 1);
        QCOMPARE(opened, QList<bool>({false}));
    }

    // The search opened and closed from the keyboard: Enter on either icon, the keys moving
    // to the box and back to the icon.
    void theSearchIconsWorkWithEnter()
    {
        setList({owed(QStringLiteral("S1"), QStringLiteral("Alpha"), 1), owed(QStringLiteral("S2"), QStringLiteral("Beta"), 2)});
        SuppliersListView *view = open();
        m_fixture->window()->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_fixture->window()));
        view->searchButton()->setFocus();
        QTRY_VERIFY(view->searchButton()->hasFocus());
        QTest::keyClick(view->searchButton(), Qt::Key_Return);
        QVERIFY(view->isSearching());
        QTRY_VERIFY(view->searchBox()->hasFocus());
        // Clears any text shared with the purchase list, so that "bet" is the whole query and
        // matches Beta alone.
        view->searchBox()->clear();
        QTest::keyClicks(view->searchBox(), QStringLiteral("bet"));
        QCOMPARE(view->shownRecords().size(), 1);
        QTest::keyClick(view->searchBox(), Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), view->closeSearchButton());
        QTest::keyClick(view->closeSearchButton(), Qt::Key_Return);
        QVERIFY(!view->isSearching());
        QCOMPARE(view->shownRecords().size(), 2);
        QTRY_VERIFY(view->searchButton()->hasFocus());
    }

    void escapeClosesTheSearch()
    {
        SuppliersListView *view = open();
        m_fixture->window()->show();
        QTest::mouseClick(view->searchButton(), Qt::LeftButton);
        QVERIFY(view->isSearching());
        QTest::keyClick(view->searchBox(), Qt::Key_Escape);
        QVERIFY(!view->isSearching());
    }
};

// Supplies main with a QApplication, which the widgets need. The moc file is included after it
// because a Q_OBJECT class defined in a .cpp file has its meta-object code there.
QTEST_MAIN(TestSuppliersListView)
#include "test_suppliers_list_view.moc"
