/*
 * Sends files and form fields as one multipart/form-data POST, files first, then fields, each in
 * list order. The reply comes back with any status: the response policy of CustomHttpClient is not
 * applied, so the caller must check statusCode itself.
 */
#include "core/network/multipart_request.h"

#include "core/network/post_http_overrides.h"
#include "core/network/reply_reading.h"

#include <QCoroNetworkReply>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace {

// Quotes a name for Content-Disposition; a quote or line break in a file name
// must not end the header early.
QByteArray dispositionValue(const QString &text)
{
    QByteArray out = text.toUtf8();
    // Backslashes are doubled first; done later, those added before quotes would be doubled as
    // well. a"b becomes "a\"b".
    out.replace('\\', "\\\\").replace('"', "\\\"").replace('\r', ' ').replace('\n', ' ');
    return '"' + out + '"';
}

} // namespace

QCoro::Task<HttpResponse> MultipartRequest::post(QString uri, HeaderMap headers, QList<MultipartField> fields,
                                                 QList<MultipartFile> files, CustomHttpClient::Timeout timeout)
{
    auto *multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    for (const MultipartFile &file : files) {
        QHttpPart part;
        part.setRawHeader("Content-Disposition", "form-data; name=" + dispositionValue(file.name)
                                                     + "; filename=" + dispositionValue(file.fileName));
        part.setRawHeader("Content-Type", file.contentType);
        part.setBody(file.bytes);
        multipart->append(part);
    }
    for (const MultipartField &field : fields) {
        QHttpPart part;
        part.setRawHeader("Content-Disposition", "form-data; name=" + dispositionValue(field.name));
        part.setBody(field.value);
        multipart->append(part);
    }
    // The content type with its boundary comes from the multipart body.
    headers.remove(QStringLiteral("Content-Type"));
    // A leftover type would lack the boundary the server needs to split the body. Both spellings
    // are removed because they are separate keys.
    headers.remove(QStringLiteral("content-type"));
    QNetworkRequest request = ReplyReading::makeRequest(uri, headers);
    QNetworkReply *reply = PostHttpOverrides::createHttpClient()->post(request, multipart);
    // The parts must live until they are sent; as a child of the reply, the body is deleted with
    // it.
    multipart->setParent(reply);
    ReplyReading::collectBody(reply);
    ReplyReading::armTimeout(reply, timeout);
    co_await qCoro(reply).waitForFinished();
    co_await ReplyReading::drain(reply);
    co_return ReplyReading::take(reply, timeout);
}
