/*
 * Gives coroutine callers access to SQLite files, each served by one connection that lives on a
 * thread of its own. A LocalDatabase call copies its arguments into a function, posts it to that
 * thread and hands back a task for the result. There SqlExecutor runs it, through QSqlQuery or,
 * for inserts, through statements prepared on the raw sqlite3 handle. Open handles of one path
 * share a Connection through the registry. Posted functions run one after another, so work that
 * must not be interleaved with other calls has to fit in a single one, as a batch or a transaction
 * does.
 */
#include "core/storage/local_database.h"

#include "core/storage/worker_result.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QDir>
#include <QFileInfo>
#include <QFuture>
#include <QHash>
#include <QMutex>
#include <QPromise>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>
#include <QUuid>
#include <exception>
#include <sqlite3.h>

namespace {

// Keeps the SQL beside the message, and puts a fixed text in place of a blank one so that the
// error is never empty.
LocalDatabaseError driverError(const QSqlError &error, const QString &sql)
{
    const QString text = error.text().trimmed();
    return LocalDatabaseError(text.isEmpty() ? QStringLiteral("unknown database error") : text, sql);
}

void prepare(QSqlQuery &query, const QString &sql)
{
    if (!query.prepare(sql))
        throw driverError(query.lastError(), sql);
}

// Positions count from 0. update passes the number of its SET values as from, so that the
// condition's arguments land behind them.
void bindAll(QSqlQuery &query, const QVariantList &values, int from = 0)
{
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(from + i, values.at(i));
}

void exec(QSqlQuery &query)
{
    if (!query.exec())
        throw driverError(query.lastError(), query.lastQuery());
}

SqlRows rowsOf(QSqlQuery &query)
{
    SqlRows rows;
    // The column names are taken once, before the first step, and serve for all the rows.
    const QSqlRecord record = query.record();
    QStringList names;
    for (int i = 0; i < record.count(); ++i)
        names << record.fieldName(i);
    while (query.next()) {
        SqlRow row;
        for (int i = 0; i < names.size(); ++i)
            row.insert(names.at(i), query.value(i));
        rows << row;
    }
    // next returns false both at the end and on a failure, so without this check a broken read
    // would pass for a shorter result.
    if (query.lastError().isValid())
        throw driverError(query.lastError(), query.lastQuery());
    return rows;
}

// Order counts as well as names, because insertRow binds by position. The size test comes first
// and keeps columns.at within range.
bool hasColumns(const SqlRow &row, const QStringList &columns)
{
    if (row.size() != columns.size())
        return false;
    qsizetype i = 0;
    for (auto it = row.keyBegin(); it != row.keyEnd(); ++it, ++i)
        if (*it != columns.at(i))
            return false;
    return true;
}

} // namespace

// ---- SqlExecutor ----

// Inserts bind straight on the driver's own sqlite3 handle, with their statements kept
// prepared: QSqlQuery's bookkeeping per bound value costs more than SQLite's insert itself.
// The connection, its transactions and every other statement stay with QSQLITE.
struct SqlExecutor::Inserts {
    // A limit on distinct SQL texts: with 32 kept, the next new text finalizes them all and starts
    // again from one.
    static constexpr int kKeptStatements = 32;

    // Has to run on the connection's thread with the connection open. The type name is checked
    // before the cast because the driver hands its handle over in an untyped QVariant. The handle
    // stays the driver's and is not closed here.
    explicit Inserts(const QString &connectionName)
    {
        const QVariant native = QSqlDatabase::database(connectionName, false).driver()->handle();
        if (native.isValid() && qstrcmp(native.typeName(), "sqlite3*") == 0)
            handle = *static_cast<sqlite3 *const *>(native.constData());
        if (!handle)
            throw LocalDatabaseError(QStringLiteral("the SQLite driver gives no connection handle"));
    }
    ~Inserts() { clear(); }

    // Ends the statements that statement() has handed out, so a pointer from it must not be used
    // after a later call that may clear.
    void clear()
    {
        for (sqlite3_stmt *statement : std::as_const(statements))
            sqlite3_finalize(statement);
        statements.clear();
    }

    LocalDatabaseError error(const QString &sql) const
    {
        return LocalDatabaseError(QString::fromUtf8(sqlite3_errmsg(handle)), sql);
    }

