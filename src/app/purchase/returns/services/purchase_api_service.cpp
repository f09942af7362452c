/*
 * Sends the requests for return numbers and for the server's return drafts. The four draft calls
 * hand their body and an error prefix to the shared PurchaseRequest::post and return its task as
 * it is. The return number is fetched with a GET of its own, where every failure is logged here
 * and ends as an empty text. The service keeps no state between calls.
 */
#include "purchase/returns/services/purchase_api_service.h"

#include "core/logging/logger.h"
#include "core/network/api_constants.h"
#include "core/network/custom_http_client.h"
#include "core/utils/json_values.h"

#include <QJsonObject>

namespace {

using PurchaseRequest::Accept;

QString url(const char *path)
{
    return ApiConstants::URL() + QLatin1String(path);
}

// Both calls that name a single draft, loading and deleting, send this same one-key object.
RequestBody draftIdBody(const QString &draftID)
{
    return RequestBody(compactJson(QJsonObject{{"draftID", draftID}}));
}

} // namespace

// The caller cannot tell the failures apart, since no reply, another status, an unreadable body
// and an exception all give the empty text. The reason is found only in the log.
QCoro::Task<QString> PurchaseApiService::generateReturnNumber(QWidget *context)
{
    try {
        const std::optional<HttpResponse> sent = co_await CustomHttpClient::get(url("getPurchaseReturnNumber/"), context);
        if (!sent) {
            Logger::writeLog(QStringLiteral("Error fetching data: no reply"));
            co_return QString();
        }
        const HttpResponse &response = *sent;
        // Checked before decoding, so the body of an error reply is not taken for a return number.
        if (response.statusCode != 200) {
            Logger::writeLog(QStringLiteral("Error: ") + QString::number(response.statusCode));
            co_return QString();
        }
        const std::optional<QJsonValue> reply = PurchaseRequest::decode(response);
        if (!reply || !reply->isObject()) {
            Logger::writeLog(QStringLiteral("Error fetching data: the reply is no map"));
            co_return QString();
        }
        co_return jsonText(reply->toObject().value(QStringLiteral("returnId")));
    } catch (const std::exception &error) {
        // Also catches what is thrown while the reply is awaited, since co_await rethrows it
        // inside the try block.
        Logger::writeLog(QStringLiteral("Error fetching data: ") + QString::fromUtf8(error.what()));
        co_return QString();
    }
}

QCoro::Task<std::optional<QJsonValue>> PurchaseApiService::getPurchaseReturnDraftsService(QWidget *context)
{
    // No co_await here: the task made by post is passed on, and the caller awaits it.
    return PurchaseRequest::post(url("getPurchaseReturnDrafts/"), FormFields(), context, Accept::OkOnly,
                                 QStringLiteral("Error in getting purchase return drafts: "));
}

QCoro::Task<std::optional<QJsonValue>>
PurchaseApiService::savePurchaseReturnDraftService(PurchaseRequest::OrderedJson document, QWidget *context)
{
    // The text is taken from the ordered document because a QJsonObject would sort its keys.
    return PurchaseRequest::post(url("savePurchaseReturnDraft/"), RequestBody(document.text()), context,
                                 Accept::OkOnly, QStringLiteral("Error in saving purchase return draft: "));
}

QCoro::Task<std::optional<QJsonValue>> PurchaseApiService::getPurchaseReturnDraftByIdService(QString draftID,
                                                                                            QWidget *context)
{
    return PurchaseRequest::post(url("getPurchaseReturnDraftById/"), draftIdBody(draftID), context, Accept::OkOnly,
                                 QStringLiteral("Error in getting purchase return draft by ID: "));
}

QCoro::Task<std::optional<QJsonValue>> PurchaseApiService::deletePurchaseReturnDraftService(QString draftID,
                                                                                           QWidget *context)
{
    return PurchaseRequest::post(url("deletePurchaseReturnDraft/"), draftIdBody(draftID), context, Accept::OkOnly,
                                 QStringLiteral("Error in deleting purchase return draft: "));
}
