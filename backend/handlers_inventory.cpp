// The inventory overview: the store's batches, their stock and their summaries, the batch
// edits of the inventory screens and what they hand on to purchase.
#include "bill_checks.h"
#include "core/calculations/number_text.h"
#include "handlers.h"
#include "server.h"
#include "stock_ledger.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QJsonDocument>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>
#include <cmath>
#include <optional>

namespace {

using BillChecks::textField;
using BillChecks::wholeNumber;

// The first two texts are movement kinds handed to the stock ledger by editInventory and
// changeInventoryStatus. The others are the kinds of documents that share the Kind::Drafts store,
// and handlers compare them to tell one sort of draft from another. They are saved with the
// records, so changing a text would leave drafts already stored unmatched.
const QString kInventoryEdit = QStringLiteral("inventoryEdit");
const QString kInventoryDeleted = QStringLiteral("inventoryDeleted");
const QString kPurchaseListDraft = QStringLiteral("purchaseList");
const QString kPurchaseDraft = QStringLiteral("purchase");
const QString kPurchaseReturnDraft = QStringLiteral("purchaseReturn");
// The add-inventory page's draft, which an upload of its rows closes.
const QString kInventoryDraft = QStringLiteral("inventory");
// Codes held in a batch's "inventoryStatus". A deleted batch is kept out of the stock figures, a
// batch without a status is read as sellable, and the purchase return handler sets the
// being-returned code. Batches with code 5 still count as stock, because countsInStock turns away
// the deleted code alone.
constexpr int kDeletedStatus = 7;
constexpr int kSellableStatus = 1;
constexpr int kBeingReturnedStatus = 5;
// No sale for this many days makes a batch slow moving.
constexpr int kSlowMovingDays = 90;

// The shape test for SKU IDs: 1 to 64 ASCII letters, digits, "_" or "-". It looks at the text
// alone; whether the catalogue knows the ID is a separate lookup in the handlers. "AB-12" passes,
// while an empty text or "AB 12" does not.
bool isSkuID(const QString &id)
{
    static const QRegularExpression shape(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    return shape.match(id).hasMatch();
}

// Trims before testing and returns the trimmed ID, so callers must go on with the return value and
// not with the text they passed in. The key serves the error message alone, naming the query value
// or field the ID came from.
QString requireSkuID(const QString &text, const QString &key = QStringLiteral("skuID"))
{
    const QString id = text.trimmed();
    if (!isSkuID(id))
        throw BadRequest(QStringLiteral("The value \"%1\" must be a SKU ID.").arg(key));
    return id;
}

// Reads a stored count leniently: a missing value, a text that is no whole number and a negative
// count all become 0. So "12" gives 12, while "-3" and "abc" give 0. Stock figures read through it
// never go below 0, which keeps the totals from being lowered by one odd record.
qint64 wholeOf(const QJsonValue &value)
{
    return std::max<qint64>(0, textOf(value).value_or(QString()).toLongLong());
}

QString batchesTable()
{
    return QString::fromLatin1(tableName(Kind::InventoryBatches));
}

// Expects the row to have been selected with a "doc" column holding JSON text. A missing column or
// text that does not parse gives an empty object instead of an error, so callers then see a record
// without fields.
QJsonObject docOf(const QVariantMap &row)
{
    return QJsonDocument::fromJson(row.value(QStringLiteral("doc")).toString().toUtf8()).object();
}

// A batch as the inventory replies give it: "quantity" packs and "tablets" loose units are
// its stock now, as "editInventory/" takes them, not what first came in. The placeholder of
// stock sold beyond the batches keeps its own.
QJsonObject withStockNow(QJsonObject batch)
{
    // The placeholder is returned before the two fields are overwritten, since its own "quantity"
    // and "tablets" are what the reader needs to see.
    if (StockLedger::isPlaceholder(batch))
        return batch;
    // Only the copy for the reply changes. The stored record keeps "quantity" and "tablets" as
    // createBatch wrote them, so a batch that came in with 10 packs and has 4 left is replied as
    // 4. Don't write a batch obtained this way back to the database, or the original figures are
    // lost.
    batch.insert(QStringLiteral("quantity"), wholeOf(batch.value(QLatin1String("sellableInventory"))));
    batch.insert(QStringLiteral("tablets"),
                 wholeOf(batch.value(QLatin1String("looseInventoryDetails")).toObject().value(QLatin1String("sellableInventory"))));
    return batch;
}

// The store's batches, first expiry first; of one SKU when skuID is given.
QList<QJsonObject> storeBatches(Database &db, const QString &storeID, const QString &skuID = {})
{
    // The table name is put into the text because SQL cannot bind one; the store and SKU go in as
    // bound values. Keep that split when adding a condition, and append to the values in the same
    // order as the question marks.
    QString sql = QStringLiteral("SELECT doc FROM %1 WHERE store_id = ?").arg(batchesTable());
    QVariantList values{storeID};
    if (!skuID.isEmpty()) {
        sql += QStringLiteral(" AND json_extract(doc, '$.skuID') = ?");
        values.append(skuID);
    }
    // Dates kept as yyyy-MM-dd sort as text in calendar order. A batch without an "expDate" yields
    // NULL, which SQLite places first in an ascending order. The ID breaks ties, so batches of one
    // date come in the same order on each read.
    sql += QStringLiteral(" ORDER BY json_extract(doc, '$.expDate'), id");
    QList<QJsonObject> batches;
    for (const QVariantMap &row : db.select(sql, values))
        batches.append(withStockNow(docOf(row)));
    return batches;
}

// A batch that counts in the store's stock: not the placeholder of stock sold beyond it,
// nor deleted, and holding some.
bool countsInStock(const QJsonObject &batch)
{
    if (StockLedger::isPlaceholder(batch))
        return false;
    // A batch without a status falls back to sellable, so it counts. Any code other than the
    // deleted one counts as well, as long as there is stock.
    if (batch.value(QLatin1String("inventoryStatus")).toInt(kSellableStatus) == kDeletedStatus)
        return false;
    // Either figure is enough: a batch with 0 packs and 3 loose units is still in stock, while one
    // with 0 and 0 is not.
    return wholeOf(batch.value(QStringLiteral("sellableInventory"))) > 0
           || wholeOf(batch.value(QStringLiteral("looseInventoryDetails")).toObject().value(QStringLiteral("sellableInventory"))) > 0;
}

// Packs, loose units and value at the effective purchase rate of batches.
struct StockTotals {
    // Packs and loose units are added up separately and never converted into each other, because
    // batches may differ in units per pack. Only the value brings the two together, batch by
    // batch.
    qint64 packs = 0;
    qint64 loose = 0;
    double value = 0;
    QSet<QString> skus;

    // Adds whatever it is given without looking at status or placeholder, so the caller must
    // filter first. The replies over the whole store pass batches from stockBatches, and
    // skuSummary makes its own check.
    void add(const QJsonObject &batch)
    {
        const qint64 batchPacks = wholeOf(batch.value(QStringLiteral("sellableInventory")));
        const qint64 batchLoose =
            wholeOf(batch.value(QStringLiteral("looseInventoryDetails")).toObject().value(QStringLiteral("sellableInventory")));
        packs += batchPacks;
        loose += batchLoose;
        // A set, so several batches of one SKU count once. getInventoryByExpiry takes its number
        // of SKUs per month from it.
        skus.insert(batch.value(QLatin1String("skuID")).toString());
        // The rate is read through text because an edit may store it as a number or as numeric
        // text. Without a usable rate above 0 the batch still adds its packs and loose units, but
        // no value.
        const double rate = textOf(batch.value(QStringLiteral("effectivePurchasePrice"))).value_or(QString()).toDouble();
        // The rate is per pack, so loose units are valued at their share of one. With a rate of
        // 100, 2 packs, 5 loose units and 10 units per pack, the batch adds 100 * 2 + 100 * 5 / 10
        // = 250.
        const qint64 perPack = StockLedger::unitsPerPack(batch.value(QStringLiteral("pack")).toString());
        if (std::isfinite(rate) && rate > 0)
            value += rate * double(batchPacks) + rate * double(batchLoose) / double(perPack);
    }
    // Rounding to two decimals happens once, on the finished sum. Rounding each batch would let
    // small differences pile up over many batches. A sum of 10.126 gives 10.13.
    double roundedValue() const { return std::round(value * 100) / 100; }
};

// A SKU's batches with the sellable stock over them.
QJsonObject skuSummary(Database &db, const QString &storeID, const QString &skuID, bool allInventory)
{
    QJsonArray details;
    StockTotals totals;
    for (const QJsonObject &batch : storeBatches(db, storeID, skuID)) {
        // With allInventory set, the list also shows empty and deleted batches and the
        // placeholder. The check further down then keeps the deleted ones and the placeholder out
        // of the totals, so the list can hold more than the totals account for.
        if (!allInventory && !countsInStock(batch))
            continue;
        details.append(batch);
        // The placeholder batch of stock sold beyond it is none, and a deleted one holds none.
        if (!StockLedger::isPlaceholder(batch)
            && batch.value(QLatin1String("inventoryStatus")).toInt(kSellableStatus) != kDeletedStatus)
            totals.add(batch);
    }
    // "month" is fixed to "all" because the summary is not split by expiry; getInventoryByExpiry
    // replies with entries of a similar form that carry a real month label.
    return QJsonObject{{QStringLiteral("month"), QStringLiteral("all")},
                       {QStringLiteral("total_value"), totals.roundedValue()},
                       {QStringLiteral("total_quantity"), totals.packs},
                       {QStringLiteral("total_tablets"), totals.loose},
                       {QStringLiteral("inventoryDetails"), details}};
}

// ?skuID=: the store's batches of the SKU, first expiry first, with the sellable packs and
// loose units over them and their value at the effective purchase rate.
ApiReply getTotalInventoryByskuID(ApiRequest &request)
{
    const QString storeID = request.requireStore();
    const QString skuID = requireSkuID(request.queryValue(QStringLiteral("skuID")));
    Database &db = request.db();
    // Looking the SKU up first keeps two cases apart: an unknown SKU is refused as not found,
    // while a known one without batches gets a summary with zero totals and an empty list.
    if (!db.get(Kind::Skus, skuID))
        throw NotFound(QStringLiteral("SKU not found"));
    return ApiReply::json(QJsonObject{{QStringLiteral("result"), skuSummary(db, storeID, skuID, true)}});
}

// {"skuID_list"}: each SKU's summary keyed by its ID; with isAllInventory=false only the
// batches that hold stock.
ApiReply getTotalInventoryByskuIDList(ApiRequest &request)
{
    const QString storeID = request.requireStore();
    // The flag must be given as exactly "true" or "false"; left out, it arrives as a text that
    // matches neither and the request is refused. There is no default, so a caller always states
    // which batches it wants listed.
    const QString all = request.queryValue(QStringLiteral("isAllInventory")).trimmed();
    if (all != QLatin1String("true") && all != QLatin1String("false"))
        throw BadRequest(QStringLiteral("The query value \"isAllInventory\" must be true or false."));
    const QJsonArray list = requireArray(request.jsonBodyObject(), QStringLiteral("skuID_list"));
    Database &db = request.db();
    QJsonObject result;
    for (const QJsonValue &value : list) {
        if (!value.isString())
            throw BadRequest(QStringLiteral("The field \"skuID_list\" must list SKU IDs as texts."));
        // One badly shaped ID fails the whole request, whereas a well-shaped but unknown one is
        // left out of the reply. A caller must therefore expect fewer keys than it asked for.
        const QString skuID = requireSkuID(value.toString(), QStringLiteral("skuID_list"));
        if (!db.get(Kind::Skus, skuID))
            continue; // an unknown SKU has no stock
        // The reply is keyed by the ID, so an SKU listed twice is worked out twice but appears
        // once.
        result.insert(skuID, skuSummary(db, storeID, skuID, all == QLatin1String("true")));
    }
    return ApiReply::json(QJsonObject{{QStringLiteral("result"), result}});
}

// getSkuDetailsBySkuId/<id>/: the SKU's record; 404 for one the catalogue does not hold.
ApiReply getSkuDetailsBySkuId(ApiRequest &request, const QString &segment)
{
    request.requireStore();
    // The router hands the segment on as the path carried it, its "/" included.
    const QString skuID = QUrl::fromPercentEncoding(segment.chopped(1).toUtf8());
    // The shape is tested after percent-decoding, on the text really used for the lookup. An ID of
    // the wrong shape is not looked up at all and ends in the same "not found" as an unknown one,
    // unlike the query handlers, which call it a bad request.
    const std::optional<StoredDocument> sku = isSkuID(skuID) ? request.db().get(Kind::Skus, skuID) : std::nullopt;
    if (!sku)
        throw NotFound(QStringLiteral("SKU not found"));
    return ApiReply::json(QJsonObject{{QStringLiteral("result"), sku->doc}});
}

// A money or rate figure: a finite number not below 0, as a number or numeric text.
void checkFigure(const QJsonObject &row, const QString &key, const QString &where)
{
    // An absent or null figure passes, so callers that need one must check for it themselves.
    const QJsonValue value = row.value(key);
    if (value.isUndefined() || value.isNull())
        return;
    // For a JSON number ok is true from the start; for a text the parse decides. Other kinds, such
    // as true or a list, leave ok false and are refused.
    bool ok = value.isDouble();
    double number = value.toDouble();
    if (value.isString())
        number = value.toString().trimmed().toDouble(&ok);
    // The finite test is needed beside the range test: Qt parses texts such as "inf" and "nan"
    // successfully, and "nan" is not below 0 either.
    if (!ok || !std::isfinite(number) || number < 0)
        throw BadRequest(QStringLiteral("The field \"%1\" of %2 must be a number not below 0.").arg(key, where));
}

// A date of the batch as "yyyy-MM-dd" when given.
void checkDate(const QJsonObject &row, const QString &key, const QString &where)
{
    // An empty text is accepted, which lets an edit clear a date. A text of the right form must
    // also be a real day: "2025-02-30" is refused.
    const QString text = textField(row, key, where);
    if (!text.isEmpty() && !QDate::fromString(text, QStringLiteral("yyyy-MM-dd")).isValid())
        throw BadRequest(QStringLiteral("The field \"%1\" of %2 must be a date as yyyy-MM-dd.").arg(key, where));
}

// Limits the code to 0 to 9 but gives no code a meaning here. The narrowing to int is harmless
// because the range has been checked just before.
int statusOf(const QJsonObject &row, const QString &where)
{
    const qint64 status = wholeNumber(row, QStringLiteral("inventoryStatus"), where);
    if (status < 0 || status > 9)
        throw BadRequest(QStringLiteral("The field \"inventoryStatus\" of %1 must be a status code 0 to 9.").arg(where));
    return int(status);
}

// What an edit may change of a batch; its stock pair and identity are the ledger's.
const QStringList kEditableTexts{QStringLiteral("batchNo"),      QStringLiteral("pack"),
                                 QStringLiteral("skuName"),      QStringLiteral("medicine_name"),
                                 QStringLiteral("hsn"),          QStringLiteral("packagingType"),
                                 QStringLiteral("category"),     QStringLiteral("supplierID"),
                                 QStringLiteral("supplierName"), QStringLiteral("purchaseInvoiceNo")};
// Figures are checked by checkFigure and are treated differently from the texts above: a blank
// text in a figure leaves the stored value alone, whereas a blank in a text field is written to
// the batch. Adding a key to this list makes it editable through applyEdits at once.
const QStringList kFigures{QStringLiteral("mrp"),
                           QStringLiteral("pRate"),
                           QStringLiteral("effectivePurchasePrice"),
                           QStringLiteral("effectivePurchaseRateIncFreeQty"),
                           QStringLiteral("margin"),
                           QStringLiteral("gst"),
                           QStringLiteral("Reg_Loose_S_Price"),
                           QStringLiteral("Reg_Bulk_S_Price"),
                           QStringLiteral("Pre_Loose_S_Price"),
                           QStringLiteral("Pre_Bulk_S_Price"),
                           QStringLiteral("regLD"),
                           QStringLiteral("regBD"),
                           QStringLiteral("preLD"),
                           QStringLiteral("preBD"),
                           QStringLiteral("discount1"),
                           QStringLiteral("discount2"),
                           QStringLiteral("freeQuantity")};

// Copies what the row may change onto the batch, each field checked.
void applyEdits(QJsonObject &doc, const QJsonObject &row, const QString &where)
{
    // Works on the caller's copy of the record, and the caller saves it afterwards. A field the
    // row does not contain keeps its value; a text field sent empty overwrites the old one,
    // because presence decides and not content.
    for (const QString &key : kEditableTexts)
        if (row.contains(key))
            doc.insert(key, textField(row, key, where));
    for (const QString &key : kFigures) {
        // A price cell left empty in the grid changes nothing.
        if (!row.contains(key) || (row.value(key).isString() && row.value(key).toString().trimmed().isEmpty()))
            continue;
        checkFigure(row, key, where);
        // The value is stored in the form it was sent, number or text. That is why StockTotals
        // reads the rate through text first.
        doc.insert(key, row.value(key));
    }
    for (const QString &key : {QStringLiteral("expDate"), QStringLiteral("purchaseDate")}) {
        if (!row.contains(key))
            continue;
        checkDate(row, key, where);
        doc.insert(key, textField(row, key, where));
    }
    if (row.contains(QLatin1String("inventoryStatus")))
        doc.insert(QStringLiteral("inventoryStatus"), statusOf(row, where));
    if (row.contains(QLatin1String("aux"))) {
        // "aux" and "main" are kept as opposites: aux 1 stores main 0, and aux 0 stores main 1.
        // Anything that changes one must change the other, which is why the row's own "main" is
        // not read.
        const qint64 aux = wholeNumber(row, QStringLiteral("aux"), where);
        if (aux != 0 && aux != 1)
            throw BadRequest(QStringLiteral("The field \"aux\" of %1 must be 0 or 1.").arg(where));
        doc.insert(QStringLiteral("aux"), aux);
        doc.insert(QStringLiteral("main"), 1 - aux);
    }
    if (row.contains(QLatin1String("sellLoose"))) {
        if (!row.value(QLatin1String("sellLoose")).isBool())
            throw BadRequest(QStringLiteral("The field \"sellLoose\" of %1 must be true or false.").arg(where));
        doc.insert(QStringLiteral("sellLoose"), row.value(QLatin1String("sellLoose")));
    }
    // Tested on the merged record and not on the row, so an edit that doesn't mention the batch
    // number passes on the stored one, while an edit that blanks it is refused.
    if (doc.value(QLatin1String("batchNo")).toString().trimmed().isEmpty())
        throw BadRequest(QStringLiteral("The field \"batchNo\" of %1 is required.").arg(where));
    // "batchID" repeats the batch number and is rewritten on each edit, so a renamed batch does
    // not keep its old text there.
    doc.insert(QStringLiteral("batchID"), doc.value(QLatin1String("batchNo")));
}

// A new batch of a row without "inventoryID": its SKU must be in the catalogue and its
// batch number new for the SKU in the store; its stock comes in as an upload.
StoredDocument createBatch(Database &db, StockLedger &ledger, const QString &storeID, const QJsonObject &row,
                           const QString &where, const QString &movementKind)
{
    // The SKU is taken from the row, but its name, pack, HSN, GST and packaging type start from
    // the catalogue record. A row therefore needs to carry only what differs.
    const QString skuID = requireSkuID(textField(row, QStringLiteral("skuID"), where, false));
    const std::optional<StoredDocument> sku = db.get(Kind::Skus, skuID);
    if (!sku)
        throw NotFound(QStringLiteral("SKU not found"));
    QJsonObject doc{{QStringLiteral("skuID"), skuID},
                    {QStringLiteral("skuName"), sku->doc.value(QLatin1String("skuName"))},
                    {QStringLiteral("medicine_name"), sku->doc.value(QLatin1String("skuName"))},
                    {QStringLiteral("pack"), sku->doc.value(QLatin1String("pack"))},
                    {QStringLiteral("hsn"), sku->doc.value(QLatin1String("hsn"))},
                    {QStringLiteral("gst"), sku->doc.value(QLatin1String("gst"))},
                    {QStringLiteral("packagingType"), sku->doc.value(QLatin1String("packagingType"))},
                    {QStringLiteral("inventoryStatus"), kSellableStatus},
                    {QStringLiteral("aux"), 0},
                    {QStringLiteral("main"), 1},
                    {QStringLiteral("returned"), false}};
    // Runs after the catalogue defaults are in place so that the row's values win over them. It
    // also guarantees a non-empty batch number, which the duplicate check below depends on.
    applyEdits(doc, row, where);
    const QString batchNo = doc.value(QLatin1String("batchNo")).toString().trimmed();
    try {
        // Here the lookup failing is the wanted outcome: NotFound means the number is still free,
        // and the empty handler lets the creation go on. If the lookup returns, the batch exists
        // and the next line refuses the row. Other exceptions are not caught and end the request.
        ledger.batch(QString(), skuID, batchNo);
        throw BadRequest(QStringLiteral("Batch %1 of this SKU is already in the store.").arg(batchNo));
    } catch (const NotFound &) {
    }
    const qint64 packs = wholeNumber(row, QStringLiteral("quantity"), where);
    const qint64 loose = wholeNumber(row, QStringLiteral("tablets"), where, false);
    if (packs < 0 || loose < 0)
        throw BadRequest(QStringLiteral("The quantities of %1 must not be negative.").arg(where));
    const QString id = StockLedger::newInventoryID(db);
    // These fields are set after applyEdits so that the ID, the store and the stock pair come from
    // here, whatever the row contains.
    doc.insert(QStringLiteral("inventoryID"), id);
    doc.insert(QStringLiteral("storeID"), storeID);
    doc.insert(QStringLiteral("quantity"), packs);
    doc.insert(QStringLiteral("tablets"), loose);
    // The batch is inserted with zero stock, and the ledger then brings the units in. Writing the
    // stock directly here as well would count it twice: 5 packs would be set once in the record
    // and once more by the movement.
    doc.insert(QStringLiteral("sellableInventory"), 0);
    doc.insert(QStringLiteral("looseInventoryDetails"), QJsonObject{{QStringLiteral("sellableInventory"), 0}});
    StoredDocument batch{id, storeID, QString(), QString(), doc};
    db.insert(Kind::InventoryBatches, batch);
    // Units per pack are taken from the merged record, so a pack given in the row is used in place
    // of the catalogue's. The ledger works in single units, hence the conversion of packs and
    // loose units into one figure.
    const qint64 perPack = StockLedger::unitsPerPack(doc.value(QLatin1String("pack")).toString());
    const qint64 units = StockLedger::unitsOf(packs, loose, perPack, batchNo);
    // A batch may be created empty; then no movement is made for it. The movement refers to the
    // batch itself and carries the supplier's name as stored after the edits.
    if (units > 0)
        ledger.change(batch, units, {movementKind, id, doc.value(QLatin1String("supplierName")).toString()});
    return batch;
}

// {"data": [batch], "negativeInventoryToAdjust": [...]}: updates the batch named by
// "inventoryID" (its stock pair set to "quantity" packs and "tablets" loose units when
// given) or, for an empty one, creates it; then settles the adjustments against it.
ApiReply editInventory(ApiRequest &request)
{
    const QString storeID = request.requireStore();
    const QJsonObject body = request.jsonBodyObject();
    const QJsonArray rows = requireArray(body, QStringLiteral("data"));
    if (rows.isEmpty())
        throw BadRequest(QStringLiteral("The field \"data\" lists no batch."));
    Database &db = request.db();
    StockLedger ledger(db, storeID);
    QString savedID;
    // All rows and the settlement run in one transaction, as they form one edit. Checks that throw
    // inside it are meant to stop the whole request, not just the row at fault.
    db.transaction([&] {
        for (qsizetype i = 0; i < rows.size(); ++i) {
            // Names the row in error messages, counting from 1 as a user would: the entry at index
            // 0 is "batch 1".
            const QString where = QStringLiteral("batch %1").arg(i + 1);
            const QJsonObject row = objectEntry(rows.at(i), where);
            const QString inventoryID = textField(row, QStringLiteral("inventoryID"), where);
            if (inventoryID.isEmpty()) {
                savedID = createBatch(db, ledger, storeID, row, where, StockLedger::kOpeningStock).id;
                continue;
            }
            // The lookup is bound to the session's store, so an ID belonging to another store
            // looks the same as one that doesn't exist. The placeholder is refused too: it stands
            // for stock sold beyond the batches and must not be edited like one.
            std::optional<StoredDocument> found = db.getInStore(Kind::InventoryBatches, inventoryID, storeID);
            if (!found || StockLedger::isPlaceholder(found->doc))
                throw NotFound(QStringLiteral("Batch %1 not found").arg(inventoryID));
            StoredDocument batch = *found;
            const QString skuID = batch.doc.value(QLatin1String("skuID")).toString();
            // A row may repeat the SKU, but only the one the batch already has. An edit cannot
            // move a batch to another SKU.
            if (row.contains(QLatin1String("skuID")) && textField(row, QStringLiteral("skuID"), where) != skuID)
                throw BadRequest(QStringLiteral("Batch %1 is not of SKU %2.").arg(inventoryID, row.value(QLatin1String("skuID")).toString()));
            applyEdits(batch.doc, row, where);
            // The edited fields are saved before the stock is touched, so a row without "quantity"
            // and "tablets" is complete at this point and causes no stock movement.
            db.put(Kind::InventoryBatches, batch);
            if (row.contains(QLatin1String("quantity")) || row.contains(QLatin1String("tablets"))) {
                const QString batchNo = batch.doc.value(QLatin1String("batchNo")).toString();
                // Read after applyEdits, so if the same row changes the pack, the new stock is
                // converted with the new pack size.
                const qint64 perPack = StockLedger::unitsPerPack(batch.doc.value(QLatin1String("pack")).toString());
                // When the row gives loose units alone, the packs are taken from the current stock
                // and not from the stored "quantity", which is what first came in.
                const qint64 packs = row.contains(QLatin1String("quantity"))
                                         ? wholeNumber(row, QStringLiteral("quantity"), where)
                                         : wholeOf(batch.doc.value(QLatin1String("sellableInventory")));
                const qint64 loose = wholeNumber(row, QStringLiteral("tablets"), where, false);
                if (packs < 0 || loose < 0)
                    throw BadRequest(QStringLiteral("The quantities of %1 must not be negative.").arg(where));
                const qint64 after = StockLedger::unitsOf(packs, loose, perPack, batchNo);
                // The row states the stock wanted, while the ledger takes a difference. If the
                // batch holds 30 units and the row comes to 23, the change is -7; if both are
                // equal, no movement is made and the history stays free of empty corrections.
                const qint64 change = after - StockLedger::stockOf(batch);
                if (change != 0)
                    ledger.change(batch, change, {kInventoryEdit, inventoryID, QStringLiteral("Stock correction")});
            }
            savedID = inventoryID;
        }
        // The adjustments are settled against the batch of the last row, since savedID is
        // overwritten on each pass. It comes after the loop because the batch must exist and have
        // its new stock by then. The reply returns the same ID.
        ledger.settleAdjustments(body.value(QLatin1String("negativeInventoryToAdjust")), savedID);
    });
    return ApiReply::json(QJsonObject{{QStringLiteral("inventoryID"), savedID},
                                      {QStringLiteral("message"), QStringLiteral("Inventory updated successfully")}});
}

// A whole count of an upload row: a JSON whole number or its digits as text; an empty or
// absent text is the fallback, or refused when there is none.
qint64 uploadCount(const QJsonObject &row, const QString &key, const QString &where, std::optional<qint64> fallback)
{
    // A JSON number goes through the shared whole-number check, and the fallback plays no part. A
    // number 0 is thus a real 0, not a missing value.
    const QJsonValue value = row.value(key);
    if (value.isDouble())
        return wholeNumber(row, key, where);
    const QString text = value.isString() ? value.toString().trimmed() : QString();
    // The fallback covers absent, null and blank text. A value of another kind, such as true, does
    // not get it: its text is empty, so it fails the digit test below and is refused.
    if ((value.isUndefined() || value.isNull() || (value.isString() && text.isEmpty())) && fallback)
        return *fallback;
    // Up to nine digits without a sign, so a text can't give a negative count and the conversion
    // cannot overflow. "007" gives 7, while "1.5", "-2" and ten digits are refused.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
    if (!digits.match(text).hasMatch())
        throw BadRequest(QStringLiteral("The field \"%1\" of %2 must be a whole number.").arg(key, where));
    return text.toLongLong();
}

// One row of the add-inventory upload (its figures as texts, "batch", the sale prices as
// "regLSP".., "aux" a truth value) as the batch fields an edit takes.
QJsonObject batchRowOfUpload(const QJsonObject &row, const QString &where)
{
    QJsonObject out;
    out.insert(QStringLiteral("skuID"), textField(row, QStringLiteral("skuID"), where, false));
    // The page calls the number "batch", an edit calls it "batchNo". If "batch" is present it is
    // used even when empty, and "batchNo" is not consulted then.
    const QString batchNo = row.contains(QLatin1String("batch")) ? textField(row, QStringLiteral("batch"), where)
                                                                  : textField(row, QStringLiteral("batchNo"), where);
    out.insert(QStringLiteral("batchNo"), batchNo);
    // No fallback here: a row must say how many packs it brings, even if that is 0. Loose units
    // and the status may be left out and become 0 and sellable.
    out.insert(QStringLiteral("quantity"), uploadCount(row, QStringLiteral("quantity"), where, std::nullopt));
    out.insert(QStringLiteral("tablets"), uploadCount(row, QStringLiteral("tablets"), where, 0));
    const qint64 status = uploadCount(row, QStringLiteral("inventoryStatus"), where, kSellableStatus);
    out.insert(QStringLiteral("inventoryStatus"), status);
    // Pairs the name used by the page with the one stored on the batch. Most are the same; the
    // four sale prices differ, for example "regLSP" becomes "Reg_Loose_S_Price". A figure not
    // listed here is dropped from the upload.
    static const QList<std::pair<QString, QString>> kFiguresOfUpload{
        {QStringLiteral("mrp"), QStringLiteral("mrp")},
        {QStringLiteral("pRate"), QStringLiteral("pRate")},
        {QStringLiteral("effectivePurchasePrice"), QStringLiteral("effectivePurchasePrice")},
        {QStringLiteral("margin"), QStringLiteral("margin")},
        {QStringLiteral("regBD"), QStringLiteral("regBD")},
        {QStringLiteral("preBD"), QStringLiteral("preBD")},
        {QStringLiteral("regLD"), QStringLiteral("regLD")},
        {QStringLiteral("preLD"), QStringLiteral("preLD")},
        {QStringLiteral("regLSP"), QStringLiteral("Reg_Loose_S_Price")},
        {QStringLiteral("regBSP"), QStringLiteral("Reg_Bulk_S_Price")},
        {QStringLiteral("preLSP"), QStringLiteral("Pre_Loose_S_Price")},
        {QStringLiteral("preBSP"), QStringLiteral("Pre_Bulk_S_Price")}};
    for (const auto &[from, to] : kFiguresOfUpload) {
        const QJsonValue value = row.value(from);
        // A blank figure is left out of the result instead of being stored as 0, so a new batch
        // simply lacks that field.
        if (value.isUndefined() || value.isNull() || (value.isString() && value.toString().trimmed().isEmpty()))
            continue;
        checkFigure(row, from, where);
        // Stored as numbers, as the summaries read them.
        out.insert(to, value.isDouble() ? value.toDouble() : value.toString().trimmed().toDouble());
    }
    // The page's row rule again, so no other client books stock dearer than it sells: an MRP
    // left out counts as 0, as it does on the page.
    if (out.value(QLatin1String("effectivePurchasePrice")).toDouble(0) > out.value(QLatin1String("mrp")).toDouble(0))
        throw BadRequest(QStringLiteral("The effective purchase price of %1 is above its MRP.").arg(where));
    for (const QString &key : {QStringLiteral("skuName"), QStringLiteral("pack"), QStringLiteral("packagingType"),
                               QStringLiteral("supplierID"), QStringLiteral("supplierName"),
                               QStringLiteral("expDate"), QStringLiteral("purchaseDate")}) {
        // Blank texts are dropped, which matters when a batch is created: applyEdits writes a text
        // field as soon as it is present, so an empty pack would otherwise wipe out the one taken
        // from the catalogue.
        const QString text = textField(row, key, where);
        if (!text.isEmpty())
            out.insert(key, text);
    }
    for (const QString &key : {QStringLiteral("aux"), QStringLiteral("sellLoose")}) {
        // Both flags arrive as truth values, but applyEdits expects "aux" as 0 or 1 and
        // "sellLoose" as true or false. Hence one is converted and the other passed on as it is.
        const QJsonValue value = row.value(key);
        if (value.isUndefined() || value.isNull())
            continue;
        if (!value.isBool())
            throw BadRequest(QStringLiteral("The field \"%1\" of %2 must be true or false.").arg(key, where));
        if (key == QLatin1String("aux"))
            out.insert(key, value.toBool() ? 1 : 0);
        else
            out.insert(key, value);
    }
    return out;
}

// {"data": [upload rows], "test", "negativeInventoryToAdjust": [...], "draftID"}: each row's
// stock comes in, into a new batch or the SKU's batch of that number; the open negative stock
// named is settled against them; the store's add-inventory draft named by "draftID" goes.
ApiReply addInventory(ApiRequest &request)
{
    const QString storeID = request.requireStore();
    const QJsonObject body = request.jsonBodyObject();
    const QJsonArray rows = requireArray(body, QStringLiteral("data"));
    if (rows.isEmpty())
        throw BadRequest(QStringLiteral("The field \"data\" lists no batch."));
    const QString draftID = textField(body, QStringLiteral("draftID"), QStringLiteral("the upload"));
    Database &db = request.db();
    StockLedger ledger(db, storeID);
    QJsonArray savedIDs;
    // The rows, the settlement and the removal of the draft share one transaction, so the draft
    // goes together with the stock it led to.
    db.transaction([&] {
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const QString where = QStringLiteral("row %1").arg(i + 1);
            const QJsonObject row = batchRowOfUpload(objectEntry(rows.at(i), where), where);
            const QString skuID = requireSkuID(row.value(QLatin1String("skuID")).toString());
            const QString batchNo = row.value(QLatin1String("batchNo")).toString();
            // The batch number must be known before the search below, because the SKU and the
            // number together decide whether the row is a new batch or more of an old one.
            if (batchNo.isEmpty())
                throw BadRequest(QStringLiteral("The field \"batch\" of %1 is required.").arg(where));
            std::optional<StoredDocument> existing = ledger.findBatch(skuID, batchNo);
            if (!existing) {
                savedIDs.append(createBatch(db, ledger, storeID, row, where, StockLedger::kOpeningStock).id);
                continue;
            }
            // More of a batch the store holds: its stock grows, its record stays.
            const qint64 perPack = StockLedger::unitsPerPack(existing->doc.value(QLatin1String("pack")).toString());
            // The units are worked out with the stored batch's pack, not the row's. The row's
            // prices, dates and status are not applied to an existing batch either; only its
            // counts and the supplier's name on the movement are used.
            const qint64 units = StockLedger::unitsOf(row.value(QLatin1String("quantity")).toInteger(),
                                                      row.value(QLatin1String("tablets")).toInteger(), perPack, batchNo);
            if (units > 0)
                ledger.change(*existing, units,
                              {StockLedger::kOpeningStock, existing->id, row.value(QLatin1String("supplierName")).toString()});
            // Listed even when the row brought no units, so "inventoryIDs" has one entry per row
            // in the order of the rows. Two rows of the same batch would give the same ID twice.
            savedIDs.append(existing->id);
        }
        // Settled against the first row's batch, unlike editInventory, which uses the last. The
        // list can't be empty here: there is at least one row, and each row either adds an ID or
        // throws.
        ledger.settleAdjustments(body.value(QLatin1String("negativeInventoryToAdjust")),
                          savedIDs.first().toString());
        if (!draftID.isEmpty()) {
            // An unknown draft ID, or one of another kind, is passed over without an error, as the
            // stock is what the request is about. The kind test keeps an upload from deleting,
            // say, a purchase draft whose ID was sent.
            const std::optional<StoredDocument> draft = db.getInStore(Kind::Drafts, draftID, storeID);
            if (draft && draft->kind == kInventoryDraft)
                db.remove(Kind::Drafts, draftID, storeID);
        }
    });
    return ApiReply::json(QJsonObject{{QStringLiteral("message"), QStringLiteral("Inventory added successfully")},
                                      {QStringLiteral("inventoryIDs"), savedIDs}});
}

// {"data": [{"inventoryID", "inventoryStatus"}, ...]}: each batch gets its status; a deleted
// one (7) goes out of stock.
ApiReply changeInventoryStatus(ApiRequest &request)
{
    const QString storeID = request.requireStore();
    const QJsonArray rows = requireArray(request.jsonBodyObject(), QStringLiteral("data"));
    if (rows.isEmpty())
        throw BadRequest(QStringLiteral("The field \"data\" lists no batch."));
    Database &db = request.db();
    StockLedger ledger(db, storeID);
    QJsonArray updated;
    db.transaction([&] {
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const QString where = QStringLiteral("batch %1").arg(i + 1);
            const QJsonObject row = objectEntry(rows.at(i), where);
            const QString inventoryID = textField(row, QStringLiteral("inventoryID"), where, false);
            // Both values of the row are checked before the batch is read, so a bad status is
            // reported even for an ID that doesn't exist.
            const int status = statusOf(row, where);
            std::optional<StoredDocument> found = db.getInStore(Kind::InventoryBatches, inventoryID, storeID);
            if (!found || StockLedger::isPlaceholder(found->doc))
                throw NotFound(QStringLiteral("Batch %1 not found").arg(inventoryID));
            StoredDocument batch = *found;
            batch.doc.insert(QStringLiteral("inventoryStatus"), status);
            db.put(Kind::InventoryBatches, batch);
            // Only the deleted code moves stock. The status is saved first, then the whole stock
            // is booked out as one negative movement: a batch of 40 units gets -40. Setting the
            // status back later doesn't bring those units back, as no branch here does that. A
            // batch already empty gets no movement.
            if (status == kDeletedStatus) {
                const qint64 stock = StockLedger::stockOf(batch);
                if (stock > 0)
                    ledger.change(batch, -stock, {kInventoryDeleted, inventoryID, QStringLiteral("Deleted")});
            }
            updated.append(batch.doc);
        }
    });
    return ApiReply::json(QJsonObject{{QStringLiteral("message"), QStringLiteral("Inventory status updated successfully")},
                                      {QStringLiteral("data"), updated}});
}

