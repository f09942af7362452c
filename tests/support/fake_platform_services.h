#pragma once

#include "core/platform/platform_services.h"

#include <QList>
#include <QUrl>

// Platform services that record what the app asked of them.
class FakeWindowService : public WindowService {
public:
    void applyInitialGeometry(QWidget *window, const QSize &size) override;
    void setPreventClose(bool prevent) override { prevent_ = prevent; }
    bool preventClose() const override { return prevent_; }
    void closeWindow(QWidget *window) override;
    bool prevent_ = false;
    int closed = 0;
    QSize appliedSize;
};

class FakeScreenService : public ScreenService {
public:
    QRect primaryScreenGeometry() const override { return geometry; }
    QRect geometry{0, 0, 1600, 900};
};

// Answers each dialog with the path set beforehand (empty: cancelled) and
// records what was asked.
class FakeFileDialogService : public FileDialogService {
public:
    struct Request {
        QString kind; // "openFile", "saveFile" or "pickFolder"
        QWidget *parent = nullptr;
        QString title;
        QString detail; // the filter, or the suggested name
        QString startFolder;
    };
    QCoro::Task<QString> openFile(QWidget *parent, QString title, QString filter, QString startFolder = {}) override;
    QCoro::Task<QString> saveFile(QWidget *parent, QString title, QString suggested) override;
    QCoro::Task<QString> pickFolder(QWidget *parent, QString title) override;
    QString openAnswer;
    QString saveAnswer;
    QString folderAnswer;
    QList<Request> requests;
};

// Stands for the print dialog: yields a printer writing PDF into outputPath,
// or null when cancel is set, and records the job names asked for.
class FakePrintService : public PrintService {
public:
    QCoro::Task<std::shared_ptr<QPrinter>> choosePrinter(QWidget *parent, QString jobName) override;
    QString outputPath;
    bool cancel = false;
    QStringList jobNames;
};

class FakeUrlLauncher : public UrlLauncher {
public:
    bool openUrl(const QUrl &url) override
    {
        opened << url;
        return succeed;
    }
    QList<QUrl> opened;
    bool succeed = true; // false: no program opened it
};

class FakeSoundService : public SoundService {
public:
    void playNotification() override { ++plays; }
    int plays = 0;
};

class FakeConnectivityService : public ConnectivityService {
public:
    bool isOnline() const override { return online; }
    bool online = true;
};

class FakeSingleInstanceService : public SingleInstanceService {
public:
    bool isFirstInstance() override { return first; }
    bool first = true;
};

// Registers fresh fakes and returns them for inspection.
struct FakePlatform {
    FakeWindowService *window = nullptr;
    FakeScreenService *screen = nullptr;
    FakeFileDialogService *fileDialogs = nullptr;
    FakePrintService *printing = nullptr;
    FakeUrlLauncher *urls = nullptr;
    FakeSoundService *sound = nullptr;
    FakeConnectivityService *connectivity = nullptr;
    FakeSingleInstanceService *singleInstance = nullptr;
    static FakePlatform install();
};
