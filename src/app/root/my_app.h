#pragma once

#include <QCoroTask>
#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <memory>

class AppStates;
class Navigator;
class GlobalKeyboardWrapper;

// The root view: the main window with the page stack, the application-wide
// state objects (it owns their store, AppStates) and the close flow.
class MyApp : public QWidget {
    Q_OBJECT
public:
    explicit MyApp(QWidget *parent = nullptr);
    ~MyApp() override;

    Navigator *navigator() const { return m_navigator; }
    // Between the root and the navigator: the listener of the global keys.
    GlobalKeyboardWrapper *keyboardWrapper() const { return m_keyboard; }
    AppStates *states() const { return m_states.get(); }

    // The window's close button while close interception is on.
    void onWindowClose();
    QCoro::Task<void> runCloseFlow();
    // The close flow without the confirmation dialog (the host's answer to
    // SIGINT/SIGTERM): overlay, bounded logout, log flushed, window closed.
    // Does nothing while the app is already closing.
    void closeWithoutConfirmation();
    bool isClosing() const { return m_closing; }
    QDialog *closeConfirmationDialog() const { return m_confirm; }
    QWidget *closingOverlay() const { return m_overlay; }

Q_SIGNALS:
    void closeFlowFinished();

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void initState();
    QCoro::Task<std::optional<bool>> _showCloseConfirmationDialog();
    // Overlay, bounded logout, log flushed, window closed.
    QCoro::Task<void> _closeApp();
    void _showClosingLoadingOverlay();
    QCoro::Task<void> _performCleanupAndClose();

    // First member: the state objects are there before any page reads them.
    std::unique_ptr<AppStates> m_states;
    Navigator *m_navigator = nullptr;
    GlobalKeyboardWrapper *m_keyboard = nullptr;
    QPointer<QDialog> m_confirm;
    QPointer<QWidget> m_overlay;
    bool m_closing = false;
    bool m_flowRunning = false;
    bool m_reallyClose = false;
};
