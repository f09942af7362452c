// The records of a transfer order: pack sizes, expiry forms, store addresses, batches read
// from both sources, row and history totals, and history entries that cannot be read.
#include "transfer/models/transfer_records.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace Transfer;

// Tests the record types by themselves, without a server or provider. Most functions come with a
// data table that sets input beside expected values, and the JSON cases show which faulty input
// falls back to a default and which makes the whole record unreadable.
class TestTransferRecords : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The same pack text is read in two ways. A row uses a whole number of at least 1, while the
    // history keeps the fraction.
    void packSize_data()
    {
        QTest::addColumn<QString>("pack");
        QTest::addColumn<qint64>("rowSize");
        QTest::addColumn<double>("historyNumber");
        QTest::newRow("10's") << "10's" << qint64(10) << 10.0;
        // The 15 after the x is not used, so such a pack counts as 1 in both places.
        QTest::newRow("1x15 takes the first number") << "1x15" << qint64(1) << 1.0;
        QTest::newRow("2.5 ml rounds up in a row only") << "2.5 ml" << qint64(3) << 2.5;
        // Without a number the pack counts as 1. The same holds for a number of 0, which keeps the
        // loose price from being divided by zero.
        QTest::newRow("Strip") << "Strip" << qint64(1) << 1.0;
        QTest::newRow("empty") << "" << qint64(1) << 1.0;
        QTest::newRow("0 ml") << "0 ml" << qint64(1) << 1.0;
        // A first number below one half would round to a pack of nothing: it counts as 1.
        QTest::newRow("0.3 g") << "0.3 g" << qint64(1) << 0.3;
        // A number may start with its decimal point. 0.5 rounds up to 1, so the minimum of 1 is
        // not needed here.
        QTest::newRow(".5 ml rounds half away") << ".5 ml" << qint64(1) << 0.5;
        QTest::newRow("1.5") << "1.5" << qint64(2) << 1.5;
    }
    void packSize()
    {
        QFETCH(QString, pack);
        QFETCH(qint64, rowSize);
        QFETCH(double, historyNumber);
        Product product;
        product.pack = pack;
        // The row's size comes from the product, the history's number straight from the text. The
        // two differ for "2.5 ml", with 3 against 2.5.
        QCOMPARE(product.packSize(), rowSize);
        QCOMPARE(packNumber(pack), historyNumber);
    }

    // An expiry that cannot be read has a fixed form for each use: empty as MM/yy, the unchanged
    // text as dd/MM/yyyy, and 2100-01-01 as a date-time.
    void expiryForms_data()
    {
        QTest::addColumn<QString>("expiry");
        QTest::addColumn<QString>("mmyy");
        QTest::addColumn<QString>("ddmmyyyy");
        QTest::addColumn<QDateTime>("dateTime");
        QTest::addColumn<bool>("readable");
        QTest::newRow("date") << "2026-03-25" << "03/26" << "25/03/2026" << QDateTime(QDate(2026, 3, 25), QTime(0, 0))
                              << true;
        // The time of day is kept in the date-time but left out of both display forms.
        QTest::newRow("date-time") << "2027-11-30T10:15:00" << "11/27" << "30/11/2027"
                                   << QDateTime(QDate(2027, 11, 30), QTime(10, 15)) << true;
        QTest::newRow("abc") << "abc" << "" << "abc" << QDateTime(QDate(2100, 1, 1), QTime(0, 0)) << false;
        QTest::newRow("empty") << "" << "" << "" << QDateTime(QDate(2100, 1, 1), QTime(0, 0)) << false;
        // The text looks like the short display form, but it is not accepted as input.
        QTest::newRow("MM/yy is no date") << "03/26" << "" << "03/26" << QDateTime(QDate(2100, 1, 1), QTime(0, 0))
                                          << false;
    }
    void expiryForms()
    {
        QFETCH(QString, expiry);
        QFETCH(QString, mmyy);
        QFETCH(QString, ddmmyyyy);
        QFETCH(QDateTime, dateTime);
        QFETCH(bool, readable);
        const BatchInventory batch("B1", expiry, "INV-1", false, 1, 10.0, 12.0, 0);
        QCOMPARE(batch.expiryMMYY(), mmyy);
        QCOMPARE(batch.expiryDDMMYYYY(), ddmmyyyy);
        QCOMPARE(batch.expiryDateTime(), dateTime);
        // Since expiryDateTime() always gives a date, 2100 for unreadable texts, only
        // readableExpiry() tells whether there was a real one.
        QCOMPARE(batch.readableExpiry().has_value(), readable);
    }

    void storeAddress_data()
    {
        QTest::addColumn<QJsonObject>("json");
        QTest::addColumn<QString>("address");
        // State and branch are given but do not appear in the address, which runs from the unit
        // number to the pin.
        QTest::newRow("all parts") << QJsonObject{{"unitNo", "4"}, {"street", "MG Road"}, {"locality", "Ashok Nagar"},
                                                  {"area", "Central"}, {"city", "Bengaluru"}, {"pin", "560001"},
                                                  {"state", "KA"}, {"branch", "Main"}}
                                   << "4, MG Road, Ashok Nagar, Central, Bengaluru, 560001";
        // Empty parts are left out together with their comma, so no gap appears between "4" and
        // "Central".
        QTest::newRow("street and pin empty")
            << QJsonObject{{"unitNo", "4"}, {"street", ""}, {"area", "Central"}, {"city", "Bengaluru"}, {"pin", ""}}
            << "4, Central, Bengaluru";
        QTest::newRow("nothing") << QJsonObject{{"storeID", "S"}, {"state", "KA"}} << "";
        // A null part counts as missing and does not make the store unreadable, unlike a number or
        // an array.
        QTest::newRow("null parts") << QJsonObject{{"city", QJsonValue::Null}, {"pin", "1"}} << "1";
    }
    void storeAddress()
    {
        QFETCH(QJsonObject, json);
        QFETCH(QString, address);
        const auto store = Store::fromJson(json);
        QVERIFY(store);
        QCOMPARE(store->address(), address);
        // The branch is not written back, even where the JSON that was read contained one.
        QVERIFY(!store->toJson().contains("branch"));
    }

    // The store's fields must be texts. A pin sent as the number 560001 makes the whole store
    // unreadable and is not converted.
    void storeWithANumberIsUnreadable()
    {
        QVERIFY(!Store::fromJson({{"storeID", "S"}, {"pin", 560001}}));
        QVERIFY(!Store::fromJson({{"storeName", QJsonArray{}}}));
    }

    void productFromSearch()
    {
        // The search reply mixes value types on purpose: a count as text is read, so "12" gives
        // 12, while the fraction 7.5 gives 0. The given type is not taken over.
        const auto product = Product::fromJson({{"skuID", "SKU-1"},       {"medicine_name", "Para 500"},
                                                {"manufacturedBy", "Acme"}, {"sellLoose", true},
                                                {"type", "Tablet"},       {"total_quantity", "12"},
                                                {"total_tablets", 7.5}});
        QVERIFY(product);
        QCOMPARE(product->productName, "Para 500");
        QCOMPARE(product->company, "Acme");
        QVERIFY(product->sellLoose);
        QVERIFY(product->type.isEmpty());
        QCOMPARE(product->totalQuantity, 12);
        QCOMPARE(product->totalTablets, 0);
        // A product without a SKU is rejected, since rows and batches are matched by it.
        QVERIFY(!Product::fromJson({{"medicine_name", "No SKU"}}));
    }

    // Inventory records hold numbers either as numbers or as texts, and both must be read. What
    // cannot be read becomes 0.
    void batchFromInventoryRecord_data()
    {
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<qint64>("bulk");
        QTest::addColumn<qint64>("loose");
        QTest::addColumn<double>("mrp");
        QTest::addColumn<bool>("aux");
        QTest::newRow("numbers") << QJsonObject{{"sellableInventory", 4}, {"mrp", 120},
                                                {"looseInventoryDetails", QJsonObject{{"sellableInventory", 6}}}}
                                 << qint64(4) << qint64(6) << 120.0 << false;
        // The loose count 3.9 is cut to 3 and not rounded to 4, so stock is not overstated.
        QTest::newRow("texts and a real count") << QJsonObject{{"sellableInventory", "5"}, {"mrp", "99.5"},
                                                               {"looseInventoryDetails",
                                                                QJsonObject{{"sellableInventory", 3.9}}}}
                                                << qint64(5) << qint64(3) << 99.5 << false;
        // The aux mark comes from the text "aux" under the key "test". Without loose details the
        // loose count is 0.
        QTest::newRow("no loose details, aux") << QJsonObject{{"sellableInventory", 2}, {"test", "aux"}} << qint64(2)
                                               << qint64(0) << 0.0 << true;
        // Words in place of numbers give 0 and still leave a batch, which then has no stock to
        // allocate.
        QTest::newRow("unreadable") << QJsonObject{{"sellableInventory", "many"}, {"mrp", "x"}} << qint64(0)
                                    << qint64(0) << 0.0 << false;
    }
    void batchFromInventoryRecord()
    {
        QFETCH(QJsonObject, record);
        QFETCH(qint64, bulk);
        QFETCH(qint64, loose);
        QFETCH(double, mrp);
        QFETCH(bool, aux);
        // These fields are the same for every row. QFETCH made a local copy, so the inserts do not
        // change the data table.
        record.insert("batchID", "B7");
        record.insert("inventoryID", "INV-7");
        record.insert("expDate", "2028-01-31");
        record.insert("effectivePurchaseRateIncFreeQty", 40.5);
        const BatchInventory batch = BatchInventory::fromInventoryRecord(record);
        QCOMPARE(batch.batchNo, "B7");
        QCOMPARE(batch.inventoryID, "INV-7");
        QCOMPARE(batch.quantityBulk, bulk);
        QCOMPARE(batch.quantityLoose, loose);
        QCOMPARE(batch.mrp, mrp);
        QCOMPARE(batch.isAux, aux);
        QCOMPARE(batch.effectivePrice, 40.5);
        QCOMPARE(batch.expiryMMYY(), "01/28");
    }

    // A transfer line uses other keys than an inventory record: packs are under quantity, loose
    // units under tablet, and isAux is a plain bool.
    void batchFromTransferLine()
    {
        const BatchInventory batch = BatchInventory::fromTransferLine(
            {{"batchNo", "B1"}, {"expiry", "2027-05-01"}, {"mrp", 50.0}, {"quantity", 3}, {"tablet", 4},
             {"effectivePrice", 30.0}, {"isAux", true}});
        QCOMPARE(batch.quantityBulk, 3);
        QCOMPARE(batch.quantityLoose, 4);
        QCOMPARE(batch.effectivePrice, 30.0);
        QVERIFY(batch.isAux);
        // The line has no inventory id, which gives an empty text and no failure.
        QCOMPARE(batch.inventoryID, QString());
    }

    void rowTotal()
    {
        Product product;
        product.pack = "10's";
        // The two prices differ, 50 and 60, so a total worked out from the wrong one would not
        // match.
        BatchInventory a("A", "2030-01-01", "1", false, 5, 50.0, 60.0, 0);
        BatchInventory b("B", "2030-01-01", "2", false, 5, 20.0, 60.0, 0);
        const TransferOrderItem row(false, product, {SelectedBatch{a, 2, 5}, SelectedBatch{b, 0, 3}});
        // 2 × 50 + 5 × 5 + 3 × 2
        QCOMPARE(row.totalAmount(), Money::fromRupees(131));
        // 0.2 rounds to 0 and counts as 1, so a loose unit costs as much as a pack: 1 × 50 + 2 ×
        // 50 is 150.
        product.pack = "0.2 ml";
        const TransferOrderItem tiny(false, product, {SelectedBatch{a, 1, 2}});
        QCOMPARE(tiny.totalAmount(), Money::fromRupees(150));
    }

    // History lines are raw JSON, and their total uses the unrounded pack number. For "10's" it is
    // 2 × 50 + 5 × 5, which is 125.
    void historyTotal_data()
    {
        QTest::addColumn<QJsonArray>("lines");
        QTest::addColumn<double>("total");
        QTest::newRow("10's") << QJsonArray{QJsonObject{{"pack", "10's"}, {"effectivePrice", 50}, {"quantity", 2},
                                                        {"tablet", 5}}}
                              << 125.0;
        // Five loose units at 10 ÷ 2.5 = 4 each make 20. With the row's rounded size of 3 the
        // result would differ.
        QTest::newRow("2.5 ml divides by 2.5")
            << QJsonArray{QJsonObject{{"pack", "2.5 ml"}, {"effectivePrice", 10}, {"tablet", 5}}} << 20.0;
        // Without a pack text, a loose unit costs the full price: 1 × 10 + 2 × 10 is 30.
        QTest::newRow("no pack divides by 1")
            << QJsonArray{QJsonObject{{"effectivePrice", 10}, {"quantity", 1}, {"tablet", 2}}} << 30.0;
        // A missing price counts as 0, so the line adds nothing whatever its quantity.
        QTest::newRow("no price") << QJsonArray{QJsonObject{{"pack", "10's"}, {"quantity", 4}}} << 0.0;
        // Each line to the paisa: 20.86 ÷ 10 × 1 is 2.086, so 2.09.
        QTest::newRow("a loose unit to the paisa")
            << QJsonArray{QJsonObject{{"pack", "10 Tablets"}, {"effectivePrice", 20.86}, {"tablet", 1}}} << 2.09;
        QTest::newRow("two lines") << QJsonArray{QJsonObject{{"pack", "1"}, {"effectivePrice", 1}, {"quantity", 1}},
                                                 QJsonObject{{"pack", "1"}, {"effectivePrice", 2}, {"quantity", 1}}}
                                   << 3.0;
    }
    void historyTotal()
    {
        QFETCH(QJsonArray, lines);
        QFETCH(double, total);
        HistoryEntry entry;
        // The lines are set directly, without fromJson, so the other keys of an entry play no part
        // here.
        entry.inventoryList = lines;
        QCOMPARE(entry.totalAmount().toDouble(), total);
    }

    // One key at a time is spoiled in an otherwise complete entry, and each case must make the
    // entry unreadable.
    void historyEntryNeedsItsKeys_data()
    {
        QTest::addColumn<QString>("drop");
        QTest::addColumn<QJsonValue>("replacement");
        QTest::newRow("timestamp") << "timestamp" << QJsonValue();
        // The timestamp has to be a date that can be read; being present is not enough.
        QTest::newRow("unreadable timestamp") << "timestamp" << QJsonValue("yesterday");
        QTest::newRow("storeData") << "storeData" << QJsonValue();
        QTest::newRow("storeData a text") << "storeData" << QJsonValue("STR-2");
        QTest::newRow("inventoryList") << "inventoryList" << QJsonValue();
        QTest::newRow("itemsCount") << "itemsCount" << QJsonValue();
        // A count given as text is refused here, although batch quantities accept one.
        QTest::newRow("itemsCount a text") << "itemsCount" << QJsonValue("2");
        QTest::newRow("isTransferIn") << "isTransferIn" << QJsonValue();
    }
    void historyEntryNeedsItsKeys()
    {
        QFETCH(QString, drop);
        QFETCH(QJsonValue, replacement);
        QJsonObject json{{"inventoryTransferNo", "ITR-1"},
                         {"storeData", QJsonObject{{"storeID", "STR-2"}, {"storeName", "Second"}}},
                         {"inventoryList", QJsonArray{}},
                         {"itemsCount", 2},
                         {"isTransferIn", true},
                         {"timestamp", "2026-12-01T10:00:00"}};
        // The complete entry is read first. This shows that the later failure comes from the one
        // changed key and not from the rest of the JSON.
        const auto whole = HistoryEntry::fromJson(json);
        QVERIFY(whole);
        QCOMPARE(whole->storeData.storeName, "Second");
        QCOMPARE(whole->itemsCount, 2);
        // The user name is left out of this JSON and comes back empty, so it is not one of the
        // required keys.
        QCOMPARE(whole->userName, QString());
        if (replacement.isUndefined())
            json.remove(drop);
        else
            json.insert(drop, replacement);
        // The caller must also learn the reason, so the error text may not stay empty when reading
        // fails.
        QString error;
        QVERIFY(!HistoryEntry::fromJson(json, &error));
        QVERIFY(!error.isEmpty());
    }
};

// Supplies main() for this test program. The moc code included after it is needed because the
// Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestTransferRecords)
#include "test_transfer_records.moc"
