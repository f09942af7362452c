// Batches of bill rows: a past sale's stock reloaded in one request with what
// the sale took added back, and the allocation hand-offs of the grids.
#include "core/network/api_constants.h"
#include "sales/controllers/batching_split_controller.h"
#include "sales/controllers/common_sales_controller.h"
#include "sales/controllers/main_sales_controllers.h"
#include "sales/model/sales_model.h"
#include "sales/model/sales_tab_model.h"
#include "support/app_fixture.h"
#include "support/backend_process.h"
#include "support/log_lines.h"
#include "support/rest_targets.h"
#include "support/sales_tabs.h"
#include "support/scripted_server.h"
#include "support/seed_files.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>
#include <memory>

namespace {

// A batch as the stock reply holds it: the batch number stands under batchID, loose units are
// nested in an object of their own, and the expiry is an ISO date.
QJsonObject batchRecord(const QString &inventoryID, const QString &batchNo, qint64 packs, qint64 loose,
                        const QString &expDate = QStringLiteral("2028-05-31"))
{
    return QJsonObject{{"inventoryID", inventoryID},
                       {"batchID", batchNo},
                       {"expDate", expDate},
                       {"sellableInventory", packs},
                       {"looseInventoryDetails", QJsonObject{{"sellableInventory", loose}}},
                       {"mrp", 100.0}};
}

// The same batch as a past bill line holds it, with other keys: batchNo, flat quantities, the
// expiry in two display forms and the MRP as text. The inventory ID is the key both shapes share.
QJsonObject pastLine(const QString &inventoryID, const QString &batchNo, qint64 packs, qint64 loose)
{
    return QJsonObject{{"inventoryID", inventoryID}, {"batchNo", batchNo},       {"quantityBulk", packs},
                       {"quantityLoose", loose},     {"expiryDate", "May-28"}, {"originalExpiryDate", "31/05/2028"},
                       {"mrp", "120.5"}};
}

// The part of a batch that the stock tests compare: its ID, and packs and loose units both as
// sellable and as available.
struct Offer {
    QString inventoryID;
    qint64 sellableBulk = 0;
    qint64 sellableLoose = 0;
    qint64 availableBulk = 0;
    qint64 availableLoose = 0;
    // Lets a whole list of offers be compared in one check, order included.
    bool operator==(const Offer &) const = default;
};

// Keeps the order of the batches, so a batch added twice or in the wrong place shows up in the
// comparison.
QList<Offer> offersOf(const QList<SalesInventoryItemData> &batches)
{
    QList<Offer> offers;
    for (const SalesInventoryItemData &b : batches)
        offers.append({b.inventoryID, b.sellableBulk, b.sellableLoose, b.availableBulk, b.availableLoose});
    return offers;
}

// A row with an item picked. SKU and pack are set on the row and on its selected item, because a
// row whose selected item has no SKU is passed over when stock is loaded.
std::shared_ptr<SalesGridData> itemRow(const QString &skuID, const QString &pack = QStringLiteral("10 Tablets"))
{
    auto row = std::make_shared<SalesGridData>();
    row->skuID = skuID;
    row->selectedItem.skuID = skuID;
    row->pack = pack;
    row->selectedItem.pack = pack;
    return row;
}

SalesInventoryItemData stockBatch(const QString &inventoryID, const QString &batchNo, qint64 packs,
                                  const QString &expiry = QStringLiteral("31/05/2028"))
{
    SalesInventoryItemData batch;
    batch.inventoryID = inventoryID;
    batch.batchNo = batchNo;
    batch.originalExpiryDate = expiry;
    // Sellable and available start out equal, and loose units stay at their default.
    batch.sellableBulk = batch.availableBulk = packs;
    batch.mrp = 100.0;
    return batch;
}

// The sellable seed batches of a SKU in the store, by inventory ID.
QHash<QString, qint64> seedSellable(const QString &storeID, const QString &skuID)
{
    QHash<QString, qint64> packs;
    for (const QJsonValue &value : seedFile("inventory_batches.json")) {
        const QJsonObject b = value.toObject();
        // Either packs or loose units make a batch sellable. A batch with loose units alone is
        // therefore listed too, with 0 packs.
        if (b.value("storeID").toString() == storeID && b.value("skuID").toString() == skuID
            && (b.value("sellableInventory").toInteger() > 0
                || b.value("looseInventoryDetails").toObject().value("sellableInventory").toInteger() > 0))
            packs.insert(b.value("inventoryID").toString(), b.value("sellableInventory").toInteger());
    }
    return packs;
}

// Keyed by inventory ID so that the order of batches does not matter; if an ID came twice, the
// last one would win.
QHash<QString, qint64> packsByID(const SellableBatches &batches)
{
    QHash<QString, qint64> packs;
    for (const SalesInventoryItemData &b : batches)
        packs.insert(b.inventoryID, b.sellableBulk);
    return packs;
}

} // namespace

