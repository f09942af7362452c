// Stock transfer against the stand-in: the stores of the business, an order that moves batches
// to another store in one transaction with its movements, refusals that change nothing, and
// each store's transfers of the day.
#include "backend/backend_test_client.h"
#include "database.h"
#include "support/backend_process.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>
#include <memory>

namespace {

// Seed batches of the first store, "10 Tablets" a pack; none of them is in the second store.
const QString kSku = QStringLiteral("SKU-000002");
// In tablets, at 10 a pack, these are 8 x 10 + 7 = 87 and 23 x 10 + 0 = 230. The first test
// depends on these starting figures.
const QString kSoonBatch = QStringLiteral("INV-000006"); // MT20915: 8 packs, 7 loose
const QString kLaterBatch = QStringLiteral("INV-000004"); // DH22987: 23 packs, 0 loose

// One line of an order: "quantity" counts whole packs and "tablet" loose ones. The MRP of 19.0 and
// effective price of 12.0 differ on purpose from the stored 19.03 and 12.92, so a test can tell
// whether the backend used its own figures or those sent.
QJsonObject line(const QString &inventoryID, const QString &batchNo, qint64 quantity, qint64 tablet,
                 const QString &skuID = kSku)
{
    return {{"inventoryID", inventoryID}, {"skuID", skuID},   {"productName", "Item"}, {"pack", "10 Tablets"},
            {"batchNo", batchNo},         {"expiry", ""},     {"mrp", 19.0},           {"effectivePrice", 12.0},
            {"quantity", quantity},       {"tablet", tablet}, {"isAux", false}};
}

// The sending store is not part of the body; it follows from the session headers of the request.
QJsonObject order(const QString &target, const QJsonArray &lines)
{
    return {{"target_storeID", target}, {"inventoryList", lines}};
}

} // namespace

// Checks the transfers from two sides: the answers of the routes, and the tables in the backend's
// own database file. The order test needs untouched seed stock, so it has to run before anything
// else moves those batches.
class TestTransferRoutes : public QObject {
    Q_OBJECT

    BackendProcess m_backend;
    std::unique_ptr<BackendTestClient> m_client;
    Headers m_owner;
    Headers m_secondStore;

