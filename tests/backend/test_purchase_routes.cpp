// The stand-in's stored purchases: an invoice's lines become batches with their stock
// movements, refused lines come back, open negative stock is settled, an edit moves stock by
// the difference and a delete takes it out again, the edit role is checked; and the reads the
// invoice screen makes: item search, column formats, latest purchase and last margin.
#include "backend/backend_test_client.h"
#include "database.h"
#include "support/backend_process.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>
#include <memory>

namespace {

// Suppliers of the demo store with no seeded invoices, so each case has its own.
const QString kSupplier = QStringLiteral("SUP-0005");
// Used by the latest-purchase test alone, so that asking for the same SKU under kSupplier can be
// expected to give nothing.
const QString kOtherSupplier = QStringLiteral("SUP-0006");
const QString kNegativeSku = QStringLiteral("SKU-000131"); // sold beyond stock in the seed

// One line of the submission document as the invoice sends it: every figure as text.
QJsonObject line(const QString &skuID, const QString &batch, const QString &quantity, const QString &free,
                 const QJsonObject &extra = {})
{
    // These defaults are what the expected figures below are worked from. A pack is "10 Tablets",
    // so one pack is 10 units in a stock movement. MRP 200 and an effective price of 120 give, for
    // 5 paid and 1 free, a rate of 5 * 120 / 6 = 100 and a margin of (200 - 100) / 200 = 50
    // percent. Changing a default here changes results in many tests.
    QJsonObject l{{"skuID", skuID},         {"skuName", "Item"},          {"packagingType", "Strip"},
                  {"sellLoose", true},      {"expiryDate", "2028-06-25"}, {"batchNo", batch},
                  {"hsn", "30049099"},      {"pack", "10 Tablets"},       {"MRP", "200"},
                  {"purchaseScheme", "Scheme123"}, {"purchasedQuantity", quantity}, {"freeQuantity", free},
                  {"purchasedPrice", "114.29"}, {"purchaseDiscountPercent", "0"}, {"purchaseDiscountPercent2", "0"},
                  {"purchaseDiscountAmount", "0.0"}, {"effectivePurchasedPrice", 120.0},
                  {"purchaseNotes", "This is a sample note."}, {"gst", "5.0"}, {"PRatexGST", "114.29"},
                  {"gstPackFlag", "true"},  {"Reg_Loose_S_Price", "19.0"}, {"Reg_Bulk_S_Price", "190.0"},
                  {"Pre_Loose_S_Price", "18.0"}, {"Pre_Bulk_S_Price", "180.0"}, {"regLD", "5"},
                  {"regBD", "5"},           {"preLD", "10"},              {"preBD", "10"},
                  {"forcedInsertion", false}, {"bill_product", ""},       {"lastMargin", QJsonValue()}};
    // insert() replaces the value of a key that is already there, so extra can both override a
    // default such as MRP and add a key the defaults lack, such as inventoryID.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        l.insert(it.key(), it.value());
    return l;
}

// Builds the whole invoice document around the lines, for kSupplier unless extra names another.
// The totals stay 0 whatever the lines say, so no test here depends on them.
QJsonObject purchase(const QString &invoiceNo, const QJsonArray &lines, const QJsonObject &extra = {})
{
    // noOfItems is counted from the lines argument. When extra replaces purchaseInventory it keeps
    // the earlier count, so such a document holds a count that does not match its list.
    QJsonObject p{{"invoiceNo", invoiceNo},    {"invoiceDate", "2026-12-01"}, {"supplierID", kSupplier},
                  {"noOfItems", lines.size()}, {"valueOfGoods", 0},           {"purchaseDiscountAmount", 0},
                  {"SGSTAmount", 0},           {"CGSTAmount", 0},             {"IGSTAmount", 0},
                  {"totalGSTAmount", 0},       {"invoiceAmount", 0},          {"paymentType", "Credit"},
                  {"GSTIN", "29ABCDE1234F1Z5"}, {"paymentStatus", "Unpaid"},  {"purchaseCreditPeriod", 30},
                  {"purchaseInventory", lines}, {"aux", false},               {"oldAux", false},
                  {"is_ai_upload", false},     {"force", false},              {"additionalCosts", QJsonArray()}};
    // Applied last, so a caller's value wins over the defaults above, even for purchaseInventory.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        p.insert(it.key(), it.value());
    return p;
}

// A value that is not an array reads as an empty list, so a reply without "errors" gives no texts.
// Callers then use value(0), which yields an empty string and makes the check fail instead of
// reading out of range.
QStringList textsOf(const QJsonValue &list)
{
    QStringList out;
    for (const QJsonValue &v : list.toArray())
        out << v.toString();
    return out;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and they share one backend, one
// database file and one invoice counter. Stock left by one test is still there for the next, so
// each test keeps to SKUs and batch numbers of its own. The restart test stops m_backend and
// therefore has to stay the last slot.
class TestPurchaseRoutes : public QObject {
    Q_OBJECT

    BackendProcess m_backend;
    // A pointer because the base URL is known only once the backend has started; the restart test
    // replaces the client with one for the new process.
    std::unique_ptr<BackendTestClient> m_client;
    // Session headers of the demo owner, made once at the start and used wherever a test does not
    // need another user.
    Headers m_owner;
    // Last invoice number handed out. Some tests also build batch numbers from it, so that every
    // data row gets a batch of its own.
    int m_invoice = 0;

    // Counts up before use, so the first number is T-1. Numbers must not repeat for a supplier: a
    // second new purchase with a stored number is refused as already stored.
    QString nextInvoice() { return QStringLiteral("T-%1").arg(++m_invoice); }

    // Opens the backend's own database file for each call, so the checks see what was really
    // stored and not just what a reply says.
    QList<QVariantMap> select(const QString &sql, const QVariantList &values = {})
    {
        Database db;
        db.open(m_backend.dbPath());
        return db.select(sql, values);
    }
    // Gives an empty optional when there is no such document. Tests that dereference the result
    // directly rely on having stored the document, or found its id, beforehand.
    std::optional<StoredDocument> record(Kind kind, const QString &id)
    {
        Database db;
        db.open(m_backend.dbPath());
        return db.get(kind, id);
    }
    // Finds a batch by SKU and batch number, since a test knows those before the backend has given
    // the batch an id. The SQL looks inside the stored JSON for the id, then record() reads the
    // full document. Only the demo store is searched, and no match gives an empty optional.
    std::optional<StoredDocument> batchNamed(const QString &skuID, const QString &batchNo)
    {
        const QList<QVariantMap> rows = select(QStringLiteral("SELECT id FROM inventory_batches WHERE store_id = ? AND "
                                                              "json_extract(doc, '$.skuID') = ? AND json_extract(doc, '$.batchNo') = ?"),
                                               {kDemoStore, skuID, batchNo});
        if (rows.isEmpty())
            return std::nullopt;
        return record(Kind::InventoryBatches, rows.first().value("id").toString());
    }
    // Whole packs only; loose units are kept apart under looseInventoryDetails.
    static qint64 packsOf(const StoredDocument &batch) { return batch.doc.value("sellableInventory").toInteger(); }
    // The movements of a batch as "kind units" texts, oldest first.
    QStringList movements(const QString &inventoryID)
    {
        // Units are tablets and not packs, with a minus sign for stock going out: 6 packs of 10
        // read "purchase 60", and taking 2 of them out reads "purchaseEdit -20". Ordering by id
        // lets tests compare the whole history as a list.
        QStringList out;
        for (const QVariantMap &row : select("SELECT kind, units FROM stock_movements WHERE inventory_id = ? ORDER BY id",
                                             {inventoryID}))
            out << row.value("kind").toString() + ' ' + row.value("units").toString();
        return out;
    }
    // The statement must name its result column n. An aggregate without grouping gives one row
    // even over empty tables, so first() has something to read.
    qint64 count(const QString &sql) { return select(sql).first().value("n").toLongLong(); }
    qint64 storedState()
    {
        // Folds three row counts into one number to compare before and after a refused request: 12
        // movements, 3 purchases and 45 batches give 12003045. It counts rows and does not look
        // into documents, so a change made inside an existing batch or purchase leaves it the
        // same; tests that care about that also check packs or the document itself.
        return count("SELECT (SELECT count(*) FROM stock_movements) * 1000000 + (SELECT count(*) FROM purchases) * 1000 "
                     "+ (SELECT count(*) FROM inventory_batches) AS n");
    }
    // Empty headers stand for the owner's session, so a test passes headers only for another user
    // or for the aux header.
    HttpResult upsert(const QJsonObject &body, const Headers &headers = {})
    {
        return m_client->postJson("upsert_purchase/", body, headers.isEmpty() ? m_owner : headers);
    }
    // For tests that need a purchase in place before their real subject. It returns the purchase
    // id, which is empty when nothing was stored, and callers check that. It prints the reply and
    // does not fail the test itself, because QVERIFY leaves with a bare return and cannot be used
    // in a function that returns a value.
    QString stored(const QJsonObject &body)
    {
        const HttpResult r = upsert(body);
        if (r.status != 200 || !r.object().value("not_inserted_combinations").toArray().isEmpty())
            qWarning() << r.body;
        return r.object().value("purchaseID").toString();
    }
    // Changes a role directly in the database file while the backend runs. The given controls are
    // merged into the stored ones, so the others keep their values. The role must exist, as the
    // result of get() is dereferenced unchecked.
    void setRoleControls(const QString &roleCode, const QJsonObject &changes)
    {
        Database db;
        db.open(m_backend.dbPath());
        StoredDocument role = *db.get(Kind::UiRoleControls, roleCode);
        QJsonObject controls = role.doc.value("role_control").toObject();
        for (auto it = changes.begin(); it != changes.end(); ++it)
            controls.insert(it.key(), it.value());
        role.doc.insert("role_control", controls);
        db.put(Kind::UiRoleControls, role);
    }

private Q_SLOTS:
    // Qt Test calls this once before the other slots, and when a check in it fails the rest are
    // not run, so no test has to ask whether the backend is up.
    void initTestCase()
    {
        QVERIFY2(m_backend.start(), m_backend.output().constData());
        m_client = std::make_unique<BackendTestClient>(m_backend.baseUrl());
        m_owner = m_client->sessionHeaders(kDemoPhone, kDemoStore);
    }

    // Paid and free packs come in as one stock pair in the seed's batch shape, with one
    // movement; an aux invoice (by its flag or by the aux header) marks its batches aux.
    void storedLinesBecomeBatchesWithTheirMovement_data()
    {
        // The flag in the document and the request header are separate ways to say aux, so each
        // has a row where it acts alone.
        QTest::addColumn<bool>("auxFlag");
        QTest::addColumn<bool>("auxHeader");
        QTest::newRow("main") << false << false;
        QTest::newRow("aux by flag") << true << false;
        QTest::newRow("aux by header") << false << true;
    }
    void storedLinesBecomeBatchesWithTheirMovement()
    {
        QFETCH(bool, auxFlag);
        QFETCH(bool, auxHeader);
        // PB-00, PB-10 and PB-01: a batch for each row. With one shared number the later rows
        // would add to the first row's batch, and neither its 6 packs nor its single movement
        // would hold.
        const QString batchNo = QStringLiteral("PB-%1%2").arg(int(auxFlag)).arg(int(auxHeader));
        // A copy, so that the aux header does not stay in m_owner and turn the purchases of later
        // tests into aux ones.
        Headers headers = m_owner;
        if (auxHeader)
            headers.append({QByteArray("test"), QByteArray("aux")});
        const HttpResult r = upsert(purchase(nextInvoice(), {line("SKU-000001", batchNo, "5", "1")}, {{"aux", auxFlag}}),
                                    headers);
        QCOMPARE(r.status, 200);
        // Status 200 alone does not mean the lines were stored, because refused lines come back in
        // a 200 reply as well.
        QCOMPARE(r.object().value("not_inserted_combinations").toArray().size(), 0);
        const QString purchaseID = r.object().value("purchaseID").toString();
        QVERIFY(purchaseID.startsWith("PUR-"));

        const auto batch = batchNamed("SKU-000001", batchNo);
        QVERIFY(batch);
        const QJsonObject doc = batch->doc;
        QCOMPARE(doc.value("inventoryID").toString(), batch->id);
        // 5 paid and 1 free packs make 6, all of them whole, so the loose count below stays 0.
        QCOMPARE(doc.value("sellableInventory"), QJsonValue(6));
        QCOMPARE(doc.value("looseInventoryDetails").toObject().value("sellableInventory"), QJsonValue(0));
        QCOMPARE(doc.value("quantity"), QJsonValue(6));
        QCOMPARE(doc.value("batchID").toString(), batchNo);
        QCOMPARE(doc.value("expDate").toString(), "2028-06-25");
        QCOMPARE(doc.value("mrp").toDouble(), 200.0);
        QCOMPARE(doc.value("effectivePurchasePrice").toDouble(), 120.0);
        QCOMPARE(doc.value("effectivePurchaseRateIncFreeQty").toDouble(), 100.0); // 5 paid at 120 over 6 packs
        // (200 - 100) / 200 in percent: the margin is taken on the rate with free packs spread in,
        // not on the effective price of 120, which would give 40.
        QCOMPARE(doc.value("margin").toDouble(), 50.0);
        QCOMPARE(doc.value("priceDetails").toObject().value("regularBulk").toDouble(), 190.0);
        QCOMPARE(doc.value("discountDetails").toObject().value("premiumLoose").toDouble(), 10.0);
        QCOMPARE(doc.value("supplierID").toString(), kSupplier);
        QCOMPARE(doc.value("purchaseID").toString(), purchaseID);
        const bool aux = auxFlag || auxHeader;
        // The batch keeps aux and main as the numbers 1 and 0, always opposite to each other,
        // while the purchase document checked further down keeps aux as a boolean.
        QCOMPARE(doc.value("aux"), QJsonValue(aux ? 1 : 0));
        QCOMPARE(doc.value("main"), QJsonValue(aux ? 0 : 1));
        QCOMPARE(doc.value("test").toString(), aux ? QStringLiteral("aux") : QString());
        // One movement for paid and free together: 6 packs of 10 tablets.
        QCOMPARE(movements(batch->id), QStringList{"purchase 60"});
        // The movement carries the purchase id as its bill, which links the stock back to the
        // invoice that brought it in.
        const QList<QVariantMap> bill = select("SELECT bill_id FROM stock_movements WHERE inventory_id = ?", {batch->id});
        QCOMPARE(bill.first().value("bill_id").toString(), purchaseID);

        const auto stored = record(Kind::Purchases, purchaseID);
        QVERIFY(stored);
        QCOMPARE(stored->storeID, kDemoStore);
        QCOMPARE(stored->doc.value("aux").toBool(), aux);
        const QJsonObject storedLine = stored->doc.value("purchaseInventory").toArray().first().toObject();
        // The stored line gains the id of the batch it went into. An edit sends that id back to
        // say which batch a line belongs to.
        QCOMPARE(storedLine.value("inventoryID").toString(), batch->id);
    }

    // More of a batch the store holds at the same MRP adds to it; at another MRP the line comes
    // back unless it is to be inserted anyway. Lines without what a batch needs come back with
    // their reason; the others are stored.
    void linesThatCannotBeStoredComeBack_data()
    {
        // Each row is a line with one thing wrong and a part of the reason expected for it. The
        // test sends it next to a good line, so the rows also show that one refusal does not hold
        // up the rest.
        QTest::addColumn<QJsonObject>("refused");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no SKU") << line("", "NI-1", "2", "0") << "no SKU";
        QTest::newRow("unknown SKU") << line("SKU-999999", "NI-2", "2", "0") << "not in the catalogue";
        QTest::newRow("no batch") << line("SKU-000002", "", "2", "0") << "no batch number";
        QTest::newRow("quantity not a number") << line("SKU-000002", "NI-3", "two", "0") << "not a number of packs";
        // Neither figure brings in a pack: a paid quantity of 0 with an empty free quantity is
        // refused.
        QTest::newRow("no quantity") << line("SKU-000002", "NI-4", "0", "") << "not a number of packs";
        // Purchases are counted in whole packs, so 8.33 is refused and not rounded.
        QTest::newRow("part of a pack") << line("SKU-000002", "NI-5", "8.33", "0") << "not a number of packs";
        QTest::newRow("no MRP") << line("SKU-000002", "NI-6", "2", "0", {{"MRP", ""}}) << "MRP";
        // The seeded batch has MRP 22.03 and the line keeps the default 200, without
        // forcedInsertion. The reason has to name the MRP in stock.
        QTest::newRow("batch in stock at another MRP") << line("SKU-000003", "BK25714", "2", "0") << "MRP 22.03";
    }
    void linesThatCannotBeStoredComeBack()
    {
        QFETCH(QJsonObject, refused);
        QFETCH(QString, reason);
        // m_invoice + 1 is the number nextInvoice() is about to hand out, so the good line gets a
        // new batch for every data row.
        const QString good = QStringLiteral("NI-OK-%1").arg(m_invoice + 1);
        const HttpResult r = upsert(purchase(nextInvoice(), {line("SKU-000004", good, "3", "0"), refused}));
        QCOMPARE(r.status, 200);
        const QJsonArray back = r.object().value("not_inserted_combinations").toArray();
        QCOMPARE(back.size(), 1);
        // take() removes the reason while reading it. What remains must equal the line as it was
        // sent, key for key, so the backend may add a reason but must not alter anything else.
        QJsonObject returned = back.first().toObject();
        QVERIFY2(returned.take("reason").toString().contains(reason), r.body.constData());
        QCOMPARE(returned, refused);
        const auto stored = record(Kind::Purchases, r.object().value("purchaseID").toString());
        QVERIFY(stored);
        QCOMPARE(stored->doc.value("purchaseInventory").toArray().size(), 1);
        // The invoice was sent with noOfItems 2; the stored count follows the lines that were
        // kept.
        QCOMPARE(stored->doc.value("noOfItems").toInt(), 1);
        QVERIFY(batchNamed("SKU-000004", good));
    }

    void aBatchInStockTakesMoreAtItsMrpOrWhenForced()
    {
        const auto before = batchNamed("SKU-000003", "EE22934");
        QVERIFY(before);
        // The packs come from the seed, so the checks below work with the difference and not with
        // a fixed total.
        const qint64 packs = packsOf(*before);
        // 32.88 is the MRP the batch already has, so this line is accepted without being forced.
        QVERIFY(!stored(purchase(nextInvoice(), {line("SKU-000003", "EE22934", "2", "0", {{"MRP", "32.88"}})})).isEmpty());
        QCOMPARE(packsOf(*batchNamed("SKU-000003", "EE22934")), packs + 2);
        // This line keeps the default MRP of 200, which differs from the batch's 32.88, and goes
        // in only because forcedInsertion is set.
        QVERIFY(!stored(purchase(nextInvoice(), {line("SKU-000003", "EE22934", "1", "0", {{"forcedInsertion", true}})})).isEmpty());
        const auto after = batchNamed("SKU-000003", "EE22934");
        // The same id as before: forcing adds to the existing batch and does not open a second one
        // under the same number.
        QCOMPARE(after->id, before->id);
        QCOMPARE(packsOf(*after), packs + 3);
        // The forced line also brings its MRP with it, so the whole batch now sells at 200,
        // including the packs that came in at 32.88.
        QCOMPARE(after->doc.value("mrp").toDouble(), 200.0);
        // mid(1) skips the one movement the seed made for this batch; 2 packs and then 1 pack of
        // 10 follow.
        QCOMPARE(movements(after->id).mid(1), (QStringList{"purchase 20", "purchase 10"}));
    }

    // A batch deleted from the store is sellable again when an invoice brings more of it.
    void aDeletedBatchBoughtAgainIsSellable()
    {
        // The id is kept because the batch is looked up by it after the delete, which shows that
        // the second purchase revives this batch.
        QVERIFY(!stored(purchase(nextInvoice(), {line("SKU-000009", "DB-1", "2", "0")})).isEmpty());
        const QString id = batchNamed("SKU-000009", "DB-1")->id;
        QCOMPARE(m_client->postJson("changeInventoryStatus/",
                                    {{"data", QJsonArray{QJsonObject{{"inventoryID", id}, {"inventoryStatus", 7}}}}}, m_owner)
                     .status,
                 200);
        // Status 7 takes the batch out of stock as well as marking it, so its 2 packs are gone.
        QCOMPARE(packsOf(*record(Kind::InventoryBatches, id)), 0);
        QVERIFY(!stored(purchase(nextInvoice(), {line("SKU-000009", "DB-1", "3", "0")})).isEmpty());
        const auto batch = record(Kind::InventoryBatches, id);
        QCOMPARE(batch->doc.value("inventoryStatus"), QJsonValue(1));
        // 3 and not 5: the packs removed with the delete do not return when the batch becomes
        // sellable again.
        QCOMPARE(packsOf(*batch), 3);
    }

    // A batch comes in on one line of an invoice, so an edit names each line by its batch.
    void aBatchRepeatedOnTheInvoiceComesBack()
    {
        // The first two lines name the same SKU and batch; the third has the same batch number
        // under another SKU, which is a different batch and must be stored.
        const HttpResult r = upsert(purchase(nextInvoice(), {line("SKU-000007", "TW-1", "2", "0"), line("SKU-000007", "TW-1", "3", "0"),
                                                             line("SKU-000008", "TW-1", "1", "0")}));
        QCOMPARE(r.status, 200);
        const QJsonArray back = r.object().value("not_inserted_combinations").toArray();
        QCOMPARE(back.size(), 1);
        // The quantity tells the two lines apart: the first one, with 2 packs, is kept and the
        // later one is returned.
        QCOMPARE(back.first().toObject().value("purchasedQuantity").toString(), "3");
        QVERIFY(back.first().toObject().value("reason").toString().contains("another line"));
        QCOMPARE(packsOf(*batchNamed("SKU-000007", "TW-1")), 2);
        QCOMPARE(packsOf(*batchNamed("SKU-000008", "TW-1")), 1);
    }

    // With every line refused the reply is still 200, but its purchase id is empty. A purchase
    // without lines must not be left behind, which the unchanged row counts show.
    void noLineStoredStoresNoPurchase()
    {
        const qint64 state = storedState();
        const HttpResult r = upsert(purchase(nextInvoice(), {line("", "X", "1", "0"), line("SKU-000002", "", "1", "0")}));
        QCOMPARE(r.status, 200);
        QCOMPARE(r.object().value("purchaseID").toString(), QString());
        QCOMPARE(r.object().value("not_inserted_combinations").toArray().size(), 2);
        QCOMPARE(storedState(), state);
    }

    // Refused documents answer 400 with "errors" and change nothing.
    void refusedPurchasesChangeNothing_data()
    {
        // The body is held as bytes because one row is not valid JSON and could not be written as
        // a QJsonObject.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        const auto text = [](const QJsonObject &o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); };
        // A line that would be accepted, so that a refusal comes from the document around it. Its
        // batch RF-1 must not exist after any row.
        const QJsonArray lines{line("SKU-000005", "RF-1", "2", "0")};
        QTest::newRow("not JSON") << QByteArray("{\"invoiceNo\": ") << "JSON";
        QTest::newRow("unknown supplier") << text(purchase("RF-A", lines, {{"supplierID", "SUP-9999"}})) << "SUP-9999";
        QTest::newRow("another store's supplier") << text(purchase("RF-A", lines, {{"supplierID", "SUP-0011"}}))
                                                  << "SUP-0011";
        // A single blank counts as no invoice number.
        QTest::newRow("no invoice number") << text(purchase(" ", lines)) << "invoice number";
        QTest::newRow("invoice date as typed") << text(purchase("RF-A", lines, {{"invoiceDate", "05-Mar-26"}}))
                                               << "05-Mar-26";
        // Written in the right form, but February has no 30th, so the date has to be checked
        // against the calendar and not just by its pattern.
        QTest::newRow("no date") << text(purchase("RF-A", lines, {{"invoiceDate", "2026-02-30"}})) << "2026-02-30";
        QTest::newRow("lines not a list") << text(purchase("RF-A", {}, {{"purchaseInventory", "x"}})) << "purchaseInventory";
        // Needs a purchase DUP-1 from the same supplier, which the test function stores before its
        // first row.
        QTest::newRow("invoice stored before") << text(purchase("DUP-1", lines)) << "already stored";
        // The invoice brings 9 packs, enough for the 8 to be adjusted, so the refusal comes from
        // asking to settle more than was sold beyond stock. The next test checks that the first
        // open sale owes fewer than 5 packs.
        QTest::newRow("adjustment beyond open negative stock")
            << text(purchase("RF-B", {line(kNegativeSku, "RF-NEG", "9", "0")},
                             {{"negativeInventoryToAdjust",
                               QJsonArray{QJsonObject{{"skuID", kNegativeSku}, {"salesID", ""}, {"userID", ""},
                                                      {"batchNo", "RF-NEG"}, {"pack", "15 Tablets"},
                                                      {"quantityAdjusting", 8}, {"tabletsAdjusting", 0}}}}}))
            << "open negative stock";
    }
    void refusedPurchasesChangeNothing()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        // The function runs once for each data row, and storing DUP-1 again would itself be
        // refused. The static flag limits it to the first row that runs, whichever that is, and
        // the row counts are taken after it.
        static bool once = false;
        if (!once) {
            once = true;
            QVERIFY(!stored(purchase("DUP-1", {line("SKU-000006", "DUP-BATCH", "1", "0")})).isEmpty());
        }
        const qint64 state = storedState();
        // Sent as raw text so that the broken JSON reaches the backend unchanged.
        const HttpResult r = m_client->postText("upsert_purchase/", body, m_owner);
        QCOMPARE(r.status, 400);
        const QStringList errors = textsOf(r.object().value("errors"));
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.first().contains(error), r.body.constData());
        // The same text is given twice, as a list under "errors" and singly under "message", and
        // the two must agree.
        QCOMPARE(r.object().value("message").toString(), errors.first());
        QCOMPARE(storedState(), state);
        // The shared good line must leave no batch even though nothing was wrong with the line
        // itself.
        QVERIFY(!batchNamed("SKU-000005", "RF-1"));
    }

