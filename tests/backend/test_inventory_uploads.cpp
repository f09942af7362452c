// The stand-in's routes of the add-inventory page beside its upload: the column formats of the
// stock file import, the page's draft and the mapping of a file's names to SKUs. Each keeps to
// its store, refuses bad bodies without storing anything, and keeps what it stored across a
// restart; the large-body paths take a file of a hundred thousand rows.
#include "backend/backend_test_client.h"
#include "backend/raw_http_connection.h"
#include "backend_limits.h"
#include "core/utils/reusable_methods.h"
#include "database.h"
#include "support/backend_process.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>
#include <memory>

namespace {

// The first three keys hold the record's ID, name and first data row; the other seventeen each
// hold a column's letters. The order matters to formatRecord, which skips exactly three before it
// deals out letters, while the key test of the seeded format sorts both sides and so takes this as
// a set. A key added in front of skuNameIndex would shift which keys receive letters.
const QStringList kFormatKeys{"inventoryExcelFormatID", "formatName",     "rowStartIndex",     "skuNameIndex",
                              "packIndex",              "purchaseDateIndex", "supplierIndex",  "batchIndex",
                              "mfgDateIndex",           "expiryIndex",    "statusIndex",       "quantityBulkIndex",
                              "quantityLooseIndex",     "MRPIndex",       "effPPriceIndex",    "marginIndex",
                              "regLDIndex",             "regBDIndex",     "preLDIndex",        "preBDIndex"};

// A new format named name: every column from A on, the first data row 2.
QJsonObject formatRecord(const QString &name, const QString &id = {})
{
    // An empty id asks the save route for a new format, and a filled one names the format to
    // replace. The first row is the text "2", not a number, as the route refuses numbers here.
    QJsonObject record{{"inventoryExcelFormatID", id}, {"formatName", name}, {"rowStartIndex", "2"}};
    // Counts up by one letter for each column key, so skuNameIndex gets "A", packIndex "B" and the
    // seventeenth, preBDIndex, "Q". Past 26 columns this would run beyond "Z" into characters that
    // are no column.
    char column = 'A';
    // mid(3) leaves out the ID, name and first row, which were set above.
    for (const QString &key : kFormatKeys.mid(3))
        record.insert(key, QString(QLatin1Char(column++)));
    // The tests compare this whole record with what the server sends back, so a stored format has
    // to equal it key for key.
    return record;
}

// A batch record of the page as its draft save sends it: all texts but "sellLoose" and "aux".
QJsonObject draftRow(const QString &skuID, const QString &batch, const QString &draftID = {})
{
    // Only skuID, batch and draftID vary; the rest is a fixed set of values that the upload
    // accepts too, which is why tests can send the same row to addInventory/. An empty draftID
    // begins a new draft. Tests that need another price or discount insert it over the value given
    // here, and the bad-body cases change one key at a time.
    return QJsonObject{{"skuID", skuID},         {"mfgDate", "2026-03-01"},   {"tablets", "3"},
                       {"effectivePurchasePrice", "21.5"}, {"inventoryStatus", "2"}, {"editorVisibility", "false"},
                       {"packagingType", "Strip"}, {"skuName", "Parsanvo 500 10 Tablets"}, {"pack", "10 Tablets"},
                       {"batch", batch},         {"expDate", "2028-03-25"},   {"quantity", "4"},
                       {"mrp", "30"},            {"pRate", "21.5"},           {"margin", "28.33"},
                       {"regBD", "5"},           {"preBD", "8"},              {"regLD", "5"},
                       {"preLD", "8"},           {"regLSP", "2.85"},          {"regBSP", "28.5"},
                       {"preLSP", "2.76"},       {"preBSP", "27.6"},          {"supplierID", "SUP-0002"},
                       {"supplierName", "Medorra Medical Agencies"}, {"purchaseDate", "2026-12-01"},
                       {"sellLoose", true},      {"aux", false},              {"bill_product", ""},
                       {"draftID", draftID}};
}

// Wraps rows as the draft save expects them, with the SKU list derived from the rows so that the
// two agree. The list follows the rows' order and repeats a SKU that stands in several rows.
QJsonObject draftPayload(const QJsonArray &rows)
{
    QJsonArray skuIDs;
    // Reads each row as an object, so this helper suits only well-formed rows; cases with a broken
    // row replace "inventoryData" afterwards by with().
    for (const QJsonValue &row : rows)
        skuIDs.append(row.toObject().value("skuID"));
    return QJsonObject{{"inventoryData", rows}, {"skuIDsList", skuIDs}};
}

// Takes the object by value, so the caller's good record stays whole and can serve the next case.
// A key that is not there leaves the copy as it was.
QJsonObject without(QJsonObject object, const QString &key)
{
    object.remove(key);
    return object;
}

// Also works on a copy. An existing key is overwritten and a new one added, so the result differs
// from the good record in this one key.
QJsonObject with(QJsonObject object, const QString &key, const QJsonValue &value)
{
    object.insert(key, value);
    return object;
}

// Gives the exact bytes to send, for cases that go out as raw text and for the size checks, where
// indentation would inflate the count.
QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Passes when the status is one of statuses and the JSON body has an "error" text that is more
// than blanks. The checks return from this function only: a failure marks the running test as
// failed, but the caller goes on to its next line.
void verifyJsonError(const HttpResult &r, QList<int> statuses = {400})
{
    // The message carries both status and body, so a failed case shows what the server answered
    // instead.
    QVERIFY2(statuses.contains(r.status), qPrintable(QString::number(r.status) + ' ' + QString::fromUtf8(r.body)));
    QVERIFY2(!r.object().value("error").toString().trimmed().isEmpty(), r.body.constData());
}

} // namespace

// One backend process serves most tests here, and its data grows as they run in the order they are
// declared. Requests go through m_client with the headers of a session in one store; the small
// helpers below send them and unpack the reply, and some checks open the backend's database file
// to see what no route shows. Tests therefore compare with a state read just before, not with
// fixed counts, except where a comment says otherwise. The two tests on bounds and restarts start
// backends of their own.
class TestInventoryUploads : public QObject {
    Q_OBJECT

