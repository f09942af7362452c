#pragma once

// The main of a widget benchmark: an offscreen QApplication around libbenchmark.
#include <QApplication>
#include <QByteArray>
#include <QElapsedTimer>
#include <QEvent>
#include <QThread>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <functional>

namespace OffscreenBench {

// Times every event the UI thread handles from its event loop (nested deliveries count
// within their outer one): the longest is the longest the thread was kept from its loop.
// Its receiver's class and those of its parents say which it was.
class TimedApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override
    {
        // Other threads deliver their events through here too; only the UI thread's count.
        if (m_depth > 0 || QThread::currentThread() != thread())
            return QApplication::notify(receiver, event);
        ++m_depth;
        // Read now: a deferred delete takes the receiver with it.
        QByteArray className = receiver ? receiver->metaObject()->className() : "?";
        for (QObject *up = receiver ? receiver->parent() : nullptr; up; up = up->parent())
            className += QByteArray(" in ") + up->metaObject()->className();
        const int type = int(event->type());
        QElapsedTimer clock;
        clock.start();
        const bool handled = QApplication::notify(receiver, event);
        if (const qint64 took = clock.nsecsElapsed(); took > m_longest) {
            m_longest = took;
            m_longestWhat = QByteArray(className) + " event " + QByteArray::number(type);
        }
        --m_depth;
        return handled;
    }
    // The longest single event since the last reset, in milliseconds.
    double longestEventMs() const { return double(m_longest) / 1e6; }
    // What that event was: its receiver's class and the event's type.
    QByteArray longestEventWhat() const { return m_longestWhat; }
    void resetLongestEvent()
    {
        m_longest = 0;
        m_longestWhat.clear();
    }

private:
    int m_depth = 0;
    qint64 m_longest = 0;
    QByteArray m_longestWhat;
};

inline TimedApplication *timedApp()
{
    return static_cast<TimedApplication *>(QCoreApplication::instance());
}

// `beforeExit` runs while the QApplication still exists, so fixtures holding
// widgets are released before it goes.
inline int run(int argc, char **argv, const std::function<void()> &beforeExit = {})
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TimedApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (beforeExit)
        beforeExit();
    return 0;
}

} // namespace OffscreenBench
