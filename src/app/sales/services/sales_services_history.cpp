// Past-bill updates and the compact counter's requests.
#include "sales/services/sales_services.h"

#include "core/calculations/number_text.h"
#include "core/logging/logger.h"
#include "core/network/api_constants.h"
#include "core/network/custom_http_client.h"
#include "sales/services/invoice_services.h"

#include <QJsonDocument>
#include <exception>

namespace {

const QString kSalesTag = QStringLiteral("SALES      | ");

// Compact form leaves out indentation and line breaks, so the text goes out as one line of UTF-8
// JSON.
QString jsonText(const QJsonObject &body)
{
    return QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact));
}

// Narrows a parsed reply to an object. No document and a document holding a list both become
// nullopt, so callers can't tell a failed request from a reply of the wrong shape.
std::optional<QJsonObject> objectOf(const std::optional<QJsonDocument> &document)
{
    if (document && document->isObject())
        return document->object();
    return std::nullopt;
}

} // namespace

// The body is taken by value because the coroutine changes it and still needs it after suspending.
// A std::exception from the request is logged and turned into nullopt, so callers test the result
// and need no try block of their own.
QCoro::Task<std::optional<QJsonObject>> SalesServices::updateSalesOrderService(QWidget *context, QJsonObject body,
                                                                               std::optional<qint64> addBalance)
{
    // An absent balance adds no key, which differs from sending 0. A given one replaces any
    // "addBalance" the caller already put in the body.
    if (addBalance)
        body.insert(QStringLiteral("addBalance"), *addBalance);
    try {
        const HttpResponse reply = co_await CustomHttpClient::post(
            ApiConstants::URL() + QStringLiteral("updateSalesDetails/"), RequestBody(jsonText(body)), context);
        co_return objectOf(jsonIfOk(reply));
    } catch (const std::exception &error) {
        Logger::writeLog(QStringLiteral("Error on updating sales record ") + QString::fromUtf8(error.what()));
    }
    co_return std::nullopt;
}

// Works as updateSalesOrderService does, but has no balance argument: a balance change for a
// return must already be in the body.
QCoro::Task<std::optional<QJsonObject>> SalesServices::updateReturnOrderService(QWidget *context, QJsonObject body)
{
    try {
        const HttpResponse reply = co_await CustomHttpClient::post(
            ApiConstants::URL() + QStringLiteral("updateReturnDetails/"), RequestBody(jsonText(body)), context);
        co_return objectOf(jsonIfOk(reply));
    } catch (const std::exception &error) {
        Logger::writeLog(QStringLiteral("Error on updating return record ") + QString::fromUtf8(error.what()));
    }
    co_return std::nullopt;
}

// There is no try block here, unlike the other requests, so anything InvoiceServices throws
// reaches the caller.
QCoro::Task<QString> SalesServices::generateOrderIdSuffix(QWidget *context)
{
    // One request for invoice numbers: the print hand-off's.
    co_return co_await InvoiceServices::generateOrderIdSuffix(context);
}

// Takes no number from the caller: the search text is fixed below. An empty list means the search
// ran and found nobody, while nullopt means there was no usable reply.
QCoro::Task<std::optional<QJsonArray>> SalesServices::getUserByContactNumber(QWidget *context)
{
    Logger::writeLog(QStringLiteral("SALES      |  searching user with 0000000000"));
    // This endpoint is sent form fields, where the update and draft requests send JSON text.
    FormFields form;
    form.insert(QStringLiteral("search_data"), QStringLiteral("0000000000"));
    try {
        const HttpResponse reply = co_await CustomHttpClient::post(
            ApiConstants::URL() + QStringLiteral("searchUserByContactNo/"), RequestBody(form), context);
        const auto document = jsonIfOk(reply);
        // Any reply other than a list falls through to the nullopt at the end, without a log line.
        if (document && document->isArray())
            co_return document->array();
    } catch (const std::exception &error) {
        Logger::writeLog(kSalesTag + QStringLiteral(" Error in searchUserUsingContactNoInDB : ")
                         + QString::fromUtf8(error.what()) + QStringLiteral(" "));
    }
    co_return std::nullopt;
}

// Returns the whole document and not just an object, so the caller must check the shape itself.
// The timeout is the caller's choice and is handed on to the client.
QCoro::Task<std::optional<QJsonDocument>> SalesServices::saveSmallSalesAutoDraftService(QJsonObject body,
                                                                                        QWidget *context,
                                                                                        std::chrono::milliseconds timeout)
{
    try {
        const HttpResponse reply =
            co_await CustomHttpClient::post(ApiConstants::URL() + QStringLiteral("saveSmallSalesAutoDraft/"),
                                            RequestBody(jsonText(body)), context, false, true, timeout);
        co_return jsonIfOk(reply);
    } catch (const std::exception &error) {
        Logger::writeLog(QStringLiteral("An error occurred while saving sales draft: ") + QString::fromUtf8(error.what()));
    }
    co_return std::nullopt;
}

// Uses the client's default timeout, since none is passed, and leaves the shape of the reply for
// the caller to check.
QCoro::Task<std::optional<QJsonDocument>> SalesServices::deleteSmallSalesAutoDraftService(QJsonObject body,
                                                                                          QWidget *context)
{
    try {
        const HttpResponse reply = co_await CustomHttpClient::post(
            ApiConstants::URL() + QStringLiteral("deleteSmallSalesDrafts/"), RequestBody(jsonText(body)), context);
        co_return jsonIfOk(reply);
    } catch (const std::exception &error) {
        Logger::writeLog(QStringLiteral("An error occurred while deleting small sales draft: ")
                         + QString::fromUtf8(error.what()));
    }
    co_return std::nullopt;
}

// The drafts arrive as JSON inside JSON: the reply is an object whose "drafts" member is a string,
// and that string holds the list. A reply of {"drafts":"[]"} gives an empty list, not nullopt.
QCoro::Task<std::optional<QJsonArray>> SalesServices::getSmallSalesDraftService(QWidget *context)
{
    try {
        const auto reply =
            co_await CustomHttpClient::get(ApiConstants::URL() + QStringLiteral("getSmallSalesDrafts/"), context);
        // The GET result is optional, unlike the POST replies, and must be tested before it is
        // dereferenced.
        if (!reply)
            co_return std::nullopt;
        const auto document = jsonIfOk(*reply);
        // A document that is a list yields an empty object here, so "drafts" comes out undefined
        // and the string test below ends the call without a log line.
        const QJsonValue drafts = document ? document->object().value(QLatin1String("drafts")) : QJsonValue();
        if (!drafts.isString())
            co_return std::nullopt;
        QJsonParseError error{};
        // Second parse, of the text inside the string. An empty string is not valid JSON and takes
        // the error path below.
        const QJsonDocument decoded = QJsonDocument::fromJson(drafts.toString().toUtf8(), &error);
        // Two failures share this branch: text that doesn't parse, and text that parses to
        // something other than a list. The log line picks the parser's message for the first and a
        // fixed one for the second.
        if (error.error != QJsonParseError::NoError || !decoded.isArray()) {
            Logger::writeLog(QStringLiteral("An error occurred while getting small sales draft: ")
                             + (error.error != QJsonParseError::NoError ? error.errorString()
                                                                         : QStringLiteral("the drafts are not a list")));
            co_return std::nullopt;
        }
        co_return decoded.array();
    } catch (const std::exception &error) {
        Logger::writeLog(QStringLiteral("An error occurred while getting small sales draft: ")
                         + QString::fromUtf8(error.what()));
    }
    co_return std::nullopt;
}
