/*
 * Stamps log lines, holds them in a memory buffer and appends them to a dated file when the flush
 * timer fires. The buffer, current file, running number, timer and date source sit in one LogState
 * without a lock, so one thread must own them; other threads collect lines in a LogCapture for
 * that owner to write. init() must succeed before flush() has a file to write to, and lines logged
 * earlier wait in the buffer. getCombinedLogs() flushes first, then zips the newest file of each
 * named folder.
 */
#include "core/logging/logger.h"

#include "core/utils/app_paths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <zip.h>

namespace {

struct LogState {
    QStringList buffer;
    QString currentFile;
    int runningNumber = 1;
    QTimer *flushTimer = nullptr;
    std::function<QDate()> today = [] { return QDate::currentDate(); };
};

// Built on first use, so a line logged during start-up finds a ready state whatever the order of
// static initialisation.
LogState &state()
{
    static LogState s;
    return s;
}

const QString kPrefix = QStringLiteral("error_logs_");

// For date 2024-05-01 and number 2 this gives "<folder>/error_logs_2024-05-01_2.txt".
// chooseLatestLogFile reads the number back from this pattern, so the two must change together.
QString fileFor(const QString &folder, const QString &date, int number)
{
    return folder + QStringLiteral("/") + kPrefix + date + QStringLiteral("_") + QString::number(number)
        + QStringLiteral(".txt");
}

// Creates an empty file when there is none and leaves the content of an existing one alone.
bool ensureFile(const QString &path)
{
    QFile f(path);
    if (f.exists())
        return true;
    return f.open(QIODevice::WriteOnly | QIODevice::Append);
}

} // namespace

QString trimMessage(const QString &text)
{
    if (text.size() <= 400)
        return text;
    return text.left(400) + QStringLiteral("...");
}

