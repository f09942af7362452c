/*
 * Opens a bill's PDF in its default application, provided that WhatsApp Desktop is found on the
 * disk. sendPdfToWhatsapp() resolves the file's path, lets findWhatsAppPath() try the install
 * paths, and stops with a log line when there is no match. File checks go through fileExists(),
 * which prefers the probe set by setFileProbe(); that probe is shared by the whole process and
 * stays until it is replaced.
 */
#include "printing/services/whatsapp_utils.h"

#include "core/logging/logger.h"
#include "core/platform/process_control.h"
#include "printing/pdf/bill_file_name.h"
#include "printing/pdf/pdf_generator.h"

#include <QDir>
#include <QFileInfo>
#include <exception>

namespace {

bool systemFileExists([[maybe_unused]] const QString &path)
{
#ifdef Q_OS_WIN
    return QFileInfo(path).isFile();
#else
    // "C:\..." would be a relative name here: never the Windows application.
    return false;
#endif
}

// Returning a reference to the static lets setFileProbe() replace it in place. It starts out
// empty.
WhatsappUtils::FileProbe &probe()
{
    static WhatsappUtils::FileProbe current;
    return current;
}

} // namespace

const QStringList &WhatsappUtils::installPaths()
{
    // Entries are compared as whole paths without wildcards, so a versioned folder matches only
    // the exact name listed.
    static const QStringList paths{
        QStringLiteral("C:\\Program Files\\WindowsApps\\WhatsApp.exe"),
        QStringLiteral("C:\\Program Files (x86)\\WindowsApps\\WhatsApp.exe"),
        QStringLiteral("C:\\Program Files\\WindowsApps\\5319275A.WhatsAppDesktop_2.2508.5.0_x64__cv1g1gvanyjgm\\WhatsApp.exe"),
        QStringLiteral("C:\\Program Files\\WindowsApps\\5319275A.WhatsAppDesktop_2.2509.4.0_x64__cv1g1gvanyjgm\\WhatsApp.exe"),
    };
    return paths;
}

void WhatsappUtils::setFileProbe(FileProbe probeFunction)
{
    probe() = std::move(probeFunction);
}

bool WhatsappUtils::fileExists(const QString &path)
{
    // Calling an empty std::function would throw, hence the test before the call.
    return probe() ? probe()(path) : systemFileExists(path);
}

QString WhatsappUtils::findWhatsAppPath()
{
    // A probe that throws ends the search, and the result is the same empty path as for no match.
    try {
        for (const QString &path : installPaths()) {
            if (fileExists(path)) {
                Logger::writeLog(QStringLiteral("WhatsApp found at: ") + path);
                return path;
            }
        }
        Logger::writeLog(QStringLiteral("WhatsApp not found in common paths."));
    } catch (const std::exception &e) {
        Logger::writeLog(QStringLiteral("Error finding WhatsApp path: ") + QString::fromUtf8(e.what()));
    }
    return {};
}

QCoro::Task<void> pdf_generator::sendPdfToWhatsapp(QString fileName)
{
    const QString path = bill_file_name::documentsFilePath(fileName);
    const QString app = WhatsappUtils::findWhatsAppPath();
    if (app.isEmpty() || !WhatsappUtils::fileExists(app)) {
        Logger::writeLog(QStringLiteral("WhatsApp Desktop not found!"));
        co_return;
    }
    // The explorer opens the PDF with its default application; nobody waits for it.
    const StartResult started = ProcessControl::instance()->startDetached(
        QStringLiteral("explorer"), {QDir::toNativeSeparators(path)}, QString());
    // A successful start means only that the process was launched, not that the PDF was shown.
    Logger::writeLog(QStringLiteral("Sell PDF via whatsapp, Result: ") +
                     (started.ok() ? QStringLiteral("started as process %1").arg(started.pid) : started.error));
    co_return;
}
