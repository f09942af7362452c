/*
 * Writes JSON text whose keys keep the order they were added in, and runs POST and GET requests
 * whose replies come back decoded. OrderedJson stores each value as finished JSON text, so nested
 * objects and lists only have to be joined by text(). Both post and get pass their response to
 * accepted, which applies the status rule before decoding, and both turn failures into nullopt.
 */
#include "purchase/services/purchase_request.h"

#include "core/network/json_body.h"

#include "core/logging/logger.h"
#include "core/network/custom_http_client.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <exception>

namespace PurchaseRequest {

namespace {

// A value as the JSON writer writes it, taken out of a one-entry list.
QByteArray inList(const QJsonValue &value)
{
    // QJsonDocument takes an object or an array at the top, not a bare value, so the value is
    // wrapped and the outer brackets cut off: ["a"] leaves "a" with its quotes and escapes.
    const QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return text.mid(1, text.size() - 2);
}

} // namespace

QString orderedJson(const OrderedFields &fields)
{
    QByteArray text = QByteArrayLiteral("{");
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            text += ',';
        // Keys go through inList too, which quotes and escapes them. Fields a = 1 and b = true
        // give {"a":1,"b":true}; no fields give {}.
        text += inList(QJsonValue(fields.at(i).first)) + ':' + inList(fields.at(i).second);
    }
    text += '}';
    return QString::fromUtf8(text);
}

OrderedJson &OrderedJson::add(const QString &key, const QJsonValue &value)
{
    m_fields.append({key, inList(value)});
    return *this;
}

OrderedJson &OrderedJson::add(const QString &key, const OrderedJson &object)
{
    // Takes the object's text as it is now; fields added to it later do not show up here.
    m_fields.append({key, object.text().toUtf8()});
    return *this;
}

OrderedJson &OrderedJson::add(const QString &key, const QList<OrderedJson> &objects)
{
    QByteArray text = QByteArrayLiteral("[");
    for (qsizetype i = 0; i < objects.size(); ++i) {
        if (i > 0)
            text += ',';
        text += objects.at(i).text().toUtf8();
    }
    // An empty list is stored as [], so the key is still written.
    m_fields.append({key, text + ']'});
    return *this;
}

QString OrderedJson::text() const
{
    QByteArray text = QByteArrayLiteral("{");
    for (qsizetype i = 0; i < m_fields.size(); ++i) {
        if (i > 0)
            text += ',';
        // The stored value is already JSON and goes in raw; passing it through inList would turn
        // it into a quoted string.
        text += inList(QJsonValue(m_fields.at(i).first)) + ':' + m_fields.at(i).second;
    }
    return QString::fromUtf8(text + '}');
}

QJsonObject OrderedJson::toObject() const
{
    // Parses the written text back. The result has the same content, but QJsonObject sorts its
    // keys, so the order is lost.
    return QJsonDocument::fromJson(text().toUtf8()).object();
}

std::optional<QJsonValue> decode(const HttpResponse &response)
{
    // Scalars are replies too; a long reply decodes on several threads.
    return decodeJsonValue(response.body);
}

namespace {

std::optional<QJsonValue> accepted(const HttpResponse &response, Accept accept, const QString &failureLog)
{
    // A refused status returns before the decode and is not logged here.
    if (accept == Accept::OkOnly && response.statusCode != 200)
        return std::nullopt;
    std::optional<QJsonValue> value = decode(response);
    // The log gets at most the first 200 bytes of the body, which keeps a long reply out of it.
    if (!value)
        Logger::writeLog(failureLog + QStringLiteral("the reply is not JSON: ")
                         + QString::fromUtf8(response.body.left(200)));
    return value;
}

} // namespace

QCoro::Task<std::optional<QJsonValue>> post(QString uri, RequestBody body, QWidget *context, Accept accept,
                                             QString failureLog)
{
    try {
        const HttpResponse response = co_await CustomHttpClient::post(uri, std::move(body), context);
        // Status 0 with no body means no reply to decode. Leaving here matters for AnyStatus,
        // which would otherwise try the empty body and log it as not JSON.
        if (response.statusCode == 0 && response.body.isEmpty())
            co_return std::nullopt;
        co_return accepted(response, accept, failureLog);
    } catch (const std::exception &error) {
        Logger::writeLog(failureLog + QString::fromUtf8(error.what()));
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QJsonValue>> get(QString uri, QWidget *context, Accept accept, QString failureLog)
{
    try {
        const std::optional<HttpResponse> response = co_await CustomHttpClient::get(uri, context);
        // The client may give no response at all, which ends as nullopt without a log line here.
        if (!response)
            co_return std::nullopt;
        co_return accepted(*response, accept, failureLog);
    } catch (const std::exception &error) {
        Logger::writeLog(failureLog + QString::fromUtf8(error.what()));
    }
    co_return std::nullopt;
}

} // namespace PurchaseRequest
