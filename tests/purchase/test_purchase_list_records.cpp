// The purchase list items as the server sends them, and the merge of an entry the
// inventory screens stored into the session's purchase list.
#include "core/state/shared_states.h"
#include "inventory/services/inventory_services.h"
#include "purchase/models/purchase_order_model.h"
#include "purchase/models/purchase_view_model.h"
#include "support/app_fixture.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

// Feeds literal JSON rows through PurchaseOrderModel::fromJson and
// PurchaseViewModel::mergeStoredEntry, then compares the resulting fields, the dirty flag and the
// size of the list. Qt Test calls init() and cleanup() around every test function, and around
// every data row of the data-driven ones, so each case runs on a new AppFixture. The merge tests
// work on the list returned by PurchaseViewModel::session(). Two of them fill it with
// setAllPurchaseItems first, while aStoredEntryReachesTheList relies on it being empty at the
// start.
class TestPurchaseListRecords : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_fixture;

    // Malformed text gives a null document and so an empty object, which means a typing error in a
    // test's JSON shows up as missing keys and not as a parse error.
    static QJsonObject row(const QByteArray &json) { return QJsonDocument::fromJson(json).object(); }

private Q_SLOTS:
    void init() { m_fixture = std::make_unique<AppFixture>(); }
    void cleanup() { m_fixture.reset(); }

    void readsARow_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("expected"); // status, buying, current, hsn, gst, name, supplier
        QTest::newRow("bare") << QByteArray(R"({"skuID": "K1"})")
                              << QStringList{"BuyNow", "0", "0", "", "", "", ""};
        // JSON numbers must come out as plain text: 3004 becomes "3004" and 2.5 becomes "2.5".
        QTest::newRow("numbers as text")
            << QByteArray(R"({"skuID": "K1", "hsn": 3004, "gst": 12, "buyingQuantity": 6, "currentQuantity": 2.5,
                            "medicine_name": "Dolvex", "supplierName": "Zenvora", "status": "BuyLater"})")
            << QStringList{"BuyLater", "6", "2.5", "3004", "12", "Dolvex", "Zenvora"};
        // The expected values are those of the "bare" row, so a null must fall back to the same
        // defaults as an absent key.
        QTest::newRow("nulls count as missing")
            << QByteArray(R"({"skuID": "K1", "status": null, "buyingQuantity": null, "supplierName": null})")
            << QStringList{"BuyNow", "0", "0", "", "", "", ""};
    }
    void readsARow()
    {
        QFETCH(QByteArray, json);
        QFETCH(QStringList, expected);
        const std::optional<PurchaseOrderModel> item = PurchaseOrderModel::fromJson(row(json));
        // QVERIFY leaves the function on failure, so the dereferences below are reached with a
        // value present.
        QVERIFY(item);
        // The outer parentheses keep the macro from splitting the braced list at its commas. The
        // order must match the "expected" column.
        QCOMPARE((QStringList{item->status, item->buyingQuantityInput, item->currentQuantityInput, item->hsn, item->gst,
                              item->medicineNameInput, item->supplierNameInput}),
                 expected);
        QVERIFY(item->isFromServer);
        QVERIFY(!item->isDirty);
    }

    void aTextKeyOfAnotherKindFailsTheRead_data()
    {
        QTest::addColumn<QByteArray>("json");
        // Unlike hsn and gst, which accept numbers, this key must hold text.
        QTest::newRow("status") << QByteArray(R"({"skuID": "K1", "status": 1})");
        QTest::newRow("skuID") << QByteArray(R"({"skuID": 7})");
        QTest::newRow("supplierName") << QByteArray(R"({"skuID": "K1", "supplierName": {"a": 1}})");
        QTest::newRow("supplierID") << QByteArray(R"({"skuID": "K1", "supplierID": 3})");
    }
    void aTextKeyOfAnotherKindFailsTheRead()
    {
        QFETCH(QByteArray, json);
        QString error;
        QVERIFY(!PurchaseOrderModel::fromJson(row(json), &error));
        QVERIFY(!error.isEmpty());
    }

    void editsMakeAnItemDirty()
    {
        // A row read from the server starts clean, so the flag checked below can come from the
        // setter alone.
        PurchaseOrderModel item = *PurchaseOrderModel::fromJson(row(R"({"skuID": "K1"})"));
        item.setSupplierNameText("Zenvora");
        QVERIFY(item.isDirty);
        QVERIFY(PurchaseOrderModel().isDirty);
    }

    // The root sets the hook at start: an entry reaches the session's list.
    void aStoredEntryReachesTheList()
    {
        // The hook is checked before the call, so an unset one fails the test here.
        const auto &update = InventoryServices::purchaseHooks().updatePurchaseListUI;
        QVERIFY(update);
        PurchaseViewModel &list = PurchaseViewModel::session();
        // A spy counts the signals sent after it is made, so it has to exist before the update.
        QSignalSpy changed(&list, &ChangeNotifier::changed);
        update(row(R"({"skuID": "K1", "buyingQuantity": 3, "supplierName": "Zenvora", "supplierID": "S1",
                       "medicine_name": "Dolvex"})"));
        QCOMPARE(list.allPurchaseItems().size(), 1);
        QCOMPARE(changed.count(), 1);
        const PurchaseOrderModel &added = list.allPurchaseItems().first();
        QCOMPARE(added.buyingQuantityInput, QStringLiteral("3"));
        QCOMPARE(added.medicineNameInput, QStringLiteral("Dolvex"));
        QVERIFY(!added.isDirty);
    }

    void anEntryOfAListedSkuUpdatesIt()
    {
        PurchaseViewModel &list = PurchaseViewModel::session();
        // A default-constructed item starts dirty, so the clean flag checked at the end must come
        // from the merge.
        PurchaseOrderModel typed;
        typed.skuID = "K1";
        typed.medicineNameInput = "Dolvex";
        typed.buyingQuantityInput = "1";
        typed.pack = "10";
        PurchaseOrderModel other;
        other.skuID = "K2";
        list.setAllPurchaseItems({typed, other});
        // The entry carries every field checked below. Quantity goes from "1" to "5" and the
        // supplier is taken over, while the name and pack typed earlier must survive.
        QVERIFY(list.mergeStoredEntry(row(R"({"skuID": "K1", "buyingQuantity": 5, "supplierName": "Medorra",
                                               "supplierID": "S2", "medicine_name": "ignored", "pack": "ignored"})")));
        QCOMPARE(list.allPurchaseItems().size(), 2);
        const PurchaseOrderModel &item = list.allPurchaseItems().first();
        QCOMPARE(item.buyingQuantityInput, QStringLiteral("5"));
        QCOMPARE(item.supplierNameInput, QStringLiteral("Medorra"));
        QCOMPARE(item.supplierID, QStringLiteral("S2"));
        QCOMPARE(item.medicineNameInput, QStringLiteral("Dolvex"));
        QCOMPARE(item.pack, QStringLiteral("10"));
        QVERIFY(!item.isDirty);
        QVERIFY(list.allPurchaseItems().last().isDirty);
    }

    void anUnreadableEntryChangesNothing_data()
    {
        QTest::addColumn<QByteArray>("json");
        // The quantity 9 is readable by itself, so a merge that wrote fields before finding the
        // bad supplier would leave "9" in the K1 row.
        QTest::newRow("wrong kind") << QByteArray(R"({"skuID": "K1", "supplierName": 5, "buyingQuantity": 9})");
        // A row still being typed on the screen has no SKU: an entry without one must not reach it.
        QTest::newRow("no SKU") << QByteArray(R"({"buyingQuantity": 9})");
    }
    void anUnreadableEntryChangesNothing()
    {
        QFETCH(QByteArray, json);
        PurchaseViewModel &list = PurchaseViewModel::session();
        PurchaseOrderModel typed;
        typed.buyingQuantityInput = "1";
        PurchaseOrderModel listed;
        listed.skuID = "K1";
        listed.buyingQuantityInput = "2";
        // The first row has an empty skuID. Matching an entry without a SKU by plain equality
        // would turn its "1" into "9".
        list.setAllPurchaseItems({typed, listed});
        QVERIFY(!list.mergeStoredEntry(row(json)));
        QCOMPARE(list.allPurchaseItems().size(), 2);
        QCOMPARE(list.allPurchaseItems().first().buyingQuantityInput, QStringLiteral("1"));
        QCOMPARE(list.allPurchaseItems().last().buyingQuantityInput, QStringLiteral("2"));
    }

    void aNewSessionStartsAnEmptyList()
    {
        // The list gets a row first, otherwise the check below would hold without any renewal.
        PurchaseViewModel::session().mergeStoredEntry(row(R"({"skuID": "K1"})"));
        SharedStates::renewSession();
        QVERIFY(PurchaseViewModel::session().allPurchaseItems().isEmpty());
    }
};

// The Q_OBJECT class is defined in this .cpp, so the moc output has to be included here, after the
// class.
QTEST_MAIN(TestPurchaseListRecords)
#include "test_purchase_list_records.moc"
