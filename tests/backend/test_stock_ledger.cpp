// The stand-in's stock ledger: a pack's units by the app's rule, the opening
// movements of seeded stock, the balance each movement records, open negative
// stock settled by the ID its report gives, the upgrade of an older file, and a
// second writer on the file answered "busy" without anything half-applied.
#include "backend/backend_test_client.h"
#include "core/calculations/pack_size.h"
#include "database.h"
#include "sales/controllers/common_sales_controller.h"
#include "seed_loader.h"
#include "stock_ledger.h"
#include "support/backend_process.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <memory>

namespace {

// Builds one line of a sale: packs go under "quantity" and loose units under "tablets". The name
// is a fixed filler, as no check here reads it.
QJsonObject saleLine(const QString &inventoryID, const QString &skuID, const QString &batchNo, qint64 packs,
                     qint64 loose, const QString &pack)
{
    return QJsonObject{{"skuID", skuID},   {"inventoryID", inventoryID}, {"batchNo", batchNo},
                       {"quantity", packs}, {"tablets", loose},          {"pack", pack},
                       {"medicineName", "Item"}};
}

// Wraps the lines as a sale of the main order to the seeded customer CUS-0003, with the auxiliary
// order left empty. Tests that check a movement's party rely on this customer.
QJsonObject saleBody(const QJsonArray &lines)
{
    return QJsonObject{{"mainOrderObject", QJsonObject{{"userID", "CUS-0003"},
                                                       {"medicineArray", lines},
                                                       {"userDetails", QJsonObject{{"userID", "CUS-0003"}}}}},
                       {"auxOrderObject", QJsonObject()}};
}

// Every file of the folder, below it too, copied into another.
bool copyFolder(const QString &from, const QString &to)
{
    // Without the hidden-files filter, hidden files are left out. An empty source folder gives no
    // iterations and so counts as copied.
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = to + '/' + QDir(from).relativeFilePath(source);
        // QFile::copy creates no folders, so the parent is made first. It also refuses to
        // overwrite, so a target that already exists ends the copy with false.
        if (!QDir().mkpath(QFileInfo(target).path()) || !QFile::copy(source, target))
            return false;
    }
    return true;
}

QJsonArray readArray(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A file that cannot be opened, text that is not JSON and a root that is not an array all come
    // back as an empty array.
    return QJsonDocument::fromJson(file.readAll()).array();
}

bool writeArray(const QString &path, const QJsonArray &array)
{
    QFile file(path);
    // Truncating drops the old content, so a shorter array leaves no tail of the former text
    // behind. Even an empty array writes its brackets, so a count of zero or less means failure.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(QJsonDocument(array).toJson()) > 0;
}

// Units of a stock pair as a pack of perPack units counts them.
qint64 pairUnits(const QJsonObject &batch, qint64 perPack)
{
    // Missing fields count as 0. With 10 units a pack, 3 packs and 9 loose give 39.
    return batch.value("sellableInventory").toInteger() * perPack
           + batch.value("looseInventoryDetails").toObject().value("sellableInventory").toInteger();
}

} // namespace

// Qt Test runs the slots in the order declared. Those that sell through m_client share one backend
// and its database, so they use stock of their own or compare with a value read just before. The
// others work on a temporary file or start a backend of their own.
class TestStockLedger : public QObject {
    Q_OBJECT

    BackendProcess m_backend;
    // Held by pointer because the base URL is asked for once the backend has started.
    std::unique_ptr<BackendTestClient> m_client;
    Headers m_store;

    // Reads the shared backend's database file directly, past its HTTP interface, in the order the
    // movements were written. The condition is pasted into the SQL, so values belong in the bound
    // list, one for each question mark.
    QList<QVariantMap> movementsOf(const QString &where, const QVariantList &values)
    {
        Database db;
        db.open(m_backend.dbPath());
        return db.select("SELECT inventory_id, sku_id, kind, units, packs, loose, balance, balance_loose, party, bill_id "
                         "FROM stock_movements WHERE " + where + " ORDER BY id",
                         values);
    }

private Q_SLOTS:
    // Start, client and session have to come in this order, as each needs the one before. When the
    // start fails, Qt Test does not run the test functions, so they may use m_client without
    // checking it.
    void initTestCase()
    {
        QVERIFY2(m_backend.start(), m_backend.output().constData());
        m_client = std::make_unique<BackendTestClient>(m_backend.baseUrl());
        m_store = m_client->sessionHeaders(kDemoPhone, kDemoStore);
    }

