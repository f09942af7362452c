// Purchase and expiry returns against the stand-in: the supplier of a GSTIN, a SKU's past
// purchases from it, stored returns with the stock and movements they take out, return numbers,
// drafts (the inventory screens' ones too) and the day's list.
#include "backend/backend_test_client.h"
#include "database.h"
#include "support/backend_process.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>
#include <QtTest>
#include <memory>
#include <optional>

namespace {

// The seed's supplier with three invoices of two tablet SKUs (10 a pack), free packs on two of
// them; the oldest invoice's batches are expired and still hold stock.
const QString kSupplier = QStringLiteral("SUP-0001");
// Expected both in the replies and as the party of the stock movements, so it has to match the
// seed's spelling.
const QString kSupplierName = QStringLiteral("Zorvik Pharma Distributors");
const QString kFirstSku = QStringLiteral("SKU-000103");
const QString kSecondSku = QStringLiteral("SKU-000104");
// Has no purchases of the first SKU, so its history for that SKU is expected to be empty.
const QString kOtherSupplier = QStringLiteral("SUP-0002");

// The quantities are texts holding paid and free packs apart; a return takes out their sum. The
// price, amount and invoice stay the same whatever the quantity, so they say nothing about it.
QJsonObject row(const QString &skuID, const QString &batch, const QString &quantity, const QString &free = "0")
{
    return {{"skuID", skuID},     {"skuName", "Item " + batch}, {"pack", "10 Tablets"}, {"packagingType", "Strip"},
            {"batch", batch},     {"hsn", "30049099"},          {"expDate", ""},        {"mrp", "98"},
            {"quantity", quantity}, {"freeQuantity", free},     {"pRate", "62"},        {"pDate", ""},
            {"pDisc", "0"},       {"gst", "5"},                 {"invoiceNo", "INV-1"}, {"amount", "65.1"},
            {"isManualReturn", false}, {"aux", false}};
}

// The trailing empty row the grid always has.
QJsonObject emptyRow()
{
    // The SKU, the batch and both quantities are empty, while the fixed values of row() such as
    // pack and price remain. A return passes over such a row, but a draft counts and keeps it.
    return row(QString(), QString(), QString(), QString());
}

// The totals are fixed and agree with each other, 310 + 7.75 + 7.75 = 325.5, but do not follow the
// rows. The default date is the one the day list tests later ask for, and the empty draft ID means
// that no draft is closed.
QJsonObject returnDocument(const QString &returnNo, const QJsonArray &rows, bool isExpiryReturn = false,
                           const QString &returnDate = "2026-11-30")
{
    return {{"gst", "29AAAAA0000A1Z5"}, {"supplierID", kSupplier}, {"returnNo", returnNo}, {"returnSKU", rows},
            {"returnDate", returnDate},  {"valueOfGoods", 310.0},  {"discount", 0.0},      {"sgst", 7.75},
            {"cgst", 7.75},              {"totalReturnValue", 325.5}, {"isExpiryReturn", isExpiryReturn},
            {"aux", false},              {"draftID", ""}};
}

// An empty draft ID creates a draft, a known one changes that draft. The date is in the form the
// screen shows, unlike the ISO date of a return, and the item count includes a trailing empty row.
QJsonObject draftDocument(const QString &draftID, const QString &returnNo, const QJsonArray &rows)
{
    return {{"draftID", draftID},          {"draftType", "purchaseReturn"}, {"supplierName", kSupplierName},
            {"supplierID", kSupplier},     {"gstIN", "29AAAAA0000A1Z5"},    {"address", "Market Road"},
            {"returnNo", returnNo},        {"returnDate", "30-Nov-26"},     {"itemCount", rows.size()},
            {"returnAmount", 130.2},       {"valueOfGoods", 124.0},         {"totalDiscount", 0.0},
            {"totalGst", 6.2},             {"gridData", rows},              {"isAux", false},
            {"originalSupplierGst", ""}};
}

// Numbers and texts come out alike, so 19 and "19" both read "19". The reply order is kept, and
// comparing the result with a list checks the order as well.
QStringList column(const QJsonArray &rows, const char *key)
{
    QStringList out;
    for (const QJsonValue &value : rows)
        out << value.toObject().value(QLatin1String(key)).toVariant().toString();
    return out;
}

// Gives the first row whose value reads as the given text. Tests use the empty object it returns
// otherwise as proof that a draft or batch is gone.
QJsonObject entryOf(const QJsonArray &rows, const char *key, const QString &value)
{
    for (const QJsonValue &entry : rows)
        if (entry.toObject().value(QLatin1String(key)).toVariant().toString() == value)
            return entry.toObject();
    return {};
}

} // namespace

// The slots build on each other in declaration order: the setup takes one pack of RT26102, the
// history expects the 19 left, later slots make returns, and the day list expects exactly those
// numbers. Moving a slot or adding a return means adjusting the expected values after it.
class TestPurchaseReturnRoutes : public QObject {
    Q_OBJECT

    BackendProcess m_backend;
    std::unique_ptr<BackendTestClient> m_client;
    Headers m_owner;
    Headers m_secondStore;

