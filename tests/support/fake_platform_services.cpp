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

QCoro::Task<QString> FakeFileDialogService::openFile(QWidget *parent, QString title, QString filter)
{
    requests << Request{QStringLiteral("openFile"), parent, title, filter};
    co_return openAnswer;
}

QCoro::Task<QString> FakeFileDialogService::saveFile(QWidget *parent, QString title, QString suggested)
{
    requests << Request{QStringLiteral("saveFile"), parent, title, suggested};
    co_return saveAnswer;
}

QCoro::Task<QString> FakeFileDialogService::pickFolder(QWidget *parent, QString title)
{
    requests << Request{QStringLiteral("pickFolder"), parent, title, QString()};
    co_return folderAnswer;
}

FakePlatform FakePlatform::install()
{
    FakePlatform p;
    auto window = std::make_unique<FakeWindowService>();
    auto screen = std::make_unique<FakeScreenService>();
    auto fileDialogs = std::make_unique<FakeFileDialogService>();
    auto urls = std::make_unique<FakeUrlLauncher>();
    auto sound = std::make_unique<FakeSoundService>();
    auto connectivity = std::make_unique<FakeConnectivityService>();
    auto single = std::make_unique<FakeSingleInstanceService>();
    p.window = window.get();
    p.screen = screen.get();
    p.fileDialogs = fileDialogs.get();
    p.urls = urls.get();
    p.sound = sound.get();
    p.connectivity = connectivity.get();
    p.singleInstance = single.get();
    PlatformServices::clear();
    PlatformServices::setWindow(std::move(window));
    PlatformServices::setScreen(std::move(screen));
    PlatformServices::setFileDialogs(std::move(fileDialogs));
    PlatformServices::setUrls(std::move(urls));
    PlatformServices::setSound(std::move(sound));
    PlatformServices::setConnectivity(std::move(connectivity));
    PlatformServices::setSingleInstance(std::move(single));
    return p;
}