    // One rule for a pack's units on both sides: what the app's bill counts (at least one unit
    // a pack) is what the stand-in takes off the stock. A pack whose units stock cannot count
    // is refused with a message, and nothing moves.
    void packUnitsAgreeWithTheApp_data()
    {
        QTest::addColumn<QString>("pack");
        // A row with a count above 0 is compared with both rules; the 0 row expects stockUnits to
        // give no value.
        QTest::addColumn<qint64>("perPack"); // 0: beyond a whole count
        QTest::addColumn<bool>("sold");
        QTest::newRow("box of ten strips") << "10 x 10" << qint64(100) << true;
        QTest::newRow("one strip of ten") << "1x10" << qint64(10) << true;
        QTest::newRow("strip of ten tablets") << "Strip of 10 tablets" << qint64(10) << true;
        QTest::newRow("ten tablets") << "10 Tablets" << qint64(10) << true;
        QTest::newRow("a fraction rounds half up") << "2.5 ml" << qint64(3) << true;
        // Text without a number still makes a pack of one unit, so the pack can be sold and
        // counted.
        QTest::newRow("no number") << "Bottle" << qint64(1) << true;
        QTest::newRow("beyond a count") << "Strip of 9223372036854775807" << qint64(0) << false;
        // Here both rules agree on the pack's units, yet the sale must fail: the batch of five
        // packs would hold 20000000000000000 units. This keeps the limit on stock apart from the
        // limit on reading the pack.
        QTest::newRow("stock beyond a count") << "Strip of 4000000000000000" << qint64(4000000000000000) << false;
    }
    void packUnitsAgreeWithTheApp()
    {
        QFETCH(QString, pack);
        QFETCH(qint64, perPack);
        QFETCH(bool, sold);
        if (perPack > 0) {
            // The floor of one unit is applied here to the app's value, while stockUnits has to
            // include it in its own result.
            QCOMPARE(std::max<qint64>(1, CommonSalesController::getPackIntValue(pack)), perPack);
            // An empty result becomes -1, which no positive perPack equals, so a missing count
            // fails the comparison.
            QCOMPARE(PackSize::stockUnits(pack).value_or(-1), perPack);
        } else {
            QVERIFY(!PackSize::stockUnits(pack));
        }

        // The row's tag makes the ID unique, since all rows write to the same database: "ten
        // tablets" becomes INV-PACK-ten-tablets. Movements can then be looked up by this ID
        // without meeting those of another row.
        const QString inventoryID = QStringLiteral("INV-PACK-") + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-');
        {
            // The block ends this Database before the sale is posted, so the test's own writing
            // object is gone when the backend has to write.
            Database db;
            db.open(m_backend.dbPath());
            // The batch is put straight into the store and not uploaded through the ledger. It
            // therefore starts without an opening movement, which the later counts of 0 and 1
            // movements depend on.
            db.put(Kind::InventoryBatches,
                   StoredDocument{inventoryID, kDemoStore, QString(), QString(),
                                  QJsonObject{{"inventoryID", inventoryID},
                                              {"storeID", kDemoStore},
                                              {"skuID", "SKU-000003"},
                                              {"batchNo", inventoryID},
                                              {"medicine_name", "Pack test"},
                                              {"pack", pack},
                                              {"quantity", 5},
                                              {"sellableInventory", 5},
                                              {"looseInventoryDetails", QJsonObject{{"sellableInventory", 0}}}}});
        }
        // One pack and one loose unit of a batch of five packs.
        const HttpResult r = m_client->postJson(
            "createSalesOrderWrapper/", saleBody({saleLine(inventoryID, "SKU-000003", inventoryID, 1, 1, pack)}), m_store);
        Database db;
        db.open(m_backend.dbPath());
        const QJsonObject batch = db.get(Kind::InventoryBatches, inventoryID)->doc;
        if (!sold) {
            // A refusal has to leave both the batch and the ledger as they were, so the five packs
            // and the absence of movements are checked besides the status.
            QCOMPARE(r.status, 400);
            QVERIFY2(r.object().value("error").toString().contains("more than stock can count"), r.body.constData());
            QCOMPARE(batch.value("sellableInventory").toInteger(), 5);
            QCOMPARE(movementsOf("inventory_id = ?", {inventoryID}).size(), 0);
            return;
        }
        QCOMPARE(r.status, 200);
        // Five packs less one pack and one loose unit. At 10 units a pack 39 are left, stored as 3
        // packs and 9 loose; at 1 unit a pack 3 are left, stored as 3 packs and 0 loose.
        const qint64 left = 5 * perPack - perPack - 1;
        QCOMPARE(batch.value("sellableInventory").toInteger(), left / perPack);
        QCOMPARE(batch.value("looseInventoryDetails").toObject().value("sellableInventory").toInteger(), left % perPack);
        const QList<QVariantMap> moves = movementsOf("inventory_id = ?", {inventoryID});
        QCOMPARE(moves.size(), 1);
        // Stock going out is negative, and the pack and the loose unit make one movement: -11 for
        // a pack of 10.
        QCOMPARE(moves.first().value("units").toLongLong(), -(perPack + 1));
    }

