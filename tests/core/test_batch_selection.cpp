/*
 * Checks how a request for packs and loose units is spread over batches by expiry, through
 * selectSmartBatches and through PreparedBatches with selectPreparedBatches. Each test builds
 * batches relative to the fixed present kNow, which init installs in CalculationClock, and most
 * compare the outcome as the short text made by describe. The table test runs every row through
 * both routes and expects the same text, so a change to one route must be matched in the other.
 */
#include "core/calculations/calculation_clock.h"
#include "core/calculations/common_batching_logic.h"

#include <QtTest>

namespace {

// Local time, as no time zone is given; the tests on other time specs convert it with toUTC and
// rely on the instant staying the same.
const QDateTime kNow(QDate(2026, 1, 15), QTime(12, 0));

// A negative daysFromNow gives an expired batch. The batch number follows from the ID alone, so
// two batches with one ID also share their number.
Batch batch(const QString &id, qint64 packs, qint64 loose, int daysFromNow)
{
    return Batch{id, QStringLiteral("B-") + id, packs, loose, kNow.addDays(daysFromNow)};
}

// "A:2/4 B:1/2": inventory ID, packs / loose units per result, in order.
QString describe(const QList<BatchSelectionResult> &results)
{
    QStringList parts;
    for (const auto &r : results)
        parts << QStringLiteral("%1:%2/%3").arg(r.inventoryId).arg(r.quantity).arg(r.quantityLoose);
    return parts.join(QLatin1Char(' '));
}

} // namespace

Q_DECLARE_METATYPE(QList<Batch>)

