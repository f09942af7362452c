/*
 * Checks how the machine's UUID is found and how outside commands are run. The two-command lookup
 * is fed prepared answers, so its parsing and fallback run on any platform, while the process
 * runner is tried on real programs such as sh, printf and sleep. Results arrive asynchronously and
 * are collected through waitForTask. The runner set for testing is shared state that outlives a
 * test, so cleanup() takes it away again.
 */
#include "core/platform/machine_identity.h"
#include "support/fake_command_runner.h"
#include "support/machine_skip.h"
#include "support/wait_for.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

// Needed so that an optional text can be a column type in addColumn and be fetched with QFETCH.
Q_DECLARE_METATYPE(std::optional<QString>)

using Calls = QList<QPair<QString, QStringList>>;

// The machine's UUID: the two Windows commands through a faked runner (so
// their logic runs here too), the real runner, and the portable id.
class TestMachineIdentity : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs after each test function, even a failed one. Without it the fake runner would still
    // answer when the portable id test calls uuid().
    void cleanup() { MachineIdentity::setCommandRunnerForTesting({}); }

    void commandsInTurn_data()
    {
        QTest::addColumn<std::optional<QString>>("wmic");
        QTest::addColumn<std::optional<QString>>("powershell");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("askedPowerShell");
        // An empty optional stands for a command that failed, as opposed to one that ran and
        // printed nothing.
        const std::optional<QString> fails;
        const auto out = [](const char *text) { return std::optional<QString>(QString::fromLatin1(text)); };
        // wmic pads its lines with blanks and ends them with a doubled carriage return, so the
        // value has to be taken from the line under the header and trimmed.
        QTest::newRow("wmic answers") << out("UUID                                  \r\r\n4C4C4544-0042-3510 \r\r\n\r\r\n")
                                      << out("unused") << QStringLiteral("4C4C4544-0042-3510") << false;
        QTest::newRow("wmic fails") << fails << out("  5D5D-1  \r\n") << QStringLiteral("5D5D-1") << true;
        QTest::newRow("wmic prints only the header") << out("UUID\r\n") << out("6E6E-2") << QStringLiteral("6E6E-2") << true;
        // Two lines are not enough: without the UUID header on top the output is not accepted and
        // PowerShell is asked.
        QTest::newRow("wmic prints no header") << out("4C4C\r\n4C4D") << out("7F7F-3") << QStringLiteral("7F7F-3") << true;
        QTest::newRow("both fail") << fails << fails << QStringLiteral("UUIDUNKNOWN") << true;
        // Only a failure of both commands gives UUIDUNKNOWN. PowerShell succeeding with blank
        // output gives an empty text instead.
        QTest::newRow("PowerShell prints nothing") << fails << out("") << QString() << true;
        QTest::newRow("PowerShell prints blanks") << out("UUID") << out(" \r\n") << QString() << true;
    }
    void commandsInTurn()
    {
        QFETCH(std::optional<QString>, wmic);
        QFETCH(std::optional<QString>, powershell);
        QFETCH(QString, expected);
        QFETCH(bool, askedPowerShell);
        Calls calls;
        const QString uuid = waitForTask(MachineIdentity::uuidFromCommands(fakeCommandRunner(wmic, powershell, &calls)));
        QCOMPARE(uuid, expected);
        // One recorded call proves that PowerShell is not started once wmic has answered.
        QCOMPARE(calls.size(), askedPowerShell ? 2 : 1);
        // Program and arguments apart: nothing goes through a shell.
        QCOMPARE(calls.at(0).first, QStringLiteral("wmic"));
        QCOMPARE(calls.at(0).second,
                 (QStringList{QStringLiteral("path"), QStringLiteral("win32_computersystemproduct"), QStringLiteral("get"),
                              QStringLiteral("uuid")}));
        if (askedPowerShell) {
            QCOMPARE(calls.at(1).first, QStringLiteral("powershell"));
            QCOMPARE(calls.at(1).second,
                     (QStringList{QStringLiteral("-Command"),
                                  QStringLiteral("(Get-CimInstance -Class Win32_ComputerSystemProduct).UUID")}));
        }
    }

    void runnerSetForTestingIsUsed()
    {
        Calls calls;
        // wmic is made to fail so that both commands pass through the runner, hence the two calls.
        MachineIdentity::setCommandRunnerForTesting(fakeCommandRunner(std::nullopt, QStringLiteral("AB-12"), &calls));
        QCOMPARE(waitForTask(MachineIdentity::uuid()), QStringLiteral("AB-12"));
        QCOMPARE(calls.size(), 2);
    }

    void portableIdIsTheSystemdMachineIdAsUuid()
    {
        const QString id = MachineIdentity::machineUuid();
        const QString uuid = waitForTask(MachineIdentity::uuid());
#ifndef Q_OS_WIN
        // Off Windows uuid() hands on the portable id and replaces an empty one with UUIDUNKNOWN.
        // On Windows the two may differ, so the comparison is left out.
        QCOMPARE(uuid, id.isEmpty() ? QStringLiteral("UUIDUNKNOWN") : id);
#endif
        QFile file(QStringLiteral("/etc/machine-id"));
        if (!file.open(QIODevice::ReadOnly))
            SKIP_MACHINE_LACKS(QStringLiteral("a readable /etc/machine-id"));
        const QString hex = QString::fromLatin1(file.readAll()).trimmed().toUpper();
        if (hex.size() != 32)
            SKIP_MACHINE_LACKS(QStringLiteral("an /etc/machine-id of 32 hex digits"));
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"))
                    .match(id)
                    .hasMatch());
        // Taking the hyphens out must give back the file's own digits, so the id is only
        // upper-cased and grouped 8-4-4-4-12, not hashed or reordered.
        QCOMPARE(QString(id).remove(QLatin1Char('-')), hex);
    }

    void processRunnerOutcomes()
    {
        // Here sh is the program itself. Its output comes back untrimmed, with both line ends, so
        // trimming is left to the caller.
        const CommandResult ran = waitForTask(MachineIdentity::runProcess(QStringLiteral("sh"),
                                                                          {QStringLiteral("-c"), QStringLiteral("echo UUID; echo 1234")}));
        QVERIFY(ran.ok);
        QCOMPARE(ran.output, QStringLiteral("UUID\n1234\n"));

        // A program that starts but exits with a code other than zero counts as failed, and the
        // code is named in the error.
        const CommandResult failed = waitForTask(MachineIdentity::runProcess(QStringLiteral("sh"),
                                                                             {QStringLiteral("-c"), QStringLiteral("exit 3")}));
        QVERIFY(!failed.ok);
        QVERIFY(failed.error.contains(QStringLiteral("exit code 3")));

        // A program that cannot be started must still finish the task, with a different error text
        // from that of a bad exit.
        const CommandResult missing =
            waitForTask(MachineIdentity::runProcess(QStringLiteral("no-such-program-brivana"), {}));
        QVERIFY(!missing.ok);
        QVERIFY(missing.error.contains(QStringLiteral("could not be started")));

        // Arguments are not read by a shell.
        const CommandResult literal = waitForTask(
            MachineIdentity::runProcess(QStringLiteral("printf"), {QStringLiteral("%s"), QStringLiteral("$(echo x); y")}));
        QVERIFY(literal.ok);
        QCOMPARE(literal.output, QStringLiteral("$(echo x); y"));
    }

    void hungCommandEndsAtTheTimeOut()
    {
        QCOMPARE(MachineIdentity::kCommandTimeout, std::chrono::milliseconds(10000));
        QElapsedTimer clock;
        clock.start();
        // The short limit keeps the test quick. The sleep lasts 30 seconds, so finishing in under
        // 10 shows that the command was not waited out.
        const CommandResult hung = waitForTask(MachineIdentity::runProcess(QStringLiteral("sleep"), {QStringLiteral("30")},
                                                                           std::chrono::milliseconds(300)));
        QVERIFY(!hung.ok);
        QVERIFY(hung.error.contains(QStringLiteral("did not end within 300 ms")));
        QVERIFY(clock.elapsed() < 10000);
    }
};

QTEST_GUILESS_MAIN(TestMachineIdentity)
#include "test_machine_identity.moc"