    // The seed's stock enters the ledger as uploaded: one opening movement per batch with its
    // units, and each SKU's last opening balance is the SKU's stock. A batch that a seeded
    // purchase return sent packs back from opens with them too, and the return's movement
    // takes them out again.
    void seededStockHasOpeningMovements()
    {
        // No backend runs here: the seed is loaded in the test's own process into a new file, so
        // sales of the other tests cannot disturb the balances.
        QTemporaryDir dir;
        Database db;
        db.open(dir.filePath("seeded.sqlite3"));
        SeedLoader::load(db, QStringLiteral(BRIVANA_SEED_DIR));
        const QList<StoredDocument> batches = db.listAll(Kind::InventoryBatches);
        // An empty list would let the loop below pass without checking a thing.
        QVERIFY(!batches.isEmpty());
        // Packs returned per batch, by the seeded returns' lines.
        QHash<QString, QPair<QString, double>> returnedPacks;
        for (const StoredDocument &ret : db.listAll(Kind::PurchaseReturns))
            for (const QJsonValue &line : ret.doc.value("returnSKU").toArray())
                returnedPacks.insert(ret.storeID + '/' + line["skuID"].toString() + '/' + line["batch"].toString(),
                                     {ret.doc.value("returnNo").toString(),
                                      line["quantity"].toString().toDouble() + line["freeQuantity"].toString().toDouble()});
        QVERIFY(!returnedPacks.isEmpty());
        int returnedBatches = 0;
        QHash<QString, qint64> skuStock;
        for (const StoredDocument &batch : batches) {
            const QList<QVariantMap> moves =
                db.select("SELECT kind, units, party, balance, balance_loose, bill_id FROM stock_movements WHERE "
                          "inventory_id = ? ORDER BY id",
                          {batch.id});
            const qint64 perPack = StockLedger::unitsPerPack(batch.doc.value("pack").toString());
            const auto returned =
                returnedPacks.constFind(batch.storeID + '/' + batch.doc.value("skuID").toString() + '/'
                                        + batch.doc.value("batchNo").toString());
            // Returned packs may be fractional, so the units are rounded: 1.5 packs of 10 are 15
            // units. A batch without a return gets 0, which selects the single-movement case
            // below.
            const qint64 returnedUnits = returned == returnedPacks.cend() ? 0 : qRound64(returned->second * perPack);
            QCOMPARE(moves.size(), returnedUnits ? 2 : 1);
            QCOMPARE(moves.first().value("kind").toString(), QStringLiteral("manualInventoryUpload"));
            // The batch document holds the stock after the return, so the opening has to be larger
            // by what went back. A batch showing 8 packs of 10 after 2 were returned opens with
            // 100 units, and the return's -20 leads to 80.
            QCOMPARE(moves.first().value("units").toLongLong(), pairUnits(batch.doc, perPack) + returnedUnits);
            QVERIFY(!moves.first().value("party").toString().isEmpty());
            if (returnedUnits) {
                ++returnedBatches;
                QCOMPARE(moves.last().value("kind").toString(), QStringLiteral("purchaseReturn"));
                QCOMPARE(moves.last().value("units").toLongLong(), -returnedUnits);
                QCOMPARE(moves.last().value("bill_id").toString(), returned->first);
            }
            // Sums what the batches hold now, returns already taken out, since the last balance is
            // compared with exactly that.
            skuStock[batch.storeID + '/' + batch.doc.value("skuID").toString()] += pairUnits(batch.doc, perPack);
        }
        // Catches a returned line whose store, SKU or batch matches no batch; the loop alone would
        // pass over it silently.
        QCOMPARE(returnedBatches, int(returnedPacks.size()));
        for (auto it = skuStock.cbegin(); it != skuStock.cend(); ++it) {
            // The highest ID is the latest movement. The key is split at its first slash, so the
            // SKU part keeps any slash of its own.
            const QList<QVariantMap> last = db.select(
                "SELECT m.balance, m.balance_loose, m.inventory_id FROM stock_movements m WHERE m.store_id = ? "
                "AND m.sku_id = ? ORDER BY m.id DESC LIMIT 1",
                {it.key().section('/', 0, 0), it.key().section('/', 1)});
            QCOMPARE(last.size(), 1);
            const auto batch = db.get(Kind::InventoryBatches, last.first().value("inventory_id").toString());
            // The balance is stored as packs and loose units, so it is turned back into units with
            // the pack size of the batch that the last movement touched.
            const qint64 perPack = StockLedger::unitsPerPack(batch->doc.value("pack").toString());
            QCOMPARE(last.first().value("balance").toLongLong() * perPack + last.first().value("balance_loose").toLongLong(),
                     it.value());
        }
    }

