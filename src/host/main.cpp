#include "core/logging/logger.h"
#include "root/app_entry.h"
#include "root/my_app.h"
#include "qt_platform_services.h"
#include "termination_signals.h"

#include <QApplication>
#include <cstdlib>
#include <mimalloc.h>

// The host program: the Qt application, the platform services, then the
// app library's entry. It ends when the main window has closed.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("brivna_v0"));
    QApplication::setOrganizationName(QStringLiteral("Brivana"));
    QApplication::setApplicationVersion(QStringLiteral(BRIVANA_APP_VERSION));
    registerQtPlatformServices();
    // Also keeps the allocator library linked in, which replaces malloc for the whole process.
    Logger::writeLog(QStringLiteral("Allocator: mimalloc %1").arg(mi_version()));
    // Caught from before the window is up; handled once the event loop runs.
    TerminationSignals termination;
    MyApp *root = brivanaAppMain();
    if (!root)
        return 0; // another instance runs; nothing was shown

    // Ctrl+C or a termination request closes the app as its close button
    // does, without asking; a second one while closing ends at once.
    QObject::connect(&termination, &TerminationSignals::received, root, [root](int number) {
        if (!root->isClosing()) {
            Logger::writeLog(QStringLiteral("Signal %1 received, closing app...").arg(number));
            root->closeWithoutConfirmation();
            return;
        }
        Logger::writeLog(QStringLiteral("Signal %1 received again while closing, ending now.").arg(number));
        Logger::flush();
        std::_Exit(128 + number);
    });
    if (!termination.isInstalled())
        Logger::writeLog(QStringLiteral("Cannot install the SIGINT/SIGTERM handlers"));

    const int code = app.exec();
    delete root;
    PlatformServices::clear();
    return code;
}
