// The edit-by-SKU controller against the stand-in service: what it saves, changes,
// deletes and returns is what the server holds after the reload.
#include "core/calculations/calculation_clock.h"
#include "inventory/by_sku/controllers/inventory_controller.h"
#include "inventory/services/inventory_services.h"
#include "purchase/services/purchase_services.h"
#include "support/app_fixture.h"
#include "support/backend_process.h"
#include "support/rest_targets.h"
#include "support/wait_for.h"

#include <QJsonArray>
#include <QtTest>
#include <memory>

using namespace InventoryBySku;

namespace {

const QString kSkuID = QStringLiteral("SKU-000001");

// Looks the row up by ID in the controller's present list. Callers ask again after a save or a
// reload, when the list may hold other row objects. Null means that no row has the ID, which the
// deletion test relies on.
RowPtr rowOf(const InventoryController &c, const QString &inventoryID)
{
    for (const RowPtr &row : c.inventoryRows())
        if (row->inventoryID == inventoryID)
            return row;
    return nullptr;
}

// Asks the service directly instead of reading the controller, so a check against it compares with
// the server's own record. A missing batch gives an empty object, whose numbers read as 0.
QJsonObject storedBatch(QWidget *page, const QString &inventoryID)
{
    for (const QJsonValue &b : waitForTask(InventoryServices::getInventoryByskuID(kSkuID, page)).inventoryDetails)
        if (b.toObject().value("inventoryID").toString() == inventoryID)
            return b.toObject();
    return {};
}

} // namespace

