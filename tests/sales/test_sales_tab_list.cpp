// The open tabs and the customers' tabs among them: whatever adds, moves or
// removes a tab, every index the customer map holds names the tab at that
// position, the one it named before.
#include "core/network/api_constants.h"
#include "core/session/pos_terminal_state.h"
#include "core/state/shared_states.h"
#include "sales/controllers/common_sales_controller.h"
#include "sales/controllers/main_sales_controllers.h"
#include "sales/model/sales_model.h"
#include "sales/model/sales_tab_list.h"
#include "sales/model/sales_tab_model.h"
#include "sales/model/small_sales_model.h"
#include "support/app_fixture.h"
#include "support/rest_targets.h"

#include <QtTest>
#include <memory>

using CustomerTabs = QList<QPair<QString, QList<int>>>;
// The alias is needed as well as handy: the commas inside the template type would split the
// macro's argument. Registering the type lets a data column carry it.
Q_DECLARE_METATYPE(CustomerTabs)

namespace {

// The list operation a data row runs. Only Remove and MapCustomer read the row's index, and only
// MapCustomer its key; the other rows pass -1 and an empty text.
enum class Step { PrependCompact, DropCompact, Remove, MapCustomer };

// The tabs as labels, the compact-sales tab as "*".
QStringList labelsOf(const SalesTabList &tabs)
{
    QStringList labels;
    for (const SalesTab &tab : tabs)
        labels << (tab.isSmallSales() ? QStringLiteral("*") : tab.sales->tabLabel);
    return labels;
}

// Each customer with the labels of the tabs its indices name.
QList<QPair<QString, QStringList>> ownedLabels(const SalesTabList &tabs)
{
    QList<QPair<QString, QStringList>> out;
    const SalesTabList::CustomerTabs &map = tabs.customerTabs();
    for (const QString &key : map.keys()) {
        QStringList labels;
        for (int index : map.value(key))
            labels << (index >= 0 && index < tabs.size() ? labelsOf(tabs).at(index) : QStringLiteral("<none>"));
        out.append({key, labels});
    }
    return out;
}

// The pairs come in the order keys() gives, and comparing two lists minds the order, so an
// expected map has to name its customers in that order too.
CustomerTabs mapOf(const SalesTabList &tabs)
{
    CustomerTabs out;
    for (const QString &key : tabs.customerTabs().keys())
        out.append({key, tabs.customerTabs().value(key)});
    return out;
}

// "*" for the compact-sales tab, any other text a bill tab of that label.
void fill(SalesTabList &tabs, const QStringList &labels, const CustomerTabs &customers)
{
    QList<SalesTab> entries;
    for (const QString &label : labels) {
        if (label == QLatin1String("*")) {
            // An entry holds one model and leaves the other null: the compact one here, the bill
            // below. labelsOf reads the bill's label only after isSmallSales() has said no.
            entries.append(SalesTab{nullptr, std::make_shared<SmallSalesModel>()});
        } else {
            auto tab = std::make_shared<SalesTabModel>();
            tab->tabLabel = label;
            entries.append(SalesTab{tab, nullptr});
        }
    }
    tabs.replaceAll(entries);
    // The customers follow the tabs, as their indexes name positions in the list just put in. Only
    // the customers passed in are written.
    for (const auto &[key, indexes] : customers)
        tabs.setCustomerTabs(key, indexes);
}

} // namespace

// The macro specializes a Qt template, so it has to stand at global scope, outside the unnamed
// namespace that holds Step.
Q_DECLARE_METATYPE(Step)

class TestSalesTabList : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_fixture;

    static QStringList shownLabels()
    {
        QStringList labels;
        for (const SalesTab &tab : SalesModel::session().salesViewModel())
            labels << (tab.isSmallSales() ? QStringLiteral("*") : tab.sales->tabLabel);
        return labels;
    }

