/*
 * Starts the application: it installs the HTTP overrides, wires the subsystems, stops if another
 * instance runs, then sizes and shows the root view. The instance check comes before MyApp is
 * created, so a second start builds no window. Platform services are preferred, with plain Qt
 * calls as the fallback for screen and window.
 */
#include "root/app_entry.h"

#include "core/logging/logger.h"
#include "core/network/post_http_overrides.h"
#include "core/platform/platform_services.h"
#include "root/app_wiring.h"
#include "root/my_app.h"
#include "widgets/styles.h"

#include <QDialog>
#include <QFont>
#include <QGuiApplication>
#include <QScreen>

MyApp *brivanaAppMain()
{
    PostHttpOverrides::install();
    wireSubsystems();
    if (SingleInstanceService *single = PlatformServices::singleInstance(); single && !single->isFirstInstance()) {
        Logger::writeLog(QStringLiteral("App is already running"));
        return nullptr;
    }
    // Calibri where it is installed, its metric-compatible stand-in elsewhere.
    Styles::installFonts();

    QRect display;
    if (ScreenService *screen = PlatformServices::screen())
        display = screen->primaryScreenGeometry();
    else if (QScreen *primary = QGuiApplication::primaryScreen())
        display = primary->geometry();
    // On a 1920 by 1080 screen this gives 1920 by 1026, which the fallback below centres by moving
    // it down 27 pixels.
    const QSize size(display.width(), static_cast<int>(display.height() * 0.95));

    auto *root = new MyApp;
    if (WindowService *window = PlatformServices::window()) {
        window->applyInitialGeometry(root, size);
    } else {
        root->resize(size);
        root->move(display.x() + (display.width() - size.width()) / 2,
                   display.y() + (display.height() - size.height()) / 2);
        root->show();
        root->activateWindow();
    }
    Logger::init();
    return root;
}
