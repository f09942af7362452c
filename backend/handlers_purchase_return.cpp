// Purchase and expiry returns to a supplier: the supplier of a GSTIN, a SKU's past purchases
// from it, stored returns with the stock they send back, their numbers, their drafts (the same
// ones the inventory screens fill) and the day's list.
#include "core/calculations/number_text.h"
#include "handlers.h"
#include "server.h"
#include "stock_ledger.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// The drafts' sub-kind, shared with "handlePurchaseReturnFromInventory/".
const QString kReturnDraft = QStringLiteral("purchaseReturn");
// The two values of "draftType". The first has the same text as the drafts' sub-kind but another
// role: expiry return drafts are stored under that sub-kind too, and only "draftType" tells them
// apart.
const QString kPurchaseReturnType = QStringLiteral("purchaseReturn");
const QString kExpiryReturnType = QStringLiteral("expiryReturn");
const QString kReturnDate = QStringLiteral("Return Date");
const QString kUploadDate = QStringLiteral("Upload Date");
// The "inventoryStatus" of a batch held by a return draft. releaseDraftBatches sets it back to 1,
// and only when it still finds this value.
constexpr int kBeingReturnedStatus = 5;
// Batches with this status are left out of the purchase history, even if they still show stock.
constexpr int kDeletedBatchStatus = 7;
// Applied to the number after trimming, since the number becomes part of the record's ID.
constexpr int kMaxReturnNoLength = 64;

// The common reader for stored and received fields. Trimming here lets the emptiness tests and
// comparisons below ignore stray spaces.
QString text(const QJsonObject &object, const char *key)
{
    return NumberText::textOf(object.value(QLatin1String(key))).trimmed();
}

// The lenient reader, for showing and summing: what cannot be read as a finite number counts as 0.
// Quantities that change stock go through rowFigure instead, which refuses them.
double figure(const QJsonObject &object, const char *key)
{
    const double value = NumberText::toDouble(object.value(QLatin1String(key))).value_or(0.0);
    return std::isfinite(value) ? value : 0.0;
}

// Rounds money to two decimals, halves away from zero: 236.2475 becomes 23624.75, then 23625, then
// 236.25.
double r2(double x)
{
    return std::round(x * 100.0) / 100.0;
}

// Cuts to the first ten characters, so "2027-03-25T00:00:00" reads as its day. Other text gives an
// invalid date, which callers must test for.
QDate isoDay(const QString &value)
{
    return QDate::fromString(value.left(10), Qt::ISODate);
}

// "2027-03-25" as "03/27": the month and year of an expiry as the return grid holds it.
QString monthYear(const QString &iso)
{
    const QDate day = isoDay(iso);
    return day.isValid() ? QLocale::c().toString(day, QStringLiteral("MM/yy")) : QString();
}

// "2025-03-07" becomes "07-Mar-25". The C locale keeps the month names English whatever the
// machine is set to; an unreadable date gives an empty text.
QString shortDay(const QString &iso)
{
    const QDate day = isoDay(iso);
    return day.isValid() ? QLocale::c().toString(day, QStringLiteral("dd-MMM-yy")) : QString();
}

// A supplier's address as one line: its own "address", else its parts.
QString addressOf(const QJsonObject &supplier)
{
    const QString own = text(supplier, "address");
    if (!own.isEmpty())
        return own;
    QStringList parts;
    for (const char *key : {"unitNo", "street", "locality", "area", "city", "state", "pin"}) {
        const QString part = text(supplier, key);
        // Empty parts are skipped and a repeated one is written once: area "Pune", city "Pune" and
        // pin "411001" give "Pune, 411001".
        if (!part.isEmpty() && !parts.contains(part))
            parts << part;
    }
    return parts.join(QStringLiteral(", "));
}

// "entityName" comes first, "supplierName" is the fallback. The result may be empty when the
// supplier has neither, or when an empty object is passed for an unknown supplier.
QString supplierNameOf(const QJsonObject &supplier)
{
    const QString name = text(supplier, "entityName");
    return name.isEmpty() ? text(supplier, "supplierName") : name;
}

// Looks within the given store, so another store's supplier counts as unknown. An empty ID gives
// nothing without asking the database.
std::optional<StoredDocument> storeSupplier(Database &db, const QString &storeID, const QString &supplierID)
{
    return supplierID.isEmpty() ? std::nullopt : db.getInStore(Kind::Suppliers, supplierID, storeID);
}

// Form field "gst": the store's supplier with that GSTIN, its address on one line; the body
// null when the store knows none.
ApiReply getSupplierByGst(ApiRequest &request)
{
    const QString storeID = request.requireStore();
    const QString gstin = optionalText(request.bodyObject(), QStringLiteral("gst")).trimmed().toUpper();
    // An empty GSTIN must not reach the loop, where it would match the first supplier that lacks
    // one of the two fields.
    if (!gstin.isEmpty()) {
        for (const StoredDocument &supplier : request.db().listByStore(Kind::Suppliers, storeID)) {
            const QString own = text(supplier.doc, "gst").toUpper();
            const QString other = text(supplier.doc, "gstin").toUpper();
            // Suppliers may hold the number under "gst" or "gstin", and either is enough. Both
            // sides are in upper case, so letter case does not matter. The first match in the
            // database's order is returned.
            if (own != gstin && other != gstin)
                continue;
            QJsonObject doc = supplier.doc;
            doc.insert(QStringLiteral("supplierID"), supplier.id);
            doc.insert(QStringLiteral("address"), addressOf(supplier.doc));
            return ApiReply::json(doc);
        }
    }
    return ApiReply::json(QJsonValue(QJsonValue::Null));
}

