#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <memory>
#include <stdexcept>

// A failure of the MongoDB client: connecting, a command, or a write the server refused.
class MongoError : public std::runtime_error {
public:
    explicit MongoError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// Where the local status store is reached.
class MongoSettings {
public:
    static constexpr const char *kDefaultConnectionString = "mongodb://127.0.0.1:27017/brivana_offline_db";
    static constexpr const char *kDatabaseName = "brivana_offline_db";
    // Bounds of one connection attempt, unless the connection string sets its own.
    static constexpr int kServerSelectionTimeoutMs = 2000;
    static constexpr int kConnectTimeoutMs = 2000;

    // The override, else BRIVANA_MONGODB_URI, else the default.
    static QString connectionString();
    // Empty puts the environment and default back (tests, a store's own server).
    static void setConnectionString(const QString &uri);
};

struct MongoClientState;

// One collection of a connected client, bound to the client's database when it was taken.
// Every call runs on a worker thread and throws MongoError when it fails.
class MongoCollection {
public:
    QString name() const { return m_name; }

    // The one-document update.
    QCoro::Task<void> updateOne(QJsonObject selector, QJsonObject update, bool upsert) const;
    // The general update: every match when multi is on.
    QCoro::Task<void> update(QJsonObject selector, QJsonObject update, bool upsert, bool multi = false) const;
    // Documents matching the filter, as relaxed extended JSON.
    QCoro::Task<QList<QJsonObject>> find(QJsonObject filter) const;

private:
    friend class MongoDbHandle;
    MongoCollection(std::shared_ptr<MongoClientState> state, QString database, QString name)
        : m_state(std::move(state)), m_database(std::move(database)), m_name(std::move(name))
    {
    }
    std::shared_ptr<MongoClientState> m_state;
    QString m_database;
    QString m_name;
};

// An open client of one database, owned by the operation that asked for it and used for
// that operation only.
class MongoDbHandle {
public:
    ~MongoDbHandle();
    MongoDbHandle(const MongoDbHandle &) = delete;
    MongoDbHandle &operator=(const MongoDbHandle &) = delete;

    // Creates the client and pings the server, so a missing server is known now, not at the
    // first write. Throws MongoError with the client's message.
    static QCoro::Task<std::shared_ptr<MongoDbHandle>> connect(QString connectionString);

    QString databaseName() const;
    void setDatabaseName(const QString &name);
    MongoCollection collection(const QString &name) const;
    // Ends the client's connections on a worker thread and returns at once; later calls on
    // its collections fail.
    void close();

private:
    explicit MongoDbHandle(std::shared_ptr<MongoClientState> state) : m_state(std::move(state)) {}
    std::shared_ptr<MongoClientState> m_state;
};
