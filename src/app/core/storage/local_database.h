#pragma once

#include "core/storage/sql_statements.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <type_traits>

using SqlRow = QVariantMap;
using SqlRows = QList<QVariantMap>;

// Runs statements on the connection's own thread, one after another. Handed to the work of
// LocalDatabase::transaction; everything else reaches it through LocalDatabase. Every method
// throws LocalDatabaseError with the driver's message when its statement fails.
class SqlExecutor {
public:
    explicit SqlExecutor(QString connectionName);
    ~SqlExecutor();
    SqlExecutor(const SqlExecutor &) = delete;
    SqlExecutor &operator=(const SqlExecutor &) = delete;

    void execute(const QString &sql, const QVariantList &arguments = {});
    SqlRows rawQuery(const QString &sql, const QVariantList &arguments = {});
    // The new row's rowid.
    qint64 insert(const QString &table, const SqlRow &values);
    // All rows or none; rows with other columns than the one before get their own statement.
    int insertBatch(const QString &table, const SqlRows &rows);
    // Rows changed.
    int update(const QString &table, const SqlRow &values, const QString &where = {},
               const QVariantList &whereArguments = {});
    int remove(const QString &table, const QString &where = {}, const QVariantList &whereArguments = {});
    SqlRows query(const QString &table, const SqlQueryOptions &options = {});

    // Runs work all or nothing: a transaction, or a savepoint inside one already open.
    template <typename Fn>
    auto atomically(Fn &&work) -> decltype(work())
    {
        begin();
        try {
            if constexpr (std::is_void_v<decltype(work())>) {
                work();
                commit();
            } else {
                auto result = work();
                commit();
                return result;
            }
        } catch (...) {
            rollback();
            throw;
        }
    }

private:
    void begin();
    void commit();
    void rollback();

    struct Inserts;
    Inserts &inserts();

    QString m_connectionName;
    int m_depth = 0;
    std::unique_ptr<Inserts> m_inserts;
};

// Statements gathered on the caller's side and run together by LocalDatabase::commit.
class SqlBatch {
public:
    void execute(QString sql, QVariantList arguments = {});
    void insert(QString table, SqlRow values);
    void update(QString table, SqlRow values, QString where = {}, QVariantList whereArguments = {});
    void remove(QString table, QString where = {}, QVariantList whereArguments = {});
    qsizetype size() const { return m_steps.size(); }

private:
    friend class LocalDatabase;
    QList<std::function<QVariant(SqlExecutor &)>> m_steps;
};

// The handle of one SQLite file. There is one connection per path, opened on first use and
// owned by its own thread until the application ends; every handle of a path shares it.
// Calls are posted to that thread and finish as tasks; a failing statement throws
// LocalDatabaseError out of the task.
class LocalDatabase {
public:
    LocalDatabase() = default; // no connection
    bool isValid() const { return m_connection != nullptr; }
    QString path() const;
    bool sameConnection(const LocalDatabase &other) const { return m_connection == other.m_connection; }

    // The connection of the file, opened (the file and its folder created) when it is not yet.
    // Concurrent opens of one path wait for the same open.
    static QCoro::Task<LocalDatabase> open(QString path);

    QCoro::Task<void> execute(QString sql, QVariantList arguments = {}) const;
    QCoro::Task<SqlRows> rawQuery(QString sql, QVariantList arguments = {}) const;
    QCoro::Task<qint64> insert(QString table, SqlRow values) const;
    QCoro::Task<int> insertBatch(QString table, SqlRows rows) const;
    QCoro::Task<int> update(QString table, SqlRow values, QString where = {}, QVariantList whereArguments = {}) const;
    QCoro::Task<int> remove(QString table, QString where = {}, QVariantList whereArguments = {}) const;
    QCoro::Task<SqlRows> query(QString table, SqlQueryOptions options = {}) const;
    // Runs the batch all or nothing; each step's result (rowid, rows changed, or nothing) in order.
    QCoro::Task<QVariantList> commit(SqlBatch batch) const;
    // Runs work on the connection's thread inside a transaction; when it throws, nothing it
    // did stays and the error reaches the caller.
    QCoro::Task<void> transaction(std::function<void(SqlExecutor &)> work) const;

    // Closes every connection; used when the application ends, and by tests.
    static void closeAll();

    struct Connection;

private:
    explicit LocalDatabase(std::shared_ptr<Connection> connection) : m_connection(std::move(connection)) {}
    std::shared_ptr<Connection> m_connection;
};
