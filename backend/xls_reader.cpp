/*
 * Turns an .xls workbook into JSON rows while keeping the parsing library out of the service's own
 * process. The service side stores the upload in a temporary file, starts a child on that path and
 * gathers its standard output. The child opens the file with FreeXL, checks the declared size of
 * its sheets, then writes the cells as tagged frames, or one refusal in their place. When the
 * child ends normally, the service decodes the frames strictly, so any departure from the format
 * fails the whole reading. Both sides depend on the same frame layout and must change together.
 */
#include "xls_reader.h"

#include "backend_settings.h"

#include <QFile>
#include <QJsonValue>
#include <QObject>
#include <QProcess>
#include <QPromise>
#include <QStringDecoder>
#include <QTemporaryFile>
#include <QTimer>
#include <QtEndian>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <freexl.h>
#include <memory>
#include <optional>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

// The frames: one tag byte, the payload's length as 32 bits little-endian, the payload.
//   'r' a row begins          'n' an empty cell          'i' a whole number, 64 bits
//   'd' a number, 64 bits     's' text, UTF-8
//   'e' the file is refused, the reason in UTF-8; nothing follows
//   'z' the end, the number of rows in 64 bits; nothing follows
namespace {

// One tag byte and four length bytes.
constexpr int kFrameHead = 5;
constexpr int kMaxReasonBytes = 1024;
// An .xls sheet holds at most this many rows and columns (BIFF8); one that declares more is damaged.
constexpr qint64 kMaxSheetRows = 65'536;
constexpr qint64 kMaxSheetColumns = 256;

// A row frame is these 5 bytes alone with length 0; a number frame is 5 + 8 = 13 bytes.
void putFrame(QByteArray &out, char tag, const char *data, qsizetype size)
{
    char head[kFrameHead];
    head[0] = tag;
    qToLittleEndian(quint32(size), head + 1);
    out.append(head, kFrameHead);
    if (size > 0)
        out.append(data, size);
}

void put64(QByteArray &out, char tag, quint64 value)
{
    char bytes[8];
    qToLittleEndian(value, bytes);
    putFrame(out, tag, bytes, 8);
}

// A refusal is a complete answer on its own: callers return it in place of the frames gathered so
// far, because decodeFrames accepts it only when no row came before it. The cut is in bytes, as
// decodeFrames counts the same limit in bytes.
QByteArray refusal(const QString &reason)
{
    QByteArray out;
    const QByteArray text = reason.toUtf8().left(kMaxReasonBytes);
    putFrame(out, 'e', text.constData(), text.size());
    return out;
}

// Closes the workbook on every way out of frames(), including the early refusals. It must not be
// copied, or the same handle would be closed twice.
class FreeXlHandle {
public:
    ~FreeXlHandle()
    {
        if (handle)
            freexl_close(handle);
    }
    const void *handle = nullptr;
};

// Writes exactly one frame whatever the cell holds, so a value's position in its row stays its
// column number.
void putCell(QByteArray &out, const FreeXL_CellValue &cell)
{
    switch (cell.type) {
    case FREEXL_CELL_INT:
        // Widened as signed first, so -1 becomes eight ff bytes and the decoder's cast back to
        // qint64 gives -1 again.
        put64(out, 'i', quint64(qint64(cell.value.int_value)));
        return;
    case FREEXL_CELL_DOUBLE: {
        const double value = cell.value.double_value;
        // JSON has no infinity or NaN, and decodeFrames would fail the whole workbook for one.
        // Leaving the switch here writes an empty cell instead.
        if (!std::isfinite(value))
            break;
        quint64 bits = 0;
        // The bit pattern travels, not a printed form, so the decoder gets back exactly the same
        // double.
        std::memcpy(&bits, &value, 8);
        put64(out, 'd', bits);
        return;
    }
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_TIME:
    case FREEXL_CELL_DATETIME: {
        // FreeXL hands dates and times over as text too. A null pointer becomes an empty string,
        // which is still a text frame and not an empty cell. A date and time such as "2024-03-05
        // 10:30:00" leaves with a T in place of the space.
        QByteArray text = cell.value.text_value ? QByteArray(cell.value.text_value) : QByteArray();
        // ISO date and time, as the app's own workbook reader gives them.
        if (cell.type == FREEXL_CELL_DATETIME)
            text.replace(' ', 'T');
        // What FreeXL decoded is UTF-8 by its word; what is not passes as replacement characters.
        text = QString::fromUtf8(text).toUtf8();
        putFrame(out, 's', text.constData(), text.size());
        return;
    }
    default:
        break;
    }
    putFrame(out, 'n', nullptr, 0);
}

// A seam for the tests of the service: the reader fails as a damaged file would make it.
// "abort" crashes, "hang" never ends, "garbage" answers nonsense, "hog" takes memory
// (a gigabyte at most) until the limit stops it.
void injectFault(const QString &fault)
{
    if (fault == QLatin1String("abort")) {
        std::abort();
    } else if (fault == QLatin1String("hang")) {
        for (;;)
            ::pause();
    } else if (fault == QLatin1String("garbage")) {
        // Read as frames, this is a row frame that claims one payload byte, so decodeFrames stops
        // at its first check on 'r'.
        const char junk[] = "r\x01\x00\x00\x00zz\xff\xff\xff\xff";
        // The size comes from the array, less its closing zero, because the text holds zero bytes
        // that would end a string early.
        std::fwrite(junk, 1, sizeof junk - 1, stdout);
        std::fflush(stdout);
        // Status 0 makes the parent decode the output instead of reporting a failed exit.
        std::_Exit(0);
    } else if (fault == QLatin1String("hog")) {
        // 64 blocks of 16 MiB make the gigabyte, and each is filled so that its pages are really
        // used. When the limit is met, new throws and nothing here catches it, which ends the
        // child. Under a higher limit the blocks are freed and the reading goes on as usual.
        std::vector<std::unique_ptr<char[]>> taken;
        for (int i = 0; i < 64; ++i) {
            taken.emplace_back(new char[16 * 1024 * 1024]);
            std::memset(taken.back().get(), 1, 16 * 1024 * 1024);
        }
    }
}

} // namespace

