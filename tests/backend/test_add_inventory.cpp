// The stand-in's "addInventory/": upload rows as the add-inventory page sends them
// become batches with their stock movements, open negative stock is settled
// against them, the page's draft goes, and bad rows change nothing. Also the
// demo stock the inventory home shows on the day the seed is loaded.
#include "backend/backend_test_client.h"
#include "database.h"
#include "support/backend_process.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>
#include <memory>

namespace {

// The seeded SKU with an open sale beyond stock, and the one with none in the store.
const QString kNegativeSku = QStringLiteral("SKU-000131");

// The defaults make one good row of four packs of ten and three loose tablets, which is 43 units.
// Numbers are sent as text, as a form holds them, while sellLoose and aux are real booleans. A
// test passes in extra just the fields it is about.
QJsonObject uploadRow(const QString &skuID, const QString &batch, QJsonObject extra = {})
{
    QJsonObject row{{"skuID", skuID},          {"mfgDate", ""},          {"tablets", "3"},
                    {"effectivePurchasePrice", "21.5"}, {"inventoryStatus", "1"}, {"editorVisibility", "false"},
                    {"packagingType", "Strip"}, {"skuName", "Item"},      {"pack", "10 Tablets"},
                    {"batch", batch},          {"expDate", "2028-03-25"}, {"quantity", "4"},
                    {"mrp", "30"},             {"pRate", "21.5"},        {"margin", "28.33"},
                    {"regBD", "5"},            {"preBD", "8"},           {"regLD", "5"},
                    {"preLD", "8"},            {"regLSP", "2.85"},       {"regBSP", "28.5"},
                    {"preLSP", "2.76"},        {"preBSP", "27.6"},       {"supplierID", "SUP-0002"},
                    {"supplierName", "Medorra Medical Agencies"}, {"purchaseDate", "2026-12-01"},
                    {"sellLoose", true},       {"aux", false},           {"bill_product", ""},
                    {"draftID", ""}};
    // The extra fields go in last because insert replaces the value of a key that is already
    // there. Passing {"quantity", "2"} therefore turns the default 4 into 2 and leaves the other
    // fields alone.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        row.insert(it.key(), it.value());
    return row;
}

// The draftID given here sits beside the rows and names the draft to close. It is separate from
// the draftID inside each row, which uploadRow leaves empty.
QJsonObject upload(const QJsonArray &rows, const QJsonArray &adjustments = {}, const QString &draftID = {})
{
    return QJsonObject{{"data", rows}, {"test", false}, {"negativeInventoryToAdjust", adjustments}, {"draftID", draftID}};
}

} // namespace

// The tests share one running backend and its database, so what one uploads is still there for the
// next. They keep apart by using SKUs and batch numbers of their own. A new test should do the
// same, or its stock and movement counts will mix with another's.
class TestAddInventory : public QObject {
    Q_OBJECT

    BackendProcess m_backend;
    // Held by pointer because the base URL is known only once the backend has started, so
    // initTestCase has to create the client.
    std::unique_ptr<BackendTestClient> m_client;
    Headers m_owner;

    // Reads the backend's database file directly and not through its HTTP answers, so a test sees
    // what was really stored. Each call opens the file anew, and values are bound to the question
    // marks in order.
    QList<QVariantMap> select(const QString &sql, const QVariantList &values = {})
    {
        Database db;
        db.open(m_backend.dbPath());
        return db.select(sql, values);
    }
    // Looks through the demo store's batches for one with both the SKU and the batch number, and
    // gives back the first match. An empty result means that no such batch is stored, which is how
    // the refusal tests prove that nothing was kept.
    std::optional<StoredDocument> batchNamed(const QString &skuID, const QString &batchNo)
    {
        Database db;
        db.open(m_backend.dbPath());
        for (const StoredDocument &b : db.listByStore(Kind::InventoryBatches, kDemoStore))
            if (b.doc.value("skuID").toString() == skuID && b.doc.value("batchNo").toString() == batchNo)
                return b;
        return std::nullopt;
    }
    // Asks the backend itself what is still open for one SKU. The lines it returns carry the sale
    // and user IDs that an adjustment must send back.
    QJsonArray openNegative(const QString &skuID)
    {
        return m_client->postJson("getCurrentNegativeInventory/", QJsonObject{{"skuIDList", QJsonArray{skuID}}}, m_owner)
            .object()
            .value("inventory_details")
            .toArray();
    }

private Q_SLOTS:
    // Qt Test runs this once before the other tests. If the backend does not start, the failed
    // check here keeps the rest from running against nothing, and the backend's output is printed
    // as the reason.
    void initTestCase()
    {
        QVERIFY2(m_backend.start(), m_backend.output().constData());
        m_client = std::make_unique<BackendTestClient>(m_backend.baseUrl());
        m_owner = m_client->sessionHeaders(kDemoPhone, kDemoStore);
    }

