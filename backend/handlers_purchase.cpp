// Purchase invoices: stored ones with the stock they bring in, their drafts, the item search,
// the suppliers' column formats and what the last purchases of a SKU were.
#include "bill_checks.h"
#include "core/calculations/number_text.h"
#include "handlers.h"
#include "server.h"
#include "sku_catalogue.h"
#include "stock_ledger.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <cmath>
#include <optional>
#include <variant>

namespace {

using BillChecks::textField;

// Drafts of other kinds can sit in the same store's Kind::Drafts records, so each look-up below
// compares this kind as well as the ID and the store.
const QString kPurchaseDraft = QStringLiteral("purchase");

// A draft whose purchase was stored, or that the user discarded, is closed: it leaves the store's drafts.
ApiReply updatePurchaseDraftStatus(ApiRequest &request)
{
    const QJsonObject body = request.bodyObject();
    const QString draftID = requireText(body, QStringLiteral("draftID")).trimmed();
    // The invoice number is only echoed in the reply; nothing is stored from it.
    const QString invoiceNo = optionalText(body, QStringLiteral("invoiceNo"));
    Database &db = request.db();
    const QString storeID = request.requireStore();
    const auto draft = db.getInStore(Kind::Drafts, draftID, storeID);
    // A draft of another kind is answered exactly like a missing one, so an ID from another screen
    // cannot close it here.
    if (!draft || draft->kind != kPurchaseDraft)
        throw NotFound(QStringLiteral("Draft not found"));
    // Closing is a removal: "closed" appears in the reply only and no record keeps it. Closing the
    // same draft twice therefore ends in "Draft not found" the second time.
    db.remove(Kind::Drafts, draftID, storeID);
    return ApiReply::json(QJsonObject{{QStringLiteral("message"), QStringLiteral("Draft status updated successfully")},
                                      {QStringLiteral("draftID"), draftID},
                                      {QStringLiteral("invoiceNo"), invoiceNo},
                                      {QStringLiteral("status"), QStringLiteral("closed")}});
}

// A purchase draft record as the drafts list and the draft fetch give it: the supplier's name
// under "supplier_name" and the lines under "line_items".
QJsonObject draftRecord(const StoredDocument &draft)
{
    // Works on a copy, so the stored draft keeps its own spelling of the keys. Where both
    // spellings are present the one with the underscore wins, and the other is removed either way,
    // so a reader meets just one. savePurchaseDraft stores "supplierName" beside "line_items",
    // which is why each key is tested on its own.
    QJsonObject doc = draft.doc;
    if (!doc.contains(QLatin1String("supplier_name")))
        doc.insert(QStringLiteral("supplier_name"), doc.value(QLatin1String("supplierName")).toString());
    doc.remove(QStringLiteral("supplierName"));
    if (!doc.contains(QLatin1String("line_items")))
        doc.insert(QStringLiteral("line_items"), doc.value(QLatin1String("lineItems")).toArray());
    doc.remove(QStringLiteral("lineItems"));
    // The record's own ID replaces whatever "draftID" the document carries.
    doc.insert(QStringLiteral("draftID"), draft.id);
    return doc;
}

// Called inside the transaction of savePurchaseDraft, so picking the ID and storing the draft
// under it belong to one unit of work.
QString newPurchaseDraftID(Database &db)
{
    return db.unusedId(Kind::Drafts, QStringLiteral("PDR"));
}

// An empty form: {"drafts": [...]}, the store's open purchase drafts.
ApiReply getPurchaseDrafts(ApiRequest &request)
{
    const QString storeID = request.requireStore();
    QJsonArray drafts;
    // The listing holds the store's drafts of every kind, so the kind is filtered here. No status
    // needs checking, because a closed draft has been removed.
    for (const StoredDocument &draft : request.db().listByStore(Kind::Drafts, storeID))
        if (draft.kind == kPurchaseDraft)
            drafts.append(draftRecord(draft));
    return ApiReply::json(QJsonObject{{QStringLiteral("drafts"), drafts}});
}

// {"draftID"}: the store's purchase draft.
ApiReply getPurchaseDraftById(ApiRequest &request)
{
    const QString storeID = request.requireStore();
    const QString draftID = requireText(request.jsonBodyObject(), QStringLiteral("draftID")).trimmed();
    const auto draft = request.db().getInStore(Kind::Drafts, draftID, storeID);
    if (!draft || draft->kind != kPurchaseDraft)
        throw NotFound(QStringLiteral("Draft not found"));
    return ApiReply::json(draftRecord(*draft));
}

// The draft document of the invoice screen: an empty "draftID" makes a new draft of type
// "purchaseCustomSave"; a given one updates that draft and keeps its type. The reply is the
// record with "supplierName" and the five header values as text.
ApiReply savePurchaseDraft(ApiRequest &request)
{
    const QString storeID = request.requireStore();
    const QJsonObject body = request.jsonBodyObject();
    // Group drafts have a handler of their own and leave before the checks below, which apply to
    // the invoice screen's form, "lineItems" included.
    if (isPurchaseListGroupDraft(body))
        return savePurchaseListGroupDraft(request);
    const QString where = QStringLiteral("the draft");
    const QJsonValue lines = body.value(QLatin1String("lineItems"));
    if (!lines.isArray())
        throw BadRequest(QStringLiteral("The field \"lineItems\" must be a list."));
    // Only the shape of the lines is checked. Their contents are stored as sent, so a half-filled
    // line without batch or quantity can be saved and finished later.
    for (const QJsonValue &line : lines.toArray())
        if (!line.isObject())
            throw BadRequest(QStringLiteral("Each entry of \"lineItems\" must be an object."));
    Database &db = request.db();
    // These three live outside the transaction because the lambda changes them by reference, and
    // the reply needs the final draftID after it ends. The type and time set here are the values
    // of a new draft.
    QString draftID = optionalText(body, QStringLiteral("draftID")).trimmed();
    QString draftType = QStringLiteral("purchaseCustomSave");
    QString createdAt = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    db.transaction([&] {
        if (!draftID.isEmpty()) {
            const auto old = db.getInStore(Kind::Drafts, draftID, storeID);
            if (!old || old->kind != kPurchaseDraft)
                throw NotFound(QStringLiteral("Draft not found"));
            // The new draft's values serve as fallbacks: an old record without a text under
            // "draftType" or "createdAt" takes the defaults set above.
            draftType = old->doc.value(QLatin1String("draftType")).toString(draftType);
            createdAt = old->doc.value(QLatin1String("createdAt")).toString(createdAt);
        } else {
            draftID = newPurchaseDraftID(db);
        }
        // The document is built from nothing and not merged into the old one, so a field the
        // request leaves out, or one not listed here, is gone after an update.
        QJsonObject doc;
        for (const char *key : {"gstin", "invoiceDate", "invoiceNo", "supplierID", "supplierName", "paymentType"})
            doc.insert(QLatin1String(key), BillChecks::textField(body, QLatin1String(key), where));
        doc.insert(QStringLiteral("additionalCosts"), body.value(QLatin1String("additionalCosts")).toArray());
        doc.insert(QStringLiteral("line_items"), lines.toArray());
        doc.insert(QStringLiteral("draftType"), draftType);
        doc.insert(QStringLiteral("storeID"), storeID);
        doc.insert(QStringLiteral("createdAt"), createdAt);
        doc.insert(QStringLiteral("draftID"), draftID);
        db.put(Kind::Drafts, StoredDocument{draftID, storeID, QString(), kPurchaseDraft, doc});
    });
    // Reads back the record just put, so the reply shows what is stored. draftRecord turns the
    // supplier's key into "supplier_name"; take() removes that key while handing over its value,
    // so the reply carries the name under "supplierName" alone.
    QJsonObject reply = draftRecord(*db.getInStore(Kind::Drafts, draftID, storeID));
    reply.insert(QStringLiteral("supplierName"), reply.take(QStringLiteral("supplier_name")).toString());
    return ApiReply::json(reply);
}

// {"supplierID"} or {"entityID"}: the store's supplier, or {} for one it does not have;
// "supplierCategory" always a list.
ApiReply getSupplierByID(ApiRequest &request)
{
    const QString storeID = request.requireStore();
    const QJsonObject body = request.bodyObject();
    const QString supplierID = optionalText(body, QStringLiteral("supplierID")).trimmed();
    const QString entityID = optionalText(body, QStringLiteral("entityID")).trimmed();
    // "supplierID" wins when both are sent; "entityID" is looked at only when it is empty.
    const auto supplier = !supplierID.isEmpty() ? request.db().getInStore(Kind::Suppliers, supplierID, storeID)
                                                : storeSupplierByEntity(request.db(), storeID, entityID);
    if (!supplier)
        return ApiReply::json(QJsonObject());
    QJsonObject doc = supplier->doc;
    doc.insert(QStringLiteral("supplierID"), supplier->id);
    const QJsonValue category = doc.value(QLatin1String("supplierCategory"));
    // A category kept as text is split at its commas: "Generic, Surgical,,Baby" becomes
    // ["Generic", "Surgical", "Baby"]. A missing category reads as empty text and gives an empty
    // list, and one that is a list already stays as it is.
    if (!category.isArray()) {
        QJsonArray labels;
        for (const QString &label : category.toString().split(QLatin1Char(','), Qt::SkipEmptyParts))
            if (!label.trimmed().isEmpty())
                labels.append(label.trimmed());
        doc.insert(QStringLiteral("supplierCategory"), labels);
    }
    return ApiReply::json(doc);
}

// An empty form: the store's suppliers, as a bare list of their records, each with the keys a
// supplier choice reads as text (empty when the supplier has none): the GSTIN also as "gstin".
ApiReply getSuppliers(ApiRequest &request)
{
    const QString storeID = request.requireStore();
    QJsonArray suppliers;
    for (const StoredDocument &supplier : request.db().listByStore(Kind::Suppliers, storeID)) {
        QJsonObject doc = supplier.doc;
        doc.insert(QStringLiteral("supplierID"), supplier.id);
        // A "gstin" the record already has is kept, even an empty one; only a record without the
        // key takes its value from "gst".
        if (!doc.contains(QLatin1String("gstin")))
            doc.insert(QStringLiteral("gstin"), NumberText::textOf(doc.value(QLatin1String("gst"))));
        // Each key is written whether or not the supplier has it, so a client can read all of them
        // without testing for presence or for numbers.
        for (const char *key : {"entityName", "gst", "unitNo", "street", "locality", "area", "city", "pin", "state",
                                "contactNo", "email"})
            doc.insert(QLatin1String(key), NumberText::textOf(doc.value(QLatin1String(key))));
        suppliers.append(doc);
    }
    return ApiReply::json(suppliers);
}

// ---- stored purchases --------------------------------------------------------------------

const QString kDeletedStatus = QStringLiteral("deleted");
// The "inventoryStatus" of a deleted batch. bringIn looks for it and sets the status back to 1
// when new stock of the batch arrives.
constexpr int kDeletedBatchStatus = 7;
// The longest "skuIDList" a request may send: 500 entries pass, 501 are refused.
constexpr int kMaxSkuIDs = 500;
// The limit, in characters, of one value in a supplier's column format.
constexpr int kMaxFormatText = 16;

// A refused purchase write as the invoice screen reads it: "errors" (a list of texts) and
// "message", the first of them.
ApiReply errorsReply(const QStringList &errors, int status = 400)
{
    // value(0) gives an empty text for an empty list, where at(0) would be out of range. The first
    // text goes out under both "message" and "error".
    return ApiReply::json(QJsonObject{{QStringLiteral("errors"), QJsonArray::fromStringList(errors)},
                                      {QStringLiteral("message"), errors.value(0)},
                                      {QStringLiteral("error"), errors.value(0)}},
                          status);
}

// Runs a purchase write; what it refuses comes back in the "errors" shape. The storage's own
// failures pass on to the server's answer.
ApiReply withErrors(ApiRequest &request, ApiReply (*write)(ApiRequest &))
{
    // Only ApiError is turned into the reply; any other exception passes through. A 404 keeps its
    // status, while every other status, a 403 or 409 for instance, comes out as 400. The catch
    // sits outside the write's db.transaction, so the exception has already left the transaction
    // when it is answered.
    try {
        return write(request);
    } catch (const ApiError &e) {
        return errorsReply({e.message()}, e.status() == 404 ? 404 : 400);
    }
}

// A table name cannot be bound as an SQL parameter, so it is placed into the query text. It comes
// from tableName and not from the request.
QString purchasesTable()
{
    return QString::fromLatin1(tableName(Kind::Purchases));
}

// A deleted purchase stays among the records with this status, so code that reads purchases has to
// ask. A purchase without the field reads as empty text and counts as not deleted.
bool isDeleted(const QJsonObject &purchase)
{
    return purchase.value(QLatin1String("purchaseStatus")).toString() == kDeletedStatus;
}

// Throws instead of returning an empty result, so callers can use the record at once. An empty ID
// is refused without a look-up. The refusal is a BadRequest and not a NotFound, because the
// supplier is part of what the caller sent.
StoredDocument storeSupplier(Database &db, const QString &storeID, const QString &supplierID)
{
    const auto supplier = supplierID.isEmpty() ? std::nullopt : db.getInStore(Kind::Suppliers, supplierID, storeID);
    if (!supplier)
        throw BadRequest(QStringLiteral("The supplier \"%1\" is not one of the store's suppliers.").arg(supplierID));
    return *supplier;
}

// "entityName" goes first, with "supplierName" as the fallback. The result is empty when the
// record has neither, and callers store it as it comes.
QString supplierNameOf(const StoredDocument &supplier)
{
    const QString name = supplier.doc.value(QLatin1String("entityName")).toString();
    return name.isEmpty() ? supplier.doc.value(QLatin1String("supplierName")).toString() : name;
}

// Numbers run over all stores, as neither query is limited to one. With PUR-0041 as the highest
// the result is PUR-0042; four digits are a minimum width, so PUR-10000 follows PUR-9999.
// upsertPurchase calls this inside the transaction that stores the record, so the ID is taken and
// used together.
QString newPurchaseID(Database &db)
{
    // Sorting by length before text puts PUR-10000 above PUR-9999, which text order alone would
    // reverse. The % of the LIKE pattern is followed by a quote and not a digit, so arg() leaves
    // it alone and fills only the table name.
    const QList<QVariantMap> rows = db.select(
        QStringLiteral("SELECT id FROM %1 WHERE id LIKE 'PUR-%' ORDER BY length(id) DESC, id DESC LIMIT 1").arg(purchasesTable()));
    qint64 last = rows.isEmpty() ? 0 : rows.first().value(QStringLiteral("id")).toString().mid(4).toLongLong();
    QString id;
    // The check matters when the top ID has something other than a number after its prefix:
    // toLongLong then gives 0, counting starts at 1, and the loop climbs until it meets a free ID.
    do
        id = QStringLiteral("PUR-%1").arg(++last, 4, 10, QLatin1Char('0'));
    while (db.get(Kind::Purchases, id));
    return id;
}

// The header of a purchase document, checked: its supplier is the store's, it has an invoice
// number and an invoice date of the calendar, and no other stored invoice of the supplier has
// that number.
struct PurchaseHeader {
    // The whole stored record, so that lines, movements and the purchase take the supplier's ID
    // and name from it and not from the request.
    StoredDocument supplier;
    QString invoiceNo;
    QString invoiceDate;
    // Carried onto each batch the purchase creates, as its "aux" and "main" marks, and onto the
    // purchase record.
    bool aux = false;
};

// Called first in both upsertPurchase and editPurchase, before any stock moves. It throws on the
// first thing wrong. purchaseID is null for a new purchase; an edit passes its own ID, so that the
// invoice is not taken for a duplicate of itself.
PurchaseHeader checkedHeader(ApiRequest &request, const QJsonObject &body, const QString &purchaseID)
{
    const QString where = QStringLiteral("the purchase");
    Database &db = request.db();
    const QString storeID = request.requireStore();
    PurchaseHeader header;
    header.supplier = storeSupplier(db, storeID, textField(body, QStringLiteral("supplierID"), where));
    header.invoiceNo = textField(body, QStringLiteral("invoiceNo"), where);
    if (header.invoiceNo.isEmpty())
        throw BadRequest(QStringLiteral("The invoice number is required."));
    if (header.invoiceNo.size() > 100)
        throw BadRequest(QStringLiteral("The invoice number is too long."));
    header.invoiceDate = textField(body, QStringLiteral("invoiceDate"), where);
    // The date must be exactly ten characters besides being valid, as text such as
    // "2024-05-01T10:00" may parse too. latestLines compares these dates as plain text, which
    // orders them correctly only in this fixed form.
    if (!QDate::fromString(header.invoiceDate, Qt::ISODate).isValid() || header.invoiceDate.size() != 10)
        throw BadRequest(QStringLiteral("The invoice date \"%1\" is not a date (yyyy-MM-dd).").arg(header.invoiceDate));
    const QJsonValue aux = body.value(QLatin1String("aux"));
    if (!aux.isUndefined() && !aux.isNull() && !aux.isBool())
        throw BadRequest(QStringLiteral("The field \"aux\" must be true or false."));
    // Either source is enough: the field of the body or a request header "test" with the value
    // "aux". A missing or null field counts as false.
    header.aux = aux.toBool() || request.header("test") == "aux";
    // A purchase without a status gives NULL, and NULL <> 'deleted' is not true in SQL, so without
    // coalesce such an invoice would escape the duplicate check. Deleted purchases are left out,
    // which frees their invoice number for use again.
    const QList<QVariantMap> same = db.select(
        QStringLiteral("SELECT id FROM %1 WHERE store_id = ? AND json_extract(doc, '$.supplierID') = ? "
                       "AND json_extract(doc, '$.invoiceNo') = ? AND id <> ? "
                       "AND coalesce(json_extract(doc, '$.purchaseStatus'), '') <> ?")
            .arg(purchasesTable()),
        // A null text binds as NULL, which no ID differs from.
        {storeID, header.supplier.id, header.invoiceNo, purchaseID.isNull() ? QStringLiteral("") : purchaseID,
         kDeletedStatus});
    if (!same.isEmpty())
        throw BadRequest(QStringLiteral("Invoice %1 of this supplier is already stored.").arg(header.invoiceNo));
    return header;
}

// Checks shape only; what a line says is judged later, one line at a time, by lineStock. An empty
// list passes here: upsertPurchase then stores nothing, and editPurchase refuses it at its end.
QJsonArray checkedLines(const QJsonObject &body)
{
    const QJsonValue lines = body.value(QLatin1String("purchaseInventory"));
    if (!lines.isArray())
        throw BadRequest(QStringLiteral("The field \"purchaseInventory\" must be a list."));
    for (const QJsonValue &line : lines.toArray())
        if (!line.isObject())
            throw BadRequest(QStringLiteral("Each entry of \"purchaseInventory\" must be an object."));
    return lines.toArray();
}

// Never fails: a missing value, text that is no number, and an infinite or undefined result all
// read as 0. The last two matter because JSON cannot hold them. Quantities and MRP need a stricter
// reading, which lineStock gives them before these figures are used for stock.
double figureOf(const QJsonObject &line, const char *key)
{
    const double value = NumberText::toDouble(line.value(QLatin1String(key))).value_or(0.0);
    return std::isfinite(value) ? value : 0.0;
}

// Rounds to two decimals, halves away from zero: 12.346 becomes 12.35.
double r2(double x)
{
    return std::round(x * 100.0) / 100.0;
}

// What one line of a purchase brings in: its SKU and batch, the units of its paid and free
// packs, and why it cannot be stored when it cannot.
struct LineStock {
    QString skuID;
    QString batchNo;
    // Set whenever "refusal" is empty, so newBatch may dereference it for an accepted line.
    std::optional<StoredDocument> sku;
    // The pack text that "perPack" was worked out from; a new batch stores it as its own pack.
    QString pack;
    // Units in one pack. setBought divides by it, so it must not be 0.
    qint64 perPack = 1;
    // Paid and free packs together, in single units; above 0 for an accepted line.
    qint64 units = 0;
    // In packs, and possibly a fraction of one, as is "free"; only their sum in units has to be
    // whole.
    double paid = 0;
    double free = 0;
    // Empty means the line can be stored. When it is not empty, the units and both quantities are
    // still 0, because lineStock fills them in last.
    QString refusal;
};

// Units of paid and free packs by the batch's pack; nothing when they are not a count.
std::optional<qint64> unitsOfPacks(double paid, double free, qint64 perPack)
{
    // With 10 units to a pack, 2 paid and 0.5 free packs give 25 units, while 0.25 packs would
    // give 2.5 and are refused. The small tolerance admits sums that binary fractions cannot hold
    // exactly, such as 1.1 + 2.2. A result equal to the ledger's limit still passes.
    const double units = (paid + free) * double(perPack);
    const std::optional<qint64> whole = NumberText::nearestWhole(units);
    if (!whole || std::fabs(units - double(*whole)) > 1e-6 || *whole > StockLedger::kMaxUnits)
        return std::nullopt;
    return whole;
}

// Reports a bad line through "refusal" and does not throw for it, so each caller can choose:
// upsertPurchase leaves the line out and goes on, editPurchase stops the whole edit. The first
// failed check decides the text. Pass an existing batch's pack to count in that batch's units;
// leave it out for a line that may open a new batch.
LineStock lineStock(Database &db, const QJsonObject &line, const QString &pack = {})
{
    LineStock out;
    out.skuID = NumberText::textOf(line.value(QLatin1String("skuID"))).trimmed();
    out.batchNo = NumberText::textOf(line.value(QLatin1String("batchNo"))).trimmed();
    if (out.skuID.isEmpty()) {
        out.refusal = QStringLiteral("The line has no SKU.");
        return out;
    }
    out.sku = db.get(Kind::Skus, out.skuID);
    if (!out.sku) {
        out.refusal = QStringLiteral("SKU %1 is not in the catalogue.").arg(out.skuID);
        return out;
    }
    if (out.batchNo.isEmpty()) {
        out.refusal = QStringLiteral("The line of SKU %1 has no batch number.").arg(out.skuID);
        return out;
    }
    // The placeholder's number is reserved by the ledger, so a purchase must not bring real stock
    // in under it.
    if (out.batchNo.size() > 64 || out.batchNo == StockLedger::kPlaceholderBatch) {
        out.refusal = QStringLiteral("The batch number \"%1\" cannot be stored.").arg(out.batchNo);
        return out;
    }
    // The order of preference is the caller's pack, then the line's, then the catalogue's. The
    // batch's pack must win over the line's, since its stock is already counted in that size.
    out.pack = pack;
    if (out.pack.isEmpty())
        out.pack = NumberText::textOf(line.value(QLatin1String("pack"))).trimmed();
    if (out.pack.isEmpty())
        out.pack = out.sku->doc.value(QLatin1String("pack")).toString();
    out.perPack = StockLedger::unitsPerPack(out.pack);
    const std::optional<double> paid = NumberText::toDouble(line.value(QLatin1String("purchasedQuantity")));
    const QJsonValue freeValue = line.value(QLatin1String("freeQuantity"));
    // A free quantity that is absent, null or blank means none. Other text that is no number
    // leaves it unset, and the line is refused instead of silently losing its free packs. The paid
    // quantity gets no such allowance.
    const bool noFree = freeValue.isUndefined() || freeValue.isNull()
                        || (freeValue.isString() && freeValue.toString().trimmed().isEmpty());
    const std::optional<double> free = noFree ? std::optional<double>(0.0) : NumberText::toDouble(freeValue);
    // Each quantity must be 0 or more by itself, so a negative free count cannot be hidden by a
    // larger paid one. A line with 0 paid and 5 free packs is accepted; one with 0 of both is
    // refused below.
    const std::optional<qint64> units =
        paid && free && *paid >= 0 && *free >= 0 ? unitsOfPacks(*paid, *free, out.perPack) : std::nullopt;
    if (!units || *units == 0) {
        out.refusal = QStringLiteral("The quantity of batch %1 is not a number of packs.").arg(out.batchNo);
        return out;
    }
    const std::optional<double> mrp = NumberText::toDouble(line.value(QLatin1String("MRP")));
    // The MRP must be above 0: applyLine divides by it for the margin and uses it wherever a sale
    // price is missing.
    if (!mrp || *mrp <= 0) {
        out.refusal = QStringLiteral("The MRP of batch %1 is not a price.").arg(out.batchNo);
        return out;
    }
    // The expiry may be left out; only one that is given has to be a date.
    const QString expiry = NumberText::textOf(line.value(QLatin1String("expiryDate"))).trimmed();
    if (!expiry.isEmpty() && !QDate::fromString(expiry, Qt::ISODate).isValid()) {
        out.refusal = QStringLiteral("The expiry of batch %1 is not a date.").arg(out.batchNo);
        return out;
    }
    out.units = *units;
    out.paid = *paid;
    out.free = *free;
    return out;
}

// The effective rate of one pack with the free packs spread over it.
double rateWithFree(const QJsonObject &line, double paid, double free)
{
    // An effective price of 90 with 10 paid and 2 free packs gives 90 * 10 / 12 = 75. If every
    // pack is free the rate is 0. Without any quantity there is nothing to spread over, and the
    // effective price is returned unrounded.
    const double effective = figureOf(line, "effectivePurchasedPrice");
    return paid + free > 0 ? r2(effective * paid / (paid + free)) : effective;
}

// The batch fields a purchase line sets: prices, sale discounts and prices, expiry, supplier.
void applyLine(QJsonObject &batch, const QJsonObject &line, const LineStock &stock, const PurchaseHeader &header,
               const QString &purchaseID)
{
    // Changes the document in memory only; the caller has to store it. Stock and bought quantities
    // are not touched here, so it can run on a new batch and on one with sales alike. The line
    // must have passed lineStock, which is where "stock" comes from.
    const double mrp = figureOf(line, "MRP");
    const double effective = figureOf(line, "effectivePurchasedPrice");
    const double withFree = rateWithFree(line, stock.paid, stock.free);
    const QString gst = NumberText::textOf(line.value(QLatin1String("gst"))).trimmed();
    batch.insert(QStringLiteral("batchNo"), stock.batchNo);
    batch.insert(QStringLiteral("batchID"), stock.batchNo);
    // Written even when the line gives no expiry, so applying a line with a blank one clears the
    // date the batch had.
    batch.insert(QStringLiteral("expDate"), NumberText::textOf(line.value(QLatin1String("expiryDate"))).trimmed());
    batch.insert(QStringLiteral("purchaseDate"), header.invoiceDate);
    batch.insert(QStringLiteral("mrp"), mrp);
    batch.insert(QStringLiteral("pRate"), figureOf(line, "purchasedPrice"));
    batch.insert(QStringLiteral("effectivePurchasePrice"), effective);
    batch.insert(QStringLiteral("effectivePurchaseRateIncFreeQty"), withFree);
    // The share of the MRP left after the rate with free packs: an MRP of 100 and a rate of 75
    // give 25.
    batch.insert(QStringLiteral("margin"), mrp > 0 ? r2((mrp - withFree) / mrp * 100.0) : 0.0);
    // GST, like HSN below, is written only when the line gives one. Otherwise the batch keeps the
    // value it has, which for a new batch is the catalogue's.
    if (!gst.isEmpty())
        batch.insert(QStringLiteral("gst"), figureOf(line, "gst"));
    const QString hsn = NumberText::textOf(line.value(QLatin1String("hsn"))).trimmed();
    if (!hsn.isEmpty())
        batch.insert(QStringLiteral("hsn"), hsn);
    const QList<std::pair<const char *, const char *>> prices{{"regularBulk", "Reg_Bulk_S_Price"},
                                                               {"regularLoose", "Reg_Loose_S_Price"},
                                                               {"premiumBulk", "Pre_Bulk_S_Price"},
                                                               {"premiumLoose", "Pre_Loose_S_Price"}};
    const QList<std::pair<const char *, const char *>> discounts{
        {"regularBulk", "regBD"}, {"regularLoose", "regLD"}, {"premiumBulk", "preBD"}, {"premiumLoose", "preLD"}};
    // Each price is stored twice, under its long name in "priceDetails" and under its short key on
    // the batch itself. Both have to be written together or readers of the two places would
    // disagree.
    QJsonObject priceDetails;
    for (const auto &[name, key] : prices) {
        // A sale price that is missing, zero, negative or no number becomes the MRP, so a batch
        // never gets a price of 0 from an incomplete line.
        const double price = figureOf(line, key) > 0 ? figureOf(line, key) : mrp;
        priceDetails.insert(QLatin1String(name), price);
        batch.insert(QLatin1String(key), price);
    }
    // Discounts follow the same double storage but have no fallback: a missing one is 0.
    QJsonObject discountDetails;
    for (const auto &[name, key] : discounts) {
        discountDetails.insert(QLatin1String(name), figureOf(line, key));
        batch.insert(QLatin1String(key), figureOf(line, key));
    }
    batch.insert(QStringLiteral("priceDetails"), priceDetails);
    batch.insert(QStringLiteral("discountDetails"), discountDetails);
    batch.insert(QStringLiteral("supplierID"), header.supplier.id);
    batch.insert(QStringLiteral("supplierName"), supplierNameOf(header.supplier));
    batch.insert(QStringLiteral("purchaseID"), purchaseID);
    batch.insert(QStringLiteral("purchaseInvoiceNo"), header.invoiceNo);
}

// What was bought of a batch: its whole packs and the loose units past them.
void setBought(QJsonObject &batch, qint64 units, qint64 perPack)
{
    // 25 units at 10 to a pack are stored as 2 packs and 5 loose units. These fields tell what was
    // bought; the stock on hand is kept separately by the ledger.
    batch.insert(QStringLiteral("quantity"), units / perPack);
    batch.insert(QStringLiteral("tablets"), units % perPack);
}

// A new batch of the line, its stock brought in by the ledger, in the seed's shape.
StoredDocument newBatch(Database &db, StockLedger &ledger, const QString &storeID, const QJsonObject &line,
                        const LineStock &stock, const PurchaseHeader &header, const QString &purchaseID)
{
    // Needs a line that lineStock accepted, as the SKU is dereferenced without a test.
    const QJsonObject &sku = stock.sku->doc;
    const QString id = StockLedger::newInventoryID(db);
    // Only a true or false on the line decides loose selling; anything else falls back to the
    // catalogue's setting.
    const QJsonValue loose = line.value(QLatin1String("sellLoose"));
    // Both stock figures start at 0 because the ledger adds the units further down; writing them
    // here too would count the purchase twice. "aux" and "main" are opposites, exactly one of them
    // 1.
    QJsonObject doc{{QStringLiteral("inventoryID"), id},
                    {QStringLiteral("storeID"), storeID},
                    {QStringLiteral("skuID"), stock.skuID},
                    {QStringLiteral("skuName"), sku.value(QLatin1String("skuName"))},
                    {QStringLiteral("medicine_name"), sku.value(QLatin1String(sku.contains(QLatin1String("medicine_name"))
                                                                                  ? "medicine_name"
                                                                                  : "skuName"))},
                    {QStringLiteral("hsn"), sku.value(QLatin1String("hsn"))},
                    {QStringLiteral("pack"), stock.pack},
                    {QStringLiteral("packagingType"), sku.value(QLatin1String("packagingType"))},
                    {QStringLiteral("category"), sku.value(QLatin1String("category"))},
                    {QStringLiteral("gst"), sku.value(QLatin1String("gst"))},
                    {QStringLiteral("sellLoose"), loose.isBool() ? loose.toBool() : sku.value(QLatin1String("sellLoose")).toBool()},
                    {QStringLiteral("sellableInventory"), 0},
                    {QStringLiteral("looseInventoryDetails"), QJsonObject{{QStringLiteral("sellableInventory"), 0}}},
                    {QStringLiteral("inventoryStatus"), 1},
                    {QStringLiteral("aux"), header.aux ? 1 : 0},
                    {QStringLiteral("main"), header.aux ? 0 : 1},
                    {QStringLiteral("returned"), false}};
    if (header.aux)
        doc.insert(QStringLiteral("test"), QStringLiteral("aux"));
    // Runs after the catalogue's values are in place, so that the line's GST and HSN replace them
    // where it has any.
    applyLine(doc, line, stock, header, purchaseID);
    setBought(doc, stock.units, stock.perPack);
    StoredDocument batch{id, storeID, QString(), QString(), doc};
    // The batch is stored with no stock first, then raised by the ledger. This way its whole stock
    // comes from a movement that names the purchase and the supplier.
    db.insert(Kind::InventoryBatches, batch);
    ledger.change(batch, stock.units, {StockLedger::kPurchase, purchaseID, supplierNameOf(header.supplier)});
    return batch;
}

// Brings a line's stock in: a new batch, or more of the SKU's batch of that number when its
// MRP is the line's (or the line is to be inserted whatever it differs in). The refusal text
// when it cannot; the stored line, with the batch's "inventoryID", when it can.
std::variant<QString, QJsonObject> bringIn(Database &db, StockLedger &ledger, const QString &storeID,
                                           const QJsonObject &line, const PurchaseHeader &header,
                                           const QString &purchaseID)
{
    // This first reading uses the pack of the line or the catalogue, which is right for a new
    // batch. It also settles the SKU and batch number needed to look for an existing one. Each
    // refusal returns before anything is written, so a refused line leaves no trace in the stock.
    const LineStock stock = lineStock(db, line);
    if (!stock.refusal.isEmpty())
        return stock.refusal;
    std::optional<StoredDocument> batch = ledger.findBatch(stock.skuID, stock.batchNo);
    QJsonObject stored = line;
    if (!batch) {
        stored.insert(QStringLiteral("inventoryID"), newBatch(db, ledger, storeID, line, stock, header, purchaseID).id);
    } else {
        // The line is read again in the existing batch's pack, since its stock is counted that
        // way. If the line speaks of packs of 10 but the batch holds packs of 15, 2 packs bring in
        // 30 units and not 20.
        const LineStock own = lineStock(db, line, batch->doc.value(QLatin1String("pack")).toString());
        if (!own.refusal.isEmpty())
            return own.refusal;
        const double mrp = figureOf(line, "MRP");
        const double held = NumberText::toDouble(batch->doc.value(QLatin1String("mrp"))).value_or(0.0);
        // Only a JSON true forces the insertion; the text "true" or the number 1 does not.
        const bool forced = line.value(QLatin1String("forcedInsertion")).toBool();
        // A difference of up to half a hundredth passes as rounding; 50.00 against 50.01 is
        // refused. A batch whose MRP cannot be read counts as 0, and so takes more stock only when
        // forced.
        if (std::fabs(mrp - held) > 0.005 && !forced)
            return QStringLiteral("Batch %1 of this SKU is in stock at MRP %2.").arg(stock.batchNo, NumberText::textOf(held));
        // Without force the batch keeps its own prices, expiry and supplier and just gains stock.
        // With force the line overwrites them, for the units already on hand too.
        if (forced)
            applyLine(batch->doc, line, own, header, purchaseID);
        // A batch deleted earlier is sellable again once new stock of it comes in.
        if (batch->doc.value(QLatin1String("inventoryStatus")).toInt() == kDeletedBatchStatus)
            batch->doc.insert(QStringLiteral("inventoryStatus"), 1);
        // Comes after the changes to prices and status, because nothing else on this path hands
        // the changed batch on to be stored.
        ledger.change(*batch, own.units, {StockLedger::kPurchase, purchaseID, supplierNameOf(header.supplier)});
        stored.insert(QStringLiteral("inventoryID"), batch->id);
    }
    // Kept on the line so that getRetailPurchaseLastMargin can give the rate without working it
    // out again. Both readings of the line see the same quantities, so either one would do here.
    stored.insert(QStringLiteral("effectivePurchaseRateIncFreeQty"), rateWithFree(line, stock.paid, stock.free));
    return stored;
}

// One invoice brings a batch in on one line, so its edit can name the line by the batch.
QString batchKey(const QJsonObject &line)
{
    // The line break keeps the two parts apart: SKU "A1" with batch "2" and SKU "A" with batch
    // "12" would otherwise give the same key. The comparison respects letter case.
    return NumberText::textOf(line.value(QLatin1String("skuID"))).trimmed() + QLatin1Char('\n')
           + NumberText::textOf(line.value(QLatin1String("batchNo"))).trimmed();
}

// One wording for both writes: upsertPurchase gives it as a line's "reason", and editPurchase puts
// the row number before it.
QString repeatedBatch(const QJsonObject &line)
{
    return QStringLiteral("Batch %1 of this SKU is on another line of the invoice.")
        .arg(NumberText::textOf(line.value(QLatin1String("batchNo"))).trimmed());
}

// The purchase record: the document's header as sent, its lines as stored.
QJsonObject purchaseRecord(const QJsonObject &body, const PurchaseHeader &header, const QString &purchaseID,
                           const QString &storeID, const QJsonArray &lines)
{
    // Starts from the whole body, so header fields this code does not know are kept. The checked
    // values are written over it afterwards and win over what was sent.
    QJsonObject doc = body;
    // These keys steer the request and do not describe the purchase. The lines are dropped with
    // them because the stored ones, with their batch IDs and rates, take their place.
    for (const char *key : {"purchaseInventory", "negativeInventoryToAdjust", "force", "oldSupplierID", "oldAux"})
        doc.remove(QLatin1String(key));
    doc.insert(QStringLiteral("purchaseID"), purchaseID);
    doc.insert(QStringLiteral("storeID"), storeID);
    doc.insert(QStringLiteral("supplierID"), header.supplier.id);
    doc.insert(QStringLiteral("supplierName"), supplierNameOf(header.supplier));
    doc.insert(QStringLiteral("invoiceNo"), header.invoiceNo);
    doc.insert(QStringLiteral("invoiceDate"), header.invoiceDate);
    doc.insert(QStringLiteral("aux"), header.aux);
    doc.insert(QStringLiteral("noOfItems"), lines.size());
    doc.insert(QStringLiteral("purchaseInventory"), lines);
    // Readers can rely on a list here, even if the request sent nothing or something else.
    if (!doc.value(QLatin1String("additionalCosts")).isArray())
        doc.insert(QStringLiteral("additionalCosts"), QJsonArray());
    return doc;
}

// Who stored a purchase, as the history names them: the user's name, else their ID.
QString createdByOf(ApiRequest &request)
{
    // Trimming covers a user with only one of the two names, and turns the lone space of a user
    // with neither into an empty text, which selects the ID.
    const QJsonObject &user = request.user().doc;
    const QString name = (user.value(QLatin1String("firstName")).toString() + QLatin1Char(' ')
                          + user.value(QLatin1String("lastName")).toString())
                             .trimmed();
    return name.isEmpty() ? request.user().id : name;
}

// The submission document's "purchaseData": each line's batch comes in as stock with its
// movement, the named open negative stock is settled against them, and the purchase is
// stored. Lines that cannot be stored come back in "not_inserted_combinations", each with
// its "reason"; the rest is stored without them.
ApiReply upsertPurchase(ApiRequest &request)
{
    const QString storeID = request.requireStore();
    const QJsonObject body = request.jsonBodyObject();
    Database &db = request.db();
    StockLedger ledger(db, storeID);
    // Declared outside the transaction because the reply is built from both after it has ended.
    QJsonArray notInserted;
    QString purchaseID;
    db.transaction([&] {
        // The null ID says there is no stored purchase to leave out of the duplicate check. A
        // header that fails throws and ends the request, unlike a bad line, which is only set
        // aside.
        const PurchaseHeader header = checkedHeader(request, body, QString());
        const QJsonArray lines = checkedLines(body);
        purchaseID = newPurchaseID(db);
        QJsonArray stored;
        QSet<QString> batches;
        for (const QJsonValue &value : lines) {
            // A repeated batch is caught before bringIn runs. Otherwise the second line would find
            // the batch the first had just made and add its stock to it.
            const auto result = batches.contains(batchKey(value.toObject()))
                                    ? std::variant<QString, QJsonObject>(repeatedBatch(value.toObject()))
                                    : bringIn(db, ledger, storeID, value.toObject(), header, purchaseID);
            // The key is remembered whether or not the line came in, so a further line of the same
            // SKU and batch is turned away in both cases.
            batches.insert(batchKey(value.toObject()));
            if (const QString *refusal = std::get_if<QString>(&result)) {
                QJsonObject line = value.toObject();
                line.insert(QStringLiteral("reason"), *refusal);
                notInserted.append(line);
            } else {
                stored.append(std::get<QJsonObject>(result));
            }
        }
        // Has to follow the loop, so that the stock of this purchase is there to settle against.
        ledger.settleAdjustments(body.value(QLatin1String("negativeInventoryToAdjust")), purchaseID);
        // Ending normally, and not with an exception, lets the reply list the reason of each line.
        // The cleared ID tells the client, and the choice of message below, that no purchase was
        // made.
        if (stored.isEmpty()) {
            purchaseID.clear();
            return;
        }
        QJsonObject doc = purchaseRecord(body, header, purchaseID, storeID, stored);
        doc.insert(QStringLiteral("createdAt"), nowIsoUtc());
        doc.insert(QStringLiteral("createdBy"), createdByOf(request));
        db.insert(Kind::Purchases, StoredDocument{purchaseID, storeID, QString(), QString(), doc});
    });
    return ApiReply::json(QJsonObject{{QStringLiteral("message"), purchaseID.isEmpty()
                                                                      ? QStringLiteral("No line of the purchase was stored")
                                                                      : QStringLiteral("Purchase stored successfully")},
                                      {QStringLiteral("purchaseID"), purchaseID},
                                      {QStringLiteral("not_inserted_combinations"), notInserted}});
}

// The entry check of both edit and delete. A missing purchase, or one of another store, is a
// NotFound and keeps its 404 through withErrors; a deleted one is a BadRequest, so it can be
// neither edited nor deleted again.
StoredDocument storePurchase(Database &db, const QString &storeID, const QString &purchaseID)
{
    const auto purchase = purchaseID.isEmpty() ? std::nullopt : db.getInStore(Kind::Purchases, purchaseID, storeID);
    if (!purchase)
        throw NotFound(QStringLiteral("Purchase %1 not found").arg(purchaseID));
    if (isDeleted(purchase->doc))
        throw BadRequest(QStringLiteral("Purchase %1 is deleted.").arg(purchaseID));
    return *purchase;
}

// The stored line's batch, and the units the line brought into it.
struct StoredLine {
    // The batch as it is now, with any sales and changes since the purchase.
    StoredDocument batch;
    qint64 units = 0;
};

// The units are not stored on the line but worked out again from its quantities in the batch's
// present pack. Edit and delete both depend on this giving the number that was once brought in.
// Throws when the batch is gone or the stored line no longer passes lineStock.
StoredLine storedLine(Database &db, const QString &storeID, const QJsonObject &line)
{
    const QString inventoryID = NumberText::textOf(line.value(QLatin1String("inventoryID"))).trimmed();
    const auto batch = inventoryID.isEmpty() ? std::nullopt : db.getInStore(Kind::InventoryBatches, inventoryID, storeID);
    if (!batch)
        throw BadRequest(QStringLiteral("Batch %1 of the purchase is no longer in the store.").arg(inventoryID));
    const LineStock stock = lineStock(db, line, batch->doc.value(QLatin1String("pack")).toString());
    if (!stock.refusal.isEmpty())
        throw BadRequest(stock.refusal);
    return {*batch, stock.units};
}

// The "purchaseData" of a saved purchase, edited: lines by "inventoryID" move their batch's
// stock by the difference, lines without one come in as on a new purchase, and the stored
// lines the edit no longer lists take their stock out again. All or nothing.
ApiReply editPurchase(ApiRequest &request)
{
    const QString storeID = request.requireStore();
    const QJsonObject body = request.jsonBodyObject();
    Database &db = request.db();
    StockLedger ledger(db, storeID);
    const QString purchaseID = textField(body, QStringLiteral("purchaseID"), QStringLiteral("the purchase"));
    db.transaction([&] {
        StoredDocument purchase = storePurchase(db, storeID, purchaseID);
        const PurchaseHeader header = checkedHeader(request, body, purchaseID);
        const QJsonArray lines = checkedLines(body);
        // The lines as stored, by batch ID. They are the measure for what an edited line changes
        // and for which lines the edit has dropped.
        QHash<QString, QJsonObject> before;
        for (const QJsonValue &value : purchase.doc.value(QLatin1String("purchaseInventory")).toArray())
            before.insert(value.toObject().value(QLatin1String("inventoryID")).toString(), value.toObject());
        const QString party = supplierNameOf(header.supplier);
        QJsonArray stored;
        // The batches the edit has named so far; what is in "before" but not in here at the end
        // was dropped.
        QSet<QString> kept;
        QSet<QString> batches;
        // The batches of existing lines are noted before the main loop, so a new line that repeats
        // one is caught even if it stands above that line in the invoice.
        for (const QJsonValue &value : lines)
            if (!NumberText::textOf(value.toObject().value(QLatin1String("inventoryID"))).trimmed().isEmpty())
                batches.insert(batchKey(value.toObject()));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QJsonObject line = lines.at(i).toObject();
            const QString inventoryID = NumberText::textOf(line.value(QLatin1String("inventoryID"))).trimmed();
            if (inventoryID.isEmpty()) {
                // Any refused row throws out of the transaction, where upsertPurchase would only
                // set the line aside. An edit is therefore never half applied.
                if (batches.contains(batchKey(line)))
                    throw BadRequest(QStringLiteral("Row %1: %2").arg(i + 1).arg(repeatedBatch(line)));
                batches.insert(batchKey(line));
                const auto result = bringIn(db, ledger, storeID, line, header, purchaseID);
                if (const QString *refusal = std::get_if<QString>(&result))
                    throw BadRequest(QStringLiteral("Row %1: %2").arg(i + 1).arg(*refusal));
                stored.append(std::get<QJsonObject>(result));
                continue;
            }
            // The first test keeps an edit from reaching batches of other purchases by their ID.
            // The second stops one batch from being listed twice, which would apply its difference
            // in stock twice.
            if (!before.contains(inventoryID) || kept.contains(inventoryID))
                throw BadRequest(QStringLiteral("Row %1 names batch %2, which this purchase did not bring in.")
                                     .arg(i + 1)
                                     .arg(inventoryID));
            kept.insert(inventoryID);
            // Read from the stored line and not from the request, so the difference is taken from
            // what was really brought in. "batch" refers into this object, which has to stay alive
            // as long as it is used.
            StoredLine old = storedLine(db, storeID, before.value(inventoryID));
            StoredDocument &batch = old.batch;
            const LineStock now = lineStock(db, line, batch.doc.value(QLatin1String("pack")).toString());
            if (!now.refusal.isEmpty())
                throw BadRequest(QStringLiteral("Row %1: %2").arg(i + 1).arg(now.refusal));
            // A line cannot be moved to another SKU, because the batch and its past movements
            // belong to the first one. That takes dropping the line and adding a new one.
            if (now.skuID != batch.doc.value(QLatin1String("skuID")).toString())
                throw BadRequest(QStringLiteral("Row %1: batch %2 is not of SKU %3.").arg(i + 1).arg(inventoryID, now.skuID));
            // The batch number may be corrected, but not to one another batch of the SKU already
            // has. findBatch returning this same batch is the normal case of an unchanged number.
            if (const auto other = ledger.findBatch(now.skuID, now.batchNo); other && other->id != batch.id)
                throw BadRequest(QStringLiteral("Row %1: batch %2 of this SKU is already in the store.")
                                     .arg(i + 1)
                                     .arg(now.batchNo));
            applyLine(batch.doc, line, now, header, purchaseID);
            // What the batch records as bought moves by the same difference as its stock. With 10
            // to a pack, 2 packs on record and a line raised from 2 to 3 packs, it becomes 20 + 30
            // - 20 = 30 units, or 3 packs. The result is held at 0 or more.
            const qint64 bought = StockLedger::unitsOf(batch.doc.value(QLatin1String("quantity")).toInteger(),
                                                       batch.doc.value(QLatin1String("tablets")).toInteger(),
                                                       now.perPack, now.batchNo);
            setBought(batch.doc, std::max<qint64>(0, bought + now.units - old.units), now.perPack);
            const qint64 change = now.units - old.units;
            // An unchanged quantity makes no movement, but prices, expiry or batch number may have
            // changed, so the batch is still stored. A rise is booked as a purchase and a fall as
            // a purchase edit.
            if (change == 0)
                db.put(Kind::InventoryBatches, batch);
            else
                ledger.change(batch, change,
                              {change > 0 ? StockLedger::kPurchase : StockLedger::kPurchaseEdit, purchaseID, party});
            // The line is kept as sent, with its rate worked out anew and without the keys that
            // only mark rows on the editing screen.
            QJsonObject out = line;
            out.insert(QStringLiteral("effectivePurchaseRateIncFreeQty"), rateWithFree(line, now.paid, now.free));
            for (const char *key : {"oldBatchNo", "isRowEdited", "isNewRowAdded"})
                out.remove(QLatin1String(key));
            stored.append(out);
        }
        // Dropped lines give back their full units. This runs after the other rows, so replacing a
        // line by a new one of the same batch first adds and then takes out: 30 new units against
        // 20 old ones leave 10 more.
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            if (kept.contains(it.key()))
                continue;
            StoredLine gone = storedLine(db, storeID, it.value());
            ledger.change(gone.batch, -gone.units, {StockLedger::kPurchaseEdit, purchaseID, party});
        }
        // An invoice left without lines is refused at the end; the exception leaves the
        // transaction, so the withdrawals above are not kept.
        if (stored.isEmpty())
            throw BadRequest(QStringLiteral("A purchase needs at least one line; delete it instead."));
        QJsonObject doc = purchaseRecord(body, header, purchaseID, storeID, stored);
        // The new document is built from the request, so the time and the author of the first
        // storing have to be carried over from the old one.
        doc.insert(QStringLiteral("createdAt"), purchase.doc.value(QLatin1String("createdAt")));
        doc.insert(QStringLiteral("createdBy"), purchase.doc.value(QLatin1String("createdBy")).toString());
        doc.insert(QStringLiteral("updatedAt"), nowIsoUtc());
        purchase.doc = doc;
        db.put(Kind::Purchases, purchase);
    });
    return ApiReply::json(QJsonObject{{QStringLiteral("message"), QStringLiteral("Purchase updated successfully")},
                                      {QStringLiteral("purchaseID"), purchaseID}});
}

