#include "sku_search_index.h"

#include "database.h"

#include <QJsonArray>
#include <algorithm>

namespace {

// The trigram index finds substrings of 3 characters and more.
constexpr int kMinQueryLength = 3;
// Matches looked at before ordering: a bound on the work per search however
// common the text.
constexpr int kCandidateLimit = 400;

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
    const QList<QVariantMap> rows = db.select(
        QStringLiteral("SELECT r.salt AS salt, r.salt_key AS salt_key FROM sku_search JOIN sku_search_rows r "
                       "ON r.rowid = sku_search.rowid WHERE sku_search MATCH ? LIMIT %1")
            .arg(kCandidateLimit),
        {QStringLiteral("salt : ") + phrase(query)});
    QMap<QString, QString> salts; // key -> salt as stored, ordered by key
    for (const QVariantMap &row : rows) {
        const QString key = row.value(QStringLiteral("salt_key")).toString();
        if (!key.isEmpty() && !salts.contains(key))
            salts.insert(key, row.value(QStringLiteral("salt")).toString());
    }
    QStringList out;
    for (auto it = salts.cbegin(); it != salts.cend() && out.size() < limit; ++it)
        out.append(it.value());
    return out;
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
