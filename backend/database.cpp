#include "database.h"
#include "sku_catalogue.h"
#include "sku_search_index.h"
#include "stock_ledger.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSqlError>
#include <QSqlRecord>
#include <QUuid>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// 2: the stock ledger's tables and the sales tables are made here, not by requests.
constexpr int kSchemaVersion = 2;
constexpr int kDefaultBusyTimeoutMs = 5000;

// Compact UTF-8 JSON for the doc columns. QJsonObject holds its members sorted by key, so the
// order in which a client sent them does not survive this step.
QString toText(const QJsonObject &doc)
{
    return QString::fromUtf8(QJsonDocument(doc).toJson(QJsonDocument::Compact));
}

// Text that is not valid JSON, or whose top level is not an object, comes back as an empty object
// rather than an error.
QJsonObject objectFromText(const QString &text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

// An empty string is stored as NULL. In SQL a NULL equals nothing, so a record without a store is
// not matched by the "store_id = ?" of getInStore(), listByStore() or remove(), even when an empty
// storeID is passed. documentFromRow() turns the NULL back into an empty string.
QVariant nullableText(const QString &text)
{
    return text.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(text);
}

std::string systemError(const QString &what, const QString &path)
{
    return (what + QLatin1Char(' ') + path + QStringLiteral(": ")).toStdString() + std::strerror(errno);
}

// Creates the folder and whatever parents are missing, each of those owner-only.
void makeOwnerOnlyFolders(const QString &folder)
{
    QStringList missing;
    // Walks upwards until a folder exists, putting parents in front so that they are made first:
    // with only /a present, /a/b/c gives /a/b, then /a/b/c. Folders that existed beforehand are
    // not in the list and keep their mode. The check on path() ends the walk at the root, which is
    // its own parent.
    for (QString at = QDir::cleanPath(folder); !QFileInfo::exists(at); at = QFileInfo(at).path()) {
        missing.prepend(at);
        if (QFileInfo(at).path() == at)
            break;
    }
    for (const QString &dir : std::as_const(missing)) {
        const QByteArray native = QFile::encodeName(dir);
        // EEXIST is accepted because something else may have created the folder between the walk
        // above and this call.
        if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
            throw DbError(systemError(QStringLiteral("cannot create the folder"), dir));
        ::chmod(native.constData(), 0700); // whatever the umask took away, nothing more
    }
}

// The file, created when missing, readable and writable by its owner only.
void makeOwnerOnlyFile(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    // The mode given to open() counts only when the call creates the file, and the umask can
    // reduce it further. A file that was already there keeps its old mode until the fchmod()
    // below.
    const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        throw DbError(systemError(QStringLiteral("cannot create the database file"), path));
    const int changed = ::fchmod(fd, 0600);
    ::close(fd);
    if (changed != 0)
        throw DbError(systemError(QStringLiteral("cannot restrict the database file"), path));
}

// SQLite gives its -wal and -shm files the mode of the database file; ones left by an
// older run are tightened too.
void restrictCompanionFiles(const QString &path)
{
    // The suffixes are SQLite's own names for its side files. Any of them may be absent, depending
    // on the journal mode and on how the last run ended, so ENOENT is not a failure.
    for (const char *suffix : {"-wal", "-shm", "-journal"}) {
        const QByteArray native = QFile::encodeName(path + QLatin1String(suffix));
        if (::chmod(native.constData(), 0600) != 0 && errno != ENOENT)
            throw DbError(systemError(QStringLiteral("cannot restrict"), path + QLatin1String(suffix)));
    }
}

} // namespace

// The names go straight into SQL text, where a table name cannot be a bound value, so they have to
// stay plain identifiers. Renaming one would make createSchema() start a new empty table and leave
// the old rows behind.
const char *tableName(Kind kind)
{
    switch (kind) {
    case Kind::Entities: return "entities";
    case Kind::Stores: return "stores";
    case Kind::Users: return "users";
    case Kind::PosTerminals: return "pos_terminals";
    case Kind::Skus: return "skus";
    case Kind::InventoryBatches: return "inventory_batches";
    case Kind::Sales: return "sales";
    case Kind::Purchases: return "purchases";
    case Kind::Suppliers: return "suppliers";
    case Kind::Customers: return "customers";
    case Kind::Doctors: return "doctors";
    case Kind::Drafts: return "drafts";
    case Kind::ShortcutTemplates: return "shortcut_templates";
    case Kind::UiRoleControls: return "ui_role_controls";
    case Kind::ReportDefinitions: return "report_definitions";
    case Kind::WebMedicines: return "web_medicines";
    case Kind::OnlineOrders: return "online_orders";
    case Kind::Pincodes: return "pincodes";
    case Kind::Vouchers: return "vouchers";
    case Kind::SkuStoreDetails: return "sku_store_details";
    case Kind::SupplierFormats: return "supplier_formats";
    case Kind::InventoryFormats: return "inventory_formats";
    case Kind::PurchaseReturns: return "purchase_returns";
    case Kind::InventoryTransfers: return "inventory_transfers";
    case Kind::SupplierPayments: return "supplier_payments";
    }
    // Reached only by a value outside the enum's listed cases, such as a bad cast. The switch has
    // no default, which lets the compiler warn when a new Kind lacks a name.
    throw DbError("unknown record kind");
}