    BackendProcess m_backend;
    // Created in initTestCase, since the base URL is known only once the backend runs.
    std::unique_ptr<BackendTestClient> m_client;
    Headers m_owner;        // the owner in STR-0001
    Headers m_ownerSecond;  // the same owner in STR-0002

    // The store's formats in the server's order, in which the seeded one comes first and a new one
    // last; several tests lean on first() and last().
    QJsonArray formats(const Headers &headers)
    {
        const HttpResult r = m_client->get("getExcelFormat/", headers);
        // The check sits in a lambda because QCOMPARE leaves with a bare return, which does not
        // compile in a function that returns a value. On failure the test is marked failed and the
        // helper still returns whatever the body holds, an empty array if it has no such key. The
        // other helpers do the same.
        [&] { QCOMPARE(r.status, 200); }();
        return r.object().value("excelFormats").toArray();
    }
    // The drafts of this page in the headers' store, oldest first. The route takes a form post,
    // here with no fields.
    QJsonArray drafts(const Headers &headers)
    {
        const HttpResult r = m_client->postForm("getInventoryDrafts/", {}, headers);
        [&] { QCOMPARE(r.status, 200); }();
        return r.object().value("drafts").toArray();
    }
    // Saves a format that is expected to be accepted and returns the ID the server answers with: a
    // new one for an empty ID, the same one for a replacement. Tests of refusals post directly
    // instead, as this marks any status but 200 as a failure.
    QString saveFormat(const QJsonObject &record, const Headers &headers)
    {
        const HttpResult r = m_client->postJson("saveExcelLocalFormat/", record, headers);
        [&] { QVERIFY2(r.status == 200, r.body.constData()); }();
        return r.object().value("inventoryExcelFormatID").toString();
    }
    // The draft's counterpart of saveFormat. Which draft is written follows from the "draftID"
    // inside the rows, not from an argument.
    QString saveDraft(const QJsonArray &rows, const Headers &headers)
    {
        const HttpResult r = m_client->postJson("saveInventoryDraft/", draftPayload(rows), headers);
        [&] { QVERIFY2(r.status == 200, r.body.constData()); }();
        return r.object().value("draftID").toString();
    }
    // Asks for the SKUs of names with no supplier given. The reply is a bare JSON array with one
    // entry per name in the order asked, so callers match entries to names by position.
    QJsonArray mapping(const QStringList &names, const Headers &headers)
    {
        QJsonArray products;
        for (const QString &name : names)
            products.append(QJsonObject{{"product", name}});
        const HttpResult r =
            m_client->postJson("getPurchaseSkuMapping/", {{"bill_products", products}, {"supplierID", ""}}, headers);
        // An error reply is a JSON object, so the array check keeps it from being read as an empty
        // mapping.
        [&] { QVERIFY2(r.status == 200 && r.json().isArray(), r.body.constData()); }();
        return r.json().array();
    }
    // The store's newest batch of a SKU, as the stand-in keeps it (the placeholder of stock sold
    // beyond the batches aside).
    QJsonObject newestBatch(const QString &skuID, const QString &storeID = kDemoStore)
    {
        // Opens the backend's own file while that process runs, and closes it again when db goes
        // out of scope at the end of the call.
        Database db;
        db.open(m_backend.dbPath());
        QJsonObject newest;
        // Each match overwrites the last, so the final one listed wins: "newest" rests on
        // listByStore giving batches in the order they were added. With no match the object stays
        // empty, which callers test with isEmpty().
        for (const StoredDocument &batch : db.listByStore(Kind::InventoryBatches, storeID))
            if (batch.doc.value("skuID").toString() == skuID && batch.doc.value("batchNo").toString() != "Dummy001")
                newest = batch.doc;
        return newest;
    }
    // The text the mapping should give for a discount kept as a number: 12.5 becomes "12.5", 5.0
    // becomes "5", and a store without a batch of the SKU gives "0". A missing key also gives "0",
    // so a test that wants real values first checks that the batch is not empty.
    static QString discountText(const QJsonObject &batch, const char *key)
    {
        return batch.isEmpty() ? QStringLiteral("0") : QString::number(batch.value(QLatin1String(key)).toDouble());
    }

private Q_SLOTS:
    // Runs once before all tests. If the backend does not start, the check fails here and Qt Test
    // skips the test functions, so none of them meets a null m_client.
    void initTestCase()
    {
        QVERIFY2(m_backend.start(), m_backend.output().constData());
        m_client = std::make_unique<BackendTestClient>(m_backend.baseUrl());
        // Both sessions belong to the same phone number and differ only in the store, so a
        // difference between them in a later test comes from the store and not from the user.
        m_owner = m_client->sessionHeaders(kDemoPhone, kDemoStore);
        m_ownerSecond = m_client->sessionHeaders(kDemoPhone, kDemoSecondStore);
    }

    // ---- column formats

    void theDemoStoreHasItsSeededFormat()
    {
        const QJsonArray list = formats(m_owner);
        QVERIFY(!list.isEmpty());
        // The seeded format has to be the first of the list; the sample-file test below takes it
        // by that position too.
        const QJsonObject seeded = list.first().toObject();
        QCOMPARE(seeded.value("formatName").toString(), "Demo stock file");
        QCOMPARE(seeded.value("inventoryExcelFormatID").toString(), "IXF-0001");
        // The record's twenty texts and nothing of how the stand-in keeps it.
        QStringList keys = seeded.keys();
        // Sorted copies, so that the comparison is about which keys there are and not about their
        // order. An extra key fails it just as a missing one does.
        QStringList expected = kFormatKeys;
        keys.sort();
        expected.sort();
        QCOMPARE(keys, expected);
        for (const QString &key : kFormatKeys)
            QVERIFY2(seeded.value(key).isString(), qPrintable(key));
    }

