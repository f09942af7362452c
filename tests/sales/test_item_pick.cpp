/*
 * Checks what picking an item does to a bill row: the inventory reply is read, stock sold by the
 * bill's other rows is taken off, and a batch is selected. The first class passes in replies built
 * in memory or sends requests to HeldReplyServer, which can keep a reply back while the test picks
 * again, switches tabs or removes the row. The second class makes such calls against a backend
 * process with seed data. Both work on the one SalesModel session, so init() and cleanup() set it
 * up and clear it around each test, and main() runs the classes in turn.
 */
#include "core/calculations/universal_date_formatter.h"
#include "core/network/api_constants.h"
#include "sales/controllers/common_sales_controller.h"
#include "sales/controllers/row_pick_counter.h"
#include "sales/model/sales_model.h"
#include "sales/model/sales_tab_model.h"
#include "sales/model/smart_batching_system.h"
#include "sales/services/sales_services.h"
#include "support/app_fixture.h"
#include "support/backend_process.h"
#include "support/log_lines.h"
#include "support/rest_targets.h"
#include "support/sales_tabs.h"

#include <QAbstractHttpServer>
#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>
#include <QtTest>
#include <map>
#include <memory>

namespace {

// With an MRP of 100 the regular prices are 90 per pack and 10 loose, the premium ones 85 and 10.
// The four discounts differ (10, 4, 15 and 5), so a test can tell which one reached the row.
QJsonObject batchRecord(const QString &inventoryID, const QString &batchNo, const QString &expDate, qint64 packs,
                        qint64 loose, double mrp = 100.0, double looseDiscount = 4.0)
{
    return QJsonObject{
        {"inventoryID", inventoryID},
        {"batchID", batchNo},
        {"expDate", expDate},
        {"sellableInventory", packs},
        {"looseInventoryDetails", QJsonObject{{"sellableInventory", loose}}},
        {"mrp", mrp},
        {"priceDetails", QJsonObject{{"regularBulk", mrp * 0.9}, {"regularLoose", mrp / 10}, {"premiumBulk", mrp * 0.85},
                                     {"premiumLoose", mrp / 10}}},
        {"discountDetails", QJsonObject{{"regularBulk", 10}, {"regularLoose", looseDiscount}, {"premiumBulk", 15},
                                        {"premiumLoose", 5}}},
    };
}

// The reply is a list with one SKU record. A null pack, as given by QString(), takes the key out
// altogether, which withoutPackAndWithoutBatchSelection() uses.
QJsonArray inventoryReply(const QString &skuID, const QJsonArray &batches, const QString &pack = QStringLiteral("10 Tablets"))
{
    QJsonObject sku{{"_id", skuID},      {"skuName", "Item " + skuID}, {"pack", pack},  {"gst", 5},
                    {"hsn", "30049099"}, {"salt", "Paracetamol"},      {"pRate", 60.5}, {"batches", batches}};
    if (pack.isNull())
        sku.remove("pack");
    return QJsonArray{sku};
}

// The name here starts with "Suggested", the one in inventoryReply() with "Item", so a test can
// tell from which of the two a cell was filled.
SalesItemSearchModel suggestion(const QString &skuID, const QString &pack = QStringLiteral("10 Tablets"))
{
    SalesItemSearchModel item;
    item.skuID = skuID;
    item.medicineName = "Suggested " + skuID;
    item.pack = pack;
    item.gst = QStringLiteral("5");
    item.hsn = QStringLiteral("30049099");
    return item;
}

// A row of the tab selling the given packs and loose units from batches of the SKU.
std::shared_ptr<SalesGridData> sellingRow(const QString &skuID, const QString &pack,
                                          const QList<std::tuple<QString, QString, QString>> &sold)
{
    // Quantities are texts, as in the cells of a row, so a case can also pass "abc". The sold
    // batches get no batch number; the inventoryID has to link them to the stock in a reply.
    auto row = std::make_shared<SalesGridData>();
    row->skuID = skuID;
    row->pack = pack;
    for (const auto &[inventoryID, packs, loose] : sold) {
        auto batch = std::make_shared<SalesMultipleBatchGridData>();
        batch->batchInventory.inventoryID = inventoryID;
        batch->quantityBulk = packs;
        batch->quantityLoose = loose;
        row->multipleBatches.append(batch);
    }
    return row;
}

// The part of a batch that the tests compare: its id and what is left of it. The defaulted == lets
// whole lists be compared, order included.
struct Offer {
    QString inventoryID;
    qint64 packs = 0;
    qint64 loose = 0;
    bool operator==(const Offer &) const = default;
};

QList<Offer> offersOf(const QList<SalesInventoryItemData> &batches)
{
    QList<Offer> offers;
    for (const SalesInventoryItemData &b : batches)
        offers.append({b.inventoryID, b.sellableBulk, b.sellableLoose});
    return offers;
}

// Answers inventory requests by SKU from a table; requests for a held SKU
// wait until the test releases them.
class HeldReplyServer : public QAbstractHttpServer {
public:
    // Port 0 lets the system choose a free port, and listen() returns the one it got for
    // baseUrl().
    HeldReplyServer() { m_port = listen(QHostAddress::LocalHost, 0); }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1/").arg(m_port); }
    void setInventory(const QString &skuID, const QJsonArray &reply) { m_inventory.insert(skuID, reply); }
    void hold(const QString &skuID) { m_held.insert(skuID); }
    // Tests wait for this before they change the bill, so that the change falls between the
    // request and its reply.
    bool isWaiting(const QString &skuID) const { return m_waiting.count(skuID) > 0; }
    void release(const QString &skuID)
    {
        // The hold goes first, so later requests for the SKU are answered directly. If no request
        // is waiting, lifting the hold is all that happens.
        m_held.remove(skuID);
        auto it = m_waiting.find(skuID);
        if (it == m_waiting.end())
            return;
        answer(*it->second, skuID);
        m_waiting.erase(it);
    }
    // Queries in order of arrival, still percent-encoded, so a test can see how a value was
    // escaped.
    QStringList queries;

protected:
    // Runs in the test's own thread, from its event loop. A request is therefore taken in while
    // the test waits in QTRY_VERIFY or QCoro::waitFor(), not between two plain statements.
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        queries.append(request.url().query(QUrl::FullyEncoded));
        // Decoded in full for the lookup: SKU-1%26skuID%3DSKU-2 comes back as one value, the key
        // under which setInventory() stored the reply.
        const QString skuID = QUrlQuery(request.url()).queryItemValue("skuID", QUrl::FullyDecoded);
        QHttpServerResponder responder = makeResponder(request, socket);
        if (m_held.contains(skuID)) {
            // Keeping the responder leaves the request open without an answer. One request per SKU
            // can wait; another for the same SKU would take its place in the map.
            m_waiting[skuID] = std::make_unique<QHttpServerResponder>(std::move(responder));
            return true;
        }
        answer(responder, skuID);
        return true;
    }
    void missingHandler(const QHttpServerRequest &, QTcpSocket *) override {}

private:
    void answer(QHttpServerResponder &responder, const QString &skuID)
    {
        if (!m_inventory.contains(skuID)) {
            responder.write(QByteArray(R"({"error":"SKU not found"})"), "application/json",
                            QHttpServerResponder::StatusCode::NotFound);
            return;
        }
        responder.write(QJsonDocument(m_inventory.value(skuID)).toJson(QJsonDocument::Compact), "application/json",
                        QHttpServerResponder::StatusCode::Ok);
    }
    quint16 m_port = 0;
    QHash<QString, QJsonArray> m_inventory;
    QSet<QString> m_held;
    std::map<QString, std::unique_ptr<QHttpServerResponder>> m_waiting;
};

