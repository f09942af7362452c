/*
 * Sends the add-inventory page's requests and reduces each answer to a JSON record or nothing. The
 * POSTs for formats and drafts share postForRecord(), which awaits the reply and passes it to
 * recordOf200(); the GET does the same in its own body. recordOf200() throws on a malformed 200,
 * and the coroutine awaiting the reply catches that, logs it and ends with nothing. The item
 * search goes through InventoryServices instead and gives an empty object on failure. No state is
 * kept between calls.
 */
#include "inventory/add/services/add_inventory_services.h"

#include "core/logging/logger.h"
#include "core/network/api_constants.h"
#include "core/network/custom_http_client.h"
#include "core/network/json_body.h"
#include "inventory/services/inventory_services.h"

#include <exception>
#include <stdexcept>

namespace {

const QString kInventoryTag = QStringLiteral("INVENTORY  | ");

// The reply record of a 200; nothing for another status. Throws when a 200's body
// is not a JSON record.
std::optional<QJsonObject> recordOf200(const HttpResponse &response)
{
    // Another status is an ordinary outcome: it is logged with the path and gives nothing, without
    // an exception.
    if (response.statusCode != 200) {
        Logger::writeLog(kInventoryTag + QStringLiteral(" ") + response.url.path() + QStringLiteral(" answered ")
                         + QString::number(response.statusCode));
        return std::nullopt;
    }
    QString error;
    const std::optional<QJsonValue> reply = decodeJsonBody(response, &error);
    if (!reply)
        throw std::runtime_error("the reply is not JSON: " + error.toStdString());
    // Valid JSON may still be an array or a plain value, and toObject() would quietly turn that
    // into an empty record.
    if (!reply->isObject())
        throw std::runtime_error("the reply is not a record");
    return reply->toObject();
}

QString what(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

// The path, body and log text are taken by value because the coroutine goes on after the caller's
// statement has ended; references to temporaries would dangle after the await.
QCoro::Task<std::optional<QJsonObject>> postForRecord(QString path, RequestBody body, QWidget *context,
                                                      QString failureLog)
{
    try {
        const HttpResponse response =
            co_await CustomHttpClient::post(ApiConstants::URL() + path, std::move(body), context);
        // Kept inside the try so that a reply that cannot be decoded is logged under the caller's
        // own text, just as an exception from the request is.
        co_return recordOf200(response);
    } catch (const std::exception &error) {
        Logger::writeLog(failureLog + what(error));
    }
    co_return std::nullopt;
}

} // namespace

QCoro::Task<std::optional<QJsonObject>> AddInventoryServices::saveExcelFormatsService(OrderedJsonObject record,
                                                                                      QWidget *context)
{
    // No coroutine itself: the record is written out as JSON text at once, and the task of
    // postForRecord() is handed straight to the caller.
    return postForRecord(QStringLiteral("saveExcelLocalFormat/"), record.toJsonText(), context,
                         QStringLiteral("Error in saving excel formats : "));
}

QCoro::Task<std::optional<QJsonObject>> AddInventoryServices::getExcelFormatsService(QWidget *context)
{
    try {
        const std::optional<HttpResponse> response =
            co_await CustomHttpClient::get(ApiConstants::URL() + QStringLiteral("getExcelFormat/"), context);
        // Unlike post(), get() gives an optional, so the case of no response has to end here
        // before the reply is dereferenced.
        if (!response)
            co_return std::nullopt;
        co_return recordOf200(*response);
    } catch (const std::exception &error) {
        Logger::writeLog(QStringLiteral("Error in get excel formats : ") + what(error));
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QJsonObject>> AddInventoryServices::saveInventoryDraftService(QString payloadJson,
                                                                                        QWidget *context)
{
    return postForRecord(QStringLiteral("saveInventoryDraft/"), std::move(payloadJson), context,
                         QStringLiteral("Error in saving draft : "));
}

QCoro::Task<std::optional<QJsonObject>> AddInventoryServices::getInventoryDraftsService(QWidget *context)
{
    return postForRecord(QStringLiteral("getInventoryDrafts/"), FormFields(), context,
                         QStringLiteral("Error in getting purchase drafts results : "));
}

QCoro::Task<QJsonObject> AddInventoryServices::searchProductForInventoryService(QString text, qint64 requestNumber,
                                                                               QWidget *context)
{
    // Made once because the log lines before and after the await both carry it, which lets a reply
    // be matched to its request when several searches overlap.
    const QString number = QString::number(requestNumber);
    Logger::writeLog(kInventoryTag + QStringLiteral(" searchaing text ") + text + QStringLiteral(" with request id ")
                     + number);
    try {
        const QJsonObject reply = co_await InventoryServices::postProductSearch(text, requestNumber, context);
        Logger::writeLog(kInventoryTag + QStringLiteral(" for search result count for ") + text
                         + QStringLiteral(" with request id ") + number + QStringLiteral(" is ")
                         + QString::number(reply.size()));
        co_return reply;
    } catch (const std::exception &error) {
        Logger::writeLog(kInventoryTag + QStringLiteral(" error while searching text ") + text
                         + QStringLiteral(" with request id ") + number + QStringLiteral(" is ") + what(error));
    }
    // Reached only after a caught exception. The caller sees an empty object, the same as for a
    // reply without keys.
    co_return QJsonObject();
}