    // Reads the database file of the running backend directly, so a test can check what was stored
    // without relying on the routes under test.
    QList<QVariantMap> select(const QString &sql, const QVariantList &values = {})
    {
        Database db;
        db.open(m_backend.dbPath());
        return db.select(sql, values);
    }
    // Finds the batch's ID by SKU and batch number, then loads the whole document by that ID. An
    // unknown batch gives a document with an empty ID.
    StoredDocument batch(const QString &skuID, const QString &batchNo)
    {
        // The store is part of the condition because the same SKU and batch number may exist in
        // another store. The first match is used, so the pair should be unique within the demo
        // store.
        const QList<QVariantMap> rows = select("SELECT id FROM inventory_batches WHERE store_id = ? AND "
                                               "json_extract(doc, '$.skuID') = ? AND json_extract(doc, '$.batchNo') = ?",
                                               {kDemoStore, skuID, batchNo});
        if (rows.isEmpty())
            return {};
        Database db;
        db.open(m_backend.dbPath());
        return db.get(Kind::InventoryBatches, rows.first().value("id").toString()).value_or(StoredDocument());
    }
    // A batch that is missing gives -1, which keeps it apart from a batch that is still stored
    // with 0 packs.
    qint64 packs(const QString &skuID, const QString &batchNo)
    {
        return batch(skuID, batchNo).doc.value("sellableInventory").toInteger(-1);
    }
    // A batch's movements of returns as "units bill" texts, oldest first.
    QStringList returnMovements(const QString &inventoryID)
    {
        QStringList out;
        for (const QVariantMap &m : select("SELECT units, bill_id FROM stock_movements WHERE inventory_id = ? AND "
                                           "kind = 'purchaseReturn' ORDER BY id",
                                           {inventoryID}))
            out << m.value("units").toString() + ' ' + m.value("bill_id").toString();
        return out;
    }
    // Movements, returns and batch stock together: any stored change moves it.
    QString storedState()
    {
        // One statement reads the three parts into a single row. The two counts cover the whole
        // database, while the stock text covers the batches of kSupplier, which are the ones these
        // tests return.
        const QVariantMap m = select("SELECT (SELECT count(*) FROM stock_movements) AS moves, "
                                     "(SELECT count(*) FROM purchase_returns) AS returns, "
                                     "(SELECT group_concat(json_extract(doc, '$.sellableInventory')) FROM inventory_batches "
                                     " WHERE json_extract(doc, '$.supplierID') = ?) AS stock",
                                     {kSupplier})
                                  .first();
        return m.value("moves").toString() + '/' + m.value("returns").toString() + '/' + m.value("stock").toString();
    }
    // Read from the database so that the tests follow the seed's GSTIN. The result is dereferenced
    // without a check, so the seed must contain kSupplier.
    QString supplierGst()
    {
        Database db;
        db.open(m_backend.dbPath());
        return db.get(Kind::Suppliers, kSupplier)->doc.value("gst").toString();
    }
    // The store in the query is separate from the store in the headers, so a test can let the two
    // disagree.
    QJsonArray history(const QString &skuID, const QString &supplierID, bool isExpiryReturn, const Headers &headers,
                       const QString &queryStore = kDemoStore)
    {
        // The four values are filled in by one call to arg(), so a percent sign inside one value
        // is not taken for a place to fill.
        const HttpResult r = m_client->get(QStringLiteral("getPurchaseHistory/?skuID=%1&supplierID=%2&isExpiryReturn=%3&storeID=%4")
                                               .arg(skuID, supplierID, isExpiryReturn ? "true" : "false", queryStore),
                                           headers);
        if (r.status != 200)
            qWarning() << r.status << r.body;
        return r.json().array();
    }
    // A refused request and a reply without a number both give -1, which a check for a positive
    // number catches.
    qint64 nextNumber(const Headers &headers)
    {
        const HttpResult r = m_client->get("getPurchaseReturnNumber/", headers);
        return r.status == 200 ? r.object().value("returnId").toInteger(-1) : -1;
    }
    QJsonArray listOfDay(const QString &date, const QString &dateType, bool isExpiryReturn, const Headers &headers)
    {
        // The extra header goes on a copy, so the session headers shared by the other requests
        // stay as they are.
        Headers aux = headers;
        aux.append(qMakePair(QByteArray("test"), QByteArray("aux")));
        const HttpResult r = m_client->postForm("getAllPurchaseReturnDateWise/",
                                                {{"date", date}, {"dateType", dateType},
                                                 {"isExpiryReturn", isExpiryReturn ? "true" : "false"}},
                                                aux);
        if (r.status != 200)
            qWarning() << r.status << r.body;
        return r.json().array();
    }
    QJsonArray drafts()
    {
        return m_client->postForm("getPurchaseReturnDrafts/", {}, m_owner).object().value("drafts").toArray();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The seed is given today's date because the tests compare expiry dates with the current
        // date: some batches must be expired and others still in date on the day of the run.
        QVERIFY2(m_backend.start({}, true, {QStringLiteral("--seed-date"), QDate::currentDate().toString(Qt::ISODate)}),
                 m_backend.output().constData());
        m_client = std::make_unique<BackendTestClient>(m_backend.baseUrl());
        m_owner = m_client->sessionHeaders(kDemoPhone, kDemoStore);
        m_secondStore = m_client->sessionHeaders(kDemoPhone, kDemoSecondStore);
        // A number taken before the refusals are tried.
        const HttpResult used = m_client->postJson("createPurchaseReturn/",
                                                   returnDocument("USED-1", {row(kFirstSku, "RT26102", "1")}), m_owner);
        // This return takes one pack of RT26102. Later slots count on it: the history shows 19
        // packs, the number USED-1 is refused a second time, and the day list contains it.
        QVERIFY2(used.status == 200, used.body.constData());
    }