    // Opens the backend's database file anew for each query, so a read shows what has been
    // committed by then and not just what a route reports. Values are bound to the "?" marks in
    // order.
    QList<QVariantMap> select(const QString &sql, const QVariantList &values = {})
    {
        Database db;
        db.open(m_backend.dbPath());
        return db.select(sql, values);
    }
    // A store's batch of the SKU by number: "packs/loose", empty when the store has none.
    QString stockOf(const QString &storeID, const QString &batchNo)
    {
        // Packs and loose tablets are stored in a JSON document, the loose count one level deeper,
        // hence json_extract. The SKU is part of the condition, as a batch number alone need not
        // be unique.
        const QList<QVariantMap> rows =
            select("SELECT json_extract(doc, '$.sellableInventory') AS packs, "
                   "json_extract(doc, '$.looseInventoryDetails.sellableInventory') AS loose FROM inventory_batches "
                   "WHERE store_id = ? AND json_extract(doc, '$.skuID') = ? AND json_extract(doc, '$.batchNo') = ?",
                   {storeID, kSku, batchNo});
        if (rows.isEmpty())
            return {};
        return rows.first().value("packs").toString() + '/' + rows.first().value("loose").toString();
    }
    // Movements of transfers as "store kind units batch" texts, oldest first.
    QStringList movements()
    {
        QStringList out;
        // The pattern matches both inventoryTransferOut and inventoryTransferIn. Sorting by ID
        // makes the texts comparable as a list.
        for (const QVariantMap &m : select("SELECT store_id, kind, units, batch_no FROM stock_movements WHERE kind LIKE "
                                           "'inventoryTransfer%' ORDER BY id"))
            out << QStringLiteral("%1 %2 %3 %4")
                       .arg(m.value("store_id").toString(), m.value("kind").toString(), m.value("units").toString(),
                            m.value("batch_no").toString());
        return out;
    }
    // Anything a transfer stores: movements, transfer records and the stock of every batch.
    QString storedState()
    {
        // Counts alone would miss stock moved between existing batches, so the packs and loose
        // figures are joined into the text as well. A select made up of subqueries gives one row,
        // which first() relies on.
        const QVariantMap m = select("SELECT (SELECT count(*) FROM stock_movements) AS moves, "
                                     "(SELECT count(*) FROM inventory_transfers) AS transfers, "
                                     "(SELECT count(*) FROM inventory_batches) AS batches, "
                                     "(SELECT group_concat(json_extract(doc, '$.sellableInventory') || ':' || "
                                     "json_extract(doc, '$.looseInventoryDetails.sellableInventory')) "
                                     "FROM inventory_batches) AS stock")
                                  .first();
        return m.value("moves").toString() + '/' + m.value("transfers").toString() + '/'
               + m.value("batches").toString() + '/' + m.value("stock").toString();
    }
    // The default date is worked out on each call, so it is the day on which the test runs, the
    // day a transfer just made is listed under.
    QJsonArray historyOf(const Headers &headers, const QString &date = QDate::currentDate().toString(Qt::ISODate))
    {
        const HttpResult r = m_client->get("getInventoryTransferHistory?date=" + date, headers);
        // QVERIFY returns without a value and cannot be used in a function that returns an array,
        // so a refused request is written to the log and shows up as an empty history.
        if (r.status != 200)
            qWarning() << r.status << r.body;
        return r.object().value("history").toArray();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_backend.start(), m_backend.output().constData());
        m_client = std::make_unique<BackendTestClient>(m_backend.baseUrl());
        m_owner = m_client->sessionHeaders(kDemoPhone, kDemoStore);
        m_secondStore = m_client->sessionHeaders(kDemoPhone, kDemoSecondStore);
    }

    void storesAreTheOtherStoresOfTheBusinessAsText()
    {
        const HttpResult r = m_client->get("getInventoryTransferableStores/?entityID=ENT-0001", m_owner);
        QCOMPARE(r.status, 200);
        const QJsonArray stores = r.object().value("stores").toArray();
        // The business has two stores and the caller's own is left out, so one remains.
        QCOMPARE(stores.size(), 1);
        const QJsonObject store = stores.first().toObject();
        QCOMPARE(store.value("storeID").toString(), kDemoSecondStore);
        // isString() also rejects numbers and null, so a "pin" sent as a number or an absent
        // "branch" fails. The key serves as the failure text.
        for (const char *key : {"storeID", "storeName", "unitNo", "street", "locality", "area", "city", "pin", "state",
                                "branch"})
            QVERIFY2(store.value(QLatin1String(key)).isString(), key);
        QVERIFY(!store.value("area").toString().isEmpty());
        // Another business's ID gives nothing, whatever the caller names.
        const HttpResult other = m_client->get("getInventoryTransferableStores/?entityID=ENT-0002", m_owner);
        QCOMPARE(other.object().value("stores").toArray().size(), 0);
    }

    void anOrderMovesBatchesAndRecordsBothStores()
    {
        QCOMPARE(stockOf(kDemoStore, "MT20915"), "8/7");
        QCOMPARE(stockOf(kDemoSecondStore, "MT20915"), QString());
        const HttpResult r = m_client->postJson(
            "submitInventoryTransferOrder/",
            order(kDemoSecondStore, {line(kSoonBatch, "MT20915", 2, 3), line(kLaterBatch, "DH22987", 1, 0)}), m_owner);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.object().value("success"), QJsonValue(true));

        // 8/7 less 2/3 leaves 6/4. The 7 loose tablets cover the 3 asked for, so no pack has to be
        // opened.
        QCOMPARE(stockOf(kDemoStore, "MT20915"), "6/4");
        QCOMPARE(stockOf(kDemoStore, "DH22987"), "22/0");
        QCOMPARE(stockOf(kDemoSecondStore, "MT20915"), "2/3");
        QCOMPARE(stockOf(kDemoSecondStore, "DH22987"), "1/0");
        // The batch arrives as it was: expiry, MRP and effective price.
        const QVariantMap arrived =
            select("SELECT json_extract(doc, '$.expDate') AS exp, json_extract(doc, '$.mrp') AS mrp, "
                   "json_extract(doc, '$.effectivePurchaseRateIncFreeQty') AS price, id FROM inventory_batches "
                   "WHERE store_id = ? AND json_extract(doc, '$.batchNo') = 'MT20915'",
                   {kDemoSecondStore})
                .first();
        // The stored MRP, not the 19.0 in the order; the same goes for the price of 12.92 against
        // 12.0.
        QCOMPARE(arrived.value("mrp").toDouble(), 19.03);
        QCOMPARE(arrived.value("price").toDouble(), 12.92);
        QVERIFY(!arrived.value("exp").toString().isEmpty());
        // The arriving batch is a new row with its own ID, as the original keeps its ID in the
        // first store.
        QVERIFY(arrived.value("id").toString() != kSoonBatch);
        // Movements count tablets: 2 packs of 10 and 3 loose make 23, and 1 pack makes 10. Each
        // line gives an Out and then an In of the same size, so the two add up to nothing.
        QCOMPARE(movements(), (QStringList{"STR-0001 inventoryTransferOut -23 MT20915",
                                           "STR-0002 inventoryTransferIn 23 MT20915",
                                           "STR-0001 inventoryTransferOut -10 DH22987",
                                           "STR-0002 inventoryTransferIn 10 DH22987"}));

        // One transfer seen from both ends: each store gets a single entry under the same transfer
        // number, with the direction reversed and the other store in "storeData".
        const QJsonArray out = historyOf(m_owner);
        const QJsonArray in = historyOf(m_secondStore);
        QCOMPARE(out.size(), 1);
        QCOMPARE(in.size(), 1);
        const QJsonObject sent = out.first().toObject();
        const QJsonObject received = in.first().toObject();
        QCOMPARE(sent.value("isTransferIn"), QJsonValue(false));
        QCOMPARE(received.value("isTransferIn"), QJsonValue(true));
        QCOMPARE(sent.value("storeData").toObject().value("storeID").toString(), kDemoSecondStore);
        QCOMPARE(received.value("storeData").toObject().value("storeID").toString(), kDemoStore);
        QCOMPARE(sent.value("inventoryTransferNo"), received.value("inventoryTransferNo"));
        // Counts the lines of the order, not packs or tablets.
        QCOMPARE(sent.value("itemsCount").toInt(), 2);
        QVERIFY(QDateTime::fromString(sent.value("timestamp").toString(), Qt::ISODate).isValid());
        const QJsonObject first = sent.value("inventoryList").toArray().first().toObject();
        QCOMPARE(first.value("quantity").toInt(), 2);
        QCOMPARE(first.value("tablet").toInt(), 3);
        // The history also shows the stored price and not the one sent.
        QCOMPARE(first.value("effectivePrice").toDouble(), 12.92);
        QCOMPARE(first.value("pack").toString(), "10 Tablets");
        // Another day holds none of it.
        QCOMPARE(historyOf(m_owner, "2001-01-01").size(), 0);

        // Sending the same batch again adds to the batch that arrived; two lines of one batch
        // give one movement in each store.
        const int before = movements().size();
        // The two lines add up to 1 pack and 2 loose. The second store goes from 2/3 to 3/5 and
        // the first from 6/4 to 5/2.
        const HttpResult again = m_client->postJson(
            "submitInventoryTransferOrder/",
            order(kDemoSecondStore, {line(kSoonBatch, "MT20915", 1, 0), line(kSoonBatch, "MT20915", 0, 2)}), m_owner);
        QCOMPARE(again.status, 200);
        QCOMPARE(stockOf(kDemoSecondStore, "MT20915"), "3/5");
        QCOMPARE(stockOf(kDemoStore, "MT20915"), "5/2");
        // Two more, one Out and one In; unmerged lines would give four.
        QCOMPARE(movements().size(), before + 2);
        // Still one row, so the second delivery was added to the batch and did not create another
        // of the same number.
        QCOMPARE(select("SELECT count(*) AS n FROM inventory_batches WHERE store_id = ? AND "
                        "json_extract(doc, '$.batchNo') = 'MT20915'",
                        {kDemoSecondStore})
                     .first()
                     .value("n")
                     .toInt(),
                 1);
    }

    void refusalsChangeNothing_data()
    {
        QTest::addColumn<QJsonObject>("body");
        // The first line could be carried out and only the second asks for too much, so this row
        // shows that an order is not carried out in part.
        QTest::newRow("more than the batch holds")
            << order(kDemoSecondStore, {line(kLaterBatch, "DH22987", 1, 0), line(kSoonBatch, "MT20915", 90, 0)});
        QTest::newRow("another business's store") << order(kOtherStore, {line(kLaterBatch, "DH22987", 1, 0)});
        QTest::newRow("its own store") << order(kDemoStore, {line(kLaterBatch, "DH22987", 1, 0)});
        QTest::newRow("unknown store") << order("STR-9999", {line(kLaterBatch, "DH22987", 1, 0)});
        QTest::newRow("no target") << QJsonObject{{"inventoryList", QJsonArray{line(kLaterBatch, "DH22987", 1, 0)}}};
        QTest::newRow("unknown batch") << order(kDemoSecondStore, {line("INV-999999", "NOPE", 1, 0)});
        // The batch exists and has stock, but it belongs to SKU-000002, so batch and SKU must be
        // checked against each other.
        QTest::newRow("batch of another SKU")
            << order(kDemoSecondStore, {line(kLaterBatch, "DH22987", 1, 0, QStringLiteral("SKU-000001"))});
        QTest::newRow("another store's batch") << order(kDemoSecondStore, {line("INV-000556", "X", 1, 0)});
        // The sum is positive, -1 x 10 + 20 = 10 tablets, so a check of the total alone would let
        // it through; the packs must be checked by themselves.
        QTest::newRow("negative quantity") << order(kDemoSecondStore, {line(kLaterBatch, "DH22987", -1, 20)});
        QTest::newRow("nothing moved") << order(kDemoSecondStore, {line(kLaterBatch, "DH22987", 0, 0)});
        QTest::newRow("no lines") << order(kDemoSecondStore, {});
    }
    void refusalsChangeNothing()
    {
        QFETCH(QJsonObject, body);
        // Compared as a whole with the state after the request, so the test does not depend on
        // what earlier transfers left in the stores.
        const QString before = storedState();
        const HttpResult r = m_client->postJson("submitInventoryTransferOrder/", body, m_owner);
        QCOMPARE(r.status, 400);
        // A refusal carries "success" as false as well as the 400, next to the error text.
        QCOMPARE(r.object().value("success"), QJsonValue(false));
        QVERIFY(!r.object().value("error").toString().isEmpty());
        QCOMPARE(storedState(), before);
    }

    void historyPathAndDate()
    {
        // Day-first dates are refused; the route takes year, month, day.
        QCOMPARE(m_client->get("getInventoryTransferHistory?date=12-01-2026", m_owner).status, 400);
        // The value decodes to a valid date followed by ' OR 1=1, so the whole text has to be a
        // date and not just its beginning.
        QCOMPARE(m_client->get("getInventoryTransferHistory?date=2026-01-01%27%20OR%201%3D1", m_owner).status, 400);
        // Registered without "/": routes match literally.
        QCOMPARE(m_client->get("getInventoryTransferHistory/?date=2026-01-01", m_owner).status, 404);
    }
};

QTEST_MAIN(TestTransferRoutes)
#include "test_transfer_routes.moc"
