#pragma once

#include "widgets/app_icons.h"
#include "widgets/dialogs/overlay_dialog.h"

#include <QCoroTask>
#include <QWidget>
#include <chrono>

class FocusableButton;
class QLabel;
class QTimer;

enum class BackendState { unknown, running, stopped, issue };

// What the badge's dialog offers: its text follows the badge's state; the
// three buttons close it with their code, Escape closes it with none.
class BackendActionsDialog : public OverlayDialog {
    Q_OBJECT
public:
    enum Code { Closed = QDialog::Rejected, Restart = 10, Ping = 11 };

    BackendActionsDialog(BackendState state, QWidget *context);

    static QString messageFor(BackendState state);
    QString title() const;
    QString message() const;
    FocusableButton *closeButton() const { return m_close; }
    FocusableButton *restartButton() const { return m_restart; }
    FocusableButton *pingButton() const { return m_ping; }

private:
    QLabel *m_title = nullptr;
    QLabel *m_message = nullptr;
    FocusableButton *m_close = nullptr;
    FocusableButton *m_restart = nullptr;
    FocusableButton *m_ping = nullptr;
};

// Round badge showing the health of the REST service; a click offers to
// restart the local backend program or to check again. Each badge checks on
// its own: when shown, then on its timer until it goes.
class BackendStatusIndicator : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDiameter = 36;
    static constexpr int kGlyph = 18;

    explicit BackendStatusIndicator(QWidget *parent = nullptr);

    BackendState backendState() const { return m_backendState; }
    static QString tooltipFor(BackendState state);
    static QColor colorFor(BackendState state);
    static AppIcons::Kind iconFor(BackendState state);

    // Previews show a fixed state: no check when shown and no timer.
    void showFixedState(BackendState state);

    // One plain health request; the state changes only while the badge lives.
    QCoro::Task<void> _checkStatus();
    // The dialog, then what its button asks for.
    QCoro::Task<void> _showActions();
    // The restart with its messages, then a health check after a pause.
    QCoro::Task<void> _performRestart();

    // Running while the badge is shown; null before the first show.
    QTimer *healthCheckTimer() const { return m_healthCheckTimer; }

    // How long a health request may take and how long a restart settles
    // before the next check; tests shorten them.
    static std::chrono::milliseconds healthCheckTimeout();
    static std::chrono::milliseconds restartSettleWait();
    static void setWaitsForTesting(std::chrono::milliseconds healthCheckTimeout,
                                   std::chrono::milliseconds restartSettleWait);

Q_SIGNALS:
    // After every finished check, also when the state stays the same.
    void statusChecked(BackendState state);

protected:
    QSize sizeHint() const override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void setBackendState(BackendState state);
    void openActions();

    BackendState m_backendState = BackendState::unknown;
    QTimer *m_healthCheckTimer = nullptr;
    bool m_checks = true;
    bool m_pressed = false;
};