    void anEmptyIdCreatesAndAnIdReplaces()
    {
        // Counted first because the store already holds the seeded format and may hold those of
        // earlier tests.
        const int before = int(formats(m_owner).size());
        const QString id = saveFormat(formatRecord("Weekly stock"), m_owner);
        QVERIFY(id.startsWith("IXF-"));
        QJsonArray list = formats(m_owner);
        QCOMPARE(list.size(), before + 1);
        // The stored record equals the one sent but for its ID, which the server filled in.
        QCOMPARE(list.last().toObject(), formatRecord("Weekly stock", id));

        // Replaced under its own name, with other columns: still one format of that ID.
        QJsonObject changed = formatRecord("Weekly stock", id);
        // Three edge values that are allowed: an optional column left empty, a two-letter column
        // in small letters, and a later first row. The comparison below shows that "ab" comes back
        // as typed and is not turned into capitals.
        changed.insert("packIndex", "");
        changed.insert("MRPIndex", "ab");
        changed.insert("rowStartIndex", "5");
        QCOMPARE(saveFormat(changed, m_owner), id);
        list = formats(m_owner);
        // Still one more than at the start: the second save added nothing.
        QCOMPARE(list.size(), before + 1);
        QCOMPARE(list.last().toObject(), changed);
        // ... and renamed.
        changed.insert("formatName", "Weekly stock (old)");
        // The ID decides what is replaced, so a new name under the same ID renames the format and
        // does not create another.
        QCOMPARE(saveFormat(changed, m_owner), id);
        QCOMPARE(formats(m_owner).last().toObject(), changed);
    }

    void aNameOfAnotherFormatIsRefused()
    {
        // The ID is kept to try a rename of the first format onto the second one's name below.
        const QString first = saveFormat(formatRecord("Supplier A file"), m_owner);
        saveFormat(formatRecord("Supplier B file"), m_owner);
        const QJsonArray before = formats(m_owner);
        // Both ways to reach a taken name: a new format with it, then a rename of another format
        // to it. The replacement test above shows the other side, that a format may be saved again
        // under its own name.
        verifyJsonError(m_client->postJson("saveExcelLocalFormat/", formatRecord("Supplier B file"), m_owner));
        verifyJsonError(m_client->postJson("saveExcelLocalFormat/", formatRecord("Supplier B file", first), m_owner));
        // Equal lists mean that the refused rename also left the first format's name and columns
        // alone.
        QCOMPARE(formats(m_owner), before);
        // Another store may use the name.
        QVERIFY(!saveFormat(formatRecord("Supplier B file"), m_ownerSecond).isEmpty());
    }

