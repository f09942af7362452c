// What the stand-in backend keeps across restarts, and how the program starts and stops.
#include "backend/backend_test_client.h"
#include "database.h"
#include "support/backend_process.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

// Checks what outlasts a restart of the backend and how its program starts, reports its port and
// exits. The restart tests use BackendProcess: they do something through a client, stop the
// backend, start it again on the same database path and ask once more. The others run the program
// through startProgram(), which returns once the listening line has been read, so that arguments,
// environment, exit code and output are in the test's own hands. Each test makes its own process
// and database, so none depends on another having run.
class TestBackendPersistence : public QObject {
    Q_OBJECT

private:
    // Starts the program directly, to see its exit code and its own output.
    struct Program {
        // A QProcess kills its program when it is destroyed, so a test that returns early at a
        // failed check leaves none running.
        QProcess process;
        // Stays 0 until startProgram() has read the real port. Tests ask for port 0, which lets
        // the system choose a free one.
        quint16 port = 0;
        QByteArray output;
    };

    // True only once the program has printed its listening line. On false the program may have
    // ended or may still be running after the time limit, so callers go through ended() before
    // they read the exit code.
    static bool startProgram(Program &p, const QStringList &args, const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
    {
        p.process.setProcessEnvironment(env);
        // Keeps error messages out of p.output, where they would stop the pattern from matching,
        // and lets the tests of failed starts read them separately.
        p.process.setProcessChannelMode(QProcess::SeparateChannels);
        p.process.start(QStringLiteral(BRIVANA_BACKEND_PATH), args);
        if (!p.process.waitForStarted(10000))
            return false;
        // Anchored at the start, so any text printed before the line makes the start fail. The
        // closing newline is required so that a half-received port is not taken: "...:543" waits
        // for the rest, and "...:54321/" with its newline gives 54321.
        static const QRegularExpression line(QStringLiteral("^brivana_backend_server listening on http://127\\.0\\.0\\.1:(\\d+)/\n$"));
        QDeadlineTimer deadline(20000);
        // Leaves as soon as the program has ended, so a refused start does not use up the 20
        // seconds.
        while (!deadline.hasExpired() && p.process.state() == QProcess::Running) {
            // Waits in short steps so that the deadline and the process state are looked at again.
            // The output is collected across steps because the line may arrive in pieces.
            p.process.waitForReadyRead(200);
            p.output += p.process.readAllStandardOutput();
            const auto m = line.match(QString::fromUtf8(p.output));
            if (m.hasMatch()) {
                p.port = static_cast<quint16>(m.captured(1).toUInt());
                return true;
            }
        }
        return false;
    }

    // Already ended counts too: waitForFinished() says false for a process that is gone.
    static bool ended(Program &p)
    {
        return p.process.state() == QProcess::NotRunning || p.process.waitForFinished(10000);
    }

    // Gives an empty text when the sign-in fails, so a failure shows in the status of the next
    // request.
    static QString signInCookie(BackendTestClient &client)
    {
        return client.signIn(kDemoPhone, kDemoPassword).object().value("cookie").toString();
    }

    static Headers headersFor(const QString &cookie)
    {
        return {{"cookie", cookie.toUtf8()}, {"storeID", kDemoStore.toUtf8()}};
    }

private slots:
    void sessionSurvivesRestart()
    {
        BackendProcess backend;
        QVERIFY(backend.start());
        // Kept so that the second start opens the same file.
        const QString db = backend.dbPath();
        QString cookie;
        {
            BackendTestClient client(backend.baseUrl());
            cookie = signInCookie(client);
            QCOMPARE(client.get("getStoreDetails/", headersFor(cookie)).status, 200);
        }
        backend.stop();
        QVERIFY(backend.start(db));
        // A new client, because the base URL is read again after the restart.
        BackendTestClient client(backend.baseUrl());
        // The cookie from before the restart is used without a new sign-in, so the session must
        // have come from the database.
        QCOMPARE(client.get("getStoreDetails/", headersFor(cookie)).status, 200);
    }

    void logoutSurvivesRestart()
    {
        BackendProcess backend;
        QVERIFY(backend.start());
        const QString db = backend.dbPath();
        QString cookie;
        {
            BackendTestClient client(backend.baseUrl());
            cookie = signInCookie(client);
            QCOMPARE(client.postForm("logoutSession/", {}, headersFor(cookie)).status, 200);
        }
        backend.stop();
        QVERIFY(backend.start(db));
        BackendTestClient client(backend.baseUrl());
        const HttpResult r = client.get("getStoreDetails/", headersFor(cookie));
        // The same cookie that would still be good without the logout is now refused, so the
        // logout itself was stored.
        QCOMPARE(r.status, 403);
        QCOMPARE(r.object().value("errorCode").toString(), QStringLiteral("BR403"));
    }

    void closedDraftStaysClosedAndDemoDataIsNotReloaded()
    {
        BackendProcess backend;
        QVERIFY(backend.start());
        const QString db = backend.dbPath();
        {
            BackendTestClient client(backend.baseUrl());
            const HttpResult r = client.postJson("updatePurchaseDraftStatus/", {{"draftID", "DRF-0001"}, {"invoiceNo", "A-1"}},
                                                 headersFor(signInCookie(client)));
            QCOMPARE(r.status, 200);
        }
        backend.stop();
        QVERIFY(backend.start(db));
        BackendTestClient client(backend.baseUrl());
        // Signs in anew, so that the 404 below concerns the draft and not the session.
        const Headers h = headersFor(signInCookie(client));
        // Had the demo data been loaded again, the draft would be back.
        QCOMPARE(client.postJson("updatePurchaseDraftStatus/", {{"draftID", "DRF-0001"}}, h).status, 404);
        // Another draft can still be closed, which shows that the 404 above does not come from all
        // drafts being lost.
        QCOMPARE(client.postJson("updatePurchaseDraftStatus/", {{"draftID", "DRF-0004"}}, h).status, 200);
    }

    void programKeepsItsFilesOwnerOnly()
    {
        QTemporaryDir dir;
        // Neither of the two folders exists yet, so the program has to create both; the rights of
        // both are checked.
        const QString folder = dir.filePath("fresh/data");
        const QString db = folder + "/private.sqlite3";
        Program p;
        QVERIFY2(startProgram(p, {"--port", "0", "--db", db, "--seed-dir", BRIVANA_SEED_DIR}), p.output.constData());
        BackendTestClient client(QStringLiteral("http://127.0.0.1:%1/").arg(p.port));
        QCOMPARE(client.signIn(kDemoPhone, kDemoPassword).status, 200);
        const auto mode = [](const QString &path) { return QFileInfo(path).permissions(); };
        // The comparison is exact, so any right for group or others fails: files must be 0600 and
        // folders 0700. Qt reports the rights of the current user as well as those of the owner,
        // and the two are the same here, hence both sets of flags.
        const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;
        const QFile::Permissions ownerFolder = owner | QFile::ExeOwner | QFile::ExeUser;
        QCOMPARE(mode(dir.filePath("fresh")), ownerFolder);
        QCOMPARE(mode(folder), ownerFolder);
        // Looked at while the program runs, because a clean close takes the -wal file away.
        for (const QString &file : {db, db + "-wal", db + "-shm"})
            QCOMPARE(mode(file), owner);
        p.process.terminate();
        QVERIFY(p.process.waitForFinished(10000));
    }

    void emptyDatabaseWithoutDemoData()
    {
        BackendProcess backend;
        // The second argument leaves out the demo data. The health check shows that the server
        // works even so, and the demo user is unknown to it.
        QVERIFY(backend.start({}, false));
        BackendTestClient client(backend.baseUrl());
        QCOMPARE(client.get("healthCheck/").status, 200);
        QCOMPARE(client.signIn(kDemoPhone, kDemoPassword).status, 401);
    }

    void terminateClosesTheDatabaseCleanly()
    {
        QTemporaryDir dir;
        const QString db = dir.filePath("clean.sqlite3");
        Program p;
        QVERIFY2(startProgram(p, {"--port", "0", "--db", db, "--seed-dir", BRIVANA_SEED_DIR}), p.output.constData());
        {
            BackendTestClient client(QStringLiteral("http://127.0.0.1:%1/").arg(p.port));
            // A sign-in stores a session, so the database has been written to before it is closed.
            QCOMPARE(client.signIn(kDemoPhone, kDemoPassword).status, 200);
        }
        p.process.terminate();
        QVERIFY(p.process.waitForFinished(10000));
        // The program must handle the request to terminate and return by itself. Being ended by
        // the signal would count as a crash exit.
        QCOMPARE(p.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.process.exitCode(), 0);
        // A clean close folds the write-ahead log back into the file.
        QVERIFY(!QFile::exists(db + "-wal"));
        // Exactly one line on standard output.
        QCOMPARE(p.output.count('\n'), 1);
    }

    void settingsFromEnvironment()
    {
        QTemporaryDir dir;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("BRIVANA_BACKEND_HOST", "127.0.0.1");
        env.insert("BRIVANA_BACKEND_PORT", "0");
        env.insert("BRIVANA_BACKEND_DB", dir.filePath("from_env.sqlite3"));
        env.insert("BRIVANA_BACKEND_SEED_DIR", BRIVANA_SEED_DIR);
        Program p;
        // No arguments at all, so the address, port, database and seed folder can only come from
        // the environment.
        QVERIFY2(startProgram(p, {}, env), p.output.constData());
        BackendTestClient client(QStringLiteral("http://127.0.0.1:%1/").arg(p.port));
        QCOMPARE(client.signIn(kDemoPhone, kDemoPassword).status, 200);
        QVERIFY(QFile::exists(dir.filePath("from_env.sqlite3")));
        p.process.terminate();
        QVERIFY(p.process.waitForFinished(10000));
    }

    // Exit code 2 stands for arguments the program cannot accept, and 1 for a start that fails
    // although the arguments are well formed, such as a missing seed folder.
    void badStartsFail_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("unknown option") << QStringList{"--colour", "blue"} << 2;
        QTest::newRow("port out of range") << QStringList{"--port", "70000"} << 2;
        QTest::newRow("port not a number") << QStringList{"--port", "abc"} << 2;
        QTest::newRow("not an address") << QStringList{"--host", "not-an-address", "--port", "0"} << 2;
        QTest::newRow("missing seed folder") << QStringList{"--port", "0", "--seed-dir", "/nonexistent/seed"} << 1;
    }
    void badStartsFail()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QTemporaryDir dir;
        Program p;
        // The database is put in the temporary folder, so that a start that gets further than
        // expected leaves nothing elsewhere.
        QVERIFY(!startProgram(p, args + QStringList{"--db", dir.filePath("bad.sqlite3")}));
        QVERIFY(ended(p));
        QCOMPARE(p.process.exitCode(), exitCode);
        QVERIFY(!p.process.readAllStandardError().isEmpty());
    }

    void brokenSeedLeavesNothingBehind()
    {
        QTemporaryDir dir;
        const QString seed = dir.filePath("seed");
        QVERIFY(QDir().mkpath(seed));
        // These files are good copies, so entities, stores and SKUs could already be loaded when
        // the users file is refused.
        for (const char *file : {"entities.json", "stores.json", "skus.json"})
            QVERIFY(QFile::copy(QStringLiteral(BRIVANA_SEED_DIR "/") + file, seed + "/" + file));
        QFile users(seed + "/users.json");
        QVERIFY(users.open(QIODevice::WriteOnly));
        users.write(R"([{"userID": "U1", "storeID": [], "phoneNumber": "+919999999999", "password": "plain"}])");
        // Closed before the program starts, so that the text is on disk and not in this process's
        // buffer.
        users.close();

        const QString db = dir.filePath("broken.sqlite3");
        Program p;
        QVERIFY(!startProgram(p, {"--port", "0", "--db", db, "--seed-dir", seed}));
        QVERIFY(ended(p));
        QCOMPARE(p.process.exitCode(), 1);

        // Opened only after the program has ended, through the backend's own Database class.
        Database check;
        check.open(db);
        QCOMPARE(check.count(Kind::Stores), 0);
        QCOMPARE(check.count(Kind::Skus), 0);
        // Beside the rows, the mark that the demo data was loaded must be missing too.
        QVERIFY(!check.meta("seeded_at"));
    }

    void portInUseFails()
    {
        BackendProcess first;
        QVERIFY(first.start());
        QTemporaryDir dir;
        Program p;
        // The second program gets its own database and no demo data, so the port is the only thing
        // the two share.
        QVERIFY(!startProgram(p, {"--port", QString::number(first.port()), "--db", dir.filePath("second.sqlite3"),
                                  "--no-seed"}));
        QVERIFY(ended(p));
        QCOMPARE(p.process.exitCode(), 1);
    }
};

QTEST_GUILESS_MAIN(TestBackendPersistence)
#include "test_persistence.moc"
