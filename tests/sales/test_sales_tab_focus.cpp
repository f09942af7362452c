// The focus handles of the bill tabs, kept by the screens' side per tab.
#include "core/state/shared_states.h"
#include "sales/model/sales_tab_model.h"
#include "sales/view/customer_section.h"
#include "sales/view/sales_tab_focus.h"
#include "support/app_fixture.h"

#include <QLineEdit>
#include <QPointer>
#include <QtTest>
#include <memory>

class TestSalesTabFocus : public QObject {
    Q_OBJECT
    std::unique_ptr<AppFixture> m_fixture;

private Q_SLOTS:
    void init() { m_fixture = std::make_unique<AppFixture>(); }
    void cleanup() { m_fixture.reset(); }

    // Every ask for a tab finds the same handles; another tab has its own.
    void oneSetOfHandlesPerTab()
    {
        auto first = std::make_shared<SalesTabModel>();
        auto second = std::make_shared<SalesTabModel>();
        QVERIFY(!SalesTabFocus::made(first));
        const std::shared_ptr<SalesTabFocus> handles = SalesTabFocus::of(first);
        QCOMPARE(SalesTabFocus::of(first), handles);
        QCOMPARE(SalesTabFocus::made(first), handles);
        QVERIFY(!SalesTabFocus::made(second));
        QVERIFY(SalesTabFocus::of(second) != handles);

        QLineEdit field;
        handles->customerSearchFocus.bind(&field);
        QCOMPARE(SalesTabFocus::of(first)->customerSearchFocus.widget(), &field);
        QVERIFY(!SalesTabFocus::of(second)->customerSearchFocus.isBound());
    }

    // A closed tab's handles leave the table; whoever still holds them keeps
    // them whole, and a new tab starts with none bound.
    void aClosedTabTakesItsHandlesAlong()
    {
        auto closed = std::make_shared<SalesTabModel>();
        const std::shared_ptr<SalesTabFocus> held = SalesTabFocus::of(closed);
        QLineEdit field;
        held->editButtonFocus.bind(&field);
        SalesTabFocusTable *table = SharedStates::get<SalesTabFocusTable>();
        QCOMPARE(table->tabCount(), 1);
        closed.reset();

        auto next = std::make_shared<SalesTabModel>();
        const std::shared_ptr<SalesTabFocus> fresh = SalesTabFocus::of(next);
        QCOMPARE(table->tabCount(), 1);
        QVERIFY(fresh != held);
        QVERIFY(!fresh->editButtonFocus.isBound());
        QCOMPARE(held->editButtonFocus.widget(), &field);
    }

    // A new session has a table of its own: nothing of the last one is bound.
    void aNewSessionStartsWithoutHandles()
    {
        auto tab = std::make_shared<SalesTabModel>();
        QLineEdit field;
        SalesTabFocus::of(tab)->doctorFieldFocus.bind(&field);
        SharedStates::renewSession();
        QVERIFY(!SalesTabFocus::made(tab));
        QVERIFY(!SalesTabFocus::of(tab)->doctorFieldFocus.isBound());
    }

    // No tab, no table entry: the handles are nobody else's.
    void noTabGetsHandlesOfItsOwn()
    {
        const std::shared_ptr<SalesTabModel> none;
        QVERIFY(SalesTabFocus::of(none));
        QVERIFY(SalesTabFocus::of(none) != SalesTabFocus::of(none));
        QVERIFY(!SalesTabFocus::made(none));
        QCOMPARE(SharedStates::get<SalesTabFocusTable>()->tabCount(), 0);
    }

    // A section built again for the same tab binds the handles the first one
    // left, and the one going away unbinds only its own field.
    void aRebuiltSectionFindsTheSameHandles()
    {
        auto tab = std::make_shared<SalesTabModel>();
        auto *first = new CustomerSection(800, tab, m_fixture->window());
        const std::shared_ptr<SalesTabFocus> handles = SalesTabFocus::of(tab);
        QCOMPARE(handles->customerSearchFocus.widget(), first->billToInput());
        auto *second = new CustomerSection(800, tab, m_fixture->window());
        QCOMPARE(SalesTabFocus::of(tab), handles);
        QCOMPARE(handles->customerSearchFocus.widget(), second->billToInput());
        delete first;
        QCOMPARE(handles->customerSearchFocus.widget(), second->billToInput());
        delete second;
        QVERIFY(!handles->customerSearchFocus.isBound());
    }
};

QTEST_MAIN(TestSalesTabFocus)
#include "test_sales_tab_focus.moc"