// createSchema() makes its tables from this list. A Kind that has a name in tableName() but is
// missing here would get no table in a new file, and its first query would fail.
const QList<Kind> &allKinds()
{
    static const QList<Kind> kinds{Kind::Entities,         Kind::Stores,           Kind::Users,
                                   Kind::PosTerminals,     Kind::Skus,             Kind::InventoryBatches,
                                   Kind::Sales,            Kind::Purchases,        Kind::Suppliers,
                                   Kind::Customers,        Kind::Doctors,          Kind::Drafts,
                                   Kind::ShortcutTemplates, Kind::UiRoleControls,  Kind::ReportDefinitions,
                                   Kind::WebMedicines,     Kind::OnlineOrders,     Kind::Pincodes,
                                   Kind::Vouchers,     Kind::SkuStoreDetails,  Kind::SupplierFormats,
                                   Kind::InventoryFormats, Kind::PurchaseReturns,
                                   Kind::InventoryTransfers, Kind::SupplierPayments};
    return kinds;
}

// UTC to the whole second, ending in Z. The fixed width means that comparing two such texts also
// compares their times.
QString nowIsoUtc()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
}

qint64 nowEpochSeconds()
{
    return QDateTime::currentSecsSinceEpoch();
}

// The random part gives each object a connection of its own. Qt keeps connections in a registry by
// name, and adding a second one under the same name would replace the first.
Database::Database()
    : m_connectionName(QStringLiteral("brivana_backend_") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
}

Database::~Database()
{
    close();
}

// Can be called again on an open object: the old connection is closed first. Permissions are
// settled before SQLite touches the file, because the side files it creates take their mode from
// the database file. On failure the object is left closed and the exception goes on to the caller.
void Database::open(const QString &path)
{
    close();
    const QFileInfo info(path);
    makeOwnerOnlyFolders(info.absolutePath());
    makeOwnerOnlyFile(info.absoluteFilePath());
    restrictCompanionFiles(info.absoluteFilePath());
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
        db.setDatabaseName(info.absoluteFilePath());
        if (!db.open()) {
            const QString error = db.lastError().text();
            // The handle has to let go of the connection before removeDatabase(), which otherwise
            // complains that the connection is still in use. The error text is copied out first
            // for the same reason. The enclosing block does the same for the successful path.
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_connectionName);
            throw DbError("cannot open the database file " + info.absoluteFilePath().toStdString() + ": " +
                          error.toStdString());
        }
    }
    m_path = info.absoluteFilePath();
    try {
        run(QStringLiteral("PRAGMA foreign_keys = ON"), {});
        run(QStringLiteral("PRAGMA journal_mode = WAL"), {});
        // Each answered write is on disk before the reply goes out.
        run(QStringLiteral("PRAGMA synchronous = FULL"), {});
        run(QStringLiteral("PRAGMA busy_timeout = %1").arg(busyTimeoutMs()), {});
        createSchema();
        // A second pass, since switching to WAL and writing the schema can have created side files
        // that were not there at the first one.
        restrictCompanionFiles(m_path);
    } catch (...) {
        close();
        throw;
    }
}

// Does nothing when no connection is registered, so open() and the destructor can call it in any
// state. The inner block ends the local handle's life before removeDatabase(). The connection name
// is kept, which lets the same object be opened again.
void Database::close()
{
    if (!QSqlDatabase::contains(m_connectionName))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
    m_path.clear();
}

bool Database::isOpen() const
{
    // The false argument stops Qt from opening a closed connection merely because its state was
    // asked for.
    return QSqlDatabase::contains(m_connectionName) && QSqlDatabase::database(m_connectionName, false).isOpen();
}

// Checks that a statement really runs, not just that a handle exists. A closed database also gives
// false, because run() throws DbError for it.
bool Database::ping()
{
    try {
        auto q = run(QStringLiteral("SELECT 1"), {});
        return q.next() && q.value(0).toInt() == 1;
    } catch (const DbError &) {
        return false;
    }
}

