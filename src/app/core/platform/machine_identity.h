#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>

// What one run of a command gave: its standard output when it started and
// ended with exit code 0, else why not.
struct CommandResult {
    bool ok = false;
    QString output;
    QString error;
};

// Runs a program with its arguments (no shell) and waits for it to end.
using CommandRunner = std::function<QCoro::Task<CommandResult>(QString program, QStringList arguments)>;

// The computer's identity. On Windows the system product UUID through wmic,
// then PowerShell; elsewhere the systemd machine id, formatted as a UUID.
class MachineIdentity {
public:
    static constexpr std::chrono::milliseconds kCommandTimeout{10000};
    static inline const QString kUnknown = QStringLiteral("UUIDUNKNOWN");

    // The systemd machine id as a UUID; empty when it cannot be read.
    static QString machineUuid();

    // The machine's UUID on this platform; kUnknown when none can be read.
    // With a runner set for testing, the Windows commands run through it.
    static QCoro::Task<QString> uuid();

    // wmic, then PowerShell, through the runner; kUnknown when both fail.
    // A PowerShell run that prints nothing gives empty text.
    static QCoro::Task<QString> uuidFromCommands(CommandRunner run);

    // QProcess without a shell; fails when the program cannot start, runs
    // longer than the time-out (it is then killed) or ends with a non-zero code.
    static QCoro::Task<CommandResult> runProcess(QString program, QStringList arguments,
                                                 std::chrono::milliseconds timeout = kCommandTimeout);

    static void setCommandRunnerForTesting(CommandRunner run);
};