// Gives the batches of an SKU in one store straight from the seed file, so the backend's answer
// can be compared with its source. A file that cannot be opened gives an empty list, which then
// differs in size from the row's batches.
QJsonArray seedBatchesOf(const QString &storeID, const QString &skuID)
{
    QFile file(QStringLiteral(BRIVANA_SEED_DIR "/inventory_batches.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QJsonArray out;
    for (const QJsonValue &v : QJsonDocument::fromJson(file.readAll()).array())
        if (v.toObject().value("storeID").toString() == storeID && v.toObject().value("skuID").toString() == skuID)
            out.append(v);
    return out;
}

} // namespace

// QTest needs the type declared for its data columns. The macro has to stand outside any namespace
// and after the full definition of Offer.
Q_DECLARE_METATYPE(QList<Offer>)

// Picking an item into a bill row: the offer less what the bill already
// sells, the automatic batch, alternates, and replies that come too late.
class TestItemPick : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_fixture;
    // Shared with the session: both have to let go of the tab before its rows can be freed.
    std::shared_ptr<SalesTabModel> m_tab;

    // A bill tab of its own as the current tab.
    void openTab()
    {
        m_tab = openOneBillTab();
    }
    // The tab starts with one row, so row(1) works after a test has appended another or has set
    // the list itself.
    std::shared_ptr<SalesGridData> row(int i) const { return m_tab->itemsList.at(i); }

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        openTab();
    }
    void cleanup()
    {
        // The bill and the session are cleared while the fixture still exists; the fixture was
        // made first and goes last.
        m_tab.reset();
        SalesModel::session().resetSalesViewModel();
        // aReplyLandingInAnotherTabCountsThatTabsRows() leaves the index at 1, and the next test
        // must start on the first tab.
        SalesModel::session().currentSalesTabIndex = 0;
        m_fixture.reset();
    }

    void theOfferIsTheStockLessWhatOtherRowsSell_data()
    {
        QTest::addColumn<QList<std::shared_ptr<SalesGridData>>>("others");
        QTest::addColumn<QList<Offer>>("offered");
        QTest::addColumn<QList<Offer>>("all");
        const QString sku("SKU-A");
        const QString pack("10 Tablets");
        // Reply: B1 5 packs + 4 loose, B2 2 packs + 0 loose, pack size 10.
        const QList<Offer> untouched{{"INV-1", 5, 4}, {"INV-2", 2, 0}};
        // INV-1 holds 5 * 10 + 4 = 54 units; 30 sold leave 24, which is 2 packs and 4 loose.
        QTest::newRow("3 packs sold from a batch of 5 packs and 4 loose")
            << QList{sellingRow(sku, pack, {{"INV-1", "3", ""}})} << QList<Offer>{{"INV-1", 2, 4}, {"INV-2", 2, 0}}
            << QList<Offer>{{"INV-1", 2, 4}, {"INV-2", 2, 0}};
        // 54 of 54 units are sold. A batch emptied by the bill drops out of both lists, unlike one
        // that arrives without stock, which stays in allBatches as batchesNotOffered() shows.
        QTest::newRow("a batch used up goes into neither list")
            << QList{sellingRow(sku, pack, {{"INV-1", "5", "4"}})} << QList<Offer>{{"INV-2", 2, 0}}
            << QList<Offer>{{"INV-2", 2, 0}};
        // The 4 loose units do not cover 7, so a pack is opened: 54 - 7 = 47, or 4 packs and 7
        // loose.
        QTest::newRow("loose units break a pack")
            << QList{sellingRow(sku, pack, {{"INV-1", "", "7"}})} << QList<Offer>{{"INV-1", 4, 7}, {"INV-2", 2, 0}}
            << QList<Offer>{{"INV-1", 4, 7}, {"INV-2", 2, 0}};
        // INV-1 loses 10 + 12 = 22 of its 54 units, and 32 are left, or 3 packs and 2 loose. INV-2
        // loses 10 of 20.
        QTest::newRow("two rows add up, across batches")
            << QList{sellingRow(sku, pack, {{"INV-1", "1", ""}}), sellingRow(sku, pack, {{"INV-1", "1", "2"}, {"INV-2", "1", ""}})}
            << QList<Offer>{{"INV-1", 3, 2}, {"INV-2", 1, 0}} << QList<Offer>{{"INV-1", 3, 2}, {"INV-2", 1, 0}};
        // The other row sells from the same INV-1, so it is the skuID that has to keep it out of
        // the count.
        QTest::newRow("rows of another SKU do not count")
            << QList{sellingRow("SKU-B", pack, {{"INV-1", "3", ""}})} << untouched << untouched;
        // Neither text is a whole number. 2.5 is not cut to 2, which would leave 52 units instead
        // of 54.
        QTest::newRow("a quantity that is no number counts 0")
            << QList{sellingRow(sku, pack, {{"INV-1", "abc", "2.5"}})} << untouched << untouched;
        // 2 packs of 15 are 30 units, so 24 remain. Counted with the picked item's pack size of
        // 10, only 20 would be sold, and 3 packs and 4 loose would be left.
        QTest::newRow("the other row's pack size counts")
            << QList{sellingRow(sku, "15 Tablets", {{"INV-1", "2", ""}})} << QList<Offer>{{"INV-1", 2, 4}, {"INV-2", 2, 0}}
            << QList<Offer>{{"INV-1", 2, 4}, {"INV-2", 2, 0}};
    }
    void theOfferIsTheStockLessWhatOtherRowsSell()
    {
        QFETCH(QList<std::shared_ptr<SalesGridData>>, others);
        QFETCH(QList<Offer>, offered);
        QFETCH(QList<Offer>, all);
        m_tab->itemsList = others;
        auto picked = std::make_shared<SalesGridData>();
        m_tab->itemsList.append(picked);
        const QJsonArray reply =
            inventoryReply("SKU-A", {batchRecord("INV-1", "B1", "2027-05-31", 5, 4), batchRecord("INV-2", "B2", "2028-01-31", 2, 0)});
        QVERIFY(CommonSalesController::setInventoryReplyToRow(*m_tab, *picked, suggestion("SKU-A"), reply));
        QCOMPARE(offersOf(picked->sellableBatches), offered);
        QCOMPARE(offersOf(picked->allBatches), all);
        // The first offered batch is selected.
        QCOMPARE(picked->batchNo, picked->sellableBatches.first().batchNo);
        QCOMPARE(picked->multipleBatches.size(), 1);
        // Where INV-1 is used up this is INV-2: the selection follows what is offered, not the
        // first batch of the reply.
        QCOMPARE(picked->multipleBatches.first()->batchInventory.inventoryID, offered.first().inventoryID);
    }

    // The row sells all 54 units of INV-1. If it counted against itself nothing would be left to
    // offer; the new pick replaces that sale, so 5 packs and 4 loose have to come back.
    void theRowItselfIsNotCounted()
    {
        // Picking the same item again into a row that sells it.
        auto picked = sellingRow("SKU-A", "10 Tablets", {{"INV-1", "5", "4"}});
        m_tab->itemsList = {picked};
        QVERIFY(CommonSalesController::setInventoryReplyToRow(
            *m_tab, *picked, suggestion("SKU-A"), inventoryReply("SKU-A", {batchRecord("INV-1", "B1", "2027-05-31", 5, 4)})));
        QCOMPARE(offersOf(picked->sellableBatches), (QList<Offer>{{"INV-1", 5, 4}}));
    }

    void batchesNotOffered()
    {
        auto picked = row(0);
        QJsonObject dummy = batchRecord("Dummy001", "Dummy001", "2216-01-01", 1000000, 0);
        const QJsonArray reply = inventoryReply("SKU-A", {QJsonValue(), QJsonObject(), batchRecord("INV-0", "B0", "2027-01-31", 0, 0),
                                                          dummy, batchRecord("INV-1", "B1", "2027-05-31", 0, 3)});
        QVERIFY(CommonSalesController::setInventoryReplyToRow(*m_tab, *picked, suggestion("SKU-A"), reply));
        // Null and empty records are skipped; stockless and placeholder batches only listed.
        QCOMPARE(offersOf(picked->allBatches),
                 (QList<Offer>{{"INV-0", 0, 0}, {"Dummy001", 1000000, 0}, {"INV-1", 0, 3}}));
        // INV-1 has no full pack, but 3 loose units are enough for an offer.
        QCOMPARE(offersOf(picked->sellableBatches), (QList<Offer>{{"INV-1", 0, 3}}));
    }

    void theItemCellsAndTheAutomaticBatch()
    {
        auto picked = row(0);
        // Left from an earlier item of the row.
        picked->quantityBulk = QStringLiteral("3");
        picked->sellRate = QStringLiteral("12.00");
        picked->multipleBatches = {std::make_shared<SalesMultipleBatchGridData>(), std::make_shared<SalesMultipleBatchGridData>()};
        picked->hasMultipleBatches = true;
        // The suggestion says 1x10 and the reply 10 Tablets, so the checks show which source fills
        // each cell. The MRP has three decimals to show the rounding: 123.456 becomes 123.46, and
        // the discount of 7.5 is padded to 7.50.
        const QJsonArray reply = inventoryReply("SKU-A", {batchRecord("INV-1", "B1", "2027-05-31", 5, 4, 123.456, 7.5),
                                                          batchRecord("INV-2", "B2", "2028-01-31", 2, 0)});
        QVERIFY(CommonSalesController::setInventoryReplyToRow(*m_tab, *picked, suggestion("SKU-A", "1x10"), reply));
        QCOMPARE(picked->itemName, QStringLiteral("Suggested SKU-A"));
        QCOMPARE(picked->skuID, QStringLiteral("SKU-A"));
        QCOMPARE(picked->pack, QStringLiteral("10 Tablets")); // the reply's pack
        QCOMPARE(picked->packController, QStringLiteral("10 Tablets"));
        QCOMPARE(picked->gst, QStringLiteral("5"));
        QCOMPARE(picked->selectedItem.skuID, QStringLiteral("SKU-A"));
        QCOMPARE(picked->selectedItem.medicineName, QStringLiteral("Item SKU-A"));
        QCOMPARE(picked->selectedItem.hsn, QStringLiteral("30049099"));
        QCOMPARE(picked->batchNo, QStringLiteral("B1"));
        QCOMPARE(picked->expiry, QStringLiteral("May-27"));
        QCOMPARE(picked->originalExpiryDate, QStringLiteral("31/05/2027"));
        QCOMPARE(picked->mrp, QStringLiteral("123.46"));
        QCOMPARE(picked->discount, QStringLiteral("7.50")); // the regular loose discount: quantities were cleared
        QVERIFY(picked->quantityBulk.isEmpty());
        QVERIFY(picked->sellRate.isEmpty());
        QVERIFY(!picked->hasMultipleBatches);
        QCOMPARE(picked->multipleBatches.size(), 1);
        const SalesMultipleBatchGridData &batch = *picked->multipleBatches.first();
        QCOMPARE(batch.batchNo, QStringLiteral("B1"));
        QCOMPARE(batch.expiry, QStringLiteral("May-27"));
        QCOMPARE(batch.originalExpiryDate, QStringLiteral("31/05/2027"));
        QCOMPARE(batch.mrp, QStringLiteral("123.46"));
        QCOMPARE(batch.discount, QStringLiteral("7.50"));
        QCOMPARE(batch.batchInventory, picked->sellableBatches.first());
    }

    void withoutPackAndWithoutBatchSelection()
    {
        auto picked = row(0);
        const QJsonArray reply =
            inventoryReply("SKU-A", {batchRecord("INV-1", "B1", "2027-05-31", 5, 4)}, QString());
        // The last argument turns the batch selection off: batchNo is still filled, but no batch
        // entry is made and the expiry cell stays empty.
        QVERIFY(CommonSalesController::setInventoryReplyToRow(*m_tab, *picked, suggestion("SKU-A"), reply, true));
        QCOMPARE(picked->pack, QStringLiteral("1 unit"));
        QCOMPARE(picked->batchNo, QStringLiteral("B1"));
        QVERIFY(picked->multipleBatches.isEmpty());
        QVERIFY(picked->expiry.isEmpty());
    }

    void aReplyThatCannotBeReadLeavesTheRow_data()
    {
        QTest::addColumn<QJsonArray>("reply");
        // One batch that cannot be read refuses the whole reply, even with a good INV-1 ahead of
        // it, so a partly read stock list does not reach the row.
        QJsonObject noExpiry = batchRecord("INV-2", "B2", "2027-05-31", 1, 0);
        noExpiry.remove("expDate");
        QTest::newRow("a batch without expiry")
            << inventoryReply("SKU-A", {batchRecord("INV-1", "B1", "2027-05-31", 5, 4), noExpiry});
        QJsonObject numberBatch = batchRecord("INV-2", "B2", "2027-05-31", 1, 0);
        numberBatch.insert("batchID", 42);
        QTest::newRow("a batch number that is no text") << inventoryReply("SKU-A", {numberBatch});
        QJsonArray badSku = inventoryReply("SKU-A", {batchRecord("INV-1", "B1", "2027-05-31", 5, 4)});
        QJsonObject sku = badSku.first().toObject();
        sku.insert("skuName", 7);
        QTest::newRow("a SKU name that is no text") << QJsonArray{sku};
        QTest::newRow("an empty list") << QJsonArray();
        QTest::newRow("no SKU record") << QJsonArray{QStringLiteral("SKU-A")};
        // Null and empty records are skipped, as batchesNotOffered() shows, but a value of another
        // kind refuses the reply.
        QTest::newRow("a batch that is no record") << inventoryReply("SKU-A", {QJsonValue(3)});
    }
    void aReplyThatCannotBeReadLeavesTheRow()
    {
        QFETCH(QJsonArray, reply);
        auto picked = row(0);
        // The row first gets an item that can be read, so the checks can tell a row left alone
        // from one that was emptied.
        QVERIFY(CommonSalesController::setInventoryReplyToRow(
            *m_tab, *picked, suggestion("SKU-OLD"), inventoryReply("SKU-OLD", {batchRecord("INV-9", "OLD", "2027-01-31", 1, 0)})));
        const SalesGridData before = *picked;
        QVERIFY(!CommonSalesController::setInventoryReplyToRow(*m_tab, *picked, suggestion("SKU-A"), reply));
        QCOMPARE(picked->itemName, before.itemName);
        QCOMPARE(picked->skuID, QStringLiteral("SKU-OLD"));
        QCOMPARE(picked->selectedItem, before.selectedItem);
        QCOMPARE(picked->sellableBatches, before.sellableBatches);
        QCOMPARE(picked->allBatches, before.allBatches);
        QCOMPARE(picked->batchNo, QStringLiteral("OLD"));
        QCOMPARE(picked->multipleBatches.size(), 1);
        QVERIFY(logContains(QStringLiteral("could not read the inventory of skuID SKU-A")));
    }

    void readingsOfTheReply_data()
    {
        QTest::addColumn<QJsonObject>("batchChange"); // a null member is removed
        QTest::addColumn<QJsonObject>("skuChange");
        QTest::addColumn<QList<double>>("prices"); // regular bulk, regular loose, premium bulk, premium loose
        QTest::addColumn<bool>("aux");
        QTest::addColumn<QStringList>("type");
        QTest::addColumn<bool>("sellLoose");
        const QJsonObject none;
        QTest::newRow("no priceDetails: all prices the MRP")
            << QJsonObject{{"priceDetails", QJsonValue::Null}} << none << QList<double>{100, 100, 100, 100} << false
            << QStringList{QString()} << false;
        // An empty object counts as no prices at all and falls back to the MRP of 100. As soon as
        // one price is given, as in the next case, the others are read as 0 and not as the MRP.
        QTest::newRow("empty priceDetails: all prices the MRP")
            << QJsonObject{{"priceDetails", QJsonObject()}} << none << QList<double>{100, 100, 100, 100} << false
            << QStringList{QString()} << false;
        QTest::newRow("only a regular pack price: the others 0")
            << QJsonObject{{"priceDetails", QJsonObject{{"regularBulk", 91.5}}}} << none << QList<double>{91.5, 0, 0, 0}
            << false << QStringList{QString()} << false;
        // Stock is auxiliary when "test" is exactly "aux"; the next case shows that the comparison
        // minds capitals.
        QTest::newRow("auxiliary stock") << QJsonObject{{"test", "aux"}} << none << QList<double>{90, 10, 85, 10} << true
                                         << QStringList{QString()} << false;
        QTest::newRow("capitals are not auxiliary")
            << QJsonObject{{"test", "AUX"}} << QJsonObject{{"type", "Narcotic"}} << QList<double>{90, 10, 85, 10} << false
            << QStringList{QStringLiteral("Narcotic")} << false;
        QTest::newRow("a type list and loose sale as text")
            << none << QJsonObject{{"type", QJsonArray{"Schedule H", "Schedule H1"}}, {"sellLoose", "TRUE"}}
            << QList<double>{90, 10, 85, 10} << false << QStringList{"Schedule H", "Schedule H1"} << true;
    }
    void readingsOfTheReply()
    {
        QFETCH(QJsonObject, batchChange);
        QFETCH(QJsonObject, skuChange);
        QFETCH(QList<double>, prices);
        QFETCH(bool, aux);
        QFETCH(QStringList, type);
        QFETCH(bool, sellLoose);
        QJsonObject batch = batchRecord("INV-1", "B1", "2027-05-31", 5, 4, 100.0);
        // Null is the sign to remove the key, since a JSON object in a test column cannot say that
        // a member is absent. The SKU changes further down are inserted as they are.
        for (auto it = batchChange.begin(); it != batchChange.end(); ++it) {
            if (it.value().isNull())
                batch.remove(it.key());
            else
                batch.insert(it.key(), it.value());
        }
        QJsonObject sku = inventoryReply("SKU-A", {batch}).first().toObject();
        for (auto it = skuChange.begin(); it != skuChange.end(); ++it)
            sku.insert(it.key(), it.value());
        auto picked = row(0);
        QVERIFY(CommonSalesController::setInventoryReplyToRow(*m_tab, *picked, suggestion("SKU-A"), QJsonArray{sku}));
        const SalesInventoryItemData &read = picked->allBatches.first();
        QCOMPARE((QList<double>{read.regularBulkPrice, read.regularLoosePrice, read.premiumBulkPrice, read.premiumLoosePrice}),
                 prices);
        QCOMPARE(read.isAuxSale, aux);
        QCOMPARE(picked->selectedItem.type, type);
        QCOMPARE(picked->selectedItem.sellLoose, sellLoose);
        QCOMPARE(picked->selectedItem.salt, QStringLiteral("Paracetamol"));
        QCOMPARE(read.availableBulk, read.sellableBulk);
    }

    void expiryTextsAreTheFormattersOwn_data()
    {
        QTest::addColumn<QString>("expDate");
        // Plain dates, a leap day, the far-off year of the placeholder batch, times with and
        // without an offset, and texts in other formats or without a real day, such as 31/05/2027
        // and 2027-02-30.
        for (const char *text : {"2027-05-31", "2028-02-29", "2026-12-01", "2216-01-01", "2030-10-09",
                                 "2027-05-31T00:00:00Z", "2027-05-31T00:00:00.000Z", "2027-05-31T23:59:59.000+05:30",
                                 "2027-02-30T00:00:00Z", "2027-05-31 10:00", "20270531", "31/05/2027", "2027-02-30", "May 2027"})
            QTest::newRow(text) << QString::fromLatin1(text);
    }
    void expiryTextsAreTheFormattersOwn()
    {
        // However a batch's expiry is read, its texts are what the date formatter writes.
        QFETCH(QString, expDate);
        QJsonObject record = batchRecord("INV-1", "B1", expDate, 1, 0);
        const SalesInventoryItemData batch = SalesInventoryItemData::fromJson(record);
        // No expected text is written out: for odd input too, the rule is agreement with the
        // formatter, whatever it returns. Changing the way expiry is read in fromJson() must keep
        // both texts equal to it.
        QCOMPARE(batch.expiry, UniversalDateFormatter::format(expDate, QStringLiteral("MMM-yy")));
        QCOMPARE(batch.originalExpiryDate, UniversalDateFormatter::format(expDate, QStringLiteral("dd/MM/yyyy")));
    }

    void getPrice_data()
    {
        QTest::addColumn<QJsonValue>("prices");
        QTest::addColumn<double>("price");
        QTest::newRow("regular pack price") << QJsonValue(QJsonObject{{"regularBulk", 88.5}}) << 88.5;
        QTest::newRow("price as text") << QJsonValue(QJsonObject{{"regularBulk", "77.25"}}) << 77.25;
        QTest::newRow("no priceDetails: the MRP") << QJsonValue(QJsonValue::Undefined) << 100.0;
        QTest::newRow("empty priceDetails: the MRP") << QJsonValue(QJsonObject()) << 100.0;
    }
    void getPrice()
    {
        QFETCH(QJsonValue, prices);
        QFETCH(double, price);
        QJsonObject batch = batchRecord("INV-1", "B1", "2027-05-31", 1, 0, 100.0);
        // An undefined value stands for an absent member here, so the key is taken out instead of
        // being set.
        if (prices.isUndefined())
            batch.remove("priceDetails");
        else
            batch.insert("priceDetails", prices);
        QCOMPARE(CommonSalesController::getPrice(inventoryReply("SKU-A", {batch})), price);
    }

    void requestsCarryTheirValuesSafely()
    {
        // The & and = inside the id are escaped, so x=1 cannot become a parameter of its own.
        // Rates keep at least one decimal: 0.0 and 100.0, not 0 and 100.
        QCOMPARE(SalesServices::alternatesQuery(QStringLiteral("SKU-1&x=1"), 26.7, 0.0),
                 QStringLiteral("skuID=SKU-1%26x%3D1&sellRate=26.7&purchaseRate=0.0&sellRateLoose=0.0&isStripOrBlister=false"));
        QCOMPARE(SalesServices::alternatesQuery(QStringLiteral("SKU-1"), 100.0, 18.63),
                 QStringLiteral("skuID=SKU-1&sellRate=100.0&purchaseRate=18.63&sellRateLoose=0.0&isStripOrBlister=false"));
        QCOMPARE(SalesServices::saltCompositionBody(QStringLiteral("Amoxicillin \"500\""), QStringLiteral("SKU-1")),
                 QString::fromLatin1("{\"salt_composition\":\"Amoxicillin \\\"500\\\"\",\"skuID\":\"SKU-1\","
                                     "\"sellRate\":\"0.0\",\"purchaseRate\":\"0.0\",\"sellRateLoose\":\"0.0\","
                                     "\"isStripOrBlister\":\"false\"}"));

        HeldReplyServer server;
        ApiConstants::setBaseUrl(server.baseUrl());
        // Stored under the full id. If the id went out unescaped, the server would read skuID as
        // SKU-1, find no entry and answer 404, and the pick of the reply would fail.
        server.setInventory(QStringLiteral("SKU-1&skuID=SKU-2"), inventoryReply("SKU-1&skuID=SKU-2", {}));
        QVERIFY(QCoro::waitFor(SalesServices::getInventoryForProductService(QStringLiteral("SKU-1&skuID=SKU-2"),
                                                                            m_fixture->pushPage())));
        QCOMPARE(server.queries.last(), QStringLiteral("skuID=SKU-1%26skuID%3DSKU-2"));
    }

    void onlyTheLatestPickApplies()
    {
        HeldReplyServer server;
        ApiConstants::setBaseUrl(server.baseUrl());
        server.setInventory("SKU-A", inventoryReply("SKU-A", {batchRecord("INV-A", "BA", "2027-05-31", 5, 0)}));
        server.setInventory("SKU-B", inventoryReply("SKU-B", {batchRecord("INV-B", "BB", "2027-06-30", 3, 0)}));
        server.hold("SKU-A");
        QWidget *page = m_fixture->pushPage();
        // Started but not awaited: the pick runs until its request is out, and the task is kept to
        // be finished later.
        auto first = CommonSalesController::onSelectItemController(row(0), suggestion("SKU-A"), page);
        QTRY_VERIFY(server.isWaiting("SKU-A"));
        // waitFor() runs the event loop, so the server in this thread can answer SKU-B while SKU-A
        // is still held.
        const SalesItemSelection second =
            QCoro::waitFor(CommonSalesController::onSelectItemController(row(0), suggestion("SKU-B"), page));
        QVERIFY(second.inventoryReply);
        QCOMPARE(row(0)->skuID, QStringLiteral("SKU-B"));
        // The earlier pick's reply comes last and is dropped.
        server.release("SKU-A");
        const SalesItemSelection late = QCoro::waitFor(std::move(first));
        // The late pick ends normally but hands no reply back, so its caller has nothing of SKU-A
        // to go on with.
        QVERIFY(!late.inventoryReply);
        QCOMPARE(row(0)->skuID, QStringLiteral("SKU-B"));
        QCOMPARE(row(0)->batchNo, QStringLiteral("BB"));
        QCOMPARE(offersOf(row(0)->sellableBatches), (QList<Offer>{{"INV-B", 3, 0}}));
        QVERIFY(logContains(QStringLiteral("dropped the reply of the inventory of skuID SKU-A: the row has a later pick")));
    }

    void aReplyLandingInAnotherTabCountsThatTabsRows()
    {
        // The clerk switched tabs while the stock loaded: the rows of the
        // row's own bill count, not those of the bill now shown.
        HeldReplyServer server;
        ApiConstants::setBaseUrl(server.baseUrl());
        server.setInventory("SKU-A", inventoryReply("SKU-A", {batchRecord("INV-1", "B1", "2027-05-31", 5, 4)}));
        server.hold("SKU-A");
        // The row's own bill sells 1 pack of INV-1, the bill shown later sells 4. The right result
        // is 54 - 10 = 44 units, or 4 packs and 4 loose; counting the shown bill would give 54 -
        // 40 = 14, or 1 and 4.
        m_tab->itemsList = {sellingRow("SKU-A", "10 Tablets", {{"INV-1", "1", ""}}), std::make_shared<SalesGridData>()};
        auto shown = std::make_shared<SalesTabModel>();
        shown->itemsList = {sellingRow("SKU-A", "10 Tablets", {{"INV-1", "4", ""}})};
        SalesModel::session().tabs().append(SalesTab{shown, nullptr});
        auto pick = CommonSalesController::onActualProductSearch(row(1), suggestion("SKU-A"), m_fixture->pushPage());
        QTRY_VERIFY(server.isWaiting("SKU-A"));
        // The switch falls between request and reply, so the deduction has to use the tab that
        // holds the row and cannot go by the current index.
        SalesModel::session().currentSalesTabIndex = 1;
        server.release("SKU-A");
        QVERIFY(QCoro::waitFor(std::move(pick)));
        QCOMPARE(offersOf(row(1)->sellableBatches), (QList<Offer>{{"INV-1", 4, 4}}));
    }

    void aReplyForAClosedTabOrARemovedRowIsDropped_data()
    {
        QTest::addColumn<bool>("closeTab");
        QTest::newRow("tab closed") << true;
        QTest::newRow("row removed") << false;
    }
    void aReplyForAClosedTabOrARemovedRowIsDropped()
    {
        QFETCH(bool, closeTab);
        HeldReplyServer server;
        ApiConstants::setBaseUrl(server.baseUrl());
        server.setInventory("SKU-A", inventoryReply("SKU-A", {batchRecord("INV-A", "BA", "2027-05-31", 5, 0)}));
        server.hold("SKU-A");
        m_tab->itemsList.append(std::make_shared<SalesGridData>());
        // Weak pointers watch without owning, so expired() tells whether anything else still holds
        // the row or the tab.
        std::weak_ptr<SalesGridData> picked = row(1);
        std::weak_ptr<SalesTabModel> tab = m_tab;
        // The pointer returned by row(1) is a temporary and ends with this statement. A pick that
        // kept its own shared pointer while waiting would fail the expired() checks below.
        auto pick = CommonSalesController::onActualProductSearch(row(1), suggestion("SKU-A"), m_fixture->pushPage());
        QTRY_VERIFY(server.isWaiting("SKU-A"));
        if (closeTab) {
            SalesModel::session().tabs().append(SalesTab{std::make_shared<SalesTabModel>(), nullptr});
            CommonSalesController::closeTabFunction(0, m_fixture->pushPage());
            // The test's own pointer has to go too, or the tab could not expire.
            m_tab.reset();
            QVERIFY(tab.expired());
        } else {
            m_tab->itemsList.removeAt(1);
        }
        // The waiting request keeps nothing of the bill alive.
        QVERIFY(picked.expired());
        server.release("SKU-A");
        // The server answers with good stock, yet the pick reports false, because there is no
        // longer a row to put it in.
        QVERIFY(!QCoro::waitFor(std::move(pick)));
        QVERIFY(logContains(closeTab ? QStringLiteral("dropped the reply of the inventory of skuID SKU-A: the tab was closed")
                                     : QStringLiteral("dropped the reply of the inventory of skuID SKU-A: the row was removed")));
    }

    void aFailedLoadLeavesTheRow()
    {
        HeldReplyServer server; // knows no SKU: 404
        ApiConstants::setBaseUrl(server.baseUrl());
        row(0)->itemName = QStringLiteral("typed");
        QVERIFY(!QCoro::waitFor(CommonSalesController::onActualProductSearch(row(0), suggestion("SKU-X"), m_fixture->pushPage())));
        QCOMPARE(row(0)->itemName, QStringLiteral("typed"));
        QVERIFY(row(0)->skuID.isEmpty());
        // The second failure is of another kind, no connection instead of a 404, and has to leave
        // the row alone just the same.
        ApiConstants::setBaseUrl(unreachableBaseUrl());
        QVERIFY(!QCoro::waitFor(CommonSalesController::onActualProductSearch(row(0), suggestion("SKU-X"), m_fixture->pushPage())));
        QVERIFY(logContains(QStringLiteral("SALES      |  error occured while fetching inventory for skuID SKU-X")));
        QCOMPARE(row(0)->itemName, QStringLiteral("typed"));
    }

    void pickCountersBelongToTheirRows()
    {
        auto a = std::make_shared<SalesGridData>();
        auto b = std::make_shared<SalesGridData>();
        // A row without a pick reads 0 and its first pick is number 1, so 0 is not the number of
        // any pick.
        QCOMPARE(RowPickCounter::current(a), quint64(0));
        QCOMPARE(RowPickCounter::next(a), quint64(1));
        QCOMPARE(RowPickCounter::next(a), quint64(2));
        QCOMPARE(RowPickCounter::next(b), quint64(1));
        QVERIFY(RowPickCounter::isLatest(a, 2));
        QVERIFY(!RowPickCounter::isLatest(a, 1));
        // A new row at a freed row's address starts afresh.
        const SalesGridData *address = a.get();
        a.reset();
        auto c = std::make_shared<SalesGridData>();
        // The allocator may or may not hand the same address out again. In both cases the new row
        // has to read 0, not the 2 that the old row had reached.
        if (c.get() == address)
            QCOMPARE(RowPickCounter::current(c), quint64(0));
        QCOMPARE(RowPickCounter::current(c), quint64(0));
    }
};

