// Returning items of a past sale: the return dialog's quantities become the
// return row's batch rows.
#include "core/session/store_settings.h"
#include "sales/controllers/common_sales_controller.h"
#include "sales/controllers/main_sales_controllers.h"
#include "sales/model/sales_grid_data.h"
#include "sales/model/sales_model.h"
#include "sales/model/sales_tab_model.h"
#include "support/app_fixture.h"
#include "support/log_lines.h"

#include <QSignalSpy>
#include <QtTest>
#include <memory>

namespace {

// A past batch offered for return with the quantities typed in the dialog.
ReturnMedicineModel offer(const QString &batchNo, const QString &packs, const QString &loose, bool aux = false)
{
    // Both limits lie above every quantity the cases below type, at most 2 packs and 4 loose
    // units, so these tests never reach a ceiling on what may be returned.
    ReturnMedicineModel entry;
    entry.returnableBulk = 5;
    entry.returnableLoose = 9;
    entry.returnBulkController = packs;
    entry.returnLooseController = loose;
    // A reference into the entry, so filling it fills the offer that is returned.
    SalesMultipleBatchGridData &past = *entry.pastBatch;
    past.batchNo = batchNo;
    past.expiry = QStringLiteral("Mar-28");
    past.originalExpiryDate = QStringLiteral("25/03/2028");
    // MRP 100 less 10 percent discount gives the 90 a pack that the totals below are worked out
    // from.
    past.mrp = QStringLiteral("100");
    past.discount = QStringLiteral("10");
    past.gst = QStringLiteral("12");
    past.sellRate = QStringLiteral("1"); // never copied: worked out again
    past.batchInventory.inventoryID = QStringLiteral("INV-") + batchNo;
    past.batchInventory.batchNo = batchNo;
    past.batchInventory.isAuxSale = aux;
    return entry;
}

// Batch number, packs and loose units of each batch row.
using Lines = QList<std::tuple<QString, QString, QString>>;

} // namespace

// The test data table stores its cells as QVariant, which needs a registered meta type; the macro
// has to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(Lines)
Q_DECLARE_METATYPE(ReturnMedicineModel)

class TestReturnPastItems : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_fixture;
    // Shared with the session's tab list, so what the controller changes in the tab can be read
    // here.
    std::shared_ptr<SalesTabModel> m_tab;
    // The tab's first item row, the same object the tab holds rather than a copy.
    std::shared_ptr<SalesGridData> m_row;

    // Flattens the batch rows to text in their stored order, so one comparison checks the number
    // of rows, their order and both quantities.
    static Lines linesOf(const SalesGridData &row)
    {
        Lines out;
        for (const auto &batch : row.multipleBatches)
            out.append({batch->batchNo, batch->quantityBulk, batch->quantityLoose});
        return out;
    }