    void uploadedRowBecomesABatchWithItsMovement()
    {
        const HttpResult r = m_client->postJson(
            "addInventory/", upload({uploadRow("SKU-000001", "UP-NEW-1", {{"aux", true}})}), m_owner);
        QCOMPARE(r.status, 200);
        const QJsonArray ids = r.object().value("inventoryIDs").toArray();
        QCOMPARE(ids.size(), 1);
        const auto batch = batchNamed("SKU-000001", "UP-NEW-1");
        QVERIFY(batch);
        // The ID in the answer must be the ID of the stored batch, since a caller has no other way
        // to find what it has just uploaded.
        QCOMPARE(batch->id, ids.first().toString());
        const QJsonObject doc = batch->doc;
        // Stored with whole counts and numbers, as the summaries and the home read them.
        QCOMPARE(doc.value("quantity"), QJsonValue(4));
        // QJsonValue(3) is a number, and a JSON string "3" does not equal it. The comparison thus
        // fails if the text of the upload is stored unchanged. Reading the field with toInt or
        // toString would hide the cause.
        QCOMPARE(doc.value("tablets"), QJsonValue(3));
        QCOMPARE(doc.value("sellableInventory"), QJsonValue(4));
        // Packs and loose tablets are kept as two separate stocks: four packs at the top level and
        // three tablets in the nested object. Neither includes the other.
        QCOMPARE(doc.value("looseInventoryDetails").toObject().value("sellableInventory"), QJsonValue(3));
        QCOMPARE(doc.value("inventoryStatus"), QJsonValue(1));
        QCOMPARE(doc.value("aux"), QJsonValue(1));
        QCOMPARE(doc.value("mrp"), QJsonValue(30));
        // The upload's short price names are stored under longer ones: regLSP arrives as
        // Reg_Loose_S_Price with 2.85, and preBSP as Pre_Bulk_S_Price with 27.6.
        QCOMPARE(doc.value("Reg_Loose_S_Price"), QJsonValue(2.85));
        QCOMPARE(doc.value("Pre_Bulk_S_Price"), QJsonValue(27.6));
        QCOMPARE(doc.value("regBD"), QJsonValue(5));
        QCOMPARE(doc.value("expDate").toString(), "2028-03-25");
        QCOMPARE(doc.value("supplierName").toString(), "Medorra Medical Agencies");
        const QList<QVariantMap> moves = select("SELECT kind, units FROM stock_movements WHERE inventory_id = ?", {batch->id});
        QCOMPARE(moves.size(), 1);
        QCOMPARE(moves.first().value("kind").toString(), "manualInventoryUpload");
        // Movements count single units, not packs: 4 packs of 10 and 3 loose tablets make 4 * 10 +
        // 3 = 43.
        QCOMPARE(moves.first().value("units").toLongLong(), 43);

        // The same batch number again: its stock grows, no second batch.
        QCOMPARE(m_client
                     ->postJson("addInventory/",
                                upload({uploadRow("SKU-000001", "UP-NEW-1", {{"quantity", "2"}, {"tablets", ""}})}),
                                m_owner)
                     .status,
                 200);
        const auto again = batchNamed("SKU-000001", "UP-NEW-1");
        QCOMPARE(again->id, batch->id);
        // The 4 packs of the first upload and the 2 of this one make 6. The empty tablets field is
        // accepted and adds no loose stock.
        QCOMPARE(again->doc.value("sellableInventory"), QJsonValue(6));
        // Ordered by id, the last row is the movement of the second upload. It holds that upload's
        // own 2 * 10 = 20 units, not the batch's new total.
        QCOMPARE(select("SELECT units FROM stock_movements WHERE inventory_id = ? ORDER BY id", {batch->id}).last().value("units").toLongLong(),
                 20);
    }