// A discount or price map of the save: finite numbers not below 0 under the four keys.
QJsonObject priceMapOf(const QJsonObject &entry, const QString &key, const QString &where, bool percent)
{
    // An absent or null map is the same as an empty one: the caller's loop then has nothing to do
    // and the stored values stay.
    const QJsonValue value = entry.value(key);
    if (value.isUndefined() || value.isNull())
        return {};
    if (!value.isObject())
        throw BadRequest(QStringLiteral("The field \"%1\" of %2 must be an object.").arg(key, where));
    const QJsonObject map = value.toObject();
    for (auto it = map.begin(); it != map.end(); ++it) {
        static const QStringList kKeys{QStringLiteral("regularLoose"), QStringLiteral("regularBulk"),
                                       QStringLiteral("premiumLoose"), QStringLiteral("premiumBulk")};
        // Refusing unknown keys is also what lets updateDiscountDetails look each key up in its
        // table without testing for a miss. The two lists of four keys must therefore stay the
        // same.
        if (!kKeys.contains(it.key()))
            throw BadRequest(QStringLiteral("The field \"%1\" of %2 has an unknown key \"%3\".").arg(key, where, it.key()));
        // The upper limit applies to discounts alone. A value of 100 passes in both maps; 100.5 is
        // refused as a discount but accepted as a price. Numeric texts are refused here, unlike in
        // checkFigure.
        const double number = it->toDouble(std::nan(""));
        if (!it->isDouble() || !std::isfinite(number) || number < 0 || (percent && number > 100))
            throw BadRequest(QStringLiteral("The value \"%1\" of \"%2\" of %3 is out of range.").arg(it.key(), key, where));
    }
    return map;
}

