#pragma once

#include "core/platform/platform_services.h"

#include <QLockFile>
#include <memory>

// The desktop implementations of the app's platform services.
class QtWindowService : public WindowService {
public:
    void applyInitialGeometry(QWidget *window, const QSize &size) override;
    void setPreventClose(bool prevent) override { m_prevent = prevent; }
    bool preventClose() const override { return m_prevent; }
    void closeWindow(QWidget *window) override;

private:
    bool m_prevent = false;
};

class QtScreenService : public ScreenService {
public:
    QRect primaryScreenGeometry() const override;
};

class QtFileDialogService : public FileDialogService {
public:
    QString openFile(QWidget *parent, const QString &title, const QString &filter) override;
    QString saveFile(QWidget *parent, const QString &title, const QString &suggested) override;
    QString pickFolder(QWidget *parent, const QString &title) override;
};

class QtPrintService : public PrintService {
public:
    bool printPdf(QWidget *parent, const QString &pdfPath) override;
};

class QtUrlLauncher : public UrlLauncher {
public:
    bool openUrl(const QUrl &url) override;
};

class QtSoundService : public SoundService {
public:
    void playNotification() override;
};

class QtConnectivityService : public ConnectivityService {
public:
    QtConnectivityService();
    bool isOnline() const override;
};

// One lock file per user in the temporary folder; a second process finds it held.
class QtSingleInstanceService : public SingleInstanceService {
public:
    bool isFirstInstance() override;

private:
    std::unique_ptr<QLockFile> m_lock;
};

void registerQtPlatformServices();