// The variable is in seconds and may have a fraction: 2.5 gives 2500 ms, and 0 means not waiting
// at all. An unset, unreadable, negative or above-600 value falls back to the default instead of
// being clamped.
int Database::busyTimeoutMs()
{
    bool ok = false;
    const double seconds = qEnvironmentVariable("BRIVANA_BACKEND_BUSY_TIMEOUT").toDouble(&ok);
    // Written as !(seconds >= 0) so that NaN, for which every comparison is false, is rejected as
    // well.
    if (!ok || !(seconds >= 0) || seconds > 600)
        return kDefaultBusyTimeoutMs;
    return static_cast<int>(seconds * 1000);
}

namespace {

// SQLITE_BUSY and SQLITE_LOCKED, with or without their extended codes.
bool isBusy(const QSqlError &error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    // Extended codes keep the primary code in their low byte: SQLITE_BUSY_SNAPSHOT is 517, and 517
    // & 0xff is 5. An error without a numeric code is not counted as busy.
    return ok && ((code & 0xff) == 5 || (code & 0xff) == 6);
}

} // namespace

// The common path for SQL here. Values are bound to the question marks in list order, so their
// order must match the statement. The returned query stands before its first row, and readers must
// call next() before value(). A lock held elsewhere is reported as DbBusy, apart from other
// failures, so that callers can tell a passing condition from a broken statement.
QSqlQuery Database::run(const QString &sql, const QVariantList &values)
{
    if (!isOpen())
        throw DbError("the database is not open");
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    // Preparing can already meet a lock, since SQLite may have to read the schema from the file,
    // hence the busy check here as well as after exec().
    if (!query.prepare(sql)) {
        if (isBusy(query.lastError()))
            throw DbBusy("the database is busy: " + query.lastError().text().toStdString());
        throw DbError("cannot prepare statement: " + query.lastError().text().toStdString());
    }
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec()) {
        if (isBusy(query.lastError()))
            throw DbBusy("the database is busy: " + query.lastError().text().toStdString());
        throw DbError("statement failed: " + query.lastError().text().toStdString());
    }
    return query;
}

void Database::begin()
{
    // The write lock now, not at the first write: a transaction that read first could
    // otherwise find the file changed under it and fail half-way.
    run(QStringLiteral("BEGIN IMMEDIATE"), {});
}

// A COMMIT that fails, for instance on a busy file, can leave the transaction open. Rolling back
// ends it, so that the next begin() does not fail for being nested, and the caller still receives
// the original error.
void Database::commit()
{
    try {
        run(QStringLiteral("COMMIT"), {});
    } catch (...) {
        rollback();
        throw;
    }
}

void Database::rollback()
{
    try {
        run(QStringLiteral("ROLLBACK"), {});
    } catch (const DbError &) {
        // SQLite may have rolled back already (after some errors it does so itself).
    }
}

// Safe to repeat at each open, as the statements shown use IF NOT EXISTS. The order matters: the
// loop makes the sales table before createSalesTables() puts indexes on it.
void Database::createSchema()
{
    transaction([this] {
        run(QStringLiteral("CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT NOT NULL)"), {});
        for (Kind kind : allKinds()) {
            const QString table = QString::fromLatin1(tableName(kind));
            QString extra;
            // The hash sits in its own column and not in doc, so a StoredDocument read through
            // get() or the list methods does not carry it.
            if (kind == Kind::Users)
                extra = QStringLiteral(", password_hash TEXT NOT NULL DEFAULT ''");
            run(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 ("
                               "id TEXT PRIMARY KEY, store_id TEXT, entity_id TEXT, kind TEXT, "
                               "doc TEXT NOT NULL CHECK (json_valid(doc)), updated_at TEXT NOT NULL%2)")
                    .arg(table, extra),
                {});
            run(QStringLiteral("CREATE INDEX IF NOT EXISTS %1_store ON %1 (store_id)").arg(table), {});
            run(QStringLiteral("CREATE INDEX IF NOT EXISTS %1_entity ON %1 (entity_id)").arg(table), {});
        }
        // userByPhone() has to use this very expression, since SQLite uses an index on an
        // expression only when the query's expression matches it.
        run(QStringLiteral("CREATE INDEX IF NOT EXISTS users_phone ON users (json_extract(doc, '$.phoneNumber'))"),
            {});
        run(QStringLiteral("CREATE TABLE IF NOT EXISTS config_documents ("
                           "key TEXT NOT NULL, scope TEXT NOT NULL, is_public INTEGER NOT NULL DEFAULT 0, "
                           "doc TEXT NOT NULL CHECK (json_valid(doc)), updated_at TEXT NOT NULL, "
                           "PRIMARY KEY (scope, key))"),
            {});
        run(QStringLiteral("CREATE TABLE IF NOT EXISTS sessions ("
                           "token_hash TEXT PRIMARY KEY, user_id TEXT NOT NULL, "
                           "created_at INTEGER NOT NULL, last_seen_at INTEGER NOT NULL)"),
            {});
        run(QStringLiteral("CREATE INDEX IF NOT EXISTS sessions_user ON sessions (user_id)"), {});
        createObjectStore();
        createSalesTables();
        SkuSearchIndex::createSchema(*this);
        SkuCatalogue::createSchema(*this);
        // A file with no recorded version counts as current. An older one passes its number to
        // StockLedger::createSchema() before the new number is written. For a newer one the throw
        // comes before setMeta(), so its higher number is not overwritten with this program's
        // lower one.
        const auto version = meta(QStringLiteral("schema_version"));
        const int from = version ? version->toInt() : kSchemaVersion;
        if (from > kSchemaVersion)
            throw DbError("the database file was written by a newer version of this program");
        StockLedger::createSchema(*this, from);
        setMeta(QStringLiteral("schema_version"), QString::number(kSchemaVersion));
    });
}

