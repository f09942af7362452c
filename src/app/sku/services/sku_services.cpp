#include "sku/services/sku_services.h"

#include "core/logging/logger.h"
#include "core/network/api_constants.h"
#include "core/network/custom_http_client.h"
#include "core/utils/json_values.h"

#include <QJsonDocument>
#include <stdexcept>

namespace {
[[noreturn]] void fail(const std::string &why)
{
    throw std::runtime_error(why);
}
} // namespace

QCoro::Task<std::optional<QJsonObject>> uploadOrRequestNewSku(QJsonObject sku, QWidget *context)
{
    try {
        const HttpResponse response = co_await CustomHttpClient::post(
            ApiConstants::URL() + QStringLiteral("uploadOrRequestNewSku/"), RequestBody(compactJson(sku)), context);
        // Decoded before the status is looked at: a body that is not JSON is a failure whatever the status.
        const std::optional<QJsonDocument> decoded = response.json();
        if (!decoded)
            fail("the reply is not JSON");
        if (response.statusCode != 200)
            co_return std::nullopt;
        if (!decoded->isObject())
            fail("the reply is not a JSON object");
        co_return decoded->object();
    } catch (const std::exception &e) {
        Logger::writeLog(QStringLiteral("Error in uploading sku: ") + QString::fromUtf8(e.what()));
    }
    co_return std::nullopt;
}
