/*
 * Posts the item and salt searches of the bill rows and a stock request for several SKUs at once.
 * Both searches build their own body and then run through postSearch, which logs the request,
 * checks the reply and turns a failure into an empty object. The batch stock call follows the same
 * idea with an empty list. Callers therefore see no exception from a failed request, and cannot
 * tell a failure from a reply that is truly empty.
 */
#include "core/logging/logger.h"
#include "core/network/api_constants.h"
#include "core/network/custom_http_client.h"
#include "sales/services/sales_services.h"
#include "core/utils/ordered_json_object.h"

#include <QJsonDocument>
#include <exception>
#include <stdexcept>
#include <string>

namespace {

const QString kSalesTag = QStringLiteral("SALES      | ");

// The request number is only sent and logged here; it is not compared with the one in the reply,
// so dropping late answers is left to the caller. The strings are taken by value so that they
// outlive the wait for the reply and can still be used in the log lines after it.
QCoro::Task<QJsonObject> postSearch(QString path, QString body, QString text, qint64 requestID, QString what,
                                    QWidget *context)
{
    Logger::writeLog(kSalesTag + what + text + QStringLiteral(" with request id ") + QString::number(requestID));
    try {
        const HttpResponse response = co_await CustomHttpClient::post(ApiConstants::URL() + path, body, context);
        const auto document = jsonIfOk(response);
        // Thrown to the catch below, so a bad status or body takes the same logged path as a
        // failed request. The message names both causes: a 200 with a list as its body is logged
        // as "status 200 or a body that is no object".
        if (!document || !document->isObject())
            throw std::runtime_error("status " + std::to_string(response.statusCode) + " or a body that is no object");
        const QJsonObject reply = document->object();
        Logger::writeLog(kSalesTag + QStringLiteral(" search reply for request id ") + QString::number(requestID)
                         + QStringLiteral(" has ") + QString::number(reply.size()) + QStringLiteral(" keys"));
        co_return reply;
    } catch (const std::exception &error) {
        Logger::writeLog(kSalesTag + QStringLiteral(" error while searching text ") + text
                         + QStringLiteral(" with request id ") + QString::number(requestID) + QStringLiteral(" is ")
                         + QString::fromUtf8(error.what()));
    }
    co_return QJsonObject();
}

} // namespace

// The count and the request number are sent as strings, not numbers. The members differ in order
// from saltSearchBody, so the two bodies cannot be merged without changing the text that is sent.
QString SalesServices::productSearchBody(const QString &text, qint64 requestID)
{
    OrderedJsonObject body;
    body.insert(QStringLiteral("resultCount"), QStringLiteral("10"));
    body.insert(QStringLiteral("requestID"), QString::number(requestID));
    body.insert(QStringLiteral("search_data"), text);
    return body.toJsonText();
}

QString SalesServices::saltSearchBody(const QString &text, qint64 requestID)
{
    OrderedJsonObject body;
    body.insert(QStringLiteral("search_data"), text);
    body.insert(QStringLiteral("resultCount"), QStringLiteral("10"));
    body.insert(QStringLiteral("requestID"), QString::number(requestID));
    return body.toJsonText();
}

QCoro::Task<QJsonObject> SalesServices::searchProductForSalesService(QString text, qint64 requestID, QWidget *context)
{
    co_return co_await postSearch(QStringLiteral("searchProductForSales/"), productSearchBody(text, requestID), text,
                                  requestID, QStringLiteral(" searching text "), context);
}

QCoro::Task<QJsonObject> SalesServices::searchSaltForSalesService(QString text, qint64 requestID, QWidget *context)
{
    co_return co_await postSearch(QStringLiteral("searchProductsBySaltComposition/"), saltSearchBody(text, requestID),
                                  text, requestID, QStringLiteral(" salt searching text "), context);
}

QCoro::Task<QJsonArray> SalesServices::getInventoryForMultipleProductsService(QStringList skuIDs, QWidget *context)
{
    try {
        // With a single member there is no order to keep, so a plain QJsonObject is enough here.
        const QJsonObject body{{QStringLiteral("skuIDs"), QJsonArray::fromStringList(skuIDs)}};
        const HttpResponse response = co_await CustomHttpClient::post(
            ApiConstants::URL() + QStringLiteral("getInventoryDetailsBySKUIdMultiple/"),
            QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact)), context);
        const auto document = jsonIfOk(response);
        // Ends quietly with an empty list, while a decoded reply that is no list is thrown to the
        // catch below and logged.
        if (!document)
            co_return QJsonArray();
        if (!document->isArray())
            throw std::runtime_error("the reply is no list");
        co_return document->array();
    } catch (const std::exception &error) {
        Logger::writeLog(kSalesTag + QStringLiteral(" error occurred while fetching batch inventory: ")
                         + QString::fromUtf8(error.what()));
    }
    co_return QJsonArray();
}
