/*
 * Builds the main window around the page stack and takes it from the first page to shutdown. A
 * close request is first refused and turned into a coroutine that asks for confirmation, covers
 * the window, logs the session out and then closes the window again, this time let through.
 * m_flowRunning keeps a second click from starting another flow, m_closing marks that shutdown has
 * begun, and m_reallyClose opens closeEvent. The window can go during a wait, so coroutines that
 * use members afterwards test a QPointer to it first.
 */
#include "root/my_app.h"

#include "core/logging/logger.h"
#include "core/navigation/global_key_service.h"
#include "core/navigation/navigator.h"
#include "core/navigation/screen_factory.h"
#include "core/platform/platform_services.h"
#include "core/session/session_utils.h"
#include "core/utils/dialog_await.h"
#include "core/utils/fire_and_forget.h"
#include "core/platform/held_keys.h"
#include "core/views/flash_bar.h"
#include "root/app_states.h"
#include "shortcuts/services/global_keyboard_service.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoroSignal>
#include <QCoroTimer>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Without a window service the answer is true, so closing still passes through the confirmation.
bool preventCloseOn()
{
    WindowService *w = PlatformServices::window();
    return w ? w->preventClose() : true;
}

void setPreventClose(bool on)
{
    if (WindowService *w = PlatformServices::window())
        w->setPreventClose(on);
}

} // namespace

MyApp::MyApp(QWidget *parent) : QWidget(parent), m_states(std::make_unique<AppStates>())
{
    setObjectName(QStringLiteral("MyApp"));
    setWindowTitle(QStringLiteral("Brivana"));
    QFont font(QStringLiteral("Calibri"));
    // Only the family changes; the size stays that of the application font.
    font.setPointSizeF(QApplication::font().pointSizeF());
    setFont(font);
    setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Key events that no widget or screen below took rise to the wrapper.
    m_keyboard = new GlobalKeyboardWrapper(this);
    layout->addWidget(m_keyboard);
    m_navigator = new Navigator(m_keyboard);
    m_keyboard->setChild(m_navigator);
    GlobalKeyService::setNavigator(m_navigator);
    // Runs between building the navigator, which it hands on, and pushing the first page, so keys
    // and the flash bar fallback are ready for that page.
    initState();
    m_navigator->push(ScreenFactory::create(QStringLiteral("SplashScreenView"), {false, QString(), QString()}));
}

MyApp::~MyApp()
{
    // Pages go before the state objects they read; the state objects go with
    // the root, so none outlives the Qt application.
    if (GlobalKeyService::navigator() == m_navigator)
        GlobalKeyService::setNavigator(nullptr);
    delete m_navigator;
    m_navigator = nullptr;
    // QWidget's own destructor would delete these children only after the members, m_states
    // included, are gone. The list is a snapshot, so deleting while walking it is sound.
    qDeleteAll(findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
    m_states.reset();
}

void MyApp::initState()
{
    setPreventClose(true);
    GlobalKeyboardService::initialize(m_navigator);
    HeldKeys::install();
    FlashBar::setFallback(this);
    Logger::writeLog(QStringLiteral("STARTUP    | Starting Brivana..."), true);
}

void MyApp::closeEvent(QCloseEvent *event)
{
    // Either flag is enough. With no window service preventCloseOn() stays true, and m_reallyClose
    // alone lets the final close() through.
    if (m_reallyClose || !preventCloseOn()) {
        Logger::flush();
        event->accept();
        return;
    }
    event->ignore();
    onWindowClose();
}

void MyApp::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The overlay is in no layout, so it has to follow the window's size by hand.
    if (m_overlay)
        m_overlay->setGeometry(rect());
}

void MyApp::onWindowClose()
{
    // Covers both an open confirmation and a running cleanup: further clicks on the close button
    // are dropped.
    if (m_flowRunning)
        return;
    fireAndForget(runCloseFlow(), QStringLiteral("window close"));
}

QCoro::Task<void> MyApp::runCloseFlow()
{
    QPointer<MyApp> self(this);
    m_flowRunning = true;
    Logger::writeLog(QStringLiteral("Window close requested, showing confirmation dialog..."));
    if (!GlobalKeyService::currentContext()) {
        Logger::writeLog(QStringLiteral("ERROR: Navigator context is null, cannot show dialog"));
        // The window stays open, and clearing the flag lets the next close request try again.
        m_flowRunning = false;
        Q_EMIT closeFlowFinished();
        co_return;
    }
    const std::optional<bool> result = co_await _showCloseConfirmationDialog();
    // m_flowRunning stays set here on purpose: when m_closing is set, _closeApp() owns the flag
    // and emits closeFlowFinished. The pointer is tested first because m_closing can't be read
    // once the window is gone.
    if (!self || m_closing)
        co_return; // closed meanwhile without confirmation
    Logger::writeLog(QStringLiteral("Dialog result: ")
                     + (result ? (*result ? QStringLiteral("true") : QStringLiteral("false")) : QStringLiteral("null")));
    // A dismissed dialog (no value) counts like Cancel (false); only an explicit true goes on to
    // close.
    if (!result || !*result) {
        Logger::writeLog(QStringLiteral("User cancelled close, keeping app open"));
        m_flowRunning = false;
        Q_EMIT closeFlowFinished();
        co_return;
    }
    co_await _closeApp();
}

