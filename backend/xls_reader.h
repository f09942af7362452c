#pragma once

// Old-format .xls workbooks are read by FreeXL in a child process of their own, the
// stand-in's program in its reader mode: a damaged file that crashes the library, runs
// away with memory or never ends takes that child down, never the service.

#include <QByteArray>
#include <QFuture>
#include <QJsonArray>
#include <QProcessEnvironment>
#include <QString>
#include <QtGlobal>

class QObject;

struct XlsReadLimits {
    // Rows and cells of one upload, all sheets together; each is bounded on its own, so a
    // sheet that declares billions of rows of no columns is refused too.
    qint64 maxRows = 1'000'000;
    qint64 maxCells = 4'000'000;
    qint64 memoryBytes = 1024LL * 1024 * 1024; // address space of the reading process
    int timeoutMs = 20'000;
    qint64 maxOutputBytes = 512LL * 1024 * 1024; // what the reader may write back
    // Reading processes at once, each of them up to memoryBytes: uploads past it are turned away.
    int maxReaders = 2;

    // BRIVANA_BACKEND_XLS_READ_MEMORY (a size: bytes, or with K, M or G),
    // BRIVANA_BACKEND_XLS_READ_TIMEOUT (seconds) and BRIVANA_BACKEND_XLS_READERS (a count);
    // values that do not read keep the defaults.
    static XlsReadLimits fromEnvironment(const QProcessEnvironment &env);
};

struct XlsReadResult {
    enum class Kind {
        Rows,    // rows holds every row of every sheet, sheet after sheet
        Refused, // the reader read the file and refused it; message says why
        Failed,  // the reader crashed, ran out of a limit or answered nonsense; message for the log
    };
    Kind kind = Kind::Failed;
    QJsonArray rows;
    QString message;
};

namespace XlsReader {
inline constexpr char kReaderOption[] = "--read-xls";

// The reader mode, in the child: reads the workbook at path and writes its frames on
// standard output. Returns the exit status.
int runReaderMode(const QString &path);

// The frames the reader writes for the workbook at path (in this process: FreeXL runs here).
QByteArray frames(const QString &path, const XlsReadLimits &limits);
// What frames say. Anything the reader would not have written is Failed.
XlsReadResult decodeFrames(const QByteArray &frames, const XlsReadLimits &limits);

// Runs program in its reader mode on bytes within the limits; the future finishes on
// context's thread, as the child ends or is stopped. context outlives the reading or the
// child is stopped with it.
QFuture<XlsReadResult> readInChild(const QString &program, const QByteArray &bytes, const XlsReadLimits &limits,
                                   QObject *context);
} // namespace XlsReader
