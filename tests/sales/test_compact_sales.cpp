// Stored compact sales and the compact counter's auto-drafts rebuilt into the compact-sales tab.
#include "core/network/api_constants.h"
#include "core/views/flash_bar.h"
#include "sales/controllers/small_sales_controllers.h"
#include "sales/model/sales_grid_data.h"
#include "sales/model/sales_model.h"
#include "sales/model/sales_tab_model.h"
#include "sales/model/small_sales_model.h"
#include "sales/utils/sales_data_normalize_util.h"
#include "support/app_fixture.h"
#include "support/backend_process.h"
#include "support/log_lines.h"
#include "support/rest_targets.h"
#include "support/scripted_server.h"
#include "support/seed_files.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

namespace {

// A null inventoryID is replaced by "INV-" and the batch number, while an empty but non-null
// string is stored as it is. The amounts agree with each other: an mrp of 50 less 10 percent is
// 45, so a quantity of 3 totals 135.
QJsonObject line(const QString &skuID, const QString &batchNo, int quantity, const QString &inventoryID = QString())
{
    return QJsonObject{{"skuID", skuID},       {"medicineName", "Item " + skuID}, {"pack", "10 Tablets"},
                       {"batchNo", batchNo},   {"expDate", "Mar-28"},             {"quantity", quantity},
                       {"tablets", 0},         {"mrp", 50},                       {"discount", 10},
                       {"gst", 5},             {"totalAmount", 45 * quantity},   {"unitPrice", 45},
                       {"inventoryID", inventoryID.isNull() ? "INV-" + batchNo : inventoryID}};
}

QJsonObject storedSale(const QJsonArray &lines, const QStringList &invoiceIDs, const QStringList &payModes)
{
    return QJsonObject{{"saleType", "smallSales"},
                       {"medicineArray", lines},
                       {"invoiceID", QJsonArray::fromStringList(invoiceIDs)},
                       {"rowLevelPaymentMode", QJsonArray::fromStringList(payModes)}};
}

} // namespace

// Two servers are in play: the backend process, started once for the whole class, and a scripted
// server made anew for each test. The scripted one is the default base URL, so a test that needs
// real stock has to switch to the backend session itself.
class TestCompactSales : public QObject {
    Q_OBJECT

    BackendProcess m_backend;
    std::unique_ptr<AppFixture> m_fixture;
    std::unique_ptr<ScriptedServer> m_offline;

