#include "sku_search_index.h"

#include "database.h"

#include <QJsonArray>
#include <QList>
#include <QPair>
#include <QVariantMap>
#include <algorithm>

namespace {

// The trigram index finds substrings of 3 characters and more.
constexpr int kMinQueryLength = 3;
// Matches looked at before ordering: a bound on the work per search however
// common the text.
constexpr int kCandidateLimit = 400;

// A batch's stock count as the handlers read it: a whole JSON number, or a
// text holding only a whole number; anything else, and anything below
// nothing, counts none.
QString wholeCountOf(const QString &path)
{
    const QString value = QStringLiteral("json_extract(doc, '%1')").arg(path);
    const QString text = QStringLiteral("trim(%1, ' ' || char(9, 10, 11, 12, 13))").arg(value);
    return QStringLiteral("CASE json_type(doc, '%1') "
                          "WHEN 'integer' THEN max(0, %2) "
                          "WHEN 'real' THEN CASE WHEN %2 = CAST(%2 AS INTEGER) THEN max(0, CAST(%2 AS INTEGER)) ELSE 0 END "
                          "WHEN 'text' THEN CASE WHEN length(ltrim(%3, '+-')) BETWEEN 1 AND 18 "
                          "AND ltrim(%3, '+-') NOT GLOB '*[^0-9]*' AND length(%3) - length(ltrim(%3, '+-')) <= 1 "
                          "THEN max(0, CAST(%3 AS INTEGER)) ELSE 0 END "
                          "ELSE 0 END")
        .arg(path, value, text);
}

const QString kBatches = QString::fromLatin1(tableName(Kind::InventoryBatches));
// Batches one step of the salt stock's filling adds up.
constexpr int kFillStepBatches = 1000;

// A batch's counts as the salt stock adds them up: generated columns of the
// batch table, so every writer of a batch is read the same way. The
// placeholder batch of negative stock holds none.
void createStockColumns(Database &db)
{
    QStringList have;
    for (const QVariantMap &row : db.select(QStringLiteral("SELECT name FROM pragma_table_xinfo('%1')").arg(kBatches)))
        have.append(row.value(QStringLiteral("name")).toString());
    const QString notPlaceholder = QStringLiteral("json_extract(doc, '$.batchID') IS NOT 'Dummy001'");
    const QList<QPair<QString, QString>> columns{
        {QStringLiteral("stock_sku_id"), QStringLiteral("TEXT GENERATED ALWAYS AS (json_extract(doc, '$.skuID')) VIRTUAL")},
        {QStringLiteral("stock_packs"),
         QStringLiteral("INTEGER GENERATED ALWAYS AS (CASE WHEN %1 THEN %2 ELSE 0 END) VIRTUAL")
             .arg(notPlaceholder, wholeCountOf(QStringLiteral("$.sellableInventory")))},
        {QStringLiteral("stock_loose"),
         QStringLiteral("INTEGER GENERATED ALWAYS AS (CASE WHEN %1 THEN %2 ELSE 0 END) VIRTUAL")
             .arg(notPlaceholder, wholeCountOf(QStringLiteral("$.looseInventoryDetails.sellableInventory")))},
    };
    for (const auto &[name, definition] : columns)
        if (!have.contains(name))
            db.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(kBatches, name, definition));
    // The index over every batch's counts took a scan of all batches to build
    // at the start; the sums below replace it.
    db.exec(QStringLiteral("DROP INDEX IF EXISTS %1_stock").arg(kBatches));
}

// Adds a batch's counts (sign -1 takes them off) to its salt's sum in its
// store, once the filling has reached its SKU.
QString batchCountsTo(const QString &row, const QString &sign)
{
    return QStringLiteral(
               "INSERT INTO salt_stock (store_id, salt_key, packs, loose) "
               "SELECT %1.store_id, r.salt_key, %2 * %1.stock_packs, %2 * %1.stock_loose "
               "FROM sku_search_rows r JOIN salt_stock_fill f ON f.store_id = %1.store_id "
               "WHERE r.sku_id = %1.stock_sku_id AND r.salt_key <> '' AND (f.complete OR r.sku_id <= f.done_through) "
               "ON CONFLICT (store_id, salt_key) DO UPDATE SET packs = packs + excluded.packs, "
               "loose = loose + excluded.loose")
        .arg(row, sign);
}