// {"purchaseID", "supplierID", "purchaseDate", "isAux"}: the purchase is marked deleted and the
// stock its lines brought in goes out again; refused when some of it was sold or moved since.
ApiReply deleteCompletePurchase(ApiRequest &request)
{
    const QString storeID = request.requireStore();
    const QJsonObject body = request.jsonBodyObject();
    Database &db = request.db();
    StockLedger ledger(db, storeID);
    const QString where = QStringLiteral("the purchase");
    const QString purchaseID = textField(body, QStringLiteral("purchaseID"), where);
    const QString supplierID = textField(body, QStringLiteral("supplierID"), where);
    db.transaction([&] {
        StoredDocument purchase = storePurchase(db, storeID, purchaseID);
        // A cross-check that the client means the purchase it names; an empty supplier ID skips
        // it.
        if (!supplierID.isEmpty() && supplierID != purchase.doc.value(QLatin1String("supplierID")).toString())
            throw BadRequest(QStringLiteral("Purchase %1 is not of supplier %2.").arg(purchaseID, supplierID));
        const QString party = purchase.doc.value(QLatin1String("supplierName")).toString();
        for (const QJsonValue &value : purchase.doc.value(QLatin1String("purchaseInventory")).toArray()) {
            StoredLine line = storedLine(db, storeID, value.toObject());
            // Compares with the batch's whole stock, whichever purchase it came from. If the
            // purchase brought in 20 units and 15 are left, the deletion is refused. The throw
            // leaves the transaction, so batches already reduced in earlier rounds of the loop are
            // not left that way.
            const qint64 stock = StockLedger::stockOf(line.batch);
            if (stock < line.units)
                throw BadRequest(QStringLiteral("Batch %1 holds %2 of the %3 units this purchase brought in; the "
                                                "rest was sold or moved, so the purchase cannot be deleted.")
                                     .arg(line.batch.doc.value(QLatin1String("batchNo")).toString())
                                     .arg(stock)
                                     .arg(line.units));
            ledger.change(line.batch, -line.units, {StockLedger::kPurchaseDeleted, purchaseID, party});
        }
        // The record stays, with its lines. From here on it is passed over by latestLines and by
        // the duplicate check on invoice numbers, and storePurchase refuses it.
        purchase.doc.insert(QStringLiteral("purchaseStatus"), kDeletedStatus);
        purchase.doc.insert(QStringLiteral("deletedAt"), nowIsoUtc());
        db.put(Kind::Purchases, purchase);
    });
    return ApiReply::json(QJsonObject{{QStringLiteral("message"), QStringLiteral("Purchase deleted successfully")},
                                      {QStringLiteral("purchaseID"), purchaseID}});
}