// A batch is still good on its expiry day and counts as expired from the day after. Without a
// readable date it counts as not expired, so it is offered for an ordinary return as well.
bool expired(const QJsonObject &batch)
{
    const QDate expiry = isoDay(text(batch, "expDate"));
    return expiry.isValid() && expiry < QDate::currentDate();
}

// ?skuID=&supplierID=&isExpiryReturn=: one record per batch of the SKU that a stored purchase
// from that supplier brought in and that still holds whole packs, oldest purchase first;
// expired batches only for an expiry return. The store is the checked header's.
ApiReply getPurchaseHistory(ApiRequest &request)
{
    const QString storeID = request.requireStore();
    const QString skuID = request.queryValue(QStringLiteral("skuID")).trimmed();
    const QString supplierID = request.queryValue(QStringLiteral("supplierID")).trimmed();
    const QString expiryFlag = request.queryValue(QStringLiteral("isExpiryReturn")).trimmed();
    if (skuID.isEmpty() || supplierID.isEmpty())
        throw BadRequest(QStringLiteral("The fields \"skuID\" and \"supplierID\" are required."));
    // A missing flag means false, while other text is refused rather than read as false.
    if (!expiryFlag.isEmpty() && expiryFlag != QLatin1String("true") && expiryFlag != QLatin1String("false"))
        throw BadRequest(QStringLiteral("The field \"isExpiryReturn\" must be true or false."));
    const bool isExpiryReturn = expiryFlag == QLatin1String("true");
    Database &db = request.db();
    QList<StoredDocument> purchases;
    for (StoredDocument &purchase : db.listByStore(Kind::Purchases, storeID))
        if (purchase.doc.value(QLatin1String("supplierID")).toString() == supplierID
            && purchase.doc.value(QLatin1String("purchaseStatus")).toString() != QLatin1String("deleted"))
            purchases.append(std::move(purchase));
    // Dates compare as yyyy-MM-dd text, which sorts by time; purchases of the same day keep the
    // order in which they were listed. The order matters below, because the first purchase to
    // reach a batch is the one reported for it.
    std::stable_sort(purchases.begin(), purchases.end(), [](const StoredDocument &a, const StoredDocument &b) {
        return text(a.doc, "invoiceDate").left(10) < text(b.doc, "invoiceDate").left(10);
    });
    StockLedger ledger(db, storeID);
    // Batches already reported. A batch topped up by a second purchase appears once, with the
    // price and invoice of the oldest matching purchase.
    QSet<QString> seen;
    QJsonArray records;
    for (const StoredDocument &purchase : std::as_const(purchases)) {
        for (const QJsonValue &value : purchase.doc.value(QLatin1String("purchaseInventory")).toArray()) {
            const QJsonObject line = value.toObject();
            if (text(line, "skuID") != skuID)
                continue;
            std::optional<StoredDocument> batch;
            const QString inventoryID = text(line, "inventoryID");
            if (!inventoryID.isEmpty())
                batch = db.getInStore(Kind::InventoryBatches, inventoryID, storeID);
            // A line without an "inventoryID", or whose batch is no longer found by it, is matched
            // by SKU and batch number instead.
            if (!batch)
                batch = ledger.findBatch(skuID, text(line, "batchNo"));
            if (!batch || seen.contains(batch->id) || StockLedger::isPlaceholder(batch->doc)
                || batch->doc.value(QLatin1String("inventoryStatus")).toInt() == kDeletedBatchStatus)
                continue;
            // The flag lets expired batches in but does not shut the others out: an expiry return
            // is offered both.
            if (expired(batch->doc) && !isExpiryReturn)
                continue;
            qint64 packs = 0;
            try {
                // Whole-number division drops loose units: 47 units in packs of 10 give 4 packs,
                // and 9 units give 0, which the next test skips.
                packs = StockLedger::stockOf(*batch)
                        / StockLedger::unitsPerPack(batch->doc.value(QLatin1String("pack")).toString());
            } catch (const ApiError &) {
                continue; // a batch whose stock is not a count offers nothing to return
            }
            if (packs <= 0)
                continue;
            seen.insert(batch->id);
            // The two records keep this mark differently, a boolean on the purchase and the number
            // 1 on the batch. Either one marks the record.
            const bool aux = purchase.doc.value(QLatin1String("aux")).toBool()
                             || batch->doc.value(QLatin1String("aux")).toInt() == 1;
            // Price, MRP, discount and bought quantities come from the purchase line, as they were
            // invoiced; batch number, expiry and available packs come from the batch as it stands
            // now.
            records.append(QJsonObject{
                {QStringLiteral("inventoryID"), batch->id},
                {QStringLiteral("purchaseID"), purchase.id},
                {QStringLiteral("skuID"), skuID},
                {QStringLiteral("totalAvailableQty"), packs},
                {QStringLiteral("sellableInventory"), packs},
                {QStringLiteral("invoiceNo"), text(purchase.doc, "invoiceNo")},
                {QStringLiteral("batchNo"), text(batch->doc, "batchNo")},
                {QStringLiteral("expDate"), text(batch->doc, "expDate").left(10)},
                {QStringLiteral("purchasedPrice"), figure(line, "purchasedPrice")},
                {QStringLiteral("MRP"), figure(line, "MRP")},
                {QStringLiteral("purchasedQuantity"), figure(line, "purchasedQuantity")},
                {QStringLiteral("freeQuantity"), figure(line, "freeQuantity")},
                {QStringLiteral("purchaseDiscountPercent"), figure(line, "purchaseDiscountPercent")},
                {QStringLiteral("purchaseDate"), text(purchase.doc, "invoiceDate").left(10)},
                {QStringLiteral("aux"), aux},
            });
        }
    }
    return ApiReply::json(records);
}