QString Logger::addDateTimeToLogMessage(const QString &message)
{
    using namespace std::chrono;
    const auto now = system_clock::now();
    const auto micros = duration_cast<microseconds>(now.time_since_epoch()).count();
    // Local-time conversion is slow; it changes only once a second.
    static qint64 cachedSecond = -1;
    static QString cachedStamp;
    // 1700000000123045 microseconds split into second 1700000000, milliseconds 123 and
    // microseconds 45, written as ".123045".
    const qint64 second = micros / 1000000;
    if (second != cachedSecond) {
        cachedSecond = second;
        cachedStamp = QDateTime::fromSecsSinceEpoch(second).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    // Digits written by hand: a file import logs a line or two per row.
    char digits[8];
    const auto put3 = [&digits](int at, int value) {
        digits[at] = char('0' + value / 100);
        digits[at + 1] = char('0' + value / 10 % 10);
        digits[at + 2] = char('0' + value % 10);
    };
    digits[0] = '.';
    put3(1, static_cast<int>((micros / 1000) % 1000));
    qsizetype length = 4;
    // Whole milliseconds stop after three digits, as in ".123". The longest form is a point, six
    // digits and a space, which fills the eight bytes exactly.
    if (const int us = static_cast<int>(micros % 1000); us != 0) {
        put3(4, us);
        length = 7;
    }
    digits[length] = ' ';
    QString line;
    line.reserve(cachedStamp.size() + length + 1 + message.size());
    line.append(cachedStamp).append(QLatin1StringView(digits, length + 1)).append(message);
    return line;
}

namespace {
// One pointer per thread, so a capture on a pool thread does not divert lines logged elsewhere.
thread_local LogCapture *t_capture = nullptr;
}

// Captures nest: the new one remembers the one it displaces, and its destructor puts that back.
// They must therefore end in reverse order, on the thread that created them.
LogCapture::LogCapture() : m_outer(t_capture)
{
    t_capture = this;
}

// Lines not fetched with takeLines() by now are lost; they are not handed to the outer capture.
LogCapture::~LogCapture()
{
    t_capture = m_outer;
}

// Goes through writeLog, so a capture active on the calling thread would take these lines in turn.
void Logger::writeCaptured(const QList<LogCapture::Line> &lines)
{
    for (const LogCapture::Line &line : lines)
        writeLog(line.message, line.printConsole);
}

void Logger::writeLog(const QString &message, bool printConsole)
{
    // Keeps the raw message: stamping and trimming wait until the owner writes it, which keeps the
    // shared buffer and the cached stamp off this thread.
    if (t_capture) {
        t_capture->m_lines.append({message, printConsole});
        return;
    }
    // The stamp counts towards the 400 characters. With microseconds it takes 27, leaving 373 for
    // the message before it is cut.
    const QString line = trimMessage(addDateTimeToLogMessage(message));
    auto &s = state();
    s.buffer.append(line);
    // The oldest line gives way, so the latest messages survive a long spell without a writable
    // file.
    if (s.buffer.size() > kMaxBufferedLines)
        s.buffer.removeFirst();
    if (printConsole) {
        const QByteArray bytes = line.toUtf8();
        std::fprintf(stdout, "%s\n", bytes.constData());
        std::fflush(stdout);
    }
}

QString Logger::logFolder()
{
    return AppPaths::documentsDir() + QStringLiteral("/logs");
}

QString Logger::currentFile()
{
    return state().currentFile;
}

int Logger::currentRunningNumber()
{
    return state().runningNumber;
}

QStringList Logger::bufferedLines()
{
    return state().buffer;
}

bool Logger::init()
{
    setupLogFile();
    // setupLogFile reports nothing itself; an empty current file is the sign that it failed.
    if (state().currentFile.isEmpty())
        return false;
    startBufferFlushTimer();
    return true;
}

void Logger::setupLogFile()
{
    const QString folder = logFolder();
    if (!QDir().mkpath(folder)) {
        // With no file yet, this line waits in the buffer and can be written after a later
        // successful init().
        writeLog(QStringLiteral("LOGGER     | could not create log folder ") + folder);
        return;
    }
    cleanupOldLogs(folder);
    chooseLatestLogFile(folder, state().today().toString(QStringLiteral("yyyy-MM-dd")));
}

void Logger::cleanupOldLogs(const QString &folder)
{
    // Only our own files: the documents folder is the user's, and so may be this one.
    const QDateTime now = QDateTime::currentDateTime();
    const QFileInfoList files = QDir(folder).entryInfoList({kPrefix + QStringLiteral("*")}, QDir::Files);
    for (const QFileInfo &fi : files) {
        // Integer division counts full days: a file 30 days and 23 hours old gives 30 and stays,
        // one of 31 days goes.
        const qint64 days = fi.lastModified().secsTo(now) / 86400;
        if (days > kKeepDays && !QFile::remove(fi.absoluteFilePath()))
            writeLog(QStringLiteral("LOGGER     | could not delete old log ") + fi.fileName());
    }
}

// Continues today's highest-numbered file after a restart: with _1 and _3 present it picks _3.
// With none for the date it starts at 1.
void Logger::chooseLatestLogFile(const QString &folder, const QString &date)
{
    static const QRegularExpression numberRe(QStringLiteral("_([0-9]+)\\.txt"));
    int largest = 0;
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files);
    for (const QFileInfo &fi : files) {
        const QString path = fi.absoluteFilePath();
        if (!path.contains(kPrefix + date))
            continue;
        int number = 1;
        const auto m = numberRe.match(path);
        if (m.hasMatch()) {
            bool ok = false;
            const int n = m.captured(1).toInt(&ok);
            // A number too large for int fails to convert and counts as 1.
            if (ok)
                number = n;
        }
        largest = std::max(largest, number);
    }
    const int number = largest > 0 ? largest : 1;
    const QString path = fileFor(folder, date, number);
    if (!ensureFile(path)) {
        writeLog(QStringLiteral("LOGGER     | could not create log file ") + path);
        return;
    }
    // Set only once the file exists, so flush() is not pointed at a path that could not be
    // created.
    state().runningNumber = number;
    state().currentFile = path;
}

void Logger::startBufferFlushTimer()
{
    auto &s = state();
    // A second init() keeps the running timer, so flushes are not doubled.
    if (s.flushTimer)
        return;
    // Has no parent, so resetForTesting deletes it by hand. It fires only while its thread runs an
    // event loop.
    s.flushTimer = new QTimer();
    s.flushTimer->setInterval(kFlushIntervalMs);
    QObject::connect(s.flushTimer, &QTimer::timeout, [] { flush(); });
    s.flushTimer->start();
}