private Q_SLOTS:
    // Builds a fresh tab with one return row for each test and data row. The session is a
    // singleton, so it is emptied before the new tab goes in and becomes the current one.
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        m_tab = std::make_shared<SalesTabModel>();
        SalesModel::session().resetSalesViewModel();
        SalesModel::session().tabs().replaceAll({SalesTab{m_tab, nullptr}});
        SalesModel::session().currentSalesTabIndex = 0;
        m_row = m_tab->itemsList.first();
        m_row->isReturnRow = true;
        m_row->skuID = QStringLiteral("SKU-1");
        m_row->itemName = QStringLiteral("Parsanvo 500");
        // The row and its selected item both carry the SKU and the name, so they are set to agree.
        m_row->selectedItem.skuID = m_row->skuID;
        m_row->selectedItem.medicineName = m_row->itemName;
        // Ten units to a pack set the price of a loose unit: 90 / 10 = 9.
        m_row->selectedItem.pack = QStringLiteral("10 Tablets");
        m_row->gst = QStringLiteral("12");
    }
    // The test's own pointers go first, then the session's tabs, and the fixture last, because it
    // was created before all of them.
    void cleanup()
    {
        m_row.reset();
        m_tab.reset();
        SalesModel::session().resetSalesViewModel();
        StoreSettings::isCrossSalesAllowed = false;
        m_fixture.reset();
    }

    void chosenQuantitiesBecomeBatchRows_data()
    {
        QTest::addColumn<bool>("sellLoose");
        QTest::addColumn<QList<ReturnMedicineModel>>("offers");
        QTest::addColumn<Lines>("lines");
        // The item is not sold loose, so the typed 3 comes out as 0 while the 2 packs stay.
        QTest::newRow("packs only: loose units typed are ignored")
            << false << QList<ReturnMedicineModel>{offer("B1", "2", "3")} << Lines{{"B1", "2", "0"}};
        QTest::newRow("a batch left at 0 and 0 gets no row")
            << true << QList<ReturnMedicineModel>{offer("B1", "0", "0"), offer("B2", "1", "0")} << Lines{{"B2", "1", "0"}};
        QTest::newRow("loose units alone of a loose item")
            << true << QList<ReturnMedicineModel>{offer("B1", "0", "4")} << Lines{{"B1", "0", "4"}};
        // B1 has no packs, and its 4 loose units do not count for a pack item, so it is dropped
        // just like a batch left at 0 and 0.
        QTest::newRow("loose units alone of a pack item are nothing; packs elsewhere")
            << false << QList<ReturnMedicineModel>{offer("B1", "0", "4"), offer("B2", "1", "0")} << Lines{{"B2", "1", "0"}};
        // Text that is no number decides only whether a batch gets a row. B1 reads as 0 and 0 and
        // is dropped; B2 has 1 pack, so it gets a row, and its "x" is carried over unchanged.
        QTest::newRow("unreadable text counts as 0")
            << true << QList<ReturnMedicineModel>{offer("B1", "abc", "x"), offer("B2", "1", "x")} << Lines{{"B2", "1", "x"}};
        // B9 comes before B1 in the offers and must stay there: the rows are not sorted by batch
        // number.
        QTest::newRow("past order kept")
            << true << QList<ReturnMedicineModel>{offer("B9", "1", "0"), offer("B1", "0", "2")}
            << Lines{{"B9", "1", "0"}, {"B1", "0", "2"}};
    }
    void chosenQuantitiesBecomeBatchRows()
    {
        QFETCH(bool, sellLoose);
        QFETCH(QList<ReturnMedicineModel>, offers);
        QFETCH(Lines, lines);
        m_row->selectedItem.sellLoose = sellLoose;
        m_row->returnMedicines = offers;
        // The call returns a coroutine task; waitFor runs the event loop until it has finished, so
        // the checks after it see the final row.
        QCoro::waitFor(MainSalesControllers::onPressReturn(m_tab, m_row));
        QCOMPARE(linesOf(*m_row), lines);
        QVERIFY(m_row->isReturnRow);
        QVERIFY(logContains(QStringLiteral("SALES      |  inside return function for medicine: Parsanvo 500")));
    }

    // With a single batch the item row shows that batch's own values, and the multiple-batch flag
    // stays off although one batch row exists beneath it.
    void oneBatchShowsOnTheItemRow()
    {
        m_row->selectedItem.sellLoose = false;
        m_row->returnMedicines = {offer("B1", "2", "3")};
        QCoro::waitFor(MainSalesControllers::onPressReturn(m_tab, m_row));
        QCOMPARE(m_row->batchNo, QStringLiteral("B1"));
        QCOMPARE(m_row->expiry, QStringLiteral("Mar-28"));
        QCOMPARE(m_row->originalExpiryDate, QStringLiteral("25/03/2028"));
        QCOMPARE(m_row->mrp, QStringLiteral("100"));
        QCOMPARE(m_row->discount, QStringLiteral("10"));
        QCOMPARE(m_row->quantityBulk, QStringLiteral("2"));
        // The typed 3 is gone here too, since the item is not sold loose.
        QCOMPARE(m_row->quantityLoose, QStringLiteral("0"));
        QVERIFY(!m_row->hasMultipleBatches);
        const SalesMultipleBatchGridData &batch = *m_row->multipleBatches.first();
        QCOMPARE(batch.batchInventory.inventoryID, QStringLiteral("INV-B1"));
        QCOMPARE(batch.gst, QStringLiteral("12"));
        // Priced again from MRP and discount: 2 packs at 90.
        QCOMPARE(CommonSalesController::convertToDouble(batch.sellRate), 90.0);
        // A return counts as a negative amount: 2 packs at 90 give -180. The tab holds no sale to
        // set against it, so the net total is the same.
        QCOMPARE(m_tab->totalAmountReturn.toDouble(), -180.0);
        QCOMPARE(m_tab->totalAmountNet.toDouble(), -180.0);
        QVERIFY(logContains(QStringLiteral("SALES      |  adding return item to grid data: B1")));
    }

    // Two batches cannot share one cell, so batch, expiry, MRP and discount show a star, while
    // quantities are added up: 1 + 2 packs and 3 + 4 loose units.
    void twoBatchesShowAStarAndTheSums()
    {
        m_row->selectedItem.sellLoose = true;
        m_row->returnMedicines = {offer("B1", "1", "3"), offer("B2", "2", "4")};
        QCoro::waitFor(MainSalesControllers::onPressReturn(m_tab, m_row));
        for (const QString *cell : {&m_row->batchNo, &m_row->expiry, &m_row->mrp, &m_row->discount})
            QCOMPARE(*cell, QStringLiteral("*"));
        QVERIFY(m_row->hasMultipleBatches);
        QCOMPARE(m_row->quantityBulk, QStringLiteral("3"));
        QCOMPARE(m_row->quantityLoose, QStringLiteral("7"));
        // 1 pack and 3 of 10 loose, then 2 packs and 4 loose, at 90 a pack.
        QCOMPARE(m_tab->totalAmountReturn.toDouble(), -(117.0 + 216.0));
    }

    void anAuxiliaryBatchGoesToTheAuxiliaryReturn()
    {
        // One pack of each batch, alike but for the auxiliary flag, so each total must receive
        // exactly one 90.
        m_row->returnMedicines = {offer("B1", "1", "0", true), offer("B2", "1", "0")};
        QCoro::waitFor(MainSalesControllers::onPressReturn(m_tab, m_row));
        const auto &batches = m_row->multipleBatches;
        QVERIFY(batches.at(0)->batchInventory.isAuxSale);
        QVERIFY(CommonSalesController::isAuxBatchRow(*m_tab, *m_row, *batches.at(0)));
        QVERIFY(!CommonSalesController::isAuxBatchRow(*m_tab, *m_row, *batches.at(1)));
        // The two return totals are kept apart: the auxiliary 90 is not counted again in the
        // ordinary one.
        QCOMPARE(m_tab->totalAmountReturnAux.toDouble(), -90.0);
        QCOMPARE(m_tab->totalAmountReturn.toDouble(), -90.0);
    }

    // With nothing typed the row keeps what it showed, rather than a return
    // row with no batch rows.
    void nothingChosenLeavesTheRowAsItWas()
    {
        // Cleared on purpose, since init sets it: the last check can then show that pressing
        // return without quantities does not turn the row into a return row.
        m_row->isReturnRow = false;
        auto earlier = std::make_shared<SalesMultipleBatchGridData>();
        earlier->batchNo = QStringLiteral("OLD");
        m_row->multipleBatches = {earlier};
        m_row->batchNo = QStringLiteral("OLD");
        m_row->quantityBulk = QStringLiteral("1");
        // Empty text counts as 0 just as "0" does, so neither batch is chosen.
        m_row->returnMedicines = {offer("B1", "0", "0"), offer("B2", "", "")};
        QCoro::waitFor(MainSalesControllers::onPressReturn(m_tab, m_row));
        QCOMPARE(m_row->multipleBatches.size(), 1);
        // Compares pointers: the very same batch row must still be there, not an equal copy.
        QCOMPARE(m_row->multipleBatches.first(), earlier);
        QCOMPARE(m_row->batchNo, QStringLiteral("OLD"));
        QCOMPARE(m_row->quantityBulk, QStringLiteral("1"));
        QVERIFY(!m_row->isReturnRow);
        QVERIFY(logContains(QStringLiteral("nothing to return for medicine: Parsanvo 500, the row stays as it was")));
    }

    void loadingFlagNotifies()
    {
        MainSalesControllers controllers;
        // The spy must exist before the first call, as it records only signals sent after it is
        // connected.
        QSignalSpy spy(&controllers, &ChangeNotifier::changed);
        controllers.setLoading(*m_tab, true);
        QVERIFY(m_tab->isLoading);
        controllers.setLoading(*m_tab, false);
        QVERIFY(!m_tab->isLoading);
        // One signal for switching on and one for switching off.
        QCOMPARE(spy.count(), 2);
    }
};

// Provides main and runs the private slots. The class is declared in a source file, so its
// generated moc code has to be included below.
QTEST_MAIN(TestReturnPastItems)
#include "test_return_past_items.moc"
