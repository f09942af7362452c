/*
 * Looks up which terminal this machine is registered as, and registers it when asked. Both calls
 * post form fields, decode the JSON body and turn a std::exception raised on the way into a log
 * line and an empty result, so their callers test for nothing instead of catching. They differ in
 * the status they accept: the lookup drops a reply other than a 200, while the registration hands
 * back the decoded body of an error reply too.
 */
#include "startup/services/pos_services.h"

#include "core/logging/logger.h"
#include "core/network/api_constants.h"
#include "core/network/custom_http_client.h"
#include "core/network/json_body.h"
#include "core/session/session_context.h"
#include "core/utils/json_values.h"

#include <QJsonArray>
#include <QJsonObject>
#include <stdexcept>

namespace {
// Raises the decoder's message as an exception, so both callers log a malformed body through the
// catch block that also takes request errors.
QJsonValue decodedOrThrow(const HttpResponse &reply)
{
    QString error;
    const auto decoded = decodeJsonBody(reply, &error);
    if (!decoded)
        throw std::runtime_error(error.toStdString());
    return *decoded;
}

QString logText(const QJsonValue &value)
{
    if (value.isObject())
        return compactJson(value.toObject());
    if (value.isArray())
        return compactJson(value.toArray());
    return value.toVariant().toString();
}
} // namespace

QCoro::Task<std::optional<QJsonValue>> POSServices::getPosValidationService(QWidget *context)
{
    try {
        FormFields fields;
        fields.insert(QStringLiteral("uuid"), SessionContext::machineUUID);
        const HttpResponse reply = co_await CustomHttpClient::post(
            ApiConstants::URL() + QStringLiteral("posExistsWithUuidStoreID/"), fields, context);
        if (reply.statusCode != 200)
            co_return std::nullopt;
        co_return decodedOrThrow(reply);
    } catch (const std::exception &e) {
        Logger::writeLog(QStringLiteral("Error in getting store information: ") + QString::fromUtf8(e.what()));
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<QJsonValue>> POSServices::createPOS(QWidget *context, FormFields fields)
{
    try {
        const HttpResponse reply =
            co_await CustomHttpClient::post(ApiConstants::URL() + QStringLiteral("createPos/"), fields, context);
        const QJsonValue decoded = decodedOrThrow(reply);
        Logger::writeLog(QStringLiteral("createPos reply: ") + logText(decoded));
        co_return decoded;
    } catch (const std::exception &e) {
        Logger::writeLog(QStringLiteral("Error in creating pos : ") + QString::fromUtf8(e.what()));
        co_return std::nullopt;
    }
}

QCoro::Task<void> POSServices::triggerOnboardingSync()
{
    // The co_return makes this a coroutine that finishes without suspending, so it can be awaited.
    co_return;
}