// Each test runs between init() and cleanup(), so it works on its own backend process, and open()
// gives it a controller that has finished its first load.
class TestBySkuStandIn : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_fixture;
    std::unique_ptr<BackendProcess> m_backend;

    // Polls the controller for up to 10 seconds. A timeout only warns and still returns the
    // controller, so the failure then shows in the calling test's own checks.
    std::unique_ptr<InventoryController> open(QWidget *page)
    {
        auto c = std::make_unique<InventoryController>(page, InventoryItem(), "Parsanvo 500 10 Tablets",
                                                      InventoryController::ChangedCallback(), false, kSkuID);
        const InventoryController *raw = c.get();
        if (!QTest::qWaitFor([raw] { return !raw->isLoading(); }, 10000))
            qWarning("the controller did not finish loading");
        return c;
    }

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        m_backend = std::make_unique<BackendProcess>();
        QVERIFY2(m_backend->start(), m_backend->output().constData());
        QVERIFY(useStandInSession(*m_backend));
        // Pins the calculations' clock to a fixed moment, so results that depend on today's date
        // stay the same whenever the test runs. The setting is static and would outlast the test,
        // hence the reset in cleanup().
        CalculationClock::setNow([] { return QDateTime(QDate(2026, 12, 17), QTime(10, 0)); });
    }
    void cleanup()
    {
        m_backend.reset();
        m_fixture.reset();
        CalculationClock::reset();
    }

    // The store's suppliers as a bare list of records.
    void theSuppliers()
    {
        const auto reply = waitForTask(getSuppliersService(m_fixture->pushPage()));
        QVERIFY(reply && reply->isArray());
        const QJsonArray suppliers = reply->toArray();
        QVERIFY(suppliers.size() > 1);
        for (const QJsonValue &s : suppliers) {
            QVERIFY(!s.toObject().value("supplierID").toString().isEmpty());
            QVERIFY(s.toObject().contains("entityName"));
            QVERIFY(s.toObject().contains("gst"));
        }
    }

    void aFailedSupplierLoadGivesNothing()
    {
        // Replaces the address of the backend that init() started. The failure must come back as
        // nullopt, which a caller can tell from an empty supplier list.
        ApiConstants::setBaseUrl(unreachableBaseUrl());
        QCOMPARE(waitForTask(getSuppliersService(m_fixture->pushPage())), std::nullopt);
    }

    void theBatchesLoad()
    {
        QWidget *page = m_fixture->pushPage();
        const auto c = open(page);
        QVERIFY(c->sellLoose());
        QCOMPARE(c->pack(), QStringLiteral("10 Tablets"));
        QVERIFY(!c->inventoryRows().isEmpty());
        QVERIFY(rowOf(*c, "INV-000001"));
        QVERIFY(!c->allSuppliers().isEmpty());
        QVERIFY(c->totalValueAtCost() > Money());
        const InventoryItem summary = waitForTask(InventoryServices::getInventoryByskuID(kSkuID, page));
        QCOMPARE(c->inventoryItems().totalQuantity, summary.totalQuantity);
    }

    // An edited batch keeps its identity; the reload shows what the server holds.
    void anEditIsWhatTheServerHolds()
    {
        QWidget *page = m_fixture->pushPage();
        const auto c = open(page);
        const RowPtr row = rowOf(*c, "INV-000001");
        QVERIFY(row);
        // saveRow() takes a position, not a row, so the index is read while the row is still in
        // the list and before anything reloads.
        const qsizetype index = c->inventoryRows().indexOf(row);
        const qint64 totalBefore = c->inventoryItems().totalQuantity.toLongLong();
        const qint64 packsBefore = row->quantity.toLongLong();
        row->quantity = QString::number(packsBefore + 2);
        row->mrp = "31.00";
        QVERIFY(waitForTask(c->saveRow(index)));
        const RowPtr reloaded = rowOf(*c, "INV-000001");
        QVERIFY(reloaded);
        QCOMPARE(reloaded->quantity.toLongLong(), packsBefore + 2);
        // The row was given "31.00" and comes back as "31", which shows that the text was rebuilt
        // from the stored number and not left over from the edit.
        QCOMPARE(reloaded->mrp, QStringLiteral("31"));
        QCOMPARE(c->inventoryItems().totalQuantity.toLongLong(), totalBefore + 2);
        QCOMPARE(storedBatch(page, "INV-000001").value("quantity").toInteger(), packsBefore + 2);
    }

    // A new batch with no open negative stock is stored and gets its ID.
    void aNewBatchIsStored()
    {
        QWidget *page = m_fixture->pushPage();
        const auto c = open(page);
        const qint64 totalBefore = c->inventoryItems().totalQuantity.toLongLong();
        c->addNewRow();
        // addNewRow() puts the row at the end, so the last index is the new one.
        const qsizetype index = c->inventoryRows().size() - 1;
        const RowPtr row = c->inventoryRows().at(index);
        row->batchNo = "NEWB-1";
        row->mrp = "30";
        row->quantity = "4";
        row->effectivePurchasePrice = "20";
        row->expDate = "31-01-2030";
        // Only the name is filled in. The supplierID compared after the save must have been found
        // from that name.
        row->supplierName = c->allSuppliers().first().value("entityName").toString();
        // The save has its own statement so that the validation messages read on the next line are
        // those of this save.
        const bool saved = waitForTask(c->saveRow(index));
        QVERIFY2(saved, qPrintable(c->validationErrors().join(" ")));
        // Its sale price cells were left empty: they change nothing on the server.
        QCOMPARE(row->regBulkSPrice, QString());
        QVERIFY(!row->inventoryID.isEmpty());
        QVERIFY(!row->isNewRow && row->saved);
        const RowPtr reloaded = rowOf(*c, row->inventoryID);
        QVERIFY(reloaded);
        QCOMPARE(reloaded->batchNo, QStringLiteral("NEWB-1"));
        // The date was typed day first, as "31-01-2030", and is held year first after the reload.
        QCOMPARE(reloaded->expDate, QStringLiteral("2030-01-31"));
        QCOMPARE(reloaded->supplierID, c->allSuppliers().first().value("supplierID").toString());
        QCOMPARE(c->inventoryItems().totalQuantity.toLongLong(), totalBefore + 4);
    }

    // Status changes and deletions keep the batch's identity on the server.
    void statusAndDeletion()
    {
        QWidget *page = m_fixture->pushPage();
        const auto c = open(page);
        const RowPtr first = rowOf(*c, "INV-000001");
        const RowPtr second = rowOf(*c, "INV-000002");
        QVERIFY(first && second);
        c->toggleCheckbox(c->inventoryRows().indexOf(first), true);
        QVERIFY(waitForTask(c->updateMultipleInventoryStatus("2")));
        QCOMPARE(storedBatch(page, "INV-000001").value("inventoryStatus").toInt(), 2);
        waitForTask(c->refreshData());
        QCOMPARE(rowOf(*c, "INV-000001")->inventoryStatus, 2);

        // Read after the status change and the refresh, so the difference measured below comes
        // from the deletion alone.
        const qint64 totalBefore = c->inventoryItems().totalQuantity.toLongLong();
        const qint64 packs = rowOf(*c, "INV-000002")->quantity.toLongLong();
        c->toggleCheckbox(c->inventoryRows().indexOf(rowOf(*c, "INV-000002")), true);
        QVERIFY(waitForTask(c->deleteSelectedItems()));
        QVERIFY(!rowOf(*c, "INV-000002"));
        // Checked once on the controller's state right after the deletion and again after a
        // refresh. With 50 packs in all and 8 in the batch, both must give 42. A tick left on
        // INV-000001 would delete its packs too and break the sum.
        QCOMPARE(c->inventoryItems().totalQuantity.toLongLong(), totalBefore - packs);
        waitForTask(c->refreshData());
        QVERIFY(!rowOf(*c, "INV-000002"));
        QCOMPARE(c->inventoryItems().totalQuantity.toLongLong(), totalBefore - packs);
    }

    // A return leaves the remaining packs and the packs being returned, both of the batch.
    void aReturn()
    {
        QWidget *page = m_fixture->pushPage();
        const auto c = open(page);
        const RowPtr row = rowOf(*c, "INV-000001");
        QVERIFY(row);
        const qint64 packs = row->quantity.toLongLong();
        // Four packs are returned below, so fewer than four would leave no valid remainder. With
        // 10 packs the row keeps 6 and the added row holds 4.
        QVERIFY(packs >= 4);
        const qsizetype before = c->inventoryRows().size();
        QVERIFY(waitForTask(c->handleReturn(row, "4")));
        QCOMPARE(row->quantity.toLongLong(), packs - 4);
        QCOMPARE(c->inventoryRows().size(), before + 1);
        // Both rows now carry the same inventoryID and rowOf() would stop at the first match, so
        // the added row is taken from the end.
        const RowPtr returning = c->inventoryRows().last();
        QCOMPARE(returning->inventoryID, QStringLiteral("INV-000001"));
        QCOMPARE(returning->quantity, QStringLiteral("4"));
        QCOMPARE(returning->inventoryStatus, 5);
        QCOMPARE(storedBatch(page, "INV-000001").value("inventoryStatus").toInt(), 5);
        // The batch is in a return draft already: a second return is refused.
        QVERIFY(!waitForTask(c->handleReturn(row, "1")));
    }
};

// Supplies main() with the application object the widgets need. The moc file is included below
// because the Q_OBJECT class is declared in a source file, not in a header.
QTEST_MAIN(TestBySkuStandIn)
#include "test_by_sku_stand_in.moc"
