/*
 * Turns each supplier, invoice and entity request into one POST and shapes the reply for the
 * screen. Plain look-ups hand back the task of PurchaseRequest::post, which applies the status
 * rule, decodes and logs, while delete and edit go through postForResponse so the caller judges
 * the status. The supplier, GST and entity look-ups post directly and sort out status, blank
 * bodies and shape here, ending in a fixed fallback value instead of an error. Nothing is kept
 * between calls, so they need no order.
 */
#include "purchase/services/purchase_invoice_services.h"

#include "core/logging/logger.h"
#include "core/network/api_constants.h"
#include "core/network/custom_http_client.h"
#include "core/utils/json_values.h"
#include "purchase/services/purchase_request.h"

#include <QDebug>
#include <QJsonDocument>
#include <exception>
#include <stdexcept>

namespace {

using PurchaseRequest::Accept;

// Nothing is put between the two parts, so the slash that separates them has to come from the base
// address.
QString url(const char *path)
{
    return ApiConstants::URL() + QLatin1String(path);
}

RequestBody jsonBody(const QJsonObject &object)
{
    return RequestBody(compactJson(object));
}

// Has the two keys a caller reads, so a check that failed looks the same to it as a negative
// answer.
QJsonObject noDuplicate()
{
    return QJsonObject{{QStringLiteral("isDuplicate"), false}, {QStringLiteral("message"), QString()}};
}

// Carries "entityName" as well as "exists", so a caller can read both keys without first asking
// whether the look-up worked.
QJsonObject gstNotFound()
{
    return QJsonObject{{QStringLiteral("exists"), false}, {QStringLiteral("entityName"), QString()}};
}

// Trimming first makes a body such as " null\n" count as null. Callers test this before decoding,
// so a record that does not exist takes the quiet fallback and not the error path.
bool emptyOrNull(const HttpResponse &response)
{
    const QByteArray body = response.body.trimmed();
    return body.isEmpty() || body == "null";
}

// The parameters are taken by value because the callers return the task at once: their temporary
// address and body are gone by the time the coroutine resumes. A 500 still comes back as a
// response; nullopt means that the request threw.
QCoro::Task<std::optional<HttpResponse>> postForResponse(QString uri, RequestBody body, QWidget *context,
                                                         QString failureLog)
{
    try {
        co_return co_await CustomHttpClient::post(uri, std::move(body), context);
    } catch (const std::exception &error) {
        Logger::writeLog(failureLog + QString::fromUtf8(error.what()));
    }
    co_return std::nullopt;
}

} // namespace

// Not a coroutine itself: it starts the request and returns its task. With AnyStatus, the decoded
// body of an error status reaches the caller too.
QCoro::Task<std::optional<QJsonValue>> PurchaseInvoiceServices::getSuppliersService(QWidget *context) const
{
    return PurchaseRequest::post(url("get_suppliers/"), FormFields(), context, Accept::AnyStatus,
                                 QStringLiteral("Error in getSuppliers : "));
}

QCoro::Task<std::optional<QJsonValue>> PurchaseInvoiceServices::getSupplierExcelFormatService(QString supplierID,
                                                                                              QWidget *context) const
{
    // With OkOnly, a status other than 200 gives nullopt before the body is decoded.
    return PurchaseRequest::post(url("getSupplierExcelFormat/"),
                                 jsonBody(QJsonObject{{QStringLiteral("supplierID"), supplierID}}), context,
                                 Accept::OkOnly, QStringLiteral("Error in getting supplier excel format : "));
}

QCoro::Task<QJsonObject> PurchaseInvoiceServices::checkDuplicateInvoice(QJsonObject query, QWidget *context) const
{
    const std::optional<QJsonValue> reply =
        co_await PurchaseRequest::post(url("checkDuplicatePurchaseInvoice/"), jsonBody(query), context,
                                       Accept::OkOnly, QStringLiteral("Error in checking duplicate invoice: "));
    // Covers a status other than 200, a failed request and a body that is not JSON.
    if (!reply)
        co_return noDuplicate();
    // PurchaseRequest::post accepts any JSON value, so a list or a bare number gets this far. An
    // object is passed on as it came, without a check of its keys.
    if (!reply->isObject()) {
        Logger::writeLog(QStringLiteral("Error in checking duplicate invoice: the reply is not a map"));
        co_return noDuplicate();
    }
    co_return reply->toObject();
}

