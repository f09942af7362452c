/*
 * Wraps the purchase server's REST calls as coroutine tasks: a base URL and an endpoint path form
 * the address, the input becomes a JSON or form body, and the decoded reply comes back. Many
 * functions just hand these parts to PurchaseRequest::post or get, which log failures and give
 * nothing. Those that need their own status rule, log text or time limit call CustomHttpClient
 * inside a try block, where some throw on a bad reply so that it reaches the same catch as a
 * failed request. Of these, only registerSupplierService passes the exception on; the rest turn it
 * into an empty value. Nothing is stored here: updatePurchaseListUI hands its entry to the
 * session's PurchaseViewModel.
 */
#include "purchase/services/purchase_services.h"

#include "core/logging/logger.h"
#include "core/network/api_constants.h"
#include "core/network/custom_http_client.h"
#include "core/utils/json_values.h"
#include "purchase/models/purchase_view_model.h"
#include "purchase/services/purchase_invoice_services.h"
#include "purchase/services/purchase_request.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QUrl>
#include <QUrlQuery>
#include <chrono>
#include <QPointer>
#include <exception>
#include <stdexcept>

namespace {
const QString kModuleTag = QStringLiteral("PURCHASE   | ");
}

// An empty result covers both a reply that jsonIfOk turns down and an exception. Only the
// exception is logged in this function, so a caller that must react to a draft left open has to
// test the result.
QCoro::Task<std::optional<QJsonDocument>> changePurchaseDraftStatus(QString draftID, QString invoiceNo,
                                                                    QWidget *context, QString draftType)
{
    Logger::writeLog(kModuleTag + QStringLiteral(" purchase done successfully. Now deleting draft for this draftID: ")
                     + draftID);
    try {
        // The same choice as draftBaseUrl makes: exactly "aiUpload" picks the online address,
        // while any other type, the empty one included, picks ApiConstants::URL(). The two must
        // stay in step, or a draft would be saved on one server and closed on the other.
        const QString base = draftType == QLatin1String("aiUpload") ? ApiConstants::onlineURL() : ApiConstants::URL();
        const QJsonObject body{{QStringLiteral("draftID"), draftID}, {QStringLiteral("invoiceNo"), invoiceNo}};
        const QString text = compactJson(body);
        const HttpResponse response = co_await CustomHttpClient::post(
            base + QStringLiteral("updatePurchaseDraftStatus/"), RequestBody(text), context);
        co_return jsonIfOk(response);
    } catch (const std::exception &error) {
        Logger::writeLog(QStringLiteral("Error in getting purchase draft notifications: ")
                         + QString::fromUtf8(error.what()));
    }
    co_return std::nullopt;
}

QCoro::Task<QJsonObject> getSupplierByIDService(QJsonObject query, QWidget *context)
{
    try {
        // The values have to be JSON strings here: QJsonValue::toString() gives an empty string
        // for a number, so an ID goes in as "12", not 12. formOf below converts through jsonText
        // instead.
        FormFields fields;
        for (auto it = query.begin(); it != query.end(); ++it)
            fields.insert(it.key(), it->toString());
        const HttpResponse response =
            co_await CustomHttpClient::post(ApiConstants::URL() + QStringLiteral("getSupplierByID/"), fields, context);
        // A reply that is a JSON list is treated like a refused one and falls through to the empty
        // map, without a log line from this function.
        if (const auto reply = jsonIfOk(response); reply && reply->isObject())
            co_return reply->object();
    } catch (const std::exception &error) {
        Logger::writeLog(QStringLiteral("Error in getting supplier : ") + QString::fromUtf8(error.what()));
    }
    co_return QJsonObject();
}

QCoro::Task<std::optional<QJsonValue>> getSuppliersService(QWidget *context)
{
    try {
        const HttpResponse response =
            co_await CustomHttpClient::post(ApiConstants::URL() + QStringLiteral("get_suppliers/"), FormFields(), context);
        // The status is not looked at, so an error reply with a JSON body is returned like a list
        // of suppliers. Callers should check that the value is an array before reading rows from
        // it.
        const std::optional<QJsonDocument> reply = response.json();
        if (!reply)
            throw std::runtime_error("the reply is not JSON");
        // QJsonDocument has no direct conversion to QJsonValue, so the top-level array or object
        // is taken out by its kind.
        co_return reply->isArray() ? QJsonValue(reply->array()) : QJsonValue(reply->object());
    } catch (const std::exception &error) {
        Logger::writeLog(QStringLiteral("Error in getSuppliers : ") + QString::fromUtf8(error.what()));
    }
    co_return std::nullopt;
}

