/*
 * Talks to the stock service: most methods build a JSON request, await it through CustomHttpClient
 * and turn the reply into records, texts or an outcome. Failures travel in two ways, so check a
 * method before calling it: some throw std::runtime_error, others log and give back an empty value
 * or nullopt. Large replies are decoded on the global thread pool. Saving an edited batch runs
 * from reviewNegativeInventory, which fills the session's list of open entries, through the
 * adjustment dialog to collectAdjustments, which reads that list back, and ends in editInventory.
 * The purchase hooks are shared by the whole program and are read when updatePurchaseList runs.
 */
#include "inventory/services/inventory_services.h"

#include "core/logging/logger.h"
#include "core/models/negativeinventory_provider.h"
#include "core/navigation/global_key_service.h"
#include "core/network/api_constants.h"
#include "core/network/custom_http_client.h"
#include "core/network/json_body.h"
#include "core/storage/worker_result.h"
#include "core/views/flash_bar.h"
#include "widgets/dialogs/negative_inventory_adjust_dialog.h"

#include <QComboBox>
#include <QCoroFuture>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QLocale>
#include <QPointer>
#include <QUrl>
#include <QVariant>
#include <QWidget>
#include <cmath>
#include <exception>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

const QString kPurchaseTag = QStringLiteral("PURCHASE   | ");
const QString kInventoryTag = QStringLiteral("INVENTORY  | ");

// Holds the one set of hooks as a function-local static, built on first use, so it does not depend
// on the initialisation order of other globals. The setter and the getter below both go through
// this reference and therefore see the same object.
InventoryPurchaseHooks &registeredPurchaseHooks()
{
    static InventoryPurchaseHooks hooks;
    return hooks;
}