// A route takes a handler with the request as its only argument, so each write gets a small
// function like this one that binds it to withErrors.
ApiReply upsertPurchaseReply(ApiRequest &request)
{
    return withErrors(request, upsertPurchase);
}

// A purchase the store does not have comes back as 404; a refused row or header comes back as 400.
ApiReply editPurchaseReply(ApiRequest &request)
{
    return withErrors(request, editPurchase);
}

ApiReply deleteCompletePurchaseReply(ApiRequest &request)
{
    return withErrors(request, deleteCompletePurchase);
}

// ---- what the last purchases were -----------------------------------------------------------

QStringList skuIDList(const QJsonObject &body)
{
    const QJsonValue list = body.value(QLatin1String("skuIDList"));
    if (!list.isArray())
        throw BadRequest(QStringLiteral("The field \"skuIDList\" must be a list."));
    // The limit counts the entries as sent, before repeated ones are dropped.
    if (list.toArray().size() > kMaxSkuIDs)
        throw BadRequest(QStringLiteral("The field \"skuIDList\" names more than %1 SKUs.").arg(kMaxSkuIDs));
    QStringList ids;
    for (const QJsonValue &id : list.toArray()) {
        if (!id.isString())
            throw BadRequest(QStringLiteral("Each entry of \"skuIDList\" must be a SKU ID."));
        // Repeats go and the first place of each ID is kept, so replies can follow the order of
        // the request. The search through the list stays short because of the limit above.
        if (!ids.contains(id.toString().trimmed()))
            ids.append(id.toString().trimmed());
    }
    return ids;
}