private Q_SLOTS:
    // QtTest calls init and cleanup around each test and each data row, so no row sees the tabs or
    // shared states of the row before.
    void init() { m_fixture = std::make_unique<AppFixture>(); }
    void cleanup() { m_fixture.reset(); }

    void everyIndexKeepsNamingItsTab_data()
    {
        // Each row below streams its values in the order of these columns; a value out of place
        // stops the run on a type mismatch, or passes unnoticed where two neighbours share a type.
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<CustomerTabs>("customers");
        QTest::addColumn<Step>("step");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<CustomerTabs>("expected");

        // One entry goes in at position 0, so each index grows by one: {0, 2} becomes {1, 3} and
        // {1} becomes {2}.
        QTest::newRow("the compact tab put first moves every tab up")
            << QStringList{"A", "B", "C"} << CustomerTabs{{"9000000001", {0, 2}}, {"9000000002", {1}}}
            << Step::PrependCompact << -1 << QString() << QStringList{"*", "A", "B", "C"}
            << CustomerTabs{{"9000000001", {1, 3}}, {"9000000002", {2}}};
        // The compact tab is there already, so index 1 has to stay 1; shifting it anyway would
        // name a position past the end.
        QTest::newRow("no second compact tab, nothing moves")
            << QStringList{"*", "A"} << CustomerTabs{{"9000000001", {1}}} << Step::PrependCompact << -1 << QString()
            << QStringList{"*", "A"} << CustomerTabs{{"9000000001", {1}}};
        // The reverse shift: with position 0 gone, 2 becomes 1 and 1 becomes 0.
        QTest::newRow("the compact tab dropped moves every tab down")
            << QStringList{"*", "A", "B"} << CustomerTabs{{"9000000001", {2}}, {"9000000002", {1}}}
            << Step::DropCompact << -1 << QString() << QStringList{"A", "B"}
            << CustomerTabs{{"9000000001", {1}}, {"9000000002", {0}}};
        QTest::newRow("no compact tab to drop") << QStringList{"A", "B"} << CustomerTabs{{"9000000001", {1}}}
                                                << Step::DropCompact << -1 << QString() << QStringList{"A", "B"}
                                                << CustomerTabs{{"9000000001", {1}}};
        // Position 2 goes. Its owner had no other tab, so the customer's key goes too, not just
        // the index. For the other customer 4 becomes 3, while 1 lies before the gap and stays;
        // the order within its list is kept.
        QTest::newRow("closing a middle tab: its owner loses it, later tabs move down")
            << QStringList{"*", "A", "B", "C", "D"} << CustomerTabs{{"9000000002", {2}}, {"9000000004", {4, 1}}}
            << Step::Remove << 2 << QString() << QStringList{"*", "A", "C", "D"}
            << CustomerTabs{{"9000000004", {3, 1}}};
        // The customer still has tab 0, so the key stays with the shorter list.
        QTest::newRow("closing the last tab") << QStringList{"A", "B"} << CustomerTabs{{"9000000001", {0, 1}}}
                                              << Step::Remove << 1 << QString() << QStringList{"A"}
                                              << CustomerTabs{{"9000000001", {0}}};
        // The first customer's only index is taken away, so that key disappears, and the new
        // customer gets {1}. The bystander at 0 is untouched.
        QTest::newRow("re-choosing a customer moves the tab to the new one")
            << QStringList{"A", "B"} << CustomerTabs{{"9000000001", {1}}, {"9000000002", {0}}} << Step::MapCustomer
            << 1 << QStringLiteral("9000000003") << QStringList{"A", "B"}
            << CustomerTabs{{"9000000002", {0}}, {"9000000003", {1}}};
        QTest::newRow("an earlier customer keeps its other tabs")
            << QStringList{"A", "B", "C"} << CustomerTabs{{"9000000001", {0, 2}}} << Step::MapCustomer << 2
            << QStringLiteral("9000000002") << QStringList{"A", "B", "C"}
            << CustomerTabs{{"9000000001", {0}}, {"9000000002", {2}}};
        // Mapping takes the index off other customers only and appends it without looking for a
        // duplicate, so {2} becomes {2, 2}.
        QTest::newRow("the same customer chosen again lists the tab again")
            << QStringList{"A", "B", "C"} << CustomerTabs{{"9000000001", {2}}} << Step::MapCustomer << 2
            << QStringLiteral("9000000001") << QStringList{"A", "B", "C"} << CustomerTabs{{"9000000001", {2, 2}}};
    }
    void everyIndexKeepsNamingItsTab()
    {
        QFETCH(QStringList, before);
        QFETCH(CustomerTabs, customers);
        QFETCH(Step, step);
        QFETCH(int, index);
        QFETCH(QString, key);
        QFETCH(QStringList, after);
        QFETCH(CustomerTabs, expected);
        SalesTabList tabs;
        fill(tabs, before, customers);
        // Taken before the step, since afterwards the old indexes can no longer be turned into
        // labels.
        const auto owned = ownedLabels(tabs);
        switch (step) {
        case Step::PrependCompact:
            tabs.prependCompactTab();
            break;
        case Step::DropCompact:
            tabs.dropCompactTab();
            break;
        case Step::Remove:
            tabs.removeAt(index);
            break;
        case Step::MapCustomer:
            tabs.mapCustomer(key, index);
            break;
        }
        QCOMPARE(labelsOf(tabs), after);
        QCOMPARE(mapOf(tabs), expected);
        // Tabs that stayed with their customer are still the tabs they were.
        if (step != Step::MapCustomer) {
            // This compares labels rather than numbers. In the middle-tab row {4, 1} named D and
            // A, and {3, 1} afterwards names D and A again. A lost tab would pass here; the map
            // comparison above catches that. MapCustomer is left out because the new owner rightly
            // gains a label.
            for (const auto &[customer, labels] : ownedLabels(tabs)) {
                for (const auto &[was, wasLabels] : owned)
                    if (was == customer)
                        for (const QString &label : labels)
                            QVERIFY2(wasLabels.contains(label), qPrintable(customer + QStringLiteral(" now names ") + label));
            }
        }
    }

    // Switched on at the Systems card, the terminal's record puts the compact
    // tab first: the customers' tabs and the bill in front move with it.
    void compactSalesSwitchedOnMovesTheCustomersTabs()
    {
        SalesModel &sales = SalesModel::session();
        sales.smallSalesEnabled = false;
        fill(sales.tabs(), {"A", "B"}, {{"9000000001", {1}}});
        // The bill in front is "B" at 1. After the compact tab goes in it has to be 2, or the last
        // check would find "A".
        sales.currentSalesTabIndex = 1;
        SharedStates::get<PosTerminalState>()->setAllowSmallSales(true);
        // Nothing waits between the setter and the checks, so the switch has to reach the
        // session's tabs within that call.
        QVERIFY(sales.smallSalesEnabled);
        QCOMPARE(shownLabels(), (QStringList{"*", "A", "B"}));
        QCOMPARE(mapOf(sales.tabs()), (CustomerTabs{{"9000000001", {2}}}));
        QCOMPARE(sales.salesViewModel().at(sales.currentSalesTabIndex).sales->tabLabel, QStringLiteral("B"));
    }

    // The first redirection drops the compact entry while compact sales is off.
    void theFirstRedirectionMovesTheCustomersTabs()
    {
        SalesModel &sales = SalesModel::session();
        sales.smallSalesEnabled = false;
        fill(sales.tabs(), {"*", "A", "B"}, {{"9000000001", {2}}, {"9000000002", {1}}});
        sales.currentSalesTabIndex = 2;
        // The returned page belongs to the caller; the pointer deletes it at the end of the test,
        // before cleanup takes the fixture down.
        std::unique_ptr<QWidget> page(CommonSalesController().salesScreenRedirection());
        QCOMPARE(shownLabels(), (QStringList{"A", "B"}));
        QCOMPARE(mapOf(sales.tabs()), (CustomerTabs{{"9000000001", {1}}, {"9000000002", {0}}}));
        // The current index has to drop from 2 to 1 along with the map, as position 2 no longer
        // exists in the list of two.
        QCOMPARE(sales.salesViewModel().at(sales.currentSalesTabIndex).sales->tabLabel, QStringLiteral("B"));
    }

    // Choosing another customer for a tab takes it off the earlier customer's list.
    void reChoosingATabsCustomerMovesTheTab()
    {
        ApiConstants::setBaseUrl(unreachableBaseUrl()); // the balance fails at once: 0
        SalesModel &sales = SalesModel::session();
        fill(sales.tabs(), {"A", "B"}, {});
        sales.currentSalesTabIndex = 1;
        const std::shared_ptr<SalesTabModel> tab = sales.salesViewModel().at(1).sales;
        SalesCustomerSearchData first;
        first.userID = QStringLiteral("CUS-0002");
        first.name = QStringLiteral("Vikram Nair");
        first.phoneNo = QStringLiteral("9000001002");
        SalesCustomerSearchData second;
        second.userID = QStringLiteral("CUS-0003");
        second.name = QStringLiteral("Pooja Rao");
        second.phoneNo = QStringLiteral("9000001005");
        // The selection is a coroutine. waitFor keeps the event loop turning until it has
        // finished, so the map is compared only after the balance request has ended.
        QCoro::waitFor(MainSalesControllers::onSelectCustomerFromSearch(tab, first, m_fixture->pushPage()));
        QCOMPARE(mapOf(sales.tabs()), (CustomerTabs{{"9000001002", {1}}}));
        QCoro::waitFor(MainSalesControllers::onSelectCustomerFromSearch(tab, second, m_fixture->pushPage()));
        // The key is the phone number, not the user ID. Tab 1 was the first customer's only one,
        // so that customer leaves the map altogether.
        QCOMPARE(mapOf(sales.tabs()), (CustomerTabs{{"9000001005", {1}}}));
        QCOMPARE(tab->tabLabel, QStringLiteral("Pooja Rao"));
    }
};

QTEST_MAIN(TestSalesTabList)
#include "test_sales_tab_list.moc"
