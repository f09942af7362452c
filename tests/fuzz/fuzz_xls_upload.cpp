// The fuzz entry point of the .xls upload path. The first byte picks what the rest is:
//   0  what the reading process answered, handed to the service's decoder as it is;
//   1  a multipart body as the upload route splits it, its "file" part then read;
//   else  a whole .xls file, read by the stand-in's program in its reader mode.
// Whatever the bytes, this process does not crash and every answer is one the route can
// give: rows of empty cells, numbers and texts, a refusal with its reason, or a failure.
#include "multipart_body.h"
#include "xls_reader.h"

#include <QCoreApplication>
#include <QFuture>
#include <QJsonValue>
#include <cstdint>
#include <cstdlib>

#ifndef BRIVANA_BACKEND_PATH
#error "BRIVANA_BACKEND_PATH names the stand-in's program"
#endif

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

// Small enough that a hostile input cannot exhaust the fuzzer's memory or time.
XlsReadLimits limits()
{
    XlsReadLimits l;
    l.maxRows = 100'000;
    l.maxCells = 400'000;
    l.memoryBytes = 512LL * 1024 * 1024;
    l.timeoutMs = 5'000;
    l.maxOutputBytes = 32LL * 1024 * 1024;
    return l;
}

void checkResult(const XlsReadResult &result, const XlsReadLimits &l)
{
    switch (result.kind) {
    case XlsReadResult::Kind::Rows: {
        require(result.rows.size() <= l.maxRows);
        qint64 cells = 0;
        for (const QJsonValue &row : result.rows) {
            require(row.isArray());
            for (const QJsonValue &cell : row.toArray()) {
                require(cell.isNull() || cell.isDouble() || cell.isString());
                ++cells;
            }
        }
        require(cells <= l.maxCells);
        break;
    }
    case XlsReadResult::Kind::Refused:
    case XlsReadResult::Kind::Failed:
        require(result.rows.isEmpty() && !result.message.trimmed().isEmpty());
        break;
    }
}

QCoreApplication &application()
{
    static int argc = 1;
    static char name[] = "fuzz_xls_upload";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

void readFile(const QByteArray &bytes)
{
    QCoreApplication &app = application();
    const XlsReadLimits l = limits();
    QFuture<XlsReadResult> future = XlsReader::readInChild(QStringLiteral(BRIVANA_BACKEND_PATH), bytes, l, &app);
    while (!future.isFinished())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    require(future.resultCount() == 1);
    checkResult(future.result(), l);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray rest(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    switch (data[0]) {
    case 0:
        checkResult(XlsReader::decodeFrames(rest, limits()), limits());
        break;
    case 1: {
        QList<MultipartPart> parts;
        try {
            parts = MultipartBody::parse("multipart/form-data; boundary=fuzz", rest);
        } catch (const MultipartError &) {
            return 0;
        }
        require(parts.size() <= MultipartBody::kMaxParts);
        for (const MultipartPart &part : parts) {
            if (part.name == QLatin1String("file")) {
                readFile(part.data);
                break;
            }
        }
        break;
    }
    default:
        readFile(rest);
        break;
    }
    return 0;
}
