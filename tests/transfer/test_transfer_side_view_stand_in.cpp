// A transfer sent to the stand-in, then opened from the side panel's history: read-only
// rows with what was sent, and Submit sends nothing again.
#include "core/session/session_context.h"
#include "support/app_fixture.h"
#include "support/rest_targets.h"
#include "support/wait_for.h"
#include "transfer/controllers/transfer_inventory_provider.h"
#include "transfer/views/history_view.h"
#include "transfer/views/inventory_transfer_side_view.h"

#include <QLabel>
#include <QtTest>
#include <memory>

using namespace Transfer;

namespace {

// Answers the confirmation question with yes at once, so submitOrder does not wait for a dialog
// that nobody would close.
QCoro::Task<bool> proceed(QWidget *) { co_return true; }

// An order may be spread over several batches, so the test compares the sum in single units: packs
// times pack size plus loose units, added up over the row's batches.
qint64 unitsOf(const TransferOrderItem &row)
{
    qint64 units = 0;
    for (const SelectedBatch &selected : row.selectedBatches)
        units += selected.quantityBulk * row.product.packSize() + selected.quantityLoose;
    return units;
}

} // namespace

class TestTransferSideViewStandIn : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_fixture;

private Q_SLOTS:
    void init() { m_fixture = std::make_unique<AppFixture>(); }
    void cleanup() { m_fixture.reset(); }

    void aSentTransferOpensReadOnly()
    {
        BackendProcess backend;
        // The session is set up only if the backend has started; on failure of either step the
        // backend's output becomes the test message.
        QVERIFY2(backend.start() && useStandInSession(backend), backend.output().constData());
        SessionContext::currentEntityID = QStringLiteral("ENT-0001");
        QWidget *page = m_fixture->pushPage();
        // The locals are destroyed in reverse order: the panel first, then the provider it refers
        // to, and the backend last. The panel also leaves its parent page this way before
        // cleanup() drops the fixture, so it is not deleted twice.
        TransferInventoryProvider provider;
        provider.setConfirmation(&proceed);
        InventoryTransferSideView side(provider, page);
        side.resize(420, 800);
        side.show();

        waitForTask(provider.fetchStores(page));
        QVERIFY(!provider.stores.isEmpty());
        provider.onSelectStore(provider.stores.first());
        Product product;
        product.skuID = QStringLiteral("SKU-000002");
        product.productName = QStringLiteral("Item");
        product.pack = QStringLiteral("10 Tablets");
        provider.onSelectItem(product, 0, page);
        // onSelectItem only starts the request for batches. The quantity is set after they arrive,
        // because units can be allocated only from batches that are known.
        QTRY_VERIFY(!provider.batchesBySku.value(product.skuID).isEmpty());
        QVERIFY(provider.updateItemQuantity(0, "2", "3"));
        // Kept as a copy, since grandTotal is a live field of the provider and is compared again
        // once the sent transfer has been opened.
        const Money sentTotal = provider.grandTotal;
        waitForTask(provider.submitOrder(page));
        QVERIFY2(provider.errorMessages.isEmpty(), qPrintable(provider.errorMessages.join('\n')));

        // The history beside the order shows it once the reload is back.
        HistoryView *history = side.historyView();
        QVERIFY(side.isShowingHistory());
        // The reload may still be running when submitOrder has finished, so the entry is awaited.
        QTRY_COMPARE(history->entries().size(), 1);
        TransferHistoryEntryView *entry = history->entries().first();
        QCOMPARE(entry->directionLabel()->text(), "Transfer To:");
        // The amount in the history is worked out from the recorded transfer, so agreement with
        // the order's total shows that prices and quantities survived the round trip.
        QCOMPARE(entry->amountLabel()->text(), "Rs. " + sentTotal.toText(2));

        QTest::mouseClick(entry, Qt::LeftButton);
        QVERIFY(provider.isViewMode);
        QCOMPARE(provider.orderItems.size(), 1);
        const TransferOrderItem row = provider.orderItems.first();
        QCOMPARE(row.product.skuID, product.skuID);
        // The item cell shows the name the stand-in recorded for the line.
        QVERIFY(!row.itemName.isEmpty());
        QCOMPARE(row.itemName, row.product.productName);
        // 2 packs of 10 and 3 loose units make 2 * 10 + 3 = 23, however the batches share them.
        QCOMPARE(unitsOf(row), 23);
        QCOMPARE(provider.grandTotal, sentTotal);
        QCOMPARE(provider.selectedStore->storeID, provider.stores.first().storeID);
        QVERIFY(history->entries().first()->isHighlighted());

        // Submitting the shown transfer sends nothing: the day still holds one.
        waitForTask(provider.submitOrder(page));
        // Fetches the day again, so the count comes from the backend and not from the list loaded
        // before the second submit.
        waitForTask(provider.fetchHistory(page));
        QCOMPARE(provider.historyEntries.size(), 1);
        QVERIFY(provider.isViewMode);
    }
};

QTEST_MAIN(TestTransferSideViewStandIn)
#include "test_transfer_side_view_stand_in.moc"