// Adds (or takes off) all batches of a SKU to its salt's sums, in every store
// the filling has reached it in.
QString skuCountsTo(const QString &row, const QString &sign)
{
    return QStringLiteral(
               "INSERT INTO salt_stock (store_id, salt_key, packs, loose) "
               "SELECT f.store_id, %1.salt_key, %2 * sum(b.stock_packs), %2 * sum(b.stock_loose) "
               "FROM salt_stock_fill f CROSS JOIN %3 b ON b.store_id = f.store_id "
               "AND json_extract(b.doc, '$.skuID') = %1.sku_id "
               "WHERE %1.salt_key <> '' AND (f.complete OR %1.sku_id <= f.done_through) GROUP BY f.store_id "
               "ON CONFLICT (store_id, salt_key) DO UPDATE SET packs = packs + excluded.packs, "
               "loose = loose + excluded.loose")
        .arg(row, sign, kBatches);
}

// A salt's stock in a store is a sum kept beside the batches: triggers move
// it with every batch written or removed and every SKU whose salt changes,
// whoever writes them. A store's sums are first filled in steps after the
// start (or at its first salt search), so neither waits for all batches to
// be read; until then the triggers keep the part already filled.
void createSaltStock(Database &db)
{
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS salt_stock (store_id TEXT NOT NULL, salt_key TEXT NOT NULL, "
                           "packs INTEGER NOT NULL, loose INTEGER NOT NULL, PRIMARY KEY (store_id, salt_key)) WITHOUT ROWID"));
    // How far a store's sums are filled: the SKUs up to done_through, or all.
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS salt_stock_fill (store_id TEXT PRIMARY KEY, "
                           "done_through TEXT NOT NULL, complete INTEGER NOT NULL)"));
    const QString b = kBatches;
    db.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS salt_stock_batch_insert AFTER INSERT ON %1 BEGIN %2; END")
                .arg(b, batchCountsTo(QStringLiteral("NEW"), QStringLiteral("1"))));
    db.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS salt_stock_batch_update AFTER UPDATE OF store_id, doc ON %1 "
                           "BEGIN %2; %3; END")
                .arg(b, batchCountsTo(QStringLiteral("OLD"), QStringLiteral("-1")),
                     batchCountsTo(QStringLiteral("NEW"), QStringLiteral("1"))));
    db.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS salt_stock_batch_delete AFTER DELETE ON %1 BEGIN %2; END")
                .arg(b, batchCountsTo(QStringLiteral("OLD"), QStringLiteral("-1"))));
    db.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS salt_stock_sku_insert AFTER INSERT ON sku_search_rows BEGIN %1; END")
                .arg(skuCountsTo(QStringLiteral("NEW"), QStringLiteral("1"))));
    db.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS salt_stock_sku_update AFTER UPDATE OF sku_id, salt_key ON "
                           "sku_search_rows BEGIN %1; %2; END")
                .arg(skuCountsTo(QStringLiteral("OLD"), QStringLiteral("-1")),
                     skuCountsTo(QStringLiteral("NEW"), QStringLiteral("1"))));
    db.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS salt_stock_sku_delete AFTER DELETE ON sku_search_rows BEGIN %1; END")
                .arg(skuCountsTo(QStringLiteral("OLD"), QStringLiteral("-1"))));
}

// The distinct salts, each spelt as its first SKU stores it, with a trigram
// index of their own: a salt search reads a few salts, not the thousands of
// SKUs one salt has.
void createSalts(Database &db)
{
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS sku_salts (rowid INTEGER PRIMARY KEY, "
                           "salt_key TEXT NOT NULL UNIQUE, salt TEXT NOT NULL)"));
    db.exec(QStringLiteral("CREATE VIRTUAL TABLE IF NOT EXISTS sku_salt_search USING fts5(salt, tokenize = 'trigram')"));
}

