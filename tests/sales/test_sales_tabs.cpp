/*
 * Exercises the tab handling of the sales screens through the real controllers, a real window and
 * the shared sales session. A test usually puts the session into a known state, calls a
 * controller, then compares the tab list, the current index, the page on show, and the flash text
 * or log. Because the session is global, each test sets the tabs and index it depends on before
 * acting. Closing is a coroutine: tests that expect no question wait for it directly, while tests
 * that expect a dialog start it, answer the dialog and only then wait for the result. The last
 * tests cover which row of a bill receives the focus and need an active window.
 */
#include "core/navigation/navigator.h"
#include "core/session/session_providers.h"
#include "core/state/shared_states.h"
#include "core/views/flash_bar.h"
#include "sales/controllers/common_sales_controller.h"
#include "sales/controllers/main_sales_controllers.h"
#include "sales/model/sales_model.h"
#include "sales/model/sales_tab_model.h"
#include "sales/model/small_sales_model.h"
#include "support/app_fixture.h"
#include "support/log_lines.h"
#include "support/open_dialog.h"
#include "widgets/buttons/focusable_button.h"
#include "widgets/dialogs/warning_dialog.h"
#include "widgets/styles.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

using CustomerTabs = QList<QPair<QString, QList<int>>>;

namespace {

// Compared character for character with the dialog's text, so a change of wording in the dialog
// has to be repeated here.
const QString kDataLossMessage =
    QStringLiteral("You have some unsaved rows once cleared unsaved data can not be retrived.");

// The open tabs as labels, the compact-sales tab as "*".
QStringList tabLabels()
{
    // A compact tab built by openTabs has a null sales pointer, so isSmallSales() must be asked
    // before the label is read.
    QStringList labels;
    for (const SalesTab &tab : SalesModel::session().salesViewModel())
        labels << (tab.isSmallSales() ? QStringLiteral("*") : tab.sales->tabLabel);
    return labels;
}

// A fresh tab list: the compact-sales tab first when compact sales is on,
// then one bill tab per label.
void openTabs(bool smallSales, const QStringList &labels)
{
    // The reset comes first and the list it leaves is then cleared, so the final content depends
    // only on the arguments. With true and {A, B} the list is compact, A, B, and A sits at index
    // 1; with false A sits at index 0.
    SalesModel::session().resetSalesViewModel();
    SalesModel::session().smallSalesEnabled = smallSales;
    SalesModel::session().currentSalesTabIndex = 0;
    SalesTabList &tabs = SalesModel::session().tabs();
    tabs.clear();
    if (smallSales)
        tabs.append(SalesTab{nullptr, std::make_shared<SmallSalesModel>()});
    for (const QString &label : labels) {
        // Each bill starts with the rows a new SalesTabModel gives itself, and closing such an
        // untouched tab raises no question.
        auto tab = std::make_shared<SalesTabModel>();
        tab->tabLabel = label;
        tabs.append(SalesTab{tab, nullptr});
    }
}

// Copies the phone-to-tab-indexes map into a list that QCOMPARE can check. List comparison depends
// on order, so expected values must name the phones in the order keys() returns them.
CustomerTabs customerTabs()
{
    CustomerTabs out;
    for (const QString &phone : SalesModel::session().customerTabs().keys())
        out.append({phone, SalesModel::session().customerTabs().value(phone)});
    return out;
}

void setCustomerTabs(const CustomerTabs &entries)
{
    // Clearing first keeps entries of an earlier setup from mixing with the new ones.
    SalesModel::session().tabs().clearCustomerTabs();
    for (const auto &[phone, tabs] : entries)
        SalesModel::session().tabs().setCustomerTabs(phone, tabs);
}

// Sets the four texts that decide whether a row counts as empty in the focus tests.
void fillRow(SalesGridData &row, const QString &item, const QString &batch, const QString &packs, const QString &loose)
{
    row.itemName = item;
    row.batchNo = batch;
    row.quantityBulk = packs;
    row.quantityLoose = loose;
}

} // namespace

// The data tables carry this type through QTest::addColumn and QFETCH, which rely on Qt's
// meta-type system. The macro has to stand outside the anonymous namespace because it specialises
// a template of Qt's.
Q_DECLARE_METATYPE(CustomerTabs)