// The record ID of a store's return: numbers are the store's own, so two stores may use one.
QString returnRecordID(const QString &storeID, const QString &returnNo)
{
    // Store "S1" and number "42" give "S1/42". The check for a used number and the search for a
    // free one both look up this ID, so its form must stay the same in both and in the stored
    // records.
    return storeID + QLatin1Char('/') + returnNo;
}

// Batches a draft made from the inventory screens marked as being returned become sellable
// again once the draft is gone.
void releaseDraftBatches(Database &db, const StoredDocument &draft)
{
    for (const QJsonValue &value : draft.doc.value(QLatin1String("items")).toArray()) {
        std::optional<StoredDocument> batch = db.getInStore(Kind::InventoryBatches, text(value.toObject(), "inventoryID"),
                                                            draft.storeID);
        // Only batches still marked as being returned are touched; one that has since taken
        // another status, such as deleted, keeps it. Callers run this in the transaction that
        // removes the draft.
        if (batch && batch->doc.value(QLatin1String("inventoryStatus")).toInt() == kBeingReturnedStatus) {
            batch->doc.insert(QStringLiteral("inventoryStatus"), 1);
            db.put(Kind::InventoryBatches, *batch);
        }
    }
}

// Drafts of other kinds share the storage, so one of them counts as not found here. That keeps the
// return screens from opening, overwriting or deleting a purchase draft by its ID.
std::optional<StoredDocument> storeDraft(Database &db, const QString &storeID, const QString &draftID)
{
    if (draftID.isEmpty())
        return std::nullopt;
    std::optional<StoredDocument> draft = db.getInStore(Kind::Drafts, draftID, storeID);
    if (!draft || draft->kind != kReturnDraft)
        return std::nullopt;
    return draft;
}

// What one row sends back: its batch and its paid and free packs in units.
struct ReturnedBatch {
    // The batch as it was read when its first row was met; later rows for it add to the units
    // alone.
    StoredDocument batch;
    qint64 units = 0;
};

// The strict reader for quantities: a missing, null or blank cell is 0, while a negative or
// unreadable one refuses the request and names the field and the row.
double rowFigure(const QJsonObject &row, const char *key, const QString &where)
{
    const QJsonValue value = row.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull() || (value.isString() && value.toString().trimmed().isEmpty()))
        return 0.0;
    const std::optional<double> number = NumberText::toDouble(value);
    if (!number || *number < 0)
        throw BadRequest(QStringLiteral("The field \"%1\" of %2 must be a quantity.").arg(QLatin1String(key), where));
    return *number;
}

// The rows with a SKU, summed by batch in the order they first appear. Throws BadRequest.
QList<ReturnedBatch> returnedBatches(Database &db, const QString &storeID, const QJsonArray &rows)
{
    StockLedger ledger(db, storeID);
    QList<ReturnedBatch> out;
    // Maps a batch's ID to its position in the list. A position stays valid when the list grows,
    // which a pointer to an entry would not.
    QHash<QString, qsizetype> byID;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // Rows are numbered from 1 in messages, and skipped empty rows count too, so the number
        // matches the row's place in the list sent.
        const QString where = QStringLiteral("row %1").arg(i + 1);
        const QJsonObject row = objectEntry(rows.at(i), where);
        const QString skuID = text(row, "skuID");
        if (skuID.isEmpty())
            continue; // the grid's trailing empty row
        const QString batchNo = text(row, "batch");
        if (batchNo.isEmpty())
            throw BadRequest(QStringLiteral("The field \"batch\" of %1 is required.").arg(where));
        // Free packs leave the stock just as paid ones do, so both are added before turning packs
        // into units.
        const double packs = rowFigure(row, "quantity", where) + rowFigure(row, "freeQuantity", where);
        const std::optional<StoredDocument> batch = ledger.findBatch(skuID, batchNo);
        if (!batch || StockLedger::isPlaceholder(batch->doc))
            throw BadRequest(QStringLiteral("Batch %1 of SKU %2 in %3 is not in the store's stock.").arg(batchNo, skuID, where));
        const double exact = packs * double(StockLedger::unitsPerPack(batch->doc.value(QLatin1String("pack")).toString()));
        const std::optional<qint64> units = NumberText::nearestWhole(exact);
        // Part packs are allowed when they make whole units. In packs of 10, 1.5 packs are 15
        // units, but 0.25 is 2.5 units and is refused. The small tolerance absorbs floating-point
        // error and nothing larger: 0.3333 of a pack of 30 is 9.999 and is refused. A row that
        // comes to zero units is refused as well.
        if (!units || *units <= 0 || std::fabs(exact - double(*units)) > 1e-6 || *units > StockLedger::kMaxUnits)
            throw BadRequest(QStringLiteral("The quantities of %1 are not a number of units to return.").arg(where));
        const auto it = byID.constFind(batch->id);
        if (it == byID.cend()) {
            byID.insert(batch->id, out.size());
            out.append({*batch, *units});
        } else {
            out[*it].units += *units;
        }
    }
    return out;
}

