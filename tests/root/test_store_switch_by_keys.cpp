// The owner of two stores switches stores from the counter by keys alone, on
// the demo data of the stand-in: the search key, Shift+Tab back to the store
// switcher under the word mark, Down to open its list (drawn in the window)
// and walk it, Enter to choose, then the password again and the counter of the chosen store.
#include "backend/backend_test_client.h"
#include "core/navigation/navigator.h"
#include "core/navigation/screen_factory.h"
#include "core/network/api_constants.h"
#include "core/session/session_context.h"
#include "sales/view/sales_view.h"
#include "shortcuts/services/global_keyboard_service.h"
#include "shortcuts/services/shortcut_manager.h"
#include "startup/views/phone_number_screen.h"
#include "support/app_fixture.h"
#include "support/backend_process.h"
#include "widgets/store/store_dropdown.h"

#include <QApplication>
#include <QWindow>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QtTest>
#include <memory>

namespace {
constexpr int kServerWait = 10000;

QString screenClass(Navigator *nav)
{
    return nav->currentPage() ? nav->currentPage()->property("screenClass").toString() : QString();
}

QString describe(const QWidget *widget)
{
    if (!widget)
        return QStringLiteral("nothing");
    return QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char(' ') + widget->objectName();
}
} // namespace

class TestStoreSwitchByKeys : public QObject {
    Q_OBJECT
    BackendProcess m_backend;
    std::unique_ptr<AppFixture> m_fixture;

    Navigator *nav() const { return m_fixture->navigator(); }
    StoreDropdown *switcher() const
    {
        QWidget *page = nav()->currentPage();
        return page ? page->findChild<StoreDropdown *>() : nullptr;
    }
    // A key as the keyboard sends it: to the window with the keys, which
    // hands it to an open pop-up list or the focused control.
    static void pressKeys(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWindow *window = QGuiApplication::focusWindow();
        QVERIFY2(window, "no window has the keys");
        QTest::keyClick(window, key, modifiers);
    }
    // The sign-in form by keys: the number (unless the screen filled it in), the password, Enter.
    void signInByKeys(bool typeNumber)
    {
        PhoneNumberScreen *screen = nullptr;
        QTRY_VERIFY2_WITH_TIMEOUT((screen = qobject_cast<PhoneNumberScreen *>(nav()->currentPage())),
                                  qPrintable(QStringLiteral("the screen is ") + screenClass(nav())), kServerWait);
        if (typeNumber) {
            screen->phoneField()->setFocus();
            QTest::keyClicks(screen->phoneField(), kDemoPhone);
        } else {
            QCOMPARE(screen->phoneField()->text(), kDemoPhone);
        }
        screen->passwordField()->setFocus();
        QTest::keyClicks(screen->passwordField(), kDemoPassword);
        QTest::keyClick(screen->passwordField(), Qt::Key_Return);
        QTRY_VERIFY2_WITH_TIMEOUT(screenClass(nav()) == QLatin1String("SalesView"),
                                  qPrintable(QStringLiteral("after sign-in the screen is ") + screenClass(nav())),
                                  kServerWait);
        QTRY_VERIFY_WITH_TIMEOUT(ShortcutManager::isInitialized(), kServerWait);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_backend.start(), m_backend.output().constData());
        ShortcutManager::resetForTesting();
        m_fixture = std::make_unique<AppFixture>();
        ApiConstants::setBaseUrl(m_backend.baseUrl());
        // As the root view stands: the global keys' listener around the page stack.
        GlobalKeyboardService::resetForTesting();
        auto *keys = new GlobalKeyboardWrapper(m_fixture->window());
        m_fixture->window()->layout()->removeWidget(nav());
        keys->setChild(nav());
        m_fixture->window()->layout()->addWidget(keys);
        GlobalKeyboardService::initialize(nav());
        m_fixture->window()->resize(1366, 768);
        m_fixture->window()->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_fixture->window()));
    }
    void cleanupTestCase()
    {
        for (QDialog *dialog : m_fixture->window()->findChildren<QDialog *>())
            dialog->reject();
        QTest::qWait(50);
        m_fixture.reset();
        ShortcutManager::resetForTesting();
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
        pressKeys(Qt::Key_F2);
        QTRY_VERIFY2(QApplication::focusWidget() && QApplication::focusWidget()->objectName() == QLatin1String("globalSearchField"),
                     qPrintable(describe(QApplication::focusWidget())));
        for (int i = 0; i < 4 && !switcher()->hasFocus(); ++i)
            pressKeys(Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY2(switcher()->hasFocus(), qPrintable(QStringLiteral("Shift+Tab went to ") + describe(QApplication::focusWidget())));
    }

    void downOpensTheListAndEnterChoosesTheNextStore()
    {
        QVERIFY(switcher()->hasFocus());
        pressKeys(Qt::Key_Down);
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
        pressKeys(Qt::Key_Down);
        QCOMPARE(list->currentItem()->data(Qt::UserRole).toString(), kDemoSecondStore);
        pressKeys(Qt::Key_Return);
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
