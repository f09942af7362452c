// The home's batch rows: the reply's batch record through the row map into
// InventoryHome::InventoryModel, the rows' order, the entries and the model.
#include "inventory/home/models/inventory_home_model.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>
#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

using namespace InventoryHome;

namespace {

// Turns batch records into inventory rows by two routes and holds them to the same result:
// setResponseDataToInventoryModel() followed by InventoryModel::fromJson(), and fromBatchRecord()
// straight from the record. batch() supplies a readable record in which a test replaces or adds
// fields, rowOf() takes it down the first route, and rowsOf() reads a whole array and returns it
// sorted by expiry. Bad input falls into two groups: a wrong status, quantity or selection flag
// throws std::runtime_error, while a bad date or price only leaves the field absent or zero. The
// tests share no state but the TZ environment variable, which one of them changes and puts back.
QJsonObject batch(QJsonObject extra = {})
{
    QJsonObject record{{"inventoryStatus", 1}, {"skuID", "SKU-1"}, {"skuName", "Paracip 500"}, {"batchNo", "B1"},
                       {"quantity", 3}, {"tablets", 4}, {"mrp", 120.5}, {"effectivePurchasePrice", 80},
                       {"expDate", "2026-05-01"}};
    // Inserting under an existing key replaces its value, so the caller's field wins: {"mrp", 3}
    // takes the place of 120.5. Tests that need a key to be absent remove it from the result.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        record.insert(it.key(), it.value());
    return record;
}

// An exception from either step passes through to the caller, which the tests of refused records
// rely on.
InventoryModel rowOf(const QJsonObject &record)
{
    return InventoryModel::fromJson(setResponseDataToInventoryModel(record));
}

} // namespace