    void badRowsChangeNothing_data()
    {
        // Each case overrides one field of an otherwise good row, so a refusal can come only from
        // that field.
        QTest::addColumn<QJsonObject>("extra");
        QTest::newRow("quantity not a count") << QJsonObject{{"quantity", "4.5"}};
        QTest::newRow("no quantity") << QJsonObject{{"quantity", ""}};
        QTest::newRow("negative quantity") << QJsonObject{{"quantity", "-1"}};
        QTest::newRow("aux as text") << QJsonObject{{"aux", "1"}};
        QTest::newRow("mrp not a number") << QJsonObject{{"mrp", "abc"}};
        QTest::newRow("expiry day first") << QJsonObject{{"expDate", "25-03-2028"}};
        QTest::newRow("no batch") << QJsonObject{{"batch", ""}};
        QTest::newRow("status out of range") << QJsonObject{{"inventoryStatus", "12"}};
        QTest::newRow("unknown SKU") << QJsonObject{{"skuID", "SKU-999999"}};
    }
    void badRowsChangeNothing()
    {
        QFETCH(QJsonObject, extra);
        // The count covers the movements of the whole database, so a movement written for a
        // different batch than the two uploaded would show up as well.
        const qint64 before = select("SELECT count(*) AS n FROM stock_movements").first().value("n").toLongLong();
        // A good row first: the whole upload goes or nothing of it.
        const HttpResult r = m_client->postJson(
            "addInventory/", upload({uploadRow("SKU-000002", "UP-OK-1"), uploadRow("SKU-000002", "UP-BAD-1", extra)}),
            m_owner);
        // Either status is accepted because the cases differ in kind: some fields are malformed,
        // while the unknown SKU is well formed but not found.
        QVERIFY2(r.status == 400 || r.status == 404, r.body.constData());
        QVERIFY2(!r.object().value("error").toString().isEmpty(), r.body.constData());
        // The good row stands before the bad one, so its batch would be left behind if rows were
        // stored one by one without being undone together.
        QVERIFY(!batchNamed("SKU-000002", "UP-OK-1"));
        QCOMPARE(select("SELECT count(*) AS n FROM stock_movements").first().value("n").toLongLong(), before);
        // An upload without rows is refused too, and not answered as a success that did nothing.
        QCOMPARE(m_client->postJson("addInventory/", upload({}), m_owner).status, 400);
    }

    void openNegativeStockIsSettledAgainstTheUpload()
    {
        const QJsonArray open = openNegative(kNegativeSku);
        QCOMPARE(open.size(), 1);
        const QJsonObject line = open.first().toObject();
        // The seed leaves two packs open for this SKU. The figures below depend on it: 3 is one
        // too many and 2 settles it exactly.
        QCOMPARE(line.value("quantityToAdjust").toInteger(), 2);
        // The sale, the user and the pack come from the open line, and the batch number names the
        // batch of the same upload. That batch brings four packs, enough for the three asked for,
        // so the refusal is about the open quantity and not about stock.
        const QJsonObject adjustment{{"skuID", kNegativeSku}, {"salesID", line.value("salesID")},
                                     {"userID", line.value("userID")}, {"batchNo", "UP-NEG-1"},
                                     {"pack", line.value("pack")}, {"quantityAdjusting", 3}, {"tabletsAdjusting", 0}};
        // More than is open is refused, and the batch is not kept either.
        QCOMPARE(m_client->postJson("addInventory/", upload({uploadRow(kNegativeSku, "UP-NEG-1")}, {adjustment}), m_owner)
                     .status,
                 400);
        QVERIFY(!batchNamed(kNegativeSku, "UP-NEG-1"));
        QJsonObject two = adjustment;
        two.insert("quantityAdjusting", 2);
        const HttpResult r =
            m_client->postJson("addInventory/", upload({uploadRow(kNegativeSku, "UP-NEG-1")}, {two}), m_owner);
        QCOMPARE(r.status, 200);
        // With both packs settled the line disappears from the open list. It does not stay there
        // with a quantity of zero.
        QCOMPARE(openNegative(kNegativeSku).size(), 0);
        const auto batch = batchNamed(kNegativeSku, "UP-NEG-1");
        QVERIFY(batch);
        // Four packs in, two settled: two left of the batch.
        QCOMPARE(batch->doc.value("sellableInventory"), QJsonValue(2));
        const QList<QVariantMap> moves =
            select("SELECT kind, units FROM stock_movements WHERE inventory_id = ? ORDER BY id", {batch->id});
        // Settling is recorded as a movement of its own after the upload's. The first one keeps
        // the full quantity that came in, and the batch's history explains why only two packs are
        // left.
        QCOMPARE(moves.size(), 2);
        QCOMPARE(moves.at(1).value("kind").toString(), "negativeAdjustment");
    }

