/*
 * Fills the database from a folder of JSON files. load() checks the folder, works out how many
 * days to move the dates, then runs the rest in one transaction: loadRecords() for each row of
 * kSeedFiles, loadConfigs(), loadObjects(), the opening stock and the seeded_at mark. That order
 * matters, as objects look up their store and the ledger needs the stock loaded before it. An
 * optional file that is missing counts as no records, while a bad record throws a SeedError.
 * isEmpty() reads the mark back, which keeps loadIfEmpty() from seeding twice.
 */
#include "seed_loader.h"

#include "auth.h"
#include "server.h"
#include "stock_ledger.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <functional>
#include <iterator>
#include <optional>

namespace {

// Which file fills which table, and which members of a record give its columns.
struct SeedFile {
    const char *file;
    Kind kind;
    // Names a member that must hold a non-empty text; it becomes the record's id.
    const char *idKey;
    const char *storeKey;  // nullptr: not kept per store
    const char *entityKey; // nullptr: not kept per entity
    const char *subKind;   // nullptr: the table holds one kind only
};

// Files that share a Kind, such as sales.json and sales_returns.json, are told apart by subKind,
// but loadRecords() looks for duplicates by Kind and id alone, so an id must be unique across all
// files of its Kind. users.json names no store column because a user's storeID is a list, which
// member() would refuse.
const SeedFile kSeedFiles[] = {
    {"entities.json", Kind::Entities, "entityID", nullptr, "entityID", nullptr},
    {"stores.json", Kind::Stores, "storeID", "storeID", "entityID", nullptr},
    {"users.json", Kind::Users, "userID", nullptr, "entityID", nullptr},
    {"pos_terminals.json", Kind::PosTerminals, "posID", "storeID", "entityID", nullptr},
    {"skus.json", Kind::Skus, "skuID", nullptr, nullptr, nullptr},
    {"sku_store_details.json", Kind::SkuStoreDetails, "storeSkuID", "storeID", nullptr, nullptr},
    {"inventory_batches.json", Kind::InventoryBatches, "inventoryID", "storeID", nullptr, nullptr},
    {"suppliers.json", Kind::Suppliers, "supplierID", "storeID", nullptr, nullptr},
    {"purchases.json", Kind::Purchases, "purchaseID", "storeID", nullptr, nullptr},
    {"customers.json", Kind::Customers, "userID", "storeID", nullptr, nullptr},
    {"doctors.json", Kind::Doctors, "doctorID", "storeID", nullptr, nullptr},
    {"purchase_drafts.json", Kind::Drafts, "draftID", "storeID", nullptr, "purchase"},
    {"purchase_list.json", Kind::Drafts, "purchaseListID", "storeID", nullptr, "purchaseList"},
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
    {"supplier_formats.json", Kind::SupplierFormats, "formatID", "storeID", nullptr, nullptr},
    {"inventory_formats.json", Kind::InventoryFormats, "inventoryExcelFormatID", "storeID", nullptr, nullptr},
    {"purchase_returns.json", Kind::PurchaseReturns, "returnRecordID", "storeID", nullptr, nullptr},
    {"supplier_payments.json", Kind::SupplierPayments, "paymentID", "storeID", nullptr, nullptr},
};

const QString kDatesFile = QStringLiteral("seed_dates.json");

// How the records' dates move: by whole days, from the seed's base date to the day it is loaded.
struct DateShift {
    qint64 days = 0;
    QSet<QString> keys;    // the members that hold dates, at any depth of a record
    int shortExpiryDay = 1; // the day an expiry written "MMM-yy" stands for
};

// What seed_dates.json says, before the day to load for comes in; load() turns base into the
// number of days in a DateShift.
struct SeedDates {
    QDate base;
    QSet<QString> keys;
    int shortExpiryDay = 1;
};

// Fixed English names, independent of the locale; the position plus one is the month number.
const char *const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// seed_dates.json: {"baseDate": "yyyy-MM-dd", "dateKeys": [...], "shortExpiryDay": n}; nothing
// when the folder has none.
std::optional<SeedDates> readSeedDates(const QDir &dir)
{
    if (!dir.exists(kDatesFile))
        return std::nullopt;
    QFile f(dir.filePath(kDatesFile));
    if (!f.open(QIODevice::ReadOnly))
        throw SeedError("cannot read seed file " + f.fileName().toStdString());
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw SeedError("seed file " + kDatesFile.toStdString() + " must hold one JSON object");
    const QJsonObject dates = doc.object();
    SeedDates out;
    out.base = QDate::fromString(dates.value(QStringLiteral("baseDate")).toString(), Qt::ISODate);
    if (!out.base.isValid())
        throw SeedError("seed file " + kDatesFile.toStdString() + " needs a \"baseDate\" as yyyy-MM-dd");
    for (const QJsonValue &key : dates.value(QStringLiteral("dateKeys")).toArray()) {
        if (!key.isString() || key.toString().isEmpty())
            throw SeedError("the \"dateKeys\" of " + kDatesFile.toStdString() + " must be names");
        out.keys.insert(key.toString());
    }
    // A missing or non-numeric value means day 1. The limit is 28 because that day exists in every
    // month, so a "MMM-yy" expiry never builds an invalid date.
    out.shortExpiryDay = dates.value(QStringLiteral("shortExpiryDay")).toInt(1);
    if (out.shortExpiryDay < 1 || out.shortExpiryDay > 28)
        throw SeedError("the \"shortExpiryDay\" of " + kDatesFile.toStdString() + " must be a day from 1 to 28");
    return out;
}

QString twoDigits(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// The text of one date moved by the shift, in the form it was written: "yyyy-MM-dd" (with
// whatever time follows a "T" or a blank), "dd/MM/yyyy" or "MMM-yy". Nothing for another text.
std::optional<QString> shiftedDate(const QString &text, const DateShift &shift)
{
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})([T ].*)?$"));
    static const QRegularExpression dayFirst(QStringLiteral("^(\\d{2})/(\\d{2})/(\\d{4})$"));
    static const QRegularExpression monthYear(QStringLiteral("^([A-Z][a-z]{2})-(\\d{2})$"));
    if (const QRegularExpressionMatch m = iso.match(text); m.hasMatch()) {
        const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        // A date that fits the pattern but not the calendar, such as 2023-02-30, gives nothing,
        // which shiftedDates() turns into an error.
        if (!date.isValid())
            return std::nullopt;
        // The time and any offset are carried over unread: "2024-02-28T10:00" moved by 2 days
        // gives "2024-03-01T10:00".
        return date.addDays(shift.days).toString(Qt::ISODate) + m.captured(4);
    }
    if (const QRegularExpressionMatch m = dayFirst.match(text); m.hasMatch()) {
        const QDate date = QDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
        if (!date.isValid())
            return std::nullopt;
        const QDate moved = date.addDays(shift.days);
        return twoDigits(moved.day()) + QLatin1Char('/') + twoDigits(moved.month()) + QLatin1Char('/') +
               QStringLiteral("%1").arg(moved.year(), 4, 10, QLatin1Char('0'));
    }
    if (const QRegularExpressionMatch m = monthYear.match(text); m.hasMatch()) {
        const auto month = std::find_if(std::begin(kMonths), std::end(kMonths),
                                        [&](const char *name) { return m.captured(1) == QLatin1String(name); });
        if (month == std::end(kMonths))
            return std::nullopt;
        // The year is read as 20yy and the month is anchored at shortExpiryDay, so a short move
        // may leave the text alone: with day 1, "Jan-25" moved by 20 days stays "Jan-25", while 45
        // days land on 15 February and give "Feb-25".
        const QDate date(2000 + m.captured(2).toInt(), int(month - std::begin(kMonths)) + 1, shift.shortExpiryDay);
        const QDate moved = date.addDays(shift.days);
        return QLatin1String(kMonths[moved.month() - 1]) + QLatin1Char('-') + twoDigits(moved.year() % 100);
    }
    return std::nullopt;
}