// Checks the shape of the body before any database work. The text fields may be missing or null
// here but not numbers; createPurchaseReturn itself then insists on a return number, a date and a
// known supplier.
void checkReturnDocument(const QJsonObject &body)
{
    const QString where = QStringLiteral("the return");
    for (const char *key : {"valueOfGoods", "discount", "sgst", "cgst", "totalReturnValue"})
        checkNumber(body, key, where);
    checkFlag(body, "isExpiryReturn", where);
    checkFlag(body, "aux", where);
    if (!body.value(QLatin1String("returnSKU")).isArray())
        throw BadRequest(QStringLiteral("The field \"returnSKU\" must be a list."));
    for (const char *key : {"gst", "supplierID", "returnNo", "returnDate", "draftID"}) {
        const QJsonValue value = body.value(QLatin1String(key));
        if (!value.isUndefined() && !value.isNull() && !value.isString())
            throw BadRequest(QStringLiteral("The field \"%1\" must be a text.").arg(QLatin1String(key)));
    }
}

// The purchase return document: stored under its "returnNo", its batches' stock lowered with
// one movement each, and the draft it came from closed, all at once or not at all.
ApiReply createPurchaseReturn(ApiRequest &request)
{
    const QString storeID = request.requireStore();
    const QJsonObject body = request.jsonBodyObject();
    checkReturnDocument(body);
    const QString returnNo = text(body, "returnNo");
    if (returnNo.isEmpty())
        throw BadRequest(QStringLiteral("The return has no number."));
    if (returnNo.size() > kMaxReturnNoLength)
        throw BadRequest(QStringLiteral("The return number is longer than %1 characters.").arg(kMaxReturnNoLength));
    const QString returnDate = text(body, "returnDate");
    // The whole text must be a date, so one with a time after it is refused. The day list relies
    // on this form when it compares return dates as text.
    if (!QDate::fromString(returnDate, QStringLiteral("yyyy-MM-dd")).isValid())
        throw BadRequest(QStringLiteral("The field \"returnDate\" must be a date as yyyy-MM-dd."));
    Database &db = request.db();
    const std::optional<StoredDocument> supplier = storeSupplier(db, storeID, text(body, "supplierID"));
    if (!supplier)
        throw BadRequest(QStringLiteral("The supplier \"%1\" is not one of the store's suppliers.").arg(text(body, "supplierID")));
    const QString id = returnRecordID(storeID, returnNo);
    db.transaction([&] {
        // Checked inside the transaction, together with the insert below, so two saves with the
        // same number cannot both pass. An exception from here on leaves stock, draft and returns
        // as they were.
        if (db.get(Kind::PurchaseReturns, id))
            throw BadRequest(QStringLiteral("Return number %1 is used already.").arg(returnNo));
        const QList<ReturnedBatch> batches = returnedBatches(db, storeID, body.value(QLatin1String("returnSKU")).toArray());
        // Rows without a SKU were dropped, so a grid of empty rows ends up here.
        if (batches.isEmpty())
            throw BadRequest(QStringLiteral("The return has no item."));
        StockLedger ledger(db, storeID);
        const QString party = supplierNameOf(supplier->doc);
        for (ReturnedBatch returned : batches) {
            const qint64 stock = StockLedger::stockOf(returned.batch);
            // Compared per batch and not per row: rows of 20 and 15 units each fit a stock of 30,
            // but their sum of 35 does not and is refused.
            if (returned.units > stock)
                throw BadRequest(QStringLiteral("Batch %1: %2 units to return, %3 in stock.")
                                     .arg(text(returned.batch.doc, "batchNo"))
                                     .arg(returned.units)
                                     .arg(stock));
            // The change is negative because the goods leave the store. The movement names the
            // return number and the supplier, so it can be traced back to this document.
            ledger.change(returned.batch, -returned.units, {StockLedger::kPurchaseReturn, returnNo, party});
        }
        // A missing "draftID", or one that names no return draft of the store, does not stop the
        // return. The release comes after the stock changes and reads each batch afresh, so that
        // it does not write back an older copy.
        if (const std::optional<StoredDocument> draft = storeDraft(db, storeID, text(body, "draftID"))) {
            releaseDraftBatches(db, *draft);
            db.remove(Kind::Drafts, draft->id, storeID);
        }
        // Starts from the body, so the rows and totals are stored as the screen sent them; the
        // fields set below replace whatever the body held under those names.
        QJsonObject doc = body;
        doc.insert(QStringLiteral("returnNo"), returnNo);
        doc.insert(QStringLiteral("storeID"), storeID);
        doc.insert(QStringLiteral("supplierName"), party);
        // A copy of the supplier as it is now, so later edits to the supplier leave the return
        // unchanged. The GSTIN comes from the body and not from the supplier's record.
        doc.insert(QStringLiteral("supplierDetails"),
                   QJsonObject{{QStringLiteral("supplierID"), supplier->id},
                               {QStringLiteral("entityName"), party},
                               {QStringLiteral("address"), addressOf(supplier->doc)},
                               {QStringLiteral("gst"), text(body, "gst")}});
        // Written even when the body leaves them out, so a stored return always carries both flags
        // as booleans and the day list can compare the first one directly.
        doc.insert(QStringLiteral("isExpiryReturn"), body.value(QLatin1String("isExpiryReturn")).toBool());
        doc.insert(QStringLiteral("aux"), body.value(QLatin1String("aux")).toBool());
        // Local time without a zone: the day list matches it against the store's own day.
        doc.insert(QStringLiteral("createdTime"), QDateTime::currentDateTime().toString(Qt::ISODate));
        doc.insert(QStringLiteral("status_payment_settle"), QStringLiteral("Unsettled"));
        doc.insert(QStringLiteral("isClicked"), false);
        db.insert(Kind::PurchaseReturns, StoredDocument{id, storeID, QString(), QString(), doc});
    });
    return ApiReply::json(QJsonObject{{QStringLiteral("message"), QStringLiteral("Purchase return created successfully")},
                                      {QStringLiteral("returnNo"), returnNo}});
}

