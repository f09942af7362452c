// File parsing: old-format .xls workbooks, read by FreeXL in a child process of their own.
#include "handlers.h"
#include "server.h"
#include "xls_reader.h"

#include <QCoreApplication>
#include <atomic>
#include <cstdio>

namespace {

// The reading processes of one server running now.
struct ReaderCount {
    std::atomic<int> running{0};
};

// One reading's place among them: given back as the reading is answered, or when it is
// dropped unanswered.
class ReaderSlot {
public:
    explicit ReaderSlot(std::shared_ptr<ReaderCount> count) : m_count(std::move(count)) { ++m_count->running; }
    ~ReaderSlot() { release(); }
    ReaderSlot(const ReaderSlot &) = delete;
    ReaderSlot &operator=(const ReaderSlot &) = delete;
    void release()
    {
        if (!m_released.exchange(true))
            --m_count->running;
    }

private:
    std::shared_ptr<ReaderCount> m_count;
    std::atomic<bool> m_released{false};
};

// Multipart "file": every row of every sheet, sheet after sheet; empty cells null. Each reading
// may take the reader's memory limit, so only so many run at once and the others are told to
// come back, never queued.
QFuture<ApiReply> parseXlsFormatFile(std::shared_ptr<ApiRequest> request, const std::shared_ptr<ReaderCount> &readers)
{
    const std::optional<MultipartPart> file = request->multipartPart(QStringLiteral("file"));
    if (!file)
        throw BadRequest(QStringLiteral("The file part \"file\" is required."));
    const XlsReadLimits limits = XlsReadLimits::fromEnvironment(QProcessEnvironment::systemEnvironment());
    if (readers->running.load() >= limits.maxReaders) {
        // A reading ends within its time limit.
        const int seconds = (limits.timeoutMs + 999) / 1000;
        return QtFuture::makeReadyFuture(
            ApiReply::error(503, QStringLiteral("Other files are being read, try again in %1 seconds").arg(seconds))
                .withHeader("Retry-After", QByteArray::number(seconds)));
    }
    auto slot = std::make_shared<ReaderSlot>(readers);
    const QString path = request->path();
    return XlsReader::readInChild(QCoreApplication::applicationFilePath(), file->data, limits, request->context())
        .then(request->context(), [path, slot](const XlsReadResult &result) {
            slot->release();
            switch (result.kind) {
            case XlsReadResult::Kind::Rows:
                return ApiReply::json(QJsonObject{{QStringLiteral("rows"), result.rows}});
            case XlsReadResult::Kind::Refused:
                return ApiReply::error(400, QStringLiteral("The .xls file cannot be read: %1").arg(result.message));
            case XlsReadResult::Kind::Failed:
                break;
            }
            std::fprintf(stderr, "%s: %s\n", qPrintable(path), qPrintable(result.message));
            return ApiReply::error(400, QStringLiteral("The file could not be read"));
        });
}

} // namespace

void registerFileHandlers(BackendServer &server)
{
    auto readers = std::make_shared<ReaderCount>();
    server.addAsyncRoute(QStringLiteral("/parseXlsFormatFile/"), Methods::Post, Access::SessionAndStore,
                         [readers](std::shared_ptr<ApiRequest> request) {
                             return parseXlsFormatFile(std::move(request), readers);
                         });
}
