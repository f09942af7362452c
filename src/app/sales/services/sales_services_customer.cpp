// REST calls of a bill's customer, the main-sales drafts list and the billing
// screen's start-up checks.
#include "sales/services/sales_services.h"

#include "core/logging/logger.h"
#include "core/network/api_constants.h"
#include "core/network/custom_http_client.h"
#include "core/session/store_settings.h"
#include "core/utils/json_values.h"
#include "core/utils/value_parsing.h"
#include "sales/model/sales_model.h"

#include <QJsonParseError>
#include <QUrl>
#include <QUrlQuery>
#include <exception>

namespace {

const QString kSalesTag = QStringLiteral("SALES      | ");

// One query item; the value is encoded first, as QUrlQuery leaves "+" alone.
QString queryOf(const QString &key, const QString &value)
{
    QUrlQuery query;
    query.addQueryItem(key, QString::fromLatin1(QUrl::toPercentEncoding(value)));
    // FullyEncoded keeps the escapes in the result; the default form would turn "%20" back into a
    // space. A value "+91 5" therefore leaves here as "%2B91%205".
    return query.toString(QUrl::FullyEncoded);
}

// Folds a reply without a usable document and a document that is no object into one empty
// optional, so callers have a single case to test.
std::optional<QJsonObject> objectIfOk(const HttpResponse &reply)
{
    const std::optional<QJsonDocument> document = jsonIfOk(reply);
    if (document && document->isObject())
        return document->object();
    return std::nullopt;
}

// Shared by registration and update, which differ only in path and log text. All strings and
// fields are taken by value: the two wrappers return as soon as the task exists, so references to
// their locals would dangle while the request is still running.
QCoro::Task<std::optional<QString>> postCustomer(QString path, FormFields fields, QWidget *context, QString failure)
{
    try {
        const HttpResponse reply =
            co_await CustomHttpClient::post(ApiConstants::URL() + path, RequestBody(fields), context);
        // The body is returned as it came, without a look at its content, so a 200 with an empty
        // body gives an empty string and not an empty optional. Another status gives the empty
        // optional without a log line.
        if (reply.statusCode == 200)
            co_return reply.bodyText();
    } catch (const std::exception &error) {
        Logger::writeLog(kSalesTag + failure + QString::fromUtf8(error.what()));
    }
    co_return std::nullopt;
}

} // namespace

// The session's counter must already hold this request's number when the reply comes in, or the
// answer is dropped as stale. A stale answer, a failed request and a malformed reply all give an
// empty optional; only the log tells them apart.
QCoro::Task<std::optional<QJsonArray>> SalesServices::searchCustomerByXParameterService(QString text, qint64 requestID,
                                                                                        QWidget *context)
{
    QJsonObject body;
    body.insert(QStringLiteral("query"), text);
    body.insert(QStringLiteral("resultCount"), QStringLiteral("10"));
    body.insert(QStringLiteral("requestID"), QString::number(requestID));
    Logger::writeLog(kSalesTag + QStringLiteral(" customer search request: ") + compactJson(body));
    try {
        const HttpResponse reply = co_await CustomHttpClient::post(
            ApiConstants::URL() + QStringLiteral("searchCustomerUsingXParameter/"), RequestBody(compactJson(body)),
            context);
        const std::optional<QJsonObject> answer = objectIfOk(reply);
        if (!answer)
            throw std::runtime_error("the reply is no JSON object of a 200");
        Logger::writeLog(kSalesTag + QStringLiteral(" customer search answer with ") + QString::number(answer->size())
                         + QStringLiteral(" keys"));
        const QJsonValue answeredID = answer->value(QLatin1String("requestID"));
        // The reply is compared with the counter as it stands after the wait, not with the
        // requestID argument. If search 7 is under way and a newer one moves the counter to 8, the
        // answer to 7 is dropped and cannot replace newer results. The number goes out as a string
        // but must come back as a JSON number: "7" in quotes counts as stale, and a fraction such
        // as 7.5 is read as -1.
        if (!answeredID.isDouble() || answeredID.toInteger(-1) != SalesModel::session().customerSearchRequestCounter) {
            Logger::writeLog(kSalesTag + QStringLiteral(" stale customer search answer dropped: ")
                             + jsonText(answeredID));
            co_return std::nullopt;
        }
        const QJsonValue results = answer->value(QLatin1String("search_results"));
        // The results are JSON inside a JSON string, so they need a second parse; a plain list at
        // this key is refused.
        if (!results.isString())
            throw std::runtime_error("\"search_results\" is no JSON text");
        QJsonParseError parseError{};
        const QJsonDocument list = QJsonDocument::fromJson(results.toString().toUtf8(), &parseError);
        // A search without hits, "[]", passes this test and comes back as an empty list, which
        // keeps it distinct from a failure.
        if (parseError.error != QJsonParseError::NoError || !list.isArray())
            throw std::runtime_error("\"search_results\" is no JSON list");
        co_return list.array();
    } catch (const std::exception &error) {
        Logger::writeLog(kSalesTag + QStringLiteral("Error customer search: ") + QString::fromUtf8(error.what()));
    }
    co_return std::nullopt;
}