// {"data": [{"inventoryID", "aux", "updatedDiscounts", "updatedSalesPrices"}]}: the batches'
// sales discounts and prices.
ApiReply updateDiscountDetails(ApiRequest &request)
{
    const QString storeID = request.requireStore();
    const QJsonArray rows = requireArray(request.jsonBodyObject(), QStringLiteral("data"));
    if (rows.isEmpty())
        throw BadRequest(QStringLiteral("The field \"data\" lists no batch."));
    Database &db = request.db();
    // Gives for each of the request's keys the two batch fields it sets: first the discount,
    // second the sale price. "regularBulk" thus writes "regBD" from the discounts and
    // "Reg_Bulk_S_Price" from the prices.
    static const QHash<QString, std::pair<QString, QString>> kFields{
        {QStringLiteral("regularLoose"), {QStringLiteral("regLD"), QStringLiteral("Reg_Loose_S_Price")}},
        {QStringLiteral("regularBulk"), {QStringLiteral("regBD"), QStringLiteral("Reg_Bulk_S_Price")}},
        {QStringLiteral("premiumLoose"), {QStringLiteral("preLD"), QStringLiteral("Pre_Loose_S_Price")}},
        {QStringLiteral("premiumBulk"), {QStringLiteral("preBD"), QStringLiteral("Pre_Bulk_S_Price")}}};
    int count = 0;
    db.transaction([&] {
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const QString where = QStringLiteral("batch %1").arg(i + 1);
            const QJsonObject row = objectEntry(rows.at(i), where);
            const QString inventoryID = textField(row, QStringLiteral("inventoryID"), where, false);
            std::optional<StoredDocument> found = db.getInStore(Kind::InventoryBatches, inventoryID, storeID);
            if (!found || StockLedger::isPlaceholder(found->doc))
                throw NotFound(QStringLiteral("Batch %1 not found").arg(inventoryID));
            StoredDocument batch = *found;
            // Both maps are checked before anything is put into the batch, so a bad price is found
            // before a discount of the same row has been applied.
            const QJsonObject discounts = priceMapOf(row, QStringLiteral("updatedDiscounts"), where, true);
            const QJsonObject prices = priceMapOf(row, QStringLiteral("updatedSalesPrices"), where, false);
            // Starts from the stored details, so a request with one key changes that key and
            // leaves the other three as they were.
            QJsonObject details = batch.doc.value(QLatin1String("discountDetails")).toObject();
            for (auto it = discounts.begin(); it != discounts.end(); ++it) {
                // A discount is kept in two places, under the request's key in "discountDetails"
                // and in the batch's own field. Both are written together so readers of either see
                // the same figure. Prices have just the one field.
                details.insert(it.key(), *it);
                batch.doc.insert(kFields.value(it.key()).first, *it);
            }
            batch.doc.insert(QStringLiteral("discountDetails"), details);
            for (auto it = prices.begin(); it != prices.end(); ++it)
                batch.doc.insert(kFields.value(it.key()).second, *it);
            db.put(Kind::InventoryBatches, batch);
            // Counts rows handled, so a batch named in two rows counts twice, and a row without
            // either map counts too.
            ++count;
        }
    });
    return ApiReply::json(QJsonObject{{QStringLiteral("message"), QStringLiteral("Discount details updated successfully")},
                                      {QStringLiteral("updated"), count}});
}

