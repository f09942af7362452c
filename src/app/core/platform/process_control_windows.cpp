/*
 * Implements process control on Windows with the tasklist and taskkill tools and a few direct
 * system calls. A listing parses tasklist's CSV output and then adds the image path, which that
 * output lacks, process by process. Stopping runs taskkill and afterwards polls the process
 * through a handle, so the answer rests on the process itself rather than on the tool's exit code.
 */
#include <QtGlobal>
#ifdef Q_OS_WIN

#include "core/platform/process_control.h"

#include "core/logging/logger.h"

#include <QCoroProcess>
#include <QDir>
#include <QProcess>

#include <iterator>
#include <windows.h>

namespace {

// Gives the path with forward slashes, or an empty text when the process cannot be opened or
// queried.
QString imagePath(qint64 pid)
{
    HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (!h)
        return {};
    wchar_t buffer[MAX_PATH * 4];
    // Goes in as the buffer's capacity and comes back as the path's length without the terminator.
    DWORD size = static_cast<DWORD>(std::size(buffer));
    QString path;
    if (QueryFullProcessImageNameW(h, 0, buffer, &size))
        path = QDir::fromNativeSeparators(QString::fromWCharArray(buffer, static_cast<int>(size)));
    CloseHandle(h);
    return path;
}

bool isAlive(qint64 pid)
{
    HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
    if (!h)
        return false;
    // A process handle becomes signalled when the process ends; with a timeout of 0 this only
    // looks and does not block.
    const bool running = WaitForSingleObject(h, 0) == WAIT_TIMEOUT;
    CloseHandle(h);
    return running;
}

// tasklist and taskkill, each run from an argument list, never through cmd.
class TasklistControl final : public ProcessControl {
public:
    QCoro::Task<std::optional<QList<ProcessEntry>>> processes() override
    {
        QProcess p;
        // /V adds the user name column, from which readTasklistCsv() fills the owner.
        p.start(QStringLiteral("tasklist"), {QStringLiteral("/FO"), QStringLiteral("CSV"), QStringLiteral("/V")});
        co_await qCoro(p).waitForFinished(30000);
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            Logger::writeLog(QStringLiteral("tasklist command failed with exit code ") + QString::number(p.exitCode()));
            co_return std::nullopt;
        }
        QList<ProcessEntry> entries = readTasklistCsv(QString::fromLocal8Bit(p.readAllStandardOutput()));
        for (ProcessEntry &e : entries) {
            // Leaves out the header line, whose pid is -1, and the idle process with pid 0.
            if (e.pid > 0)
                e.executablePath = imagePath(e.pid);
        }
        co_return entries;
    }

    QString currentUser() const override
    {
        // Built as DOMAIN\name, the form tasklist uses for owners.
        return qEnvironmentVariable("USERDOMAIN") + QLatin1Char('\\') + qEnvironmentVariable("USERNAME");
    }

    QCoro::Task<QString> stop(qint64 pid, std::chrono::milliseconds wait) override
    {
        QProcess p;
        p.start(QStringLiteral("taskkill"), {QStringLiteral("/F"), QStringLiteral("/PID"), QString::number(pid)});
        if (!co_await qCoro(p).waitForStarted())
            co_return p.errorString();
        co_await qCoro(p).waitForFinished();
        co_return co_await waitUntilGone(pid, wait, &isAlive);
    }

    StartResult startDetached(QString program, QStringList arguments, QString workingDir) override
    {
        return startDetachedProcess(program, arguments, workingDir);
    }
};

} // namespace

std::unique_ptr<ProcessControl> ProcessControl::createNative()
{
    return std::make_unique<TasklistControl>();
}

#endif
