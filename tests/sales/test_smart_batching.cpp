/*
 * Checks how a quantity in packs and loose units is split over the stock batches of a sales row.
 * The helpers build a row and its batches, the tests drive the shared SmartBatchingSystem, and
 * short strings show the outcome: rows() for the batch rows written into the row, prefs() for the
 * preferences kept in the tab. Preferred batches are served first, then the others by expiry, then
 * a fallback that may also take refused ones. The expected numbers count in units, 10 to a pack
 * unless a test sets another pack text, and rest on a clock fixed before each test.
 */
#include "core/calculations/calculation_clock.h"
#include "core/logging/logger.h"
#include "sales/controllers/batching_split_controller.h"
#include "sales/controllers/common_sales_controller.h"
#include "sales/model/sales_grid_data.h"
#include "sales/model/sales_tab_model.h"
#include "sales/model/small_sales_model.h"
#include "sales/model/smart_batching_system.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {

// Expiry checks depend on this moment: a batch dated 14 January 2026 is already expired, while the
// batches dated from February 2026 on can still be sold.
const QDateTime kNow(QDate(2026, 1, 15), QTime(12, 0));

// The name does double duty: "A" becomes batch number "A" and inventory ID "invA", which is why
// tests pick by "invA" but read "A" in rows(). Packs and loose are separate counts, so 2 and 4
// mean 24 units at 10 per pack. An invalid date leaves both expiry texts empty, the way to get an
// undated batch.
SalesInventoryItemData item(const QString &name, qint64 packs, qint64 loose, const QDate &expiry, double mrp = 100.0)
{
    SalesInventoryItemData b;
    b.inventoryID = QStringLiteral("inv") + name;
    b.batchNo = name;
    b.expiry = expiry.isValid() ? expiry.toString(QStringLiteral("MMM-yy")) : QString();
    b.originalExpiryDate = expiry.isValid() ? expiry.toString(QStringLiteral("dd/MM/yyyy")) : QString();
    b.sellableBulk = packs;
    b.sellableLoose = loose;
    b.mrp = mrp;
    return b;
}

// The quantity texts on the row and the numbers passed to handleQuantityChange are separate
// inputs. That call works from its arguments, so many tests leave the texts empty; picking a batch
// or editing a batch row reads the total from the texts, so those tests must set them. The pack
// text gives 10 units per pack.
SalesGridData rowWith(const QList<SalesInventoryItemData> &batches, const QString &bulk = QString(),
                      const QString &loose = QString())
{
    SalesGridData row;
    row.skuID = QStringLiteral("SKU1");
    row.pack = QStringLiteral("Strip of 10 tablets");
    row.selectedItem.gst = QStringLiteral("12");
    row.sellableBatches = batches;
    row.quantityBulk = bulk;
    row.quantityLoose = loose;
    return row;
}

// Another row of the tab took stock of batch i: it now offers this many packs.
void setPacks(SalesGridData &row, qsizetype i, qint64 packs)
{
    // Changes a copy and puts it back with replace(), so the row's batch container is told of the
    // change. The next edit has to see the new stock, as aChangeOfTheRowsBatchesIsSeen checks.
    SalesInventoryItemData batch = row.sellableBatches[i];
    batch.sellableBulk = packs;
    row.sellableBatches.replace(i, batch);
}

// "A:2/4 B:1/2": batch number, packs / loose of each batch row, in order.
QString rows(const SalesGridData &row)
{
    // Keeps the order of the batch rows, so a comparison checks which batch was served first as
    // well as the amounts. A row without batch rows gives an empty text.
    QStringList parts;
    for (const auto &b : row.multipleBatches)
        parts << b->batchNo + QLatin1Char(':') + b->quantityBulk + QLatin1Char('/') + b->quantityLoose;
    return parts.join(QLatin1Char(' '));
}

QString prefs(const SalesTabBase &tab, const QString &sku = QStringLiteral("SKU1"))
{
    // Prints "invB=B:3/0" per preference: inventory ID, batch number, packs / loose. The order is
    // that of keys(), which follows the order of storing, so tests can check positions too. An SKU
    // without preferences gives an empty text, which compares equal to QString().
    QStringList parts;
    const SkuBatchPreferences p = tab.userBatchPreferences.value(sku);
    for (const QString &id : p.keys()) {
        const BatchPreference v = p.value(id);
        parts << QStringLiteral("%1=%2:%3/%4").arg(id, v.batchNo).arg(v.specificBulk).arg(v.specificLoose);
    }
    return parts.join(QLatin1Char(' '));
}

// One instance serves the whole run. Tests stay apart because preferences and change flags go with
// the tab and batch rows with the row, and each test creates its own.
SmartBatchingSystem &sbs()
{
    return SmartBatchingSystem::instance();
}

} // namespace

