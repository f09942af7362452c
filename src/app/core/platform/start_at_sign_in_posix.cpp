/*
 * Registers the program for sign-in through a desktop entry in the user's autostart folder. The
 * entry's file is named after the application, and every query reads it afresh, so changes made by
 * other programs are seen. Enabling replaces the whole file, and disabling deletes it. When no
 * configuration folder can be found, the file name is empty, which counts as no registration when
 * reading and as failure when writing or removing.
 */
#include <QtGlobal>
#ifndef Q_OS_WIN

#include "core/platform/start_at_sign_in.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTextStream>
#include <optional>

namespace {

// $XDG_CONFIG_HOME/autostart, by default ~/.config/autostart.
QString autostartFolder()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // The XDG base directory rules have relative paths ignored, so such a value falls back to
    // HOME.
    if (config.isEmpty() || !QDir::isAbsolutePath(config)) {
        const QString home = qEnvironmentVariable("HOME");
        if (home.isEmpty())
            return {};
        config = home + QStringLiteral("/.config");
    }
    return config + QStringLiteral("/autostart");
}

QString entryFile(const QString &appName)
{
    const QString folder = autostartFolder();
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + appName + QStringLiteral(".desktop");
}

struct Entry {
    QString exec;
    bool hidden = false;
};

// Gives nothing when the file cannot be opened. Only keys in the [Desktop Entry] group count, so
// an Exec under a [Desktop Action ...] group does not replace the main one.
std::optional<Entry> readEntry(const QString &file)
{
    QFile f(file);
    if (file.isEmpty() || !f.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    Entry e;
    bool inMain = false;
    QTextStream in(&f);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inMain = line == QStringLiteral("[Desktop Entry]");
            continue;
        }
        if (!inMain)
            continue;
        // Only the first = separates, so Exec="/opt/a=b" keeps its whole path as the value.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        if (key == QStringLiteral("Exec"))
            e.exec = value;
        else if (key == QStringLiteral("Hidden") || key == QStringLiteral("X-GNOME-Autostart-enabled"))
            e.hidden = e.hidden || (key == QStringLiteral("Hidden") ? value == QStringLiteral("true")
                                                                      : value == QStringLiteral("false"));
    }
    return e;
}

class DesktopEntryStart final : public StartAtSignIn {
public:
    QString registeredPath(const QString &appName) const override
    {
        const std::optional<Entry> e = readEntry(entryFile(appName));
        return e ? pathFromDesktopExec(e->exec) : QString();
    }

    bool isEnabled(const QString &appName, const QString &executablePath) const override
    {
        const std::optional<Entry> e = readEntry(entryFile(appName));
        // The paths are compared as exact text, so the caller must pass the same spelling that
        // enable() was given.
        return e && !e->hidden && !executablePath.isEmpty() && pathFromDesktopExec(e->exec) == executablePath;
    }

    bool enable(const QString &appName, const QString &executablePath) override
    {
        const QString file = entryFile(appName);
        if (file.isEmpty() || executablePath.isEmpty() || !QDir().mkpath(autostartFolder()))
            return false;
        // Writes to a temporary file that replaces the entry on commit(), so a failed write leaves
        // an existing entry as it was.
        QSaveFile out(file);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Text))
            return false;
        const QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=") + appName
            + QStringLiteral("\nExec=") + desktopExecForPath(executablePath)
            + QStringLiteral("\nX-GNOME-Autostart-enabled=true\n");
        out.write(text.toUtf8());
        // Also false when the write before it failed, so that result needs no test of its own.
        return out.commit();
    }

    bool disable(const QString &appName) override
    {
        const QString file = entryFile(appName);
        if (file.isEmpty())
            return false;
        // An entry that does not exist is already disabled, which counts as success.
        return !QFile::exists(file) || QFile::remove(file);
    }
};

} // namespace

std::unique_ptr<StartAtSignIn> StartAtSignIn::createNative()
{
    return std::make_unique<DesktopEntryStart>();
}

#endif
