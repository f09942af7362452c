// The row operations both bill grids call: what each edit writes into the
// row and its tab, what it returns for the grid to ask or show, and the hold
// of a row across a question.
#include "core/session/store_settings.h"
#include "sales/grid/sales_row_operations.h"
#include "sales/model/sales_grid_data.h"
#include "sales/model/sales_model.h"
#include "sales/model/sales_tab_model.h"
#include "sales/model/small_sales_model.h"
#include "support/app_fixture.h"

#include <QtTest>
#include <memory>

namespace {

// Both texts are compared letter for letter, and they differ only in "Entered" against "Enter".
// The main grid uses the first for an item row; a batch row edit is expected to use the second in
// both grids.
const QString kMainLoss =
    QStringLiteral("Entered discount is more than margin. It will incur losses. Do you still want to proceed?");
const QString kCompactLoss =
    QStringLiteral("Enter discount is more than margin. It will incur losses. Do you still want to proceed?");

// A row of MRP 100 with an item; systematic rows sell from batch B1 at cost
// 60, manual rows from the hand-typed HAND1 and have no batch row yet.
std::shared_ptr<SalesGridData> pricedRow(bool manual)
{
    // The batch row's own discount, rate, GST and expiry are left empty on purpose. An untouched
    // batch row then prints as b0=B1////, and one the operation has copied into prints as
    // b0=B1///5/May-28.
    auto row = std::make_shared<SalesGridData>();
    row->skuID = row->selectedItem.skuID = QStringLiteral("SKU1");
    row->mrp = QStringLiteral("100");
    row->gst = row->selectedItem.gst = QStringLiteral("5");
    row->expiry = QStringLiteral("May-28");
    row->quantityBulk = QStringLiteral("1");
    // A manual row returns before any batch row is added, so multipleBatches is empty until an
    // operation creates one.
    if (manual) {
        row->isManualBatching = true;
        row->batchNo = QStringLiteral("HAND1");
        return row;
    }
    row->batchNo = QStringLiteral("B1");
    auto batch = std::make_shared<SalesMultipleBatchGridData>();
    batch->batchNo = QStringLiteral("B1");
    batch->mrp = QStringLiteral("100");
    batch->batchInventory.batchNo = QStringLiteral("B1");
    batch->batchInventory.expiry = QStringLiteral("May-28");
    batch->batchInventory.mrp = 100;
    // MRP 100 against cost 60 puts the limit at 40%. A discount of 40 leaves exactly 60 and raises
    // no question, while 50 leaves 50 and does.
    batch->batchInventory.effectivePurchaseRate = 60;
    row->multipleBatches = {batch};
    return row;
}

// The row (and its first batch row) as one line, for the tables.
QString stateOf(const SalesGridData &row, const SalesTabBase &tab)
{
    QStringList parts{QStringLiteral("disc=") + row.discount, QStringLiteral("rate=") + row.sellRate,
                      QStringLiteral("based=") + QString::number(row.isDiscountBased),
                      QStringLiteral("manualDisc=") + QString::number(row.isManualDiscount)};
    // Only the main grid's tab has the edited mark, so the cast fails for the compact tab and its
    // expected lines have no "edited=" part.
    if (const auto *sales = dynamic_cast<const SalesTabModel *>(&tab))
        parts.append(QStringLiteral("edited=") + QString::number(sales->isMedicineEdited));
    // An empty list must be caught here, because first() may not be called on one.
    if (row.multipleBatches.isEmpty()) {
        parts.append(QStringLiteral("no batch row"));
    } else {
        const SalesMultipleBatchGridData &b = *row.multipleBatches.first();
        // Empty fields stay visible as adjacent slashes: b0=B1/30//5/May-28 is batch B1, discount
        // 30, no rate, GST 5, expiry May-28. The first arg() fills %1 to %5 in one pass, and the
        // chained calls then take %6 and %7 in turn.
        parts.append(QStringLiteral("b0=%1/%2/%3/%4/%5 cost=%6 stockExpiry=%7")
                         .arg(b.batchNo, b.discount, b.sellRate, b.gst, b.expiry)
                         .arg(b.batchInventory.effectivePurchaseRate)
                         .arg(b.batchInventory.expiry));
    }
    return parts.join(QLatin1Char(' '));
}

// Joins whatever the result carries in a fixed order: question, warning, then the three flags. An
// empty string therefore means nothing to ask, warn about or do, and a flag the test did not
// expect makes the comparison fail.
QString resultOf(const SalesRowEditResult &r)
{
    QStringList parts;
    if (r.question == SalesRowEditResult::Question::LossAlert)
        parts.append(QStringLiteral("asks ") + r.title + QStringLiteral(" ") + r.message);
    if (r.question == SalesRowEditResult::Question::NegativeInventory)
        parts.append(QStringLiteral("asks to sell beyond stock"));
    if (!r.warning.isEmpty())
        parts.append(QStringLiteral("warns ") + r.warning);
    if (r.recalculate)
        parts.append(QStringLiteral("recalculate"));
    if (r.refresh)
        parts.append(QStringLiteral("refresh"));
    if (r.checkExpiry)
        parts.append(QStringLiteral("checkExpiry"));
    return parts.join(QStringLiteral(", "));
}

} // namespace

