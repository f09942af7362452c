/*
 * Test doubles behind the app's platform services. The window, file dialog and print fakes note
 * what they were asked in public fields, then answer from other public fields that a test sets
 * before the app makes the call. No dialog opens, so the coroutines here finish without
 * suspending. FakePlatform::install() swaps the whole set in and hands back plain pointers for
 * inspection, while PlatformServices owns the objects.
 */
#include "support/fake_platform_services.h"

#include <QDir>
#include <QPrinter>
#include <QWidget>

void FakeWindowService::applyInitialGeometry(QWidget *window, const QSize &size)
{
    appliedSize = size;
    window->resize(size);
    window->show();
}

void FakeWindowService::closeWindow(QWidget *window)
{
    // Counted before the null check, so a call without a window still shows up in `closed`.
    ++closed;
    if (window)
        window->close();
}

QCoro::Task<QString> FakeFileDialogService::openFile(QWidget *parent, QString title, QString filter,
                                                    QString startFolder)
{
    // QCoro's Task starts running when called, so the request is on record even before the caller
    // awaits the answer.
    requests << Request{QStringLiteral("openFile"), parent, title, filter, startFolder};
    co_return QString(openAnswer); // a copy: the task moves what it returns
}

QCoro::Task<QString> FakeFileDialogService::saveFile(QWidget *parent, QString title, QString suggested)
{
    requests << Request{QStringLiteral("saveFile"), parent, title, suggested, QString()};
    co_return QString(saveAnswer);
}

QCoro::Task<QString> FakeFileDialogService::pickFolder(QWidget *parent, QString title)
{
    requests << Request{QStringLiteral("pickFolder"), parent, title, QString(), QString()};
    co_return QString(folderAnswer);
}

QCoro::Task<std::shared_ptr<QPrinter>> FakePrintService::choosePrinter(QWidget *, QString jobName)
{
    // Noted ahead of the cancel check: a cancelled print leaves its job name too.
    jobNames << jobName;
    if (cancel)
        co_return std::shared_ptr<QPrinter>();
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setDocName(jobName);
    printer->setOutputFormat(QPrinter::PdfFormat);
    // QPrinter stops writing to a file when given an empty name, hence the fallback. Prints
    // without an outputPath share that one file in the temp folder.
    printer->setOutputFileName(outputPath.isEmpty() ? QDir::temp().filePath(QStringLiteral("fake_print.pdf")) : outputPath);
    co_return printer;
}

FakePlatform FakePlatform::install()
{
    FakePlatform p;
    auto window = std::make_unique<FakeWindowService>();
    auto screen = std::make_unique<FakeScreenService>();
    auto fileDialogs = std::make_unique<FakeFileDialogService>();
    auto printing = std::make_unique<FakePrintService>();
    auto urls = std::make_unique<FakeUrlLauncher>();
    auto sound = std::make_unique<FakeSoundService>();
    auto connectivity = std::make_unique<FakeConnectivityService>();
    auto single = std::make_unique<FakeSingleInstanceService>();
    // The raw pointers must be taken before the moves below, which leave these unique_ptrs null.
    // They own nothing and are good for as long as PlatformServices keeps the fakes.
    p.window = window.get();
    p.screen = screen.get();
    p.fileDialogs = fileDialogs.get();
    p.printing = printing.get();
    p.urls = urls.get();
    p.sound = sound.get();
    p.connectivity = connectivity.get();
    p.singleInstance = single.get();
    PlatformServices::clear();
    PlatformServices::setWindow(std::move(window));
    PlatformServices::setScreen(std::move(screen));
    PlatformServices::setFileDialogs(std::move(fileDialogs));
    PlatformServices::setPrinting(std::move(printing));
    PlatformServices::setUrls(std::move(urls));
    PlatformServices::setSound(std::move(sound));
    PlatformServices::setConnectivity(std::move(connectivity));
    PlatformServices::setSingleInstance(std::move(single));
    return p;
}