void updatePurchaseListUI(const QJsonObject &entry)
{
    // The merge rules belong to the view model; this function sends no request, so the entry
    // should already be stored on the server when it is called.
    PurchaseViewModel::session().mergeStoredEntry(entry);
}

namespace {

using PurchaseRequest::Accept;

// The path is joined as it stands, without adding or checking slashes. Endpoint paths keep their
// trailing slash, which loggedGet also relies on to find the endpoint's name.
QString url(const char *path)
{
    return ApiConstants::URL() + QLatin1String(path);
}

// QJsonObject keeps its keys sorted, so the body does not follow the order of insertion. Where
// that order matters, the OrderedJson overloads build the body from text() instead.
RequestBody jsonBody(const QJsonObject &object)
{
    return RequestBody(compactJson(object));
}

// Form fields are plain text, so each value goes through jsonText rather than toString(), which
// would turn a number into an empty string.
FormFields formOf(const QJsonObject &query)
{
    FormFields fields;
    for (auto it = query.begin(); it != query.end(); ++it)
        fields.insert(it.key(), jsonText(it.value()));
    return fields;
}

} // namespace

QString draftBaseUrl(const QString &draftType)
{
    return draftType == QLatin1String("aiUpload") ? ApiConstants::onlineURL() : ApiConstants::URL();
}

// Not a coroutine itself: it returns the task made by post. That works because post takes the
// address, body and log text by value, so the task does not depend on this function's parameters,
// which are gone once it returns. The other functions here that return a task without co_await or
// co_return follow the same pattern.
QCoro::Task<std::optional<QJsonValue>> getSupplierByGSTService(QJsonObject query, QWidget *context)
{
    return PurchaseRequest::post(url("getSupplierByGst/"), formOf(query), context, Accept::OkOnly,
                                 QStringLiteral("Error in getting supplier : "));
}

// The one service with a try block that reports failure by exception, so callers need their own
// try around the co_await. A 400 counts as an answer: its decoded body is returned like that of a
// 200, and the caller has to tell the two apart by content.
QCoro::Task<QJsonValue> registerSupplierService(QJsonObject supplier, QWidget *context)
{
    try {
        const HttpResponse response =
            co_await CustomHttpClient::post(url("registerSupplier/"), jsonBody(supplier), context);
        // Decoding comes before the status check, so a 500 with an HTML page fails as "the reply
        // is not JSON", and a 500 with a JSON body as "Failed to register supplier".
        const std::optional<QJsonValue> decoded = PurchaseRequest::decode(response);
        if (!decoded)
            throw std::runtime_error("the reply is not JSON");
        if (response.statusCode != 200 && response.statusCode != 400)
            throw std::runtime_error("Failed to register supplier");
        co_return *decoded;
    } catch (const std::exception &error) {
        Logger::writeLog(QStringLiteral("Error in registerSuppliers : ") + QString::fromUtf8(error.what()));
        // A bare throw keeps the exception's original type; the awaiting caller receives it from
        // the task.
        throw;
    }
}

QCoro::Task<std::optional<QJsonValue>> getOutstandingSupplierListService(QWidget *context)
{
    return PurchaseRequest::get(url("get_outstanding_suppliers_list/"), context, Accept::AnyStatus,
                                QStringLiteral("Error in getting outstanding suppliers list : "));
}

namespace {

// A GET that also logs a decoded reply. It has to be a coroutine because it works on the value
// after the wait, and it takes its strings by value so that they live in the coroutine frame until
// then. A failed request is logged by PurchaseRequest::get under failureLog and skips the log line
// here.
QCoro::Task<std::optional<QJsonValue>> loggedGet(QString uri, QWidget *context, QString failureLog)
{
    std::optional<QJsonValue> value = co_await PurchaseRequest::get(uri, context, Accept::AnyStatus, failureLog);
    // The second-last slash-separated part is the endpoint's name: ".../getTopSuppliers/" ends in
    // an empty part, and ".../getPurchaseHistory/?skuID=7" in the query, so both give the name
    // before it. QJsonDocument holds only an array or an object, so the value is wrapped in a
    // one-element array, and the log shows it in an extra pair of brackets.
    if (value)
        Logger::writeLog(kModuleTag + uri.section(QLatin1Char('/'), -2, -2) + QStringLiteral(" : ")
                         + QString::fromUtf8(QJsonDocument(QJsonArray{*value}).toJson(QJsonDocument::Compact)));
    co_return value;
}

} // namespace

QCoro::Task<std::optional<QJsonValue>> getTopSuppliersService(QWidget *context)
{
    return loggedGet(url("getTopSuppliers/"), context, QStringLiteral("Error in getSuppliersList : "));
}

QCoro::Task<std::optional<QJsonValue>> getRecentPurchaseListService(QWidget *context)
{
    return loggedGet(url("getRecentPurchases/"), context, QStringLiteral("Error in getRecentPurchaseList : "));
}

