/*
 * Checks how the backend's process is found in a process listing and how the application is
 * registered to start at sign-in. Listing text goes through readTasklistCsv() into rows, and
 * BackendService::selectProcess() picks one by name, user and executable path. The sign-in tests
 * write real .desktop files, but under a temporary XDG_CONFIG_HOME that has to be set before the
 * StartAtSignIn object is used. The log buffer is shared, so it is cleared before each test.
 */
#include "core/platform/process_control.h"
#include "core/platform/start_at_sign_in.h"
#include "core/services/backend_service.h"
#include "support/log_lines.h"

#include <QTemporaryDir>
#include <QtTest>

class TestProcessControl : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each data row too, so a logged line that a row looks for cannot
    // come from the row before it.
    void init() { Logger::resetForTesting(); }

    void tasklistCsv_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QList<qint64>>("pids");
        const QString header = QStringLiteral("\"Image Name\",\"PID\",\"Session Name\",\"Session#\",\"Mem Usage\"");
        // The reader does not drop the header: it becomes a row of its own with pid -1, because
        // "PID" is not a number. Code using the rows has to pass over it.
        QTest::newRow("header and one line, CRLF")
            << header + QStringLiteral("\r\n\"brivana_backend_server.exe\",\"4242\",\"Console\",\"1\",\"10,000 K\"\r\n")
            << QStringList{"Image Name", "brivana_backend_server.exe"} << QList<qint64>{-1, 4242};
        QTest::newRow("bare CR and blank lines")
            << QStringLiteral("\r\r  \"a.exe\",\"7\"\r\r\"b.exe\",\"8\"")
            << QStringList{"a.exe", "b.exe"} << QList<qint64>{7, 8};
        QTest::newRow("one field is skipped")
            << QStringLiteral("\"lonely\"\n\"x.exe\",\"12\"") << QStringList{"x.exe"} << QList<qint64>{12};
        // The pid text must be a number as a whole; "12a" gives -1 and not 12, which could be
        // another process.
        QTest::newRow("bad pid text")
            << QStringLiteral("\"x.exe\",\"12a\"") << QStringList{"x.exe"} << QList<qint64>{-1};
    }

    void tasklistCsv()
    {
        QFETCH(QString, output);
        QFETCH(QStringList, names);
        QFETCH(QList<qint64>, pids);
        const QList<ProcessEntry> rows = readTasklistCsv(output);
        QStringList gotNames;
        QList<qint64> gotPids;
        for (const ProcessEntry &e : rows) {
            gotNames << e.name;
            gotPids << e.pid;
        }
        QCOMPARE(gotNames, names);
        QCOMPARE(gotPids, pids);
    }

    void verboseListingCarriesUser()
    {
        const QList<ProcessEntry> rows = readTasklistCsv(QStringLiteral(
            "\"b.exe\",\"9\",\"Console\",\"1\",\"1 K\",\"Running\",\"SHOP\\ravi\",\"0:00:01\",\"N/A\""));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.at(0).user, QStringLiteral("SHOP\\ravi"));
    }

    void selection_data()
    {
        QTest::addColumn<QString>("csv");
        QTest::addColumn<qint64>("pid");
        QTest::addColumn<QString>("logLine");
        const QString header = QStringLiteral("\"Image Name\",\"PID\"\n");
        QTest::newRow("any letter case") << header + QStringLiteral("\"BRIVANA_Backend_Server.EXE\",\"4242\"")
                                         << qint64(4242) << QStringLiteral("Found brivana_backend_server.exe with PID: 4242");
        QTest::newRow("name only contains it")
            << header + QStringLiteral("\"old_brivana_backend_server.exe\",\"17\"") << qint64(-1)
            << QStringLiteral("Process brivana_backend_server.exe not found in tasklist.");
        // The search stops at the first matching name even though its pid is unreadable; the good
        // pid 55 after it is not tried.
        QTest::newRow("bad pid ends the search")
            << header + QStringLiteral("\"brivana_backend_server.exe\",\"x1\"\n\"brivana_backend_server.exe\",\"55\"")
            << qint64(-1) << QStringLiteral("Error: Could not parse PID: x1");
    }

    // The listing's rows as this user's, at the backend's path, so only the name rules decide.
    void selection()
    {
        QFETCH(QString, csv);
        QFETCH(qint64, pid);
        QFETCH(QString, logLine);
        const QString path = QStringLiteral("/nowhere/brivana_backend_server.exe");
        QList<ProcessEntry> rows = readTasklistCsv(csv);
        for (ProcessEntry &e : rows) {
            e.user = QStringLiteral("me");
            e.executablePath = path;
        }
        const std::optional<qint64> got = BackendService::selectProcess(rows, path, QStringLiteral("me"));
        QCOMPARE(got.value_or(-1), pid);
        // On failure the message prints the buffered log, which shows the reason the selection
        // gave.
        QVERIFY2(logContains(logLine), qPrintable(Logger::bufferedLines().join('\n')));
    }

    void selectionSkipsOtherUsersAndPaths()
    {
        const QString path = QStringLiteral("/opt/a/brivana_backend_server");
        // The fields are name, pid text, pid, user and executable path. Each of the first three
        // rows misses on one point: another user, another path, an unknown path. An empty path
        // counts as no match, so a process that cannot be identified is not picked; 13 matches on
        // every point.
        QList<ProcessEntry> rows;
        rows.append({"brivana_backend_server", "10", 10, "other", path});
        rows.append({"brivana_backend_server", "11", 11, "me", "/opt/b/brivana_backend_server"});
        rows.append({"brivana_backend_server", "12", 12, "me", ""});
        QCOMPARE(BackendService::selectProcess(rows, path, "me"), std::nullopt);
        rows.append({"brivana_backend_server", "13", 13, "me", path});
        QCOMPARE(BackendService::selectProcess(rows, path, "me"), std::optional<qint64>(13));
    }

    void desktopExecRoundTrip_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("exec");
        QTest::newRow("plain") << "/opt/brivna/brivna_v0" << "\"/opt/brivna/brivna_v0\"";
        QTest::newRow("spaces") << "/home/a b/My Apps/brivna_v0" << "\"/home/a b/My Apps/brivna_v0\"";
        // Inside the quotes a quote or dollar sign gets two backslashes in front, one for the Exec
        // quoting and one for the escaping of .desktop values. A percent sign is doubled, as %u
        // would otherwise be a field code.
        QTest::newRow("quote dollar percent")
            << "/x/\"q\"$HOME%u/b" << "\"/x/\\\\\"q\\\\\"\\\\$HOME%%u/b\"";
    }

    void desktopExecRoundTrip()
    {
        QFETCH(QString, path);
        QFETCH(QString, exec);
        QCOMPARE(desktopExecForPath(path), exec);
        QCOMPARE(pathFromDesktopExec(exec), path);
    }

    void autostartOnOffAndReadBack()
    {
        QTemporaryDir config;
        QVERIFY(config.isValid());
        // Sends the autostart folder into the temporary directory, so the test leaves the real
        // sign-in entries of whoever runs it alone.
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        auto start = StartAtSignIn::createNative();
        const QString app = QStringLiteral("brivna_v0");
        const QString exe = QStringLiteral("/home/shop owner/Brivna App/brivna_v0");
        QCOMPARE(start->registeredPath(app), QString());
        QVERIFY(!start->isEnabled(app, exe));

        QVERIFY(start->enable(app, exe));
        QFile file(config.path() + "/autostart/brivna_v0.desktop");
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        file.close();
        // The line breaks on both sides make sure that this is a complete Exec line, with the
        // blanks in the path held together by the quotes.
        QVERIFY2(text.contains("\nExec=\"/home/shop owner/Brivna App/brivna_v0\"\n"), qPrintable(text));
        QCOMPARE(start->registeredPath(app), exe);
        QVERIFY(start->isEnabled(app, exe));
        // An entry for another executable does not count as enabled, so a copy of the application
        // that has moved can tell that its entry is out of date.
        QVERIFY(!start->isEnabled(app, QStringLiteral("/other/brivna_v0")));

        QVERIFY(start->disable(app));
        QVERIFY(!QFile::exists(file.fileName()));
        QCOMPARE(start->registeredPath(app), QString());
        QVERIFY(!start->isEnabled(app, exe));
        // Switching off again with no file left still succeeds, so callers need not ask first.
        QVERIFY(start->disable(app));
        qunsetenv("XDG_CONFIG_HOME");
    }

    void autostartSwitchedOffByDesktop()
    {
        QTemporaryDir config;
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        auto start = StartAtSignIn::createNative();
        QVERIFY(start->enable("app", "/bin/app"));
        QFile file(config.path() + "/autostart/app.desktop");
        QVERIFY(file.open(QIODevice::Append));
        file.write("Hidden=true\n");
        // Closing flushes the appended line to disk; the reads below open the file on their own
        // and could miss it otherwise.
        file.close();
        // Hidden=true is how a desktop switches an entry off without deleting it. The path can
        // still be read back, but the entry no longer counts as enabled, so the two answers must
        // be kept apart.
        QCOMPARE(start->registeredPath("app"), QStringLiteral("/bin/app"));
        QVERIFY(!start->isEnabled("app", "/bin/app"));
        qunsetenv("XDG_CONFIG_HOME");
    }
};

QTEST_MAIN(TestProcessControl)
#include "test_process_control.moc"
