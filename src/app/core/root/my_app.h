#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class Navigator;
class QDialog;
class GlobalKeyboardWrapper;

// The root view: the main window with the page stack, the application-wide
// state objects (see AppStates) and the close flow.
class MyApp : public QWidget {
    Q_OBJECT
public:
    // Upper bound on how long closing waits for the logout.
    static constexpr int kCloseLogoutTimeoutMs = 5000;

    explicit MyApp(QWidget *parent = nullptr);
    ~MyApp() override;

    Navigator *navigator() const { return m_navigator; }
    // The shared state objects in their fixed order, outermost first.
    static const QStringList &sharedStateNames();

    // The window's close button while close interception is on.
    void onWindowClose();
    QCoro::Task<void> runCloseFlow();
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
    void _showClosingLoadingOverlay();
    QCoro::Task<void> _performCleanupAndClose();

    Navigator *m_navigator = nullptr;
    GlobalKeyboardWrapper *m_keyboard = nullptr;
    QPointer<QDialog> m_confirm;
    QPointer<QWidget> m_overlay;
    bool m_closing = false;
    bool m_flowRunning = false;
    bool m_reallyClose = false;
};