// The latest line of each SKU on the store's purchases from the supplier (deleted ones aside),
// of invoices dated on or before `until` when it is given; later invoices, then later stored, win.
QHash<QString, QJsonObject> latestLines(Database &db, const QString &storeID, const QString &supplierID,
                                        const QStringList &skuIDs, const QString &until = {})
{
    // Reads all of the store's purchases and keeps the best line per SKU as it goes, so the order
    // in which they are listed does not matter. SKUs without a matching line are simply absent
    // from the result.
    const QSet<QString> wanted(skuIDs.cbegin(), skuIDs.cend());
    QHash<QString, QJsonObject> latest;
    // The sort key of the line held in "latest" for each SKU; the two always change together.
    QHash<QString, QString> when;
    for (const StoredDocument &purchase : db.listByStore(Kind::Purchases, storeID)) {
        const QJsonObject &doc = purchase.doc;
        if (isDeleted(doc) || doc.value(QLatin1String("supplierID")).toString() != supplierID)
            continue;
        const QString date = doc.value(QLatin1String("invoiceDate")).toString();
        // Text comparison is enough because the dates are stored as yyyy-MM-dd. An invoice of the
        // very day of the limit still counts.
        if (!until.isEmpty() && date > until)
            continue;
        // Compared as one text: invoice date first, then the time of storing, then the ID. An
        // invoice of 2024-05-02 beats one of 2024-05-01 even if it was stored earlier.
        const QString order = date + QLatin1Char(' ') + doc.value(QLatin1String("createdAt")).toString()
                              + QLatin1Char(' ') + purchase.id;
        for (const QJsonValue &value : doc.value(QLatin1String("purchaseInventory")).toArray()) {
            const QJsonObject line = value.toObject();
            const QString skuID = line.value(QLatin1String("skuID")).toString();
            // Only a strictly greater key keeps the held line. Two lines of one SKU on the same
            // purchase have equal keys, so the later line replaces the earlier.
            if (!wanted.contains(skuID) || (when.contains(skuID) && when.value(skuID) > order))
                continue;
            // The purchase's ID and date belong to its header and not to the line, so they are
            // added to a copy for the callers.
            QJsonObject withDate = line;
            withDate.insert(QStringLiteral("purchaseID"), purchase.id);
            withDate.insert(QStringLiteral("invoiceDate"), date);
            latest.insert(skuID, withDate);
            when.insert(skuID, order);
        }
    }
    return latest;
}

