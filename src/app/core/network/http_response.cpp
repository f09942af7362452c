/*
 * Looks up a reply's headers without regard to case and decodes its body, first to text, then from
 * that text to JSON.
 */
#include "core/network/http_response.h"

#include <QJsonParseError>
#include <QStringDecoder>

QByteArray HttpResponse::header(const QByteArray &name) const
{
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return {};
}

QString HttpResponse::bodyText() const
{
    const QByteArray type = header("content-type").toLower();
    const int at = type.indexOf("charset=");
    if (at >= 0) {
        QByteArray charset = type.mid(at + 8).trimmed();
        if (const int semi = charset.indexOf(';'); semi >= 0)
            charset = charset.left(semi);
        charset.replace('"', "");
        QStringDecoder decoder(charset.constData());
        // An unknown charset name makes the decoder invalid, and the body is read as UTF-8 below.
        if (decoder.isValid())
            return decoder.decode(body);
    }
    return QString::fromUtf8(body);
}

std::optional<QJsonDocument> HttpResponse::json() const
{
    QJsonParseError err{};
    // QJsonDocument takes UTF-8 only; re-encoding the decoded text lets an ISO-8859-1 body parse
    // too.
    const QJsonDocument doc = QJsonDocument::fromJson(bodyText().toUtf8(), &err);
    if (err.error != QJsonParseError::NoError)
        return std::nullopt;
    return doc;
}
