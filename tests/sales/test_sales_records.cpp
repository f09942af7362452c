/*
 * Pins down the value types and helpers behind sales batching: record defaults, the preference
 * maps shared by both tab kinds, ordered-map behaviour, the placeholder batch and the reading of
 * inventory JSON. Each test builds its own objects on the stack, so none depends on another having
 * run. The JSON tests go from a literal reply through fromJson to a record, and one continues
 * through toBatch to the form the allocation uses. The placeholder tests change a row's batch
 * lists in place and then check their sizes.
 */
#include "core/calculations/common_batching_logic.h"
#include "core/calculations/insertion_ordered_map.h"
#include "sales/controllers/batching_split_controller.h"
#include "sales/model/sales_grid_data.h"
#include "sales/model/sales_tab_model.h"
#include "sales/model/small_sales_model.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

// Qt Test finds the private slots through the meta-object and runs each as a test. A failed check
// returns from its slot at once, so later checks there are skipped while the other slots still
// run.
class TestSalesRecords : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // isDiscountBased starts out true on both record kinds, unlike the other flags checked here,
    // so code that builds a row by hand gets discount mode unless it clears the flag.
    void newRecordsAreEmpty()
    {
        const SalesGridData row;
        QVERIFY(row.skuID.isEmpty() && row.pack.isEmpty() && row.quantityBulk.isEmpty());
        QVERIFY(row.isDiscountBased);
        QVERIFY(row.multipleBatches.isEmpty() && row.sellableBatches.isEmpty() && row.allBatches.isEmpty());
        QVERIFY(!row.hasMultipleBatches);
        QCOMPARE(row.selectedItem, SalesItemSearchModel());

        const SalesMultipleBatchGridData batchRow;
        QVERIFY(batchRow.isDiscountBased);
        QVERIFY(batchRow.batchNo.isEmpty() && batchRow.previousBatchNo.isEmpty());
        QCOMPARE(batchRow.batchInventory, SalesInventoryItemData());
        QVERIFY(SalesInventoryItemData().inventoryID.isEmpty());
        QVERIFY(!SalesInventoryItemData().isAuxSale);
    }

    // Writes go through the base pointer and reads through the concrete objects, which shows that
    // the maps belong to the shared base.
    void bothTabKindsCarryTheBatchMaps()
    {
        SalesTabModel sales;
        SmallSalesModel small;
        for (SalesTabBase *tab : {static_cast<SalesTabBase *>(&sales), static_cast<SalesTabBase *>(&small)}) {
            QVERIFY(tab->userBatchPreferences.isEmpty());
            QVERIFY(tab->hasUserMadeChanges.isEmpty());
            // Indexing with an absent key creates an empty inner map first, so no separate set-up
            // for "SKU" is needed.
            tab->userBatchPreferences["SKU"].insert("inv", BatchPreference{"B", 1, 2});
            tab->hasUserMadeChanges["SKU"] = true;
        }
        // The outer parentheses keep the macro from splitting the braced value at its commas.
        QCOMPARE(sales.userBatchPreferences.value("SKU").value("inv"), (BatchPreference{"B", 1, 2}));
        QVERIFY(small.hasUserMadeChanges.value("SKU"));
        // Told apart by their class.
        SalesTabBase *tab = &small;
        QVERIFY(dynamic_cast<SmallSalesModel *>(tab));
        QVERIFY(!dynamic_cast<SalesTabModel *>(tab));
    }

    void insertionOrderIsKept()
    {
        InsertionOrderedMap<QString, int> map;
        map.insert("b", 1);
        map.insert("a", 2);
        map.insert("c", 3);
        // Inserting an existing key replaces the value but keeps its position: b stays first and
        // now holds 4, giving 4, 2, 3.
        map.insert("b", 4); // replaced in place
        QCOMPARE(map.keys(), (QList<QString>{"b", "a", "c"}));
        QCOMPARE(map.values(), (QList<int>{4, 2, 3}));
        QVERIFY(map.remove("b"));
        QVERIFY(!map.remove("b"));
        // Removal gives up the old position, so the same key now lands after c.
        map.insert("b", 5); // back at the end
        QCOMPARE(map.keys(), (QList<QString>{"a", "c", "b"}));
        QCOMPARE(map.value("missing", -1), -1);
        QVERIFY(!map.find("missing"));
    }

    void placeholderBatchIsAddedOnce()
    {
        SalesGridData row;
        SalesInventoryItemData real;
        real.inventoryID = "inv1";
        real.batchNo = "B1";
        row.sellableBatches.append(real);
        row.allBatches.append(real);

        BatchingSplitController::addDummyBatchToInventory(row);
        QCOMPARE(row.sellableBatches.size(), 2);
        QCOMPARE(row.allBatches.size(), 2);
        // This reference points into the row's list, so it must not be used after a later call
        // that may change that list.
        const SalesInventoryItemData &dummy = row.sellableBatches.last();
        QCOMPARE(dummy, row.allBatches.last());
        QCOMPARE(dummy.inventoryID, QStringLiteral("Dummy001"));
        QCOMPARE(dummy.batchNo, QStringLiteral("Dummy001"));
        QCOMPARE(dummy.expiry, QStringLiteral("Jan-16"));
        QVERIFY(dummy.originalExpiryDate.isEmpty());
        QCOMPARE(dummy.sellableBulk, qint64(1000000));
        QCOMPARE(dummy.sellableLoose, qint64(10000000));
        QCOMPARE(dummy.mrp, 0.0);
        QVERIFY(!dummy.isAuxSale);

        // A second call must leave both lists at two entries, so callers may repeat it on the same
        // row.
        BatchingSplitController::addDummyBatchToInventory(row);
        QCOMPARE(row.sellableBatches.size(), 2);
        QCOMPARE(row.allBatches.size(), 2);
    }

    void batchFromTheInventoryReply()
    {
        // Some fields compete on purpose: batchID must win over batchNo, and sellableInventory
        // (11) over quantity (12). The loose count comes from the nested object.
        const QJsonObject record = QJsonDocument::fromJson(R"({"inventoryID": "INV-000001", "batchID": "MH20001",
            "batchNo": "other", "expDate": "2029-09-25", "mrp": 29.02, "effectivePurchaseRateIncFreeQty": 20.87,
            "sellableInventory": 11, "quantity": 12, "looseInventoryDetails": {"sellableInventory": 5},
            "priceDetails": {"regularBulk": 26.7, "regularLoose": 2.67, "premiumBulk": 25.5, "premiumLoose": 2.55},
            "discountDetails": {"regularBulk": 8, "regularLoose": 7, "premiumBulk": 12, "premiumLoose": 11}})")
                                       .object();
        const SalesInventoryItemData b = SalesInventoryItemData::fromJson(record);
        QCOMPARE(b.inventoryID, QStringLiteral("INV-000001"));
        QCOMPARE(b.batchNo, QStringLiteral("MH20001"));
        // One expDate feeds two texts: 2029-09-25 becomes Sep-29 and, with the day kept,
        // 25/09/2029.
        QCOMPARE(b.expiry, QStringLiteral("Sep-29"));
        QCOMPARE(b.originalExpiryDate, QStringLiteral("25/09/2029"));
        QCOMPARE(b.sellableBulk, qint64(11));
        QCOMPARE(b.sellableLoose, qint64(5));
        QCOMPARE(b.mrp, 29.02);
        QCOMPARE(b.effectivePurchaseRate, 20.87);
        QCOMPARE(b.regularBulkPrice, 26.7);
        QCOMPARE(b.regularLoosePrice, 2.67);
        QCOMPARE(b.premiumBulkPrice, 25.5);
        QCOMPARE(b.premiumLoosePrice, 2.55);
        QCOMPARE(b.regularBulkDiscount, 8.0);
        QCOMPARE(b.regularLooseDiscount, 7.0);
        QCOMPARE(b.premiumBulkDiscount, 12.0);
        QCOMPARE(b.premiumLooseDiscount, 11.0);
        QVERIFY(!b.isAuxSale);
        // The allocation takes exactly these counts.
        QCOMPARE(b.toBatch().quantityBulk, qint64(11));
        QCOMPARE(b.toBatch().quantityLoose, qint64(5));
        // The full day survives into the allocation batch as midnight, although the short expiry
        // text shows only month and year.
        QCOMPARE(b.toBatch().expiryDateTime, QDateTime(QDate(2029, 9, 25), QTime(0, 0)));
    }

    void batchWithMissingDetails()
    {
        // Numbers sent as strings must still parse: "40.5" gives 40.5 and "3" gives 3. Without
        // looseInventoryDetails the loose count is 0.
        const QJsonObject record = QJsonDocument::fromJson(
            R"({"inventoryID": "I2", "batchID": "B2", "expDate": "2027-01-25", "mrp": "40.5", "sellableInventory": "3",
                "test": "aux"})").object();
        const SalesInventoryItemData b = SalesInventoryItemData::fromJson(record);
        QCOMPARE(b.sellableBulk, qint64(3));
        QCOMPARE(b.sellableLoose, qint64(0));
        QCOMPARE(b.mrp, 40.5);
        // With no priceDetails, all four prices fall back to the mrp, while absent discounts
        // become 0.
        for (double price : {b.regularBulkPrice, b.regularLoosePrice, b.premiumBulkPrice, b.premiumLoosePrice})
            QCOMPARE(price, 40.5);
        for (double discount : {b.regularBulkDiscount, b.regularLooseDiscount, b.premiumBulkDiscount, b.premiumLooseDiscount})
            QCOMPARE(discount, 0.0);
        QVERIFY(b.isAuxSale);

        // An empty object must yield a record equal to a default one, with no error path for the
        // caller to handle.
        QCOMPARE(SalesInventoryItemData::fromJson(QJsonObject()), SalesInventoryItemData());
    }

    // Matching must work on batchNo alone, since inventoryID is empty here; a check on the ID
    // would append a second placeholder.
    void placeholderIsRecognisedByItsBatchNumber()
    {
        SalesGridData row;
        SalesInventoryItemData loaded; // a placeholder line of a loaded bill, without its ID
        loaded.batchNo = "Dummy001";
        row.sellableBatches.append(loaded);
        BatchingSplitController::addDummyBatchToInventory(row);
        QCOMPARE(row.sellableBatches.size(), 1);
    }
};

// The guiless main creates a QCoreApplication, so no display is needed. The moc include after it
// is required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestSalesRecords)
#include "test_sales_records.moc"