QString jsonText(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Records and lists keep their compact JSON form, while plain values lose their quotes: the JSON
// text "abc" becomes abc and true becomes true. That suits log lines and messages, but the result
// for a plain value is not JSON again.
QString jsonText(const QJsonValue &value)
{
    if (value.isObject())
        return jsonText(value.toObject());
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    return value.toVariant().toString();
}

// A SKU ID as one path segment or query value: "/", "?", "&" and "#" cannot change the address.
QString encoded(const QString &text)
{
    // The percent-encoded form is pure ASCII, so reading it as Latin-1 loses nothing. For example
    // "A/B" becomes "A%2FB" and stays one path segment.
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

// Reads the message as UTF-8, which is what toStdString() writes where this file builds its own
// exceptions, so non-ASCII text survives the round trip.
QString what(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

// The text of a value as the service wrote it (12, 12.5), never in the user's locale.
QString textOfValue(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    // Booleans, null, absent values, lists and records all end here as an empty text. Callers use
    // that emptiness as the sign that there is no usable value.
    return {};
}

// A whole number typed in a dialog field; nothing when it is not one.
std::optional<qint64> wholeOf(const QString &text)
{
    bool ok = false;
    // Surrounding spaces are allowed, so " 7 " gives 7, while "", "2.5" and numbers beyond 64 bits
    // give nothing. A minus sign is accepted, so "-2" gives -2 and the caller has to check the
    // range itself.
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// One summary GET: the decoded record of a 200, an empty map otherwise (logged).
QCoro::Task<QJsonObject> summaryOf(QString path, QWidget *context, std::chrono::milliseconds timeout)
{
    // The try block covers the request, the decoding and the error raised below, so a caller of a
    // summary sees an empty record instead of an exception.
    try {
        auto response = co_await CustomHttpClient::get(ApiConstants::URL() + path, context, false, true, timeout);
        if (!response)
            co_return QJsonObject();
        if (response->statusCode != 200) {
            Logger::writeLog(QStringLiteral("Error: ") + QString::number(response->statusCode) + QLatin1Char(' ')
                             + response->bodyText());
            co_return QJsonObject();
        }
        struct Decoded {
            QJsonObject reply;
            QString error;
        };
        // A summary carries every batch of the store: it is decoded off the UI thread, and its
        // body is handed over so it is freed there too.
        QFuture<Decoded> future = runOnPool<Decoded>(QThreadPool::globalInstance(), [response = std::move(*response)] {
            // Runs on a pool thread and works on the captured response and its own result alone. A
            // decoding failure is carried back as text in the Decoded value, and logging is left
            // to the coroutine.
            Decoded out;
            const auto reply = decodeJsonBody(response, &out.error);
            if (reply && reply->isObject())
                out.reply = reply->toObject();
            else if (reply)
                out.error = QStringLiteral("the reply is not a record");
            return out;
        });
        const Decoded decoded = co_await awaitFuture(std::move(future));
        // Turning the carried text back into an exception sends decoding failures through the same
        // catch and log line as network failures.
        if (!decoded.error.isEmpty())
            throw std::runtime_error(decoded.error.toStdString());
        co_return decoded.reply;
    } catch (const std::exception &error) {
        Logger::writeLog(QStringLiteral("Error fetching data: ") + what(error));
    }
    co_return QJsonObject();
}

} // namespace

// Replaces the whole set, not single hooks. A hook left empty is skipped by updatePurchaseList,
// which tests each one before calling it.
void InventoryServices::setPurchaseHooks(InventoryPurchaseHooks hooks)
{
    registeredPurchaseHooks() = std::move(hooks);
}

// Gives a reference to the live set, so a later setPurchaseHooks changes what it refers to. Copy a
// hook out before holding it across an await.
const InventoryPurchaseHooks &InventoryServices::purchaseHooks()
{
    return registeredPurchaseHooks();
}

// The IDs are taken by value because a coroutine keeps its parameters in its own frame; a
// reference could dangle once the caller moves on during the request. An empty list is returned
// both when nothing is open and when the lookup failed, with a log line marking the failures.
// reviewNegativeInventory treats the two alike.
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
        // A missing "inventory_details", or one that is not a list, becomes an empty array here
        // without a log line.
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

// Lets failures out as exceptions, unlike the summary requests, so the caller must catch them.
// InventoryItem::fromResult can throw as well, when the month or the batch list has the wrong
// type.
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
    // A reply that is valid JSON but not a record converts to an empty object, so its "result" is
    // undefined and the check below covers that case too.
    const QJsonValue result = reply->toObject().value(QLatin1String("result"));
    // The HTTP status is not tested on its own; it goes into the message so that an error reply
    // without a "result" can be told apart in the log.
    if (!result.isObject())
        throw std::runtime_error("the stock reply (status " + std::to_string(response->statusCode)
                                 + ") has no \"result\" record");
    co_return InventoryItem::fromResult(result.toObject());
}

// The throwing half of the product search; searchProductForInventory wraps it for callers that
// want an empty record instead. The count and the request number are sent as JSON texts, not as
// numbers.
QCoro::Task<QJsonObject> InventoryServices::postProductSearch(QString text, qint64 requestNumber, QWidget *context)
{
    const QJsonObject body{{QStringLiteral("search_data"), text},
                           {QStringLiteral("resultCount"), QStringLiteral("10")},
                           {QStringLiteral("requestID"), QString::number(requestNumber)}};
    const HttpResponse response = co_await CustomHttpClient::post(
        ApiConstants::URL() + QStringLiteral("searchProductForSales/"), jsonText(body), context);
    QString error;
    const auto reply = decodeJsonBody(response, &error);
    // Two failures share this throw: JSON of another type, such as a list, gets the fixed message,
    // while a body that could not be decoded passes on the decoder's own error.
    if (!reply || !reply->isObject())
        throw std::runtime_error(reply ? "the reply is not a JSON object" : error.toStdString());
    co_return reply->toObject();
}

// Adds logging around postProductSearch and turns its exceptions into an empty record. The request
// number is written in every log line, so overlapping searches can be matched to their replies.
QCoro::Task<QJsonObject> InventoryServices::searchProductForInventory(QString text, qint64 requestNumber,
                                                                      QWidget *context)
{
    const QString number = QString::number(requestNumber);
    try {
        Logger::writeLog(QStringLiteral("SALES      |  searching text ") + text + QStringLiteral(" with request id ")
                         + number);
        const QJsonObject reply = co_await postProductSearch(text, requestNumber, context);
        Logger::writeLog(QStringLiteral("SALES      |  response for search text ") + text
                         + QStringLiteral(" with request id ") + number + QStringLiteral(" is ")
                         + QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Compact)));
        co_return reply;
    } catch (const std::exception &e) {
        Logger::writeLog(QStringLiteral("SALES      |  error while searching text ") + text
                         + QStringLiteral(" with request id ") + number + QStringLiteral(" is ")
                         + QString::fromUtf8(e.what()));
    }
    co_return QJsonObject();
}

// The IDs travel in the body and the flag in the query, written as the word true or false. Like
// getInventoryByskuID it throws on a bad reply, but it returns the "result" record undecoded.
QCoro::Task<QJsonObject> InventoryServices::getInventoryByskuIDList(QStringList skuIDs, QWidget *context,
                                                                    bool isAllInventory)
{
    const QString uri = ApiConstants::URL()
                        + QStringLiteral("getTotalInventoryByskuIDList/?reportableInventory=1&isAllInventory=")
                        + (isAllInventory ? QStringLiteral("true") : QStringLiteral("false"));
    const QJsonObject body{{QStringLiteral("skuID_list"), QJsonArray::fromStringList(skuIDs)}};
    const HttpResponse response = co_await CustomHttpClient::post(uri, jsonText(body), context);
    QString error;
    const auto reply = decodeJsonBody(response, &error);
    if (!reply)
        throw std::runtime_error("the stock reply is not JSON: " + error.toStdString());
    const QJsonValue result = reply->toObject().value(QLatin1String("result"));
    if (!result.isObject())
        throw std::runtime_error("the stock reply (status " + std::to_string(response.statusCode)
                                 + ") has no \"result\" record");
    co_return result.toObject();
}

