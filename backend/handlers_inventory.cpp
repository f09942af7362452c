// The inventory overview: a SKU's stock summary in the store.
#include "handlers.h"
#include "server.h"
#include "stock_ledger.h"

#include <QRegularExpression>
#include <cmath>

namespace {

QString requireSkuID(const QString &text)
{
    static const QRegularExpression shape(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    const QString id = text.trimmed();
    if (!shape.match(id).hasMatch())
        throw BadRequest(QStringLiteral("The query value \"skuID\" must be a SKU ID."));
    return id;
}

qint64 wholeOf(const QJsonValue &value)
{
    return std::max<qint64>(0, textOf(value).value_or(QString()).toLongLong());
}

// ?skuID=: the store's batches of the SKU, first expiry first, with the sellable packs and
// loose units over them and their value at the effective purchase rate.
ApiReply getTotalInventoryByskuID(ApiRequest &request)
{
    const QString storeID = request.requireStore();
    const QString skuID = requireSkuID(request.queryValue(QStringLiteral("skuID")));
    Database &db = request.db();
    if (!db.get(Kind::Skus, skuID))
        throw NotFound(QStringLiteral("SKU not found"));
    const QList<QVariantMap> rows =
        db.select(QStringLiteral("SELECT doc FROM %1 WHERE store_id = ? AND json_extract(doc, '$.skuID') = ? "
                                 "ORDER BY json_extract(doc, '$.expDate'), id")
                      .arg(QString::fromLatin1(tableName(Kind::InventoryBatches))),
                  {storeID, skuID});
    QJsonArray details;
    qint64 packs = 0;
    qint64 loose = 0;
    double value = 0;
    for (const QVariantMap &row : rows) {
        const QJsonObject batch = QJsonDocument::fromJson(row.value(QStringLiteral("doc")).toString().toUtf8()).object();
        details.append(batch);
        // The placeholder batch of stock sold beyond it is none.
        if (StockLedger::isPlaceholder(batch))
            continue;
        const qint64 batchPacks = wholeOf(batch.value(QStringLiteral("sellableInventory")));
        const qint64 batchLoose =
            wholeOf(batch.value(QStringLiteral("looseInventoryDetails")).toObject().value(QStringLiteral("sellableInventory")));
        packs += batchPacks;
        loose += batchLoose;
        const double rate = textOf(batch.value(QStringLiteral("effectivePurchasePrice"))).value_or(QString()).toDouble();
        const qint64 perPack = StockLedger::unitsPerPack(batch.value(QStringLiteral("pack")).toString());
        if (std::isfinite(rate) && rate > 0)
            value += rate * double(batchPacks) + rate * double(batchLoose) / double(perPack);
    }
    return ApiReply::json(QJsonObject{
        {QStringLiteral("result"),
         QJsonObject{{QStringLiteral("month"), QStringLiteral("all")},
                     {QStringLiteral("total_value"), std::round(value * 100) / 100},
                     {QStringLiteral("total_quantity"), packs},
                     {QStringLiteral("total_tablets"), loose},
                     {QStringLiteral("inventoryDetails"), details}}}});
}

} // namespace

void registerInventoryHandlers(BackendServer &server)
{
    server.addRoute(QStringLiteral("/getTotalInventoryByskuID/"), Methods::Get, Access::SessionAndStore,
                    getTotalInventoryByskuID);
}
