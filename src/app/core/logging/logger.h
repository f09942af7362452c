#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>

class QTimer;

// Cuts a text longer than 400 characters to its first 400 followed by "...".
QString trimMessage(const QString &text);

// Takes the lines written on its own thread while it lives, instead of the log, so work
// on the pool's threads can log through the usual calls; the UI thread, which owns the
// log, writes them afterwards with Logger::writeCaptured in their order.
class LogCapture {
public:
    struct Line {
        QString message;
        bool printConsole = false;
    };
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    QList<Line> takeLines() { return std::exchange(m_lines, {}); }

private:
    friend class Logger;
    QList<Line> m_lines;
    LogCapture *m_outer = nullptr;
};

// The application log: lines wait in memory and are appended to a dated file
// in "<documents>/logs" once a minute; files roll over at 10 MiB.
class Logger {
public:
    static constexpr qint64 kRollOverBytes = 10485760;
    static constexpr int kKeepDays = 30;
    static constexpr int kFlushIntervalMs = 60000;
    // Bound on the buffer while no file can be written, so memory stays flat.
    static constexpr int kMaxBufferedLines = 20000;

    static void writeLog(const QString &message, bool printConsole = false);
    // Lines a LogCapture took on another thread, stamped now.
    static void writeCaptured(const QList<LogCapture::Line> &lines);

    // Prepares the folder and the current file, then starts the flush timer.
    // Returns false when the folder or file could not be prepared.
    static bool init();

    static std::optional<QString> getLatestLogFile(const QString &folderName);
    static std::optional<QString> getCombinedLogs(const QStringList &folderNames);

    // Appends the buffered lines to the current file (also used when the window closes).
    static void flush();

    // Line as written: local date and time, a space, the message, trimmed.
    static QString addDateTimeToLogMessage(const QString &message);

    static QString logFolder();
    static QString currentFile();
    static int currentRunningNumber();
    static QStringList bufferedLines();

    // Test hooks.
    static void resetForTesting();
    static void setTodayForTesting(std::function<QDate()> today);

private:
    static void setupLogFile();
    static void cleanupOldLogs(const QString &folder);
    static void chooseLatestLogFile(const QString &folder, const QString &date);
    static void startBufferFlushTimer();
};
