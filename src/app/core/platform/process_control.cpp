/*
 * Holds the one ProcessControl in use and the helpers that the system implementations share: a
 * parser for CSV process listings, a polling wait and a detached start. The control is created on
 * the first instance() call unless setInstance() has put one there before. The wait takes its
 * liveness test as a function pointer, so an implementation can bring its own.
 */
#include "core/platform/process_control.h"

#include <QCoroTimer>
#include <QDeadlineTimer>
#include <QProcess>

namespace {
std::unique_ptr<ProcessControl> &slot()
{
    static std::unique_ptr<ProcessControl> control;
    return control;
}
} // namespace

ProcessControl *ProcessControl::instance()
{
    if (!slot())
        slot() = createNative();
    return slot().get();
}

void ProcessControl::setInstance(std::unique_ptr<ProcessControl> control)
{
    // Destroys the previous control, so pointers from earlier instance() calls must not be used
    // afterwards. A null argument makes the next instance() create the native one.
    slot() = std::move(control);
}

QList<ProcessEntry> readTasklistCsv(const QString &output)
{
    QString text = output;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QList<ProcessEntry> entries;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        // Commas inside a field do not split it: "a.exe","412","9,000 K" gives three fields, with
        // the outer quotes left for the loop below.
        QStringList fields = line.split(QStringLiteral("\",\""));
        if (fields.size() < 2)
            continue;
        for (QString &f : fields)
            f.remove(QLatin1Char('"'));
        ProcessEntry e;
        e.name = fields.at(0);
        e.pidText = fields.at(1);
        bool ok = false;
        const qint64 pid = e.pidText.toLongLong(&ok, 10);
        e.pid = ok && pid >= 0 ? pid : -1;
        // The verbose listing's seventh column is the owner.
        if (fields.size() >= 7)
            e.user = fields.at(6);
        entries.append(e);
    }
    return entries;
}

QCoro::Task<QString> waitUntilGone(qint64 pid, std::chrono::milliseconds wait, bool (*alive)(qint64))
{
    QDeadlineTimer deadline(wait);
    while (alive(pid)) {
        // Tested only after alive(), so a process already gone succeeds even with a wait of 0.
        if (deadline.hasExpired())
            co_return QStringLiteral("still running after %1 ms").arg(wait.count());
        co_await QCoro::sleepFor(std::chrono::milliseconds(50));
    }
    co_return QString();
}

StartResult startDetachedProcess(const QString &program, const QStringList &arguments, const QString &workingDir)
{
    QProcess p;
    p.setProgram(program);
    p.setArguments(arguments);
    p.setWorkingDirectory(workingDir);
    p.setStandardInputFile(QProcess::nullDevice());
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    StartResult r;
    if (!p.startDetached(&r.pid))
        r.error = p.errorString();
    return r;
}