// Lets the enum be a test table column for addColumn and QFETCH. The macro specialises a Qt
// template, so it has to stand outside the anonymous namespace and before the first use.
Q_DECLARE_METATYPE(SalesGridKind)

class TestRowOperations : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_fixture;
    // These two references keep the tab models alive after a test removes their tab from the
    // session, so tabOf() still works and a closed tab can be told apart from a destroyed one.
    std::shared_ptr<SalesTabModel> m_sales;
    std::shared_ptr<SmallSalesModel> m_small;

    // The cast on one branch gives both branches the common base type, which the conditional needs
    // to yield a reference.
    SalesTabBase &tabOf(SalesGridKind grid)
    {
        return grid == SalesGridKind::Main ? static_cast<SalesTabBase &>(*m_sales) : *m_small;
    }
    // Builds the tab entry with just the pointer of the asked grid set, and it shares the model
    // with the session's own entry.
    SalesTab salesTabOf(SalesGridKind grid) const
    {
        return grid == SalesGridKind::Main ? SalesTab{m_sales, nullptr} : SalesTab{nullptr, m_small};
    }

    // Maps the cell name in a table row to its operation, so that a single table can cover all the
    // edits. editPack takes neither grid nor tab, so its outcome cannot depend on the grid.
    SalesRowEditResult edit(SalesGridKind grid, const QString &cell, SalesGridData &row, const QString &text)
    {
        SalesTabBase &tab = tabOf(grid);
        if (cell == QLatin1String("discount"))
            return SalesRowOperations::editDiscount(grid, row, tab, text);
        if (cell == QLatin1String("mrp"))
            return SalesRowOperations::editMrp(grid, row, tab, text);
        if (cell == QLatin1String("rate"))
            return SalesRowOperations::editSellRate(grid, row, tab, text);
        if (cell == QLatin1String("gst"))
            return SalesRowOperations::editGst(grid, row, tab, text);
        if (cell == QLatin1String("expiry"))
            return SalesRowOperations::editExpiry(grid, row, tab, text);
        if (cell == QLatin1String("pack"))
            return SalesRowOperations::editPack(row, text);
        // Aborts the run, so a mistyped cell name in the table cannot pass unnoticed; it also
        // spares the function a return value here.
        qFatal("no such cell");
    }

