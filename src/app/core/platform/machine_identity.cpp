/*
 * Finds a text that identifies the computer, by running commands on Windows and by reading a
 * machine-id file elsewhere. uuid picks the path: an installed test runner wins on either
 * platform, otherwise Windows goes through uuidFromCommands with runProcess as its runner. The
 * command steps are coroutines, so waiting for a program lets the event loop go on. runProcess
 * reports a failed command as a CommandResult with ok false rather than as an exception, which is
 * how the PowerShell fallback gets its turn.
 */
#include "core/platform/machine_identity.h"

#include <QCoroProcess>
#include <QCoroSignal>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTextStream>

#include <algorithm>

namespace {

CommandRunner &testRunner()
{
    static CommandRunner run;
    return run;
}

void printConsole(const QString &line)
{
    QTextStream(stdout) << line << Qt::endl;
}

} // namespace

QString MachineIdentity::machineUuid()
{
    for (const char *path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        QFile f(QString::fromLatin1(path));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QString hex = QString::fromLatin1(f.readAll()).trimmed().toUpper();
        // Content of another length moves on to the next path. For example
        // 0123456789abcdef0123456789abcdef becomes 01234567-89AB-CDEF-0123-456789ABCDEF.
        if (hex.size() == 32)
            return hex.left(8) + QLatin1Char('-') + hex.mid(8, 4) + QLatin1Char('-') + hex.mid(12, 4)
                + QLatin1Char('-') + hex.mid(16, 4) + QLatin1Char('-') + hex.mid(20);
    }
    return {};
}

QCoro::Task<QString> MachineIdentity::uuid()
{
    if (testRunner())
        co_return co_await uuidFromCommands(testRunner());
#ifdef Q_OS_WIN
    co_return co_await uuidFromCommands([](QString program, QStringList arguments) {
        return runProcess(std::move(program), std::move(arguments));
    });
#else
    const QString id = machineUuid();
    co_return id.isEmpty() ? kUnknown : id;
#endif
}

QCoro::Task<QString> MachineIdentity::uuidFromCommands(CommandRunner run)
{
    const QStringList wmicArguments{QStringLiteral("path"), QStringLiteral("win32_computersystemproduct"),
                                    QStringLiteral("get"), QStringLiteral("uuid")};
    const CommandResult wmic = co_await run(QStringLiteral("wmic"), wmicArguments);
    if (wmic.ok) {
        const QString out = wmic.output.trimmed();
        if (out.contains(QLatin1String("UUID"))) {
            const QStringList lines = out.split(QLatin1Char('\n'));
            if (lines.size() >= 2)
                co_return lines.at(1).trimmed();
        }
    } else {
        printConsole(QStringLiteral("WMIC not available, switching to PowerShell: ") + wmic.error);
    }
    const QStringList shellArguments{QStringLiteral("-Command"),
                                     QStringLiteral("(Get-CimInstance -Class Win32_ComputerSystemProduct).UUID")};
    const CommandResult shell = co_await run(QStringLiteral("powershell"), shellArguments);
    if (shell.ok)
        co_return shell.output.trimmed();
    printConsole(QStringLiteral("Error fetching UUID via PowerShell: ") + shell.error);
    co_return kUnknown;
}

QCoro::Task<CommandResult> MachineIdentity::runProcess(QString program, QStringList arguments,
                                                       std::chrono::milliseconds timeout)
{
    QProcess process;
    // A program that reads its input gets end of file at once instead of waiting until the
    // time-out.
    process.setStandardInputFile(QProcess::nullDevice());
    bool failedToStart = false;
    // Connected before start, so that a failure reported during start is not missed.
    QObject::connect(&process, &QProcess::errorOccurred, &process, [&failedToStart](QProcess::ProcessError error) {
        failedToStart = failedToStart || error == QProcess::FailedToStart;
    });
    // One deadline covers all the waits of the loop below, since the change from starting to
    // running also ends a wait.
    QDeadlineTimer deadline(timeout);
    process.start(program, arguments, QIODevice::ReadOnly);
    // Waits on the state, so a program that cannot start ends the wait at once.
    while (process.state() != QProcess::NotRunning && !deadline.hasExpired())
        co_await qCoro(&process, &QProcess::stateChanged,
                       std::chrono::milliseconds(std::max<qint64>(1, deadline.remainingTime())));
    CommandResult result;
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        // The process should be gone before this coroutine returns, as the destructor of a running
        // QProcess blocks until it has ended.
        while (process.state() != QProcess::NotRunning)
            co_await qCoro(&process, &QProcess::stateChanged, std::chrono::milliseconds(2000));
        result.error = program + QStringLiteral(" did not end within %1 ms").arg(timeout.count());
        co_return result;
    }
    if (failedToStart) {
        result.error = program + QStringLiteral(" could not be started: ") + process.errorString();
        co_return result;
    }
    // A crash counts as a failure whatever the exit code says.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        result.error = program + QStringLiteral(" ended with exit code %1").arg(process.exitCode());
        co_return result;
    }
    result.ok = true;
    result.output = QString::fromLocal8Bit(process.readAllStandardOutput());
    co_return result;
}

void MachineIdentity::setCommandRunnerForTesting(CommandRunner run)
{
    testRunner() = std::move(run);
}
