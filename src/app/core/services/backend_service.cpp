/*
 * Restarts the backend program: finds its executable, stops the current user's running instance
 * and starts a new one detached. The process table is reached through ProcessControl, and
 * selectProcess() decides which listed process may be stopped by comparing name, owner and full
 * path. The steps run strictly in order, and a failure ends the restart with an error result, so
 * nothing is started while the old instance is known to be still running.
 */
#include "core/services/backend_service.h"

#include "core/logging/logger.h"
#include "core/platform/process_control.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Changeable so that tests need not sit out the full two seconds; restartBackendService() hands it
// to stop().
std::chrono::milliseconds g_stopWait{2000};

#ifdef Q_OS_WIN
// Governs the comparison of owner names in selectProcess() as well as that of paths.
constexpr Qt::CaseSensitivity kPathCase = Qt::CaseInsensitive;
#else
constexpr Qt::CaseSensitivity kPathCase = Qt::CaseSensitive;
#endif

// Links and dots resolved, so a listed image path compares as text.
QString canonical(const QString &path)
{
    const QString c = QFileInfo(path).canonicalFilePath();
    // canonicalFilePath() is empty for a file that does not exist; the path is then only tidied as
    // text.
    return c.isEmpty() ? QDir::cleanPath(path) : c;
}

// Builds the one-entry answer of a restart, whose key, "error" or "message", tells the caller how
// it went.
QMap<QString, QString> result(const char *key, const char *text)
{
    return {{QString::fromLatin1(key), QString::fromLatin1(text)}};
}

} // namespace

// The environment variable wins and is returned unchecked. Without it the path is built from the
// user's home folder, and is empty when that is unknown, which the restart reports as not found.
QString BackendService::executablePath()
{
    const QString configured = qEnvironmentVariable("BRIVANA_BACKEND_EXECUTABLE");
    if (!configured.isEmpty())
        return configured;
#ifdef Q_OS_WIN
    const QString home = qEnvironmentVariable("USERPROFILE");
    if (home.isEmpty())
        return {};
    return home + QStringLiteral("\\AppData\\Local\\BrivanaBackend\\brivana_backend_server.exe");
#else
    const QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty())
        return {};
    return home + QStringLiteral("/.local/share/BrivanaBackend/brivana_backend_server");
#endif
}

std::chrono::milliseconds BackendService::stopWait()
{
    return g_stopWait;
}

void BackendService::setStopWaitForTesting(std::chrono::milliseconds wait)
{
    g_stopWait = wait;
}

// Returns the first entry that matches in name, owner and path. With /opt/x/srv wanted, a srv with
// pid 40 owned by someone else is skipped, and the user's own /opt/x/srv with pid 41 is returned.
std::optional<qint64> BackendService::selectProcess(const QList<ProcessEntry> &entries, const QString &path,
                                                    const QString &user)
{
    const QString fileName = QFileInfo(path).fileName();
    const QString wanted = canonical(path);
    for (const ProcessEntry &e : entries) {
        // A cheap first test that keeps unrelated processes out of the log; the deciding checks
        // follow below.
        if (e.name.compare(fileName, Qt::CaseInsensitive) != 0)
            continue;
        Logger::writeLog(QStringLiteral("Found process in tasklist: ") + e.name);
        if (e.pid < 0) {
            Logger::writeLog(QStringLiteral("Error: Could not parse PID: ") + e.pidText);
            return std::nullopt;
        }
        // Another user's program, or a same-named one elsewhere, is left alone.
        if (e.user.compare(user, kPathCase) != 0 || e.executablePath.isEmpty()
            || QDir::cleanPath(e.executablePath).compare(wanted, kPathCase) != 0) {
            Logger::writeLog(QStringLiteral("Skipping PID %1: not this user's %2 at %3")
                                 .arg(e.pid)
                                 .arg(fileName, wanted));
            continue;
        }
        Logger::writeLog(QStringLiteral("Found ") + fileName + QStringLiteral(" with PID: ") + QString::number(e.pid));
        return e.pid;
    }
    Logger::writeLog(QStringLiteral("Process ") + fileName + QStringLiteral(" not found in tasklist."));
    return std::nullopt;
}

// The path is taken by value because the coroutine still needs it after the co_await, when a
// caller's temporary could be gone.
QCoro::Task<std::optional<qint64>> BackendService::getProcessPID(QString path)
{
    ProcessControl *control = ProcessControl::instance();
    const std::optional<QList<ProcessEntry>> entries = co_await control->processes();
    if (!entries) {
        Logger::writeLog(QStringLiteral("Error fetching process PID: the process list could not be read"));
        co_return std::nullopt;
    }
    co_return selectProcess(*entries, path, control->currentUser());
}

QCoro::Task<QMap<QString, QString>> BackendService::restartBackendService()
{
    Logger::writeLog(QStringLiteral("Inside restartBackendServer"));
    const QString path = executablePath();
    Logger::writeLog(QStringLiteral("Checking if backend executable exists at: ") + path);
    const QFileInfo info(path);
    // Checked before anything is stopped, so a running backend is not ended when there is no file
    // to start in its place. A folder at this path is refused too.
    if (path.isEmpty() || !info.isFile()) {
        Logger::writeLog(QStringLiteral("Error: Executable not found at ") + path);
        co_return result("error", "Executable not found");
    }
    const QString fileName = info.fileName();

    const std::optional<qint64> pid = co_await getProcessPID(path);
    // Finding no process is not an error here; the start below goes ahead just as it does after a
    // stop.
    if (!pid) {
        Logger::writeLog(QStringLiteral("No running instance of ") + fileName + QStringLiteral(" found."));
    } else {
        Logger::writeLog(QStringLiteral("Attempting to terminate ") + fileName + QStringLiteral(" with PID: ")
                         + QString::number(*pid) + QStringLiteral("..."));
        // Waits for the process to be gone, not merely told to end, because the start follows
        // directly.
        const QString failure = co_await ProcessControl::instance()->stop(*pid, g_stopWait);
        if (!failure.isEmpty()) {
            // A second instance beside one that will not go would fight it for the port.
            Logger::writeLog(QStringLiteral("Error: Could not terminate ") + fileName + QStringLiteral(": ") + failure);
            co_return result("error", "Could not terminate process");
        }
        Logger::writeLog(fileName + QStringLiteral(" terminated successfully."));
    }

    Logger::writeLog(QStringLiteral("Starting backend service from: ") + path);
    // Absolute paths keep the start independent of this program's current folder; the backend runs
    // in its executable's own folder.
    const StartResult started =
        ProcessControl::instance()->startDetached(info.absoluteFilePath(), {}, info.absolutePath());
    if (!started.ok()) {
        Logger::writeLog(QStringLiteral("Error: Failed to restart process: ") + started.error);
        co_return result("error", "Failed to restart process");
    }
    Logger::writeLog(fileName + QStringLiteral(" started successfully with PID: ") + QString::number(started.pid));
    co_return result("message", "Backend restarted successfully");
}
