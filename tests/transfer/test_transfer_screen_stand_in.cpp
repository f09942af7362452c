// The transfer order screen worked from the keyboard against the stand-in, as a new user
// would: the other store picked, an item searched and taken, its packs typed, the order
// submitted with Shift+Enter and the screen back to a new order with the day's transfer.
#include "core/navigation/navigator.h"
#include "core/navigation/screen_factory.h"
#include "core/session/session_context.h"
#include "core/state/shared_states.h"
#include "support/app_fixture.h"
#include "support/backend_process.h"
#include "support/rest_targets.h"
#include "support/wait_for.h"
#include "transfer/controllers/transfer_inventory_provider.h"
#include "transfer/views/create_transfer_inventory_screen.h"
#include "transfer/views/table_row_widget.h"
#include "transfer/views/transfer_to_header.h"
#include "widgets/search/common_search.h"

#include <QApplication>
#include <QLineEdit>
#include <QtTest>
#include <memory>

namespace {

// An upper limit in milliseconds and not a fixed delay: the polling checks go on as soon as their
// condition holds.
constexpr int kWait = 10000;

// Answers yes to the provider's confirmation at once, so the submit goes through without a dialog.
QCoro::Task<bool> proceed(QWidget *) { co_return true; }

// Types into whatever has the focus and returns without waiting; callers poll for what the typing
// should bring about.
void type(const QString &text)
{
    QWidget *focus = QApplication::focusWidget();
    QVERIFY2(focus, "no widget has the keys");
    QTest::keyClicks(focus, text);
}

// The pause after the key gives delayed focus moves time to happen before the next step.
void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget *focus = QApplication::focusWidget();
    QVERIFY2(focus, "no widget has the keys");
    QTest::keyClick(focus, static_cast<Qt::Key>(key), modifiers);
    QTest::qWait(120);
}

} // namespace

class TestTransferScreenStandIn : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_app;

private Q_SLOTS:
    void init() { m_app = std::make_unique<AppFixture>(); }
    void cleanup() { m_app.reset(); }

    // The steps build on each other: each one waits until the keys have reached the next field,
    // because type() and press() follow the focus and take no target.
    void anOrderMadeFromTheKeyboard()
    {
        BackendProcess backend;
        // The session is set up only if the backend started, and the backend's output is printed
        // if either step fails.
        QVERIFY2(backend.start() && useStandInSession(backend), backend.output().constData());
        SessionContext::currentEntityID = QStringLiteral("ENT-0001");
        auto *provider = SharedStates::get<TransferInventoryProvider>();
        provider->setConfirmation(&proceed);
        // Shortens the pause between typing and searching to 50 ms.
        provider->setSearchDebounceInterval(50);

        QWidget *page = ScreenFactory::create(CreateTransferInventoryScreen::kScreenName, {});
        auto *screen = qobject_cast<CreateTransferInventoryScreen *>(page);
        QVERIFY(screen);
        m_app->navigator()->push(page);
        m_app->window()->show();
        m_app->window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_app->window()));
        // Waits for the store list itself, since the text typed below is taken from its first
        // entry.
        waitForTask(provider->fetchStores(screen));
        QCOMPARE(provider->stores.size(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), screen->storeHeader()->storeField(), kWait);

        // The store: typed, its suggestion highlighted and taken; the first item cell next.
        type(provider->stores.first().storeName.left(4));
        // Down must wait for the list. With no suggestions shown, it would leave the store field
        // for the grid instead of highlighting a store.
        QTRY_VERIFY_WITH_TIMEOUT(screen->storeHeader()->storeSearch()->isListShown(), kWait);
        press(Qt::Key_Down);
        press(Qt::Key_Return);
        QVERIFY(provider->selectedStore);
        QCOMPARE(provider->selectedStore->storeID, kDemoSecondStore);
        TableRowWidget *row = screen->rowAt(0);
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), row->itemField(), kWait);

        // The item: searched, taken with Enter; the pack quantity has the keys.
        type(QStringLiteral("Parlumo"));
        QTRY_VERIFY_WITH_TIMEOUT(row->itemSearch()->isListShown(), kWait);
        press(Qt::Key_Down);
        press(Qt::Key_Return);
        QCOMPARE(provider->orderItems.first().product.skuID, QStringLiteral("SKU-000002"));
        QCOMPARE(provider->orderItems.size(), 2); // a new empty row after the last one
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), row->bulkField(), kWait);
        // The batches arrive after the item is taken. A quantity typed before that would find no
        // stock and be refused.
        QTRY_VERIFY_WITH_TIMEOUT(provider->batchesBySku.value(QStringLiteral("SKU-000002")).size() >= 2, kWait);

        // Selecting the old text makes the typed 2 replace it; added to a 1 it would read 12.
        row->bulkField()->selectAll();
        type(QStringLiteral("2"));
        QVERIFY(!provider->orderItems.first().quantityError);
        QVERIFY(!provider->orderItems.first().selectedBatches.isEmpty());

        press(Qt::Key_Return, Qt::ShiftModifier);
        // isSubmitting is also false before the submit begins, so the row count is checked with
        // it: the order had 2 rows, and only the reset to a new order brings it back to 1.
        QTRY_VERIFY_WITH_TIMEOUT(!provider->isSubmitting && provider->orderItems.size() == 1, kWait);
        QVERIFY2(provider->errorMessages.isEmpty(), qPrintable(provider->errorMessages.join('\n')));
        QVERIFY(!provider->selectedStore);
        // The history is loaded separately from the submit, so the new transfer is awaited on its
        // own.
        QTRY_VERIFY_WITH_TIMEOUT(!provider->isHistoryLoading && provider->historyEntries.size() == 1, kWait);
        QCOMPARE(provider->historyEntries.first().storeData.storeID, kDemoSecondStore);
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), screen->storeHeader()->storeField(), kWait);
    }
};

QTEST_MAIN(TestTransferScreenStandIn)
#include "test_transfer_screen_stand_in.moc"