// {"skuIDList", "supplierID"}: per SKU bought from the supplier, its latest purchase's sale
// discounts and its paid and free quantities.
ApiReply getLatestPurchaseForSkuID(ApiRequest &request)
{
    const QString storeID = request.requireStore();
    const QJsonObject body = request.jsonBodyObject();
    const QStringList ids = skuIDList(body);
    const QString supplierID = textField(body, QStringLiteral("supplierID"), QStringLiteral("the request"));
    // Without a date limit, so an invoice dated in the future counts as well.
    const QHash<QString, QJsonObject> latest = latestLines(request.db(), storeID, supplierID, ids);
    QJsonArray out;
    // Follows the request's order, which the hash would not keep. A SKU not bought from this
    // supplier is left out, so the reply can be shorter than the list.
    for (const QString &skuID : ids) {
        if (!latest.contains(skuID))
            continue;
        const QJsonObject line = latest.value(skuID);
        QJsonObject entry{{QStringLiteral("skuID"), skuID},
                          {QStringLiteral("purchaseID"), line.value(QLatin1String("purchaseID"))},
                          {QStringLiteral("invoiceDate"), line.value(QLatin1String("invoiceDate"))}};
        for (const char *key : {"regBD", "regLD", "preBD", "preLD", "purchasedQuantity", "freeQuantity"})
            entry.insert(QLatin1String(key), NumberText::textOf(line.value(QLatin1String(key))));
        out.append(entry);
    }
    return ApiReply::json(out);
}