// Gives nullopt when the request was not sent, the status is not 200, the body cannot be decoded
// or the reply has no result. Otherwise the value is passed on with whatever JSON type it has, so
// the caller must check the type.
QCoro::Task<std::optional<QJsonValue>> InventoryServices::getSkuDetailsBySkuId(QWidget *context, QString skuID)
{
    try {
        const auto response = co_await CustomHttpClient::get(
            ApiConstants::URL() + QStringLiteral("getSkuDetailsBySkuId/") + encoded(skuID) + QLatin1Char('/'), context);
        if (!response || response->statusCode != 200)
            co_return std::nullopt;
        QString error;
        const auto reply = decodeJsonBody(*response, &error);
        if (!reply)
            throw std::runtime_error(error.toStdString());
        const QJsonValue result = reply->toObject().value(QLatin1String("result"));
        // An absent "result" and an explicit null are handled alike, so a returned value is never
        // null or undefined.
        if (result.isUndefined() || result.isNull())
            co_return std::nullopt;
        co_return result;
    } catch (const std::exception &error) {
        qWarning().noquote() << QStringLiteral("The sku is not present in your database: ") + what(error);
    }
    co_return std::nullopt;
}

// A returned response implies status 200; other statuses and exceptions are logged and become
// nullopt. The caller therefore needs no status check of its own, unlike after upsertInventory.
QCoro::Task<std::optional<HttpResponse>> InventoryServices::changeInventoryStatus(QJsonArray rows, QWidget *context)
{
    try {
        const QString body = jsonText(QJsonObject{{QStringLiteral("data"), rows}});
        // Not const, so that the response with its body can be moved into the result below instead
        // of copied.
        HttpResponse response =
            co_await CustomHttpClient::post(ApiConstants::URL() + QStringLiteral("changeInventoryStatus/"), body, context);
        if (response.statusCode == 200)
            co_return std::optional<HttpResponse>(std::move(response));
        Logger::writeLog(QStringLiteral("Failed to update inventory. Status code: ")
                         + QString::number(response.statusCode));
    } catch (const std::exception &error) {
        Logger::writeLog(QStringLiteral("Error updating inventory: ") + what(error));
    }
    co_return std::nullopt;
}

// Sends the batch rows and the negative stock they settle in one request and returns the batch's
// ID as text. An empty adjustments list is sent as an empty array, which is how a batch with
// nothing to settle is saved.
QCoro::Task<std::optional<QString>> InventoryServices::editInventory(QJsonArray rows, QJsonArray adjustments,
                                                                    QWidget *context)
{
    try {
        const QJsonObject body{{QStringLiteral("data"), rows},
                               {QStringLiteral("negativeInventoryToAdjust"), adjustments}};
        const HttpResponse response = co_await CustomHttpClient::post(
            ApiConstants::URL() + QStringLiteral("editInventory/"), jsonText(body), context);
        if (response.statusCode != 200) {
            Logger::writeLog(QStringLiteral("Failed to update inventory. Status code: ")
                             + QString::number(response.statusCode));
            co_return std::nullopt;
        }
        QString error;
        const auto reply = decodeJsonBody(response, &error);
        if (!reply)
            throw std::runtime_error(error.toStdString());
        // A 200 without the batch's ID saved nothing the caller can name.
        const QString id = textOfValue(reply->toObject().value(QLatin1String("inventoryID")));
        // textOfValue gives an empty text for an absent, null or boolean ID, so this one test
        // covers them all. The exception is caught in this same method, and the caller sees
        // nullopt just as for a refused status.
        if (id.isEmpty())
            throw std::runtime_error("the reply names no \"inventoryID\"");
        co_return id;
    } catch (const std::exception &error) {
        Logger::writeLog(QStringLiteral("Error updating inventory: ") + what(error));
    }
    co_return std::nullopt;
}

// Hands back the response whatever its status, and nullopt only after an exception. The caller has
// to look at statusCode before treating the stock as saved.
QCoro::Task<std::optional<HttpResponse>> InventoryServices::upsertInventory(QJsonArray rows, QJsonArray adjustments,
                                                                           QString draftID, QWidget *context)
{
    try {
        const QJsonObject body{{QStringLiteral("data"), rows},
                               {QStringLiteral("test"), false},
                               {QStringLiteral("negativeInventoryToAdjust"), adjustments},
                               {QStringLiteral("draftID"), draftID}};
        co_return co_await CustomHttpClient::post(ApiConstants::URL() + QStringLiteral("addInventory/"),
                                                  jsonText(body), context);
    } catch (const std::exception &error) {
        Logger::writeLog(QStringLiteral("Error updating inventory: ") + what(error));
    }
    co_return std::nullopt;
}

// Returns the decoded reply of a 200 in whatever JSON type it has. A different status gives
// nullopt without a log line, while an undecodable body or a failed request is also written as a
// warning.
QCoro::Task<std::optional<QJsonValue>> InventoryServices::updateDiscountDetails(QWidget *context, QJsonObject body)
{
    try {
        const HttpResponse response = co_await CustomHttpClient::post(
            ApiConstants::URL() + QStringLiteral("updateDiscountDetails/"), jsonText(body), context);
        QString error;
        if (response.statusCode != 200)
            co_return std::nullopt;
        const auto reply = decodeJsonBody(response, &error);
        if (!reply)
            throw std::runtime_error(error.toStdString());
        co_return *reply;
    } catch (const std::exception &error) {
        qWarning().noquote() << QStringLiteral("Error in getting party search results: ") + what(error);
    }
    co_return std::nullopt;
}

