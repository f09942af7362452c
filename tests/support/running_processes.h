#pragma once

#include "core/platform/process_control.h"
#include "support/wait_for.h"

#include <QList>
#include <QString>

#include <csignal>

// Our instances of the program at `path` that are still running.
inline QList<qint64> runningAt(const QString &path)
{
    QList<qint64> pids;
    const auto entries = waitForTask(ProcessControl::instance()->processes());
    for (const ProcessEntry &e : entries.value_or(QList<ProcessEntry>{}))
        if (e.executablePath == path)
            pids << e.pid;
    return pids;
}

// Ends them at once, so a test leaves no detached program behind.
inline void killAll(const QString &path)
{
    for (qint64 pid : runningAt(path))
        ::kill(static_cast<pid_t>(pid), SIGKILL);
}