// {"supplierID", "invoiceDate", "skuIDList"}: {"lastMargins": {skuID: {...}}}, the effective
// rate with free packs and the MRP of each SKU's latest purchase from the supplier dated on or
// before the invoice date.
ApiReply getRetailPurchaseLastMargin(ApiRequest &request)
{
    const QString storeID = request.requireStore();
    const QJsonObject body = request.jsonBodyObject();
    const QStringList ids = skuIDList(body);
    const QString where = QStringLiteral("the request");
    const QString supplierID = textField(body, QStringLiteral("supplierID"), where);
    const QString date = textField(body, QStringLiteral("invoiceDate"), where);
    // Besides catching bad dates this refuses an empty one, which latestLines would take as no
    // limit at all.
    if (!QDate::fromString(date, Qt::ISODate).isValid())
        throw BadRequest(QStringLiteral("The invoice date \"%1\" is not a date (yyyy-MM-dd).").arg(date));
    const QHash<QString, QJsonObject> latest = latestLines(request.db(), storeID, supplierID, ids, date);
    QJsonObject margins;
    for (const QString &skuID : ids) {
        if (!latest.contains(skuID))
            continue;
        const QJsonObject line = latest.value(skuID);
        const double paid = figureOf(line, "purchasedQuantity");
        const double free = figureOf(line, "freeQuantity");
        // The rate stored with the line is preferred. It is worked out from price and quantities
        // only for a line that lacks it.
        const double rate = line.contains(QLatin1String("effectivePurchaseRateIncFreeQty"))
                                ? figureOf(line, "effectivePurchaseRateIncFreeQty")
                                : rateWithFree(line, paid, free);
        margins.insert(skuID, QJsonObject{{QStringLiteral("effectivePurchaseRateIncFreeQty"), rate},
                                          {QStringLiteral("mrp"), figureOf(line, "MRP")},
                                          {QStringLiteral("purchaseID"), line.value(QLatin1String("purchaseID"))},
                                          {QStringLiteral("invoiceDate"), line.value(QLatin1String("invoiceDate"))}});
    }
    return ApiReply::json(QJsonObject{{QStringLiteral("lastMargins"), margins}});
}