void MyApp::closeWithoutConfirmation()
{
    if (m_closing)
        return;
    Logger::writeLog(QStringLiteral("Close requested without confirmation, closing app..."));
    // Set before the dialog is ended, because the flow waiting on it tests this flag when it
    // resumes.
    m_closing = true;
    // An open confirmation is moot now; its flow sees m_closing and steps aside.
    if (m_confirm)
        m_confirm->done(0);
    fireAndForget(_closeApp(), QStringLiteral("close without confirmation"));
}

// Shared end of both close paths. m_closing is never cleared again, so a later
// closeWithoutConfirmation() does nothing.
QCoro::Task<void> MyApp::_closeApp()
{
    QPointer<MyApp> self(this);
    m_closing = true;
    m_flowRunning = true;
    _showClosingLoadingOverlay();
    co_await _performCleanupAndClose();
    // Closing may have destroyed the window, in which case there is no one left to signal.
    if (self) {
        m_flowRunning = false;
        Q_EMIT closeFlowFinished();
    }
}

// Turns the dialog's result code into three answers: 1 gives true, 2 gives false, and anything
// else, such as 0 from Esc or from closeWithoutConfirmation(), gives no value.
QCoro::Task<std::optional<bool>> MyApp::_showCloseConfirmationDialog()
{
    auto *dialog = new QDialog(this);
    m_confirm = dialog;
    dialog->setObjectName(QStringLiteral("closeConfirmationDialog"));
    dialog->setWindowTitle(QStringLiteral("Close Brivana"));
    dialog->setModal(true);
    auto *layout = new QVBoxLayout(dialog);
    auto *title = new QLabel(QStringLiteral("Close Brivana"), dialog);
    title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: bold;"));
    layout->addWidget(title);
    layout->addWidget(new QLabel(QStringLiteral("Are you sure you want to close the application?"), dialog));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
    cancel->setObjectName(QStringLiteral("cancelClose"));
    cancel->setFlat(true);
    auto *closeApp = new QPushButton(QStringLiteral("Close App"), dialog);
    closeApp->setObjectName(QStringLiteral("confirmClose"));
    closeApp->setStyleSheet(QStringLiteral("QPushButton { background: #D32F2F; color: white; padding: 6px 16px; }"));
    buttons->addWidget(cancel);
    buttons->addWidget(closeApp);
    layout->addLayout(buttons);
    // Result codes: 1 = close, 2 = cancel; Esc dismisses (rejected, 0).
    connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->done(2); });
    connect(closeApp, &QPushButton::clicked, dialog, [dialog] { dialog->done(1); });
    // Enter confirms the close.
    closeApp->setDefault(true);
    QPointer<QDialog> guard(dialog);
    const std::optional<int> code = co_await awaitDialog(dialog);
    std::optional<bool> result;
    if (code && *code == 1)
        result = true;
    else if (code && *code == 2)
        result = false;
    // The dialog is a child of the window and may have been deleted with it during the wait.
    if (guard)
        guard->deleteLater();
    co_return result;
}

void MyApp::_showClosingLoadingOverlay()
{
    auto *overlay = new QWidget(this);
    m_overlay = overlay;
    overlay->setObjectName(QStringLiteral("closingOverlay"));
    overlay->setAttribute(Qt::WA_StyledBackground, true);
    overlay->setStyleSheet(QStringLiteral("#closingOverlay { background: rgba(0, 0, 0, 140); }"));
    overlay->setGeometry(rect());
    auto *outer = new QVBoxLayout(overlay);
    auto *box = new QWidget(overlay);
    box->setObjectName(QStringLiteral("closingBox"));
    box->setAttribute(Qt::WA_StyledBackground, true);
    box->setStyleSheet(QStringLiteral("#closingBox { background: white; border-radius: 8px; }"));
    auto *inner = new QVBoxLayout(box);
    auto *spinner = new QProgressBar(box);
    spinner->setRange(0, 0); // busy
    spinner->setTextVisible(false);
    inner->addWidget(spinner);
    auto *title = new QLabel(QStringLiteral("Closing Brivana..."), box);
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: bold;"));
    inner->addWidget(title);
    auto *sub = new QLabel(QStringLiteral("Please wait while we save your data"), box);
    sub->setAlignment(Qt::AlignCenter);
    sub->setStyleSheet(QStringLiteral("font-size: 12px;"));
    inner->addWidget(sub);
    outer->addWidget(box, 0, Qt::AlignCenter);
    overlay->show();
    // Lifts the overlay above its sibling, the keyboard wrapper with the pages; the focus then
    // leaves the page below as well.
    overlay->raise();
    overlay->setFocus();
}

QCoro::Task<void> MyApp::_performCleanupAndClose()
{
    QPointer<MyApp> self(this);
    Logger::writeLog(QStringLiteral("App is closing, performing cleanup..."));
    // The closing logout waits for the server at most SessionUtils::boundedLogoutWait().
    co_await SessionUtils::sessionTimeout(GlobalKeyService::currentContext(), QStringLiteral("Closing Brivana!"), false,
                                          SessionUtils::Kind::Closing);
    // The window may have been destroyed while the logout was awaited.
    if (!self)
        co_return;
    Logger::writeLog(QStringLiteral("Cleanup done, closing app."));
    // Both switches must be set before the window is asked to close, or closeEvent would refuse
    // and the window would stay.
    setPreventClose(false);
    m_reallyClose = true;
    Logger::flush();
    if (WindowService *w = PlatformServices::window())
        w->closeWindow(this);
    else
        close();
}

