/*
 * Backs the app's platform interfaces with Qt: windows, screen, dialogs, links, sound, network
 * state and the single-instance lock. The dialog services are coroutines that create a dialog,
 * suspend in awaitDialog() and read the answer after resuming; the dialog may be gone by then, so
 * it is watched through a QPointer. The sound and lock services keep state between calls, the
 * others little or none. registerQtPlatformServices() hands ownership of one object of each kind
 * to PlatformServices.
 */
#include "qt_platform_services.h"

#include "core/utils/dialog_await.h"

#include <QApplication>
#include <QAudioDevice>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QMediaDevices>
#include <QNetworkInformation>
#include <QPrintDialog>
#include <QPrinter>
#include <QPointer>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>
#include <QWidget>
#include <unistd.h>

namespace {

// Leaves the dialog unshown, so that callers can still set a filter, a folder or options before
// chosenPath() awaits it.
QFileDialog *newFileDialog(QWidget *parent, const QString &title, QFileDialog::FileMode mode,
                           QFileDialog::AcceptMode accept)
{
    auto *dialog = new QFileDialog(parent, title);
    dialog->setAttribute(Qt::WA_DeleteOnClose, false); // awaited: deleted after its answer
    dialog->setFileMode(mode);
    dialog->setAcceptMode(accept);
    return dialog;
}

// Gives the first selected path, or an empty string when the dialog was cancelled, was destroyed
// or had nothing selected. It also disposes of the dialog, so callers must not touch it
// afterwards. The owner window is looked up before the suspension, because the dialog may not be
// there to ask later.
QCoro::Task<QString> chosenPath(QFileDialog *dialog)
{
    QPointer<QFileDialog> guard(dialog);
    QPointer<QWidget> owner = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
    const std::optional<int> code = co_await awaitDialog(dialog);
    // Without a window manager nobody hands the keys back to the window the
    // dialog belonged to; the caller's next field would wait for them for ever.
    if (owner && owner->isVisible() && !owner->isActiveWindow()) {
        owner->activateWindow();
        // Where the window had the keys back already, no focus event tells Qt so.
        QTimer::singleShot(100, owner, [owner] {
            // Checked again, because within the 100 ms the owner may have been destroyed or
            // hidden, or another window may have become active.
            if (owner && owner->isVisible() && !QApplication::activeWindow())
                QApplication::setActiveWindow(owner);
        });
    }
    QString path;
    if (guard && code == QDialog::Accepted && !guard->selectedFiles().isEmpty())
        path = guard->selectedFiles().constFirst();
    // Deletion is left to the event loop, since this coroutine may be resuming from within one of
    // the dialog's own signals.
    if (guard)
        guard->deleteLater();
    co_return path;
}

} // namespace

void QtWindowService::applyInitialGeometry(QWidget *window, const QSize &size)
{
    const QRect display = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry() : QRect();
    // Set before show(), because changing the flags of a visible window hides it.
    window->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                           | Qt::WindowCloseButtonHint);
    window->resize(size);
    // Centred on the primary screen: a window 1000 wide on a screen 1920 wide starting at x 0 goes
    // to (1920 - 1000) / 2 = 460.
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
    // Without a screen callers still get a rectangle with a real size to calculate with.
    return screen ? screen->geometry() : QRect(0, 0, 1366, 768);
}

// The strings are taken by value, so the coroutine has its own copies while it is suspended. An
// empty filter or folder leaves the dialog's default in place.
QCoro::Task<QString> QtFileDialogService::openFile(QWidget *parent, QString title, QString filter, QString startFolder)
{
    QFileDialog *dialog = newFileDialog(parent, title, QFileDialog::ExistingFile, QFileDialog::AcceptOpen);
    if (!filter.isEmpty())
        dialog->setNameFilter(filter);
    if (!startFolder.isEmpty())
        dialog->setDirectory(startFolder);
    co_return co_await chosenPath(dialog);
}

QCoro::Task<QString> QtFileDialogService::saveFile(QWidget *parent, QString title, QString suggested)
{
    // AnyFile accepts a name that does not exist yet, which ExistingFile would refuse.
    QFileDialog *dialog = newFileDialog(parent, title, QFileDialog::AnyFile, QFileDialog::AcceptSave);
    if (!suggested.isEmpty())
        dialog->selectFile(suggested);
    co_return co_await chosenPath(dialog);
}

QCoro::Task<QString> QtFileDialogService::pickFolder(QWidget *parent, QString title)
{
    QFileDialog *dialog = newFileDialog(parent, title, QFileDialog::Directory, QFileDialog::AcceptOpen);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    co_return co_await chosenPath(dialog);
}