// The value with every date under one of the shift's keys moved; where names the record in
// the error for a date it cannot read.
QJsonValue shiftedDates(const QJsonValue &value, const DateShift &shift, const QString &where)
{
    // Lists and objects are walked to any depth, and plain values outside a date key come back
    // unchanged. A list is rebuilt entry by entry, so dates inside a list of objects move too.
    if (value.isArray()) {
        QJsonArray out;
        for (const QJsonValue &entry : value.toArray())
            out.append(shiftedDates(entry, shift, where));
        return out;
    }
    if (!value.isObject())
        return value;
    QJsonObject out = value.toObject();
    // Values are replaced in place; no key is added or removed, so the iterator stays valid.
    for (auto it = out.begin(); it != out.end(); ++it) {
        if (!shift.keys.contains(it.key())) {
            it.value() = shiftedDates(it.value(), shift, where);
            continue;
        }
        // Null and empty text stand for a date that is not set and stay as they are.
        if (it.value().isNull() || (it.value().isString() && it.value().toString().isEmpty()))
            continue;
        const std::optional<QString> moved = it.value().isString() ? shiftedDate(it.value().toString(), shift) : std::nullopt;
        // A number, list or object under a date key is refused just like an unreadable text. The
        // message wraps the value in a list because QJsonDocument holds only an object or an
        // array.
        if (!moved)
            throw SeedError(QStringLiteral("%1: \"%2\" is no date the seed can move: %3")
                                .arg(where, it.key(),
                                     QString::fromUtf8(QJsonDocument(QJsonArray{it.value()}).toJson(QJsonDocument::Compact)))
                                .toStdString());
        it.value() = *moved;
    }
    return out;
}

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