// Reads by position: a SELECT must begin with id, store_id, entity_id, kind, doc. Further columns
// may follow, as password_hash does at position 5 in userByPhone().
StoredDocument Database::documentFromRow(const QSqlQuery &query)
{
    StoredDocument record;
    record.id = query.value(0).toString();
    record.storeID = query.value(1).toString();
    record.entityID = query.value(2).toString();
    record.kind = query.value(3).toString();
    record.doc = objectFromText(query.value(4).toString());
    return record;
}

// Inserts the record or overwrites the one with the same id, whichever store that one belonged to.
// The upsert changes the row in place and keeps its rowid, so an edited record holds its position
// in the lists ordered by rowid. Users are refused because this statement has no password hash to
// write.
void Database::put(Kind kind, const StoredDocument &record)
{
    if (kind == Kind::Users)
        throw DbError("users are written with putUser");
    if (record.id.isEmpty())
        throw DbError("a record needs an id");
    // A SKU and its search entry are written together or not at all.
    const bool sku = kind == Kind::Skus;
    // A savepoint rather than begin(), because it works both on its own and inside a transaction
    // the caller has already opened, where a second BEGIN would fail.
    if (sku)
        run(QStringLiteral("SAVEPOINT sku_write"), {});
    try {
        run(QStringLiteral("INSERT INTO %1 (id, store_id, entity_id, kind, doc, updated_at) VALUES (?, ?, ?, ?, ?, ?) "
                           "ON CONFLICT(id) DO UPDATE SET store_id = excluded.store_id, entity_id = excluded.entity_id, "
                           "kind = excluded.kind, doc = excluded.doc, updated_at = excluded.updated_at")
                .arg(QString::fromLatin1(tableName(kind))),
            {record.id, nullableText(record.storeID), nullableText(record.entityID), nullableText(record.kind),
             toText(record.doc), nowIsoUtc()});
        if (sku) {
            SkuSearchIndex::write(*this, record);
            run(QStringLiteral("RELEASE sku_write"), {});
        }
    } catch (...) {
        if (sku) {
            // ROLLBACK TO undoes the writes but leaves the savepoint in place; the RELEASE after
            // it removes it. Without that, a put() made outside a transaction would leave one
            // open.
            run(QStringLiteral("ROLLBACK TO sku_write"), {});
            run(QStringLiteral("RELEASE sku_write"), {});
        }
        throw;
    }
}

// For records that must be new: an existing id is left untouched and reported as DbConflict. SKUs
// are refused because they need the search entry that put() writes with them.
void Database::insert(Kind kind, const StoredDocument &record)
{
    if (kind == Kind::Users || kind == Kind::Skus)
        throw DbError("users and SKUs are written with their own calls");
    if (record.id.isEmpty())
        throw DbError("a record needs an id");
    const QSqlQuery q =
        run(QStringLiteral("INSERT INTO %1 (id, store_id, entity_id, kind, doc, updated_at) VALUES (?, ?, ?, ?, ?, ?) "
                           "ON CONFLICT(id) DO NOTHING")
                .arg(QString::fromLatin1(tableName(kind))),
            {record.id, nullableText(record.storeID), nullableText(record.entityID), nullableText(record.kind),
             toText(record.doc), nowIsoUtc()});
    // DO NOTHING makes a duplicate id succeed with no row changed, so the row count is what
    // reveals the conflict.
    if (q.numRowsAffected() != 1)
        throw DbConflict("the record " + record.id.toStdString() + " exists already");
}