// Needed for the lists of expected batches to be columns of the data table.
Q_DECLARE_METATYPE(QList<Offer>)

class TestRowBatches : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_fixture;
    // The one bill tab of the test; each test puts its own rows into it.
    std::shared_ptr<SalesTabModel> m_tab;

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        m_tab = openOneBillTab();
    }
    // Lets go of the tab before clearing the session, and removes the fixture last.
    void cleanup()
    {
        m_tab.reset();
        SalesModel::session().resetSalesViewModel();
        m_fixture.reset();
    }

    // Each case gives the stock records and the past sale's lines, then the two lists expected
    // from them: the batches the row can sell from, and the wider list for the side view.
    void aSkuRecordBecomesTheRowsBatches_data()
    {
        QTest::addColumn<QJsonArray>("batches");
        QTest::addColumn<QJsonArray>("past");
        QTest::addColumn<QList<Offer>>("offered");
        QTest::addColumn<QList<Offer>>("all");
        // The stock is 0, but the past sale took 2 packs, so 0 + 2 = 2 can be sold again when that
        // bill is reopened. The side view gets the stock record and the added batch, so the same
        // ID stands there twice.
        QTest::newRow("a past sale's sold-out batch is offered again")
            << QJsonArray{batchRecord("INV-1", "B1", 0, 0)} << QJsonArray{pastLine("INV-1", "B1", 2, 0)}
            << QList<Offer>{{"INV-1", 2, 0, 2, 0}} << QList<Offer>{{"INV-1", 0, 0, 0, 0}, {"INV-1", 2, 0, 2, 0}};
        // What the sale took is added to the stock: 5 + 2 = 7 packs and 3 + 4 = 7 loose units. The
        // side view keeps the plain stock figures, 5 and 3.
        QTest::newRow("a past sale's batch in stock offers both")
            << QJsonArray{batchRecord("INV-1", "B1", 5, 3)} << QJsonArray{pastLine("INV-1", "B1", 2, 4)}
            << QList<Offer>{{"INV-1", 7, 7, 7, 7}} << QList<Offer>{{"INV-1", 5, 3, 5, 3}};
        // Despite its huge stock, the batch numbered Dummy001 must not be offered for sale.
        QTest::newRow("the placeholder batch is in the side view only")
            << QJsonArray{batchRecord("INV-D", "Dummy001", 1000000, 0), batchRecord("INV-2", "B2", 3, 0)} << QJsonArray{}
            << QList<Offer>{{"INV-2", 3, 0, 3, 0}} << QList<Offer>{{"INV-D", 1000000, 0, 1000000, 0}, {"INV-2", 3, 0, 3, 0}};
        QTest::newRow("no stock: side view only; loose stock alone is offered")
            << QJsonArray{batchRecord("INV-1", "B1", 0, 0), batchRecord("INV-2", "B2", 0, 4)} << QJsonArray{}
            << QList<Offer>{{"INV-2", 0, 4, 0, 4}} << QList<Offer>{{"INV-1", 0, 0, 0, 0}, {"INV-2", 0, 4, 0, 4}};
        // A record without expiry date cannot be read. It and the empty object are skipped one by
        // one, so B2 still arrives in both lists.
        QJsonObject undated = batchRecord("INV-3", "B3", 4, 0);
        undated.remove("expDate");
        QTest::newRow("an unreadable batch is dropped, the others stay")
            << QJsonArray{undated, batchRecord("INV-2", "B2", 3, 0), QJsonObject{}} << QJsonArray{}
            << QList<Offer>{{"INV-2", 3, 0, 3, 0}} << QList<Offer>{{"INV-2", 3, 0, 3, 0}};
    }
    void aSkuRecordBecomesTheRowsBatches()
    {
        QFETCH(QJsonArray, batches);
        QFETCH(QJsonArray, past);
        QFETCH(QList<Offer>, offered);
        QFETCH(QList<Offer>, all);
        auto row = itemRow("SKU-A");
        // An old batch that no case expects: finding it afterwards would mean the lists were added
        // to instead of replaced.
        row->sellableBatches = QList<SalesInventoryItemData>{stockBatch("OLD", "OLD", 9)};
        // The past lines are set only when there are some, so the other cases run with a row that
        // never had a past sale.
        if (!past.isEmpty())
            row->pastSaleBatches = past;
        // The reply mixes its types: sellLoose comes as the text "true", HSN and GST as numbers.
        // The row must end up with a real flag and with plain text.
        MainSalesControllers::_processInventoryDataForRow(
            *row, QJsonObject{{"batches", batches}, {"sellLoose", "true"}, {"hsn", 30049099}, {"gst", 12}});
        QCOMPARE(offersOf(row->sellableBatches), offered);
        QCOMPARE(offersOf(row->allBatches), all);
        QVERIFY(row->selectedItem.sellLoose);
        QCOMPARE(row->selectedItem.hsn, QStringLiteral("30049099"));
        QCOMPARE(row->selectedItem.gst, QStringLiteral("12"));
    }

    // When stock no longer lists the batch, the past line is the only source, so the batch is
    // built from its own number, dates and MRP.
    void aPastLineNotInStockKeepsItsOwnValues()
    {
        auto row = itemRow("SKU-A");
        row->pastSaleBatches = QJsonArray{pastLine("INV-9", "B9", 2, 1)};
        MainSalesControllers::_processInventoryDataForRow(*row, QJsonObject{{"batches", QJsonArray{}}});
        QCOMPARE(row->sellableBatches.size(), 1);
        const SalesInventoryItemData &batch = row->sellableBatches.first();
        QCOMPARE(batch.batchNo, QStringLiteral("B9"));
        QCOMPARE(batch.expiry, QStringLiteral("May-28"));
        QCOMPARE(batch.originalExpiryDate, QStringLiteral("31/05/2028"));
        // The line holds the MRP as the text "120.5"; the batch needs it as a number.
        QCOMPARE(batch.mrp, 120.5);
        // A past line has no such price, so it stays 0 and is not filled from the MRP.
        QCOMPARE(batch.regularBulkPrice, 0.0);
        QVERIFY(!batch.isAuxSale);
        // Missing SKU keys give a row that does not sell loose, without HSN or GST.
        QVERIFY(!row->selectedItem.sellLoose);
        QVERIFY(row->selectedItem.gst.isEmpty());
    }

    // The batches value is text instead of a list. The call logs the error and passes the
    // exception on, and the row keeps the batches it had, so a bad reply never leaves it half
    // filled.
    void aMalformedSkuRecordChangesNothing()
    {
        auto row = itemRow("SKU-A");
        row->sellableBatches = QList<SalesInventoryItemData>{stockBatch("OLD", "OLD", 9)};
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, MainSalesControllers::_processInventoryDataForRow(
                                                         *row, QJsonObject{{"batches", "none"}}));
        QCOMPARE(row->sellableBatches.size(), 1);
        QVERIFY(logContains(QStringLiteral(" Error processing inventory for row: ")));
    }

    void aPastSaleReloadsEveryRowsStockAtOnce()
    {
        BackendProcess backend;
        QVERIFY2(backend.start(), backend.output().constData());
        QVERIFY(useStandInSession(backend));
        const QString skuA = QStringLiteral("SKU-000001");
        const QString skuB = QStringLiteral("SKU-000002");
        // The expected stock is taken from the same seed data, so the test does not repeat its
        // numbers.
        const QHash<QString, qint64> stockA = seedSellable(kDemoStore, skuA);
        QVERIFY(!stockA.isEmpty());
        // A QHash has no fixed order, so this is an arbitrary batch; the checks below hold for
        // whichever one it is.
        const QString batchA = stockA.keys().first();
        // Two rows of one SKU, each with its own sold line, and a row of another SKU.
        auto first = itemRow(skuA);
        first->pastSaleBatches = QJsonArray{pastLine(batchA, "X", 2, 0)};
        auto second = itemRow(skuB);
        auto third = itemRow(skuA);
        third->pastSaleBatches = QJsonArray{pastLine(batchA, "X", 1, 0)};
        // A row with no item at all, like the blank line of a bill; it must not disturb the
        // loading.
        auto noItem = std::make_shared<SalesGridData>();
        auto unpicked = itemRow("SKU-000003");
        // The row has a SKU but its selected item has none. Such a row is not loaded and keeps its
        // old batch.
        unpicked->selectedItem.skuID.clear();
        unpicked->sellableBatches = QList<SalesInventoryItemData>{stockBatch("OLD", "OLD", 9)};
        m_tab->itemsList = {first, second, third, noItem, unpicked};

        QCoro::waitFor(MainSalesControllers::loadInventoryForAllItemsInBatch(m_tab, m_fixture->pushPage()));
        QHash<QString, qint64> expectedFirst = stockA;
        // Each row gets back only what its own line sold. The first and third rows share the SKU
        // and the batch, yet one gains 2 packs and the other 1; adding both lines to both rows
        // would give 3.
        expectedFirst[batchA] += 2;
        QHash<QString, qint64> expectedThird = stockA;
        expectedThird[batchA] += 1;
        QCOMPARE(packsByID(first->sellableBatches), expectedFirst);
        QCOMPARE(packsByID(third->sellableBatches), expectedThird);
        QCOMPARE(packsByID(second->sellableBatches), seedSellable(kDemoStore, skuB));
        QCOMPARE(unpicked->sellableBatches.size(), 1);
        // The count of 2 matches the different SKUs asked for, not the three rows that were
        // filled.
        QVERIFY(logContains(QStringLiteral(" Batch inventory loading completed for 2")));
    }

    void oneRequestAndAShortReplyLeavesTheRestAlone()
    {
        ScriptedServer server;
        ApiConstants::setBaseUrl(server.baseUrl());
        // One record for two SKUs asked. The record names no SKU, so its place in the reply is
        // what ties it to SKU-A.
        const QJsonArray reply{QJsonArray{QJsonObject{{"batches", QJsonArray{batchRecord("INV-A", "BA", 4, 0)}}}}};
        server.setReply("/getInventoryDetailsBySKUIdMultiple/",
                        {200, QJsonDocument(reply).toJson(QJsonDocument::Compact)});
        auto a = itemRow("SKU-A");
        auto b = itemRow("SKU-B");
        b->sellableBatches = QList<SalesInventoryItemData>{stockBatch("OLD", "OLD", 9)};
        auto a2 = itemRow("SKU-A");
        m_tab->itemsList = {a, b, a2};
        QCoro::waitFor(MainSalesControllers::loadInventoryForAllItemsInBatch(m_tab, m_fixture->pushPage()));
        QCOMPARE(server.requests().size(), 1);
        // SKU-A stands on two rows but is asked for once, and the SKUs keep the order of the rows.
        QCOMPARE(QJsonDocument::fromJson(server.requests().first().body).object(),
                 (QJsonObject{{"skuIDs", QJsonArray{"SKU-A", "SKU-B"}}}));
        QCOMPARE(packsByID(a->sellableBatches), (QHash<QString, qint64>{{"INV-A", 4}}));
        // The single answer for SKU-A reaches both of its rows.
        QCOMPARE(packsByID(a2->sellableBatches), (QHash<QString, qint64>{{"INV-A", 4}}));
        // No record came back for SKU-B. Its row keeps the old batch; a missing answer is not read
        // as no stock.
        QCOMPARE(packsByID(b->sellableBatches), (QHash<QString, qint64>{{"OLD", 9}}));
    }

    // In each case the row keeps its batches, and only the log line tells the reasons apart. A
    // refusal and an empty list share one message, while a reply that is not a list is reported as
    // an error.
    void noReplyOrNoItemsKeepsTheBatches_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("withItems");
        QTest::addColumn<QString>("log");
        QTest::newRow("refused") << 500 << QByteArray("{\"error\":\"down\"}") << true << "SALES      |  No inventory data received";
        QTest::newRow("not a list") << 200 << QByteArray("{\"x\":1}") << true << " error occurred while fetching batch inventory: ";
        QTest::newRow("empty list") << 200 << QByteArray("[]") << true << "SALES      |  No inventory data received";
        // Without an item row there is nothing to ask, so the scripted reply is never fetched.
        QTest::newRow("no item rows") << 200 << QByteArray("[]") << false << "SALES      |  No items to load inventory for";
    }
    void noReplyOrNoItemsKeepsTheBatches()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, withItems);
        QFETCH(QString, log);
        ScriptedServer server;
        ApiConstants::setBaseUrl(server.baseUrl());
        server.setReply("/getInventoryDetailsBySKUIdMultiple/", {status, body});
        // A default row has no SKU, which makes it count as a row without item.
        auto row = withItems ? itemRow("SKU-A") : std::make_shared<SalesGridData>();
        row->sellableBatches = QList<SalesInventoryItemData>{stockBatch("OLD", "OLD", 9)};
        m_tab->itemsList = {row};
        QCoro::waitFor(MainSalesControllers::loadInventoryForAllItemsInBatch(m_tab, m_fixture->pushPage()));
        QCOMPARE(packsByID(row->sellableBatches), (QHash<QString, qint64>{{"OLD", 9}}));
        QVERIFY2(logContains(log), qPrintable(log));
        // With items exactly one request is sent, so a failure is not tried again.
        QCOMPARE(server.requests().size(), withItems ? 1 : 0);
    }

    // Quantities are counted in loose units, 10 to a pack, so the stock of 2 packs is 20 units.
    void allocationReturnsTheShortfall_data()
    {
        QTest::addColumn<QString>("packs");
        QTest::addColumn<QString>("loose");
        QTest::addColumn<qint64>("shortfall");
        QTest::addColumn<qint64>("allocated");
        // Stock: 2 packs of 10.
        QTest::newRow("one pack") << "1" << "0" << qint64(0) << qint64(10);
        // Beyond the stock the allocation keeps the rows it had (none here).
        QTest::newRow("three packs") << "3" << "0" << qint64(30) << qint64(0);
        // 2 x 10 + 5 = 25 units exceed the stock of 20, so the whole 25 comes back as the
        // shortfall.
        QTest::newRow("two packs and 5 loose") << "2" << "5" << qint64(25) << qint64(0);
        // The unreadable pack count gives 0, and the 3 loose units are still allocated although
        // the stock holds whole packs only.
        QTest::newRow("no number counts 0") << "x" << "3" << qint64(0) << qint64(3);
    }
    void allocationReturnsTheShortfall()
    {
        QFETCH(QString, packs);
        QFETCH(QString, loose);
        QFETCH(qint64, shortfall);
        QFETCH(qint64, allocated);
        auto row = itemRow("SKU-A");
        row->sellableBatches = QList<SalesInventoryItemData>{stockBatch("INV-1", "B1", 2)};
        row->quantityBulk = packs;
        row->quantityLoose = loose;
        m_tab->itemsList = {row};
        QCOMPARE(CommonSalesController::batchingLogicController(*row), shortfall);
        qint64 units = 0;
        // Adds up all batch rows in loose units, so the check does not depend on how the quantity
        // is split between packs and loose units.
        for (const auto &batch : row->multipleBatches)
            units += batch->quantityBulk.toLongLong() * 10 + batch->quantityLoose.toLongLong();
        QCOMPARE(units, allocated);
    }

    // A return row's batch rows come from what is being returned, so allocating stock would
    // overwrite them. A row without item has nothing to allocate from. Both report a shortfall of
    // 0.
    void returnRowsAndRowsWithoutItemAreNotAllocated()
    {
        auto ret = itemRow("SKU-A");
        ret->isReturnRow = true;
        ret->sellableBatches = QList<SalesInventoryItemData>{stockBatch("INV-1", "B1", 2)};
        // Differs from the 4 packs of the batch row below, so an allocation by mistake would be
        // noticed.
        ret->quantityBulk = "1";
        auto kept = std::make_shared<SalesMultipleBatchGridData>();
        kept->batchNo = "R1";
        kept->quantityBulk = "4";
        ret->multipleBatches = {kept};
        auto empty = std::make_shared<SalesGridData>();
        empty->quantityBulk = "2";
        m_tab->itemsList = {ret, empty};
        QCOMPARE(CommonSalesController::batchingLogicController(*ret), 0);
        QCOMPARE(ret->multipleBatches.size(), 1);
        QCOMPARE(ret->multipleBatches.first()->quantityBulk, QStringLiteral("4"));
        QVERIFY(logContains(QStringLiteral(" skipping batching logic for return row skuID: SKU-A")));
        QCOMPARE(CommonSalesController::batchingLogicController(*empty), 0);
        QVERIFY(empty->multipleBatches.isEmpty());
    }

    void anotherBatchForABatchRow()
    {
        auto row = itemRow("SKU-A");
        // B1 holds 1 pack and expires first. The 2 packs wanted therefore take 1 from B1 and 1
        // from B2, and B3 stays free to be chosen.
        row->sellableBatches = QList<SalesInventoryItemData>{stockBatch("INV-1", "B1", 1), stockBatch("INV-2", "B2", 5, "31/12/2029"),
                                stockBatch("INV-3", "B3", 5, "31/12/2030")};
        row->quantityBulk = "2";
        m_tab->itemsList = {row};
        CommonSalesController::batchingLogicController(*row);
        QCOMPARE(row->multipleBatches.size(), 2);
        // Holds on to the batch row itself, so the checks see how this same object changes when
        // its batch is exchanged.
        const auto firstBatchRow = row->multipleBatches.first();
        QCOMPARE(firstBatchRow->batchNo, QStringLiteral("B1"));
        // A batch the row already sells from, or one it does not offer, is refused.
        QVERIFY(!CommonSalesController::onSelectExpandedBatch(*row, firstBatchRow, stockBatch("INV-2", "B2", 5)));
        QVERIFY(!CommonSalesController::onSelectExpandedBatch(*row, firstBatchRow, stockBatch("INV-9", "B9", 5)));
        QCOMPARE(firstBatchRow->batchNo, QStringLiteral("B1"));
        // B3 is offered by the row and not yet used by it, so the exchange is accepted.
        QVERIFY(CommonSalesController::onSelectExpandedBatch(*row, firstBatchRow, stockBatch("INV-3", "B3", 5)));
        // The batch row remembers the batch it was switched away from.
        QCOMPARE(firstBatchRow->previousBatchNo, QStringLiteral("B1"));
        // Collects all numbers and looks for B3 anywhere, since the exchange may leave the batch
        // rows in another order.
        QStringList batchNos;
        for (const auto &b : row->multipleBatches)
            batchNos.append(b->batchNo);
        QVERIFY2(batchNos.contains("B3"), qPrintable(batchNos.join(",")));
        // The choice is noted on the tab under the SKU, which marks the split as made by the user.
        QVERIFY(m_tab->hasUserMadeChanges.value("SKU-A"));
    }

    void aBatchRowQuantityChangeRedistributes()
    {
        // B1 has 3 packs and B2 has 5, so the 4 packs wanted start out as 3 + 1.
        auto row = itemRow("SKU-A");
        row->sellableBatches = QList<SalesInventoryItemData>{stockBatch("INV-1", "B1", 3), stockBatch("INV-2", "B2", 5, "31/12/2029")};
        row->quantityBulk = "4";
        m_tab->itemsList = {row};
        CommonSalesController::batchingLogicController(*row);
        QCOMPARE(row->multipleBatches.size(), 2);
        // Raises the second batch row from 1 pack to 3, with 0 loose units.
        CommonSalesController::handleMultiBatchQuantityChange(*row, row->multipleBatches.at(1), 3, 0);
        QVERIFY(m_tab->hasUserMadeChanges.value("SKU-A"));
        // The batch the user changed is remembered by its inventory ID under the SKU.
        QVERIFY(m_tab->userBatchPreferences.value("SKU-A").contains("INV-2"));
        qint64 packs = 0;
        for (const auto &b : row->multipleBatches)
            packs += b->quantityBulk.toLongLong();
        // The item's total must not move: with 3 packs asked from one batch, the others make up
        // the rest of the 4.
        QCOMPARE(packs, 4);
    }

    void aSingleBatchRowIsCopiedIntoItsBatchRow()
    {
        SalesGridData row;
        row.batchNo = "B1";
        row.expiry = "May-28";
        row.originalExpiryDate = "31/05/2028";
        row.mrp = "120.00";
        // The two GST values differ on purpose. The selected item's 12 has to reach the batch row,
        // not the row's own 5.
        row.selectedItem.gst = "12";
        row.gst = "5";
        row.discount = "10.00";
        row.sellRate = "108.00";
        row.quantityBulk = "3";
        // No batch row: nothing to copy into.
        CommonSalesController::assignItemsToMultiBatchRow(row);
        QVERIFY(row.multipleBatches.isEmpty());
        row.multipleBatches = {std::make_shared<SalesMultipleBatchGridData>()};
        CommonSalesController::assignItemsToMultiBatchRow(row);
        const SalesMultipleBatchGridData &b = *row.multipleBatches.first();
        QCOMPARE((QStringList{b.batchNo, b.expiry, b.originalExpiryDate, b.mrp, b.gst, b.discount, b.sellRate}),
                 (QStringList{"B1", "May-28", "31/05/2028", "120.00", "12", "10.00", "108.00"}));
        // The quantity is not copied: the row has 3 packs, yet the batch row's field stays empty.
        QVERIFY(b.quantityBulk.isEmpty());
        // A multi-batch row keeps its batch rows' own values.
        row.hasMultipleBatches = true;
        // A star stands for several batches. Copied down, it would replace the real number B1,
        // which the check below rules out.
        row.batchNo = "*";
        CommonSalesController::assignItemsToMultiBatchRow(row);
        QCOMPARE(row.multipleBatches.first()->batchNo, QStringLiteral("B1"));
    }

    // A manual return has no past batch to copy from, so its batch row is built from what was
    // typed on the item row.
    void aManualReturnRowGetsItsBatchRow()
    {
        SalesGridData row;
        row.isReturnRow = row.isManualReturn = true;
        row.batchNo = "MB1";
        row.expiry = "Jan-27";
        row.originalExpiryDate = "01/01/2027";
        // The selected item has no GST here, and the batch row receives the row's own rate.
        row.gst = "5";
        row.quantityBulk = "2";
        row.quantityLoose = "3";
        row.mrp = "80.00";
        row.discount = "5";
        // Creates the batch row, as the row has none yet.
        BatchingSplitController::addMultiBatchRowForManuManualReturn(row);
        QCOMPARE(row.multipleBatches.size(), 1);
        const SalesMultipleBatchGridData &b = *row.multipleBatches.first();
        QCOMPARE((QStringList{b.batchNo, b.expiry, b.originalExpiryDate, b.gst, b.quantityBulk, b.quantityLoose}),
                 (QStringList{"MB1", "Jan-27", "01/01/2027", "5", "2", "3"}));
        // MRP and discount are filled on the row but are not passed on by this call.
        QVERIFY(b.mrp.isEmpty());
        QVERIFY(b.discount.isEmpty());
        // Again: the same batch row is refreshed, none added.
        row.quantityBulk = "4";
        BatchingSplitController::addMultiBatchRowForManuManualReturn(row);
        QCOMPARE(row.multipleBatches.size(), 1);
        QCOMPARE(row.multipleBatches.first()->quantityBulk, QStringLiteral("4"));
    }
};

// Provides main for this test program and runs the slots in the order they are declared.
QTEST_MAIN(TestRowBatches)
#include "test_row_batches.moc"
