// The migration's inventory booking and status update against the stand-in and its
// MongoDB listener.
#include "backend/backend_test_client.h"
#include "core/session/session_context.h"
#include "core/storage/mongo_client.h"
#include "core/storage/mongo_status_writer.h"
#include "migration/services/migration_services.h"
#include "support/app_fixture.h"
#include "support/backend_process.h"
#include "support/log_lines.h"
#include "support/mongo_status_documents.h"
#include "support/rest_targets.h"
#include "support/wait_for.h"

#include <QJsonArray>
#include <QtTest>

namespace {
// A writer that counts what it is asked and reports no server.
class NoServerWriter : public MongoStatusWriter {
public:
    // Lets a test check that the writer was asked, and how often, although nothing is stored.
    int writes = 0;
    // Finishes without suspending. The false result is what the caller has to take as a failed
    // write.
    QCoro::Task<bool> writeStoreStatus(QPointer<QWidget>, StoreStatusWrite) override
    {
        ++writes;
        co_return false;
    }
};
} // namespace

// Runs the migration services against a real backend process and checks their effects from
// outside: the store's record is read back over HTTP, the status documents from the MongoDB
// listener, and failures from the log. Each test gets its own backend, so a booking or status from
// one cannot show up in another.
class TestMigrationServices : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_fixture;
    std::unique_ptr<BackendProcess> m_backend;
    // Chosen in init() and used twice, for the backend's listener and for the connection string.
    // The two must agree, or the status writes go nowhere.
    quint16 m_mongoPort = 0;

    // Asks the backend for its own record of the demo store, so the tests check what the server
    // kept and not what the service reported. If the store is not in the reply the object is
    // empty, and its values read as empty strings.
    QJsonObject storeRecord()
    {
        BackendTestClient client(m_backend->baseUrl());
        const HttpResult r = client.postJson(QStringLiteral("getStoreList/"), {{"storeList", QJsonArray{kDemoStore}}},
                                             client.sessionHeaders(kDemoPhone, kDemoStore));
        for (const QJsonValue &v : r.json().array())
            if (v.toObject().value("storeID").toString() == kDemoStore)
                return v.toObject();
        return {};
    }

private slots:
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        m_backend = std::make_unique<BackendProcess>();
        m_mongoPort = unusedLoopbackPort();
        // If the backend does not start, QtTest skips the test function, and the process output is
        // shown as the reason.
        QVERIFY2(m_backend->start({}, true, {QStringLiteral("--mongo-port"), QString::number(m_mongoPort)}),
                 m_backend->output().constData());
        MongoSettings::setConnectionString(mongoUri(m_mongoPort));
        QVERIFY(useStandInSession(*m_backend));
        // Set after the session helper has run, so these values hold for the test. The booking is
        // accepted for this entity, and the machine ID is part of how the status document is
        // looked up.
        SessionContext::currentEntityID = QStringLiteral("ENT-0001");
        SessionContext::machineUUID = QStringLiteral("MACHINE-UP-1");
    }
    void cleanup()
    {
        // A test may have set a writer that was a local variable and is gone by now, so the
        // pointer must be dropped before the next test uses it.
        MongoStatusWriter::setInstance(nullptr);
        MongoSettings::setConnectionString(QString());
        m_backend.reset();
        m_fixture.reset();
    }

    void theInventoryIsBookedForTheSessionsBusiness()
    {
        QWidget *page = m_fixture->pushPage();
        const std::optional<QJsonObject> reply = waitForTask(insertFinalInventoryService(page));
        // Success is an optional holding an empty object; a failure would be nullopt. The two must
        // not be confused, since neither carries any fields.
        QCOMPARE(reply, std::optional<QJsonObject>(QJsonObject()));
        QVERIFY(!storeRecord().value("migrationInventoryBookedAt").toString().isEmpty());
    }

    void aRefusedOrUnreachableBookingGivesNothing()
    {
        QWidget *page = m_fixture->pushPage();
        // The session now names a different entity from the one init() set, and the backend turns
        // the booking down.
        SessionContext::currentEntityID = QStringLiteral("ENT-0002");
        QCOMPARE(waitForTask(insertFinalInventoryService(page)), std::nullopt);
        // Checked while the backend can still be reached: the refusal must leave no booking time
        // in the record.
        QVERIFY(storeRecord().value("migrationInventoryBookedAt").toString().isEmpty());

        // From here the service cannot connect at all. The caller gets the same nullopt as for a
        // refusal, and the log line tells of the error.
        ApiConstants::setBaseUrl(unreachableBaseUrl());
        QCOMPARE(waitForTask(insertFinalInventoryService(page)), std::nullopt);
        QVERIFY(logContains(QStringLiteral("Error in insertFinalInventoryService: ")));
    }

    // The status document of this store and machine, then the server's record of the store.
    void theStatusIsRecordedLocallyAndOnTheServer()
    {
        QWidget *page = m_fixture->pushPage();
        waitForTask(updateMigrationStatusSqlite(QStringLiteral("inventoryStage"), page));
        QList<QJsonObject> docs = statusDocuments(kDemoStore, SessionContext::machineUUID);
        // The second update below must again find exactly one document: the status for a store and
        // machine is replaced, not added beside the old one.
        QCOMPARE(docs.size(), 1);
        QCOMPARE(docs.first().value("migrationStatus").toString(), QStringLiteral("inventoryStage"));
        QCOMPARE(storeRecord().value("migrationStatus").toString(), QStringLiteral("inventoryStage"));

        waitForTask(updateMigrationStatusSqlite(QStringLiteral("completed"), page));
        docs = statusDocuments(kDemoStore, SessionContext::machineUUID);
        QCOMPARE(docs.size(), 1);
        QCOMPARE(docs.first().value("migrationStatus").toString(), QStringLiteral("completed"));
        QCOMPARE(storeRecord().value("migrationStatus").toString(), QStringLiteral("completed"));
        // The session's copy has to follow as well, not just the two stored records.
        QCOMPARE(SessionContext::currentMigrationStatus, QStringLiteral("completed"));
        // Shows that both updates reached the listener, as a failed write would have logged this
        // message.
        QCOMPARE(logCount(QStringLiteral("Unable to connect to MongoDB")), 0);
    }

    // Without a MongoDB server the status still reaches the server, and the failure is logged.
    void withoutMongoTheServerStillHearsOfIt()
    {
        NoServerWriter writer;
        MongoStatusWriter::setInstance(&writer);
        QWidget *page = m_fixture->pushPage();
        waitForTask(updateMigrationStatusSqlite(QStringLiteral("skuStage"), page));
        // Exactly one attempt is made: a false result is not retried, and the update goes on to
        // the server.
        QCOMPARE(writer.writes, 1);
        QVERIFY(logContains(QStringLiteral("Error: Unable to connect to MongoDB for migration status update.")));
        QCOMPARE(storeRecord().value("migrationStatus").toString(), QStringLiteral("skuStage"));
    }
};

QTEST_MAIN(TestMigrationServices)
#include "test_migration_services.moc"