// Completes the entry with the supplier's details, stores it, then hands the stored form to the
// screen's hook. It reports nothing to the caller: failures are logged and the hook is not called.
// The item is taken by value because it is changed here before it is sent.
QCoro::Task<void> InventoryServices::updatePurchaseList(QJsonObject item, QWidget *context)
{
    // The supplier lookup may take long enough for the screen to be destroyed. The QPointer then
    // turns null, so the second request is given null instead of a dangling pointer.
    const QPointer<QWidget> screen(context);
    try {
        QJsonObject supplier;
        QJsonObject query;
        // Inserting an undefined value into a QJsonObject removes the key, so an item without
        // "supplierID" leads to an empty query, not to a null ID.
        query.insert(QStringLiteral("supplierID"), item.value(QLatin1String("supplierID")));
        // The hook is copied, not referenced, because the registered set may be replaced while the
        // lookup is awaited, and the function being run must stay alive until then.
        if (const auto lookup = purchaseHooks().getSupplierByID)
            supplier = co_await lookup(query, context);
        if (!supplier.isEmpty()) {
            // If the supplier record lacks "gst" or "entityName", the inserted value is undefined
            // and the matching key is removed from the item, including one the caller had set.
            item.insert(QStringLiteral("supplierGST"), supplier.value(QLatin1String("gst")));
            item.insert(QStringLiteral("supplierName"), supplier.value(QLatin1String("entityName")));
        } else {
            // With no hook or no supplier found, the GST is sent as an empty text, and a
            // "supplierName" already in the item is left as it was.
            item.insert(QStringLiteral("supplierGST"), QString());
        }
        const HttpResponse response = co_await CustomHttpClient::post(
            ApiConstants::URL() + QStringLiteral("updatePurchaseList/"), jsonText(item), screen.data());
        if (response.statusCode != 200) {
            Logger::writeLog(QStringLiteral("Request failed with status: ") + QString::number(response.statusCode));
            co_return;
        }
        QString error;
        const auto reply = decodeJsonBody(response, &error);
        if (!reply || !reply->isObject())
            throw std::runtime_error(reply ? "the stored entry is not a record" : error.toStdString());
        // A reference is enough here, since nothing is awaited between reading the hook and
        // calling it. It receives the entry as the service stored it, not the item that was sent.
        if (const auto &update = purchaseHooks().updatePurchaseListUI)
            update(reply->toObject());
    } catch (const std::exception &error) {
        Logger::writeLog(QStringLiteral("Exception occurred while sending request: ") + what(error));
    }
}

// Returns the decoded reply of a 200, in whatever JSON type it has. Any other status gives nullopt
// without a log line; exceptions are logged first.
QCoro::Task<std::optional<QJsonValue>> InventoryServices::savePurchaseDraftFromInventoryService(QJsonObject draft,
                                                                                               QWidget *context)
{
    try {
        const HttpResponse response = co_await CustomHttpClient::post(
            ApiConstants::URL() + QStringLiteral("savePurchaseDraftFromInventory/"), jsonText(draft), context);
        if (response.statusCode != 200)
            co_return std::nullopt;
        QString error;
        const auto reply = decodeJsonBody(response, &error);
        if (!reply)
            throw std::runtime_error(error.toStdString());
        co_return *reply;
    } catch (const std::exception &error) {
        Logger::writeLog(QStringLiteral("Error in saving draft : ") + what(error));
    }
    co_return std::nullopt;
}

namespace {

// A whole count of the reply; 0 when absent. Throws when it is anything but a whole number.
qint64 countOf(const QJsonObject &reply, const char *key)
{
    const QJsonValue value = reply.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return 0;
    // A value that is not a number becomes NaN and is rejected by the check below. So 3 and 3.0
    // pass, while 2.5 and the text "3" throw; a negative whole number passes.
    const double number = value.toDouble(std::nan(""));
    if (!value.isDouble() || !std::isfinite(number) || number != std::floor(number))
        throw std::runtime_error(std::string("\"") + key + "\" is not a whole number");
    return qint64(number);
}

// A list of texts of the reply; empty when absent. Throws when it is not a list.
QStringList textsOf(const QJsonObject &reply, const char *key)
{
    const QJsonValue value = reply.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return {};
    if (!value.isArray())
        throw std::runtime_error(std::string("\"") + key + "\" is not a list");
    QStringList texts;
    // Entries need not be texts themselves: a record in the list is written as its compact JSON,
    // so a structured error is still shown and logged.
    for (const QJsonValue &entry : value.toArray())
        texts.append(jsonText(entry));
    return texts;
}

// The first three, and "..." when there are more.
QString firstThree(const QStringList &texts)
{
    // mid() copes with fewer than three entries. For example a, b, c, d gives "a, b, c...", and an
    // empty list gives an empty text.
    QString joined = texts.mid(0, 3).join(QStringLiteral(", "));
    if (texts.size() > 3)
        joined += QStringLiteral("...");
    return joined;
}

} // namespace