    sqlite3_stmt *statement(const QString &sql)
    {
        // The SQL text is the key, so inserts into the same table with the same columns in the
        // same order share one statement.
        if (sqlite3_stmt *kept = statements.value(sql))
            return kept;
        if (statements.size() >= kKeptStatements)
            clear();
        const QByteArray text = sql.toUtf8();
        sqlite3_stmt *prepared = nullptr;
        if (sqlite3_prepare_v3(handle, text.constData(), static_cast<int>(text.size()), SQLITE_PREPARE_PERSISTENT,
                               &prepared, nullptr) != SQLITE_OK) {
            // A failed prepare leaves the pointer null, and finalizing null does nothing.
            sqlite3_finalize(prepared);
            throw error(sql);
        }
        statements.insert(sql, prepared);
        return prepared;
    }

    // Binds as QSQLITE would: numbers as numbers, texts as UTF-16, dates as ISO text.
    void bind(sqlite3_stmt *statement, int index, const QVariant &value)
    {
        int rc = SQLITE_OK;
        switch (value.metaType().id()) {
        case QMetaType::UnknownType:
        case QMetaType::Nullptr:
            rc = sqlite3_bind_null(statement, index);
            break;
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::UChar:
        case QMetaType::ULongLong:
            // A QVariant can have a number type and still be null; without the test it would be
            // stored as 0 instead of NULL.
            rc = value.isNull() ? sqlite3_bind_null(statement, index)
                                : sqlite3_bind_int64(statement, index, value.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = value.isNull() ? sqlite3_bind_null(statement, index)
                                : sqlite3_bind_double(statement, index, value.toDouble());
            break;
        case QMetaType::QString: {
            // The row holds the text until the step is done.
            const QString &text = *static_cast<const QString *>(value.constData());
            // A null QString becomes NULL, an empty one stays an empty text. The length is in
            // bytes, so "abc" passes 6. SQLITE_STATIC makes no copy, which is why insertRow clears
            // the bindings before it returns.
            rc = text.isNull() ? sqlite3_bind_null(statement, index)
                               : sqlite3_bind_text16(statement, index, text.utf16(),
                                                     static_cast<int>(text.size() * sizeof(char16_t)), SQLITE_STATIC);
            break;
        }
        case QMetaType::QByteArray: {
            const QByteArray &bytes = *static_cast<const QByteArray *>(value.constData());
            // As with texts, a null array becomes NULL while an empty one stays a blob of length
            // 0.
            rc = bytes.isNull() ? sqlite3_bind_null(statement, index)
                                : sqlite3_bind_blob(statement, index, bytes.constData(), static_cast<int>(bytes.size()),
                                                    SQLITE_STATIC);
            break;
        }
        default: {
            QString text;
            // Times get a fixed form with milliseconds, five past nine being "09:05:00.000", so
            // that stored texts sort in time order.
            if (value.metaType().id() == QMetaType::QDateTime)
                text = value.toDateTime().toString(Qt::ISODateWithMs);
            else if (value.metaType().id() == QMetaType::QTime)
                text = value.toTime().toString(QStringLiteral("hh:mm:ss.zzz"));
            else
                text = value.toString();
            // The text is a local of this block, so SQLITE_TRANSIENT has SQLite take its own copy
            // before the block ends.
            rc = value.isNull() ? sqlite3_bind_null(statement, index)
                                : sqlite3_bind_text16(statement, index, text.utf16(),
                                                      static_cast<int>(text.size() * sizeof(char16_t)),
                                                      SQLITE_TRANSIENT);
            break;
        }
        }
        if (rc != SQLITE_OK)
            throw error(QString::fromUtf8(sqlite3_sql(statement)));
    }

    // One row through a prepared insert; its rowid.
    qint64 insertRow(sqlite3_stmt *statement, const SqlRow &row)
    {
        // SQLite numbers parameters from 1, unlike bindAll. The values go in the row's own order,
        // which must be the order of the columns the statement was built from.
        int index = 1;
        for (auto it = row.cbegin(); it != row.cend(); ++it)
            bind(statement, index++, it.value());
        const int rc = sqlite3_step(statement);
        if (rc != SQLITE_DONE) {
            // The message is copied first because the clean-up calls below may replace it. The
            // reset makes the kept statement usable again after the failure.
            const LocalDatabaseError failed = error(QString::fromUtf8(sqlite3_sql(statement)));
            sqlite3_reset(statement);
            sqlite3_clear_bindings(statement);
            throw failed;
        }
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement); // no pointer into the row outlives it
        // The rowid belongs to the connection's latest insert, so it is read before anything else
        // can run there.
        return sqlite3_last_insert_rowid(handle);
    }