QCoro::Task<std::optional<QJsonValue>> getPurchaseListService(QWidget *context)
{
    return loggedGet(url("get_purchase_list/"), context, QStringLiteral("Error in getPurchaseList : "));
}

// With AnyStatus a returned value only means that the body was JSON, not that the server accepted
// the change; the caller has to read the body to know.
QCoro::Task<std::optional<QJsonValue>> updatePurchaseListStatusService(QStringList skuIDs, QString status,
                                                                        QWidget *context)
{
    Logger::writeLog(kModuleTag + QStringLiteral(" updatePurchaseListStatus ") + status + QStringLiteral(" for ")
                     + skuIDs.join(QStringLiteral(", ")));
    const QJsonObject body{{QStringLiteral("skuIDs"), QJsonArray::fromStringList(skuIDs)},
                           {QStringLiteral("status"), status}};
    return PurchaseRequest::post(url("updatePurchaseListStatus/"), jsonBody(body), context, Accept::AnyStatus,
                                 QStringLiteral("Error in updatePurchaseListStatus : "));
}

QCoro::Task<QJsonObject> searchProductForPurchases(QString searchText, int requestID, QWidget *context)
{
    // The number is sent as a string and repeated in each log line, so that the request, reply and
    // error lines of overlapping searches can be matched.
    const QString id = QString::number(requestID);
    Logger::writeLog(kModuleTag + QStringLiteral(" searching text ") + searchText + QStringLiteral(" with request id ")
                     + id);
    try {
        QJsonObject body;
        body.insert(QStringLiteral("search_data"), searchText);
        body.insert(QStringLiteral("resultCount"), QStringLiteral("10"));
        body.insert(QStringLiteral("requestID"), id);
        const HttpResponse response =
            co_await CustomHttpClient::post(url("searchProductForPurchases/"), jsonBody(body), context);
        const std::optional<QJsonValue> decoded = PurchaseRequest::decode(response);
        if (!decoded)
            throw std::runtime_error("the reply is not JSON");
        // Logged before the map check, so that a reply of the wrong shape can still be seen in the
        // log. It is cut to its first 2000 bytes to keep a large result from flooding it.
        Logger::writeLog(kModuleTag + QStringLiteral(" response for search text ") + searchText
                         + QStringLiteral(" with request id ") + id + QStringLiteral(" is ")
                         + QString::fromUtf8(response.body.left(2000)));
        if (!decoded->isObject())
            throw std::runtime_error("the reply is not a map");
        co_return decoded->toObject();
    } catch (const std::exception &error) {
        Logger::writeLog(kModuleTag + QStringLiteral(" error while searching text ") + searchText
                         + QStringLiteral(" with request id ") + id + QStringLiteral(" is ")
                         + QString::fromUtf8(error.what()));
    }
    co_return QJsonObject();
}

QCoro::Task<std::optional<QJsonValue>> saveSupplierExcelFormatService(QJsonObject format, QWidget *context)
{
    return PurchaseRequest::post(url("saveSupplierLocalFormat/"), jsonBody(format), context, Accept::OkOnly,
                                 QStringLiteral("Error in saving excel format : "));
}

QCoro::Task<std::optional<QJsonValue>> getPurchaseDraftsService(QWidget *context)
{
    return PurchaseRequest::post(url("getPurchaseDrafts/"), FormFields(), context, Accept::OkOnly,
                                 QStringLiteral("Error in getting purchase drafts results : "));
}

QCoro::Task<std::optional<QJsonValue>> savePurchaseDraftService(QJsonObject draft, QWidget *context,
                                                                 QString draftType)
{
    return PurchaseRequest::post(draftBaseUrl(draftType) + QStringLiteral("savePurchaseDraft/"), jsonBody(draft),
                                 context, Accept::OkOnly, QStringLiteral("Error in saving draft : "));
}

// Differs from the overload above only in the body: draft.text() keeps the keys in the order they
// were added, which a QJsonObject would sort. Address, accepted status and failure text are the
// same, so a change to one belongs in both.
QCoro::Task<std::optional<QJsonValue>> savePurchaseDraftService(PurchaseRequest::OrderedJson draft, QWidget *context,
                                                                 QString draftType)
{
    return PurchaseRequest::post(draftBaseUrl(draftType) + QStringLiteral("savePurchaseDraft/"),
                                 RequestBody(draft.text()), context, Accept::OkOnly,
                                 QStringLiteral("Error in saving draft : "));
}

QCoro::Task<std::optional<QJsonValue>> createPurchaseReturnService(QJsonObject document, QWidget *context)
{
    return PurchaseRequest::post(url("createPurchaseReturn/"), jsonBody(document), context, Accept::OkOnly,
                                 QStringLiteral("Error in purchase return : "));
}