QCoro::Task<std::optional<QJsonValue>> PurchaseInvoiceServices::getRetailPurchaseLastMargin(QJsonObject query,
                                                                                            QWidget *context) const
{
    return PurchaseRequest::post(url("getRetailPurchaseLastMargin/"), jsonBody(query), context, Accept::OkOnly,
                                 QStringLiteral("Error in getting retail purchase last margin : "));
}

QCoro::Task<std::optional<QJsonValue>> PurchaseInvoiceServices::getLatestPurchaseService(QJsonObject query,
                                                                                         QWidget *context) const
{
    return PurchaseRequest::post(url("getLatestPurchaseForSkuID/"), jsonBody(query), context, Accept::OkOnly,
                                 QStringLiteral("Error in getting latest purchase : "));
}

QCoro::Task<std::optional<QJsonValue>>
PurchaseInvoiceServices::getPurchaseHistoryDateWiseService(QString date, QString dateType, QWidget *context) const
{
    // These two values go as form fields, not as a JSON body like the neighbouring look-ups, and
    // are sent unchanged.
    FormFields form;
    form.insert(QStringLiteral("date"), date);
    form.insert(QStringLiteral("dateType"), dateType);
    return PurchaseRequest::post(url("getAllPurchaseDateWise/"), form, context, Accept::OkOnly,
                                 QStringLiteral("Error in getting date wise purchases : "));
}

QCoro::Task<std::optional<HttpResponse>> PurchaseInvoiceServices::deleteCompletePurchaseService(QJsonObject query,
                                                                                                QWidget *context) const
{
    // Unlike the look-ups, this keeps the raw reply, so the caller must check the status code
    // before taking the delete as done.
    return postForResponse(url("deleteCompletePurchase/"), jsonBody(query), context,
                           QStringLiteral("Error in deleting purchase : "));
}

QCoro::Task<std::optional<HttpResponse>> PurchaseInvoiceServices::editPurchaseService(QJsonObject purchaseData,
                                                                                      QWidget *context) const
{
    return postForResponse(url("editPurchase/"), jsonBody(purchaseData), context,
                           QStringLiteral("Error in editing purchase : "));
}

QCoro::Task<QJsonObject> PurchaseInvoiceServices::getSupplierBySupplierID(QString supplierID, QWidget *context) const
{
    try {
        FormFields form;
        form.insert(QStringLiteral("supplierID"), supplierID);
        const HttpResponse response = co_await CustomHttpClient::post(url("getSupplierByID/"), form, context);
        // Must come before the decode: a "null" body would otherwise fail the object test below
        // and be logged as an error.
        if (response.statusCode != 200 || emptyOrNull(response))
            co_return QJsonObject();
        const std::optional<QJsonValue> decoded = PurchaseRequest::decode(response);
        // Throwing joins this case to the catch below, so a malformed reply and a failed request
        // are logged in one place and both end in the empty object.
        if (!decoded || !decoded->isObject())
            throw std::runtime_error("the reply is not a map");
        QJsonObject supplier = decoded->toObject();
        const QJsonValue category = supplier.value(QStringLiteral("supplierCategory"));
        // A list such as ["A", "B"] becomes the text "A,B" and an empty list becomes empty text. A
        // category that is not a list stays as the server sent it.
        if (category.isArray()) {
            QStringList names;
            for (const QJsonValue &name : category.toArray())
                names.append(jsonText(name));
            supplier.insert(QStringLiteral("supplierCategory"), names.join(QLatin1Char(',')));
        }
        co_return supplier;
    } catch (const std::exception &error) {
        Logger::writeLog(QStringLiteral("Error in fetching supplier data: ") + QString::fromUtf8(error.what()));
    }
    co_return QJsonObject();
}

QCoro::Task<QJsonObject> PurchaseInvoiceServices::checkGstExistsService(QString gstin, QWidget *context) const
{
    try {
        FormFields form;
        // Normalised before sending, so " 27abc " and "27ABC" ask for the same number.
        form.insert(QStringLiteral("gst"), gstin.trimmed().toUpper());
        const HttpResponse response = co_await CustomHttpClient::post(url("getSupplierByGst/"), form, context);
        if (response.statusCode != 200 || emptyOrNull(response))
            co_return gstNotFound();
        const std::optional<QJsonValue> decoded = PurchaseRequest::decode(response);
        // A reply of the wrong shape counts as not found here, where getSupplierBySupplierID
        // throws and logs it.
        if (!decoded || !decoded->isObject())
            co_return gstNotFound();
        QJsonObject supplier = decoded->toObject();
        const QJsonValue name = supplier.value(QStringLiteral("entityName"));
        // Undefined means the key is absent, null that the server sent it without a value; either
        // way no entity is named. Empty text passes this test.
        if (name.isUndefined() || name.isNull())
            co_return gstNotFound();
        // Set on the decoded record itself, replacing an "exists" the server may have sent; the
        // other keys are kept.
        supplier.insert(QStringLiteral("exists"), true);
        co_return supplier;
    } catch (const std::exception &error) {
        Logger::writeLog(QStringLiteral("Error in checking GST: ") + QString::fromUtf8(error.what()));
    }
    co_return gstNotFound();
}