// {"returnId"}: one more than the store's greatest whole return number, the first free one.
ApiReply getPurchaseReturnNumber(ApiRequest &request)
{
    const QString storeID = request.requireStore();
    Database &db = request.db();
    qint64 greatest = 0;
    // Numbers that are not whole are passed over: returns 7, 12 and "A-3" give 13, and a store
    // without returns starts at 1.
    for (const StoredDocument &stored : db.listByStore(Kind::PurchaseReturns, storeID))
        if (const std::optional<qint64> number = NumberText::toWhole(text(stored.doc, "returnNo")))
            greatest = std::max(greatest, *number);
    qint64 next = greatest + 1;
    // Steps past numbers whose record ID is taken. The number is not reserved: two screens may be
    // offered the same one, and createPurchaseReturn then refuses the second save.
    while (db.get(Kind::PurchaseReturns, returnRecordID(storeID, QString::number(next))))
        ++next;
    return ApiReply::json(QJsonObject{{QStringLiteral("returnId"), next}});
}

// --- drafts ------------------------------------------------------------------------------------

// Batches the inventory screens added to the draft after the return screen last saved it.
QJsonArray pendingItems(const StoredDocument &draft)
{
    const QJsonArray items = draft.doc.value(QLatin1String("items")).toArray();
    // "itemsMerged" tells how many leading items are in the saved grid already: with 5 items and 3
    // merged, the last two are pending. A draft without the count has them all pending, and
    // clamping keeps a stray count inside the list. New items must therefore be added at the end.
    const qsizetype merged = std::clamp<qsizetype>(draft.doc.value(QLatin1String("itemsMerged")).toInteger(), 0, items.size());
    QJsonArray out;
    for (qsizetype i = merged; i < items.size(); ++i)
        out.append(items.at(i));
    return out;
}

// A grid row of a batch sent from the inventory screens, as the return screen saves its rows.
QJsonObject rowOfItem(Database &db, const QString &storeID, const QJsonObject &item)
{
    const std::optional<StoredDocument> found = db.getInStore(Kind::InventoryBatches, text(item, "inventoryID"), storeID);
    // If the batch is gone, its fields come out empty and the amount is 0, but the row still
    // appears with the item's own SKU, batch number and quantity.
    const QJsonObject batch = found ? found->doc : QJsonObject();
    // The amount includes GST: 2 packs at a rate of 100 with 12 percent GST give 200 × 1.12 = 224.
    const double quantity = figure(item, "quantityReturning");
    const double rate = figure(batch, "pRate");
    const double gst = figure(batch, "gst");
    return QJsonObject{
        {QStringLiteral("skuID"), text(item, "skuID")},
        {QStringLiteral("skuName"), text(item, "skuName").isEmpty() ? text(batch, "skuName") : text(item, "skuName")},
        {QStringLiteral("pack"), text(batch, "pack")},
        {QStringLiteral("packagingType"), text(batch, "packagingType")},
        {QStringLiteral("batch"), text(item, "batchNo")},
        {QStringLiteral("hsn"), text(batch, "hsn")},
        {QStringLiteral("expDate"), monthYear(text(batch, "expDate"))},
        {QStringLiteral("mrp"), text(batch, "mrp")},
        {QStringLiteral("quantity"), NumberText::textOf(quantity)},
        {QStringLiteral("freeQuantity"), QStringLiteral("0")},
        {QStringLiteral("pRate"), text(batch, "pRate")},
        {QStringLiteral("pDate"), shortDay(text(batch, "purchaseDate"))},
        {QStringLiteral("pDisc"), QStringLiteral("0")},
        {QStringLiteral("gst"), text(batch, "gst")},
        {QStringLiteral("invoiceNo"), text(batch, "purchaseInvoiceNo")},
        {QStringLiteral("amount"), NumberText::textOf(r2(rate * quantity * (1.0 + gst / 100.0)))},
        {QStringLiteral("isManualReturn"), true},
        {QStringLiteral("aux"), batch.value(QLatin1String("aux")).toInt() == 1},
    };
}

