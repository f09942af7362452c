/*
 * Exercises the static Logger on real files in a temporary folder. Lines go from writeLog into a
 * shared buffer, flush moves them to the numbered file of the day, and Logger::init picks that
 * file and clears out old ones. Because this state is shared by the whole process, the slot init()
 * resets it and pins the date before each test. Tests that need a file call Logger::init()
 * themselves, after laying out the files it should find.
 */
#include "core/logging/logger.h"
#include "core/utils/app_paths.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentRun>
#include <QtTest>

namespace {
// The time is set on a second opening because writing the content would itself move the
// modification time. ReadWrite is used there since WriteOnly alone truncates the file. A failing
// QVERIFY marks the test as failed but returns only from this helper.
void touch(const QString &path, const QDateTime &modified, const QByteArray &content = "x\n")
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
    f.close();
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(modified, QFileDevice::FileModificationTime));
}
// A file that cannot be opened reads as empty text, so a check for expected content fails instead
// of crashing.
QString readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}
} // namespace

class TestLogger : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString logs() const { return m_dir.path() + QStringLiteral("/documents/logs"); }
    const QString today = QStringLiteral("2026-12-15");

private Q_SLOTS:
    // Qt Test calls this before each test function. The folder is emptied and rebuilt first, so no
    // test sees the files of the one before, and the fixed day makes names such as
    // error_logs_2026-12-15_1.txt predictable.
    void init()
    {
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(logs());
        AppPaths::setDocumentsDirOverride(m_dir.path() + QStringLiteral("/documents"));
        Logger::resetForTesting();
        Logger::setTodayForTesting([] { return QDate(2026, 12, 15); });
    }

    void lineFormatAndTrim()
    {
        Logger::writeLog(QString(380, QLatin1Char('a')));
        const QString line = Logger::bufferedLines().last();
        // The limit counts the stamp too: at least 23 characters of stamp, a space and 380 letters
        // make 404 or more, which is cut to 400 and gets three dots, giving 403.
        QCOMPARE(line.size(), 403);
        QVERIFY(line.endsWith(QStringLiteral("...")));
        static const QRegularExpression stamp(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}\\.\\d{3}(\\d{3})? a"));
        QVERIFY2(stamp.match(line).hasMatch(), qPrintable(line.left(40)));
        // The stamp is the time of writing, to the millisecond.
        for (int i = 0; i < 50; ++i) {
            // The millisecond of slack on both sides allows for the digits that reading only the
            // first 23 characters of the stamp cuts away.
            const QDateTime before = QDateTime::currentDateTime().addMSecs(-1);
            Logger::writeLog(QStringLiteral("short"));
            const QDateTime after = QDateTime::currentDateTime().addMSecs(1);
            const QString written = Logger::bufferedLines().last();
            QVERIFY(written.endsWith(QStringLiteral(" short")));
            const QDateTime at = QDateTime::fromString(written.left(23), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
            QVERIFY2(at.isValid() && at >= before && at <= after, qPrintable(written));
        }
        // Exactly 400 characters pass unchanged; one more triggers the cut, and the dots come on
        // top of the 400.
        QCOMPARE(trimMessage(QString(400, QLatin1Char('b'))).size(), 400);
        QCOMPARE(trimMessage(QString(401, QLatin1Char('b'))), QString(400, QLatin1Char('b')) + QStringLiteral("..."));
    }

    // Lines written on a pool thread under a capture stay out of the log until the UI
    // thread writes them, in their order; an inner capture gives the outer one back.
    void aCaptureHoldsItsThreadsLines()
    {
        const qsizetype before = Logger::bufferedLines().size();
        QList<LogCapture::Line> taken;
        QList<LogCapture::Line> inner;
        // The lambda works on this function's locals by reference, so they may be read, or go out
        // of scope, only after waitForFinished.
        QFuture<void> done = QtConcurrent::run([&] {
            LogCapture capture;
            Logger::writeLog(QStringLiteral("first"));
            {
                // The inner block ends the nested capture before "second" is written, so that line
                // must land in the outer capture again.
                LogCapture nested;
                Logger::writeLog(QStringLiteral("nested"));
                inner = nested.takeLines();
            }
            Logger::writeLog(QStringLiteral("second"), true);
            taken = capture.takeLines();
        });
        done.waitForFinished();
        QCOMPARE(Logger::bufferedLines().size(), before);
        QCOMPARE(inner.size(), 1);
        QCOMPARE(inner.first().message, QStringLiteral("nested"));
        QCOMPARE(taken.size(), 2);
        QVERIFY(taken.at(1).printConsole);
        Logger::writeCaptured(taken);
        const QStringList lines = Logger::bufferedLines();
        QCOMPARE(lines.size(), before + 2);
        QVERIFY(lines.at(before).endsWith(QStringLiteral(" first")));
        QVERIFY(lines.at(before + 1).endsWith(QStringLiteral(" second")));
        // The UI thread's own lines were never captured.
        Logger::writeLog(QStringLiteral("own"));
        QVERIFY(Logger::bufferedLines().last().endsWith(QStringLiteral(" own")));
    }

    // With numbers 1 and 3 present the logger resumes 3: it neither fills the gap at 2 nor starts
    // a 4. The 9 belongs to the day before and must not count.
    void continuesWithHighestNumberOfToday()
    {
        touch(logs() + QStringLiteral("/error_logs_2026-12-15_1.txt"), QDateTime::currentDateTime());
        touch(logs() + QStringLiteral("/error_logs_2026-12-15_3.txt"), QDateTime::currentDateTime());
        touch(logs() + QStringLiteral("/error_logs_2026-12-14_9.txt"), QDateTime::currentDateTime());
        QVERIFY(Logger::init());
        QCOMPARE(Logger::currentRunningNumber(), 3);
        QVERIFY(Logger::currentFile().endsWith(QStringLiteral("/error_logs_2026-12-15_3.txt")));
        Logger::writeLog(QStringLiteral("hello"));
        Logger::flush();
        QVERIFY(readAll(Logger::currentFile()).endsWith(QStringLiteral(" hello\n")));
        QVERIFY(Logger::bufferedLines().isEmpty());
    }

    void firstFileOfTheDay()
    {
        // Logger::init creates the file itself, before a line has been written.
        QVERIFY(Logger::init());
        QVERIFY(QFile::exists(logs() + QStringLiteral("/error_logs_2026-12-15_1.txt")));
    }

    // The two log files sit on either side of the age limit both by name and by modification time.
    // The first is 44 days before the pinned day and 31 days old, the second 30 days before it and
    // 30 days and 3 hours old, which still counts as within the limit.
    void cleanupDeletesOnlyOldOwnFiles()
    {
        const QDateTime now = QDateTime::currentDateTime();
        touch(logs() + QStringLiteral("/error_logs_2026-11-01_1.txt"), now.addDays(-31));
        touch(logs() + QStringLiteral("/error_logs_2026-11-15_1.txt"), now.addDays(-30).addSecs(-3 * 3600));
        touch(logs() + QStringLiteral("/notes.txt"), now.addDays(-90));
        QVERIFY(Logger::init());
        QVERIFY(!QFile::exists(logs() + QStringLiteral("/error_logs_2026-11-01_1.txt")));
        QVERIFY(QFile::exists(logs() + QStringLiteral("/error_logs_2026-11-15_1.txt")));
        QVERIFY(QFile::exists(logs() + QStringLiteral("/notes.txt"))); // the user's own file stays
    }

    void rollsOverWholeFlushCountingUtf8Bytes()
    {
        const QString first = logs() + QStringLiteral("/error_logs_2026-12-15_1.txt");
        // 100 bytes short of the limit in characters, but the line below is
        // multi-byte: counted in UTF-8 it no longer fits.
        touch(first, QDateTime::currentDateTime(), QByteArray(Logger::kRollOverBytes - 200, 'x'));
        QVERIFY(Logger::init());
        // The file starts 200 bytes below the limit. The signs take 180 bytes, and with a stamp of
        // 23 or more, a space and the line end the line needs at least 205. Counted in characters
        // it would be about 85 and would fit.
        Logger::writeLog(QString(60, QChar(0x20B9))); // the rupee sign, 3 bytes each in UTF-8
        Logger::flush();
        QCOMPARE(Logger::currentRunningNumber(), 2);
        // The unchanged size shows that no part of the flush went into the full file.
        QCOMPARE(QFileInfo(first).size(), Logger::kRollOverBytes - 200);
        const QString second = readAll(logs() + QStringLiteral("/error_logs_2026-12-15_2.txt"));
        QVERIFY(second.contains(QString(60, QChar(0x20B9))));
    }

    void failedAppendKeepsLines()
    {
        QVERIFY(Logger::init());
        Logger::writeLog(QStringLiteral("kept"));
        // A folder where the file should be: appending fails even for root.
        const QString file = Logger::currentFile();
        QVERIFY(QFile::remove(file));
        QVERIFY(QDir().mkpath(file));
        Logger::flush();
        // A line leaves the buffer only once it is in the file, so the next flush can try it
        // again.
        QCOMPARE(Logger::bufferedLines().size(), 1);
        QVERIFY(QDir(file).removeRecursively());
        Logger::flush();
        QVERIFY(Logger::bufferedLines().isEmpty());
        QVERIFY(readAll(Logger::currentFile()).contains(QStringLiteral(" kept")));
    }

    // Logger::init is not called here, so lines can only pile up. At the bound the newest line is
    // still taken in, which means older ones make room.
    void bufferIsBoundedWithoutAFile()
    {
        for (int i = 0; i < Logger::kMaxBufferedLines + 10; ++i)
            Logger::writeLog(QString::number(i));
        QCOMPARE(Logger::bufferedLines().size(), Logger::kMaxBufferedLines);
        QVERIFY(Logger::bufferedLines().last().endsWith(QString::number(Logger::kMaxBufferedLines + 9)));
    }

    void combinedLogs()
    {
        // When none of the named folders exists there is no result, and no half-made archive may
        // stay behind in the documents folder.
        QVERIFY(!Logger::getCombinedLogs({QStringLiteral("missing")}).has_value());
        QVERIFY(QDir(m_dir.path() + QStringLiteral("/documents")).entryList({QStringLiteral("combined_logs_*")}).isEmpty());
        QVERIFY(Logger::init());
        Logger::writeLog(QStringLiteral("zip me"));
        const auto archive = Logger::getCombinedLogs({QStringLiteral("logs")});
        QVERIFY(archive.has_value());
        QVERIFY(QFileInfo(*archive).fileName().startsWith(QStringLiteral("combined_logs_")));
        QVERIFY(QFileInfo(*archive).size() > 0);
        QVERIFY(readAll(Logger::currentFile()).contains(QStringLiteral("zip me"))); // flushed first
    }
};

// This main runs on a QCoreApplication, so no display is needed. The .moc include below is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestLogger)
#include "test_logger.moc"
