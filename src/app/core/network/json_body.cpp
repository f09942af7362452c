#include "core/network/json_body.h"

#include "core/network/http_response.h"
#include "core/network/parallel_json_decoder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

std::optional<QJsonValue> decodeJsonValue(const QByteArray &text, QString *error)
{
    const QByteArray trimmed = text.trimmed();
    const bool container = trimmed.startsWith('{') || trimmed.startsWith('[');
    // A stock summary holds every batch of the store: its long lists are decoded on
    // several threads. Any other text, or one that is not JSON, takes the usual way.
    // Below a few megabytes, handing pieces to other threads costs about what it saves.
    constexpr qsizetype kLarge = qsizetype(4) << 20;
    constexpr qsizetype kPiece = qsizetype(1) << 20;
    if (container && trimmed.size() >= kLarge) {
        if (const std::optional<QJsonDocument> doc = ParallelJsonDecoder::decode(trimmed, kPiece))
            return doc->isObject() ? QJsonValue(doc->object()) : QJsonValue(doc->array());
    }
    QJsonParseError parse{};
    // A scalar is read as the one member of a list around it.
    const QJsonDocument doc = QJsonDocument::fromJson(container ? trimmed : '[' + trimmed + ']', &parse);
    if (parse.error != QJsonParseError::NoError) {
        if (error)
            *error = QStringLiteral("FormatException: ") + parse.errorString();
        return std::nullopt;
    }
    if (container)
        return doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
    const QJsonArray wrapped = doc.array();
    if (wrapped.size() != 1) {
        if (error)
            *error = QStringLiteral("FormatException: not one JSON value");
        return std::nullopt;
    }
    return wrapped.first();
}

std::optional<QJsonValue> decodeJsonBody(const HttpResponse &response, QString *error)
{
    // A UTF-8 body (the usual case) is decoded from its bytes: a JSON text that parses holds
    // valid UTF-8, so it reads as it would through its text. Anything else, or a failure, takes
    // the text's way and its message.
    const QByteArray type = response.header("content-type").toLower();
    const int at = type.indexOf("charset=");
    QByteArray charset = at >= 0 ? type.mid(at + 8).trimmed() : QByteArray("utf-8");
    if (const int semi = charset.indexOf(';'); semi >= 0)
        charset = charset.left(semi);
    charset.replace('"', "");
    if (charset == "utf-8" || charset == "utf8") {
        if (auto direct = decodeJsonValue(response.body))
            return direct;
    }
    return decodeJsonValue(response.bodyText().toUtf8(), error);
}
