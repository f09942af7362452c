/*
 * Sends the requests of stock transfer and turns the replies into values the screen's provider can
 * use. Query values pass through withQuery, and the order to submit is written as JSON text by
 * orderBody. The store list and the submission log a caught exception and give nothing, while the
 * history request throws, so its caller has to catch. A good history reply goes on to readHistory,
 * which sorts usable entries from skipped ones.
 */
#include "transfer/services/inventory_transfer_services.h"

#include "core/calculations/number_text.h"
#include "core/logging/logger.h"
#include "core/network/api_constants.h"
#include "core/network/custom_http_client.h"
#include "core/network/json_body.h"
#include "core/session/session_context.h"

#include <QJsonDocument>
#include <QUrl>
#include <QUrlQuery>
#include <exception>

namespace {

// The value is percent-encoded before QUrlQuery sees it, as that class takes its input as already
// encoded. A "+" then travels as %2B and a "%" as %25, rather than being read as a space or the
// start of an escape.
QString withQuery(const QString &path, const QString &key, const QString &value)
{
    QUrl url(ApiConstants::URL() + path);
    QUrlQuery query;
    query.addQueryItem(key, QString::fromLatin1(QUrl::toPercentEncoding(value)));
    url.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
    return url.toString(QUrl::FullyEncoded);
}

// One value as compact JSON text.
QString jsonText(const QJsonValue &value)
{
    // QJsonDocument holds only an array or an object, so a bare value is wrapped in an array and
    // the two brackets are cut off again: "A1" becomes ["A1"], then "A1" with its quotes.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
}

} // namespace

// Written by hand because QJsonObject sorts its keys and would lose the order of kLineKeys. Keys
// of a line outside that list are left out, and an empty list gives "inventoryList":[].
QString InventoryTransferServices::orderBody(const QString &targetStoreID, const QJsonArray &inventoryList)
{
    static const char *const kLineKeys[] = {"inventoryID", "skuID", "productName", "pack", "batchNo", "expiry",
                                            "mrp", "effectivePrice", "quantity", "tablet", "isAux"};
    QStringList lines;
    for (const QJsonValue &value : inventoryList) {
        const QJsonObject line = value.toObject();
        QStringList members;
        for (const char *key : kLineKeys) {
            // A key the line lacks yields an undefined value, which the array in jsonText turns
            // into null, so each line carries all the keys.
            const QJsonValue member = line.value(QLatin1String(key));
            // Prices go with a fraction even when whole (120.0), as the service reads them.
            const bool price = qstrcmp(key, "mrp") == 0 || qstrcmp(key, "effectivePrice") == 0;
            // Only a numeric price takes the fraction form: an mrp of 120 goes as 120.0, a
            // quantity of 120 stays 120, and a price held as text or null is written as it is.
            members << jsonText(QLatin1String(key)) + QLatin1Char(':')
                           + (price && member.isDouble() ? NumberText::shortestWithFraction(member.toDouble())
                                                         : jsonText(member));
        }
        lines << QLatin1Char('{') + members.join(QLatin1Char(',')) + QLatin1Char('}');
    }
    return QStringLiteral("{\"target_storeID\":") + jsonText(targetStoreID) + QStringLiteral(",\"inventoryList\":[")
           + lines.join(QLatin1Char(',')) + QStringLiteral("]}");
}

QCoro::Task<std::optional<QJsonValue>> InventoryTransferServices::getInventoryTransferableStoresService(QWidget *context)
{
    const QString entityID = SessionContext::currentEntityID;
    if (entityID.isEmpty())
        co_return std::nullopt;
    try {
        const auto response = co_await CustomHttpClient::get(
            withQuery(QStringLiteral("getInventoryTransferableStores/"), QStringLiteral("entityID"), entityID), context,
            false, false);
        // An empty result and a status other than 200 both end here without a log line.
        if (!response || response->statusCode != 200)
            co_return std::nullopt;
        QString error;
        auto reply = decodeJsonBody(*response, &error);
        // Thrown so that an undecodable body reaches the same log line below as a failed request.
        if (!reply)
            throw std::runtime_error(error.toStdString());
        co_return reply;
    } catch (const std::exception &error) {
        Logger::writeLog(QStringLiteral("Error in getting stores eligible for inventory transfer information: ")
                         + QString::fromUtf8(error.what()));
    }
    co_return std::nullopt;
}

