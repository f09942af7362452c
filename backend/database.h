#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <optional>
#include <stdexcept>

// Failure of the storage itself (cannot open, a statement failed).
class DbError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Another connection (another process on the same file) held the write lock for longer
// than the busy timeout. Nothing of the refused transaction was applied.
class DbBusy : public DbError {
public:
    using DbError::DbError;
};

// A new record's ID is taken already (a unique key of the table refused the row).
class DbConflict : public DbError {
public:
    using DbError::DbError;
};

// Kinds of records kept as JSON documents, one table each. Table names come
// only from this list, never from a request.
enum class Kind {
    Entities,
    Stores,
    Users,
    PosTerminals,
    Skus,
    InventoryBatches,
    Sales,
    Purchases,
    Suppliers,
    Customers,
    Doctors,
    Drafts,
    ShortcutTemplates,
    UiRoleControls,
    ReportDefinitions,
    WebMedicines, // the medicine search web service's list, keyed by "medicine_url"
    OnlineOrders, // orders placed on the online ordering platform, per store
    Pincodes,     // the postal PIN look-up's table, keyed by "pincode"
    Vouchers,     // customers' vouchers, per store, keyed by "voucherCode"
    SkuStoreDetails, // a store's rack, box and loose selling of a SKU, keyed by store and SKU
    SupplierFormats, // suppliers' invoice column formats: predefined ones and each store's own
    InventoryFormats, // each store's column formats of the add-inventory file import
    PurchaseReturns,  // returns of stock to suppliers, per store, keyed by store and return number
    InventoryTransfers, // stock sent to or received from another store of the business, one record per store
    SupplierPayments,   // payments to suppliers, per store: the invoices each paid and the returns it used
};

const char *tableName(Kind kind);
const QList<Kind> &allKinds();

// One stored document with the columns kept beside it for lookups.
struct StoredDocument {
    QString id;
    QString storeID;
    QString entityID;
    QString kind; // sub-kind where a table holds several (drafts: "purchase", "sales", ...)
    QJsonObject doc;
};

// Configuration documents fetched by key. Public ones are served before sign-in.
struct ConfigDocument {
    QString key;
    QString scope; // "brivana" (getBrivanaConfig/) or "ordering" (the ordering platform's keys)
    bool isPublic = false;
    QJsonValue document;
    // The document's JSON text with its members in the order it was written (QJsonObject
    // sorts them); empty: written from document.
    QString text;
};

// A document of the object store (pictures, bill PDFs, logos), named by its bucket,
// folder and name as plain values, never as a path. entityID: the business that wrote
// it; empty for the shared catalogue.
struct StoredObject {
    QString bucket;
    QString folder;
    QString name;
    QString entityID;
    QString contentType;
    QByteArray content;
};

struct SessionRecord {
    QString tokenHash;
    QString userID;
    qint64 createdAt = 0; // seconds since the epoch, UTC
    qint64 lastSeenAt = 0;
};

// The one SQLite file of the stand-in service. Every value reaches SQL as a
// bound parameter.
class Database {
public:
    Database();
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // How long a statement waits for another connection's write lock:
    // BRIVANA_BACKEND_BUSY_TIMEOUT in seconds (fractions allowed), five by default.
    static int busyTimeoutMs();

    // Opens (creating when needed) the file and its tables. Throws DbError. The file and its
    // -wal and -shm files are the owner's only (0600), as is a folder created for them (0700):
    // they hold the users' password hashes and sessions.
    void open(const QString &path);
    void close();
    bool isOpen() const;
    QString path() const { return m_path; }
    bool ping();

    // Runs fn inside one write transaction; rolls back when it throws. The write lock is
    // taken at the start (BEGIN IMMEDIATE), so a second writer on the file waits up to the
    // busy timeout and then gets DbBusy before anything of fn ran.
    template <typename Fn> void transaction(Fn &&fn)
    {
        begin();
        try {
            fn();
        } catch (...) {
            rollback();
            throw;
        }
        commit();
    }

    // Generic documents. put writes the record over one of the same ID; insert never does:
    // it throws DbConflict when the ID is taken, and nothing is written.
    void put(Kind kind, const StoredDocument &record);
    void insert(Kind kind, const StoredDocument &record);
    std::optional<StoredDocument> get(Kind kind, const QString &id);
    // Only when the record belongs to that store.
    std::optional<StoredDocument> getInStore(Kind kind, const QString &id, const QString &storeID);
    QList<StoredDocument> listByStore(Kind kind, const QString &storeID);
    QList<StoredDocument> listByEntity(Kind kind, const QString &entityID);
    QList<StoredDocument> listAll(Kind kind);
    bool remove(Kind kind, const QString &id, const QString &storeID);
    qint64 count(Kind kind);
    // "PREFIX-0001" onwards: the first of that form after the kind's count that no record has.
    QString unusedId(Kind kind, const QString &prefix);

    // Users carry a password hash beside their document; it never leaves this class
    // except for the check at sign-in.
    void putUser(const StoredDocument &user, const QString &passwordHash);
    struct UserLogin {
        StoredDocument user;
        QString passwordHash;
    };
    std::optional<UserLogin> userByPhone(const QString &phoneWithPrefix);
    bool userHasStore(const QString &userID, const QString &storeID);
    // The stores among storeIDs that the user works in, in the order of storeIDs; one query
    // however long the list.
    QList<StoredDocument> userStoresAmong(const QString &userID, const QStringList &storeIDs);
    QStringList storesOfUser(const QString &userID);

    // Configuration documents.
    void putConfig(const ConfigDocument &config);
    std::optional<ConfigDocument> config(const QString &scope, const QString &key);

    // Object store.
    void putObject(const StoredObject &object);
    std::optional<StoredObject> object(const QString &bucket, const QString &folder, const QString &name);
    // Every object of a folder, by name.
    QList<StoredObject> objectsInFolder(const QString &bucket, const QString &folder);

    // Sessions (only the hash of the cookie is stored).
    void putSession(const SessionRecord &session);
    std::optional<SessionRecord> session(const QString &tokenHash);
    void touchSession(const QString &tokenHash, qint64 lastSeenAt);
    bool removeSession(const QString &tokenHash);
    int removeSessionsIdleBefore(qint64 lastSeenAt);

    // Small key-value table for the file's own state (seeding, schema).
    std::optional<QString> meta(const QString &key);
    void setMeta(const QString &key, const QString &value);

    // Runs a read statement with bound values and returns the rows as maps of
    // column name to value. For handlers whose queries need SQLite's JSON functions.
    QList<QVariantMap> select(const QString &sql, const QVariantList &values = {});
    // Runs a write statement with bound values; returns the number of rows changed.
    int exec(const QString &sql, const QVariantList &values = {});

private:
    void begin();
    void commit();
    void rollback();
    void createSchema();
    void createObjectStore();
    void createSalesTables();
    QSqlQuery run(const QString &sql, const QVariantList &values);
    static StoredDocument documentFromRow(const QSqlQuery &query);

    QString m_connectionName;
    QString m_path;
};

QString nowIsoUtc();
qint64 nowEpochSeconds();