// Reads one text member of a record. An absent or null member throws when required and gives an
// empty text otherwise; a value that is not text throws in both cases, so a numeric id is refused
// and not converted. A null key means the table has no such column. index counts from 0 in the
// messages.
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
    // For a list, the key of json_each is the position, so the texts line up with the indexes
    // loadRecords() uses.
    for (const QVariantMap &row : db.select(QStringLiteral("SELECT json(value) AS doc FROM json_each(?) ORDER BY key"),
                                            {QString::fromUtf8(f.readAll())}))
        texts.append(row.value(QStringLiteral("doc")).toString());
    return texts;
}

// Checks and writes one file's records in file order and returns how many were written. It throws
// at the first bad record, when earlier ones are already written, so it belongs inside the
// transaction that load() opens.
int loadRecords(Database &db, const QDir &dir, const SeedFile &seedFile, const std::optional<DateShift> &shift)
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
        // The dates move before the columns are read, so columns and document come from the same
        // values.
        if (shift)
            doc = shiftedDates(doc, *shift, QStringLiteral("record %1 of %2").arg(i).arg(file)).toObject();
        StoredDocument record;
        record.id = member(doc, seedFile.idKey, file, i, true);
        record.storeID = member(doc, seedFile.storeKey, file, i, false);
        record.entityID = member(doc, seedFile.entityKey, file, i, false);
        record.kind = seedFile.subKind ? QString::fromLatin1(seedFile.subKind) : QString();
        // Catches an id repeated within the file, in an earlier file of the same Kind or already
        // in the database, so a record is refused rather than overwritten.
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
            // The hash was read above and goes to putUser() on its own, so it has to leave doc
            // before doc is stored.
            doc.remove(QStringLiteral("passwordHash"));
            if (!doc.value(QStringLiteral("storeID")).isArray())
                throw SeedError(QStringLiteral("user %1 of %2 needs a \"storeID\" list").arg(i).arg(file).toStdString());
            record.doc = doc;
            db.putUser(record, hash);
        } else {
            record.doc = doc;
            db.put(seedFile.kind, record);
            // texts is empty for kinds other than ShortcutTemplates, so this runs for those alone.
            // It follows put() because UPDATE changes only a row that exists.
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
    // An entry that is not an object turns into an empty one here, so the first required member
    // the callback reads reports it.
    for (int i = 0; i < records.size(); ++i)
        load(records.at(i).toObject(), i);
    return static_cast<int>(records.size());
}