    // Each row of the table is one body and the content type it is sent with. The JSON object
    // cases start from a record that is valid as a whole, so the refusal can only come from the
    // one key changed.
    void badFormatsStoreNothing_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        const QJsonObject good = formatRecord("Refused format");
        // JSON goes out as plain text here; the form-fields case is the one with another type.
        const QByteArray text = "text/plain; charset=utf-8";
        QTest::newRow("not JSON") << QByteArray("{\"formatName\": \"Refused format\",") << text;
        QTest::newRow("a list") << QByteArray("[]") << text;
        QTest::newRow("form fields") << QByteArray("formatName=Refused+format&skuNameIndex=A")
                                     << QByteArray("application/x-www-form-urlencoded");
        // A column may be empty but its key may not be missing: "packIndex" as "" was accepted
        // above, while a record without "marginIndex" is refused.
        QTest::newRow("no margin column key") << compact(without(good, "marginIndex")) << text;
        QTest::newRow("no ID key") << compact(without(good, "inventoryExcelFormatID")) << text;
        // The value 2 would be a fine first row as the text "2"; it is refused for its type alone.
        QTest::newRow("first row as a number") << compact(with(good, "rowStartIndex", 2)) << text;
        QTest::newRow("column as null") << compact(with(good, "packIndex", QJsonValue::Null)) << text;
        QTest::newRow("column as a list") << compact(with(good, "packIndex", QJsonArray{"B"})) << text;
        QTest::newRow("empty name") << compact(with(good, "formatName", "")) << text;
        QTest::newRow("the blank entry's name") << compact(with(good, "formatName", "Create New Format")) << text;
        // Rows count from 1, so "0" points at no row.
        QTest::newRow("first row 0") << compact(with(good, "rowStartIndex", "0")) << text;
        QTest::newRow("first row letters") << compact(with(good, "rowStartIndex", "two")) << text;
        // Columns are given by letters, and "ABCD" in the next case is one letter too many even
        // though each character is fine.
        QTest::newRow("column of digits") << compact(with(good, "batchIndex", "3")) << text;
        QTest::newRow("column of four letters") << compact(with(good, "batchIndex", "ABCD")) << text;
        // The item name is the one column that may not be empty, while others may.
        QTest::newRow("no item-name column") << compact(with(good, "skuNameIndex", "")) << text;
        // An ID that is set but matches no format is refused; it does not fall back to creating
        // one.
        QTest::newRow("unknown ID") << compact(with(good, "inventoryExcelFormatID", "IXF-9999")) << text;
    }
    void badFormatsStoreNothing()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        const QJsonArray before = formats(m_owner);
        // Both statuses are taken because the table mixes malformed bodies with an ID that is not
        // found.
        verifyJsonError(m_client->send("POST", "saveExcelLocalFormat/", body, contentType, m_owner), {400, 404});
        QCOMPARE(formats(m_owner), before);
    }

    // ---- drafts

    void aDraftIsKeptAsSavedAndReplacedByItsID()
    {
        // Two rows with an empty draftID, saved as one new draft.
        const QJsonArray rows{draftRow("SKU-000001", "DR-1"), draftRow("SKU-000002", "DR-2")};
        const QString id = saveDraft(rows, m_owner);
        QVERIFY(id.startsWith("INVD-"));
        QJsonArray list = drafts(m_owner);
        // A fixed count, so no earlier test may save a draft for m_owner. A test that does so has
        // to be declared after this one.
        QCOMPARE(list.size(), 1);
        QJsonObject draft = list.first().toObject();
        QCOMPARE(draft.value("draftID").toString(), id);
        // The rows come back as saved, each now naming its draft; texts stay texts.
        const QJsonArray kept = draft.value("inventoryData").toArray();
        QCOMPARE(kept.size(), 2);
        // Whole rows are compared, so the only change allowed is the draftID the server wrote into
        // each. The two lines on single values below it spell out that a status stays the text "2"
        // and a date keeps its form.
        QCOMPARE(kept.at(0).toObject(), with(rows.at(0).toObject(), "draftID", id));
        QCOMPARE(kept.at(1).toObject(), with(rows.at(1).toObject(), "draftID", id));
        QCOMPARE(kept.at(0).toObject().value("inventoryStatus"), QJsonValue("2"));
        QCOMPARE(kept.at(0).toObject().value("expDate"), QJsonValue("2028-03-25"));

        // Saved again with its ID: the same draft holds the new rows.
        QJsonObject changed = draftRow("SKU-000003", "DR-3", id);
        changed.insert("quantity", "7");
        QCOMPARE(saveDraft({changed}, m_owner), id);
        list = drafts(m_owner);
        QCOMPARE(list.size(), 1);
        // The old two rows are gone: a replacement swaps the whole list and does not merge. The
        // SKU list is replaced with it.
        QCOMPARE(list.first().toObject().value("inventoryData").toArray(), QJsonArray{changed});
        QCOMPARE(list.first().toObject().value("skuIDsList").toArray(), QJsonArray{"SKU-000003"});

        // Without an ID another draft begins; the first saved stays first.
        const QString second = saveDraft({draftRow("SKU-000004", "DR-4")}, m_owner);
        QVERIFY(second != id);
        list = drafts(m_owner);
        QCOMPARE(list.size(), 2);
        // A replacement keeps the draft's place, so the one saved twice still comes before the
        // newer one.
        QCOMPARE(list.at(0).toObject().value("draftID").toString(), id);
        QCOMPARE(list.at(1).toObject().value("draftID").toString(), second);

        // The upload of a draft's rows closes it.
        Database db;
        db.open(m_backend.dbPath());
        // Shows that the draft is in the store before the upload, so its absence afterwards is the
        // upload's doing.
        QVERIFY(db.getInStore(Kind::Drafts, second, kDemoStore));
        // The uploaded row has another batch than the saved one; the draft is found by its ID and
        // not by matching rows.
        QJsonObject upload = draftRow("SKU-000004", "DR-UP-4", second);
        // The ID stands in the row and also beside the data, as "draftID" of the whole upload.
        const HttpResult uploaded = m_client->postJson(
            "addInventory/", {{"data", QJsonArray{upload}}, {"test", false}, {"negativeInventoryToAdjust", QJsonArray()},
                              {"draftID", second}},
            m_owner);
        QCOMPARE(uploaded.status, 200);
        // One draft is left, the first: an upload closes the draft it names and no other.
        QCOMPARE(drafts(m_owner).size(), 1);
    }

    void badDraftsStoreNothing_data()
    {
        QTest::addColumn<QByteArray>("body");
        // Used for faults of the payload itself, while row is for faults inside a row.
        const QJsonObject good = draftPayload({draftRow("SKU-000005", "DR-BAD")});
        const QJsonObject row = draftRow("SKU-000005", "DR-BAD");
        // Builds the payload around the changed row, so its SKU list is taken from that same row
        // and does not add a second mismatch to the case.
        const auto withRow = [](const QJsonObject &r) { return compact(draftPayload({r})); };
        QTest::newRow("not JSON") << QByteArray("{\"inventoryData\": [");
        QTest::newRow("no rows key") << compact(without(good, "inventoryData"));
        QTest::newRow("no SKU list") << compact(without(good, "skuIDsList"));
        QTest::newRow("rows not a list") << compact(with(good, "inventoryData", QJsonObject{}));
        // A draft of no rows is refused, both keys being present and of the right type.
        QTest::newRow("no rows") << compact(draftPayload({}));
        QTest::newRow("a row not an object") << compact(with(good, "inventoryData", QJsonArray{"row"}));
        QTest::newRow("a row without its batch") << withRow(without(row, "batch"));
        QTest::newRow("a row without its draft ID") << withRow(without(row, "draftID"));
        // Numbers travel as texts in a row, so 4 is refused where "4" is accepted. The two cases
        // after it are the reverse: "sellLoose" and "aux" must be real booleans, not "true" or 0.
        QTest::newRow("quantity as a number") << withRow(with(row, "quantity", 4));
        QTest::newRow("loose selling as text") << withRow(with(row, "sellLoose", "true"));
        QTest::newRow("aux as a number") << withRow(with(row, "aux", 0));
        QTest::newRow("no SKU") << withRow(with(row, "skuID", ""));
        // The ID must have the form of a SKU ID; being a non-empty text is not enough.
        QTest::newRow("SKU of SQL") << withRow(with(row, "skuID", "SKU-1' OR '1'='1"));
        QTest::newRow("SKU list of numbers") << compact(with(good, "skuIDsList", QJsonArray{5}));
        // All rows of a save have to name the same draft. Here one has an empty ID and the other
        // "INVD-0001", so it is unclear which draft is meant, whether or not that ID exists.
        QTest::newRow("rows of two drafts")
            << compact(draftPayload({draftRow("SKU-000005", "DR-BAD"), draftRow("SKU-000006", "DR-BAD2", "INVD-0001")}));
        QTest::newRow("unknown draft") << withRow(with(row, "draftID", "INVD-9999"));
    }
    void badDraftsStoreNothing()
    {
        QFETCH(QByteArray, body);
        // Earlier tests may have left drafts, so the whole list is compared and not a count.
        const QJsonArray before = drafts(m_owner);
        verifyJsonError(m_client->postText("saveInventoryDraft/", body, m_owner), {400, 404});
        QCOMPARE(drafts(m_owner), before);
    }

    // A draft ID of another store, or of another kind of draft, is not this page's.
    void aDraftOfAnotherStoreOrKindIsNotReplaced()
    {
        // Gives a draft ID that exists, but in the second store, so the refusal below is about
        // whose it is and not about an unknown ID.
        const QString elsewhere = saveDraft({draftRow("SKU-000007", "DR-S2")}, m_ownerSecond);
        const QJsonArray second = drafts(m_ownerSecond);
        const QJsonArray first = drafts(m_owner);
        // The second ID is that of a draft kept under the same Kind::Drafts but of the kind
        // "purchase".
        for (const QString &id : {elsewhere, QStringLiteral("DRF-0001")}) {
            const HttpResult r = m_client->postJson("saveInventoryDraft/",
                                                    draftPayload({draftRow("SKU-000007", "DR-S1", id)}), m_owner);
            // Only 404 will do: to this page such an ID is the same as one that does not exist.
            verifyJsonError(r, {404});
        }
        QCOMPARE(drafts(m_ownerSecond), second);
        QCOMPARE(drafts(m_owner), first);
        Database db;
        db.open(m_backend.dbPath());
        // Read from the database to look at the stored document itself, which must still be there
        // and still be of its own kind.
        const auto purchaseDraft = db.get(Kind::Drafts, QStringLiteral("DRF-0001"));
        QVERIFY(purchaseDraft);
        QCOMPARE(purchaseDraft->kind, QStringLiteral("purchase"));
    }

    // ---- stores and roles

    void eachStoreSeesOnlyItsOwn()
    {
        const QString format = saveFormat(formatRecord("Only in the second store"), m_ownerSecond);
        const QString draft = saveDraft({draftRow("SKU-000008", "DR-ONLY-2")}, m_ownerSecond);
        // Picks one key out of each object of a list, so that the checks below can ask for an ID
        // without comparing whole records.
        const auto ids = [](const QJsonArray &list, const char *key) {
            QStringList out;
            for (const QJsonValue &v : list)
                out << v.toObject().value(QLatin1String(key)).toString();
            return out;
        };
        QVERIFY(ids(formats(m_ownerSecond), "inventoryExcelFormatID").contains(format));
        QVERIFY(!ids(formats(m_owner), "inventoryExcelFormatID").contains(format));
        // Without this, an empty list for the first store would satisfy the check before it for
        // the wrong reason.
        QVERIFY(!ids(formats(m_owner), "inventoryExcelFormatID").isEmpty());
        // The seeded format is the first store's only.
        QVERIFY(!ids(formats(m_ownerSecond), "inventoryExcelFormatID").contains("IXF-0001"));
        QVERIFY(ids(drafts(m_ownerSecond), "draftID").contains(draft));
        QVERIFY(!ids(drafts(m_owner), "draftID").contains(draft));

        // Nor may the first store replace the second's format.
        const QJsonArray before = formats(m_ownerSecond);
        // The ID is real but belongs to the other store, so the save is answered like one with an
        // unknown ID, and the format there keeps its name.
        verifyJsonError(
            m_client->postJson("saveExcelLocalFormat/", formatRecord("Taken over", format), m_owner), {404});
        QCOMPARE(formats(m_ownerSecond), before);
        // The second business sees none of the first's.
        const Headers other = m_client->sessionHeaders(kOtherPhone, kOtherStore);
        // Empty lists, so neither the seeded format nor anything saved by the tests so far reaches
        // this store.
        QCOMPARE(formats(other), QJsonArray());
        QCOMPARE(drafts(other), QJsonArray());
    }

    void aRoleWithoutInventoryReadsButDoesNotWrite()
    {
        // The cashier's role has no "inventory".
        const Headers cashier = m_client->sessionHeaders(kCashierPhone, kDemoStore);
        // Read as the owner, to have a reference that does not depend on what the cashier is
        // shown.
        const QJsonArray formatsBefore = formats(m_owner);
        const QJsonArray draftsBefore = drafts(m_owner);
        // Both bodies would be accepted from the owner, so the role is the only ground for
        // refusing them.
        for (const auto &[path, body] : {std::pair<QString, QJsonObject>{"saveExcelLocalFormat/", formatRecord("Cashier's")},
                                         {"saveInventoryDraft/", draftPayload({draftRow("SKU-000009", "DR-CASH")})}}) {
            const HttpResult r = m_client->postJson(path, body, cashier);
            QCOMPARE(r.status, 400);
            // The code tells this refusal from that of a bad body, which has the status 400 as
            // well.
            QCOMPARE(r.object().value("errorCode").toString(), "BR_ROLE");
        }
        QCOMPARE(formats(m_owner), formatsBefore);
        QCOMPARE(drafts(m_owner), draftsBefore);
        // Reading is open to the cashier and gives the same lists as the owner's, not a reduced
        // one.
        QCOMPARE(formats(cashier), formatsBefore);
        QCOMPARE(drafts(cashier), draftsBefore);
        // The mapping only looks names up, so it too is open to this role. An empty list of
        // products is a valid request.
        QCOMPARE(m_client->postJson("getPurchaseSkuMapping/", {{"bill_products", QJsonArray()}, {"supplierID", ""}}, cashier)
                     .status,
                 200);
    }

    // ---- mapping names to SKUs

    void namesMapToSkusInAnyCase()
    {
        // Five names on purpose: a known one, an unknown one, the first again in other case with a
        // trailing blank, an empty one and a liquid.
        const QJsonArray reply =
            mapping({"Parsanvo 500 10 Tablets", "No Such Medicine 5 ml", "pARSANVO 500 10 tablets ", "", "Dexpexa 10 100 ml"},
                    m_owner);
        // Every name gets an entry, also those that map to nothing; dropping them would shift the
        // later entries away from their names.
        QCOMPARE(reply.size(), 5);
        const QJsonObject first = reply.at(0).toObject();
        QCOMPARE(first.value("skuID").toString(), "SKU-000001");
        QCOMPARE(first.value("pack").toString(), "10 Tablets");
        QCOMPARE(first.value("medicine_name").toString(), "Parsanvo 500 10 Tablets");
        QCOMPARE(first.value("sellLoose"), QJsonValue(true));
        // The discounts of the store's newest batch of the SKU, as texts.
        const QJsonObject batch = newestBatch("SKU-000001");
        // Guards the loop below: with no batch discountText would expect "0" everywhere, and the
        // comparison would say nothing about real discounts.
        QVERIFY(!batch.isEmpty());
        for (const char *key : {"regBD", "preBD", "regLD", "preLD"})
            QCOMPARE(first.value(QLatin1String(key)).toString(), discountText(batch, key));
        // No match is an empty object, not null and not an error for the whole request.
        QCOMPARE(reply.at(1).toObject(), QJsonObject());
        // The same entry as for the exact name, so case and outer blanks do not count.
        QCOMPARE(reply.at(2).toObject(), first);
        QCOMPARE(reply.at(3).toObject(), QJsonObject());
        // A liquid is not sold loose.
        QCOMPARE(reply.at(4).toObject().value("skuID").toString(), "SKU-000225");
        QCOMPARE(reply.at(4).toObject().value("sellLoose"), QJsonValue(false));
        QCOMPARE(mapping({}, m_owner), QJsonArray());
    }

    void theNewestBatchGivesTheDiscounts()
    {
        // Sets 12.5 and 3 in place of the 5 and 8 that draftRow gives, so the values found below
        // can only stem from this upload.
        QJsonObject row = draftRow("SKU-000010", "MAP-NEW-1");
        row.insert("regBD", "12.5");
        row.insert("preLD", "3");
        const HttpResult r = m_client->postJson(
            "addInventory/", {{"data", QJsonArray{row}}, {"test", false}, {"negativeInventoryToAdjust", QJsonArray()},
                              {"draftID", ""}},
            m_owner);
        QCOMPARE(r.status, 200);
        // The name asked for is that of SKU-000010 in the catalogue. The row's own skuName is
        // draftRow's fixed text and plays no part in the lookup.
        const QJsonObject entry = mapping({"Parquell 650 15 Tablets"}, m_owner).first().toObject();
        QCOMPARE(entry.value("skuID").toString(), "SKU-000010");
        QCOMPARE(entry.value("regBD").toString(), "12.5");
        // Discounts come back as short texts, "3" and not "3.0".
        QCOMPARE(entry.value("preLD").toString(), "3");
        // Another store, which holds no batch of it, has no discounts of it.
        QVERIFY(newestBatch("SKU-000010", kDemoSecondStore).isEmpty());
        // The SKU is found from the second store as well, as names are not bound to a store; only
        // the discounts are, and they fall back to "0".
        const QJsonObject elsewhere = mapping({"Parquell 650 15 Tablets"}, m_ownerSecond).first().toObject();
        QCOMPARE(elsewhere.value("skuID").toString(), "SKU-000010");
        QCOMPARE(elsewhere.value("regBD").toString(), "0");
    }

    void aMarkedDuplicateLeadsToItsSku()
    {
        {
            // The alias is written straight into the table. The inner block closes the database
            // before the request is sent; the row itself stays for the tests that follow.
            Database db;
            db.open(m_backend.dbPath());
            db.exec("INSERT INTO sku_aliases (alias_sku_id, sku_id, sku_name, store_id, user_id, created_at) "
                    "VALUES (?, ?, ?, ?, ?, ?)",
                    {"SKU-000012", "SKU-000011", "Parsanvo 650 15 Tablets", kDemoStore, "USR-0001", nowIsoUtc()});
        }
        // Two names, one SKU: both have to arrive at SKU-000011, and the aliased SKU-000012 must
        // not turn up.
        const QJsonArray reply = mapping({"Parvelto 650 15 Tablets", "Parsanvo 650 15 Tablets"}, m_owner);
        QCOMPARE(reply.at(0).toObject().value("skuID").toString(), "SKU-000011");
        QCOMPARE(reply.at(1).toObject().value("skuID").toString(), "SKU-000011");
    }

    // These cases cover the request's form only. A name that is merely unknown or empty is no
    // error, as the mapping test above shows.
    void badMappingRequestsAreRefused_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("not JSON") << QByteArray("{\"bill_products\": [");
        QTest::newRow("no products") << compact(QJsonObject{{"supplierID", ""}});
        QTest::newRow("products not a list") << compact(QJsonObject{{"bill_products", "Parsanvo"}, {"supplierID", ""}});
        QTest::newRow("a product not an object")
            << compact(QJsonObject{{"bill_products", QJsonArray{"Parsanvo"}}, {"supplierID", ""}});
        QTest::newRow("a name as a number")
            << compact(QJsonObject{{"bill_products", QJsonArray{QJsonObject{{"product", 5}}}}, {"supplierID", ""}});
        QTest::newRow("supplier as a number")
            << compact(QJsonObject{{"bill_products", QJsonArray()}, {"supplierID", 7}});
    }
    void badMappingRequestsAreRefused()
    {
        QFETCH(QByteArray, body);
        // Here 400 is the only status accepted, since the request names no stored record that
        // could be missing.
        verifyJsonError(m_client->postText("getPurchaseSkuMapping/", body, m_owner));
    }

    // The demo's sample files, read by the seeded format's first data row and item-name column:
    // the format's columns stand under the sample's headings, and every name but the one of no
    // catalogue maps.
    void theSampleFilesFitTheSeededFormat_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("xlsx") << QStringLiteral("inventory_upload_sample.xlsx");
        QTest::newRow("csv") << QStringLiteral("inventory_upload_sample.csv");
    }
    void theSampleFilesFitTheSeededFormat()
    {
        QFETCH(QString, file);
        // The loader is a coroutine; waitFor runs the event loop until the rows are there, so the
        // test can go on in a straight line. The same steps then run for both file types.
        const FileRows rows =
            QCoro::waitFor(ReusableMethods::loadRowsForExcel(QStringLiteral(BRIVANA_SEED_DIR "/samples/") + file));
        const QJsonObject format = formats(m_owner).first().toObject();
        // Turns column letters into an index from 0, reading them as digits of base 26 with A as
        // 1. "A" gives 0, "Z" 25, and "AB" gives 1 * 26 + 2 = 28, less one is 27. Small letters
        // count as capitals, and an empty text gives -1, which is no column.
        const auto column = [&](const char *key) {
            const QString letters = format.value(QLatin1String(key)).toString().toUpper();
            int index = 0;
            for (const QChar c : letters)
                index = index * 26 + (c.unicode() - 'A' + 1);
            return index - 1;
        };
        // One entry for each of the seventeen column keys of a format, with the heading its column
        // must have in the sample.
        const QList<std::pair<const char *, QString>> headings{
            {"skuNameIndex", "Item Name"},   {"packIndex", "Pack"},          {"batchIndex", "Batch"},
            {"expiryIndex", "Exp. Date"},    {"mfgDateIndex", "Mfg. Date"},  {"purchaseDateIndex", "Purchase Date"},
            {"supplierIndex", "Supplier"},   {"quantityBulkIndex", "Quantity"}, {"quantityLooseIndex", "Loose"},
            {"MRPIndex", "MRP"},             {"effPPriceIndex", "Eff. P. Price"}, {"marginIndex", "Margin"},
            {"statusIndex", "Status"},       {"regLDIndex", "Disc RL"},      {"regBDIndex", "Disc RB"},
            {"preLDIndex", "Disc PL"},       {"preBDIndex", "Disc PB"}};
        QVERIFY(rows.size() > 2);
        // The headings are in the file's first row, whatever first data row the format names.
        const FileRow header = rows.at(0);
        for (const auto &[key, heading] : headings)
            QCOMPARE(header.value(column(key)).toString(), heading);
        QStringList names;
        // The format counts rows from 1 and the list from 0, so "2" becomes index 1, the row right
        // after the headings.
        const qsizetype first = format.value("rowStartIndex").toString().toLongLong() - 1;
        for (qsizetype i = first; i < rows.size(); ++i) {
            // Rows without an item name are passed over, so blank lines in a sample do not count
            // as products.
            const QString name = rows.at(i).value(column("skuNameIndex")).toString().trimmed();
            if (!name.isEmpty())
                names << name;
        }
        // The number of products in either sample; a file changed by a row has to change it here
        // too.
        QCOMPARE(names.size(), 7);
        const QJsonArray reply = mapping(names, m_owner);
        QStringList unmapped;
        // An entry without "skuID" is the empty object of an unknown name, and its position gives
        // the name back.
        for (qsizetype i = 0; i < reply.size(); ++i)
            if (!reply.at(i).toObject().contains("skuID"))
                unmapped << names.at(i);
        QCOMPARE(unmapped, QStringList{"Herbacalm Syrup 100 ml"});
    }

    // ---- what the upload checks again

    void anEffectivePriceAboveTheMrpIsRefused_data()
    {
        // "stored" tells whether the whole upload should be taken. Prices are texts, as the page
        // sends them.
        QTest::addColumn<QString>("effective");
        QTest::addColumn<QString>("mrp");
        QTest::addColumn<bool>("stored");
        // Compared as amounts and not as texts: "30" and "30.00" are equal, and a price equal to
        // the MRP is still allowed.
        QTest::newRow("equal") << "30" << "30.00" << true;
        QTest::newRow("below") << "29.99" << "30" << true;
        QTest::newRow("a paisa above") << "30.01" << "30" << false;
        // An empty MRP is no free pass: a price of 10 without one is refused.
        QTest::newRow("no MRP") << "10" << "" << false;
        // Minus one is below the MRP of 30, so comparing the two would let it through; the sign
        // has to be checked by itself.
        QTest::newRow("negative price") << "-1" << "30" << false;
        QTest::newRow("negative MRP") << "0" << "-30" << false;
    }
    void anEffectivePriceAboveTheMrpIsRefused()
    {
        QFETCH(QString, effective);
        QFETCH(QString, mrp);
        QFETCH(bool, stored);
        // Makes the batch number from the case's name, so that each case looks for its own batch
        // in the shared store: "a paisa above" gives "EFF-a-paisa-above".
        const QString batch = QStringLiteral("EFF-") + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-');
        QJsonObject row = draftRow("SKU-000013", batch);
        row.insert("effectivePurchasePrice", effective);
        // Set to the same value as the effective price, so the row's two purchase prices do not
        // contradict each other.
        row.insert("pRate", effective);
        row.insert("mrp", mrp);
        // A good row first: all of the upload goes in, or none of it.
        const QJsonObject good = draftRow("SKU-000013", batch + "-GOOD");
        const HttpResult r = m_client->postJson("addInventory/",
                                                {{"data", QJsonArray{good, row}}, {"test", false},
                                                 {"negativeInventoryToAdjust", QJsonArray()}, {"draftID", ""}},
                                                m_owner);
        if (stored) {
            QVERIFY2(r.status == 200, r.body.constData());
        } else {
            verifyJsonError(r);
        }
        // The tested row comes after the good one, so if the upload was taken it is the SKU's
        // newest batch. The equality covers both outcomes: found when stored is true, not found
        // when it is false.
        QCOMPARE(newestBatch("SKU-000013", kDemoStore).value("batchNo").toString() == batch, stored);
    }

    // ---- bodies of a whole stock file

    // A hundred thousand rows of the page, as its upload and draft send them, are past the bound of
    // other documents and within the upload bound, which their paths take.
    void aFileOfAHundredThousandRowsFits()
    {
        QJsonArray rows;
        // SKUs go round through 300 IDs, from SKU-000001 to SKU-000300 and then from the start
        // again, while the batch number is different in every row.
        for (int i = 0; i < 100000; ++i)
            rows.append(draftRow(QStringLiteral("SKU-%1").arg(i % 300 + 1, 6, 10, QLatin1Char('0')),
                                 QStringLiteral("BULK-%1").arg(i, 6, 10, QLatin1Char('0'))));
        const QByteArray body = compact(draftPayload(rows));
        // Both sides of the bounds are checked on the real body, so the test fails clearly if a
        // changed row or limit makes it no longer show what it is meant to.
        QVERIFY2(body.size() > BackendLimits::kDefaultJsonBodyBytes, qPrintable(QString::number(body.size())));
        QVERIFY2(body.size() < BackendLimits::kDefaultSessionBodyBytes, qPrintable(QString::number(body.size())));
        // Kept and read back whole.
        const HttpResult saved = m_client->postText("saveInventoryDraft/", body, m_ownerSecond);
        // Only the first 200 bytes go into the message, as a reply could be very long.
        QVERIFY2(saved.status == 200, saved.body.left(200).constData());
        const QString id = saved.object().value("draftID").toString();
        bool found = false;
        for (const QJsonValue &draft : drafts(m_ownerSecond)) {
            // The second store has drafts of earlier tests, so the one just saved is picked by its
            // ID.
            if (draft.toObject().value("draftID").toString() != id)
                continue;
            found = true;
            const QJsonArray kept = draft.toObject().value("inventoryData").toArray();
            QCOMPARE(kept.size(), 100000);
            // The last row is there with its batch: i = 99999, padded to six digits. With the
            // count above, this shows that the end was not cut off.
            QCOMPARE(kept.last().toObject().value("batch").toString(), "BULK-099999");
        }
        // Needed because a list without the draft would skip the checks in the loop and look like
        // a pass.
        QVERIFY(found);
    }

    // The bounds as they are set: past the document bound but within the upload bound a stock
    // file's body is taken on its paths and refused elsewhere; past the upload bound it is
    // refused from its head, before a byte of it is read.
    void theBoundsAreThoseSet()
    {
        // A process of its own, since the limits are given on the command line at the start; the
        // small values also keep the bodies small.
        BackendProcess backend;
        QVERIFY2(backend.start({}, true, {"--max-upload", "3M", "--max-json", "1M"}), backend.output().constData());
        BackendTestClient client(backend.baseUrl());
        const Headers owner = client.sessionHeaders(kDemoPhone, kDemoStore);
        QJsonArray rows;
        QByteArray body;
        // Adds rows until the text reaches 2 MiB. It is built anew only at every 500th row,
        // because doing so for each row would repeat the work for all rows before it. The result
        // can overshoot by up to 500 rows, which is why the size is checked after the loop.
        for (int i = 0; body.size() < 2 * 1024 * 1024; ++i) {
            rows.append(draftRow("SKU-000014", QStringLiteral("BOUND-%1").arg(i)));
            if (i % 500 == 0)
                body = compact(draftPayload(rows));
        }
        body = compact(draftPayload(rows));
        // Between the two limits, where one body is too large for an ordinary path and still fits
        // an upload path.
        QVERIFY(body.size() > 1024 * 1024 && body.size() < 3 * 1024 * 1024);
        QCOMPARE(client.postText("saveInventoryDraft/", body, owner).status, 200);

        // The session's headers again, as lines for the raw connection that does not go through
        // the client.
        QList<QByteArray> session{"Content-Type: text/plain"};
        for (const auto &h : owner)
            session << h.first + ": " + h.second;
        // Announces a body of the given length but sends none. An answer can then only come from
        // the head; a server that waited for the body would not reply.
        const auto headOnly = [&](const QByteArray &path, qint64 length) {
            RawHttpConnection c;
            // In a lambda for the same reason as in the helpers: the function around it returns a
            // value.
            [&] { QVERIFY(c.connectTo(backend.port())); }();
            return c.exchange(rawRequest("POST", path, session + QList<QByteArray>{"Content-Length: " + QByteArray::number(length)}));
        };
        // The purchase draft's path keeps the smaller limit, so the size that was just accepted
        // for a stock draft is refused here.
        const auto elsewhere = headOnly("savePurchaseDraft/", body.size());
        QVERIFY(elsewhere);
        QCOMPARE(elsewhere->status, 413);
        for (const QByteArray &path : {QByteArray("addInventory/"), QByteArray("saveInventoryDraft/"),
                                       QByteArray("getPurchaseSkuMapping/")}) {
            // Read whole, and only then found to be no JSON.
            const HttpResult taken = client.postText(QString::fromLatin1(path), QByteArray(body.size(), 'x'), owner);
            QCOMPARE(taken.status, 400);
            QVERIFY2(!taken.object().value("error").toString().isEmpty(), taken.body.constData());
            // One byte more than 3 MiB, 3145729, and only announced.
            const auto reply = headOnly(path, 3 * 1024 * 1024 + 1);
            QVERIFY2(reply, path.constData());
            QCOMPARE(reply->status, 413);
        }
    }

    // ---- persistence

    void whatIsStoredOutlivesARestart()
    {
        BackendProcess backend;
        QVERIFY2(backend.start(), backend.output().constData());
        // Kept to start the second process on the same file.
        const QString dbPath = backend.dbPath();
        QJsonArray formatsBefore;
        QJsonArray draftsBefore;
        {
            // The block ends the first client before its server is stopped; only the two lists and
            // the path are carried over.
            BackendTestClient client(backend.baseUrl());
            const Headers owner = client.sessionHeaders(kDemoPhone, kDemoStore);
            QCOMPARE(client.postJson("saveExcelLocalFormat/", formatRecord("Kept format"), owner).status, 200);
            QCOMPARE(client.postJson("saveInventoryDraft/", draftPayload({draftRow("SKU-000015", "KEPT-1")}), owner).status,
                     200);
            formatsBefore = client.get("getExcelFormat/", owner).object().value("excelFormats").toArray();
            draftsBefore = client.postForm("getInventoryDrafts/", {}, owner).object().value("drafts").toArray();
            // The seeded format and the one just saved. Exact counts hold here because this
            // backend has served no other test.
            QCOMPARE(formatsBefore.size(), 2);
            QCOMPARE(draftsBefore.size(), 1);
        }
        // The first process has to be gone before the second takes over its database.
        backend.stop();
        BackendProcess again;
        // Given a path, the backend takes up that database; a start that seeded it anew would lose
        // the saved format and draft, and the comparisons below would fail.
        QVERIFY2(again.start(dbPath), again.output().constData());
        BackendTestClient client(again.baseUrl());
        // A new session from the new process, so the check does not rest on the old one still
        // being valid.
        const Headers owner = client.sessionHeaders(kDemoPhone, kDemoStore);
        QCOMPARE(client.get("getExcelFormat/", owner).object().value("excelFormats").toArray(), formatsBefore);
        QCOMPARE(client.postForm("getInventoryDrafts/", {}, owner).object().value("drafts").toArray(), draftsBefore);
    }

};

// Supplies main() with an application object that has an event loop but no GUI, so no display is
// needed. The .moc file is included after it because the class with Q_OBJECT is defined in a
// source file and not in a header.
QTEST_GUILESS_MAIN(TestInventoryUploads)
#include "test_inventory_uploads.moc"
