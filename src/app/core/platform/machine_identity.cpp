#include "core/platform/machine_identity.h"

#include <QCoroProcess>
#include <QElapsedTimer>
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
    process.setStandardInputFile(QProcess::nullDevice());
    CommandResult result;
    QElapsedTimer clock;
    clock.start();
    if (!co_await qCoro(process).start(program, arguments, QIODevice::ReadOnly, timeout)) {
        result.error = program + QStringLiteral(" could not be started: ") + process.errorString();
        co_return result;
    }
    const auto left = std::max(std::chrono::milliseconds(1), timeout - std::chrono::milliseconds(clock.elapsed()));
    if (!co_await qCoro(process).waitForFinished(left)) {
        process.kill();
        co_await qCoro(process).waitForFinished(std::chrono::milliseconds(2000));
        result.error = program + QStringLiteral(" did not end within %1 ms").arg(timeout.count());
        co_return result;
    }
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