// Turns the service's reply into what to show and what to log, without touching the network or the
// screen; updateReturnListBatch does both afterwards. Absent fields fall back to false, 0 or
// empty, but a field of the wrong type throws, so a malformed reply is not mistaken for a result.
ReturnListOutcome InventoryServices::returnListOutcome(const QJsonObject &reply)
{
    const QJsonValue successValue = reply.value(QLatin1String("success"));
    if (!successValue.isUndefined() && !successValue.isNull() && !successValue.isBool())
        throw std::runtime_error("\"success\" is not a truth value");
    const QJsonValue messageValue = reply.value(QLatin1String("message"));
    if (!messageValue.isUndefined() && !messageValue.isNull() && !messageValue.isString())
        throw std::runtime_error("\"message\" is not a text");
    const bool success = successValue.toBool(false);
    const qint64 processed = countOf(reply, "processed");
    const qint64 failed = countOf(reply, "failed");
    const qint64 skipped = countOf(reply, "skippedCount");
    const QStringList errors = textsOf(reply, "errors");
    const QStringList warnings = textsOf(reply, "inventoryUpdateWarnings");
    const QStringList drafts = textsOf(reply, "draftsCreated");

    ReturnListOutcome outcome;
    // A reply that claims success but processed nothing counts as a failure. With success true,
    // processed 0 and skippedCount 4, the code goes on to the failure message below.
    if (success && processed > 0) {
        outcome.success = true;
        // The message grows by one line per non-zero count. With processed 3, failed 1 and
        // skippedCount 2, it reads as three lines: 3 added, 1 failed, 2 skipped.
        outcome.message = QString::number(processed) + QStringLiteral(" item(s) successfully added to return.");
        if (!drafts.isEmpty())
            outcome.message += QLatin1Char('\n') + QString::number(drafts.size()) + QStringLiteral(" draft(s) created/updated.");
        if (failed > 0)
            outcome.message += QLatin1Char('\n') + QString::number(failed) + QStringLiteral(" item(s) failed.");
        if (skipped > 0)
            outcome.message += QLatin1Char('\n') + QString::number(skipped)
                               + QStringLiteral(" item(s) skipped (already in draft).");
        // The user sees at most three warnings, kept apart from the message so they can get their
        // own flash bar. The full list goes to the log lines further down.
        if (!warnings.isEmpty())
            outcome.warning = QStringLiteral("Warnings: ") + firstThree(warnings);
        // On a partial success the errors go to the log only; the user sees the number of failed
        // items in the message.
        if (!errors.isEmpty())
            outcome.logLines.append(kInventoryTag + QStringLiteral(" Errors: ") + errors.join(QStringLiteral(", ")));
        if (!warnings.isEmpty())
            outcome.logLines.append(kInventoryTag + QStringLiteral(" Warnings: ") + warnings.join(QStringLiteral(", ")));
        return outcome;
    }
    // The service's own message is used only on failure, even when it is an empty text; the fixed
    // wording stands in when it is absent or null.
    outcome.message = messageValue.isString() ? messageValue.toString() : QStringLiteral("Failed to process return");
    if (!errors.isEmpty())
        outcome.message += QStringLiteral("\nErrors: ") + firstThree(errors);
    outcome.logLines.append(kInventoryTag + QStringLiteral(" Return failed: ") + outcome.message);
    return outcome;
}

// Resolves to true only when returnListOutcome judged the return successful. Each way of failing
// shows a warning and is logged, so the caller need not report it again.
QCoro::Task<bool> InventoryServices::updateReturnListBatch(QJsonObject request, QWidget *context)
{
    // Messages are shown after the await, when the screen may already be gone; the QPointer then
    // yields null instead of a dangling pointer.
    const QPointer<QWidget> screen(context);
    // Declared outside the try block because the checks after it still need the response. The
    // catch covers the request alone, so the network message is not shown for a bad reply.
    HttpResponse response;
    try {
        response = co_await CustomHttpClient::post(
            ApiConstants::URL() + QStringLiteral("handlePurchaseReturnFromInventory/"), jsonText(request), context);
    } catch (const std::exception &error) {
        Logger::writeLog(QStringLiteral("Error in updateReturnListBatch: ") + what(error));
        showWarningFlashBar(screen.data(), QStringLiteral("ERROR: Network error - ") + what(error));
        co_return false;
    }
    // A 200 with a blank body is refused here, before decoding, because it would say nothing about
    // which items were processed.
    if (response.statusCode != 200 || response.body.trimmed().isEmpty()) {
        Logger::writeLog(QStringLiteral("Failed to update batch return: ") + QString::number(response.statusCode));
        showWarningFlashBar(screen.data(), QStringLiteral("ERROR: Failed to process return (Status: ")
                                               + QString::number(response.statusCode) + QLatin1Char(')'));
        co_return false;
    }
    Logger::writeLog(QStringLiteral("Batch return update successful"));
    // Filled inside the try block and used after it, so that the invalid-response message covers
    // decoding and the field checks, not the code that shows the outcome.
    ReturnListOutcome outcome;
    try {
        QString error;
        const auto reply = decodeJsonBody(response, &error);
        if (!reply)
            throw std::runtime_error(error.toStdString());
        if (!reply->isObject())
            throw std::runtime_error("the reply is not a record");
        outcome = returnListOutcome(reply->toObject());
    } catch (const std::exception &error) {
        Logger::writeLog(kInventoryTag + QStringLiteral(" Error parsing response: ") + what(error));
        showWarningFlashBar(screen.data(), QStringLiteral("ERROR: Unable to process return - Invalid response"));
        co_return false;
    }
    if (outcome.success) {
        // The warning is raised before the success message, and the return value stays true:
        // warnings do not turn a processed return into a failure.
        if (!outcome.warning.isEmpty())
            showWarningFlashBar(screen.data(), outcome.warning);
        showSuccessFlashBar(screen.data(), outcome.message);
    } else {
        showWarningFlashBar(screen.data(), QStringLiteral("ERROR: ") + outcome.message);
    }
    for (const QString &line : outcome.logLines)
        Logger::writeLog(line);
    co_return outcome.success;
}

