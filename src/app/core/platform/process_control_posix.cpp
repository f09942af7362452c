/*
 * Implements process control on the /proc file system and POSIX signals. A listing walks the
 * numeric folders of /proc and builds an entry from each status file and exe link. Stopping sends
 * SIGTERM and then polls the state letter in the stat file until the process is gone or the wait
 * runs out. Owners and the current user get their names from the same lookup, so the two can be
 * compared as text.
 */
#include <QtGlobal>
#ifndef Q_OS_WIN

#include "core/platform/process_control.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <cerrno>
#include <cstring>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

namespace {

// An id without an account entry comes back as its number in text, for example "1001", so the
// result is not empty.
QString userName(uid_t uid)
{
    passwd pw{};
    passwd *found = nullptr;
    char buffer[4096];
    if (getpwuid_r(uid, &pw, buffer, sizeof buffer, &found) == 0 && found)
        return QString::fromLocal8Bit(found->pw_name);
    return QString::number(uid);
}

// The state letter of /proc/<pid>/stat; 0 when the process is gone.
char processState(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray stat = f.readAll();
    // The command name may hold spaces and parentheses: the state follows the last ')'.
    const qsizetype close = stat.lastIndexOf(')');
    // The state stands two places after the parenthesis: in "812 (a b) S 1" the last ')' is at 8
    // and the S at 10.
    if (close < 0 || close + 2 >= stat.size())
        return 0;
    return stat.at(close + 2);
}

// A zombie has ended; only its parent's reaping is left.
bool isAlive(qint64 pid)
{
    const char state = processState(pid);
    return state != 0 && state != 'Z' && state != 'X';
}

class ProcTableControl final : public ProcessControl {
public:
    QCoro::Task<std::optional<QList<ProcessEntry>>> processes() override
    {
        QDir proc(QStringLiteral("/proc"));
        if (!proc.exists())
            co_return std::nullopt;
        // Remembers names for this listing, so an owner of many processes is looked up once.
        QHash<uid_t, QString> names;
        QList<ProcessEntry> entries;
        const QStringList dirs = proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString &dir : dirs) {
            bool ok = false;
            const qint64 pid = dir.toLongLong(&ok);
            if (!ok)
                continue;
            QFile status(proc.filePath(dir + QStringLiteral("/status")));
            // A process can end between the folder listing and this open; it is then left out.
            if (!status.open(QIODevice::ReadOnly))
                continue;
            ProcessEntry e;
            e.pid = pid;
            e.pidText = dir;
            bool zombie = false;
            bool haveUid = false;
            uid_t uid = 0;
            for (const QByteArray &line : status.readAll().split('\n')) {
                if (line.startsWith("Name:"))
                    e.name = QString::fromLocal8Bit(line.mid(5).trimmed());
                else if (line.startsWith("State:"))
                    zombie = line.mid(6).trimmed().startsWith('Z');
                else if (line.startsWith("Uid:")) {
                    // The line holds the real, effective, saved and file system ids. The first,
                    // the real one, matches getuid() in currentUser().
                    const QList<QByteArray> ids = line.mid(4).simplified().split(' ');
                    uid = static_cast<uid_t>(ids.value(0).toUInt(&haveUid));
                }
            }
            if (zombie)
                continue;
            if (haveUid) {
                auto it = names.find(uid);
                if (it == names.end())
                    it = names.insert(uid, userName(uid));
                e.user = *it;
            }
            // Readable for our own processes only, which is all a restart may touch.
            e.executablePath = QFile::symLinkTarget(proc.filePath(dir + QStringLiteral("/exe")));
            // The kernel cuts the status file's Name to 15 characters, so the executable's file
            // name is preferred when the link can be read.
            if (!e.executablePath.isEmpty())
                e.name = QFileInfo(e.executablePath).fileName();
            entries.append(e);
        }
        co_return entries;
    }

    QString currentUser() const override { return userName(getuid()); }

    QCoro::Task<QString> stop(qint64 pid, std::chrono::milliseconds wait) override
    {
        // kill() takes 0 and negative ids as process groups, so they must not get through to it.
        if (pid <= 0)
            co_return QStringLiteral("no such process");
        if (::kill(static_cast<pid_t>(pid), SIGTERM) != 0) {
            // The process ended before the signal reached it, which is the result wanted.
            if (errno == ESRCH)
                co_return QString();
            co_return QString::fromLocal8Bit(std::strerror(errno));
        }
        // A process may take its time over SIGTERM or ignore it, so sending the signal proves
        // nothing yet.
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
    return std::make_unique<ProcTableControl>();
}

#endif