void Logger::flush()
{
    auto &s = state();
    if (s.currentFile.isEmpty() || s.buffer.isEmpty())
        return;
    const qsizetype taken = s.buffer.size();
    // The closing line break makes the next flush start on a line of its own.
    const QByteArray text = (s.buffer.mid(0, taken).join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();

    const qint64 size = QFileInfo(s.currentFile).size();
    // Checked before writing: 10485700 bytes plus 100 exceeds 10485760 and moves to the next file,
    // while a sum of exactly 10485760 still fits. The new name takes today's date, but the number
    // simply goes on from the last one.
    if (size + text.size() > kRollOverBytes) {
        const int next = s.runningNumber + 1;
        const QString path = fileFor(QFileInfo(s.currentFile).absolutePath(),
                                     s.today().toString(QStringLiteral("yyyy-MM-dd")), next);
        // Leaves number, file and buffer as they were, so the next flush tries again.
        if (!ensureFile(path))
            return;
        s.runningNumber = next;
        s.currentFile = path;
    }
    QFile f(s.currentFile);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    if (f.write(text) != text.size())
        return;
    f.close();
    // Lines leave the buffer only after the write succeeded; the earlier returns keep them for
    // another attempt.
    s.buffer.erase(s.buffer.begin(), s.buffer.begin() + std::min(taken, s.buffer.size()));
}

// Considers every file in the folder, whatever its name. On equal times the first by name wins,
// because only a strictly later one replaces it.
std::optional<QString> Logger::getLatestLogFile(const QString &folderName)
{
    const QString folder = AppPaths::documentsDir() + QStringLiteral("/") + folderName;
    QDir dir(folder);
    if (!dir.exists()) {
        std::fprintf(stdout, "Log directory '%s' does not exist.\n", qPrintable(folderName));
        return std::nullopt;
    }
    std::optional<QFileInfo> best;
    for (const QFileInfo &fi : dir.entryInfoList(QDir::Files, QDir::Name)) {
        if (!best || fi.lastModified() > best->lastModified())
            best = fi;
    }
    if (!best)
        return std::nullopt;
    return best->absoluteFilePath();
}

std::optional<QString> Logger::getCombinedLogs(const QStringList &folderNames)
{
    // Brings lines still in memory into the file before it is picked for the archive.
    flush();
    QStringList collected;
    for (const QString &name : folderNames) {
        if (auto f = getLatestLogFile(name)) {
            collected << *f;
            std::fprintf(stdout, "Found latest log in '%s': %s\n", qPrintable(name), qPrintable(*f));
        } else {
            std::fprintf(stdout, "No logs found in '%s' folder.\n", qPrintable(name));
        }
    }
    if (collected.isEmpty()) {
        std::fprintf(stdout, "No log files found in any of the specified folders.\n");
        return std::nullopt;
    }
    const QString path = AppPaths::documentsDir() + QStringLiteral("/combined_logs_")
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")) + QStringLiteral(".zip");
    QFile::remove(path);
    int err = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!archive) {
        std::fprintf(stdout, "Error in getCombinedLogs: cannot create archive (%d)\n", err);
        return std::nullopt;
    }
    for (const QString &file : collected) {
        // Length -1 means up to the end of the file. libzip reads the content at zip_close, so the
        // file must stay in place until then.
        zip_source_t *src = zip_source_file(archive, QFile::encodeName(file).constData(), 0, -1);
        if (!src || zip_file_add(archive, QFileInfo(file).fileName().toUtf8().constData(), src,
                                 ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
            // The archive owns a source only after a successful add, so a rejected one is freed
            // here.
            if (src)
                zip_source_free(src);
            std::fprintf(stdout, "Error in getCombinedLogs: %s\n", zip_strerror(archive));
            zip_discard(archive);
            return std::nullopt;
        }
        std::fprintf(stdout, "Added to zip: %s\n", qPrintable(file));
    }
    // A failed zip_close leaves the archive open, hence the discard, which must follow
    // zip_strerror because the text belongs to the archive.
    if (zip_close(archive) != 0) {
        std::fprintf(stdout, "Error in getCombinedLogs: %s\n", zip_strerror(archive));
        zip_discard(archive);
        return std::nullopt;
    }
    std::fprintf(stdout, "Created combined zip file: %s with %lld files\n", qPrintable(path),
                 static_cast<long long>(collected.size()));
    return path;
}

// Clears memory only; log files on disk stay.
void Logger::resetForTesting()
{
    auto &s = state();
    s.buffer.clear();
    s.currentFile.clear();
    s.runningNumber = 1;
    delete s.flushTimer;
    s.flushTimer = nullptr;
    s.today = [] { return QDate::currentDate(); };
}

// Changes the date used in file names. Line stamps and the age check for old logs still follow the
// system clock.
void Logger::setTodayForTesting(std::function<QDate()> today)
{
    state().today = std::move(today);
}
