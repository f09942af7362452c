#include "inventory/services/inventory_services.h"

#include "core/logging/logger.h"
#include "core/network/api_constants.h"
#include "core/network/custom_http_client.h"

#include <QJsonDocument>
#include <exception>

QCoro::Task<QJsonArray> InventoryServices::fetchCurrentNegativeInventory(QWidget *context, QStringList skuIDs)
{
    try {
        const QJsonObject body{{QStringLiteral("skuIDList"), QJsonArray::fromStringList(skuIDs)}};
        const HttpResponse response = co_await CustomHttpClient::post(
            ApiConstants::URL() + QStringLiteral("getCurrentNegativeInventory/"),
            QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact)), context);
        const auto document = jsonIfOk(response);
        if (!document || !document->isObject()) {
            Logger::writeLog(QStringLiteral("INVENTORY  |  no negative inventory received, status ")
                             + QString::number(response.statusCode));
            co_return QJsonArray();
        }
        co_return document->object().value(QLatin1String("inventory_details")).toArray();
    } catch (const std::exception &error) {
        Logger::writeLog(QStringLiteral("INVENTORY  |  error while fetching negative inventory: ")
                         + QString::fromUtf8(error.what()));
    }
    co_return QJsonArray();
}

DummyBatchInventory InventoryServices::setNegativeInventoryDataToDummyModel(const QJsonObject &record,
                                                                            const QString &batchNo,
                                                                            const QString &tablets,
                                                                            const QString &pack, double quantity)
{
    // The loose units come from the record; the tablets text only names the
    // pack size the caller already gave in pack.
    Q_UNUSED(tablets);
    return DummyBatchInventory::fromNegativeInventoryRecord(record, batchNo, pack, quantity);
}
