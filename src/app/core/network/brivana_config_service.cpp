/*
 * Fetches a configuration document by key and returns it as a parsed JSON value or as its text.
 * Both public coroutines await fetchConfig() and then decode the body. A status other than 200, an
 * undecodable body or a std::exception ends as nullopt, so a caller cannot tell these cases apart.
 */
#include "core/network/brivana_config_service.h"

#include "core/logging/logger.h"
#include "core/network/api_constants.h"
#include "core/network/custom_http_client.h"
#include "core/network/json_body.h"

#include <stdexcept>

namespace {

// The 200 reply of the document, or nothing (the response policy has spoken).
QCoro::Task<std::optional<HttpResponse>> fetchConfig(QString key, QWidget *context, std::chrono::milliseconds timeout)
{
    FormFields fields;
    fields.insert(QStringLiteral("key"), key);
    HttpResponse reply = co_await CustomHttpClient::post(ApiConstants::URL() + QStringLiteral("getBrivanaConfig/"),
                                                         fields, context, false, true, timeout);
    if (reply.statusCode != 200)
        co_return std::nullopt;
    co_return reply;
}

} // namespace

// The key is taken by value so that the coroutine frame owns it; a reference to a caller's
// temporary could dangle after a suspension.
QCoro::Task<std::optional<QJsonValue>> getBrivanaConfigService(QString key, QWidget *context,
                                                               std::chrono::milliseconds timeout)
{
    try {
        const auto reply = co_await fetchConfig(key, context, timeout);
        if (!reply)
            co_return std::nullopt;
        QString error;
        auto value = decodeJsonBody(*reply, &error);
        // Thrown to reach the handler below, which logs the decoding error and returns nullopt.
        if (!value)
            throw std::runtime_error(error.toStdString());
        co_return value;
    } catch (const std::exception &e) {
        Logger::writeLog(QStringLiteral("Error in getting config: ") + QString::fromUtf8(e.what()));
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<QByteArray>> getBrivanaConfigText(QString key, QWidget *context,
                                                            std::chrono::milliseconds timeout)
{
    try {
        const auto reply = co_await fetchConfig(key, context, timeout);
        if (!reply)
            co_return std::nullopt;
        QString error;
        // Decoding serves only as a check here: the parsed value is dropped and the body text
        // itself is returned as UTF-8.
        if (!decodeJsonBody(*reply, &error))
            throw std::runtime_error(error.toStdString());
        co_return reply->bodyText().toUtf8();
    } catch (const std::exception &e) {
        Logger::writeLog(QStringLiteral("Error in getting config: ") + QString::fromUtf8(e.what()));
        co_return std::nullopt;
    }
}
