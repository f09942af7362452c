#pragma once

#include <QString>
#include <QtGlobal>
#include <QStringList>

class Database;
struct StoredDocument;

// The item search's index of the SKU catalogue: an FTS5 trigram table over
// name and salt, and the SKUs' barcodes in an indexed column. Database::put
// writes it with every SKU, so it never lags the catalogue.
namespace SkuSearchIndex {

// Creates the tables when missing and fills them from the catalogue when they
// do not hold every SKU (a file made before the index existed).
void createSchema(Database &db);
// Indexes one SKU document (replacing its earlier entry).
void write(Database &db, const StoredDocument &sku);
void remove(Database &db, const QString &skuID);

// SKU IDs whose name or salt holds the text (at least 3 characters), names
// beginning with it first, then by name; at most limit.
QStringList searchProducts(Database &db, const QString &text, int limit);
// Distinct salts (as stored) that hold the text, by salt; at most limit.
QStringList searchSalts(Database &db, const QString &text, int limit);
// SKU IDs of a salt, compared without case and extra blanks.
QStringList skusOfSalt(Database &db, const QString &salt);

struct SaltStock {
    qint64 packs = 0;
    qint64 loose = 0;
};
// The store's sellable packs and loose units over every SKU of a salt (the
// placeholder batch of negative stock aside). Read from sums kept beside the
// batches; a store whose sums are not filled yet is filled first.
SaltStock stockOfSalt(Database &db, const QString &storeID, const QString &salt);
// Every store with batches is to have its sums; then one step at a time of
// filling them (a few hundred SKUs' batches), false when all are filled.
void beginSaltStockFill(Database &db);
bool fillSaltStockStep(Database &db);
// The SKU of a barcode; empty when none.
QString skuOfBarcode(Database &db, const QString &barcode);

// The salt as the index compares it.
QString saltKey(const QString &salt);
// The barcodes of a SKU document ("barcode" text or "barcodes" list).
QStringList barcodesOf(const StoredDocument &sku);

} // namespace SkuSearchIndex