// A plain function that hands on summaryOf's task without a coroutine frame of its own. That works
// because summaryOf takes its path by value, so the temporary built here need not outlive the
// call. An empty record means a failure as well as an empty reply.
QCoro::Task<QJsonObject> InventoryServices::getTotalInventory(QWidget *context, Timeout timeout)
{
    return summaryOf(QStringLiteral("getTotalInventoryDetails/"), context, timeout);
}

QCoro::Task<QJsonObject> InventoryServices::getExpiredInventoryDetails(QWidget *context, Timeout timeout)
{
    return summaryOf(QStringLiteral("getExpiredInventory/"), context, timeout);
}

QCoro::Task<QJsonObject> InventoryServices::getSlowMovingInventoryDetails(QWidget *context, Timeout timeout)
{
    return summaryOf(QStringLiteral("getSlowMovingInventory/"), context, timeout);
}

// Uses nothing but its arguments, which is why getInventoryByExpiry can run it on a pool thread.
// It throws when the reply as a whole is unusable, but a single bad month is skipped and reported
// through the optional list.
QList<InventoryItem> InventoryServices::parseInventoryData(const QByteArray &reply, QStringList *skipped)
{
    QString error;
    const auto value = decodeJsonValue(reply, &error);
    if (!value)
        throw std::runtime_error("the month summary is not JSON: " + error.toStdString());
    const QJsonValue result = value->toObject().value(QLatin1String("result"));
    if (!result.isObject())
        throw std::runtime_error("the month summary has no \"result\" record");
    QList<InventoryItem> items;
    const QJsonObject months = result.toObject();
    // QJsonObject keeps its keys sorted, so the items come out in key order, not in the order the
    // service wrote them. The key itself is dropped: the month is read from inside the entry.
    for (auto it = months.begin(); it != months.end(); ++it) {
        if (!it->isObject()) {
            if (skipped)
                skipped->append(jsonText(*it));
            continue;
        }
        const QJsonObject entry = it->toObject();
        InventoryItem item;
        // Read more leniently than in InventoryItem::fromResult: a missing month or batch list
        // leaves the field empty instead of throwing, so one incomplete month does not cost the
        // others.
        item.month = textOfValue(entry.value(QLatin1String("month")));
        item.inventoryDetails = entry.value(QLatin1String("inventoryDetails")).toArray();
        item.totalValue = textOfValue(entry.value(QLatin1String("total_value")));
        // This reply names its quantity "total_skus", and it is stored in the field the rest of
        // the program reads as totalQuantity.
        item.totalQuantity = textOfValue(entry.value(QLatin1String("total_skus")));
        item.totalTablets = textOfValue(entry.value(QLatin1String("total_tablets")));
        items.append(std::move(item));
    }
    return items;
}

// Gives an empty list for each failure as well as for a store without stock; the log holds the
// difference. The shape is that of summaryOf, but the pool thread also builds the items, not just
// the JSON.
QCoro::Task<QList<InventoryItem>> InventoryServices::getInventoryByExpiry(QWidget *context, Timeout timeout)
{
    try {
        auto response = co_await CustomHttpClient::get(ApiConstants::URL() + QStringLiteral("getInventoryByExpiry/"),
                                                             context, false, true, timeout);
        if (!response)
            co_return QList<InventoryItem>();
        if (response->statusCode != 200) {
            Logger::writeLog(QStringLiteral("Error: ") + QString::number(response->statusCode));
            co_return QList<InventoryItem>();
        }
        struct Parsed {
            QList<InventoryItem> items;
            QStringList skipped;
            QString error;
        };
        // Every batch of the store is in the reply: it is read, and its body freed, off the UI thread.
        QFuture<Parsed> future = runOnPool<Parsed>(QThreadPool::globalInstance(), [body = std::exchange(response->body, {})] {
            Parsed out;
            // The exception is caught on the pool thread and carried back as text, so that the
            // coroutine can log the skipped entries and the error together after the await.
            try {
                out.items = parseInventoryData(body, &out.skipped);
            } catch (const std::exception &error) {
                out.error = what(error);
            }
            return out;
        });
        const Parsed parsed = co_await awaitFuture(std::move(future));
        // The skipped entries are logged here because the parser only collects them. They do not
        // fail the request: the months that could be read are still returned.
        for (const QString &entry : parsed.skipped)
            Logger::writeLog(QStringLiteral("Unexpected data structure in map: ") + entry);
        if (!parsed.error.isEmpty())
            throw std::runtime_error(parsed.error.toStdString());
        co_return parsed.items;
    } catch (const std::exception &error) {
        Logger::writeLog(QStringLiteral("Error fetching data: ") + what(error));
    }
    co_return QList<InventoryItem>();
}

