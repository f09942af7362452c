/*
 * Holds the one instance of each platform service for the whole program. A setter takes ownership
 * and a getter lends a plain pointer, which is null until a service is set. They all go through
 * one Registry, and no lock guards it.
 */
#include "core/platform/platform_services.h"

namespace {
struct Registry {
    std::unique_ptr<WindowService> window;
    std::unique_ptr<ScreenService> screen;
    std::unique_ptr<FileDialogService> fileDialogs;
    std::unique_ptr<PrintService> printing;
    std::unique_ptr<UrlLauncher> urls;
    std::unique_ptr<SoundService> sound;
    std::unique_ptr<ConnectivityService> connectivity;
    std::unique_ptr<SingleInstanceService> singleInstance;
};
Registry &reg()
{
    // Created on the first call, so static initialisers elsewhere may use it in any order.
    static Registry r;
    return r;
}
} // namespace

WindowService *PlatformServices::window() { return reg().window.get(); }
ScreenService *PlatformServices::screen() { return reg().screen.get(); }
FileDialogService *PlatformServices::fileDialogs() { return reg().fileDialogs.get(); }
PrintService *PlatformServices::printing() { return reg().printing.get(); }
UrlLauncher *PlatformServices::urls() { return reg().urls.get(); }
SoundService *PlatformServices::sound() { return reg().sound.get(); }
ConnectivityService *PlatformServices::connectivity() { return reg().connectivity.get(); }
SingleInstanceService *PlatformServices::singleInstance() { return reg().singleInstance.get(); }

// Setting a service destroys the one it replaces, so pointers obtained earlier from the getter
// must not be used afterwards; passing null removes the service.
void PlatformServices::setWindow(std::unique_ptr<WindowService> s) { reg().window = std::move(s); }
void PlatformServices::setScreen(std::unique_ptr<ScreenService> s) { reg().screen = std::move(s); }
void PlatformServices::setFileDialogs(std::unique_ptr<FileDialogService> s) { reg().fileDialogs = std::move(s); }
void PlatformServices::setPrinting(std::unique_ptr<PrintService> s) { reg().printing = std::move(s); }
void PlatformServices::setUrls(std::unique_ptr<UrlLauncher> s) { reg().urls = std::move(s); }
void PlatformServices::setSound(std::unique_ptr<SoundService> s) { reg().sound = std::move(s); }
void PlatformServices::setConnectivity(std::unique_ptr<ConnectivityService> s) { reg().connectivity = std::move(s); }
void PlatformServices::setSingleInstance(std::unique_ptr<SingleInstanceService> s) { reg().singleInstance = std::move(s); }
// Assigning an empty Registry destroys the services in the order of their declaration, window
// first, each slot being null by the time its service is destroyed.
void PlatformServices::clear() { reg() = Registry{}; }
