// Sales: the item search of the bill rows (by name, salt or barcode) and the
// stock of several SKUs at once for a past sale opened for editing.
#include "handlers.h"
#include "server.h"
#include "sku_catalogue.h"
#include "sku_search_index.h"

#include <QRegularExpression>

namespace {

// Bounds for readItemSearch and the bulk stock lookup. A search that names no count gets 10
// results; a count outside 1 to 50 is refused, not clamped.
constexpr int kMaxResultCount = 50;
constexpr int kDefaultResultCount = 10;
constexpr int kMaxSearchLength = 200;
constexpr int kMaxSkuIDs = 500;
// Matched against a batch's batchID as a whole and with case, so stockOf counts a batch with any
// other spelling.
const QString kDummyBatch = QStringLiteral("Dummy001");

// Hands the text back unchanged when it has the shape of an ID, so the call can sit directly
// inside a lookup; otherwise it throws and the lookup never runs.
QString requireSkuID(const QString &text)
{
    static const QRegularExpression shape(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    if (!shape.match(text).hasMatch())
        throw BadRequest(QStringLiteral("The field \"skuIDs\" holds an entry that is not a SKU ID."));
    return text;
}

} // namespace

// Shared by the name and salt searches, so both apply the same limits. Fields are checked in turn,
// and the first bad one decides the error the caller sees.
ItemSearchRequest readItemSearch(ApiRequest &request)
{
    const QJsonObject body = request.bodyObject();
    ItemSearchRequest search;
    search.text = requireText(body, QStringLiteral("search_data"), true);
    // The size counts UTF-16 units of the untrimmed text: outer spaces count, and a character
    // beyond the basic plane counts as two.
    if (search.text.size() > kMaxSearchLength)
        throw BadRequest(QStringLiteral("The field \"search_data\" is too long."));
    // SQLite's text search cannot take a NUL; no name holds one.
    if (search.text.contains(QChar(u'\0')))
        throw BadRequest(QStringLiteral("The field \"search_data\" holds a character that is not allowed."));
    // Trimmed before the digit check, so " 42 " is accepted and goes back in the reply as "42".
    search.requestID = requireText(body, QStringLiteral("requestID")).trimmed();
    // The number stays text and is never converted, so leading zeros survive: "007" is returned as
    // "007".
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,18}$"));
    if (!digits.match(search.requestID).hasMatch())
        throw BadRequest(QStringLiteral("The field \"requestID\" must be a request number."));
    // The default is passed as text so that a given and a missing count go through the same
    // parsing below.
    const QString count = optionalText(body, QStringLiteral("resultCount"), QString::number(kDefaultResultCount));
    bool ok = false;
    search.resultCount = count.trimmed().toInt(&ok);
    // The ok flag catches text such as "abc" or a number too large for an int; the range test then
    // refuses 0 and 51.
    if (!ok || search.resultCount < 1 || search.resultCount > kMaxResultCount)
        throw BadRequest(QStringLiteral("The field \"resultCount\" must be a number from 1 to %1.").arg(kMaxResultCount));
    return search;
}