// A missing or unknown type reads as a purchase return, so the answer always holds one of the two
// known values.
QString draftTypeOf(const QJsonObject &doc)
{
    return text(doc, "draftType") == kExpiryReturnType ? kExpiryReturnType : kPurchaseReturnType;
}

// The draft document as the return screen saved it, with the inventory screens' later batches
// as further rows and their amounts in the totals.
QJsonObject draftDocument(Database &db, const StoredDocument &draft)
{
    const QJsonObject &doc = draft.doc;
    const std::optional<StoredDocument> supplier = storeSupplier(db, draft.storeID, text(doc, "supplierID"));
    const QJsonObject supplierDoc = supplier ? supplier->doc : QJsonObject();
    // The saved rows and totals are the starting point, and pending batches are added on top. This
    // happens in the answer only; the stored draft stays as it is until the screen saves it.
    QJsonArray rows = doc.value(QLatin1String("gridData")).toArray();
    double amount = figure(doc, "returnAmount");
    double goods = figure(doc, "valueOfGoods");
    double gstTotal = figure(doc, "totalGst");
    for (const QJsonValue &item : pendingItems(draft)) {
        const QJsonObject row = rowOfItem(db, draft.storeID, item.toObject());
        // Goods are counted before GST and the tax is summed apart: 2 packs at 100 with 12 percent
        // add 200 to the goods, 24 to the GST and 224 to the amount. The total discount needs no
        // change, since these rows carry none.
        const double value = figure(row, "pRate") * figure(row, "quantity");
        goods += value;
        gstTotal += value * figure(row, "gst") / 100.0;
        amount += figure(row, "amount");
        rows.append(row);
    }
    // The screen's own count, empty rows included.
    const std::optional<qint64> savedCount = NumberText::toWhole(doc.value(QLatin1String("itemCount")));
    // What the draft itself holds wins, and the supplier's record fills the blanks. The draft may
    // thus show a name or address that differs from the supplier's current one.
    const auto textOr = [&](const char *key, const QString &fallback) {
        const QString own = text(doc, key);
        return own.isEmpty() ? fallback : own;
    };
    // The item count adds the pending batches to the saved count: 4 saved and 2 pending give 6.
    // Without a saved count it uses the stored grid's size and not that of the extended rows,
    // which would count the pending ones twice.
    return QJsonObject{
        {QStringLiteral("draftID"), draft.id},
        {QStringLiteral("draftType"), draftTypeOf(doc)},
        {QStringLiteral("supplierName"), textOr("supplierName", supplierNameOf(supplierDoc))},
        {QStringLiteral("supplierID"), text(doc, "supplierID")},
        // An auxiliary draft has put its GSTIN aside on purpose.
        {QStringLiteral("gstIN"), doc.value(QLatin1String("isAux")).toBool() ? text(doc, "gstIN")
                                                                             : textOr("gstIN", text(supplierDoc, "gst"))},
        {QStringLiteral("address"), textOr("address", addressOf(supplierDoc))},
        {QStringLiteral("returnNo"), text(doc, "returnNo")},
        {QStringLiteral("returnDate"), text(doc, "returnDate")},
        {QStringLiteral("itemCount"), savedCount.value_or(doc.value(QLatin1String("gridData")).toArray().size())
                                          + pendingItems(draft).size()},
        {QStringLiteral("returnAmount"), r2(amount)},
        {QStringLiteral("valueOfGoods"), r2(goods)},
        {QStringLiteral("totalDiscount"), figure(doc, "totalDiscount")},
        {QStringLiteral("totalGst"), r2(gstTotal)},
        {QStringLiteral("gridData"), rows},
        {QStringLiteral("isAux"), doc.value(QLatin1String("isAux")).toBool()},
        {QStringLiteral("originalSupplierGst"), text(doc, "originalSupplierGst")},
    };
}

QList<StoredDocument> returnDrafts(Database &db, const QString &storeID)
{
    QList<StoredDocument> out;
    // Purchase drafts and purchase list entries are stored alongside, so the kind is what picks
    // out the return drafts.
    for (StoredDocument &draft : db.listByStore(Kind::Drafts, storeID))
        if (draft.kind == kReturnDraft)
            out.append(std::move(draft));
    return out;
}

// An empty form: {"drafts"}, the store's return drafts of both kinds as dropdown entries.
ApiReply getPurchaseReturnDrafts(ApiRequest &request)
{
    const QString storeID = request.requireStore();
    Database &db = request.db();
    QJsonArray drafts;
    for (const StoredDocument &draft : returnDrafts(db, storeID)) {
        // Each entry is cut from the full draft document, so its count and amount include pending
        // batches and agree with what opening the draft shows. The price is a supplier lookup per
        // draft and a batch lookup per pending item.
        const QJsonObject doc = draftDocument(db, draft);
        QJsonObject entry;
        for (const char *key : {"draftID", "supplierName", "returnNo", "returnDate", "draftType", "itemCount", "returnAmount"})
            entry.insert(QLatin1String(key), doc.value(QLatin1String(key)));
        drafts.append(entry);
    }
    return ApiReply::json(QJsonObject{{QStringLiteral("drafts"), drafts}});
}

