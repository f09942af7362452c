#include "inventory/services/inventory_services.h"

#include "core/logging/logger.h"
#include "core/network/api_constants.h"
#include "core/network/custom_http_client.h"

#include "core/network/json_body.h"

#include <QJsonDocument>
#include <QUrl>
#include <exception>
#include <stdexcept>
#include <string>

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

QCoro::Task<InventoryItem> InventoryServices::getInventoryByskuID(QString skuID, QWidget *context,
                                                                 std::chrono::milliseconds timeout)
{
    // Encoded before it joins the query, so an ID cannot add or change a key.
    const QString uri = ApiConstants::URL() + QStringLiteral("getTotalInventoryByskuID/?skuID=")
                        + QString::fromLatin1(QUrl::toPercentEncoding(skuID));
    const auto response = co_await CustomHttpClient::get(uri, context, false, true, timeout);
    if (!response)
        throw std::runtime_error("the stock request was not sent");
    QString error;
    const auto reply = decodeJsonBody(*response, &error);
    if (!reply)
        throw std::runtime_error("the stock reply is not JSON: " + error.toStdString());
    const QJsonValue result = reply->toObject().value(QLatin1String("result"));
    if (!result.isObject())
        throw std::runtime_error("the stock reply (status " + std::to_string(response->statusCode)
                                 + ") has no \"result\" record");
    co_return InventoryItem::fromResult(result.toObject());
}

QCoro::Task<QJsonObject> InventoryServices::searchProductForInventory(QString text, qint64 requestNumber,
                                                                      QWidget *context)
{
    const QString number = QString::number(requestNumber);
    try {
        Logger::writeLog(QStringLiteral("SALES      |  searching text ") + text + QStringLiteral(" with request id ")
                         + number);
        const QJsonObject body{{QStringLiteral("search_data"), text},
                               {QStringLiteral("resultCount"), QStringLiteral("10")},
                               {QStringLiteral("requestID"), number}};
        const HttpResponse response = co_await CustomHttpClient::post(
            ApiConstants::URL() + QStringLiteral("searchProductForSales/"),
            QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact)), context);
        QString error;
        const auto reply = decodeJsonBody(response, &error);
        if (!reply || !reply->isObject())
            throw std::runtime_error(reply ? "the reply is not a JSON object" : error.toStdString());
        Logger::writeLog(QStringLiteral("SALES      |  response for search text ") + text
                         + QStringLiteral(" with request id ") + number + QStringLiteral(" is ")
                         + QString::fromUtf8(QJsonDocument(reply->toObject()).toJson(QJsonDocument::Compact)));
        co_return reply->toObject();
    } catch (const std::exception &e) {
        Logger::writeLog(QStringLiteral("SALES      |  error while searching text ") + text
                         + QStringLiteral(" with request id ") + number + QStringLiteral(" is ")
                         + QString::fromUtf8(e.what()));
    }
    co_return QJsonObject();
}
