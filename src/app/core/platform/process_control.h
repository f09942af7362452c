#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>
#include <optional>

// One running process as the system lists it.
struct ProcessEntry {
    QString name;           // image file name
    QString pidText;        // the id as listed
    qint64 pid = -1;        // -1 when pidText is not a number
    QString user;           // owner's account name
    QString executablePath; // empty when the system does not tell
};

// The result of a detached start: the new process's id, or why it failed.
struct StartResult {
    qint64 pid = -1;
    QString error;
    bool ok() const { return error.isEmpty(); }
};

// The system's process table, stopping and detached starts. The app reaches
// them only through this, so tests can put a fake in its place.
class ProcessControl {
public:
    virtual ~ProcessControl() = default;

    // The listed processes in the system's order; none when the list cannot be read.
    virtual QCoro::Task<std::optional<QList<ProcessEntry>>> processes() = 0;
    // The account name the processes of this program run under.
    virtual QString currentUser() const = 0;
    // Asks the process to end and waits up to `wait` for it to go; an empty
    // text when it is gone, else why not.
    virtual QCoro::Task<QString> stop(qint64 pid, std::chrono::milliseconds wait) = 0;
    // Starts the program from the argument list, never through a shell, so
    // that it outlives this one.
    virtual StartResult startDetached(QString program, QStringList arguments, QString workingDir) = 0;

    // The one in use: the system's own unless a test set another.
    static ProcessControl *instance();
    static void setInstance(std::unique_ptr<ProcessControl> control);
    static std::unique_ptr<ProcessControl> createNative();
};

// Shared by the system's implementations: polls `alive` until the process
// goes or `wait` runs out (empty text when gone), and a detached start with
// the standard channels closed.
QCoro::Task<QString> waitUntilGone(qint64 pid, std::chrono::milliseconds wait, bool (*alive)(qint64));
StartResult startDetachedProcess(const QString &program, const QStringList &arguments, const QString &workingDir);

// Reads `tasklist /FO CSV` output (with or without /V) into entries: fields
// split at the quote-comma-quote between them, quotes dropped. The header
// line comes back as an entry whose pid is -1; blank lines are skipped.
QList<ProcessEntry> readTasklistCsv(const QString &output);