// Looser than the check of a finished return: SKU, batch, quantities and stock are not looked at,
// so a half-filled form can be saved. The draft type, however, must be given exactly.
void checkDraftDocument(const QJsonObject &body)
{
    const QString where = QStringLiteral("the draft");
    const QString type = text(body, "draftType");
    if (type != kPurchaseReturnType && type != kExpiryReturnType)
        throw BadRequest(QStringLiteral("The field \"draftType\" must be \"purchaseReturn\" or \"expiryReturn\"."));
    for (const char *key : {"returnAmount", "valueOfGoods", "totalDiscount", "totalGst"})
        checkNumber(body, key, where);
    checkFlag(body, "isAux", where);
    const QJsonValue count = body.value(QLatin1String("itemCount"));
    if (!count.isUndefined() && !count.isNull() && !NumberText::toWhole(count))
        throw BadRequest(QStringLiteral("The field \"itemCount\" must be a whole number."));
    const QJsonValue grid = body.value(QLatin1String("gridData"));
    // A missing grid is accepted and counts as having no rows; unlike "itemCount", a null is
    // refused.
    if (!grid.isUndefined() && !grid.isArray())
        throw BadRequest(QStringLiteral("The field \"gridData\" must be a list."));
    const QJsonArray rows = grid.toArray();
    // Called for its check alone; the object it returns is not needed here.
    for (qsizetype i = 0; i < rows.size(); ++i)
        objectEntry(rows.at(i), QStringLiteral("row %1 of \"gridData\"").arg(i + 1));
}

// The draft document: a new draft, or the store's draft its "draftID" names, saved over.
ApiReply savePurchaseReturnDraft(ApiRequest &request)
{
    const QString storeID = request.requireStore();
    const QJsonObject body = request.jsonBodyObject();
    checkDraftDocument(body);
    const QString givenID = text(body, "draftID");
    Database &db = request.db();
    QString draftID;
    // The old draft is read and written over in one transaction, so the items carried across are
    // the ones stored at that moment.
    db.transaction([&] {
        // The body replaces the old document as a whole: a field the screen leaves out is gone
        // after the save, apart from those set below.
        QJsonObject doc = body;
        if (!givenID.isEmpty()) {
            const std::optional<StoredDocument> old = storeDraft(db, storeID, givenID);
            // An ID that finds no return draft is an error and does not start a new draft, so
            // saving over a draft that was deleted meanwhile cannot bring it back.
            if (!old)
                throw NotFound(QStringLiteral("Draft %1 not found").arg(givenID));
            // The inventory screens' batches stay listed (they are marked being returned); those
            // the screen has seen are its rows now.
            const QJsonArray items = old->doc.value(QLatin1String("items")).toArray();
            // Set from the stored draft, whatever the body holds under this name.
            // releaseDraftBatches needs the list later to find the batches it must free.
            doc.insert(QStringLiteral("items"), items);
            // Counts the items held now as part of the grid, so they are not added again on
            // reading. With 3 items the count is 3; if two more come later, pendingItems returns
            // just those two.
            doc.insert(QStringLiteral("itemsMerged"), items.size());
            draftID = givenID;
        } else {
            draftID = db.unusedId(Kind::Drafts, QStringLiteral("PRD"));
        }
        doc.insert(QStringLiteral("draftID"), draftID);
        doc.insert(QStringLiteral("storeID"), storeID);
        doc.insert(QStringLiteral("updatedAt"), nowIsoUtc());
        // The sub-kind must be written with each save, since storeDraft and returnDrafts ignore
        // records without it. Both draft types use the same one.
        db.put(Kind::Drafts, StoredDocument{draftID, storeID, QString(), kReturnDraft, doc});
    });
    return ApiReply::json(QJsonObject{{QStringLiteral("success"), true}, {QStringLiteral("draftID"), draftID}});
}

// Shared by opening and deleting a draft: a request without an ID is a bad request, and an ID that
// is no return draft of this store is not found. Callers can rely on having a draft.
StoredDocument requiredDraft(ApiRequest &request)
{
    const QString draftID = text(request.jsonBodyObject(), "draftID");
    if (draftID.isEmpty())
        throw BadRequest(QStringLiteral("The field \"draftID\" is required."));
    const std::optional<StoredDocument> draft = storeDraft(request.db(), request.requireStore(), draftID);
    if (!draft)
        throw NotFound(QStringLiteral("Draft %1 not found").arg(draftID));
    return *draft;
}

ApiReply getPurchaseReturnDraftById(ApiRequest &request)
{
    const StoredDocument draft = requiredDraft(request);
    // Opening a draft does not write: batches added since the last save appear in the answer as
    // rows but stay pending in the store.
    return ApiReply::json(QJsonObject{{QStringLiteral("success"), true},
                                      {QStringLiteral("draft"), draftDocument(request.db(), draft)}});
}

ApiReply deletePurchaseReturnDraft(ApiRequest &request)
{
    const StoredDocument draft = requiredDraft(request);
    Database &db = request.db();
    db.transaction([&] {
        // The release needs the draft's item list, and both steps share one transaction. Removing
        // the draft alone would leave its batches marked as being returned with no draft left to
        // free them.
        releaseDraftBatches(db, draft);
        db.remove(Kind::Drafts, draft.id, draft.storeID);
    });
    return ApiReply::json(QJsonObject{{QStringLiteral("success"), true}});
}