// Opening, switching and closing bill tabs, and the focus on a bill's first empty row.
class TestSalesTabs : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_fixture;

    // Identifies the page by its screenClass property rather than by its C++ type; an empty result
    // means there is no current page or the property is not set.
    QString shownScreen() const
    {
        QWidget *page = m_fixture->navigator()->currentPage();
        return page ? page->property("screenClass").toString() : QString();
    }
    // An empty string stands for both no flash bar and a bar without text, so tests can check that
    // nothing was reported with isEmpty().
    QString flash() const
    {
        FlashBar *bar = FlashBar::current(m_fixture->window());
        return bar ? bar->text() : QString();
    }

    // Starts closing a tab that asks; returns the dialog it opened.
    WarningDialog *askToClose(std::optional<QCoro::Task<bool>> &task, int index)
    {
        // The task goes into the caller's optional because closing cannot finish until the dialog
        // is answered. Waiting for it here would block before the test could click, so the caller
        // waits after giving the answer.
        task.emplace(CommonSalesController::closeTab(index, m_fixture->pushPage(), 1200, 800));
        WarningDialog *dialog = nullptr;
        // Polls while the event loop runs, up to 100 times 10 ms, so about one second. A null
        // result means no dialog appeared, and callers must check for it before use.
        for (int i = 0; i < 100 && !dialog; ++i) {
            QTest::qWait(10);
            dialog = openDialog<WarningDialog>(m_fixture->window());
        }
        return dialog;
    }

