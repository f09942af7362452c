/*
 * Posts a terminal's new name and turns the outcome into an optional, so that a caller tests for a
 * value instead of catching std::exception.
 */
#include "setup/services/admin_services.h"

#include "core/logging/logger.h"
#include "core/network/api_constants.h"
#include "core/network/custom_http_client.h"
#include "core/network/json_body.h"

#include <stdexcept>

QCoro::Task<std::optional<QJsonValue>> AdminServices::updatePosService(FormFields fields, QWidget *context)
{
    try {
        const HttpResponse reply =
            co_await CustomHttpClient::post(ApiConstants::URL() + QStringLiteral("updatePos/"), fields, context);
        if (reply.statusCode != 200)
            co_return std::nullopt;
        QString error;
        auto decoded = decodeJsonBody(reply, &error);
        // Thrown to reach the handler below: an undecodable body is logged and gives nothing, just
        // like a failed request.
        if (!decoded)
            throw std::runtime_error(error.toStdString());
        co_return decoded;
    } catch (const std::exception &e) {
        Logger::writeLog(QStringLiteral("Error in updating user information: ") + QString::fromUtf8(e.what()));
        co_return std::nullopt;
    }
}