// --- the day's returns -------------------------------------------------------------------------

QDate createdDay(const QJsonObject &stored)
{
    // A time without a zone is read as local and one with a "Z" is converted first:
    // "2025-03-01T20:30:00Z" falls on 2 March at UTC+5:30. An unreadable time gives an invalid
    // date, which matches no requested day.
    const QDateTime at = QDateTime::fromString(text(stored, "createdTime"), Qt::ISODate);
    return at.isValid() ? at.toLocalTime().date() : QDate();
}

// Form fields "date" (yyyy-MM-dd), "dateType" ("Return Date" or "Upload Date") and
// "isExpiryReturn": the store's returns of that kind and day, in the order they were stored.
// The list is the same with or without the auxiliary header: it holds returns of both books.
ApiReply getAllPurchaseReturnDateWise(ApiRequest &request)
{
    const QString storeID = request.requireStore();
    const QJsonObject body = request.bodyObject();
    const QString dayText = text(body, "date");
    const QDate day = QDate::fromString(dayText, QStringLiteral("yyyy-MM-dd"));
    if (!day.isValid())
        throw BadRequest(QStringLiteral("The field \"date\" must be a date as yyyy-MM-dd."));
    const QString dateType = text(body, "dateType");
    if (dateType != kReturnDate && dateType != kUploadDate)
        throw BadRequest(QStringLiteral("The field \"dateType\" must be \"Return Date\" or \"Upload Date\"."));
    const QJsonValue flagValue = body.value(QLatin1String("isExpiryReturn"));
    // The flag may come as a JSON boolean or as text, and both are brought to text for one check.
    // It is required here, whereas getPurchaseHistory takes a missing one as false.
    const QString flag = flagValue.isBool() ? (flagValue.toBool() ? QStringLiteral("true") : QStringLiteral("false"))
                                            : text(body, "isExpiryReturn");
    if (flag != QLatin1String("true") && flag != QLatin1String("false"))
        throw BadRequest(QStringLiteral("The field \"isExpiryReturn\" must be true or false."));
    const bool isExpiryReturn = flag == QLatin1String("true");
    QList<StoredDocument> matching;
    for (StoredDocument &stored : request.db().listByStore(Kind::PurchaseReturns, storeID)) {
        if (stored.doc.value(QLatin1String("isExpiryReturn")).toBool() != isExpiryReturn)
            continue;
        // The return date compares as text, which works because the requested day was checked to
        // be yyyy-MM-dd. The stored time has to be turned into a local day first.
        const bool matches = dateType == kReturnDate ? text(stored.doc, "returnDate").left(10) == dayText
                                                     : createdDay(stored.doc) == day;
        if (matches)
            matching.append(std::move(stored));
    }
    // Sorted by time of storing for both date types; returns stored in the same second keep the
    // order in which the database listed them.
    std::stable_sort(matching.begin(), matching.end(), [](const StoredDocument &a, const StoredDocument &b) {
        return QDateTime::fromString(text(a.doc, "createdTime"), Qt::ISODate)
               < QDateTime::fromString(text(b.doc, "createdTime"), Qt::ISODate);
    });
    QJsonArray records;
    for (const StoredDocument &stored : std::as_const(matching))
        records.append(stored.doc);
    return ApiReply::json(records);
}

} // namespace

// The routes that write (creating a return, saving or deleting a draft) carry a role rule; the
// reading ones need just a session and a store. Several reading routes are still POST, because
// their handlers take their fields from the request body.
void registerPurchaseReturnHandlers(BackendServer &server)
{
    server.addRoute(QStringLiteral("/getSupplierByGst/"), Methods::Post, Access::SessionAndStore, getSupplierByGst);
    server.addRoute(QStringLiteral("/getPurchaseHistory/"), Methods::Get, Access::SessionAndStore, getPurchaseHistory);
    server.addRoute(QStringLiteral("/createPurchaseReturn/"), Methods::Post, Access::SessionAndStore,
                    createPurchaseReturn, RoleRule{QStringLiteral("purchase"), QStringLiteral("record a purchase return")});
    server.addRoute(QStringLiteral("/getPurchaseReturnNumber/"), Methods::Get, Access::SessionAndStore,
                    getPurchaseReturnNumber);
    server.addRoute(QStringLiteral("/getPurchaseReturnDrafts/"), Methods::Post, Access::SessionAndStore,
                    getPurchaseReturnDrafts);
    server.addRoute(QStringLiteral("/savePurchaseReturnDraft/"), Methods::Post, Access::SessionAndStore,
                    savePurchaseReturnDraft,
                    RoleRule{QStringLiteral("purchase"), QStringLiteral("save a purchase return draft")});
    server.addRoute(QStringLiteral("/getPurchaseReturnDraftById/"), Methods::Post, Access::SessionAndStore,
                    getPurchaseReturnDraftById);
    server.addRoute(QStringLiteral("/deletePurchaseReturnDraft/"), Methods::Post, Access::SessionAndStore,
                    deletePurchaseReturnDraft,
                    RoleRule{QStringLiteral("purchase"), QStringLiteral("delete a purchase return draft")});
    server.addRoute(QStringLiteral("/getAllPurchaseReturnDateWise/"), Methods::Post, Access::SessionAndStore,
                    getAllPurchaseReturnDateWise);
}
