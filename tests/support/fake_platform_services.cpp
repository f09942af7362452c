#include "support/fake_platform_services.h"

#include <QWidget>

void FakeWindowService::applyInitialGeometry(QWidget *window, const QSize &size)
{
    appliedSize = size;
    window->resize(size);
    window->show();
}

void FakeWindowService::closeWindow(QWidget *window)
{
    ++closed;
    if (window)
        window->close();
}

FakePlatform FakePlatform::install()
{
    FakePlatform p;
    auto window = std::make_unique<FakeWindowService>();
    auto screen = std::make_unique<FakeScreenService>();
    auto urls = std::make_unique<FakeUrlLauncher>();
    auto connectivity = std::make_unique<FakeConnectivityService>();
    auto single = std::make_unique<FakeSingleInstanceService>();
    p.window = window.get();
    p.screen = screen.get();
    p.urls = urls.get();
    p.connectivity = connectivity.get();
    p.singleInstance = single.get();
    PlatformServices::clear();
    PlatformServices::setWindow(std::move(window));
    PlatformServices::setScreen(std::move(screen));
    PlatformServices::setUrls(std::move(urls));
    PlatformServices::setConnectivity(std::move(connectivity));
    PlatformServices::setSingleInstance(std::move(single));
    return p;
}
