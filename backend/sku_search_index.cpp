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

// A salt's stock is summed over thousands of batches: the counts live in the
// batch table's generated columns and one index holds them, so the sum reads
// the index rather than parsing every batch document. The placeholder batch
// of negative stock holds none.
void createStockColumns(Database &db)
{
    const QString table = QString::fromLatin1(tableName(Kind::InventoryBatches));
    QStringList have;
    for (const QVariantMap &row : db.select(QStringLiteral("SELECT name FROM pragma_table_xinfo('%1')").arg(table)))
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
            db.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(table, name, definition));
    db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS %1_stock ON %1 (store_id, stock_sku_id, stock_packs, stock_loose)")
                .arg(table));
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
    const qint64 indexed = db.select(QStringLiteral("SELECT COUNT(*) AS n FROM sku_search_rows")).value(0).value(QStringLiteral("n")).toLongLong();
    if (indexed == db.count(Kind::Skus))
        return;
    db.exec(QStringLiteral("DELETE FROM sku_search"));
    db.exec(QStringLiteral("DELETE FROM sku_search_rows"));
    db.exec(QStringLiteral("DELETE FROM sku_barcodes"));
    for (const StoredDocument &sku : db.listAll(Kind::Skus))
        write(db, sku);
}

void remove(Database &db, const QString &skuID)
{
    const QList<QVariantMap> rows =
        db.select(QStringLiteral("SELECT rowid FROM sku_search_rows WHERE sku_id = ?"), {skuID});
    if (!rows.isEmpty()) {
        const qint64 rowid = rows.first().value(QStringLiteral("rowid")).toLongLong();
        db.exec(QStringLiteral("DELETE FROM sku_search WHERE rowid = ?"), {rowid});
        db.exec(QStringLiteral("DELETE FROM sku_search_rows WHERE rowid = ?"), {rowid});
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
    // Every match is grouped: a common salt has thousands of SKUs, and a bound
    // on the rows looked at would hide the salts after it. Each salt is
    // spelt as its first SKU stores it.
    const QList<QVariantMap> rows = db.select(
        QStringLiteral("SELECT r.salt AS salt, min(r.rowid) AS first FROM sku_search JOIN sku_search_rows r "
                       "ON r.rowid = sku_search.rowid WHERE sku_search MATCH ? AND r.salt_key <> '' "
                       "GROUP BY r.salt_key ORDER BY r.salt_key LIMIT ?"),
        {QStringLiteral("salt : ") + phrase(query), limit});
    QStringList out;
    for (const QVariantMap &row : rows)
        out.append(row.value(QStringLiteral("salt")).toString());
    return out;
}

SaltStock stockOfSalt(Database &db, const QString &storeID, const QString &salt)
{
    // The SKUs of the salt first, then each one's batches in the store through
    // the stock index.
    const QList<QVariantMap> rows = db.select(
        QStringLiteral("SELECT coalesce(sum(b.stock_packs), 0) AS packs, coalesce(sum(b.stock_loose), 0) AS loose "
                       "FROM sku_search_rows r CROSS JOIN %1 b ON b.store_id = ? AND b.stock_sku_id = r.sku_id "
                       "WHERE r.salt_key = ?")
            .arg(QString::fromLatin1(tableName(Kind::InventoryBatches))),
        {storeID, saltKey(salt)});
    if (rows.isEmpty())
        return {};
    return {rows.first().value(QStringLiteral("packs")).toLongLong(), rows.first().value(QStringLiteral("loose")).toLongLong()};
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
