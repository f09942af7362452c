#include "seed_loader.h"

#include "auth.h"
#include "server.h"
#include "stock_ledger.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <functional>

namespace {

// Which file fills which table, and which members of a record give its columns.
struct SeedFile {
    const char *file;
    Kind kind;
    const char *idKey;
    const char *storeKey;  // nullptr: not kept per store
    const char *entityKey; // nullptr: not kept per entity
    const char *subKind;   // nullptr: the table holds one kind only
};

const SeedFile kSeedFiles[] = {
    {"entities.json", Kind::Entities, "entityID", nullptr, "entityID", nullptr},
    {"stores.json", Kind::Stores, "storeID", "storeID", "entityID", nullptr},
    {"users.json", Kind::Users, "userID", nullptr, "entityID", nullptr},
    {"pos_terminals.json", Kind::PosTerminals, "posID", "storeID", "entityID", nullptr},
    {"skus.json", Kind::Skus, "skuID", nullptr, nullptr, nullptr},
    {"inventory_batches.json", Kind::InventoryBatches, "inventoryID", "storeID", nullptr, nullptr},
    {"suppliers.json", Kind::Suppliers, "supplierID", "storeID", nullptr, nullptr},
    {"customers.json", Kind::Customers, "userID", "storeID", nullptr, nullptr},
    {"doctors.json", Kind::Doctors, "doctorID", "storeID", nullptr, nullptr},
    {"purchase_drafts.json", Kind::Drafts, "draftID", "storeID", nullptr, "purchase"},
    {"shortcut_templates.json", Kind::ShortcutTemplates, "templateName", nullptr, nullptr, nullptr},
    {"ui_role_controls.json", Kind::UiRoleControls, "roleCode", nullptr, nullptr, nullptr},
    {"report_definitions.json", Kind::ReportDefinitions, "reportName", nullptr, nullptr, nullptr},
    {"web_medicines.json", Kind::WebMedicines, "medicine_url", nullptr, nullptr, nullptr},
    {"online_orders.json", Kind::OnlineOrders, "orderID", "storeID", nullptr, nullptr},
    {"pincodes.json", Kind::Pincodes, "pincode", nullptr, nullptr, nullptr},
    {"sales.json", Kind::Sales, "invoiceID", "storeID", nullptr, "sale"},
    {"sales_returns.json", Kind::Sales, "returnID", "storeID", nullptr, "return"},
    {"small_sales.json", Kind::Sales, "smallSaleID", "storeID", nullptr, "smallSale"},
    {"sales_drafts.json", Kind::Drafts, "draftID", "storeID", nullptr, "sales"},
    {"small_sales_drafts.json", Kind::Drafts, "autoDraftID", "storeID", nullptr, "smallSales"},
    {"vouchers.json", Kind::Vouchers, "voucherCode", "storeID", nullptr, nullptr},
    {"balance_top_ups.json", Kind::Sales, "topUpID", "storeID", nullptr, "topUp"},
};

QJsonArray readArray(const QDir &dir, const QString &file)
{
    QFile f(dir.filePath(file));
    if (!f.open(QIODevice::ReadOnly))
        throw SeedError("cannot read seed file " + f.fileName().toStdString());
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &error);
    if (error.error != QJsonParseError::NoError)
        throw SeedError("seed file " + file.toStdString() + " is not valid JSON: " + error.errorString().toStdString());
    if (!doc.isArray())
        throw SeedError("seed file " + file.toStdString() + " must hold a list of records");
    return doc.array();
}

QString member(const QJsonObject &record, const char *key, const QString &file, int index, bool required)
{
    if (!key)
        return {};
    const QJsonValue value = record.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull()) {
        if (required)
            throw SeedError(QStringLiteral("record %1 of %2 lacks \"%3\"").arg(index).arg(file, key).toStdString());
        return {};
    }
    if (!value.isString() || (required && value.toString().isEmpty()))
        throw SeedError(QStringLiteral("\"%3\" of record %1 of %2 must be a text").arg(index).arg(file, key).toStdString());
    return value.toString();
}

// Each record's text as the file writes it, members in the file's order (SQLite's JSON keeps
// it; a QJsonObject sorts them).
QStringList recordTexts(Database &db, const QDir &dir, const QString &file)
{
    QFile f(dir.filePath(file));
    if (!f.open(QIODevice::ReadOnly))
        throw SeedError("cannot read seed file " + f.fileName().toStdString());
    QStringList texts;
    for (const QVariantMap &row : db.select(QStringLiteral("SELECT json(value) AS doc FROM json_each(?) ORDER BY key"),
                                            {QString::fromUtf8(f.readAll())}))
        texts.append(row.value(QStringLiteral("doc")).toString());
    return texts;
}