// Shared by both entity look-ups. It returns an empty list for a bad status, a blank body or a
// reply that is not an object, so a caller cannot tell these from a search with no match.
QJsonArray PurchaseInvoiceServices::entitiesOf(const HttpResponse &response)
{
    if (response.statusCode != 200 || emptyOrNull(response))
        return {};
    const std::optional<QJsonValue> decoded = PurchaseRequest::decode(response);
    if (!decoded || !decoded->isObject())
        return {};
    const QJsonObject map = decoded->toObject();
    const QJsonValue data = map.value(QStringLiteral("data"));
    // Accepts {"data": {"entities": [...]}} and {"entities": [...]}. Once "data" is an object, the
    // outer "entities" is not consulted. If the chosen value is missing or no list, toArray()
    // gives an empty array and the loop does nothing.
    const QJsonValue entities =
        data.isObject() ? data.toObject().value(QStringLiteral("entities")) : map.value(QStringLiteral("entities"));
    QJsonArray result;
    for (const QJsonValue &item : entities.toArray()) {
        // Entries that are not objects are dropped, so the result can be shorter than the server's
        // list and positions need not match.
        if (!item.isObject())
            continue;
        const QJsonObject entity = item.toObject();
        // Rebuilt with three keys, each turned into text, so callers need not care how the server
        // typed an ID; further keys are left out.
        result.append(QJsonObject{{QStringLiteral("entityID"), jsonText(entity.value(QStringLiteral("entityID")))},
                                  {QStringLiteral("entityName"), jsonText(entity.value(QStringLiteral("entityName")))},
                                  {QStringLiteral("address"), jsonText(entity.value(QStringLiteral("address")))}});
    }
    return result;
}

QCoro::Task<QJsonArray> PurchaseInvoiceServices::getEntitiesByGSTService(QString gstin, QWidget *context) const
{
    try {
        QJsonObject body;
        body.insert(QStringLiteral("gstin"), gstin.trimmed().toUpper());
        body.insert(QStringLiteral("onlySuppliers"), true);
        const HttpResponse response = co_await CustomHttpClient::post(url("getEntitiesByGST/"), jsonBody(body), context);
        // An unreadable reply gives an empty list inside entitiesOf; the catch below is for
        // exceptions, such as one thrown by the request.
        co_return entitiesOf(response);
    } catch (const std::exception &error) {
        Logger::writeLog(QStringLiteral("Error in getEntitiesByGSTService: ") + QString::fromUtf8(error.what()));
    }
    co_return QJsonArray();
}

QCoro::Task<QJsonArray> PurchaseInvoiceServices::getEntitiesByAddressService(QString entityName, QString area,
                                                                             std::optional<QString> city,
                                                                             QWidget *context) const
{
    try {
        // Fields go out in the order they are appended; a QJsonObject would sort them by key.
        PurchaseRequest::OrderedFields fields;
        fields.append({QStringLiteral("entityName"), entityName.trimmed()});
        fields.append({QStringLiteral("area"), area.trimmed()});
        fields.append({QStringLiteral("onlySuppliers"), true});
        // Without a city the key is left out of the body altogether.
        if (city && !city->isEmpty())
            fields.append({QStringLiteral("city"), city->trimmed()});
        // The ordered text is wrapped directly, since jsonBody takes a QJsonObject and would lose
        // the order.
        const HttpResponse response = co_await CustomHttpClient::post(
            url("getEntitiesByAddress/"), RequestBody(PurchaseRequest::orderedJson(fields)), context);
        co_return entitiesOf(response);
    } catch (const std::exception &error) {
        Logger::writeLog(QStringLiteral("Error in getEntitiesByAddressService: ") + QString::fromUtf8(error.what()));
    }
    co_return QJsonArray();
}
