// A transfer order made against the stand-in: the other store of the business, a chosen
// item's batches allocated first expiry first out, the order sent, and the transfer in both
// stores' history of the day.
#include "core/session/session_context.h"
#include "support/app_fixture.h"
#include "support/rest_targets.h"
#include "support/wait_for.h"
#include "transfer/controllers/transfer_inventory_provider.h"

#include <QDate>
#include <QtTest>
#include <memory>

using namespace Transfer;

namespace {

// Confirms at once in place of a dialog, so submitOrder can run through without a user.
QCoro::Task<bool> proceed(QWidget *) { co_return true; }

} // namespace

class TestTransferStandIn : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_fixture;

private Q_SLOTS:
    void init() { m_fixture = std::make_unique<AppFixture>(); }
    void cleanup() { m_fixture.reset(); }

    void anOrderReachesTheOtherStore()
    {
        BackendProcess backend;
        QVERIFY2(backend.start() && useStandInSession(backend), backend.output().constData());
        SessionContext::currentEntityID = QStringLiteral("ENT-0001");
        QWidget *page = m_fixture->pushPage();
        TransferInventoryProvider provider;
        provider.setConfirmation(&proceed);

        waitForTask(provider.fetchStores(page));
        // The sending store is not offered as a target for itself, so the list holds nothing but
        // the second store.
        QCOMPARE(provider.stores.size(), 1);
        QCOMPARE(provider.stores.first().storeID, kDemoSecondStore);
        provider.onSelectStore(provider.stores.first());

        Product product;
        product.skuID = QStringLiteral("SKU-000002");
        product.productName = QStringLiteral("Item");
        product.pack = QStringLiteral("10 Tablets");
        provider.onSelectItem(product, 0, page);
        // With fewer than two batches the order of allocation could not be seen, so the test waits
        // for at least two before it sets a quantity.
        QTRY_VERIFY(provider.batchesBySku.value(product.skuID).size() >= 2);
        QVERIFY(provider.updateItemQuantity(0, "2", "3"));
        const TransferOrderItem row = provider.orderItems.first();
        QVERIFY(!row.selectedBatches.isEmpty());
        // The first batch taken is the one that expires first.
        QDateTime soonest;
        // Works out the expected batch independently of the provider. A batch counts only if its
        // expiry can be read, lies in the future and has packs or loose units left; the readable
        // check comes first because the next condition dereferences the value.
        for (const BatchInventory &batch : provider.batchesBySku.value(product.skuID))
            if (batch.readableExpiry() && *batch.readableExpiry() > QDateTime::currentDateTime()
                && (batch.quantityBulk > 0 || batch.quantityLoose > 0)
                && (!soonest.isValid() || batch.expiryDateTime() < soonest))
                soonest = batch.expiryDateTime();
        // Compares the dates and not the batches, so either of two batches with the same expiry is
        // accepted.
        QCOMPARE(row.selectedBatches.first().batch.expiryDateTime(), soonest);

        waitForTask(provider.submitOrder(page));
        QVERIFY2(provider.errorMessages.isEmpty(), qPrintable(provider.errorMessages.join('\n')));
        QCOMPARE(provider.orderItems.size(), 1);
        // Both conditions are needed: the loading flag alone is also false before a reload has
        // begun, and the size alone does not show that loading has ended.
        QTRY_VERIFY(!provider.isHistoryLoading && provider.historyEntries.size() == 1);
        // A copy, because its number is compared with the receiving store's entry after the
        // session has changed.
        const HistoryEntry sent = provider.historyEntries.first();
        QVERIFY(!sent.isTransferIn);
        QCOMPARE(sent.storeData.storeID, kDemoSecondStore);
        // 2 packs and 3 loose units at the batches' effective price.
        QVERIFY(sent.totalAmount().paise() > 0);

        // The backend keeps running with the transfer it recorded; only the session changes, so
        // the requests below are made as the receiving store.
        QVERIFY(useStandInSession(backend, kDemoSecondStore));
        // A new provider starts without anything from the sender's session, so the entry it shows
        // must have come from the backend.
        TransferInventoryProvider other;
        waitForTask(other.fetchHistory(page));
        QCOMPARE(other.historyEntries.size(), 1);
        // Seen from the other end the direction is reversed and storeData names the sender,
        // kDemoStore, while the transfer number stays the same.
        QVERIFY(other.historyEntries.first().isTransferIn);
        QCOMPARE(other.historyEntries.first().storeData.storeID, kDemoStore);
        QCOMPARE(other.historyEntries.first().inventoryTransferNo, sent.inventoryTransferNo);
    }
};

QTEST_MAIN(TestTransferStandIn)
#include "test_transfer_stand_in.moc"
