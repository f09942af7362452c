// File parsing: old-format .xls workbooks, read by FreeXL in a child process of their own.
#include "handlers.h"
#include "server.h"
#include "xls_reader.h"

#include <QCoreApplication>
#include <cstdio>

namespace {

// Multipart "file": every row of every sheet, sheet after sheet; empty cells null.
QFuture<ApiReply> parseXlsFormatFile(std::shared_ptr<ApiRequest> request)
{
    const std::optional<MultipartPart> file = request->multipartPart(QStringLiteral("file"));
    if (!file)
        throw BadRequest(QStringLiteral("The file part \"file\" is required."));
    const XlsReadLimits limits = XlsReadLimits::fromEnvironment(QProcessEnvironment::systemEnvironment());
    const QString path = request->path();
    return XlsReader::readInChild(QCoreApplication::applicationFilePath(), file->data, limits, request->context())
        .then(request->context(), [path](const XlsReadResult &result) {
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
    server.addAsyncRoute(QStringLiteral("/parseXlsFormatFile/"), Methods::Post, Access::SessionAndStore,
                         parseXlsFormatFile);
}