    // The stock bought settles the sale made beyond it that the invoice names: the sale's line
    // is no longer open and the batch keeps what is left.
    void negativeStockIsSettledFromTheBoughtBatch()
    {
        // The open sale is read from the backend because its id, user and quantity come from the
        // seed. They are handed back unchanged in the adjustment below.
        const QJsonArray open = m_client->postJson("getCurrentNegativeInventory/",
                                                   QJsonObject{{"skuIDList", QJsonArray{kNegativeSku}}}, m_owner)
                                    .object()
                                    .value("inventory_details")
                                    .toArray();
        QVERIFY(!open.isEmpty());
        const QJsonObject sale = open.first().toObject();
        const qint64 owed = sale.value("quantityToAdjust").toInteger();
        // Between 1 and 4 packs, so the 5 bought below cover the debt and leave something in the
        // batch to check.
        QVERIFY(owed > 0 && owed < 5);
        // The sale is named by its own ids, but the batch by its number, since the batch gets its
        // id only when this same request stores it.
        const QJsonObject adjustment{{"skuID", kNegativeSku},          {"salesID", sale.value("salesID")},
                                     {"userID", sale.value("userID")}, {"batchNo", "NEG-P1"},
                                     {"pack", "15 Tablets"},           {"quantityAdjusting", owed},
                                     {"tabletsAdjusting", 0}};
        const QString purchaseID =
            stored(purchase(nextInvoice(), {line(kNegativeSku, "NEG-P1", "5", "0", {{"pack", "15 Tablets"}})},
                            {{"negativeInventoryToAdjust", QJsonArray{adjustment}}}));
        QVERIFY(!purchaseID.isEmpty());
        const auto batch = batchNamed(kNegativeSku, "NEG-P1");
        // If 2 packs were owed, the batch would be left with 3.
        QCOMPARE(packsOf(*batch), 5 - owed);
        // This SKU comes in packs of 15, so 5 packs are 75 units and 2 owed packs would read
        // "negativeAdjustment -30". The full quantity comes in first and the settlement is a
        // movement of its own, so the history shows both.
        QCOMPARE(movements(batch->id), (QStringList{"purchase 75", QStringLiteral("negativeAdjustment -%1").arg(owed * 15)}));
        const QJsonArray still = m_client->postJson("getCurrentNegativeInventory/",
                                                    QJsonObject{{"skuIDList", QJsonArray{kNegativeSku}}}, m_owner)
                                     .object()
                                     .value("inventory_details")
                                     .toArray();
        // Other sales of the SKU may still be open; the check is only that the settled one is no
        // longer listed.
        for (const QJsonValue &v : still)
            QVERIFY(v.toObject().value("salesID") != sale.value("salesID"));
    }

