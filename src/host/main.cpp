#include "root/app_entry.h"
#include "root/my_app.h"
#include "qt_platform_services.h"

#include <QApplication>

// The host program: the Qt application, the platform services, then the
// app library's entry. It ends when the main window has closed.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("brivna_v0"));
    QApplication::setOrganizationName(QStringLiteral("Brivana"));
    QApplication::setApplicationVersion(QStringLiteral(BRIVANA_APP_VERSION));
    registerQtPlatformServices();
    MyApp *root = brivanaAppMain();
    if (!root)
        return 0; // another instance runs; nothing was shown
    const int code = app.exec();
    delete root;
    PlatformServices::clear();
    return code;
}