QString InventoryServices::getTextForValue(const QString &code)
{
    // The position in this table is the status code, so the order must not change: "0" is Banned,
    // "3" is Expired and "7" is Deleted. A new name also needs the upper bound in the check below
    // raised.
    static const char *const kNames[] = {"Banned", "Sellable", "Hold", "Expired", "Lost", "Being Returned", "Returned",
                                         "Deleted"};
    // Accepts exactly one character from 0 to 7, which keeps the index within the eight names. "",
    // "8" and "12" give an empty text.
    if (code.size() != 1 || code.at(0) < QLatin1Char('0') || code.at(0) > QLatin1Char('7'))
        return {};
    return QString::fromLatin1(kNames[code.at(0).unicode() - '0']);
}

// Builds a status chooser that shows names but reports codes. The returned box belongs to parent,
// or to the caller when parent is null, and it owns the combo box inside it.
QWidget *InventoryServices::buildCustomDropdown(const QStringList &values, std::function<void(const QString &)> onChanged,
                                                const QString &selected, QWidget *parent)
{
    auto *box = new QWidget(parent);
    box->setFixedWidth(300);
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *choice = new QComboBox(box);
    choice->setObjectName(QStringLiteral("inventoryStatusChoice"));
    // The integer division gives 6 visible rows; the 30 matches the minimum row height in the
    // style sheet below, so change the two together.
    choice->setMaxVisibleItems(200 / 30);
    choice->setStyleSheet(QStringLiteral("QComboBox { font-size: 12px; border: none; border-bottom: 1px solid #BDBDBD; "
                                         "text-align: left; } QComboBox QAbstractItemView::item { min-height: 30px; }"));
    // The code is stored as the item's data next to its label, so the handler can report it
    // without translating the name back. A code unknown to getTextForValue still gets a row, with
    // an empty label.
    for (const QString &code : values)
        choice->addItem(getTextForValue(code), code);
    // An index of -1 leaves the box without a choice. It results from an empty selection and also
    // from one that is not among the values, where indexOf returns -1.
    choice->setCurrentIndex(selected.isEmpty() ? -1 : int(values.indexOf(selected)));
    layout->addWidget(choice, 1);
    // The activated signal comes from a user's choice, not from setCurrentIndex, so neither the
    // initial selection nor the call at the end of the handler reports a change. With box as the
    // context object, the connection ends when the box is destroyed.
    QObject::connect(choice, &QComboBox::activated, box, [choice, onChanged = std::move(onChanged)](int index) {
        const QString code = choice->itemData(index).toString();
        if (onChanged)
            onChanged(code);
        choice->setCurrentIndex(index);
    });
    return box;
}

// Reads what was typed into the rows of the session's review list and returns the ones that settle
// something. It throws on the first invalid row, so no partial list is ever sent.
QJsonArray InventoryServices::collectAdjustments()
{
    QJsonArray adjustments;
    // The rows are taken by reference because blank fields are filled in place: after this call
    // the session itself holds "0" where nothing was typed.
    for (DummyBatchInventory &row : NegativeinventoryProvider::session().dummyBatchInventory) {
        if (row.bulkAdjustController.trimmed().isEmpty())
            row.bulkAdjustController = QStringLiteral("0");
        if (row.looseAdjustController.trimmed().isEmpty())
            row.looseAdjustController = QStringLiteral("0");
        const std::optional<qint64> packs = wholeOf(row.bulkAdjustController);
        const std::optional<qint64> loose = wholeOf(row.looseAdjustController);
        // wholeOf accepts a minus sign, so the sign is checked here. "2.5", "abc" and "-1" all
        // stop the submission before a request is made.
        if (!packs || !loose || *packs < 0 || *loose < 0)
            throw std::runtime_error("an adjustment is not a whole number");
        // Rows with zero in both fields are left out. Packs "2" with blank loose units are sent as
        // 2 and 0, while a row with both fields blank adds nothing.
        if (*packs > 0 || *loose > 0)
            adjustments.append(QJsonObject{{QStringLiteral("skuID"), row.skuID},
                                           {QStringLiteral("salesID"), row.salesID},
                                           {QStringLiteral("userID"), row.userID},
                                           {QStringLiteral("batchNo"), row.batchNo},
                                           {QStringLiteral("pack"), row.pack},
                                           {QStringLiteral("quantityAdjusting"), *packs},
                                           {QStringLiteral("tabletsAdjusting"), *loose}});
    }
    return adjustments;
}

// Saves the batch together with the adjustments typed in the dialog. An invalid adjustment throws
// to the caller, whereas a failed save comes back as nullopt without a message on the screen.
QCoro::Task<std::optional<QString>> InventoryServices::onSubmitNegativeInventoryFromEditInventory(QJsonArray rows,
                                                                                                 QWidget *context)
{
    Logger::writeLog(kPurchaseTag + QStringLiteral(" inside negative inventory submit."));
    const QPointer<QWidget> screen(context);
    // Gathered before the await, so the request carries the values as they stood at submission,
    // whatever happens to the session's rows while it is under way.
    const QJsonArray adjustments = collectAdjustments();
    const std::optional<QString> id = co_await editInventory(rows, adjustments, context);
    if (id) {
        Logger::writeLog(QStringLiteral("Inventory uploaded successfully"));
        showSuccessFlashBar(screen.data(), QStringLiteral("Inventory added successfully"));
    }
    co_return id;
}