// The batches that count in stock with their value, under the reply's value key.
ApiReply summaryReply(const QList<QJsonObject> &batches, const QString &valueKey)
{
    StockTotals totals;
    QJsonArray details;
    // Takes the batches as already filtered and adds up each one, so the value always matches the
    // list beside it. Passing unfiltered batches would bring deleted ones into the sum.
    for (const QJsonObject &batch : batches) {
        totals.add(batch);
        details.append(batch);
    }
    return ApiReply::json(QJsonObject{{valueKey, totals.roundedValue()}, {QStringLiteral("inventory_details"), details}});
}

// Keeps the first ten characters, so a date with a time behind it, such as "2025-06-30T00:00:00",
// still reads as 2025-06-30. A missing or malformed date gives an invalid QDate, which callers
// must test before comparing.
QDate expiryOf(const QJsonObject &batch)
{
    return QDate::fromString(batch.value(QLatin1String("expDate")).toString().left(10), QStringLiteral("yyyy-MM-dd"));
}

// The common starting point of the replies over the whole store: batches in stock only, still in
// order of expiry. Since the placeholder, deleted and empty batches are gone after this, the
// result can go straight to summaryReply.
QList<QJsonObject> stockBatches(Database &db, const QString &storeID)
{
    QList<QJsonObject> kept;
    for (const QJsonObject &batch : storeBatches(db, storeID))
        if (countsInStock(batch))
            kept.append(batch);
    return kept;
}