// Loads the configuration documents, each handed over both as a parsed value and as text taken
// from the file. The texts are gathered first and matched to the entries by position.
int loadConfigs(Database &db, const QDir &dir)
{
    const QString file = QStringLiteral("config_documents.json");
    // Each document's text as the file writes it: a reader may rely on its members' order.
    QStringList texts;
    if (dir.exists(file)) {
        QFile f(dir.filePath(file));
        if (!f.open(QIODevice::ReadOnly))
            throw SeedError("cannot read seed file " + f.fileName().toStdString());
        // The -> operator returns the member as JSON text without a detour through QJsonObject,
        // which would sort its keys.
        for (const QVariantMap &row :
             db.select(QStringLiteral("SELECT value -> '$.document' AS doc FROM json_each(?) ORDER BY key"),
                       {QString::fromUtf8(f.readAll())}))
            texts.append(row.value(QStringLiteral("doc")).toString());
    }
    return forEachEntry(dir, file, [&](const QJsonObject &entry, int i) {
        ConfigDocument config;
        config.key = member(entry, "key", file, i, true);
        // A scope left out falls back to brivana, but one that is present must be a non-empty
        // text.
        config.scope = entry.contains(QStringLiteral("scope")) ? member(entry, "scope", file, i, true)
                                                               : QStringLiteral("brivana");
        // Only a literal true makes the document public; a missing member, a number or a text
        // counts as false.
        config.isPublic = entry.value(QStringLiteral("public")).toBool(false);
        if (!entry.contains(QStringLiteral("document")))
            throw SeedError(QStringLiteral("record %1 of %2 lacks \"document\"").arg(i).arg(file).toStdString());
        config.document = entry.value(QStringLiteral("document"));
        config.text = texts.value(i);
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
        // cleanPath() folds inner steps first, so "a/../../x" becomes "../x" and the prefix test
        // catches it, while "a/../x" becomes "x" and passes.
        const QString source = QDir::cleanPath(member(entry, "file", file, i, true));
        if (QDir::isAbsolutePath(source) || source == QLatin1String("..") || source.startsWith(QLatin1String("../")))
            throw SeedError(QStringLiteral("record %1 of %2 names a file outside the seed folder").arg(i).arg(file).toStdString());
        // Without a storeID the entityID is left unset. With one, the store must already be in the
        // database, which is why stores.json is loaded earlier in the same transaction.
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

// The mark keeps a database from being seeded again even when all its users and stores were
// deleted later; the counts cover one that was filled without the loader.
bool SeedLoader::isEmpty(Database &db)
{
    return !db.meta(QStringLiteral("seeded_at")) && db.count(Kind::Users) == 0 && db.count(Kind::Stores) == 0;
}

// Loads the whole folder and returns the number of records, configuration documents and objects
// written; ledger entries are not counted. The folder, the day and seed_dates.json are checked
// ahead of the transaction, so those errors come before any write.
int SeedLoader::load(Database &db, const QString &seedDir, std::optional<QDate> seedDay)
{
    const QDir dir(seedDir);
    if (seedDir.isEmpty() || !dir.exists())
        throw SeedError("the seed folder does not exist: " + seedDir.toStdString());
    if (!dir.exists(QStringLiteral("users.json")) || !dir.exists(QStringLiteral("stores.json")))
        throw SeedError("the seed folder lacks users.json or stores.json: " + seedDir.toStdString());
    if (seedDay && !seedDay->isValid())
        throw SeedError("the day to seed for is no valid date");
    // The dates are read even when they stay, so a date the loader could not move is found at once.
    // A folder without a base date keeps its dates as written.
    std::optional<DateShift> shift;
    // A base of 2024-01-10 loaded for 2024-01-15 moves the dates by 5 days; without a seedDay the
    // shift is 0.
    if (const std::optional<SeedDates> dates = readSeedDates(dir))
        shift = DateShift{seedDay ? dates->base.daysTo(*seedDay) : 0, dates->keys, dates->shortExpiryDay};
    int written = 0;
    // One transaction holds everything, so that a failure part way leaves neither half a seed
    // behind nor a seeded_at mark that would stop the next attempt.
    db.transaction([&] {
        for (const SeedFile &seedFile : kSeedFiles)
            written += loadRecords(db, dir, seedFile, shift);
        written += loadConfigs(db, dir);
        written += loadObjects(db, dir);
        // The seeded stock enters the ledger as uploaded.
        try {
            StockLedger::recordOpeningStock(db);
        } catch (const ApiError &e) {
            // The ApiError is turned into a SeedError so that callers of load() meet a stock
            // failure as a seed failure.
            throw SeedError("the seeded stock cannot be counted: " + e.message().toStdString());
        }
        db.setMeta(QStringLiteral("seeded_at"), nowIsoUtc());
        if (shift && shift->days != 0)
            db.setMeta(QStringLiteral("seed_dates_moved_by_days"), QString::number(shift->days));
    });
    return written;
}

// A database that already has data returns 0 before the folder is looked at, so a wrong seedDir
// raises no error there.
int SeedLoader::loadIfEmpty(Database &db, const QString &seedDir, std::optional<QDate> seedDay)
{
    if (!isEmpty(db))
        return 0;
    return load(db, seedDir, seedDay);
}