// There is no init() or cleanup(): each test builds its own records, so the order in which they
// run does not matter.
class TestInventoryHomeModel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A code outside the known range is not an error. The row is still read and is named
    // "Unknown".
    void statusCodesHaveNames_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("name");
        // The position in the array is the code, so 0 is "Banned" and 8 is "Writeoff". A new code
        // needs its name at its own index and a higher loop bound.
        const char *names[] = {"Banned", "Sellable", "Hold", "Expired", "Lost", "Being Returned", "Returned",
                               "Deleted", "Writeoff"};
        for (int code = 0; code < 9; ++code)
            QTest::addRow("%d", code) << code << QString::fromLatin1(names[code]);
        QTest::newRow("9 is not known") << 9 << "Unknown";
        QTest::newRow("negative") << -1 << "Unknown";
    }
    void statusCodesHaveNames()
    {
        QFETCH(int, code);
        QFETCH(QString, name);
        const InventoryModel row = rowOf(batch({{"inventoryStatus", code}}));
        QCOMPARE(row.status, name);
        // The number survives next to the name, also for 9 and -1, so an unknown status is not
        // lost or changed to a default.
        QCOMPARE(row.inventoryStatus, code);
    }

    // The type counts as well as the value. The text "1" and true do not make a row aux, while 1
    // and 1.0 are the same JSON number and do.
    void auxIsTheNumberOne_data()
    {
        QTest::addColumn<QJsonValue>("aux");
        QTest::addColumn<bool>("isAux");
        QTest::newRow("1") << QJsonValue(1) << true;
        QTest::newRow("1.0") << QJsonValue(1.0) << true;
        QTest::newRow("text 1") << QJsonValue("1") << false;
        QTest::newRow("true") << QJsonValue(true) << false;
        QTest::newRow("0") << QJsonValue(0) << false;
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << false;
    }
    void auxIsTheNumberOne()
    {
        QFETCH(QJsonValue, aux);
        QFETCH(bool, isAux);
        QJsonObject record = batch();
        // An undefined value stands for a record without the key, which batch() already is, so
        // nothing is inserted.
        if (!aux.isUndefined())
            record.insert("aux", aux);
        QCOMPARE(rowOf(record).isAux, isAux);
    }

    void supplierNeedsAnID()
    {
        // A name alone makes no supplier: with an empty ID the whole object is absent, and a
        // reader has to test the pointer before using it.
        const InventoryModel none = rowOf(batch({{"supplierID", ""}, {"supplierName", "Asha Pharma"}}));
        QVERIFY(!none.supplier);
        QVERIFY(!rowOf(batch()).supplier);
        // The ID may come as a number and is kept as text, 42 as "42".
        const InventoryModel some = rowOf(batch({{"supplierID", 42}, {"supplierName", "Asha Pharma"}}));
        QVERIFY(some.supplier);
        QCOMPARE(some.supplier->supplierID, "42");
        QCOMPARE(some.supplier->entityName, "Asha Pharma");
        QVERIFY(rowOf(batch()).sku);
        QCOMPARE(rowOf(batch()).sku->medicine_name, "Paracip 500");
        // A missing hsn does not stop the SKU from being made; only a missing skuID does. The
        // field is then an empty text.
        QCOMPARE(rowOf(batch()).sku->hsn, QString());
        QJsonObject noSku = batch();
        noSku.remove("skuID");
        QVERIFY(!rowOf(noSku).sku);
    }

    void gstOfRecordAndOfMap()
    {
        // The row map writes an empty text for a record without "gst"; only a map
        // without the key gives "NA".
        QCOMPARE(rowOf(batch()).gst, QString());
        QCOMPARE(InventoryModel::fromJson({}).gst, "NA");
        // "NA" given in the record passes through as it is, so this row looks the same as one read
        // from a map without the key.
        QCOMPARE(rowOf(batch({{"gst", "NA"}})).gst, "NA");
        // Numbers and texts both end as text, 12 as "12" and "5" as "5".
        QCOMPARE(rowOf(batch({{"gst", 12}})).gst, "12");
        QCOMPARE(rowOf(batch({{"gst", "5"}})).gst, "5");
    }

    // The sort is stable and puts rows without a readable expiry at the end. "25-12-2024" is not
    // read as a date, so "day first" lands there too, behind "none", which stands before it in the
    // records. The two of 2025-03-25 keep their order as well.
    void rowsSortByExpiryWithoutExpiryLast()
    {
        QJsonObject none = batch({{"batchNo", "none"}});
        none.remove("expDate");
        const QJsonArray records{batch({{"batchNo", "march"}, {"expDate", "2025-03-25"}}), none,
                                 batch({{"batchNo", "december"}, {"expDate", "2024-12-25"}}),
                                 batch({{"batchNo", "day first"}, {"expDate", "25-12-2024"}}),
                                 batch({{"batchNo", "march too"}, {"expDate", "2025-03-25"}})};
        QStringList order;
        for (const InventoryModel &row : rowsOf(records))
            order << row.batch;
        QCOMPARE(order, (QStringList{"december", "march", "march too", "none", "day first"}));
    }

    // An invalid QDate is the mark for "no date expected". Only the plain year-month-day text
    // gives a date; one with a time behind it, or a number with the same digits, does not.
    void datesAreLocalMidnightOrAbsent_data()
    {
        QTest::addColumn<QJsonValue>("text");
        QTest::addColumn<QDate>("date");
        QTest::newRow("year first") << QJsonValue("2025-03-25") << QDate(2025, 3, 25);
        QTest::newRow("day first") << QJsonValue("25-03-2025") << QDate();
        QTest::newRow("no such day") << QJsonValue("2025-02-30") << QDate();
        QTest::newRow("empty") << QJsonValue("") << QDate();
        QTest::newRow("with a time") << QJsonValue("2025-03-25T10:00:00") << QDate();
        QTest::newRow("a number") << QJsonValue(20250325) << QDate();
    }
    void datesAreLocalMidnightOrAbsent()
    {
        QFETCH(QJsonValue, text);
        QFETCH(QDate, date);
        // One text feeds both date fields, so expiry and purchase date are held to the same rule.
        // A bad one leaves the field absent and does not throw, unlike a bad status.
        const InventoryModel row = rowOf(batch({{"expDate", text}, {"purchaseDate", text}}));
        QCOMPARE(row.expiry.has_value(), date.isValid());
        QCOMPARE(row.purchaseDate.has_value(), date.isValid());
        if (date.isValid()) {
            QCOMPARE(row.expiry->date(), date);
            QCOMPARE(row.expiry->time(), QTime(0, 0));
            QCOMPARE(row.expiry->timeSpec(), Qt::LocalTime);
        }
    }

    void marginIsUnroundedAndFiniteForMrpZero()
    {
        const InventoryModel row = rowOf(batch({{"mrp", 3}, {"effectivePurchasePrice", 1}}));
        // The margin is (mrp - price) / mrp × 100, here 2 / 3 × 100 = 66.66..., and must not be
        // rounded to two places on the way.
        QCOMPARE(row.margin, (3.0 - 1.0) / 3.0 * 100);
        QCOMPARE(rowOf(batch({{"mrp", 0}, {"effectivePurchasePrice", 0}})).margin, 0.0);
        // With an mrp of 0 the formula would divide by zero, so the margin is 0. An mrp that is no
        // number ends the same way.
        QCOMPARE(rowOf(batch({{"mrp", 0}, {"effectivePurchasePrice", 10}})).margin, 0.0);
        QCOMPARE(rowOf(batch({{"mrp", "abc"}})).margin, 0.0);
        // A tiny mrp that is not zero gets past a plain test for zero: 1e308 / 1e-320 is beyond
        // the range of a double and would become infinite. The result itself has to be checked.
        QVERIFY(std::isfinite(InventoryModel::marginOf(1e-320, 1e308)));
    }

    void fieldsComeFromTheirKeys()
    {
        // Prices and discounts come partly as numbers and partly as texts, since a record may hold
        // either. Prices end as numbers ("95" as 95.0), discounts as texts (5 as "5").
        const InventoryModel row = rowOf(batch({{"aux", 1}, {"pack", "1x10"}, {"inventoryID", "INV-9"},
                                                {"Reg_Loose_S_Price", 9.5}, {"Reg_Bulk_S_Price", "95"},
                                                {"Pre_Loose_S_Price", 9}, {"Pre_Bulk_S_Price", 90},
                                                {"regLD", 5}, {"regBD", "2.5"}, {"preLD", 10}, {"preBD", 0},
                                                {"pRate", "70.25"}, {"sellLoose", "true"}, {"hsn", "3004"}}));
        QCOMPARE(row.pack, "1x10");
        QCOMPARE(row.batch, "B1");
        QCOMPARE(row.inventoryID, std::optional<QString>("INV-9"));
        // Packs come from "quantity" and loose units from "tablets". The differing values 3 and 4
        // show a swap of the two.
        QCOMPARE(row.quantityBulk, 3);
        QCOMPARE(row.quantityLoose, 4);
        QCOMPARE(row.mrp, 120.5);
        QCOMPARE(row.effectivePurchasePrice, 80.0);
        QCOMPARE(row.pRate, 70.25);
        QCOMPARE(row.regLoosePrice, 9.5);
        QCOMPARE(row.regBulkPrice, 95.0);
        QCOMPARE(row.preLoosePrice, 9.0);
        QCOMPARE(row.preBulkPrice, 90.0);
        QCOMPARE(row.regLooseDiscount, "5");
        QCOMPARE(row.regBulkDiscount, "2.5");
        QCOMPARE(row.preLooseDiscount, "10");
        QCOMPARE(row.preBulkDiscount, "0");
        // The text "true" counts as set here, whereas aux accepts nothing but the number 1.
        QVERIFY(row.sellLoose);
        QCOMPARE(row.sku->hsn, "3004");
        // A record without an ID gets an empty one from the row map.
        QCOMPARE(rowOf(batch()).inventoryID, std::optional<QString>(QString()));
        // Absent and empty are different for the ID: a row read through the row map holds an empty
        // text, a bare map leaves the optional without a value.
        QVERIFY(!InventoryModel::fromJson({}).inventoryID);
    }

    // What fromJson() falls back on when the map lacks a key. Changing one of these values alters
    // rows without any error being raised.
    void mapDefaults()
    {
        const InventoryModel row = InventoryModel::fromJson({});
        QCOMPARE(row.inventoryStatus, 1);
        QCOMPARE(row.quantityBulk, 0);
        QCOMPARE(row.regBulkDiscount, "0");
        // The status name is not worked out from the number: the default status is 1, yet the name
        // stays empty, because the row map is the one that writes it.
        QCOMPARE(row.status, QString());
        QVERIFY(!row.expiry && !row.sku && !row.supplier && !row.isAux && !row.sellLoose);
        // Absent quantities of a record: the row map leaves packs out and writes 0 loose.
        QJsonObject record = batch();
        record.remove("quantity");
        record.remove("tablets");
        const QJsonObject map = setResponseDataToInventoryModel(record);
        // The two quantities differ: the missing pack count is left out of the map and becomes 0
        // only in fromJson(), while the loose count is written as 0 at once.
        QVERIFY(!map.contains("quantityBulk"));
        QCOMPARE(map.value("quantityLoose"), QJsonValue(0));
        QCOMPARE(map.value("isSelected"), QJsonValue(false));
    }

    // Status and quantities have to be whole numbers. Neither "3" as a text nor 0.5 is converted,
    // unlike the prices, which also accept texts.
    void unreadableRecordsAreRefused_data()
    {
        QTest::addColumn<QJsonObject>("record");
        QJsonObject noStatus = batch();
        noStatus.remove("inventoryStatus");
        QTest::newRow("no status") << noStatus;
        QTest::newRow("status as text") << batch({{"inventoryStatus", "1"}});
        QTest::newRow("status with a fraction") << batch({{"inventoryStatus", 1.5}});
        QTest::newRow("quantity as text") << batch({{"quantity", "3"}});
        QTest::newRow("tablets with a fraction") << batch({{"tablets", 0.5}});
    }
    void unreadableRecordsAreRefused()
    {
        QFETCH(QJsonObject, record);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, rowOf(record));
        // One bad record refuses the whole list, even with a good one in front of it. A caller
        // gets all rows or none.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, rowsOf(QJsonArray{batch(), record}));
    }

    // Only true, false or a missing key is accepted. A null is refused too, so it does not count
    // as missing here.
    void selectedMustBeATruthValue()
    {
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, InventoryModel::fromJson({{"isSelected", 1}}));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, InventoryModel::fromJson({{"isSelected", QJsonValue::Null}}));
        QVERIFY(InventoryModel::fromJson({{"isSelected", true}}).inventoryStatus == 1);
    }

    // value() hands out a field by its name as a QVariant. Names are case-sensitive plain texts,
    // so a renamed field fails only at run time.
    void fieldsReadByName()
    {
        const InventoryModel row = rowOf(batch({{"supplierID", "S1"}, {"supplierName", "Asha"}}));
        QCOMPARE(row.value("mrp").toDouble(), 120.5);
        QCOMPARE(row.value("batch").toString(), "B1");
        QCOMPARE(row.value("quantityBulk").toLongLong(), 3);
        QCOMPARE(row.value("expiry").toDateTime().date(), QDate(2026, 5, 1));
        QCOMPARE(row.value("sku").value<Sku>().skuID, "SKU-1");
        QCOMPARE(row.value("supplier").value<Supplier>().entityName, "Asha");
        QCOMPARE(row.value("regLooseDiscount").toString(), "0");
        // An absent supplier and an unknown field name both give an invalid QVariant, so a caller
        // cannot tell a typing error from a missing value.
        QVERIFY(!rowOf(batch()).value("supplier").isValid());
        QVERIFY(!row.value("noSuchField").isValid());
    }

    // Rows read straight from the record, as a reply's batches are, equal those read from
    // the row map; and refuse the same records.
    void recordAndRowMapAgree_data()
    {
        // These rows name no expected values. Each one only asks that both routes give the same
        // row or both refuse, so a rule changed in one route and not in the other shows up here.
        QTest::addColumn<QJsonObject>("record");
        QTest::newRow("plain") << batch();
        QTest::newRow("full") << batch({{"aux", 1}, {"supplierID", "S1"}, {"supplierName", "Asha"}, {"gst", 12},
                                        {"inventoryID", 7}, {"Pre_Loose_S_Price", "2.5"}, {"regBD", "3"},
                                        {"sellLoose", 1}, {"hsn", "3004"}, {"purchaseDate", "2025-01-31"}});
        QTest::newRow("empty supplier") << batch({{"supplierID", ""}, {"aux", "1"}});
        QTest::newRow("nulls") << batch({{"mrp", QJsonValue::Null}, {"skuName", QJsonValue::Null}, {"tablets", QJsonValue::Null}});
        // Only a status, and one without a known name, so each other field has to get the same
        // fallback on both routes.
        QJsonObject bare{{"inventoryStatus", 9}};
        QTest::newRow("bare") << bare;
        QTest::newRow("status as text") << batch({{"inventoryStatus", "1"}});
        QTest::newRow("quantity with a fraction") << batch({{"quantity", 2.5}});
        // Numbers where texts are usual. Both routes have to write them alike, including the
        // negative zero, the fraction and the numbers on either side of 1000.
        QTest::newRow("numbers for texts") << batch({{"skuID", 123}, {"supplierID", 0}, {"supplierName", 5},
                                                     {"batchNo", 7.5}, {"pack", 10}, {"hsn", 30049099},
                                                     {"inventoryID", 1500}, {"gst", 2.5}, {"regLD", -0.0},
                                                     {"regBD", 1000}, {"preLD", 999}, {"preBD", -3}});
        QTest::newRow("nulls for texts") << batch({{"skuID", QJsonValue::Null}, {"supplierID", QJsonValue::Null},
                                                   {"inventoryID", QJsonValue::Null}, {"gst", QJsonValue::Null},
                                                   {"hsn", QJsonValue::Null}, {"regLD", QJsonValue::Null},
                                                   {"preBD", QJsonValue::Null}, {"sellLoose", QJsonValue::Null},
                                                   {"aux", QJsonValue::Null}, {"pack", QJsonValue::Null}});
        // Types that fit no field: a truth value as an ID, a list as a SKU, an object as a price.
        // Both routes have to settle on the same outcome for each.
        QTest::newRow("flags and lists") << batch({{"supplierID", true}, {"skuID", QJsonArray{1}}, {"gst", false},
                                                   {"sellLoose", "TRUE"}, {"aux", true}, {"regLD", "x"},
                                                   {"mrp", "12.5"}, {"pRate", QJsonObject{}}});
        QTest::newRow("supplier without a name") << batch({{"supplierID", "S9"}});
        QTest::newRow("name without a supplier") << batch({{"supplierName", "Asha"}});
        QTest::newRow("unknown status") << batch({{"inventoryStatus", -1}, {"sellLoose", 0.5}});
        QTest::newRow("odd dates") << batch({{"purchaseDate", 20250101}, {"expDate", "2025-1-5"}});
        QTest::newRow("no such days") << batch({{"purchaseDate", "2023-02-29"}, {"expDate", "2025-00-10"}});
        QTest::newRow("null quantities") << batch({{"quantity", QJsonValue::Null}, {"tablets", QJsonValue::Null}});
    }
    void recordAndRowMapAgree()
    {
        QFETCH(QJsonObject, record);
        // Stays without a value when the route throws, so a refusal can be compared like any other
        // result. Only std::runtime_error is caught; another exception would end the test.
        std::optional<InventoryModel> viaMap;
        std::optional<InventoryModel> direct;
        try {
            viaMap = InventoryModel::fromJson(setResponseDataToInventoryModel(record));
        } catch (const std::runtime_error &) {
        }
        try {
            direct = InventoryModel::fromBatchRecord(record);
        } catch (const std::runtime_error &) {
        }
        // Compared first: when both refuse there is no row to look at, and when only one does the
        // test stops here.
        QCOMPARE(direct.has_value(), viaMap.has_value());
        if (direct)
            QCOMPARE(*direct, *viaMap);
        // Many rows at once, read in slices: the same rows in expiry order, none lost.
        QJsonArray many;
        // Every third record, starting with 0, has the earlier date. That makes 3000 rows of 2026
        // in front, 0, 3, ... 8997, followed by the 6000 of 2027, which begin with 1. The
        // positions 2999 and 3000 are the two sides of that border.
        for (int i = 0; i < 9000; ++i)
            many.append(batch({{"batchNo", QString::number(i)}, {"expDate", i % 3 ? "2027-01-25" : "2026-01-25"}}));
        const QList<InventoryModel> rows = rowsOf(many);
        QCOMPARE(rows.size(), 9000);
        QCOMPARE(rows.first().batch, "0");
        QCOMPARE(rows.at(2999).batch, "8997");
        QCOMPARE(rows.at(3000).batch, "1");
        // The bad record stands at the very end, so a failure in the last part of a long list also
        // has to reach the caller.
        many.append(batch({{"quantity", "x"}}));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, rowsOf(many));
    }

    // Many rows at once: each row is its record's row, the rows in expiry order, whatever
    // keys a record has or lacks and wherever its days fall (month and year ends, a leap day).
    void rowsAreTheirRecordsInExpiryOrder()
    {
        // Eight kinds taken in turn give 1250 records of each. Neighbouring records differ in
        // their keys, so a value carried over from the record before would show. 2023-02-29 does
        // not exist and therefore gives a row without an expiry.
        const QList<QJsonObject> kinds{
            batch({{"expDate", "2024-12-31"}, {"purchaseDate", "2024-02-29"}}),
            batch({{"expDate", "2025-01-01"}, {"gst", 12}, {"regLD", 5}, {"supplierID", "S1"}}),
            batch({{"expDate", "2024-02-29"}, {"skuID", QJsonValue::Null}, {"inventoryID", QJsonValue::Null}}),
            batch({{"expDate", "2024-03-01"}, {"purchaseDate", "2023-12-31"}, {"sellLoose", true}}),
            batch({{"expDate", "2023-02-29"}, {"aux", 1}}),
            batch({{"expDate", "2025-1-5"}, {"purchaseDate", "31-01-2025"}}),
            batch({{"expDate", QJsonValue::Null}, {"inventoryStatus", 4}}),
            batch({{"expDate", "2025-06-30"}, {"inventoryStatus", 12}, {"regBD", 2.5}})};
        QJsonArray records;
        QList<InventoryModel> expected;
        for (int i = 0; i < 10000; ++i) {
            QJsonObject record = kinds.at(i % kinds.size());
            // The batch number is the record's index. It lets a sorted row find its expected one
            // and shows the original order among equal days.
            record.insert("batchNo", QString::number(i));
            records.append(record);
            expected.append(rowOf(record));
        }
        const QList<InventoryModel> rows = rowsOf(records);
        QCOMPARE(rows.size(), expected.size());
        // A row without an expiry gets the largest possible day, so one comparison covers both the
        // order of dates and the rule that such rows come last.
        const auto dayOf = [](const InventoryModel &row) {
            return row.expiry ? row.expiry->date().toJulianDay() : std::numeric_limits<qint64>::max();
        };
        for (qsizetype at = 0; at < rows.size(); ++at) {
            const InventoryModel &row = rows.at(at);
            QCOMPARE(row, expected.at(row.batch.toInt()));
            // On equal days the index has to rise: records 2, 10 and 18 share 2024-02-29 and keep
            // that order. Together with the equal sizes this also means that no row is there twice
            // and none is missing.
            if (at > 0) {
                QVERIFY(dayOf(rows.at(at - 1)) <= dayOf(row));
                if (dayOf(rows.at(at - 1)) == dayOf(row))
                    QVERIFY(rows.at(at - 1).batch.toInt() < row.batch.toInt());
            }
        }
        QCOMPARE(rows.first().expiry->date(), QDate(2024, 2, 29));
        QCOMPARE(rows.last().expiry, std::nullopt);
    }

    // Days are the local midnights of the zone in force; where a midnight is skipped (Brazil
    // began summer time at midnight on 4 November 2018) a row reads as one read alone does.
    void datesFollowTheTimeZone_data()
    {
        // The offsets are in seconds: 19800 is 5.5 hours ahead of UTC and -10800 is 3 hours
        // behind. The value 1 is no offset but the mark for the row on which only the agreement
        // with a single read is checked.
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("utcOffsetSeconds");
        QTest::newRow("India") << QByteArray("Asia/Kolkata") << "2025-01-01" << qint64(19800);
        QTest::newRow("India, year end") << QByteArray("Asia/Kolkata") << "2024-12-31" << qint64(19800);
        QTest::newRow("Brazil, winter") << QByteArray("America/Sao_Paulo") << "2018-07-01" << qint64(-10800);
        QTest::newRow("Brazil, skipped midnight") << QByteArray("America/Sao_Paulo") << "2018-11-04" << qint64(1); // not checked
        QTest::newRow("UTC") << QByteArray("UTC") << "2024-02-29" << qint64(0);
    }
    void datesFollowTheTimeZone()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QString, text);
        QFETCH(qint64, utcOffsetSeconds);
        const QByteArray before = qgetenv("TZ");
        // qgetenv() gives an empty value both for an unset variable and for one set to nothing, so
        // whether it was set has to be kept apart.
        const bool hadZone = qEnvironmentVariableIsSet("TZ");
        // Kept until the checks are done: a local time's offset is worked out when asked.
        const auto restore = qScopeGuard([&] {
            if (hadZone)
                qputenv("TZ", before);
            else
                qunsetenv("TZ");
        });
        qputenv("TZ", zone);
        QJsonArray records;
        // Odd records carry the tested day and even ones a fixed day, so the list mixes two dates.
        // The last, 4999, is odd and has the tested day in both of its date fields.
        for (int i = 0; i < 5000; ++i)
            records.append(batch({{"expDate", i % 2 ? text : QString("2020-05-05")}, {"purchaseDate", text},
                                  {"batchNo", QString::number(i)}}));
        const QList<InventoryModel> rows = rowsOf(records);
        const InventoryModel single = rowOf(records.at(4999).toObject());
        QCOMPARE(rows.size(), 5000);
        // Searched by batch number, because its place depends on the data row: a day in 2018 sorts
        // before the 2020 rows, one in 2024 or 2025 after them.
        const auto found = std::find_if(rows.cbegin(), rows.cend(), [](const InventoryModel &row) { return row.batch == "4999"; });
        QVERIFY(found != rows.cend());
        const InventoryModel &last = *found;
        QCOMPARE(last, single);
        QVERIFY(last.expiry && last.purchaseDate);
        // Both fields were read from the same text and must be the same moment, also where
        // midnight was skipped.
        QCOMPARE(*last.purchaseDate, *last.expiry);
        // The skipped midnight ends here, since its time and offset are not fixed by this test.
        if (utcOffsetSeconds == 1)
            return;
        QVERIFY(last.expiry && last.expiry->isValid());
        QCOMPARE(last.expiry->timeSpec(), Qt::LocalTime);
        QCOMPARE(last.expiry->date(), QDate::fromString(text, Qt::ISODate));
        QCOMPARE(last.expiry->offsetFromUtc(), utcOffsetSeconds);
    }

    void entriesAndModel()
    {
        QVERIFY(InventoryExpiry().isEmpty());
        // The label and the value are passed in as texts and are not worked out from the batches.
        const InventoryItem summary = cardSummary("Current Month", "1500.5", QJsonArray{batch()});
        const InventoryExpiry entry = InventoryExpiry::fromSummary(summary);
        QCOMPARE(entry.month, "Current Month");
        QCOMPARE(entry.totalValue, "1500.5");
        // One batch is in the list, yet the SKU count is "0": an entry made from a summary does
        // not count its rows.
        QCOMPARE(entry.totalSkus, "0");
        QCOMPARE(entry.inventoryList.size(), 1);
        QVERIFY(!entry.isEmpty());

        InventoryHomeModel model;
        model.inventoryExpiryList = {entry};
        model.inventoryData = {entry, entry};
        model.summaryItems[1] = summary;
        model.totalInventoryValue = 1;
        model.expiredInventoryValue = 2;
        model.expiringThisMonthValue = 3;
        model.slowMovingInventoryValue = 4;
        model.pendingRequests = 2;
        // cardEntry() builds the entry from the summary at the same index. An index without a
        // summary gives an empty entry and not an error.
        QCOMPARE(model.cardEntry(1), entry);
        QVERIFY(model.cardEntry(3).isEmpty());
        model.clear();
        QVERIFY(model.inventoryExpiryList.isEmpty() && model.inventoryData.isEmpty());
        QVERIFY(!model.summaryItems[1]);
        // The four figures were set to 1, 2, 3 and 4, all positive, so one that clear() forgets
        // leaves the sum above 0 and cannot be cancelled out by another.
        QCOMPARE(model.totalInventoryValue + model.expiredInventoryValue + model.expiringThisMonthValue
                     + model.slowMovingInventoryValue,
                 0.0);
        QCOMPARE(model.pendingRequests, 0);
    }
};

// No widgets are used, so a core application without a display is enough.
QTEST_GUILESS_MAIN(TestInventoryHomeModel)
#include "test_inventory_home_model.moc"
