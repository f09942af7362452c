/*
 * Resolves the folders the application writes to. The documents and support folders take an
 * override set in this process first; the documents folder then tries an environment variable, and
 * both end at the platform's standard location.
 */
#include "core/utils/app_paths.h"

#include <QDir>
#include <QStandardPaths>

namespace {
QString &documentsOverride()
{
    static QString dir;
    return dir;
}
QString &supportOverride()
{
    static QString dir;
    return dir;
}
} // namespace

QString AppPaths::documentsDir()
{
    if (!documentsOverride().isEmpty())
        return documentsOverride();
    if (const QByteArray env = qgetenv("BRIVANA_DOCUMENTS_DIR"); !env.isEmpty())
        return QString::fromLocal8Bit(env);
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QString AppPaths::tempDir()
{
    return QDir::tempPath();
}

QString AppPaths::appSupportDir()
{
    if (!supportOverride().isEmpty())
        return supportOverride();
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
}

// An empty dir removes the override, since documentsDir() tests it with isEmpty().
void AppPaths::setDocumentsDirOverride(const QString &dir)
{
    documentsOverride() = dir;
}

void AppPaths::setAppSupportDirOverride(const QString &dir)
{
    supportOverride() = dir;
}