XlsReadLimits XlsReadLimits::fromEnvironment(const QProcessEnvironment &env)
{
    XlsReadLimits limits;
    // Sizes below 64 MiB are raised to that floor.
    if (const auto bytes = parseByteSize(env.value(QStringLiteral("BRIVANA_BACKEND_XLS_READ_MEMORY")), qint64(64) << 30))
        limits.memoryBytes = std::max<qint64>(*bytes, 64 * 1024 * 1024);
    bool ok = false;
    const double seconds = env.value(QStringLiteral("BRIVANA_BACKEND_XLS_READ_TIMEOUT")).toDouble(&ok);
    // 1.5 seconds gives 1500 ms; 0.0004 would round to 0, so it is raised to 1 ms. Zero, negative
    // values and more than an hour keep the default.
    if (ok && seconds > 0 && seconds <= 3600)
        limits.timeoutMs = std::max(1, int(seconds * 1000 + 0.5));
    const int readers = env.value(QStringLiteral("BRIVANA_BACKEND_XLS_READERS")).trimmed().toInt(&ok);
    if (ok && readers >= 1 && readers <= 64)
        limits.maxReaders = readers;
    return limits;
}

// Works in two passes: the first sums the declared sizes of all sheets against the limits, the
// second writes the cells. A failure in either pass returns only the refusal.
QByteArray XlsReader::frames(const QString &path, const XlsReadLimits &limits)
{
    FreeXlHandle xls;
    const int opened = freexl_open(QFile::encodeName(path).constData(), &xls.handle);
    if (opened != FREEXL_OK)
        return refusal(QStringLiteral("not an .xls workbook (FreeXL error %1)").arg(opened));
    unsigned int sheets = 0;
    if (freexl_get_info(xls.handle, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK)
        return refusal(QStringLiteral("its sheets cannot be listed"));

    // Every sheet's size is checked before a cell is read.
    struct Size {
        unsigned int rows = 0;
        unsigned short columns = 0;
    };
    std::vector<Size> sizes;
    qint64 rows = 0;
    qint64 cells = 0;
    for (unsigned int sheet = 0; sheet < sheets; ++sheet) {
        Size size;
        // The range check comes first because the index is narrowed to 16 bits: sheet 65536 would
        // wrap to 0 and read the first sheet again.
        if (sheet > 0xFFFF || freexl_select_active_worksheet(xls.handle, static_cast<unsigned short>(sheet)) != FREEXL_OK
            || freexl_worksheet_dimensions(xls.handle, &size.rows, &size.columns) != FREEXL_OK)
            return refusal(QStringLiteral("sheet %1 cannot be read").arg(sheet + 1));
        // Bounds one sheet to 65,536 × 256 = 16,777,216 cells, so the 64-bit sums below cannot
        // overflow before they are compared with the limits.
        if (size.rows > kMaxSheetRows || size.columns > kMaxSheetColumns)
            return refusal(QStringLiteral("sheet %1 declares %2 rows and %3 columns, more than an .xls sheet holds")
                               .arg(sheet + 1)
                               .arg(size.rows)
                               .arg(size.columns));
        rows += size.rows;
        cells += qint64(size.rows) * size.columns;
        if (rows > limits.maxRows)
            return refusal(QStringLiteral("more than %1 rows").arg(limits.maxRows));
        if (cells > limits.maxCells)
            return refusal(QStringLiteral("more than %1 cells").arg(limits.maxCells));
        sizes.push_back(size);
    }

    QByteArray out;
    for (unsigned int sheet = 0; sheet < sheets; ++sheet) {
        // Cell reads go to the active sheet, and the first pass left the last one active, so each
        // sheet is selected again.
        if (freexl_select_active_worksheet(xls.handle, static_cast<unsigned short>(sheet)) != FREEXL_OK)
            return refusal(QStringLiteral("sheet %1 cannot be read").arg(sheet + 1));
        const Size size = sizes[sheet];
        for (unsigned int r = 0; r < size.rows; ++r) {
            // Nothing marks where a sheet begins: the rows of all sheets form one sequence. A row
            // without columns still gets its frame and so is counted.
            putFrame(out, 'r', nullptr, 0);
            for (unsigned short c = 0; c < size.columns; ++c) {
                FreeXL_CellValue cell;
                if (freexl_get_cell_value(xls.handle, r, c, &cell) != FREEXL_OK)
                    return refusal(QStringLiteral("a cell of sheet %1 cannot be read").arg(sheet + 1));
                putCell(out, cell);
            }
        }
    }
    // Sheets of 3 and 2 rows give five row frames and an end frame holding 5, which lets the
    // decoder tell a complete answer from a broken one.
    put64(out, 'z', quint64(rows));
    return out;
}

// Reads the frames in one pass, holding the current row open until the next row frame or the end
// frame closes it. Each check on length and order comes before the payload is used, and rows
// already read are dropped if a later frame fails.
XlsReadResult XlsReader::decodeFrames(const QByteArray &frames, const XlsReadLimits &limits)
{
    XlsReadResult result;
    auto garbage = [&result](const char *what) {
        result = XlsReadResult();
        result.kind = XlsReadResult::Kind::Failed;
        result.message = QStringLiteral("the reader answered nonsense: %1").arg(QLatin1String(what));
        return result;
    };
    const char *data = frames.constData();
    const qsizetype size = frames.size();
    qsizetype at = 0;
    QJsonArray rows;
    QJsonArray row;
    // Set by the first row frame and never cleared, so it also tells whether the answer has had a
    // row at all.
    bool inRow = false;
    qint64 cells = 0;
    while (at < size) {
        if (size - at < kFrameHead)
            return garbage("a frame cut short");
        const char tag = data[at];
        const quint32 length = qFromLittleEndian<quint32>(data + at + 1);
        at += kFrameHead;
        // Compared in 64 bits and before moving on, so a length of 4,294,967,295 with ten bytes
        // left is rejected and the position never passes the end.
        if (quint64(length) > quint64(size - at))
            return garbage("a frame longer than the answer");
        const char *payload = data + at;
        at += qsizetype(length);
        auto value64 = [&]() -> std::optional<quint64> {
            if (length != 8)
                return std::nullopt;
            return qFromLittleEndian<quint64>(payload);
        };
        auto utf8 = [&]() -> std::optional<QString> {
            QStringDecoder decoder(QStringDecoder::Utf8);
            QString text = decoder.decode(QByteArrayView(payload, length));
            if (decoder.hasError())
                return std::nullopt;
            return text;
        };
        switch (tag) {
        case 'r':
            if (length != 0)
                return garbage("a row frame with a payload");
            if (inRow)
                rows.append(row);
            row = QJsonArray();
            inRow = true;
            // Counts the closed rows: with a limit of 2, the third row frame has just stored the
            // second row and fails here.
            if (rows.size() >= limits.maxRows)
                return garbage("more rows than allowed");
            break;
        case 'n':
        case 'i':
        case 'd':
        case 's': {
            if (!inRow)
                return garbage("a cell outside a row");
            // Empty cells count too, since each takes a place in the result.
            if (++cells > limits.maxCells)
                return garbage("more cells than allowed");
            if (tag == 'n') {
                if (length != 0)
                    return garbage("an empty cell with a payload");
                row.append(QJsonValue::Null);
            } else if (tag == 'i') {
                const auto v = value64();
                if (!v)
                    return garbage("a whole number not of 8 bytes");
                row.append(qint64(*v));
            } else if (tag == 'd') {
                const auto v = value64();
                if (!v)
                    return garbage("a number not of 8 bytes");
                double number = 0;
                std::memcpy(&number, &*v, 8);
                if (!std::isfinite(number))
                    return garbage("a number that is not finite");
                row.append(number);
            } else {
                const auto text = utf8();
                if (!text)
                    return garbage("text that is not UTF-8");
                row.append(*text);
            }
            break;
        }
        case 'e': {
            const auto text = utf8();
            // A refusal has to be the last frame, with no row before it, and must give a reason.
            if (!text || text->trimmed().isEmpty() || length > kMaxReasonBytes || at != size || inRow)
                return garbage("a refusal out of place");
            result.kind = XlsReadResult::Kind::Refused;
            result.message = text->trimmed();
            return result;
        }
        case 'z': {
            const auto count = value64();
            // No further row frame follows to close the last row, so it is stored here, before the
            // count is compared. A workbook without rows ends with 0 and gives an empty list.
            if (inRow)
                rows.append(row);
            if (!count || *count != quint64(rows.size()) || at != size)
                return garbage("an end that does not match the rows");
            result.kind = XlsReadResult::Kind::Rows;
            result.rows = std::move(rows);
            return result;
        }
        default:
            return garbage("an unknown frame");
        }
    }
    // Reached when the output is empty or stops between two frames without an end or a refusal.
    return garbage("no end");
}

// A refused workbook also ends with status 0, as the parent learns of it from the frame; 1 means
// the output could not be written. The row and cell limits applied here are the defaults, since
// fromEnvironment does not set them; the caller's own are applied when the parent decodes.
int XlsReader::runReaderMode(const QString &path)
{
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    injectFault(env.value(QStringLiteral("BRIVANA_BACKEND_XLS_READER_FAULT")));
    const QByteArray out = frames(path, XlsReadLimits::fromEnvironment(env));
    if (std::fwrite(out.constData(), 1, size_t(out.size()), stdout) != size_t(out.size()) || std::fflush(stdout) != 0)
        return 1;
    return 0;
}

// Returns at once; the rest happens in signal handlers, so context's thread needs a running event
// loop. The handlers share the promise and the state, and whichever settles the reading first sets
// done so that the promise is finished only once.
QFuture<XlsReadResult> XlsReader::readInChild(const QString &program, const QByteArray &bytes,
                                              const XlsReadLimits &limits, QObject *context)
{
    auto promise = std::make_shared<QPromise<XlsReadResult>>();
    promise->start();
    QFuture<XlsReadResult> future = promise->future();
    auto finish = [promise](XlsReadResult::Kind kind, const QString &message) {
        XlsReadResult result;
        result.kind = kind;
        result.message = message;
        promise->addResult(std::move(result));
        promise->finish();
    };

    // FreeXL reads from a path only.
    auto file = std::make_shared<QTemporaryFile>();
    // The child opens the file by name, so the bytes must have left this process's buffer before
    // it starts.
    if (!file->open() || file->write(bytes) != bytes.size() || !file->flush()) {
        finish(XlsReadResult::Kind::Failed, QStringLiteral("the upload could not be stored"));
        return future;
    }
    // Closing keeps the file on disk; it is removed when the last shared pointer to it goes.
    file->close();

    auto *process = new QProcess(context);
    process->setProgram(program);
    process->setArguments({QString::fromLatin1(kReaderOption), file->fileName()});
    // What the library or glibc says as it fails goes to the service's log.
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->setStandardInputFile(QProcess::nullDevice());
    // Computed before the fork, so the modifier only has to copy a number.
    const rlim_t memory = rlim_t(limits.memoryBytes);
    process->setChildProcessModifier([memory] {
        // Between fork and exec: system calls only.
        const rlimit space{memory, memory};
        ::setrlimit(RLIMIT_AS, &space);
        // A crash on a damaged file leaves no core dump behind.
        const rlimit core{0, 0};
        ::setrlimit(RLIMIT_CORE, &core);
    });

    struct State {
        QByteArray output;
        bool timedOut = false;
        bool overflow = false;
        bool done = false;
    };
    auto state = std::make_shared<State>();
    auto *deadline = new QTimer(process);
    deadline->setSingleShot(true);
    // Only marks and kills; the result is delivered by the finished handler, which the kill brings
    // about.
    QObject::connect(deadline, &QTimer::timeout, process, [process, state] {
        state->timedOut = true;
        process->kill();
    });
    const qint64 maxOutput = limits.maxOutputBytes;
    QObject::connect(process, &QProcess::readyReadStandardOutput, process, [process, state, maxOutput] {
        if (state->overflow)
            return;
        state->output += process->readAllStandardOutput();
        if (state->output.size() > maxOutput) {
            // The flag stops later output from being gathered, and clearing frees the memory at
            // once instead of when the child has ended.
            state->overflow = true;
            state->output.clear();
            process->kill();
        }
    });
    // Capturing file keeps the temporary workbook on disk for as long as the child may read it.
    QObject::connect(process, &QProcess::finished, process,
                     [process, state, file, promise, limits](int exitCode, QProcess::ExitStatus status) {
                         if (state->done)
                             return;
                         state->done = true;
                         if (!state->overflow)
                             state->output += process->readAllStandardOutput();
                         // The kind starts as Failed, so the branches below only fill in the
                         // message. The timeout and the overflow are asked first, because a killed
                         // child also counts as crashed and would hide the real cause.
                         XlsReadResult result;
                         if (state->timedOut)
                             result.message = QStringLiteral("the reader ran past %1 ms").arg(limits.timeoutMs);
                         else if (state->overflow)
                             result.message = QStringLiteral("the reader wrote more than %1 bytes").arg(limits.maxOutputBytes);
                         else if (status != QProcess::NormalExit)
                             result.message = QStringLiteral("the reader crashed");
                         else if (exitCode != 0)
                             result.message = QStringLiteral("the reader ended with status %1").arg(exitCode);
                         else
                             result = decodeFrames(state->output, limits);
                         state->output.clear();
                         promise->addResult(std::move(result));
                         promise->finish();
                         // Deferred because this handler runs inside the process's own signal.
                         // Deleting the process also ends the timer, its child, and releases what
                         // the handlers captured, the temporary file included.
                         process->deleteLater();
                     });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, state, promise](QProcess::ProcessError error) {
        // Other errors, such as a crash, are followed by finished and are settled there; a child
        // that never started sends no finished signal.
        if (error != QProcess::FailedToStart || state->done)
            return;
        state->done = true;
        XlsReadResult result;
        result.message = QStringLiteral("the reader could not be started: %1").arg(process->errorString());
        promise->addResult(std::move(result));
        promise->finish();
        process->deleteLater();
    });
    // Runs from before the start, so the time to launch the child counts towards the limit.
    deadline->start(limits.timeoutMs);
    process->start();
    return future;
}
