#pragma once

#include "core/platform/platform_services.h"

#include <QLockFile>
#include <QSoundEffect>
#include <QUrl>
#include <functional>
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

// Qt's file dialogs opened with open() and awaited; a dialog is deleted after
// its answer, or goes with its parent when that is destroyed first.
class QtFileDialogService : public FileDialogService {
public:
    QCoro::Task<QString> openFile(QWidget *parent, QString title, QString filter, QString startFolder = {}) override;
    QCoro::Task<QString> saveFile(QWidget *parent, QString title, QString suggested) override;
    QCoro::Task<QString> pickFolder(QWidget *parent, QString title) override;
};

class QtPrintService : public PrintService {
public:
    QCoro::Task<std::shared_ptr<QPrinter>> choosePrinter(QWidget *parent, QString jobName) override;
};

class QtUrlLauncher : public UrlLauncher {
public:
    bool openUrl(const QUrl &url) override;
};

// Plays our chime through Qt Multimedia; beeps instead when there is no
// audio output or the sound cannot be loaded. Never fails loudly: a missing
// sound is no reason to disturb the shop.
class QtSoundService : public SoundService {
public:
    // "qrc:/sounds/notification.wav", built into the host.
    static QUrl notificationSource();

    explicit QtSoundService(QUrl source = notificationSource(), std::function<void()> beep = {});
    ~QtSoundService() override;
    void playNotification() override;

    // The effect's load state; Null until the first play asks for it.
    QSoundEffect::Status status() const;

private:
    void playLoaded();

    QUrl m_source;
    std::function<void()> m_beep;
    std::unique_ptr<QSoundEffect> m_effect;
    bool m_pending = false; // a play waits for the sound to load
};

class QtConnectivityService : public ConnectivityService {
public:
    QtConnectivityService();
    bool isOnline() const override;
};

// One lock file per user; a second process of the same user finds it held,
// another user has a lock of their own. A lock left by a dead process is stale
// and taken over.
class QtSingleInstanceService : public SingleInstanceService {
public:
    explicit QtSingleInstanceService(QString lockPath = defaultLockPath());
    bool isFirstInstance() override;
    QString lockPath() const { return m_path; }

    // The user's runtime folder when XDG_RUNTIME_DIR names one, otherwise the
    // temporary folder with the user's ID in the file name.
    static QString defaultLockPath();

private:
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
};

void registerQtPlatformServices();