    // The seeded return SR-0001 sent two packs of 3 tablets back: its batch's opening counts
    // them, the return's movement takes them out, and the balance ends at the batch's stock.
    void theSeededReturnHasItsMovement()
    {
        const StoredDocument returned = batch("SKU-000029", "AA23431");
        QVERIFY(!returned.id.isEmpty());
        const QJsonObject doc = returned.doc;
        // Counts the stock in tablets: full packs times 3, the pack size of this SKU, plus the
        // loose tablets. With 5 packs and 2 loose ones that is 17.
        const qint64 stock = doc.value("sellableInventory").toInteger() * 3
                             + doc.value("looseInventoryDetails").toObject().value("sellableInventory").toInteger();
        const QList<QVariantMap> moves = select("SELECT kind, units, balance, balance_loose, bill_id, party FROM "
                                                "stock_movements WHERE inventory_id = ? ORDER BY id",
                                                {returned.id});
        QVERIFY(moves.size() >= 2);
        QCOMPARE(moves.at(0).value("kind").toString(), QStringLiteral("manualInventoryUpload"));
        // Two packs of 3 were sent back, so the opening has to be 6 tablets above the present
        // stock. With 17 tablets now, the opening would be 23.
        QCOMPARE(moves.at(0).value("units").toLongLong(), stock + 6);
        QCOMPARE(moves.at(1).value("kind").toString(), QStringLiteral("purchaseReturn"));
        // Stock going out is stored as a negative number of tablets.
        QCOMPARE(moves.at(1).value("units").toLongLong(), -6);
        QCOMPARE(moves.at(1).value("bill_id").toString(), QStringLiteral("SR-0001"));
        QCOMPARE(moves.at(1).value("party").toString(), QStringLiteral("Quenvi Drug House"));
        // A balance is stored as full packs and loose tablets apart, so both have to be brought to
        // tablets before they can be subtracted. For example 7 packs and 2 loose are 23, 5 packs
        // and 2 loose are 17, and the difference is 6.
        const qint64 before = moves.at(0).value("balance").toLongLong() * 3 + moves.at(0).value("balance_loose").toLongLong();
        const qint64 after = moves.at(1).value("balance").toLongLong() * 3 + moves.at(1).value("balance_loose").toLongLong();
        QCOMPARE(before - after, 6);
        // No other seeded batch of the store took a return movement.
        QCOMPARE(select("SELECT count(*) AS n FROM stock_movements WHERE kind = 'purchaseReturn' AND bill_id = 'SR-0001'")
                     .first()
                     .value("n")
                     .toInt(),
                 1);
    }

    // Qt Test calls this after initTestCase, so the database already exists and the rows can take
    // their GSTINs from it. An empty supplier ID stands for "no supplier is expected".
    void supplierByGst_data()
    {
        QTest::addColumn<QString>("gst");
        QTest::addColumn<QString>("supplierID");
        QTest::newRow("as stored") << supplierGst() << kSupplier;
        // The lookup has to ignore letter case and blanks around the number, so this row expects
        // the same supplier as the one before.
        QTest::newRow("lower case with blanks") << "  " + supplierGst().toLower() + " " << kSupplier;
        QTest::newRow("unknown") << "29ZZZZZ9999Z9Z9" << QString();
        QTest::newRow("empty") << QString() << QString();
        // A GSTIN of another business's supplier is not this store's.
        Database db;
        // The seed must hold at least one supplier for the other store, because the first one is
        // taken without a check.
        db.open(m_backend.dbPath());
        QTest::newRow("another business's supplier") << db.listByStore(Kind::Suppliers, kOtherStore).first().doc.value("gst").toString()
                                                     << QString();
    }
    void supplierByGst()
    {
        QFETCH(QString, gst);
        QFETCH(QString, supplierID);
        const HttpResult r = m_client->postForm("getSupplierByGst/", {{"gst", gst}}, m_owner);
        QCOMPARE(r.status, 200);
        if (supplierID.isEmpty()) {
            // No match is still an accepted request: the status is 200 and the body is a JSON
            // null. Trimming allows for a line end after it.
            QCOMPARE(r.body.trimmed(), QByteArray("null"));
            return;
        }
        QCOMPARE(r.object().value("supplierID").toString(), supplierID);
        QCOMPARE(r.object().value("entityName").toString(), kSupplierName);
        QVERIFY(r.object().value("address").toString().contains("Bengaluru"));
    }

    void purchaseHistory_data()
    {
        // The three list columns run in parallel: the batch at one position has its stock and its
        // paid and free packs at the same position.
        QTest::addColumn<QString>("skuID");
        QTest::addColumn<QString>("supplierID");
        QTest::addColumn<bool>("isExpiryReturn");
        QTest::addColumn<QStringList>("batches");   // oldest purchase first
        QTest::addColumn<QStringList>("available"); // packs in stock
        // Written as paid+free from the purchase itself, which stock leaving later does not
        // change: RT26102 was bought as 20+4, although 19 packs are available now.
        QTest::addColumn<QStringList>("paidFree");
        // RT26102 gave one pack to the return of initTestCase.
        QTest::newRow("ordinary return: in date only") << kFirstSku << kSupplier << false << QStringList{"RT26102", "RT27103"}
                                                       << QStringList{"19", "10"} << QStringList{"20+4", "10+0"};
        // The same SKU and supplier as the row before. The return kind alone brings in RT24101,
        // whose date has passed.
        QTest::newRow("expiry return: expired batches too")
            << kFirstSku << kSupplier << true << QStringList{"RT24101", "RT26102", "RT27103"} << QStringList{"8", "19", "10"}
            << QStringList{"10+2", "20+4", "10+0"};
        QTest::newRow("second SKU") << kSecondSku << kSupplier << true << QStringList{"RT24201", "RT26202"}
                                    << QStringList{"6", "11"} << QStringList{"5+1", "10+1"};
        QTest::newRow("another supplier bought none") << kFirstSku << kOtherSupplier << true << QStringList() << QStringList()
                                                      << QStringList();
    }
    void purchaseHistory()
    {
        QFETCH(QString, skuID);
        QFETCH(QString, supplierID);
        QFETCH(bool, isExpiryReturn);
        QFETCH(QStringList, batches);
        QFETCH(QStringList, available);
        QFETCH(QStringList, paidFree);
        const QJsonArray records = history(skuID, supplierID, isExpiryReturn, m_owner);
        // The lists are compared by position, so this also checks that the oldest purchase comes
        // first.
        QCOMPARE(column(records, "batchNo"), batches);
        QCOMPARE(column(records, "totalAvailableQty"), available);
        // Rebuilds the "20+4" form of the expected column from the two fields of a record.
        QStringList split;
        for (const QJsonValue &value : records) {
            const QJsonObject record = value.toObject();
            split << record.value("purchasedQuantity").toVariant().toString() + '+'
                         + record.value("freeQuantity").toVariant().toString();
            QVERIFY(!record.value("invoiceNo").toString().isEmpty());
            // The dates must come in ISO form; another form would give an invalid QDate.
            QVERIFY(QDate::fromString(record.value("expDate").toString(), Qt::ISODate).isValid());
            QVERIFY(QDate::fromString(record.value("purchaseDate").toString(), Qt::ISODate).isValid());
            QVERIFY(record.value("purchasedPrice").toDouble() > 0);
            QVERIFY(record.value("MRP").toDouble() > record.value("purchasedPrice").toDouble());
            QVERIFY(record.value("aux").isBool());
        }
        QCOMPARE(split, paidFree);
    }

