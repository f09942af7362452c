// Stock transfer between stores of one business: the stores stock can go to, an order that
// moves batches from the signed-in store to another, and each store's transfers of a day.
#include "core/calculations/number_text.h"
#include "handlers.h"
#include "server.h"
#include "stock_ledger.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>
#include <optional>

namespace {

// Each text is used twice: as the kind of stock movement given to StockLedger::change and as the
// type on the stored transfer record. Changing it affects both.
const QString kTransferOut = QStringLiteral("inventoryTransferOut");
const QString kTransferIn = QStringLiteral("inventoryTransferIn");
// Counts the lines as sent, before those for the same batch are merged.
constexpr int kMaxTransferLines = 1000;

QString textOf(const QJsonObject &doc, const char *key) { return NumberText::textOf(doc.value(QLatin1String(key))); }

// A store as the transfer screen reads it, every value a text. A store kept with one address
// line shows it as its area.
QJsonObject storeRecord(const StoredDocument &store)
{
    QJsonObject record{{QStringLiteral("storeID"), store.id},
                       {QStringLiteral("storeName"), textOf(store.doc, "storeName")},
                       {QStringLiteral("branch"), textOf(store.doc, "storeBranch")}};
    // Becomes true with the first non-empty part. Only when all seven are empty does "address"
    // replace the empty "area"; one filled part, even just the pin, keeps the parts as they are.
    bool hasParts = false;
    for (const char *key : {"unitNo", "street", "locality", "area", "city", "pin", "state"}) {
        record.insert(QLatin1String(key), textOf(store.doc, key));
        hasParts = hasParts || !textOf(store.doc, key).isEmpty();
    }
    if (!hasParts)
        record.insert(QStringLiteral("area"), textOf(store.doc, "address"));
    return record;
}

// ?entityID=: the other stores of the signed-in store's business.
ApiReply getInventoryTransferableStores(ApiRequest &request)
{
    const QString storeID = request.requireStore();
    Database &db = request.db();
    const auto store = db.get(Kind::Stores, storeID);
    const QString entityID = request.queryValue(QStringLiteral("entityID")).trimmed();
    QJsonArray stores;
    // The ID in the query must be that of the signed-in store's own business. Otherwise the list
    // is empty, with no error, and other businesses' stores aren't revealed.
    if (store && !entityID.isEmpty() && store->entityID == entityID)
        for (const StoredDocument &other : db.listByEntity(Kind::Stores, entityID))
            if (other.id != storeID)
                stores.append(storeRecord(other));
    return ApiReply::json(QJsonObject{{QStringLiteral("stores"), stores}});
}

// A missing or null count is 0, so a line may give only packs or only loose units. A value that
// isn't a whole number, or is negative, is refused; where names the line in the message.
qint64 countOf(const QJsonObject &line, const char *key, const QString &where)
{
    const QJsonValue value = line.value(QLatin1String(key));
    const std::optional<qint64> count = value.isUndefined() || value.isNull() ? std::optional<qint64>(0)
                                                                                : NumberText::toWhole(value);
    if (!count || *count < 0)
        throw BadRequest(QStringLiteral("The field \"%1\" of %2 must be a whole number of at least 0.")
                             .arg(QLatin1String(key), where));
    return *count;
}

// What one source batch gives, summed over the lines that name it.
struct Moved {
    StoredDocument batch;
    // In single units, not packs: lines with different pack and loose counts can be added up
    // directly.
    qint64 units = 0;
    QJsonObject line;
};

// An unknown user gives an empty name and doesn't stop the transfer. Trimming removes the joining
// space when one of the names is empty.
QString userNameOf(Database &db, const QString &userID)
{
    const auto user = db.get(Kind::Users, userID);
    if (!user)
        return QString();
    return (textOf(user->doc, "firstName") + QLatin1Char(' ') + textOf(user->doc, "lastName")).trimmed();
}

// Both records of a transfer carry its number: "ITR-" and four or more digits.
QString newTransferNo(Database &db)
{
    // Each transfer stores two records, so half the count is the number of transfers. With 14
    // records the first number tried is ITR-0008; the loop moves on while the "-OUT" record of a
    // number exists. Past 9999 the number simply grows: ITR-12345.
    qint64 n = db.count(Kind::InventoryTransfers) / 2;
    QString number;
    do
        number = QStringLiteral("ITR-%1").arg(++n, 4, 10, QLatin1Char('0'));
    while (db.get(Kind::InventoryTransfers, number + QStringLiteral("-OUT")));
    return number;
}

// Carries out the whole order or throws. What can be checked without touching stock is checked
// first; the transaction then gathers all lines before it moves the first unit.
// submitInventoryTransferOrder turns the refusals into its reply.
void submit(ApiRequest &request)
{
    const QString storeID = request.requireStore();
    const QString userID = request.requireSession().userID;
    const QJsonObject body = request.jsonBodyObject();
    Database &db = request.db();
    const QJsonValue target = body.value(QLatin1String("target_storeID"));
    if (!target.isString() || target.toString().trimmed().isEmpty())
        throw BadRequest(QStringLiteral("The field \"target_storeID\" is required."));
    const QString targetID = target.toString().trimmed();
    const auto source = db.get(Kind::Stores, storeID);
    const auto destination = db.get(Kind::Stores, targetID);
    // The test for an empty business ID is needed because two stores that both lack one would
    // otherwise compare as equal.
    if (!source || !destination || targetID == storeID || source->entityID.isEmpty()
        || destination->entityID != source->entityID)
        throw BadRequest(QStringLiteral("Stock can go only to another store of the same business."));
    const QJsonValue list = body.value(QLatin1String("inventoryList"));
    if (!list.isArray() || list.toArray().isEmpty())
        throw BadRequest(QStringLiteral("The order has no item."));
    if (list.toArray().size() > kMaxTransferLines)
        throw BadRequest(QStringLiteral("The order has more than %1 lines.").arg(kMaxTransferLines));

    db.transaction([&] {
        // One ledger per store: out takes from the signed-in store and in adds to the target.
        // Swapping them would reverse the transfer.
        StockLedger out(db, storeID);
        StockLedger in(db, targetID);
        QList<Moved> moved;
        // Batch ID to position in moved, to spot lines that name the same batch.
        QHash<QString, qsizetype> byBatch;
        const QJsonArray lines = list.toArray();
        for (qsizetype i = 0; i < lines.size(); ++i) {
            // Counts from 1, as a user would count the lines in a message.
            const QString where = QStringLiteral("line %1").arg(i + 1);
            if (!lines.at(i).isObject())
                throw BadRequest(QStringLiteral("%1 is not a record.").arg(where));
            const QJsonObject line = lines.at(i).toObject();
            const QString skuID = textOf(line, "skuID").trimmed();
            if (skuID.isEmpty())
                throw BadRequest(QStringLiteral("The field \"skuID\" of %1 is required.").arg(where));
            StoredDocument batch = out.batch(textOf(line, "inventoryID").trimmed(), skuID, textOf(line, "batchNo"));
            if (StockLedger::isPlaceholder(batch.doc))
                throw BadRequest(QStringLiteral("%1 names no batch of the store's stock.").arg(where));
            const qint64 perPack = StockLedger::unitsPerPack(batch.doc.value(QLatin1String("pack")).toString());
            // Packs and loose units become one figure in single units, using the pack size of the
            // stored batch and not anything the request says about it.
            const qint64 units = StockLedger::unitsOf(countOf(line, "quantity", where), countOf(line, "tablet", where),
                                                      perPack, textOf(batch.doc, "batchNo"));
            if (units <= 0)
                throw BadRequest(QStringLiteral("%1 moves nothing.").arg(where));
            const auto seen = byBatch.constFind(batch.id);
            if (seen != byBatch.cend()) {
                // A second line for a batch only adds its units: 10 and then 5 give one entry of
                // 15, so the batch is changed once and is listed once in the transfer record.
                moved[*seen].units += units;
                continue;
            }
            // The size before appending is the position the new entry is about to take, so this
            // has to come before the append.
            byBatch.insert(batch.id, moved.size());
            moved.append(Moved{batch, units, line});
        }

        // Drawn before any stock moves, because the movements on both sides quote it.
        const QString transferNo = newTransferNo(db);
        const QString sourceName = textOf(source->doc, "storeName");
        const QString targetName = textOf(destination->doc, "storeName");
        QJsonArray stored;
        for (Moved &item : moved) {
            // The negative count takes the units out here; in.change below adds the same count, so
            // the total over both stores stays the same.
            out.change(item.batch, -item.units, {kTransferOut, transferNo, targetName});
            const QJsonObject &doc = item.batch.doc;
            const QString skuID = textOf(doc, "skuID");
            const QString batchNo = textOf(doc, "batchNo");
            // The receiving batch is matched by SKU and batch number, since inventory IDs differ
            // between stores.
            std::optional<StoredDocument> arriving = in.findBatch(skuID, batchNo);
            if (!arriving) {
                // The same batch in the other store: expiry, MRP and prices as they were.
                QJsonObject copy = doc;
                const QString id = StockLedger::newInventoryID(db);
                copy.insert(QStringLiteral("inventoryID"), id);
                copy.insert(QStringLiteral("storeID"), targetID);
                // The copy must start empty, both here and in the loose details. With the source's
                // figures left in, the receiving store would get that stock in addition to the
                // units moved.
                copy.insert(QStringLiteral("sellableInventory"), 0);
                copy.insert(QStringLiteral("looseInventoryDetails"),
                            QJsonObject{{QStringLiteral("sellableInventory"), 0}});
                arriving = StoredDocument{id, targetID, QString(), QString(), copy};
                // Inserted before in.change, so the batch is already stored when its first
                // movement is made.
                db.insert(Kind::InventoryBatches, *arriving);
            }
            in.change(*arriving, item.units, {kTransferIn, transferNo, sourceName});
            const qint64 perPack = StockLedger::unitsPerPack(doc.value(QLatin1String("pack")).toString());
            // The one list serves both records, and its "inventoryID" is that of the source batch,
            // also on the receiving side. Units are split back by pack size: 25 units at 10 a pack
            // give quantity 2 and tablet 5.
            stored.append(QJsonObject{
                {QStringLiteral("inventoryID"), item.batch.id},
                {QStringLiteral("skuID"), skuID},
                {QStringLiteral("productName"), doc.value(QLatin1String("medicine_name")).toString()},
                {QStringLiteral("pack"), doc.value(QLatin1String("pack")).toString()},
                {QStringLiteral("batchNo"), batchNo},
                {QStringLiteral("expiry"), doc.value(QLatin1String("expDate")).toString()},
                {QStringLiteral("mrp"), doc.value(QLatin1String("mrp")).toDouble()},
                {QStringLiteral("effectivePrice"), doc.value(QLatin1String("effectivePurchaseRateIncFreeQty")).toDouble()},
                {QStringLiteral("quantity"), item.units / perPack},
                {QStringLiteral("tablet"), item.units % perPack},
                {QStringLiteral("isAux"), doc.value(QLatin1String("test")).toString() == QLatin1String("aux")}});
        }

        // Taken once, so that both records carry the same time and appear under the same day in
        // both stores' histories.
        const QString timestamp = QDateTime::currentDateTime().toString(Qt::ISODate);
        const QString userName = userNameOf(db, userID);
        // One record for each store: what went out of this one, what came into the other.
        const auto record = [&](const StoredDocument &other, bool isTransferIn) {
            // "storeData" describes the opposite side: the sender's record shows the destination
            // and the receiver's shows the source. "itemsCount" counts batches, after merging, and
            // not units.
            return QJsonObject{{QStringLiteral("inventoryTransferNo"), transferNo},
                               {QStringLiteral("storeData"), storeRecord(other)},
                               {QStringLiteral("inventoryList"), stored},
                               {QStringLiteral("itemsCount"), stored.size()},
                               {QStringLiteral("userName"), userName},
                               {QStringLiteral("isTransferIn"), isTransferIn},
                               {QStringLiteral("timestamp"), timestamp}};
        };
        // The "-OUT" suffix is what newTransferNo tests to see whether a number is taken, so the
        // two must stay in step.
        db.insert(Kind::InventoryTransfers,
                  StoredDocument{transferNo + QStringLiteral("-OUT"), storeID, source->entityID, kTransferOut,
                                 record(*destination, false)});
        db.insert(Kind::InventoryTransfers,
                  StoredDocument{transferNo + QStringLiteral("-IN"), targetID, source->entityID, kTransferIn,
                                 record(*source, true)});
    });
}

// Refusals come back as {"success": false, "error"}; nothing of the order is kept.
ApiReply submitInventoryTransferOrder(ApiRequest &request)
{
    try {
        submit(request);
    } catch (const ApiError &e) {
        // Only 400 and 404 are turned into the reply below, and both leave as 400. Any other
        // status is thrown on unchanged for the caller to handle.
        if (e.status() != 400 && e.status() != 404)
            throw;
        return ApiReply::json(QJsonObject{{QStringLiteral("success"), false}, {QStringLiteral("error"), e.message()}},
                              400);
    }
    return ApiReply::json(QJsonObject{{QStringLiteral("success"), true}});
}

// ?date=yyyy-MM-dd: the store's transfers out and in of that day, oldest first.
ApiReply getInventoryTransferHistory(ApiRequest &request)
{
    const QString storeID = request.requireStore();
    const QString dateText = request.queryValue(QStringLiteral("date")).trimmed();
    const QDate date = QDate::fromString(dateText, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        throw BadRequest(QStringLiteral("The query value \"date\" must be a date as yyyy-MM-dd."));
    QList<QJsonObject> found;
    // Each side of a transfer is stored under its own store, so this listing holds both directions
    // without a search through the other stores.
    for (const StoredDocument &stored : request.db().listByStore(Kind::InventoryTransfers, storeID)) {
        const QDateTime when = QDateTime::fromString(textOf(stored.doc, "timestamp"), Qt::ISODate);
        // A record whose timestamp can't be read belongs to no day and is left out.
        if (when.isValid() && when.date() == date)
            found.append(stored.doc);
    }
    // Text order equals time order here because submit writes each timestamp in the same ISO form.
    // Transfers within the same second keep the order of the database listing.
    std::stable_sort(found.begin(), found.end(), [](const QJsonObject &a, const QJsonObject &b) {
        return textOf(a, "timestamp") < textOf(b, "timestamp");
    });
    QJsonArray history;
    for (const QJsonObject &doc : found)
        history.append(doc);
    return ApiReply::json(QJsonObject{{QStringLiteral("history"), history}});
}

} // namespace

// Makes the three handlers reachable; only the order itself is a POST, as the other two just read.
void registerTransferHandlers(BackendServer &server)
{
    server.addRoute(QStringLiteral("/getInventoryTransferableStores/"), Methods::Get, Access::SessionAndStore,
                    getInventoryTransferableStores);
    server.addRoute(QStringLiteral("/submitInventoryTransferOrder/"), Methods::Post, Access::SessionAndStore,
                    submitInventoryTransferOrder);
    // Called without "/" before its query; routes match literally.
    server.addRoute(QStringLiteral("/getInventoryTransferHistory"), Methods::Get, Access::SessionAndStore,
                    getInventoryTransferHistory);
}