// ---- the item search ------------------------------------------------------------------------

// {"search_data", "resultCount", "requestID"}: {"requestID": the number as text, "result": the
// SKUs as a purchase row takes them}.
ApiReply searchProductForPurchases(ApiRequest &request)
{
    const QString storeID = request.requireStore();
    const ItemSearchRequest search = readItemSearch(request);
    Database &db = request.db();
    const QList<StoredDocument> skus = SkuCatalogue::searchSkus(db, search.text, search.resultCount);
    // The store's own settings are fetched once for all SKUs found, and not again for each of them
    // in the loop.
    const QHash<QString, SkuCatalogue::StoreValues> values = SkuCatalogue::storeValues(db, storeID, skus);
    QJsonArray result;
    for (const StoredDocument &sku : skus) {
        const QJsonObject &doc = sku.doc;
        // SKUs without a separate medicine name show their SKU name instead.
        QString name = doc.value(QLatin1String("medicine_name")).toString();
        if (name.isEmpty())
            name = doc.value(QLatin1String("skuName")).toString();
        result.append(QJsonObject{{QStringLiteral("skuID"), sku.id},
                                  {QStringLiteral("medicine_name"), name},
                                  {QStringLiteral("skuName"), doc.value(QLatin1String("skuName")).toString()},
                                  {QStringLiteral("pack"), doc.value(QLatin1String("pack")).toString()},
                                  {QStringLiteral("hsn"), NumberText::textOf(doc.value(QLatin1String("hsn")))},
                                  {QStringLiteral("packagingType"), doc.value(QLatin1String("packagingType")).toString()},
                                  {QStringLiteral("gst"), NumberText::textOf(doc.value(QLatin1String("gst")))},
                                  {QStringLiteral("sellLoose"), values.value(sku.id).sellLoose}});
    }
    // The request's own ID goes back with the result, so a client can tell which of several
    // searches is answered.
    return ApiReply::json(QJsonObject{{QStringLiteral("requestID"), search.requestID}, {QStringLiteral("result"), result}});
}

// ---- suppliers' column formats --------------------------------------------------------------

// The keys of a column format; every value is text.
const QStringList kFormatKeys{QStringLiteral("rowStartIndex"), QStringLiteral("skuNameIndex"),
                              QStringLiteral("packIndex"),     QStringLiteral("batchIndex"),
                              QStringLiteral("expiryIndex"),   QStringLiteral("quantityIndex"),
                              QStringLiteral("freeIndex"),     QStringLiteral("MRPIndex"),
                              QStringLiteral("purchaseRateIndex"), QStringLiteral("disc1Index"),
                              QStringLiteral("disc2Index"),    QStringLiteral("SGSTIndex"),
                              QStringLiteral("CGSTIndex"),     QStringLiteral("IGSTIndex"),
                              QStringLiteral("HSNIndex"),      QStringLiteral("supplierID"),
                              QStringLiteral("disc1AmountIndex"), QStringLiteral("saleRateIndex"),
                              QStringLiteral("amountIndex")};

// One record per store and supplier: store "S1" and supplier "X2" share the ID "S1:X2", so saving
// again replaces the earlier format.
QString localFormatID(const QString &storeID, const QString &supplierID)
{
    return storeID + QLatin1Char(':') + supplierID;
}

// Holds no store ID, so all stores that have the supplier read the same format. The code here only
// reads it; saveSupplierLocalFormat writes under the local ID.
QString globalFormatID(const QString &supplierID)
{
    return QStringLiteral("global:") + supplierID;
}

// The look-up is by ID alone, because the predefined format is not tied to a store. A missing
// record and one without a "format" both give an empty object.
QJsonObject formatOf(Database &db, const QString &id)
{
    const auto record = db.get(Kind::SupplierFormats, id);
    return record ? record->doc.value(QLatin1String("format")).toObject() : QJsonObject();
}

// {"supplierID"}: {"globalFormat": the supplier's predefined format, "localFormat": the
// store's own}, each {} when there is none.
ApiReply getSupplierExcelFormat(ApiRequest &request)
{
    const QString storeID = request.requireStore();
    Database &db = request.db();
    const QString supplierID = textField(request.bodyObject(), QStringLiteral("supplierID"), QStringLiteral("the request"));
    // The supplier has to be one of the store's before either format is given, the predefined one
    // included.
    const auto supplier = supplierID.isEmpty() ? std::nullopt : db.getInStore(Kind::Suppliers, supplierID, storeID);
    if (!supplier)
        throw NotFound(QStringLiteral("Supplier not found"));
    return ApiReply::json(QJsonObject{{QStringLiteral("globalFormat"), formatOf(db, globalFormatID(supplierID))},
                                      {QStringLiteral("localFormat"), formatOf(db, localFormatID(storeID, supplierID))}});
}

// The store's own format of a supplier: its known keys, each a short text (the first data
// row in digits, the rest column letters), replace the one kept before.
ApiReply saveSupplierLocalFormat(ApiRequest &request)
{
    const QString storeID = request.requireStore();
    const QJsonObject body = request.jsonBodyObject();
    Database &db = request.db();
    const QString supplierID = storeSupplier(db, storeID, textField(body, QStringLiteral("supplierID"), QStringLiteral("the format"))).id;
    QJsonObject format;
    // Going through the known keys, and not through the body, leaves out anything else that was
    // sent. A key that is missing or null is not stored, and since the whole format is replaced,
    // its earlier value is lost.
    for (const QString &key : kFormatKeys) {
        const QJsonValue value = body.value(key);
        if (value.isUndefined() || value.isNull())
            continue;
        if (!value.isString())
            throw BadRequest(QStringLiteral("The field \"%1\" of the format must be text.").arg(key));
        const QString text = value.toString();
        // The supplier's ID is among the known keys but is no column. It is only checked to be
        // text here, passes by the length limit, and is set below from the supplier's record.
        if (key == QLatin1String("supplierID"))
            continue;
        if (text.size() > kMaxFormatText)
            throw BadRequest(QStringLiteral("The field \"%1\" of the format is too long.").arg(key));
        // An empty first row is allowed and means none was chosen; anything else must read as a
        // whole number.
        if (key == QLatin1String("rowStartIndex") && !text.isEmpty() && !NumberText::toWhole(text))
            throw BadRequest(QStringLiteral("The first data row of the format must be a number."));
        format.insert(key, text);
    }
    format.insert(QStringLiteral("supplierID"), supplierID);
    const QString id = localFormatID(storeID, supplierID);
    db.put(Kind::SupplierFormats,
           StoredDocument{id, storeID, QString(), QString(),
                          QJsonObject{{QStringLiteral("formatID"), id},
                                      {QStringLiteral("storeID"), storeID},
                                      {QStringLiteral("supplierID"), supplierID},
                                      {QStringLiteral("format"), format},
                                      {QStringLiteral("updatedAt"), nowIsoUtc()}}});
    return ApiReply::json(QJsonObject{{QStringLiteral("message"), QStringLiteral("Format saved successfully")},
                                      {QStringLiteral("localFormat"), format}});
}

// ---- product names of a stock file mapped to SKUs -------------------------------------------

// The store's newest batch of each SKU (the placeholder of stock sold beyond it aside): its
// sales discounts are the ones a new batch of the SKU starts from.
QHash<QString, QJsonObject> newestBatches(Database &db, const QString &storeID, const QStringList &skuIDs)
{
    QHash<QString, QJsonObject> newest;
    // Without SKUs the result is known to be empty, and the query is saved.
    if (skuIDs.isEmpty())
        return newest;
    // The IDs travel as one JSON text that json_each unfolds in the query. This needs a single
    // bound value however many SKUs there are, and no ID becomes part of the SQL text.
    const QString ids = QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(skuIDs)).toJson(QJsonDocument::Compact));
    // Rows come in the order of their rowid and each insert replaces the one before, so the last
    // stored batch of a SKU is the one left.
    for (const QVariantMap &row :
         db.select(QStringLiteral("SELECT doc FROM %1 WHERE store_id = ? AND json_extract(doc, '$.skuID') IN "
                                  "(SELECT value FROM json_each(?)) ORDER BY rowid")
                       .arg(QString::fromLatin1(tableName(Kind::InventoryBatches))),
                   {storeID, ids})) {
        const QJsonObject batch = QJsonDocument::fromJson(row.value(QStringLiteral("doc")).toString().toUtf8()).object();
        if (!StockLedger::isPlaceholder(batch))
            newest.insert(batch.value(QLatin1String("skuID")).toString(), batch);
    }
    return newest;
}