// The unfiltered case among the summaries: each batch in stock counts, including those that the
// expiry and slow-moving replies pick out, so those values are parts of this one.
ApiReply getTotalInventoryDetails(ApiRequest &request)
{
    const QString storeID = request.requireStore();
    return summaryReply(stockBatches(request.db(), storeID), QStringLiteral("inventory_value"));
}

// A batch is expired from the day after its date: one dated today is not listed yet. Batches
// without a readable date are left out, since nothing says they have run out. "Today" follows the
// server's local calendar.
ApiReply getExpiredInventory(ApiRequest &request)
{
    const QString storeID = request.requireStore();
    const QDate today = QDate::currentDate();
    QList<QJsonObject> expired;
    for (const QJsonObject &batch : stockBatches(request.db(), storeID)) {
        const QDate expiry = expiryOf(batch);
        if (expiry.isValid() && expiry < today)
            expired.append(batch);
    }
    return summaryReply(expired, QStringLiteral("expired_inventory_value"));
}

// Batches in stock whose SKU had no sale in the store for 90 days.
ApiReply getSlowMovingInventory(ApiRequest &request)
{
    const QString storeID = request.requireStore();
    Database &db = request.db();
    // The limit is a UTC time in ISO form, compared as text in the query. Such a comparison holds
    // only while both sides are written in the same form, so a change to how movement times are
    // stored needs a change here.
    const QString since = QDateTime::currentDateTimeUtc().addDays(-kSlowMovingDays).toString(Qt::ISODate);
    // Sales are looked up per SKU, not per batch. One sale of any batch in the period keeps all of
    // the SKU's batches off the list, even a batch that has itself not moved.
    QSet<QString> sold;
    for (const QVariantMap &row : db.select(QStringLiteral("SELECT DISTINCT sku_id FROM stock_movements WHERE store_id = ? "
                                                           "AND kind = ? AND created_at >= ?"),
                                            {storeID, StockLedger::kSale, since}))
        sold.insert(row.value(QStringLiteral("sku_id")).toString());
    // An SKU that was never sold is listed as well, however recently its stock came in, because
    // the test is only whether a sale exists in the period.
    QList<QJsonObject> slow;
    for (const QJsonObject &batch : stockBatches(db, storeID))
        if (!sold.contains(batch.value(QLatin1String("skuID")).toString()))
            slow.append(batch);
    return summaryReply(slow, QStringLiteral("slow_moving_inventory_value"));
}

// Nine months of expiry: "5" the current month, "0" all before the first shown ("Before
// Mon'yy"), "8" all from the last shown on ("Mon'yy - ").
ApiReply getInventoryByExpiry(ApiRequest &request)
{
    const QString storeID = request.requireStore();
    const QDate today = QDate::currentDate();
    // Set to the first day because only the month matters; the other months are counted from it.
    const QDate current(today.year(), today.month(), 1);
    const QLocale english(QLocale::English);
    // The doubled quote in the pattern prints one quote, giving labels such as "Jun'25". The
    // English locale is fixed so that the labels don't vary with the server's language.
    const auto label = [&english](const QDate &month) { return english.toString(month, QStringLiteral("MMM''yy")); };
    struct Month {
        QString label;
        StockTotals totals;
        QJsonArray details;
    };
    // Index i stands for the current month plus i - 5. In June 2025, index 5 is Jun'25, index 1 is
    // Feb'25 and index 8 is Sep'25. The loop labels all nine, then the two ends are relabelled
    // because they gather more than one month.
    QList<Month> months(9);
    for (int i = 0; i < 9; ++i)
        months[i].label = label(current.addMonths(i - 5));
    // The label names the first month shown on its own, index 1, and not the month of index 0. In
    // June 2025 it reads "Before Feb'25", so January and everything earlier fall under it.
    months[0].label = QStringLiteral("Before ") + label(current.addMonths(-4));
    months[8].label = label(current.addMonths(3)) + QStringLiteral(" - ");
    for (const QJsonObject &batch : stockBatches(request.db(), storeID)) {
        const QDate expiry = expiryOf(batch);
        if (!expiry.isValid())
            continue;
        // Whole months from the current one, across years. Seen from June 2025, March 2026 gives 1
        // * 12 + 3 - 6 = 9, which with 5 added is 14 and is clamped to 8. December 2024 gives -12
        // + 12 - 6 = -6, so -1, clamped to 0.
        const int offset = (expiry.year() - current.year()) * 12 + expiry.month() - current.month();
        Month &month = months[std::clamp(offset + 5, 0, 8)];
        month.totals.add(batch);
        month.details.append(batch);
    }
    QJsonObject result;
    // The keys are the indexes as text, and all nine are present even when a month has no batches.
    // Batches without a valid expiry date are in none of them, so the sum over the months can be
    // below the store's total value.
    for (int i = 0; i < 9; ++i)
        result.insert(QString::number(i), QJsonObject{{QStringLiteral("month"), months[i].label},
                                                      {QStringLiteral("total_value"), months[i].totals.roundedValue()},
                                                      {QStringLiteral("total_skus"), qint64(months[i].totals.skus.size())},
                                                      {QStringLiteral("total_tablets"), months[i].totals.loose},
                                                      {QStringLiteral("inventoryDetails"), months[i].details}});
    return ApiReply::json(QJsonObject{{QStringLiteral("result"), result}});
}