class TestBatchSelection : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Expiry is judged against this clock, so the outcome does not depend on the day the tests
    // run.
    void init() { CalculationClock::setNow([] { return kNow; }); }
    void cleanup() { CalculationClock::reset(); }

    void selects_data()
    {
        QTest::addColumn<QList<Batch>>("batches");
        QTest::addColumn<qint64>("pack");
        QTest::addColumn<qint64>("loose");
        QTest::addColumn<qint64>("packs");
        QTest::addColumn<QString>("expected");

        // Three packs: 2 from A, 1 from B. Six loose units: A's 4, then 2 out of a broken pack of
        // B, giving A:2/4 and B:1/2.
        QTest::newRow("packs then loose then breaking")
            << QList<Batch>{batch("A", 2, 4, 30), batch("B", 5, 0, 120)} << 10LL << 6LL << 3LL
            << "A:2/4 B:1/2";
        QTest::newRow("order by expiry, not by input")
            << QList<Batch>{batch("B", 5, 0, 120), batch("A", 2, 4, 30)} << 10LL << 6LL << 3LL
            << "A:2/4 B:1/2";
        // B gives the one whole pack; the missing one is made up of 10 of A's 25 loose units. B
        // comes first although A expires earlier, as results stand in the order they were first
        // drawn on.
        QTest::newRow("loose stock stands in for a missing pack")
            << QList<Batch>{batch("A", 0, 25, 10), batch("B", 1, 0, 20)} << 10LL << 0LL << 2LL << "B:1/0 A:0/10";
        // Three units cannot make up a pack of 10, so nothing is given rather than a part of a
        // pack.
        QTest::newRow("loose below one pack does not stand in")
            << QList<Batch>{batch("A", 0, 3, 10)} << 10LL << 0LL << 1LL << "";
        QTest::newRow("expired batch never used")
            << QList<Batch>{batch("A", 2, 0, -1), batch("B", 1, 0, 10)} << 10LL << 0LL << 2LL << "B:1/0";
        QTest::newRow("empty batch never used")
            << QList<Batch>{batch("A", 0, 0, 5), batch("B", 1, 0, 10)} << 10LL << 0LL << 1LL << "B:1/0";
        QTest::newRow("nothing wanted") << QList<Batch>{batch("A", 5, 5, 5)} << 10LL << 0LL << 0LL << "";
        // 25 units break both packs of A (20) and take 5 from a pack of B; the other 5 units of
        // that pack are not reported.
        QTest::newRow("breaking earliest batches first, whole packs per batch")
            << QList<Batch>{batch("A", 2, 0, 10), batch("B", 3, 0, 20)} << 10LL << 25LL << 0LL << "A:0/20 B:0/5";
        QTest::newRow("loose standing in for packs can exceed a pack")
            << QList<Batch>{batch("A", 0, 30, 10)} << 10LL << 0LL << 2LL << "A:0/20";
        QTest::newRow("equal expiry keeps input order")
            << QList<Batch>{batch("X", 1, 0, 10), batch("Y", 1, 0, 10), batch("Z", 1, 0, 10)} << 10LL << 0LL << 2LL
            << "X:1/0 Y:1/0";
        // The 3 loose units go first and 2 come from the broken pack, all reported as loose: 0/5.
        QTest::newRow("loose first from loose stock, then a broken pack of the same batch")
            << QList<Batch>{batch("A", 1, 3, 10)} << 10LL << 5LL << 0LL << "A:0/5";
        // The only pack goes to the pack request, so none is left to break and the loose part
        // stops at 2 of 5.
        QTest::newRow("short request allocated as far as stock goes")
            << QList<Batch>{batch("A", 1, 2, 10)} << 10LL << 5LL << 3LL << "A:1/2";
        // With the size 0 read as 1, B gives 2 packs and A gives 1 loose unit.
        QTest::newRow("pack size below one counts as one")
            << QList<Batch>{batch("A", 0, 3, 10), batch("B", 2, 0, 20)} << 0LL << 1LL << 2LL << "B:2/0 A:0/1";
        QTest::newRow("pack size below one: loose stock stands in for packs")
            << QList<Batch>{batch("A", 0, 3, 10)} << 0LL << 0LL << 2LL << "A:0/2";
    }
    void selects()
    {
        QFETCH(QList<Batch>, batches);
        QFETCH(qint64, pack);
        QFETCH(qint64, loose);
        QFETCH(qint64, packs);
        QFETCH(QString, expected);
        QCOMPARE(describe(selectSmartBatches(batches, pack, loose, packs)), expected);
        // Prepared once, the same batches give the same selection.
        QCOMPARE(describe(selectPreparedBatches(PreparedBatches(batches), pack, loose, packs).results), expected);
    }

    void preparedBatchesFindTheFirstBatchOfAnInventoryID()
    {
        // indexOf gives the position in this input list, not in expiry order: "A" is 1 although
        // the A at 2 expires earlier.
        const PreparedBatches prepared({batch("X", 1, 0, 10), batch("A", 1, 0, 30), batch("A", 2, 0, 5),
                                        batch("AB", 1, 0, 1), batch("", 1, 0, 2)});
        QCOMPARE(prepared.indexOf("A"), 1);
        QCOMPARE(prepared.indexOf("AB"), 3);
        QCOMPARE(prepared.indexOf("X"), 0);
        QCOMPARE(prepared.indexOf(""), 4);
        QCOMPARE(prepared.indexOf("B"), -1);
        // One flag per batch in input order; both A batches are marked and an unknown ID marks
        // nothing.
        QCOMPARE(prepared.markedByInventoryID({"A", "missing"}), (std::vector<bool>{false, true, true, false, false}));

        // Batches of one inventory ID share one result, placed at its first batch.
        const PreparedSelection selection = selectPreparedBatches(prepared, 10, 0, 6);
        // By expiry the six packs come from the batches at 3, 4, 2, 0 and 1. A's 2 and 1 packs
        // merge into 3, in the place where A was first drawn on, and its position is 1, its first
        // batch in the input.
        QCOMPARE(describe(selection.results), QStringLiteral("AB:1/0 :1/0 A:3/0 X:1/0"));
        QCOMPARE(selection.positions, (QList<qsizetype>{3, 4, 1, 0}));
        QCOMPARE(selection.results[2].batchNo, QStringLiteral("B-A"));
    }

    void leftOutBatchesTakeNoPart()
    {
        const PreparedBatches prepared({batch("A", 2, 0, 5), batch("B", 2, 0, 10), batch("A", 2, 0, 15)});
        const auto leftOut = prepared.markedByInventoryID({"A"});
        // Leaving out "A" removes both of its batches, so only B's 2 of the 3 wanted packs are
        // found.
        QCOMPARE(describe(selectPreparedBatches(prepared, 10, 0, 3, leftOut).results), QStringLiteral("B:2/0"));
        QCOMPARE(describe(selectPreparedBatches(prepared, 10, 0, 5).results), QStringLiteral("A:3/0 B:2/0"));
    }

    // Expiry is judged when selecting, not when preparing: the same prepared list gives A now and
    // nothing once the clock stands two days later.
    void preparedLocalExpiriesAgainstAPresentInAnotherZone()
    {
        const PreparedBatches prepared({batch("A", 1, 0, 1), Batch{"Old", "o", 1, 0, kNow.addSecs(-1)}});
        CalculationClock::setNow([] { return kNow.toUTC(); });
        QCOMPARE(describe(selectPreparedBatches(prepared, 10, 0, 2).results), QStringLiteral("A:1/0"));
        CalculationClock::setNow([] { return kNow.addDays(2); });
        QCOMPARE(describe(selectPreparedBatches(prepared, 10, 0, 2).results), QString());
    }

    void resultsCarryTheBatchNumber()
    {
        const auto results = selectSmartBatches({batch("A", 1, 0, 5)}, 10, 0, 1);
        QCOMPARE(results.size(), 1);
        QCOMPARE(results[0].batchNo, QStringLiteral("B-A"));
    }

    void inputIsNotChanged()
    {
        const QList<Batch> batches{batch("A", 2, 4, 30), batch("B", 5, 0, 120)};
        const QList<Batch> copy = batches;
        // Asks for more than there is, 9 packs of 7 and 36 loose units of 4, so that the selection
        // uses up what it can.
        selectSmartBatches(batches, 10, 36, 9);
        QCOMPARE(batches, copy);
    }

    // A batch is usable only while its expiry is later than now; one second later is enough.
    void batchExpiringExactlyNowIsNotUsed()
    {
        const QList<Batch> batches{Batch{"A", "a", 5, 0, kNow}, Batch{"B", "b", 5, 0, kNow.addSecs(1)}};
        QCOMPARE(describe(selectSmartBatches(batches, 10, 0, 2)), QStringLiteral("B:2/0"));
    }

    void expiriesInOtherTimeSpecsCompareByInstant()
    {
        const QDateTime nowUtc = kNow.toUTC();
        const QList<Batch> batches{Batch{"L", "l", 1, 0, kNow.addDays(2)}, Batch{"U", "u", 1, 0, nowUtc.addDays(1)},
                                   Batch{"Old", "o", 1, 0, nowUtc.addSecs(-3600)}};
        // U expires a day before L though its time is given in UTC, and Old is an hour past, so
        // the third pack is not found.
        QCOMPARE(describe(selectSmartBatches(batches, 10, 0, 3)), QStringLiteral("U:1/0 L:1/0"));
    }

    void addToSelectionKeepsFirstBatchNumber()
    {
        // The fourth argument counts loose units and the fifth packs, the reverse of the result's
        // fields: 3, 1 becomes {1, 3}. Adding without amounts still creates an entry, with zeros,
        // which fixes its place and batch number.
        BatchSelection selection;
        addToSelection(selection, "A", "first");
        QCOMPARE(selection.values().first().quantity, qint64(0));
        QCOMPARE(selection.values().first().quantityLoose, qint64(0));
        addToSelection(selection, "B", "b", 0, 2);
        addToSelection(selection, "A", "second", 3, 1);
        const auto values = selection.values();
        QCOMPARE(values.size(), 2);
        QCOMPARE(values[0], (BatchSelectionResult{"A", "first", 1, 3}));
        QCOMPARE(values[1], (BatchSelectionResult{"B", "b", 2, 0}));
    }

    void resultJsonHasExactlyFourKeys()
    {
        const QJsonObject json = BatchSelectionResult{"INV1", "BN1", 2, 7}.toJson();
        QCOMPARE(json.keys().size(), 4);
        QCOMPARE(json.value("inventoryId").toString(), QStringLiteral("INV1"));
        QCOMPARE(json.value("batchNo").toString(), QStringLiteral("BN1"));
        QCOMPARE(json.value("quantity").toInt(), 2);
        QCOMPARE(json.value("quantityLoose").toInt(), 7);
    }
};

QTEST_GUILESS_MAIN(TestBatchSelection)
#include "test_batch_selection.moc"