QCoro::Task<std::optional<QJsonValue>> createPurchaseReturnService(PurchaseRequest::OrderedJson document,
                                                                    QWidget *context)
{
    return PurchaseRequest::post(url("createPurchaseReturn/"), RequestBody(document.text()), context, Accept::OkOnly,
                                 QStringLiteral("Error in purchase return : "));
}

QString purchaseHistoryAddress(const QString &skuID, const QString &supplierID, bool isExpiryReturn)
{
    // Built with QUrlQuery: an ID holding "&" or "#" cannot add or cut a value.
    QUrlQuery query;
    // Encoded before it is added because QUrlQuery takes its input as possibly encoded already: a
    // raw "%26" in an ID would be read as an escape. An ID "A&B" goes in as "A%26B" and stays that
    // way in the fully encoded query.
    query.addQueryItem(QStringLiteral("skuID"), QString::fromLatin1(QUrl::toPercentEncoding(skuID)));
    query.addQueryItem(QStringLiteral("supplierID"), QString::fromLatin1(QUrl::toPercentEncoding(supplierID)));
    query.addQueryItem(QStringLiteral("isExpiryReturn"),
                       isExpiryReturn ? QStringLiteral("true") : QStringLiteral("false"));
    // The store comes from the request headers' "storeID" at the moment of the call, so the
    // address should be built anew for each request and not kept across a change of store.
    query.addQueryItem(QStringLiteral("storeID"), QString::fromLatin1(QUrl::toPercentEncoding(
                                                      ApiConstants::prodDBHeaders().value(QStringLiteral("storeID")))));
    return url("getPurchaseHistory/") + QLatin1Char('?') + query.toString(QUrl::FullyEncoded);
}

QCoro::Task<std::optional<QJsonValue>> getPurchaseHistoryService(QString skuID, QString supplierID,
                                                                  QWidget *context, bool isExpiryReturn)
{
    return loggedGet(purchaseHistoryAddress(skuID, supplierID, isExpiryReturn), context,
                     QStringLiteral("Error in getting purchase history : "));
}

QCoro::Task<std::optional<QJsonObject>> getPurchaseDraftById(QString draftID, QString draftType, QWidget *context)
{
    // Through the shared client, so the response policy, a forced logout and a
    // bound on the wait apply as to every other request.
    try {
        QJsonObject body;
        body.insert(QStringLiteral("draftID"), draftID);
        const QString uri = draftBaseUrl(draftType) + QStringLiteral("getPurchaseDraftById/");
        // The last argument bounds the wait to 30 seconds.
        const HttpResponse response =
            co_await CustomHttpClient::post(uri, jsonBody(body), context, false, true, std::chrono::seconds(30));
        // A refused request gives nothing without a log line here, while a 200 whose body is not a
        // map is logged with the draft's ID. All failures look alike to the caller.
        if (response.statusCode != 200)
            co_return std::nullopt;
        const std::optional<QJsonValue> decoded = PurchaseRequest::decode(response);
        if (!decoded || !decoded->isObject()) {
            Logger::writeLog(kModuleTag + QStringLiteral(" draft ") + draftID + QStringLiteral(" reply is no map"));
            co_return std::nullopt;
        }
        co_return decoded->toObject();
    } catch (const std::exception &error) {
        Logger::writeLog(QStringLiteral("Error in getting purchase draft by id : ") + QString::fromUtf8(error.what()));
    }
    co_return std::nullopt;
}

// Gives one entry per row, with duplicates kept, so that position i in the result belongs to row
// i.
QStringList getSkuIDListFromDraft(const QJsonArray &rows)
{
    QStringList ids;
    for (const QJsonValue &row : rows)
        ids.append(jsonText(row.toObject().value(QStringLiteral("skuID"))));
    Logger::writeLog(kModuleTag + QStringLiteral(" skuID list from purchase list: ") + ids.join(QStringLiteral(", ")));
    return ids;
}

QCoro::Task<QJsonArray> getDiscountsFromLastPurchase(QJsonArray rows, QString supplierID, QWidget *context)
{
    QJsonObject query;
    query.insert(QStringLiteral("skuIDList"), QJsonArray::fromStringList(getSkuIDListFromDraft(rows)));
    query.insert(QStringLiteral("supplierID"), supplierID);
    // The temporary service object lives until the end of this full expression, and so through the
    // whole wait. There is no try block here: an exception from the call would reach the caller.
    const std::optional<QJsonValue> reply = co_await PurchaseInvoiceServices().getLatestPurchaseService(query, context);
    co_return reply && reply->isArray() ? reply->toArray() : QJsonArray();
}