std::optional<StoredDocument> Database::get(Kind kind, const QString &id)
{
    auto q = run(QStringLiteral("SELECT id, store_id, entity_id, kind, doc FROM %1 WHERE id = ?")
                     .arg(QString::fromLatin1(tableName(kind))),
                 {id});
    if (!q.next())
        return std::nullopt;
    return documentFromRow(q);
}

// A record of another store gives the same empty result as one that does not exist, so callers
// cannot tell the two apart.
std::optional<StoredDocument> Database::getInStore(Kind kind, const QString &id, const QString &storeID)
{
    auto q = run(QStringLiteral("SELECT id, store_id, entity_id, kind, doc FROM %1 WHERE id = ? AND store_id = ?")
                     .arg(QString::fromLatin1(tableName(kind))),
                 {id, storeID});
    if (!q.next())
        return std::nullopt;
    return documentFromRow(q);
}

QList<StoredDocument> Database::listByStore(Kind kind, const QString &storeID)
{
    auto q = run(QStringLiteral("SELECT id, store_id, entity_id, kind, doc FROM %1 WHERE store_id = ? ORDER BY rowid")
                     .arg(QString::fromLatin1(tableName(kind))),
                 {storeID});
    QList<StoredDocument> out;
    while (q.next())
        out.append(documentFromRow(q));
    return out;
}

QList<StoredDocument> Database::listByEntity(Kind kind, const QString &entityID)
{
    auto q = run(QStringLiteral("SELECT id, store_id, entity_id, kind, doc FROM %1 WHERE entity_id = ? ORDER BY rowid")
                     .arg(QString::fromLatin1(tableName(kind))),
                 {entityID});
    QList<StoredDocument> out;
    while (q.next())
        out.append(documentFromRow(q));
    return out;
}

QList<StoredDocument> Database::listAll(Kind kind)
{
    auto q = run(QStringLiteral("SELECT id, store_id, entity_id, kind, doc FROM %1 ORDER BY rowid")
                     .arg(QString::fromLatin1(tableName(kind))),
                 {});
    QList<StoredDocument> out;
    while (q.next())
        out.append(documentFromRow(q));
    return out;
}

// The store must match as well as the id; otherwise nothing is deleted and false is returned. The
// SKU's search entry is dropped only after a row has really gone, so a request with the wrong
// store leaves the index alone.
bool Database::remove(Kind kind, const QString &id, const QString &storeID)
{
    auto q = run(QStringLiteral("DELETE FROM %1 WHERE id = ? AND store_id = ?").arg(QString::fromLatin1(tableName(kind))),
                 {id, storeID});
    const bool removed = q.numRowsAffected() > 0;
    if (removed && kind == Kind::Skus)
        SkuSearchIndex::remove(*this, id);
    return removed;
}

qint64 Database::count(Kind kind)
{
    auto q = run(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QString::fromLatin1(tableName(kind))), {});
    return q.next() ? q.value(0).toLongLong() : 0;
}

// Starts one past the number of rows and steps on while the id is taken, which happens when
// deletions have left the count below the highest number. With prefix C and 11 rows it tries
// C-0012, then C-0013. Four digits are a minimum width, so 12345 rows lead to C-12346. The id is
// not reserved: lookup and insert need to share a transaction.
QString Database::unusedId(Kind kind, const QString &prefix)
{
    QString id;
    qint64 n = count(kind);
    do
        id = QStringLiteral("%1-%2").arg(prefix).arg(++n, 4, 10, QLatin1Char('0'));
    while (get(kind, id));
    return id;
}

// Replaces the password hash together with the document. To change only the document, pass the
// stored hash again, or the login is overwritten.
void Database::putUser(const StoredDocument &user, const QString &passwordHash)
{
    if (user.id.isEmpty())
        throw DbError("a user needs an id");
    run(QStringLiteral("INSERT INTO users (id, store_id, entity_id, kind, doc, updated_at, password_hash) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?) ON CONFLICT(id) DO UPDATE SET store_id = excluded.store_id, "
                       "entity_id = excluded.entity_id, kind = excluded.kind, doc = excluded.doc, "
                       "updated_at = excluded.updated_at, password_hash = excluded.password_hash"),
        {user.id, nullableText(user.storeID), nullableText(user.entityID), nullableText(user.kind), toText(user.doc),
         nowIsoUtc(), passwordHash});
}

