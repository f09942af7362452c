/*
 * Reads and writes per-store SKU values, marked duplicates and name-ordered pages through SQL,
 * keeping no state in memory between calls. A store's values sit in records whose ID joins store
 * and SKU, and reads fall back to the SKU's own document where there is no record. Duplicates are
 * rows of sku_aliases, which both text search and name paging consult to leave them out. Text
 * search takes its candidates and their order from SkuSearchIndex, while paging queries the SKU
 * table by name. createSchema must have run before anything that touches sku_aliases.
 */
#include "sku_catalogue.h"

#include "database.h"
#include "sku_search_index.h"

#include <QJsonArray>
#include <algorithm>
#include <QJsonDocument>

namespace SkuCatalogue {

namespace {

// The list's order and its letter ranges read this expression; a query must spell it so
// for SQLite to use the index.
const QString kName = QStringLiteral("json_extract(doc, '$.medicine_name') COLLATE NOCASE");

QString skusTable()
{
    return QString::fromLatin1(tableName(Kind::Skus));
}

} // namespace

void createSchema(Database &db)
{
    // The ID beside the name lets a page skip duplicates and earlier pages in the index alone.
    db.exec(QStringLiteral("DROP INDEX IF EXISTS skus_name"));
    // IF NOT EXISTS keeps an index already there under this name, so a change to kName also needs
    // a new index name or a drop.
    db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS skus_name_id ON %1 (%2, id)").arg(skusTable(), kName));
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS sku_aliases (alias_sku_id TEXT PRIMARY KEY, "
                           "sku_id TEXT NOT NULL, sku_name TEXT NOT NULL, store_id TEXT NOT NULL, "
                           "user_id TEXT NOT NULL, created_at TEXT NOT NULL)"));
    // Serves the update in markDuplicate, which finds rows by the SKU they point to.
    db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS sku_aliases_sku ON sku_aliases (sku_id)"));
}

QString storeValuesID(const QString &storeID, const QString &skuID)
{
    // Store "S1" and SKU "M7" give "S1:M7". Single reads, bulk reads and writes all build the ID
    // here, so another format would no longer find the records already stored.
    return storeID + QLatin1Char(':') + skuID;
}

StoreValues storeValues(Database &db, const QString &storeID, const StoredDocument &sku)
{
    StoreValues values;
    // The record counts as a whole: once it exists, a field it lacks reads as empty or false and
    // does not fall back to the catalogue.
    if (const auto own = db.getInStore(Kind::SkuStoreDetails, storeValuesID(storeID, sku.id), storeID)) {
        values.rackNo = own->doc.value(QLatin1String("rackNo")).toString();
        values.boxNo = own->doc.value(QLatin1String("boxNo")).toString();
        values.sellLoose = own->doc.value(QLatin1String("sellLoose")).toBool();
        return values;
    }
    values.sellLoose = sku.doc.value(QLatin1String("sellLoose")).toBool();
    return values;
}

void setStoreValues(Database &db, const QString &storeID, const QString &skuID, const StoreValues &values)
{
    StoredDocument record;
    record.id = storeValuesID(storeID, skuID);
    record.storeID = storeID;
    // The skuID inside the document matters as much as the ID: the bulk read maps rows back by it
    // and removeSku deletes by it. All three values come from the argument, so a caller changing
    // one must pass the other two as they stand.
    record.doc = QJsonObject{{QStringLiteral("storeSkuID"), record.id},
                             {QStringLiteral("storeID"), storeID},
                             {QStringLiteral("skuID"), skuID},
                             {QStringLiteral("rackNo"), values.rackNo},
                             {QStringLiteral("boxNo"), values.boxNo},
                             {QStringLiteral("sellLoose"), values.sellLoose}};
    db.put(Kind::SkuStoreDetails, record);
}