    // The store is the checked header's: a query naming another store changes nothing.
    void historyStoreIsTheHeaders()
    {
        const QJsonArray own = history(kFirstSku, kSupplier, true, m_owner);
        // Makes sure there is something to compare: two empty lists would be equal too and prove
        // nothing below.
        QCOMPARE(own.size(), 3);
        QCOMPARE(history(kFirstSku, kSupplier, true, m_owner, kDemoSecondStore), own);
        QCOMPARE(history(kFirstSku, kSupplier, true, m_owner, kOtherStore), own);
        // The second store bought nothing from the first store's supplier, whatever the query says.
        QCOMPARE(history(kFirstSku, kSupplier, true, m_secondStore, kDemoStore), QJsonArray());
    }

    // A purchase stored now joins the history with its own paid and free packs and its aux
    // mark; deleted, it leaves it again.
    void storedPurchasesJoinTheHistory()
    {
        // Three paid packs and one free pack, so four should be on offer. The expiry lies years
        // ahead because an ordinary return leaves out expired batches.
        const QJsonObject line{{"skuID", kFirstSku},         {"skuName", "Glizorin"},      {"packagingType", "Strip"},
                               {"sellLoose", true},          {"expiryDate", "2029-01-25"}, {"batchNo", "AUX01"},
                               {"hsn", "30049099"},          {"pack", "10 Tablets"},       {"MRP", "100"},
                               {"purchasedQuantity", "3"},   {"freeQuantity", "1"},        {"purchasedPrice", "60"},
                               {"effectivePurchasedPrice", 63.0}, {"gst", "5.0"},          {"purchaseDiscountPercent", "2.5"}};
        // Dated today so that the new batch comes last in a history that starts with the oldest
        // purchase.
        const QJsonObject purchase{{"invoiceNo", "AUX-INV-1"}, {"invoiceDate", QDate::currentDate().toString(Qt::ISODate)},
                                   {"supplierID", kSupplier},   {"noOfItems", 1},           {"invoiceAmount", 189.0},
                                   {"paymentType", "Credit"},   {"paymentStatus", "Paid"},  {"purchaseInventory", QJsonArray{line}},
                                   {"aux", true},               {"additionalCosts", QJsonArray()}};
        const HttpResult stored = m_client->postJson("upsert_purchase/", purchase, m_owner);
        const QString purchaseID = stored.object().value("purchaseID").toString();
        QVERIFY2(stored.status == 200 && !purchaseID.isEmpty(), stored.body.constData());

        const QJsonArray records = history(kFirstSku, kSupplier, false, m_owner);
        QCOMPARE(column(records, "batchNo"), (QStringList{"RT26102", "RT27103", "AUX01"}));
        const QJsonObject added = records.last().toObject();
        QCOMPARE(added.value("aux").toBool(), true);
        // Paid and free packs are both in stock and can both be returned: 3 + 1 = 4.
        QCOMPARE(added.value("totalAvailableQty").toInteger(), 4);
        QCOMPARE(added.value("purchasedQuantity").toDouble(), 3.0);
        QCOMPARE(added.value("freeQuantity").toDouble(), 1.0);
        QCOMPARE(added.value("purchaseDiscountPercent").toDouble(), 2.5);
        QCOMPARE(added.value("invoiceNo").toString(), "AUX-INV-1");
        // The aux mark belongs to the purchase a record came from, so the seeded record next to it
        // stays unmarked.
        QCOMPARE(records.first().toObject().value("aux").toBool(), false);

        // Besides checking the removal, this puts the history back to its two seeded batches.
        const HttpResult deleted =
            m_client->postJson("deleteCompletePurchase/", {{"purchaseID", purchaseID}, {"supplierID", kSupplier}}, m_owner);
        QVERIFY2(deleted.status == 200, deleted.body.constData());
        QCOMPARE(column(history(kFirstSku, kSupplier, false, m_owner), "batchNo"), (QStringList{"RT26102", "RT27103"}));
    }