// Compares the whole stored text, prefix included. Nothing in the table forbids two users with one
// number; the row with the lowest rowid is then returned.
std::optional<Database::UserLogin> Database::userByPhone(const QString &phoneWithPrefix)
{
    auto q = run(QStringLiteral("SELECT id, store_id, entity_id, kind, doc, password_hash FROM users "
                                "WHERE json_extract(doc, '$.phoneNumber') = ? ORDER BY rowid LIMIT 1"),
                 {phoneWithPrefix});
    if (!q.next())
        return std::nullopt;
    return UserLogin{documentFromRow(q), q.value(5).toString()};
}

// json_each() turns the user's storeID array into one row per element. A user without that member
// yields no rows, so the answer is false.
bool Database::userHasStore(const QString &userID, const QString &storeID)
{
    auto q = run(QStringLiteral("SELECT 1 FROM users, json_each(users.doc, '$.storeID') AS s "
                                "WHERE users.id = ? AND s.value = ? LIMIT 1"),
                 {userID, storeID});
    return q.next();
}

// Returns the asked stores that the user also has, in the asked order: asked S3, S1, S9 by a user
// of S1 and S3, it gives S3, then S1. An id without a row in stores drops out, and an id asked
// twice appears twice. The list travels as one JSON array, so the statement needs a single
// placeholder for it however long it is.
QList<StoredDocument> Database::userStoresAmong(const QString &userID, const QStringList &storeIDs)
{
    if (storeIDs.isEmpty())
        return {};
    // The user's few stores are gathered once; the asked list is walked in its order.
    const QString wanted = QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(storeIDs)).toJson(QJsonDocument::Compact));
    auto q = run(QStringLiteral("WITH mine AS (SELECT s.value AS id FROM users, json_each(users.doc, '$.storeID') AS s "
                                "WHERE users.id = ?) "
                                "SELECT st.id, st.store_id, st.entity_id, st.kind, st.doc FROM json_each(?) AS w "
                                "JOIN stores AS st ON st.id = w.value "
                                "WHERE w.value IN (SELECT id FROM mine) ORDER BY w.key"),
                 {userID, wanted});
    QList<StoredDocument> out;
    while (q.next())
        out.append(documentFromRow(q));
    return out;
}

QStringList Database::storesOfUser(const QString &userID)
{
    auto q = run(QStringLiteral("SELECT s.value FROM users, json_each(users.doc, '$.storeID') AS s "
                                "WHERE users.id = ? ORDER BY s.key"),
                 {userID});
    QStringList out;
    while (q.next())
        out.append(q.value(0).toString());
    return out;
}

// Non-empty text takes precedence over document. It is already JSON and is set into the wrapper as
// it stands, which keeps its member order where a QJsonValue would sort it. Text that is not JSON
// makes json() fail, and the write throws.
void Database::putConfig(const ConfigDocument &config)
{
    // Kept wrapped so that a document that is a bare text or number is valid JSON too. SQLite's
    // json() checks a given text and keeps its members' order.
    const QString wrapper = config.text.isEmpty()
                                ? toText(QJsonObject{{QStringLiteral("value"), config.document}})
                                : QStringLiteral("{\"value\":") + config.text + QLatin1Char('}');
    run(QStringLiteral("INSERT INTO config_documents (key, scope, is_public, doc, updated_at) VALUES (?, ?, ?, json(?), ?) "
                       "ON CONFLICT(scope, key) DO UPDATE SET is_public = excluded.is_public, doc = excluded.doc, "
                       "updated_at = excluded.updated_at"),
        {config.key, config.scope, config.isPublic ? 1 : 0, wrapper, nowIsoUtc()});
}

// Gives the value in both forms: document parsed by Qt, and text as SQLite's JSON with the stored
// member order. The -> operator returns JSON and not a plain value, so a stored string arrives in
// text with its quotes.
std::optional<ConfigDocument> Database::config(const QString &scope, const QString &key)
{
    auto q = run(QStringLiteral("SELECT key, scope, is_public, doc, doc -> '$.value' FROM config_documents "
                                "WHERE scope = ? AND key = ?"),
                 {scope, key});
    if (!q.next())
        return std::nullopt;
    ConfigDocument config;
    config.key = q.value(0).toString();
    config.scope = q.value(1).toString();
    config.isPublic = q.value(2).toInt() != 0;
    config.document = objectFromText(q.value(3).toString()).value(QStringLiteral("value"));
    config.text = q.value(4).toString();
    return config;
}

// A plain INSERT: a token hash that is already present throws instead of taking over the existing
// session.
void Database::putSession(const SessionRecord &session)
{
    run(QStringLiteral("INSERT INTO sessions (token_hash, user_id, created_at, last_seen_at) VALUES (?, ?, ?, ?)"),
        {session.tokenHash, session.userID, session.createdAt, session.lastSeenAt});
}