    // An edit moves each kept line's batch by the difference, takes out the lines it dropped
    // and brings new ones in; one that would take out stock no longer there changes nothing.
    void anEditMovesStockByTheDifference()
    {
        // Kept in a variable because the edits below send the same invoice number again. For its
        // own purchase that is allowed, while a new purchase with it would be refused.
        const QString invoice = nextInvoice();
        const QString purchaseID =
            stored(purchase(invoice, {line("SKU-000010", "ED-A", "10", "0"), line("SKU-000010", "ED-B", "4", "0")}));
        QVERIFY(!purchaseID.isEmpty());
        const QString a = batchNamed("SKU-000010", "ED-A")->id;
        const QString b = batchNamed("SKU-000010", "ED-B")->id;
        // Sends the complete invoice again with its purchase id. The list of lines is the new
        // state in full, so a line left out is a line dropped.
        const auto edited = [&](const QJsonArray &lines, const QJsonObject &extra = {}) {
            QJsonObject body = purchase(invoice, lines, {{"purchaseID", purchaseID}, {"oldSupplierID", kSupplier}});
            for (auto it = extra.begin(); it != extra.end(); ++it)
                body.insert(it.key(), it.value());
            return m_client->postJson("editPurchase/", body, m_owner);
        };
        // The inventoryID is what ties this line to the batch it brought in earlier.
        const QJsonObject keptA{{"inventoryID", a}, {"oldBatchNo", "ED-A"}, {"isRowEdited", true}, {"isNewRowAdded", false}};
        // A goes from 10 packs to 7 paid and 1 free, B is left out, and C comes without an
        // inventoryID and so is new.
        const HttpResult r = edited({line("SKU-000010", "ED-A", "7", "1", keptA), line("SKU-000010", "ED-C", "3", "0")});
        QCOMPARE(r.status, 200);
        QCOMPARE(packsOf(*record(Kind::InventoryBatches, a)), 8);
        // 8 packs where 10 had come in: the edit writes only the 2 packs of difference, as -20
        // units, and leaves the first movement as it was.
        QCOMPARE(movements(a), (QStringList{"purchase 100", "purchaseEdit -20"}));
        // The batch of a dropped line stays on record with no packs, so its history can still be
        // read.
        QCOMPARE(packsOf(*record(Kind::InventoryBatches, b)), 0);
        QCOMPARE(movements(b), (QStringList{"purchase 40", "purchaseEdit -40"}));
        const auto c = batchNamed("SKU-000010", "ED-C");
        QVERIFY(c);
        QCOMPARE(movements(c->id), QStringList{"purchase 30"});
        const auto saved = record(Kind::Purchases, purchaseID);
        const QJsonArray lines = saved->doc.value("purchaseInventory").toArray();
        // The stored lines now match the edit, in the order sent: B is gone, and C has been given
        // the id of its new batch.
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.at(0).toObject().value("inventoryID").toString(), a);
        QCOMPARE(lines.at(0).toObject().value("purchasedQuantity").toString(), "7");
        QCOMPARE(lines.at(1).toObject().value("inventoryID").toString(), c->id);

