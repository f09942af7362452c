#pragma once

#include <QObject>
#include <QTimer>

// The session inactivity timer: one 1,800-second one-shot timer, restarted
// before every request. Its expiry has no effect.
class TimerManager : public QObject {
    Q_OBJECT
public:
    static constexpr int kTimeoutSeconds = 1800;
    explicit TimerManager(QObject *parent = nullptr);
    ~TimerManager() override;

    void newTimer();
    void justDispose(); // cancel, log, start again
    void dispose();     // cancel, stop observing, log
    bool isRunning() const;
    int startCount() const { return m_starts; }

    // The one application-wide timer the REST wrapper restarts.
    static TimerManager &shared();

private:
    QTimer *m_timer = nullptr;
    int m_starts = 0;
};
