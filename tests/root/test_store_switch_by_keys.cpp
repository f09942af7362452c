// The owner of two stores switches stores from the counter by keys alone, on
// the demo data of the stand-in: the search key, Shift+Tab back to the store
// switcher under the word mark, Down to open its list (drawn in the window)
// and walk it, Enter to choose, then the password again and the counter of the chosen store.
#include "backend/backend_test_client.h"
#include "core/navigation/navigator.h"
#include "core/navigation/screen_factory.h"
#include "core/session/session_context.h"
#include "sales/view/sales_view.h"
#include "shortcuts/services/global_keyboard_service.h"
#include "support/counter_fixture.h"
#include "widgets/store/store_dropdown.h"

#include <QApplication>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QtTest>

class TestStoreSwitchByKeys : public QObject, public CounterFixture {
    Q_OBJECT

    Navigator *nav() const { return m_fixture->navigator(); }
    StoreDropdown *switcher() const
    {
        QWidget *page = nav()->currentPage();
        return page ? page->findChild<StoreDropdown *>() : nullptr;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // As the root view stands: the global keys' listener around the page stack.
        setUp(QSize(1366, 768), [this] {
            GlobalKeyboardService::resetForTesting();
            auto *keys = new GlobalKeyboardWrapper(m_fixture->window());
            m_fixture->window()->layout()->removeWidget(nav());
            keys->setChild(nav());
            m_fixture->window()->layout()->addWidget(keys);
            GlobalKeyboardService::initialize(nav());
        });
    }
    void cleanupTestCase()
    {
        tearDown();
        GlobalKeyboardService::resetForTesting();
    }

    void signInToTheFirstStore()
    {
        nav()->replaceAll(ScreenFactory::create(QStringLiteral("PhoneNumberScreen"), {false, QString()}));
        m_fixture->window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_fixture->window()));
        signInByKeys(true);
        QCOMPARE(SessionContext::currentStoreID, kDemoStore);
        QTRY_VERIFY2(switcher() && switcher()->isVisible(), "the owner of two stores has no store switcher");
    }

    void theSwitcherIsReachedByKeys()
    {
        // From the counter: the search key, then back over the bar's controls.
        QTRY_VERIFY(QApplication::focusWidget());
        pressKeysInWindow(Qt::Key_F2);
        QTRY_VERIFY2(QApplication::focusWidget() && QApplication::focusWidget()->objectName() == QLatin1String("globalSearchField"),
                     qPrintable(describe(QApplication::focusWidget())));
        for (int i = 0; i < 4 && !switcher()->hasFocus(); ++i)
            pressKeysInWindow(Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY2(switcher()->hasFocus(), qPrintable(QStringLiteral("Shift+Tab went to ") + describe(QApplication::focusWidget())));
    }

    void downOpensTheListAndEnterChoosesTheNextStore()
    {
        QVERIFY(switcher()->hasFocus());
        pressKeysInWindow(Qt::Key_Down);
        QListWidget *list = switcher()->list();
        QVERIFY2(list, "Down did not open the store list");
        QTRY_VERIFY(switcher()->isListShown());
        QStringList stores;
        for (int i = 0; i < list->count(); ++i)
            stores << list->item(i)->data(Qt::UserRole).toString();
        QCOMPARE(stores, (QStringList{kDemoStore, kDemoSecondStore}));
        // Drawn in the window, and the keys are in it, on the store signed in to.
        QCOMPARE(list->window(), m_fixture->window());
        QTRY_VERIFY(list->hasFocus());
        QCOMPARE(list->currentItem()->data(Qt::UserRole).toString(), kDemoStore);
        pressKeysInWindow(Qt::Key_Down);
        QCOMPARE(list->currentItem()->data(Qt::UserRole).toString(), kDemoSecondStore);
        pressKeysInWindow(Qt::Key_Return);
        // A new sign-in into the chosen store: the password is asked again.
        signInByKeys(false);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(SessionContext::currentStoreID, kDemoSecondStore);
        QTRY_VERIFY(switcher() && switcher()->isVisible());
        QCOMPARE(switcher()->selectedStoreID(), kDemoSecondStore);
    }
};

QTEST_MAIN(TestStoreSwitchByKeys)
#include "test_store_switch_by_keys.moc"
