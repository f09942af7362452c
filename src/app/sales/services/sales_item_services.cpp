/*
 * Fetches the stock of an item and its alternates over REST and hands back the JSON list from the
 * reply. The inventory call and the alternates call are GETs whose query is built with encoded
 * values; the salt call is a POST whose JSON text is written by hand to keep the member order.
 * Both alternates calls finish in alternatesOf, so they share one reply shape. Failures differ:
 * the inventory call ends an exception in an empty optional, while the other two log it and throw
 * it on, so their callers must be ready to catch.
 */
#include "core/calculations/number_text.h"
#include "core/logging/logger.h"
#include "core/network/api_constants.h"
#include "core/network/custom_http_client.h"
#include "sales/services/sales_services.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <exception>
#include <utility>

namespace {

const QString kSalesTag = QStringLiteral("SALES      | ");

// An ID goes into a query fully encoded, so it cannot add or change a key.
QString queryValue(const QString &text)
{
    // The encoding works on the UTF-8 bytes and its output is plain ASCII, so fromLatin1 loses
    // nothing. "A&B 1" becomes "A%26B%201".
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QString jsonString(const QString &text)
{
    // QJsonDocument takes only a list or an object at the top, so the text is wrapped in a
    // one-element list to borrow Qt's escaping. A text a"b gives ["a\"b"], and cutting the first
    // and last byte leaves the quoted string alone. Compact form matters here: the indented form
    // would leave line breaks and spaces inside the cut.
    const QByteArray list = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(list.mid(1, list.size() - 2));
}

// A JSON object's text with its members in the given order (QJsonObject sorts them).
QString orderedObject(const QList<std::pair<QString, QString>> &members)
{
    QString text = QStringLiteral("{");
    for (const auto &[key, value] : members) {
        // A length above 1 means a member already follows the brace, so no comma comes before the
        // first one. An empty list gives "{}".
        if (text.size() > 1)
            text += QLatin1Char(',');
        text += jsonString(key) + QLatin1Char(':') + jsonString(value);
    }
    return text + QLatin1Char('}');
}

// Keeps two outcomes apart: an empty optional when jsonIfOk gives no document, and an empty list
// when the document lacks the key or holds something other than a list there.
std::optional<QJsonArray> alternatesOf(const HttpResponse &response)
{
    const auto document = jsonIfOk(response);
    if (!document)
        return std::nullopt;
    return document->object().value(QLatin1String("alternateInventoryDetails")).toArray();
}

} // namespace

// The ID is taken by value because the coroutine still needs it after the co_await, when a
// caller's string may be gone.
QCoro::Task<std::optional<QJsonArray>> SalesServices::getInventoryForProductService(QString skuID, QWidget *context)
{
    Logger::writeLog(kSalesTag + QStringLiteral(" loading inventory for skuId : ") + skuID);
    try {
        const auto response = co_await CustomHttpClient::get(
            ApiConstants::URL() + QStringLiteral("getInventoryDetailsBySKUId/?skuID=") + queryValue(skuID), context);
        if (!response)
            co_return std::nullopt;
        const auto document = jsonIfOk(*response);
        if (!document)
            co_return std::nullopt;
        // Checked before array(), which would turn an object reply into an empty list that looks
        // like an item without stock.
        if (!document->isArray()) {
            Logger::writeLog(kSalesTag + QStringLiteral(" inventory reply for skuID ") + skuID
                             + QStringLiteral(" is not a list"));
            co_return std::nullopt;
        }
        co_return document->array();
    } catch (const std::exception &) {
        Logger::writeLog(kSalesTag + QStringLiteral(" error occured while fetching inventory for skuID ") + skuID);
    }
    co_return std::nullopt;
}

// The rates go through NumberText rather than queryValue, so only the SKU is percent-encoded. The
// loose rate and the strip flag are fixed in this request.
QString SalesServices::alternatesQuery(const QString &skuID, double sellRate, double purchaseRate)
{
    return QStringLiteral("skuID=") + queryValue(skuID) + QStringLiteral("&sellRate=")
           + NumberText::shortestWithFraction(sellRate) + QStringLiteral("&purchaseRate=")
           + NumberText::shortestWithFraction(purchaseRate) + QStringLiteral("&sellRateLoose=0.0&isStripOrBlister=false");
}

QCoro::Task<std::optional<QJsonArray>> SalesServices::getAlternateDetailsService(QString skuID, double sellRate,
                                                                                  double purchaseRate, QWidget *context)
{
    try {
        const auto response = co_await CustomHttpClient::get(ApiConstants::URL()
                                                                 + QStringLiteral("getAlternateMedicinesBrivana/?")
                                                                 + alternatesQuery(skuID, sellRate, purchaseRate),
                                                             context);
        if (!response)
            co_return std::nullopt;
        co_return alternatesOf(*response);
    } catch (const std::exception &error) {
        Logger::writeLog(QStringLiteral("Error: ") + QString::fromUtf8(error.what()));
        throw;
    }
}

// Each value is sent as a JSON string, the rates and the flag included: "0.0" and "false" carry
// quotes in the body.
QString SalesServices::saltCompositionBody(const QString &salt, const QString &skuID)
{
    return orderedObject({{QStringLiteral("salt_composition"), salt},
                          {QStringLiteral("skuID"), skuID},
                          {QStringLiteral("sellRate"), QStringLiteral("0.0")},
                          {QStringLiteral("purchaseRate"), QStringLiteral("0.0")},
                          {QStringLiteral("sellRateLoose"), QStringLiteral("0.0")},
                          {QStringLiteral("isStripOrBlister"), QStringLiteral("false")}});
}

QCoro::Task<std::optional<QJsonArray>> SalesServices::getMedicineDetailsUsingSaltCompositionService(QString salt,
                                                                                                   QString skuID,
                                                                                                   QWidget *context)
{
    try {
        const HttpResponse response =
            co_await CustomHttpClient::post(ApiConstants::URL() + QStringLiteral("getMedicinesBySaltComposition/"),
                                            saltCompositionBody(salt, skuID), context);
        co_return alternatesOf(response);
    } catch (const std::exception &error) {
        // Logged here and then thrown on, so a caller sees an empty optional only for a reply
        // without a usable document.
        Logger::writeLog(QStringLiteral("Error: ") + QString::fromUtf8(error.what()));
        throw;
    }
}