// The same against the stand-in backend with the demo data.
class TestItemPickStandIn : public QObject {
    Q_OBJECT

    BackendProcess m_backend;
    // Members are destroyed in reverse order, so the tab and the fixture are gone before the
    // backend object.
    std::unique_ptr<AppFixture> m_fixture;
    std::shared_ptr<SalesTabModel> m_tab;

private Q_SLOTS:
    // One process serves the whole class. If it does not start, its output becomes the failure
    // message and QTest does not run the tests.
    void initTestCase() { QVERIFY2(m_backend.start(), m_backend.output().constData()); }
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        QVERIFY(useStandInSession(m_backend));
        SalesModel::session().resetSalesViewModel();
        SalesTabList &tabs = SalesModel::session().tabs();
        tabs.clear();
        m_tab = std::make_shared<SalesTabModel>();
        // One empty row to begin with. theSecondRowOffersWhatTheFirstLeaves() uses row 1 without
        // appending it: it counts on a row being added while the first is filled.
        m_tab->itemsList.append(std::make_shared<SalesGridData>());
        tabs.append(SalesTab{m_tab, nullptr});
        SalesModel::session().currentSalesTabIndex = 0;
    }
    void cleanup()
    {
        m_tab.reset();
        SalesModel::session().resetSalesViewModel();
        m_fixture.reset();
    }

    void theSecondRowOffersWhatTheFirstLeaves()
    {
        const QString skuID = QStringLiteral("SKU-000001");
        SalesItemSearchModel item;
        item.skuID = skuID;
        item.medicineName = QStringLiteral("Parsanvo 500 10 Tablets");
        item.pack = QStringLiteral("10 Tablets");
        item.gst = QStringLiteral("5");
        QWidget *page = m_fixture->pushPage();
        const auto first = QCoro::waitFor(CommonSalesController::onSelectItemController(m_tab->itemsList.at(0), item, page));
        QVERIFY(first.inventoryReply);
        // Refers to the row object, not to a place in the list, so it stays valid when the list
        // grows.
        SalesGridData &row0 = *m_tab->itemsList.at(0);
        const QJsonArray seed = seedBatchesOf(kDemoStore, skuID);
        QCOMPARE(row0.allBatches.size(), seed.size());
        // The first row sells more than the first-expiring batch holds.
        QCOMPARE(SmartBatchingSystem::instance().handleQuantityChange(*m_tab, row0, 20, 6), qint64(0));
        QVERIFY(row0.multipleBatches.size() >= 2);
        // Units sold per batch, with 10 to a pack as in "10 Tablets". A key that is new to the
        // hash starts at 0.
        QHash<QString, qint64> sold;
        for (const auto &batch : row0.multipleBatches)
            sold[batch->batchInventory.inventoryID] += batch->quantityBulk.toLongLong() * 10 + batch->quantityLoose.toLongLong();

        const auto second = QCoro::waitFor(CommonSalesController::onSelectItemController(m_tab->itemsList.at(1), item, page));
        QVERIFY(second.inventoryReply);
        const SalesGridData &row1 = *m_tab->itemsList.at(1);
        QList<Offer> expected;
        int usedUp = 0;
        // The first row's list was read while nothing was sold, so it holds the full stock. The
        // deduction is worked out again here, apart from the controller.
        for (const SalesInventoryItemData &batch : row0.allBatches) {
            const qint64 left = batch.sellableBulk * 10 + batch.sellableLoose - sold.value(batch.inventoryID);
            if (left < 1) {
                ++usedUp;
                continue;
            }
            // For a batch that was sold from, the units left are split into packs and loose again.
            // An untouched batch keeps its own loose count, even above the pack size: 2 packs and
            // 12 loose would stay so and not become 3 and 2.
            expected.append({batch.inventoryID, left / 10, sold.contains(batch.inventoryID) ? left % 10 : batch.sellableLoose});
        }
        QCOMPARE(usedUp, 1);
        QCOMPARE(offersOf(row1.sellableBatches), expected);
        QCOMPARE(row1.batchNo, row1.sellableBatches.first().batchNo);
        QCOMPARE(row1.multipleBatches.size(), 1);
        QCOMPARE(row1.multipleBatches.first()->batchInventory.inventoryID, expected.first().inventoryID);
        // The demo batch without "priceDetails" sells at its MRP.
        for (const SalesInventoryItemData &batch : row1.allBatches)
            if (batch.inventoryID == QLatin1String("INV-000001")) {
                QCOMPARE(batch.regularBulkPrice, batch.mrp);
                QCOMPARE(batch.premiumLoosePrice, batch.mrp);
            }
        // Its alternates: other SKUs of the salt.
        QCoro::waitFor(CommonSalesController::getAlternateOnSelectItem(m_tab->itemsList.at(1), second.inventoryReply, page));
        QVERIFY(!row1.alternativeMedicines.isEmpty());
        for (const AlternativeMedicineData &alternate : row1.alternativeMedicines) {
            QCOMPARE(alternate.saltComposition, QStringLiteral("Paracetamol"));
            QVERIFY(alternate.skuID != skuID);
        }
    }

    void aSaltPickListsAlternates()
    {
        SalesItemSearchModel salt;
        salt.isSaltSearch = true;
        salt.medicineName = QStringLiteral("Amoxicillin");
        SalesGridData &row = *m_tab->itemsList.at(0);
        // An old entry with blank fields: if the result were appended and did not replace the
        // list, the checks in the loop would fail on it.
        row.alternativeMedicines = {AlternativeMedicineData{}};
        const auto result =
            QCoro::waitFor(CommonSalesController::onSelectItemController(m_tab->itemsList.at(0), salt, m_fixture->pushPage()));
        // A salt is no stock item, so no inventory is loaded and the item cells stay empty; the
        // salt itself goes into selectedItem.
        QVERIFY(!result.inventoryReply);
        QVERIFY(row.alternativeMedicines.size() >= 5);
        for (const AlternativeMedicineData &alternate : row.alternativeMedicines) {
            QCOMPARE(alternate.saltComposition, QStringLiteral("Amoxicillin"));
            QVERIFY(alternate.skuID.startsWith(QStringLiteral("SKU-")));
        }
        QCOMPARE(row.selectedItem.salt, QStringLiteral("Amoxicillin"));
        QVERIFY(row.skuID.isEmpty());
        QVERIFY(row.itemName.isEmpty());
        QVERIFY(row.multipleBatches.isEmpty());
    }

    void theItemsPicture()
    {
        QWidget *page = m_fixture->pushPage();
        // The stand-in hands PNG pictures over as Base64 text.
        QFile front(QStringLiteral(BRIVANA_SEED_DIR "/objects/sku_000001_front.png"));
        QVERIFY(front.open(QIODevice::ReadOnly));
        QCOMPARE(QCoro::waitFor(CommonSalesController::getSkuImage(QStringLiteral("SKU-000001"), page)),
                 QString::fromLatin1(front.readAll().toBase64()));
        QCOMPARE(QCoro::waitFor(CommonSalesController::getSkuImage(QStringLiteral("SKU-000100"), page)), QString());
    }

    void aFailedSaltLookupLeavesNoAlternates()
    {
        SalesItemSearchModel salt;
        salt.isSaltSearch = true;
        salt.medicineName = QStringLiteral("Amoxicillin");
        salt.skuID = QStringLiteral("SKU-999999"); // unknown: 404
        SalesGridData &row = *m_tab->itemsList.at(0);
        // The old alternates must go although nothing replaces them. A failed inventory load, by
        // contrast, leaves the row as it was.
        row.alternativeMedicines = {AlternativeMedicineData{}};
        QCoro::waitFor(CommonSalesController::onSelectItemController(m_tab->itemsList.at(0), salt, m_fixture->pushPage()));
        QVERIFY(row.alternativeMedicines.isEmpty());
    }
};

// Written out because QTEST_MAIN runs a single class. The QApplication has to exist before the
// first widget and outlive both test objects.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // qExec() returns 0 when no test failed. Combining the results with | keeps a failure of the
    // first class when the second one passes.
    int status = 0;
    {
        // The braces destroy the first test object before the second is made, so the two do not
        // overlap.
        TestItemPick pick;
        status |= QTest::qExec(&pick, argc, argv);
    }
    {
        TestItemPickStandIn standIn;
        status |= QTest::qExec(&standIn, argc, argv);
    }
    return status;
}

#include "test_item_pick.moc"