// A failure gives 0, the same value as a customer without an advance, so the result alone cannot
// show that the lookup worked.
QCoro::Task<qint64> SalesServices::getCustomerBalanceService(QString userID, QWidget *context)
{
    try {
        const auto reply = co_await CustomHttpClient::get(
            ApiConstants::URL() + QStringLiteral("getCustomerBalance/?") + queryOf(QStringLiteral("userID"), userID),
            context);
        if (!reply)
            co_return 0;
        // Decoded before the status is checked, because the body of a failed reply may carry the
        // "error" text for the log. A body that is no object becomes an empty object, so the
        // lookups below still work.
        const std::optional<QJsonDocument> document = reply->json();
        const QJsonObject answer = document && document->isObject() ? document->object() : QJsonObject();
        if (reply->statusCode != 200) {
            Logger::writeLog(QStringLiteral("Failed to fetch data: ") + jsonText(answer.value(QLatin1String("error"))));
            co_return 0;
        }
        // The conversion cuts toward zero: 150.75 gives 150 and -20.5 gives -20.
        const QJsonValue balance = answer.value(QLatin1String("balance"));
        // Whole rupees; a fraction the server may send is cut.
        co_return qint64(jsonNumber(balance));
    } catch (const std::exception &error) {
        Logger::writeLog(QStringLiteral("An error occurred while fetching data: ") + QString::fromUtf8(error.what()));
    }
    co_return 0;
}

QCoro::Task<std::optional<QString>> SalesServices::createNewCustomerService(FormFields fields, QWidget *context)
{
    // Not a coroutine itself: it hands on the task of postCustomer, where exceptions are caught
    // and logged. The fields can be moved because nothing here uses them afterwards.
    return postCustomer(QStringLiteral("registerNewUser/"), std::move(fields), context,
                        QStringLiteral(" Error in adding new customer : "));
}

QCoro::Task<std::optional<QString>> SalesServices::editExistingCustomerService(FormFields fields, QWidget *context)
{
    return postCustomer(QStringLiteral("updateUser/"), std::move(fields), context,
                        QStringLiteral(" Error in updating customer : "));
}

QCoro::Task<std::optional<QJsonObject>> SalesServices::getSalesDraftService(QWidget *context)
{
    try {
        const auto reply = co_await CustomHttpClient::get(ApiConstants::URL() + QStringLiteral("getSalesDrafts/"), context);
        // Without a reply the code runs on to the empty optional at the end, the same result as
        // for a reply that objectIfOk refuses.
        if (reply)
            co_return objectIfOk(*reply);
    } catch (const std::exception &error) {
        Logger::writeLog(QStringLiteral("An error occurred while getting sales draft: ") + QString::fromUtf8(error.what()));
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QJsonObject>> SalesServices::getDraftByIDService(QJsonObject body, QWidget *context)
{
    try {
        const HttpResponse reply = co_await CustomHttpClient::post(
            ApiConstants::URL() + QStringLiteral("getSalesDraftByID/"), RequestBody(compactJson(body)), context);
        // Nothing is logged when the reply is refused here; only exceptions reach the log.
        co_return objectIfOk(reply);
    } catch (const std::exception &error) {
        Logger::writeLog(QStringLiteral("An error occurred while getting sales draft by ID: ")
                         + QString::fromUtf8(error.what()));
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QJsonDocument>> SalesServices::deleteMainSalesDraftService(QJsonObject body, QWidget *context)
{
    try {
        const HttpResponse reply = co_await CustomHttpClient::post(
            ApiConstants::URL() + QStringLiteral("deleteMainSalesDrafts/"), RequestBody(compactJson(body)), context);
        // Unlike the two draft readers above, this accepts a document of any shape, so a list is
        // passed on as well.
        co_return jsonIfOk(reply);
    } catch (const std::exception &error) {
        Logger::writeLog(QStringLiteral("An error occurred while deleting sales draft: ")
                         + QString::fromUtf8(error.what()));
    }
    co_return std::nullopt;
}

QCoro::Task<bool> SalesServices::checkMobileVersionCompatibility(QWidget *context)
{
    // Checked before the request, so a store with the setting off causes no traffic.
    if (!StoreSettings::allowPaymentQrGeneration)
        co_return false;
    try {
        const auto reply = co_await CustomHttpClient::get(
            ApiConstants::URL() + QStringLiteral("checkBrivanaMobileVersion/"), context, false, false);
        if (!reply)
            co_return false;
        const std::optional<QJsonObject> answer = objectIfOk(*reply);
        // A refused reply reads the same as an app without a compatible version, so in doubt the
        // answer is no.
        if (!answer)
            co_return false;
        co_return parseBool(answer->value(QLatin1String("has_compatible_version")));
    } catch (const std::exception &error) {
        Logger::writeLog(QStringLiteral("Error checking mobile version compatibility: ")
                         + QString::fromUtf8(error.what()));
    }
    co_return false;
}
