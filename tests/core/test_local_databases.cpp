// The local SQLite file and the MongoDB status store, the latter against the stand-in
// backend's wire-protocol listener and against no server at all.
#include "core/logging/logger.h"
#include "core/storage/abstract_handler.h"
#include "core/storage/local_database.h"
#include "core/storage/mongo_client.h"
#include "core/storage/mongo_status_writer.h"
#include "core/utils/app_paths.h"
#include "core/utils/ui_alerts.h"
#include "support/app_fixture.h"
#include "support/backend_process.h"
#include "support/log_lines.h"
#include "support/mongo_status_documents.h"
#include "support/wait_for.h"
#include "support/rest_targets.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

namespace {

// The message of the LocalDatabaseError the task throws; empty when it throws none.
template <typename T>
QString errorOf(QCoro::Task<T> task)
{
    // Only LocalDatabaseError is caught. Any other exception passes through and fails the running
    // test, and the value of a task that succeeds is dropped.
    try {
        waitForTask(std::move(task));
    } catch (const LocalDatabaseError &e) {
        return e.message().isEmpty() ? QStringLiteral("(empty message)") : e.message();
    }
    return {};
}

qint64 countRows(const LocalDatabase &db, const QString &table)
{
    // The table name is joined into the SQL as it is, so pass only fixed names. The alias n is the
    // key read back on the next line. A failing query throws here, while an empty result would
    // read as 0.
    const SqlRows rows = waitForTask(db.rawQuery(QStringLiteral("SELECT count(*) AS n FROM ") + table));
    return rows.value(0).value(QStringLiteral("n")).toLongLong();
}

} // namespace

// Qt Test runs init() and cleanup() around each test function and each data row, so no row
// inherits an open connection, a connection string or a status writer from the one before. The
// SQLite tests reach the file through AbstractHandler::getDatabase(), the MongoDB ones through the
// address held in MongoSettings.
class TestLocalDatabases : public QObject {
    Q_OBJECT

private:
    // Lives from init() to cleanup(). Pages from pushPage() and paths under scratch() are to be
    // used only within that span.
    std::unique_ptr<AppFixture> m_fixture;

    // Uses the shared getter and opens nothing of its own, so repeated calls within a test work on
    // one connection. A failed open comes out as an exception.
    LocalDatabase database() { return waitForTask(AbstractHandler::getDatabase()); }