private Q_SLOTS:
    // Runs before every test function and every data row, so each starts with its own window and
    // navigator. The final pushPage gives the navigator a page, which tests using currentPage() as
    // context or parent depend on.
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        m_fixture->window()->resize(1200, 800);
        m_fixture->window()->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_fixture->window()));
        m_fixture->pushPage();
    }
    // Qt Test calls this even after a failed check, so the window does not stay open into the next
    // test.
    void cleanup()
    {
        m_fixture.reset();
    }

    void newTabUpToTheLimit_data()
    {
        QTest::addColumn<bool>("smallSales");
        QTest::addColumn<int>("limit");
        QTest::newRow("compact sales off: 9 bill tabs") << false << 9;
        QTest::newRow("compact sales on: compact tab and 9 bill tabs") << true << 10;
    }
    void newTabUpToTheLimit()
    {
        QFETCH(bool, smallSales);
        QFETCH(int, limit);
        openTabs(smallSales, {QStringLiteral("A")});
        // Fills up to one below the limit. Without the compact tab the list grows from 1 to 8,
        // with it from 2 to 9; seven tabs are added either way, leaving room for exactly one more.
        while (SalesModel::session().salesViewModel().size() < limit - 1)
            QVERIFY(CommonSalesController::newTab(m_fixture->pushPage()));
        // The last one that fits is appended, shown and empty.
        QVERIFY(CommonSalesController::newTab(m_fixture->pushPage()));
        QCOMPARE(SalesModel::session().salesViewModel().size(), limit);
        QCOMPARE(SalesModel::session().currentSalesTabIndex, limit - 1);
        const SalesTab &last = SalesModel::session().salesViewModel().last();
        QVERIFY(!last.isSmallSales());
        QCOMPARE(last.sales->tabLabel, QStringLiteral("New Sell"));
        QCOMPARE(last.sales->itemsList.size(), 1);
        QCOMPARE(shownScreen(), QStringLiteral("SalesView"));
        QVERIFY(flash().isEmpty());

        // Moves the selection off the last tab first. Otherwise a refused call that still selected
        // the last tab would leave the same index and go unnoticed.
        SalesModel::session().currentSalesTabIndex = smallSales ? 1 : 0;
        QVERIFY(!CommonSalesController::newTab(m_fixture->pushPage()));
        QCOMPARE(SalesModel::session().salesViewModel().size(), limit);
        QCOMPARE(SalesModel::session().currentSalesTabIndex, smallSales ? 1 : 0);
        // The number in the message is the size of the whole list, so it reads 10 rather than 9
        // when the compact tab is present.
        QCOMPARE(flash(), QStringLiteral("Max of %1 tabs can be opened, please close an existing tab to open a new one.")
                              .arg(limit));
    }

    void changeTabShowsTheTabsScreen_data()
    {
        QTest::addColumn<bool>("smallSales");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("screen");
        QTest::newRow("bill tab") << false << 1 << QStringLiteral("SalesView");
        // openTabs leaves index 0 current, so this row selects the tab that is already current and
        // still expects one notification and a new compact page.
        QTest::newRow("compact tab") << true << 0 << QStringLiteral("SmallSalesView");
        QTest::newRow("bill tab beside the compact tab") << true << 2 << QStringLiteral("SalesView");
    }
    void changeTabShowsTheTabsScreen()
    {
        QFETCH(bool, smallSales);
        QFETCH(int, index);
        QFETCH(QString, screen);
        openTabs(smallSales, {QStringLiteral("A"), QStringLiteral("B")});
        // A spy records only signals emitted after it is created, so it has to exist before
        // changeTab is called.
        QSignalSpy rebuilt(SharedStates::get<SalesProvider>(), &ChangeNotifier::changed);
        const int depth = m_fixture->navigator()->depth();
        CommonSalesController::changeTab(index, m_fixture->navigator()->currentPage());
        QCOMPARE(SalesModel::session().currentSalesTabIndex, index);
        QCOMPARE(rebuilt.count(), 1);
        QCOMPARE(shownScreen(), screen);
        QCOMPARE(m_fixture->navigator()->depth(), depth); // replaced, not pushed
        QVERIFY(logContains(QStringLiteral("SALES      | ")));
    }

    // With two tabs the valid indexes are 0 and 1, so 5 lies past the end and -1 before the start.
    // Comparing the page pointer also shows that the page was not replaced by another of the same
    // kind.
    void changeTabToATabThatIsNotOpenChangesNothing()
    {
        openTabs(false, {QStringLiteral("A"), QStringLiteral("B")});
        SalesModel::session().currentSalesTabIndex = 1;
        QWidget *page = m_fixture->navigator()->currentPage();
        CommonSalesController::changeTab(5, page);
        CommonSalesController::changeTab(-1, page);
        QCOMPARE(SalesModel::session().currentSalesTabIndex, 1);
        QCOMPARE(m_fixture->navigator()->currentPage(), page);
    }

    // In these rows the index shown afterwards is the closed index, or the last remaining one if
    // that is smaller. Closing 2 of A, B, C leaves two tabs and shows 1; closing 1 shows 1, which
    // is now C.
    void closingShowsTheTabThatTookItsPlace_data()
    {
        QTest::addColumn<bool>("smallSales");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("closed");
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<int>("shown");
        const QStringList abc{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
        const QStringList ab{QStringLiteral("A"), QStringLiteral("B")};
        QTest::newRow("middle of three") << false << abc << 1 << 1 << QStringList{"A", "C"} << 1;
        QTest::newRow("last of three") << false << abc << 2 << 2 << QStringList{"A", "B"} << 1;
        QTest::newRow("first of two") << false << ab << 0 << 0 << QStringList{"B"} << 0;
        // The selection follows the closed index, not the bill that was current: C was current at
        // 2, yet closing A shows B at 0 although C is still open at 1.
        QTest::newRow("a tab before the current one") << false << abc << 2 << 0 << QStringList{"B", "C"} << 0;
        QTest::newRow("compact: last bill tab") << true << ab << 2 << 2 << QStringList{"*", "A"} << 1;
        QTest::newRow("compact: first bill tab") << true << ab << 1 << 1 << QStringList{"*", "B"} << 1;
        QTest::newRow("compact: middle bill tab") << true << abc << 2 << 2 << QStringList{"*", "A", "C"} << 2;
    }
    void closingShowsTheTabThatTookItsPlace()
    {
        QFETCH(bool, smallSales);
        QFETCH(QStringList, labels);
        QFETCH(int, current);
        QFETCH(int, closed);
        QFETCH(QStringList, left);
        QFETCH(int, shown);
        openTabs(smallSales, labels);
        SalesModel::session().currentSalesTabIndex = current;
        // Taken before closing, while the index still refers to the old list. A weak pointer is
        // needed because a shared one held by the test would itself keep the tab alive.
        std::weak_ptr<SalesTabModel> gone = SalesModel::session().salesViewModel().at(closed).sales;
        QVERIFY(QCoro::waitFor(CommonSalesController::closeTab(closed, m_fixture->pushPage(), 1200, 800)));
        QCOMPARE(tabLabels(), left);
        QCOMPARE(SalesModel::session().currentSalesTabIndex, shown);
        QCOMPARE(shownScreen(), QStringLiteral("SalesView"));
        QVERIFY(gone.expired()); // released with everything it owned
        QVERIFY(!openDialog<WarningDialog>(m_fixture->window()));
    }

    // The compact tab does not count as a bill tab: with both open, the single bill at index 1 is
    // still refused.
    void theLastBillTabStays_data()
    {
        QTest::addColumn<bool>("smallSales");
        QTest::addColumn<int>("index");
        QTest::newRow("one bill tab") << false << 0;
        QTest::newRow("compact tab and one bill tab") << true << 1;
    }
    void theLastBillTabStays()
    {
        QFETCH(bool, smallSales);
        QFETCH(int, index);
        openTabs(smallSales, {QStringLiteral("A")});
        SalesModel::session().currentSalesTabIndex = index;
        QVERIFY(!QCoro::waitFor(CommonSalesController::closeTab(index, m_fixture->pushPage(), 1200, 800)));
        QCOMPARE(tabLabels().size(), smallSales ? 2 : 1);
        QCOMPARE(SalesModel::session().currentSalesTabIndex, index);
        // The refusal is only written to the log; the check after this one makes sure that the
        // user sees no flash message for it.
        QVERIFY(logContains(QStringLiteral("One tab is mandatory, hence not closing!")));
        QVERIFY(flash().isEmpty());
    }

    // Two bill tabs are open so that the rule about the last bill tab cannot be what refuses the
    // close.
    void theCompactTabIsNotClosed()
    {
        openTabs(true, {QStringLiteral("A"), QStringLiteral("B")});
        QVERIFY(!QCoro::waitFor(CommonSalesController::closeTab(0, m_fixture->pushPage(), 1200, 800)));
        QCOMPARE(tabLabels(), (QStringList{"*", "A", "B"}));
        QVERIFY(logContains(QStringLiteral("the compact-sales tab is not closed")));
    }

    // The second row has three rows on the bill, so it is the isPastSales flag that lets it close
    // without a question.
    void closingWithoutRowsOrAStoredBillAsksNothing_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("pastSales");
        QTest::newRow("only the empty row") << 1 << false;
        QTest::newRow("a stored sale") << 3 << true;
    }
    void closingWithoutRowsOrAStoredBillAsksNothing()
    {
        QFETCH(int, rows);
        QFETCH(bool, pastSales);
        openTabs(false, {QStringLiteral("A"), QStringLiteral("B")});
        SalesTabModel &tab = *SalesModel::session().salesViewModel().at(1).sales;
        tab.isPastSales = pastSales;
        // A new bill already holds one row, so a target of 1 adds nothing and a target of 3 adds
        // two blank rows.
        while (tab.itemsList.size() < rows)
            tab.itemsList.append(std::make_shared<SalesGridData>());
        QVERIFY(QCoro::waitFor(CommonSalesController::closeTab(1, m_fixture->pushPage(), 1200, 800)));
        QCOMPARE(tabLabels(), QStringList{QStringLiteral("A")});
    }

    void aBillBeingTypedAsksBeforeItIsLost_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("closed");
        QTest::newRow("proceed") << QStringLiteral("proceed") << true;
        QTest::newRow("cancel") << QStringLiteral("cancel") << false;
        QTest::newRow("escape") << QStringLiteral("escape") << false;
    }
    void aBillBeingTypedAsksBeforeItIsLost()
    {
        QFETCH(QString, answer);
        QFETCH(bool, closed);
        openTabs(false, {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
        SalesModel::session().currentSalesTabIndex = 1;
        // This reference points into the tab itself and must not be used once a proceed has
        // removed the tab; the later checks therefore read only the labels and the index.
        SalesTabModel &typed = *SalesModel::session().salesViewModel().at(1).sales;
        fillRow(*typed.itemsList.first(), QStringLiteral("Parsanvo 500"), QStringLiteral("MH20001"), QStringLiteral("2"),
                QString());
        // Gives the bill one filled row followed by a blank one, so it holds more than the single
        // row that closes without a question.
        typed.itemsList.append(std::make_shared<SalesGridData>());

        std::optional<QCoro::Task<bool>> task;
        WarningDialog *dialog = askToClose(task, 1);
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("Data Loss!"));
        QCOMPARE(dialog->message(), kDataLossMessage);
        QCOMPARE(dialog->cancelButton()->text(), QStringLiteral("Cancel"));
        QCOMPARE(dialog->proceedButton()->text(), QStringLiteral("Proceed"));
        QCOMPARE(dialog->proceedButton()->background(), QColor(AppColors::red));
        // A click beside the dialog must not count as an answer; Cancel, Proceed and Escape are
        // the ways out tried here.
        QVERIFY(!dialog->dismissOnOutsideClick());
        QCOMPARE(tabLabels().size(), 3); // nothing before the answer

        if (answer == QLatin1String("proceed"))
            QTest::mouseClick(dialog->proceedButton(), Qt::LeftButton);
        else if (answer == QLatin1String("cancel"))
            QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        else
            QTest::keyClick(dialog, Qt::Key_Escape);
        // The task is moved into waitFor and is spent afterwards. Its result is true only when the
        // tab was really closed, so Cancel and Escape both give false.
        QCOMPARE(QCoro::waitFor(std::move(*task)), closed);
        // The current index is 1 in both outcomes, on C after closing and on B after cancelling,
        // so the labels are what tells them apart.
        if (closed) {
            QCOMPARE(tabLabels(), (QStringList{"A", "C"}));
            QCOMPARE(SalesModel::session().currentSalesTabIndex, 1);
        } else {
            QCOMPARE(tabLabels(), (QStringList{"A", "B", "C"}));
            QCOMPARE(SalesModel::session().currentSalesTabIndex, 1);
        }
    }

    void aProceedClosesTheTabItWasAskedFor()
    {
        // The list changed while the clerk answered: the asked tab is closed
        // where it is now, its neighbour stays.
        openTabs(false, {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
        SalesTabModel &typed = *SalesModel::session().salesViewModel().at(2).sales;
        fillRow(*typed.itemsList.first(), QStringLiteral("Item"), QString(), QStringLiteral("1"), QString());
        typed.itemsList.append(std::make_shared<SalesGridData>());
        std::optional<QCoro::Task<bool>> task;
        WarningDialog *dialog = askToClose(task, 2);
        QVERIFY(dialog);
        // Removes A directly from the list while the question about C is open. C moves from index
        // 2 to 1, so an index remembered from before the question would now be out of range.
        SalesModel::session().tabs().removeAt(0);
        QTest::mouseClick(dialog->proceedButton(), Qt::LeftButton);
        QVERIFY(QCoro::waitFor(std::move(*task)));
        QCOMPARE(tabLabels(), QStringList{QStringLiteral("B")});
    }

    // Closing drops the closed index from its owner and lowers every higher index by one. In the
    // second row, closing 1 turns {1, 3} into {2}, while {0} lies below and stays. An owner left
    // without tabs disappears from the map, as in the first row.
    void closingMovesTheCustomersTabsAlong_data()
    {
        QTest::addColumn<CustomerTabs>("before");
        QTest::addColumn<int>("closed");
        QTest::addColumn<CustomerTabs>("after");
        QTest::newRow("the owner of the closed tab loses it, later tabs move down")
            << CustomerTabs{{"9000000002", {2}}, {"9000000004", {4}}} << 2 << CustomerTabs{{"9000000004", {3}}};
        QTest::newRow("an owner keeps the rest of its tabs")
            << CustomerTabs{{"9000000001", {1, 3}}, {"9000000005", {0}}} << 1
            << CustomerTabs{{"9000000001", {2}}, {"9000000005", {0}}};
        QTest::newRow("a tab nobody owns") << CustomerTabs{{"9000000001", {0, 4}}} << 2
                                           << CustomerTabs{{"9000000001", {0, 3}}};
        // Only the later owner gives up index 1, and its 2 becomes 1. The first owner's 1 is not
        // above the closed index, so it is not lowered.
        QTest::newRow("of two owners listing it, the last one loses it")
            << CustomerTabs{{"9000000001", {1}}, {"9000000002", {1, 2}}} << 1
            << CustomerTabs{{"9000000001", {1}}, {"9000000002", {1}}};
    }
    void closingMovesTheCustomersTabsAlong()
    {
        QFETCH(CustomerTabs, before);
        QFETCH(int, closed);
        QFETCH(CustomerTabs, after);
        // Six tabs make all indexes in the data rows, up to 4, refer to open tabs.
        openTabs(false, {"A", "B", "C", "D", "E", "F"});
        setCustomerTabs(before);
        SalesModel::session().tabs().removeAt(closed);
        QCOMPARE(customerTabs(), after);
    }

    // Checks through the controller what the previous test checks on the list itself. After B is
    // closed, the second customer's index goes from 2 to 1, and the tab at 1 is C, the same bill
    // as before.
    void closeTabFunctionKeepsTheCustomerMapInStep()
    {
        openTabs(false, {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
        setCustomerTabs({{QStringLiteral("9000000002"), {1}}, {QStringLiteral("9000000003"), {2}}});
        CommonSalesController::closeTabFunction(1, m_fixture->pushPage());
        QCOMPARE(tabLabels(), (QStringList{"A", "C"}));
        QCOMPARE(customerTabs(), (CustomerTabs{{QStringLiteral("9000000003"), {1}}}));
        QCOMPARE(SalesModel::session().salesViewModel().at(1).sales->tabLabel, QStringLiteral("C"));
    }

    // The reset list holds the compact entry at 0 and a bill at 1. Once the compact entry is
    // dropped the bill sits at 0, so a current index of 1 would point past the end and has to
    // become 0.
    void theFirstRedirectionDropsTheCompactEntry_data()
    {
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("after");
        QTest::newRow("index 0") << 0 << 0;
        QTest::newRow("index of the bill tab") << 1 << 0;
    }
    void theFirstRedirectionDropsTheCompactEntry()
    {
        QFETCH(int, current);
        QFETCH(int, after);
        SalesModel::session().resetSalesViewModel();
        SalesModel::session().smallSalesEnabled = false;
        SalesModel::session().currentSalesTabIndex = current;
        // Keeps the bill so that its identity can be compared later: the same object must survive,
        // not a new empty bill in its place. It is read at index 1 because the compact entry is
        // still there.
        const std::shared_ptr<SalesTabModel> bill = SalesModel::session().salesViewModel().at(1).sales;
        // The returned page is never handed to the navigator, so the test owns it and deletes it.
        std::unique_ptr<QWidget> page(CommonSalesController().salesScreenRedirection());
        QCOMPARE(page->property("screenClass").toString(), QStringLiteral("SalesView"));
        QCOMPARE(SalesModel::session().salesViewModel().size(), 1);
        QCOMPARE(SalesModel::session().salesViewModel().first().sales, bill);
        QCOMPARE(SalesModel::session().currentSalesTabIndex, after);
        // A new tab then fits up to nine bill tabs.
        for (int i = 0; i < 8; ++i)
            QVERIFY(CommonSalesController::newTab(m_fixture->pushPage()));
        QVERIFY(!CommonSalesController::newTab(m_fixture->pushPage()));
    }

    // Counterpart of the previous test: the same reset list, but with compact sales on, keeps both
    // entries and shows the compact page for index 0.
    void withCompactSalesOnTheCompactTabStays()
    {
        SalesModel::session().resetSalesViewModel();
        SalesModel::session().smallSalesEnabled = true;
        SalesModel::session().currentSalesTabIndex = 0;
        std::unique_ptr<QWidget> page(CommonSalesController().salesScreenRedirection());
        QCOMPARE(page->property("screenClass").toString(), QStringLiteral("SmallSalesView"));
        QCOMPARE(SalesModel::session().salesViewModel().size(), 2);
        QVERIFY(SalesModel::session().salesViewModel().first().isSmallSales());
    }

    // A row is empty only if item, batch, packs and loose are all blank, with spaces counting as
    // blank. The first such row is chosen; if there is none, row 0 is the fallback.
    void focusOnFirstEmptyRow_data()
    {
        // Per row: item, batch, packs, loose.
        QTest::addColumn<QList<QStringList>>("rows");
        QTest::addColumn<int>("focused");
        const QStringList filled{"Parsanvo 500", "MH20001", "1", ""};
        const QStringList empty{"", "", "", ""};
        QTest::newRow("filled, filled, empty") << QList<QStringList>{filled, filled, empty} << 2;
        QTest::newRow("all filled: row 0") << QList<QStringList>{filled, filled} << 0;
        QTest::newRow("a loose quantity alone is not empty")
            << QList<QStringList>{{"", "", "", "4"}, empty} << 1;
        QTest::newRow("a batch alone is not empty") << QList<QStringList>{{"", "B1", "", ""}, empty} << 1;
        // The row of spaces at index 1 must win over the truly empty one at index 2.
        QTest::newRow("blanks are empty") << QList<QStringList>{filled, {"  ", " ", "", " "}, empty} << 1;
    }
    void focusOnFirstEmptyRow()
    {
        QFETCH(QList<QStringList>, rows);
        QFETCH(int, focused);
        SalesTabModel tab;
        // Removes the row a new bill starts with, so that row indexes match the positions in
        // editors.
        tab.itemsList.clear();
        auto *grid = new QWidget(m_fixture->navigator()->currentPage());
        auto *layout = new QVBoxLayout(grid);
        QList<QLineEdit *> editors;
        for (const QStringList &texts : rows) {
            auto row = std::make_shared<SalesGridData>();
            fillRow(*row, texts.at(0), texts.at(1), texts.at(2), texts.at(3));
            auto *editor = new QLineEdit(grid);
            layout->addWidget(editor);
            // Ties the row's focus handle to a real editor, which lets the test see where the
            // focus went. The editors belong to the grid, and the grid to the page, so Qt deletes
            // them with it.
            row->itemSearchTextFocus.bind(editor);
            editors << editor;
            tab.itemsList.append(row);
        }
        grid->show();
        // A widget reports hasFocus() only while its window is active, so the window must be
        // active before the focus is requested.
        m_fixture->window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_fixture->window()));

        QCOMPARE(MainSalesControllers().focusOnFirstEmptyRow(tab), focused);
        // Retries while events are processed, because the focus may arrive only after the call has
        // returned its index.
        QTRY_VERIFY(editors.at(focused)->hasFocus());
        QVERIFY(logContains(QStringLiteral("SALES      |  Focus moved to first empty row (index: %1)").arg(focused)));
        QVERIFY(logContains(QStringLiteral("SALES      |  Focus on first empty row completed successfully")));
    }

    // The return value names the chosen row, not whether it got the focus: a hidden editor still
    // gives 0, and only the log tells of the failure. An empty list gives -1.
    void aRowThatCannotTakeFocusIsOnlyLogged()
    {
        SalesTabModel tab;
        auto *editor = new QLineEdit(m_fixture->navigator()->currentPage());
        editor->hide();
        tab.itemsList.first()->itemSearchTextFocus.bind(editor);
        QCOMPARE(MainSalesControllers().focusOnFirstEmptyRow(tab), 0);
        // Leaves time for a delayed focus request to run, so that the check for no focus is not
        // made too early.
        QTest::qWait(20);
        QVERIFY(!editor->hasFocus());
        QVERIFY(logContains(QStringLiteral("SALES      |  Cannot request focus on row 0")));

        tab.itemsList.clear();
        QCOMPARE(MainSalesControllers().focusOnFirstEmptyRow(tab), -1);
        QVERIFY(logContains(QStringLiteral("SALES      |  No items in list, cannot focus")));
    }
};

// Supplies main() with the application object and runs the private slots, pairing each test with
// its _data function by name. The moc include that follows is needed because the Q_OBJECT class is
// defined in a source file.
QTEST_MAIN(TestSalesTabs)
#include "test_sales_tabs.moc"