    sqlite3 *handle = nullptr;
    QHash<QString, sqlite3_stmt *> statements;
};

SqlExecutor::SqlExecutor(QString connectionName) : m_connectionName(std::move(connectionName)) {}

// Defined here because destroying m_inserts needs the complete Inserts type.
SqlExecutor::~SqlExecutor() = default;

SqlExecutor::Inserts &SqlExecutor::inserts()
{
    // Built at the first insert, so an executor that does not insert never asks for the driver's
    // handle.
    if (!m_inserts)
        m_inserts = std::make_unique<Inserts>(m_connectionName);
    return *m_inserts;
}

void SqlExecutor::execute(const QString &sql, const QVariantList &arguments)
{
    // The connection is looked up by name at each call and not held as a member, since a copy
    // still held would be in the way of removeDatabase. The false keeps the lookup from opening a
    // closed connection.
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    prepare(query, sql);
    bindAll(query, arguments);
    exec(query);
}

SqlRows SqlExecutor::rawQuery(const QString &sql, const QVariantList &arguments)
{
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    // Has to be set before the query is prepared. The rows are read once from first to last, so
    // the driver need not cache them.
    query.setForwardOnly(true);
    prepare(query, sql);
    bindAll(query, arguments);
    exec(query);
    return rowsOf(query);
}

qint64 SqlExecutor::insert(const QString &table, const SqlRow &values)
{
    Inserts &native = inserts();
    // The column list and the bound values come from the same row, which keeps names and positions
    // in step.
    return native.insertRow(native.statement(SqlStatements::insert(table, values.keys())), values);
}

int SqlExecutor::insertBatch(const QString &table, const SqlRows &rows)
{
    // An empty list returns 0 without entering atomically.
    if (rows.isEmpty())
        return 0;
    return atomically([&] {
        Inserts &native = inserts();
        QStringList columns;
        sqlite3_stmt *statement = nullptr;
        for (const SqlRow &row : rows) {
            // One prepared statement while the rows keep the same columns.
            if (!statement || !hasColumns(row, columns)) {
                // For rows with the columns a,b then a,b then a,c this runs twice, for the first
                // and the third. The old pointer is replaced at once, so it does no harm if the
                // lookup clears the kept statements.
                columns = row.keys();
                statement = native.statement(SqlStatements::insert(table, columns));
            }
            native.insertRow(statement, row);
        }
        // A failing row leaves by exception, so reaching this line means that all the rows went
        // in.
        return static_cast<int>(rows.size());
    });
}

int SqlExecutor::update(const QString &table, const SqlRow &values, const QString &where,
                        const QVariantList &whereArguments)
{
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    prepare(query, SqlStatements::update(table, values.keys(), where));
    const QVariantList set = values.values();
    bindAll(query, set);
    // With two SET values, these fill positions 0 and 1 and the condition's first argument goes to
    // position 2.
    bindAll(query, whereArguments, static_cast<int>(set.size()));
    exec(query);
    // A condition that matches no row gives 0 and is not an error.
    return query.numRowsAffected();
}

int SqlExecutor::remove(const QString &table, const QString &where, const QVariantList &whereArguments)
{
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    prepare(query, SqlStatements::remove(table, where));
    bindAll(query, whereArguments);
    exec(query);
    return query.numRowsAffected();
}

SqlRows SqlExecutor::query(const QString &table, const SqlQueryOptions &options)
{
    return rawQuery(SqlStatements::select(table, options), options.whereArguments);
}

// Opens a level: the first issues BEGIN and raises the depth from 0 to 1, the second issues
// SAVEPOINT level_1 and raises it to 2. The depth rises last, so a level that failed to start is
// not counted.
void SqlExecutor::begin()
{
    if (m_depth == 0) {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        if (!db.transaction())
            throw driverError(db.lastError(), QStringLiteral("BEGIN"));
    } else {
        execute(QStringLiteral("SAVEPOINT level_%1").arg(m_depth));
    }
    ++m_depth;
}