private Q_SLOTS:
    // QtTest runs this before every data row, not just every test function, so each row starts
    // from fresh tabs even when the one before it closed a tab or edited a row.
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        SalesModel::session().resetSalesViewModel();
        SalesTabList &tabs = SalesModel::session().tabs();
        // After the reset, tab 0 is the compact one and tab 1 the main one. The tests that close a
        // tab rely on the same two positions.
        m_small = tabs.first().small;
        m_sales = tabs.at(1).sales;
        // If either pointer is null, init() fails and QtTest does not run the test body, which
        // would otherwise dereference it.
        QVERIFY(m_small && m_sales);
    }
    void cleanup()
    {
        // The order mirrors init(): the test's own references go first, then the session's tabs
        // are reset, and the fixture goes last because the session is still used just before.
        m_sales.reset();
        m_small.reset();
        SalesModel::session().resetSalesViewModel();
        m_fixture.reset();
    }

    // Each row gives one edit, the result it returns and the full state it leaves. The state lists
    // fields that must stay unchanged as well as those that change, so an extra write fails the
    // row too.
    void edits_data()
    {
        QTest::addColumn<SalesGridKind>("grid");
        QTest::addColumn<QString>("cell");
        QTest::addColumn<bool>("manual");
        QTest::addColumn<bool>("pastSale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("after");
        const auto M = SalesGridKind::Main;
        const auto C = SalesGridKind::Compact;
        const QString done = QStringLiteral("recalculate, refresh");
        // The Loss Alert: 100 less 50% is below the cost of 60; each grid asks in its own words.
        QTest::newRow("main discount below cost asks") << M << "discount" << false << true << "50"
            << "asks Loss Alert! " + kMainLoss
            << "disc=50 rate= based=1 manualDisc=1 edited=1 b0=B1//// cost=60 stockExpiry=May-28";
        // While the question is open the discount is already in the item row, but the batch row is
        // still untouched (b0=B1////). Copying into it waits for finishDiscount().
        QTest::newRow("compact discount below cost asks") << C << "discount" << false << false << "50"
            << "asks Loss Alert! " + kCompactLoss << "disc=50 rate= based=1 manualDisc=1 b0=B1//// cost=60 stockExpiry=May-28";
        // With pastSale false the main tab stays unedited. The loss case above has it true and
        // expects edited=1, so for a discount the mark depends on the sale being a past one.
        QTest::newRow("main discount above cost is copied to the batch row") << M << "discount" << false << false << "30"
            << done << "disc=30 rate= based=1 manualDisc=1 edited=0 b0=B1/30//5/May-28 cost=60 stockExpiry=May-28";
        QTest::newRow("compact discount above cost is copied to the batch row") << C << "discount" << false << false
            << "30" << done << "disc=30 rate= based=1 manualDisc=1 b0=B1/30//5/May-28 cost=60 stockExpiry=May-28";
        QTest::newRow("main star is no discount to test") << M << "discount" << false << false << "*" << done
            << "disc=* rate= based=1 manualDisc=1 edited=0 b0=B1/*//5/May-28 cost=60 stockExpiry=May-28";
        // The same star leaves manualDisc at 0 here but sets it to 1 in the main grid.
        QTest::newRow("compact star is not the clerk's discount") << C << "discount" << false << false << "*" << done
            << "disc=* rate= based=1 manualDisc=0 b0=B1/*//5/May-28 cost=60 stockExpiry=May-28";
        // A manual row: the main grid mirrors it untested, its new stock record costs nothing;
        // the compact grid prices the hand-typed batch at its MRP.
        QTest::newRow("main manual discount is mirrored, not tested") << M << "discount" << true << false << "50"
            << done << "disc=50 rate= based=1 manualDisc=1 edited=0 b0=HAND1/50//5/May-28 cost=0 stockExpiry=";
        // The edit itself creates the batch row, at cost 100. A 50% discount would be a loss
        // against that cost, but no batch row exists yet when the discount is tested, so nothing
        // is asked.
        QTest::newRow("compact manual row without batch row is not tested") << C << "discount" << true << false << "50"
            << done << "disc=50 rate= based=1 manualDisc=1 b0=HAND1/50//5/May-28 cost=100 stockExpiry=May-28";
        // MRP, rate, GST, expiry, pack.
        QTest::newRow("main MRP of a past sale marks it edited") << M << "mrp" << false << true << "120" << done
            << "disc= rate= based=1 manualDisc=0 edited=1 b0=B1///5/May-28 cost=60 stockExpiry=May-28";
        // Typing a rate turns based to 0, and the main tab is marked edited even though this is
        // not a past sale. The batch row keeps its empty rate.
        QTest::newRow("main rate leaves a systematic batch row to the recomputation") << M << "rate" << false << false
            << "90" << done << "disc= rate=90 based=0 manualDisc=0 edited=1 b0=B1//// cost=60 stockExpiry=May-28";
        QTest::newRow("compact rate is copied to the batch row") << C << "rate" << false << false << "90" << done
            << "disc= rate=90 based=0 manualDisc=0 b0=B1//90/5/May-28 cost=60 stockExpiry=May-28";
        QTest::newRow("main manual rate is mirrored") << M << "rate" << true << false << "90" << done
            << "disc= rate=90 based=0 manualDisc=0 edited=1 b0=HAND1//90/5/May-28 cost=0 stockExpiry=";
        // Only the GST reaches the batch row: its expiry stays empty, unlike after a discount,
        // which brings GST and expiry along.
        QTest::newRow("main GST goes to every batch row") << M << "gst" << false << false << "18" << done
            << "disc= rate= based=1 manualDisc=0 edited=1 b0=B1///18/ cost=60 stockExpiry=May-28";
        QTest::newRow("compact GST goes to every batch row") << C << "gst" << false << false << "18" << done
            << "disc= rate= based=1 manualDisc=0 b0=B1///18/ cost=60 stockExpiry=May-28";
        // The result has no recalculate, as an expiry does not change the amounts. The main grid
        // also writes the new date into the batch's stock record, which the compact grid leaves at
        // May-28.
        QTest::newRow("main expiry is checked and is the stock's") << M << "expiry" << false << true << "Jan-30"
            << "refresh, checkExpiry"
            << "disc= rate= based=1 manualDisc=0 edited=1 b0=B1///5/Jan-30 cost=60 stockExpiry=Jan-30";
        QTest::newRow("compact expiry is only copied") << C << "expiry" << false << false << "Jan-30" << "refresh"
            << "disc= rate= based=1 manualDisc=0 b0=B1///5/Jan-30 cost=60 stockExpiry=May-28";
        // The batch row stays untouched. The blanks around the text are there to be trimmed, which
        // edits() checks apart from this line.
        QTest::newRow("pack recomputes") << C << "pack" << false << false << " 15 Tablets " << done
            << "disc= rate= based=1 manualDisc=0 b0=B1//// cost=60 stockExpiry=May-28";
    }
    void edits()
    {
        QFETCH(SalesGridKind, grid);
        QFETCH(QString, cell);
        QFETCH(bool, manual);
        QFETCH(bool, pastSale);
        QFETCH(QString, text);
        QFETCH(QString, result);
        QFETCH(QString, after);
        // This is set on the main tab whichever grid is tested; for compact rows it has no effect
        // on the expected line.
        m_sales->isPastSales = pastSale;
        auto row = pricedRow(manual);
        tabOf(grid).itemsList = {row};
        // The edit runs inside this comparison, so the state check has to come after it.
        QCOMPARE(resultOf(edit(grid, cell, *row, text)), result);
        QCOMPARE(stateOf(*row, tabOf(grid)), after);
        // stateOf() does not print the pack, so the trimmed value is checked here.
        if (cell == QLatin1String("pack"))
            QCOMPARE(row->selectedItem.pack, QStringLiteral("15 Tablets"));
    }

    // The expected lines show both halves of the answer. Cancelling empties the discount in item
    // row and batch row but leaves manualDisc at 1; proceeding copies the 50 down to the batch
    // row. GST and expiry are copied either way.
    void lossAlertAnswer_data()
    {
        QTest::addColumn<SalesGridKind>("grid");
        QTest::addColumn<bool>("keep");
        QTest::addColumn<QString>("after");
        QTest::newRow("main cancel empties the discount and its batch row's")
            << SalesGridKind::Main << false << "disc= rate= based=1 manualDisc=1 edited=1 b0=B1///5/May-28 cost=60 stockExpiry=May-28";
        QTest::newRow("main proceed keeps it") << SalesGridKind::Main << true
            << "disc=50 rate= based=1 manualDisc=1 edited=1 b0=B1/50//5/May-28 cost=60 stockExpiry=May-28";
        QTest::newRow("compact cancel empties the discount and its batch row's")
            << SalesGridKind::Compact << false << "disc= rate= based=1 manualDisc=1 b0=B1///5/May-28 cost=60 stockExpiry=May-28";
        QTest::newRow("compact proceed keeps it") << SalesGridKind::Compact << true
            << "disc=50 rate= based=1 manualDisc=1 b0=B1/50//5/May-28 cost=60 stockExpiry=May-28";
    }
    void lossAlertAnswer()
    {
        QFETCH(SalesGridKind, grid);
        QFETCH(bool, keep);
        QFETCH(QString, after);
        m_sales->isPastSales = true;
        auto row = pricedRow(false);
        // Starts from a rate-based row, so that based=1 in the expected lines must have been
        // written by the operations and not left over from the row's default.
        row->isDiscountBased = false;
        tabOf(grid).itemsList = {row};
        QVERIFY(SalesRowOperations::editDiscount(grid, *row, tabOf(grid), QStringLiteral("50")).asks());
        // Takes the same path as a grid: the row is held once the question has been raised, and
        // the answer is written only through what lock() gives back.
        const HeldSalesRow held(row, salesTabOf(grid));
        const auto now = held.lock();
        // Must come before the next lines, which dereference the result; lock() gives nothing when
        // the row or its tab is gone.
        QVERIFY(now);
        QCOMPARE(now->row, row);
        QCOMPARE(resultOf(SalesRowOperations::finishDiscount(grid, *now->row, now->base(), keep)),
                 QStringLiteral("recalculate, refresh"));
        QCOMPARE(stateOf(*row, tabOf(grid)), after);
    }

    void compactManualRowWithBatchRowTestsAgainstItsMrp()
    {
        // The hand-typed batch costs its MRP: any discount is a loss.
        auto row = pricedRow(true);
        m_small->itemsList = {row};
        // Creates the hand-typed batch row before the edit, which is what makes the difference
        // from the table above. With a cost of 100, a discount of 1 leaves 99 and so counts as a
        // loss.
        SalesRowOperations::syncBatchRows(SalesGridKind::Compact, *row);
        QCOMPARE(resultOf(SalesRowOperations::editDiscount(SalesGridKind::Compact, *row, *m_small, "1")),
                 "asks Loss Alert! " + kCompactLoss);
        // The main grid tests no manual row.
        auto mainRow = pricedRow(true);
        m_sales->itemsList = {mainRow};
        // The batch row exists here too, so the silence at 90% comes from the grid and not from a
        // missing batch row.
        SalesRowOperations::syncBatchRows(SalesGridKind::Main, *mainRow);
        QCOMPARE(resultOf(SalesRowOperations::editDiscount(SalesGridKind::Main, *mainRow, *m_sales, "90")),
                 QStringLiteral("recalculate, refresh"));
    }

    void batchRowDiscountTestsItsOwnBatch_data()
    {
        QTest::addColumn<SalesGridKind>("grid");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("result");
        QTest::newRow("main, loss") << SalesGridKind::Main << "50" << "asks Loss Alert! " + kCompactLoss;
        QTest::newRow("compact, loss") << SalesGridKind::Compact << "50" << "asks Loss Alert! " + kCompactLoss;
        // The boundary case: 100 less 40% is exactly the cost of 60, and selling at cost is not a
        // loss.
        QTest::newRow("main, no loss") << SalesGridKind::Main << "40" << "recalculate, refresh";
    }
    void batchRowDiscountTestsItsOwnBatch()
    {
        QFETCH(SalesGridKind, grid);
        QFETCH(QString, text);
        QFETCH(QString, result);
        auto row = pricedRow(false);
        // The star lets the test see that editing a batch row leaves the item row's own discount
        // alone.
        row->discount = QStringLiteral("*");
        tabOf(grid).itemsList = {row};
        SalesMultipleBatchGridData &batch = *row->multipleBatches.first();
        QCOMPARE(resultOf(SalesRowOperations::editBatchRowDiscount(grid, *row, batch, tabOf(grid), text)), result);
        // Unlike an item row edit, this one writes the batch row at once, even while its question
        // is still unanswered.
        QCOMPARE(batch.discount, text);
        QCOMPARE(row->discount, QStringLiteral("*"));
        // The manual mark goes on the item row although the edit was made in a batch row.
        QVERIFY(row->isManualDiscount);
        // Answering "no" empties the batch row's discount and leaves it discount based. It is
        // called for the no-loss case as well, just to exercise the clearing.
        SalesRowOperations::finishBatchRowDiscount(batch, false);
        QVERIFY(batch.discount.isEmpty());
        QVERIFY(batch.isDiscountBased);
        // isPastSales is never set in this test, yet the main grid's batch row edit marks the tab
        // edited. The compact edit must not touch the main tab.
        QCOMPARE(m_sales->isMedicineEdited, grid == SalesGridKind::Main);
    }

    // Five events for each of the two grids. The hold must survive only those that leave the row,
    // its batch row and its tab in place.
    void aHeldRowIsWrittenOnlyWhileItStandsInItsOpenTab_data()
    {
        QTest::addColumn<SalesGridKind>("grid");
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<bool>("held");
        for (SalesGridKind grid : {SalesGridKind::Main, SalesGridKind::Compact}) {
            const char *name = grid == SalesGridKind::Main ? "main" : "compact";
            QTest::addRow("%s, nothing", name) << grid << "nothing" << true;
            QTest::addRow("%s, row deleted", name) << grid << "row deleted" << false;
            QTest::addRow("%s, tab closed", name) << grid << "tab closed" << false;
            QTest::addRow("%s, batch rows made anew", name) << grid << "batch rows made anew" << false;
            QTest::addRow("%s, another row deleted", name) << grid << "another row deleted" << true;
        }
    }
    void aHeldRowIsWrittenOnlyWhileItStandsInItsOpenTab()
    {
        QFETCH(SalesGridKind, grid);
        QFETCH(QString, meanwhile);
        QFETCH(bool, held);
        auto row = pricedRow(false);
        auto other = pricedRow(false);
        // The held row stands second, so deleting the other one moves it from index 1 to 0. The
        // hold must therefore find the row by identity and not by position.
        tabOf(grid).itemsList = {other, row};
        // Passing a batch row makes the hold depend on it as well: if the batch rows are replaced,
        // lock() fails even though the item row still stands in its tab.
        const HeldSalesRow hold(row, salesTabOf(grid), row->multipleBatches.first());
        // For "tab closed" the fixture's own pointer keeps the model alive with the row still in
        // its list, so the hold can only fail because the tab is no longer open in the session.
        // The cloned batch row has equal contents but is another object.
        if (meanwhile == QLatin1String("row deleted"))
            tabOf(grid).itemsList.removeOne(row);
        else if (meanwhile == QLatin1String("another row deleted"))
            tabOf(grid).itemsList.removeOne(other);
        else if (meanwhile == QLatin1String("batch rows made anew"))
            row->multipleBatches = {row->multipleBatches.first()->clone()};
        else if (meanwhile == QLatin1String("tab closed"))
            SalesModel::session().tabs().removeAt(grid == SalesGridKind::Main ? 1 : 0);
        const auto now = hold.lock();
        QCOMPARE(now.has_value(), held);
        if (held) {
            QCOMPARE(now->row, row);
            QCOMPARE(now->batchRow, row->multipleBatches.first());
            // Compares addresses, since the answer has to go into this very tab and not an equal
            // one.
            QCOMPARE(&now->base(), &tabOf(grid));
        }
    }

    // The discount edit across the Loss Alert, as both grids call it: the
    // question in the grid's words, nothing held strongly while it is open,
    // the answer written only to a row still standing in its open tab.
    void discountAcrossTheLossAlert_data()
    {
        QTest::addColumn<SalesGridKind>("grid");
        QTest::addColumn<bool>("batchRowEdit");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<bool>("keep");
        QTest::addColumn<QString>("question");
        QTest::addColumn<bool>("settled");
        QTest::addColumn<QString>("discountAfter");
        // Eleven rows for each grid: five for the item row, five for a batch row, and one that
        // makes sense only for a batch row.
        for (SalesGridKind grid : {SalesGridKind::Main, SalesGridKind::Compact}) {
            const char *name = grid == SalesGridKind::Main ? "main" : "compact";
            const QString itemWords = grid == SalesGridKind::Main ? kMainLoss : kCompactLoss;
            for (bool batchRowEdit : {false, true}) {
                const char *kind = batchRowEdit ? "batch row" : "item row";
                // A batch row is asked in the compact grid's words in both grids.
                const QString words = batchRowEdit ? kCompactLoss : itemWords;
                QTest::addRow("%s %s, kept", name, kind)
                    << grid << batchRowEdit << "50" << "nothing" << true << words << true << "50";
                QTest::addRow("%s %s, cancelled", name, kind)
                    << grid << batchRowEdit << "50" << "nothing" << false << words << true << "";
                // keep is false, yet the 40 stays: without a loss nothing is asked, so the answer
                // is never used.
                QTest::addRow("%s %s, no loss", name, kind)
                    << grid << batchRowEdit << "40" << "nothing" << false << "" << true << "40";
                // Nothing is settled and the 50 stays even though the answer was to cancel. The
                // discount was written before the question, and a row that has left its tab is not
                // written again.
                QTest::addRow("%s %s, row deleted", name, kind)
                    << grid << batchRowEdit << "50" << "row deleted" << false << words << false << "50";
                QTest::addRow("%s %s, tab closed", name, kind)
                    << grid << batchRowEdit << "50" << "tab closed" << false << words << false << "50";
            }
            // Left out for the item row, whose edit names no batch row and so does not depend on
            // one.
            QTest::addRow("%s batch row, batch rows made anew", name)
                << grid << true << "50" << "batch rows made anew" << false << kCompactLoss << false << "50";
        }
    }
    void discountAcrossTheLossAlert()
    {
        QFETCH(SalesGridKind, grid);
        QFETCH(bool, batchRowEdit);
        QFETCH(QString, text);
        QFETCH(QString, meanwhile);
        QFETCH(bool, keep);
        QFETCH(QString, question);
        QFETCH(bool, settled);
        QFETCH(QString, discountAfter);
        auto row = pricedRow(false);
        tabOf(grid).itemsList = {row};
        // This reference keeps the original batch row alive after the list is replaced, so its
        // discount can still be read at the end.
        const std::shared_ptr<SalesMultipleBatchGridData> batch = row->multipleBatches.first();
        const std::weak_ptr<SalesGridData> weakRow = row;
        const std::weak_ptr<SalesMultipleBatchGridData> weakBatch = batch;
        // The edit takes its own references; the helper must let them go
        // while the question is open.
        QStringList asked;
        // Starts at -1, a count that use_count() cannot return, so a question that was never asked
        // cannot look like a measured value.
        long strongRowsWhileAsked = -1;
        long strongBatchesWhileAsked = -1;
        // The lambda is a coroutine and reaches its captures through the closure, so it must be a
        // named object that outlives the wait below. Title and message are taken by value because
        // the coroutine keeps its own copies.
        const SalesRowOperations::AskLossAlert ask = [&](QString title, QString message) -> QCoro::Task<bool> {
            asked.append(title + QLatin1Char(' ') + message);
            // Nothing but the tab (and this test) holds the row, nothing but
            // the row (and this test) its batch row.
            strongRowsWhileAsked = weakRow.use_count();
            strongBatchesWhileAsked = weakBatch.use_count();
            // The change is made while the question is open, and after the counts are taken,
            // because removing the row would lower them.
            if (meanwhile == QLatin1String("row deleted"))
                tabOf(grid).itemsList.clear();
            else if (meanwhile == QLatin1String("tab closed"))
                SalesModel::session().tabs().removeAt(grid == SalesGridKind::Main ? 1 : 0);
            else if (meanwhile == QLatin1String("batch rows made anew"))
                row->multipleBatches = {batch->clone()};
            co_return keep;
        };
        // Holds strong references to the row, the tab and, for a batch row edit, the batch row. It
        // is moved into the helper below, since a copy left here would raise the counts measured
        // during the question.
        SalesRowOperations::DiscountEdit edit{grid, row, batchRowEdit ? batch : nullptr, salesTabOf(grid), text};
        const std::optional<SalesRowOperations::SettledDiscount> result =
            QCoro::waitFor(SalesRowOperations::editDiscountAcrossLossAlert(std::move(edit), ask));

        // Comparing the whole list also proves the number of questions: exactly one when there is
        // a loss, none otherwise.
        QCOMPARE(asked, question.isEmpty() ? QStringList() : QStringList{QStringLiteral("Loss Alert! ") + question});
        if (!question.isEmpty()) {
            // Two owners each: the tab's list and the local row, then the row's batch list and the
            // local batch. A reference kept by the helper would make it 3.
            QCOMPARE(strongRowsWhileAsked, 2L);
            QCOMPARE(strongBatchesWhileAsked, 2L);
        }
        QCOMPARE(result.has_value(), settled);
        // Checked for unsettled edits as well, where the discount must be what the edit wrote
        // before asking.
        QCOMPARE(batchRowEdit ? batch->discount : row->discount, discountAfter);
        if (settled) {
            QCOMPARE(resultOf(result->result), QStringLiteral("recalculate, refresh"));
            QCOMPARE(result->now.row, row);
            QCOMPARE(&result->now.base(), &tabOf(grid));
            // An item row edit gives back no batch row, so the caller can tell the two kinds
            // apart.
            QCOMPARE(result->now.batchRow, batchRowEdit ? batch : nullptr);
        }
    }

    void aHeldRowOfAnEndedSessionIsGone()
    {
        auto row = pricedRow(false);
        m_sales->itemsList = {row};
        const HeldSalesRow hold(row, SalesTab{m_sales, nullptr});
        // Shows the hold was good to begin with, so that the failure at the end is due to the new
        // session.
        QVERIFY(hold.lock());
        // Signing in again makes a new session; the old tab is not open in it.
        m_fixture.reset();
        // The old fixture is destroyed first, because a plain assignment would build the new one
        // while the old still existed. m_sales keeps the old tab and its row alive, so the hold
        // fails on the session and not on freed memory.
        m_fixture = std::make_unique<AppFixture>();
        QVERIFY(!hold.lock());
    }

    void chooseItem_data()
    {
        QTest::addColumn<SalesGridKind>("grid");
        QTest::addColumn<QString>("warning");
        QTest::addColumn<QString>("skuID");
        QTest::addColumn<QString>("itemName");
        // The two grids take opposite parts of the item. The main grid writes the SKU and leaves
        // the typed name, while the compact grid writes the name and leaves the SKU empty. Rows in
        // the warning count from 1.
        QTest::newRow("main names the other rows") << SalesGridKind::Main
                                                   << "This item is already added in row 1, 2." << "A" << "typed";
        QTest::newRow("compact only takes the name") << SalesGridKind::Compact << "" << "" << "Dolo 650";
    }
    void chooseItem()
    {
        QFETCH(SalesGridKind, grid);
        QFETCH(QString, warning);
        QFETCH(QString, skuID);
        QFETCH(QString, itemName);
        auto a1 = pricedRow(false);
        auto a2 = pricedRow(false);
        a1->skuID = a2->skuID = QStringLiteral("A");
        auto chosen = std::make_shared<SalesGridData>();
        chosen->itemName = QStringLiteral("typed");
        tabOf(grid).itemsList = {a1, a2, chosen};
        SalesItemSearchModel item;
        item.skuID = QStringLiteral("A");
        item.medicineName = QStringLiteral("Dolo 650");
        // Filled beforehand so that emptying the search results can be seen; both grids must do
        // it.
        tabOf(grid).itemsSearchList = {item};
        // The 3 matches the chosen row's place counted from 1, and the warning names only rows 1
        // and 2.
        const SalesRowEditResult result = SalesRowOperations::chooseItem(grid, *chosen, tabOf(grid), item, 3);
        QCOMPARE(result.warning, warning);
        QVERIFY(result.refresh);
        QVERIFY(tabOf(grid).itemsSearchList.isEmpty());
        QCOMPARE(chosen->skuID, skuID);
        QCOMPARE(chosen->itemName, itemName);
        // The main grid also marks rows that were there before as duplicates, not just the one
        // being filled.
        QCOMPARE(a1->isDuplicateSku, grid == SalesGridKind::Main);
    }

    void afterAllocation_data()
    {
        // The values below are wrapped in qint64() because QtTest requires each one to have
        // exactly its column's type.
        QTest::addColumn<qint64>("shortfall");
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("result");
        const QString off = QStringLiteral("warns You have entered quantity more than avialable. Please enable negative "
                                           "inventory from setup if you want.");
        QTest::newRow("all placed") << qint64(0) << false << false << "";
        QTest::newRow("short, setting off") << qint64(3) << false << false << off;
        // The store setting outranks the row: permission given to the row earlier does not help
        // once the setting is off.
        QTest::newRow("short, setting off, row allowed before") << qint64(3) << false << true << off;
        QTest::newRow("short, first time") << qint64(3) << true << false << "asks to sell beyond stock";
        // Once the row has been allowed, a further shortfall passes without asking again.
        QTest::newRow("short, row allowed before") << qint64(3) << true << true << "";
    }
    void afterAllocation()
    {
        QFETCH(qint64, shortfall);
        QFETCH(bool, allowed);
        QFETCH(bool, enabled);
        QFETCH(QString, result);
        // A static setting outlives the row under test, so each data row sets it before the call.
        StoreSettings::allowNegativeInventory = allowed;
        SalesGridData row;
        row.isNegativeInventoryEnabled = enabled;
        const SalesRowEditResult r = SalesRowOperations::afterAllocation(row, shortfall);
        QCOMPARE(resultOf(r), result);
        QCOMPARE(r.question == SalesRowEditResult::Question::NegativeInventory, result.startsWith("asks"));
    }

    void allowingBeyondStockOffersThePlaceholderOnce()
    {
        auto row = pricedRow(false);
        // Called twice to show that a repeat adds no second placeholder batch.
        SalesRowOperations::allowBeyondStock(*row);
        SalesRowOperations::allowBeyondStock(*row);
        QVERIFY(row->isNegativeInventoryEnabled);
        int placeholders = 0;
        for (const SalesInventoryItemData &batch : row->sellableBatches.items())
            placeholders += batch.batchNo == QLatin1String("Dummy001") ? 1 : 0;
        // Exactly 1 proves both sides: the first call adds the placeholder and the second does
        // not.
        QCOMPARE(placeholders, 1);
    }
};

// Supplies main() and runs the private slots. The .moc file is included after it because a
// Q_OBJECT class defined in a .cpp file needs its generated code compiled in the same unit.
QTEST_MAIN(TestRowOperations)
#include "test_row_operations.moc"
