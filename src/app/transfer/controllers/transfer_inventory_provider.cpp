#include "transfer/controllers/transfer_inventory_provider.h"

#include "core/logging/logger.h"
#include "core/network/api_constants.h"
#include "core/network/custom_http_client.h"
#include "core/network/json_body.h"
#include "core/session/session_context.h"

#include <QJsonObject>
#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <exception>

QCoro::Task<void> TransferInventoryProvider::fetchStores(QWidget *context)
{
    const QPointer<TransferInventoryProvider> self(this);
    try {
        const QString uri = ApiConstants::URL() + QStringLiteral("getInventoryTransferableStores/?entityID=")
                            + QString::fromLatin1(QUrl::toPercentEncoding(SessionContext::currentEntityID));
        const auto response = co_await CustomHttpClient::get(uri, context, false, false);
        if (!self || !response || response->statusCode != 200)
            co_return;
        const auto reply = decodeJsonBody(*response);
        if (!reply || !reply->isObject() || !reply->toObject().value(QLatin1String("stores")).isArray()) {
            Logger::writeLog(QStringLiteral("TRANSFER   | Unexpected reply for the transferable stores"));
            co_return;
        }
        stores = reply->toObject().value(QLatin1String("stores")).toArray();
        filteredStores = stores;
        notifyListeners();
    } catch (const std::exception &error) {
        Logger::writeLog(QStringLiteral("TRANSFER   | Error fetching the transferable stores: ")
                         + QString::fromUtf8(error.what()));
    }
}