// The dialog writes the user's choices into the printer it was built on, so accepting returns that
// same object. Any other outcome returns a null pointer, which callers must check for.
QCoro::Task<std::shared_ptr<QPrinter>> QtPrintService::choosePrinter(QWidget *parent, QString jobName)
{
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setDocName(jobName);
    auto *dialog = new QPrintDialog(printer.get(), parent);
    // The dialog points at the printer until it is gone, however late that is.
    QObject::connect(dialog, &QObject::destroyed, dialog, [printer] {});
    QPointer<QPrintDialog> guard(dialog);
    const std::optional<int> code = co_await awaitDialog(dialog);
    if (guard)
        guard->deleteLater();
    // An empty optional also differs from Accepted, so a dialog that gave no answer counts as
    // cancelled.
    if (code != QDialog::Accepted)
        co_return std::shared_ptr<QPrinter>();
    co_return printer;
}

bool QtUrlLauncher::openUrl(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

QUrl QtSoundService::notificationSource()
{
    return QUrl(QStringLiteral("qrc:/sounds/notification.wav"));
}

// An empty beep is replaced by the application's own, so playLoaded() can call m_beep without a
// check.
QtSoundService::QtSoundService(QUrl source, std::function<void()> beep)
    : m_source(std::move(source)), m_beep(beep ? std::move(beep) : [] { QApplication::beep(); })
{
}

QtSoundService::~QtSoundService() = default;

QSoundEffect::Status QtSoundService::status() const
{
    return m_effect ? m_effect->status() : QSoundEffect::Null;
}

// Plays or beeps at once when the effect is loaded or has failed; otherwise it leaves a request
// for the status handler. The request is a flag, not a count, so several calls during loading lead
// to one play.
void QtSoundService::playNotification()
{
    // Loaded at the first play, not at start: a shop without sound never
    // opens the audio system.
    if (!m_effect) {
        m_effect = std::make_unique<QSoundEffect>();
        QObject::connect(m_effect.get(), &QSoundEffect::statusChanged, m_effect.get(), [this] {
            if (!m_pending)
                return;
            const QSoundEffect::Status s = m_effect->status();
            if (s == QSoundEffect::Ready || s == QSoundEffect::Error) {
                // Cleared first, so a later status change does not play the sound again.
                m_pending = false;
                playLoaded();
            }
        });
        // Set after the handler is connected. If loading ends within this call, the handler finds
        // nothing pending and the switch below does the playing instead.
        m_effect->setSource(m_source);
    }
    switch (m_effect->status()) {
    case QSoundEffect::Ready:
    case QSoundEffect::Error:
        playLoaded();
        break;
    case QSoundEffect::Null:
    case QSoundEffect::Loading:
        m_pending = true;
        break;
    }
}

void QtSoundService::playLoaded()
{
    // Without an output device the effect would "play" into nothing.
    if (m_effect->status() != QSoundEffect::Ready || QMediaDevices::defaultAudioOutput().isNull()) {
        m_beep();
        return;
    }
    // Chosen at each play, so the sound follows a change of the default output.
    m_effect->setAudioDevice(QMediaDevices::defaultAudioOutput());
    m_effect->play();
}

QtConnectivityService::QtConnectivityService()
{
    // QNetworkInformation::instance() is null until a backend has been loaded, so this comes
    // before the first isOnline().
    QNetworkInformation::loadDefaultBackend();
}

bool QtConnectivityService::isOnline() const
{
    QNetworkInformation *info = QNetworkInformation::instance();
    if (!info)
        return true; // no backend to ask: assume up rather than block sharing
    // A network that reaches only the site or local machines counts as online too; Disconnected
    // and Unknown do not.
    return info->reachability() == QNetworkInformation::Reachability::Online
        || info->reachability() == QNetworkInformation::Reachability::Site
        || info->reachability() == QNetworkInformation::Reachability::Local;
}

QtSingleInstanceService::QtSingleInstanceService(QString lockPath) : m_path(std::move(lockPath)) {}

QString QtSingleInstanceService::defaultLockPath()
{
    // Qt checks the runtime folder is the user's own and 0700.
    if (qEnvironmentVariableIsSet("XDG_RUNTIME_DIR")) {
        const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        if (!runtime.isEmpty())
            return runtime + QStringLiteral("/brivna_v0.lock");
    }
    return QDir::tempPath() + QStringLiteral("/brivna_v0-%1.lock").arg(::getuid());
}

bool QtSingleInstanceService::isFirstInstance()
{
    // A repeated call must not try again: a new QLockFile would find the file held by this very
    // process and the answer would turn to false.
    if (m_lock)
        return true;
    auto lock = std::make_unique<QLockFile>(m_path);
    lock->setStaleLockTime(0); // held as long as its process lives, however long
    // A timeout of 0 means a single attempt, so a second process gets its answer without waiting.
    if (!lock->tryLock(0))
        return false;
    // QLockFile releases the lock in its destructor, so it has to live in the service and not end
    // with this function.
    m_lock = std::move(lock);
    return true;
}

// main() calls this once the QApplication exists and before the app library's entry, and clears
// the services after the event loop has ended.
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