// The catalogue's SKUs by name without regard to case; a name only a marked duplicate bears
// leads to the SKU it duplicates, and of two SKUs of one name the first listed counts.
QHash<QString, QString> skusByFoldedName(Database &db)
{
    // Names of SKUs in their own right and names of marked duplicates are gathered apart, so the
    // first kind can take precedence whatever the order of the rows.
    QHash<QString, QString> own;
    QHash<QString, QString> throughDuplicate;
    for (const QVariantMap &row : db.select(QStringLiteral("SELECT s.id AS id, json_extract(s.doc, '$.skuName') AS name, "
                                                           "a.sku_id AS canonical FROM skus s LEFT JOIN sku_aliases a "
                                                           "ON a.alias_sku_id = s.id ORDER BY s.id"))) {
        const QString name = row.value(QStringLiteral("name")).toString().trimmed().toCaseFolded();
        if (name.isEmpty())
            continue;
        const QVariant canonical = row.value(QStringLiteral("canonical"));
        // The left join gives NULL for a SKU that is not marked as a duplicate. The first row of a
        // name is kept, and with rows sorted by ID that is the SKU with the lowest ID in text
        // order.
        QHash<QString, QString> &into = canonical.isNull() ? own : throughDuplicate;
        if (!into.contains(name))
            into.insert(name, canonical.isNull() ? row.value(QStringLiteral("id")).toString() : canonical.toString());
    }
    // A duplicate's name is added only if no SKU of its own bears it. If "Abc" is both a SKU and
    // the name of a duplicate of another, "abc" leads to the SKU itself.
    for (auto it = throughDuplicate.cbegin(); it != throughDuplicate.cend(); ++it)
        if (!own.contains(it.key()))
            own.insert(it.key(), it.value());
    return own;
}

// The SKUs the store booked lines of this supplier under, by the supplier's own line name
// ("bill_product", any letter case); of two bookings of one name the later counts.
QHash<QString, QString> skusBySupplierLineName(Database &db, const QString &storeID, const QString &supplierID)
{
    QHash<QString, QString> booked;
    // An empty supplier ID would match nothing useful, so no booking counts and names are left to
    // the catalogue.
    if (supplierID.isEmpty())
        return booked;
    // json_each turns each purchase into one row per line. Ordered by purchase and then by line, a
    // later booking replaces an earlier one in the hash: a name booked under SKU A and later under
    // B leads to B.
    for (const QVariantMap &row :
         db.select(QStringLiteral("SELECT json_extract(line.value, '$.bill_product') AS name, "
                                  "json_extract(line.value, '$.skuID') AS sku FROM %1 AS p, "
                                  "json_each(p.doc, '$.purchaseInventory') AS line WHERE p.store_id = ? AND "
                                  "json_extract(p.doc, '$.supplierID') = ? ORDER BY p.rowid, line.key")
                       .arg(QString::fromLatin1(tableName(Kind::Purchases))),
                   {storeID, supplierID})) {
        const QString name = row.value(QStringLiteral("name")).toString().trimmed().toCaseFolded();
        const QString sku = row.value(QStringLiteral("sku")).toString();
        if (!name.isEmpty() && !sku.isEmpty())
            booked.insert(name, sku);
    }
    return booked;
}

// {"bill_products": [{"product": name}], "supplierID"}: a list in the order of the products,
// for each the SKU that name stands for, with its pack, name, GST, HSN, the store's loose
// selling and the sales discounts of the store's newest batch of it ("0" without one); {} for
// a name that stands for no SKU. A name stands for the SKU the store booked that supplier's
// line of that name under before, else for the SKU of that name (any letter case).
ApiReply getPurchaseSkuMapping(ApiRequest &request)
{
    const QString storeID = request.requireStore();
    const QJsonObject body = request.jsonBodyObject();
    const QJsonArray products = requireArray(body, QStringLiteral("bill_products"));
    // The returned text is not used; the call is there for its check of the field. The value
    // itself is read further down.
    textField(body, QStringLiteral("supplierID"), QStringLiteral("the request"));
    QStringList names;
    names.reserve(products.size());
    for (qsizetype i = 0; i < products.size(); ++i) {
        const QString where = QStringLiteral("product %1").arg(i + 1);
        // Names are folded the same way as the keys of the two look-ups below; without that a
        // difference in letter case would miss. A bad entry is reported with its position, counted
        // from 1.
        names.append(textField(objectEntry(products.at(i), where), QStringLiteral("product"), where).toCaseFolded());
    }
    Database &db = request.db();
    // Starts with the catalogue's names; the supplier's bookings are laid over them, so a past
    // booking outranks an equal name in the catalogue.
    QHash<QString, QString> byName = skusByFoldedName(db);
    const QHash<QString, QString> booked =
        skusBySupplierLineName(db, storeID, body.value(QLatin1String("supplierID")).toString());
    // A booking counts only while its SKU is still in the catalogue. Otherwise the name keeps the
    // SKU the catalogue gives it, if there is one.
    for (auto it = booked.cbegin(); it != booked.cend(); ++it)
        if (db.get(Kind::Skus, it.value()))
            byName.insert(it.key(), it.value());
    // Keyed by SKU, so several product names that lead to one SKU load it once and share one
    // entry.
    QHash<QString, StoredDocument> skus;
    for (const QString &name : std::as_const(names)) {
        const QString skuID = byName.value(name);
        if (skuID.isEmpty() || skus.contains(skuID))
            continue;
        if (const std::optional<StoredDocument> sku = db.get(Kind::Skus, skuID))
            skus.insert(skuID, *sku);
    }
    const QHash<QString, SkuCatalogue::StoreValues> values = SkuCatalogue::storeValues(db, storeID, skus.values());
    const QHash<QString, QJsonObject> batches = newestBatches(db, storeID, skus.keys());
    QHash<QString, QJsonObject> entries;
    for (auto it = skus.cbegin(); it != skus.cend(); ++it) {
        const QJsonObject &doc = it->doc;
        QString name = doc.value(QLatin1String("medicine_name")).toString();
        if (name.isEmpty())
            name = doc.value(QLatin1String("skuName")).toString();
        QJsonObject entry{{QStringLiteral("skuID"), it.key()},
                          {QStringLiteral("pack"), doc.value(QLatin1String("pack")).toString()},
                          {QStringLiteral("medicine_name"), name},
                          {QStringLiteral("gst"), NumberText::textOf(doc.value(QLatin1String("gst")))},
                          {QStringLiteral("hsn"), NumberText::textOf(doc.value(QLatin1String("hsn")))},
                          {QStringLiteral("sellLoose"), values.value(it.key()).sellLoose}};
        const QJsonObject batch = batches.value(it.key());
        // The discounts come from the store's newest batch. A SKU the store never had gives an
        // empty batch, and each discount then reads "0".
        for (const char *key : {"regBD", "preBD", "regLD", "preLD"}) {
            const QString text = NumberText::textOf(batch.value(QLatin1String(key)));
            entry.insert(QLatin1String(key), text.isEmpty() ? QStringLiteral("0") : text);
        }
        entries.insert(it.key(), entry);
    }
    QJsonArray reply;
    // Goes through the names and not the entries, so the reply has one item per product at the
    // same position. A name without a SKU finds no entry, and the hash's default value, an empty
    // object, takes its place.
    for (const QString &name : std::as_const(names))
        reply.append(entries.value(byName.value(name)));
    return ApiReply::json(reply);
}

} // namespace

// Each route needs a session and a store. Those that write also carry a RoleRule, while the
// reading ones do not.
void registerPurchaseHandlers(BackendServer &server)
{
    server.addRoute(QStringLiteral("/updatePurchaseDraftStatus/"), Methods::Post, Access::SessionAndStore,
                    updatePurchaseDraftStatus, RoleRule{QStringLiteral("purchase"), QStringLiteral("close a purchase draft")});
    server.addRoute(QStringLiteral("/getPurchaseDrafts/"), Methods::Post, Access::SessionAndStore, getPurchaseDrafts);
    server.addRoute(QStringLiteral("/getPurchaseDraftById/"), Methods::Post, Access::SessionAndStore,
                    getPurchaseDraftById);
    server.addRoute(QStringLiteral("/savePurchaseDraft/"), Methods::Post, Access::SessionAndStore, savePurchaseDraft,
                    RoleRule{QStringLiteral("purchase"), QStringLiteral("save a purchase draft")});
    server.addRoute(QStringLiteral("/getSupplierByID/"), Methods::Post, Access::SessionAndStore, getSupplierByID);
    server.addRoute(QStringLiteral("/get_suppliers/"), Methods::Post, Access::SessionAndStore, getSuppliers);
    // The three purchase writes are registered through their "Reply" functions; registering
    // upsertPurchase directly would lose the "errors" shape the invoice screen reads.
    server.addRoute(QStringLiteral("/upsert_purchase/"), Methods::Post, Access::SessionAndStore, upsertPurchaseReply,
                    RoleRule{QStringLiteral("purchase"), QStringLiteral("store a purchase")});
    // Changing or deleting a stored purchase asks for a role of its own, "purchase_edit", apart
    // from the "purchase" that storing a new one needs.
    server.addRoute(QStringLiteral("/editPurchase/"), Methods::Post, Access::SessionAndStore, editPurchaseReply,
                    RoleRule{QStringLiteral("purchase_edit"), QStringLiteral("edit a stored purchase")});
    server.addRoute(QStringLiteral("/deleteCompletePurchase/"), Methods::Post, Access::SessionAndStore,
                    deleteCompletePurchaseReply,
                    RoleRule{QStringLiteral("purchase_edit"), QStringLiteral("delete a stored purchase")});
    server.addRoute(QStringLiteral("/searchProductForPurchases/"), Methods::Post, Access::SessionAndStore,
                    searchProductForPurchases);
    server.addRoute(QStringLiteral("/getSupplierExcelFormat/"), Methods::Post, Access::SessionAndStore,
                    getSupplierExcelFormat);
    server.addRoute(QStringLiteral("/saveSupplierLocalFormat/"), Methods::Post, Access::SessionAndStore,
                    saveSupplierLocalFormat, RoleRule{QStringLiteral("purchase"), QStringLiteral("save a column format")});
    server.addRoute(QStringLiteral("/getLatestPurchaseForSkuID/"), Methods::Post, Access::SessionAndStore,
                    getLatestPurchaseForSkuID);
    server.addRoute(QStringLiteral("/getRetailPurchaseLastMargin/"), Methods::Post, Access::SessionAndStore,
                    getRetailPurchaseLastMargin);
    server.addRoute(QStringLiteral("/getPurchaseSkuMapping/"), Methods::Post, Access::SessionAndStore,
                    getPurchaseSkuMapping);
}