// The store ID and the lines are taken by value: the coroutine keeps its own copies while it is
// suspended.
QCoro::Task<std::optional<QJsonValue>>
InventoryTransferServices::submitInventoryTransferOrderService(QWidget *context, QString targetStoreID,
                                                               QJsonArray inventoryList)
{
    try {
        const QString body = orderBody(targetStoreID, inventoryList);
        const auto response = co_await CustomHttpClient::post(
            ApiConstants::URL() + QStringLiteral("submitInventoryTransferOrder/"), body, context);
        if (response.statusCode != 200) {
            Logger::writeLog(QStringLiteral("Error submitting transfer order: ")
                             + QString::number(response.statusCode));
            // A refusal with its reason ({"success": false, "error"}) is passed on so the
            // screen can say why; anything else is nothing.
            const auto refusal = decodeJsonBody(response);
            // The flag must be the boolean false itself; a missing "success" or the text "false"
            // does not count as a refusal with a reason.
            if (refusal && refusal->isObject() && refusal->toObject().value(QLatin1String("success")) == QJsonValue(false)
                && refusal->toObject().value(QLatin1String("error")).isString())
                co_return refusal;
            co_return std::nullopt;
        }
        QString error;
        auto reply = decodeJsonBody(response, &error);
        if (!reply)
            throw std::runtime_error(error.toStdString());
        co_return reply;
    } catch (const std::exception &error) {
        Logger::writeLog(QStringLiteral("Error in submitInventoryTransferOrderService: ")
                         + QString::fromUtf8(error.what()));
    }
    co_return std::nullopt;
}

// Strict about the list, lenient about its entries. A reply that is no object reads as an empty
// one and so throws too. With three entries and a bad middle one, two are returned and the skipped
// line names index 1.
InventoryTransferServices::History InventoryTransferServices::readHistory(const QJsonValue &reply)
{
    const QJsonValue list = reply.toObject().value(QLatin1String("history"));
    if (!list.isArray())
        throw HistoryError("the reply holds no history list");
    History history;
    const QJsonArray entries = list.toArray();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        QString why;
        const auto entry =
            entries.at(i).isObject() ? Transfer::HistoryEntry::fromJson(entries.at(i).toObject(), &why) : std::nullopt;
        if (entry) {
            history.entries.append(*entry);
            continue;
        }
        // The reason is still empty when the entry was no object, since fromJson was not called
        // for it.
        if (why.isEmpty())
            why = QStringLiteral("not a record");
        const QString line = QStringLiteral("INVENTORY_TRANSFER: Skipped history entry ") + QString::number(i)
                             + QStringLiteral(": ") + why;
        Logger::writeLog(line);
        history.skipped << line;
    }
    return history;
}

// Nothing is caught here, so an exception from the request reaches whoever awaits the task.
QCoro::Task<InventoryTransferServices::History>
InventoryTransferServices::getInventoryTransferHistoryService(QString date, QWidget *context)
{
    const auto response = co_await CustomHttpClient::get(
        withQuery(QStringLiteral("getInventoryTransferHistory"), QStringLiteral("date"), date), context);
    if (!response)
        throw HistoryError("Failed to load history: no request was sent");
    if (response->statusCode != 200)
        throw HistoryError(("Failed to load history: " + response->bodyText()).toStdString());
    QString error;
    const auto reply = decodeJsonBody(*response, &error);
    if (!reply)
        throw HistoryError(("Failed to load history: " + error).toStdString());
    co_return readHistory(*reply);
}