// Saves a new batch, first offering it against the SKU's open negative stock if there is any. The
// result is the saved batch's ID, or nullopt when the save failed, the screen went away or the
// dialog was dismissed. A row with a missing or wrongly typed field throws before the service is
// asked for anything.
QCoro::Task<std::optional<QString>> InventoryServices::reviewNegativeInventory(QJsonObject row, QWidget *context,
                                                                              double dialogWidth)
{
    Logger::writeLog(kPurchaseTag + QStringLiteral(" inside review negative inventory called from edit inventory"));
    const QPointer<QWidget> screen(context);
    // Captures row by reference, which is valid across the awaits because row is a parameter kept
    // in this coroutine's frame.
    const auto text = [&row](const char *key) {
        const QJsonValue value = row.value(QLatin1String(key));
        if (!value.isString())
            throw std::runtime_error(std::string("the batch's \"") + key + "\" is not a text");
        return value.toString();
    };
    const QString skuID = text("skuID");
    const QString batchNo = text("batchNo");
    const QString pack = text("pack");
    // The quantity read from its text form, as typed into the grid.
    const QJsonValue quantityValue = row.value(QLatin1String("quantity"));
    // Both forms are accepted: the number 12 and the text " 7.5 " are valid, while "abc", an empty
    // text or an absent quantity is not.
    bool isNumber = quantityValue.isDouble();
    double quantity = quantityValue.toDouble();
    if (quantityValue.isString())
        quantity = quantityValue.toString().trimmed().toDouble(&isNumber);
    if (!isNumber || !std::isfinite(quantity))
        throw std::runtime_error("the batch's \"quantity\" is not a number");

    const QStringList skuIDs{skuID};
    const QJsonArray records = co_await fetchCurrentNegativeInventory(context, skuIDs);
    // This is the list collectAdjustments reads when the dialog submits, so it has to be filled
    // before the dialog opens. Clearing it drops rows left by an earlier review, which would
    // otherwise be sent along with this batch.
    QList<DummyBatchInventory> &review = NegativeinventoryProvider::session().dummyBatchInventory;
    review.clear();
    // Only the first open entry of the SKU is offered against the new batch.
    for (const QJsonValue &value : records) {
        const QJsonObject entry = value.toObject();
        if (entry.value(QLatin1String("skuID")).toString() == skuID) {
            review.append(setNegativeInventoryDataToDummyModel(entry, batchNo, QStringLiteral("0"), pack, quantity));
            break;
        }
    }
    const QJsonArray rows{row};
    if (review.isEmpty()) {
        Logger::writeLog(kPurchaseTag
                         + QStringLiteral(" no products found to review negative inventory. Proceeding to purchase"));
        // With nothing to settle, the batch is saved at once with an empty adjustments list and no
        // dialog. A failed lookup also arrives here, because it too returns no records.
        const std::optional<QString> id = co_await editInventory(rows, QJsonArray(), screen.data());
        if (id) {
            Logger::writeLog(QStringLiteral("Inventory uploaded successfully"));
            showSuccessFlashBar(screen.data(), QStringLiteral("Inventory added successfully"));
        }
        co_return id;
    }
    Logger::writeLog(kPurchaseTag + QStringLiteral(" some products found to review negative inventory."));
    // The screen may have been closed during the lookup, and the lines below use it to size and
    // open the dialog. Stopping here means the batch is not saved.
    if (!GlobalKeyService::isMounted(screen))
        co_return std::nullopt;
    // A positive width from the caller wins; otherwise the dialog takes the width of the screen's
    // window.
    const double width = dialogWidth > 0 ? dialogWidth : (screen->window() ? screen->window()->width() : 1000);
    // Named before the await: a temporary closure in the awaited call would not outlive it.
    NegativeInventoryAdjustDialog::UpdateAction onUpdate =
        [rows](QPointer<NegativeInventoryAdjustDialog> dialog) -> QCoro::Task<void> {
        // Copies the rows into this coroutine's own frame before its first await. Captures live in
        // the closure object, not in the frame, so they are gone if the closure is destroyed while
        // the save is running.
        const QJsonArray batch = rows;
        const std::optional<QString> id = co_await onSubmitNegativeInventoryFromEditInventory(batch, dialog.data());
        // A failed save keeps the dialog open with what was typed, to try again or dismiss.
        if (!id)
            throw std::runtime_error("the batch was not saved");
        // The dialog may have been destroyed during the save, in which case the QPointer is null
        // and there is nothing left to close. Otherwise the new ID is handed over as the closing
        // value, which the await below picks up.
        if (dialog)
            dialog->closeWith(*id);
    };
    const std::optional<QVariant> closed =
        co_await NegativeInventoryAdjustDialog::show(screen.data(), width, std::move(onUpdate));
    // No value and an empty one both mean that no batch was saved from the dialog, so the caller
    // gets a single answer for either.
    if (!closed || closed->toString().isEmpty())
        co_return std::nullopt;
    co_return closed->toString();
}