namespace {

// Reads a stored quantity leniently: a value with no text form, an empty text or one that is not a
// whole number, such as "12.5", gives 0 instead of an error.
qint64 wholeOf(const QJsonValue &value)
{
    return textOf(value).value_or(QString()).toLongLong();
}

// The store's batches of a SKU, first expiry first (through the index on
// store and SKU).
QList<QJsonObject> storeBatches(Database &db, const QString &storeID, const QString &skuID)
{
    // Only the table name is spliced in, since SQL cannot bind an identifier; the store and SKU
    // are bound values. The id breaks ties between equal expiry dates, which keeps the order
    // stable. SQLite sorts NULL first, so batches without an expDate lead the list.
    const QList<QVariantMap> rows =
        db.select(QStringLiteral("SELECT doc FROM %1 WHERE store_id = ? AND json_extract(doc, '$.skuID') = ? "
                                 "ORDER BY json_extract(doc, '$.expDate'), id")
                      .arg(QString::fromLatin1(tableName(Kind::InventoryBatches))),
                  {storeID, skuID});
    QList<QJsonObject> batches;
    batches.reserve(rows.size());
    // A doc that does not parse becomes an empty object: it stays in the list but adds nothing to
    // the stock.
    for (const QVariantMap &row : rows)
        batches.append(QJsonDocument::fromJson(row.value(QStringLiteral("doc")).toString().toUtf8()).object());
    return batches;
}

// Whole packs and loose units are summed apart and never converted into each other, so neither
// figure alone is the full stock.
struct Stock {
    qint64 packs = 0;
    qint64 loose = 0;
};

// Sellable stock; the placeholder batch of negative stock is none.
Stock stockOf(const QList<QJsonObject> &batches)
{
    Stock stock;
    for (const QJsonObject &batch : batches) {
        if (batch.value(QStringLiteral("batchID")).toString() == kDummyBatch)
            continue;
        // Each batch is floored at zero before it is added, so a negative one cannot eat into the
        // others: 5, -3 and 2 packs give 7, not 4.
        stock.packs += std::max<qint64>(0, wholeOf(batch.value(QStringLiteral("sellableInventory"))));
        // A batch without looseInventoryDetails yields an empty object here and so counts as 0
        // loose units.
        stock.loose += std::max<qint64>(0, wholeOf(batch.value(QStringLiteral("looseInventoryDetails"))
                                                       .toObject()
                                                       .value(QStringLiteral("sellableInventory"))));
    }
    return stock;
}

// Reduces the type entries to one schedule code. The order of the tests is the precedence: a SKU
// typed both "Narcotic" and "Schedule H" gives "X". Entries are compared whole, so "Schedule H1"
// does not also count as "Schedule H". With no match the code is empty.
QString scheduleOf(const QJsonArray &type)
{
    QStringList types;
    for (const QJsonValue &value : type)
        types.append(value.toString());
    if (types.contains(QStringLiteral("Narcotic")))
        return QStringLiteral("X");
    if (types.contains(QStringLiteral("Schedule H1")))
        return QStringLiteral("H1");
    if (types.contains(QStringLiteral("Schedule H")))
        return QStringLiteral("H");
    return QString();
}

// The type may be stored as a list or as a single text. Both come out as an array, "Schedule H"
// becoming ["Schedule H"], so scheduleOf and the replies handle one form; an empty text or any
// other kind gives an empty array.
QJsonArray typeOf(const QJsonObject &sku)
{
    const QJsonValue type = sku.value(QStringLiteral("type"));
    if (type.isArray())
        return type.toArray();
    if (type.isString() && !type.toString().isEmpty())
        return QJsonArray{type};
    return {};
}

// One search result as the bill rows read it, with the store's live stock.
QJsonObject searchRecord(Database &db, const QString &storeID, const StoredDocument &sku)
{
    const QJsonObject &doc = sku.doc;
    // Batches are read anew for each record, so a search with 50 hits runs 50 batch queries.
    const Stock stock = stockOf(storeBatches(db, storeID, sku.id));
    // Rack, box and the loose-sale flag come from the store's values, not straight from the SKU's
    // document.
    const SkuCatalogue::StoreValues shelf = SkuCatalogue::storeValues(db, storeID, sku);
    const QString maker = doc.value(QStringLiteral("manufactured_by")).toString();
    const QJsonArray type = typeOf(doc);
    // medicine_name wins; skuName is used only when that is missing, empty or not text.
    QString name = doc.value(QStringLiteral("medicine_name")).toString();
    if (name.isEmpty())
        name = doc.value(QStringLiteral("skuName")).toString();
    QString image = doc.value(QStringLiteral("imageLink")).toString();
    return QJsonObject{
        {QStringLiteral("medicine_name"), name},
        {QStringLiteral("skuID"), sku.id},
        {QStringLiteral("pack"), doc.value(QStringLiteral("pack")).toString()},
        {QStringLiteral("subscriptionGroup"), doc.value(QStringLiteral("subscriptionGroup")).toString()},
        {QStringLiteral("hsn"), textOf(doc.value(QStringLiteral("hsn"))).value_or(QString())},
        {QStringLiteral("category"), doc.value(QStringLiteral("category")).toString()},
        {QStringLiteral("company"), maker.isEmpty() ? doc.value(QStringLiteral("marketed_by")).toString() : maker},
        {QStringLiteral("schedule"), scheduleOf(type)},
        {QStringLiteral("sellLoose"), shelf.sellLoose},
        {QStringLiteral("packagingType"), doc.value(QStringLiteral("packagingType")).toString()},
        {QStringLiteral("gst"), textOf(doc.value(QStringLiteral("gst"))).value_or(QString())},
        {QStringLiteral("skuImage"), image},
        {QStringLiteral("rackNo"), shelf.rackNo},
        {QStringLiteral("boxNo"), shelf.boxNo},
        {QStringLiteral("manufacturedBy"), maker},
        {QStringLiteral("subCategory"), doc.value(QStringLiteral("subCategory")).toString()},
        {QStringLiteral("type"), type},
        {QStringLiteral("total_quantity"), stock.packs},
        {QStringLiteral("total_tablets"), stock.loose},
    };
}

// Common envelope of the searches. The requestID goes back with the result so a caller can pair a
// reply with its search, and searchType tells which path produced it.
ApiReply searchReply(const QJsonArray &result, const QString &requestID, const QString &searchType)
{
    return ApiReply::json(QJsonObject{{QStringLiteral("result"), result},
                                      {QStringLiteral("requestID"), requestID},
                                      {QStringLiteral("searchType"), searchType}});
}

// Items by barcode, else by name or salt.
ApiReply searchProductForSales(ApiRequest &request)
{
    const QString storeID = request.requireStore();
    const ItemSearchRequest search = readItemSearch(request);
    Database &db = request.db();
    // The barcode is tried first with the text as sent; a hit returns that single item and skips
    // the name search.
    const QString barcodeSku = SkuSearchIndex::skuOfBarcode(db, search.text);
    if (!barcodeSku.isEmpty()) {
        // A barcode whose SKU document cannot be found does not end the request; it falls through
        // to the name search.
        if (const auto sku = db.get(Kind::Skus, barcodeSku))
            return searchReply(QJsonArray{searchRecord(db, storeID, *sku)}, search.requestID,
                               QStringLiteral("barcode_search"));
    }
    QJsonArray result;
    // IDs without a document are skipped, so the reply can hold fewer items than resultCount, or
    // none.
    for (const QString &skuID : SkuSearchIndex::searchProducts(db, search.text, search.resultCount))
        if (const auto sku = db.get(Kind::Skus, skuID))
            result.append(searchRecord(db, storeID, *sku));
    return searchReply(result, search.requestID, QStringLiteral("product_search"));
}

// Salt summaries: each matching salt with the store's stock of all its SKUs.
ApiReply searchProductsBySaltComposition(ApiRequest &request)
{
    const QString storeID = request.requireStore();
    const ItemSearchRequest search = readItemSearch(request);
    // Trimmed first so that leading spaces do not hide the prefix.
    QString text = search.text.trimmed();
    // Drops the five characters of "/salt" and keeps the rest as it is: "/salt zinc" searches for
    // " zinc", and a bare "/salt" for an empty text.
    if (text.startsWith(QStringLiteral("/salt")))
        text = text.mid(5);
    Database &db = request.db();
    QJsonArray result;
    for (const QString &salt : SkuSearchIndex::searchSalts(db, text, search.resultCount)) {
        // One stock lookup per matching salt, so resultCount also bounds the number of these
        // lookups.
        const SkuSearchIndex::SaltStock total = SkuSearchIndex::stockOfSalt(db, storeID, salt);
        result.append(QJsonObject{{QStringLiteral("salt_composition"), salt},
                                  {QStringLiteral("total_quantity"), total.packs},
                                  {QStringLiteral("total_tablets"), total.loose}});
    }
    return searchReply(result, search.requestID, QStringLiteral("salt_search"));
}

// The stock records of several SKUs, one entry per ID in the order asked.
ApiReply getInventoryDetailsBySKUIdMultiple(ApiRequest &request)
{
    const QString storeID = request.requireStore();
    const QJsonObject body = request.bodyObject();
    const QJsonArray ids = requireArray(body, QStringLiteral("skuIDs"));
    // Checked before any lookup, so an oversized list costs no database reads; exactly 500 IDs
    // still pass.
    if (ids.size() > kMaxSkuIDs)
        throw BadRequest(QStringLiteral("The field \"skuIDs\" holds more than %1 IDs.").arg(kMaxSkuIDs));
    Database &db = request.db();
    // All SKUs are loaded before any stock is read, so one malformed or unknown ID fails the whole
    // request and no partial list is returned.
    QList<StoredDocument> skus;
    for (const QJsonValue &id : ids) {
        if (!id.isString())
            throw BadRequest(QStringLiteral("The field \"skuIDs\" holds an entry that is not a SKU ID."));
        const auto sku = db.get(Kind::Skus, requireSkuID(id.toString()));
        if (!sku)
            throw NotFound(QStringLiteral("SKU not found: ") + id.toString());
        // Repeated IDs are kept, so entry n of the reply belongs to ID n of the request.
        skus.append(*sku);
    }
    QJsonArray reply;
    for (const StoredDocument &sku : skus) {
        // Read once and used twice: the list sent out keeps the placeholder batch, while the
        // totals from stockOf leave it out. The listed quantities therefore need not add up to the
        // totals.
        const QList<QJsonObject> batches = storeBatches(db, storeID, sku.id);
        QJsonArray list;
        for (const QJsonObject &batch : batches)
            list.append(batch);
        const Stock stock = stockOf(batches);
        QJsonObject record{
            {QStringLiteral("_id"), sku.id},
            {QStringLiteral("skuName"), sku.doc.value(QStringLiteral("skuName")).toString()},
            {QStringLiteral("pack"), sku.doc.value(QStringLiteral("pack")).toString()},
            {QStringLiteral("salt"), sku.doc.value(QStringLiteral("salt_composition")).toString()},
            {QStringLiteral("sellLoose"), sku.doc.value(QStringLiteral("sellLoose")).toBool()},
            {QStringLiteral("hsn"), textOf(sku.doc.value(QStringLiteral("hsn"))).value_or(QString())},
            {QStringLiteral("gst"), sku.doc.value(QStringLiteral("gst"))},
            {QStringLiteral("type"), typeOf(sku.doc)},
            {QStringLiteral("sellableInventory"), stock.packs},
            {QStringLiteral("sellableInventoryLoose"), stock.loose},
            {QStringLiteral("batches"), list},
        };
        // gst is passed on in its stored JSON type. Qt drops a key given an undefined value, so a
        // SKU without gst would lack the field; this puts an empty text there. A stored null is
        // not undefined and stays null.
        if (record.value(QStringLiteral("gst")).isUndefined())
            record.insert(QStringLiteral("gst"), QString());
        // Each record is wrapped in an array of its own, so two IDs give [[A],[B]], not [A,B].
        reply.append(QJsonArray{record});
    }
    return ApiReply::json(reply);
}

} // namespace

// The handlers are local to this source, so other code reaches them through these routes.
void registerSalesSearchHandlers(BackendServer &server)
{
    // The access level is set at the route, yet each handler still calls requireStore, because it
    // needs the store's ID for its queries.
    server.addRoute(QStringLiteral("/searchProductForSales/"), Methods::Post, Access::SessionAndStore,
                    searchProductForSales);
    server.addRoute(QStringLiteral("/searchProductsBySaltComposition/"), Methods::Post, Access::SessionAndStore,
                    searchProductsBySaltComposition);
    server.addRoute(QStringLiteral("/getInventoryDetailsBySKUIdMultiple/"), Methods::Post, Access::SessionAndStore,
                    getInventoryDetailsBySKUIdMultiple);
}