QHash<QString, StoreValues> storeValues(Database &db, const QString &storeID, const QList<StoredDocument> &skus)
{
    QHash<QString, StoreValues> values;
    QJsonArray ids;
    for (const StoredDocument &sku : skus) {
        // Every SKU gets its fallback entry first, so the result has an entry for each one asked
        // for, whether or not the store has a record of it.
        values[sku.id].sellLoose = sku.doc.value(QLatin1String("sellLoose")).toBool();
        ids.append(storeValuesID(storeID, sku.id));
    }
    if (skus.isEmpty())
        return values;
    // The IDs travel as one JSON array that json_each unpacks, so the statement keeps two
    // parameters however many SKUs are asked for.
    const auto rows = db.select(QStringLiteral("SELECT doc FROM %1 WHERE store_id = ? AND id IN (SELECT value FROM "
                                               "json_each(?))")
                                    .arg(QString::fromLatin1(tableName(Kind::SkuStoreDetails))),
                                {storeID, QString::fromUtf8(QJsonDocument(ids).toJson(QJsonDocument::Compact))});
    for (const QVariantMap &row : rows) {
        const QJsonObject own = QJsonDocument::fromJson(row.value(QStringLiteral("doc")).toString().toUtf8()).object();
        // Looked up with find, since operator[] would add an entry for a SKU that was not asked
        // for.
        const auto it = values.find(own.value(QLatin1String("skuID")).toString());
        if (it == values.end())
            continue;
        it->rackNo = own.value(QLatin1String("rackNo")).toString();
        it->boxNo = own.value(QLatin1String("boxNo")).toString();
        it->sellLoose = own.value(QLatin1String("sellLoose")).toBool();
    }
    return values;
}

void writeStoreValues(const StoreValues &values, QJsonObject &record)
{
    // insert replaces a key already present, so a sellLoose copied from the catalogue document
    // gives way to the store's value.
    record.insert(QStringLiteral("rackNo"), values.rackNo);
    record.insert(QStringLiteral("boxNo"), values.boxNo);
    record.insert(QStringLiteral("sellLoose"), values.sellLoose);
}

std::optional<QString> duplicateOf(Database &db, const QString &skuID)
{
    const auto rows = db.select(QStringLiteral("SELECT sku_id FROM sku_aliases WHERE alias_sku_id = ?"), {skuID});
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first().value(QStringLiteral("sku_id")).toString();
}

qint64 duplicateCount(Database &db)
{
    return db.select(QStringLiteral("SELECT COUNT(*) AS n FROM sku_aliases")).value(0).value(QStringLiteral("n")).toLongLong();
}

QList<StoredDocument> searchSkus(Database &db, const QString &text, int limit)
{
    // Asked for as many more as there are duplicates, so dropping them never shortens the reply.
    const qint64 slack = std::min<qint64>(duplicateCount(db), 1000);
    // With limit 20 and 3 duplicates marked, the index is asked for 23 IDs; the loop still stops
    // at 20.
    QList<StoredDocument> found;
    for (const QString &id : SkuSearchIndex::searchProducts(db, text, limit + int(slack))) {
        if (found.size() >= limit)
            break;
        // With no duplicates marked slack is 0, which saves a lookup per candidate.
        if (slack > 0 && duplicateOf(db, id))
            continue;
        if (auto sku = db.get(Kind::Skus, id))
            found.append(std::move(*sku));
    }
    return found;
}

void markDuplicate(Database &db, const QString &skuID, const QString &aliasID, const QString &skuName,
                   const QString &storeID, const QString &userID)
{
    // If B was marked a duplicate of A and A is now marked one of C, B's row is pointed at C here,
    // and A's own row follows below. The moved rows keep the store, user and time of their first
    // marking.
    db.exec(QStringLiteral("UPDATE sku_aliases SET sku_id = ?, sku_name = ? WHERE sku_id = ?"), {skuID, skuName, aliasID});
    // alias_sku_id is the primary key and the insert has no conflict clause, so aliasID must not
    // be marked already.
    db.exec(QStringLiteral("INSERT INTO sku_aliases (alias_sku_id, sku_id, sku_name, store_id, user_id, created_at) "
                           "VALUES (?, ?, ?, ?, ?, ?)"),
            {aliasID, skuID, skuName, storeID, userID, nowIsoUtc()});
}