// One purchase-list entry of the store per SKU: added, or its quantity and supplier replaced.
ApiReply updatePurchaseList(ApiRequest &request)
{
    const QString storeID = request.requireStore();
    QJsonObject entry = request.jsonBodyObject();
    const QString where = QStringLiteral("the entry");
    const QString skuID = requireSkuID(textField(entry, QStringLiteral("skuID"), where, false));
    Database &db = request.db();
    const std::optional<StoredDocument> sku = db.get(Kind::Skus, skuID);
    if (!sku)
        throw NotFound(QStringLiteral("SKU not found"));
    // The purchase list screen sends the quantity as the text of its field.
    const QJsonValue typed = entry.value(QLatin1String("buyingQuantity"));
    // A text that is no whole number becomes 0 and is then refused by the check below, so it gets
    // the same message as a quantity of 0.
    const qint64 quantity = typed.isString() ? NumberText::toWhole(typed.toString().trimmed()).value_or(0)
                                             : wholeNumber(entry, QStringLiteral("buyingQuantity"), where);
    if (quantity <= 0)
        throw BadRequest(QStringLiteral("The field \"buyingQuantity\" must be above 0."));
    // Called only for its checks; the results are dropped. The fields themselves are copied from
    // the entry further down, as they were sent.
    for (const QString &key : {QStringLiteral("supplierID"), QStringLiteral("supplierName"), QStringLiteral("supplierGST"),
                              QStringLiteral("medicine_name"), QStringLiteral("pack"), QStringLiteral("hsn")})
        textField(entry, key, where);
    // The ID is built from the store and the SKU, which is what keeps one entry per SKU: saving
    // again hits the same record. A SKU ID cannot contain ":", so the part after the last colon is
    // always the SKU.
    const QString id = storeID + QLatin1Char(':') + skuID;
    const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    // The screen sends only what its row edits: the stored entry keeps its status, stock,
    // creator and the SKU's pack, HSN and GST, which a later draft of the row needs.
    QJsonObject stored;
    if (const std::optional<StoredDocument> known = db.get(Kind::Drafts, id); known && known->kind == kPurchaseListDraft)
        stored = known->doc;
    // First save of this SKU, or a stored entry without content. These values are laid down before
    // the entry is merged, so they serve as defaults that the request may replace.
    if (stored.isEmpty()) {
        stored.insert(QStringLiteral("status"), QStringLiteral("BuyNow"));
        stored.insert(QStringLiteral("createdBy"), request.user().id);
        stored.insert(QStringLiteral("createdTime"), now);
        for (const QString &key : {QStringLiteral("pack"), QStringLiteral("hsn"), QStringLiteral("gst")})
            stored.insert(key, sku->doc.value(key));
    }
    // Merges field by field: what the request sends replaces the stored value, and what it leaves
    // out stays. This must come after the defaults and before the fields below, which the server
    // decides.
    for (auto it = entry.constBegin(); it != entry.constEnd(); ++it)
        stored.insert(it.key(), it.value());
    // Written after the merge, so a stock figure sent by the client is replaced by the one counted
    // now. It covers sellable packs only, not loose units, and is stored as text. The fields that
    // follow override the request in the same way.
    stored.insert(QStringLiteral("currentQuantity"),
                  QString::number(skuSummary(db, storeID, skuID, false).value(QLatin1String("total_quantity")).toInteger()));
    stored.insert(QStringLiteral("purchaseListID"), id);
    stored.insert(QStringLiteral("storeID"), storeID);
    stored.insert(QStringLiteral("updatedBy"), request.user().id);
    stored.insert(QStringLiteral("updatedTime"), now);
    stored.insert(QStringLiteral("updatedAt"), now);
    db.put(Kind::Drafts, StoredDocument{id, storeID, QString(), kPurchaseListDraft, stored});
    return ApiReply::json(stored);
}

// Prefixes tell the drafts apart by eye: the callers pass "DRF", "PRD" and "INVD". The IDs all
// come from the one Kind::Drafts store, so what decides a draft's sort in code is its kind, not
// its prefix.
QString nextDraftID(Database &db, const QString &prefix)
{
    return db.unusedId(Kind::Drafts, prefix);
}

// {"invoiceNo", "supplierID", "lineItems"}: a purchase draft of the store, as the purchase
// invoice screen opens one.
ApiReply savePurchaseDraftFromInventory(ApiRequest &request)
{
    const QString storeID = request.requireStore();
    QJsonObject draft = request.jsonBodyObject();
    const QString where = QStringLiteral("the draft");
    // The two calls check the fields without keeping them: either may be empty, as a draft need
    // not be finished. Each line, by contrast, must have an SKU ID and a quantity above 0.
    textField(draft, QStringLiteral("invoiceNo"), where);
    textField(draft, QStringLiteral("supplierID"), where);
    const QJsonArray lines = requireArray(draft, QStringLiteral("lineItems"));
    if (lines.isEmpty())
        throw BadRequest(QStringLiteral("The field \"lineItems\" lists no item."));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = QStringLiteral("line %1").arg(i + 1);
        const QJsonObject item = objectEntry(lines.at(i), line);
        // Tests the shape of the ID only; the catalogue is not asked, so a line may name an SKU it
        // does not hold.
        requireSkuID(textField(item, QStringLiteral("skuID"), line, false));
        if (wholeNumber(item, QStringLiteral("purchasedQuantity"), line) <= 0)
            throw BadRequest(QStringLiteral("The field \"purchasedQuantity\" of %1 must be above 0.").arg(line));
    }
    Database &db = request.db();
    const QString draftID = nextDraftID(db, QStringLiteral("DRF"));
    // Set on top of the request's body, so the ID, store and type come from the server even if the
    // body carries fields of those names. Other fields of the body are kept in the draft
    // unchanged.
    draft.insert(QStringLiteral("draftID"), draftID);
    draft.insert(QStringLiteral("storeID"), storeID);
    draft.insert(QStringLiteral("draftType"), QStringLiteral("inventory"));
    // The lines are stored under both spellings, "lineItems" from the request and "line_items"
    // here, with the same content. Code that changes a saved draft's lines has to keep the two
    // alike.
    draft.insert(QStringLiteral("line_items"), lines);
    draft.insert(QStringLiteral("createdAt"), QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
    db.insert(Kind::Drafts, StoredDocument{draftID, storeID, QString(), kPurchaseDraft, draft});
    return ApiReply::json(QJsonObject{{QStringLiteral("message"), QStringLiteral("Draft saved successfully")},
                                      {QStringLiteral("draftID"), draftID}});
}

// {"items": [{"inventoryID", "supplierID", "skuName", "skuID", "quantityReturning", "batchNo"}]}:
// each batch is packed into its supplier's open return draft, marked being returned; a batch
// already in a draft is skipped, one asked for more than it holds fails.
ApiReply handlePurchaseReturnFromInventory(ApiRequest &request)
{
    const QString storeID = request.requireStore();
    const QJsonArray items = requireArray(request.jsonBodyObject(), QStringLiteral("items"));
    if (items.isEmpty())
        throw BadRequest(QStringLiteral("The field \"items\" lists no batch."));
    Database &db = request.db();
    // Items that cannot be returned are counted and reported instead of ending the request, so the
    // others still go through. Only malformed input, such as an entry that is no object, throws
    // and stops everything.
    qint64 processed = 0;
    qint64 failed = 0;
    qint64 skipped = 0;
    QJsonArray errors;
    QJsonArray warnings;
    QJsonArray drafts;
    db.transaction([&] {
        // The store's open return drafts by supplier, and the batches already in one.
        QHash<QString, StoredDocument> bySupplier;
        QSet<QString> inDraft;
        for (const StoredDocument &draft : db.listByStore(Kind::Drafts, storeID)) {
            if (draft.kind != kPurchaseReturnDraft)
                continue;
            // If a supplier has several open drafts, the one listed last is kept and gets the new
            // lines. The batches of all of them still go into inDraft, so a batch in an older
            // draft is recognised too.
            bySupplier.insert(draft.doc.value(QLatin1String("supplierID")).toString(), draft);
            for (const QJsonValue &line : draft.doc.value(QLatin1String("items")).toArray())
                inDraft.insert(line.toObject().value(QLatin1String("inventoryID")).toString());
        }
        QSet<QString> touched;
        for (qsizetype i = 0; i < items.size(); ++i) {
            const QString where = QStringLiteral("item %1").arg(i + 1);
            const QJsonObject item = objectEntry(items.at(i), where);
            const QString inventoryID = textField(item, QStringLiteral("inventoryID"), where, false);
            const QString supplierID = textField(item, QStringLiteral("supplierID"), where);
            const qint64 packs = wholeNumber(item, QStringLiteral("quantityReturning"), where);
            const std::optional<StoredDocument> found = db.getInStore(Kind::InventoryBatches, inventoryID, storeID);
            if (!found || StockLedger::isPlaceholder(found->doc)) {
                ++failed;
                errors.append(QStringLiteral("Batch %1 not found").arg(inventoryID));
                continue;
            }
            StoredDocument batch = *found;
            const QString batchNo = batch.doc.value(QLatin1String("batchNo")).toString();
            // Tested before the quantity, so a batch already in a draft counts as skipped even
            // when the number of packs asked for is wrong.
            if (inDraft.contains(inventoryID)) {
                ++skipped;
                continue;
            }
            // Only whole packs can be returned here; loose units don't count towards what is held.
            // With 3 packs held, asking for 3 passes, while 0 or 4 is a failure and is reported
            // with both numbers.
            const qint64 held = wholeOf(batch.doc.value(QLatin1String("sellableInventory")));
            if (packs <= 0 || packs > held) {
                ++failed;
                errors.append(QStringLiteral("Batch %1: %2 packs asked, %3 held").arg(batchNo).arg(packs).arg(held));
                continue;
            }
            // A warning only: the batch is still packed, into the draft kept under the empty
            // supplier ID. Items without a supplier therefore end up together in one draft.
            if (supplierID.isEmpty())
                warnings.append(QStringLiteral("Batch %1 names no supplier").arg(batchNo));
            auto it = bySupplier.find(supplierID);
            if (it == bySupplier.end()) {
                const QString draftID = nextDraftID(db, QStringLiteral("PRD"));
                StoredDocument draft{draftID, storeID, QString(), kPurchaseReturnDraft,
                                     QJsonObject{{QStringLiteral("draftID"), draftID},
                                                 {QStringLiteral("storeID"), storeID},
                                                 {QStringLiteral("supplierID"), supplierID},
                                                 {QStringLiteral("items"), QJsonArray()}}};
                db.insert(Kind::Drafts, draft);
                // Entered into the map at once, so a later item for the same supplier in this
                // request joins this draft instead of opening another.
                it = bySupplier.insert(supplierID, draft);
            }
            QJsonArray lines = it->doc.value(QLatin1String("items")).toArray();
            // Starts from the request's item, then the batch's own number, SKU, pack and prices
            // are laid over it. What the client sent for those fields is replaced; other fields,
            // such as the quantity, stay as sent.
            QJsonObject line = item;
            line.insert(QStringLiteral("batchNo"), batchNo);
            line.insert(QStringLiteral("skuID"), batch.doc.value(QLatin1String("skuID")));
            line.insert(QStringLiteral("pack"), batch.doc.value(QLatin1String("pack")));
            line.insert(QStringLiteral("mrp"), batch.doc.value(QLatin1String("mrp")));
            line.insert(QStringLiteral("effectivePurchasePrice"), batch.doc.value(QLatin1String("effectivePurchasePrice")));
            lines.append(line);
            // Changed through the map's entry and not a copy, so the next item for this supplier
            // finds these lines and adds to them. Saving a separate copy would make each later
            // item overwrite the earlier ones.
            it->doc.insert(QStringLiteral("items"), lines);
            db.put(Kind::Drafts, *it);
            // Makes a second item naming the same batch in this request count as skipped, just
            // like one from an earlier draft.
            inDraft.insert(inventoryID);
            touched.insert(it->id);
            // Marks the batch but leaves its stock alone: no ledger movement is made here, so the
            // packs remain in the stock figures while they wait in the draft.
            batch.doc.insert(QStringLiteral("inventoryStatus"), kBeingReturnedStatus);
            db.put(Kind::InventoryBatches, batch);
            ++processed;
        }
        // A set, so each draft is named once, in no particular order. The list holds each draft
        // that received a line, including drafts that were already open before the request.
        for (const QString &id : touched)
            drafts.append(id);
    });
    // One packed batch is enough for success; the client has to look at the counts and errors to
    // see whether some were left out.
    const bool success = processed > 0;
    return ApiReply::json(QJsonObject{
        {QStringLiteral("success"), success},
        {QStringLiteral("processed"), processed},
        {QStringLiteral("failed"), failed},
        {QStringLiteral("skippedCount"), skipped},
        {QStringLiteral("errors"), errors},
        {QStringLiteral("inventoryUpdateWarnings"), warnings},
        {QStringLiteral("draftsCreated"), drafts},
        {QStringLiteral("message"), success ? QStringLiteral("Items added to return") : QStringLiteral("No item was added to return")}});
}