// Brings a salt's entry in line with the SKUs that now have it.
void refreshSalt(Database &db, const QString &key)
{
    if (key.isEmpty())
        return;
    const QList<QVariantMap> first =
        db.select(QStringLiteral("SELECT salt FROM sku_search_rows WHERE salt_key = ? ORDER BY rowid LIMIT 1"), {key});
    const QList<QVariantMap> entry = db.select(QStringLiteral("SELECT rowid, salt FROM sku_salts WHERE salt_key = ?"), {key});
    const qint64 rowid = entry.isEmpty() ? 0 : entry.first().value(QStringLiteral("rowid")).toLongLong();
    if (first.isEmpty()) {
        if (!entry.isEmpty()) {
            db.exec(QStringLiteral("DELETE FROM sku_salt_search WHERE rowid = ?"), {rowid});
            db.exec(QStringLiteral("DELETE FROM sku_salts WHERE rowid = ?"), {rowid});
        }
        return;
    }
    const QString salt = first.first().value(QStringLiteral("salt")).toString();
    if (entry.isEmpty()) {
        db.exec(QStringLiteral("INSERT INTO sku_salts (salt_key, salt) VALUES (?, ?)"), {key, salt});
        const qint64 added = db.select(QStringLiteral("SELECT rowid FROM sku_salts WHERE salt_key = ?"), {key})
                                 .value(0)
                                 .value(QStringLiteral("rowid"))
                                 .toLongLong();
        db.exec(QStringLiteral("INSERT INTO sku_salt_search (rowid, salt) VALUES (?, ?)"), {added, salt});
    } else if (entry.first().value(QStringLiteral("salt")).toString() != salt) {
        db.exec(QStringLiteral("UPDATE sku_salts SET salt = ? WHERE rowid = ?"), {salt, rowid});
        db.exec(QStringLiteral("DELETE FROM sku_salt_search WHERE rowid = ?"), {rowid});
        db.exec(QStringLiteral("INSERT INTO sku_salt_search (rowid, salt) VALUES (?, ?)"), {rowid, salt});
    }
}

// The salt entries made anew from the SKUs' (a file made before they existed).
void rebuildSalts(Database &db)
{
    db.exec(QStringLiteral("DELETE FROM sku_salt_search"));
    db.exec(QStringLiteral("DELETE FROM sku_salts"));
    db.exec(QStringLiteral("INSERT INTO sku_salts (salt_key, salt) SELECT salt_key, salt FROM sku_search_rows "
                           "WHERE rowid IN (SELECT min(rowid) FROM sku_search_rows WHERE salt_key <> '' GROUP BY salt_key)"));
    db.exec(QStringLiteral("INSERT INTO sku_salt_search (rowid, salt) SELECT rowid, salt FROM sku_salts"));
}

// Runs fn as one unit, inside a transaction or not.
template <typename Fn> void atomically(Database &db, const QString &name, Fn &&fn)
{
    db.exec(QStringLiteral("SAVEPOINT ") + name);
    try {
        fn();
    } catch (...) {
        db.exec(QStringLiteral("ROLLBACK TO ") + name);
        db.exec(QStringLiteral("RELEASE ") + name);
        throw;
    }
    db.exec(QStringLiteral("RELEASE ") + name);
}

