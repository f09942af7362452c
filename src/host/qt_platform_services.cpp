#include "qt_platform_services.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QNetworkInformation>
#include <QPainter>
#include <QPdfDocument>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QWidget>

void QtWindowService::applyInitialGeometry(QWidget *window, const QSize &size)
{
    const QRect display = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry() : QRect();
    window->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                           | Qt::WindowCloseButtonHint);
    window->resize(size);
    window->move(display.x() + (display.width() - size.width()) / 2,
                 display.y() + (display.height() - size.height()) / 2);
    window->show();
    window->raise();
    window->activateWindow();
}

void QtWindowService::closeWindow(QWidget *window)
{
    if (window)
        window->close();
}

QRect QtScreenService::primaryScreenGeometry() const
{
    QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect(0, 0, 1366, 768);
}

QString QtFileDialogService::openFile(QWidget *parent, const QString &title, const QString &filter)
{
    return QFileDialog::getOpenFileName(parent, title, QString(), filter);
}

QString QtFileDialogService::saveFile(QWidget *parent, const QString &title, const QString &suggested)
{
    return QFileDialog::getSaveFileName(parent, title, suggested);
}

QString QtFileDialogService::pickFolder(QWidget *parent, const QString &title)
{
    return QFileDialog::getExistingDirectory(parent, title);
}

bool QtPrintService::printPdf(QWidget *parent, const QString &pdfPath)
{
    QPdfDocument document;
    if (document.load(pdfPath) != QPdfDocument::Error::None)
        return false;
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    for (int page = 0; page < document.pageCount(); ++page) {
        if (page > 0)
            printer.newPage();
        const QRect target = painter.viewport();
        const QImage image = document.render(page, target.size());
        painter.drawImage(target, image);
    }
    painter.end();
    return true;
}

bool QtUrlLauncher::openUrl(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

void QtSoundService::playNotification()
{
    QApplication::beep();
}

QtConnectivityService::QtConnectivityService()
{
    QNetworkInformation::loadDefaultBackend();
}

bool QtConnectivityService::isOnline() const
{
    QNetworkInformation *info = QNetworkInformation::instance();
    if (!info)
        return true; // no backend to ask: assume up rather than block sharing
    return info->reachability() == QNetworkInformation::Reachability::Online
        || info->reachability() == QNetworkInformation::Reachability::Site
        || info->reachability() == QNetworkInformation::Reachability::Local;
}

bool QtSingleInstanceService::isFirstInstance()
{
    if (m_lock)
        return true;
    auto lock = std::make_unique<QLockFile>(QDir::tempPath() + QStringLiteral("/brivna_v0.lock"));
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
        return false;
    m_lock = std::move(lock);
    return true;
}

void registerQtPlatformServices()
{
    PlatformServices::setWindow(std::make_unique<QtWindowService>());
    PlatformServices::setScreen(std::make_unique<QtScreenService>());
    PlatformServices::setFileDialogs(std::make_unique<QtFileDialogService>());
    PlatformServices::setPrinting(std::make_unique<QtPrintService>());
    PlatformServices::setUrls(std::make_unique<QtUrlLauncher>());
    PlatformServices::setSound(std::make_unique<QtSoundService>());
    PlatformServices::setConnectivity(std::make_unique<QtConnectivityService>());
    PlatformServices::setSingleInstance(std::make_unique<QtSingleInstanceService>());
}