// ---- the add-inventory page's column formats ------------------------------------------------

// The keys of an add-inventory column format, in the order the format dialog writes them;
// every value is text.
const QStringList kInventoryFormatKeys{
    QStringLiteral("inventoryExcelFormatID"), QStringLiteral("formatName"),       QStringLiteral("rowStartIndex"),
    QStringLiteral("skuNameIndex"),           QStringLiteral("packIndex"),        QStringLiteral("purchaseDateIndex"),
    QStringLiteral("supplierIndex"),          QStringLiteral("batchIndex"),       QStringLiteral("mfgDateIndex"),
    QStringLiteral("expiryIndex"),            QStringLiteral("statusIndex"),      QStringLiteral("quantityBulkIndex"),
    QStringLiteral("quantityLooseIndex"),     QStringLiteral("MRPIndex"),         QStringLiteral("effPPriceIndex"),
    QStringLiteral("marginIndex"),            QStringLiteral("regLDIndex"),       QStringLiteral("regBDIndex"),
    QStringLiteral("preLDIndex"),             QStringLiteral("preBDIndex")};
// The name of the dropdown's blank entry, which no saved format may take.
const QString kNewFormatEntry = QStringLiteral("Create New Format");
// The length is counted in QString's UTF-16 units, so a character outside the basic range takes
// two. A name of exactly 100 is still accepted.
constexpr int kMaxFormatNameLength = 100;
// A sheet has at most this many rows for the import's readers.
constexpr qint64 kMaxFirstDataRow = 1000000;

// The column format as the page reads it: its twenty texts and nothing else of the stored record.
QJsonObject inventoryFormatRecord(const QJsonObject &doc)
{
    QJsonObject record;
    // A key missing from the stored record comes out as an empty text, so the page gets all of its
    // keys even from an incomplete record. Fields added on saving, such as "storeID" and
    // "updatedAt", are left behind.
    for (const QString &key : kInventoryFormatKeys)
        record.insert(key, doc.value(key).toString());
    return record;
}

// The twenty keys of the body, each text: a name that is not the blank entry's, the first data
// row as a number from 1, column letters (A to XFD, any case) or nothing, and an item-name column.
QJsonObject checkedInventoryFormat(const QJsonObject &body)
{
    static const QRegularExpression columnLetters(QStringLiteral("^[A-Za-z]{1,3}$"));
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,7}$"));
    QJsonObject format;
    // Walks the fixed list and not the body, so unknown keys in the body are ignored and do not
    // reach the stored record. Each listed key must be present even when its text is empty.
    for (const QString &key : kInventoryFormatKeys) {
        const QJsonValue value = body.value(key);
        if (value.isUndefined() || value.isNull())
            throw BadRequest(QStringLiteral("The field \"%1\" of the format is required.").arg(key));
        if (!value.isString())
            throw BadRequest(QStringLiteral("The field \"%1\" of the format must be text.").arg(key));
        const QString text = value.toString();
        if (key == QLatin1String("inventoryExcelFormatID")) {
            // The ID may be empty, which asks for a new format. It is not checked further here;
            // saveExcelLocalFormat looks it up in the store.
            format.insert(key, text.trimmed());
            continue;
        }
        if (key == QLatin1String("formatName")) {
            // Kept as typed: the page compares names exactly, blanks included.
            if (text.isEmpty())
                throw BadRequest(QStringLiteral("The format needs a name."));
            if (text.size() > kMaxFormatNameLength)
                throw BadRequest(QStringLiteral("The name of the format is too long."));
            if (text == kNewFormatEntry)
                throw BadRequest(QStringLiteral("\"%1\" cannot be the name of a format.").arg(kNewFormatEntry));
        } else if (key == QLatin1String("rowStartIndex")) {
            // The digit test comes first, so the conversions work on at most seven digits and
            // can't fail. "1" and "1000000" pass; "0", "1000001" and an empty text are refused.
            // The text is stored as typed, so "007" stays "007".
            if (!digits.match(text).hasMatch() || text.toLongLong() < 1 || text.toLongLong() > kMaxFirstDataRow)
                throw BadRequest(QStringLiteral("The first data row of the format must be a number from 1."));
        } else if (!text.isEmpty() && !columnLetters.match(text).hasMatch()) {
            throw BadRequest(QStringLiteral("The field \"%1\" of the format must be a column letter (A to XFD).").arg(key));
        }
        format.insert(key, text);
    }
    // The column rule above lets any column be empty, so the one that is required is tested
    // separately at the end.
    if (format.value(QLatin1String("skuNameIndex")).toString().isEmpty())
        throw BadRequest(QStringLiteral("The format needs the column of the item name."));
    return format;
}

QString newInventoryFormatID(Database &db)
{
    return db.unusedId(Kind::InventoryFormats, QStringLiteral("IXF"));
}

// The column-format record of the format dialog: an empty "inventoryExcelFormatID" creates a
// format of the store, the ID of one of its formats replaces that one. Names are the store's
// own: two formats of one name would make the dropdown's choice ambiguous.
ApiReply saveExcelLocalFormat(ApiRequest &request)
{
    const QString storeID = request.requireStore();
    QJsonObject format = checkedInventoryFormat(request.jsonBodyObject());
    Database &db = request.db();
    QString id = format.value(QLatin1String("inventoryExcelFormatID")).toString();
    db.transaction([&] {
        // Both the existence test and the name comparison are made inside the transaction that
        // saves, so they look at the same formats the save will join.
        if (!id.isEmpty() && !db.getInStore(Kind::InventoryFormats, id, storeID))
            throw NotFound(QStringLiteral("Format not found"));
        const QString name = format.value(QLatin1String("formatName")).toString();
        // Leaves out the record being replaced, so a format can be saved again under its own name.
        // For a new format the ID is still empty here, so each stored one is compared. Upper and
        // lower case count as different names.
        for (const StoredDocument &other : db.listByStore(Kind::InventoryFormats, storeID))
            if (other.id != id && other.doc.value(QLatin1String("formatName")).toString() == name)
                throw BadRequest(QStringLiteral("Format name already exists. Please choose a different name."));
        if (id.isEmpty())
            id = newInventoryFormatID(db);
        // Put into the format before it is copied, so the stored record and the reply both carry
        // the final ID. The store and time are added to the copy alone and do not reach the page.
        format.insert(QStringLiteral("inventoryExcelFormatID"), id);
        QJsonObject doc = format;
        doc.insert(QStringLiteral("storeID"), storeID);
        doc.insert(QStringLiteral("updatedAt"), nowIsoUtc());
        db.put(Kind::InventoryFormats, StoredDocument{id, storeID, QString(), QString(), doc});
    });
    return ApiReply::json(QJsonObject{{QStringLiteral("message"), QStringLiteral("Format saved successfully")},
                                      {QStringLiteral("inventoryExcelFormatID"), id},
                                      {QStringLiteral("excelFormat"), format}});
}

// The store's column formats, the first saved first.
ApiReply getExcelFormat(ApiRequest &request)
{
    const QString storeID = request.requireStore();
    QJsonArray formats;
    // Goes through inventoryFormatRecord so that the reply has the same keys as a save returns,
    // without the bookkeeping fields.
    for (const StoredDocument &format : request.db().listByStore(Kind::InventoryFormats, storeID))
        formats.append(inventoryFormatRecord(format.doc));
    return ApiReply::json(QJsonObject{{QStringLiteral("excelFormats"), formats}});
}

// ---- the add-inventory page's draft ---------------------------------------------------------

// The texts of a batch record of the page (its upload row); "sellLoose" and "aux" are truth values.
const QStringList kDraftRowTexts{
    QStringLiteral("skuID"),        QStringLiteral("mfgDate"),      QStringLiteral("tablets"),
    QStringLiteral("effectivePurchasePrice"), QStringLiteral("inventoryStatus"), QStringLiteral("editorVisibility"),
    QStringLiteral("packagingType"), QStringLiteral("skuName"),     QStringLiteral("pack"),
    QStringLiteral("batch"),        QStringLiteral("expDate"),      QStringLiteral("quantity"),
    QStringLiteral("mrp"),          QStringLiteral("pRate"),        QStringLiteral("margin"),
    QStringLiteral("regBD"),        QStringLiteral("preBD"),        QStringLiteral("regLD"),
    QStringLiteral("preLD"),        QStringLiteral("regLSP"),       QStringLiteral("regBSP"),
    QStringLiteral("preLSP"),       QStringLiteral("preBSP"),       QStringLiteral("supplierID"),
    QStringLiteral("supplierName"), QStringLiteral("purchaseDate"), QStringLiteral("bill_product"),
    QStringLiteral("draftID")};