    // Each movement records its party and the SKU's balance after it, so the statement runs
    // from one balance to the next.
    void aSaleRecordsItsPartyAndTheBalanceAfterIt()
    {
        // Adds up all batches of the SKU in this store, counting 10 units a pack. It opens the
        // file anew on each call, so it sees what the backend has stored by then.
        const auto skuUnits = [this] {
            Database db;
            db.open(m_backend.dbPath());
            qint64 total = 0;
            for (const StoredDocument &b : db.listByStore(Kind::InventoryBatches, kDemoStore))
                if (b.doc.value("skuID").toString() == QLatin1String("SKU-000001"))
                    total += pairUnits(b.doc, 10);
            return total;
        };
        const qint64 before = skuUnits();
        const HttpResult r = m_client->postJson(
            "createSalesOrderWrapper/", saleBody({saleLine("INV-000001", "SKU-000001", "MH20001", 1, 3, "10 Tablets")}),
            m_store);
        QCOMPARE(r.status, 200);
        // The bill is found by the invoice ID in the answer, which leaves out movements of other
        // sales on the shared backend.
        const QList<QVariantMap> moves = movementsOf("bill_id = ?", {r.object().value("mainInvoiceID").toString()});
        QCOMPARE(moves.size(), 1);
        const QVariantMap &move = moves.first();
        QCOMPARE(move.value("kind").toString(), QStringLiteral("sale"));
        // Unlike units, packs and loose are recorded without a minus sign, as the bill states
        // them.
        QCOMPARE(move.value("packs").toLongLong(), 1);
        QCOMPARE(move.value("loose").toLongLong(), 3);
        QCOMPARE(move.value("party").toString(), QStringLiteral("Aarav Gowda"));
        // One pack of 10 and 3 loose take 13 units. The balance is that of the whole SKU over its
        // batches, not of the batch sold from.
        QCOMPARE(move.value("balance").toLongLong() * 10 + move.value("balance_loose").toLongLong(), before - 13);
        QCOMPARE(skuUnits(), before - 13);
    }

