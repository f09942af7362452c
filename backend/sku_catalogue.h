#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class Database;
struct StoredDocument;

// What the SKU catalogue keeps beside its documents: each store's rack, box and loose
// selling of a SKU, the duplicates marked, and the index that lists SKUs by name.
namespace SkuCatalogue {

// The alias table and the name index; made with the schema when the file opens.
void createSchema(Database &db);

struct StoreValues {
    QString rackNo;
    QString boxNo;
    bool sellLoose = false;
};
// The store's values of the SKU. A store that set none has no rack or box yet and sells
// loose as the catalogue says.
StoreValues storeValues(Database &db, const QString &storeID, const StoredDocument &sku);
void setStoreValues(Database &db, const QString &storeID, const QString &skuID, const StoreValues &values);
// The store's values of several SKUs at once, by SKU ID.
QHash<QString, StoreValues> storeValues(Database &db, const QString &storeID, const QList<StoredDocument> &skus);
// Writes the values into a record of the SKU as "rackNo", "boxNo" and "sellLoose".
void writeStoreValues(const StoreValues &values, QJsonObject &record);
// The ID of a store's values of a SKU (store IDs hold no ':').
QString storeValuesID(const QString &storeID, const QString &skuID);

// The SKU a duplicate was marked as; nothing when it is none.
std::optional<QString> duplicateOf(Database &db, const QString &skuID);
qint64 duplicateCount(Database &db);
// The SKUs whose name or salt holds the text, as the search index orders them, marked
// duplicates left out; at most limit.
QList<StoredDocument> searchSkus(Database &db, const QString &text, int limit);
// Marks alias a duplicate of sku; duplicates marked of alias before move to sku, so no
// chain forms.
void markDuplicate(Database &db, const QString &skuID, const QString &aliasID, const QString &skuName,
                   const QString &storeID, const QString &userID);

// How a page of the list picks its names: by first letter, or every name that does not
// begin with one of A to Z ("#" on the letter bar).
struct NamePage {
    std::optional<QChar> letter; // 'A' to 'Z'; none: the names of "#"
    int page = 0;
    int pageSize = 20;
};
// The SKUs of one page, by name without regard to case, duplicates left out.
QList<StoredDocument> namesPage(Database &db, const NamePage &request);

// Deletes the SKU, its search entry and every store's values; false when it did not exist.
bool removeSku(Database &db, const QString &skuID);

} // namespace SkuCatalogue
