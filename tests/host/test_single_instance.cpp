/*
 * Tests that one user can run the program only once at a time, on two levels. Some tests build
 * QtSingleInstanceService objects on lock paths in temporary folders and ask them directly. Others
 * start the real host as a QProcess, wait for its startup line in the output and then start a
 * second one or kill the first. A user is simulated by a folder of their own set as
 * XDG_RUNTIME_DIR, where the lock file lies, while the hosts share one TMPDIR.
 */
#include "qt_platform_services.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <unistd.h>

namespace {
// Sets an environment variable for one test and puts the old value back.
struct ScopedEnv {
    // A null value unsets the variable, an empty but non-null one sets it to empty. The members
    // are initialised before the body runs, so had and old hold the state from before the change;
    // had keeps unset apart from set but empty.
    ScopedEnv(const char *name, const QByteArray &value) : name(name), had(qEnvironmentVariableIsSet(name)), old(qgetenv(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~ScopedEnv()
    {
        if (had)
            qputenv(name, old);
        else
            qunsetenv(name);
    }
    const char *name;
    bool had;
    QByteArray old;
};

// Adds output to out until needle appears, the time is up or the process ends. The whole of out is
// searched, so a needle split over two reads is still found. The last readAll fetches what arrived
// just before an exit.
bool readUntil(QProcess &process, QByteArray &out, const QByteArray &needle, int ms = 20000)
{
    QDeadlineTimer deadline(ms);
    while (!out.contains(needle) && !deadline.hasExpired() && process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(200);
        out += process.readAll();
    }
    out += process.readAll();
    return out.contains(needle);
}

// Asks the process to end first and kills it only after 10 s, so a normal shutdown gets the chance
// to run. A process that has already ended is left alone.
void stop(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}
} // namespace

// One running program per user: a second start of the same user shows nothing,
// another user's start is not blocked, a crashed run leaves no block behind.
class TestSingleInstance : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_sharedTemp; // the one temporary folder all users share

    // One simulated user: their own runtime folder, the shared temporary folder.
    QProcessEnvironment environment(const QTemporaryDir &user) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("TMPDIR"), m_sharedTemp.path());
        env.insert(QStringLiteral("BRIVANA_DOCUMENTS_DIR"), user.filePath(QStringLiteral("documents")));
        env.insert(QStringLiteral("BRIVANA_PREFERENCES_FILE"), user.filePath(QStringLiteral("prefs.ini")));
        env.insert(QStringLiteral("BRIVANA_BASE_URL"), QStringLiteral("http://127.0.0.1:9/"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), user.path());
        return env;
    }
    void startHost(QProcess &process, const QTemporaryDir &user) const
    {
        process.setProcessEnvironment(environment(user));
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral(BRIVANA_HOST_PATH), {});
    }

private Q_SLOTS:
    void sameLockOnceDifferentLocksEach()
    {
        QTemporaryDir userA;
        QTemporaryDir userB;
        const QString lockA = userA.filePath(QStringLiteral("brivna_v0.lock"));
        QtSingleInstanceService first(lockA);
        QtSingleInstanceService otherUser(userB.filePath(QStringLiteral("brivna_v0.lock")));
        QtSingleInstanceService secondOfA(lockA);
        QVERIFY(first.isFirstInstance());
        QVERIFY(otherUser.isFirstInstance());
        // Refused even within the same process, because first is still alive and holds lockA.
        QVERIFY(!secondOfA.isFirstInstance());
        QVERIFY(first.isFirstInstance()); // asking again keeps the lock
    }

    void lockLivesInTheUsersRuntimeFolder()
    {
        QTemporaryDir runtimeA;
        QTemporaryDir runtimeB;
        QString pathA;
        QString pathB;
        {
            // The path must be taken inside the block: at its end the destructor puts the old
            // folder back.
            ScopedEnv env("XDG_RUNTIME_DIR", runtimeA.path().toLocal8Bit());
            pathA = QtSingleInstanceService::defaultLockPath();
        }
        {
            ScopedEnv env("XDG_RUNTIME_DIR", runtimeB.path().toLocal8Bit());
            pathB = QtSingleInstanceService::defaultLockPath();
        }
        QCOMPARE(pathA, runtimeA.filePath(QStringLiteral("brivna_v0.lock")));
        QCOMPARE(pathB, runtimeB.filePath(QStringLiteral("brivna_v0.lock")));
        QtSingleInstanceService a(pathA);
        QtSingleInstanceService b(pathB);
        QVERIFY(a.isFirstInstance());
        QVERIFY(b.isFirstInstance());
    }

    void withoutRuntimeFolderTheNameCarriesTheUser()
    {
        QTemporaryDir temp;
        ScopedEnv noRuntime("XDG_RUNTIME_DIR", QByteArray());
        ScopedEnv tmp("TMPDIR", temp.path().toLocal8Bit());
        // For user id 1000 the name is brivna_v0-1000.lock; a temporary folder shared by users
        // needs the id to keep them apart.
        QCOMPARE(QtSingleInstanceService::defaultLockPath(),
                 temp.filePath(QStringLiteral("brivna_v0-%1.lock").arg(::getuid())));
    }

    void secondInstanceEndsAndFirstRuns()
    {
        QTemporaryDir user;
        // Declared after the folder, so when a failed check returns early the process is ended
        // before its runtime folder is removed.
        QProcess first;
        startHost(first, user);
        QVERIFY(first.waitForStarted());
        // The first instance says it is starting once its window is up.
        QByteArray out;
        QVERIFY2(readUntil(first, out, "STARTUP    | Starting Brivana..."), out.constData());

        QProcess second;
        startHost(second, user);
        QVERIFY(second.waitForFinished(15000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(!second.readAll().contains("Starting Brivana"));

        QCOMPARE(first.state(), QProcess::Running);
        stop(first);
    }

    void twoUsersRunAtOnce()
    {
        QTemporaryDir userA;
        QTemporaryDir userB;
        QProcess a;
        QProcess b;
        startHost(a, userA);
        QByteArray outA;
        QVERIFY2(readUntil(a, outA, "STARTUP    | Starting Brivana..."), outA.constData());
        // The first host is fully up before this one starts, so b would end here if the two shared
        // a lock.
        startHost(b, userB);
        QByteArray outB;
        QVERIFY2(readUntil(b, outB, "STARTUP    | Starting Brivana..."), outB.constData());
        QCOMPARE(a.state(), QProcess::Running);
        QCOMPARE(b.state(), QProcess::Running);
        stop(a);
        stop(b);
    }

    void lockOfACrashedRunDoesNotBlock()
    {
        QTemporaryDir user;
        QProcess crashed;
        startHost(crashed, user);
        QByteArray out;
        QVERIFY2(readUntil(crashed, out, "STARTUP    | Starting Brivana..."), out.constData());
        crashed.kill(); // SIGKILL: no chance to remove its lock
        QVERIFY(crashed.waitForFinished(5000));
        const QString lock = user.filePath(QStringLiteral("brivna_v0.lock"));
        // Proves that the leftover file is really there; without this the next check could pass
        // simply because no lock was left.
        QVERIFY(QFile::exists(lock));

        QtSingleInstanceService next(lock);
        QVERIFY(next.isFirstInstance());
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "test_single_instance.moc"