    // The bodies are raw bytes because the last rows send text that is no JSON object. The other
    // rows start from a valid return and change one thing, so a refusal points at that change.
    void refusals_data()
    {
        QTest::addColumn<QByteArray>("body");
        const auto json = [](const QJsonObject &o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); };
        // Free packs count against the stock as well: RT27103 holds 10 packs, and 10 paid plus 1
        // free makes 11.
        QTest::newRow("more than the stock") << json(returnDocument("R-A", {row(kFirstSku, "RT27103", "10", "1")}));
        // Either row would fit the 10 packs, but together they ask for 6 + 5 = 11. The check has
        // to add up the rows of a batch.
        QTest::newRow("more than the stock over two rows")
            << json(returnDocument("R-B", {row(kFirstSku, "RT27103", "6"), row(kFirstSku, "RT27103", "5")}));
        // The first row is possible, as RT26202 holds 11 packs. The refusal of the second must
        // leave that stock untouched, so a return is stored whole or not at all.
        QTest::newRow("a later row beyond stock undoes the first")
            << json(returnDocument("R-C", {row(kSecondSku, "RT26202", "1"), row(kFirstSku, "RT27103", "100")}));
        QTest::newRow("empty number") << json(returnDocument("", {row(kFirstSku, "RT27103", "1")}));
        QTest::newRow("blank number") << json(returnDocument("   ", {row(kFirstSku, "RT27103", "1")}));
        QTest::newRow("used number") << json(returnDocument("USED-1", {row(kFirstSku, "RT27103", "1")}));
        // The number is compared without the blanks around it; otherwise the same number could be
        // used twice.
        QTest::newRow("used number with blanks") << json(returnDocument(" USED-1 ", {row(kFirstSku, "RT27103", "1")}));
        QTest::newRow("batch the store does not hold") << json(returnDocument("R-D", {row(kFirstSku, "NOPE01", "1")}));
        QTest::newRow("row without batch") << json(returnDocument("R-E", {row(kFirstSku, "", "1")}));
        QTest::newRow("quantity not a number") << json(returnDocument("R-F", {row(kFirstSku, "RT27103", "two")}));
        QTest::newRow("negative quantity") << json(returnDocument("R-G", {row(kFirstSku, "RT27103", "-1")}));
        // A row that names a batch but returns nothing is an error, unlike the fully empty last
        // row of the grid, which is passed over.
        QTest::newRow("nothing returned on a row") << json(returnDocument("R-H", {row(kFirstSku, "RT27103", "0", "")}));
        // A pack holds 10 tablets, so 0.05 of a pack is half a tablet.
        QTest::newRow("part of a tablet") << json(returnDocument("R-I", {row(kFirstSku, "RT27103", "0.05")}));
        // With the empty row passed over, no goods are left to return.
        QTest::newRow("only the empty row") << json(returnDocument("R-J", {emptyRow()}));
        QJsonObject notList = returnDocument("R-K", {});
        notList.insert("returnSKU", "rows");
        QTest::newRow("rows not a list") << json(notList);
        QTest::newRow("row not an object") << json(returnDocument("R-L", {QJsonValue(3)}));
        // The return date is expected in ISO form, and a day-first date is refused instead of
        // being read as some other day.
        QTest::newRow("date not a date") << json(returnDocument("R-M", {row(kFirstSku, "RT27103", "1")}, false, "30-11-26"));
        QJsonObject otherSupplier = returnDocument("R-N", {row(kFirstSku, "RT27103", "1")});
        otherSupplier.insert("supplierID", "SUP-0101");
        QTest::newRow("supplier of another business") << json(otherSupplier);
        QJsonObject textTotal = returnDocument("R-O", {row(kFirstSku, "RT27103", "1")});
        textTotal.insert("totalReturnValue", "lots");
        QTest::newRow("total not a number") << json(textTotal);
        QTest::newRow("not JSON") << QByteArray("{\"returnNo\": \"R-P\", ");
        // This is valid JSON, but the body must be an object.
        QTest::newRow("a list") << QByteArray("[]");
    }
    // A refusal means three things here: status 400, an error text for the user, and stored
    // movements, returns and stock exactly as before.
    void refusals()
    {
        QFETCH(QByteArray, body);
        const QString before = storedState();
        const HttpResult r = m_client->postText("createPurchaseReturn/", body, m_owner);
        QCOMPARE(r.status, 400);
        QVERIFY2(!r.object().value("error").toString().isEmpty(), r.body.constData());
        QCOMPARE(storedState(), before);
    }

    void returnLowersStockWithOneMovementPerBatch()
    {
        // Both batches are read before the return, so the checks below work on differences and do
        // not depend on what earlier slots took.
        const StoredDocument paid = batch(kFirstSku, "RT26102");
        const StoredDocument other = batch(kSecondSku, "RT26202");
        const qint64 number = nextNumber(m_owner);
        QVERIFY(number > 0);
        const QString returnNo = QString::number(number);
        // 5 packs split 4.17 paid and 0.83 free, one more pack of the same batch, two of another.
        const QJsonArray rows{row(kFirstSku, "RT26102", "4.17", "0.83"), row(kFirstSku, "RT26102", "1", ""),
                              row(kSecondSku, "RT26202", "2"), emptyRow()};
        const HttpResult r = m_client->postJson("createPurchaseReturn/", returnDocument(returnNo, rows), m_owner);
        QVERIFY2(r.status == 200, r.body.constData());
        // The rows of the batch add up to 4.17 + 0.83 + 1 = 6 packs, and the empty free quantity
        // counts as nothing.
        QCOMPARE(packs(kFirstSku, "RT26102"), paid.doc.value("sellableInventory").toInteger() - 6);
        QCOMPARE(packs(kSecondSku, "RT26202"), other.doc.value("sellableInventory").toInteger() - 2);
        // The two rows of the batch make one movement in tablets: 6 packs of 10 are 60 going out.
        // The fractions are whole tablets only when added, 41.7 + 8.3 = 50.
        QCOMPARE(returnMovements(paid.id).last(), "-60 " + returnNo);
        QCOMPARE(returnMovements(other.id), QStringList{"-20 " + returnNo});
        QCOMPARE(returnMovements(paid.id).size(), 2); // the return of initTestCase and this one
        // The SKU statement names the supplier the stock went back to.
        for (const QVariantMap &m : select("SELECT party FROM stock_movements WHERE bill_id = ?", {returnNo}))
            QCOMPARE(m.value("party").toString(), kSupplierName);
        // The number is taken now: the next is past it, and sending it again is refused.
        QVERIFY(nextNumber(m_owner) > number);
        // Taken after the successful return, so that the repeated number is measured against the
        // state that return left behind.
        const QString before = storedState();
        QCOMPARE(m_client->postJson("createPurchaseReturn/", returnDocument(returnNo, {row(kSecondSku, "RT26202", "1")}), m_owner)
                     .status,
                 400);
        QCOMPARE(storedState(), before);
        // The history offers what is left.
        QCOMPARE(entryOf(history(kFirstSku, kSupplier, false, m_owner), "batchNo", "RT26102").value("totalAvailableQty").toInteger(),
                 packs(kFirstSku, "RT26102"));
    }

    // Numbers, returns and lists are the store's own.
    void storesKeepTheirOwnReturns()
    {
        // The first store has already used its number, yet the second is still offered 1: the
        // numbers are counted per store.
        QCOMPARE(nextNumber(m_secondStore), 1);
        const QString before = storedState();
        // The second store cannot send back the first store's stock to the first store's supplier.
        const HttpResult r = m_client->postJson("createPurchaseReturn/",
                                                returnDocument("S2-1", {row(kFirstSku, "RT27103", "1")}), m_secondStore);
        // The same row would be accepted from the first store, which holds 10 packs of this batch,
        // so the refusal comes from the store in the headers.
        QCOMPARE(r.status, 400);
        QCOMPARE(storedState(), before);
        QCOMPARE(listOfDay("2026-11-30", "Return Date", false, m_secondStore), QJsonArray());
        // Shows that the day does have returns, so the empty list for the second store is not the
        // result of a wrong date.
        QVERIFY(!listOfDay("2026-11-30", "Return Date", false, m_owner).isEmpty());
    }

    void expiryReturnOfAnExpiredBatch()
    {
        const StoredDocument expired = batch(kFirstSku, "RT24101");
        // Checks that the seed really gave an expired batch. Taking the first ten characters
        // leaves the date alone if a time follows it.
        QVERIFY(QDate::fromString(expired.doc.value("expDate").toString().left(10), Qt::ISODate) < QDate::currentDate());
        const HttpResult r = m_client->postJson("createPurchaseReturn/",
                                                returnDocument("EXP-1", {row(kFirstSku, "RT24101", "6.67", "1.33")}, true,
                                                               "2026-11-29"),
                                                m_owner);
        QVERIFY2(r.status == 200, r.body.constData());
        // 6.67 + 1.33 makes the full 8 packs. The expected 0 also says that the emptied batch
        // stays stored, as a missing one would give -1.
        QCOMPARE(packs(kFirstSku, "RT24101"), 0);
        // 8 packs of 10 tablets go out in one movement under the return's own number.
        QCOMPARE(returnMovements(expired.id), QStringList{"-80 EXP-1"});
        // Nothing is left to offer of it.
        QVERIFY(entryOf(history(kFirstSku, kSupplier, true, m_owner), "batchNo", "RT24101").isEmpty());
    }

    // The expected numbers come from earlier slots: USED-1 from the setup, 1 from the ordinary
    // return and EXP-1 from the expiry return. Run on its own, this slot would not find the last
    // two.
    void dayList_data()
    {
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("dateType");
        QTest::addColumn<bool>("isExpiryReturn");
        QTest::addColumn<QStringList>("returnNos");
        QTest::newRow("by return date") << "2026-11-30" << "Return Date" << false << QStringList{"USED-1", "1"};
        // These returns were made during this run, so their upload date is today although their
        // return date is another day.
        QTest::newRow("by upload date") << today << "Upload Date" << false << QStringList{"USED-1", "1"};
        QTest::newRow("expiry returns by return date") << "2026-11-29" << "Return Date" << true << QStringList{"EXP-1"};
        QTest::newRow("expiry returns by upload date") << today << "Upload Date" << true << QStringList{"EXP-1"};
        QTest::newRow("ordinary returns are no expiry returns") << "2026-11-30" << "Return Date" << true << QStringList();
        QTest::newRow("a day without returns") << "2026-11-28" << "Return Date" << false << QStringList();
    }
    void dayList()
    {
        QFETCH(QString, date);
        QFETCH(QString, dateType);
        QFETCH(bool, isExpiryReturn);
        QFETCH(QStringList, returnNos);
        const QJsonArray records = listOfDay(date, dateType, isExpiryReturn, m_owner);
        QStringList listed = column(records, "returnNo");
        // Both lists are sorted because the order of the day's returns is not part of this test.
        listed.sort();
        returnNos.sort();
        QCOMPARE(listed, returnNos);
        for (const QJsonValue &value : records) {
            const QJsonObject record = value.toObject();
            // The returns were sent with a supplier ID and no name, so the details have to be
            // added from the supplier's record.
            QCOMPARE(record.value("supplierDetails").toObject().value("entityName").toString(), kSupplierName);
            QVERIFY(QDateTime::fromString(record.value("createdTime").toString(), Qt::ISODate).isValid());
            // The rows themselves come with the list, so no second request is needed to see what
            // was returned.
            QVERIFY(record.value("returnSKU").isArray() && !record.value("returnSKU").toArray().isEmpty());
            QVERIFY(record.value("totalReturnValue").isDouble());
            QCOMPARE(record.value("isExpiryReturn").toBool(), isExpiryReturn);
        }
    }

    void dayListRefusesMalformedFields_data()
    {
        // The return kind is a text here and not a bool, so that a value which is neither true nor
        // false can be sent. Each row spoils one field and leaves the other two valid.
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("dateType");
        QTest::addColumn<QString>("isExpiryReturn");
        QTest::newRow("date") << "30-11-2026" << "Return Date" << "false";
        QTest::newRow("date type") << "2026-11-30" << "Invoice Date" << "false";
        QTest::newRow("kind") << "2026-11-30" << "Return Date" << "yes";
    }
    void dayListRefusesMalformedFields()
    {
        QFETCH(QString, date);
        QFETCH(QString, dateType);
        QFETCH(QString, isExpiryReturn);
        const HttpResult r = m_client->postForm("getAllPurchaseReturnDateWise/",
                                                {{"date", date}, {"dateType", dateType}, {"isExpiryReturn", isExpiryReturn}},
                                                m_owner);
        QCOMPARE(r.status, 400);
        QVERIFY(!r.object().value("error").toString().isEmpty());
    }

    // Follows one draft through its life: created, changed under its ID, loaded, hidden from the
    // other store, deleted, and then unknown to each request that names it.
    void draftsAreSavedUpdatedLoadedAndDeleted()
    {
        const QJsonArray rows{row(kFirstSku, "RT27103", "2"), emptyRow()};
        const HttpResult created = m_client->postJson("savePurchaseReturnDraft/", draftDocument("", "", rows), m_owner);
        QVERIFY2(created.status == 200, created.body.constData());
        QCOMPARE(created.object().value("success").toBool(), true);
        const QString draftID = created.object().value("draftID").toString();
        QVERIFY(!draftID.isEmpty());
        QJsonObject entry = entryOf(drafts(), "draftID", draftID);
        QCOMPARE(entry.value("itemCount").toVariant().toString(), "2"); // the empty row counts
        QCOMPARE(entry.value("returnAmount").toDouble(), 130.2);
        QCOMPARE(entry.value("draftType").toString(), "purchaseReturn");
        QCOMPARE(entry.value("supplierName").toString(), kSupplierName);

        // Saved again under its ID: the same draft, changed.
        const QJsonArray more{row(kFirstSku, "RT27103", "2"), row(kSecondSku, "RT26202", "1"), emptyRow()};
        // Changes the rows, the number and the kind together, so that a field left at its old
        // value would show in the list or in the loaded draft.
        QJsonObject again = draftDocument(draftID, "77", more);
        again.insert("draftType", "expiryReturn");
        const HttpResult updated = m_client->postJson("savePurchaseReturnDraft/", again, m_owner);
        QCOMPARE(updated.status, 200);
        QCOMPARE(updated.object().value("success").toBool(), true);
        // Saving under a known ID must change the draft in place; a second entry with the same ID
        // would make this 2.
        QCOMPARE(column(drafts(), "draftID").count(draftID), 1);
        entry = entryOf(drafts(), "draftID", draftID);
        QCOMPARE(entry.value("itemCount").toInteger(), 3);
        QCOMPARE(entry.value("returnNo").toString(), "77");
        QCOMPARE(entry.value("draftType").toString(), "expiryReturn");

        const HttpResult loaded = m_client->postJson("getPurchaseReturnDraftById/", {{"draftID", draftID}}, m_owner);
        QCOMPARE(loaded.status, 200);
        QCOMPARE(loaded.object().value("success").toBool(), true);
        const QJsonObject draft = loaded.object().value("draft").toObject();
        // The whole grid is compared, so the rows come back in their order with their texts
        // unchanged, the empty last row included.
        QCOMPARE(draft.value("gridData").toArray(), more);
        QCOMPARE(draft.value("gstIN").toString(), "29AAAAA0000A1Z5");
        QCOMPARE(draft.value("returnDate").toString(), "30-Nov-26");
        // Another store sees nothing of it.
        QCOMPARE(m_client->postJson("getPurchaseReturnDraftById/", {{"draftID", draftID}}, m_secondStore).status, 404);
        QCOMPARE(m_client->postJson("deletePurchaseReturnDraft/", {{"draftID", draftID}}, m_secondStore).status, 404);

        // This succeeds, which also shows that the second store's refused request left the draft
        // in place.
        const HttpResult deleted = m_client->postJson("deletePurchaseReturnDraft/", {{"draftID", draftID}}, m_owner);
        QCOMPARE(deleted.status, 200);
        QCOMPARE(deleted.object().value("success").toBool(), true);
        QVERIFY(entryOf(drafts(), "draftID", draftID).isEmpty());
        QCOMPARE(m_client->postJson("getPurchaseReturnDraftById/", {{"draftID", draftID}}, m_owner).status, 404);
        // Deleting twice is reported as not found and not as another success.
        QCOMPARE(m_client->postJson("deletePurchaseReturnDraft/", {{"draftID", draftID}}, m_owner).status, 404);
        // A draft ID the store does not have is not made up.
        QCOMPARE(m_client->postJson("savePurchaseReturnDraft/", draftDocument(draftID, "", rows), m_owner).status, 404);
        // The refused save must not have created a draft under the old ID.
        QVERIFY(entryOf(drafts(), "draftID", draftID).isEmpty());
    }

    // A draft without a GSTIN gets its supplier's, but for an auxiliary one,
    // which has put it aside on purpose.
    void aDraftsGstinFollowsTheAuxSwitch_data()
    {
        QTest::addColumn<bool>("aux");
        QTest::newRow("ordinary") << false;
        QTest::newRow("auxiliary") << true;
    }
    // Both cases send an empty GSTIN. The auxiliary one also sends the number it put aside in a
    // field of its own, and there the empty GSTIN must stay empty.
    void aDraftsGstinFollowsTheAuxSwitch()
    {
        QFETCH(bool, aux);
        QJsonObject doc = draftDocument("", "", QJsonArray{row(kFirstSku, "RT27103", "1")});
        doc.insert("gstIN", "");
        doc.insert("isAux", aux);
        doc.insert("originalSupplierGst", aux ? "29AAAAA0000A1Z5" : "");
        const HttpResult created = m_client->postJson("savePurchaseReturnDraft/", doc, m_owner);
        QCOMPARE(created.status, 200);
        const QString draftID = created.object().value("draftID").toString();
        const QJsonObject draft = m_client->postJson("getPurchaseReturnDraftById/", {{"draftID", draftID}}, m_owner)
                                      .object()
                                      .value("draft")
                                      .toObject();
        // Deleted before the comparisons, so a failing one leaves no draft behind. The inventory
        // slot later finds its draft by this supplier's name and would be misled by a leftover.
        QCOMPARE(m_client->postJson("deletePurchaseReturnDraft/", {{"draftID", draftID}}, m_owner).status, 200);
        QCOMPARE(draft.value("isAux").toBool(), aux);
        QCOMPARE(draft.value("gstIN").toString(), aux ? QString() : supplierGst());
    }

    // Each row replaces one value of an otherwise valid draft. The column holds a QJsonValue so
    // that texts, numbers and lists can share it.
    void malformedDraftsAreRefused_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::newRow("grid not a list") << "gridData" << QJsonValue("rows");
        QTest::newRow("grid row not an object") << "gridData" << QJsonValue(QJsonArray{1});
        QTest::newRow("unknown kind") << "draftType" << QJsonValue("salesReturn");
        QTest::newRow("item count not whole") << "itemCount" << QJsonValue(2.5);
        QTest::newRow("amount not a number") << "returnAmount" << QJsonValue("much");
    }
    void malformedDraftsAreRefused()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        // The number of drafts is compared before and after, to show that a refused draft is not
        // stored in part.
        const qsizetype before = drafts().size();
        QJsonObject doc = draftDocument("", "", {row(kFirstSku, "RT27103", "1")});
        doc.insert(key, value);
        const HttpResult r = m_client->postJson("savePurchaseReturnDraft/", doc, m_owner);
        QCOMPARE(r.status, 400);
        QVERIFY(!r.object().value("error").toString().isEmpty());
        QCOMPARE(drafts().size(), before);
    }

    // A batch sent back from the inventory screens opens here as a row of its supplier's draft;
    // the return made from the draft closes it and frees the batch's mark.
    void inventoryDraftOpensAndClosesHere()
    {
        // Keeps the batch as it was before the draft. Its ID goes into the request, and its stock
        // is the base for the last comparison.
        const StoredDocument stock = batch(kFirstSku, "RT27103");
        const HttpResult sent = m_client->postJson(
            "handlePurchaseReturnFromInventory/",
            {{"items", QJsonArray{QJsonObject{{"inventoryID", stock.id}, {"supplierID", kSupplier}, {"skuName", "Glizorin"},
                                              {"skuID", kFirstSku}, {"quantityReturning", 3}, {"batchNo", "RT27103"}}}}},
            m_owner);
        QVERIFY2(sent.status == 200 && sent.object().value("success").toBool(), sent.body.constData());
        // The batch is marked as soon as it is in a draft, before a return exists. The same field
        // must read 1 again once the return is made.
        QCOMPARE(batch(kFirstSku, "RT27103").doc.value("inventoryStatus").toInt(), 5);
        QJsonObject entry;
        // The draft is looked up by the supplier's name, and the last match wins, so earlier slots
        // must have removed their own drafts for this supplier.
        for (const QJsonValue &value : drafts())
            if (value.toObject().value("supplierName").toString() == kSupplierName)
                entry = value.toObject();
        QVERIFY(!entry.isEmpty());
        // The draft made from the inventory has no trailing empty row, so one batch gives a count
        // of 1.
        QCOMPARE(entry.value("itemCount").toInteger(), 1);
        QCOMPARE(entry.value("draftType").toString(), "purchaseReturn");
        const QString draftID = entry.value("draftID").toString();

        const QJsonObject draft =
            m_client->postJson("getPurchaseReturnDraftById/", {{"draftID", draftID}}, m_owner).object().value("draft").toObject();
        QCOMPARE(draft.value("supplierID").toString(), kSupplier);
        // The request named the supplier without a GSTIN, so the draft had to take it from the
        // supplier's record.
        QCOMPARE(draft.value("gstIN").toString(), supplierGst());
        const QJsonArray rows = draft.value("gridData").toArray();
        QCOMPARE(rows.size(), 1);
        const QJsonObject line = rows.first().toObject();
        QCOMPARE(line.value("batch").toString(), "RT27103");
        // The 3 was sent as a number and comes back as the text the grid uses. The whole quantity
        // is put under paid packs and none under free ones.
        QCOMPARE(line.value("quantity").toString(), "3");
        QCOMPARE(line.value("freeQuantity").toString(), "0");
        QCOMPARE(line.value("isManualReturn").toBool(), true);
        const QDate expiry = QDate::fromString(stock.doc.value("expDate").toString().left(10), Qt::ISODate);
        // The grid shows the expiry as month and year, so 2027-03-31 becomes 03/27. The C locale
        // keeps the expected text independent of the machine's settings.
        QCOMPARE(line.value("expDate").toString(), QLocale::c().toString(expiry, "MM/yy"));
        // No invoice number was sent, so it must have been looked up from the batch's purchase.
        QVERIFY(!line.value("invoiceNo").toString().isEmpty());

        // The screen saves it back: its rows are the draft's now, not doubled.
        QJsonObject saved = draftDocument(draftID, "", rows);
        // The saved rows replace those that came from the inventory. If they were added to them,
        // the grid below would hold two rows.
        QCOMPARE(m_client->postJson("savePurchaseReturnDraft/", saved, m_owner).status, 200);
        QCOMPARE(m_client->postJson("getPurchaseReturnDraftById/", {{"draftID", draftID}}, m_owner)
                     .object().value("draft").toObject().value("gridData").toArray().size(),
                 1);

        QJsonObject document = returnDocument("FROM-DRAFT", {row(kFirstSku, "RT27103", "3")});
        // Naming the draft in the return is what closes it; without the ID the return would be
        // stored with no link to the draft.
        document.insert("draftID", draftID);
        const HttpResult made = m_client->postJson("createPurchaseReturn/", document, m_owner);
        QVERIFY2(made.status == 200, made.body.constData());
        QVERIFY(entryOf(drafts(), "draftID", draftID).isEmpty());
        const StoredDocument after = batch(kFirstSku, "RT27103");
        QCOMPARE(after.doc.value("inventoryStatus").toInt(), 1);
        // Three packs have left in total, which shows that the draft and the return did not both
        // take them out.
        QCOMPARE(after.doc.value("sellableInventory").toInteger(), stock.doc.value("sellableInventory").toInteger() - 3);
    }
};

// Starts the slots with a QCoreApplication and no GUI. The generated moc file has to be included
// here because the class with Q_OBJECT has no header.
QTEST_GUILESS_MAIN(TestPurchaseReturnRoutes)
#include "test_purchase_return_routes.moc"
