// Sales: what the bill rows load for a picked item: its stock by batch and
// the SKUs of the same salt.
#include "handlers.h"
#include "server.h"
#include "sku_catalogue.h"

#include <QDate>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace {

// Answers three sales lookups from the database: one SKU with its batches in the store, and two
// lists of SKUs that share a salt. Each handler takes the store from the request, checks its input
// with the require helpers, which throw on bad values, and only then reads. Batches come from one
// query in expiry order, and later steps lean on that order when they take the first batch as the
// one to price. Both salt lookups end in the same listing code and differ in where the salt and
// the rates come from. Nothing here writes to the database.
constexpr int kMaxSaltLength = 300;
// Applied inside the SQL, before stock is read, so it also bounds the SKU and batch reads made for
// each row.
constexpr int kMaxAlternates = 50;
constexpr int kExpirySoonDays = 90;

QString requireSkuID(const QString &text)
{
    static const QRegularExpression shape(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    // The pattern would refuse an empty text too; this test comes first so that a missing field
    // gets its own message.
    if (text.isEmpty())
        throw BadRequest(QStringLiteral("The field \"skuID\" is required."));
    if (!shape.match(text).hasMatch())
        throw BadRequest(QStringLiteral("The field \"skuID\" is not a SKU ID."));
    return text;
}

StoredDocument requireSku(Database &db, const QString &skuID)
{
    auto sku = db.get(Kind::Skus, skuID);
    if (!sku)
        throw NotFound(QStringLiteral("SKU not found"));
    return *sku;
}

// A rate the app sends as text: a finite number of at least 0.
double requireRate(const QString &key, const QString &text, bool required)
{
    // An optional rate left out counts as 0. A required one falls through, and the empty text then
    // fails the conversion below.
    if (text.isEmpty() && !required)
        return 0.0;
    bool ok = false;
    const double rate = text.toDouble(&ok);
    if (!ok || !std::isfinite(rate) || rate < 0)
        throw BadRequest(QStringLiteral("The field \"%1\" must be a rate.").arg(key));
    return rate;
}

// The store's batches of a SKU, first expiry first.
QList<QJsonObject> storeBatches(Database &db, const QString &storeID, const QString &skuID)
{
    // Dates are compared as text, which is date order for ISO dates such as 2025-03-31. SQLite
    // sorts NULL first, so a batch without "expDate" comes before the dated ones. The id settles
    // ties, keeping the order the same between calls.
    const QList<QVariantMap> rows =
        db.select(QStringLiteral("SELECT doc FROM %1 WHERE store_id = ? AND json_extract(doc, '$.skuID') = ? "
                                 "ORDER BY json_extract(doc, '$.expDate'), id")
                      .arg(QString::fromLatin1(tableName(Kind::InventoryBatches))),
                  {storeID, skuID});
    QList<QJsonObject> batches;
    for (const QVariantMap &row : rows)
        batches.append(QJsonDocument::fromJson(row.value(QStringLiteral("doc")).toString().toUtf8()).object());
    return batches;
}

// A missing count reads as 0, and so does text that is not a whole number: toLongLong gives 0 for
// "2.5".
qint64 packsOf(const QJsonObject &batch)
{
    return textOf(batch.value(QStringLiteral("sellableInventory"))).value_or(QString()).toLongLong();
}

// Loose units sit in a nested object; when it is absent, toObject gives an empty one and the count
// ends up as 0.
qint64 looseOf(const QJsonObject &batch)
{
    const QJsonValue loose =
        batch.value(QStringLiteral("looseInventoryDetails")).toObject().value(QStringLiteral("sellableInventory"));
    return textOf(loose).value_or(QString()).toLongLong();
}

double numberOf(const QJsonValue &value)
{
    return textOf(value).value_or(QString()).toDouble();
}

// A batch's sale price for a tier: its "priceDetails" entry, or the MRP when it has none.
double priceOf(const QJsonObject &batch, const QString &tier)
{
    const QJsonObject prices = batch.value(QStringLiteral("priceDetails")).toObject();
    // The MRP stands in only when the whole "priceDetails" object is absent or empty. If the
    // object has other tiers but not this one, the price is 0.
    if (prices.isEmpty())
        return numberOf(batch.value(QStringLiteral("mrp")));
    return numberOf(prices.value(tier));
}

// One SKU with its batches in the store, as the bill rows read it.
ApiReply getInventoryDetailsBySKUId(ApiRequest &request)
{
    const QString storeID = request.requireStore();
    const QString skuID = requireSkuID(request.queryValue(QStringLiteral("skuID")));
    Database &db = request.db();
    const StoredDocument skuRecord = requireSku(db, skuID);
    const QJsonObject sku = skuRecord.doc;
    const SkuCatalogue::StoreValues shelf = SkuCatalogue::storeValues(db, storeID, skuRecord);
    const QList<QJsonObject> stock = storeBatches(db, storeID, skuID);
    QJsonArray batches;
    qint64 packs = 0;
    qint64 loose = 0;
    // Packs and loose units are summed separately and never converted into each other. Batches
    // without stock are listed too.
    for (const QJsonObject &batch : stock) {
        packs += packsOf(batch);
        loose += looseOf(batch);
        batches.append(batch);
    }
    // The company is the manufacturer; when that is missing, empty or not text, the marketer is
    // used.
    const QString maker = sku.value(QStringLiteral("manufactured_by")).toString();
    QJsonObject record{
        {QStringLiteral("_id"), skuID},
        {QStringLiteral("skuName"), sku.value(QStringLiteral("skuName"))},
        {QStringLiteral("category"), sku.value(QStringLiteral("category"))},
        {QStringLiteral("subCategory"), sku.value(QStringLiteral("subCategory"))},
        {QStringLiteral("company"), maker.isEmpty() ? sku.value(QStringLiteral("marketed_by")) : QJsonValue(maker)},
        {QStringLiteral("subscriptionGroup"), sku.value(QStringLiteral("subscriptionGroup"))},
        {QStringLiteral("packagingType"), sku.value(QStringLiteral("packagingType"))},
        {QStringLiteral("hsn"), sku.value(QStringLiteral("hsn"))},
        {QStringLiteral("salt"), sku.value(QStringLiteral("salt_composition"))},
        {QStringLiteral("pack"), sku.value(QStringLiteral("pack"))},
        {QStringLiteral("sellLoose"), shelf.sellLoose},
        {QStringLiteral("gst"), sku.value(QStringLiteral("gst"))},
        {QStringLiteral("marketed_by"), sku.value(QStringLiteral("marketed_by"))},
        // The store's own shelf.
        {QStringLiteral("rackNo"), shelf.rackNo},
        {QStringLiteral("boxNo"), shelf.boxNo},
        {QStringLiteral("type"), sku.value(QStringLiteral("type"))},
        {QStringLiteral("sellableInventory"), packs},
        {QStringLiteral("sellableInventoryLoose"), loose},
        {QStringLiteral("batches"), batches},
    };
    // Keys the catalogue lacks stay out, as the service leaves them out.
    for (auto it = record.begin(); it != record.end();) {
        // erase returns the iterator of the next entry, so the loop steps forward itself only when
        // it keeps one.
        if (it.value().isUndefined())
            it = record.erase(it);
        else
            ++it;
    }
    // The purchase rate is that of the first batch in expiry order, whether or not it has stock.
    // Without batches the key is absent, not 0.
    if (!stock.isEmpty())
        record.insert(QStringLiteral("pRate"), numberOf(stock.first().value(QStringLiteral("pRate"))));
    return ApiReply::json(QJsonArray{record});
}

QString saltOf(const QJsonObject &sku)
{
    // Runs of white space shrink to one space. A SKU without a salt gives an empty text, for which
    // alternatesOf lists nothing.
    return sku.value(QStringLiteral("salt_composition")).toString().simplified();
}

// The other SKUs of a salt with their stock in the store, those in stock
// first. sellRate and purchaseRate are the asking item's, which "isProfitable"
// and "isUserFriendly" compare with.
QJsonArray alternatesOf(Database &db, const QString &storeID, const QString &salt, const QString &exceptSkuID,
                        double sellRate, double purchaseRate)
{
    // Without this, an empty salt would match the SKUs stored with a blank salt text and present
    // them as alternates of each other.
    if (salt.isEmpty())
        return {};
    // lower() on both sides makes the match ignore the case of ASCII letters. An empty
    // exceptSkuID, as a salt search without a SKU passes, excludes no named SKU.
    const QList<QVariantMap> rows = db.select(
        QStringLiteral("SELECT id FROM %1 WHERE lower(trim(json_extract(doc, '$.salt_composition'))) = lower(?) "
                       "AND id <> ? ORDER BY json_extract(doc, '$.skuName'), id LIMIT %2")
            .arg(QString::fromLatin1(tableName(Kind::Skus)))
            .arg(kMaxAlternates),
        {salt, exceptSkuID});
    const QDate soon = QDate::currentDate().addDays(kExpirySoonDays);
    QList<QJsonObject> alternates;
    for (const QVariantMap &row : rows) {
        const auto sku = db.get(Kind::Skus, row.value(QStringLiteral("id")).toString());
        if (!sku)
            continue;
        const QList<QJsonObject> batches = storeBatches(db, storeID, sku->id);
        qint64 packs = 0;
        std::optional<QJsonObject> shown;
        // The batch shown is the first in expiry order with packs or loose units. With January
        // empty, March holding 5 loose and June 4 packs, March is shown while packs comes to 4.
        // Loose units alone thus give a price but leave "hasInventory" at 0.
        for (const QJsonObject &batch : batches) {
            packs += packsOf(batch);
            if (!shown && (packsOf(batch) > 0 || looseOf(batch) > 0))
                shown = batch;
        }
        // With nothing in stock, the first batch still supplies the prices and expiry.
        if (!shown && !batches.isEmpty())
            shown = batches.first();
        const QString gst = textOf(sku->doc.value(QStringLiteral("gst"))).value_or(QString());
        QJsonObject alternate{
            {QStringLiteral("skuID"), sku->id},
            {QStringLiteral("medicineName"), sku->doc.value(QStringLiteral("skuName")).toString()},
            {QStringLiteral("saltComposition"), saltOf(sku->doc)},
            {QStringLiteral("marketedBy"), sku->doc.value(QStringLiteral("marketed_by")).toString()},
            {QStringLiteral("gst"), gst},
            {QStringLiteral("available_inventory_bulk"), QString::number(packs)},
            {QStringLiteral("hasInventory"), packs > 0 ? 1 : 0},
        };
        if (shown) {
            const double regular = priceOf(*shown, QStringLiteral("regularBulk"));
            const double cost = numberOf(shown->value(QStringLiteral("effectivePurchaseRateIncFreeQty")));
            const QDate expiry = QDate::fromString(shown->value(QStringLiteral("expDate")).toString(), Qt::ISODate);
            alternate.insert(QStringLiteral("mrp"), numberOf(shown->value(QStringLiteral("mrp"))));
            alternate.insert(QStringLiteral("regularBulk"), regular);
            alternate.insert(QStringLiteral("premiumBulk"), priceOf(*shown, QStringLiteral("premiumBulk")));
            if (expiry.isValid())
                alternate.insert(QStringLiteral("expDate"), expiry.toString(Qt::ISODate));
            // Compares margins strictly. For an asking item sold at 100 and bought at 80, an
            // alternate at 95 costing 70 has 25 against 20, so it is profitable, and 95 < 100
            // makes it user friendly. When both rates were left out as 0, a positive margin is
            // enough here, while the next flag stays 0 because it needs a sellRate above 0.
            alternate.insert(QStringLiteral("isProfitable"), regular - cost > sellRate - purchaseRate ? 1 : 0);
            alternate.insert(QStringLiteral("isUserFriendly"), sellRate > 0 && regular < sellRate ? 1 : 0);
            // The limit day itself counts, and so does a batch that has already expired. An
            // unreadable date never sets the flag.
            alternate.insert(QStringLiteral("isExpirySoon"), expiry.isValid() && expiry <= soon ? 1 : 0);
        } else {
            // The store has no batch of this SKU at all; the prices and flags are still sent as 0,
            // and only "expDate" is left out.
            for (const char *key : {"mrp", "regularBulk", "premiumBulk"})
                alternate.insert(QLatin1String(key), 0);
            for (const char *key : {"isProfitable", "isUserFriendly", "isExpirySoon"})
                alternate.insert(QLatin1String(key), 0);
        }
        alternates.append(alternate);
    }
    // The sort must be stable to keep the query's name order within each group: A (none), B
    // (stock), C (none), D (stock) becomes B, D, A, C.
    std::stable_sort(alternates.begin(), alternates.end(), [](const QJsonObject &a, const QJsonObject &b) {
        return a.value(QStringLiteral("hasInventory")).toInt() > b.value(QStringLiteral("hasInventory")).toInt();
    });
    QJsonArray list;
    for (const QJsonObject &alternate : alternates)
        list.append(alternate);
    return list;
}

ApiReply alternatesReply(const QJsonArray &alternates)
{
    return ApiReply::json(QJsonObject{{QStringLiteral("alternateInventoryDetails"), alternates}});
}

// Alternates of a SKU: the other SKUs of its salt.
ApiReply getAlternateMedicinesBrivana(ApiRequest &request)
{
    const QString storeID = request.requireStore();
    const QString skuID = requireSkuID(request.queryValue(QStringLiteral("skuID")));
    const double sellRate = requireRate(QStringLiteral("sellRate"), request.queryValue(QStringLiteral("sellRate")), true);
    const double purchaseRate =
        requireRate(QStringLiteral("purchaseRate"), request.queryValue(QStringLiteral("purchaseRate")), true);
    // Only checked: a malformed value is refused, but the result is not used. It may be left out.
    requireRate(QStringLiteral("sellRateLoose"), request.queryValue(QStringLiteral("sellRateLoose")), false);
    Database &db = request.db();
    const StoredDocument sku = requireSku(db, skuID);
    return alternatesReply(alternatesOf(db, storeID, saltOf(sku.doc), skuID, sellRate, purchaseRate));
}

// The SKUs of a salt composition (a salt picked in the item search).
ApiReply getMedicinesBySaltComposition(ApiRequest &request)
{
    const QString storeID = request.requireStore();
    const QJsonObject body = request.bodyObject();
    // Simplified before the length test, so padding does not count towards the limit, and in the
    // same form saltOf gives.
    const QString salt = requireText(body, QStringLiteral("salt_composition")).simplified();
    if (salt.size() > kMaxSaltLength)
        throw BadRequest(QStringLiteral("The field \"salt_composition\" is too long."));
    const QString skuID = optionalText(body, QStringLiteral("skuID")).trimmed();
    const double sellRate = requireRate(QStringLiteral("sellRate"), optionalText(body, QStringLiteral("sellRate")), false);
    const double purchaseRate =
        requireRate(QStringLiteral("purchaseRate"), optionalText(body, QStringLiteral("purchaseRate")), false);
    requireRate(QStringLiteral("sellRateLoose"), optionalText(body, QStringLiteral("sellRateLoose")), false);
    Database &db = request.db();
    // The SKU is optional here. When named it must exist, although only its ID is used, to keep it
    // out of the list.
    if (!skuID.isEmpty())
        requireSku(db, requireSkuID(skuID));
    return alternatesReply(alternatesOf(db, storeID, salt, skuID, sellRate, purchaseRate));
}

} // namespace

void registerSalesItemHandlers(BackendServer &server)
{
    // The two Get routes read their input from the query, the Post route from its JSON body. Each
    // handler calls requireStore, so the routes are registered with store access.
    server.addRoute(QStringLiteral("/getInventoryDetailsBySKUId/"), Methods::Get, Access::SessionAndStore,
                    getInventoryDetailsBySKUId);
    server.addRoute(QStringLiteral("/getAlternateMedicinesBrivana/"), Methods::Get, Access::SessionAndStore,
                    getAlternateMedicinesBrivana);
    server.addRoute(QStringLiteral("/getMedicinesBySaltComposition/"), Methods::Post, Access::SessionAndStore,
                    getMedicinesBySaltComposition);
}