// These two are checked as real truth values; the texts "true" and "false" are refused. A key must
// be in just one of the two lists, as the same value cannot be both text and truth value.
const QStringList kDraftRowFlags{QStringLiteral("sellLoose"), QStringLiteral("aux")};

// One row of a draft: every key of the batch record of its kind, a SKU's ID. The rest stays as
// typed, unchecked: a draft keeps the page as it is, before its row rules.
void checkDraftRow(const QJsonObject &row, const QString &where)
{
    // A key must be there but may be empty, so a half-filled row can be saved. Null is not treated
    // as absent: it fails the text test and gets the "must be text" message. Numbers are refused
    // as well, since the page keeps its figures as typed.
    for (const QString &key : kDraftRowTexts) {
        const QJsonValue value = row.value(key);
        if (value.isUndefined())
            throw BadRequest(QStringLiteral("The field \"%1\" of %2 is required.").arg(key, where));
        if (!value.isString())
            throw BadRequest(QStringLiteral("The field \"%1\" of %2 must be text.").arg(key, where));
    }
    for (const QString &key : kDraftRowFlags) {
        const QJsonValue value = row.value(key);
        if (value.isUndefined())
            throw BadRequest(QStringLiteral("The field \"%1\" of %2 is required.").arg(key, where));
        if (!value.isBool())
            throw BadRequest(QStringLiteral("The field \"%1\" of %2 must be true or false.").arg(key, where));
    }
    // The one text whose content matters. An empty SKU ID is refused, but an ID missing from the
    // catalogue passes; addInventory finds that out when the rows are uploaded.
    requireSkuID(row.value(QLatin1String("skuID")).toString());
}

// The upload payload of the page, {"inventoryData": rows, "skuIDsList": their SKUs}: kept as
// the store's draft. The rows' "draftID" names the draft they replace; empty, they make a new one.
ApiReply saveInventoryDraft(ApiRequest &request)
{
    const QString storeID = request.requireStore();
    const QJsonObject body = request.jsonBodyObject();
    const QJsonArray rows = requireArray(body, QStringLiteral("inventoryData"));
    const QJsonArray skuIDs = requireArray(body, QStringLiteral("skuIDsList"));
    if (rows.isEmpty())
        throw BadRequest(QStringLiteral("The draft lists no row."));
    for (const QJsonValue &skuID : skuIDs)
        if (!skuID.isString())
            throw BadRequest(QStringLiteral("The field \"skuIDsList\" must list SKU IDs as texts."));
    QString draftID;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QString where = QStringLiteral("row %1").arg(i + 1);
        const QJsonObject row = objectEntry(rows.at(i), where);
        checkDraftRow(row, where);
        // The first row sets the draft ID and the others must agree with it. If row 1 is empty and
        // row 2 names a draft, the request is refused, since it would be unclear whether to
        // replace a draft or open one.
        const QString rowDraft = row.value(QLatin1String("draftID")).toString().trimmed();
        if (i == 0)
            draftID = rowDraft;
        else if (rowDraft != draftID)
            throw BadRequest(QStringLiteral("The rows of the draft name different drafts."));
    }
    Database &db = request.db();
    db.transaction([&] {
        if (!draftID.isEmpty()) {
            // A given ID must belong to an add-inventory draft of this store. Without the kind
            // test, a save could overwrite a purchase or return draft whose ID was sent.
            const std::optional<StoredDocument> kept = db.getInStore(Kind::Drafts, draftID, storeID);
            if (!kept || kept->kind != kInventoryDraft)
                throw NotFound(QStringLiteral("Draft not found"));
        } else {
            draftID = nextDraftID(db, QStringLiteral("INVD"));
        }
        // Each row names the draft it is kept in, as the next save sends it.
        QJsonArray kept;
        // The rows were checked to be objects before the transaction, so the conversion here can't
        // lose one. A new draft's ID is not known until now, which is why it is written into the
        // rows at this point.
        for (const QJsonValue &value : rows) {
            QJsonObject row = value.toObject();
            row.insert(QStringLiteral("draftID"), draftID);
            kept.append(row);
        }
        // Replaces the stored document as a whole: rows missing from this save are gone from the
        // draft, as nothing is merged with the earlier version.
        db.put(Kind::Drafts, StoredDocument{draftID, storeID, QString(), kInventoryDraft,
                                            QJsonObject{{QStringLiteral("draftID"), draftID},
                                                        {QStringLiteral("storeID"), storeID},
                                                        {QStringLiteral("userID"), request.requireSession().userID},
                                                        {QStringLiteral("inventoryData"), kept},
                                                        {QStringLiteral("skuIDsList"), skuIDs},
                                                        {QStringLiteral("updatedAt"), nowIsoUtc()}}});
    });
    return ApiReply::json(QJsonObject{{QStringLiteral("message"), QStringLiteral("Draft saved successfully")},
                                      {QStringLiteral("draftID"), draftID}});
}

// The store's add-inventory drafts, the first saved first, each with its rows as saved.
ApiReply getInventoryDrafts(ApiRequest &request)
{
    const QString storeID = request.requireStore();
    QJsonArray drafts;
    // Only this kind's documents are read: the store's sales and purchase drafts may be many.
    for (const QVariantMap &row : request.db().select(
             QStringLiteral("SELECT id, doc FROM %1 WHERE store_id = ? AND kind = ? ORDER BY rowid")
                 .arg(QString::fromLatin1(tableName(Kind::Drafts))),
             {storeID, kInventoryDraft})) {
        // The ID is taken from its column, the rest from the document. A document lacking a list
        // yields an empty one, so the page always gets the same four fields per draft.
        const QJsonObject doc = docOf(row);
        drafts.append(QJsonObject{{QStringLiteral("draftID"), row.value(QStringLiteral("id")).toString()},
                                  {QStringLiteral("inventoryData"), doc.value(QLatin1String("inventoryData")).toArray()},
                                  {QStringLiteral("skuIDsList"), doc.value(QLatin1String("skuIDsList")).toArray()},
                                  {QStringLiteral("updatedAt"), doc.value(QLatin1String("updatedAt")).toString()}});
    }
    return ApiReply::json(QJsonObject{{QStringLiteral("drafts"), drafts}});
}

} // namespace

// Connects each path to its handler. The handlers still ask for the store themselves through
// requireStore, and the role rule applies before a write as set out with the route. A new write
// handler needs its RoleRule here, since none of the handlers checks a role on its own.
void registerInventoryHandlers(BackendServer &server)
{
    // Reads stay open to every role of the store; the writes need the inventory screen's key.
    server.addRoute(QStringLiteral("/getTotalInventoryByskuID/"), Methods::Get, Access::SessionAndStore,
                    getTotalInventoryByskuID);
    // A read sent as POST because the list of SKUs travels in the JSON body, while
    // "isAllInventory" stays in the query.
    server.addRoute(QStringLiteral("/getTotalInventoryByskuIDList/"), Methods::Post, Access::SessionAndStore,
                    getTotalInventoryByskuIDList);
    // Takes exactly one path segment with its closing slash, which the handler cuts off again. The
    // limit of 200 leaves room for an ID of 64 characters even if each were percent-encoded, which
    // comes to 192.
    server.addSegmentRoute(QStringLiteral("/getSkuDetailsBySkuId/"), QRegularExpression(QStringLiteral("^[^/]{1,200}/$")),
                           Methods::Get, Access::SessionAndStore, getSkuDetailsBySkuId);
    server.addRoute(QStringLiteral("/getTotalInventoryDetails/"), Methods::Get, Access::SessionAndStore,
                    getTotalInventoryDetails);
    server.addRoute(QStringLiteral("/getExpiredInventory/"), Methods::Get, Access::SessionAndStore, getExpiredInventory);
    server.addRoute(QStringLiteral("/getSlowMovingInventory/"), Methods::Get, Access::SessionAndStore,
                    getSlowMovingInventory);
    server.addRoute(QStringLiteral("/getInventoryByExpiry/"), Methods::Get, Access::SessionAndStore, getInventoryByExpiry);
    server.addRoute(QStringLiteral("/editInventory/"), Methods::Post, Access::SessionAndStore, editInventory,
                    RoleRule{QStringLiteral("inventory"), QStringLiteral("edit inventory")});
    server.addRoute(QStringLiteral("/addInventory/"), Methods::Post, Access::SessionAndStore, addInventory,
                    RoleRule{QStringLiteral("inventory"), QStringLiteral("add inventory")});
    server.addRoute(QStringLiteral("/changeInventoryStatus/"), Methods::Post, Access::SessionAndStore,
                    changeInventoryStatus, RoleRule{QStringLiteral("inventory"), QStringLiteral("change a batch's status")});
    server.addRoute(QStringLiteral("/updateDiscountDetails/"), Methods::Post, Access::SessionAndStore,
                    updateDiscountDetails, RoleRule{QStringLiteral("inventory"), QStringLiteral("change sales prices")});
    server.addRoute(QStringLiteral("/updatePurchaseList/"), Methods::Post, Access::SessionAndStore, updatePurchaseList,
                    RoleRule{QStringLiteral("inventory"), QStringLiteral("change the purchase list"), {QStringLiteral("purchase")}});
    server.addRoute(QStringLiteral("/savePurchaseDraftFromInventory/"), Methods::Post, Access::SessionAndStore,
                    savePurchaseDraftFromInventory,
                    RoleRule{QStringLiteral("inventory"), QStringLiteral("save a purchase draft"), {QStringLiteral("purchase")}});
    server.addRoute(QStringLiteral("/handlePurchaseReturnFromInventory/"), Methods::Post, Access::SessionAndStore,
                    handlePurchaseReturnFromInventory,
                    RoleRule{QStringLiteral("inventory"), QStringLiteral("return stock to a supplier")});
    server.addRoute(QStringLiteral("/saveExcelLocalFormat/"), Methods::Post, Access::SessionAndStore,
                    saveExcelLocalFormat, RoleRule{QStringLiteral("inventory"), QStringLiteral("save a stock file format")});
    server.addRoute(QStringLiteral("/getExcelFormat/"), Methods::Get, Access::SessionAndStore, getExcelFormat);
    server.addRoute(QStringLiteral("/saveInventoryDraft/"), Methods::Post, Access::SessionAndStore, saveInventoryDraft,
                    RoleRule{QStringLiteral("inventory"), QStringLiteral("save an inventory draft")});
    server.addRoute(QStringLiteral("/getInventoryDrafts/"), Methods::Post, Access::SessionAndStore, getInventoryDrafts);
}