// Closes the innermost level and needs a begin before it. At depth 2 it releases level_1, at depth
// 1 it commits the whole transaction. On a failure the depth stays as it was, so that rollback
// still finds the level open.
void SqlExecutor::commit()
{
    if (m_depth == 1) {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        if (!db.commit())
            throw driverError(db.lastError(), QStringLiteral("COMMIT")); // rollback() follows
    } else {
        execute(QStringLiteral("RELEASE level_%1").arg(m_depth - 1));
    }
    --m_depth;
}

void SqlExecutor::rollback()
{
    // With no level open there is nothing to undo, and the depth must not fall below 0.
    if (m_depth <= 0)
        return;
    // Lowered first so that the number matches the savepoint: from depth 2 it becomes 1, and the
    // open savepoint is level_1.
    --m_depth;
    if (m_depth == 0) {
        QSqlDatabase::database(m_connectionName, false).rollback();
    } else {
        try {
            execute(QStringLiteral("ROLLBACK TO level_%1").arg(m_depth));
            // ROLLBACK TO undoes the changes but leaves the savepoint in place; RELEASE takes it
            // away.
            execute(QStringLiteral("RELEASE level_%1").arg(m_depth));
        } catch (const LocalDatabaseError &) {
            // The outer level rolls back in its turn.
        }
    }
}

// ---- SqlBatch ----

void SqlBatch::execute(QString sql, QVariantList arguments)
{
    // Nothing runs yet. The step owns its arguments because it is called later, on the
    // connection's thread.
    m_steps << [sql = std::move(sql), arguments = std::move(arguments)](SqlExecutor &e) {
        e.execute(sql, arguments);
        // The empty result holds this step's place, so that results and steps share their indexes.
        return QVariant();
    };
}

void SqlBatch::insert(QString table, SqlRow values)
{
    m_steps << [table = std::move(table), values = std::move(values)](SqlExecutor &e) {
        // The step's result is the new row's rowid; update and remove give the number of rows
        // affected.
        return QVariant(e.insert(table, values));
    };
}

void SqlBatch::update(QString table, SqlRow values, QString where, QVariantList whereArguments)
{
    m_steps << [table = std::move(table), values = std::move(values), where = std::move(where),
                whereArguments = std::move(whereArguments)](SqlExecutor &e) {
        return QVariant(e.update(table, values, where, whereArguments));
    };
}

void SqlBatch::remove(QString table, QString where, QVariantList whereArguments)
{
    m_steps << [table = std::move(table), where = std::move(where),
                whereArguments = std::move(whereArguments)](SqlExecutor &e) {
        return QVariant(e.remove(table, where, whereArguments));
    };
}

// ---- the connection and its thread ----

struct LocalDatabase::Connection {
    explicit Connection(QString filePath)
        : path(std::move(filePath)),
          name(QStringLiteral("local_db_") + QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
        thread.setObjectName(QStringLiteral("local database"));
        thread.start();
        // Created without a parent, as moveToThread requires. Functions posted to this object run
        // on the connection's thread.
        context = new QObject;
        context->moveToThread(&thread);
    }
    ~Connection() { shutdown(); }

    // Runs work on the connection's thread; its result or its exception lands in the future.
    template <typename T>
    QFuture<T> run(std::function<T()> work)
    {
        // A QPromise cannot be copied, so the posted function shares it through a pointer.
        auto promise = std::make_shared<QPromise<T>>();
        QFuture<T> future = promise->future();
        promise->start();
        // Held until the call is posted, so shutdown cannot take the context between the test and
        // the posting. An accepted call is therefore queued ahead of the closing.
        QMutexLocker lock(&mutex);
        if (!context) {
            // After the closing the caller gets a future that has already failed, so the error
            // arrives the same way as one from the work itself.
            promise->setException(std::make_exception_ptr(LocalDatabaseError(QStringLiteral("the local database is closed"))));
            promise->finish();
            return future;
        }
        QMetaObject::invokeMethod(
            context,
            [promise, work = std::move(work)] { settlePromise<T>(*promise, work); },
            Qt::QueuedConnection);
        return future;
    }

    template <typename T>
    QFuture<T> withExecutor(std::function<T(SqlExecutor &)> work)
    {
        // The executor is tested when the function runs and not when it is posted, because the
        // opening may still be queued ahead of it.
        return run<T>([this, work = std::move(work)]() -> T {
            if (!executor)
                throw LocalDatabaseError(QStringLiteral("the local database is not open"));
            return work(*executor);
        });
    }

