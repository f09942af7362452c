/*
 * Saves PDF bytes into the documents folder and opens files through the registered launcher.
 * Saving reduces the name to one path component, makes sure the folder exists, clears a link in
 * the way and then writes; each failing step throws, so a returned path means the file was
 * committed.
 */
#include "core/utils/file_handle_api.h"

#include "core/logging/logger.h"
#include "core/platform/platform_services.h"
#include "core/utils/app_paths.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>
#include <stdexcept>

QCoro::Task<bool> FileHandleApi::openFile(QString filePath)
{
    Logger::writeLog(QStringLiteral("inside"));
    UrlLauncher *launcher = PlatformServices::urls();
    co_return launcher && launcher->openUrl(QUrl::fromLocalFile(filePath));
}

QString FileHandleApi::plainFileName(const QString &name)
{
    QString plain = name;
    plain.replace(QLatin1Char('/'), QLatin1Char('_'));
    plain.replace(QLatin1Char('\\'), QLatin1Char('_'));
    // Runs after the separators are replaced: "../a.pdf" becomes ".._a.pdf" and then "__a.pdf".
    plain.replace(QLatin1String(".."), QLatin1String("_"));
    return plain;
}

QCoro::Task<QString> FileHandleApi::saveDocument(QString name, QByteArray pdfBytes)
{
    const QString fileName = plainFileName(name);
    // A lone "." passes plainFileName() unchanged and would name the folder itself.
    if (fileName.isEmpty() || fileName == QLatin1String("."))
        throw std::invalid_argument("not a file name: \"" + name.toStdString() + "\"");
    const QString folder = AppPaths::documentsDir();
    if (!QDir().mkpath(folder))
        throw std::runtime_error("cannot create the documents folder " + folder.toStdString());
    const QString path = QDir(folder).filePath(fileName);
    // A link of that name is replaced, not followed out of the folder.
    if (QFileInfo(path).isSymLink() && !QFile::remove(path))
        throw std::runtime_error("cannot replace " + path.toStdString());
    // QSaveFile writes to a temporary file and renames it on commit(), so a failed write leaves an
    // earlier document intact.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(pdfBytes) != pdfBytes.size() || !file.commit())
        throw std::runtime_error("cannot write " + path.toStdString() + ": " + file.errorString().toStdString());
    co_return path;
}