    LocalDatabase databaseWithItems()
    {
        LocalDatabase db = database();
        // Dropping first gives an empty table even if the file already holds one.
        waitForTask(db.execute(QStringLiteral("DROP TABLE IF EXISTS items")));
        // The constraints on code are what the failure tests trip: a repeated code breaks UNIQUE,
        // a NULL one breaks NOT NULL. name and qty may be NULL, so a row can be inserted with its
        // code alone.
        waitForTask(db.execute(QStringLiteral(
            "CREATE TABLE items (id INTEGER PRIMARY KEY, code TEXT NOT NULL UNIQUE, name TEXT, qty INTEGER)")));
        return db;
    }

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        MongoSettings::setConnectionString(QString());
    }

    void cleanup()
    {
        MongoSettings::setConnectionString(QString());
        // A test may have installed the address of a writer on its own stack. That writer is gone
        // by now, so the pointer has to be cleared before anyone asks for the instance again. This
        // also runs after a check has failed and left the test early.
        MongoStatusWriter::setInstance(nullptr);
        // Connections are closed while the fixture still stands, so that none is left open into
        // the next test.
        LocalDatabase::closeAll();
        m_fixture.reset();
    }

    // ---- SQLite ----

    void fileCreatedEmptyInSupportFolder()
    {
        const QString folder = AppPaths::appSupportDir();
        const QString file = QDir(folder).filePath(QStringLiteral("db.sqlite3"));
        // The folder must be missing beforehand, or the test would not show that opening the
        // database creates it.
        QVERIFY(!QFileInfo::exists(folder));
        const LocalDatabase db = database();
        QVERIFY(QFileInfo(file).isFile());
        // Canonical paths resolve symbolic links, so two spellings of one file compare equal. They
        // are empty for a file that does not exist, which is why isFile() is checked first.
        QCOMPARE(QFileInfo(db.path()).canonicalFilePath(), QFileInfo(file).canonicalFilePath());
        // sqlite_master lists the tables and indexes of a file, so a count of 0 means the open
        // created no schema.
        QCOMPARE(countRows(db, QStringLiteral("sqlite_master")), 0);
    }

    void everyCallYieldsTheSameConnection()
    {
        const LocalDatabase first = database();
        const LocalDatabase second = database();
        QVERIFY(first.sameConnection(second));
        // A temporary table lives in its connection only: seeing it proves the same one.
        waitForTask(first.execute(QStringLiteral("CREATE TEMP TABLE scratch (v TEXT)")));
        waitForTask(first.insert(QStringLiteral("scratch"), {{QStringLiteral("v"), QStringLiteral("row one")}}));
        const SqlRows rows = waitForTask(second.query(QStringLiteral("scratch")));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().value(QStringLiteral("v")).toString(), QStringLiteral("row one"));

        // Opens started together wait for the same open.
        auto together = []() -> QCoro::Task<bool> {
            // Without this both calls would be handed the connection opened above and nothing
            // would be opened at all. The handles first and second are not used after this point.
            LocalDatabase::closeAll();
            // A QCoro task starts running when it is called, not when it is awaited. Both opens
            // are therefore under way before the first co_await, and awaiting each call in turn
            // would test something else.
            auto a = AbstractHandler::getDatabase();
            auto b = AbstractHandler::getDatabase();
            const LocalDatabase x = co_await std::move(a);
            const LocalDatabase y = co_await std::move(b);
            co_return x.sameConnection(y);
        };
        QVERIFY(waitForTask(together()));
    }

    void openFailuresReachTheCaller()
    {
        // The support folder cannot be made: a file stands where it would be.
        QFile blocker(m_fixture->scratch() + QStringLiteral("/blocker"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        AppPaths::setAppSupportDirOverride(blocker.fileName() + QStringLiteral("/support"));
        QVERIFY(!errorOf(AbstractHandler::getDatabase()).isEmpty());

        // A file that is no database fails at the open, with the driver's words.
        const QString folder = m_fixture->scratch() + QStringLiteral("/other");
        QVERIFY(QDir().mkpath(folder));
        QFile garbage(folder + QStringLiteral("/db.sqlite3"));
        QVERIFY(garbage.open(QIODevice::WriteOnly));
        // The content matters: SQLite takes an empty file for a new database, but 4096 bytes of x
        // lack the header it expects.
        garbage.write(QByteArray(4096, 'x'));
        garbage.close();
        AppPaths::setAppSupportDirOverride(folder);
        const QString error = errorOf(AbstractHandler::getDatabase());
        QVERIFY2(error.contains(QStringLiteral("not a database")), qPrintable(error));

        // A failed open is not kept: once the file is sound the next call opens it.
        QVERIFY(QFile::remove(garbage.fileName()));
        QVERIFY(database().isValid());
    }

    void valuesStayValues_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("apostrophe") << QStringLiteral("O'Brien's Pharmacy");
        QTest::newRow("statement") << QStringLiteral("x'); DROP TABLE items; --");
        QTest::newRow("double quote") << QStringLiteral("\"name\" = \"name\"");
        // These are the parameter forms SQLite itself knows. Inside a bound value they must not
        // count as further parameters.
        QTest::newRow("placeholder") << QStringLiteral("? ?1 :name @v $v");
        QTest::newRow("unicode") << QStringLiteral("पैरासिटामोल 500");
    }

    void valuesStayValues()
    {
        QFETCH(QString, value);
        const LocalDatabase db = databaseWithItems();
        waitForTask(db.insert(QStringLiteral("items"), {{QStringLiteral("code"), QStringLiteral("C1")},
                                                        {QStringLiteral("name"), value}}));
        // A second row with another name shows that the lookup below matches on the text and does
        // not simply return everything.
        waitForTask(db.insert(QStringLiteral("items"), {{QStringLiteral("code"), QStringLiteral("C2")},
                                                        {QStringLiteral("name"), QStringLiteral("other")}}));
        // The where text is SQL and holds only the "?"; the value travels apart from it in
        // whereArguments.
        SqlQueryOptions byName;
        byName.where = QStringLiteral("name = ?");
        byName.whereArguments = {value};
        const SqlRows found = waitForTask(db.query(QStringLiteral("items"), byName));
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.first().value(QStringLiteral("name")).toString(), value);

        // In an update and a where argument the text is compared, never run.
        QCOMPARE(waitForTask(db.update(QStringLiteral("items"), {{QStringLiteral("qty"), 5}}, QStringLiteral("name = ?"),
                                       {QStringLiteral("' OR '1'='1")})),
                 0);
        // The doubled text differs from value, so the delete that follows matches C1 alone. Of two
        // rows, C2 is left.
        QCOMPARE(waitForTask(db.update(QStringLiteral("items"), {{QStringLiteral("name"), value + value}},
                                       QStringLiteral("code = ?"), {QStringLiteral("C2")})),
                 1);
        QCOMPARE(waitForTask(db.remove(QStringLiteral("items"), QStringLiteral("name = ?"), {value})), 1);
        QCOMPARE(countRows(db, QStringLiteral("items")), 1);
    }

    void valueTypesRoundTrip_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariant>("stored");
        QTest::newRow("integer") << QVariant(42) << QVariant(qlonglong(42));
        // This is 2^53 + 1, which a double cannot hold. A detour through floating point would
        // bring back 9007199254740992.
        QTest::newRow("large integer") << QVariant(qlonglong(9007199254740993)) << QVariant(qlonglong(9007199254740993));
        QTest::newRow("boolean") << QVariant(true) << QVariant(qlonglong(1));
        QTest::newRow("decimal") << QVariant(12.75) << QVariant(12.75);
        QTest::newRow("null") << QVariant() << QVariant();
        // Qt tells a null QString from an empty one. The null one is expected as NULL, while the
        // empty one in the next row stays text.
        QTest::newRow("null text") << QVariant(QString()) << QVariant();
        QTest::newRow("empty text") << QVariant(QStringLiteral("")) << QVariant(QStringLiteral(""));
        // The length is given because the first byte is zero: without it the array would end there
        // and be empty.
        QTest::newRow("bytes") << QVariant(QByteArray("\x00\x01zip", 5)) << QVariant(QByteArray("\x00\x01zip", 5));
        QTest::newRow("date") << QVariant(QDate(2027, 3, 31)) << QVariant(QStringLiteral("2027-03-31"));
        // A conversion to a number on the way would lose the zeros and give 42.
        QTest::newRow("text of digits") << QVariant(QStringLiteral("0042")) << QVariant(QStringLiteral("0042"));
    }

    // Single inserts and batches bind each kind of value the same way.
    void valueTypesRoundTrip()
    {
        QFETCH(QVariant, value);
        QFETCH(QVariant, stored);
        const LocalDatabase db = database();
        waitForTask(db.execute(QStringLiteral("DROP TABLE IF EXISTS cells")));
        // Column v has no declared type, so SQLite applies no conversion to it and typeof(v)
        // reports the type the value was bound with.
        waitForTask(db.execute(QStringLiteral("CREATE TABLE cells (k TEXT, v)")));
        waitForTask(db.insert(QStringLiteral("cells"), {{QStringLiteral("k"), QStringLiteral("one")}, {QStringLiteral("v"), value}}));
        waitForTask(db.insertBatch(QStringLiteral("cells"), {{{QStringLiteral("k"), QStringLiteral("batch")}, {QStringLiteral("v"), value}}}));
        const SqlRows rows = waitForTask(db.rawQuery(QStringLiteral("SELECT k, v, typeof(v) AS t FROM cells ORDER BY k")));
        QCOMPARE(rows.size(), 2);
        for (const SqlRow &row : rows) {
            const QVariant v = row.value(QStringLiteral("v"));
            // Nullness is compared on its own, since a null read back may carry a type that the
            // empty QVariant expected here lacks.
            QCOMPARE(v.isNull(), stored.isNull());
            if (!stored.isNull())
                QCOMPARE(v, stored);
        }
        // QVariant can find numbers of different types equal, so the storage type is compared too.
        // Row 0 is the batch insert and row 1 the single one, as "batch" sorts before "one".
        QCOMPARE(rows.at(0).value(QStringLiteral("t")), rows.at(1).value(QStringLiteral("t")));
    }

    void badNamesRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("empty") << QString();
        QTest::newRow("statement") << QStringLiteral("items; DROP TABLE items");
        QTest::newRow("space") << QStringLiteral("item name");
        QTest::newRow("leading digit") << QStringLiteral("1items");
        QTest::newRow("quoted") << QStringLiteral("\"items\"");
        QTest::newRow("comment") << QStringLiteral("items--");
        QTest::newRow("dot") << QStringLiteral("main.items");
        QTest::newRow("non-ascii") << QStringLiteral("naïve");
    }

    void badNamesRefused()
    {
        QFETCH(QString, name);
        const LocalDatabase db = databaseWithItems();
        waitForTask(db.insert(QStringLiteral("items"), {{QStringLiteral("code"), QStringLiteral("C1")}}));
        const QString items = QStringLiteral("items");
        // The column here is valid, so the table name is the only thing the calls below can be
        // refused for.
        const SqlRow row{{QStringLiteral("code"), QStringLiteral("C2")}};

        // As a table name.
        QVERIFY(!errorOf(db.insert(name, row)).isEmpty());
        QVERIFY(!errorOf(db.insertBatch(name, {row})).isEmpty());
        QVERIFY(!errorOf(db.update(name, row)).isEmpty());
        QVERIFY(!errorOf(db.remove(name)).isEmpty());
        QVERIFY(!errorOf(db.query(name)).isEmpty());
        // As a column name.
        QVERIFY(!errorOf(db.insert(items, {{name, 1}})).isEmpty());
        QVERIFY(!errorOf(db.update(items, {{name, 1}})).isEmpty());
        SqlQueryOptions columns;
        // The bad name comes second, behind a good one, so checking only the first column would
        // not be enough.
        columns.columns = {QStringLiteral("code"), name};
        QVERIFY(!errorOf(db.query(items, columns)).isEmpty());
        SqlQueryOptions order;
        // The order text is taken apart and checked term by term. With the empty name it becomes
        // "code, ", whose last term is empty and must be refused too.
        order.orderBy = QStringLiteral("code, ") + name;
        QVERIFY(!errorOf(db.query(items, order)).isEmpty());

        // Nothing ran: the one row is there as it was.
        const SqlRows rows = waitForTask(db.query(items));
        // This also shows that the table still exists, since the query before it would have thrown
        // otherwise.
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().value(QStringLiteral("code")).toString(), QStringLiteral("C1"));
    }

    void identifiersAccepted()
    {
        for (const char *name : {"_a", "Items2", "qty_in_stock", "A"})
            QVERIFY2(SqlStatements::isIdentifier(QString::fromLatin1(name)), name);
        SqlQueryOptions options;
        options.columns = {QStringLiteral("code"), QStringLiteral("qty")};
        options.where = QStringLiteral("qty > ?");
        options.orderBy = QStringLiteral("qty desc, code");
        options.limit = 2;
        // Column, table and order names come out quoted and the direction in capitals, while the
        // where text is passed on untouched with its "?" still open.
        QCOMPARE(SqlStatements::select(QStringLiteral("items"), options),
                 QStringLiteral("SELECT \"code\", \"qty\" FROM \"items\" WHERE qty > ? ORDER BY \"qty\" DESC, \"code\" LIMIT 2"));

        const LocalDatabase db = databaseWithItems();
        waitForTask(db.insertBatch(QStringLiteral("items"),
                                   {{{QStringLiteral("code"), QStringLiteral("A")}, {QStringLiteral("qty"), 1}},
                                    {{QStringLiteral("code"), QStringLiteral("B")}, {QStringLiteral("qty"), 7}},
                                    {{QStringLiteral("code"), QStringLiteral("C")}, {QStringLiteral("qty"), 7}},
                                    {{QStringLiteral("code"), QStringLiteral("D")}, {QStringLiteral("qty"), 3}}}));
        // With qty > 2, A (1) drops out. B and C (both 7) come before D (3), code settles the tie
        // between them, and the limit of 2 cuts off D.
        options.whereArguments = {2};
        const SqlRows rows = waitForTask(db.query(QStringLiteral("items"), options));
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0).value(QStringLiteral("code")).toString(), QStringLiteral("B"));
        QCOMPARE(rows.at(1).value(QStringLiteral("code")).toString(), QStringLiteral("C"));
    }

    void driverMessagesReachTheCaller()
    {
        const LocalDatabase db = databaseWithItems();
        QVERIFY(errorOf(db.query(QStringLiteral("missing_table"))).contains(QStringLiteral("no such table")));
        waitForTask(db.insert(QStringLiteral("items"), {{QStringLiteral("code"), QStringLiteral("C1")}}));
        QVERIFY(errorOf(db.insert(QStringLiteral("items"), {{QStringLiteral("code"), QStringLiteral("C1")}}))
                    .contains(QStringLiteral("UNIQUE")));
        // An update with no columns has nothing to set and must be an error, not a silent success
        // with 0 rows.
        QVERIFY(!errorOf(db.update(QStringLiteral("items"), {})).isEmpty());
        // A where clause with more "?" than arguments is refused by the driver, not run loosely.
        QVERIFY(!errorOf(db.remove(QStringLiteral("items"), QStringLiteral("code = ? OR code = ?"),
                                   {QStringLiteral("C1")}))
                     .isEmpty());
        QCOMPARE(countRows(db, QStringLiteral("items")), 1);
    }

    void failingBatchLeavesNothing()
    {
        const LocalDatabase db = databaseWithItems();
        waitForTask(db.insert(QStringLiteral("items"), {{QStringLiteral("code"), QStringLiteral("KEEP")}}));

        // Row 600 repeats a code: the 599 before it go too.
        SqlRows rows;
        // At i = 600 the code is R10, already used at i = 10, so the failure comes after hundreds
        // of good rows.
        for (int i = 0; i < 1000; ++i)
            rows << SqlRow{{QStringLiteral("code"), i == 600 ? QStringLiteral("R10") : QStringLiteral("R%1").arg(i)},
                           {QStringLiteral("qty"), i}};
        QVERIFY(errorOf(db.insertBatch(QStringLiteral("items"), rows)).contains(QStringLiteral("UNIQUE")));
        QCOMPARE(countRows(db, QStringLiteral("items")), 1);

        // Rows with another set of columns midway are fine on their own.
        rows[600] = SqlRow{{QStringLiteral("code"), QStringLiteral("R600")}, {QStringLiteral("name"), QStringLiteral("n")}};
        QCOMPARE(waitForTask(db.insertBatch(QStringLiteral("items"), rows)), 1000);
        // The 1000 new rows plus KEEP, which has been there since before the failed batch.
        QCOMPARE(countRows(db, QStringLiteral("items")), 1001);
        // Back to KEEP alone, so the counts below start from one row.
        waitForTask(db.remove(QStringLiteral("items"), QStringLiteral("code <> ?"), {QStringLiteral("KEEP")}));

        // A mixed batch whose last step fails undoes its insert, update and delete.
        SqlBatch batch;
        // The batch only collects steps; they run in this order at commit(). NEW is inserted, KEEP
        // gets qty 99, NEW is deleted, and the last step breaks NOT NULL.
        batch.insert(QStringLiteral("items"), {{QStringLiteral("code"), QStringLiteral("NEW")}});
        batch.update(QStringLiteral("items"), {{QStringLiteral("qty"), 99}}, QStringLiteral("code = ?"),
                     {QStringLiteral("KEEP")});
        batch.remove(QStringLiteral("items"), QStringLiteral("code = ?"), {QStringLiteral("NEW")});
        batch.execute(QStringLiteral("INSERT INTO items (code) VALUES (NULL)"));
        QVERIFY(errorOf(db.commit(batch)).contains(QStringLiteral("NOT NULL")));
        const SqlRows after = waitForTask(db.query(QStringLiteral("items")));
        QCOMPARE(after.size(), 1);
        QCOMPARE(after.first().value(QStringLiteral("code")).toString(), QStringLiteral("KEEP"));
        // KEEP was inserted without a qty. A NULL here means the update to 99 was undone, which
        // the row count alone would not show.
        QVERIFY(after.first().value(QStringLiteral("qty")).isNull());

        // The same batch without the failing step: results in order.
        SqlBatch good;
        good.insert(QStringLiteral("items"), {{QStringLiteral("code"), QStringLiteral("NEW")}});
        good.update(QStringLiteral("items"), {{QStringLiteral("qty"), 99}}, QStringLiteral("code = ?"),
                    {QStringLiteral("KEEP")});
        const QVariantList results = waitForTask(db.commit(good));
        QCOMPARE(results.size(), 2);
        // There is one result per step. The insert's is only required to be positive, the update's
        // is the number of rows it changed.
        QVERIFY(results.at(0).toLongLong() > 0);
        QCOMPARE(results.at(1).toInt(), 1);
    }

    void transactionAllOrNothing()
    {
        const LocalDatabase db = databaseWithItems();
        // The caller's own failure, after a batch that succeeded inside the transaction.
        bool threw = false;
        try {
            // The work runs against the executor with plain calls and no waiting. Leaving it by an
            // exception undoes everything it did, and returning normally commits it.
            waitForTask(db.transaction([](SqlExecutor &e) {
                e.insert(QStringLiteral("items"), {{QStringLiteral("code"), QStringLiteral("T1")}});
                e.insertBatch(QStringLiteral("items"), {{{QStringLiteral("code"), QStringLiteral("T2")}},
                                                        {{QStringLiteral("code"), QStringLiteral("T3")}}});
                throw std::runtime_error("stock check failed");
            }));
        } catch (const std::runtime_error &e) {
            // The exception has to arrive with its own type and text, not turned into a database
            // error. With another text threw stays false and the check below fails.
            threw = QString::fromUtf8(e.what()) == QStringLiteral("stock check failed");
        }
        QVERIFY(threw);
        QCOMPARE(countRows(db, QStringLiteral("items")), 0);

        // A failed inner batch can be survived; what the work keeps is committed.
        waitForTask(db.transaction([](SqlExecutor &e) {
            e.insert(QStringLiteral("items"), {{QStringLiteral("code"), QStringLiteral("T1")}});
            // The exception is caught inside the work, so the transaction sees a normal return and
            // commits.
            try {
                e.insertBatch(QStringLiteral("items"), {{{QStringLiteral("code"), QStringLiteral("T2")}},
                                                        {{QStringLiteral("code"), QStringLiteral("T1")}}});
            } catch (const LocalDatabaseError &) {
            }
        }));
        const SqlRows rows = waitForTask(db.query(QStringLiteral("items")));
        // T2 was valid but shared a batch with the duplicate T1, so it went with it. The T1 from
        // before that batch stays, which means the inner batch is undone by itself.
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().value(QStringLiteral("code")).toString(), QStringLiteral("T1"));
    }

    // ---- MongoDB ----

    void statusWritesKeepOneDocumentPerStoreAndMachine()
    {
        BackendProcess backend;
        const quint16 port = unusedLoopbackPort();
        QVERIFY(backend.start({}, false, {QStringLiteral("--mongo-port"), QString::number(port)}));
        MongoSettings::setConnectionString(mongoUri(port));
        int alerts = 0;
        // The writer calls this when it cannot connect. The counter has to stay 0 through the
        // whole test, also for the refused write.
        LocalMongoStatusWriter writer([&alerts](QWidget *) { ++alerts; });
        QWidget *page = m_fixture->pushPage();

        StoreStatusWrite first{QStringLiteral("STR-0001"), QStringLiteral("M-1"),
                               {{QStringLiteral("migrationStatus"), QStringLiteral("MIGRATION_STARTED")},
                                {QStringLiteral("posID"), QStringLiteral("POS-1")}}};
        QVERIFY(waitForTask(writer.writeStoreStatus(page, first)));
        QList<QJsonObject> docs = statusDocuments(first.storeID, first.uuid);
        QCOMPARE(docs.size(), 1);
        QCOMPARE(docs.first().value(QStringLiteral("migrationStatus")).toString(), QStringLiteral("MIGRATION_STARTED"));

        // The later write, in the general form, over the earlier one.
        StoreStatusWrite later{QStringLiteral("STR-0001"), QStringLiteral("M-1"),
                               {{QStringLiteral("migrationStatus"), QStringLiteral("MIGRATION_COMPLETED")},
                                {QStringLiteral("entityID"), QStringLiteral("ENT-1")}},
                               true};
        // Store and machine match the first write, so its document is updated: migrationStatus is
        // replaced, entityID added, and posID, which this write does not name, is kept.
        QVERIFY(waitForTask(writer.writeStoreStatus(page, later)));
        // Another machine of the store has its own document.
        StoreStatusWrite otherMachine{QStringLiteral("STR-0001"), QStringLiteral("M-2"),
                                      {{QStringLiteral("migrationStatus"), QStringLiteral("MIGRATION_STARTED")}}};
        QVERIFY(waitForTask(writer.writeStoreStatus(page, otherMachine)));

        docs = statusDocuments(first.storeID, first.uuid);
        QCOMPARE(docs.size(), 1);
        const QJsonObject doc = docs.first();
        QCOMPARE(doc.value(QStringLiteral("storeID")).toString(), QStringLiteral("STR-0001"));
        QCOMPARE(doc.value(QStringLiteral("uuid")).toString(), QStringLiteral("M-1"));
        QCOMPARE(doc.value(QStringLiteral("migrationStatus")).toString(), QStringLiteral("MIGRATION_COMPLETED"));
        QCOMPARE(doc.value(QStringLiteral("entityID")).toString(), QStringLiteral("ENT-1"));
        QCOMPARE(doc.value(QStringLiteral("posID")).toString(), QStringLiteral("POS-1")); // kept from the first
        QCOMPARE(statusDocuments(QStringLiteral("STR-0001"), QStringLiteral("M-2")).size(), 1);
        QCOMPARE(alerts, 0);
        QCOMPARE(logCount(QStringLiteral("Error connecting to MongoDB: ")), 0);

        // A write the server refuses is no connection failure: it reaches the caller.
        StoreStatusWrite refused{QStringLiteral("STR-0001"), QStringLiteral("M-1"),
                                 {{QStringLiteral("$where"), QStringLiteral("1")}}};
        // Stays empty if nothing is thrown, and the check on its text then fails.
        QString refusal;
        try {
            waitForTask(writer.writeStoreStatus(page, refused));
        } catch (const MongoError &e) {
            refusal = QString::fromUtf8(e.what());
        }
        QVERIFY2(refusal.contains(QStringLiteral("$where")), qPrintable(refusal));
        QCOMPARE(alerts, 0);
        QCOMPARE(statusDocuments(first.storeID, first.uuid).first().value(QStringLiteral("migrationStatus")).toString(),
                 QStringLiteral("MIGRATION_COMPLETED"));

        // A closed handle ends its client: its collections refuse further calls.
        const auto handle = waitForTask(AbstractHandler::connectToMongoDb());
        QVERIFY(handle != nullptr);
        QCOMPARE(handle->databaseName(), QStringLiteral("brivana_offline_db"));
        // Taken while the handle is open, so that the same object can be tried before and after
        // close().
        const MongoCollection collection = handle->collection(QString::fromLatin1(MongoStatusWriter::kCollection));
        // One document each for M-1 and M-2; the refused write added none.
        QCOMPARE(waitForTask(collection.find({})).size(), 2);
        handle->close();
        bool closedRefused = false;
        try {
            waitForTask(collection.find({}));
        } catch (const MongoError &) {
            closedRefused = true;
        }
        QVERIFY(closedRefused);

        // The backend keeps them in its SQLite file.
        backend.stop();
        {
            // The inner block ends the life of the database and query objects before
            // removeDatabase(). Qt warns that the connection is still in use if they outlive it.
            QSqlDatabase file = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("backend_file"));
            file.setDatabaseName(backend.dbPath());
            QVERIFY(file.open());
            QSqlQuery q(file);
            QVERIFY(q.exec(QStringLiteral("SELECT json_extract(doc, '$.migrationStatus') FROM mongo_documents "
                                          "WHERE db = 'brivana_offline_db' AND collection = 'app_store_details' "
                                          "AND json_extract(doc, '$.uuid') = 'M-1'")));
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toString(), QStringLiteral("MIGRATION_COMPLETED"));
            // A second row would mean that the later write had added a document instead of
            // updating the first.
            QVERIFY(!q.next());
        }
        QSqlDatabase::removeDatabase(QStringLiteral("backend_file"));
    }

    void noServerMeansNullOneLineAndTheAlert_data()
    {
        QTest::addColumn<QString>("server");
        QTest::newRow("nothing listening") << QStringLiteral("none");
        QTest::newRow("stand-in stopped") << QStringLiteral("stopped");
        QTest::newRow("accepts, never answers") << QStringLiteral("silent");
    }

    void noServerMeansNullOneLineAndTheAlert()
    {
        QFETCH(QString, server);
        quint16 port = unusedLoopbackPort();
        QTcpServer silent;
        // Keeps the accepted sockets so they can be deleted at the end. They are also children of
        // the server, which frees them if a check returns early.
        QList<QTcpSocket *> held;
        if (server == QStringLiteral("stopped")) {
            BackendProcess backend;
            QVERIFY(backend.start({}, false, {QStringLiteral("--mongo-port"), QString::number(port)}));
            MongoSettings::setConnectionString(mongoUri(port));
            // A connection must succeed first, so that the null further down can only come from
            // the server having stopped.
            QVERIFY(waitForTask(AbstractHandler::connectToMongoDb()) != nullptr);
            backend.stop();
        } else if (server == QStringLiteral("silent")) {
            QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
            port = silent.serverPort();
            // Connections are accepted and kept open but never written to. The client gets no
            // refusal and has to give up by itself.
            connect(&silent, &QTcpServer::newConnection, this, [&] {
                while (silent.hasPendingConnections())
                    held << silent.nextPendingConnection();
            });
        }
        MongoSettings::setConnectionString(mongoUri(port));
        // The log is emptied so that the count of 1 below covers this single attempt.
        Logger::resetForTesting();

        QVERIFY(waitForTask(AbstractHandler::connectToMongoDb()) == nullptr);
        QCOMPARE(logCount(QStringLiteral("Error connecting to MongoDB: ")), 1);
        const QString line = Logger::bufferedLines().last();
        // section() with index 1 gives what follows the prefix. The line has to name a reason, not
        // end at the colon.
        QVERIFY2(line.section(QStringLiteral("Error connecting to MongoDB: "), 1).trimmed().size() > 0, qPrintable(line));

        // Through the writer: the alert for the caller's screen, then the caller's next step.
        Logger::resetForTesting();
        QVariantMap alert;
        QWidget *seenContext = nullptr;
        // Runs the real alert and keeps both the context and the map it returns, which are checked
        // at the end.
        LocalMongoStatusWriter writer([&](QWidget *context) {
            seenContext = context;
            alert = UIAlerts::registerUIAlertForMongoConnectionError(context);
        });
        // The instance is a local object, so it is valid only until this function returns;
        // cleanup() clears it.
        MongoStatusWriter::setInstance(&writer);
        QWidget *page = m_fixture->pushPage();
        QStringList steps;
        const StoreStatusWrite status{QStringLiteral("STR-0001"), QStringLiteral("M-1"),
                                      {{QStringLiteral("migrationStatus"), QStringLiteral("MIGRATION_STARTED")}}};
        // A caller as start-up is one: the write, then its next step whatever came of it.
        auto caller = [](QPointer<QWidget> context, StoreStatusWrite status, QStringList *steps) -> QCoro::Task<void> {
            // A failed connection comes back as false and not as an exception, so the steps after
            // it are still reached.
            const bool written = co_await MongoStatusWriter::instance().writeStoreStatus(context, status);
            steps->append(written ? QString::fromLatin1("written") : QString::fromLatin1("skipped"));
            steps->append(QString::fromLatin1("server status update"));
        };
        waitForTask(caller(page, status, &steps));
        QCOMPARE(steps, (QStringList{QStringLiteral("skipped"), QStringLiteral("server status update")}));
        QCOMPARE(seenContext, page);
        QCOMPARE(alert.value(QStringLiteral("alertReason")).toString(), QStringLiteral("MongoDB connection failed"));
        // The log was reset before the writer was used, so one line means that handler and writer
        // do not both report the failure.
        QCOMPARE(logCount(QStringLiteral("Error connecting to MongoDB: ")), 1);
        qDeleteAll(held);
    }
};

// The pages are widgets, so the tests need a full application object, which this macro creates.
QTEST_MAIN(TestLocalDatabases)
#include "test_local_databases.moc"
