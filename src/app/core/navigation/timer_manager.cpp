/*
 * Runs a single-shot timer that newTimer() creates on first use and restarts on later calls, while
 * dispose() only stops it.
 */
#include "core/navigation/timer_manager.h"

#include "core/logging/logger.h"

TimerManager::TimerManager(QObject *parent) : QObject(parent) {}

TimerManager::~TimerManager() = default;

void TimerManager::newTimer()
{
    if (!m_timer) {
        m_timer = new QTimer(this);
        m_timer->setSingleShot(true);
    }
    // Starting a running QTimer restarts it, so the full 1800 * 1000 = 1,800,000 ms count from the
    // latest call.
    m_timer->start(kTimeoutSeconds * 1000);
    ++m_starts;
}

void TimerManager::justDispose()
{
    if (m_timer)
        m_timer->stop();
    Logger::writeLog(QStringLiteral("Timer disposed."));
    newTimer();
}

void TimerManager::dispose()
{
    if (m_timer)
        m_timer->stop();
    Logger::writeLog(QStringLiteral("Timer disposed."));
}

bool TimerManager::isRunning() const
{
    return m_timer && m_timer->isActive();
}

TimerManager &TimerManager::shared()
{
    static TimerManager *instance = new TimerManager(); // lives as long as the process
    return *instance;
}
