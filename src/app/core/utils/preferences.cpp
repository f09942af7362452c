/*
 * Keeps one QSettings object for the process, opened on first use from a file named by an
 * environment variable or from the default location. Before the object is stored, its file and
 * missing folders are created or narrowed to owner-only access; a failure there is only a warning,
 * and the settings are still used.
 */
#include "core/utils/preferences.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
std::unique_ptr<QSettings> &instance()
{
    static std::unique_ptr<QSettings> s;
    return s;
}

constexpr QFileDevice::Permissions kOwnerOnlyFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions kOwnerOnlyFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// Creates the missing folders of the path one by one, each 0700; folders that
// already exist keep their mode.
bool makeFolders(const QString &folder)
{
    const QString absolute = QDir::cleanPath(QDir(folder).absolutePath());
    if (QFileInfo(absolute).isDir())
        return true;
    // The root folder is its own parent, which ends the recursion.
    const QString parent = QFileInfo(absolute).path();
    if (parent != absolute && !makeFolders(parent))
        return false;
    // mkdir also fails when another process made the folder in the meantime, so an existing folder
    // counts as success.
    return QDir().mkdir(absolute, kOwnerOnlyFolder) || QFileInfo(absolute).isDir();
}

std::unique_ptr<QSettings> ownerOnly(std::unique_ptr<QSettings> settings)
{
    if (!Preferences::makeOwnerOnly(settings->fileName()))
        qWarning("preferences: cannot make %s owner-only", qPrintable(settings->fileName()));
    return settings;
}
} // namespace

bool Preferences::makeOwnerOnly(const QString &filePath)
{
    if (filePath.isEmpty() || !makeFolders(QFileInfo(filePath).path()))
        return false;
    QFile file(filePath);
    if (file.exists())
        return file.setPermissions(kOwnerOnlyFile);
    // Empty is a valid ini file; created with the mode rather than narrowed after.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerOnlyFile))
        return QFile::exists(filePath) && QFile::setPermissions(filePath, kOwnerOnlyFile);
    return true;
}

QSettings &Preferences::store()
{
    auto &s = instance();
    if (!s) {
        if (const QByteArray path = qgetenv("BRIVANA_PREFERENCES_FILE"); !path.isEmpty())
            s = ownerOnly(std::make_unique<QSettings>(QString::fromLocal8Bit(path), QSettings::IniFormat));
        else
            s = ownerOnly(std::make_unique<QSettings>(QStringLiteral("Brivana"), QStringLiteral("brivna_v0")));
    }
    return *s;
}

void Preferences::useFileForTesting(const QString &iniPath)
{
    // Destroys the previous QSettings, so a reference obtained earlier from store() must not be
    // used afterwards.
    instance() = ownerOnly(std::make_unique<QSettings>(iniPath, QSettings::IniFormat));
}