    // On the connection's thread: the folder and the file when missing, then the connection.
    void openOnThread()
    {
        const QFileInfo info(path);
        if (!QDir().mkpath(info.absolutePath()))
            throw LocalDatabaseError(QStringLiteral("cannot create the folder ") + info.absolutePath());
        {
            // A Qt connection may be used only on the thread that added it, hence the opening here
            // and not in the constructor. The inner block lets the local db go before the
            // connection is used or removed by name.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(path);
            if (!db.open()) {
                const LocalDatabaseError error = driverError(db.lastError(), QString());
                // Emptied first because removeDatabase expects no live copy of the connection.
                db = QSqlDatabase();
                QSqlDatabase::removeDatabase(name);
                throw error;
            }
        }
        auto opened = std::make_unique<SqlExecutor>(name);
        try {
            // SQLite reads the file lazily; a file that is no database fails here, not later.
            opened->rawQuery(QStringLiteral("SELECT count(*) FROM sqlite_master"));
        } catch (...) {
            // The connection is already registered under its name at this point and has to be
            // taken out again.
            closeOnThread();
            throw;
        }
        // Set last, so after a failed opening it stays null and withExecutor refuses the work.
        executor = std::move(opened);
    }

    void closeOnThread()
    {
        // The kept insert statements must be finalized before the close, since SQLite does not
        // close a handle that still has open statements.
        executor.reset();
        // After a failed opening the name is already gone, and shutdown still comes through here
        // later.
        if (QSqlDatabase::contains(name)) {
            {
                QSqlDatabase db = QSqlDatabase::database(name, false);
                db.close();
            }
            QSqlDatabase::removeDatabase(name);
        }
    }

    // Must be called from another thread: the blocking call and the wait below would deadlock on
    // the connection's own.
    void shutdown()
    {
        QObject *ctx = nullptr;
        {
            QMutexLocker lock(&mutex);
            // Taking the context out makes a second shutdown return at once, as when the
            // destructor follows closeAll. The lock ends before the blocking call, so new calls
            // fail promptly instead of waiting for the queue to drain.
            ctx = std::exchange(context, nullptr);
        }
        if (!ctx)
            return;
        // Queued after every call already posted, which therefore finish first.
        QMetaObject::invokeMethod(
            ctx,
            [this, ctx] {
                closeOnThread();
                ctx->deleteLater(); // deleted as the thread finishes
            },
            Qt::BlockingQueuedConnection);
        thread.quit();
        // The thread must have ended before the members it uses are destroyed.
        thread.wait();
    }

    const QString path;
    const QString name;
    QThread thread;
    QMutex mutex; // guards context
    QObject *context = nullptr;
    std::unique_ptr<SqlExecutor> executor; // touched on the thread only
    // The outcome of the single opening, which callers of LocalDatabase::open for this path all
    // await.
    QFuture<void> opened;
};

namespace {

struct Registry {
    QMutex mutex;
    QHash<QString, std::shared_ptr<LocalDatabase::Connection>> byPath;
    // Makes sure that closeAll is registered as a post routine only once.
    bool closesWithApplication = false;
};

Registry &registry()
{
    static Registry r;
    return r;
}

} // namespace

QString LocalDatabase::path() const
{
    return m_connection ? m_connection->path : QString();
}

QCoro::Task<LocalDatabase> LocalDatabase::open(QString path)
{
    // Relative and untidy spellings reach the same key: "x/../db.sqlite3" and "db.sqlite3" share a
    // connection.
    const QString key = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    std::shared_ptr<Connection> connection;
    {
        Registry &r = registry();
        // Covers both the lookup and the insertion, so two callers at once cannot make two
        // connections for one file. It is released before the await, so no lock is held while the
        // coroutine is suspended.
        QMutexLocker lock(&r.mutex);
        connection = r.byPath.value(key);
        if (!connection) {
            connection = std::make_shared<Connection>(key);
            Connection *c = connection.get();
            // The opening is the first function posted, so later work queues behind it. The
            // pointer is plain because a shared one could release the Connection on its own
            // thread, where shutdown cannot run.
            connection->opened = connection->run<void>([c] { c->openOnThread(); });
            r.byPath.insert(key, connection);
            if (!r.closesWithApplication) {
                // Before Qt's own globals go, the threads end and the files close.
                qAddPostRoutine(&LocalDatabase::closeAll);
                r.closesWithApplication = true;
            }
        }
    }
    const QFuture<void> opened = connection->opened;
    try {
        co_await opened;
    } catch (...) {
        // A later call tries again.
        Registry &r = registry();
        QMutexLocker lock(&r.mutex);
        // Several callers may await the same failed opening. One of them may already have removed
        // it and a retry put a new connection under the key, which must stay.
        if (r.byPath.value(key) == connection)
            r.byPath.remove(key);
        throw;
    }
    co_return LocalDatabase(std::move(connection));
}

