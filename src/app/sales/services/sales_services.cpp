#include "sales/services/sales_services.h"

#include "core/logging/logger.h"
#include "core/network/api_constants.h"
#include "core/network/custom_http_client.h"

#include <QJsonDocument>
#include <exception>

QCoro::Task<std::optional<QJsonObject>> SalesServices::getNotificationHalvestraOrderService()
{
    try {
        // No page of its own: the client answers failures on the page in front.
        const auto response =
            co_await CustomHttpClient::get(ApiConstants::URL() + QStringLiteral("getBrivanaNotification/"), nullptr);
        if (!response)
            co_return std::nullopt;
        const auto document = jsonIfOk(*response);
        if (!document || !document->isObject())
            co_return std::nullopt;
        co_return document->object();
    } catch (const std::exception &error) {
        Logger::writeLog(QStringLiteral("Error in getting notification details: ") + QString::fromUtf8(error.what()));
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QJsonObject>> SalesServices::getHalvestraConf(QString key, QWidget *context,
                                                                         std::chrono::milliseconds timeout)
{
    FormFields fields;
    fields.insert(QStringLiteral("key"), key);
    const HttpResponse reply = co_await CustomHttpClient::post(
        ApiConstants::URL() + QStringLiteral("getHalvestraConfigByKey/"), fields, context, false, true, timeout);
    const auto document = jsonIfOk(reply);
    if (!document || !document->isObject())
        co_return std::nullopt;
    const QJsonValue result = document->object().value(QLatin1String("result"));
    if (!result.isObject())
        co_return std::nullopt;
    co_return result.toObject();
}