// QtTest runs each private slot as a test, apart from init and cleanup, which it calls around each
// test and each data row, and the slots ending in _data, which fill the table for the slot of the
// same name. A new table must follow that naming or its test finds no data.
class TestSmartBatching : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { CalculationClock::setNow([] { return kNow; }); }
    // Runs after a failed test as well, so a clock moved inside a test, as in
    // keptBatchesStillFollowTheClock, does not reach the next one.
    void cleanup() { CalculationClock::reset(); }

    void firstExpiryFirstOutWithoutPreferences()
    {
        SalesTabModel tab;
        const auto a = item("A", 2, 4, QDate(2026, 3, 10), 55.5);
        const auto b = item("B", 5, 0, QDate(2026, 6, 10));
        // B is listed before A on purpose: the result must come from the expiry dates, not from
        // the list order. Needed are 3 x 10 + 6 = 36 units; A expires first and gives all its 24
        // (2/4), and B gives the other 12 (1/2).
        SalesGridData row = rowWith({b, a}, "3", "6");
        QCOMPARE(sbs().handleQuantityChange(tab, row, 3, 6), qint64(0));
        QCOMPARE(rows(row), QStringLiteral("A:2/4 B:1/2"));
        QVERIFY(row.hasMultipleBatches);
        const auto &first = *row.multipleBatches.first();
        QCOMPARE(first.expiry, QStringLiteral("Mar-26"));
        QCOMPARE(first.originalExpiryDate, QStringLiteral("10/03/2026"));
        QCOMPARE(first.mrp, QStringLiteral("55.50"));
        QCOMPARE(first.gst, QStringLiteral("12"));
        QCOMPARE(first.batchInventory, a);
        // Allocating by quantity stores no preference; those come only from the clerk's choices.
        QCOMPARE(prefs(tab), QString());
    }

    void pickedBatchFirstThenTheRestByExpiry()
    {
        SalesTabModel tab;
        SalesGridData row = rowWith({item("A", 5, 0, QDate(2026, 3, 1)), item("B", 5, 0, QDate(2026, 9, 1))}, "3");
        row.batchNo = "B"; // the caller writes the picked batch first
        QVERIFY(sbs().handleSingleBatchChange(tab, row, "invB"));
        // The preference takes the row's 3 packs, not B's whole stock of 5, because a quantity is
        // already entered.
        QCOMPARE(prefs(tab), QStringLiteral("invB=B:3/0"));
        QCOMPARE(rows(row), QStringLiteral("B:3/0"));
        QVERIFY(!row.hasMultipleBatches);
        QVERIFY(sbs().hasUserMadeChanges(tab, "SKU1"));

        // Raising the quantity does not raise the preference. B stays at its preferred 3 packs
        // although it has 5, and the other 4 come from A by expiry.
        row.quantityBulk = "7";
        QCOMPARE(sbs().handleQuantityChange(tab, row, 7, 0), qint64(0));
        QCOMPARE(rows(row), QStringLiteral("B:3/0 A:4/0"));
        QVERIFY(row.hasMultipleBatches);
    }

    void preferenceCountsInUnitsAndBreaksPacks()
    {
        SalesTabModel tab;
        SalesGridData row = rowWith({item("C", 2, 3, QDate(2026, 12, 1)), item("D", 9, 0, QDate(2026, 6, 1))});
        // The need is 2 x 10 + 3 = 23 units and C holds 23 as well, so the preference of 15 is the
        // smallest of the three and decides. D expires earlier than C but gets only the rest,
        // because preferences go first.
        sbs().storeUserPreference(tab, "SKU1", "invC", "C", 1, 5);
        QVERIFY(sbs().runUserPreferencesFirstApproach(tab, row, 2, 3));
        // 15 units of C as 1 pack and 5 loose (C holds only 3 loose), 8 loose
        // units left for the systematic phase.
        QCOMPARE(rows(row), QStringLiteral("C:1/5 D:0/8"));
    }

    void refusedBatchIsLeftOutUntilTheFallback()
    {
        SalesTabModel tab;
        SalesGridData row = rowWith({item("Y", 1, 0, QDate(2026, 2, 1)), item("X", 5, 0, QDate(2026, 8, 1))}, "2");
        sbs().runUserPreferencesFirstApproach(tab, row, 2, 0);
        QCOMPARE(rows(row), QStringLiteral("Y:1/0 X:1/0"));

        // The clerk types 0 and 0 into X's batch row.
        const auto xRow = row.multipleBatches[1];
        QVERIFY(sbs().handleMultiBatchQuantityChange(tab, row, xRow, 0, 0));
        // A stored preference of 0/0 is a refusal and differs from having no preference: the batch
        // is passed over until the other stock falls short.
        QCOMPARE(prefs(tab), QStringLiteral("invX=X:0/0"));
        // Y alone gives 10 of 20 units, so the fallback takes X again.
        QCOMPARE(rows(row), QStringLiteral("Y:1/0 X:1/0"));

        // With enough other stock the refused batch stays out.
        setPacks(row, 0, 4);
        QVERIFY(sbs().runUserPreferencesFirstApproach(tab, row, 2, 0));
        QCOMPARE(rows(row), QStringLiteral("Y:2/0"));
    }

    void zeroQuantityClearsTheBatchRows()
    {
        SalesTabModel tab;
        SalesGridData row = rowWith({item("A", 5, 0, QDate(2026, 3, 1)), item("B", 5, 0, QDate(2026, 9, 1))});
        // 7 packs exceed A's 5, which forces two batch rows, so the next call has something to
        // clear. Zero counts as covered and returns a shortfall of 0.
        QCOMPARE(sbs().handleQuantityChange(tab, row, 7, 0), qint64(0));
        QVERIFY(row.hasMultipleBatches);
        QCOMPARE(sbs().handleQuantityChange(tab, row, 0, 0), qint64(0));
        QVERIFY(row.multipleBatches.isEmpty());
        QVERIFY(!row.hasMultipleBatches);
    }

    // Without an entered quantity there is nothing to cap the preference by, so it takes all of B,
    // 4/7 or 47 units. The pick also fills the display fields of the row and of its first batch
    // row, which is why a blank batch row is added beforehand.
    void pickingWithoutQuantityShowsTheBatchAndPrefersItsWholeStock()
    {
        SalesTabModel tab;
        const auto b = item("B", 4, 7, QDate(2026, 9, 1), 120.0);
        SalesGridData row = rowWith({item("A", 5, 0, QDate(2026, 3, 1)), b});
        row.multipleBatches.append(std::make_shared<SalesMultipleBatchGridData>());
        row.batchNo = "B";
        QVERIFY(sbs().handleSingleBatchChange(tab, row, "invB"));
        QCOMPARE(row.batchNo, QStringLiteral("B"));
        QCOMPARE(row.expiry, QStringLiteral("Sep-26"));
        QCOMPARE(row.originalExpiryDate, QStringLiteral("01/09/2026"));
        QCOMPARE(row.mrp, QStringLiteral("120.00"));
        QCOMPARE(row.multipleBatches.first()->batchNo, QStringLiteral("B"));
        QCOMPARE(row.multipleBatches.first()->expiry, QStringLiteral("Sep-26"));
        QCOMPARE(row.multipleBatches.first()->mrp, QStringLiteral("120.00"));
        QCOMPARE(prefs(tab), QStringLiteral("invB=B:4/7"));
        QVERIFY(sbs().hasUserMadeChanges(tab, "SKU1"));

        // A quantity entered afterwards is served from B first, up to all of it.
        QCOMPARE(sbs().handleQuantityChange(tab, row, 5, 0), qint64(0));
        // 5 packs are 50 units: B gives its 47, and the last 3 come out of a broken pack of A,
        // though A expires first.
        QCOMPARE(rows(row), QStringLiteral("B:4/7 A:0/3"));
    }

    void pickingTheShownBatchAgainKeepsItsPreference()
    {
        SalesTabModel tab;
        SalesGridData row = rowWith({item("A", 5, 0, QDate(2026, 3, 1)), item("B", 5, 0, QDate(2026, 9, 1))}, "2");
        sbs().storeUserPreference(tab, "SKU1", "invB", "B", 2, 0);
        sbs().storeUserPreference(tab, "SKU1", "invA", "A", 1, 0);
        // The previous batch number equals the new one, which marks the pick as a repeat. Its
        // preference is then overwritten in place instead of cleared, and so keeps its turn ahead
        // of A.
        row.previousBatchNo = "B";
        row.batchNo = "B";
        QVERIFY(sbs().handleSingleBatchChange(tab, row, "invB"));
        // Not cleared and stored again (that would move it behind A).
        QCOMPARE(prefs(tab), QStringLiteral("invB=B:2/0 invA=A:1/0"));

        // Picking another batch drops the old one's preference.
        row.batchNo = "A";
        QVERIFY(sbs().handleSingleBatchChange(tab, row, "invA"));
        QCOMPARE(row.previousBatchNo, QStringLiteral("A"));
        // A's preference grows from 1 to 2 packs, the quantity now on the row.
        QCOMPARE(prefs(tab), QStringLiteral("invA=A:2/0"));
    }

    // The previous batch's preference is cleared before the new batch is looked up, so a failed
    // pick is not undone: the call returns false, the preference is gone and the previous batch
    // number already reads "ZZ". A caller must not take false to mean that nothing changed.
    void pickingAnUnknownBatchFails()
    {
        SalesTabModel tab;
        SalesGridData row = rowWith({item("A", 5, 0, QDate(2026, 3, 1))}, "1");
        sbs().storeUserPreference(tab, "SKU1", "invA", "A", 1, 0);
        row.previousBatchNo = "A";
        row.batchNo = "ZZ";
        QVERIFY(!sbs().handleSingleBatchChange(tab, row, "invZZ"));
        QCOMPARE(prefs(tab), QString()); // the old batch's preference is already gone
        QCOMPARE(row.previousBatchNo, QStringLiteral("ZZ"));
        QVERIFY(row.multipleBatches.isEmpty());
    }

    // Two cases are refused: B already has a batch row of its own, and A is the batch this row
    // already shows. Accepting B would list one batch twice. A refusal changes neither the batch
    // rows nor the preferences.
    void switchingToABatchInUseIsRefused()
    {
        SalesTabModel tab;
        SalesGridData row = rowWith({item("A", 2, 0, QDate(2026, 3, 1)), item("B", 5, 0, QDate(2026, 9, 1))}, "3");
        QCOMPARE(sbs().handleQuantityChange(tab, row, 3, 0), qint64(0));
        const auto aRow = row.multipleBatches[0];
        aRow->previousBatchNo = aRow->batchNo;
        QVERIFY(!sbs().handleMultiBatchChange(tab, row, aRow, "invB"));
        QVERIFY(!sbs().handleMultiBatchChange(tab, row, aRow, "invA"));
        QCOMPARE(rows(row), QStringLiteral("A:2/0 B:1/0"));
        QCOMPARE(prefs(tab), QString());
    }

    void switchingABatchRowToAnotherBatch()
    {
        SalesTabModel tab;
        SalesGridData row = rowWith({item("A", 2, 0, QDate(2026, 3, 1)), item("B", 5, 0, QDate(2026, 9, 1)),
                                     item("C", 1, 0, QDate(2026, 12, 1))},
                                    "3");
        QCOMPARE(sbs().handleQuantityChange(tab, row, 3, 0), qint64(0));
        // Gives the switch something to clear, so the test can tell that B's preference goes when
        // its row moves to C.
        sbs().storeUserPreference(tab, "SKU1", "invB", "B", 1, 0);
        const auto bRow = row.multipleBatches[1];
        bRow->previousBatchNo = bRow->batchNo; // done by the caller
        QVERIFY(sbs().handleMultiBatchChange(tab, row, bRow, "invC"));
        // The same batch row object is updated in place, so a holder of the pointer sees the new
        // batch number.
        QCOMPARE(bRow->previousBatchNo, QStringLiteral("B"));
        QCOMPARE(bRow->batchNo, QStringLiteral("C"));
        // B's preference cleared; C preferred with the batch row's 1 pack.
        QCOMPARE(prefs(tab), QStringLiteral("invC=C:1/0"));
        // C now comes first, as a preferred batch, and covers 10 of the 30 units; A gives the
        // other 20. B has 5 packs left but is not needed.
        QCOMPARE(rows(row), QStringLiteral("C:1/0 A:2/0"));
    }

    // A batch past its expiry date is left out of the split by expiry, but a clerk's explicit
    // preference still sells it. E expired the day before the fixed clock.
    void expiredBatchOnlyThroughAPreference()
    {
        SalesTabModel tab;
        SalesGridData row = rowWith({item("E", 2, 0, QDate(2026, 1, 14)), item("F", 5, 0, QDate(2026, 9, 1))});
        QCOMPARE(sbs().handleQuantityChange(tab, row, 3, 0), qint64(0));
        QCOMPARE(rows(row), QStringLiteral("F:3/0"));

        sbs().storeUserPreference(tab, "SKU1", "invE", "E", 2, 0);
        QCOMPARE(sbs().handleQuantityChange(tab, row, 3, 0), qint64(0));
        QCOMPARE(rows(row), QStringLiteral("E:2/0 F:1/0"));

        // Beyond F's stock and E's preference: the fallback does not use E.
        QVERIFY(sbs().handleQuantityChange(tab, row, 8, 0) > 0);
        QCOMPARE(rows(row), QStringLiteral("E:2/0 F:1/0"));
    }

    // The typed 9 packs are stored as they are, and the cap by stock comes only when the split is
    // made: A gives its 5 and B the sixth. Storing from the row's quantity differs, as it caps the
    // preference at once.
    void typedBatchRowQuantityIsStoredUncappedAndLimitedInUse()
    {
        SalesTabModel tab;
        SalesGridData row = rowWith({item("A", 5, 0, QDate(2026, 9, 1)), item("B", 5, 0, QDate(2026, 3, 1))}, "6");
        QCOMPARE(sbs().handleQuantityChange(tab, row, 6, 0), qint64(0));
        QCOMPARE(rows(row), QStringLiteral("B:5/0 A:1/0"));
        const auto aRow = row.multipleBatches[1];
        QVERIFY(sbs().handleMultiBatchQuantityChange(tab, row, aRow, 9, 0));
        QCOMPARE(prefs(tab), QStringLiteral("invA=A:9/0"));
        QCOMPARE(rows(row), QStringLiteral("A:5/0 B:1/0"));
    }

    // The total to cover is read from the row's text, now 4 packs, not from the 1 pack typed into
    // the batch row. The single pack in stock cannot cover it, so the call returns false and the
    // batch rows are emptied. A failed handleQuantityChange leaves them in place instead.
    void failedBatchRowQuantityChangeLeavesNoRows()
    {
        SalesTabModel tab;
        SalesGridData row = rowWith({item("A", 1, 0, QDate(2026, 9, 1))}, "1");
        QCOMPARE(sbs().handleQuantityChange(tab, row, 1, 0), qint64(0));
        row.quantityBulk = "4";
        QVERIFY(!sbs().handleMultiBatchQuantityChange(tab, row, row.multipleBatches[0], 1, 0));
        QVERIFY(row.multipleBatches.isEmpty());
    }

    void shortfallIsMeasuredAgainstTheCurrentRows()
    {
        SalesTabModel tab;
        SalesGridData row = rowWith({item("A", 1, 5, QDate(2026, 9, 1))});
        // Stock holds 15 units, yet the shortfall is the full 20 and not 5: it counts against
        // batch rows already written, and there are none. Once rows cover 15 units, the same
        // request reports 5.
        QCOMPARE(sbs().handleQuantityChange(tab, row, 2, 0), qint64(20));
        QVERIFY(row.multipleBatches.isEmpty());

        QCOMPARE(sbs().handleQuantityChange(tab, row, 1, 5), qint64(0));
        QCOMPARE(sbs().handleQuantityChange(tab, row, 2, 0), qint64(5));
        QCOMPARE(rows(row), QStringLiteral("A:1/5")); // left as they were
    }

    // Counting against the old batch rows alone would give 20 - 20 = 0, which callers read as
    // success. Since the split failed, the result must stay above 0: 20 needed less the 10 now in
    // stock.
    void failedAllocationIsNeverReportedAsCovered()
    {
        SalesTabModel tab;
        SalesGridData row = rowWith({item("A", 3, 0, QDate(2026, 9, 1))});
        QCOMPARE(sbs().handleQuantityChange(tab, row, 2, 0), qint64(0));
        // Another row of the tab took stock: the old rows cover 20 units, the
        // batch now offers 10.
        setPacks(row, 0, 1);
        QCOMPARE(sbs().handleQuantityChange(tab, row, 2, 0), qint64(10));
    }

    // A missing and an unreadable expiry both read as 1 January 2100, so such batches are sold
    // after the dated ones instead of being dropped. U and V tie, and here U, listed first, is
    // taken.
    void unreadableExpiryComesAfterDatedBatches()
    {
        SalesTabModel tab;
        auto u = item("U", 1, 0, QDate());
        auto v = item("V", 1, 0, QDate());
        v.originalExpiryDate = "not a date";
        SalesGridData row = rowWith({u, v, item("W", 1, 0, QDate(2027, 5, 1))});
        QCOMPARE(sbs().handleQuantityChange(tab, row, 2, 0), qint64(0));
        QCOMPARE(rows(row), QStringLiteral("W:1/0 U:1/0"));
    }

    void placeholderBatchCoversTheRestLast()
    {
        SalesTabModel tab;
        SalesGridData row = rowWith({item("A", 1, 0, QDate(2026, 9, 1))});
        // The second call must add nothing: the row ends with A and one placeholder, and the list
        // of all batches, empty before, holds just the placeholder.
        BatchingSplitController::addDummyBatchToInventory(row);
        BatchingSplitController::addDummyBatchToInventory(row);
        QCOMPARE(row.sellableBatches.size(), 2);
        QCOMPARE(row.allBatches.size(), 1);
        const auto &dummy = row.sellableBatches.last();
        QCOMPARE(dummy.inventoryID, QStringLiteral("Dummy001"));
        QCOMPARE(dummy.batchNo, QStringLiteral("Dummy001"));
        QCOMPARE(dummy.expiry, QStringLiteral("Jan-16"));
        QVERIFY(dummy.originalExpiryDate.isEmpty());
        QCOMPARE(dummy.sellableBulk, qint64(1000000));
        QCOMPARE(dummy.sellableLoose, qint64(10000000));

        QCOMPARE(sbs().handleQuantityChange(tab, row, 3, 4), qint64(0));
        // 34 units are needed: A's real stock gives 10 first, and the placeholder covers the other
        // 24 as 2/4.
        QCOMPARE(rows(row), QStringLiteral("A:1/0 Dummy001:2/4"));
    }

    void preferencesAreServedInTheOrderFirstStored()
    {
        SalesTabModel tab;
        SalesGridData row = rowWith({item("A", 5, 0, QDate(2026, 3, 1)), item("B", 5, 0, QDate(2026, 9, 1))});
        sbs().storeUserPreference(tab, "SKU1", "invB", "B", 2, 0);
        sbs().storeUserPreference(tab, "SKU1", "invA", "A", 2, 0);
        sbs().storeUserPreference(tab, "SKU1", "invB", "B", 3, 0); // replaced in place
        QCOMPARE(prefs(tab), QStringLiteral("invB=B:3/0 invA=A:2/0"));
        QVERIFY(sbs().runUserPreferencesFirstApproach(tab, row, 4, 0));
        QCOMPARE(rows(row), QStringLiteral("B:3/0 A:1/0"));

        sbs().clearUserPreference(tab, "SKU1", "invB");
        sbs().storeUserPreference(tab, "SKU1", "invB", "B", 3, 0); // back at the end
        QVERIFY(sbs().runUserPreferencesFirstApproach(tab, row, 4, 0));
        // B wants 3 packs, but A has already served 2 of the 4, so the remaining need caps B at 2.
        QCOMPARE(rows(row), QStringLiteral("A:2/0 B:2/0"));

        sbs().clearUserPreference(tab, "OTHER", "invB"); // no map: nothing happens
        QCOMPARE(prefs(tab), QStringLiteral("invA=A:2/0 invB=B:3/0"));
    }

    // Batch A holds 5 packs and 4 loose. Packs and loose are capped separately and not converted:
    // 20 loose become 4, without breaking a pack for the rest. When both entered numbers count as
    // 0, the whole stock is preferred; an unknown ID is stored as 0/0 with an empty batch number.
    void storingRespectingTheCurrentQuantity_data()
    {
        QTest::addColumn<QString>("bulk");
        QTest::addColumn<QString>("loose");
        QTest::addColumn<QString>("inventoryID");
        QTest::addColumn<QString>("expected");
        QTest::newRow("each quantity capped by its own stock") << "3" << "20" << "invA" << "invA=A:3/4";
        QTest::newRow("packs above stock") << "9" << "1" << "invA" << "invA=A:5/1";
        QTest::newRow("no quantity: the whole stock") << "" << "0" << "invA" << "invA=A:5/4";
        QTest::newRow("not a whole number counts as 0") << "2.5" << "x" << "invA" << "invA=A:5/4";
        QTest::newRow("unknown batch: a refusal") << "3" << "0" << "invQ" << "invQ=:0/0";
    }
    void storingRespectingTheCurrentQuantity()
    {
        QFETCH(QString, bulk);
        QFETCH(QString, loose);
        QFETCH(QString, inventoryID);
        QFETCH(QString, expected);
        SalesTabModel tab;
        SalesGridData row = rowWith({item("A", 5, 4, QDate(2026, 3, 1))}, bulk, loose);
        sbs().storeUserPreferenceRespectingCurrentQuantity(tab, "SKU1", inventoryID, row.sellableBatches, row);
        QCOMPARE(prefs(tab), expected);
    }

    void specificQuantitiesOverrideTheRow()
    {
        SalesTabModel tab;
        SalesGridData row = rowWith({item("A", 5, 4, QDate(2026, 3, 1))}, "1", "1");
        // The explicit 7 and 0 replace the row's 1 and 1, and the stock cap still applies, giving
        // 5/0. An explicit 0 for loose stays 0 here, as packs were given.
        sbs().storeUserPreferenceRespectingCurrentQuantity(tab, "SKU1", "invA", row.sellableBatches, row, 7, 0);
        QCOMPARE(prefs(tab), QStringLiteral("invA=A:5/0"));
        sbs().storeUserPreferenceWithMaxAvailable(tab, "SKU1", "invQ", row.sellableBatches);
        QCOMPARE(prefs(tab), QStringLiteral("invA=A:5/0 invQ=:0/0"));
    }

    void changeFlagsAreKeptPerSku()
    {
        SmallSalesModel tab; // the compact-sales tab carries the same members
        QVERIFY(!sbs().hasUserMadeChanges(tab, "SKU1"));
        sbs().markUserMadeChanges(tab, "SKU1");
        QVERIFY(sbs().hasUserMadeChanges(tab, "SKU1"));
        QVERIFY(!sbs().hasUserMadeChanges(tab, "SKU2"));
        SalesGridData row = rowWith({item("A", 5, 0, QDate(2026, 3, 1))});
        QCOMPARE(sbs().handleQuantityChange(tab, row, 1, 0), qint64(0));
        QCOMPARE(rows(row), QStringLiteral("A:1/0"));
    }

    // Units per pack come from the row's pack text.
    void packTexts_data()
    {
        QTest::addColumn<QString>("pack");
        QTest::addColumn<qint64>("packSize");
        QTest::addColumn<QString>("allocated"); // of 1 pack and 2 loose, from 1 pack and 3 loose in stock
        QTest::addColumn<qint64>("shortfall");  // of 2 packs then, against those rows
        QTest::newRow("strip of ten") << "1x10" << 10LL << "A:1/2" << 8LL;
        QTest::newRow("first number") << "10 x 500mg" << 10LL << "A:1/2" << 8LL;
        QTest::newRow("rounds below one: a pack of one unit") << "0.3 g" << 1LL << "A:1/2" << 0LL;
    }
    // At 10 units per pack the stock is 13 units and the rows cover 12, so 2 packs fall short by
    // 20 - 12 = 8, not 7. At one unit per pack the stock is 4 units and 2 packs need only 2, so
    // nothing is missing.
    void packTexts()
    {
        QFETCH(QString, pack);
        QFETCH(qint64, packSize);
        QFETCH(QString, allocated);
        QFETCH(qint64, shortfall);
        SalesTabModel tab;
        SalesGridData row = rowWith({item("A", 1, 3, QDate(2026, 3, 1))});
        row.pack = pack;
        QCOMPARE(SmartBatchingSystem::packSizeOf(row), packSize);
        QCOMPARE(sbs().handleQuantityChange(tab, row, 1, 2), qint64(0));
        QCOMPARE(rows(row), allocated);
        QCOMPARE(sbs().handleQuantityChange(tab, row, 2, 0), shortfall);
    }

    void largeSkusListOnlyTheFirstBatchesInTheLog()
    {
        SalesTabModel tab;
        QList<SalesInventoryItemData> batches;
        // Expiries lie one day apart, so N0 and N1 serve the 2 packs and N0 heads the log list.
        for (int i = 0; i < 25; ++i)
            batches.append(item(QStringLiteral("N%1").arg(i), 1, 0, QDate(2026, 6, 1).addDays(i)));
        SalesGridData row = rowWith(batches);
        Logger::resetForTesting();
        QCOMPARE(sbs().handleQuantityChange(tab, row, 2, 0), qint64(0));
        // The counted text "invN" belongs to this test's batches alone. The other checks compare
        // line ends, so whatever the logger puts in front does not matter.
        const QStringList lines = Logger::bufferedLines();
        const auto count = std::count_if(lines.cbegin(), lines.cend(), [](const QString &l) {
            return l.contains(QStringLiteral("SMART_BATCHING: InventoryID invN"));
        });
        QCOMPARE(count, 10);
        QVERIFY(std::any_of(lines.cbegin(), lines.cend(),
                            [](const QString &l) { return l.endsWith("SMART_BATCHING: 15 more batches not listed"); }));
        QVERIFY(std::any_of(lines.cbegin(), lines.cend(), [](const QString &l) {
            return l.endsWith("SMART_BATCHING: InventoryID invN0, Batch N0: qty=1, loose=0, expiry=2026-06-01 00:00:00.000");
        }));
        QVERIFY(std::any_of(lines.cbegin(), lines.cend(), [](const QString &l) {
            return l.endsWith("SMART_BATCHING: Tablet comparison - Required: 20 tablets, Allocated: 20 tablets");
        }));
    }

    // Batches filled only as the inventory reply fills them: the sellable
    // counts are all the allocation has.
    void batchesLoadedFromTheInventoryReplyAreAllocated()
    {
        const QJsonObject a = QJsonDocument::fromJson(R"({"inventoryID": "INV-A", "batchID": "A", "expDate": "2026-03-10",
            "mrp": 55.5, "sellableInventory": 2, "looseInventoryDetails": {"sellableInventory": 4}})").object();
        // The pack count arrives as a text and there are no loose details. It must still be read
        // as 5 packs and 0 loose: without B's stock, the 12 units left after A's 24 could not be
        // covered.
        const QJsonObject b = QJsonDocument::fromJson(R"({"inventoryID": "INV-B", "batchID": "B", "expDate": "2026-06-10",
            "mrp": 60, "sellableInventory": "5"})").object();
        SalesTabModel tab;
        // The two batches take different ways in, B through fromJson and A through the sales
        // controller, and both must fill the counts the split needs.
        SalesGridData row = rowWith({SalesInventoryItemData::fromJson(b),
                                     CommonSalesController::setFetchedInventoryDataToInventoryModel(a).value()});
        QCOMPARE(sbs().handleQuantityChange(tab, row, 3, 6), qint64(0));
        QCOMPARE(rows(row), QStringLiteral("A:2/4 B:1/2"));
        QCOMPARE(row.multipleBatches.first()->expiry, QStringLiteral("Mar-26"));
        QCOMPARE(row.multipleBatches.first()->originalExpiryDate, QStringLiteral("10/03/2026"));
        QCOMPARE(row.multipleBatches.first()->mrp, QStringLiteral("55.50"));

        // Picking a batch without a quantity prefers its whole sellable stock.
        SalesGridData picked = rowWith({SalesInventoryItemData::fromJson(a)});
        QVERIFY(sbs().handleSingleBatchChange(tab, picked, "INV-A"));
        QCOMPARE(prefs(tab), QStringLiteral("INV-A=A:2/4"));
    }

    // The row keeps its batches converted for the allocation; every change of
    // its batches must be seen by the next edit.
    void aChangeOfTheRowsBatchesIsSeen()
    {
        SalesTabModel tab;
        SalesGridData row = rowWith({item("A", 2, 0, QDate(2026, 3, 1))});
        QCOMPARE(sbs().handleQuantityChange(tab, row, 2, 0), qint64(0));
        QCOMPARE(rows(row), QStringLiteral("A:2/0"));

        // Each step changes the batches in another way: replace, append, remove, assign on a copy,
        // placeholder, clear. Converted batches kept from before would show at once; after this
        // replace, for example, they would still offer 2 packs and report 0 instead of 10.
        setPacks(row, 0, 1); // replaced in place
        QCOMPARE(sbs().handleQuantityChange(tab, row, 2, 0), qint64(10));

        row.sellableBatches.append(item("B", 5, 0, QDate(2026, 9, 1)));
        QCOMPARE(sbs().handleQuantityChange(tab, row, 2, 0), qint64(0));
        QCOMPARE(rows(row), QStringLiteral("A:1/0 B:1/0"));

        row.sellableBatches.removeAt(0);
        QCOMPARE(sbs().handleQuantityChange(tab, row, 2, 0), qint64(0));
        QCOMPARE(rows(row), QStringLiteral("B:2/0"));

        // A copy of the row keeps its own batches.
        SalesGridData copy = row;
        copy.sellableBatches = QList<SalesInventoryItemData>{item("C", 3, 0, QDate(2026, 4, 1))};
        QCOMPARE(sbs().handleQuantityChange(tab, copy, 2, 0), qint64(0));
        QCOMPARE(rows(copy), QStringLiteral("C:2/0"));
        // Splitting the copy must not disturb the original, which still finds B and not the copy's
        // C.
        QCOMPARE(sbs().handleQuantityChange(tab, row, 2, 0), qint64(0));
        QCOMPARE(rows(row), QStringLiteral("B:2/0"));

        // The placeholder added for a manual sale takes part at once.
        BatchingSplitController::addDummyBatchToInventory(row);
        QCOMPARE(sbs().handleQuantityChange(tab, row, 7, 0), qint64(0));
        QCOMPARE(rows(row), QStringLiteral("B:5/0 Dummy001:2/0"));
        QVERIFY(sbs().handleSingleBatchChange(tab, row, "Dummy001"));

        row.sellableBatches.clear();
        QVERIFY(!sbs().handleSingleBatchChange(tab, row, "Dummy001"));
        QCOMPARE(sbs().handleQuantityChange(tab, row, 1, 0), qint64(10));
    }

    // The converted batches hold expiries, not the verdict of one moment.
    void keptBatchesStillFollowTheClock()
    {
        SalesTabModel tab;
        SalesGridData row = rowWith({item("A", 5, 0, QDate(2026, 3, 1)), item("B", 5, 0, QDate(2026, 9, 1))});
        QCOMPARE(sbs().handleQuantityChange(tab, row, 2, 0), qint64(0));
        QCOMPARE(rows(row), QStringLiteral("A:2/0"));
        // Midnight at the start of A's expiry date already counts as expired, so the batch cannot
        // be sold on that day. The row's batches are untouched, so only a check made at the time
        // of the split can move the sale to B.
        CalculationClock::setNow([] { return QDateTime(QDate(2026, 3, 1), QTime(0, 0)); });
        QCOMPARE(sbs().handleQuantityChange(tab, row, 2, 0), qint64(0));
        QCOMPARE(rows(row), QStringLiteral("B:2/0"));
    }

    // The result is the smallest of preference, stock and need in units, written as packs and
    // loose: 15, 23 and 23 give 1/5. With a pack size of 0 packs add no units, so 4, 6 and 9 give
    // 0/4. The LL suffix is needed because QtTest requires the value's type to match the qint64
    // column.
    void breakAndAllocate_data()
    {
        QTest::addColumn<QList<qint64>>("args"); // preferred b/l, available b/l, required b/l, pack
        QTest::addColumn<qint64>("bulk");
        QTest::addColumn<qint64>("loose");
        QTest::newRow("least of three, as packs and loose") << QList<qint64>{1, 5, 2, 3, 2, 3, 10} << 1LL << 5LL;
        QTest::newRow("limited by stock") << QList<qint64>{9, 0, 5, 0, 6, 0, 10} << 5LL << 0LL;
        QTest::newRow("limited by need") << QList<qint64>{5, 0, 5, 0, 0, 8, 10} << 0LL << 8LL;
        QTest::newRow("nothing required") << QList<qint64>{5, 0, 5, 0, 0, 0, 10} << 0LL << 0LL;
        QTest::newRow("nothing available") << QList<qint64>{5, 0, 0, 0, 1, 0, 10} << 0LL << 0LL;
        QTest::newRow("pack below one: units as loose") << QList<qint64>{3, 4, 5, 6, 9, 9, 0} << 0LL << 4LL;
    }
    void breakAndAllocate()
    {
        QFETCH(QList<qint64>, args);
        QFETCH(qint64, bulk);
        QFETCH(qint64, loose);
        const auto given =
            SmartBatchingSystem::calculateBreakAndAllocate(args[0], args[1], args[2], args[3], args[4], args[5], args[6]);
        QCOMPARE(given.bulk, bulk);
        QCOMPARE(given.loose, loose);
    }

    // Text that gives no valid date yields 1 January 2100, which sorts behind ordinary expiries.
    // An impossible day such as 31 February is rejected, not moved into March. Dates without a
    // time mean midnight, while a full ISO text keeps its time and UTC zone. Ten characters split
    // by dashes are also read number by number, so "2026-3-025" is 25 March.
    void parseExpiry_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected");
        const QDateTime far(QDate(2100, 1, 1), QTime(0, 0));
        QTest::newRow("empty") << "" << far;
        QTest::newRow("day/month/year") << "25/03/2026" << QDateTime(QDate(2026, 3, 25), QTime(0, 0));
        QTest::newRow("iso date") << "2026-03-25" << QDateTime(QDate(2026, 3, 25), QTime(0, 0));
        QTest::newRow("iso date-time utc") << "2026-03-25T10:20:30Z"
                                           << QDateTime(QDate(2026, 3, 25), QTime(10, 20, 30), QTimeZone::utc());
        QTest::newRow("iso basic") << "20260325" << QDateTime(QDate(2026, 3, 25), QTime(0, 0));
        QTest::newRow("impossible day") << "31/02/2026" << far;
        QTest::newRow("not numbers") << "aa/bb/cc" << far;
        QTest::newRow("two parts") << "03/2026" << far;
        QTest::newRow("year-month-day of ten characters") << "2026-3-025" << QDateTime(QDate(2026, 3, 25), QTime(0, 0));
        QTest::newRow("ten characters, not numbers") << "2026-03-2x" << far;
        QTest::newRow("other text") << "N/A-ish" << far;
    }
    void parseExpiry()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        QCOMPARE(SmartBatchingSystem::parseExpiryDate(text), expected);
    }
};

// Runs without a GUI application, so no display is needed. The moc include below must stay,
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestSmartBatching)
#include "test_smart_batching.moc"
