/*
 * Carries the ordering platform's notification and configuration requests, the saving of a sales
 * draft and the lookups of past sales and returns. Each call awaits one request, narrows the reply
 * to the JSON type it promises and gives an empty optional when that fails. The methods share no
 * state and need no order among themselves. Exceptions are logged and ended here except in
 * getHalvestraConf, which lets them reach the caller.
 */
#include "sales/services/sales_services.h"

#include "core/logging/logger.h"
#include "core/network/api_constants.h"
#include "core/network/custom_http_client.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <exception>
#include <stdexcept>

QCoro::Task<std::optional<QJsonObject>> SalesServices::getNotificationHalvestraOrderService()
{
    try {
        // No page of its own: the client answers failures on the page in front.
        const auto response =
            co_await CustomHttpClient::get(ApiConstants::URL() + QStringLiteral("getBrivanaNotification/"), nullptr);
        if (!response)
            co_return std::nullopt;
        // Another status ends without a log line; only a 200 whose body cannot be used is logged,
        // through the throws below.
        if (response->statusCode != 200)
            co_return std::nullopt;
        QJsonParseError parseError{};
        const QJsonDocument document = QJsonDocument::fromJson(response->body, &parseError);
        // The parser reports errors through this struct instead of throwing, so the error is
        // turned into an exception to reach the shared log line in the catch.
        if (parseError.error != QJsonParseError::NoError)
            throw std::runtime_error(parseError.errorString().toStdString());
        if (!document.isObject())
            throw std::runtime_error("the reply is not a JSON object");
        co_return document.object();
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
    // There is no try block around this on purpose of the contract in the header: an exception
    // from the request leaves through the task and is raised again where the caller awaits it.
    const HttpResponse reply = co_await CustomHttpClient::post(
        ApiConstants::URL() + QStringLiteral("getHalvestraConfigByKey/"), fields, context, false, true, timeout);
    const auto document = jsonIfOk(reply);
    if (!document || !document->isObject())
        co_return std::nullopt;
    // A missing key gives an undefined value, so a missing, null or non-object "result" ends in
    // the same empty optional.
    const QJsonValue result = document->object().value(QLatin1String("result"));
    if (!result.isObject())
        co_return std::nullopt;
    co_return result.toObject();
}

namespace {

const QString kSalesTag = QStringLiteral("SALES      | ");

} // namespace

// The record stays text all the way, since a pass through QJsonObject would sort its members and
// lose the order given.
QCoro::Task<std::optional<QJsonObject>> SalesServices::saveEditMainSalesDraftService(QString recordText, QWidget *context)
{
    try {
        const HttpResponse reply = co_await CustomHttpClient::post(
            ApiConstants::URL() + QStringLiteral("saveOrEditSalesDraft/"), RequestBody(recordText), context);
        const auto document = jsonIfOk(reply);
        // A reply that decodes to something other than an object falls through to the empty
        // optional below without being logged.
        if (document && document->isObject())
            co_return document->object();
    } catch (const std::exception &error) {
        Logger::writeLog(QStringLiteral("An error occurred while saving sales draft: ") + QString::fromUtf8(error.what()));
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QJsonDocument>> SalesServices::fetchSalesHistoryService(FormFields form, QWidget *context)
{
    Logger::writeLog(kSalesTag + QStringLiteral(" fetching past sales"));
    try {
        const HttpResponse reply = co_await CustomHttpClient::post(
            ApiConstants::URL() + QStringLiteral("getSalesDetailsFromUserID/"), RequestBody(form), context, true);
        // The document is passed on without a check of its shape, so the caller must test for a
        // list or an object itself.
        co_return jsonIfOk(reply);
    } catch (const std::exception &error) {
        Logger::writeLog(kSalesTag + QStringLiteral(" Error in fetching sales history : ") + QString::fromUtf8(error.what())
                         + QStringLiteral(" "));
    }
    co_return std::nullopt;
}

// Both IDs are QStrings, with the SKU first although the form is filled with the user first;
// swapped arguments would compile without a complaint.
QCoro::Task<std::optional<QJsonArray>> SalesServices::getReturnSalesDetailsService(QString skuID, QString userID,
                                                                                   QWidget *context)
{
    FormFields form;
    form.insert(QStringLiteral("userID"), userID);
    form.insert(QStringLiteral("skuID"), skuID);
    try {
        const HttpResponse reply = co_await CustomHttpClient::post(
            ApiConstants::URL() + QStringLiteral("getReturnSalesDetails/"), RequestBody(form), context);
        const auto document = jsonIfOk(reply);
        // An empty list is a valid answer and is returned as such, so a customer without returns
        // differs from a failed request.
        if (document && document->isArray())
            co_return document->array();
    } catch (const std::exception &error) {
        Logger::writeLog(QStringLiteral("Error in getting return sales details : ") + QString::fromUtf8(error.what()));
    }
    co_return std::nullopt;
}