std::optional<SessionRecord> Database::session(const QString &tokenHash)
{
    auto q = run(QStringLiteral("SELECT token_hash, user_id, created_at, last_seen_at FROM sessions WHERE token_hash = ?"),
                 {tokenHash});
    if (!q.next())
        return std::nullopt;
    SessionRecord s;
    s.tokenHash = q.value(0).toString();
    s.userID = q.value(1).toString();
    s.createdAt = q.value(2).toLongLong();
    s.lastSeenAt = q.value(3).toLongLong();
    return s;
}

// An unknown hash changes no row and raises no error.
void Database::touchSession(const QString &tokenHash, qint64 lastSeenAt)
{
    run(QStringLiteral("UPDATE sessions SET last_seen_at = ? WHERE token_hash = ?"), {lastSeenAt, tokenHash});
}

bool Database::removeSession(const QString &tokenHash)
{
    auto q = run(QStringLiteral("DELETE FROM sessions WHERE token_hash = ?"), {tokenHash});
    return q.numRowsAffected() > 0;
}

// Goes by the last use and not by the creation time. The comparison is strict, so a session last
// seen exactly at the limit stays. Returns how many were removed.
int Database::removeSessionsIdleBefore(qint64 lastSeenAt)
{
    auto q = run(QStringLiteral("DELETE FROM sessions WHERE last_seen_at < ?"), {lastSeenAt});
    return q.numRowsAffected();
}

std::optional<QString> Database::meta(const QString &key)
{
    auto q = run(QStringLiteral("SELECT value FROM meta WHERE key = ?"), {key});
    if (!q.next())
        return std::nullopt;
    return q.value(0).toString();
}

void Database::setMeta(const QString &key, const QString &value)
{
    run(QStringLiteral("INSERT INTO meta (key, value) VALUES (?, ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value"),
        {key, value});
}

// Rows are keyed by column name, so two result columns with the same name collapse into the later
// one; joins need aliases. A QVariantMap iterates in key order, not in the order of the SELECT.
QList<QVariantMap> Database::select(const QString &sql, const QVariantList &values)
{
    auto q = run(sql, values);
    QList<QVariantMap> rows;
    while (q.next()) {
        const QSqlRecord record = q.record();
        QVariantMap row;
        for (int i = 0; i < record.count(); ++i)
            row.insert(record.fieldName(i), q.value(i));
        rows.append(row);
    }
    return rows;
}

int Database::exec(const QString &sql, const QVariantList &values)
{
    auto q = run(sql, values);
    return q.numRowsAffected();
}

void Database::createSalesTables()
{
    // A bill's number is looked up before it is stored, so a retried bill is stored once.
    run(QStringLiteral("CREATE INDEX IF NOT EXISTS sales_invoice_number "
                       "ON sales (store_id, json_extract(doc, '$.salesInvoiceNumber'))"),
        {});
    // Returns are looked up by their own number. A document without that member indexes as NULL.
    // Neither index is UNIQUE, so SQLite itself does not refuse a repeated number.
    run(QStringLiteral("CREATE INDEX IF NOT EXISTS sales_return_number "
                       "ON sales (store_id, json_extract(doc, '$.returnInvoiceNumber'))"),
        {});
    // The primary key allows one row per store and kind, so stores count independently of each
    // other.
    run(QStringLiteral("CREATE TABLE IF NOT EXISTS bill_counters (store_id TEXT NOT NULL, kind TEXT NOT NULL, "
                       "last INTEGER NOT NULL, PRIMARY KEY (store_id, kind))"),
        {});
    run(QStringLiteral("CREATE TABLE IF NOT EXISTS invoice_counters (store_id TEXT NOT NULL, kind TEXT NOT NULL, "
                       "last INTEGER NOT NULL, PRIMARY KEY (store_id, kind))"),
        {});
    run(QStringLiteral("CREATE TABLE IF NOT EXISTS sales_links (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "store_id TEXT NOT NULL, user_id TEXT NOT NULL, main_sale TEXT NOT NULL, "
                       "aux_sale TEXT NOT NULL, main_return TEXT NOT NULL, aux_return TEXT NOT NULL, "
                       "created_at TEXT NOT NULL)"),
        {});
    // Every balance a bill added to a customer, with the bill: credited at once, or held until
    // the return that pays for it (an exchange posts its sale first) and then credited.
    run(QStringLiteral("CREATE TABLE IF NOT EXISTS added_balances (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "store_id TEXT NOT NULL, user_id TEXT NOT NULL, bill_id TEXT NOT NULL, "
                       "amount INTEGER NOT NULL, state TEXT NOT NULL CHECK (state IN ('credited', 'held')), "
                       "shortfall_paise INTEGER NOT NULL DEFAULT 0, held_day TEXT NOT NULL DEFAULT '', "
                       "covered_by TEXT NOT NULL DEFAULT '', created_at TEXT NOT NULL)"),
        {});
    // Serves lookups by customer and by customer and state, as an index can be used from its
    // leftmost columns on.
    run(QStringLiteral("CREATE INDEX IF NOT EXISTS added_balances_customer ON added_balances (store_id, user_id, state)"),
        {});
    // With counter as the primary key, a counter has at most one redemption row at a time.
    run(QStringLiteral("CREATE TABLE IF NOT EXISTS voucher_redemptions ("
                       "counter TEXT PRIMARY KEY, voucher_code TEXT NOT NULL, store_id TEXT NOT NULL, "
                       "salt TEXT NOT NULL, otp_mac TEXT NOT NULL, expires_at_ms INTEGER NOT NULL, "
                       "tries_left INTEGER NOT NULL)"),
        {});
    run(QStringLiteral("CREATE TABLE IF NOT EXISTS payment_qr_requests ("
                       "id INTEGER PRIMARY KEY AUTOINCREMENT, store_id TEXT NOT NULL, amount INTEGER NOT NULL, "
                       "customer_name TEXT NOT NULL, created_at TEXT NOT NULL)"),
        {});
}