QList<StoredDocument> namesPage(Database &db, const NamePage &request)
{
    // NOCASE folds A-Z onto a-z, so a letter is the range from it to the next one, and "#"
    // the ranges before "a" and from "{" on. Each range is a search of the name index; the
    // page runs on from one range into the next.
    struct Range {
        QString from; // empty: from the start
        QString to;   // empty: to the end
    };
    QList<Range> ranges;
    if (request.letter) {
        const QChar lower = request.letter->toLower();
        // 'M' gives "m" up to but not including "n"; 'Z' gives "z" up to "{", the character after
        // it.
        ranges.append({QString(lower), QString(QChar(lower.unicode() + 1))});
    } else {
        ranges.append({QString(), QStringLiteral("a")});
        ranges.append({QStringLiteral("{"), QString()});
    }
    // Adds bound values in the order of their question marks. An open end adds neither term nor
    // value, so the two stay in step.
    const auto where = [](const Range &range, QVariantList &values) {
        QStringList terms{QStringLiteral("id NOT IN (SELECT alias_sku_id FROM sku_aliases)")};
        if (!range.from.isEmpty()) {
            terms.append(kName + QStringLiteral(" >= ?"));
            values.append(range.from);
        }
        if (!range.to.isEmpty()) {
            terms.append(kName + QStringLiteral(" < ?"));
            values.append(range.to);
        }
        return terms.join(QStringLiteral(" AND "));
    };
    qint64 skip = qint64(request.page) * request.pageSize;
    QStringList ids;
    for (const Range &range : ranges) {
        if (ids.size() >= request.pageSize)
            break;
        QVariantList values;
        const QString condition = where(range, values);
        // A single letter range can leave the whole offset to SQL, so the count is made only for
        // "#".
        if (skip > 0 && ranges.size() > 1) {
            // Only what this range holds is skipped here; the rest of the offset falls to the next.
            const qint64 held = db.select(QStringLiteral("SELECT COUNT(*) AS n FROM %1 WHERE %2").arg(skusTable(), condition),
                                          values)
                                    .value(0)
                                    .value(QStringLiteral("n"))
                                    .toLongLong();
            // For page 2 of 20 the offset is 40. If the first range holds 30 names, it is passed
            // over and the second starts at offset 10; if it holds 50, it gives its last 10 and
            // the second range fills the other 10.
            if (held <= skip) {
                skip -= held;
                continue;
            }
        }
        values << request.pageSize - ids.size() << skip;
        // The offset is used up in the range just read, so a following range starts at its first
        // name.
        skip = 0;
        // rowid settles equal names, giving OFFSET a fixed order to cut pages from.
        for (const QVariantMap &row :
             db.select(QStringLiteral("SELECT id FROM %1 WHERE %2 ORDER BY %3, rowid LIMIT ? OFFSET ?")
                           .arg(skusTable(), condition, kName),
                       values))
            ids.append(row.value(QStringLiteral("id")).toString());
    }
    // The page's documents in one read, in the page's order.
    QHash<QString, StoredDocument> byID;
    // IN returns rows in no promised order, hence the map by ID and the walk over ids below.
    const auto rows = db.select(QStringLiteral("SELECT id, doc FROM %1 WHERE id IN (SELECT value FROM json_each(?))")
                                    .arg(skusTable()),
                                {QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(ids)).toJson(QJsonDocument::Compact))});
    for (const QVariantMap &row : rows) {
        // Only id and doc are filled in; the other fields keep their defaults.
        StoredDocument sku;
        sku.id = row.value(QStringLiteral("id")).toString();
        sku.doc = QJsonDocument::fromJson(row.value(QStringLiteral("doc")).toString().toUtf8()).object();
        byID.insert(sku.id, std::move(sku));
    }
    QList<StoredDocument> page;
    page.reserve(ids.size());
    for (const QString &id : std::as_const(ids))
        if (const auto it = byID.constFind(id); it != byID.constEnd())
            page.append(*it);
    return page;
}

bool removeSku(Database &db, const QString &skuID)
{
    // The row count decides: when no SKU was deleted, the index, store values and aliases are left
    // untouched.
    const int removed = db.exec(QStringLiteral("DELETE FROM %1 WHERE id = ?").arg(skusTable()), {skuID});
    if (removed == 0)
        return false;
    // Drops the search row and barcodes too, and the trigger on sku_search_rows takes the SKU's
    // batches off its salt's stock.
    SkuSearchIndex::remove(db, skuID);
    // Matched by the skuID in the document because the record IDs begin with the store, so this
    // reaches the values of every store.
    db.exec(QStringLiteral("DELETE FROM %1 WHERE json_extract(doc, '$.skuID') = ?")
                .arg(QString::fromLatin1(tableName(Kind::SkuStoreDetails))),
            {skuID});
    // Without this, a SKU added later under the same ID would still be hidden as a duplicate.
    db.exec(QStringLiteral("DELETE FROM sku_aliases WHERE alias_sku_id = ?"), {skuID});
    return true;
}

} // namespace SkuCatalogue