// Adds the next SKUs' batches to a store's sums; false when the store was
// filled already.
bool fillStoreStep(Database &db, const QString &storeID)
{
    bool more = false;
    atomically(db, QStringLiteral("salt_stock_fill_step"), [&] {
        const QList<QVariantMap> state =
            db.select(QStringLiteral("SELECT done_through, complete FROM salt_stock_fill WHERE store_id = ?"), {storeID});
        if (state.isEmpty() || state.first().value(QStringLiteral("complete")).toInt() != 0)
            return;
        const QString from = state.first().value(QStringLiteral("done_through")).toString();
        // The next few hundred of the store's batches by SKU, read from the
        // index of the batches' SKUs; a SKU's batches all fall in one step.
        const QList<QVariantMap> last = db.select(
            QStringLiteral("SELECT max(sku) AS last FROM (SELECT json_extract(doc, '$.skuID') AS sku FROM %1 "
                           "WHERE store_id = ? AND json_extract(doc, '$.skuID') > ? "
                           "ORDER BY json_extract(doc, '$.skuID') LIMIT %2)")
                .arg(kBatches)
                .arg(kFillStepBatches),
            {storeID, from});
        const QVariant through = last.isEmpty() ? QVariant() : last.first().value(QStringLiteral("last"));
        if (through.isNull()) {
            db.exec(QStringLiteral("UPDATE salt_stock_fill SET complete = 1 WHERE store_id = ?"), {storeID});
            return;
        }
        db.exec(QStringLiteral("INSERT INTO salt_stock (store_id, salt_key, packs, loose) "
                               "SELECT b.store_id, r.salt_key, sum(b.stock_packs), sum(b.stock_loose) "
                               "FROM %1 b JOIN sku_search_rows r ON r.sku_id = json_extract(b.doc, '$.skuID') "
                               "WHERE b.store_id = ? AND json_extract(b.doc, '$.skuID') > ? "
                               "AND json_extract(b.doc, '$.skuID') <= ? AND r.salt_key <> '' GROUP BY r.salt_key "
                               "ON CONFLICT (store_id, salt_key) DO UPDATE SET packs = packs + excluded.packs, "
                               "loose = loose + excluded.loose")
                    .arg(kBatches),
                {storeID, from, through});
        db.exec(QStringLiteral("UPDATE salt_stock_fill SET done_through = ? WHERE store_id = ?"), {through, storeID});
        more = true;
    });
    return more;
}

// Starts a store's sums when it has none yet.
void beginStore(Database &db, const QString &storeID)
{
    db.exec(QStringLiteral("INSERT OR IGNORE INTO salt_stock_fill (store_id, done_through, complete) VALUES (?, '', 0)"),
            {storeID});
}

QString nameOf(const StoredDocument &sku)
{
    const QString name = sku.doc.value(QStringLiteral("medicine_name")).toString();
    return name.isEmpty() ? sku.doc.value(QStringLiteral("skuName")).toString() : name;
}

// The text as one FTS5 phrase: a substring match, whatever the text holds.
QString phrase(const QString &text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace

namespace SkuSearchIndex {

QString saltKey(const QString &salt)
{
    return salt.simplified().toLower();
}

QStringList barcodesOf(const StoredDocument &sku)
{
    QStringList codes;
    const QJsonValue single = sku.doc.value(QStringLiteral("barcode"));
    if (single.isString() && !single.toString().trimmed().isEmpty())
        codes.append(single.toString().trimmed());
    for (const QJsonValue &value : sku.doc.value(QStringLiteral("barcodes")).toArray())
        if (value.isString() && !value.toString().trimmed().isEmpty() && !codes.contains(value.toString().trimmed()))
            codes.append(value.toString().trimmed());
    return codes;
}

void createSchema(Database &db)
{
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS sku_search_rows (rowid INTEGER PRIMARY KEY, "
                           "sku_id TEXT NOT NULL UNIQUE, name TEXT NOT NULL, salt TEXT NOT NULL, salt_key TEXT NOT NULL)"));
    db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS sku_search_rows_salt ON sku_search_rows (salt_key)"));
    db.exec(QStringLiteral("CREATE VIRTUAL TABLE IF NOT EXISTS sku_search USING fts5(name, salt, tokenize = 'trigram')"));
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS sku_barcodes (barcode TEXT PRIMARY KEY, sku_id TEXT NOT NULL)"));
    db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS sku_barcodes_sku ON sku_barcodes (sku_id)"));
    // Live stock of a search result is read by store and SKU.
    db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS %1_sku ON %1 (store_id, json_extract(doc, '$.skuID'))")
                .arg(QString::fromLatin1(tableName(Kind::InventoryBatches))));
    createStockColumns(db);
    createSaltStock(db);
    createSalts(db);
    const qint64 indexed = db.select(QStringLiteral("SELECT COUNT(*) AS n FROM sku_search_rows")).value(0).value(QStringLiteral("n")).toLongLong();
    if (indexed == db.count(Kind::Skus)) {
        const QVariantMap salts = db.select(QStringLiteral("SELECT EXISTS (SELECT 1 FROM sku_salts) AS have, EXISTS "
                                                           "(SELECT 1 FROM sku_search_rows WHERE salt_key <> '') AS need"))
                                      .value(0);
        if (salts.value(QStringLiteral("need")).toInt() != 0 && salts.value(QStringLiteral("have")).toInt() == 0)
            rebuildSalts(db);
        return;
    }
    db.exec(QStringLiteral("DELETE FROM sku_search"));
    db.exec(QStringLiteral("DELETE FROM sku_search_rows"));
    db.exec(QStringLiteral("DELETE FROM sku_barcodes"));
    db.exec(QStringLiteral("DELETE FROM sku_salt_search"));
    db.exec(QStringLiteral("DELETE FROM sku_salts"));
    for (const StoredDocument &sku : db.listAll(Kind::Skus))
        write(db, sku);
}