void Database::createObjectStore()
{
    // Must keep exactly this three-column key: the foreign key of bill_links refers to it, and
    // SQLite requires the referenced columns to be a primary key or unique.
    run(QStringLiteral("CREATE TABLE IF NOT EXISTS stored_objects ("
                       "bucket TEXT NOT NULL, folder TEXT NOT NULL, name TEXT NOT NULL, entity_id TEXT, "
                       "content_type TEXT NOT NULL, content BLOB NOT NULL, updated_at TEXT NOT NULL, "
                       "PRIMARY KEY (bucket, folder, name))"),
        {});
    // A shared bill link names its document by a random token; only the token's SHA-256 is kept.
    run(QStringLiteral("CREATE TABLE IF NOT EXISTS bill_links (token_hash TEXT PRIMARY KEY, bucket TEXT NOT NULL, "
                       "folder TEXT NOT NULL, name TEXT NOT NULL, created_at TEXT NOT NULL, "
                       "FOREIGN KEY (bucket, folder, name) REFERENCES stored_objects (bucket, folder, name) "
                       "ON DELETE CASCADE)"),
        {});
}

// The conflict is resolved by updating in place. INSERT OR REPLACE would delete the old row first,
// and the cascade would take its bill_links along, so links already handed out would stop working
// when a document is stored again.
void Database::putObject(const StoredObject &object)
{
    run(QStringLiteral("INSERT INTO stored_objects (bucket, folder, name, entity_id, content_type, content, updated_at) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?) ON CONFLICT(bucket, folder, name) DO UPDATE SET "
                       "entity_id = excluded.entity_id, content_type = excluded.content_type, "
                       "content = excluded.content, updated_at = excluded.updated_at"),
        {object.bucket, object.folder, object.name, nullableText(object.entityID), object.contentType,
         object.content, nowIsoUtc()});
}

namespace {
// Reads by position like documentFromRow(), but with its own six columns; both queries below must
// select them in this order.
StoredObject objectFromRow(const QSqlQuery &query)
{
    StoredObject object;
    object.bucket = query.value(0).toString();
    object.folder = query.value(1).toString();
    object.name = query.value(2).toString();
    object.entityID = query.value(3).toString();
    object.contentType = query.value(4).toString();
    object.content = query.value(5).toByteArray();
    return object;
}
} // namespace

std::optional<StoredObject> Database::object(const QString &bucket, const QString &folder, const QString &name)
{
    auto q = run(QStringLiteral("SELECT bucket, folder, name, entity_id, content_type, content FROM stored_objects "
                                "WHERE bucket = ? AND folder = ? AND name = ?"),
                 {bucket, folder, name});
    if (!q.next())
        return std::nullopt;
    return objectFromRow(q);
}

// The folder is matched exactly, so objects in a longer folder path are not included. The contents
// are loaded too, which makes the memory used grow with the folder's total size.
QList<StoredObject> Database::objectsInFolder(const QString &bucket, const QString &folder)
{
    auto q = run(QStringLiteral("SELECT bucket, folder, name, entity_id, content_type, content FROM stored_objects "
                                "WHERE bucket = ? AND folder = ? ORDER BY name"),
                 {bucket, folder});
    QList<StoredObject> out;
    while (q.next())
        out.append(objectFromRow(q));
    return out;
}