        // More of a kept line brings more in.
        const QJsonObject keptC{{"inventoryID", c->id}, {"isRowEdited", true}, {"isNewRowAdded", false}};
        // A is sent with the same figures as before; C rises from 3 packs to 5.
        QCOMPARE(edited({line("SKU-000010", "ED-A", "7", "1", keptA), line("SKU-000010", "ED-C", "5", "0", keptC)}).status, 200);
        // Extra stock is recorded as a "purchase" of the 2 additional packs; the kind
        // "purchaseEdit" seen above is for stock going out.
        QCOMPARE(movements(c->id), (QStringList{"purchase 30", "purchase 20"}));

        // Some of A is gone (sold, corrected): an edit down to less than what went is refused whole.
        QCOMPARE(m_client->postJson("editInventory/",
                                    {{"data", QJsonArray{QJsonObject{{"inventoryID", a}, {"quantity", 1}, {"tablets", 0}}}}},
                                    m_owner)
                     .status,
                 200);
        const qint64 state = storedState();
        // A would have to give up 6 packs, from 8 to 2, but the correction left it 1. C could give
        // up its 4 packs, which makes it the line that would show a half-applied edit.
        const HttpResult refused = edited({line("SKU-000010", "ED-A", "2", "0", keptA), line("SKU-000010", "ED-C", "1", "0", keptC)});
        QCOMPARE(refused.status, 400);
        QVERIFY2(refused.object().value("errors").toArray().first().toString().contains("Not enough stock"), refused.body.constData());
        QVERIFY(!refused.object().value("message").toString().isEmpty());
        QCOMPARE(storedState(), state);
        // C still has all 5 packs, so the possible part of the refused edit was not carried out
        // either.
        QCOMPARE(packsOf(*record(Kind::InventoryBatches, c->id)), 5);
    }

    void refusedEditsChangeNothing_data()
    {
        // extra changes the document and rowKeys changes its one line, so each row can put the
        // fault in the place it is about.
        QTest::addColumn<QJsonObject>("extra");
        QTest::addColumn<QJsonObject>("rowKeys");
        QTest::addColumn<QString>("error");
        QTest::newRow("unknown purchase") << QJsonObject{{"purchaseID", "PUR-9999"}} << QJsonObject() << "not found";
        // The batch exists in the seed but came in with another purchase, and an edit may touch
        // only the batches of its own.
        QTest::newRow("a batch of another purchase") << QJsonObject() << QJsonObject{{"inventoryID", "INV-000001"}}
                                                     << "did not bring in";
        QTest::newRow("invoice date as typed") << QJsonObject{{"invoiceDate", "01-Dec-26"}} << QJsonObject() << "not a date";
        // While storing a new purchase returns a bad line and keeps the others, an edit is refused
        // as a whole. The error names the line by its position, counted from 1.
        QTest::newRow("a refused line") << QJsonObject() << QJsonObject{{"batchNo", ""}} << "Row 1";
        QTest::newRow("no lines left") << QJsonObject{{"purchaseInventory", QJsonArray()}} << QJsonObject()
                                       << "at least one line";
    }
    void refusedEditsChangeNothing()
    {
        QFETCH(QJsonObject, extra);
        QFETCH(QJsonObject, rowKeys);
        QFETCH(QString, error);
        const QString invoice = nextInvoice();
        // Read after nextInvoice(), so the batch number has the same number as the invoice and
        // differs for every row.
        const QString batchNo = QStringLiteral("RE-%1").arg(m_invoice);
        const QString purchaseID = stored(purchase(invoice, {line("SKU-000011", batchNo, "3", "0")}));
        const QString inventoryID = batchNamed("SKU-000011", batchNo)->id;
        QJsonObject row{{"inventoryID", inventoryID}};
        for (auto it = rowKeys.begin(); it != rowKeys.end(); ++it)
            row.insert(it.key(), it.value());
        // Apart from the row's change this is a valid edit from 3 packs to 1. Were it carried out,
        // the batch would hold 1 pack, which the last check would notice.
        QJsonObject body = purchase(invoice, {line("SKU-000011", batchNo, "1", "0", row)}, {{"purchaseID", purchaseID}});
        for (auto it = extra.begin(); it != extra.end(); ++it)
            body.insert(it.key(), it.value());
        const qint64 state = storedState();
        const HttpResult r = m_client->postJson("editPurchase/", body, m_owner);
        // Either status is accepted here because a purchase that does not exist may be answered as
        // not found; the error text decides whether it was the expected refusal.
        QVERIFY2(r.status == 400 || r.status == 404, r.body.constData());
        QVERIFY2(textsOf(r.object().value("errors")).value(0).contains(error), r.body.constData());
        QVERIFY(!r.object().value("message").toString().isEmpty());
        QCOMPARE(storedState(), state);
        QCOMPARE(packsOf(*record(Kind::InventoryBatches, inventoryID)), 3);
    }

    // A delete marks the purchase and takes its stock out; a second delete, or one after part
    // of the stock went, is refused and changes nothing.
    void aDeleteTakesTheStockOut()
    {
        // 4 paid and 2 free packs, 60 units in all; the delete has to take out the free ones too.
        const QString purchaseID = stored(purchase(nextInvoice(), {line("SKU-000012", "DL-1", "4", "2")}));
        const QString inventoryID = batchNamed("SKU-000012", "DL-1")->id;
        const QJsonObject body{{"purchaseID", purchaseID}, {"supplierID", kSupplier}, {"purchaseDate", "2026-12-01"},
                               {"isAux", false}};
        const HttpResult r = m_client->postJson("deleteCompletePurchase/", body, m_owner);
        QCOMPARE(r.status, 200);
        // The purchase stays in the database with a status, so it can still be read after the
        // delete.
        QCOMPARE(record(Kind::Purchases, purchaseID)->doc.value("purchaseStatus").toString(), "deleted");
        QCOMPARE(packsOf(*record(Kind::InventoryBatches, inventoryID)), 0);
        QCOMPARE(movements(inventoryID), (QStringList{"purchase 60", "purchaseDeleted -60"}));

        // Taken after the successful delete, so it covers the three refused ones that follow.
        const qint64 state = storedState();
        const HttpResult again = m_client->postJson("deleteCompletePurchase/", body, m_owner);
        QCOMPARE(again.status, 400);
        QVERIFY(textsOf(again.object().value("errors")).value(0).contains("deleted"));
        // A seeded invoice whose batches have sold since.
        const HttpResult sold = m_client->postJson(
            "deleteCompletePurchase/", {{"purchaseID", "PUR-0001"}, {"supplierID", "SUP-0001"}, {"isAux", false}}, m_owner);
        QCOMPARE(sold.status, 400);
        QVERIFY2(textsOf(sold.object().value("errors")).value(0).contains("sold or moved"), sold.body.constData());
        // The purchase exists, but the supplier sent with it is not its own, and the delete is
        // refused.
        const HttpResult wrongSupplier = m_client->postJson(
            "deleteCompletePurchase/", {{"purchaseID", "PUR-0002"}, {"supplierID", kSupplier}, {"isAux", false}}, m_owner);
        QCOMPARE(wrongSupplier.status, 400);
        QCOMPARE(storedState(), state);
        // The row counts would not show a status written into an existing document, so the
        // purchase itself is checked.
        QVERIFY(!record(Kind::Purchases, "PUR-0001")->doc.contains("purchaseStatus"));
    }

    // A role that may store purchases but not change stored ones gets the role warning for an
    // edit and a delete, and nothing changes.
    void editAndDeleteNeedThePurchaseEditRole()
    {
        // Stored by the owner before the role is changed, so there is a purchase for the cashier
        // to try to edit and delete.
        const QString invoice = nextInvoice();
        const QString purchaseID = stored(purchase(invoice, {line("SKU-000013", "RL-1", "2", "0")}));
        const QString inventoryID = batchNamed("SKU-000013", "RL-1")->id;
        // Set before the cashier signs in, so the session starts under the new controls.
        setRoleControls("R1", {{"purchase", 1}, {"purchase_edit", 0}});
        const Headers cashier = m_client->sessionHeaders(kCashierPhone, kDemoStore);
        const qint64 state = storedState();
        // Both requests would be in order for a user with the role: the edit names the line's own
        // batch, and the delete names the right supplier. What is left to refuse is the role.
        const QList<QPair<QString, QJsonObject>> writes{
            {"editPurchase/", purchase(invoice, {line("SKU-000013", "RL-1", "1", "0", {{"inventoryID", inventoryID}})},
                                       {{"purchaseID", purchaseID}})},
            {"deleteCompletePurchase/", {{"purchaseID", purchaseID}, {"supplierID", kSupplier}, {"isAux", false}}}};
        for (const auto &[path, body] : writes) {
            const HttpResult r = m_client->postJson(path, body, cashier);
            QCOMPARE(r.status, 400);
            // The status 400 is shared with other refusals; this code is what shows that the role
            // was the reason.
            QCOMPARE(r.object().value("errorCode").toString(), "BR_ROLE");
        }
        QCOMPARE(storedState(), state);
        // The same role stores a new purchase.
        QCOMPARE(upsert(purchase(nextInvoice(), {line("SKU-000013", "RL-2", "1", "0")}), cashier).status, 200);
        // Leaves the role with neither purchase control for the tests that follow.
        setRoleControls("R1", {{"purchase", 0}, {"purchase_edit", 0}});
    }

    // The reply names the search it answers, as text, and holds at most the count asked for.
    void searchEchoesItsNumberAndKeepsToItsCount_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("requestID");
        QTest::addColumn<int>("resultCount");
        QTest::newRow("ten of many") << "par" << "7" << 10;
        QTest::newRow("two of many") << "par" << "8" << 2;
        // 123456789012 does not fit in a 32-bit integer, so a backend that read the number into
        // one could not return the same digits. The word itself is rare enough to find fewer items
        // than the 10 asked for.
        QTest::newRow("fewer than asked") << "teldryx" << "123456789012" << 10;
        QTest::newRow("none") << "zzqqxx" << "9" << 10;
    }
    void searchEchoesItsNumberAndKeepsToItsCount()
    {
        QFETCH(QString, text);
        QFETCH(QString, requestID);
        QFETCH(int, resultCount);
        // The count goes out as text, as the request expects; only its value differs between the
        // two searches.
        const auto search = [&](int count) {
            return m_client->postJson("searchProductForPurchases/",
                                      {{"search_data", text}, {"resultCount", QString::number(count)}, {"requestID", requestID}},
                                      m_owner);
        };
        // A search with room for 50 tells how many items there are to find, so the test needs no
        // fixed totals from the seed.
        const HttpResult all = search(50);
        const HttpResult r = search(resultCount);
        QCOMPARE(r.status, 200);
        QVERIFY(r.object().value("requestID").isString());
        QCOMPARE(r.object().value("requestID").toString(), requestID);
        const QJsonArray result = r.object().value("result").toArray();
        // With many matches the count asked for is the limit, with fewer the number found: 2 for
        // "two of many", 0 for "none". The type is spelled out because std::min needs both
        // arguments to be of one type, and int and qsizetype differ.
        QCOMPARE(result.size(), std::min<qsizetype>(resultCount, all.object().value("result").toArray().size()));
        for (const QJsonValue &v : result) {
            const QJsonObject sku = v.toObject();
            QVERIFY(sku.value("skuID").toString().startsWith("SKU-"));
            QVERIFY(!sku.value("medicine_name").toString().isEmpty());
            // The invoice line takes these as text, so a number in their place would fail here, as
            // would an empty string.
            for (const char *key : {"pack", "hsn", "packagingType", "gst"})
                QVERIFY2(sku.value(key).isString() && !sku.value(key).toString().isEmpty(), key);
            QVERIFY(sku.value("sellLoose").isBool());
        }
    }

    void searchRefusesWhatIsNoSearch_data()
    {
        // Each row departs from a valid search in one field. The word "par" is answered in the
        // test above, so the 400 comes from that field.
        QTest::addColumn<QJsonObject>("body");
        QTest::newRow("no number") << QJsonObject{{"search_data", "par"}, {"resultCount", "10"}};
        QTest::newRow("number not digits") << QJsonObject{{"search_data", "par"}, {"resultCount", "10"}, {"requestID", "1 OR 1"}};
        // Far above the 50 that the test above asks for without being refused.
        QTest::newRow("count too large") << QJsonObject{{"search_data", "par"}, {"resultCount", "5000"}, {"requestID", "1"}};
    }
    void searchRefusesWhatIsNoSearch()
    {
        QFETCH(QJsonObject, body);
        QCOMPARE(m_client->postJson("searchProductForPurchases/", body, m_owner).status, 400);
    }

    // The latest purchase of a SKU from the supplier gives the sale discounts and quantities;
    // the last margin takes the latest dated on or before the invoice, free packs spread over
    // its rate. Deleted invoices and other suppliers' do not count.
    void latestPurchaseAndLastMarginComeFromStoredLines()
    {
        const QString sku = QStringLiteral("SKU-000020");
        // 10 paid packs at 120 and 2 free ones give a rate of 1200 / 12 = 100, dated the first of
        // November.
        const QString first = stored(purchase(nextInvoice(), {line(sku, "LM-1", "10", "2", {{"regBD", "5"}})},
                                              {{"supplierID", kOtherSupplier}, {"invoiceDate", "2026-11-01"}}));
        // A month later, 8 packs at 150 with none free, so the rate stays 150. MRP and regBD
        // differ from the first purchase too, so each answer shows which of the two it came from.
        const QString second = stored(purchase(nextInvoice(),
                                               {line(sku, "LM-2", "8", "0",
                                                     {{"regBD", "7"}, {"effectivePurchasedPrice", 150.0}, {"MRP", "250"}})},
                                               {{"supplierID", kOtherSupplier}, {"invoiceDate", "2026-12-01"}}));
        QVERIFY(!first.isEmpty() && !second.isEmpty());
        // Asks for a second SKU as well, one this supplier has not delivered, to see that it is
        // left out and not returned empty.
        const auto latest = [&](const QString &supplier) {
            return m_client->postJson("getLatestPurchaseForSkuID/",
                                      {{"skuIDList", QJsonArray{sku, "SKU-000021"}}, {"supplierID", supplier}}, m_owner);
        };
        // Returns the margins keyed by SKU; a SKU without a purchase up to the given date has no
        // key.
        const auto margins = [&](const QString &date) {
            const HttpResult r = m_client->postJson(
                "getRetailPurchaseLastMargin/",
                {{"supplierID", kOtherSupplier}, {"invoiceDate", date}, {"skuIDList", QJsonArray{sku, "SKU-000021"}}}, m_owner);
            return r.object().value("lastMargins").toObject();
        };
        HttpResult r = latest(kOtherSupplier);
        QCOMPARE(r.status, 200);
        QJsonArray entries = r.json().array();
        QCOMPARE(entries.size(), 1); // never bought: no entry
        QJsonObject entry = entries.first().toObject();
        QCOMPARE(entry.value("skuID").toString(), sku);
        // regBD 7 is from the December purchase; the first one had 5.
        QCOMPARE(entry.value("regBD").toString(), "7");
        QCOMPARE(entry.value("preLD").toString(), "10");
        QCOMPARE(entry.value("purchasedQuantity").toString(), "8");
        QCOMPARE(entry.value("freeQuantity").toString(), "0");
        // The SKU was bought from kOtherSupplier only, so this supplier has no latest purchase to
        // offer.
        QCOMPARE(latest(kSupplier).json().array().size(), 0);

        // Between the two purchases: the December one lies after this date and must not be used,
        // which leaves November with its rate of 100.
        QJsonObject m = margins("2026-11-15");
        QCOMPARE(m.keys(), QStringList{sku});
        QCOMPARE(m.value(sku).toObject().value("effectivePurchaseRateIncFreeQty").toDouble(), 100.0);
        QCOMPARE(m.value(sku).toObject().value("mrp").toDouble(), 200.0);
        // Both purchases are now in the past and the later one wins.
        m = margins("2026-12-05");
        QCOMPARE(m.value(sku).toObject().value("effectivePurchaseRateIncFreeQty").toDouble(), 150.0);
        QCOMPARE(m.value(sku).toObject().value("mrp").toDouble(), 250.0);
        // Earlier than both purchases, so there is nothing to go by and the object is empty.
        QCOMPARE(margins("2026-10-01").size(), 0);

        // With the later purchase deleted, both answers must fall back to the November one: 10
        // packs with 2 free, and a rate of 100 again even for a date in December.
        QCOMPARE(m_client->postJson("deleteCompletePurchase/", {{"purchaseID", second}, {"supplierID", kOtherSupplier}}, m_owner)
                     .status,
                 200);
        entry = latest(kOtherSupplier).json().array().first().toObject();
        QCOMPARE(entry.value("purchasedQuantity").toString(), "10");
        QCOMPARE(entry.value("freeQuantity").toString(), "2");
        QCOMPARE(margins("2026-12-05").value(sku).toObject().value("effectivePurchaseRateIncFreeQty").toDouble(), 100.0);
        QCOMPARE(m_client->postJson("getRetailPurchaseLastMargin/",
                                    {{"supplierID", kOtherSupplier}, {"invoiceDate", "05-Dec-26"}, {"skuIDList", QJsonArray{sku}}},
                                    m_owner)
                     .status,
                 400);
    }

    // The seeded own and predefined formats, a saved own format, and what a format may hold.
    void columnFormatsAreSavedAndRead()
    {
        // Reads both formats of a supplier: localFormat is the store's own and globalFormat the
        // predefined one. One that does not exist comes as an empty object.
        const auto formats = [&](const QString &supplier) {
            return m_client->postJson("getSupplierExcelFormat/", {{"supplierID", supplier}}, m_owner);
        };
        // The seed gives the first supplier an own format and no predefined one, and the second
        // the reverse, so each empty case is seen once.
        HttpResult r = formats("SUP-0001");
        QCOMPARE(r.status, 200);
        QCOMPARE(r.object().value("localFormat").toObject().value("skuNameIndex").toString(), "B");
        QCOMPARE(r.object().value("localFormat").toObject().value("rowStartIndex").toString(), "2");
        QCOMPARE(r.object().value("globalFormat").toObject(), QJsonObject());
        r = formats("SUP-0002");
        QCOMPARE(r.object().value("globalFormat").toObject().value("saleRateIndex").toString(), "N");
        QCOMPARE(r.object().value("localFormat").toObject(), QJsonObject());

        // Column letters are kept as typed, even in lower case, and an empty text is a valid
        // value. The unknown key must be dropped without the whole format being refused.
        const QJsonObject own{{"rowStartIndex", "3"}, {"skuNameIndex", "aa"}, {"packIndex", ""}, {"quantityIndex", "F"},
                              {"supplierID", "SUP-0002"}, {"notAFormatKey", "x"}};
        r = m_client->postJson("saveSupplierLocalFormat/", own, m_owner);
        QCOMPARE(r.status, 200);
        const QJsonObject local = formats("SUP-0002").object().value("localFormat").toObject();
        QCOMPARE(local.value("skuNameIndex").toString(), "aa");
        QCOMPARE(local.value("packIndex").toString(), "");
        QCOMPARE(local.value("supplierID").toString(), "SUP-0002");
        QVERIFY(!local.contains("notAFormatKey"));
        // Saving an own format leaves the predefined one of the same supplier as it was.
        QCOMPARE(formats("SUP-0002").object().value("globalFormat").toObject().value("skuNameIndex").toString(), "A");

        // In turn: a row number sent as a number and not as text, a row number that is a word, a
        // column name of 40 letters, a supplier of another store, and no supplier at all.
        const QList<QJsonObject> refused{{{"supplierID", "SUP-0002"}, {"rowStartIndex", 3}},
                                         {{"supplierID", "SUP-0002"}, {"rowStartIndex", "three"}},
                                         {{"supplierID", "SUP-0002"}, {"skuNameIndex", QString(40, 'A')}},
                                         {{"supplierID", "SUP-0011"}, {"skuNameIndex", "B"}},
                                         {{"skuNameIndex", "B"}}};
        for (const QJsonObject &body : refused)
            QCOMPARE(m_client->postJson("saveSupplierLocalFormat/", body, m_owner).status, 400);
        // The first three name the supplier whose format was saved above, so this shows that none
        // of them replaced or partly changed it.
        QCOMPARE(formats("SUP-0002").object().value("localFormat").toObject(), local);
        QCOMPARE(formats("SUP-0011").status, 404); // another store's supplier
    }

    // Every key the supplier choice reads is text, the unregistered supplier's GSTIN empty.
    void suppliersCarryEveryKeyTheChoiceReads()
    {
        const HttpResult r = m_client->postForm("get_suppliers/", {}, m_owner);
        QCOMPARE(r.status, 200);
        // Set when a supplier with an empty GSTIN is met, so the test fails if the list has none
        // and the empty case was not looked at.
        bool unregistered = false;
        for (const QJsonValue &v : r.json().array()) {
            const QJsonObject supplier = v.toObject();
            // A key that is absent reads as undefined and not as a string, so this catches missing
            // keys as well as numbers and nulls.
            for (const char *key : {"supplierID", "entityName", "gstin", "unitNo", "street", "locality", "area", "city",
                                    "pin", "state", "contactNo", "email"})
                QVERIFY2(supplier.value(key).isString(), key);
            // The number is sent under two names, and both must hold the same value.
            QCOMPARE(supplier.value("gstin"), supplier.value("gst"));
            unregistered = unregistered || supplier.value("gstin").toString().isEmpty();
        }
        QVERIFY(unregistered);
    }

    // Purchases, their stock and the formats are in the file: a restart keeps them.
    void aRestartKeepsPurchasesStockAndFormats()
    {
        const QString purchaseID = stored(purchase(nextInvoice(), {line("SKU-000030", "RS-1", "3", "0")}));
        QCOMPARE(m_client->postJson("saveSupplierLocalFormat/", {{"supplierID", kSupplier}, {"batchIndex", "Q"}}, m_owner).status,
                 200);
        // Read before the stop, because the second process has to open this very file.
        const QString dbPath = m_backend.dbPath();
        // The first process has to end before the second opens the file, so that what is found
        // afterwards was stored and not held in memory.
        m_backend.stop();
        // Local to this function, so the client made for it below is of use to this test only.
        BackendProcess again;
        QVERIFY2(again.start(dbPath), again.output().constData());
        // The new process has its own base URL, so client and session are made afresh; the old
        // ones belonged to the stopped backend.
        m_client = std::make_unique<BackendTestClient>(again.baseUrl());
        m_owner = m_client->sessionHeaders(kDemoPhone, kDemoStore);
        // The database helpers still go through m_backend.dbPath(), which is the same file the
        // second process is using.
        const auto batch = batchNamed("SKU-000030", "RS-1");
        QVERIFY(batch);
        QCOMPARE(packsOf(*batch), 3);
        QCOMPARE(movements(batch->id), QStringList{"purchase 30"});
        const QJsonArray latest = m_client
                                      ->postJson("getLatestPurchaseForSkuID/",
                                                 {{"skuIDList", QJsonArray{"SKU-000030"}}, {"supplierID", kSupplier}}, m_owner)
                                      .json()
                                      .array();
        // The backend can work out the latest purchase from the file alone, without having seen
        // the purchase being stored.
        QCOMPARE(latest.first().toObject().value("purchaseID").toString(), purchaseID);
        QCOMPARE(m_client->postJson("getSupplierExcelFormat/", {{"supplierID", kSupplier}}, m_owner)
                     .object()
                     .value("localFormat")
                     .toObject()
                     .value("batchIndex")
                     .toString(),
                 "Q");
    }
};

// Supplies main() for the test program. The class with Q_OBJECT is defined in a .cpp file, so the
// moc output has to be included after it for the slots to be found and linked.
QTEST_MAIN(TestPurchaseRoutes)
#include "test_purchase_routes.moc"