    // Looks the tab up in the session again on each call, because resetSalesViewModel rebuilds the
    // tabs between tests. The first tab is the compact one, which init verifies.
    std::shared_ptr<SmallSalesModel> compactTab() { return SalesModel::session().salesViewModel().first().small; }

private Q_SLOTS:
    void initTestCase() { QVERIFY2(m_backend.start(), m_backend.output().constData()); }
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        SalesModel::session().resetSalesViewModel();
        SalesModel::session().smallSalesEnabled = true;
        // Starts away from the compact tab at index 0, so a test can see whether opening a sale
        // really switches to it.
        SalesModel::session().currentSalesTabIndex = 1;
        QVERIFY(SalesModel::session().salesViewModel().first().isSmallSales());
        m_offline = std::make_unique<ScriptedServer>();
        // A stock lookup sent here fails with a 404 at once, which the failed lookup test relies
        // on.
        m_offline->setDefaultReply({404, R"({"error":"Request not found"})"});
        ApiConstants::setBaseUrl(m_offline->baseUrl());
    }
    // The sales session outlives a test, so its tabs, flag and index are put back here before the
    // server and the fixture go.
    void cleanup()
    {
        SalesModel::session().resetSalesViewModel();
        SalesModel::session().smallSalesEnabled = false;
        SalesModel::session().currentSalesTabIndex = 0;
        m_offline.reset();
        m_fixture.reset();
    }

    void storedSaleGivesSubmittedRowsAndAFreeRow()
    {
        auto tab = compactTab();
        // Typed text in the free row shows that loading replaces the old rows instead of adding to
        // them.
        tab->itemsList.first()->itemName = QStringLiteral("typed before");
        QSignalSpy notified(tab.get(), &SmallSalesModel::changed);
        const QJsonObject record = storedSale({line("A", "B1", 2), line("B", "B2", 1), line("A", "B3", 3)},
                                              {"BRI26MG0101", "BRIA26MG0101", "BRI26MG0101"}, {"Cash", "UPI", "Cash"});
        QVERIFY(SmallSalesControllers::setBackendDataToView(tab, record, "smallPastSales", m_fixture->pushPage()));
        QCOMPARE(tab->itemsList.size(), 3);
        QCOMPARE(tab->submittedRowCount, 3);
        QVERIFY(!notified.isEmpty());

        const SalesGridData &a = *tab->itemsList.at(0);
        QCOMPARE(a.skuID, QStringLiteral("A"));
        QCOMPARE(a.rowDraftID, QStringLiteral("BRI26MG0101"));
        QCOMPARE(a.paymentMode, QStringLiteral("Cash"));
        QVERIFY(a.isRowSubmitted);
        QVERIFY(a.isPastRow);
        QVERIFY(!a.isAuxSale);
        QCOMPARE(a.multipleBatches.size(), 2);
        QVERIFY(a.hasMultipleBatches);
        for (const QString *cell : {&a.batchNo, &a.expiry, &a.mrp, &a.discount})
            QCOMPARE(*cell, QStringLiteral("*"));
        // The row's quantity is its first line's, not the sum.
        QCOMPARE(a.quantityBulk, QStringLiteral("2"));
        // No stock is loaded for a stored sale: its batch rows get empty records.
        QCOMPARE(a.multipleBatches.first()->batchInventory, SalesInventoryItemData());

        const SalesGridData &b = *tab->itemsList.at(1);
        QCOMPARE(b.paymentMode, QStringLiteral("UPI"));
        QVERIFY(b.isAuxSale);
        QCOMPARE(b.batchNo, QStringLiteral("B2"));
        QVERIFY(!b.hasMultipleBatches);
        // A row with a single batch does carry an inventory record built from the stored line,
        // unlike the merged row above.
        QCOMPARE(b.multipleBatches.first()->batchInventory.inventoryID, QStringLiteral("INV-B2"));
        QVERIFY(b.multipleBatches.first()->batchInventory.isAuxSale);

        // The free row at the end is not submitted, which is why submittedRowCount is 2 less
        // than... the list size would suggest.
        QVERIFY(tab->itemsList.at(2)->skuID.isEmpty());
        QVERIFY(!tab->itemsList.at(2)->isRowSubmitted);
        QVERIFY(!tab->isLoading);
    }

    // Calls the normalizing step directly, without a tab, to see how lines are grouped when the
    // lists run out.
    void shortInvoiceListsFallIntoOneRow()
    {
        const QJsonObject bill = SalesDataNormalizeUtil::normalizePastSmallSales(
            storedSale({line("A", "B1", 1), line("B", "B2", 1), line("C", "B3", 1)}, {"BRI1"}, {}));
        const QJsonArray rows = bill.value("salesItemizedData").toArray();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0).toObject().value("draftID").toString(), QStringLiteral("BRI1"));
        QCOMPARE(rows.at(0).toObject().value("paymentMode").toString(), QString());
        QCOMPARE(rows.at(1).toObject().value("draftID").toString(), QString());
        QCOMPARE(rows.at(1).toObject().value("multipleBatches").toArray().size(), 2);
        // A missing invoice ID does not make a stored row editable: it still counts as submitted.
        QVERIFY(rows.at(1).toObject().value("isRowSubmitted").toBool());
    }

    void seededCompactSaleOpensInItsTab()
    {
        const QJsonObject record = seedFile(QStringLiteral("small_sales.json")).first().toObject();
        QVERIFY(SmallSalesControllers::openSmallSalesFromSalesHistory(record, m_fixture->pushPage()));
        // The index was 1 after init, so 0 means that opening the sale brought the compact tab to
        // the front.
        QCOMPARE(SalesModel::session().currentSalesTabIndex, 0);
        auto tab = compactTab();
        QCOMPARE(tab->itemsList.size(), 3);
        QCOMPARE(tab->itemsList.at(0)->multipleBatches.size(), 2);
        QVERIFY(tab->itemsList.at(1)->isAuxSale);
        QCOMPARE(tab->itemsList.at(1)->paymentMode, QStringLiteral("UPI"));
        QVERIFY(logContains(QStringLiteral("SALES      |  opening past small sales")));
    }

    // With the flag off the call must return false, leave rows and tab index alone, and tell the
    // user through the flash bar.
    void compactSalesOffOpensNothing()
    {
        SalesModel::session().smallSalesEnabled = false;
        auto tab = compactTab();
        const auto row = tab->itemsList.first();
        QWidget *page = m_fixture->pushPage();
        const QJsonObject record = seedFile(QStringLiteral("small_sales.json")).first().toObject();
        QVERIFY(!SmallSalesControllers::openSmallSalesFromSalesHistory(record, page));
        QCOMPARE(tab->itemsList.size(), 1);
        // Compares the shared pointers, so a fresh row with equal content would fail too.
        QCOMPARE(tab->itemsList.first(), row);
        QCOMPARE(SalesModel::session().currentSalesTabIndex, 1);
        QVERIFY(logContains(QStringLiteral("SALES      |  small sales not available for this pos.")));
        FlashBar *bar = FlashBar::current(page->window());
        QVERIFY(bar);
        QCOMPARE(bar->text(), QStringLiteral("Small sales not allowed for this device. Please contact store admin."));
    }

    void autoDraftsLoadWithTheirStock()
    {
        // The stock lookups need a backend that knows the batches, so the session leaves the
        // scripted server for this test.
        QVERIFY(useStandInSession(m_backend));
        BackendTestClient client(m_backend.baseUrl());
        const HttpResult reply = client.get("getSmallSalesDrafts/", client.sessionHeaders(kDemoPhone, kDemoStore));
        QCOMPARE(reply.status, 200);
        // The drafts field is a string that itself holds JSON, so it is parsed a second time after
        // the reply.
        const QJsonArray drafts = QJsonDocument::fromJson(reply.object().value("drafts").toString().toUtf8()).array();
        QVERIFY(!drafts.isEmpty());
        const QJsonArray lines = drafts.first().toObject().value("medicineArray").toArray();
        QCOMPARE(lines.size(), 2);

        auto tab = compactTab();
        QSignalSpy notified(tab.get(), &SmallSalesModel::changed);
        QVERIFY(SmallSalesControllers::setBackendDataToView(tab, drafts.first().toObject(), "smallSalesDraft",
                                                            m_fixture->pushPage()));
        // The rows go on loading their stock after the call returned.
        QCOMPARE(notified.size(), 1);
        // The first notification comes with the rows, the second once their stock has been loaded.
        // Checking the batches before the second would race with the lookups.
        QTRY_COMPARE(notified.size(), 2);
        QCOMPARE(tab->itemsList.size(), 3);
        // Two drafted rows and the free row make three, but none of them is submitted.
        QCOMPARE(tab->submittedRowCount, 0);
        for (int i = 0; i < 2; ++i) {
            const QJsonObject stored = lines.at(i).toObject();
            const SalesGridData &row = *tab->itemsList.at(i);
            QCOMPARE(row.rowDraftID, stored.value("draftID").toString());
            QVERIFY(row.rowDraftID.startsWith(QStringLiteral("BSD_")));
            QCOMPARE(row.paymentMode, stored.value("paymentMode").toString());
            QVERIFY(!row.isRowSubmitted);
            QVERIFY(!row.isPastRow);
            QVERIFY(!row.allBatches.isEmpty());
            QCOMPARE(row.quantityBulk, QString::number(stored.value("quantity").toInt()));
            // The batch row sells from the loaded batch of its number.
            const SalesInventoryItemData &stock = row.multipleBatches.first()->batchInventory;
            QCOMPARE(stock.batchNo, stored.value("batchNo").toString());
            QCOMPARE(stock.inventoryID, stored.value("inventoryID").toString());
            QCOMPARE(row.isNegativeInventoryEnabled, stored.value("isNegativeInventoryEnabled").toBool());
            // With negative inventory enabled, the placeholder batch Dummy001 comes after the
            // loaded ones in the sellable list.
            if (row.isNegativeInventoryEnabled)
                QCOMPARE(row.sellableBatches.last().batchNo, QStringLiteral("Dummy001"));
        }
        QVERIFY(tab->itemsList.at(2)->skuID.isEmpty());
    }

    void emptyAutoDraftLeavesOneEmptyRow()
    {
        auto tab = compactTab();
        // A second row is added first, so a final size of 1 proves that the old rows were dropped
        // and the list was not left empty.
        tab->itemsList.append(std::make_shared<SalesGridData>());
        QVERIFY(SmallSalesControllers::setBackendDataToView(tab, QJsonObject{{"medicineArray", QJsonArray()}},
                                                            "smallSalesDraft", m_fixture->pushPage()));
        QCOMPARE(tab->itemsList.size(), 1);
        QVERIFY(tab->itemsList.first()->skuID.isEmpty());
        QCOMPARE(tab->submittedRowCount, 0);
    }

    void autoDraftRowWhoseLookupFailsKeepsItsValues()
    {
        // In a draft the ID and payment mode sit on the line itself, not in lists beside the lines
        // as in a stored sale.
        QJsonObject stored = line("A", "B1", 2);
        stored.insert("draftID", "BSD_1");
        stored.insert("paymentMode", "Card");
        auto tab = compactTab();
        QSignalSpy notified(tab.get(), &SmallSalesModel::changed);
        QVERIFY(SmallSalesControllers::setBackendDataToView(tab, QJsonObject{{"medicineArray", QJsonArray{stored}}},
                                                            "smallSalesDraft", m_fixture->pushPage()));
        // The second notification must arrive even though the lookup got a 404, otherwise a failed
        // lookup would leave the tab waiting.
        QTRY_COMPARE(notified.size(), 2);
        const SalesGridData &row = *tab->itemsList.first();
        QCOMPARE(row.batchNo, QStringLiteral("B1"));
        QCOMPARE(row.paymentMode, QStringLiteral("Card"));
        // No stock was loaded, so there is nothing to sell from, yet the stored batch number and
        // payment mode stay in the row.
        QVERIFY(row.sellableBatches.isEmpty());
        QCOMPARE(row.multipleBatches.first()->batchInventory, SalesInventoryItemData());
    }

    void unreadableRecordLeavesTheTab()
    {
        auto tab = compactTab();
        const auto row = tab->itemsList.first();
        // Here medicineArray is a string instead of an array. The call must fail before it touches
        // the rows, unlike an empty array, which is a valid draft and clears them.
        QVERIFY(!SmallSalesControllers::setBackendDataToView(tab, QJsonObject{{"medicineArray", "none"}},
                                                             "smallPastSales", m_fixture->pushPage()));
        QCOMPARE(tab->itemsList.size(), 1);
        QCOMPARE(tab->itemsList.first(), row);
        QVERIFY(logContains(QStringLiteral("stored compact sale not loaded: ")));
    }
};

QTEST_MAIN(TestCompactSales)
#include "test_compact_sales.moc"
