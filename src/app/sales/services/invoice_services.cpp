/*
 * Fetches an invoice number from the server, for a sale or a return, and gives it back as text. No
 * reply, a status other than 200, an unreadable body or an exception all give an empty string, so
 * callers must test for that.
 */
#include "sales/services/invoice_services.h"

#include "core/calculations/number_text.h"
#include "core/logging/logger.h"
#include "core/network/api_constants.h"
#include "core/network/custom_http_client.h"
#include "core/network/json_body.h"

#include <QJsonObject>
#include <exception>
#include <stdexcept>

QCoro::Task<QString> InvoiceServices::generateOrderIdSuffix(QWidget *context, bool isReturn)
{
    try {
        const QString path =
            isReturn ? QStringLiteral("getInvoiceNumber/?type=return") : QStringLiteral("getInvoiceNumber/");
        const auto response = co_await CustomHttpClient::get(ApiConstants::URL() + path, context);
        if (!response)
            co_return QString();
        if (response->statusCode != 200) {
            Logger::writeLog(QStringLiteral("Error: ") + QString::number(response->statusCode));
            co_return QString();
        }
        QString error;
        const auto decoded = decodeJsonBody(*response, &error);
        if (!decoded || !decoded->isObject()) {
            // The error text can be empty when the body is valid JSON but, say, an array. The
            // exception is caught below, so a bad body is logged like a failed request.
            const QString why = error.isEmpty() ? QStringLiteral("reply is not an object") : error;
            throw std::runtime_error(why.toStdString());
        }
        co_return NumberText::textOf(decoded->toObject().value(QLatin1String("invoice_number")));
    } catch (const std::exception &error) {
        Logger::writeLog(QStringLiteral("Error fetching data: ") + QString::fromUtf8(error.what()));
    }
    co_return QString();
}
