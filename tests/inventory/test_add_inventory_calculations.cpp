// The row calculations of the add-inventory grid with the worked numbers: margin and
// effective price from each other, the selling prices, loose units folded into packs
// by the app's pack rule, the status from the expiry, the totals and the Aux header.
#include "core/calculations/calculation_clock.h"
#include "inventory/add/models/add_inventory_model.h"
#include "inventory/add/models/inventory_row_data.h"
#include "inventory/controllers/add_inventory_controllers.h"

#include <QRandomGenerator>
#include <QtTest>

using namespace InventoryAdd;

namespace {

// Fills the three fields that the price tests start from and leaves the others at their defaults.
// With the default pack of ten, an undiscounted loose price is a tenth of the MRP.
InventoryRowData priced(const QString &mrp, const QString &price, const QString &pack = QStringLiteral("10 Tablets"))
{
    InventoryRowData row;
    row.mrp = mrp;
    row.effectivePurchasePrice = price;
    row.pack = pack;
    return row;
}

} // namespace

// Qt Test runs the private slots and feeds each one the rows of its _data partner. The tests call
// the controller's functions directly on a row or a page, so no window or server is involved.
class TestAddInventoryCalculations : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test and each of its data rows. The expiry cases depend on this fixed day:
    // with 17 December 2026 as now, 12/26 is expired and 01/27 is not.
    void init() { CalculationClock::setNow([] { return QDateTime(QDate(2026, 12, 17), QTime(10, 0)); }); }
    // Runs after a failed test too, so the fixed time does not stay behind in the shared clock.
    void cleanup() { CalculationClock::reset(); }

    // Each row gives the typed texts, then the margin and price texts expected afterwards, then
    // the four selling prices in paise. The order inside the two list columns matters, because
    // prices() reads and compares them by position.
    void prices_data()
    {
        QTest::addColumn<QString>("mrp");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("margin");
        QTest::addColumn<QString>("pack");
        QTest::addColumn<QStringList>("discounts"); // regLD, regBD, preLD, preBD
        QTest::addColumn<QString>("newMargin");
        QTest::addColumn<QString>("newPrice");
        QTest::addColumn<QList<qint64>>("paise"); // regL, regB, preL, preB
        const QStringList none{"0", "0", "0", "0"};
        // The margin is (120 - 90) / 120 = 25 %. Without discounts the bulk price is the MRP,
        // 12000 paise, and the loose price is a tenth of it, 1200.
        QTest::newRow("MRP 120, price 90") << "120" << "90" << "" << "10 Tablets" << none << "25.00" << "90.00"
                                           << QList<qint64>{1200, 12000, 1200, 12000};
        // A price of 33.333 leaves a margin of 66.667, written as 66.67. Taking 66.67 % off 100
        // gives 33.33, so the two texts agree at two decimals.
        QTest::newRow("price rounded through the margin") << "100" << "33.333" << "" << "10 Tablets" << none
                                                          << "66.67" << "33.33"
                                                          << QList<qint64>{1000, 10000, 1000, 10000};
        // An empty price counts as 0, which makes the margin the whole MRP, 100 %. The selling
        // prices are unaffected, since they come from the MRP and the discounts.
        QTest::newRow("no price") << "100" << "" << "" << "10 Tablets" << none << "100.00" << "0.00"
                                  << QList<qint64>{1000, 10000, 1000, 10000};
        // No MRP to work from: the typed price stays (it used to become 0.00).
        QTest::newRow("no MRP keeps the price") << "" << "50" << "" << "10 Tablets" << none << "0.00" << "50"
                                                << QList<qint64>{0, 0, 0, 0};
        // The margin divides by the MRP, so 0 is handled like an empty MRP: margin 0.00, selling
        // prices 0, and the price left as typed, "50" and not "50.00".
        QTest::newRow("MRP 0 keeps the price") << "0" << "50" << "" << "10 Tablets" << none << "0.00" << "50"
                                               << QList<qint64>{0, 0, 0, 0};
        // The negative price is not turned into a margin, so the typed 12.00 stays. The price is
        // then worked out from that margin: 100 less 12 % is 88.00, which replaces the -5.
        QTest::newRow("negative price changes nothing") << "100" << "-5" << "12.00" << "10 Tablets" << none
                                                        << "12.00" << "88.00"
                                                        << QList<qint64>{1000, 10000, 1000, 10000};
        // Discounts are percentages of the MRP: 10 % off 100 leaves 9000 paise a pack and 900 a
        // unit, 20 % leaves 8000 and 800. The purchase price of 60 plays no part in them.
        QTest::newRow("discounts of 10 on a pack of 10") << "100" << "60" << "" << "10 Tablets"
                                                         << QStringList{"10", "10", "20", "20"} << "40.00" << "60.00"
                                                         << QList<qint64>{900, 9000, 800, 8000};
        // "1x10" is a strip of ten, by the one pack rule.
        QTest::newRow("pack 1x10") << "100" << "60" << "" << "1x10" << QStringList{"10", "10", "0", "0"} << "40.00"
                                   << "60.00" << QList<qint64>{900, 9000, 1000, 10000};
        // An empty pack divides by one, so the loose price is the whole MRP less its own 10 %,
        // 9000 paise, while the undiscounted bulk price stays at 10000.
        QTest::newRow("no pack: one unit") << "100" << "60" << "" << "" << QStringList{"10", "0", "0", "0"}
                                           << "40.00" << "60.00" << QList<qint64>{9000, 10000, 10000, 10000};
        // 10000 / 15 is 666.67 paise, rounded to 667. Fifteen loose units therefore come to 10005
        // paise, not exactly the pack price.
        QTest::newRow("loose price rounded") << "100" << "60" << "" << "15 Tablets" << none << "40.00" << "60.00"
                                             << QList<qint64>{667, 10000, 667, 10000};
        // The "x" affects its own price alone: the regular loose price stays at 1000 paise, while
        // the readable 5 % beside it still brings the bulk price down to 9500.
        QTest::newRow("unreadable discount is 0") << "100" << "60" << "" << "10 Tablets"
                                                  << QStringList{"x", "5", "0", "0"} << "40.00" << "60.00"
                                                  << QList<qint64>{1000, 9500, 1000, 10000};
    }
    void prices()
    {
        QFETCH(QString, mrp);
        QFETCH(QString, price);
        QFETCH(QString, margin);
        QFETCH(QString, pack);
        QFETCH(QStringList, discounts);
        QFETCH(QList<qint64>, paise);
        InventoryRowData row = priced(mrp, price, pack);
        row.margin = margin;
        row.regLooseDiscount = discounts.at(0);
        row.regBulkDiscount = discounts.at(1);
        row.preLooseDiscount = discounts.at(2);
        row.preBulkDiscount = discounts.at(3);
        // This one call works out the margin, the effective price and all four selling prices, so
        // the inputs, discounts included, must be in the row before it.
        AddInventoryControllers::calculatePrices(row);
        QTEST(row.margin, "newMargin");
        QTEST(row.effectivePurchasePrice, "newPrice");
        // The extra parentheses keep the commas of the braced list from being read as separate
        // macro arguments.
        QCOMPARE((QList<qint64>{row.regLoosePrice.paise(), row.regBulkPrice.paise(), row.preLoosePrice.paise(),
                                row.preBulkPrice.paise()}),
                 paise);
    }

    // The test starts each row with a price of "90". An expected "90" without decimals thus means
    // the price was left alone, while a calculated one has two decimals.
    void effectivePriceFromTheMargin_data()
    {
        QTest::addColumn<QString>("mrp");
        QTest::addColumn<QString>("margin");
        QTest::addColumn<QString>("price");
        QTest::newRow("margin 20 of 120") << "120" << "20" << "96.00";
        QTest::newRow("margin 0 is the MRP") << "120" << "0" << "120.00";
        QTest::newRow("negative margin: unchanged") << "120" << "-5" << "90";
        // 120 less 150 % is -60.00. The result is neither cut off at 0 nor refused, unlike a
        // negative margin, which leaves the price as it was.
        QTest::newRow("margin above 100 is not limited") << "120" << "150" << "-60.00";
        QTest::newRow("no MRP: unchanged") << "" << "20" << "90";
        // The blanks are ignored: 25 % off 120 is 90. The decimals in "90.00" show that the price
        // was calculated and is not just the starting "90".
        QTest::newRow("blanks around the margin") << "120" << " 25 " << "90.00";
    }
    void effectivePriceFromTheMargin()
    {
        QFETCH(QString, mrp);
        QFETCH(QString, margin);
        InventoryRowData row = priced(mrp, QStringLiteral("90"));
        row.margin = margin;
        AddInventoryControllers::calculateEffp(row);
        QTEST(row.effectivePurchasePrice, "price");
    }

    void marginFromThePrice()
    {
        InventoryRowData row = priced(QStringLiteral("120"), QStringLiteral(" 90 "));
        AddInventoryControllers::calculateMargin(row);
        QCOMPARE(row.margin, QStringLiteral("25.00"));
        // An unreadable MRP sets the margin to 0.00 and does not keep the earlier 25.00.
        // calculateEffp differs here: without an MRP it leaves its result field untouched.
        row.mrp = QStringLiteral("abc");
        AddInventoryControllers::calculateMargin(row);
        QCOMPARE(row.margin, QStringLiteral("0.00"));
    }

    // A result of 0 means the pack gives no usable unit count, whether it is blank, wordy,
    // fractional or zero. Code that divides by the result has to deal with 0 first.
    void packSizes_data()
    {
        QTest::addColumn<QString>("pack");
        QTest::addColumn<qint64>("units");
        QTest::newRow("number and word") << "10 Tablets" << qint64(10);
        QTest::newRow("a number alone") << "15" << qint64(15);
        QTest::newRow("strip of ten") << "1x10" << qint64(10);
        // The numbers on both sides of the x are multiplied, 10 * 10 = 100, and blanks around the
        // x do not matter.
        QTest::newRow("box of a hundred") << "10 x 10" << qint64(100);
        QTest::newRow("empty") << "  " << qint64(0);
        QTest::newRow("no number") << "Tablets" << qint64(0);
        QTest::newRow("not whole units") << "2.5 ml" << qint64(0);
        QTest::newRow("a zero pack") << "0 Tablets" << qint64(0);
    }
    void packSizes()
    {
        QFETCH(QString, pack);
        QTEST(AddInventoryControllers::parsePack(pack), "units");
    }

    void looseUnitsFoldIntoPacks_data()
    {
        QTest::addColumn<QString>("pack");
        QTest::addColumn<QString>("packs");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<QString>("newPacks");
        QTest::addColumn<QString>("newLoose");
        // 25 loose units hold two packs of ten: 2 + 2 makes 4 packs, and 5 units stay loose.
        QTest::newRow("25 of 10 with 2 packs") << "10 Tablets" << "2" << "25" << true << "4" << "5";
        QTest::newRow("9 of 10 stays") << "10 Tablets" << "2" << "9" << false << "2" << "9";
        // Folding begins at exactly one pack, not above it: 10 units become a third pack, and the
        // loose field then reads "0" and is not emptied.
        QTest::newRow("exactly a pack") << "10 Tablets" << "2" << "10" << true << "3" << "0";
        // An empty pack count is taken as 0, so the two packs folded out of 25 units become the
        // whole count.
        QTest::newRow("no packs typed yet") << "1x10" << "" << "25" << true << "2" << "5";
        QTest::newRow("pack without a whole count") << "2.5 ml" << "2" << "25" << false << "2" << "25";
        QTest::newRow("blank") << "10 Tablets" << "2" << " " << false << "2" << " ";
    }
    void looseUnitsFoldIntoPacks()
    {
        QFETCH(QString, pack);
        QFETCH(QString, packs);
        QFETCH(QString, typed);
        AddInventoryModel page;
        InventoryRowData row;
        row.skuID = QStringLiteral("SKU-1");
        row.pack = pack;
        row.quantityBulk = packs;
        row.quantityLoose = typed;
        page.setItemsList({row, InventoryRowData()});
        // A reference to the row inside the page, taken after the list is set. The local row was
        // copied into that list, so it would not show what the handler writes.
        InventoryRowData &held = *page.row(0);
        QTEST(AddInventoryControllers::handleLooseQuantityChange(page, typed, held), "changed");
        QTEST(held.quantityBulk, "newPacks");
        QTEST(held.quantityLoose, "newLoose");
        QFETCH(bool, changed);
        // A fold must also bring the page totals up to date. The second row is empty, so the
        // totals equal this row's own counts. When nothing was folded, the totals are not checked
        // here.
        if (changed) {
            QCOMPARE(page.totalQuantityBulk, held.quantityBulk.toLongLong());
            QCOMPARE(page.totalQuantityLoose, held.quantityLoose.toLongLong());
        }
    }

    void statusFromTheExpiry_data()
    {
        QTest::addColumn<QString>("expiry");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QStringList>("options");
        // The choices for stock that has not expired; "Expired" is not among them. An expired row
        // is offered "Expired" and nothing else.
        const QStringList open{"Banned", "Sellable", "Hold", "Lost", "Being Returned", "Returned"};
        // The present month counts as its first day: already expired.
        QTest::newRow("this month") << "12/26" << "Expired" << QStringList{"Expired"};
        QTest::newRow("last year") << "03/25" << "Expired" << QStringList{"Expired"};
        QTest::newRow("next year's month") << "12/27" << "Sellable" << open;
        QTest::newRow("next month") << " 01/27 " << "Sellable" << open;
        QTest::newRow("unreadable: unchanged") << "soon" << "Hold" << QStringList{"Hold", "Lost"};
        QTest::newRow("empty: unchanged") << "" << "Hold" << QStringList{"Hold", "Lost"};
    }
    void statusFromTheExpiry()
    {
        QFETCH(QString, expiry);
        InventoryRowData row;
        row.status = QStringLiteral("Hold");
        // This short list matches neither result of a readable expiry, so a row that should stay
        // unchanged can be told from one that was recalculated.
        row.statusOptions = QStringList{"Hold", "Lost"};
        AddInventoryControllers::onChangeExpiry(expiry, row);
        QTEST(row.status, "status");
        QTEST(row.statusOptions, "options");
        QCOMPARE(InventoryStatus::INVENTORY_STATUS_LIST.size(), 7);
    }

    void aMonthReadsAsItsFirstDay()
    {
        QCOMPARE(AddInventoryControllers::parseDateStringToDateTime("03/27"), std::optional<QDate>(QDate(2027, 3, 1)));
        // Despite the name, today already counts as before now: the clock stands at 10:00 on the
        // 17th. The 18th is the first day that does not.
        QVERIFY(AddInventoryControllers::isBeforeNow(QDate(2026, 12, 17)));
        QVERIFY(!AddInventoryControllers::isBeforeNow(QDate(2026, 12, 18)));
    }

    void statusTexts()
    {
        const AddInventoryControllers controllers;
        // Codes outside the table, here -1 and 10, read as "Sellable". In the other direction an
        // unknown text such as "Soon" gives code 1.
        QCOMPARE(AddInventoryControllers::getStatusText(-1), QStringLiteral("Sellable"));
        QCOMPARE(AddInventoryControllers::getStatusText(8), QStringLiteral("Written Off"));
        QCOMPARE(AddInventoryControllers::getStatusText(10), QStringLiteral("Sellable"));
        QCOMPARE(controllers.statusTextToCode().size(), 10);
        QCOMPARE(controllers.statusCodeOf("Written Off"), 8);
        QCOMPARE(controllers.statusCodeOf("Banned"), 0);
        QCOMPARE(controllers.statusCodeOf("Soon"), 1);
    }

    void totalsOverEveryRow()
    {
        AddInventoryModel page;
        InventoryRowData a;
        a.quantityBulk = QStringLiteral("2");
        a.quantityLoose = QStringLiteral(" 5 ");
        InventoryRowData b;
        b.quantityBulk = QStringLiteral("x");
        b.quantityLoose = QStringLiteral("1.5");
        InventoryRowData c; // an empty row counts too
        c.quantityBulk = QStringLiteral("3");
        page.setItemsList({a, b, c});
        // Bulk is 2 + 0 + 3 = 5, because "x" counts as 0. Loose is 5 + 0 + 0 = 5: the blanks
        // around 5 are ignored, and "1.5" is not a whole number, so it adds 0 and not 1.
        AddInventoryControllers::calculateTotalInventory(page);
        QCOMPARE(page.totalQuantityBulk, qint64(5));
        QCOMPARE(page.totalQuantityLoose, qint64(5));
    }

    // The totals follow every way a page's rows change, between and after the counts:
    // random edits through row() and rowByKey(), appends, deletions, a new list, the Aux
    // header, each checked against a count of its own.
    void totalsFollowEveryChangeOfThePage()
    {
        AddInventoryModel page;
        // The fixed seed repeats the same run of edits each time, so a failing step can be
        // reproduced.
        QRandomGenerator random(20261217);
        // Mixes empty, unreadable, blank-padded and plain numbers, so that edits also switch a row
        // between counting and adding nothing.
        const auto quantity = [&random]() -> QString {
            switch (random.bounded(5)) {
            case 0: return QString();
            case 1: return QStringLiteral("x");
            case 2: return QStringLiteral(" %1 ").arg(random.bounded(50));
            default: return QString::number(random.bounded(1000));
            }
        };
        // Adds up the rows afresh without looking at the page's totals. toLongLong() gives 0 for
        // text it cannot read, which is the rule the totals must follow.
        const auto recount = [&page] {
            qint64 bulk = 0, loose = 0;
            for (const InventoryRowData &row : page.itemsList()) {
                bulk += row.quantityBulk.trimmed().toLongLong();
                loose += row.quantityLoose.trimmed().toLongLong();
            }
            return std::pair<qint64, qint64>(bulk, loose);
        };
        QList<InventoryRowData> start;
        for (int i = 0; i < 40; ++i) {
            InventoryRowData row;
            row.quantityBulk = quantity();
            row.quantityLoose = quantity();
            start.append(row);
        }
        page.setItemsList(start);
        for (int step = 0; step < 3000; ++step) {
            const int count = page.rowCount();
            // Three of the eight draws edit packs and one each edits loose units, appends, deletes
            // or sets the Aux marks. The last restores the starting list, but just one time in
            // twenty, so changes pile up between resets.
            switch (random.bounded(8)) {
            case 0: case 1: case 2:
                if (count > 0)
                    page.row(random.bounded(count))->quantityBulk = quantity();
                break;
            case 3:
                if (count > 0)
                    if (InventoryRowData *row = page.rowByKey(page.itemsList().at(random.bounded(count)).rowKey))
                        row->quantityLoose = quantity();
                break;
            case 4: {
                InventoryRowData row;
                row.quantityBulk = quantity();
                page.appendRow(row);
                break;
            }
            case 5:
                if (count > 0)
                    page.removeRowAt(random.bounded(count));
                break;
            case 6:
                AddInventoryControllers::onSelectParentAuxBox(page, random.bounded(2) == 0);
                break;
            default:
                if (random.bounded(20) == 0)
                    page.setItemsList(start);
                break;
            }
            // A pointer kept from before the count and written after it still counts.
            InventoryRowData *kept = count > 0 ? page.row(0) : nullptr;
            AddInventoryControllers::calculateTotalInventory(page);
            // Writing through the old pointer goes past every function of the page. The second
            // count must still see the new value, so a total remembered from the first one cannot
            // simply be reused.
            if (kept && random.bounded(4) == 0) {
                kept->quantityBulk = quantity();
                AddInventoryControllers::calculateTotalInventory(page);
            }
            const auto [bulk, loose] = recount();
            QCOMPARE(page.totalQuantityBulk, bulk);
            QCOMPARE(page.totalQuantityLoose, loose);
        }
    }

    // A row found by its key, whether the keys are in order or not.
    void rowsAreFoundByTheirKeys()
    {
        AddInventoryModel page;
        page.setItemsList(QList<InventoryRowData>(50));
        // The deletion leaves a gap in the keys and the append brings the page back to 50 rows. A
        // position can then no longer be worked out from the key by subtraction.
        page.removeRowAt(10);
        page.appendEmptyRow();
        for (int i = 0; i < page.rowCount(); ++i)
            QCOMPARE(page.indexOfKey(page.itemsList().at(i).rowKey), i);
        // Key 0 and a key just past the last one belong to no row, and both give -1.
        QCOMPARE(page.indexOfKey(0), -1);
        QCOMPARE(page.indexOfKey(page.itemsList().last().rowKey + 1), -1);
        // A key written over by hand breaks the order; the row is still found.
        page.row(3)->rowKey = 1000000;
        // Row 3 now has a larger key than the rows after it, so a search that relies on rising
        // keys could miss it. Row 40, whose key was not touched, must be found as well.
        QCOMPARE(page.indexOfKey(1000000), 3);
        QCOMPARE(page.rowByKey(page.itemsList().at(40).rowKey), page.row(40));
    }

    void theAuxHeaderMarksAllButTheEmptyLastRow()
    {
        AddInventoryModel page;
        page.setItemsList({InventoryRowData(), InventoryRowData(), InventoryRowData(), InventoryRowData()});
        AddInventoryControllers::onSelectParentAuxBox(page, true);
        QList<bool> aux;
        for (const InventoryRowData &row : page.itemsList())
            aux.append(row.isAux);
        // The last row stays unmarked although the three before it are just as empty: its place at
        // the end is what exempts it.
        QCOMPARE(aux, (QList<bool>{true, true, true, false}));
        AddInventoryControllers::onSelectParentAuxBox(page, false);
        QVERIFY(!page.itemsList().first().isAux);
    }
};

// Supplies main(). The .moc include after it is needed because the Q_OBJECT class is declared in a
// .cpp file.
QTEST_MAIN(TestAddInventoryCalculations)
#include "test_add_inventory_calculations.moc"