void LocalDatabase::closeAll()
{
    QList<std::shared_ptr<Connection>> connections;
    {
        Registry &r = registry();
        QMutexLocker lock(&r.mutex);
        connections = r.byPath.values();
        // The map is emptied under the lock and the shutdowns follow outside it, because each
        // waits for its queued work. Handles still held get the closed error, and a later open
        // makes a new connection.
        r.byPath.clear();
    }
    for (const auto &c : std::as_const(connections))
        c->shutdown();
}

namespace {

// Not a coroutine: the work is posted at the call itself and not when the task is awaited. Calls
// made one after another on a handle therefore run in that order.
template <typename T>
QCoro::Task<T> onConnection(const std::shared_ptr<LocalDatabase::Connection> &connection,
                            std::function<T(SqlExecutor &)> work)
{
    if (!connection) {
        // A handle without a connection answers with a failed future, so the caller meets the
        // error at the await as with other failures.
        QPromise<T> failed;
        failed.start();
        failed.setException(std::make_exception_ptr(LocalDatabaseError(QStringLiteral("no local database connection"))));
        failed.finish();
        return awaitFuture<T>(failed.future());
    }
    // The connection's calls hold a plain pointer to it: the handle keeps it alive meanwhile.
    return awaitFuture<T>(connection->withExecutor<T>(std::move(work)), connection);
}

} // namespace

QCoro::Task<void> LocalDatabase::execute(QString sql, QVariantList arguments) const
{
    // The function holds copies of the arguments, since it runs after this method has returned.
    return onConnection<void>(m_connection, [sql, arguments](SqlExecutor &e) { e.execute(sql, arguments); });
}

QCoro::Task<SqlRows> LocalDatabase::rawQuery(QString sql, QVariantList arguments) const
{
    return onConnection<SqlRows>(m_connection, [sql, arguments](SqlExecutor &e) { return e.rawQuery(sql, arguments); });
}

QCoro::Task<qint64> LocalDatabase::insert(QString table, SqlRow values) const
{
    return onConnection<qint64>(m_connection, [table, values](SqlExecutor &e) { return e.insert(table, values); });
}

QCoro::Task<int> LocalDatabase::insertBatch(QString table, SqlRows rows) const
{
    return onConnection<int>(m_connection, [table, rows](SqlExecutor &e) { return e.insertBatch(table, rows); });
}

QCoro::Task<int> LocalDatabase::update(QString table, SqlRow values, QString where, QVariantList whereArguments) const
{
    return onConnection<int>(m_connection, [table, values, where, whereArguments](SqlExecutor &e) {
        return e.update(table, values, where, whereArguments);
    });
}

QCoro::Task<int> LocalDatabase::remove(QString table, QString where, QVariantList whereArguments) const
{
    return onConnection<int>(m_connection, [table, where, whereArguments](SqlExecutor &e) {
        return e.remove(table, where, whereArguments);
    });
}

QCoro::Task<SqlRows> LocalDatabase::query(QString table, SqlQueryOptions options) const
{
    return onConnection<SqlRows>(m_connection, [table, options](SqlExecutor &e) { return e.query(table, options); });
}

QCoro::Task<QVariantList> LocalDatabase::commit(SqlBatch batch) const
{
    // The steps are copied out of the batch, which may be gone by the time they run.
    return onConnection<QVariantList>(m_connection, [steps = batch.m_steps](SqlExecutor &e) {
        return e.atomically([&] {
            QVariantList results;
            results.reserve(steps.size());
            // A step that throws ends the loop, and the caller gets the exception in place of a
            // partial list.
            for (const auto &step : steps)
                results << step(e);
            return results;
        });
    });
}

QCoro::Task<void> LocalDatabase::transaction(std::function<void(SqlExecutor &)> work) const
{
    // work runs on the connection's thread and must use the executor it is given. Blocking there
    // on another LocalDatabase call for the same file would never end, as that call is queued
    // behind it.
    return onConnection<void>(m_connection, [work](SqlExecutor &e) { e.atomically([&] { work(e); }); });
}
