/*
 * Sends the SKU requests to the backend and turns each reply into an optional JSON value, and also
 * answers locally whether loose selling is restricted. The upload, store details, delete and
 * duplicate calls only build a body and a log prefix; postForObject does the sending, decoding and
 * error handling for them. The search has its own request code because it ignores the status and
 * wants a list. Exceptions from a request are caught and logged here, so callers see an empty
 * optional.
 */
#include "sku/services/sku_services.h"

#include "core/logging/logger.h"
#include "core/models/drop_down_list_values.h"
#include "core/network/api_constants.h"
#include "core/network/custom_http_client.h"
#include "core/utils/json_values.h"

#include <QJsonDocument>
#include <stdexcept>

namespace {

// Meant to be called inside a try block of this file: the throw lands in the same catch as a
// failed request, so a bad reply and a network error share one log line and one empty result.
[[noreturn]] void fail(const std::string &why)
{
    throw std::runtime_error(why);
}

// Posts to the path and gives the decoded object of a 200; nothing for another
// status. A body that is not JSON is a failure whatever the status; so is a
// 200 that is not an object. Failures are logged after the given words.
QCoro::Task<std::optional<QJsonObject>> postForObject(QString path, RequestBody body, QWidget *context,
                                                      QString failureLog,
                                                      CustomHttpClient::Timeout timeout = CustomHttpClient::Timeout{0})
{
    try {
        const HttpResponse response = co_await CustomHttpClient::post(ApiConstants::URL() + path, std::move(body),
                                                                      context, false, true, timeout);
        const std::optional<QJsonDocument> decoded = response.json();
        // Decoding is checked before the status. A 500 with an HTML body is therefore logged as a
        // failure, while a 500 with a JSON body gives nothing without a log line from here.
        if (!decoded)
            fail("the reply is not JSON");
        if (response.statusCode != 200)
            co_return std::nullopt;
        if (!decoded->isObject())
            fail("the reply is not a JSON object");
        co_return decoded->object();
    } catch (const std::exception &e) {
        Logger::writeLog(failureLog + QString::fromUtf8(e.what()));
    }
    co_return std::nullopt;
}

} // namespace

QCoro::Task<std::optional<QJsonArray>> searchProductBySKUService(QString searchText, QWidget *context)
{
    const QJsonObject body{{QStringLiteral("search_data"), searchText},
                           {QStringLiteral("resultCount"), QStringLiteral("10")},
                           {QStringLiteral("requestID"), QStringLiteral("10")}};
    try {
        const HttpResponse response = co_await CustomHttpClient::post(
            ApiConstants::URL() + QStringLiteral("searchProductForSku/"), RequestBody(compactJson(body)), context);
        // The status is not looked at: whatever body came back is read for its list.
        const std::optional<QJsonDocument> decoded = response.json();
        if (!decoded || !decoded->isObject())
            fail("the reply is not a JSON object");
        const QJsonValue result = decoded->object().value(QLatin1String("result"));
        // An empty list passes this test and is returned, so a caller can tell "no matches" from a
        // failed search, which gives nothing.
        if (!result.isArray())
            fail("the reply has no \"result\" list");
        const QJsonArray found = result.toArray();
        Logger::writeLog(QStringLiteral("searchResult : ") + QString::number(found.size()));
        co_return found;
    } catch (const std::exception &e) {
        Logger::writeLog(QStringLiteral("Error in searchProductBySKUName ") + QString::fromUtf8(e.what()));
    }
    co_return std::nullopt;
}

// Not a coroutine itself: it hands on the task of postForObject, which takes its path, body and
// log words by value so they stay alive while the request is waiting.
QCoro::Task<std::optional<QJsonObject>> uploadOrRequestNewSku(QJsonObject sku, QWidget *context)
{
    return postForObject(QStringLiteral("uploadOrRequestNewSku/"), RequestBody(compactJson(sku)), context,
                         QStringLiteral("Error in uploading sku: "));
}

QCoro::Task<std::optional<QJsonObject>> getStoreSpecificDetailsService(QString skuID, QWidget *context,
                                                                       std::chrono::milliseconds timeout)
{
    // This endpoint gets form fields, where the other requests here send JSON text.
    FormFields fields;
    fields.insert(QStringLiteral("skuID"), skuID);
    return postForObject(QStringLiteral("getStoreSpecificDetails/"), RequestBody(fields), context,
                         QStringLiteral("Error in getting sku: "), timeout);
}

// onlyCheck travels in the body and defaults to false in the declaration, so a caller that leaves
// it out asks for the deletion itself and not for the check.
QCoro::Task<std::optional<QJsonObject>> deleteSkuService(QString skuID, QWidget *context, bool onlyCheck)
{
    const QJsonObject body{{QStringLiteral("skuID"), skuID}, {QStringLiteral("onlyCheck"), onlyCheck}};
    return postForObject(QStringLiteral("checkAndDeleteSku/"), RequestBody(compactJson(body)), context,
                         QStringLiteral("Error in deleting sku: "));
}

QCoro::Task<std::optional<QJsonObject>> markSkuDuplicateService(QString skuID, QString aliasSkuID, QString skuName,
                                                                QWidget *context)
{
    const QJsonObject body{{QStringLiteral("skuID"), skuID},
                           {QStringLiteral("aliasSkuID"), aliasSkuID},
                           {QStringLiteral("skuName"), skuName}};
    return postForObject(QStringLiteral("markSkuDuplicate/"), RequestBody(compactJson(body)), context,
                         QStringLiteral("Error in deleting sku: "));
}

bool restrictSellLoose(const QString &packagingType, const QString &pack)
{
    const QJsonObject &rules = DropDownListValues::instance()->sellLooseRestrictions();
    // toArray gives an empty array for a value of another kind, so a rule that is not a list
    // restricts nothing.
    if (rules.contains(QLatin1String("packagingType")))
        for (const QJsonValue &type : rules.value(QLatin1String("packagingType")).toArray())
            if (type.isString() && type.toString() == packagingType)
                return true;
    // Part of the pack text is enough here: an entry "ml" matches "100 ml" but not "100 ML",
    // whereas the packaging type above must be equal in full.
    if (rules.contains(QLatin1String("pack")))
        for (const QJsonValue &fragment : rules.value(QLatin1String("pack")).toArray())
            if (fragment.isString() && pack.contains(fragment.toString(), Qt::CaseSensitive))
                return true;
    return false;
}