void remove(Database &db, const QString &skuID)
{
    const QList<QVariantMap> rows =
        db.select(QStringLiteral("SELECT rowid, salt_key FROM sku_search_rows WHERE sku_id = ?"), {skuID});
    if (!rows.isEmpty()) {
        const qint64 rowid = rows.first().value(QStringLiteral("rowid")).toLongLong();
        db.exec(QStringLiteral("DELETE FROM sku_search WHERE rowid = ?"), {rowid});
        db.exec(QStringLiteral("DELETE FROM sku_search_rows WHERE rowid = ?"), {rowid});
        refreshSalt(db, rows.first().value(QStringLiteral("salt_key")).toString());
    }
    db.exec(QStringLiteral("DELETE FROM sku_barcodes WHERE sku_id = ?"), {skuID});
}

void write(Database &db, const StoredDocument &sku)
{
    remove(db, sku.id);
    const QString name = nameOf(sku);
    const QString salt = sku.doc.value(QStringLiteral("salt_composition")).toString().simplified();
    db.exec(QStringLiteral("INSERT INTO sku_search_rows (sku_id, name, salt, salt_key) VALUES (?, ?, ?, ?)"),
            {sku.id, name, salt, saltKey(salt)});
    const qint64 rowid = db.select(QStringLiteral("SELECT rowid FROM sku_search_rows WHERE sku_id = ?"), {sku.id})
                             .value(0)
                             .value(QStringLiteral("rowid"))
                             .toLongLong();
    db.exec(QStringLiteral("INSERT INTO sku_search (rowid, name, salt) VALUES (?, ?, ?)"), {rowid, name, salt});
    refreshSalt(db, saltKey(salt));
    // A barcode names one SKU: the latest writer keeps it.
    for (const QString &code : barcodesOf(sku))
        db.exec(QStringLiteral("INSERT INTO sku_barcodes (barcode, sku_id) VALUES (?, ?) "
                               "ON CONFLICT(barcode) DO UPDATE SET sku_id = excluded.sku_id"),
                {code, sku.id});
}