    // The compact counter's seeded sale lists one invoice ID per line. A line of it sold
    // beyond stock is reported under its own invoice ID, and a return's adjustment naming
    // that ID settles it.
    void negativeStockOfACompactSaleSettlesByTheReportedID()
    {
        // The seed is changed for this test, so it works on a copy and starts its own backend on
        // it.
        QTemporaryDir seed;
        QVERIFY(copyFolder(QStringLiteral(BRIVANA_SEED_DIR), seed.path()));
        QJsonArray compact = readArray(seed.filePath("small_sales.json"));
        QJsonObject sale = compact.first().toObject();
        QJsonArray lines = sale.value("medicineArray").toArray();
        QJsonObject beyond = lines.at(1).toObject();
        // Invoice IDs and lines are matched by position. This confirms that index 1 holds the ID
        // expected in the report before the line at index 1 is altered.
        QCOMPARE(sale.value("invoiceID").toArray().at(1).toString(), QStringLiteral("BRIA26MG0101"));
        // The batch Dummy001 stands for stock that was not there, which makes the line show up as
        // open negative stock.
        beyond.insert("batchNo", "Dummy001");
        beyond.insert("inventoryID", "Dummy001");
        beyond.insert("quantity", 2);
        // Qt's JSON containers are copied by value, so the changed line has to be put back into
        // the array, the array into the sale and the sale into the file's list.
        lines.replace(1, beyond);
        sale.insert("medicineArray", lines);
        compact.replace(0, sale);
        QVERIFY(writeArray(seed.filePath("small_sales.json"), compact));

        BackendProcess backend;
        QVERIFY2(backend.start({}, true, {"--seed-dir", seed.path()}), backend.output().constData());
        BackendTestClient client(backend.baseUrl());
        const Headers store = client.sessionHeaders(kDemoPhone, kDemoStore);
        const QString sku = beyond.value("skuID").toString();
        // Asks for the open negative stock of this one SKU. It is called before the return and
        // again after it, to show the entry disappearing.
        const auto report = [&] {
            const HttpResult r =
                client.postJson("getCurrentNegativeInventory/", QJsonObject{{"skuIDList", QJsonArray{sku}}}, store);
            return r.object().value("inventory_details").toArray();
        };
        const QJsonArray open = report();
        QCOMPARE(open.size(), 1);
        // The ID has to be the second line's own, not the first ID of the sale, because the
        // adjustment below sends back just what is reported here.
        QCOMPARE(open.first().toObject().value("salesID").toString(), QStringLiteral("BRIA26MG0101"));
        QCOMPARE(open.first().toObject().value("quantityToAdjust").toInteger(), 2);
        QCOMPARE(open.first().toObject().value("userID").toString(), QStringLiteral("CUS-0001"));

        // Names the debt by the reported ID and the real batch that is to cover its 2 packs.
        const QJsonObject adjustment{{"skuID", sku},
                                     {"salesID", open.first().toObject().value("salesID")},
                                     {"batchNo", "AN27271"},
                                     {"quantityAdjusting", 2},
                                     {"tabletsAdjusting", 0}};
        // The customer bought the three packs they bring back.
        QCOMPARE(client.postJson("createSalesOrderWrapper/", saleBody({saleLine("INV-000037", sku, "AN27271", 3, 0, "6 Tablets")}),
                                 store)
                     .status,
                 200);
        // A returned line has the shape of a sold one, except that its packs stand under
        // "quantityReturned" in place of "quantity".
        QJsonObject returnLine = saleLine("INV-000037", sku, "AN27271", 0, 0, "6 Tablets");
        returnLine.remove("quantity");
        returnLine.insert("quantityReturned", 3);
        const HttpResult r = client.postJson(
            "salesReturnWrapper/",
            QJsonObject{{"mainOrderObject", QJsonObject()},
                        {"auxOrderObject", QJsonObject{{"userID", "CUS-0003"},
                                                       {"returnArray", QJsonArray{returnLine}},
                                                       {"negativeInventoryToAdjust", QJsonArray{adjustment}}}}},
            store);
        QCOMPARE(r.status, 200);
        QCOMPARE(report().size(), 0);
        Database db;
        db.open(backend.dbPath());
        // The stored sale is found by its smallSaleID, while the adjustment named one line's
        // invoice ID. The settled quantity has to land on that line, at index 1.
        const QJsonObject settled =
            db.get(Kind::Sales, sale.value("smallSaleID").toString())->doc.value("medicineArray").toArray().at(1).toObject();
        QCOMPARE(settled.value("quantityAdjusted").toInteger(), 2);
        // Both movements carry the return's bill, and the ID order shows the goods coming in
        // before the debt is taken from them.
        const QList<QVariantMap> moves =
            db.select("SELECT kind, units, party FROM stock_movements WHERE bill_id = ? ORDER BY id",
                      {r.object().value("auxReturnID").toString()});
        QCOMPARE(moves.size(), 2);
        QCOMPARE(moves.at(0).value("kind").toString(), QStringLiteral("saleReturn"));
        // Three packs of 6 come in as 18 units and the two settled packs go out as 12, so 6 units
        // of the return stay in stock.
        QCOMPARE(moves.at(0).value("units").toLongLong(), 18);
        // The settled stock went to the compact sale's customer.
        QCOMPARE(moves.at(1).value("kind").toString(), QStringLiteral("negativeAdjustment"));
        QCOMPARE(moves.at(1).value("units").toLongLong(), -12);
        QCOMPARE(moves.at(1).value("party").toString(), QStringLiteral("Cash Customer"));
    }