int loadRecords(Database &db, const QDir &dir, const SeedFile &seedFile)
{
    const QString file = QString::fromLatin1(seedFile.file);
    if (!dir.exists(file))
        return 0;
    const QJsonArray records = readArray(dir, file);
    // A template's modules are listed in the order it gives them, so its document keeps the text.
    const QStringList texts =
        seedFile.kind == Kind::ShortcutTemplates ? recordTexts(db, dir, file) : QStringList();
    int written = 0;
    for (int i = 0; i < records.size(); ++i) {
        if (!records.at(i).isObject())
            throw SeedError(QStringLiteral("record %1 of %2 is not an object").arg(i).arg(file).toStdString());
        QJsonObject doc = records.at(i).toObject();
        StoredDocument record;
        record.id = member(doc, seedFile.idKey, file, i, true);
        record.storeID = member(doc, seedFile.storeKey, file, i, false);
        record.entityID = member(doc, seedFile.entityKey, file, i, false);
        record.kind = seedFile.subKind ? QString::fromLatin1(seedFile.subKind) : QString();
        if (db.get(seedFile.kind, record.id))
            throw SeedError(QStringLiteral("record %1 of %2 repeats the id %3").arg(i).arg(file, record.id).toStdString());
        if (seedFile.kind == Kind::Users) {
            // Only the salted hash is ever kept, and never inside the document that replies are made from.
            const QString hash = doc.value(QStringLiteral("passwordHash")).toString();
            if (!PasswordHasher::isWellFormed(hash))
                throw SeedError(QStringLiteral("user %1 of %2 needs a pbkdf2_sha256 \"passwordHash\"")
                                    .arg(i)
                                    .arg(file)
                                    .toStdString());
            doc.remove(QStringLiteral("passwordHash"));
            if (!doc.value(QStringLiteral("storeID")).isArray())
                throw SeedError(QStringLiteral("user %1 of %2 needs a \"storeID\" list").arg(i).arg(file).toStdString());
            record.doc = doc;
            db.putUser(record, hash);
        } else {
            record.doc = doc;
            db.put(seedFile.kind, record);
            if (i < texts.size())
                db.exec(QStringLiteral("UPDATE %1 SET doc = ? WHERE id = ?").arg(QString::fromLatin1(tableName(seedFile.kind))),
                        {texts.at(i), record.id});
        }
        ++written;
    }
    return written;
}

// Calls load with each entry of a seed file that is a list of objects; the number of entries.
int forEachEntry(const QDir &dir, const QString &file, const std::function<void(const QJsonObject &, int)> &load)
{
    if (!dir.exists(file))
        return 0;
    const QJsonArray records = readArray(dir, file);
    for (int i = 0; i < records.size(); ++i)
        load(records.at(i).toObject(), i);
    return static_cast<int>(records.size());
}

int loadConfigs(Database &db, const QDir &dir)
{
    const QString file = QStringLiteral("config_documents.json");
    return forEachEntry(dir, file, [&](const QJsonObject &entry, int i) {
        ConfigDocument config;
        config.key = member(entry, "key", file, i, true);
        config.scope = entry.contains(QStringLiteral("scope")) ? member(entry, "scope", file, i, true)
                                                               : QStringLiteral("brivana");
        config.isPublic = entry.value(QStringLiteral("public")).toBool(false);
        if (!entry.contains(QStringLiteral("document")))
            throw SeedError(QStringLiteral("record %1 of %2 lacks \"document\"").arg(i).arg(file).toStdString());
        config.document = entry.value(QStringLiteral("document"));
        if (db.config(config.scope, config.key))
            throw SeedError(QStringLiteral("record %1 of %2 repeats the key %3").arg(i).arg(file, config.key).toStdString());
        db.putConfig(config);
    });
}

// Documents of the object store: each entry names its bucket, folder and name and a file of
// the seed folder that holds the bytes. A store's documents belong to the store's business.
int loadObjects(Database &db, const QDir &dir)
{
    const QString file = QStringLiteral("stored_objects.json");
    return forEachEntry(dir, file, [&](const QJsonObject &entry, int i) {
        StoredObject object;
        object.bucket = member(entry, "bucket", file, i, true);
        object.folder = member(entry, "folder", file, i, true);
        object.name = member(entry, "name", file, i, true);
        object.contentType = member(entry, "contentType", file, i, true);
        const QString source = QDir::cleanPath(member(entry, "file", file, i, true));
        if (QDir::isAbsolutePath(source) || source == QLatin1String("..") || source.startsWith(QLatin1String("../")))
            throw SeedError(QStringLiteral("record %1 of %2 names a file outside the seed folder").arg(i).arg(file).toStdString());
        if (const QString storeID = member(entry, "storeID", file, i, false); !storeID.isEmpty()) {
            const auto store = db.get(Kind::Stores, storeID);
            if (!store)
                throw SeedError(QStringLiteral("record %1 of %2 names an unknown store").arg(i).arg(file).toStdString());
            object.entityID = store->entityID;
        }
        QFile bytes(dir.filePath(source));
        if (!bytes.open(QIODevice::ReadOnly))
            throw SeedError("cannot read seed file " + bytes.fileName().toStdString());
        object.content = bytes.readAll();
        if (db.object(object.bucket, object.folder, object.name))
            throw SeedError(QStringLiteral("record %1 of %2 repeats a document").arg(i).arg(file).toStdString());
        db.putObject(object);
    });
}

} // namespace

bool SeedLoader::isEmpty(Database &db)
{
    return !db.meta(QStringLiteral("seeded_at")) && db.count(Kind::Users) == 0 && db.count(Kind::Stores) == 0;
}

int SeedLoader::load(Database &db, const QString &seedDir)
{
    const QDir dir(seedDir);
    if (seedDir.isEmpty() || !dir.exists())
        throw SeedError("the seed folder does not exist: " + seedDir.toStdString());
    if (!dir.exists(QStringLiteral("users.json")) || !dir.exists(QStringLiteral("stores.json")))
        throw SeedError("the seed folder lacks users.json or stores.json: " + seedDir.toStdString());
    int written = 0;
    db.transaction([&] {
        for (const SeedFile &seedFile : kSeedFiles)
            written += loadRecords(db, dir, seedFile);
        written += loadConfigs(db, dir);
        written += loadObjects(db, dir);
        // The seeded stock enters the ledger as uploaded.
        try {
            StockLedger::recordOpeningStock(db);
        } catch (const ApiError &e) {
            throw SeedError("the seeded stock cannot be counted: " + e.message().toStdString());
        }
        db.setMeta(QStringLiteral("seeded_at"), nowIsoUtc());
    });
    return written;
}

int SeedLoader::loadIfEmpty(Database &db, const QString &seedDir)
{
    if (!isEmpty(db))
        return 0;
    return load(db, seedDir);
}