QStringList searchProducts(Database &db, const QString &text, int limit)
{
    const QString query = text.simplified();
    if (query.size() < kMinQueryLength || limit < 1)
        return {};
    const QList<QVariantMap> rows = db.select(
        QStringLiteral("SELECT r.sku_id AS sku, r.name AS name FROM sku_search JOIN sku_search_rows r "
                       "ON r.rowid = sku_search.rowid WHERE sku_search MATCH ? LIMIT %1")
            .arg(kCandidateLimit),
        {phrase(query)});
    struct Hit {
        QString sku;
        QString name;
        bool prefix;
    };
    QList<Hit> hits;
    hits.reserve(rows.size());
    for (const QVariantMap &row : rows) {
        const QString name = row.value(QStringLiteral("name")).toString();
        hits.append({row.value(QStringLiteral("sku")).toString(), name, name.startsWith(query, Qt::CaseInsensitive)});
    }
    std::sort(hits.begin(), hits.end(), [](const Hit &a, const Hit &b) {
        if (a.prefix != b.prefix)
            return a.prefix;
        const int byName = QString::compare(a.name, b.name, Qt::CaseInsensitive);
        return byName != 0 ? byName < 0 : a.sku < b.sku;
    });
    QStringList skus;
    for (qsizetype i = 0; i < hits.size() && i < limit; ++i)
        skus.append(hits.at(i).sku);
    return skus;
}

QStringList searchSalts(Database &db, const QString &text, int limit)
{
    const QString query = text.simplified();
    if (query.size() < kMinQueryLength || limit < 1)
        return {};
    const QList<QVariantMap> rows =
        db.select(QStringLiteral("SELECT s.salt AS salt FROM sku_salt_search JOIN sku_salts s ON s.rowid = sku_salt_search.rowid "
                                 "WHERE sku_salt_search MATCH ? ORDER BY s.salt_key LIMIT ?"),
                  {phrase(query), limit});
    QStringList out;
    for (const QVariantMap &row : rows)
        out.append(row.value(QStringLiteral("salt")).toString());
    return out;
}

SaltStock stockOfSalt(Database &db, const QString &storeID, const QString &salt)
{
    // A store asked for before its sums are filled is filled now.
    beginStore(db, storeID);
    while (fillStoreStep(db, storeID)) {
    }
    const QList<QVariantMap> rows =
        db.select(QStringLiteral("SELECT packs, loose FROM salt_stock WHERE store_id = ? AND salt_key = ?"),
                  {storeID, saltKey(salt)});
    if (rows.isEmpty())
        return {};
    return {rows.first().value(QStringLiteral("packs")).toLongLong(), rows.first().value(QStringLiteral("loose")).toLongLong()};
}

void beginSaltStockFill(Database &db)
{
    // The stores one at a time through the store index, not every batch's entry.
    for (const QVariantMap &row : db.select(
             QStringLiteral("WITH RECURSIVE stores(id) AS (SELECT min(store_id) FROM %1 UNION ALL "
                            "SELECT (SELECT min(store_id) FROM %1 WHERE store_id > stores.id) FROM stores "
                            "WHERE stores.id IS NOT NULL) SELECT id AS store_id FROM stores WHERE id IS NOT NULL")
                 .arg(kBatches)))
        beginStore(db, row.value(QStringLiteral("store_id")).toString());
}

bool fillSaltStockStep(Database &db)
{
    const QList<QVariantMap> open =
        db.select(QStringLiteral("SELECT store_id FROM salt_stock_fill WHERE complete = 0 ORDER BY store_id LIMIT 1"));
    if (open.isEmpty())
        return false;
    fillStoreStep(db, open.first().value(QStringLiteral("store_id")).toString());
    return true;
}

QStringList skusOfSalt(Database &db, const QString &salt)
{
    QStringList skus;
    for (const QVariantMap &row :
         db.select(QStringLiteral("SELECT sku_id FROM sku_search_rows WHERE salt_key = ? ORDER BY sku_id"), {saltKey(salt)}))
        skus.append(row.value(QStringLiteral("sku_id")).toString());
    return skus;
}

QString skuOfBarcode(Database &db, const QString &barcode)
{
    const QList<QVariantMap> rows =
        db.select(QStringLiteral("SELECT sku_id FROM sku_barcodes WHERE barcode = ?"), {barcode.trimmed()});
    return rows.isEmpty() ? QString() : rows.first().value(QStringLiteral("sku_id")).toString();
}

} // namespace SkuSearchIndex
