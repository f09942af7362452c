/*
 * Drives BackendService::restartBackendService against real processes and checks its reply map,
 * the log lines and which PIDs run from a given path. One copied program serves the whole run:
 * initTestCase creates it and leaves its path in exe_, and init names it in
 * BRIVANA_BACKEND_EXECUTABLE before each test. Tests that need an instance already running start
 * it with startOwn, then restart and compare PIDs. The environment and the process table are
 * shared between tests, so init and cleanup must put both back.
 */
#include "core/platform/process_control.h"
#include "core/services/backend_service.h"
#include "support/log_lines.h"
#include "support/running_processes.h"
#include "support/wait_for.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

// The backend here is a copy of `yes`: it runs without arguments until stopped.
class TestBackendService : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    // Absolute and, from the end of initTestCase, canonical path of the copy; the tests look up,
    // start and kill processes by it.
    QString exe_;

    // The caller owns the QProcess and so knows its PID. A failing QVERIFY in here returns from
    // this helper alone, not from the calling test.
    void startOwn(QProcess &p, const QString &path, bool ignoreTerm)
    {
        p.setProgram(path);
        p.setStandardOutputFile(QProcess::nullDevice());
        // The modifier runs in the child between fork and exec, and an ignored signal stays
        // ignored across exec, so the program itself needs no handler to survive SIGTERM.
        if (ignoreTerm)
            p.setChildProcessModifier([] { ::signal(SIGTERM, SIG_IGN); });
        p.start();
        QVERIFY(p.waitForStarted());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        QVERIFY(QDir().mkpath(dir_.path() + "/a b"));
        exe_ = QFileInfo(dir_.path() + "/a b/brivana_backend_server").absoluteFilePath();
        QVERIFY(QFile::copy(QStringLiteral("/usr/bin/yes"), exe_));
        QVERIFY(QFile::setPermissions(exe_, QFile::permissions(exe_) | QFile::ExeOwner));
        exe_ = QFileInfo(exe_).canonicalFilePath();
        BackendService::setStopWaitForTesting(std::chrono::milliseconds(1500));
    }

    void init()
    {
        // Several tests expect the same messages, so lines left by an earlier one must not satisfy
        // logContains here.
        Logger::resetForTesting();
        // Set anew each time, since executableNotFound and defaultPathUnderHome change or unset
        // it.
        qputenv("BRIVANA_BACKEND_EXECUTABLE", exe_.toUtf8());
    }

    // Also ends the backend the service started, for which no test holds a QProcess.
    void cleanup() { killAll(exe_); }

    void notRunningIsStarted()
    {
        const auto r = waitForTask(BackendService::restartBackendService());
        QCOMPARE(r, (QMap<QString, QString>{{"message", "Backend restarted successfully"}}));
        QVERIFY(logContains("No running instance of brivana_backend_server found."));
        QTRY_COMPARE(runningAt(exe_).size(), 1);
    }

    void runningIsStoppedAndStartedAgain()
    {
        QProcess old;
        startOwn(old, exe_, false);
        const qint64 oldPid = old.processId();
        QCOMPARE(runningAt(exe_), QList<qint64>{oldPid});
        const auto r = waitForTask(BackendService::restartBackendService());
        QCOMPARE(r, (QMap<QString, QString>{{"message", "Backend restarted successfully"}}));
        QVERIFY(logContains(QStringLiteral("Attempting to terminate brivana_backend_server with PID: %1...").arg(oldPid)));
        const QList<qint64> now = runningAt(exe_);
        QCOMPARE(now.size(), 1);
        QVERIFY(now.at(0) != oldPid);
    }

    // Both files have the same name, so a restart that picked its target by name alone would stop
    // the twin too.
    void sameNameElsewhereIsLeftAlone()
    {
        QTemporaryDir other;
        const QString twin = other.path() + "/brivana_backend_server";
        QVERIFY(QFile::copy(exe_, twin));
        QProcess p;
        startOwn(p, twin, false);
        const auto r = waitForTask(BackendService::restartBackendService());
        QCOMPARE(r.value("message"), QStringLiteral("Backend restarted successfully"));
        QCOMPARE(p.state(), QProcess::Running);
        QCOMPARE(runningAt(QFileInfo(twin).canonicalFilePath()), QList<qint64>{p.processId()});
        p.kill();
        p.waitForFinished();
    }

    void ignoringStopGivesErrorAndNoSecond()
    {
        QProcess stubborn;
        startOwn(stubborn, exe_, true);
        const auto r = waitForTask(BackendService::restartBackendService());
        QCOMPARE(r, (QMap<QString, QString>{{"error", "Could not terminate process"}}));
        // Exactly the old PID: no second backend was started beside the one that would not stop.
        QCOMPARE(runningAt(exe_), QList<qint64>{stubborn.processId()});
        QVERIFY(logContains("Error: Could not terminate brivana_backend_server: "));
        stubborn.kill();
        stubborn.waitForFinished();
    }

    void executableNotFound_data()
    {
        QTest::addColumn<QByteArray>("setting");
        QTest::addColumn<bool>("unsetHome");
        QTest::newRow("missing file") << QByteArray("/nonexistent/brivana_backend_server") << false;
        QTest::newRow("folder not file") << QByteArray("/tmp") << false;
        QTest::newRow("no home folder") << QByteArray() << true;
    }

    void executableNotFound()
    {
        QFETCH(QByteArray, setting);
        QFETCH(bool, unsetHome);
        const QByteArray home = qgetenv("HOME");
        if (setting.isEmpty())
            qunsetenv("BRIVANA_BACKEND_EXECUTABLE");
        else
            qputenv("BRIVANA_BACKEND_EXECUTABLE", setting);
        if (unsetHome)
            qunsetenv("HOME");
        const auto r = waitForTask(BackendService::restartBackendService());
        // Restored before the checks, because a failing QCOMPARE returns at once and would leave
        // later tests without HOME.
        qputenv("HOME", home);
        QCOMPARE(r, (QMap<QString, QString>{{"error", "Executable not found"}}));
        QVERIFY(logContains("Error: Executable not found at "));
        QVERIFY(!logContains("Starting backend service from"));
    }

    void defaultPathUnderHome()
    {
        qunsetenv("BRIVANA_BACKEND_EXECUTABLE");
        const QByteArray home = qgetenv("HOME");
        qputenv("HOME", "/home/shop");
        const QString path = BackendService::executablePath();
        qputenv("HOME", home);
        QCOMPARE(path, QStringLiteral("/home/shop/.local/share/BrivanaBackend/brivana_backend_server"));
    }
};

QTEST_GUILESS_MAIN(TestBackendService)
#include "test_backend_service.moc"