    void theUploadClosesItsDraftOnly()
    {
        {
            // The braces end this Database object before requests are posted to the backend, which
            // works on the same file.
            Database db;
            db.open(m_backend.dbPath());
            // The two drafts differ in their kind, "inventory" and "sales", as well as in their
            // IDs. An inventory upload may remove only the first.
            db.insert(Kind::Drafts, StoredDocument{"INVD-0001", kDemoStore, {}, "inventory", QJsonObject{{"draftID", "INVD-0001"}}});
            db.insert(Kind::Drafts, StoredDocument{"SALD-0001", kDemoStore, {}, "sales", QJsonObject{{"draftID", "SALD-0001"}}});
        }
        const auto exists = [this](const QString &id) {
            // A table name cannot be bound as a value in SQL, so it is joined into the text. The
            // ID is bound.
            return !select("SELECT id FROM " + QString::fromLatin1(tableName(Kind::Drafts)) + " WHERE id = ?", {id}).isEmpty();
        };
        // Naming a sales draft does not make the upload fail: the stock is added and the draft is
        // left where it is.
        QCOMPARE(m_client->postJson("addInventory/", upload({uploadRow("SKU-000003", "UP-DRF-1")}, {}, "SALD-0001"), m_owner)
                     .status,
                 200);
        QVERIFY(exists("SALD-0001"));
        QCOMPARE(m_client->postJson("addInventory/", upload({uploadRow("SKU-000003", "UP-DRF-2")}, {}, "INVD-0001"), m_owner)
                     .status,
                 200);
        QVERIFY(!exists("INVD-0001"));
        // A draft already gone is no failure.
        QCOMPARE(m_client->postJson("addInventory/", upload({uploadRow("SKU-000003", "UP-DRF-3")}, {}, "INVD-0001"), m_owner)
                     .status,
                 200);
    }

    void aRoleWithoutInventoryIsRefused()
    {
        // The row itself is a good one, so the cashier's role is the only ground for refusing it.
        // The error code is checked because bad rows are answered with 400 as well.
        const Headers cashier = m_client->sessionHeaders(kCashierPhone, kDemoStore);
        const HttpResult r = m_client->postJson("addInventory/", upload({uploadRow("SKU-000004", "UP-ROLE-1")}), cashier);
        QCOMPARE(r.status, 400);
        QCOMPARE(r.object().value("errorCode").toString(), "BR_ROLE");
        QVERIFY(!batchNamed("SKU-000004", "UP-ROLE-1"));
    }

    // Loaded today, the demo has rows behind every card of the inventory home.
    void demoStockFillsEveryHomeCard()
    {
        // A backend of its own is needed here. In the shared one an earlier test has already
        // settled the open stock of kNegativeSku, and the two open lines expected at the end would
        // not both be there.
        BackendProcess fresh;
        QVERIFY2(fresh.start(), fresh.output().constData());
        BackendTestClient client(fresh.baseUrl());
        const Headers owner = client.sessionHeaders(kDemoPhone, kDemoStore);
        for (const char *path : {"getTotalInventoryDetails/", "getExpiredInventory/", "getSlowMovingInventory/"}) {
            const HttpResult r = client.get(QString::fromLatin1(path), owner);
            QCOMPARE(r.status, 200);
            // The path is the failure message, so a failing run tells which of the three cards is
            // empty.
            QVERIFY2(!r.object().value("inventory_details").toArray().isEmpty(), path);
        }
        const QJsonObject months = client.get("getInventoryByExpiry/", owner).object().value("result").toObject();
        QCOMPARE(months.size(), 9);
        // Expiries are the 25th of a month moved by whole days with the seed, so on a few days
        // of a year one month can be left without a batch; most months always have some.
        int filled = 0;
        for (const QString &key : months.keys()) {
            const QJsonObject month = months.value(key).toObject();
            const bool rows = !month.value("inventoryDetails").toArray().isEmpty();
            filled += rows ? 1 : 0;
            // A month's value must be above zero exactly when it has rows. A month with batches
            // worth nothing fails, and so does an empty month with a value.
            QCOMPARE(month.value("total_value").toDouble() > 0, rows);
        }
        QVERIFY2(filled >= 6, qPrintable(QString::number(filled)));
        // Sales beyond stock are open for the review.
        const QJsonArray open = client.postJson("getCurrentNegativeInventory/",
                                                QJsonObject{{"skuIDList", QJsonArray{kNegativeSku, "SKU-000132"}}}, owner)
                                    .object()
                                    .value("inventory_details")
                                    .toArray();
        QCOMPARE(open.size(), 2);
    }
};

// Runs the tests with an event loop but without a display. The moc file has to be included below
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestAddInventory)
#include "test_add_inventory.moc"
