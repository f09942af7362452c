#pragma once

#include <QCoroTask>
#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <memory>

class QPrinter;
class QWidget;

// The services the host program registers at start. The app reaches the
// desktop only through these, so tests can put fakes in their place.

class WindowService {
public:
    virtual ~WindowService() = default;
    // Size, centre and show the main window with a normal title bar, then focus it.
    virtual void applyInitialGeometry(QWidget *window, const QSize &size) = 0;
    virtual void setPreventClose(bool prevent) = 0;
    virtual bool preventClose() const = 0;
    virtual void closeWindow(QWidget *window) = 0;
};

class ScreenService {
public:
    virtual ~ScreenService() = default;
    virtual QRect primaryScreenGeometry() const = 0;
};

// The dialogs are awaited, never run in a nested event loop. Each answer is
// the chosen path, empty when the user cancelled or the parent went away.
class FileDialogService {
public:
    virtual ~FileDialogService() = default;
    // startFolder: where the dialog opens; empty leaves it to the dialog.
    virtual QCoro::Task<QString> openFile(QWidget *parent, QString title, QString filter, QString startFolder = {}) = 0;
    virtual QCoro::Task<QString> saveFile(QWidget *parent, QString title, QString suggested) = 0;
    virtual QCoro::Task<QString> pickFolder(QWidget *parent, QString title) = 0;
};

// The system's print dialog, opened with open() and awaited. The answer is the
// printer the user chose, set up with the page layout the dialog returned, or
// null when the dialog was cancelled or its parent went away. The caller paints
// on it and ends the job.
class PrintService {
public:
    virtual ~PrintService() = default;
    virtual QCoro::Task<std::shared_ptr<QPrinter>> choosePrinter(QWidget *parent, QString jobName) = 0;
};

class UrlLauncher {
public:
    virtual ~UrlLauncher() = default;
    virtual bool openUrl(const QUrl &url) = 0;
};

class SoundService {
public:
    virtual ~SoundService() = default;
    virtual void playNotification() = 0;
};

class ConnectivityService {
public:
    virtual ~ConnectivityService() = default;
    // True when a mobile, Wi-Fi or Ethernet connection is up.
    virtual bool isOnline() const = 0;
};

class SingleInstanceService {
public:
    virtual ~SingleInstanceService() = default;
    // True for the first running instance of the program.
    virtual bool isFirstInstance() = 0;
};

// Registry of the services; the host fills it before calling the app's entry.
class PlatformServices {
public:
    static WindowService *window();
    static ScreenService *screen();
    static FileDialogService *fileDialogs();
    static PrintService *printing();
    static UrlLauncher *urls();
    static SoundService *sound();
    static ConnectivityService *connectivity();
    static SingleInstanceService *singleInstance();

    static void setWindow(std::unique_ptr<WindowService> s);
    static void setScreen(std::unique_ptr<ScreenService> s);
    static void setFileDialogs(std::unique_ptr<FileDialogService> s);
    static void setPrinting(std::unique_ptr<PrintService> s);
    static void setUrls(std::unique_ptr<UrlLauncher> s);
    static void setSound(std::unique_ptr<SoundService> s);
    static void setConnectivity(std::unique_ptr<ConnectivityService> s);
    static void setSingleInstance(std::unique_ptr<SingleInstanceService> s);
    static void clear();
};