    // A file of the first schema kept movements without party or balance and had no index of
    // negative stock: it opens with both, its movements kept and its open sales indexed.
    void aFirstVersionFileIsUpgraded()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("old.sqlite3");
        {
            // Opening a new file creates the present schema, which is then cut back by hand to the
            // first one.
            Database db;
            db.open(path);
            db.exec("DROP TABLE stock_movements");
            db.exec("DROP TABLE negative_stock");
            // The triggers have to go before the sale is put below. Otherwise they would still act
            // on it, and the index could not be shown to come from the upgrade.
            for (const char *trigger : {"insert", "update", "delete"})
                db.exec(QStringLiteral("DROP TRIGGER sales_negative_stock_%1").arg(QLatin1String(trigger)));
            // The old table has units but no packs, loose, party or balance columns, so the
            // upgrade has to add them while keeping the row.
            db.exec("CREATE TABLE stock_movements (id INTEGER PRIMARY KEY AUTOINCREMENT, store_id TEXT NOT NULL, "
                    "sku_id TEXT NOT NULL, inventory_id TEXT NOT NULL, batch_no TEXT NOT NULL, kind TEXT NOT NULL, "
                    "units INTEGER NOT NULL, created_at TEXT NOT NULL, bill_id TEXT NOT NULL)");
            db.exec("INSERT INTO stock_movements (store_id, sku_id, inventory_id, batch_no, kind, units, created_at, "
                    "bill_id) VALUES ('S1', 'K1', 'I1', 'B1', 'sale', -3, '2026-01-01T00:00:00Z', 'BRI1')");
            // An open line of 4 packs on the Dummy001 batch, for the upgrade to find and index.
            const QJsonObject line{{"skuID", "K1"}, {"batchNo", "Dummy001"}, {"inventoryID", "Dummy001"},
                                   {"quantity", 4},  {"tablets", 0},         {"medicineName", "Old item"}};
            db.put(Kind::Sales, StoredDocument{"BRI1", "S1", QString(), "sale",
                                               QJsonObject{{"invoiceID", "BRI1"}, {"medicineArray", QJsonArray{line}},
                                                           {"userDetails", QJsonObject{{"userID", "C1"}}}}});
            // Marks the file as version 1, so that the next open takes it for an old one. The
            // block then ends, and the file is opened afresh below.
            db.setMeta("schema_version", "1");
        }
        Database db;
        db.open(path);
        QCOMPARE(db.meta("schema_version").value_or(QString()), QStringLiteral("2"));
        const QList<QVariantMap> old = db.select("SELECT units, party, balance FROM stock_movements");
        QCOMPARE(old.size(), 1);
        QCOMPARE(old.first().value("units").toLongLong(), -3);
        QCOMPARE(old.first().value("party").toString(), QString());
        // The balance of an old movement is unknown, so it stays null; a 0 would claim that the
        // stock was used up.
        QVERIFY(old.first().value("balance").isNull());
        // Reads the open stock through the ledger itself, which shows that the rebuilt index
        // serves the normal lookup and not merely that a table exists.
        const QJsonArray open = StockLedger(db, "S1").openNegativeStock({"K1"});
        QCOMPARE(open.size(), 1);
        QCOMPARE(open.first().toObject().value("salesID").toString(), QStringLiteral("BRI1"));
        QCOMPARE(open.first().toObject().value("quantityToAdjust").toInteger(), 4);
    }

    // Another program holding the file's write lock: the sale is answered "busy" once the wait
    // runs out, nothing of it is stored, and it goes through once the lock is gone.
    void aSecondWriterOnTheFileGetsABusyAnswer()
    {
        // The backend inherits the environment when it starts, so the short wait is set before
        // that. It is removed right after the start and before the check, since a failing check
        // leaves the function and would pass the setting on to later processes.
        qputenv("BRIVANA_BACKEND_BUSY_TIMEOUT", "0.3");
        BackendProcess backend;
        const bool started = backend.start();
        qunsetenv("BRIVANA_BACKEND_BUSY_TIMEOUT");
        QVERIFY2(started, backend.output().constData());
        BackendTestClient client(backend.baseUrl());
        const Headers store = client.sessionHeaders(kDemoPhone, kDemoStore);
        const QJsonObject body = saleBody({saleLine("INV-000002", "SKU-000001", "RP20242", 1, 0, "10 Tablets")});
        // Opens its own connection for each reading, so the values come from what is stored in the
        // file.
        const auto stock = [&] {
            Database db;
            db.open(backend.dbPath());
            return pairUnits(db.get(Kind::InventoryBatches, "INV-000002")->doc, 10);
        };
        const auto sales = [&] {
            Database db;
            db.open(backend.dbPath());
            return db.count(Kind::Sales);
        };
        const qint64 stockBefore = stock();
        const qint64 salesBefore = sales();

        HttpResult busy;
        {
            // A second connection in the test's process plays the other program.
            Database other;
            other.open(backend.dbPath());
            other.transaction([&] {
                // Writes the value back unchanged: SQLite takes the write lock for the update all
                // the same, and the data stays as it was.
                other.exec("UPDATE meta SET value = value WHERE key = 'schema_version'");
                // Posted inside the transaction, so the lock is held until the answer has arrived.
                // Sent after it, the sale would find the file free and succeed.
                busy = client.postJson("createSalesOrderWrapper/", body, store);
            });
        }
        QCOMPARE(busy.status, 503);
        QVERIFY2(busy.object().value("error").toString().contains("busy"), busy.body.constData());
        // The header tells the client that the refusal is temporary and when to try again.
        QCOMPARE(busy.header("Retry-After"), QByteArray("1"));
        // Stock and the number of sales are both compared, as a sale stored without its stock
        // change, or the reverse, would be half applied.
        QCOMPARE(stock(), stockBefore);
        QCOMPARE(sales(), salesBefore);

        // The very same body is sent again, so the lock is the one thing that differs. It takes
        // one pack of 10 units and adds one sale.
        const HttpResult later = client.postJson("createSalesOrderWrapper/", body, store);
        QCOMPARE(later.status, 200);
        QCOMPARE(stock(), stockBefore - 10);
        QCOMPARE(sales(), salesBefore + 1);
    }
};

// Supplies a main without a GUI application, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestStockLedger)
#include "test_stock_ledger.moc"
