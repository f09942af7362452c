/*
 * Asks the REST service for one terminal and unwraps its details from the reply. A missing reply,
 * another status or absent details end quietly with nothing, while a malformed body is thrown and
 * logged by the handler below.
 */
#include "core/services/terminal_services.h"

#include "core/logging/logger.h"
#include "core/network/api_constants.h"
#include "core/network/custom_http_client.h"
#include "core/network/json_body.h"

#include <QUrl>
#include <stdexcept>

QCoro::Task<std::optional<QJsonObject>> TerminalServices::getPosNameBasedOnPosID(QWidget *context, QString posID)
{
    try {
        // The ID is percent-encoded so that its characters cannot break up the query: "A&1" is
        // sent as "A%261".
        const auto reply = co_await CustomHttpClient::get(
            ApiConstants::URL() + QStringLiteral("getPosNameBasedOnPosID/?posID=")
                + QString::fromLatin1(QUrl::toPercentEncoding(posID)),
            context);
        if (!reply || reply->statusCode != 200)
            co_return std::nullopt;
        QString error;
        const auto decoded = decodeJsonBody(*reply, &error);
        // When the decoder left no error text, the fixed wording covers valid JSON that is not an
        // object.
        if (!decoded || !decoded->isObject())
            throw std::runtime_error(error.isEmpty() ? "reply is not an object" : error.toStdString());
        const QJsonValue details = decoded->toObject().value(QLatin1String("posDetails"));
        if (!details.isObject())
            co_return std::nullopt;
        co_return details.toObject();
    } catch (const std::exception &e) {
        Logger::writeLog(QStringLiteral("Error in getting pos information: ") + QString::fromUtf8(e.what()), true);
        co_return std::nullopt;
    }
}
